// gloamwick-tool script: compiles the game's scripts without running them and names the line of
// each syntax error in the file the author edits.
#include "ToolCommand.h"

#include "UGError.h"
#include "UGStream.h"
#include "UGUtils.h"
#include "UGXMLNode.h"

#include <duktape.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const Help =
    "Usage: gloamwick-tool script check FILE...\n"
    "\n"
    "  check    compiles each script as the game adds it (without running it) and prints\n"
    "           \"FILE:LINE: message\" for each one that does not compile; exit code 1 then.\n"
    "           FILE is a .js file, or a document holding script text: the text of the\n"
    "           document element (CommonScript.cfg), or its \"Script\" elements (a location).\n"
    "           The line is the line in FILE.\n";

const char* const Program = "gloamwick-tool script";

// A piece of the script text and the line of the file where it starts.
struct TSegment {
    std::size_t ScriptOffset; // where the piece starts in the joined script
    int FileLine;
};

struct TScript {
    std::string Text;
    std::vector<TSegment> Segments; // in order of ScriptOffset; the first starts at 0
};

// The line of the file that holds line ScriptLine of the joined script (counted from 1).
int FileLineOf(const TScript& Script, int ScriptLine) {
    std::size_t Offset = 0;
    int Beyond = 0; // lines past the end of the text (the engine may name the line after it)
    for (int Line = 1; Line < ScriptLine; ++Line) {
        const std::size_t Break = Script.Text.find('\n', Offset);
        if (Break == std::string::npos) {
            Beyond = ScriptLine - Line;
            break;
        }
        Offset = Break + 1;
    }
    auto Segment =
        std::upper_bound(Script.Segments.begin(), Script.Segments.end(), Offset,
                         [](std::size_t Value, const TSegment& S) { return Value < S.ScriptOffset; });
    if (Segment == Script.Segments.begin()) return ScriptLine;
    --Segment;
    const auto Begin = Script.Text.begin() + std::ptrdiff_t(Segment->ScriptOffset);
    return Segment->FileLine + Beyond +
           int(std::count(Begin, Script.Text.begin() + std::ptrdiff_t(Offset), '\n'));
}

// A script file's text with its line ends as LF, so that lines count as the engine counts them
// (a lone CR ends a line too).
std::string UnixLineEnds(const std::string& Bytes) {
    std::string Result;
    Result.reserve(Bytes.size());
    for (std::size_t I = 0; I < Bytes.size(); ++I) {
        if (Bytes[I] != '\r')
            Result += Bytes[I];
        else if (I + 1 == Bytes.size() || Bytes[I + 1] != '\n')
            Result += '\n';
    }
    return Result;
}

// The script text of a document: the text of every "Script" child of the document element, in
// order and joined without separator, as a location holds its code; else the document element's
// own text, as a configuration document does (CommonScript.cfg).
TScript DocumentScript(const std::string& File, const std::string& Bytes) {
    // Read first as the game reads it, so that a damaged document fails with the game's message.
    TGXMLNode Checked;
    Checked.LoadFromString(Bytes, File);
    pugi::xml_document Document;
    if (!Document.load_buffer(Bytes.data(), Bytes.size(), pugi::parse_default, pugi::encoding_auto))
        throw Error(File + ": the document cannot be read");
    std::vector<std::size_t> LineStarts = {0};
    for (std::size_t I = 0; I < Bytes.size(); ++I)
        if (Bytes[I] == '\n') LineStarts.push_back(I + 1);
    const pugi::xml_node Root = Document.document_element();
    std::vector<pugi::xml_node> Holders;
    for (const pugi::xml_node& Child : Root.children("Script"))
        Holders.push_back(Child);
    if (Holders.empty()) Holders.push_back(Root);
    TScript Script;
    for (const pugi::xml_node& Holder : Holders)
        for (const pugi::xml_node& Child : Holder.children()) {
            if (Child.type() != pugi::node_pcdata && Child.type() != pugi::node_cdata) continue;
            const std::ptrdiff_t Offset = std::max<std::ptrdiff_t>(Child.offset_debug(), 0);
            const int Line = int(std::upper_bound(LineStarts.begin(), LineStarts.end(), std::size_t(Offset)) -
                                 LineStarts.begin());
            Script.Segments.push_back({Script.Text.size(), Line});
            Script.Text += Child.value();
        }
    return Script;
}

// The syntax error of Code, compiled as the script processor adds code (a program in the global
// scope), or an empty message. Line: of the script, counted from 1 (0: not known).
struct TSyntaxError {
    std::string Message;
    int Line = 0;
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

// The engine's message ends in "(line N)" or "(line N, end of input)": the report gives the line
// of the file in front instead.
std::string WithoutScriptLine(std::string Message, int Line) {
    const std::string Plain = " (line " + std::to_string(Line) + ")";
    const std::string Lead = " (line " + std::to_string(Line) + ", ";
    if (Message.ends_with(Plain)) return Message.substr(0, Message.size() - Plain.size());
    if (const std::size_t At = Message.rfind(Lead); At != std::string::npos && Message.ends_with(")"))
        return Message.substr(0, At) + " (" + Message.substr(At + Lead.size());
    return Message;
}

TSyntaxError Compile(duk_context* Ctx, const std::string& Name, std::string_view Code) {
    TSyntaxError Result;
    duk_push_lstring(Ctx, Name.data(), Name.size());
    if (duk_pcompile_lstring_filename(Ctx, 0, Code.data(), Code.size()) != 0) {
        // DescribeError cannot throw: the engine's errors stay inside its safe call.
        duk_safe_call(Ctx, DescribeError, &Result, 1, 1);
        if (Result.Message.empty()) Result.Message = "the script does not compile";
    }
    duk_pop(Ctx);
    return Result;
}

void FatalHandler(void*, const char* Message) {
    std::fprintf(stderr, "%s\n",
                 FormatReport(Program, Format("script engine failure: %s", Message ? Message : "")).c_str());
    std::abort();
}

// One file: answers whether it compiles; prints its one line otherwise.
bool CheckFile(duk_context* Ctx, const std::string& File) {
    try {
        const std::string Bytes = ReadFile(File);
        TScript Script;
        if (SameText(std::filesystem::path(File).extension().string(), ".js")) {
            Script.Text = UnixLineEnds(Bytes);
            Script.Segments.push_back({0, 1});
        } else {
            Script = DocumentScript(File, Bytes);
        }
        const TSyntaxError Failure = Compile(Ctx, File, Script.Text);
        if (Failure.Message.empty()) return true;
        const int Line = Failure.Line > 0 ? FileLineOf(Script, Failure.Line) : 0;
        const std::string Message = WithoutScriptLine(Failure.Message, Failure.Line);
        std::fprintf(stderr, "%s\n", FormatReport(Program, Message, File, Line).c_str());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", FormatReport(Program, ReportText(E)).c_str());
    }
    return false;
}

int Check(const std::vector<std::string>& Files) {
    duk_context* Ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, FatalHandler);
    if (!Ctx) throw Error("the script engine cannot start");
    int Broken = 0;
    for (const std::string& File : Files)
        if (!CheckFile(Ctx, File)) ++Broken;
    duk_destroy_heap(Ctx);
    return Broken == 0 ? 0 : 1;
}

} // namespace

int RunScriptCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors("gloamwick-tool script: ", [&] {
        if (Args[0] != "check") throw EToolUsage("unknown subcommand \"" + Args[0] + "\"");
        std::vector<std::string> Files;
        for (std::size_t I = 1; I < Args.size(); ++I) {
            if (Args[I].starts_with("-")) throw EToolUsage("unknown option " + Args[I]);
            Files.push_back(Args[I]);
        }
        if (Files.empty()) throw EToolUsage("check takes FILE...");
        return Check(Files);
    });
}
