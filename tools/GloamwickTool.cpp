// gloamwick-tool: the content authors' tool. It links the engine's own readers and writers, so
// what it accepts and writes is exactly what the game reads.
#include "ToolCommand.h"

#include "UGError.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

const std::vector<TToolCommand>& ToolCommands() {
    static const std::vector<TToolCommand> Commands = {
        {"xml", "check documents and rewrite them in the engine's layout", RunXMLCommand},
        {"sfs", "pack, list, extract and verify resource archives (.sfs)", RunSFSCommand},
        {"image", "convert pictures (png, jpg, jp2, spr) and print their size and format", RunImageCommand},
        {"sound", "render a sound or module through the game's mixer into a WAV file", RunSoundCommand},
        {"font", "bake a bitmap font (.fnt and its glyph page) from a TrueType font", RunFontCommand},
        {"render", "draw a picture resource of the game data offscreen into a PNG or JPEG", RunRenderCommand},
        {"rec", "write input recordings from a script of moves, clicks and keys; describe recordings",
         RunRecCommand},
    };
    return Commands;
}

bool AnswerHelp(const std::vector<std::string>& Args, const char* Help, int& ExitCode) {
    if (!Args.empty() && Args[0] != "--help" && Args[0] != "-h") return false;
    std::fputs(Help, Args.empty() ? stderr : stdout);
    ExitCode = Args.empty() ? 2 : 0;
    return true;
}

int RunReportingErrors(const char* Prefix, const std::function<int()>& Action) {
    try {
        return Action();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%sout of memory\n", Prefix);
    } catch (const Exception& E) {
        std::string Text = E.Message().empty() ? E.what() : E.Message();
        for (char& C : Text)
            if (C == '\r' || C == '\n') C = ' ';
        std::fprintf(stderr, "%s%s\n", Prefix, Text.c_str());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s%s\n", Prefix, E.what());
    }
    return 1;
}

namespace {

void PrintHelp() {
    std::puts("Usage: gloamwick-tool COMMAND [ARGS...]\n\nCommands:");
    for (const auto& Command : ToolCommands())
        std::printf("  %-10s %s\n", Command.Name, Command.Summary);
    std::puts("\nEvery command answers --help.");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    const std::string Name = argv[1];
    for (const auto& Command : ToolCommands())
        if (Name == Command.Name) return Command.Run(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "gloamwick-tool: unknown command \"%s\" (see --help)\n", Name.c_str());
    return 2;
}
