/*
 * Exercises TGMathParser::Calculate and TGMathScript over numeric syntax, operator precedence and
 * associativity, the built-in function library, wrapping integer casts, error messages and the
 * nesting limit. Names such as T, X or Env are not built in: Calculate hands them to the
 * OnFunction of the IGMathExecutor it is given, or of the script's owner, and any other object is
 * refused with "Unexpected script executor". The file also tests the Env, RandU and RandG helpers
 * and checks that random functions draw from the engine generator seeded by RandSeed. It verifies
 * that a TGMathScript keeps its compiled code and evaluates it anew against its own owner each
 * time.
 */
#include "UGMathScript.h"
#include "UGError.h"
#include "UGRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Answers the identifiers from fields and records the calls, as animations and emitters do.
class TGTestExecutor : public TGObject, public IGMathExecutor {
    TG_CLASS(TGTestExecutor, TGObject)
    explicit TGTestExecutor(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Records every call with its already evaluated arguments before answering, so tests can check
    // call order and which arguments were folded to constants. Env, RandU and RandG go to the
    // library helpers, so those helpers' argument checks apply, and any other identifier answers
    // 0.
    double OnFunction(TGMathIdentifier Identifier, std::span<const double> Args) override {
        Calls.push_back({Identifier, std::vector<double>(Args.begin(), Args.end())});
        switch (Identifier) {
        case miT:
            return T;
        case miX:
            return 10;
        case miY:
            return 20;
        case miMotionAngle:
            return 90;
        case miP0:
            return 0.25;
        case miP1:
            return 0.75;
        case miEnv:
            return MathEnv(Args);
        case miRandU:
            return MathRandU(Args);
        case miRandG:
            return MathRandG(Args);
        }
        return 0;
    }

    struct TCall {
        TGMathIdentifier Identifier;
        std::vector<double> Args;
    };
    // T is a public field so tests can change it between evaluations and see the script read it
    // again.
    double T = 0.5;
    std::vector<TCall> Calls;
};

// Returns the message of the Exception that Calculate throws, or "(no error)" when it returns. An
// empty string therefore means an exception with an empty message was thrown.
std::string MessageOf(std::string_view Text, TGObject* Executor = nullptr) {
    try {
        TGMathParser::Calculate(Text, Executor);
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(no error)";
}

struct TValueCase {
    const char* Text;
    double Value;
};

// Each value must match within 1e-9, scaled up by the expected magnitude once that exceeds 1. The
// rounded cases therefore pin exact results while float trigonometry still passes.
TEST(MathParserTest, ValuesOfExpressions) {
    const double Pi = std::numbers::pi;
    // Traced precedence: "2^3^2" is 2^(3^2) = 2^9 = 512, and "-2^2" is -(2^2) because ^ binds
    // tighter than unary minus. "3!!" is (3!)! = 6! = 720. "1 or 2 and 3" does the and first, 2
    // and 3 = 2, then 1 or 2 = 3. div truncates toward zero and its operands are truncated first,
    // so 7.9 div 2.9 is 7 div 2 = 3, while mod takes the dividend's sign. Shift counts outside
    // 0..63 give 0. round goes half to even: 2.5 gives 2 and -2.5 gives -2. intpower and sumint
    // truncate their arguments, so sumint(1.9, 2.9, -0.5) is 1 + 2 + 0 = 3. variance divides by n
    // - 1: for 1..4 the squared deviations sum to 5, giving 5/3. The integer casts wrap (byte(-1)
    // = 255, shortint(200) = -56), except int64, which saturates.
    const TValueCase Cases[] = {
        // numbers and blanks
        {"0", 0},
        {" 42 ", 42},
        {"2.5", 2.5},
        {".5", 0.5},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"\t1\r\n", 1},
        // precedence and associativity
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"[1+2]*3", 9},
        {"10-4-3", 3},
        {"100/10/5", 2},
        {"2^3^2", 512},
        {"-2^2", -4},
        {"2^-1", 0.5},
        {"--3", 3},
        {"+-+3", -3},
        {"2*-3", -6},
        {"3!", 6},
        {"0!", 1},
        {"2+3!", 8},
        {"3!!", 720},
        {"-3!", -6},
        // integer and bitwise operators
        {"7 div 2", 3},
        {"-7 div 2", -3},
        {"7.9 DIV 2.9", 3},
        {"7 mod 3", 1},
        {"-7 mod 3", -1},
        {"6 and 3", 2},
        {"6 or 3", 7},
        {"6 xor 3", 5},
        {"not 0", -1},
        {"1 shl 4", 16},
        {"256 shr 4", 16},
        {"1 shl 64", 0},
        {"1 shr -1", 0},
        {"1 or 2 and 3", 3},
        {"1+1 and 3", 2},
        {"2*3 shl 1", 12},
        // constants and case
        {"pi", Pi},
        {"PI()", Pi},
        {"e", std::numbers::e},
        {"SQRT(16)", 4},
        {"Sqrt[16]", 4},
        // the function library
        {"sqr(3)", 9},
        {"abs(-2)", 2},
        {"sign(-7)", -1},
        {"sign(0)", 0},
        {"exp(0)", 1},
        {"ln(e)", 1},
        {"log10(1000)", 3},
        {"log2(8)", 3},
        {"logn(3, 81)", 4},
        {"power(2, 10)", 1024},
        {"intpower(2, 3.9)", 8},
        {"hypot(3, 4)", 5},
        {"round(2.5)", 2},
        {"round(3.5)", 4},
        {"round(-2.5)", -2},
        {"trunc(-2.7)", -2},
        {"int(2.7)", 2},
        {"frac(2.75)", 0.75},
        {"frac(-2.75)", -0.75},
        {"floor(-2.5)", -3},
        {"ceil(2.1)", 3},
        {"sin(pi/2)", 1},
        {"cos(0)", 1},
        {"tan(0)", 0},
        {"cotan(pi/4)", 1},
        {"arcsin(1)", Pi / 2},
        {"arccos(1)", 0},
        {"arctan(1)", Pi / 4},
        {"arctan2(1, 0)", Pi / 2},
        {"arctan2(0, -1)", Pi},
        {"sinh(0)", 0},
        {"cosh(0)", 1},
        {"tanh(0)", 0},
        {"arcsinh(sinh(1))", 1},
        {"arccosh(cosh(2))", 2},
        {"arctanh(tanh(0.5))", 0.5},
        {"degtorad(180)", Pi},
        {"radtodeg(pi)", 180},
        {"min(3, 1, 2)", 1},
        {"max(3, 1, 2)", 3},
        {"max(-5)", -5},
        {"sum(1, 2, 3)", 6},
        {"mean(1, 2, 3, 6)", 3},
        {"variance(1, 2, 3, 4)", 5.0 / 3},
        {"variance(7)", 0},
        {"stddev(2, 4, 4, 4, 5, 5, 7, 9)", std::sqrt(32.0 / 7)},
        {"norm(3, 4)", 5},
        {"sumofsquares(1, 2, 3)", 14},
        {"sumint(1.9, 2.9, -0.5)", 3},
        {"ensurerange(5, 0, 3)", 3},
        {"ensurerange(-1, 0, 3)", 0},
        {"ensurerange(2, 0, 3)", 2},
        {"cmpless(1, 2)", 1},
        {"cmpless(2, 2)", 0},
        {"cmpgreater(3, 2)", 1},
        {"cmpgreater(2, 3)", 0},
        // integer casts wrap as the machine types do
        {"byte(257)", 1},
        {"byte(-1)", 255},
        {"shortint(200)", -56},
        {"word(65537)", 1},
        {"smallint(40000)", -25536},
        {"integer(4294967297)", 1},
        {"longint(-2.9)", -2},
        {"cardinal(-1)", 4294967295.0},
        {"longword(4294967296)", 0},
        {"int64(1e30)", 9223372036854775807.0},
        {"single(0.1)", double(0.1f)},
        {"double(0.1)", 0.1},
        // nesting of calls and brackets
        {"max(min(4, 9), sqrt(sqr(5)), (2))", 5},
        {"power[2, [1+1]]", 4},
        {"((((7))))", 7},
    };
    // SCOPED_TRACE names the expression in any failure, since the expected values alone do not
    // identify the case.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_NEAR(TGMathParser::Calculate(C.Text), C.Value, 1e-9 * std::max(1.0, std::fabs(C.Value)));
    }
}

// None of these throw. sqrt(-1), 0/0, div or mod by zero, and factorials of negative or fractional
// values return NaN; 1/0 and 171! overflow to infinity. The smallest int64 divided by -1 has no
// int64 result and saturates to 2^63 as a double. A NaN given to byte gives 0.
TEST(MathParserTest, ResultsOutsideTheRealsDoNotFail) {
    // Integer division by zero is undefined in the machine; here it is no number, as 0/0 is.
    const char* NaNs[] = {"sqrt(-1)", "0/0", "7 div 0", "7 mod 0", "(-1)!", "2.5!", "ln(-1)"};
    for (const char* Text : NaNs)
        EXPECT_TRUE(std::isnan(TGMathParser::Calculate(Text))) << Text;
    EXPECT_EQ(TGMathParser::Calculate("1/0"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(TGMathParser::Calculate("171!"), std::numeric_limits<double>::infinity());
    // Saturated instead of overflowing.
    EXPECT_EQ(TGMathParser::Calculate("int64(-1e30) div -1"), 9223372036854775808.0);
    EXPECT_EQ(TGMathParser::Calculate("byte(0/0)"), 0);
}

struct TMessageCase {
    const char* Text;
    const char* Message;
};

// Each message is fixed text, and only the offending token or function name is inserted, in the
// case it was typed ("Env", "RandG"). A comma outside a call, two adjacent values or an extra
// closing bracket all give "Invalid script". A number beyond double range such as 1e999 counts as
// invalid characters, as does an unknown name.
TEST(MathParserTest, MessagesOfBadTexts) {
    const TMessageCase Cases[] = {
        {"", "Expression contains no data"},
        {"   ", "Expression contains no data"},
        {"()", "Expression contains no data"},
        {"2*[]", "Expression contains no data"},
        {"(1+2", "Bracket character expected"},
        {"(1+2]", "Bracket character expected"},
        {"sqrt(4", "Bracket character expected"},
        {"max(1, 2", "Bracket character expected"},
        {"max[1 2]", "Bracket character expected"},
        {"1+", "Function or expression expected"},
        {"*3", "Function or expression expected"},
        {"max(1,)", "Function or expression expected"},
        {"2^", "Function or expression expected"},
        {"power(2)", "Not enough actual parameters"},
        {"max()", "Not enough actual parameters"},
        {"ensurerange(1, 2)", "Not enough actual parameters"},
        {"sqrt(1, 2)", "Too many actual parameters"},
        {"random(1, 2)", "Too many actual parameters"},
        {"pi(1)", "Too many actual parameters"},
        {"T[1]", "Too many actual parameters"},
        {"sqrt", "Function \"sqrt\" requires parameters"},
        {"2 * Env", "Function \"Env\" requires parameters"},
        {"RandG + 1", "Function \"RandG\" requires parameters"},
        {"2 # 3", "\"#\" contains invalid characters"},
        {"1.2.3 + 1", "\"1.2.3\" contains invalid characters"},
        {"1e999", "\"1e999\" contains invalid characters"},
        {"foo(1)", "\"foo\" contains invalid characters"},
        {"2 + sqrtx", "\"sqrtx\" contains invalid characters"},
        {"1,5", "Invalid script"},
        {"1 2", "Invalid script"},
        {"(1))", "Invalid script"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(MessageOf(C.Text), C.Message) << C.Text;
}

// Bracket nesting, chains of unary minus and right-associative ^ chains all count toward a limit
// of 200 levels. The parser refuses deeper text with a message instead of exhausting the stack,
// while 150 levels still evaluate.
TEST(MathParserTest, DeepNestingIsRefusedAndLongFlatTextsWork) {
    const std::string Deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(MessageOf(Deep), "Expression is nested deeper than 200 levels");
    EXPECT_EQ(MessageOf(std::string(100000, '-') + "1"), "Expression is nested deeper than 200 levels");
    std::string Power = "1";
    for (int I = 0; I < 100000; ++I)
        Power += "^1";
    EXPECT_EQ(MessageOf(Power), "Expression is nested deeper than 200 levels");

    const std::string Nested = std::string(150, '[') + "1" + std::string(150, ']');
    EXPECT_EQ(TGMathParser::Calculate(Nested), 1);

    // A long chain is iterative: no recursion, and the stack stays two deep.
    TGTestExecutor Executor;
    // 100001 terms joined by left-associative + each read T = 0.5 through the executor, and the
    // sum must be exact.
    std::string Chain = "T";
    for (int I = 0; I < 100000; ++I)
        Chain += "+T";
    EXPECT_DOUBLE_EQ(TGMathParser::Calculate(Chain, &Executor), 100001 * 0.5);

    // Many arguments of one call go beyond the evaluation's fixed stack.
    std::string Many = "sum(T";
    for (int I = 0; I < 1000; ++I)
        Many += ",T";
    EXPECT_DOUBLE_EQ(TGMathParser::Calculate(Many + ")", &Executor), 1001 * 0.5);
}

// Identifier names ignore case, and [] and () are interchangeable around arguments. Env(0.5, 0,
// 10, 20) is the middle of three evenly spaced points, 10. A RandU or RandG spread of 0 returns
// the centre: 5, and 3 - 180 = -177.
TEST(MathParserTest, IdentifiersComeFromTheExecutor) {
    TGTestExecutor Executor;
    const TValueCase Cases[] = {
        {"T", 0.5},
        {"t*2", 1},
        {"X+Y", 30},
        {"motionangle", 90},
        {"P0+P1", 1},
        {"Env[T, 0, 10, 20]", 10},
        {"env(T, 0, 10, 20) * 2", 20},
        {"RandU[5, 0]", 5},
        {"RandG[3, 0]-180", -177},
    };
    for (const auto& C : Cases)
        EXPECT_DOUBLE_EQ(TGMathParser::Calculate(C.Text, &Executor), C.Value) << C.Text;

    // Arguments arrive evaluated and in order; the count is the executor's to check.
    Executor.Calls.clear();
    // The parser does not check the argument count of an executor function. One argument reaches
    // OnFunction as given, and the empty message comes from the exception MathRandU throws for the
    // wrong count.
    EXPECT_EQ(MessageOf("RandU[1]", &Executor), "");
    ASSERT_EQ(Executor.Calls.size(), 1u);
    EXPECT_EQ(Executor.Calls[0].Identifier, miRandU);
    EXPECT_EQ(Executor.Calls[0].Args, std::vector<double>{1});
    Executor.Calls.clear();
    // Only the arguments that depend on identifiers call the executor: X for X/20 = 0.5, then T,
    // then Env. 1+1 and sqrt(9) arrive as the constants 2 and 3.
    TGMathParser::Calculate("Env[X/20, 1+1, T, sqrt(9)]", &Executor);
    ASSERT_EQ(Executor.Calls.size(), 3u); // X, T, then Env; the constant arguments were folded
    EXPECT_EQ(Executor.Calls[2].Identifier, miEnv);
    EXPECT_EQ(Executor.Calls[2].Args, (std::vector<double>{0.5, 2, 0.5, 3}));
    EXPECT_EQ(MessageOf("RandG[]", &Executor), "");
    EXPECT_EQ(MessageOf("Env[0, 1]", &Executor), "");
}

// Neither a null executor nor a TGObject that lacks the IGMathExecutor interface may answer
// identifiers. The refusal comes only when an identifier is evaluated, so pure arithmetic still
// runs for either.
TEST(MathParserTest, IdentifiersNeedAnExecutorThatServesThem) {
    TGObject Plain;
    for (TGObject* Executor : {static_cast<TGObject*>(nullptr), &Plain}) {
        EXPECT_EQ(MessageOf("T", Executor), "Unexpected script executor");
        EXPECT_EQ(MessageOf("1 + Env[0.5, 1, 2]", Executor), "Unexpected script executor");
        // Expressions without identifiers run for anyone.
        EXPECT_EQ(TGMathParser::Calculate("2*3", Executor), 6);
    }
}

// MathEnv's first argument is a position, clamped to [0, 1], across the remaining points, which
// are spread evenly over that range. For 0.9 across 0, 10, 20, 30 the segments are thirds: 0.9 * 3
// = 2.7, which lies 0.7 of the way from 20 to 30, giving 27. A NaN position gives the first point.
TEST(MathParserTest, EnvelopeAndRandomIdentifiers) {
    const TValueCase Cases[] = {
        {"0.5 0 10 20", 10},    {"-0.1 0 10 20", 0}, {"1.5 0 10 20", 20}, {"0 0 10 20", 0},
        {"1 0 10 20", 20},      {"0.25 0 10 20", 5}, {"0.75 4 8", 7},     {"0.5 5 5", 5},
        {"0.9 0 10 20 30", 27}, {"nan 3 4 5", 3},
    };
    for (const auto& C : Cases) {
        std::vector<double> Args;
        std::string Text = C.Text;
        // Splits the case text at single spaces. find returns npos after the last number, and the
        // min turns that into the end of the text.
        for (std::size_t Pos = 0; Pos < Text.size();) {
            const std::size_t End = std::min(Text.find(' ', Pos), Text.size());
            Args.push_back(std::stod(Text.substr(Pos, End - Pos)));
            Pos = End + 1;
        }
        EXPECT_NEAR(MathEnv(Args), C.Value, 1e-12) << C.Text;
    }
    // MathEnv needs a position and at least two points, so 0, 1 or 2 arguments throw. MathRandU
    // and MathRandG need exactly a centre and a spread.
    for (std::size_t N : {0u, 1u, 2u}) {
        const std::vector<double> Args(N, 1.0);
        EXPECT_THROW(MathEnv(Args), Exception) << N;
    }
    for (std::size_t N : {0u, 1u, 3u}) {
        const std::vector<double> Args(N, 1.0);
        EXPECT_THROW(MathRandU(Args), Exception) << N;
        EXPECT_THROW(MathRandG(Args), Exception) << N;
    }

    // Seeding RandSeed makes the draws repeatable. MathRandU(0, 90) must stay within the centre
    // plus or minus the spread, with the top end excluded.
    RandSeed = 12345;
    const double Spread[] = {0, 90};
    for (int I = 0; I < 1000; ++I) {
        const double U = MathRandU(Spread);
        ASSERT_GE(U, -90);
        ASSERT_LT(U, 90);
    }
    double Sum = 0, Squares = 0;
    // With centre 3 and spread 2, the sample mean and standard deviation of 4000 draws must lie
    // within 0.2 of 3 and 2.
    const double Gauss[] = {3, 2};
    for (int I = 0; I < 4000; ++I) {
        const double G = MathRandG(Gauss);
        Sum += G;
        Squares += G * G;
    }
    const double Mean = Sum / 4000;
    EXPECT_NEAR(Mean, 3, 0.2);
    EXPECT_NEAR(std::sqrt(Squares / 4000 - Mean * Mean), 2, 0.2);
}

// The same seed must replay the same 50 values and a different seed must change them.
// randomrange(5, 3) must give 3 or 4, shown in the tens digit. random(10) fills the units, and
// 0.01 * random() stays below the units.
TEST(MathParserTest, RandomFunctionsDrawFromTheEngineGeneratorEveryTime) {
    auto Draws = [](std::uint32_t Seed) {
        RandSeed = Seed;
        auto Script = TGPtr<TGMathScript>(new TGMathScript());
        Script->SetAsString("random(10) + 10 * randomrange(5, 3) + 0.01 * random()");
        std::vector<float> Values;
        for (int I = 0; I < 50; ++I)
            Values.push_back(Script->Evaluate());
        return Values;
    };
    const auto First = Draws(7);
    EXPECT_EQ(Draws(7), First); // replays exactly from the same seed
    EXPECT_NE(Draws(8), First);
    bool Differ = false;
    for (const float V : First) {
        // fmod extracts the units digit and the tens digit of each value so that each random term
        // can be checked separately.
        const int Units = int(std::fmod(V, 10.0f));
        const int Tens = int(std::fmod(V, 100.0f)) / 10;
        EXPECT_GE(Units, 0);
        EXPECT_LT(Units, 10);
        EXPECT_TRUE(Tens == 3 || Tens == 4) << V;
        Differ = Differ || V != First[0];
    }
    // At least one of the 50 values must differ from the first. A script whose random calls were
    // computed once at compile time would repeat the same value every time.
    EXPECT_TRUE(Differ); // not folded into one constant when compiled
}

// Evaluate returns a float and gives 0 while nothing is compiled. The expression compiles once,
// but T is read from the owner on every Evaluate, so changing Owner.T changes the result.
TEST(MathScriptTest, TextCompiledValueAndCopies) {
    TGTestExecutor Owner;
    auto* Script = new TGMathScript(&Owner);
    EXPECT_EQ(Script->Evaluate(), 0.0f); // nothing compiled yet
    EXPECT_TRUE(Script->IsEmpty());

    Script->SetAsString("T * 4");
    EXPECT_EQ(Script->GetAsString(), "T * 4");
    EXPECT_EQ(Script->Evaluate(), 2.0f);
    Owner.T = 0.25;
    EXPECT_EQ(Script->Evaluate(), 1.0f); // evaluated anew, not folded at compile time

    // A failure keeps the text and code that were there.
    try {
        Script->SetAsString("T * (4");
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Bracket character expected");
    }
    EXPECT_EQ(Script->GetAsString(), "T * 4");
    EXPECT_EQ(Script->Evaluate(), 1.0f);

    // A copy runs for its own owner.
    TGTestExecutor OtherOwner;
    OtherOwner.T = 2;
    // Assign copies the text into a script with another owner. The copy evaluates against that
    // owner, so T = 2 gives 8, and it is unaffected when the original is later emptied.
    auto* Copy = new TGMathScript(&OtherOwner);
    Copy->Assign(Script);
    EXPECT_EQ(Copy->GetAsString(), "T * 4");
    EXPECT_EQ(Copy->Evaluate(), 8.0f);

    Script->SetAsString("");
    EXPECT_TRUE(Script->IsEmpty());
    EXPECT_EQ(Script->Evaluate(), 0.0f);
    EXPECT_EQ(Copy->Evaluate(), 8.0f);

    TGObject NotAnExecutor;
    // Compiling succeeds under an owner that is not an executor; the Exception only comes when
    // Evaluate reaches T.
    auto* Foreign = new TGMathScript(&NotAnExecutor);
    Foreign->SetAsString("1 + T");
    EXPECT_THROW(Foreign->Evaluate(), Exception);
    TGObject Other;
    // AssignTo throws EInvalidCast when the target is not a TGMathScript.
    EXPECT_THROW(Script->AssignTo(&Other), EInvalidCast);
}

} // namespace
