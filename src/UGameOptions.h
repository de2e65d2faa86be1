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
    std::string DataFolder;            // empty: the program's folder
    std::int64_t Frames = 0;           // stop after this many drawn frames; 0: run until closed
    std::string Screenshot;            // write the last drawn frame here at the end
    float Speed = 0;                   // replay speed factor; 0: 1 in a window, 100 headless
    std::vector<std::string> Switches; // everything else, for the framework
};

// Parses Args (without the program name). Raises an Exception with a one-line message for a
// malformed option: an unknown "--" option, a missing or bad value.
TGameOptions ParseGameOptions(const std::vector<std::string>& Args);

// The text of --help.
extern const char* const GameUsage;
