// Loads arbitrary input as a value sequence of one of the engine's classes, in its XML or its
// binary form (the first byte picks the class, the second the form). Loading may refuse the
// data with the engine's errors but must not crash. A sequence that loads must evaluate at any
// time, and its own XML and binary forms and its clone must read back with the same terms.
#include "UGEnvelope.h"
#include "UGResourceSeq.h"
#include "UGStream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace {

using TFactory = std::function<TGVarSeq*()>;

const TFactory Factories[] = {
    [] { return new TGVarSeq("Seq", TGVariant()); },
    [] { return new TGIntegerSeq("Seq", 0); },
    [] { return new TGRealSeq("Seq", 1.0f); },
    [] { return new TGBoolSeq("Seq", false); },
    [] { return new TGTriggerSeq("Seq", false); },
    [] { return new TGStringSeq("Seq", ""); },
    [] { return new TGWideStringSeq("Seq", ""); },
    [] { return new TGBlendingSeq("Seq", bParent); },
    [] { return new TGTextureFilterSeq("Seq", tfParent); },
    [] { return new TGTextAlignSeq("Seq", aLeft); },
    [] { return new TGTextVAlignSeq("Seq", vaTop); },
    [] { return new TGParticleEmitterShapeSeq("Seq", esPoint); },
    [] { return new TGResourceSeq("Seq"); },
    [] { return new TGRealEnv("Seq", 0.0f, nullptr, false); },
    [] { return new TGRealEnv("Seq", 0.0f, nullptr, true); },
    [] { return new TGIntegerEnv("Seq", 0, false); },
    [] { return new TGIntegerEnv("Seq", 0, true); },
    [] { return new TGColorEnv("Seq"); },
};
constexpr std::size_t FactoryCount = sizeof(Factories) / sizeof(Factories[0]);

void Check(bool Condition) {
    if (!Condition) std::abort();
}

void SameTimes(const TGVarSeq& A, const TGVarSeq& B) {
    Check(A.GetCount() == B.GetCount());
    for (int I = 0; I < A.GetCount(); ++I)
        Check(A.GetTerm(I).Time == B.GetTerm(I).Time);
}

void Evaluate(const TGVarSeq& Seq) {
    const std::int32_t Times[] = {INT_MIN, -1, 0, 1, 0x3FFFFFFF, INT_MAX};
    for (std::int32_t Time : Times)
        Seq.GetValue(Time);
    for (const TGVarTerm& Term : Seq.GetTerms())
        for (std::int32_t Delta : {-1, 0, 1})
            if ((Delta < 0 && Term.Time > INT_MIN) || Delta == 0 || (Delta > 0 && Term.Time < INT_MAX)) {
                const TGVariant V = Seq.GetValue(Term.Time + Delta);
                Seq.VarToStr(V);
            }
    if (auto* Ordinal = dynamic_cast<const TGOrdinalSeq*>(&Seq)) {
        const std::int32_t Value = Ordinal->GetOrdinalValue(0);
        Check(Value >= 0 && Value < Ordinal->GetOrdinalCount());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 2) return 0;
    const TFactory& Make = Factories[Data[0] % FactoryCount];
    const bool Binary = Data[1] & 1;
    const std::string_view Input(reinterpret_cast<const char*>(Data + 2), Size - 2);

    TGPtr<TGVarSeq> Seq(Make());
    try {
        if (Binary) {
            TGMemoryStream Stream{std::string(Input)};
            TGReader Reader(Stream);
            Seq->LoadFromBinary(nullptr, Reader);
        } else {
            TGXMLNode Node;
            Node.LoadFromString(Input);
            Seq->LoadFromXML(nullptr, Node);
        }
    } catch (const Exception&) {
        return 0;
    }
    for (int I = 1; I < Seq->GetCount(); ++I)
        Check(Seq->GetTerm(I - 1).Time < Seq->GetTerm(I).Time);
    Evaluate(*Seq);

    TGPtr<TGXMLNode> XML = Seq->SaveToXML();
    Check((XML != nullptr) == (Seq->GetCount() > 0));
    if (XML) {
        // Texts from binary data may hold bytes that no XML document can carry; that is the
        // document's limit, not the sequence's.
        TGXMLNode Reloaded;
        bool Parsed = true;
        try {
            Reloaded.LoadFromString(XML->SaveToString());
        } catch (const EXMLError&) {
            Parsed = false;
        }
        if (Parsed) {
            TGPtr<TGVarSeq> FromXML(Make());
            FromXML->LoadFromXML(nullptr, Reloaded);
            SameTimes(*Seq, *FromXML);
        }
    }

    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    Seq->SaveToBinary(Writer);
    Stream.Seek(0, soFromBeginning);
    TGReader Reader(Stream);
    TGPtr<TGVarSeq> FromBinary(Make());
    FromBinary->LoadFromBinary(nullptr, Reader);
    SameTimes(*Seq, *FromBinary);

    TGPtr<TGVarSeq> Clone(static_cast<TGVarSeq*>(Seq->Clone(nullptr)));
    SameTimes(*Seq, *Clone);
    for (int I = 0; I < Seq->GetCount(); ++I)
        Check(Seq->GetTerm(I).Value == Clone->GetTerm(I).Value);

    Seq->OptimizeRough();
    Seq->Optimize();
    Evaluate(*Seq);
    return 0;
}
