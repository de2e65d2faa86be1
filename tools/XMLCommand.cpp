// gloamwick-tool xml: checks documents with the engine's own XML reader and rewrites them in
// the layout the engine writes.
#include "ToolCommand.h"

#include "UGStream.h"
#include "UGXMLNode.h"

#include <cstdio>

namespace {

const char* const Help =
    "Usage: gloamwick-tool xml check FILE...\n"
    "       gloamwick-tool xml format FILE [--out FILE]\n"
    "\n"
    "  check    reads each document as the game does; prints one line per broken document\n"
    "  format   writes the document in the engine's layout (to standard output, or to --out)\n";

int Check(const std::vector<std::string>& Files) {
    int Broken = 0;
    for (const auto& File : Files) {
        try {
            TGXMLNode Node;
            Node.LoadFromFile(File);
        } catch (const std::exception& E) {
            std::fprintf(stderr, "%s\n", E.what());
            ++Broken;
        }
    }
    return Broken == 0 ? 0 : 1;
}

int FormatDocument(const std::string& File, const std::string& Out) {
    TGXMLNode Node;
    Node.LoadFromFile(File);
    const std::string Text = Node.SaveToString();
    if (Out.empty())
        std::fwrite(Text.data(), 1, Text.size(), stdout);
    else
        WriteFile(Out, Text);
    return 0;
}

} // namespace

int RunXMLCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    try {
        if (Args[0] == "check" && Args.size() >= 2)
            return Check(std::vector<std::string>(Args.begin() + 1, Args.end()));
        if (Args[0] == "format" && Args.size() == 2) return FormatDocument(Args[1], {});
        if (Args[0] == "format" && Args.size() == 4 && Args[2] == "--out")
            return FormatDocument(Args[1], Args[3]);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "gloamwick-tool xml: %s\n", E.what());
        return 1;
    }
    std::fputs(Help, stderr);
    return 2;
}
