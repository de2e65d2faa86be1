#pragma once
// The program's own command-line options (beyond the game's switches, which go on to the
// application framework untouched).

#include <cstdint>
#include <string>
#include <vector>

struct TGameOptions {
    bool Help = false;
    bool Version = false;
    bool Headless = false;             // no window, no sound
    bool Strict = false;               // the first data error ends the program (exit code 3)
    std::string DataFolder;            // empty: the program's folder
    std::int64_t Frames = 0;           // stop after this many drawn frames; 0: run until closed
    std::string Screenshot;            // write the last drawn frame here at the end
    float Speed = 0;                   // replay speed factor; 0: 1 in a window, 100 headless
    std::vector<std::string> Switches; // everything else, for the framework
};

// Parses Args (without the program name). Raises an Exception with a one-line message for a
// malformed option: an unknown "--" option, a missing or bad value, a switch the framework does
// not know, an argument that is no option or switch.
TGameOptions ParseGameOptions(const std::vector<std::string>& Args);

// The text of --help, and the few lines shown after a usage error.
extern const char* const GameUsage;
extern const char* const GameShortUsage;

// Where the game looks for its data when no --data names it, in this order: the program's folder
// (ProgramFolder), the demo data of the build tree it was built in, the data folder of its
// installation ("share/gloamwick" under the install prefix).
std::vector<std::string> GameDataCandidates(const std::string& ProgramFolder);
// The first of Candidates that holds "VersionInfo.xml"; empty when none does.
std::string FindGameData(const std::vector<std::string>& Candidates);
// The message for no data found: where the game looked, and that --data names a folder.
std::string NoGameDataMessage(const std::vector<std::string>& Candidates);
