/*
 * Numeric and colour envelopes built on value sequences. A real envelope interpolates between the
 * active term and the next, either linearly or along a Catmull-Rom spline; a shared flag or an
 * optional boolean sequence, read at the same time, makes that choice. An integer envelope
 * interpolates linearly and then rounds or truncates into the 32-bit range. A colour envelope
 * stores each colour's bits and mirrors them into three owned real envelopes (red, green and blue,
 * 0 to 1), and reads values back from those three. Setting or removing colour terms keeps all
 * three in step at the same times.
 */
#include "UGEnvelope.h"

#include "UGUtils.h"

#include <cmath>
#include <limits>

// --- TGRealEnv --------------------------------------------------------------------------------

TGRealEnv::TGRealEnv(std::string_view AName, float ADefValue, TGBoolSeq* ACurved, bool ACurvedByDefault,
                     TGObject* AOwner)
    : TGVarSeq(AName, ADefValue, AOwner), FCurvedByDefault(ACurvedByDefault) {
    SetCurved(ACurved);
}

void TGRealEnv::SetCurved(TGBoolSeq* ACurved) {
    // Setting the same sequence again does nothing; a previous sequence is unsubscribed first, so
    // its destruction no longer reaches this envelope.
    if (ACurved == FCurved) return;
    if (FCurved) UnSubscribe(FCurved);
    FCurved = ACurved;
    if (FCurved) Subscribe(FCurved, &TGObject::NotifyDestroy, this, &TGRealEnv::OnDestroyCurved);
}

void TGRealEnv::OnDestroyCurved(TGObject* Sender) {
    // Only the sequence followed now is forgotten; a notice from any other sender changes nothing.
    if (Sender == FCurved) FCurved = nullptr;
}

void TGRealEnv::CopySettingsTo(TGVarSeq* Dest) const {
    inherited::CopySettingsTo(Dest);
    if (auto* Target = dynamic_cast<TGRealEnv*>(Dest)) {
        // Through SetCurved, so the target follows the same boolean sequence and subscribes to its
        // destruction itself.
        Target->SetCurved(FCurved);
        Target->FCurvedByDefault = FCurvedByDefault;
    }
}

void TGRealEnv::CheckValue(const TGVariant& V) const {
    // NaN and infinities are refused with EConvertError.
    if (!std::isfinite(V.AsSingle()))
        throw EConvertError(Format("%s is not a finite number", V.AsString().c_str()));
}

TGVariant TGRealEnv::GetValue(std::int32_t Time) const {
    return TGVariant(GetRealValue(Time));
}

float TGRealEnv::GetRealValue(std::int32_t Time) const {
    const int I = FindActiveTerm(Time);
    // A negative index means no active term, and the default value applies.
    if (I < 0) return FDefValue.AsSingle();
    const int Count = GetCount();
    // The last term pairs with itself, so at or after it Span is 0 and its value holds.
    const int J = I + 1 < Count ? I + 1 : I;
    // In 64 bits: the keys may lie anywhere in the 32-bit range.
    const std::int64_t Span = std::int64_t(FTerms[J].Time) - FTerms[I].Time;
    const float P1 = FTerms[I].Value.AsSingle();
    if (Span == 0) return P1;
    const float P2 = FTerms[J].Value.AsSingle();
    // For example, terms at 100 (value 2) and 300 (value 6) with Time 150 give U = 50 / 200 =
    // 0.25, and the linear result is 2 + 4 * 0.25 = 3.
    const long double U = static_cast<long double>(std::int64_t(Time) - FTerms[I].Time) / Span;
    // FCurvedByDefault forces the curve whatever the boolean sequence holds.
    const bool Curved = FCurvedByDefault || (FCurved && FCurved->GetBoolValue(Time));
    if (!Curved) return static_cast<float>(P1 + (static_cast<long double>(P2) - P1) * U);

    // At either end the missing neighbour repeats the nearest key. The formula gives P1 at U = 0
    // and P2 at U = 1, so the curve passes through both keys.
    const long double P0 = I > 0 ? FTerms[I - 1].Value.AsSingle() : P1;
    const long double P3 = I + 2 < Count ? FTerms[I + 2].Value.AsSingle() : P2;
    const long double U2 = U * U;
    const long double U3 = U2 * U;
    const long double Result =
        0.5L * (2 * static_cast<long double>(P1) + (P2 - P0) * U +
                (2 * P0 - 5 * static_cast<long double>(P1) + 4 * static_cast<long double>(P2) - P3) * U2 +
                (-P0 + 3 * static_cast<long double>(P1) - 3 * static_cast<long double>(P2) + P3) * U3);
    return static_cast<float>(Result);
}

TGVariant TGRealEnv::ReadBinaryValue(TGResourceLibrary* Library, TGReader& Reader) const {
    (void)Library;
    return TGVariant(Reader.ReadSingle());
}

void TGRealEnv::WriteBinaryValue(TGWriter& Writer, const TGVariant& V) const {
    Writer.WriteSingle(V.AsSingle());
}

bool TGRealEnv::SameValues(const TGVariant& A, const TGVariant& B, bool Rough) const {
    if (!Rough) return inherited::SameValues(A, B, Rough);
    // Rough comparison treats values less than 0.0075 apart as equal: 0.5 and 0.505 match, 0.5 and
    // 0.51 do not.
    return std::fabs(double(A.AsSingle()) - double(B.AsSingle())) < 0.0075;
}

// --- TGIntegerEnv -----------------------------------------------------------------------------

void TGIntegerEnv::CheckValue(const TGVariant& V) const {
    // Integer terms are checked as singles too, the same way as real ones.
    if (!std::isfinite(V.AsSingle()))
        throw EConvertError(Format("%s is not a finite number", V.AsString().c_str()));
}

void TGIntegerEnv::CopySettingsTo(TGVarSeq* Dest) const {
    inherited::CopySettingsTo(Dest);
    if (auto* Target = dynamic_cast<TGIntegerEnv*>(Dest)) Target->FRounding = FRounding;
}

std::int32_t TGIntegerEnv::ToInteger(double Value) const {
    // Keys near the ends of the range interpolate to values just outside it.
    constexpr double Low = std::numeric_limits<std::int32_t>::min();
    constexpr double High = std::numeric_limits<std::int32_t>::max();
    // NaN gives 0; values beyond either end clamp to that end.
    if (std::isnan(Value)) return 0;
    // Without rounding, truncation goes toward zero: -2.7 gives -2.
    const double Whole = FRounding ? double(Round(Value)) : std::trunc(Value);
    if (Whole <= Low) return std::numeric_limits<std::int32_t>::min();
    if (Whole >= High) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(Whole);
}

TGVariant TGIntegerEnv::GetValue(std::int32_t Time) const {
    const int Prev = FindActiveTerm(Time);
    if (Prev < 0) return FDefValue;
    const int Next = Prev + 1 < GetCount() ? Prev + 1 : Prev;
    const std::int64_t Span = std::int64_t(FTerms[Next].Time) - FTerms[Prev].Time;
    const float From = FTerms[Prev].Value.AsSingle();
    if (Span == 0) return TGVariant(ToInteger(From));
    const float To = FTerms[Next].Value.AsSingle();
    // For example, terms at 0 (value 0) and 1000 (value 10) with Time 250 give Step 2.5, which
    // truncation turns into 2.
    const long double Step =
        (static_cast<long double>(To) - From) * (std::int64_t(Time) - FTerms[Prev].Time) / Span;
    return TGVariant(ToInteger(static_cast<float>(From + Step)));
}

// --- TGColorEnv -------------------------------------------------------------------------------

TGColorEnv::TGColorEnv(std::string_view AName, TGObject* AOwner)
    : TGVarSeq(AName, std::int32_t(0xFFFFFF), AOwner), FRed(new TGRealEnv("Red", 1.0f, nullptr, false, this)),
      FGreen(new TGRealEnv("Green", 1.0f, nullptr, false, this)),
      FBlue(new TGRealEnv("Blue", 1.0f, nullptr, false, this)) {}

// Text is parsed as a 64-bit number from the int32 minimum to the uint32 maximum. Signed and
// unsigned spellings of the same bits therefore agree: "-1" and "4294967295" both give 0xFFFFFFFF.
// Singles in that range are rounded.
std::uint32_t TGColorEnv::ColorBits(const TGVariant& V) {
    // Colours are often written as unsigned numbers, which need more than the integer range.
    constexpr std::int64_t Low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t High = std::numeric_limits<std::uint32_t>::max();
    if (V.IsText()) {
        std::int64_t Wide = 0;
        if (TryStrToInt64(V.AsString(), Wide) && Wide >= Low && Wide <= High)
            return static_cast<std::uint32_t>(Wide);
    } else if (V.GetType() == vtSingle) {
        const double Real = V.AsSingle();
        if (std::isfinite(Real) && Real >= double(Low) && Real <= double(High))
            return static_cast<std::uint32_t>(Round(Real));
    }
    // Anything else, out-of-range numbers included, goes through AsInteger, and its errors reach
    // the caller.
    return static_cast<std::uint32_t>(V.AsInteger());
}

void TGColorEnv::CheckValue(const TGVariant& V) const {
    (void)ColorBits(V);
}

TGVariant TGColorEnv::StrToVar(TGResourceLibrary* Library, std::string_view S) const {
    std::int64_t Wide = 0;
    // Same range as ColorBits; other text falls back to the base class's parsing.
    if (TryStrToInt64(S, Wide) && Wide >= std::numeric_limits<std::int32_t>::min() &&
        Wide <= std::numeric_limits<std::uint32_t>::max())
        return TGVariant(static_cast<std::uint32_t>(Wide));
    return inherited::StrToVar(Library, S);
}

std::string TGColorEnv::VarToStr(const TGVariant& V) const {
    try {
        return std::to_string(ColorBits(V));
    } catch (const EConvertError&) {
        // Values that cannot be turned into bits are shown as the base class writes them.
        return inherited::VarToStr(V);
    }
}

void TGColorEnv::SetValue(std::int32_t Time, const TGVariant& V) {
    std::uint32_t Bits = 0;
    try {
        Bits = ColorBits(V);
    } catch (const EConvertError& E) {
        // A value that cannot be converted is reported with its time and the conversion message.
        InvalidValueError(V.AsString(), Time, E.Message());
    }
    StoreTerm(Time, TGVariant(Bits));
    // The stored term keeps all 32 bits, but the channels carry only the low 24. For example,
    // 0xFF8040 gives red 1.0, green 128 / 255 ≈ 0.502 and blue 64 / 255 ≈ 0.251.
    FRed->SetRealValue(Time, float((Bits >> 16) & 0xFF) / 255);
    FGreen->SetRealValue(Time, float((Bits >> 8) & 0xFF) / 255);
    FBlue->SetRealValue(Time, float(Bits & 0xFF) / 255);
}

void TGColorEnv::RemoveTerm(int Index) {
    CheckIndex(Index);
    // The time is read before removal, since the term is gone afterwards.
    const std::int32_t Time = FTerms[Index].Time;
    inherited::RemoveTerm(Index);
    for (TGRealEnv* Channel : {FRed, FGreen, FBlue}) {
        // Channel terms are matched by time; a channel with no term there is skipped.
        const int At = Channel->IndexOfTerm(Time);
        if (At >= 0) Channel->RemoveTerm(At);
    }
}

void TGColorEnv::Clear() {
    inherited::Clear();
    FRed->Clear();
    FGreen->Clear();
    FBlue->Clear();
}

TGVariant TGColorEnv::GetValue(std::int32_t Time) const {
    // Built from the three channels, not from the stored bits, so between keys each component
    // interpolates on its own.
    return TGVariant(GetColorValue(Time).Value());
}

TGColor TGColorEnv::GetColorValue(std::int32_t Time) const {
    // The first component of Create is 0.0f; any top byte of the stored bits is not read back.
    return TGColor::Create(0.0f, FRed->GetRealValue(Time), FGreen->GetRealValue(Time),
                           FBlue->GetRealValue(Time));
}

TG_DEFINE_CLASS_DESC(TGRealEnv, B.Property("Curved", &TGRealEnv::GetCurved, &TGRealEnv::SetCurved)
                                    .Property("CurvedByDefault", &TGRealEnv::GetCurvedByDefault,
                                              &TGRealEnv::SetCurvedByDefault)
                                    .Method("GetRealValue", &TGRealEnv::GetRealValue)
                                    .Method("SetRealValue", &TGRealEnv::SetRealValue))

TG_DEFINE_CLASS_DESC(TGIntegerEnv,
                     B.Property("Rounding", &TGIntegerEnv::GetRounding, &TGIntegerEnv::SetRounding)
                         .Method("GetIntValue", &TGIntegerEnv::GetIntValue)
                         .Method("SetIntValue", &TGIntegerEnv::SetIntValue))

TG_DEFINE_CLASS_DESC(TGColorEnv, B.Method("GetColorValue", &TGColorEnv::GetColorValue)
                                     .Method("SetColorValue", &TGColorEnv::SetColorValue))
