// Reads arbitrary bytes as a player's profile file, as the game does at start-up with a profile
// that a crash, a full disk or a hand edit has damaged. Damage must raise the engine's errors,
// never crash, hang or allocate without bound; every entry that reads is inflated where the game
// stores it deflated and parsed as a document; and what reads is saved again (into memory) and
// must read back as the same entries.
//
// The first input byte is a switch: when its lowest bit is set, the page check values and the
// header's check value of the rest are recomputed before reading (assuming no stub), so that
// mutations reach the directory, page maps and entries behind the checks.

#include "FuzzSFSChecks.h"
#include "FuzzSupport.h"
#include "UGSFS.h"
#include "UProfileStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Entries are the same when their paths name the same entries (ignoring case, as the archive
// does) and their bytes are equal.
bool SameEntries(const TProfileEntries& A, const TProfileEntries& B) {
    if (A.size() != B.size()) return false;
    const TProfileEntryLess Less;
    for (auto I = A.begin(), J = B.begin(); I != A.end(); ++I, ++J)
        if (Less(I->first, J->first) || Less(J->first, I->first) || I->second != J->second) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 1) return 0;
    std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    if (Data[0] & 1) FixSFSChecks(Bytes);

    TMemoryProfileFileSystem Files;
    Files.WriteFileDurably("Profiles/Profile01.plr", Bytes);
    TProfileEntries Entries;
    try {
        Entries = TProfileStore(Files).Read("Profiles/Profile01.plr");
    } catch (const Exception&) {
        return 0; // damage refused with the engine's error
    }

    for (const auto& [Path, Stored] : Entries) {
        std::string Text = Stored;
        if (IsDeflatedProfileEntry(Path)) {
            try {
                Text = InflateProfileEntry(Stored, Path);
            } catch (const Exception&) {
                continue;
            }
        }
        try {
            TGPtr<TGXMLNode> Document(new TGXMLNode());
            Document->LoadFromString(Text, Path);
        } catch (const EXMLError&) {
            // Not a document: the game reports it and goes on with what it has.
        }
    }

    // Saved again, the entries read back unchanged; a save refused for a name the archive cannot
    // hold leaves nothing behind.
    TMemoryProfileFileSystem Saved;
    TProfileStore Store(Saved);
    try {
        Store.Write("Profiles/Profile01.plr", Entries);
    } catch (const ESFSError&) {
        Check(Saved.Snapshot().empty());
        return 0;
    }
    Check(SameEntries(Store.Read("Profiles/Profile01.plr"), Entries));
    Check(Saved.Snapshot().size() == 1);
    return 0;
}
