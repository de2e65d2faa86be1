/*
 * Converts numbers to and from the text that documents store, without consulting the locale. Reals
 * must first pass a strict shape check and are then read by from_chars, once with "." and once
 * with "," as the separator. Integers are read as an unsigned magnitude with the sign handled
 * apart, so the int64 minimum still fits. Output goes through to_chars, and Round rounds half to
 * even with saturation at the int64 limits.
 */
#include "UGNumbers.h"

#include "UGError.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Only these four characters count as blanks; any other white space makes the text fail to parse.
bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Checks the shape [sign] digits [sep digits] [e [sign] digits] with at least one digit in the
// mantissa, so that from_chars never sees forms that documents do not use (hex, inf, nan).
bool IsRealShape(std::string_view Text, char Separator) {
    std::size_t I = 0;
    if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) ++I;
    std::size_t Digits = 0;
    while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9')
        ++I, ++Digits;
    if (I < Text.size() && Text[I] == Separator) {
        ++I;
        while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9')
            ++I, ++Digits;
    }
    // Digits are counted over the integer and fraction parts together, so "5." and ".5" pass while
    // "." and "-" alone fail.
    if (Digits == 0) return false;
    if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E')) {
        ++I;
        if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) ++I;
        std::size_t ExpDigits = 0;
        while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9')
            ++I, ++ExpDigits;
        // An exponent marker without digits ("1e", "2E+") rejects the whole text.
        if (ExpDigits == 0) return false;
    }
    return I == Text.size();
}

bool ParseReal(std::string_view Text, char Separator, double& Value) {
    if (!IsRealShape(Text, Separator)) return false;
    // A copy is needed because from_chars accepts no leading "+" and only "." as the separator.
    std::string Copy(Text);
    if (Copy[0] == '+') Copy.erase(0, 1);
    if (Separator != '.')
        for (char& C : Copy)
            if (C == Separator) C = '.';
    double Result = 0;
    const auto [End, Ec] = std::from_chars(Copy.data(), Copy.data() + Copy.size(), Result);
    // Out-of-range magnitudes are refused rather than turned into infinities.
    if (Ec != std::errc() || End != Copy.data() + Copy.size() || !std::isfinite(Result)) return false;
    Value = Result;
    return true;
}

} // namespace

bool SafeTryStrToFloat(std::string_view Text, double& Value) {
    Text = Trim(Text);
    // The "." reading wins whenever both could apply. A text such as "1,000" fails with "." and
    // then reads as 1 with ",", and "1.5" is never tried with ",".
    return ParseReal(Text, '.', Value) || ParseReal(Text, ',', Value);
}

bool SafeTryStrToFloat(std::string_view Text, float& Value) {
    double Wide = 0;
    // Values that round to the largest single are fine; beyond it the single would be infinite.
    if (!SafeTryStrToFloat(Text, Wide) || std::fabs(Wide) >= 3.4028235677973366e38) return false;
    Value = static_cast<float>(Wide);
    return std::isfinite(Value);
}

double SafeStrToFloat(std::string_view Text) {
    double Value = 0;
    if (!SafeTryStrToFloat(Text, Value))
        throw EConvertError(
            Format("'%.*s' is not a valid floating point value", int(Text.size()), Text.data()));
    return Value;
}

bool TryStrToInt64(std::string_view Text, std::int64_t& Value) {
    Text = Trim(Text);
    bool Negative = false;
    if (!Text.empty() && (Text[0] == '+' || Text[0] == '-')) {
        Negative = Text[0] == '-';
        Text.remove_prefix(1);
    }
    // Hexadecimal prefixes come after the sign, so "-$FF" gives -255.
    int Base = 10;
    if (!Text.empty() && Text[0] == '$') {
        Base = 16;
        Text.remove_prefix(1);
    } else if (Text.size() > 1 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        Base = 16;
        Text.remove_prefix(2);
    }
    // A second sign ("--5", "+-3", "$-1") is refused here, whatever from_chars would do with it.
    if (Text.empty() || Text[0] == '+' || Text[0] == '-') return false;
    std::uint64_t Magnitude = 0;
    const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Magnitude, Base);
    // Trailing characters and magnitudes beyond the unsigned 64-bit range both fail here.
    if (Ec != std::errc() || End != Text.data() + Text.size()) return false;
    constexpr std::uint64_t Limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (Negative) {
        if (Magnitude > Limit + 1) return false;
        // 2^63 fits only when negated, and -int64(2^63) cannot be formed, so
        // "-9223372036854775808" is mapped to the minimum directly.
        Value = Magnitude == Limit + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(Magnitude);
    } else {
        if (Magnitude > Limit) return false;
        Value = std::int64_t(Magnitude);
    }
    return true;
}

bool TryStrToInt(std::string_view Text, std::int32_t& Value) {
    std::int64_t Wide = 0;
    if (!TryStrToInt64(Text, Wide) || Wide < std::numeric_limits<std::int32_t>::min() ||
        Wide > std::numeric_limits<std::int32_t>::max())
        return false;
    Value = static_cast<std::int32_t>(Wide);
    return true;
}

std::int32_t StrToIntDef(std::string_view Text, std::int32_t Default) {
    std::int32_t Value = Default;
    // A failed parse gives Default, and so does a decimal that does not fit 32 bits
    // ("3000000000").
    return TryStrToInt(Text, Value) ? Value : Default;
}

std::string FloatToStr(float Value) {
    char Buffer[64];
    const auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    // Any to_chars error yields "0" instead of a partial buffer.
    return Ec == std::errc() ? std::string(Buffer, End) : std::string("0");
}

std::string FloatToStr(double Value) {
    char Buffer[64];
    const auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return Ec == std::errc() ? std::string(Buffer, End) : std::string("0");
}

std::string FloatToStrG6(double Value) {
    char Buffer[64];
    const auto [End, Ec] =
        std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::general, 6);
    return Ec == std::errc() ? std::string(Buffer, End) : std::string("0");
}

std::int64_t Round(double Value) {
    // NaN and infinities give 0, and values at or beyond Max in either direction saturate to the
    // int64 limits.
    if (!std::isfinite(Value)) return 0;
    constexpr double Max = 9.2233720368547748e18;
    if (Value >= Max) return std::numeric_limits<std::int64_t>::max();
    if (Value <= -Max) return std::numeric_limits<std::int64_t>::min();
    double Whole = std::floor(Value);
    const double Fraction = Value - Whole;
    // For 2.5, Whole is 2 and even, so the result stays 2. For 3.5, Whole is 3 and odd, so it
    // becomes 4. For -2.5, floor gives -3, fmod(-3, 2) is -1, so the result is -2.
    if (Fraction > 0.5 || (Fraction == 0.5 && std::fmod(Whole, 2.0) != 0.0)) Whole += 1.0;
    return static_cast<std::int64_t>(Whole);
}

std::string IdxToStr(int N) {
    const std::string Digits = std::to_string(N);
    // Negative numbers get no padding: -3 gives "-3".
    return N >= 0 && N < 10 ? "0" + Digits : Digits;
}

std::string IntToStrSeparated(std::int64_t N, std::string_view Separator) {
    const std::string Digits = std::to_string(N);
    const std::size_t Start = N < 0 ? 1 : 0;
    std::string Result = Digits.substr(0, Start);
    for (std::size_t I = Start; I < Digits.size(); ++I) {
        // Groups are counted from the right. For "1234567" separators go before digits 1 and 4.
        // For "-1234", Start is 1 and the separator goes before index 2, giving "-1,234".
        if (I > Start && (Digits.size() - I) % 3 == 0) Result += Separator;
        Result += Digits[I];
    }
    return Result;
}
