#pragma once
// File systems: every resource file is reached through an object that maps names relative to its
// root onto a backing store (a plain folder here, the resource archive in UGSingleFileSystem), and
// that can count how often each file is opened, to find data that is never read.
//
// Names are relative to the file system's root, with "\" (as in resource URLs) or "/" between
// components; a leading separator means the same as none. No name reaches outside the root.

#include "UGObject.h"
#include "UGStream.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// File attributes as searches report and SetFileAttributes takes them.
enum : std::uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faDirectory = 0x10,
    faArchive = 0x20,
};

// One entry of a folder listing.
struct TGSearchEntry {
    std::string Name;       // the entry's name in its folder, without a path
    std::int64_t Size = 0;  // bytes; 0 for folders
    std::uint32_t Attr = 0; // fa... flags
    std::int32_t Time = 0;  // modification time, DOS date-time (local time)
};

// A search in progress: the fields describe the current entry. FindFirst takes a snapshot of the
// matching entries, so FindNext is unaffected by changes to the folder; a record may be copied.
struct TGSearchRec {
    std::string Name;
    std::int64_t Size = 0;
    std::uint32_t Attr = 0;
    std::int32_t Time = 0;

private:
    friend class TGFileSystem;
    std::shared_ptr<const std::vector<TGSearchEntry>> FEntries;
    std::size_t FIndex = 0;
};

// The DOS date-time of a moment given as seconds since 1970 (UTC), in local time: bits 25-31
// years since 1980, 21-24 month, 16-20 day, 11-15 hours, 5-10 minutes, 0-4 seconds / 2. Moments
// outside 1980-2107 are clamped to the first or last moment that the format can hold.
std::int32_t DateTimeToFileDate(std::int64_t UnixSeconds);

class TGFileSystem;

// Counts how often each file of a file system is opened. The list starts with every file of the
// file system at 0, merged with the database of earlier sessions beside the file system's
// location (Location + ".statdb"); the database is written back when the object is destroyed.
// Names are counted as URLs: "/" and "\" are the same, a leading separator is dropped and case is
// ignored, so that "Logos/A.ANI" and "logos\a.ani" count for one file. Thread-safe.
class TGFSUsageStatistics : public TGObject {
    TG_CLASS(TGFSUsageStatistics, TGObject)
    // Owned by FileSystem, whose files it lists and beside whose location the database lives.
    // Raises when the database exists but cannot be read (see LoadFromFile).
    explicit TGFSUsageStatistics(TGFileSystem* FileSystem);
    // Saves the database; a failure is reported to the debug log.
    ~TGFSUsageStatistics() override;

    void IncrementUsageCounter(std::string_view Name);
    // The counter of Name; 0 for a name that is not listed.
    std::int32_t GetUsageCounter(std::string_view Name) const;
    // Every listed name in list order (sorted ignoring case) with its counter.
    std::vector<std::pair<std::string, std::int32_t>> GetCounters() const;
    // Writes "Files that are not used:", 24 hyphens, every name whose counter is 0 and a total
    // line, with CR LF line ends. Raises EFOpenError / EWriteError naming the file.
    void GenerateReport(const std::string& FileName) const;
    // Merges the database into the list when the file exists: each stored name gets its stored
    // counter (negative ones count as 0). A database with an unexpected value raises the generic
    // error without a message; damaged compressed data raises the generic error naming the file.
    void LoadFromFile();
    // Writes the database anew with every name whose counter is above 0.
    void SaveToFile() const;
    const std::string& GetDBFileName() const { return FDBFileName; }

    // The database's bytes (a zlib stream of tagged values) for the counters, and the reverse.
    static std::string EncodeDatabase(const std::vector<std::pair<std::string, std::int32_t>>& Counters);
    static std::vector<std::pair<std::string, std::int32_t>> DecodeDatabase(std::string_view Bytes,
                                                                            const std::string& FileName);

private:
    struct TGNameLess {
        using is_transparent = void;
        bool operator()(std::string_view A, std::string_view B) const;
    };
    static std::string NormalizeName(std::string_view Name);
    void SetCounterLocked(const std::string& Name, std::int32_t Counter);

    std::string FDBFileName;
    mutable std::mutex FLock;
    std::map<std::string, std::int32_t, TGNameLess> FList;
};

// The file-system interface over folders and archives. Abstract; owned by the resource library
// that uses it. The operations may be called from several threads only where a descendant says so.
class TGFileSystem : public TGObject {
    TG_CLASS(TGFileSystem, TGObject)
    explicit TGFileSystem(TGObject* AOwner) : TGObject(AOwner) {}

    // The folder path or the archive's file name.
    virtual std::string Location() const = 0;
    // Sets the attributes of a file or folder; 0 on success, else an errno-style error code.
    virtual int SetFileAttributes(std::string_view Name, std::uint32_t Attributes) = 0;
    // Starts a search: Pattern is a folder path followed by a mask with the wildcards "*" and "?",
    // compared ignoring case ("*.*", "dir\*.png"; "*.*" matches names without a dot too). Entries
    // that are hidden, system files or folders are found only when AttrMask has that flag; others
    // always. Answers 0 and fills F with the first entry when something was found, else an
    // errno-style code. Entries come in name order, ignoring case; "." and ".." are never listed.
    virtual int FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) = 0;
    // Moves F to the next entry: 0 when there is one, else an errno-style code.
    virtual int FindNext(TGSearchRec& F);
    // Releases the search's snapshot.
    virtual void FindClose(TGSearchRec& F);
    // The file's modification time as a DOS date-time; -1 when there is no such file (a folder
    // included).
    virtual std::int32_t FileAge(std::string_view Name) = 0;
    // True for a file, false for a folder or nothing.
    virtual bool FileExists(std::string_view Name) = 0;
    // True for a folder; the empty name is the root.
    virtual bool DirectoryExists(std::string_view Name) = 0;
    virtual bool DeleteFile(std::string_view Name) = 0;
    // Removes an empty folder.
    virtual bool RemoveDirectory(std::string_view Name) = 0;
    // Removes a folder with its contents.
    virtual bool DeleteFolder(std::string_view Name) = 0;
    // Creates every missing folder of the path; true when the whole path exists at the end.
    virtual bool ForceDirectories(std::string_view Name) = 0;

    // Opens the file; the caller owns the stream. A missing file or a mode the store does not
    // allow raises EFOpenError (or the store's own error). After a successful open the name's
    // usage counter is incremented when statistics are enabled.
    std::unique_ptr<TGStream> CreateStream(std::string_view Name, TGFileMode Mode);

    // Null unless enabled.
    TGFSUsageStatistics* GetUsageStatistics() const { return FUsageStatistics.load(); }
    // Creates the statistics object if there is none. Call it before other threads use the file
    // system. Raises what the statistics' constructor raises.
    void EnableUsageStatistics();
    // Writes the report of files never opened, when statistics are enabled.
    void GenerateUsageReport(const std::string& FileName);

protected:
    virtual std::unique_ptr<TGStream> DoCreateStream(std::string_view Name, TGFileMode Mode) = 0;
    void OwnedObjectDestroyed(TGObject* Object) override;

    // Starts F on Entries (already filtered), put in name order ignoring case here so that every
    // store lists alike; answers FindFirst's result.
    static int StartSearch(TGSearchRec& F, std::vector<TGSearchEntry> Entries);
    // Splits a FindFirst pattern at its last separator into the folder and the mask.
    static void SplitPattern(std::string_view Pattern, std::string_view& Folder, std::string_view& Mask);
    // Whether Name matches Mask ("*" any run, "?" any one character; ASCII case ignored; a mask
    // ending in ".*" also matches names without an extension).
    static bool MatchesMask(std::string_view Name, std::string_view Mask);
    // Whether an entry with attributes Attr passes AttrMask, as FindFirst describes.
    static bool MatchesAttributes(std::uint32_t Attr, std::uint32_t AttrMask);

private:
    std::atomic<TGFSUsageStatistics*> FUsageStatistics{nullptr};
    std::mutex FStatisticsLock; // only to create the statistics once
};

// A plain folder. Every component of a name is resolved ignoring case (the exact spelling first);
// a name with a ".." component is refused. The operating system arbitrates concurrent use, and
// usage statistics count under their own lock, so the operations may be called from any thread.
class TGNativeFileSystem : public TGFileSystem {
    TG_CLASS(TGNativeFileSystem, TGFileSystem)
    // RootDir is expanded to an absolute host path ("\" taken as "/"); it need not exist yet.
    TGNativeFileSystem(TGObject* AOwner, std::string_view RootDir);

    std::string Location() const override { return FRootDir; }
    // Only faReadOnly has a meaning here: set, it removes every write permission; clear, it gives
    // the owner write permission back. Hidden means a name starting with "."; there are no system
    // files.
    int SetFileAttributes(std::string_view Name, std::uint32_t Attributes) override;
    // Symbolic links count as what they point at; a link to a folder that contains it (a loop) and
    // entries that are neither files nor folders are not listed.
    int FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) override;
    std::int32_t FileAge(std::string_view Name) override;
    bool FileExists(std::string_view Name) override;
    bool DirectoryExists(std::string_view Name) override;
    // The root itself is never deleted or removed.
    bool DeleteFile(std::string_view Name) override;
    bool RemoveDirectory(std::string_view Name) override;
    // Not supported on folders: raises "Not implemented".
    bool DeleteFolder(std::string_view Name) override;
    bool ForceDirectories(std::string_view Name) override;

    // The host path that Name maps to: the root for an empty name, existing components spelled as
    // on the disk. Raises EFOpenError for a name that would leave the root.
    std::string AdjustPath(std::string_view Name) const;
    const std::string& GetRootDir() const { return FRootDir; }

protected:
    std::unique_ptr<TGStream> DoCreateStream(std::string_view Name, TGFileMode Mode) override;

private:
    // As AdjustPath; false for a refused name.
    bool TryAdjustPath(std::string_view Name, std::string& Path, bool* Exists = nullptr) const;
    // Forgets the cached listing of the folder that holds Path, after changing that folder.
    static void FolderChanged(const std::string& Path);

    std::string FRootDir;
};

// Appends every file below Folder (empty for the root) to Files as "folder\name", breadth-first:
// the folder's own files, then those of each sub-folder in listing order, level by level.
// Hidden files and folders are included only with IncludeHiddenAndSystem.
void MakeFileList(TGFileSystem& FS, std::vector<std::string>& Files, std::string_view Folder,
                  bool IncludeHiddenAndSystem);
