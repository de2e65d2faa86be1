#pragma once
// Profile files: the single-file archive ("Profile%.2d.plr") in which a player's profile lives,
// read whole and written whole. A save never edits the file in place: it builds the complete new
// archive, writes it to a temporary file beside it, flushes it to the disk, keeps the previous
// file as ".bak", renames the new one over the old and flushes the folder. A crash, a kill or a
// full disk at any moment therefore leaves either the old profile or the new one, whole.
//
// The file operations go through TProfileFileSystem, so that tests can make any step fail.
// Thread-safe as long as each TProfileStore is used by one thread at a time; the profile guards
// its own use with its lock.

#include "UGInstanceLock.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The entries of a profile archive: path inside the archive ("Brief.cfg", "Player.cfg",
// "loc\Location_01_02.loc") -> the bytes stored there. Paths compare ignoring letter case, as the
// archive compares them.
struct TProfileEntryLess {
    bool operator()(const std::string& A, const std::string& B) const;
};
using TProfileEntries = std::map<std::string, std::string, TProfileEntryLess>;

// What a save does to the disk, step by step. Every operation raises the engine's stream errors
// (EFOpenError, EWriteError, EReadError) with a message naming the file and the system's reason.
class TProfileFileSystem {
public:
    virtual ~TProfileFileSystem() = default;
    virtual bool Exists(const std::string& Path) = 0;
    virtual std::string ReadFile(const std::string& Path) = 0;
    // Creates or truncates Path, writes Bytes and flushes them to the disk (fsync).
    virtual void WriteFileDurably(const std::string& Path, std::string_view Bytes) = 0;
    // Makes Copy a second name of the file at Path (a hard link where the file system has them,
    // else a durable copy), replacing what Copy named.
    virtual void KeepCopy(const std::string& Path, const std::string& Copy) = 0;
    // Replaces To with From in one step (rename).
    virtual void Rename(const std::string& From, const std::string& To) = 0;
    // Flushes the folder's entries to the disk, so that a rename survives a power loss.
    virtual void SyncFolder(const std::string& Folder) = 0;
    // Removes the file; a file that does not exist is no error.
    virtual void Remove(const std::string& Path) = 0;
    // The names (not paths) of the files in Folder; empty when it does not exist.
    virtual std::vector<std::string> List(const std::string& Folder) = 0;
};

// The disk, through POSIX calls: writes are retried after interruptions and short writes, file
// and folder are flushed with fsync, KeepCopy makes a hard link (a copy flushed to the disk where
// the file system has no links).
TProfileFileSystem& RealProfileFileSystem();

// Files held in memory, with the disk's semantics that saving relies on (a kept copy is a second
// name of the same file; renaming replaces in one step). For checks that must not touch the
// disk. Paths are plain keys; a folder holds every path that starts with its name and "/".
class TMemoryProfileFileSystem : public TProfileFileSystem {
public:
    bool Exists(const std::string& Path) override;
    std::string ReadFile(const std::string& Path) override;
    void WriteFileDurably(const std::string& Path, std::string_view Bytes) override;
    void KeepCopy(const std::string& Path, const std::string& Copy) override;
    void Rename(const std::string& From, const std::string& To) override;
    void SyncFolder(const std::string& Folder) override;
    void Remove(const std::string& Path) override;
    std::vector<std::string> List(const std::string& Folder) override;

    // Every path with its bytes.
    std::map<std::string, std::string> Snapshot() const;

protected:
    // A file's bytes, shared by all its names.
    std::map<std::string, std::shared_ptr<std::string>> FFiles;
};

// The companions of a profile file beside it.
inline std::string ProfileTempName(const std::string& FileName) {
    return FileName + ".tmp";
}
inline std::string ProfileBackupName(const std::string& FileName) {
    return FileName + ".bak";
}
inline std::string ProfileLockName(const std::string& FileName) {
    return FileName + ".lock";
}

class TProfileStore {
public:
    explicit TProfileStore(TProfileFileSystem& Files = RealProfileFileSystem()) : FFiles(Files) {}

    // Every file entry of the archive FileName (folders are implied by the paths). Raises
    // ESFSError (or a stream error) naming the file when it cannot be read whole; the whole
    // content is bounded by MaxProfileContentSize.
    TProfileEntries Read(const std::string& FileName);
    // Writes Entries as a complete new archive in place of FileName (see above): FileName +
    // ".tmp" written and flushed, the old file (if any) kept as FileName + ".bak", the new one
    // renamed over FileName, the folder flushed. On any failure before the rename FileName is as
    // it was, the temporary file is removed (as far as the disk lets it) and the error
    // propagates; the caller keeps its state and saves again later. When only the last step (the
    // folder flush) fails, the new profile is already in place, whole, but may not survive a
    // power loss: the error propagates as well, so that the caller saves again.
    // The archive is compact (1024-byte pages, 4 pages per extent) and stores the entries as
    // they are given, without compression of its own: the saved game and the locations come
    // deflated already, and the brief information stays readable.
    void Write(const std::string& FileName, const TProfileEntries& Entries);
    // At start-up, for one profile file: removes a stale FileName + ".tmp"; when FileName cannot
    // be read whole (or is missing while FileName + ".bak" exists) and the ".bak" reads whole,
    // puts the ".bak" back in its place (the ".bak" stays). Answers what it did for the player to
    // read ("Profile Profile02.plr was damaged and has been restored from its backup"), what it
    // found and could not mend ("Profile Profile02.plr is damaged: <reason>"; the file is left as
    // it is), or nothing when the profile reads whole. Never raises for what it finds on the
    // disk: a failure to restore is part of the answer.
    std::optional<std::string> Recover(const std::string& FileName);
    // Recover for every profile of Folder: each name that, ignoring case, starts with "profile"
    // and ends with ".plr", also when only its ".bak" or ".tmp" is left. Answers what Recover
    // answered, in the order of the file names.
    std::vector<std::string> RecoverFolder(const std::string& Folder);
    // Removes the profile file with its backup and temporary files. The backup goes first, so
    // that an interrupted deletion never leaves a backup that Recover would bring back. The lock
    // file stays: another copy of the game may be waiting on it.
    void Delete(const std::string& FileName);

    TProfileFileSystem& GetFiles() const { return FFiles; }

private:
    // The entries of the archive in Bytes, read from FileName (named in messages).
    static TProfileEntries ReadEntries(std::string Bytes, const std::string& FileName);
    // Writes Bytes as FileName through the temporary file, keeping the old file as ".bak" when
    // KeepBackup is set.
    void Replace(const std::string& FileName, std::string_view Bytes, bool KeepBackup);

    TProfileFileSystem& FFiles;
};

// The most content a profile archive may hold, and the most one deflated entry may inflate to:
// far beyond any saved game, small enough that a damaged file cannot exhaust the memory.
inline constexpr std::size_t MaxProfileContentSize = 256 * 1024 * 1024;

// Entries holding a saved game or a location are zlib streams of their XML text (level 1, the
// fastest); the brief information is plain text.
std::string DeflateProfileEntry(std::string_view Text);
// Raises the engine's generic error naming Name ("Player.cfg: damaged compressed data (...)")
// when Bytes are no complete zlib stream, have bytes after its end or inflate beyond
// MaxProfileContentSize.
std::string InflateProfileEntry(std::string_view Bytes, std::string_view Name);
// True for the entries that DeflateProfileEntry wrote: "Player.cfg" and those under "loc\".
bool IsDeflatedProfileEntry(std::string_view Path);

// An exclusive lock on a profile while a game plays it, so that a second copy of the program
// cannot write it: a lock file FileName + ".lock" beside it (the profile file itself is replaced
// on every save, so it cannot carry the lock). Released by the destructor, and by the kernel when
// the process ends in any way. Locks are taken per open file: a second TProfileLock on the same
// profile in the same process is refused too.
class TProfileLock {
public:
    // Raises the engine's generic error "Profile %s is in use by another copy of the game" (the
    // file's name) when another process holds it, or naming the file and the system's reason when
    // it cannot be taken.
    explicit TProfileLock(const std::string& FileName);
    ~TProfileLock();
    TProfileLock(const TProfileLock&) = delete;
    TProfileLock& operator=(const TProfileLock&) = delete;

private:
    TGInstanceLock FLock;
};
