// Compiles arbitrary text as an expression and, when it compiles, evaluates it for an executor
// that serves every identifier. Compiling may refuse the text and evaluating may raise the
// executor's errors, both with the engine's exceptions only; nothing may crash or recurse without
// bound. Evaluating from the same random seed must give the same value, a copied script must give
// it too, and the text in brackets must compile to the same value unless that nests too deeply.
#include "UGError.h"
#include "UGMathScript.h"
#include "UGRandom.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

class TGFuzzExecutor : public TGObject, public IGMathExecutor {
    TG_CLASS(TGFuzzExecutor, TGObject)
    explicit TGFuzzExecutor(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    double OnFunction(TGMathIdentifier Identifier, std::span<const double> Args) override {
        switch (Identifier) {
        case miEnv:
            return MathEnv(Args);
        case miRandU:
            return MathRandU(Args);
        case miRandG:
            return MathRandG(Args);
        default:
            return double(Identifier) * 0.5;
        }
    }
};

bool Same(double A, double B) {
    return (std::isnan(A) && std::isnan(B)) || std::memcmp(&A, &B, sizeof A) == 0 || A == B;
}

// The value from a fixed seed, or false when evaluation raised an engine error.
bool ValueOf(const TGMathScript& Script, double& Value) {
    RandSeed = 1;
    try {
        Value = Script.Evaluate();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    TGFuzzExecutor Executor;
    auto* Script = new TGMathScript(&Executor);
    try {
        Script->SetAsString(Text);
    } catch (const Exception&) {
        if (Script->GetAsString() != "" || Script->Evaluate() != 0) std::abort(); // left unchanged
        return 0;
    }
    double First = 0, Again = 0;
    const bool Evaluated = ValueOf(*Script, First);
    if (Evaluated != ValueOf(*Script, Again) || (Evaluated && !Same(First, Again))) std::abort();

    auto* Copy = new TGMathScript(&Executor);
    Copy->Assign(Script);
    if (Copy->GetAsString() != Text || (Evaluated && (!ValueOf(*Copy, Again) || !Same(First, Again))))
        std::abort();

    if (!Text.empty()) {
        auto* Bracketed = new TGMathScript(&Executor);
        try {
            Bracketed->SetAsString("(" + Text + ")");
        } catch (const Exception& E) {
            if (E.Message().find("nested deeper") == std::string::npos) std::abort();
            return 0;
        }
        if (Evaluated && (!ValueOf(*Bracketed, Again) || !Same(First, Again))) std::abort();
    }
    return 0;
}
