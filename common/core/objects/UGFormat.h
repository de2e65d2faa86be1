#pragma once
// Formatting with format strings that come from data, such as translated texts ("$Hints: %d$"):
// the directives are checked against the arguments at run time, so a text that asks for more
// arguments, or for another kind, than the code passes raises instead of reading garbage.
// For format strings written in the code, the compiler-checked Format of UGError.h is the tool.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// One argument: an integer, a real or a (UTF-8) string. Characters and booleans are not
// arguments: pass them as strings or integers explicitly.
class TGFormatArg {
public:
    enum TGKind : std::uint8_t { akInteger, akReal, akString };

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TGFormatArg(T Value) : FKind(akInteger) {
        if constexpr (std::unsigned_integral<T>) {
            FNegative = false;
            FMagnitude = Value;
        } else {
            FNegative = Value < 0;
            // Through the unsigned type: the magnitude of the most negative value does not fit T.
            FMagnitude =
                FNegative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
        }
    }
    template <std::floating_point T>
    TGFormatArg(T Value) : FKind(akReal), FReal(static_cast<double>(Value)) {}
    TGFormatArg(const char* Value) : FKind(akString), FString(Value ? Value : "") {}
    TGFormatArg(std::string_view Value) : FKind(akString), FString(Value) {}
    TGFormatArg(std::string Value) : FKind(akString), FString(std::move(Value)) {}
    TGFormatArg(bool) = delete;
    TGFormatArg(char) = delete;

    TGKind GetKind() const { return FKind; }
    // For integers: the sign and the magnitude, which together hold any 64-bit value.
    bool IsNegative() const { return FNegative; }
    std::uint64_t GetMagnitude() const { return FMagnitude; }
    double GetReal() const { return FReal; }
    const std::string& GetString() const { return FString; }

private:
    TGKind FKind;
    bool FNegative = false;
    std::uint64_t FMagnitude = 0;
    double FReal = 0;
    std::string FString;
};

// Formats like the engine's format strings always have:
//   "%" [index ":"] ["-"] [width] ["." precision] type
// index, width and precision are decimal numbers or "*" (taken from the next argument, which must
// be an integer); an index chooses the argument, and the following directives go on after it;
// "-" aligns left within the width; the type letter may be upper or lower case:
//   d  integer in decimal; the precision is the least number of digits ("%.3d" of 7: "007")
//   u  integer as unsigned (a negative one as its 32-bit, or beyond that 64-bit, complement)
//   x  integer in upper-case hexadecimal, the same complement; the precision as for d
//   e  real as "-d.ddd...E+ddd", precision significant digits (default 15, at most 18)
//   f  real with precision decimals (default 2, at most 18)
//   g  real in the shorter of the fixed and exponent forms, precision significant digits
//      (default 15, at most 18), no trailing zeros ("2.5", "1E20")
//   n  as f, with "," between groups of three integer digits ("1,234.50")
//   s  string; the precision is the most characters taken
//   %% one "%".
// Widths and precisions count characters (UTF-8 code points) and are at most 1000. Reals are
// written with "." whatever the locale; infinities and NaN as "INF", "-INF" and "NAN". Arguments
// beyond the last one used are ignored.
// A directive of another form, an argument of the wrong kind or a missing argument raises
// EConvertError "Format '<Fmt>' invalid or incompatible with argument".
std::string FormatArgs(std::string_view Fmt, std::span<const TGFormatArg> Args);
inline std::string FormatArgs(std::string_view Fmt, std::initializer_list<TGFormatArg> Args) {
    return FormatArgs(Fmt, std::span<const TGFormatArg>(Args.begin(), Args.size()));
}
