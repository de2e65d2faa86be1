// gloamwick-tool: the content authors' tool. It links the engine's own readers and writers, so
// what it accepts and writes is exactly what the game reads.
#include "ToolCommand.h"

#include "UGError.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

// The list is built once, on the first call. PrintHelp lists the commands in this order, and main
// runs the first one whose Name equals argv[1].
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
        {"script", "compile scripts (.js, script text in documents) and name each syntax error's line",
         RunScriptCommand},
        {"lint", "check a whole data folder or archive as the game loads it, naming each problem's line",
         RunLintCommand},
        {"profile", "show a player's profile file and check that it reads whole", RunProfileCommand},
    };
    return Commands;
}

// No arguments print the help to stderr with exit 2. "-h" as the first argument, or "--help"
// anywhere, prints it to stdout with exit 0. When it returns false, ExitCode is left untouched.
bool AnswerHelp(const std::vector<std::string>& Args, const char* Help, int& ExitCode) {
    bool Asked = !Args.empty() && Args[0] == "-h";
    for (const std::string& Arg : Args)
        Asked = Asked || Arg == "--help";
    if (!Args.empty() && !Asked) return false;
    std::fputs(Help, Args.empty() ? stderr : stdout);
    ExitCode = Args.empty() ? 2 : 0;
    return true;
}

int RunReportingErrors(const char* Prefix, const std::function<int()>& Action) {
    // The prefix is "gloamwick-tool COMMAND: "; the lines take the engine's one form of messages.
    std::string Command = Prefix;
    // Trims "gloamwick-tool font: " to "gloamwick-tool font", the name used in the report and in
    // the --help hint.
    while (!Command.empty() && (Command.back() == ' ' || Command.back() == ':'))
        Command.pop_back();
    // EToolUsage is checked before std::exception and gets exit 2 with the --help hint; any other
    // std::exception falls through to exit 1.
    try {
        return Action();
    } catch (const EToolUsage& E) {
        const std::string Text =
            FormatReport(Command, Format("%s (see %s --help)", E.what(), Command.c_str()));
        std::fprintf(stderr, "%s\n", Text.c_str());
        return 2;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", FormatReport(Command, ReportText(E)).c_str());
    }
    return 1;
}

namespace {

// The exit codes stated here are the ones main, AnswerHelp and RunReportingErrors return.
void PrintHelp() {
    std::puts("Usage: gloamwick-tool COMMAND [ARGS...]\n       gloamwick-tool --version\n\nCommands:");
    for (const auto& Command : ToolCommands())
        std::printf("  %-10s %s\n", Command.Name, Command.Summary);
    std::puts("\nEvery command answers --help. Exit codes: 0 done, 1 an input that cannot be used,\n"
              "2 a usage error (an unknown command or option, a missing or malformed argument).");
}

} // namespace

int main(int argc, char** argv) {
    // Faults in the game data that a command reads (stubs, missing resources) are the tool's.
    SetReportProgram("gloamwick-tool");
    // A bare invocation shows the help as a usage error (2); an explicit --help or -h succeeds
    // (0).
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    const std::string Name = argv[1];
    if (Name == "--version") {
        // Anything after --version is a usage error.
        if (argc > 2) {
            std::fputs("gloamwick-tool: --version takes nothing (see --help)\n", stderr);
            return 2;
        }
        std::puts("gloamwick-tool " GW_VERSION);
        return 0;
    }
    for (const auto& Command : ToolCommands())
        if (Name == Command.Name) return Command.Run(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "gloamwick-tool: unknown command \"%s\" (see --help)\n", Name.c_str());
    return 2;
}
