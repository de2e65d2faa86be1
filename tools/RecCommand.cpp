// gloamwick-tool rec: writes input recordings from a small script of moves, clicks, keys and
// waits, so that end-to-end tests and authors get a session without playing it, and describes
// recordings (checking every line as the player reads it).
#include "ToolCommand.h"
#include "UGUtils.h"

#include "UGDataSnapshot.h"
#include "UGError.h"
#include "UGKeyMap.h"
#include "UGNumbers.h"
#include "UGPlaybackCommand.h"
#include "UGStream.h"
#include "UGVirtualKeys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const Help =
    "Usage: gloamwick-tool rec make SCRIPT --out FILE.rec [--data DIR] [--seed N]\n"
    "       gloamwick-tool rec info FILE.rec\n"
    "\n"
    "  make  writes a recording that replays the steps of SCRIPT, one per line (# starts a comment):\n"
    "          move X Y         the mouse to X, Y (back-buffer pixels)\n"
    "          down [right]     press the left (or right) button; up [right] releases it\n"
    "          click [right]    press, one frame, release\n"
    "          key NAME         press and release a key: a letter, a digit, F1-F12, Tab, Enter,\n"
    "                           Escape, Backspace, Space, Delete, Home, End, Left, Right, Up, Down\n"
    "          type TEXT        type the rest of the line, one character a frame\n"
    "          wait MS          frames for MS milliseconds; frames FRAMES for that many frames\n"
    "          deactivate, activate   the program loses or regains the focus\n"
    "        Frames come every 11 ms of game time from tick 100 on, each after the steps before it;\n"
    "        the session starts active and ends with one frame. --data packs DIR as the data\n"
    "        folder the replay starts from (empty otherwise); --seed sets the random seed (1).\n"
    "        The script is UTF-8; typed characters must exist in Windows-1252, as the game's\n"
    "        keyboard input does.\n"
    "  info  reads every line as the game's player does and prints the seed, the size of the data\n"
    "        snapshot, the last frame's tick count and how many lines of each kind there are;\n"
    "        a recording that the player would refuse fails with the player's message\n"
    "\n"
    "Exit codes: 0 done, 1 a script or recording that cannot be used, 2 a usage error.\n";

const char* const Prefix = "gloamwick-tool rec: ";
// Frames are stamped from this tick on and each one adds FrameMilliseconds, so a script's Draw
// lines carry 100, 111, 122 and so on.
constexpr std::int32_t FirstTick = 100;
constexpr std::int32_t FrameMilliseconds = 11;

// Prints the problem with the prefix to stderr and returns 2, the usage exit code from the help;
// callers return this value straight out of the RunReportingErrors lambda.
int Usage(const std::string& Problem) {
    std::fprintf(stderr, "%s%s (see gloamwick-tool rec --help)\n", Prefix, Problem.c_str());
    return 2;
}

// The virtual-key code of a key name, or -1.
int KeyCode(const std::string& Name) {
    // Names are matched after LowerAscii, so "Tab", "TAB" and "tab" are the same key; "return" and
    // "enter" both give VK_RETURN.
    static const std::map<std::string, int> Named = {
        {"tab", VK_TAB},        {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE},
        {"backspace", VK_BACK}, {"space", VK_SPACE},  {"delete", VK_DELETE}, {"home", VK_HOME},
        {"end", VK_END},        {"left", VK_LEFT},    {"right", VK_RIGHT},   {"up", VK_UP},
        {"down", VK_DOWN}};
    const std::string Key = LowerAscii(Name);
    if (const auto It = Named.find(Key); It != Named.end()) return It->second;
    // A lone letter or digit maps to its uppercase ASCII code, which is the virtual-key code
    // Windows uses for A–Z and 0–9; "q" gives 'Q'.
    if (Key.size() == 1 && std::isalnum(static_cast<unsigned char>(Key[0])))
        return std::toupper(static_cast<unsigned char>(Key[0]));
    // The size test leaves a lone "f" to the letter case above; "f5" parses 5 and gives VK_F1 + 4,
    // while "f13" or "fx" fall through to -1.
    if (Key.size() >= 2 && Key[0] == 'f') {
        std::int32_t N = 0;
        if (TryStrToInt(Key.substr(1), N) && N >= 1 && N <= 12) return VK_F1 + N - 1;
    }
    return -1;
}

// The key a typed character comes from (letters and digits as themselves, the rest as space,
// which is what the window's key handling needs to see: the character itself goes by KeyPress).
int KeyOfCharacter(char C) {
    // The character is cast to unsigned char first, so a Windows-1252 byte above 0x7F is not
    // passed to isalnum as a negative value; anything that is not a letter, digit or '\r' goes
    // down as VK_SPACE.
    if (std::isalnum(static_cast<unsigned char>(C))) return std::toupper(static_cast<unsigned char>(C));
    return C == '\r' ? VK_RETURN : VK_SPACE;
}

// Typed text: the script's UTF-8 as the Windows-1252 characters that KeyPress carries. Malformed
// UTF-8 and characters that the code page cannot hold raise an error (the game's keyboard input
// cannot deliver them either).
std::string TypedCharacters(const std::string& Text, const std::string& Where) {
    // Counts UTF-8 sequences so the conversion can be checked: each Windows-1252 character is one
    // byte, so a converted result must be exactly Characters bytes long. For "né", 3 bytes and 2
    // characters, the result must be 2 bytes.
    std::size_t Characters = 0;
    for (std::size_t I = 0; I < Text.size();) {
        const unsigned char Lead = static_cast<unsigned char>(Text[I]);
        // The sequence length is read from the lead byte's high bits: 0xxxxxxx is 1, 110xxxxx is
        // 2, 1110xxxx is 3 and 11110xxx is 4. A continuation byte (10xxxxxx) or 0xF8 and above
        // gives 0, which makes the sequence invalid.
        const int Length = Lead < 0x80             ? 1
                           : (Lead & 0xE0) == 0xC0 ? 2
                           : (Lead & 0xF0) == 0xE0 ? 3
                           : (Lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
        // The bounds test comes before the continuation loop, so a sequence cut short at the end
        // of the line is refused without reading past the text.
        bool Valid = Length > 0 && I + Length <= Text.size();
        for (int K = 1; Valid && K < Length; ++K)
            Valid = (static_cast<unsigned char>(Text[I + K]) & 0xC0) == 0x80;
        if (!Valid) throw Error(Where + "the text to type is not UTF-8");
        I += std::size_t(Length);
        ++Characters;
    }
    std::string Result = Utf8ToWin1252(Text);
    if (Result.size() != Characters)
        throw Error(Where + "the text to type has characters that Windows-1252 cannot hold");
    return Result;
}

// Collects the recording's text and its game clock; only Frame moves the clock, so mouse, key and
// focus lines take no time and belong to the next frame.
class TScriptWriter {
public:
    void Line(const std::string& Text) { FText += Text; }
    void Frame() {
        // The Draw line carries the tick before it is advanced, so the first frame is at
        // FirstTick.
        Line(FormatPlaybackCommand("Draw", FTick));
        FTick += FrameMilliseconds;
    }
    void Frames(long Count) {
        for (long I = 0; I < Count; ++I)
            Frame();
    }
    std::string& Text() { return FText; }

private:
    std::string FText;
    std::int32_t FTick = FirstTick;
};

// The header comes first in a fixed order, RandSeed, then Data, then AppActivate, because Info and
// the player expect RandSeed as the first line and Data as the second. The closing Frame
// guarantees at least one Draw line, which Info requires.
std::string Script(const std::string& File, const std::string& DataFolder, std::int32_t Seed) {
    std::istringstream Lines(ReadFile(File));
    TScriptWriter W;
    W.Line(FormatPlaybackCommand("RandSeed", Seed));
    W.Line(FormatPlaybackData(PackDataSnapshot(DataFolder)));
    W.Line(FormatPlaybackCommand("AppActivate"));
    std::string Text;
    int Number = 0;
    // Game time is bounded so that a script cannot ask for a recording of years.
    constexpr long MaxFrames = 24L * 3600 * 1000 / FrameMilliseconds;
    long TotalFrames = 0;
    while (std::getline(Lines, Text)) {
        ++Number;
        // Removes the carriage return of CRLF scripts so the last word of a line compares cleanly.
        if (!Text.empty() && Text.back() == '\r') Text.pop_back();
        const std::string Where = Format("%s:%d: ", File.c_str(), Number);
        std::istringstream Words(Text);
        std::string Step;
        // Blank lines and lines whose first word starts with # are skipped. A # later in a line is
        // not a comment: "move 1 2 # x" has four arguments and is refused.
        if (!(Words >> Step) || Step[0] == '#') continue;
        Step = LowerAscii(Step);
        std::vector<std::string> Args;
        for (std::string Word; Words >> Word;)
            Args.push_back(Word);
        // Both bounds are inclusive; for example "-10000" is a valid coordinate.
        auto Number32 = [&](const std::string& Word, std::int32_t Min, std::int32_t Max) {
            std::int32_t Value = 0;
            if (!TryStrToInt(Word, Value) || Value < Min || Value > Max)
                throw Error(Where + Format("\"%s\" is not a number from %d to %d", Word.c_str(), Min, Max));
            return Value;
        };
        // With no argument the button is the left one; only Args[0] is looked at.
        auto Button = [&]() -> std::int32_t {
            if (Args.empty() || LowerAscii(Args[0]) == "left") return 0;
            if (LowerAscii(Args[0]) == "right") return 1;
            throw Error(Where + Format("\"%s\" is no mouse button (left or right)", Args[0].c_str()));
        };
        long Frames = 0;
        if (Step == "move") {
            if (Args.size() != 2) throw Error(Where + "move takes X Y");
            W.Line(FormatPlaybackCommand("MouseMove", Number32(Args[0], -10000, 10000),
                                         Number32(Args[1], -10000, 10000)));
        } else if (Step == "down" || Step == "up") {
            W.Line(FormatPlaybackCommand(Step == "down" ? "MouseDown" : "MouseUp", Button()));
        } else if (Step == "click") {
            const std::int32_t B = Button();
            W.Line(FormatPlaybackCommand("MouseDown", B));
            // The frame between press and release lets the game see the button held for one frame;
            // Frames = 1 counts it towards the day limit.
            W.Frame();
            W.Line(FormatPlaybackCommand("MouseUp", B));
            Frames = 1;
        } else if (Step == "key") {
            if (Args.size() != 1) throw Error(Where + "key takes one NAME");
            const int Code = KeyCode(Args[0]);
            if (Code < 0) throw Error(Where + Format("unknown key \"%s\"", Args[0].c_str()));
            W.Line(FormatPlaybackCommand("KeyDown", Code));
            W.Line(FormatPlaybackCommand("KeyUp", Code));
        } else if (Step == "type") {
            // Skips the leading blanks, then the step word, then the blanks after it, so "type  hi
            // there " yields "hi there " with its inner and trailing spaces. A bare "type" yields
            // npos at every stage, so the text is empty.
            const std::size_t At =
                Text.find_first_not_of(" \t", Text.find_first_of(" \t", Text.find_first_not_of(" \t")));
            const std::string Typed = TypedCharacters(At == std::string::npos ? "" : Text.substr(At), Where);
            for (char C : Typed) {
                W.Line(FormatPlaybackCommand("KeyDown", KeyOfCharacter(C)));
                // The byte is cast to unsigned char so a character such as 0xE9 goes out as 233,
                // not as a negative number.
                W.Line(FormatPlaybackCommand("KeyPress", static_cast<unsigned char>(C)));
                W.Line(FormatPlaybackCommand("KeyUp", KeyOfCharacter(C)));
                W.Frame();
            }
            Frames = long(Typed.size());
        } else if (Step == "wait" || Step == "frames") {
            if (Args.size() != 1) throw Error(Where + Step + " takes one number");
            const std::int32_t Value = Number32(Args[0], 0, 24 * 3600 * 1000);
            // A wait rounds up to whole frames: 25 ms gives (25 + 10) / 11 = 3 frames, and 0 gives
            // none. The "frames" step takes its count as given.
            Frames = Step == "wait" ? (Value + FrameMilliseconds - 1) / FrameMilliseconds : Value;
            // Checked before writing, so an oversized wait fails without first generating millions
            // of Draw lines.
            if (TotalFrames + Frames > MaxFrames)
                throw Error(Where + "the recording would last more than a day");
            W.Frames(Frames);
        } else if (Step == "activate" || Step == "deactivate") {
            if (!Args.empty()) throw Error(Where + Step + " takes nothing");
            W.Line(FormatPlaybackCommand(Step == "activate" ? "AppActivate" : "AppDeactivate"));
        } else if (Step == "close") {
            if (!Args.empty()) throw Error(Where + "close takes nothing");
            W.Line(FormatPlaybackCommand("AppClose"));
        } else {
            throw Error(Where + Format("unknown step \"%s\"", Step.c_str()));
        }
        TotalFrames += Frames;
        // Click and type write their frames before they are counted, so their limit is enforced
        // here, after the step.
        if (TotalFrames > MaxFrames) throw Error(Where + "the recording would last more than a day");
    }
    W.Frame();
    return W.Text();
}

int Make(const std::vector<std::string>& Args) {
    std::string ScriptFile, Out, Data;
    std::int32_t Seed = 1;
    // Args[0] is "make". An option consumes the next word as its value even when that word starts
    // with "-", so "--seed -5" sets a negative seed.
    for (std::size_t I = 1; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        if (!Arg.starts_with("-")) {
            if (!ScriptFile.empty()) return Usage("make takes one SCRIPT");
            ScriptFile = Arg;
            continue;
        }
        if (Arg != "--out" && Arg != "--data" && Arg != "--seed")
            return Usage(Format("unknown option %s", Arg.c_str()));
        if (I + 1 >= Args.size()) return Usage(Arg + " needs a value");
        const std::string& Value = Args[++I];
        if (Arg == "--out")
            Out = Value;
        else if (Arg == "--data")
            Data = Value;
        else if (!TryStrToInt(Value, Seed))
            return Usage("--seed takes a whole number");
    }
    if (ScriptFile.empty() || Out.empty()) return Usage("make takes SCRIPT --out FILE.rec");
    const std::string Text = Script(ScriptFile, Data, Seed);
    WriteFileAtomic(Out, Text);
    return 0;
}

// A scratch folder that goes with its contents.
class TScratchFolder {
public:
    // mkdtemp fills in the XXXXXX in Pattern's own buffer, so after the call Pattern holds the
    // folder it created.
    TScratchFolder() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "gloamwick-rec-XXXXXX").string();
        if (!::mkdtemp(Pattern.data())) throw Error("Cannot create a temporary folder");
        FPath = Pattern;
    }
    ~TScratchFolder() {
        // The error_code form of remove_all keeps the destructor from throwing when cleanup fails.
        std::error_code Ec;
        std::filesystem::remove_all(FPath, Ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Reads the recording as the player does, line by line with the same checks, and refuses what the
// player refuses: a missing "RandSeed" or "Data" header, a data snapshot that does not unpack, a
// damaged line anywhere (the player would stop there with a message), no frame at all.
int Info(const std::string& File) {
    if (!std::filesystem::is_regular_file(File))
        throw Error(Format("File \"%s\" doesn't exists", File.c_str()));
    TGRecordingReader Reader(std::unique_ptr<TGStream>(new TGFileStream(File, fmOpenRead)));
    TPlaybackCommand Command;
    if (!ReadCheckedPlaybackCommand(Reader, Command) || Command.Cmd != "RandSeed")
        throw Error(Format("%s: the recording does not start with its \"RandSeed\" line", File.c_str()));
    // The seed is read now because Command is reused for every following line.
    const std::int32_t Seed = Command.P1;
    if (!ReadCheckedPlaybackCommand(Reader, Command) || Command.Cmd != "Data" || Command.StrPar.empty())
        throw Error(Format("%s: the recording has no \"Data\" line after its seed", File.c_str()));
    // This is the length of the encoded string in the Data line, not the size of the files it
    // unpacks to.
    const std::size_t SnapshotSize = Command.StrPar.size();
    {
        // The block scope removes the scratch folder as soon as unpacking has succeeded or failed;
        // the unpacked files are only used to prove that the snapshot unpacks.
        const TScratchFolder Scratch;
        try {
            UnpackDataSnapshot(Command.StrPar, Scratch.Path() + "/PlaybackData");
        } catch (const Exception& E) {
            // The reader's current line number places the error on the Data line.
            throw Error(Format("%s: line %d: %s", File.c_str(), Reader.GetLineNumber(), E.Message().c_str()));
        }
    }
    std::map<std::string, long> Counts;
    std::int64_t EndTime = 0;
    try {
        while (ReadCheckedPlaybackCommand(Reader, Command)) {
            // The header's lines are damage further down; the player stops at them.
            if (!IsPlaybackEvent(Command.Cmd)) throw EDamagedRecording("Unknown command: " + Command.Cmd);
            ++Counts[Command.Cmd];
            // EndTime is the tick of the last Draw or Idle line. It stays 0 when there is none,
            // and a last frame stamped 0 also leaves it at 0.
            if (Command.Cmd == "Draw" || Command.Cmd == "Idle") EndTime = Command.P1;
        }
    } catch (const EDamagedRecording& E) {
        throw Error(Format("%s: %s", File.c_str(), E.Message().c_str()));
    }
    if (EndTime == 0) throw Error(Format("%s: the recording has no frames to play", File.c_str()));
    std::printf("%s: seed %d, data snapshot %zu characters, last frame at %lld ms\n", File.c_str(), Seed,
                SnapshotSize, static_cast<long long>(EndTime));
    // Counts is an ordered map, so the kinds are printed sorted by name.
    for (const auto& [Name, Count] : Counts)
        std::printf("  %-15s %ld\n", Name.c_str(), Count);
    return 0;
}

} // namespace

int RunRecCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors(Prefix, [&] {
        if (Args[0] == "make") return Make(Args);
        if (Args[0] == "info") {
            for (std::size_t I = 1; I < Args.size(); ++I)
                if (Args[I].starts_with("-")) return Usage(Format("unknown option %s", Args[I].c_str()));
            if (Args.size() != 2) return Usage("info takes one FILE.rec");
            return Info(Args[1]);
        }
        return Usage(Format("unknown subcommand \"%s\"", Args[0].c_str()));
    });
}
