/*
 * Reads and writes the line-based text of an input recording. TGRecordingReader pulls its source
 * in 64 KiB chunks into FBuffer and hands out lines under a length limit. ReadPlaybackCommand
 * splits one line into Cmd, StrPar, P1 and P2. ReadCheckedPlaybackCommand skips blank lines and
 * parses the line again through a second reader over that line alone. It then checks the result
 * against the CommandShapes table and reports failures as EDamagedRecording. The Format functions
 * write the same forms, each ended by CR LF.
 */
#include "UGPlaybackCommand.h"

#include "UGError.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;

bool IsSeparator(char C) {
    // Compared as unsigned, so bytes 0x80 and above (UTF-8 text) never separate tokens.
    return static_cast<unsigned char>(C) <= 32;
}

// A decimal 32-bit integer with an optional sign and nothing else; the recorder writes no other
// form, and a laxer reading would let damage pass as a plausible number.
bool TryParseDecimal(std::string_view Token, std::int32_t& Value) {
    std::size_t I = 0;
    bool Negative = false;
    if (I < Token.size() && (Token[I] == '-' || Token[I] == '+')) Negative = Token[I++] == '-';
    // A lone sign or an empty token is no number.
    if (I == Token.size()) return false;
    std::int64_t Result = 0;
    for (; I < Token.size(); ++I) {
        if (Token[I] < '0' || Token[I] > '9') return false;
        Result = Result * 10 + (Token[I] - '0');
        // Stops once the magnitude passes 2147483648, the largest a negative value may have, so a
        // long run of digits cannot overflow Result.
        if (Result > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    }
    if (Negative) Result = -Result;
    // +2147483648 is refused here, while -2147483648 passes.
    if (Result > std::numeric_limits<std::int32_t>::max()) return false;
    Value = static_cast<std::int32_t>(Result);
    return true;
}

} // namespace

TGRecordingReader::TGRecordingReader(TGStream& Stream, std::size_t MaxLineLength)
    : FStream(&Stream), FMaxLineLength(MaxLineLength) {}

// FOwnedStream is declared before FStream, so it is already set when FStream takes its pointer.
TGRecordingReader::TGRecordingReader(std::unique_ptr<TGStream> Stream, std::size_t MaxLineLength)
    : FOwnedStream(std::move(Stream)), FStream(FOwnedStream.get()), FMaxLineLength(MaxLineLength) {}

TGRecordingReader::TGRecordingReader(std::string_view Text, std::size_t MaxLineLength)
    : FOwnedStream(std::make_unique<TGMemoryStream>(std::string(Text))), FStream(FOwnedStream.get()),
      FMaxLineLength(MaxLineLength) {}

bool TGRecordingReader::Fill() {
    if (FEof) return false;
    // Unread bytes move to the front before the new chunk is appended. This shift is why ReadLine
    // must reset its search start after each Fill.
    FBuffer.erase(0, FBufferPos);
    FBufferPos = 0;
    const std::size_t Old = FBuffer.size();
    FBuffer.resize(Old + ChunkSize);
    const std::size_t Got = FStream->Read(FBuffer.data() + Old, ChunkSize);
    FBuffer.resize(Old + Got);
    // After the first empty read, later calls return false without touching the stream.
    if (Got == 0) FEof = true;
    return Got > 0;
}

bool TGRecordingReader::ReadLine(std::string& Line) {
    const auto Refuse = [this] {
        throw Error(
            Format("Line %d of the recording is longer than %zu bytes", FLineNumber + 1, FMaxLineLength));
    };
    // The search resumes where the previous pass stopped, so bytes without an LF are not scanned
    // twice.
    std::size_t Searched = FBufferPos;
    for (;;) {
        const std::size_t End = FBuffer.find('\n', Searched);
        if (End != std::string::npos) {
            std::size_t LineEnd = End;
            // The guard keeps an empty line ("\n" alone) from looking before the line's start.
            if (LineEnd > FBufferPos && FBuffer[LineEnd - 1] == '\r') --LineEnd;
            if (LineEnd - FBufferPos > FMaxLineLength) Refuse();
            Line.assign(FBuffer, FBufferPos, LineEnd - FBufferPos);
            FBufferPos = End + 1;
            ++FLineNumber;
            return true;
        }
        // One byte more than the limit may be the CR before the LF still to come.
        if (FBuffer.size() - FBufferPos > FMaxLineLength + 1) Refuse();
        // These bytes hold no LF. After Fill they sit at the front, so the search continues from
        // this count.
        const std::size_t Before = FBuffer.size() - FBufferPos;
        if (!Fill()) {
            // A source that ends exactly after an LF has no further line. Otherwise its
            // unterminated rest is the last line.
            if (FBufferPos >= FBuffer.size()) return false;
            Line.assign(FBuffer, FBufferPos);
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            if (Line.size() > FMaxLineLength) Refuse();
            FBuffer.clear();
            FBufferPos = 0;
            ++FLineNumber;
            return true;
        }
        Searched = Before; // Fill moved the unread bytes to the front
    }
}

bool ReadPlaybackCommand(TGRecordingReader& Reader, TPlaybackCommand& Command) {
    Command = TPlaybackCommand();
    std::string Line;
    for (;;) {
        if (!Reader.ReadLine(Line)) return false;
        std::size_t I = 0;
        while (I < Line.size() && IsSeparator(Line[I]))
            ++I;
        if (I < Line.size()) break;
    }
    const std::string_view Text(Line);
    int Position = 0; // 0 Cmd, 1 StrPar, 2 P1, 3 P2
    std::size_t I = 0;
    while (Position < 4) {
        while (I < Text.size() && IsSeparator(Text[I]))
            ++I;
        if (I == Text.size()) break;
        const std::size_t Start = I;
        while (I < Text.size() && !IsSeparator(Text[I]))
            ++I;
        const std::string_view Token = Text.substr(Start, I - Start);
        // For a non-Data command the second token goes to P1. "MouseMove 10 20" sets Cmd, then P1
        // = 10 and P2 = 20, and Position reaches 4.
        if (Position == 1 && Command.Cmd != "Data") Position = 2;
        switch (Position) {
        case 0:
            Command.Cmd = Token;
            break;
        case 1:
            Command.StrPar = Token;
            break;
        default: {
            std::int32_t& Target = Position == 2 ? Command.P1 : Command.P2;
            if (!TryParseDecimal(Token, Target))
                throw Error(Format("Line %d of the recording: '%.*s' is not a valid integer value",
                                   Reader.GetLineNumber(),
                                   static_cast<int>(std::min<std::size_t>(Token.size(), 40)), Token.data()));
        }
        }
        ++Position;
    }
    return true;
}

namespace {

// The commands of a recording, with how many tokens each needs (its name counted): a line that
// lacks a number is damaged, not a command with zeros.
struct TGCommandShape {
    std::string_view Name;
    int Tokens;
    std::int32_t MaxP1; // P1 must lie in 0..MaxP1 (keys, buttons, tick counts); -1: any value
    bool Event;         // an event line, as opposed to the header's
};
// The mouse buttons: 0 left, 1 right, 2 middle.
constexpr std::int32_t MaxMouseButton = 2;
constexpr TGCommandShape CommandShapes[] = {
    {"AppActivate", 1, -1, true},
    {"AppDeactivate", 1, -1, true},
    {"KeyDown", 2, 255, true},
    {"KeyPress", 2, 255, true},
    {"KeyUp", 2, 255, true},
    {"MouseDown", 2, MaxMouseButton, true},
    {"MouseUp", 2, MaxMouseButton, true},
    {"MouseMove", 3, -1, true},
    {"MouseWheelUp", 1, -1, true},
    {"MouseWheelDown", 1, -1, true},
    {"DblClick", 1, -1, true},
    {"Idle", 2, INT32_MAX, true},
    {"Draw", 2, INT32_MAX, true},
    {"AppClose", 1, -1, true},
    {"RandSeed", 2, -1, false},
    {"Data", 2, -1, false},
};

// Counts runs of non-separators: "KeyDown  65\r" gives 2, since the CR counts as a separator.
int CountTokens(std::string_view Line) {
    int Count = 0;
    bool InToken = false;
    for (const char C : Line) {
        const bool Blank = IsSeparator(C);
        if (!Blank && !InToken) ++Count;
        InToken = !Blank;
    }
    return Count;
}

[[noreturn]] void Damaged(int LineNumber, const std::string& Line) {
    // The shown line is cut at 60 characters.
    const std::string Shown = Line.size() <= 60 ? Line : Line.substr(0, 60) + "...";
    throw EDamagedRecording(Format("Line %d of the recording is damaged: \"%s\"", LineNumber, Shown.c_str()));
}

} // namespace

bool IsPlaybackEvent(std::string_view Cmd) {
    for (const TGCommandShape& Shape : CommandShapes)
        if (Shape.Name == Cmd) return Shape.Event;
    return false;
}

bool ReadCheckedPlaybackCommand(TGRecordingReader& Reader, TPlaybackCommand& Command) {
    std::string Line;
    do {
        if (!Reader.ReadLine(Line)) {
            Command = TPlaybackCommand{};
            return false;
        }
    } while (CountTokens(Line) == 0);
    const int LineNumber = Reader.GetLineNumber();
    try {
        // Parsing through a reader over the line alone leaves the outer reader positioned after
        // this line. Any std::exception it raises becomes a damaged-line error.
        TGRecordingReader LineReader(Line);
        ReadPlaybackCommand(LineReader, Command);
    } catch (const std::exception&) {
        Damaged(LineNumber, Line);
    }
    for (const TGCommandShape& Shape : CommandShapes) {
        if (Command.Cmd != Shape.Name) continue;
        // Tokens include the name, so "KeyDown" alone (1 of 2) is damaged rather than read as key
        // 0.
        if (CountTokens(Line) < Shape.Tokens) Damaged(LineNumber, Line);
        // MaxP1 of -1 skips the check. "MouseDown 3" exceeds 2 and is damaged, and Idle or Draw
        // only reject negatives.
        if (Shape.MaxP1 >= 0 && (Command.P1 < 0 || Command.P1 > Shape.MaxP1)) Damaged(LineNumber, Line);
        return true;
    }
    throw EDamagedRecording("Unknown command: " + Command.Cmd);
}

std::string FormatPlaybackCommand(std::string_view Name) {
    std::string Result(Name);
    Result += "\r\n";
    return Result;
}

std::string FormatPlaybackCommand(std::string_view Name, std::int32_t P1) {
    // "%.*s" prints Name by length, since a string_view need not end in a null character.
    return Format("%.*s %d\r\n", static_cast<int>(Name.size()), Name.data(), P1);
}

std::string FormatPlaybackCommand(std::string_view Name, std::int32_t P1, std::int32_t P2) {
    return Format("%.*s %d %d\r\n", static_cast<int>(Name.size()), Name.data(), P1, P2);
}

std::string FormatPlaybackData(std::string_view Text) {
    std::string Result;
    // Seven covers "Data " and CR LF.
    Result.reserve(Text.size() + 7);
    Result += "Data ";
    Result += Text;
    Result += "\r\n";
    return Result;
}
