// Feeds arbitrary bytes to everything that reads an input recording: the line reader with every
// command, Base64 decoding, and the data snapshot's unpacking into a scratch folder. Damage must
// raise, never crash, hang, allocate without bound or write outside the target folder.
//
// The first byte chooses what the snapshot unpacker gets, so that every stage is reached: the
// input as Base64 text (0), the rest as the zlib stream (1), or the rest as the archive (2).
#include "UGBase64.h"
#include "UGDataSnapshot.h"
#include "UGPlaybackCommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Small enough that one input cannot fill the disk or take long.
constexpr std::uint64_t SnapshotBound = 4 * 1024 * 1024;
constexpr std::size_t LineBound = 1024 * 1024;

// Never destroyed, so that the exit handler that removes it can still read its name.
const std::string& ScratchFolder() {
    static const std::string* const Folder = [] {
        std::string Pattern = (fs::temp_directory_path() / "gw-fuzz-recording-XXXXXX").string();
        if (!::mkdtemp(Pattern.data())) std::abort();
        return new std::string(Pattern);
    }();
    static const bool Registered = std::atexit([] {
                                       std::error_code Code;
                                       fs::remove_all(*Folder, Code);
                                   }) == 0;
    (void)Registered;
    return *Folder;
}

std::string Deflated(std::string_view Bytes) {
    uLongf Size = compressBound(static_cast<uLong>(Bytes.size()));
    std::string Packed(Size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size,
                  reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<uLong>(Bytes.size()),
                  Z_BEST_SPEED) != Z_OK)
        std::abort();
    Packed.resize(Size);
    return Packed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);

    try {
        TGRecordingReader Reader(Input, LineBound);
        TPlaybackCommand Command;
        int Previous = 0;
        while (ReadPlaybackCommand(Reader, Command)) {
            if (Command.Cmd.empty() || Reader.GetLineNumber() <= Previous) std::abort();
            Previous = Reader.GetLineNumber();
        }
    } catch (const std::exception&) {
    }

    // What the player accepts, written again as the recorder writes it, reads back the same.
    try {
        TGRecordingReader Reader(Input, LineBound);
        TPlaybackCommand Command;
        while (ReadCheckedPlaybackCommand(Reader, Command)) {
            if (Command.Cmd == "Data") continue;
            TGRecordingReader Again(FormatPlaybackCommand(Command.Cmd, Command.P1, Command.P2), LineBound);
            TPlaybackCommand Copy;
            if (!ReadCheckedPlaybackCommand(Again, Copy) || Copy.Cmd != Command.Cmd ||
                Copy.P1 != Command.P1 || Copy.P2 != Command.P2)
                std::abort();
        }
    } catch (const std::exception&) {
    }

    try {
        const std::string Decoded = Base64ToStr(Input);
        if (Base64ToStr(StrToBase64(Decoded)) != Decoded) std::abort();
    } catch (const std::exception&) {
    }

    if (Size == 0) return 0;
    const std::string_view Rest = Input.substr(1);
    std::string Text;
    switch (Data[0] % 3) {
    case 0:
        Text = Input;
        break;
    case 1:
        Text = Rest.empty() ? std::string() : StrToBase64(Rest);
        break;
    default:
        Text = StrToBase64(Deflated(Rest));
        break;
    }
    const std::string Target = ScratchFolder() + "/data";
    try {
        UnpackDataSnapshot(Text, Target, SnapshotBound);
    } catch (const std::exception&) {
    }
    // Only the target folder may exist beside it: nothing escaped, no temporary file stayed.
    for (const auto& Entry : fs::directory_iterator(ScratchFolder()))
        if (Entry.path().filename() != "data") std::abort();
    std::error_code Code;
    fs::remove_all(Target, Code);
    return 0;
}
