// Profile files: every step of a save failing or stopping (a crash, a power loss) leaves a profile
// that reads whole, old or new; start-up recovery; entries through the real disk; the profile
// lock; the deflated entries; the committed sample profile of the tool's tests.
#include "UProfileStore.h"

#include "UGError.h"
#include "UGSFS.h"
#include "UGStream.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The file operations a fake can fail or stop after.
enum TFileOperation {
    // Each value indexes Calls, FailAt and OperationNames, and foCount, kept last, sizes all
    // three, so a new operation must be added before foCount and named at the same position in
    // OperationNames.
    foExists,
    foReadFile,
    foWrite,
    foKeepCopy,
    foRename,
    foSyncFolder,
    foRemove,
    foList,
    foCount
};
// Kept in the enum's order; Step puts these names into the injected error text, which is how a
// test can find "Rename" in what() to tell which failure was reported.
const char* const OperationNames[foCount] = {"Exists", "ReadFile",   "WriteFileDurably", "KeepCopy",
                                             "Rename", "SyncFolder", "Remove",           "List"};

// The process stopping in the middle of a save: nothing after it runs, no clean-up either.
struct TCrash {};

// Files in memory that fail the Nth call of any operation, and stop (TCrash) after any step.
// The folder's entries as of the last SyncFolder are what a power loss leaves: a rename or link
// not yet flushed is undone, while the contents of files written durably stay.
class TFaultyFiles : public TMemoryProfileFileSystem {
public:
    // Counts each operation's calls since the last Settle, including a call that is made to fail,
    // because Step increments before it compares with FailAt.
    std::array<int, foCount> Calls{};
    std::array<int, foCount> FailAt{}; // 1-based call to fail; 0: none
    int Steps = 0;                     // calls of every operation together
    int CrashAfter = 0;                // the step after which the process stops; 0: never
    // Once set, every later call throws TCrash before doing anything, so clean-up the store tries
    // while unwinding never reaches the files.
    bool Crashed = false;

    // The present state counts as flushed to the disk (a fresh start), counters from zero.
    void Settle() {
        // Takes the files as they are now as the flushed state, so a later Restart with power loss
        // rolls back no further than this point.
        FDurable = FFiles;
        // Every counter and switch is cleared, so faults must be set after Settle; those set
        // before it, for example while seeding, would be lost.
        Calls = {};
        FailAt = {};
        Steps = 0;
        CrashAfter = 0;
        Crashed = false;
    }
    // A restart after a crash; with PowerLoss the unflushed folder changes are gone.
    void Restart(bool PowerLoss) {
        // Without a power loss the in-memory files stay exactly as the crash left them; only a
        // power loss goes back to the last SyncFolder snapshot.
        if (PowerLoss) FFiles = FDurable;
        Settle();
    }

    // Each override hands the real work to Step as a lambda, so counting, failing and stopping
    // happen the same way for every operation.
    bool Exists(const std::string& Path) override {
        return Step(foExists, [&] { return TMemoryProfileFileSystem::Exists(Path); });
    }
    std::string ReadFile(const std::string& Path) override {
        return Step(foReadFile, [&] { return TMemoryProfileFileSystem::ReadFile(Path); });
    }
    // On the injected failure only the first half of the bytes lands before the throw; for
    // example, a 4000-byte archive leaves 2000 bytes under Path.
    void WriteFileDurably(const std::string& Path, std::string_view Bytes) override {
        // A write that fails (a full disk) leaves what it got through.
        Step(
            foWrite, [&] { TMemoryProfileFileSystem::WriteFileDurably(Path, Bytes); },
            [&] { TMemoryProfileFileSystem::WriteFileDurably(Path, Bytes.substr(0, Bytes.size() / 2)); });
    }
    void KeepCopy(const std::string& Path, const std::string& Copy) override {
        Step(foKeepCopy, [&] { TMemoryProfileFileSystem::KeepCopy(Path, Copy); });
    }
    void Rename(const std::string& From, const std::string& To) override {
        Step(foRename, [&] { TMemoryProfileFileSystem::Rename(From, To); });
    }
    // An injected failure throws before this action runs, so FDurable keeps the previous snapshot;
    // a stop set on this step comes after the action, so the sync counts as done.
    void SyncFolder(const std::string& Folder) override {
        Step(foSyncFolder, [&] {
            TMemoryProfileFileSystem::SyncFolder(Folder);
            FDurable = FFiles;
        });
    }
    void Remove(const std::string& Path) override {
        Step(foRemove, [&] { TMemoryProfileFileSystem::Remove(Path); });
    }
    std::vector<std::string> List(const std::string& Folder) override {
        return Step(foList, [&] { return TMemoryProfileFileSystem::List(Folder); });
    }

private:
    // Order matters: a crashed fake refuses at once, then the step is counted, then FailAt is
    // checked; for example, with FailAt[foRename] = 1 the first Rename throws "Cannot Rename:
    // injected failure" without renaming. A failed call counts toward Steps but never reaches
    // StopHere, so a stop set on that step does not fire.
    template <typename TAction>
    auto Step(TFileOperation Operation, const TAction& Action, const std::function<void()>& Failing = {})
        -> decltype(Action()) {
        if (Crashed) throw TCrash{};
        ++Steps;
        if (++Calls[Operation] == FailAt[Operation]) {
            if (Failing) Failing();
            throw EWriteError(std::string("Cannot ") + OperationNames[Operation] + ": injected failure");
        }
        // if constexpr lets one template serve both actions that return nothing and actions that
        // return a value; in both branches the action's effect is in place before a stop can
        // throw.
        if constexpr (std::is_void_v<decltype(Action())>) {
            Action();
            StopHere();
        } else {
            auto Result = Action();
            StopHere();
            return Result;
        }
    }
    // Steps counts calls of all operations, reads included, so CrashAfter = 3 stops after the
    // third call of any kind.
    void StopHere() {
        if (CrashAfter != 0 && Steps == CrashAfter) {
            Crashed = true;
            throw TCrash{};
        }
    }

    // The files as of the last SyncFolder or Settle; Restart(true) puts them back.
    std::map<std::string, std::shared_ptr<std::string>> FDurable;
};

// The in-memory tests use this relative path; its companions come from ProfileBackupName and
// ProfileTempName.
const std::string Profile = "Profiles/Profile01.plr";

// Brief.cfg is plain text while Player.cfg and the location are deflated, as
// IsDeflatedProfileEntry expects.
TProfileEntries OldEntries() {
    return {{"Brief.cfg", "<?xml version=\"1.0\"?>\r\n<BriefPlayerInfo PlayerName=\"Ada\"/>\r\n"},
            {"Player.cfg", DeflateProfileEntry("<Player HintsCount=\"1\"/>")},
            {"loc\\Location_01_02.loc", DeflateProfileEntry("<Location ID=\"Hall\"/>")}};
}

// Every old entry changes and one is added, so a profile mixing old and new entries equals neither
// OldEntries nor NewEntries.
TProfileEntries NewEntries() {
    return {
        {"Brief.cfg", "<?xml version=\"1.0\"?>\r\n<BriefPlayerInfo PlayerName=\"Ada\" PlayTime=\"9\"/>\r\n"},
        {"Player.cfg", DeflateProfileEntry("<Player HintsCount=\"3\" Score=\"120\"/>")},
        {"loc\\Location_01_02.loc", DeflateProfileEntry("<Location ID=\"Hall\" Solved=\"True\"/>")},
        {"loc\\Location_01_03.loc", DeflateProfileEntry("<Location ID=\"Study\"/>")}};
}

// A store over Files that already holds the old profile (or nothing), settled as after a start.
void Seed(TFaultyFiles& Files, bool WithOldProfile) {
    // The old profile is written through the store itself so it is a real archive; the Settle that
    // follows treats it as flushed and keeps the seeding's calls out of the counts.
    if (WithOldProfile) TProfileStore(Files).Write(Profile, OldEntries());
    Files.Settle();
}

// What a save does to the disk, counted on a save that succeeds.
TFaultyFiles CountedSave(bool WithOldProfile) {
    // A save that succeeds, on the same starting state the fault tests use; its Calls and Steps
    // give how many calls of each operation and how many steps a save makes, which bounds the
    // sweeps below.
    TFaultyFiles Files;
    Seed(Files, WithOldProfile);
    TProfileStore(Files).Write(Profile, NewEntries());
    return Files;
}

// The first save has nothing to back up; the second keeps the first under the backup name, and
// neither leaves its temporary file.
TEST(ProfileStoreTest, ReadsBackWhatItWrote) {
    TMemoryProfileFileSystem Files;
    TProfileStore Store(Files);
    Store.Write(Profile, OldEntries());
    EXPECT_EQ(Store.Read(Profile), OldEntries());
    EXPECT_FALSE(Files.Exists(ProfileBackupName(Profile))) << "nothing to keep on the first save";
    Store.Write(Profile, NewEntries());
    EXPECT_EQ(Store.Read(Profile), NewEntries());
    EXPECT_EQ(Store.Read(ProfileBackupName(Profile)), OldEntries());
    EXPECT_FALSE(Files.Exists(ProfileTempName(Profile)));
}

TEST(ProfileStoreTest, WritesACompactArchiveThatStoresEntriesAsGiven) {
    TMemoryProfileFileSystem Files;
    TProfileStore(Files).Write(Profile, NewEntries());
    // The archive is opened directly to check its layout, which the store's Read does not expose.
    const auto Archive =
        TGSFSArchive::Open(std::make_unique<TGMemoryStream>(Files.ReadFile(Profile)), Profile);
    EXPECT_EQ(Archive->GetHeader().PageSize, 1024u);
    EXPECT_EQ(Archive->GetHeader().ExtentPageCount, 4u);
    for (const auto& [Path, Bytes] : NewEntries()) {
        const TGSFSContentInfo Info = Archive->GetContentInfo(Path);
        // CompressionLevel -1 and StoredSize equal to the given size show the archive adds no
        // compression of its own; deflating is left to the caller.
        EXPECT_EQ(Info.CompressionLevel, -1) << Path << " must be stored raw";
        EXPECT_EQ(Info.StoredSize, Bytes.size()) << Path;
    }
    const auto Folder = Archive->Find("loc");
    ASSERT_TRUE(Folder);
    EXPECT_TRUE(Folder->IsDirectory);
}

TEST(ProfileStoreTest, AFailureAtAnyStepOfASaveKeepsTheOldProfile) {
    // The sweep runs once saving over an existing profile and once saving a profile for the first
    // time.
    for (const bool WithOld : {true, false}) {
        const TFaultyFiles Counted = CountedSave(WithOld);
        int Injected = 0;
        for (int Operation = 0; Operation < foCount; ++Operation) {
            // Each call the counted save made is failed in turn, each time in a fresh fake seeded
            // the same way, so one injection never affects the next.
            for (int Call = 1; Call <= Counted.Calls[Operation]; ++Call) {
                SCOPED_TRACE(std::string(OperationNames[Operation]) + " call " + std::to_string(Call) +
                             (WithOld ? " over an old profile" : " of a new profile"));
                TFaultyFiles Files;
                Seed(Files, WithOld);
                Files.FailAt[Operation] = Call;
                TProfileStore Store(Files);
                EXPECT_THROW(Store.Write(Profile, NewEntries()), EWriteError);
                ++Injected;
                // Cleared before the checks, so the Exists and Read calls below are not themselves
                // failed.
                Files.FailAt = {};
                EXPECT_FALSE(Files.Exists(ProfileTempName(Profile)));
                if (Operation == foSyncFolder) {
                    // The new profile is in place; only its flush to the disk is in doubt.
                    EXPECT_EQ(Store.Read(Profile), NewEntries());
                } else if (WithOld) {
                    EXPECT_EQ(Store.Read(Profile), OldEntries());
                } else {
                    EXPECT_FALSE(Files.Exists(Profile));
                }
                // A retry on the same store must succeed, so a failed save leaves nothing behind
                // that blocks the next one.
                Store.Write(Profile, NewEntries());
                EXPECT_EQ(Store.Read(Profile), NewEntries());
                // The backup is checked only where the old profile was still current before the
                // retry; after a failed SyncFolder the new profile was already in place.
                if (WithOld && Operation != foSyncFolder) {
                    EXPECT_EQ(Store.Read(ProfileBackupName(Profile)), OldEntries());
                }
            }
        }
        // The new profile's save has no old file to keep; the other has every step.
        EXPECT_GE(Injected, WithOld ? 6 : 5);
    }
}

TEST(ProfileStoreTest, AFailingCleanUpLeavesATemporaryFileThatRecoveryRemoves) {
    TFaultyFiles Files;
    Seed(Files, true);
    Files.FailAt[foRename] = 1;
    Files.FailAt[foRemove] = 2; // the first clears the way for the temporary file, the second cleans up
    TProfileStore Store(Files);
    // Two failures happen, and the message must name the Rename, so the later failed Remove during
    // clean-up does not replace the first error.
    try {
        Store.Write(Profile, NewEntries());
        FAIL() << "the save must fail";
    } catch (const EWriteError& E) {
        EXPECT_NE(std::string(E.what()).find("Rename"), std::string::npos) << "the first failure is reported";
    }
    // The leftover temporary file is there because its removal failed; Recover gives no message
    // since the profile itself is whole, yet removes the temporary file.
    EXPECT_TRUE(Files.Exists(ProfileTempName(Profile)));
    EXPECT_EQ(Store.Recover(Profile), std::nullopt);
    EXPECT_FALSE(Files.Exists(ProfileTempName(Profile)));
    EXPECT_EQ(Store.Read(Profile), OldEntries());
}

TEST(ProfileStoreTest, AStaleTemporaryFileIsNotWrittenThrough) {
    // Left as a second name of the profile itself: truncating it would cut the profile.
    TMemoryProfileFileSystem Files;
    TProfileStore Store(Files);
    Store.Write(Profile, OldEntries());
    Files.KeepCopy(Profile, ProfileTempName(Profile));
    // The save must put a new file in place of the temporary name rather than write into it; the
    // backup still reading as the old entries shows the shared contents were not cut.
    Store.Write(Profile, NewEntries());
    EXPECT_EQ(Store.Read(Profile), NewEntries());
    EXPECT_EQ(Store.Read(ProfileBackupName(Profile)), OldEntries());
}

TEST(ProfileStoreTest, AStopAfterAnyStepOfASaveLeavesTheOldOrTheNewProfileWhole) {
    for (const bool WithOld : {true, false}) {
        // The counted save's step total bounds the sweep; every stop point is tried with and
        // without a power loss.
        const int Steps = CountedSave(WithOld).Steps;
        for (int Step = 1; Step <= Steps; ++Step) {
            for (const bool PowerLoss : {false, true}) {
                SCOPED_TRACE("stop after step " + std::to_string(Step) +
                             (PowerLoss ? " with a power loss" : "") +
                             (WithOld ? " over an old profile" : " of a new profile"));
                TFaultyFiles Files;
                Seed(Files, WithOld);
                Files.CrashAfter = Step;
                // The stop propagates as TCrash out of Write, and Crashed refuses any call the
                // store makes while unwinding.
                EXPECT_THROW(TProfileStore(Files).Write(Profile, NewEntries()), TCrash);
                // Restart clears Crashed and the counters; with power loss the folder also returns
                // to its last flushed state.
                Files.Restart(PowerLoss);
                TProfileStore Store(Files);
                // After any stop Recover must report nothing, while still removing a leftover
                // temporary file, which the next line checks.
                EXPECT_EQ(Store.Recover(Profile), std::nullopt) << "a whole profile needs no repair";
                EXPECT_FALSE(Files.Exists(ProfileTempName(Profile)));
                if (!WithOld && !Files.Exists(Profile)) continue; // the first save never happened
                const TProfileEntries Entries = Store.Read(Profile);
                EXPECT_TRUE(Entries == OldEntries() || Entries == NewEntries());
                // The folder flush is the last step: before it a power loss keeps the old
                // profile, after it the new one stays.
                if (Step == Steps || (Step == Steps - 1 && !PowerLoss)) {
                    EXPECT_EQ(Entries, NewEntries());
                }
                // Stops before the second-to-last step leave the old profile in place, with or
                // without a power loss.
                if (Step < Steps - 1 && WithOld) {
                    EXPECT_EQ(Entries, OldEntries());
                }
            }
        }
    }
}

// XOR with a non-zero value always changes the byte; the input must be at least 10 bytes long.
std::string DamagedCopy(std::string Bytes) {
    // A flipped byte in the last page: its check value no longer matches.
    Bytes[Bytes.size() - 10] ^= 0x5A;
    return Bytes;
}

TEST(ProfileStoreTest, RecoveryRestoresADamagedOrLostProfileFromItsBackup) {
    TMemoryProfileFileSystem Made;
    TProfileStore(Made).Write(Profile, OldEntries());
    const std::string Good = Made.ReadFile(Profile);
    const std::string Damaged = DamagedCopy(Good);
    // Keeps only the first half, so a 3072-byte archive becomes 1536 bytes.
    const std::string Cut = Good.substr(0, Good.size() / 2);
    const std::optional<std::string> None;
    // An absent File or Backup means no such file; StaleTemp adds a 100-byte temporary file;
    // Message is matched as a substring of Recover's answer.
    const struct {
        const char* Name;
        std::optional<std::string> File, Backup;
        bool StaleTemp;
        const char* Message; // a part of the answer; nullptr: no answer
        bool ReadsOld;       // the profile reads whole afterwards
    } Cases[] = {
        {"whole", Good, None, false, nullptr, true},
        {"whole with stale temp", Good, Damaged, true, nullptr, true},
        {"damaged", Damaged, Good, false,
         "Profile Profile01.plr was damaged and has been restored from its backup", true},
        {"cut short", Cut, Good, true,
         "Profile Profile01.plr was damaged and has been restored from its backup", true},
        {"lost", None, Good, false, "Profile Profile01.plr was lost and has been restored from its backup",
         true},
        {"damaged without backup", Damaged, None, false, "Profile Profile01.plr is damaged: ", false},
        {"damaged with damaged backup", Cut, Damaged, false, "its backup is damaged too", false},
        {"lost with damaged backup", None, Cut, false,
         "Profile Profile01.plr is missing and its backup is damaged", false},
        {"nothing", None, None, true, nullptr, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMemoryProfileFileSystem Files;
        // Each starting state is written straight to the files, bypassing the store, so damaged
        // and cut copies can be placed under any name.
        if (Case.File) Files.WriteFileDurably(Profile, *Case.File);
        if (Case.Backup) Files.WriteFileDurably(ProfileBackupName(Profile), *Case.Backup);
        if (Case.StaleTemp) Files.WriteFileDurably(ProfileTempName(Profile), Good.substr(0, 100));
        TProfileStore Store(Files);
        const std::optional<std::string> Answer = Store.Recover(Profile);
        if (Case.Message) {
            ASSERT_TRUE(Answer);
            EXPECT_NE(Answer->find(Case.Message), std::string::npos) << *Answer;
        } else {
            EXPECT_EQ(Answer, std::nullopt);
        }
        EXPECT_FALSE(Files.Exists(ProfileTempName(Profile)));
        // A profile that reads whole must hold the old entries; one that cannot be mended must
        // stay byte for byte as it was, and a backup is left unchanged in every case.
        if (Case.ReadsOld) {
            EXPECT_EQ(Store.Read(Profile), OldEntries());
        } else if (Case.File) {
            EXPECT_EQ(Files.ReadFile(Profile), *Case.File) << "what cannot be mended is left as it is";
        }
        if (Case.Backup) {
            EXPECT_EQ(Files.ReadFile(ProfileBackupName(Profile)), *Case.Backup);
        }
    }
}

// RecoverFolder goes by file names, ignoring letter case: a lone backup is restored to its
// profile, temporary files are removed even with no profile, and lock files, other names, other
// extensions and other folders are left alone.
TEST(ProfileStoreTest, RecoveryOfAFolderFindsProfilesOfWhichOnlyACompanionIsLeft) {
    TMemoryProfileFileSystem Made;
    TProfileStore(Made).Write(Profile, OldEntries());
    const std::string Good = Made.ReadFile(Profile);
    TMemoryProfileFileSystem Files;
    const std::map<std::string, std::string> Before = {
        {"Profiles/Profile01.plr", Good},
        {"Profiles/Profile01.plr.tmp", "half"},
        {"Profiles/Profile01.plr.lock", ""},
        {"Profiles/PROFILE02.PLR.bak", Good},
        {"Profiles/Profile03.plr", "not an archive"},
        {"Profiles/profile04.plr.tmp", "half"},
        {"Profiles/Notes.txt", "x"},
        {"Profiles/Profile05.plrx", "x"},
        {"Other/Profile06.plr", "not an archive"},
    };
    for (const auto& [Path, Bytes] : Before)
        Files.WriteFileDurably(Path, Bytes);
    TProfileStore Store(Files);
    const std::vector<std::string> Messages = Store.RecoverFolder("Profiles");
    // Only the lost PROFILE02 and the damaged Profile03 answer; the whole Profile01 and
    // profile04's lone temporary file are handled silently.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0], "Profile PROFILE02.PLR was lost and has been restored from its backup");
    EXPECT_TRUE(Messages[1].starts_with("Profile Profile03.plr is damaged: ")) << Messages[1];
    // The expected folder is the starting one without both temporary files and with PROFILE02
    // restored; the lock file, the backup and the damaged Profile03 stay untouched.
    std::map<std::string, std::string> After = Before;
    After.erase("Profiles/Profile01.plr.tmp");
    After.erase("Profiles/profile04.plr.tmp");
    After["Profiles/PROFILE02.PLR"] = Good;
    EXPECT_EQ(Files.Snapshot(), After);
}

// A good backup is made from a real save and the profile replaced with junk, then Settle so the
// restore's Rename is the first counted one and fails.
TEST(ProfileStoreTest, RecoveryReportsAFailedRestoreInsteadOfRaising) {
    TFaultyFiles Files;
    TProfileStore(Files).Write(Profile, OldEntries());
    Files.WriteFileDurably(ProfileBackupName(Profile), Files.ReadFile(Profile));
    Files.WriteFileDurably(Profile, "not an archive");
    Files.Settle();
    Files.FailAt[foRename] = 1;
    const std::optional<std::string> Answer = TProfileStore(Files).Recover(Profile);
    ASSERT_TRUE(Answer);
    // The failure comes back as Recover's answer rather than an exception, and the junk profile
    // and no temporary file are what remain.
    EXPECT_NE(Answer->find("could not be restored from its backup: Cannot Rename"), std::string::npos)
        << *Answer;
    EXPECT_EQ(Files.ReadFile(Profile), "not an archive");
    EXPECT_FALSE(Files.Exists(ProfileTempName(Profile)));
}

// Two saves make a backup exist, and a stale temporary file is added, so Delete has three files to
// remove.
TEST(ProfileStoreTest, DeletingRemovesTheBackupFirst) {
    TFaultyFiles Files;
    TProfileStore Store(Files);
    Store.Write(Profile, OldEntries());
    Store.Write(Profile, NewEntries());
    Files.WriteFileDurably(ProfileTempName(Profile), "stale");
    Files.Settle();
    Files.FailAt[foRemove] = 2; // the profile itself
    EXPECT_THROW(Store.Delete(Profile), EWriteError);
    // The backup is gone though the delete failed, so Recover cannot bring back a profile that was
    // being deleted.
    EXPECT_FALSE(Files.Exists(ProfileBackupName(Profile)));
    EXPECT_EQ(Store.Recover(Profile), std::nullopt)
        << "nothing brings a half-deleted profile back from a backup";
    Files.FailAt = {};
    Store.Delete(Profile);
    // The retry removes what was left, profile and temporary file, leaving no file at all.
    EXPECT_TRUE(Files.Snapshot().empty());
}

TEST(ProfileStoreTest, RefusesEntriesTheArchiveCannotNameWithoutTouchingTheDisk) {
    // An empty name, a trailing separator, a parent component, and an entry beneath the name of an
    // existing file entry.
    for (const char* Path : {"", "loc\\", "a\\..\\b", "Brief.cfg\\x"}) {
        SCOPED_TRACE(Path);
        TFaultyFiles Files;
        Seed(Files, true);
        TProfileEntries Entries = NewEntries();
        Entries[Path] = "x";
        EXPECT_THROW(TProfileStore(Files).Write(Profile, Entries), ESFSError);
        // The store refuses these before any WriteFileDurably call, so the old profile still reads
        // back unchanged.
        EXPECT_EQ(Files.Calls[foWrite], 0);
        EXPECT_EQ(TProfileStore(Files).Read(Profile), OldEntries());
    }
}

// TProfileEntries compares keys without regard to letter case, so "PLAYER.CFG" finds "Player.cfg",
// while a path not present still counts zero.
TEST(ProfileStoreTest, EntryPathsIgnoreLetterCase) {
    TProfileEntries Entries = OldEntries();
    EXPECT_EQ(Entries.count("PLAYER.CFG"), 1u);
    EXPECT_EQ(Entries.count("LOC\\location_01_02.LOC"), 1u);
    EXPECT_EQ(Entries.count("loc\\Location_01_03.loc"), 0u);
}

// --- The real disk -----------------------------------------------------------------------------

class TScratchFolder {
public:
    // The folder goes under the data-home environment variable when it is set and not empty, else
    // the system temp folder; mkdtemp replaces the XXXXXX with a unique suffix and creates the
    // folder.
    TScratchFolder() {
        const char* Home = std::getenv("GLOAMWICK_DATA_HOME");
        const fs::path Base = Home && *Home ? fs::path(Home) : fs::temp_directory_path();
        fs::create_directories(Base);
        std::string Pattern = (Base / "profile-store-XXXXXX").string();
        if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = Pattern;
    }
    // Errors are ignored so the destructor never throws, even when a file in it cannot be removed.
    ~TScratchFolder() {
        std::error_code Ignored;
        fs::remove_all(FPath, Ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    // Joins a name to the folder, as in Folder / "Profile01.plr".
    std::string operator/(const std::string& Name) const { return (fs::path(FPath) / Name).string(); }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Covers every byte value twice, an empty entry, a UTF-8 name, an entry of more than 300 KiB and
// 150 small locations, so the archive spans many of its 1024-byte pages.
TProfileEntries ManyBinaryEntries() {
    TProfileEntries Entries;
    std::string AllBytes;
    for (int Byte = 0; Byte < 256; ++Byte)
        AllBytes += static_cast<char>(Byte);
    Entries["Brief.cfg"] = "<BriefPlayerInfo PlayerName=\"Zo\xC3\xAB\"/>";
    Entries["Player.cfg"] = DeflateProfileEntry(std::string(5000, 'p'));
    Entries["binary"] = AllBytes + AllBytes;
    Entries["empty"] = "";
    // Raw bytes that begin as the archive's block streams do must come back as they were.
    Entries["looks-compressed"] = "AACS" + std::string(300, '\x01');
    std::string Large;
    // Appends numbers until the text reaches 300 * 1024 bytes.
    for (int I = 0; Large.size() < 300 * 1024; ++I)
        Large += std::to_string(I * 7919) + ";";
    Entries["loc\\Large.loc"] = Large;
    for (int I = 0; I < 150; ++I)
        Entries["loc\\Location_" + std::to_string(I) + ".loc"] =
            DeflateProfileEntry("<Location N=\"" + std::to_string(I) + "\"/>");
    return Entries;
}

TEST(ProfileStoreDiskTest, EntriesSurviveTheRealDisk) {
    TScratchFolder Folder;
    const std::string File = Folder / "Profile01.plr";
    TProfileStore Store;
    const TProfileEntries Entries = ManyBinaryEntries();
    Store.Write(File, OldEntries());
    Store.Write(File, Entries);
    EXPECT_EQ(Store.Read(File), Entries);
    EXPECT_EQ(Store.Read(ProfileBackupName(File)), OldEntries());
    // After two saves the folder holds only the profile and its backup, with no temporary file.
    EXPECT_EQ(RealProfileFileSystem().List(Folder.Path()),
              (std::vector<std::string>{"Profile01.plr", "Profile01.plr.bak"}));
}

TEST(ProfileStoreDiskTest, AKeptCopyIsASecondNameOfTheSameFile) {
    TScratchFolder Folder;
    const std::string File = Folder / "Profile01.plr";
    WriteFile(File, "old");
    WriteFile(File + ".bak", "older");
    // Over an existing backup, KeepCopy makes it a hard link: the link count becomes 2 and the
    // backup reads as the profile.
    RealProfileFileSystem().KeepCopy(File, File + ".bak");
    EXPECT_EQ(fs::hard_link_count(File), 2u);
    EXPECT_EQ(ReadFile(File + ".bak"), "old");
}

TEST(ProfileStoreDiskTest, RecoveryOnTheRealDisk) {
    TScratchFolder Folder;
    const std::string File = Folder / "Profile02.plr";
    TProfileStore Store;
    Store.Write(File, OldEntries());
    Store.Write(File, NewEntries());
    // Stands for a save cut off: a temporary file is left and the profile is cut to its first 700
    // bytes; recovery restores from the backup, which holds the first save.
    WriteFile(ProfileTempName(File), "half a save");
    WriteFile(File, ReadFile(File).substr(0, 700));
    const std::optional<std::string> Answer = Store.Recover(File);
    ASSERT_TRUE(Answer);
    EXPECT_EQ(*Answer, "Profile Profile02.plr was damaged and has been restored from its backup");
    EXPECT_EQ(Store.Read(File), OldEntries());
    EXPECT_FALSE(fs::exists(ProfileTempName(File)));
}

TEST(ProfileStoreDiskTest, FailuresNameTheFileAndTheReason) {
    TScratchFolder Folder;
    const std::string Missing = Folder / "NoSuchFolder/Profile01.plr";
    TProfileStore Store;
    try {
        Store.Write(Missing, OldEntries());
        FAIL() << "a save into a missing folder must fail";
    } catch (const EStreamError& E) {
        // The message names the temporary file, since a save writes there first, and ends with the
        // system's reason.
        EXPECT_EQ(std::string(E.what()),
                  "Cannot create file \"" + ProfileTempName(Missing) + "\". No such file or directory");
    }
    EXPECT_THROW(Store.Read(Missing), EFOpenError);
    // The failed save did not create the missing folder.
    EXPECT_TRUE(RealProfileFileSystem().List(Folder / "NoSuchFolder").empty());
    const std::string NotArchive = Folder / "Profile03.plr";
    // 400 bytes that are no archive must raise ESFSError carrying the file's name.
    WriteFile(NotArchive, std::string(400, 'x'));
    try {
        Store.Read(NotArchive);
        FAIL() << "a file that is no archive must be refused";
    } catch (const ESFSError& E) {
        EXPECT_EQ(E.GetFileName(), NotArchive);
    }
}

// --- The lock ----------------------------------------------------------------------------------

TEST(ProfileLockTest, ASecondLockIsRefusedUntilTheFirstIsReleased) {
    TScratchFolder Folder;
    const std::string File = Folder / "Profile01.plr";
    // Held in an optional so reset() can release the first lock in the middle of the test.
    std::optional<TProfileLock> First(std::in_place, File);
    try {
        // A second lock from the same process is refused.
        TProfileLock Second(File);
        FAIL() << "a second lock must be refused";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Profile Profile01.plr is in use by another copy of the game");
    }
    // Another process, as a second copy of the game would be.
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        try {
            TProfileLock InChild(File);
            _exit(1);
        } catch (const Exception&) {
            _exit(0);
        }
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "the other process got the lock";
    // A lock on another profile is taken while the first is held, so locks are per profile.
    TProfileLock Other(Folder / "Profile02.plr"); // another profile is free
    First.reset();
    // After the first lock is released the same profile can be locked again.
    EXPECT_NO_THROW(TProfileLock Again(File));
}

TEST(ProfileLockTest, ALockThatCannotBeTakenNamesTheReason) {
    try {
        // The message quotes the path and ends with the system's reason.
        TProfileLock Lock("/nonexistent-folder/Profile01.plr");
        FAIL() << "no lock file can be made there";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(),
                  "Cannot lock profile \"/nonexistent-folder/Profile01.plr\". No such file or directory");
    }
}

// --- Deflated entries --------------------------------------------------------------------------

TEST(ProfileEntryTest, DeflatesAtTheFastestLevelAndInflatesBack) {
    // About 200 KiB of repetitive XML, so deflating has much to work on.
    std::string Text;
    for (int I = 0; Text.size() < 200 * 1024; ++I)
        Text += "<Object ID=\"O" + std::to_string(I) + "\"/>\r\n";
    const std::string Deflated = DeflateProfileEntry(Text);
    ASSERT_GE(Deflated.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(Deflated[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(Deflated[1]), 0x01) << "zlib's header of level 1";
    EXPECT_EQ(InflateProfileEntry(Deflated, "Player.cfg"), Text);
    // Empty input also round-trips.
    EXPECT_EQ(InflateProfileEntry(DeflateProfileEntry(""), "Player.cfg"), "");
}

TEST(ProfileEntryTest, RefusesDamagedDataNamingTheEntry) {
    const std::string Good = DeflateProfileEntry(std::string(3000, 'a') + "end");
    std::string Flipped = Good;
    // XOR 0x10 flips one bit in the middle of the deflated data.
    Flipped[Flipped.size() / 2] ^= 0x10;
    const struct {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    } Cases[] = {
        {"empty", "", "the data ends too early"},
        {"cut short", Good.substr(0, Good.size() - 5), "the data ends too early"},
        {"trailing bytes", Good + "x", "bytes after the end of the data"},
        {"plain text", "<Player/>", "incorrect header check"},
        {"flipped bit", Flipped, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        try {
            InflateProfileEntry(Case.Bytes, "loc\\Hall.loc");
            ADD_FAILURE() << "damaged data must be refused";
        } catch (const Exception& E) {
            EXPECT_TRUE(E.Message().starts_with("loc\\Hall.loc: damaged compressed data (")) << E.Message();
            EXPECT_NE(E.Message().find(Case.Reason), std::string::npos) << E.Message();
        }
    }
}

// Player.cfg in any case and .loc files inside the loc folder with either separator are deflated;
// Brief.cfg, the bare folder, a top-level .loc and a trailing separator are not.
TEST(ProfileEntryTest, KnowsWhichEntriesAreDeflated) {
    const struct {
        const char* Path;
        bool Deflated;
    } Cases[] = {{"Player.cfg", true},    {"player.CFG", true}, {"loc\\Location_01_02.loc", true},
                 {"LOC/Hall.loc", true},  {"Brief.cfg", false}, {"loc", false},
                 {"location.loc", false}, {"loc\\", false}};
    for (const auto& Case : Cases)
        EXPECT_EQ(IsDeflatedProfileEntry(Case.Path), Case.Deflated) << Case.Path;
}

// --- The sample profile of the tool's tests ----------------------------------------------------

// tests/fixtures/profile/Profile01.plr is a profile as the game saves one, and
// Profile01-damaged.plr the same with one byte of its last page changed, Profile01-not-deflated.plr
// the same with "Player.cfg" stored as plain text. They are written by this test when
// GW_WRITE_PROFILE_FIXTURES is set:
//   GW_WRITE_PROFILE_FIXTURES=1 build/tests/gw_misc_tests --gtest_filter='ProfileFixtureTest.*'
// Otherwise it checks that the committed samples still hold these entries.
// GW_PROFILE_FIXTURES_DIR is tests/fixtures/profile, defined with the tool's tests.
const std::string FixtureFolder = GW_PROFILE_FIXTURES_DIR;

// Built to look like a real save: Brief.cfg plain, Player.cfg and one location deflated.
TProfileEntries SampleProfile() {
    return {
        {"Brief.cfg",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<BriefPlayerInfo PlayerName=\"Ada\" CreationTime=\"4676506787292151808\" "
         "SavingTime=\"4676506824946483200\" ProfilePlayed=\"False\" LocationURL=\"Location_01_02.loc\" "
         "MusicVolume=\"40\" SoundVolume=\"100\" FullScreenMode=\"False\" PendingLocationURL=\"\" "
         "PocketWatchTime=\"00:00\" PlayTime=\"312.5\" IsCliffhangerOver=\"False\" IsIntroOver=\"True\" "
         "RecapScreenPage=\"0\">\r\n"
         "  <Statistics>NEW GAME\r\nLOCATION Location_01_02.loc\r\n</Statistics>\r\n"
         "</BriefPlayerInfo>\r\n"},
        {"Player.cfg",
         DeflateProfileEntry(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
             "<Player HasLamp=\"False\" HintsCount=\"2\" LampStolenReported=\"False\" "
             "OutOfHintsReported=\"False\" CoinsCount=\"3\" Score=\"150\">\r\n"
             "  <Object ID=\"Letter\" Left=\"10\" Top=\"20\" Width=\"30\" Height=\"40\"/>\r\n"
             "  <Inventory/>\r\n"
             "  <PlayList CurrentItem=\"0\" Shuffled=\"False\" Stopped=\"False\" Enabled=\"True\" "
             "Volume=\"40\"/>\r\n"
             "</Player>\r\n")},
        {"loc\\Location_01_02.loc",
         DeflateProfileEntry("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<Location ID=\"Hall\">\r\n"
                             "  <Object ID=\"Key\" Left=\"1\" Top=\"2\" Width=\"3\" Height=\"4\"/>\r\n"
                             "</Location>\r\n")},
    };
}

// The entries with the deflated ones inflated: zlib versions may deflate differently.
std::map<std::string, std::string> Texts(const TProfileEntries& Entries) {
    // Deflated entries are inflated so samples written by another zlib still compare equal by
    // their text.
    std::map<std::string, std::string> Result;
    for (const auto& [Path, Bytes] : Entries)
        Result[Path] = IsDeflatedProfileEntry(Path) ? InflateProfileEntry(Bytes, Path) : Bytes;
    return Result;
}

TEST(ProfileFixtureTest, TheCommittedSampleHoldsTheSampleProfile) {
    const std::string Sample = FixtureFolder + "/Profile01.plr";
    const std::string Damaged = FixtureFolder + "/Profile01-damaged.plr";
    const std::string NotDeflated = FixtureFolder + "/Profile01-not-deflated.plr";
    // With the switch set, the three samples are rewritten first; the checks below run in either
    // case.
    if (std::getenv("GW_WRITE_PROFILE_FIXTURES")) {
        fs::create_directories(FixtureFolder);
        TProfileStore().Write(Sample, SampleProfile());
        WriteFile(Damaged, DamagedCopy(ReadFile(Sample)));
        TProfileEntries Plain = SampleProfile();
        Plain["Player.cfg"] = InflateProfileEntry(Plain["Player.cfg"], "Player.cfg");
        TProfileStore().Write(NotDeflated, Plain);
        // A rewrite over an existing sample leaves a backup beside it; removing it keeps only the
        // samples in the folder.
        for (const std::string& File : {Sample, NotDeflated})
            RealProfileFileSystem().Remove(ProfileBackupName(File));
    }
    TProfileStore Store;
    EXPECT_EQ(Texts(Store.Read(Sample)), Texts(SampleProfile()));
    // The changed byte must make the whole read fail rather than return altered entries.
    EXPECT_THROW(Store.Read(Damaged), ESFSError);
    const TProfileEntries Plain = Store.Read(NotDeflated);
    // The not-deflated sample gives Player.cfg back as the plain text it was stored as.
    EXPECT_EQ(Plain.at("Player.cfg"), Texts(SampleProfile()).at("Player.cfg"));
    // Every sample text must also parse as XML.
    for (const auto& [Path, Text] : Texts(SampleProfile()))
        EXPECT_NO_THROW(TGXMLNode().LoadFromString(Text, Path)) << Path;
}

} // namespace
