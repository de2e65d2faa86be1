/*
 * Turns the command line into TGameOptions and finds the game data folder. ParseGameOptions walks
 * the arguments once: words starting with "--" are handled here, and everything else is collected
 * as a switch and then checked by the framework's ParseCommandLine, so a bad argument fails before
 * start-up. GameDataCandidates builds the search list, FindGameData picks the first entry holding
 * VersionInfo.xml, and NoGameDataMessage names that same list when none does.
 */
#include "UGameOptions.h"

#include "UGAppFramework.h"
#include "UGError.h"
#include "UGNumbers.h"
#include "UGUtils.h"

#include <filesystem>

// Plain text, written separately from ParseGameOptions: a new option needs a line here and in
// GameShortUsage.
const char* const GameUsage =
    "Usage: gloamwick [options] [switches]\n"
    "\n"
    "Options:\n"
    "  --data DIR         run on the game data in DIR (holding VersionInfo.xml and the\n"
    "                     resources); default: the first of the program's folder, the\n"
    "                     build tree's demo data and the installed share/gloamwick that\n"
    "                     holds VersionInfo.xml\n"
    "  --headless         run without a window and without sound\n"
    "  --frames N         end after N drawn frames\n"
    "  --screenshot FILE  write the last drawn frame to FILE (.png or .jpg) at the end\n"
    "  --speed X          replay (-p) at X times real time; default 1 in a window (the\n"
    "                     console changes it), 100 with --headless, where the replay plays\n"
    "                     at once and ends the program, exit code 1 if it failed\n"
    "  --strict           end at the first data error (a resource replaced by an empty one, a\n"
    "                     missing resource a document names) with exit code 3; for tests\n"
    "  --version          print the product name and version and exit (the program's own\n"
    "                     version when no game data is found)\n"
    "  --help             print this help and exit\n"
    "\n"
    "Switches (letter case does not matter):\n"
    "  -nosound           no sound\n"
    "  -r                 record the input into a recording\n"
    "  -p                 replay a recording (the newest one unless -file names it)\n"
    "  -file NAME         the recording for -r or -p; relative names are in the recordings folder\n"
    "  -t                 play test\n"
    "  -url URL           the play-test script\n"
    "\n"
    "Developer switches are files configs/NAME.cnf in the working folder (NoMusic, NoSound, ...).\n"
    "\n"
    "Exit codes: 0 the game ended, 1 it could not start or a replay failed, 2 a usage error,\n"
    "3 a data error with --strict.\n";

const char* const GameShortUsage =
    "Usage: gloamwick [--data DIR] [--headless] [--strict] [--frames N] [--screenshot FILE]\n"
    "                 [--speed X] [-nosound] [-r | -p | -t] [-file NAME] [-url URL]\n"
    "       gloamwick --help | --version\n";

TGameOptions ParseGameOptions(const std::vector<std::string>& Args) {
    TGameOptions Options;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        // Takes the next argument as the option's value by advancing I, so the loop skips it; at
        // the end of Args it throws, e.g. "--data" as the last word gives "option --data needs a
        // value".
        const auto Value = [&]() -> const std::string& {
            if (I + 1 >= Args.size()) throw Exception(Format("option %s needs a value", Arg.c_str()));
            return Args[++I];
        };
        if (Arg == "--help" || Arg == "-h") {
            Options.Help = true;
        } else if (Arg == "--version") {
            Options.Version = true;
        } else if (Arg == "--headless") {
            Options.Headless = true;
        } else if (Arg == "--strict") {
            Options.Strict = true;
        } else if (Arg == "--data") {
            Options.DataFolder = Value();
        } else if (Arg == "--frames") {
            const std::string& Text = Value();
            // A non-number and a zero or negative count both raise, so "--frames 0" is refused
            // even though 0 in the field means running until closed.
            if (!TryStrToInt64(Text, Options.Frames) || Options.Frames <= 0)
                throw Exception(Format("--frames needs a positive number, not \"%s\"", Text.c_str()));
        } else if (Arg == "--screenshot") {
            Options.Screenshot = Value();
            const std::string& Name = Options.Screenshot;
            // The format follows the extension; refusing others here beats failing after the run.
            const auto EndsWith = [&](const char* Extension) {
                const std::size_t Length = std::char_traits<char>::length(Extension);
                return Name.size() > Length && SameURL(Name.substr(Name.size() - Length), Extension);
            };
            if (!EndsWith(".png") && !EndsWith(".jpg") && !EndsWith(".jpeg"))
                throw Exception(Format("--screenshot writes PNG (.png) or JPEG (.jpg, .jpeg) files: \"%s\"",
                                       Name.c_str()));
        } else if (Arg == "--speed") {
            const std::string& Text = Value();
            double Speed = 0;
            // !(Speed > 0) also rejects a NaN value, which fails every comparison; "--speed 0"
            // raises, "--speed 1000" passes.
            if (!SafeTryStrToFloat(Text, Speed) || !(Speed > 0) || Speed > 1000)
                throw Exception(
                    Format("--speed needs a number above 0 and up to 1000, not \"%s\"", Text.c_str()));
            Options.Speed = float(Speed);
        } else if (Arg.rfind("--", 0) == 0) {
            throw Exception(Format("unknown option \"%s\" (see --help)", Arg.c_str()));
        } else {
            Options.Switches.push_back(Arg);
        }
    }
    // The game's switches are the framework's; what it does not know is a mistake, not a no-op.
    const std::vector<std::string> Unknown = ParseCommandLine(Options.Switches).Unknown;
    if (!Unknown.empty()) {
        const std::string& First = Unknown.front();
        // Only the first unknown entry is reported: one starting with '-' as an unknown switch,
        // anything else as a stray argument.
        throw Exception(Format(First.rfind('-', 0) == 0 ? "unknown switch \"%s\" (see --help)"
                                                        : "unexpected argument \"%s\" (see --help)",
                               First.c_str()));
    }
    // Added after the framework check, so headless runs always carry -nosound, whether or not it
    // was typed.
    if (Options.Headless) Options.Switches.push_back("-nosound");
    return Options;
}

std::vector<std::string> GameDataCandidates(const std::string& ProgramFolder) {
    // The program folder always comes first; the other two entries exist only when the build
    // defines GW_BUILD_DEMO_DATA or GW_INSTALLED_DATA.
    std::vector<std::string> Folders = {ProgramFolder};
#ifdef GW_BUILD_DEMO_DATA
    Folders.emplace_back(GW_BUILD_DEMO_DATA);
#endif
#ifdef GW_INSTALLED_DATA
    Folders.emplace_back(GW_INSTALLED_DATA);
#endif
    return Folders;
}

std::string FindGameData(const std::vector<std::string>& Candidates) {
    for (const std::string& Folder : Candidates) {
        std::error_code Ec;
        // Empty entries are skipped, and the error_code overload makes an unreadable folder count
        // as not holding the data instead of throwing.
        if (!Folder.empty() && std::filesystem::is_regular_file(Folder + "/VersionInfo.xml", Ec))
            return Folder;
    }
    return {};
}

std::string NoGameDataMessage(const std::vector<std::string>& Candidates) {
    std::string Places;
    for (std::size_t I = 0; I < Candidates.size(); ++I) {
        // Joins with commas and "or" before the last: {"a","b","c"} gives "a, b or c"; a single
        // folder gives just "a".
        if (I > 0) Places += I + 1 == Candidates.size() ? " or " : ", ";
        Places += Candidates[I];
    }
    return Format("no game data (VersionInfo.xml) in %s; name the data folder with --data DIR",
                  Places.c_str());
}
