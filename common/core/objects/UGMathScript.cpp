/*
 * Turns expression text into postfix code and runs that code on a stack of doubles.
 * TGMathParser::Compile hands the text to TCompiler, which reads tokens and parses by recursive
 * descent straight into a TGMathInstruction list, folding constant calls as it goes and recording
 * the deepest stack the code reaches. Execute then chooses a fixed local array or a heap vector of
 * that depth, and Run interprets the code. Identifier instructions are answered at run time by the
 * executor object through IGMathExecutor. TGMathScript keeps the text together with a shared
 * compiled program and evaluates it with its owner as the executor.
 */
#include "UGMathScript.h"
#include "UGUtils.h"

#include "UGError.h"
#include "UGNumbers.h"
#include "UGRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

// One step of postfix code: push a constant, or replace the top Count values by a function's or an
// identifier's result.
struct TGMathInstruction {
    enum TKind : std::uint8_t { ikConst, ikCall, ikIdentifier };
    TKind Kind = ikConst;
    std::int32_t Index = 0; // ikCall: the function's index; ikIdentifier: a TGMathIdentifier
    std::int32_t Count = 0; // arguments taken from the stack
    double Value = 0;       // ikConst
};

// Run refuses to push past MaxStack, so a program whose MaxStack is too small stops with "Invalid
// script" instead of writing beyond the stack it was given.
struct TGMathProgram {
    std::vector<TGMathInstruction> Code;
    std::size_t MaxStack = 0; // the deepest the evaluation stack gets
};

namespace {

using TArgs = std::span<const double>;
using TFunction = double (*)(TArgs);

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Brackets and unary operators nest the parser's recursion; beyond this a text is refused so
// that no input can exhaust the stack.
constexpr int MaxNesting = 200;
// Evaluations whose stack fits here do not allocate.
constexpr std::size_t LocalStackSize = 64;

// Truncates towards zero into 64 bits; NaN gives 0 and values beyond the range saturate, so that
// no text can reach the undefined conversions of C++.
std::int64_t ToInt(double X) {
    if (std::isnan(X)) return 0;
    // The literal cannot be held exactly and rounds to 2^63, so this test catches every value too
    // large for int64; -2^63 is exact.
    if (X >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (X <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(X);
}

double Sum(TArgs A) {
    double S = 0;
    for (const double V : A)
        S += V;
    return S;
}

double SumOfSquares(TArgs A) {
    double S = 0;
    for (const double V : A)
        S += V * V;
    return S;
}

// Sample variance; a single value does not vary.
double Variance(TArgs A) {
    // Example: {1, 3} gives a mean of 2, squared deviations summing to 2, and 2 / (2 - 1) = 2.
    if (A.size() < 2) return 0;
    const double Mean = Sum(A) / double(A.size());
    double S = 0;
    for (const double V : A)
        S += (V - Mean) * (V - Mean);
    return S / double(A.size() - 1);
}

double Factorial(double X) {
    // NaN fails X != floor(X) and so gives NaN; infinity passes that test and reaches the overflow
    // branch. Example: 5 gives 120.
    if (X < 0 || X != std::floor(X)) return NaN;
    // 171! is already beyond the double range, so larger arguments skip the loop; the limit also
    // keeps int(X) in range.
    if (X > 170) return std::numeric_limits<double>::infinity();
    double R = 1;
    for (int I = 2; I <= int(X); ++I)
        R *= I;
    return R;
}

double IntDiv(TArgs A) {
    const std::int64_t X = ToInt(A[0]), Y = ToInt(A[1]);
    if (Y == 0) return NaN;
    // Division truncates toward zero, so -7 div 2 = -3. Dividing INT64_MIN by -1 would be
    // undefined, while -double(X) gives 2^63.
    if (Y == -1) return -double(X); // the one quotient that overflows 64 bits
    return double(X / Y);
}

double IntMod(TArgs A) {
    const std::int64_t X = ToInt(A[0]), Y = ToInt(A[1]);
    if (Y == 0) return NaN;
    // Anything mod -1 is 0, and INT64_MIN % -1 is undefined. Otherwise the sign follows the
    // dividend: -7 mod 2 = -1.
    if (Y == -1) return 0;
    return double(X % Y);
}

// Shifts of 64 places or more (or negative ones) clear every bit instead of being undefined.
double ShiftLeft(TArgs A) {
    const std::int64_t N = ToInt(A[1]);
    if (N < 0 || N > 63) return 0;
    // The shift works on the unsigned value, so bits pushed past the top drop out without
    // undefined behaviour: 1 shl 63 reads back as INT64_MIN.
    return double(std::int64_t(std::uint64_t(ToInt(A[0])) << N));
}

double ShiftRight(TArgs A) {
    const std::int64_t N = ToInt(A[1]);
    if (N < 0 || N > 63) return 0;
    // The shift is logical on the unsigned bits: -1 shr 1 gives 2^63 - 1 instead of -1.
    return double(std::int64_t(std::uint64_t(ToInt(A[0])) >> N));
}

std::int32_t ToInt32(double X) {
    // Clamps instead of wrapping: 3e9 becomes 2147483647.
    return std::int32_t(std::clamp<std::int64_t>(ToInt(X), std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// An integer in [min(A, B), max(A, B)), drawn from the engine's generator.
double RandomRange(TArgs A) {
    // Held in 64 bits so that To - From cannot overflow even for opposite 32-bit extremes.
    std::int64_t From = ToInt32(A[0]), To = ToInt32(A[1]);
    if (From > To) std::swap(From, To);
    const std::int64_t Span = To - From;
    // A span that fits Random's 32-bit argument goes to it; a wider one, which needs ends of
    // opposite sign near the limits, scales RandomFloat instead.
    if (Span <= std::numeric_limits<std::int32_t>::max()) return double(From + Random(std::int32_t(Span)));
    return double(From + std::int64_t(RandomFloat() * double(Span)));
}

// Normally distributed (Marsaglia's polar method) with mean A[0] and standard deviation A[1].
double RandomGauss(TArgs A) {
    double U, V, S;
    do {
        U = 2 * RandomFloat() - 1;
        V = 2 * RandomFloat() - 1;
        S = U * U + V * V;
    } while (S >= 1 || S == 0);
    return A[0] + A[1] * U * std::sqrt(-2 * std::log(S) / S);
}

double RandomValue(TArgs A) {
    // Without an argument the result is RandomFloat; with one, Random of the argument clamped to
    // 32 bits.
    if (A.empty()) return RandomFloat();
    return double(Random(ToInt32(A[0])));
}

double EnsureRange(TArgs A) {
    double X = A[0];
    // The lower bound is applied before the upper one, so crossed bounds give the upper:
    // ensurerange(5, 10, 0) is 10, then 0. NaN fails both tests and stays NaN.
    if (X < A[1]) X = A[1];
    if (X > A[2]) X = A[2];
    return X;
}

// CheckCount enforces MinArgs and MaxArgs only for named calls; operator entries rely on the
// parser always passing their exact count. Only the random entries are impure, so they stay calls
// and draw anew on each run.
struct TFunctionInfo {
    const char* Name; // lower case; empty for operators, which have no name in the text
    int MinArgs;
    int MaxArgs; // -1: any number
    bool Pure;   // the same arguments give the same result, so constant calls are folded
    TFunction Fn;
};

// A lambda without captures converts to the plain TFunction pointer.
#define GW_F1(Expr) [](TArgs A) -> double { return (Expr); }

// Operators come first so that the parser can name them by index.
enum TOperator {
    oAdd,
    oSub,
    oMul,
    oDiv,
    oIntDiv,
    oMod,
    oPower,
    oNeg,
    oNot,
    oAnd,
    oOr,
    oXor,
    oShl,
    oShr,
    oFactorial,
    // The first library index. ParseName searches from here, so the nameless operator entries can
    // never match a name.
    oCount
};

// An ikCall instruction stores its position in this table, so the operator block must keep
// TOperator order. The variadic entries need at least one argument, which keeps min_element and
// the division in mean away from an empty span.
const TFunctionInfo Functions[] = {
    // operators, in TOperator order
    {"", 2, 2, true, GW_F1(A[0] + A[1])},
    {"", 2, 2, true, GW_F1(A[0] - A[1])},
    {"", 2, 2, true, GW_F1(A[0] * A[1])},
    {"", 2, 2, true, GW_F1(A[0] / A[1])},
    {"", 2, 2, true, IntDiv},
    {"", 2, 2, true, IntMod},
    {"", 2, 2, true, GW_F1(std::pow(A[0], A[1]))},
    {"", 1, 1, true, GW_F1(-A[0])},
    {"", 1, 1, true, GW_F1(double(~ToInt(A[0])))},
    {"", 2, 2, true, GW_F1(double(ToInt(A[0]) & ToInt(A[1])))},
    {"", 2, 2, true, GW_F1(double(ToInt(A[0]) | ToInt(A[1])))},
    {"", 2, 2, true, GW_F1(double(ToInt(A[0]) ^ ToInt(A[1])))},
    {"", 2, 2, true, ShiftLeft},
    {"", 2, 2, true, ShiftRight},
    {"", 1, 1, true, GW_F1(Factorial(A[0]))},
    // the function library
    {"abs", 1, 1, true, GW_F1(std::fabs(A[0]))},
    {"sign", 1, 1, true, GW_F1(A[0] > 0 ? 1.0 : A[0] < 0 ? -1.0 : 0.0)},
    {"sqr", 1, 1, true, GW_F1(A[0] * A[0])},
    {"sqrt", 1, 1, true, GW_F1(std::sqrt(A[0]))},
    {"exp", 1, 1, true, GW_F1(std::exp(A[0]))},
    {"ln", 1, 1, true, GW_F1(std::log(A[0]))},
    {"log10", 1, 1, true, GW_F1(std::log10(A[0]))},
    {"log2", 1, 1, true, GW_F1(std::log2(A[0]))},
    {"logn", 2, 2, true, GW_F1(std::log(A[1]) / std::log(A[0]))},
    {"power", 2, 2, true, GW_F1(std::pow(A[0], A[1]))},
    {"intpower", 2, 2, true, GW_F1(std::pow(A[0], double(ToInt32(A[1]))))},
    {"hypot", 2, 2, true, GW_F1(std::hypot(A[0], A[1]))},
    {"round", 1, 1, true, GW_F1(std::nearbyint(A[0]))}, // half to even, as the engine rounds
    {"trunc", 1, 1, true, GW_F1(std::trunc(A[0]))},
    {"int", 1, 1, true, GW_F1(std::trunc(A[0]))},
    {"frac", 1, 1, true, GW_F1(A[0] - std::trunc(A[0]))},
    {"floor", 1, 1, true, GW_F1(std::floor(A[0]))},
    {"ceil", 1, 1, true, GW_F1(std::ceil(A[0]))},
    {"sin", 1, 1, true, GW_F1(std::sin(A[0]))},
    {"cos", 1, 1, true, GW_F1(std::cos(A[0]))},
    {"tan", 1, 1, true, GW_F1(std::tan(A[0]))},
    {"cotan", 1, 1, true, GW_F1(1 / std::tan(A[0]))},
    {"arcsin", 1, 1, true, GW_F1(std::asin(A[0]))},
    {"arccos", 1, 1, true, GW_F1(std::acos(A[0]))},
    {"arctan", 1, 1, true, GW_F1(std::atan(A[0]))},
    {"arctan2", 2, 2, true, GW_F1(std::atan2(A[0], A[1]))},
    {"sinh", 1, 1, true, GW_F1(std::sinh(A[0]))},
    {"cosh", 1, 1, true, GW_F1(std::cosh(A[0]))},
    {"tanh", 1, 1, true, GW_F1(std::tanh(A[0]))},
    {"arcsinh", 1, 1, true, GW_F1(std::asinh(A[0]))},
    {"arccosh", 1, 1, true, GW_F1(std::acosh(A[0]))},
    {"arctanh", 1, 1, true, GW_F1(std::atanh(A[0]))},
    {"degtorad", 1, 1, true, GW_F1(A[0] * (std::numbers::pi / 180))},
    {"radtodeg", 1, 1, true, GW_F1(A[0] * (180 / std::numbers::pi))},
    {"min", 1, -1, true, GW_F1(*std::min_element(A.begin(), A.end()))},
    {"max", 1, -1, true, GW_F1(*std::max_element(A.begin(), A.end()))},
    {"sum", 1, -1, true, Sum},
    {"mean", 1, -1, true, GW_F1(Sum(A) / double(A.size()))},
    {"variance", 1, -1, true, Variance},
    {"stddev", 1, -1, true, GW_F1(std::sqrt(Variance(A)))},
    {"norm", 1, -1, true, GW_F1(std::sqrt(SumOfSquares(A)))},
    {"sumofsquares", 1, -1, true, SumOfSquares},
    {"sumint", 1, -1,
     true, [](TArgs A) -> double {
         std::int64_t S = 0;
         // Accumulates in unsigned 64 bits, so an overflowing sum wraps around instead of being
         // undefined.
         for (const double V : A) S = std::int64_t(std::uint64_t(S) + std::uint64_t(ToInt(V)));
         return double(S);
     }},
    {"ensurerange", 3, 3, true, EnsureRange},
    {"cmpless", 2, 2, true, GW_F1(A[0] < A[1] ? 1.0 : 0.0)},
    {"cmpgreater", 2, 2, true, GW_F1(A[0] > A[1] ? 1.0 : 0.0)},
    {"random", 0, 1, false, RandomValue},
    {"randomrange", 2, 2, false, RandomRange},
    // integer casts wrap around as the machine types do
    {"byte", 1, 1, true, GW_F1(double(std::uint8_t(ToInt(A[0]))))},
    {"shortint", 1, 1, true, GW_F1(double(std::int8_t(ToInt(A[0]))))},
    {"word", 1, 1, true, GW_F1(double(std::uint16_t(ToInt(A[0]))))},
    {"smallint", 1, 1, true, GW_F1(double(std::int16_t(ToInt(A[0]))))},
    {"integer", 1, 1, true, GW_F1(double(std::int32_t(ToInt(A[0]))))},
    {"longint", 1, 1, true, GW_F1(double(std::int32_t(ToInt(A[0]))))},
    {"cardinal", 1, 1, true, GW_F1(double(std::uint32_t(ToInt(A[0]))))},
    {"longword", 1, 1, true, GW_F1(double(std::uint32_t(ToInt(A[0]))))},
    {"int64", 1, 1, true, GW_F1(double(ToInt(A[0])))},
    {"single", 1, 1, true, GW_F1(double(float(A[0])))},
    {"double", 1, 1, true, GW_F1(A[0])},
};

#undef GW_F1

constexpr int FunctionCount = int(std::size(Functions));

// Entries with IsFunction need bracketed arguments; the others take none or empty brackets. Both
// kinds become ikIdentifier instructions, which are never folded.
struct TIdentifierInfo {
    const char* Name; // lower case
    TGMathIdentifier Id;
    bool IsFunction;
};

const TIdentifierInfo Identifiers[] = {
    {"t", miT, false},        {"x", miX, false},
    {"y", miY, false},        {"motionangle", miMotionAngle, false},
    {"p0", miP0, false},      {"p1", miP1, false},
    {"env", miEnv, true},     {"randu", miRandU, true},
    {"randg", miRandG, true},
};

// ASCII letters and underscore only; digits may follow from the second character on.
bool IsNameStart(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}
bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// Text views the compiler's input; Lower owns the lower-cased name, so keywords and names match
// regardless of case.
struct TToken {
    enum TKind { tkEnd, tkNumber, tkName, tkSymbol };
    TKind Kind = tkEnd;
    std::string_view Text;
    double Number = 0;
    std::string Lower; // tkName
};

// Recursive descent straight into postfix code, folding calls of pure functions whose arguments
// are all constants as they are emitted.
class TCompiler {
public:
    explicit TCompiler(std::string_view Text) : FText(Text) {}

    std::shared_ptr<const TGMathProgram> Run() {
        Next();
        // Blank text is refused here, which is why TGMathScript compiles empty text as "0".
        if (FToken.Kind == TToken::tkEnd) throw Error("Expression contains no data");
        ParseOr();
        // A leftover token, as in "1 2" or "1)", means the text did not parse as one expression.
        if (FToken.Kind != TToken::tkEnd) throw Error("Invalid script");
        auto Program = std::make_shared<TGMathProgram>();
        Program->Code = std::move(FCode);
        Program->MaxStack = FMaxDepth;
        return Program;
    }

private:
    void Next() {
        while (FPos < FText.size() && IsBlank(FText[FPos]))
            ++FPos;
        FToken = TToken{};
        if (FPos >= FText.size()) return;
        const std::size_t Start = FPos;
        const char C = FText[FPos];
        if (IsDigit(C) || (C == '.' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
            // Digits and dots are taken greedily, so "1.2.3" becomes a single token that must then
            // pass SafeTryStrToFloat.
            while (FPos < FText.size() && (IsDigit(FText[FPos]) || FText[FPos] == '.'))
                ++FPos;
            if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
                std::size_t P = FPos + 1;
                if (P < FText.size() && (FText[P] == '+' || FText[P] == '-')) ++P;
                // The exponent is taken only when a digit follows. In "2e" the number is 2, "e"
                // starts a name token, and Run then reports "Invalid script".
                if (P < FText.size() && IsDigit(FText[P])) {
                    FPos = P;
                    while (FPos < FText.size() && IsDigit(FText[FPos]))
                        ++FPos;
                }
            }
            FToken.Kind = TToken::tkNumber;
            FToken.Text = FText.substr(Start, FPos - Start);
            // Whether the text fails to read or reads as an overflowing value such as 1e999, the
            // token is refused.
            if (!SafeTryStrToFloat(FToken.Text, FToken.Number) || !std::isfinite(FToken.Number))
                InvalidCharacters(Start, FPos);
            return;
        }
        if (IsNameStart(C)) {
            while (FPos < FText.size() && (IsNameStart(FText[FPos]) || IsDigit(FText[FPos])))
                ++FPos;
            FToken.Kind = TToken::tkName;
            FToken.Text = FText.substr(Start, FPos - Start);
            FToken.Lower = LowerAscii(FToken.Text);
            return;
        }
        static constexpr std::string_view Symbols = "+-*/^!()[],";
        if (Symbols.find(C) == std::string_view::npos) {
            // The error quotes the run up to the next blank: "#ab c" reports "#ab".
            std::size_t End = Start + 1;
            while (End < FText.size() && !IsBlank(FText[End]))
                ++End;
            InvalidCharacters(Start, End);
        }
        ++FPos;
        FToken.Kind = TToken::tkSymbol;
        FToken.Text = FText.substr(Start, 1);
    }

    // Names a malformed number, or the run of characters up to the next blank that no token
    // starts with.
    [[noreturn]] void InvalidCharacters(std::size_t Start, std::size_t End) {
        throw Error(Format("\"%s\" contains invalid characters",
                           std::string(FText.substr(Start, End - Start)).c_str()));
    }

    // Symbol tokens are always one character long, so Text[0] exists.
    bool IsSymbol(char C) const { return FToken.Kind == TToken::tkSymbol && FToken.Text[0] == C; }
    bool IsKeyword(const char* Word) const { return FToken.Kind == TToken::tkName && FToken.Lower == Word; }

    // The count rises with unary operators, exponents, brackets and argument lists. Chains of
    // binary operators at one level loop without recursing, so "1+1+...+1" of any length stays at
    // depth zero.
    void Enter() {
        if (++FNesting > MaxNesting)
            throw Error(Format("Expression is nested deeper than %d levels", MaxNesting));
    }
    void Leave() { --FNesting; }

    void Emit(const TGMathInstruction& I) {
        FCode.push_back(I);
        // A constant or identifier pushes one value; a call pops Count and pushes one. Example:
        // "2*x" goes to depth 1, then 2, then back to 1, so MaxStack is 2.
        FDepth = FDepth - std::size_t(I.Count) + 1;
        FMaxDepth = std::max(FMaxDepth, FDepth);
    }
    void EmitConst(double Value) { Emit({TGMathInstruction::ikConst, 0, 0, Value}); }

    void EmitCall(int Index, int Count) {
        const TFunctionInfo& F = Functions[Index];
        const auto N = std::size_t(Count);
        // Each argument compiles to at least one instruction, so when the last N are all
        // constants, each argument is exactly one of them. Example: in "2*3+x" the product folds
        // to 6 but the sum stays a call. An empty range passes all_of, so a pure call with no
        // arguments folds as well.
        if (F.Pure && N <= FCode.size() &&
            std::all_of(FCode.end() - std::ptrdiff_t(N), FCode.end(),
                        [](const TGMathInstruction& I) { return I.Kind == TGMathInstruction::ikConst; })) {
            // The last Count instructions are constants, so they are exactly the arguments.
            std::vector<double> Args;
            Args.reserve(N);
            for (auto It = FCode.end() - std::ptrdiff_t(N); It != FCode.end(); ++It)
                Args.push_back(It->Value);
            // The depth is lowered before EmitConst pushes the result, so FMaxDepth keeps the peak
            // the arguments reached, which may overstate the stack but never understates it.
            FCode.resize(FCode.size() - N);
            FDepth -= N;
            EmitConst(F.Fn(Args));
            return;
        }
        Emit({TGMathInstruction::ikCall, Index, Count, 0});
    }

    // Precedence, from loosest to tightest: or and xor, and, + and -, the multiplicative group,
    // unary operators, ^, postfix !. So "1+2 and 3" is (1+2) and 3 = 3.
    void ParseOr() {
        ParseAnd();
        for (;;) {
            int Op;
            if (IsKeyword("or"))
                Op = oOr;
            else if (IsKeyword("xor"))
                Op = oXor;
            else
                return;
            Next();
            ParseAnd();
            EmitCall(Op, 2);
        }
    }

    void ParseAnd() {
        ParseAdditive();
        while (IsKeyword("and")) {
            Next();
            ParseAdditive();
            EmitCall(oAnd, 2);
        }
    }

    void ParseAdditive() {
        ParseMultiplicative();
        for (;;) {
            int Op;
            if (IsSymbol('+'))
                Op = oAdd;
            else if (IsSymbol('-'))
                Op = oSub;
            else
                return;
            Next();
            ParseMultiplicative();
            EmitCall(Op, 2);
        }
    }

    void ParseMultiplicative() {
        ParseUnary();
        for (;;) {
            int Op;
            if (IsSymbol('*'))
                Op = oMul;
            else if (IsSymbol('/'))
                Op = oDiv;
            else if (IsKeyword("div"))
                Op = oIntDiv;
            else if (IsKeyword("mod"))
                Op = oMod;
            else if (IsKeyword("shl"))
                Op = oShl;
            else if (IsKeyword("shr"))
                Op = oShr;
            else
                return;
            Next();
            ParseUnary();
            EmitCall(Op, 2);
        }
    }

    void ParseUnary() {
        if (IsSymbol('-') || IsSymbol('+') || IsKeyword("not")) {
            // Unary plus maps to -1 and emits nothing. "not" is bitwise on the int64 value: not 0
            // = -1.
            const int Op = IsSymbol('-') ? oNeg : IsSymbol('+') ? -1 : oNot;
            Next();
            Enter();
            ParseUnary();
            Leave();
            if (Op >= 0) EmitCall(Op, 1);
            return;
        }
        // Unary minus sits above the power, so "-2^2" is -(2^2) = -4.
        ParsePower();
    }

    void ParsePower() {
        ParsePostfix();
        // The right operand goes back through ParseUnary, so the operator groups to the right:
        // "2^3^2" = 2^9 = 512.
        if (IsSymbol('^')) {
            Next();
            Enter();
            ParseUnary(); // right to left, and 2^-1 is a half
            Leave();
            EmitCall(oPower, 2);
        }
    }

    void ParsePostfix() {
        ParsePrimary();
        // Factorial binds tighter than ^ and repeats: "3!!" = 6! = 720, and "2^3!" = 2^6 = 64.
        while (IsSymbol('!')) {
            Next();
            EmitCall(oFactorial, 1);
        }
    }

    // Called only on an opening bracket. Brackets must match in kind, so "(1]" fails with "Bracket
    // character expected".
    static char Closing(char Open) { return Open == '(' ? ')' : ']'; }

    void ParsePrimary() {
        switch (FToken.Kind) {
        case TToken::tkNumber:
            EmitConst(FToken.Number);
            Next();
            return;
        case TToken::tkName:
            ParseName();
            return;
        case TToken::tkSymbol:
            if (IsSymbol('(') || IsSymbol('[')) {
                const char Close = Closing(FToken.Text[0]);
                Next();
                // Empty brackets such as "()" are refused outside an argument list.
                if (IsSymbol(Close)) throw Error("Expression contains no data");
                Enter();
                ParseOr();
                Leave();
                if (!IsSymbol(Close)) throw Error("Bracket character expected");
                Next();
                return;
            }
            break;
        case TToken::tkEnd:
            break;
        }
        throw Error("Function or expression expected");
    }

    // Arguments of a call whose opening bracket is the current token; answers their number.
    int ParseArguments() {
        const char Close = Closing(FToken.Text[0]);
        Next();
        Enter();
        int Count = 0;
        // Empty brackets give zero arguments. A trailing comma, as in "max(1,)", sends ParseOr to
        // the closing bracket, and ParsePrimary throws.
        if (!IsSymbol(Close)) {
            for (;;) {
                ParseOr();
                ++Count;
                if (IsSymbol(',')) {
                    Next();
                    continue;
                }
                if (!IsSymbol(Close)) throw Error("Bracket character expected");
                break;
            }
        }
        Leave();
        // Steps past the closing bracket, which the loop has confirmed.
        Next();
        return Count;
    }

    static void CheckCount(int Count, int Min, int Max) {
        if (Count < Min) throw Error("Not enough actual parameters");
        if (Max >= 0 && Count > Max) throw Error("Too many actual parameters");
    }

    // Resolution order: the constants pi and e, then identifiers, then library functions. Name
    // keeps the original spelling for messages.
    void ParseName() {
        const std::string Name(FToken.Text);
        const std::string Key = FToken.Lower;
        Next();
        // Next has already skipped blanks, so "sin (x)" counts as a call too.
        const bool HasArgs = IsSymbol('(') || IsSymbol('[');

        if (Key == "pi" || Key == "e") {
            if (HasArgs) CheckCount(ParseArguments(), 0, 0);
            EmitConst(Key == "pi" ? std::numbers::pi : std::numbers::e);
            return;
        }
        for (const TIdentifierInfo& Id : Identifiers) {
            if (Key != Id.Name) continue;
            int Count = 0;
            if (Id.IsFunction) {
                if (!HasArgs) throw Error(Format("Function \"%s\" requires parameters", Name.c_str()));
                Count = ParseArguments();
            } else if (HasArgs) {
                CheckCount(ParseArguments(), 0, 0);
            }
            Emit({TGMathInstruction::ikIdentifier, Id.Id, Count, 0});
            return;
        }
        for (int I = oCount; I < FunctionCount; ++I) {
            const TFunctionInfo& F = Functions[I];
            if (Key != F.Name) continue;
            // A bare name is allowed only for functions that take no arguments, so "random" means
            // random().
            if (!HasArgs) {
                if (F.MinArgs > 0) throw Error(Format("Function \"%s\" requires parameters", Name.c_str()));
                EmitCall(I, 0);
                return;
            }
            const int Count = ParseArguments();
            CheckCount(Count, F.MinArgs, F.MaxArgs);
            EmitCall(I, Count);
            return;
        }
        // Unknown names, including operator keywords found where an operand is expected (as in
        // "and 1"), are reported this way.
        throw Error(Format("\"%s\" contains invalid characters", Name.c_str()));
    }

    std::string_view FText;
    std::size_t FPos = 0;
    TToken FToken;
    int FNesting = 0;
    std::vector<TGMathInstruction> FCode;
    std::size_t FDepth = 0;
    std::size_t FMaxDepth = 0;
};

// The checks here cover any program, not only one this compiler produced. The executor is cast
// once, at the first identifier instruction, so scripts without identifiers run even with a null
// Executor; a null or non-IGMathExecutor executor fails only when an identifier is reached.
double Run(const TGMathProgram& Program, TGObject* Executor, double* Stack) {
    std::size_t Top = 0; // values on the stack
    IGMathExecutor* Answerer = nullptr;
    for (const TGMathInstruction& I : Program.Code) {
        const auto Count = std::size_t(I.Count);
        if (I.Kind == TGMathInstruction::ikConst) {
            if (Top >= Program.MaxStack) throw Error("Invalid script");
            Stack[Top++] = I.Value;
            continue;
        }
        // A call with no arguments adds a value and needs room for it; a call with arguments
        // replaces at least one value and never grows the stack.
        if (I.Count < 0 || Count > Top || (Count == 0 && Top >= Program.MaxStack))
            throw Error("Invalid script");
        // The arguments are the top Count values; after the pop the result takes the slot of the
        // first one.
        const TArgs Args(Stack + (Top - Count), Count);
        double Result;
        if (I.Kind == TGMathInstruction::ikCall) {
            if (I.Index < 0 || I.Index >= FunctionCount) throw Error(Format("Unknown function: %d", I.Index));
            Result = Functions[I.Index].Fn(Args);
        } else {
            if (!Answerer) Answerer = dynamic_cast<IGMathExecutor*>(Executor);
            if (!Answerer) throw Error("Unexpected script executor");
            Result = Answerer->OnFunction(TGMathIdentifier(I.Index), Args);
        }
        Top -= Count;
        Stack[Top++] = Result;
    }
    // Any well-formed program leaves exactly one value.
    if (Top != 1) throw Error("Invalid script");
    return Stack[0];
}

} // namespace

// Linear interpolation through the values placed at even steps over X from 0 to 1. Example:
// env(0.25, 10, 20, 40) has N = 3 and D = 1.5, so I = 1, F = 0.5, giving 15; X = 0.5 gives D = 2
// and exactly 20. X <= 0 gives 10 and X >= 1 gives 40.
double MathEnv(std::span<const double> Args) {
    // At least X and two values, so N - 1 is never 0.
    if (Args.size() < 3) throw Error();
    const double X = Args[0];
    const auto Values = Args.subspan(1);
    const double N = double(Values.size());
    const double D = (N - 1) * X + 1;
    if (!(D >= 1)) return Values.front(); // NaN too: an undefined position shows the start
    if (D >= N) return Values.back();
    const auto I = std::size_t(D); // 1-based index of the value at or before D
    const double F = D - double(I);
    return (1 - F) * Values[I - 1] + F * Values[I];
}

double MathRandU(std::span<const double> Args) {
    if (Args.size() != 2) throw Error();
    // Starts at Args[0] - Args[1] and adds up to twice Args[1], scaled by RandomFloat: a band of
    // half-width Args[1] around Args[0].
    return Args[0] - Args[1] + 2 * Args[1] * RandomFloat();
}

double MathRandG(std::span<const double> Args) {
    if (Args.size() != 2) throw Error();
    // Mean Args[0], standard deviation Args[1].
    return RandomGauss(Args);
}

// Throws Error for any malformed text; the program comes back const, so holders can share it.
std::shared_ptr<const TGMathProgram> TGMathParser::Compile(std::string_view Text) {
    return TCompiler(Text).Run();
}

double TGMathParser::Execute(const TGMathProgram& Program, TGObject* Executor) {
    // Small programs get a fixed stack on the C++ stack; deeper ones get a heap vector of exactly
    // MaxStack.
    if (Program.MaxStack <= LocalStackSize) {
        std::array<double, LocalStackSize> Stack;
        return Run(Program, Executor, Stack.data());
    }
    std::vector<double> Stack(Program.MaxStack);
    return Run(Program, Executor, Stack.data());
}

double TGMathParser::Calculate(std::string_view Text, TGObject* Executor) {
    // Compiles on every call; for repeated evaluation, Compile once and Execute the result.
    return Execute(*Compile(Text), Executor);
}

TGMathScript::TGMathScript(TGObject* AOwner) : TGObject(AOwner) {}

TGMathScript::~TGMathScript() = default;

void TGMathScript::SetAsString(std::string_view Text) {
    // Unchanged text skips the recompile. Empty text compiles as "0", but FText stays empty.
    if (Text == FText) return;
    // Compiled before anything changes, so that a failure keeps the script whole.
    auto Program = TGMathParser::Compile(Text.empty() ? std::string_view("0") : Text);
    FProgram = std::move(Program);
    FText = Text;
}

float TGMathScript::Evaluate() const {
    // Before any text is set there is no program, and the result is 0. The owner answers
    // identifiers, and the double result is narrowed to float.
    if (!FProgram) return 0;
    return float(TGMathParser::Execute(*FProgram, GetOwner()));
}

void TGMathScript::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGMathScript>(Dest);
    Target->FText = FText;
    // Copying the shared_ptr shares the immutable program, so the target gets it without
    // recompiling.
    Target->FProgram = FProgram;
}
