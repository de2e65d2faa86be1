#pragma once
// The lines of an input recording (".rec"): the random seed, the data snapshot and one line per
// event that reached the application object. Lines end with CR LF when written; LF alone is
// accepted when read. Tokens are separated by any characters with codes up to 32.

#include "UGError.h"
#include "UGStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One parsed line. Only "Data" lines fill StrPar; P1 and P2 are 0 when absent.
struct TPlaybackCommand {
    std::string Cmd;
    std::string StrPar;
    std::int32_t P1 = 0;
    std::int32_t P2 = 0;
};

// Yields the lines of a recording from a stream, a file or a text, reading the source in chunks.
// A recording is untrusted input: a line longer than MaxLineLength raises the generic error
// instead of exhausting memory (the "Data" line legitimately runs to many megabytes).
class TGRecordingReader {
public:
    static constexpr std::size_t DefaultMaxLineLength = std::size_t(256) << 20;

    // Reads from Stream's position; the stream must outlive the reader.
    explicit TGRecordingReader(TGStream& Stream, std::size_t MaxLineLength = DefaultMaxLineLength);
    // Reads from a stream that the reader owns (a TGFileStream over a recording, for example).
    explicit TGRecordingReader(std::unique_ptr<TGStream> Stream,
                               std::size_t MaxLineLength = DefaultMaxLineLength);
    // Reads the lines of Text (copied).
    explicit TGRecordingReader(std::string_view Text, std::size_t MaxLineLength = DefaultMaxLineLength);
    TGRecordingReader(const TGRecordingReader&) = delete;
    TGRecordingReader& operator=(const TGRecordingReader&) = delete;

    // The next line without its LF or CR LF (a lone CR elsewhere stays in the line, where it
    // separates tokens); false at the end of the source. A last line without an ending counts.
    // Raises the generic error naming the line number when a line exceeds the limit.
    bool ReadLine(std::string& Line);
    // The 1-based number of the line ReadLine answered last; 0 before the first.
    int GetLineNumber() const { return FLineNumber; }

private:
    // Refills the buffer; false when the source is exhausted.
    bool Fill();

    std::unique_ptr<TGStream> FOwnedStream;
    TGStream* FStream;
    std::size_t FMaxLineLength;
    std::string FBuffer;
    std::size_t FBufferPos = 0;
    int FLineNumber = 0;
    bool FEof = false;
};

// Reads the next command, skipping blank lines (only characters up to 32). Tokens are assigned
// in turn to Cmd, StrPar, P1 and P2, except that StrPar is skipped when Cmd is not "Data"; further
// tokens are ignored. False at the end of the source (Command is cleared). A parameter that is no
// decimal 32-bit integer raises the generic error naming the line number and the token.
bool ReadPlaybackCommand(TGRecordingReader& Reader, TPlaybackCommand& Command);

// A line that the player cannot replay: an unknown command, a missing or malformed number, a value
// out of range. Kept apart from the game's own errors, which are not the recording's fault.
class EDamagedRecording : public Exception {
public:
    using Exception::Exception;
};

// The event lines that a recording holds and the player replays, in the order of the plug-in
// operations; "RandSeed" and "Data" are the header's two lines and belong nowhere else.
bool IsPlaybackEvent(std::string_view Cmd);

// Reads the next command as the player takes it: ReadPlaybackCommand, then checked against the
// commands of a recording (the header's and the events'), whose numbers must be present and, for
// keys, buttons and tick counts, in range. False at the end of the source. Raises
// EDamagedRecording: "Line %d of the recording is damaged: \"...\"" or "Unknown command: NAME".
bool ReadCheckedPlaybackCommand(TGRecordingReader& Reader, TPlaybackCommand& Command);

// The lines the recorder writes, each ended by CR LF: the bare name, "Name P1", "Name P1 P2",
// and "Data <text>".
std::string FormatPlaybackCommand(std::string_view Name);
std::string FormatPlaybackCommand(std::string_view Name, std::int32_t P1);
std::string FormatPlaybackCommand(std::string_view Name, std::int32_t P1, std::int32_t P2);
std::string FormatPlaybackData(std::string_view Text);
