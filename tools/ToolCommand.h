#pragma once
// A subcommand of gloamwick-tool. Each one answers --help itself, returns the exit code, and
// reports failures as one line naming the file and the problem.

#include <functional>
#include <string>
#include <vector>

struct TToolCommand {
    const char* Name;    // "xml"
    const char* Summary; // one line for the tool's --help
    int (*Run)(const std::vector<std::string>& Args);
};

// When Args are empty or ask for help, prints Help (on stdout when asked, on stderr when there were
// no arguments), sets ExitCode (0 or 2) and answers true.
bool AnswerHelp(const std::vector<std::string>& Args, const char* Help, int& ExitCode);

// Runs Action and answers its exit code. An exception becomes one line on stderr, Prefix and the
// bare message (without the engine's location of the failure), and exit code 1.
int RunReportingErrors(const char* Prefix, const std::function<int()>& Action);

// Every subcommand, in the order --help lists them.
const std::vector<TToolCommand>& ToolCommands();

// Subcommands, one file each.
int RunXMLCommand(const std::vector<std::string>& Args);
int RunSFSCommand(const std::vector<std::string>& Args);
int RunImageCommand(const std::vector<std::string>& Args);
int RunSoundCommand(const std::vector<std::string>& Args);
int RunRenderCommand(const std::vector<std::string>& Args);
int RunFontCommand(const std::vector<std::string>& Args);
int RunRecCommand(const std::vector<std::string>& Args);
