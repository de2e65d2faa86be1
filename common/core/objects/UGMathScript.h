#pragma once
// Arithmetic expressions that data attaches to animations and particle emitters ("RandG[0, 20]-180",
// "Env[T, 0, 1, 0.5]"). A script is compiled once into postfix code and evaluated every frame by
// the parser, for the object that owns the script (its executor).

#include "UGObject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The identifiers whose values depend on the object an expression runs for. Values: T, X, Y,
// MotionAngle, P0, P1; functions (always called with brackets): Env, RandU, RandG. Names ignore
// case, so "randg" is RandG too: the executor's, not a library function.
enum TGMathIdentifier : std::uint8_t { miT, miX, miY, miMotionAngle, miP0, miP1, miEnv, miRandU, miRandG };

// Implemented by the objects that own scripts (animations, particle emitters). The parser asks it
// for an identifier's value while a script of that object is evaluated; Args holds the call's
// arguments (empty for the values, any number for the functions: checking the count is the
// executor's business). An identifier the executor does not serve raises the engine error.
class IGMathExecutor {
public:
    virtual ~IGMathExecutor() = default;
    virtual double OnFunction(TGMathIdentifier Identifier, std::span<const double> Args) = 0;
};

// The piecewise-linear envelope of "Env": Args = x, v1 ... vn with n >= 2, the values equally
// spaced over x in [0, 1]; below 0 gives v1, above 1 gives vn. Fewer than three arguments raise
// the engine error with an empty message.
double MathEnv(std::span<const double> Args);
// "RandU" [a, b]: uniform between a - b and a + b. "RandG" [a, b]: normally distributed with mean a
// and standard deviation b. Both draw from the engine's generator; other than exactly two arguments
// raise the engine error with an empty message.
double MathRandU(std::span<const double> Args);
double MathRandG(std::span<const double> Args);

// Compiled postfix code of one expression; immutable, so scripts share it when copied.
struct TGMathProgram;

// One expression. Its owner is the object it runs for: Evaluate hands the owner to the parser as
// the executor, and only an owner that implements IGMathExecutor can answer T, X, Env and so on
// (any other raises "Unexpected script executor" when such an identifier is reached).
class TGMathScript : public TGObject {
    TG_CLASS(TGMathScript, TGObject)
    explicit TGMathScript(TGObject* AOwner = nullptr);
    ~TGMathScript() override;

    // Compiles Text (nothing happens when it equals the current text). An empty text evaluates
    // to 0. A text that does not compile raises the engine error with the parser's message and
    // leaves the script as it was.
    void SetAsString(std::string_view Text);
    const std::string& GetAsString() const { return FText; }
    bool IsEmpty() const { return FText.empty(); }

    // The expression's value for the owner; 0 when nothing was compiled. Errors raised while
    // evaluating (a foreign executor, the executor's own checks) pass through. The result may be
    // infinite or NaN (sqrt(-1), 1/0): callers that turn it into an integer must check.
    float Evaluate() const;

    // Dest must be a TGMathScript: it gets the text and shares the compiled code.
    void AssignTo(TGObject* Dest) const override;

private:
    std::string FText;
    std::shared_ptr<const TGMathProgram> FProgram;
};

// The expression engine: compiles text into postfix code (folding constant parts) and runs code.
// Stateless, so its operations are class operations that need no instance (and no global one
// that would have to be made before and freed after every script): loader threads compile while
// the main thread evaluates.
//
// Grammar, loosest binding first (names and keywords ignore case):
//   or, xor                  bitwise on 64-bit integers (operands truncated)
//   and                      bitwise
//   + -                      left to right
//   * / div mod shl shr      div and mod truncate their operands first
//   unary - + not
//   ^                        power, right to left: -2^2 = -4, 2^3^2 = 512
//   postfix !                factorial of a non-negative integer up to 170
//   numbers ("1", "2.5", ".5", "1e-3"), constants pi and e, the identifiers above, and calls
//   name(args) or name[args], arguments separated by ",".
// Functions: abs sign sqr sqrt exp ln log10 log2 logn(base, x) power intpower hypot round (half to
// even) trunc int frac floor ceil sin cos tan cotan arcsin arccos arctan arctan2(y, x) sinh cosh
// tanh arcsinh arccosh arctanh degtorad radtodeg; over one or more values: min max sum mean
// variance stddev (of a sample) norm sumofsquares sumint; ensurerange(x, low, high), cmpless(a, b)
// and cmpgreater(a, b) (1 or 0); random() in [0, 1), random(n) and randomrange(a, b) integers from
// the engine's generator; casts that wrap like machine integers: byte shortint word smallint
// integer longint cardinal longword int64, and single double.
// Integer operands are truncated towards zero and saturate at the 64-bit limits; div and mod by
// zero give NaN, like 0/0, so that no data can stop a frame with an error.
// Messages: "Expression contains no data", "Bracket character expected", "Function or expression
// expected", "Not enough actual parameters", "Too many actual parameters", "Function \"%s\"
// requires parameters", "\"%s\" contains invalid characters" (unknown characters and names),
// "Invalid script" (text left over after a whole expression, or damaged code), "Unknown function:
// %d" (damaged code), "Expression is nested deeper than 200 levels".
class TGMathParser : public TGObject {
    TG_CLASS(TGMathParser, TGObject)
    explicit TGMathParser(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Raises the engine error with one of the parser's messages ("Expression contains no data",
    // "Bracket character expected", ...) when Text is no expression.
    static std::shared_ptr<const TGMathProgram> Compile(std::string_view Text);
    // Runs Program with Executor answering the identifiers; Executor may be null or any object.
    static double Execute(const TGMathProgram& Program, TGObject* Executor);
    // Compiles and runs in one go (tools and tests).
    static double Calculate(std::string_view Text, TGObject* Executor = nullptr);
};
