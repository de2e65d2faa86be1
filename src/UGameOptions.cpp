#include "UGameOptions.h"

#include "UGError.h"
#include "UGNumbers.h"
#include "UGUtils.h"

const char* const GameUsage =
    "Usage: gloamwick [options] [switches]\n"
    "\n"
    "Options:\n"
    "  --data DIR         run on the game data in DIR (holding VersionInfo.xml and the\n"
    "                     resources); default: the folder of the program\n"
    "  --headless         run without a window and without sound\n"
    "  --frames N         end after N drawn frames\n"
    "  --screenshot FILE  write the last drawn frame to FILE (.png) at the end\n"
    "  --speed X          replay (-p) at X times real time; default 1 in a window (the\n"
    "                     console changes it), 100 with --headless, where the replay plays\n"
    "                     at once and ends the program, exit code 1 if it failed\n"
    "  --version          print the product name and version and exit\n"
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
    "Developer switches are files configs/NAME.cnf in the working folder (NoMusic, NoSound, ...).\n";

TGameOptions ParseGameOptions(const std::vector<std::string>& Args) {
    TGameOptions Options;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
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
        } else if (Arg == "--data") {
            Options.DataFolder = Value();
        } else if (Arg == "--frames") {
            const std::string& Text = Value();
            if (!TryStrToInt64(Text, Options.Frames) || Options.Frames <= 0)
                throw Exception(Format("--frames needs a positive number, not \"%s\"", Text.c_str()));
        } else if (Arg == "--screenshot") {
            Options.Screenshot = Value();
            const std::string& Name = Options.Screenshot;
            // JPEG output comes with the graphics device; a PNG named .jpg would mislead.
            if (Name.size() < 4 || !SameURL(Name.substr(Name.size() - 4), ".png"))
                throw Exception(Format("--screenshot writes PNG files (.png): \"%s\"", Name.c_str()));
        } else if (Arg == "--speed") {
            const std::string& Text = Value();
            double Speed = 0;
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
    if (Options.Headless) Options.Switches.push_back("-nosound");
    return Options;
}
