/*
 * Implements the variant's conversions and equality, and the step sequence over a time-sorted term
 * vector. StoreTerm keeps that order by binary search, and FindActiveTerm, FindTermBetween and
 * IndexOfTerm rely on it. Values enter through SetValue, which in the base refuses resources, runs
 * the class's CheckValue and stores the term. Loading from binary or XML clears the terms, then
 * feeds each one through StrToVar and SetValue, so the same checks apply. Ordinal sequences bound
 * their values by the ordinal count when a value is stored and again when it is read.
 */
#include "UGVarSeq.h"

#include "UGResource.h"
#include "UGUtils.h"

#include <algorithm>
#include <cmath>

// --- TGVariant --------------------------------------------------------------------------------

namespace {

// Singles from -2^31 - 0.5 up to (not including) 2^31 - 0.5 round into the integer range.
bool RoundsToInt32(double Value) {
    // The lower bound is inclusive and the upper exclusive; NaN and the infinities fail isfinite
    // before any comparison.
    return std::isfinite(Value) && Value >= -2147483648.5 && Value < 2147483647.5;
}

bool TextToBoolean(std::string_view Text, bool& Value) {
    // The two words are tried before numbers. After them, any text that parses as a number is true
    // unless it equals zero: "0" is false, "-1" is true.
    if (SameURL(Text, "True")) {
        Value = true;
        return true;
    }
    if (SameURL(Text, "False")) {
        Value = false;
        return true;
    }
    double Number = 0;
    if (!SafeTryStrToFloat(Text, Number)) return false;
    Value = Number != 0;
    return true;
}

} // namespace

TGVariant TGVariant::WideString(std::string_view UTF8) {
    // Built as a plain string and then retagged, so the text is stored the same way and only the
    // kind differs.
    TGVariant Result(UTF8);
    Result.FType = vtWideString;
    return Result;
}

TGVariant TGVariant::Resource(TGResource* Value) {
    TGVariant Result;
    Result.FType = vtResource;
    // A null Value still gives the resource kind, not an empty variant, so a resource sequence's
    // default keeps its type.
    Result.FResource = Value;
    return Result;
}

void TGVariant::ConversionError(const char* Target) const {
    // A resource's message leaves out its URL; every other kind is shown through AsString.
    if (FType == vtResource) throw EConvertError(Format("Could not convert a resource into %s", Target));
    throw EConvertError(Format("Could not convert \"%s\" into %s", AsString().c_str(), Target));
}

std::int32_t TGVariant::AsInteger() const {
    switch (FType) {
    case vtEmpty:
        return 0;
    case vtInteger:
        return FInteger;
    case vtSingle:
        // Checked before the cast, since converting an out-of-range floating value to int32 is
        // undefined behaviour.
        if (!RoundsToInt32(FSingle)) ConversionError("an integer");
        return static_cast<std::int32_t>(Round(FSingle));
    case vtBoolean:
        return FBoolean ? 1 : 0;
    case vtString:
    case vtWideString: {
        std::int32_t Integer = 0;
        // Integer text is tried first so that an integer keeps every digit. Only then is the text
        // read as a real and rounded, so "2.6" gives 3, and a text beyond the range fails
        // RoundsToInt32.
        if (TryStrToInt(FText, Integer)) return Integer;
        double Real = 0;
        if (SafeTryStrToFloat(FText, Real) && RoundsToInt32(Real))
            return static_cast<std::int32_t>(Round(Real));
        break;
    }
    case vtResource:
        break;
    }
    // Reached for resources and for texts that are no number in range; ConversionError never
    // returns.
    ConversionError("an integer");
}

float TGVariant::AsSingle() const {
    switch (FType) {
    case vtEmpty:
        return 0;
    case vtInteger:
        return static_cast<float>(FInteger);
    case vtSingle:
        return FSingle;
    case vtBoolean:
        return FBoolean ? 1.0f : 0.0f;
    case vtString:
    case vtWideString: {
        float Real = 0;
        // Texts are read only as numbers here, so "True" is not taken as 1.
        if (SafeTryStrToFloat(FText, Real)) return Real;
        break;
    }
    case vtResource:
        break;
    }
    ConversionError("a real number");
}

bool TGVariant::AsBoolean() const {
    switch (FType) {
    case vtEmpty:
        return false;
    case vtInteger:
        return FInteger != 0;
    case vtSingle:
        // Any non-zero single is true, NaN included, since NaN != 0 holds.
        return FSingle != 0;
    case vtBoolean:
        return FBoolean;
    case vtString:
    case vtWideString: {
        bool Value = false;
        if (TextToBoolean(FText, Value)) return Value;
        break;
    }
    case vtResource:
        break;
    }
    ConversionError("a boolean");
}

std::string TGVariant::AsString() const {
    switch (FType) {
    case vtEmpty:
        return {};
    case vtInteger:
        return std::to_string(FInteger);
    case vtSingle:
        return FloatToStr(FSingle);
    case vtBoolean:
        return FBoolean ? "True" : "False";
    case vtString:
    case vtWideString:
        return FText;
    case vtResource:
        // Through SafeGetURL, which takes a null resource as well.
        return TGResource::SafeGetURL(FResource);
    }
    // Not reached for the declared kinds; it keeps every path returning a value.
    return {};
}

bool operator==(const TGVariant& A, const TGVariant& B) {
    // Example: integer 1, single 1.0 and true all compare equal, while 1 and the text "1" never
    // do, because neither branch matches and the kinds differ.
    if (A.IsNumeric() && B.IsNumeric()) {
        // Through doubles, which hold every integer and single exactly.
        const auto Number = [](const TGVariant& V) {
            return V.FType == vtInteger  ? double(V.FInteger)
                   : V.FType == vtSingle ? double(V.FSingle)
                   : V.FBoolean          ? 1.0
                                         : 0.0;
        };
        return Number(A) == Number(B);
    }
    // A string and a wide string with the same UTF-8 are equal.
    if (A.IsText() && B.IsText()) return A.FText == B.FText;
    if (A.FType != B.FType) return false;
    if (A.FType == vtResource) return A.FResource == B.FResource;
    // Only reached when both are vtEmpty, because every other kind returned above.
    return true; // both empty
}

// --- TGVarSeq ---------------------------------------------------------------------------------

void TGVarSeq::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGVarSeq>(Dest);
    // Without this, assigning to itself would clear the very terms it is about to copy.
    if (Target == this) return;
    // Clear and SetValue are the target's own, so a resource sequence releases its old references
    // and counts the new ones.
    Target->Clear();
    for (const TGVarTerm& Term : FTerms)
        Target->SetValue(Term.Time, Term.Value);
}

void TGVarSeq::CopySettingsTo(TGVarSeq* Dest) const {
    // Settings only; a clone receives its terms separately.
    Dest->FName = FName;
    Dest->FDefValue = FDefValue;
}

TGVariant TGVarSeq::StrToVar(TGResourceLibrary* Library, std::string_view S) const {
    (void)Library;
    std::int32_t Integer = 0;
    // Integer before real, so "12" stays an integer; real before the words; a text that parses as
    // neither stays a string. Example: "0.5" gives a single and "abc" a string.
    if (TryStrToInt(S, Integer)) return TGVariant(Integer);
    float Real = 0;
    if (SafeTryStrToFloat(S, Real)) return TGVariant(Real);
    if (SameURL(S, "True")) return TGVariant(true);
    if (SameURL(S, "False")) return TGVariant(false);
    return TGVariant(S);
}

std::string TGVarSeq::VarToStr(const TGVariant& V) const {
    // Always three decimals, whatever the magnitude: 0.1234 is written "0.123".
    if (V.GetType() == vtSingle) return Format("%0.3f", double(V.AsSingle()));
    return V.AsString();
}

TGVariant TGVarSeq::GetValue(std::int32_t Time) const {
    const int Index = FindActiveTerm(Time);
    // Index -1 means Time is before the first term, or there are no terms.
    return Index < 0 ? FDefValue : FTerms[Index].Value;
}

void TGVarSeq::CheckValue(const TGVariant& V) const {
    (void)V;
}

void TGVarSeq::SetValue(std::int32_t Time, const TGVariant& V) {
    // Only a resource sequence counts its references; a plain pointer elsewhere would dangle.
    if (V.GetType() == vtResource) InvalidValueError(V.AsString(), Time, "not a resource sequence");
    try {
        // CheckValue raises EConvertError for a value the class's typed getter cannot read; it
        // comes back as the generic error carrying the time and the sequence name.
        CheckValue(V);
    } catch (const EConvertError& E) {
        InvalidValueError(V.AsString(), Time, E.Message());
    }
    StoreTerm(Time, V);
}

int TGVarSeq::StoreTerm(std::int32_t Time, const TGVariant& V) {
    // lower_bound finds the first term at or after Time. An equal time is overwritten, which keeps
    // one term per time; otherwise the new term goes in before it, which keeps the vector sorted.
    // Example: with times 0, 100 and 200, Time 150 is inserted at index 2.
    const auto At = std::lower_bound(FTerms.begin(), FTerms.end(), Time,
                                     [](const TGVarTerm& Term, std::int32_t T) { return Term.Time < T; });
    if (At != FTerms.end() && At->Time == Time) {
        At->Value = V;
        return static_cast<int>(At - FTerms.begin());
    }
    return static_cast<int>(FTerms.insert(At, TGVarTerm{Time, V}) - FTerms.begin());
}

void TGVarSeq::Clear() {
    // Plain removal: the base holds no references to release.
    FTerms.clear();
}

bool TGVarSeq::SameValues(const TGVariant& A, const TGVariant& B, bool Rough) const {
    (void)Rough;
    return A == B;
}

void TGVarSeq::DoOptimize(bool Rough) {
    for (int I = 1; I < GetCount() - 1; ++I)
        if (SameValues(FTerms[I].Value, FTerms[I - 1].Value, Rough) &&
            SameValues(FTerms[I].Value, FTerms[I + 1].Value, Rough))
            RemoveTerm(I);
}

void TGVarSeq::Optimize() {
    DoOptimize(false);
}

void TGVarSeq::OptimizeRough() {
    DoOptimize(true);
}

bool TGVarSeq::HasReferenceTo(const TGResource* Resource) const {
    (void)Resource;
    // The base holds no resources, since its SetValue refuses them.
    return false;
}

void TGVarSeq::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
}

void TGVarSeq::RemoveTerm(int Index) {
    CheckIndex(Index);
    FTerms.erase(FTerms.begin() + Index);
}

const TGVarTerm& TGVarSeq::GetTerm(int Index) const {
    CheckIndex(Index);
    return FTerms[Index];
}

int TGVarSeq::FindActiveTerm(std::int32_t Time) const {
    // upper_bound gives the first term strictly after Time, and the one before it is in force.
    // Example: with times 0 and 100, Time 100 gives index 1 and Time -5 gives -1.
    const auto After = std::upper_bound(FTerms.begin(), FTerms.end(), Time,
                                        [](std::int32_t T, const TGVarTerm& Term) { return T < Term.Time; });
    return static_cast<int>(After - FTerms.begin()) - 1;
}

int TGVarSeq::FindTermBetween(std::int32_t TimeFrom, std::int32_t TimeTo) const {
    const auto At = std::lower_bound(FTerms.begin(), FTerms.end(), TimeFrom,
                                     [](const TGVarTerm& Term, std::int32_t T) { return Term.Time < T; });
    // The end is exclusive. Example: with times 0, 100 and 200, TimeFrom 50 with TimeTo 100 gives
    // -1, while TimeTo 101 gives 1.
    return At != FTerms.end() && At->Time < TimeTo ? static_cast<int>(At - FTerms.begin()) : -1;
}

int TGVarSeq::IndexOfTerm(std::int32_t Time) const {
    const auto At = std::lower_bound(FTerms.begin(), FTerms.end(), Time,
                                     [](const TGVarTerm& Term, std::int32_t T) { return Term.Time < T; });
    // Same search as StoreTerm, but only an exact time matches.
    return At != FTerms.end() && At->Time == Time ? static_cast<int>(At - FTerms.begin()) : -1;
}

void TGVarSeq::InvalidValueError(std::string_view Text, std::int32_t Time, std::string_view Reason) const {
    // %.*s is given the size, since a string_view need not end in a null character.
    std::string Message = Format("Invalid value \"%.*s\" at time %d in sequence \"%s\"", int(Text.size()),
                                 Text.data(), Time, FName.c_str());
    if (!Reason.empty()) Message += ": " + std::string(Reason);
    throw Error(Message);
}

TGVariant TGVarSeq::ReadBinaryValue(TGResourceLibrary* Library, TGReader& Reader) const {
    return StrToVar(Library, Reader.ReadString());
}

void TGVarSeq::WriteBinaryValue(TGWriter& Writer, const TGVariant& V) const {
    Writer.WriteString(VarToStr(V));
}

void TGVarSeq::LoadFromBinary(TGResourceLibrary* Library, TGReader& Reader) {
    Clear();
    const std::int32_t Count = Reader.ReadInteger();
    // A negative count is refused here; otherwise the loop would simply not run and the damage
    // would go unreported.
    if (Count < 0) throw Error(Format("Invalid term count %d in sequence \"%s\"", Count, FName.c_str()));
    // No room is reserved for Count terms: the count is untrusted, the reader fails at the end
    // of the data instead.
    for (std::int32_t I = 0; I < Count; ++I) {
        const std::int32_t Time = Reader.ReadInteger();
        // Through SetValue, so each term is checked as if code had set it. Terms out of order
        // still end sorted, and of two terms at one time the later wins.
        SetValue(Time, ReadBinaryValue(Library, Reader));
    }
}

void TGVarSeq::SaveToBinary(TGWriter& Writer) const {
    // The count, then one time and value per term in sorted order: the form LoadFromBinary reads
    // back.
    Writer.WriteInteger(GetCount());
    for (const TGVarTerm& Term : FTerms) {
        Writer.WriteInteger(Term.Time);
        WriteBinaryValue(Writer, Term.Value);
    }
}

void TGVarSeq::LoadFromXML(TGResourceLibrary* Library, const TGXMLNode& Node) {
    Clear();
    // Children are taken in document order, so a repeated T keeps the later Value.
    for (const TGXMLNode* Term : Node.GetChilds("Term")) {
        // Both attributes are checked before either is read.
        for (const char* Required : {"T", "Value"})
            if (!Term->HasAttr(Required))
                throw Error(Format("Attribute \"%s\" not found in sequence \"%s\"", Required, FName.c_str()));
        const std::string& TimeText = Term->GetStrAttr("T");
        std::int32_t Time = 0;
        // The time must read as an integer.
        if (!TryStrToInt(TimeText, Time))
            throw Error(Format("Invalid time \"%s\" in sequence \"%s\"", TimeText.c_str(), FName.c_str()));
        // The text is decoded before StrToVar, the reverse of the EncodeText that SaveToXML
        // applies.
        SetValue(Time, StrToVar(Library, DecodeText(Term->GetStrAttr("Value"))));
    }
}

TGPtr<TGXMLNode> TGVarSeq::SaveToXML() const {
    if (FTerms.empty()) return nullptr;
    TGPtr<TGXMLNode> Node(new TGXMLNode(FName));
    for (const TGVarTerm& Term : FTerms) {
        TGXMLNode* Child = Node->AddChild("Term");
        Child->SetIntAttr("T", Term.Time);
        // The value goes through VarToStr, so the text written is the one StrToVar reads back.
        Child->SetStrAttr("Value", EncodeText(VarToStr(Term.Value)));
    }
    return Node;
}

// --- Typed sequences --------------------------------------------------------------------------

TGVariant TGStringSeq::StrToVar(TGResourceLibrary* Library, std::string_view S) const {
    (void)Library;
    // Kept as text, where the base StrToVar would turn "12" into an integer.
    return TGVariant(S);
}

TGVariant TGWideStringSeq::StrToVar(TGResourceLibrary* Library, std::string_view S) const {
    (void)Library;
    return TGVariant::WideString(S);
}

void TGOrdinalSeq::CheckValue(const TGVariant& V) const {
    // AsInteger may itself raise EConvertError for a word or a resource, and SetValue reports both
    // cases as the generic error. Example with a count of 4: "3" passes, "4" and "-1" fail, and
    // "2.6" rounds to 3 and passes.
    const std::int32_t Ordinal = V.AsInteger();
    if (Ordinal < 0 || Ordinal >= FOrdinalCount)
        throw EConvertError(Format("%d is not an ordinal from 0 to %d", Ordinal, FOrdinalCount - 1));
}

std::string TGOrdinalSeq::VarToStr(const TGVariant& V) const {
    // Only numbers try the integer form. A single that cannot become an integer falls back to the
    // base's three-decimal text; a single 2.0 is written "2".
    if (V.IsNumeric()) {
        try {
            return std::to_string(V.AsInteger());
        } catch (const EConvertError&) {
        }
    }
    return inherited::VarToStr(V);
}

void TGOrdinalSeq::CopySettingsTo(TGVarSeq* Dest) const {
    inherited::CopySettingsTo(Dest);
    // dynamic_cast: a Dest that is no ordinal sequence takes only the name and the default.
    if (auto* Target = dynamic_cast<TGOrdinalSeq*>(Dest)) Target->FOrdinalCount = FOrdinalCount;
}

std::int32_t TGOrdinalSeq::GetOrdinalValue(std::int32_t Time) const {
    // Never raises. A value that cannot convert or lies out of range falls back to the default,
    // and a bad default to 0. Example with a count of 3: a stored 5 and a default of 1 give 1.
    const auto InRange = [this](const TGVariant& V, std::int32_t& Ordinal) {
        try {
            Ordinal = V.AsInteger();
        } catch (const EConvertError&) {
            return false;
        }
        return Ordinal >= 0 && Ordinal < FOrdinalCount;
    };
    std::int32_t Ordinal = 0;
    if (InRange(GetValue(Time), Ordinal)) return Ordinal;
    return InRange(FDefValue, Ordinal) ? Ordinal : 0;
}

// Registers Name as readable and writable, Count as read-only, and TotalTime as a method in the
// class description.
TG_DEFINE_CLASS_DESC(TGVarSeq, B.Property("Name", &TGVarSeq::GetName, &TGVarSeq::SetName)
                                   .Property("Count", &TGVarSeq::GetCount)
                                   .Method("TotalTime", &TGVarSeq::TotalTime))
