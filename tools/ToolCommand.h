#pragma once
// A subcommand of gloamwick-tool. Each one answers --help itself, returns the exit code, and
// reports failures as one line naming the file and the problem. Every command exits 0 when it
// did its work, 1 when an input could not be used, 2 on a usage error (an unknown option among
// them).

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A usage error found while a command reads its arguments: RunReportingErrors reports it with a
// pointer to the command's --help and exit code 2.
class EToolUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TToolCommand {
    const char* Name;    // "xml"
    const char* Summary; // one line for the tool's --help
    int (*Run)(const std::vector<std::string>& Args);
};

// When Args are empty or ask for help ("--help" anywhere, "-h" first), prints Help (on stdout when
// asked, on stderr when there were no arguments), sets ExitCode (0 or 2) and answers true.
bool AnswerHelp(const std::vector<std::string>& Args, const char* Help, int& ExitCode);

// Runs Action and answers its exit code. An exception becomes one line on stderr, Prefix and the
// bare message (without the engine's location of the failure), and exit code 1; EToolUsage
// becomes Prefix, the problem and "(see gloamwick-tool COMMAND --help)", and exit code 2.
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
int RunScriptCommand(const std::vector<std::string>& Args);
int RunLintCommand(const std::vector<std::string>& Args);
int RunProfileCommand(const std::vector<std::string>& Args);
