/*
 * Compiles script text in a Duktape heap without running it and captures the first error's message
 * and line. Helpers strip the engine's own line note from that message and turn CR and CRLF line
 * ends into LF. One heap per checker is created in the constructor, reused by every Compile and
 * destroyed in the destructor. Each Compile leaves the heap's value stack as it found it.
 */
#include "ScriptSyntax.h"

#include "UGError.h"

#include <duktape.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Program is the udata given to the heap in the constructor. Fatal engine errors print one report
// and then abort the process.
void FatalHandler(void* Program, const char* Message) {
    std::fprintf(stderr, "%s\n",
                 FormatReport(static_cast<const char*>(Program),
                              Format("script engine failure: %s", Message ? Message : ""))
                     .c_str());
    std::abort();
}

// Runs inside duk_safe_call with the compile error on top of the stack. It takes lineNumber only
// from Error objects, then always takes the value's string form.
duk_ret_t DescribeError(duk_context* Ctx, void* UData) {
    auto* Result = static_cast<TScriptSyntaxError*>(UData);
    if (duk_is_error(Ctx, -1)) {
        duk_get_prop_string(Ctx, -1, "lineNumber");
        if (duk_is_number(Ctx, -1)) Result->Line = duk_get_int(Ctx, -1);
        duk_pop(Ctx);
    }
    const char* Text = duk_safe_to_string(Ctx, -1);
    Result->Message = Text ? Text : "";
    return 0;
}

} // namespace

TScriptSyntaxChecker::TScriptSyntaxChecker(const char* Program)
    : FContext(duk_create_heap(nullptr, nullptr, nullptr, const_cast<char*>(Program), FatalHandler)) {
    if (!FContext) throw Error("the script engine cannot start");
}

TScriptSyntaxChecker::~TScriptSyntaxChecker() {
    duk_destroy_heap(FContext);
}

TScriptSyntaxError TScriptSyntaxChecker::Compile(const std::string& Name, std::string_view Code, bool Eval) {
    TScriptSyntaxError Result;
    duk_context* Ctx = FContext;
    duk_push_lstring(Ctx, Name.data(), Name.size());
    if (duk_pcompile_lstring_filename(Ctx, Eval ? DUK_COMPILE_EVAL : 0, Code.data(), Code.size()) != 0) {
        // DescribeError cannot throw: the engine's errors stay inside its safe call.
        duk_safe_call(Ctx, DescribeError, &Result, 1, 1);
        if (Result.Message.empty()) Result.Message = "the script does not compile";
    }
    duk_pop(Ctx);
    return Result;
}

std::string WithoutScriptLine(std::string Message, int Line) {
    const std::string Plain = " (line " + std::to_string(Line) + ")";
    const std::string Lead = " (line " + std::to_string(Line) + ", ";
    if (Message.ends_with(Plain)) return Message.substr(0, Message.size() - Plain.size());
    if (const std::size_t At = Message.rfind(Lead); At != std::string::npos && Message.ends_with(")"))
        return Message.substr(0, At) + " (" + Message.substr(At + Lead.size());
    return Message;
}

// "a\r\nb\rc" becomes "a\nb\nc", so line counts match the file's.
std::string UnixLineEnds(const std::string& Text) {
    std::string Result;
    Result.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '\r')
            Result += Text[I];
        else if (I + 1 == Text.size() || Text[I + 1] != '\n')
            Result += '\n';
    }
    return Result;
}
