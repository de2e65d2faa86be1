// Opens arbitrary bytes as a resource archive and reads every entry, as the game and the content
// tool do with a damaged Resources.sfs. Damage must raise, never crash, hang or allocate without
// bound.
//
// The first input byte is a switch: when its lowest bit is set, the page check values and the
// header's check value of the rest are recomputed before opening (assuming no stub), so that
// mutations reach the directory, page maps and block streams behind the checks instead of being
// stopped by a check mismatch.

#include "FuzzSFSChecks.h"
#include "UGSFS.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A decompression bomb is legitimate data; reading stops after this much so that one input
// cannot take minutes.
constexpr std::uint64_t ReadBudget = 64 * 1024 * 1024;

void ReadTree(const TGSFSArchive& Archive, const std::string& Folder, std::uint64_t& Budget,
              std::vector<char>& Chunk) {
    for (const TGSFSEntryInfo& Entry : Archive.List(Folder)) {
        const std::string Path = Folder.empty() ? Entry.Name : Folder + "\\" + Entry.Name;
        if (!Archive.Find(Path)) __builtin_trap(); // everything listed must be found again
        if (Entry.IsDirectory) {
            ReadTree(Archive, Path, Budget, Chunk);
            continue;
        }
        try {
            Archive.GetContentInfo(Path);
            const auto Stream = Archive.OpenStream(Path);
            while (Budget > 0) {
                const std::size_t Got = Stream->Read(Chunk.data(), Chunk.size());
                if (Got == 0) break;
                Budget -= std::min<std::uint64_t>(Budget, Got);
            }
        } catch (const ESFSError&) {
            // One damaged entry; the others are still read.
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 1) return 0;
    std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    if (Data[0] & 1) FixSFSChecks(Bytes);
    std::vector<char> Chunk(256 * 1024);
    std::uint64_t Budget = ReadBudget;
    try {
        const auto Archive =
            TGSFSArchive::Open(std::make_unique<TGMemoryStream>(std::move(Bytes)), "fuzz.sfs");
        ReadTree(*Archive, "", Budget, Chunk);
    } catch (const ESFSError&) {
        // Damage is expected to raise; only crashes, hangs and runaway memory are faults.
    }
    return 0;
}
