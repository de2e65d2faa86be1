#include "UGFormat.h"

#include "UGError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int MaxWidth = 1000;
constexpr int MaxRealPrecision = 18;

class TGFormatter {
public:
    TGFormatter(std::string_view Fmt, std::span<const TGFormatArg> Args) : FFmt(Fmt), FArgs(Args) {}

    std::string Run() {
        std::string Result;
        Result.reserve(FFmt.size() + 16);
        while (FPos < FFmt.size()) {
            const std::size_t Percent = FFmt.find('%', FPos);
            Result.append(FFmt.substr(FPos, Percent - FPos));
            if (Percent == std::string_view::npos) break;
            FPos = Percent + 1;
            Directive(Result);
        }
        return Result;
    }

private:
    [[noreturn]] void Invalid() const {
        std::string Text = "Format '";
        Text.append(FFmt).append("' invalid or incompatible with argument");
        throw EConvertError(Text);
    }

    char Peek() const { return FPos < FFmt.size() ? FFmt[FPos] : '\0'; }

    const TGFormatArg& NextArg() {
        if (FArgIndex >= FArgs.size()) Invalid();
        return FArgs[FArgIndex++];
    }

    // A decimal number or "*"; -1 when there is neither.
    int ReadNumber() {
        if (Peek() == '*') {
            ++FPos;
            const TGFormatArg& Arg = NextArg();
            if (Arg.GetKind() != TGFormatArg::akInteger || Arg.IsNegative() || Arg.GetMagnitude() > MaxWidth)
                Invalid();
            return static_cast<int>(Arg.GetMagnitude());
        }
        if (Peek() < '0' || Peek() > '9') return -1;
        int Value = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            Value = Value * 10 + (FFmt[FPos++] - '0');
            if (Value > MaxWidth) Invalid();
        }
        return Value;
    }

    void Directive(std::string& Result) {
        if (Peek() == '%') {
            ++FPos;
            Result += '%';
            return;
        }
        // An index looks like a width until the ":" follows it; "*" there would take an argument,
        // so it is tried on a copy of the state.
        const std::size_t Start = FPos;
        const std::size_t StartArg = FArgIndex;
        if (const int Index = ReadNumber(); Index >= 0 && Peek() == ':') {
            ++FPos;
            FArgIndex = static_cast<std::size_t>(Index);
        } else {
            FPos = Start;
            FArgIndex = StartArg;
        }
        bool Left = false;
        if (Peek() == '-') {
            Left = true;
            ++FPos;
        }
        const int Width = std::max(ReadNumber(), 0);
        int Precision = -1;
        if (Peek() == '.') {
            ++FPos;
            Precision = std::max(ReadNumber(), 0);
        }
        const char Type = static_cast<char>(Peek() | 0x20);
        if (FPos >= FFmt.size()) Invalid();
        ++FPos;
        std::string Text;
        switch (Type) {
        case 'd':
            Text = Integer(NextArg(), Precision, false, false);
            break;
        case 'u':
            Text = Integer(NextArg(), Precision, true, false);
            break;
        case 'x':
            Text = Integer(NextArg(), Precision, true, true);
            break;
        case 'e':
        case 'f':
        case 'g':
        case 'n':
            Text = Real(NextArg(), Type, Precision);
            break;
        case 's':
            Text = String(NextArg(), Precision);
            break;
        default:
            Invalid();
        }
        const std::size_t Length = CodePoints(Text);
        const std::size_t Pad =
            static_cast<std::size_t>(Width) > Length ? static_cast<std::size_t>(Width) - Length : 0;
        if (!Left) Result.append(Pad, ' ');
        Result += Text;
        if (Left) Result.append(Pad, ' ');
    }

    std::string Integer(const TGFormatArg& Arg, int Precision, bool AsUnsigned, bool Hex) {
        if (Arg.GetKind() != TGFormatArg::akInteger) Invalid();
        std::uint64_t Value = Arg.GetMagnitude();
        bool Negative = Arg.IsNegative();
        if (AsUnsigned && Negative) {
            // The complement in the width of the type the value fits, as for 32-bit integers.
            Value =
                Value <= 0x80000000u ? std::uint64_t(std::uint32_t(0u - std::uint32_t(Value))) : 0 - Value;
            Negative = false;
        }
        std::string Digits;
        do {
            Digits += "0123456789ABCDEF"[Value % (Hex ? 16 : 10)];
            Value /= Hex ? 16 : 10;
        } while (Value != 0);
        if (Precision > 0 && static_cast<std::size_t>(Precision) > Digits.size())
            Digits.append(static_cast<std::size_t>(Precision) - Digits.size(), '0');
        if (Negative) Digits += '-';
        std::reverse(Digits.begin(), Digits.end());
        return Digits;
    }

    std::string Real(const TGFormatArg& Arg, char Type, int Precision) {
        if (Arg.GetKind() != TGFormatArg::akReal) Invalid();
        double Value = Arg.GetReal();
        if (std::isnan(Value)) return "NAN";
        if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
        if (Value == 0) Value = 0; // no "-0"
        const bool Fixed = Type == 'f' || Type == 'n';
        if (Precision < 0) Precision = Fixed ? 2 : 15;
        Precision = std::min(Precision, MaxRealPrecision);
        char Buffer[512];
        switch (Type) {
        case 'e':
            std::snprintf(Buffer, sizeof Buffer, "%.*E", std::max(Precision, 1) - 1, Value);
            return WithExponentDigits(Buffer, true, 3);
        case 'g':
            std::snprintf(Buffer, sizeof Buffer, "%.*G", std::max(Precision, 1), Value);
            return WithExponentDigits(Buffer, false, 1);
        default:
            break;
        }
        // The largest double has 309 integer digits: with 18 decimals that still fits the buffer.
        std::snprintf(Buffer, sizeof Buffer, "%.*f", Precision, Value);
        std::string Text(Buffer);
        if (Type == 'n') {
            const std::size_t First = Text[0] == '-' ? 1 : 0;
            std::size_t End = Text.find('.');
            if (End == std::string::npos) End = Text.size();
            for (std::size_t At = End; At > First + 3; At -= 3)
                Text.insert(At - 3, 1, ',');
        }
        return Text;
    }

    // printf writes "E+05"; the engine's texts have "E+005" (e) or "E5" (g).
    static std::string WithExponentDigits(const char* Text, bool PlusSign, std::size_t MinDigits) {
        std::string Result(Text);
        const std::size_t E = Result.find('E');
        if (E == std::string::npos) return Result;
        const char Sign = Result[E + 1];
        std::string Digits = Result.substr(E + 2);
        Digits.erase(0, std::min(Digits.find_first_not_of('0'), Digits.size()));
        if (Digits.size() < MinDigits) Digits.insert(0, MinDigits - Digits.size(), '0');
        Result.erase(E + 1);
        if (Sign == '-' || PlusSign) Result += Sign;
        return Result + Digits;
    }

    std::string String(const TGFormatArg& Arg, int Precision) {
        if (Arg.GetKind() != TGFormatArg::akString) Invalid();
        const std::string& Text = Arg.GetString();
        if (Precision < 0) return Text;
        std::size_t Count = 0;
        for (std::size_t I = 0; I < Text.size(); ++I) {
            if ((static_cast<unsigned char>(Text[I]) & 0xC0) == 0x80) continue;
            if (Count++ == static_cast<std::size_t>(Precision)) return Text.substr(0, I);
        }
        return Text;
    }

    static std::size_t CodePoints(std::string_view Text) {
        return static_cast<std::size_t>(std::count_if(
            Text.begin(), Text.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
    }

    std::string_view FFmt;
    std::span<const TGFormatArg> FArgs;
    std::size_t FPos = 0;
    std::size_t FArgIndex = 0;
};

} // namespace

std::string FormatArgs(std::string_view Fmt, std::span<const TGFormatArg> Args) {
    return TGFormatter(Fmt, Args).Run();
}
