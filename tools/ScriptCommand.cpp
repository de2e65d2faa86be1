// gloamwick-tool script: compiles the game's scripts without running them and names the line of
// each syntax error in the file the author edits.
#include "ToolCommand.h"

#include "ScriptSyntax.h"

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

// One file: answers whether it compiles; prints its one line otherwise.
bool CheckFile(TScriptSyntaxChecker& Checker, const std::string& File) {
    try {
        const std::string Bytes = ReadFile(File);
        TScript Script;
        if (SameText(std::filesystem::path(File).extension().string(), ".js")) {
            Script.Text = UnixLineEnds(Bytes);
            Script.Segments.push_back({0, 1});
        } else {
            Script = DocumentScript(File, Bytes);
        }
        const TScriptSyntaxError Failure = Checker.Compile(File, Script.Text);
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
    TScriptSyntaxChecker Checker(Program);
    int Broken = 0;
    for (const std::string& File : Files)
        if (!CheckFile(Checker, File)) ++Broken;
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
