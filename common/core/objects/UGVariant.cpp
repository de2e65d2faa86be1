/*
 * Converts between the variant's types and the text forms of currencies, dates and booleans. Each
 * factory sets FType and at most one payload field: FInt for integers, booleans and currency;
 * FReal for single, double and date; FText for strings; FDispatch for dispatch objects. The As
 * readers and operator== pick the field by FType. A value that cannot be produced raises
 * EConvertError, through ConvertError for variant casts. ConvertTo is built from the readers and
 * the factories, so it inherits their range checks.
 */
#include "UGVariant.h"

#include "UGError.h"
#include "UGNumbers.h"
#include "UGUtils.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The bounds are checked on the 64-bit value before any narrowing; varError is held as a 32-bit
// integer, and unknown types fit nothing.
bool FitsType(std::int64_t Value, TGOleVarType Type) {
    switch (Type) {
    case varSmallint:
        return Value >= INT16_MIN && Value <= INT16_MAX;
    case varInteger:
    case varError:
        return Value >= INT32_MIN && Value <= INT32_MAX;
    case varShortInt:
        return Value >= INT8_MIN && Value <= INT8_MAX;
    case varByte:
        return Value >= 0 && Value <= UINT8_MAX;
    case varWord:
        return Value >= 0 && Value <= UINT16_MAX;
    case varLongWord:
        return Value >= 0 && Value <= UINT32_MAX;
    case varInt64:
        return true;
    default:
        return false;
    }
}

bool IsIntegerType(TGOleVarType Type) {
    switch (Type) {
    case varSmallint:
    case varInteger:
    case varError:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

// Only spaces and tabs are stripped; line breaks and other whitespace stay.
std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    return Text;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t Y, unsigned M, unsigned D) {
    // Counting years from March puts the leap day at the end of the year. A 400-year era has
    // 146097 days, and 719468 shifts the count from 0000-03-01 to 1970-01-01, so 1970-01-01 gives
    // 0.
    Y -= M <= 2;
    const std::int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned YoE = unsigned(Y - Era * 400);
    // (153 * month + 2) / 5 gives the days before each month of the March-based year, with March
    // as month 0.
    const unsigned DoY = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const unsigned DoE = YoE * 365 + YoE / 4 - YoE / 100 + DoY;
    return Era * 146097 + std::int64_t(DoE) - 719468;
}

void CivilFromDays(std::int64_t Z, std::int64_t& Y, unsigned& M, unsigned& D) {
    // The inverse of DaysFromCivil; the (M <= 2) term at the end undoes the March-based year.
    Z += 719468;
    const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned DoE = unsigned(Z - Era * 146097);
    const unsigned YoE = (DoE - DoE / 1460 + DoE / 36524 - DoE / 146096) / 365;
    const unsigned DoY = DoE - (365 * YoE + YoE / 4 - YoE / 100);
    const unsigned MP = (5 * DoY + 2) / 153;
    D = DoY - (153 * MP + 2) / 5 + 1;
    M = MP < 10 ? MP + 3 : MP - 9;
    Y = std::int64_t(YoE) + Era * 400 + (M <= 2);
}

// 1899-12-30, the day 0 of dates, in days since 1970-01-01.
constexpr std::int64_t DateEpoch = -25569;

} // namespace

// --- Text forms -------------------------------------------------------------------------------

std::string CurrencyToStr(std::int64_t Scaled) {
    // The negation is done unsigned, so even the most negative value gets a correct magnitude.
    const bool Negative = Scaled < 0;
    const std::uint64_t Magnitude = Negative ? 0 - std::uint64_t(Scaled) : std::uint64_t(Scaled);
    std::string Text = std::to_string(Magnitude / 10000);
    std::uint64_t Fraction = Magnitude % 10000;
    // The four decimals of the scaled value lose their trailing zeros, and a whole amount gets
    // none: 12345 gives "1.2345", 15000 gives "1.5", -5000 gives "-0.5".
    if (Fraction) {
        char Digits[8];
        std::snprintf(Digits, sizeof Digits, "%04u", unsigned(Fraction));
        std::string Decimals = Digits;
        while (Decimals.back() == '0')
            Decimals.pop_back();
        Text += "." + Decimals;
    }
    return Negative ? "-" + Text : Text;
}

std::int64_t StrToCurrency(std::string_view Text) {
    double Value = 0;
    // The 9.2e14 limit keeps Value * 10000 under 9.2e18, inside the 64-bit range.
    if (!SafeTryStrToFloat(Text, Value) || std::fabs(Value) > 9.2e14)
        throw EConvertError(Format("'%.*s' is not a valid currency value", int(Text.size()), Text.data()));
    return Round(Value * 10000);
}

std::string DateToStr(double Days) {
    if (!std::isfinite(Days) || std::fabs(Days) > 3e6) throw EConvertError("Invalid date value");
    // Rounds to the whole second, then splits the result into a day and a second of that day.
    const std::int64_t Seconds = Round(Days * 86400.0);
    std::int64_t Day = Seconds / 86400, Second = Seconds % 86400;
    // Division truncates toward zero, so a negative value moves to the previous day with a
    // positive time. -0.25 gives Seconds -21600 and Day 0, then Second 64800 and Day -1, printed
    // "1899-12-29 18:00:00".
    if (Second < 0) {
        Second += 86400;
        --Day;
    }
    std::int64_t Y = 0;
    unsigned M = 0, D = 0;
    CivilFromDays(Day + DateEpoch, Y, M, D);
    char Text[64];
    // A time of exactly midnight is left out, so whole days print as a date only.
    if (Second == 0)
        std::snprintf(Text, sizeof Text, "%04lld-%02u-%02u", static_cast<long long>(Y), M, D);
    else
        std::snprintf(Text, sizeof Text, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(Y), M, D,
                      int(Second / 3600), int(Second / 60 % 60), int(Second % 60));
    return Text;
}

double StrToDate(std::string_view Text) {
    const std::string Copy(Trim(Text));
    int Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, Used = 0;
    // Each %n stores how far parsing got; the second overwrites the first only when all six fields
    // were read. Fields counts assignments without the %n, so 3 is a bare date and 6 a date with a
    // time.
    const int Fields =
        std::sscanf(Copy.c_str(), "%d-%d-%d%n %d:%d:%d%n", &Y, &M, &D, &Used, &H, &N, &S, &Used);
    // Used must reach the end, so trailing text is refused. A partial time such as "2020-01-02 12"
    // gives 4 fields and fails.
    const bool Valid = (Fields == 3 || Fields == 6) && std::size_t(Used) == Copy.size() && M >= 1 &&
                       M <= 12 && D >= 1 && D <= 31 && H >= 0 && H < 24 && N >= 0 && N < 60 && S >= 0 &&
                       S < 60;
    if (!Valid) throw EConvertError(Format("'%s' is not a valid date", Copy.c_str()));
    // Day 0 is 1899-12-30, so subtracting DateEpoch turns days since 1970 into date days; the time
    // is added as a fraction of 86400 seconds.
    const double Days = double(DaysFromCivil(Y, unsigned(M), unsigned(D)) - DateEpoch);
    return Days + (H * 3600 + N * 60 + S) / 86400.0;
}

bool StrToBoolean(std::string_view Text) {
    const std::string_view Value = Trim(Text);
    // The words match ignoring case; any integer is accepted, nonzero meaning true: "2" gives
    // true, "yes" raises.
    if (SameText(Value, "true")) return true;
    if (SameText(Value, "false")) return false;
    std::int64_t Number = 0;
    if (TryStrToInt64(Value, Number)) return Number != 0;
    throw EConvertError(Format("'%.*s' is not a valid boolean value", int(Text.size()), Text.data()));
}

// --- TGOleVariant --------------------------------------------------------------------------------

TGOleVariant TGOleVariant::Null() {
    TGOleVariant V;
    V.FType = varNull;
    return V;
}

TGOleVariant TGOleVariant::Integer(std::int64_t Value, TGOleVarType Type) {
    // The type is checked before the range, so a non-integer type is reported as such, not as a
    // range error.
    if (!IsIntegerType(Type)) throw EConvertError(Format("%s is no integer type", TypeName(Type).c_str()));
    if (!FitsType(Value, Type))
        throw EConvertError(
            Format("%lld does not fit type %s", static_cast<long long>(Value), TypeName(Type).c_str()));
    TGOleVariant V;
    V.FType = Type;
    V.FInt = Value;
    return V;
}

TGOleVariant TGOleVariant::Single(float Value) {
    TGOleVariant V;
    V.FType = varSingle;
    V.FReal = Value;
    return V;
}

TGOleVariant TGOleVariant::Double(double Value) {
    TGOleVariant V;
    V.FType = varDouble;
    V.FReal = Value;
    return V;
}

TGOleVariant TGOleVariant::Currency(std::int64_t Scaled) {
    TGOleVariant V;
    V.FType = varCurrency;
    V.FInt = Scaled;
    return V;
}

TGOleVariant TGOleVariant::Date(double Days) {
    TGOleVariant V;
    V.FType = varDate;
    V.FReal = Days;
    return V;
}

TGOleVariant TGOleVariant::String(std::string_view Value, TGOleVarType Type) {
    TGOleVariant V;
    // Any type other than varString is stored as varOleStr.
    V.FType = Type == varString ? varString : varOleStr;
    V.FText = Value;
    return V;
}

TGOleVariant TGOleVariant::Boolean(bool Value) {
    TGOleVariant V;
    V.FType = varBoolean;
    // Stored as 1 or 0 in FInt, so the readers that take FInt treat booleans like integers.
    V.FInt = Value ? 1 : 0;
    return V;
}

TGOleVariant TGOleVariant::Dispatch(std::shared_ptr<TGDispatch> Value) {
    // A null pointer gives a Null variant, so this factory never makes a varDispatch without an
    // object; AsString dereferences FDispatch relying on that.
    if (!Value) return Null();
    TGOleVariant V;
    V.FType = varDispatch;
    V.FDispatch = std::move(Value);
    return V;
}

bool TGOleVariant::IsInteger() const {
    return IsIntegerType(FType);
}

void TGOleVariant::ConvertError(TGOleVarType To) const {
    throw EConvertError(Format("Could not convert variant of type (%s) into type (%s)",
                               TypeName(FType).c_str(), TypeName(To).c_str()));
}

std::int64_t TGOleVariant::AsInt64() const {
    if (IsInteger() || FType == varBoolean) return FInt;
    switch (FType) {
    case varSingle:
    case varDouble:
    case varDate:
        // 9.2e18 stays below the 64-bit limit, so Round cannot overflow.
        if (!std::isfinite(FReal) || std::fabs(FReal) >= 9.2e18) ConvertError(varInt64);
        return Round(FReal);
    case varCurrency:
        // Currency is scaled by 10000: 25000 is 2.5 before rounding.
        return Round(double(FInt) / 10000.0);
    case varOleStr:
    case varString: {
        std::int64_t Value = 0;
        // Parsing as an integer first keeps 64-bit values exact that a double would round. Only
        // after that fails is a real such as "12.5" accepted and rounded.
        if (TryStrToInt64(FText, Value)) return Value;
        double Real = 0;
        if (SafeTryStrToFloat(FText, Real) && std::fabs(Real) < 9.2e18) return Round(Real);
        // ConvertError throws, so this case never falls through into the default.
        ConvertError(varInt64);
    }
    default:
        ConvertError(varInt64);
    }
}

std::int32_t TGOleVariant::AsInteger() const {
    const std::int64_t Value = AsInt64();
    // The range is checked on the 64-bit value, so 3000000000 raises instead of wrapping.
    if (Value < INT32_MIN || Value > INT32_MAX) ConvertError(varInteger);
    return std::int32_t(Value);
}

double TGOleVariant::AsDouble() const {
    if (IsInteger() || FType == varBoolean) return double(FInt);
    switch (FType) {
    case varSingle:
    case varDouble:
    case varDate:
        return FReal;
    case varCurrency:
        return double(FInt) / 10000.0;
    case varOleStr:
    case varString: {
        double Value = 0;
        if (SafeTryStrToFloat(FText, Value)) return Value;
        ConvertError(varDouble);
    }
    default:
        ConvertError(varDouble);
    }
}

bool TGOleVariant::AsBoolean() const {
    switch (FType) {
    case varEmpty:
    case varNull:
        return false;
    case varSingle:
    case varDouble:
    case varDate:
        return FReal != 0;
    case varOleStr:
    case varString:
        // The error from StrToBoolean is replaced by the variant cast message, which names both
        // types.
        try {
            return StrToBoolean(FText);
        } catch (const EConvertError&) {
            ConvertError(varBoolean);
        }
    case varDispatch:
        ConvertError(varBoolean);
    // Integers, booleans and currency land here: any nonzero FInt is true.
    default:
        return FInt != 0;
    }
}

std::int64_t TGOleVariant::AsCurrency() const {
    if (FType == varCurrency) return FInt;
    // Strings go through StrToCurrency rather than AsDouble. The other types share its 9.2e14
    // limit: Double 1.5 gives 15000.
    if (IsString()) return StrToCurrency(FText);
    const double Value = AsDouble();
    if (!std::isfinite(Value) || std::fabs(Value) > 9.2e14) ConvertError(varCurrency);
    return Round(Value * 10000);
}

std::string TGOleVariant::AsString() const {
    switch (FType) {
    case varEmpty:
    case varNull:
        return {};
    case varSingle:
        return FloatToStr(float(FReal));
    case varDouble:
        return FloatToStr(FReal);
    case varCurrency:
        return CurrencyToStr(FInt);
    case varDate:
        return DateToStr(FReal);
    case varOleStr:
    case varString:
        return FText;
    case varBoolean:
        return FInt ? "True" : "False";
    case varDispatch:
        return FDispatch->GetText();
    default:
        return std::to_string(FInt);
    }
}

TGOleVariant TGOleVariant::ConvertTo(TGOleVarType Type) const {
    // The same type gives a plain copy, with no range or format check.
    if (Type == FType) return *this;
    switch (Type) {
    case varEmpty:
        return {};
    case varNull:
        return Null();
    case varSingle:
        return Single(float(AsDouble()));
    case varDouble:
        return Double(AsDouble());
    case varCurrency:
        return Currency(AsCurrency());
    case varDate:
        // A string is parsed as date text ("2020-01-02 12:00:00"); any other type takes its number
        // of days from AsDouble.
        return Date(IsString() ? StrToDate(FText) : AsDouble());
    case varOleStr:
    case varString:
        return String(AsString(), Type);
    case varBoolean:
        return Boolean(AsBoolean());
    default:
        if (IsIntegerType(Type)) {
            const std::int64_t Value = AsInt64();
            // Checking the target's range here makes an out-of-range value raise the variant cast
            // message: 300 into varByte fails.
            if (!FitsType(Value, Type)) ConvertError(Type);
            return Integer(Value, Type);
        }
        ConvertError(Type);
    }
}

bool operator==(const TGOleVariant& A, const TGOleVariant& B) {
    // The types must match exactly: Integer 1 and Double 1.0 are unequal, and so are varString and
    // varOleStr holding the same text.
    if (A.FType != B.FType) return false;
    switch (A.FType) {
    case varEmpty:
    case varNull:
        return true;
    case varSingle:
    case varDouble:
    case varDate:
        return A.FReal == B.FReal;
    case varOleStr:
    case varString:
        return A.FText == B.FText;
    case varDispatch:
        // Dispatch values are equal only when they hold the same object.
        return A.FDispatch == B.FDispatch;
    default:
        return A.FInt == B.FInt;
    }
}

std::string TGOleVariant::TypeName(int Type) {
    switch (Type) {
    case varEmpty:
        return "Empty";
    case varNull:
        return "Null";
    case varSmallint:
        return "Smallint";
    case varInteger:
        return "Integer";
    case varSingle:
        return "Single";
    case varDouble:
        return "Double";
    case varCurrency:
        return "Currency";
    case varDate:
        return "Date";
    case varOleStr:
        return "OleStr";
    case varDispatch:
        return "Dispatch";
    case varError:
        return "Error";
    case varBoolean:
        return "Boolean";
    // Codes 12, 13, 14 and 21 are named here, although no constant in this code stands for them.
    case 12:
        return "Variant";
    case 13:
        return "Unknown";
    case 14:
        return "Decimal";
    case varShortInt:
        return "ShortInt";
    case varByte:
        return "Byte";
    case varWord:
        return "Word";
    case varLongWord:
        return "LongWord";
    case varInt64:
        return "Int64";
    case 21:
        return "UInt64";
    case varString:
        return "String";
    default:
        // Other codes print as "$" and four hex digits of their low 16 bits: 300 gives "$012C".
        return Format("$%.4X", unsigned(Type) & 0xFFFFu);
    }
}
