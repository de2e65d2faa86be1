#include "LintScripts.h"

#include "LintReport.h"
#include "UGError.h"

#include <duktape.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void FatalHandler(void*, const char* Message) {
    std::fprintf(
        stderr, "%s\n",
        FormatReport("gloamwick-tool lint", Format("script engine failure: %s", Message ? Message : ""))
            .c_str());
    std::abort();
}

struct TSyntaxError {
    std::string Message;
    int Line = 0; // of the joined script, from 1; 0 when not known
};

duk_ret_t DescribeError(duk_context* Ctx, void* UData) {
    auto* Result = static_cast<TSyntaxError*>(UData);
    if (duk_is_error(Ctx, -1)) {
        duk_get_prop_string(Ctx, -1, "lineNumber");
        if (duk_is_number(Ctx, -1)) Result->Line = duk_get_int(Ctx, -1);
        duk_pop(Ctx);
    }
    const char* Text = duk_safe_to_string(Ctx, -1);
    Result->Message = Text ? Text : "";
    return 0;
}

// The engine's message ends in "(line N)" or "(line N, end of input)"; the report names the line
// of the file instead.
std::string WithoutScriptLine(std::string Message, int Line) {
    const std::string Plain = " (line " + std::to_string(Line) + ")";
    const std::string Lead = " (line " + std::to_string(Line) + ", ";
    if (Message.ends_with(Plain)) return Message.substr(0, Message.size() - Plain.size());
    if (const std::size_t At = Message.rfind(Lead); At != std::string::npos && Message.ends_with(")"))
        return Message.substr(0, At) + " (" + Message.substr(At + Lead.size());
    return Message;
}

// Text with CR LF and lone CR line ends as LF, so that lines count alike everywhere.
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

} // namespace

TLintScripts::TLintScripts() : FContext(duk_create_heap(nullptr, nullptr, nullptr, nullptr, FatalHandler)) {
    if (!FContext) throw Error("the script engine cannot start");
}

TLintScripts::~TLintScripts() {
    duk_destroy_heap(FContext);
}

bool TLintScripts::Check(TLintReport& Report, const std::string& File, const std::string& Name,
                         const std::vector<TLintScriptPiece>& Pieces, TLintScriptKind Kind) {
    // Where each piece starts in the joined script: (line of the script, line of the file).
    std::vector<std::pair<int, int>> Starts;
    std::string Code;
    int ScriptLine = 1;
    for (const TLintScriptPiece& Piece : Pieces) {
        const std::string Text = UnixLineEnds(Piece.Text);
        Starts.emplace_back(ScriptLine, Piece.Line);
        ScriptLine += int(std::count(Text.begin(), Text.end(), '\n'));
        Code += Text;
    }
    if (Code.find_first_not_of(" \t\n") == std::string::npos) return true;
    duk_context* Ctx = FContext;
    TSyntaxError Failure;
    duk_push_lstring(Ctx, Name.data(), Name.size());
    const duk_uint_t Flags = Kind == lskEval ? DUK_COMPILE_EVAL : 0;
    if (duk_pcompile_lstring_filename(Ctx, Flags, Code.data(), Code.size()) != 0) {
        duk_safe_call(Ctx, DescribeError, &Failure, 1, 1);
        if (Failure.Message.empty()) Failure.Message = "the script does not compile";
    }
    duk_pop(Ctx);
    if (Failure.Message.empty()) return true;
    int Line = 0;
    if (Failure.Line > 0) {
        // The last piece that starts at or before the line holds it.
        auto Piece =
            std::upper_bound(Starts.begin(), Starts.end(), Failure.Line,
                             [](int Value, const std::pair<int, int>& S) { return Value < S.first; });
        if (Piece != Starts.begin()) {
            --Piece;
            Line = Piece->second + (Failure.Line - Piece->first);
        }
    }
    Report.AddProblem(
        File, Line, Format("%s: %s", Name.c_str(), WithoutScriptLine(Failure.Message, Failure.Line).c_str()));
    return false;
}
