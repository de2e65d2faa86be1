/*
 * Saves, reads and repairs player profiles stored as SFS archives, through a swappable file
 * system: TRealProfileFileSystem works on POSIX descriptors and TMemoryProfileFileSystem keeps
 * shared strings in a map. Write packs the entries into an uncompressed archive and passes it to
 * Replace. Replace writes and syncs a temporary file, keeps the old profile under its backup name,
 * then renames the temporary file over the profile, so the profile name only ever refers to a
 * complete file. Recover, which RecoverFolder runs once per profile name found in a folder, checks
 * that a profile reads and otherwise restores it from its backup. Separate functions zlib-compress
 * single entries, and TProfileLock raises when another copy of the game holds a profile's lock.
 */
#include "UProfileStore.h"

#include "UGError.h"
#include "UGFileSystem.h"
#include "UGSFS.h"
#include "UGStream.h"
#include "UGUtils.h"
#include "UGZlib.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Code is an errno value turned into text by strerror, so the memory file system can report the
// same messages by passing ENOENT.
std::string FileError(const char* What, const std::string& FileName, int Code) {
    return Format("Cannot %s file \"%s\". %s", What, FileName.c_str(), std::strerror(Code));
}

std::string FolderOf(const std::string& FileName) {
    const std::string Parent = std::filesystem::path(FileName).parent_path().string();
    // A bare name such as "Profile1.plr" has an empty parent path; "." lets SyncFolder open the
    // working directory instead.
    return Parent.empty() ? std::string(".") : Parent;
}

std::string NameOf(const std::string& FileName) {
    return std::filesystem::path(FileName).filename().string();
}

// A descriptor closed on every path out.
class TFileHandle {
public:
    explicit TFileHandle(int Handle) : FHandle(Handle) {}
    // A negative handle, from a failed open or an earlier Close, is not closed again.
    ~TFileHandle() {
        if (FHandle >= 0) ::close(FHandle);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return FHandle; }
    // Closes now and answers close's errno, 0 on success: some file systems report a failed
    // write only here.
    int Close() {
        const int Handle = FHandle;
        // The handle is cleared before close, so the destructor never closes it a second time,
        // even when close fails.
        FHandle = -1;
        return ::close(Handle) == 0 ? 0 : errno;
    }

private:
    int FHandle;
};

// The call is repeated only when a signal interrupts it (EINTR). Any other failure returns -1 and
// leaves errno for the caller to report.
int OpenRetrying(const char* Path, int Flags, mode_t Mode = 0) {
    int Handle;
    do
        Handle = ::open(Path, Flags, Mode);
    while (Handle < 0 && errno == EINTR);
    return Handle;
}

// Like OpenRetrying, this retries fsync only on EINTR.
int SyncRetrying(int Handle) {
    int Result;
    do
        Result = ::fsync(Handle);
    while (Result != 0 && errno == EINTR);
    return Result;
}

class TRealProfileFileSystem : public TProfileFileSystem {
public:
    bool Exists(const std::string& Path) override {
        struct stat Info {};
        return ::stat(Path.c_str(), &Info) == 0;
    }

    std::string ReadFile(const std::string& Path) override {
        // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
        TFileHandle File(OpenRetrying(Path.c_str(), O_RDONLY | O_CLOEXEC));
        if (File.Get() < 0) throw EFOpenError(FileError("open", Path, errno));
        struct stat Info {};
        if (::fstat(File.Get(), &Info) != 0) throw EReadError(FileError("read", Path, errno));
        // Opening a folder read-only succeeds, so a folder is refused here with EISDIR rather than
        // being read as a profile.
        if (S_ISDIR(Info.st_mode)) throw EFOpenError(FileError("open", Path, EISDIR));
        std::string Bytes;
        // The size only reserves space. Reading goes on until read answers 0, so a file whose size
        // changed meanwhile is still read to its real end.
        if (Info.st_size > 0) Bytes.reserve(static_cast<std::size_t>(Info.st_size));
        char Chunk[65536];
        for (;;) {
            const ssize_t Got = ::read(File.Get(), Chunk, sizeof Chunk);
            if (Got < 0 && errno == EINTR) continue;
            if (Got < 0) throw EReadError(FileError("read", Path, errno));
            if (Got == 0) break;
            Bytes.append(Chunk, static_cast<std::size_t>(Got));
        }
        return Bytes;
    }

    void WriteFileDurably(const std::string& Path, std::string_view Bytes) override {
        // O_TRUNC empties an existing file, and the mode 0666 is narrowed by the process umask.
        TFileHandle File(OpenRetrying(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (File.Get() < 0) throw EFOpenError(FileError("create", Path, errno));
        std::size_t Done = 0;
        while (Done < Bytes.size()) {
            const ssize_t Put = ::write(File.Get(), Bytes.data() + Done, Bytes.size() - Done);
            if (Put < 0 && errno == EINTR) continue;
            if (Put < 0) throw EWriteError(FileError("write", Path, errno));
            // A write that makes no progress would loop forever, so it is reported as a full disk
            // (ENOSPC).
            if (Put == 0) throw EWriteError(FileError("write", Path, ENOSPC));
            Done += static_cast<std::size_t>(Put);
        }
        // The bytes are synced before the file is closed, so they are on disk before Replace
        // renames the file over the profile. A failed sync or close fails the save.
        if (SyncRetrying(File.Get()) != 0) throw EWriteError(FileError("write", Path, errno));
        if (const int Code = File.Close()) throw EWriteError(FileError("write", Path, Code));
    }

    void KeepCopy(const std::string& Path, const std::string& Copy) override {
        // link fails when Copy already exists, so the old copy is removed first. Remove ignores a
        // missing file.
        Remove(Copy);
        if (::link(Path.c_str(), Copy.c_str()) == 0) return;
        const int Code = errno;
        // File systems without hard links (FAT, some network shares) get a copy instead.
        if (Code == EPERM || Code == EXDEV || Code == EOPNOTSUPP || Code == EMLINK || Code == ENOSYS) {
            // This fallback holds the whole file in memory and writes the copy durably.
            WriteFileDurably(Copy, ReadFile(Path));
            return;
        }
        throw EWriteError(FileError("create", Copy, Code));
    }

    void Rename(const std::string& From, const std::string& To) override {
        // rename replaces an existing To in one step.
        if (::rename(From.c_str(), To.c_str()) != 0)
            throw EWriteError(Format("Cannot rename file \"%s\" to \"%s\". %s", From.c_str(), To.c_str(),
                                     std::strerror(errno)));
    }

    void SyncFolder(const std::string& Folder) override {
        // Syncing the folder makes the renames and links inside it durable.
        TFileHandle Handle(OpenRetrying(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (Handle.Get() < 0) throw EWriteError(FileError("open", Folder, errno));
        // Some file systems cannot flush a folder (EINVAL); their renames are as durable as they get.
        if (SyncRetrying(Handle.Get()) != 0 && errno != EINVAL)
            throw EWriteError(FileError("write", Folder, errno));
    }

    void Remove(const std::string& Path) override {
        // Removing a name that does not exist is no error, so callers can clear companion files
        // that may be absent.
        if (::unlink(Path.c_str()) != 0 && errno != ENOENT)
            throw EWriteError(FileError("delete", Path, errno));
    }

    std::vector<std::string> List(const std::string& Folder) override {
        std::vector<std::string> Names;
        DIR* Dir = ::opendir(Folder.c_str());
        if (!Dir) {
            // A folder that does not exist lists as empty.
            if (errno == ENOENT) return Names;
            throw EReadError(FileError("read", Folder, errno));
        }
        // readdir returns null both at the end and on error. errno is cleared before each call, so
        // a nonzero value after the loop means an error.
        errno = 0;
        while (const dirent* Entry = ::readdir(Dir)) {
            const std::string Name = Entry->d_name;
            bool IsFile = Entry->d_type == DT_REG;
            // Some file systems leave d_type unknown. Those entries and symbolic links are checked
            // with stat, which follows links, so a link to a regular file is listed while folders,
            // including "." and "..", are not.
            if (Entry->d_type == DT_UNKNOWN || Entry->d_type == DT_LNK) {
                struct stat Info {};
                const std::string Path = Folder + "/" + Name;
                IsFile = ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
            }
            if (IsFile) Names.push_back(Name);
            errno = 0;
        }
        const int Code = errno;
        ::closedir(Dir);
        if (Code != 0) throw EReadError(FileError("read", Folder, Code));
        // Sorting gives the same order on every file system.
        std::sort(Names.begin(), Names.end());
        return Names;
    }
};

} // namespace

// TProfileEntryLess

bool TProfileEntryLess::operator()(const std::string& A, const std::string& B) const {
    // Bytes are compared after tolower, so two names that differ only in case compare equal.
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return std::tolower(static_cast<unsigned char>(X)) < std::tolower(static_cast<unsigned char>(Y));
    });
}

TProfileFileSystem& RealProfileFileSystem() {
    // One instance serves the whole program; it is built on first use.
    static TRealProfileFileSystem Files;
    return Files;
}

// TMemoryProfileFileSystem

bool TMemoryProfileFileSystem::Exists(const std::string& Path) {
    // Paths are compared exactly as given, with no normalisation, so "P/a" and "P//a" are
    // different files.
    return FFiles.count(Path) != 0;
}

std::string TMemoryProfileFileSystem::ReadFile(const std::string& Path) {
    const auto Found = FFiles.find(Path);
    if (Found == FFiles.end()) throw EFOpenError(FileError("open", Path, ENOENT));
    return *Found->second;
}

void TMemoryProfileFileSystem::WriteFileDurably(const std::string& Path, std::string_view Bytes) {
    // Truncating an existing name changes the file that every other name of it shares.
    auto& File = FFiles[Path];
    if (File)
        File->assign(Bytes);
    else
        File = std::make_shared<std::string>(Bytes);
}

void TMemoryProfileFileSystem::KeepCopy(const std::string& Path, const std::string& Copy) {
    const auto Found = FFiles.find(Path);
    if (Found == FFiles.end()) throw EWriteError(FileError("create", Copy, ENOENT));
    // The copy shares Path's string, like a hard link: a later WriteFileDurably to either name
    // changes both, while renaming or removing one name leaves the other.
    FFiles[Copy] = Found->second;
}

void TMemoryProfileFileSystem::Rename(const std::string& From, const std::string& To) {
    const auto Found = FFiles.find(From);
    if (Found == FFiles.end())
        throw EWriteError(Format("Cannot rename file \"%s\" to \"%s\". %s", From.c_str(), To.c_str(),
                                 std::strerror(ENOENT)));
    // The shared content moves to the new name, so names linked to it still see it; an existing To
    // is replaced.
    std::shared_ptr<std::string> File = Found->second;
    FFiles.erase(Found);
    FFiles[To] = std::move(File);
}

// There is nothing to flush in memory.
void TMemoryProfileFileSystem::SyncFolder(const std::string&) {}

void TMemoryProfileFileSystem::Remove(const std::string& Path) {
    // Like the real Remove, a missing name is ignored.
    FFiles.erase(Path);
}

std::vector<std::string> TMemoryProfileFileSystem::List(const std::string& Folder) {
    std::vector<std::string> Names;
    const std::string Prefix = Folder + "/";
    // Only direct children are listed: for Folder "P", "P/a.plr" counts, while "P/sub/a.plr" and
    // "P/" do not. The map's order already gives sorted names.
    for (const auto& [Path, File] : FFiles)
        if (Path.size() > Prefix.size() && Path.starts_with(Prefix) &&
            Path.find('/', Prefix.size()) == std::string::npos)
            Names.push_back(Path.substr(Prefix.size()));
    return Names;
}

std::map<std::string, std::string> TMemoryProfileFileSystem::Snapshot() const {
    std::map<std::string, std::string> Result;
    for (const auto& [Path, File] : FFiles)
        Result[Path] = *File;
    return Result;
}

// TProfileStore

TProfileEntries TProfileStore::Read(const std::string& FileName) {
    return ReadEntries(FFiles.ReadFile(FileName), FileName);
}

TProfileEntries TProfileStore::ReadEntries(std::string Bytes, const std::string& FileName) {
    // The whole file is read into memory before the archive is opened over it.
    const auto Archive = TGSFSArchive::Open(std::make_unique<TGMemoryStream>(std::move(Bytes)), FileName);
    // The sizes come from the block headers and are checked again while inflating; adding them
    // up first refuses a file that claims more than any profile holds before anything is read.
    std::vector<std::string> Paths;
    // A 64-bit sum cannot wrap when it adds several large sizes taken from headers.
    std::uint64_t Total = 0;
    Archive->VisitTree([&](std::string_view Path, const TGSFSEntryInfo&, const TGSFSContentInfo* Content) {
        // Entries without content info, such as folders, add nothing.
        if (!Content) return;
        Total += Content->ContentSize;
        if (Total > MaxProfileContentSize)
            throw ESFSError(FileName, Format("the profile holds more than %zu bytes", MaxProfileContentSize));
        Paths.emplace_back(Path);
    });
    TProfileEntries Entries;
    for (const std::string& Path : Paths)
        // Two names that differ only in case are one entry for the archive's lookup: the first.
        if (!Entries.count(Path)) Entries.emplace(Path, Archive->ReadAll(Path));
    return Entries;
}

void TProfileStore::Write(const std::string& FileName, const TProfileEntries& Entries) {
    TGSFSWriteOptions Options;
    // The archive is written with small pages and no compression of its own (sfsNone).
    Options.PageSize = 1024;
    Options.ExtentPageCount = 4;
    Options.CompressionLevel = sfsNone;
    TGSFSWriter Writer(Options);
    // The time is taken once, so every entry of a save carries the same timestamp.
    const std::int32_t Now = DateTimeToFileDate(static_cast<std::int64_t>(std::time(nullptr)));
    for (const auto& [Path, Bytes] : Entries)
        Writer.AddFile(Path, Bytes, Now);
    // Passing true keeps the profile being replaced under its backup name.
    Replace(FileName, Writer.SaveToString(), true);
}

void TProfileStore::Replace(const std::string& FileName, std::string_view Bytes, bool KeepBackup) {
    const std::string Temp = ProfileTempName(FileName);
    try {
        // A stale temporary file may be a second name of another file (a link left by hand or by
        // another program): writing through it would change that file.
        FFiles.Remove(Temp);
        FFiles.WriteFileDurably(Temp, Bytes);
        // A link, not a rename: the old profile keeps its name until the new one takes it.
        if (KeepBackup && FFiles.Exists(FileName)) FFiles.KeepCopy(FileName, ProfileBackupName(FileName));
        // This rename is the moment the profile changes: before it the old file is whole under its
        // name, after it the new, synced one is.
        FFiles.Rename(Temp, FileName);
    } catch (...) {
        try {
            // Only the temporary file is removed; the profile and the backup copy made above stay
            // as they are.
            FFiles.Remove(Temp);
        } catch (const std::exception&) {
            // The first failure is the one to report; a stale temporary file is removed by the
            // next save or at the next start.
        }
        throw;
    }
    // The folder is synced only after the rename has succeeded. If this sync fails, the exception
    // is raised even though the profile has already been replaced.
    FFiles.SyncFolder(FolderOf(FileName));
}

std::optional<std::string> TProfileStore::Recover(const std::string& FileName) {
    const std::string Name = NameOf(FileName);
    const std::string Backup = ProfileBackupName(FileName);
    try {
        // Left by a save that stopped half-way; the profile itself was never touched then.
        FFiles.Remove(ProfileTempName(FileName));
    } catch (const std::exception&) {
        // Harmless: the next save removes it first.
    }
    // Problem holds why the profile could not be read, and Missing tells a lost profile from a
    // damaged one.
    std::string Problem;
    bool Missing = false;
    try {
        if (!FFiles.Exists(FileName)) {
            // With neither the profile nor a backup there is nothing to restore, as for a profile
            // never saved.
            if (!FFiles.Exists(Backup)) return std::nullopt;
            Missing = true;
        } else {
            // A full read is the check. A profile that reads needs nothing and yields no message.
            Read(FileName);
            return std::nullopt;
        }
    } catch (const std::exception& E) {
        Problem = ReportText(E);
    }
    std::string BackupBytes;
    try {
        // A damaged profile with no backup is left as it is, and only a message is returned.
        if (!FFiles.Exists(Backup)) return Format("Profile %s is damaged: %s", Name.c_str(), Problem.c_str());
        BackupBytes = FFiles.ReadFile(Backup);
        // The backup is parsed fully before it is used, so a damaged backup never replaces the
        // profile.
        ReadEntries(BackupBytes, Backup);
    } catch (const std::exception& E) {
        if (Missing)
            return Format("Profile %s is missing and its backup is damaged: %s", Name.c_str(),
                          ReportText(E).c_str());
        return Format("Profile %s is damaged: %s; its backup is damaged too", Name.c_str(), Problem.c_str());
    }
    try {
        // KeepBackup is false because keeping a backup would first put the damaged profile over
        // the good backup.
        Replace(FileName, BackupBytes, false);
    } catch (const std::exception& E) {
        return Format("Profile %s %s and could not be restored from its backup: %s", Name.c_str(),
                      Missing ? "was lost" : "was damaged", ReportText(E).c_str());
    }
    // Recover answers nullopt only when nothing needed doing; every other path returns a message
    // for the player.
    return Format("Profile %s %s and has been restored from its backup", Name.c_str(),
                  Missing ? "was lost" : "was damaged");
}

std::vector<std::string> TProfileStore::RecoverFolder(const std::string& Folder) {
    std::set<std::string> Profiles;
    for (std::string Name : FFiles.List(Folder)) {
        // Both companion suffixes are four characters, so "Profile1.plr.bak" becomes
        // "Profile1.plr".
        for (const char* Companion : {".bak", ".tmp"})
            if (Name.ends_with(Companion)) { // spelt as this store spells them
                Name.resize(Name.size() - 4);
                break;
            }
        // The set joins a profile, its backup and its temporary file under one name, so each
        // profile is recovered once, even when only its backup is left.
        if (Name.size() > 4 && SameText(std::string_view(Name).substr(0, 7), "profile") &&
            SameText(std::string_view(Name).substr(Name.size() - 4), ".plr"))
            Profiles.insert(Name);
    }
    std::vector<std::string> Messages;
    for (const std::string& Name : Profiles)
        if (std::optional<std::string> Message = Recover(Folder + "/" + Name))
            Messages.push_back(std::move(*Message));
    return Messages;
}

void TProfileStore::Delete(const std::string& FileName) {
    // The backup goes first: if a later step fails, the profile still exists, so recovery finds no
    // lost profile to restore from the backup.
    FFiles.Remove(ProfileBackupName(FileName));
    FFiles.Remove(FileName);
    FFiles.Remove(ProfileTempName(FileName));
    FFiles.SyncFolder(FolderOf(FileName));
}

// Entries

std::string DeflateProfileEntry(std::string_view Text) {
    // Z_BEST_SPEED favours speed over size.
    return ZlibCompress(Text, Z_BEST_SPEED, "Cannot compress a profile entry");
}

std::string InflateProfileEntry(std::string_view Bytes, std::string_view Name) {
    // Name is printed with "%.*s" because a string_view need not end with a zero byte.
    const auto Damaged = [&](const char* Reason) {
        return Error(
            Format("%.*s: damaged compressed data (%s)", static_cast<int>(Name.size()), Name.data(), Reason));
    };
    TGZlibInflater Inflater;
    if (!Inflater.Ready()) throw Error("Cannot initialise zlib");
    z_stream& Z = Inflater.Z;
    std::string Result;
    std::size_t Offset = 0;
    char Chunk[65536];
    int Status = Z_OK;
    while (Status != Z_STREAM_END) {
        // Input is fed in pieces of at most 1 GiB because avail_in is a uInt. Offset counts the
        // bytes already handed to zlib.
        if (Z.avail_in == 0 && Offset < Bytes.size()) {
            const std::size_t Take = std::min<std::size_t>(Bytes.size() - Offset, 1u << 30);
            Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data() + Offset));
            Z.avail_in = static_cast<uInt>(Take);
            Offset += Take;
        }
        Z.next_out = reinterpret_cast<Bytef*>(Chunk);
        Z.avail_out = sizeof Chunk;
        Status = inflate(&Z, Z_NO_FLUSH);
        // Each call has a full output chunk, so Z_BUF_ERROR means no progress was possible with
        // all the input given: the data is cut short.
        if (Status == Z_BUF_ERROR) throw Damaged("the data ends too early");
        if (Status != Z_OK && Status != Z_STREAM_END) throw Damaged(Z.msg ? Z.msg : "invalid data");
        // Only the bytes this call produced are appended.
        Result.append(Chunk, sizeof Chunk - Z.avail_out);
        // The limit is checked after every chunk, so a small input that expands hugely stops at
        // most one chunk past the limit.
        if (Result.size() > MaxProfileContentSize)
            throw Damaged(Format("more than %zu bytes", MaxProfileContentSize).c_str());
    }
    // The stream ended with input left, either still in zlib's buffer or not yet fed, and trailing
    // bytes are refused.
    if (Z.avail_in > 0 || Offset < Bytes.size()) throw Damaged("bytes after the end of the data");
    return Result;
}

bool IsDeflatedProfileEntry(std::string_view Path) {
    // This matches "Player.cfg" in any case, or a path longer than four characters that starts
    // with "loc" and either separator, such as "loc/x"; "loc/" alone is too short.
    return SameText(Path, "Player.cfg") ||
           (Path.size() > 4 && SameText(Path.substr(0, 3), "loc") && (Path[3] == '\\' || Path[3] == '/'));
}

// TProfileLock

TProfileLock::TProfileLock(const std::string& FileName) {
    // The lock name comes from ProfileLockName, and each outcome of Acquire is handled below.
    switch (FLock.Acquire(ProfileLockName(FileName))) {
    case lrAcquired:
        return;
    case lrHeldElsewhere:
        // A lock held by another process gets its own message, separate from a failure to take the
        // lock.
        throw Error(Format("Profile %s is in use by another copy of the game", NameOf(FileName).c_str()));
    case lrFailed:
        break;
    }
    // lrFailed, and any value not listed above, end here with the lock's own error text.
    throw Error(Format("Cannot lock profile \"%s\". %s", FileName.c_str(), FLock.GetError().c_str()));
}

TProfileLock::~TProfileLock() = default;
