#pragma once
// The resource archive (.sfs): a small page-based file system inside one file, in which the game's
// data ships ("Resources.sfs") and profiles are saved. TGSFSArchive reads an archive; TGSFSWriter
// builds a complete new one. Archives are never edited in place: a writer always produces a whole
// new file and renames it over the old one, so a crash leaves either the old or the new archive.
//
// Paths inside an archive are absolute from its root, with "\" or "/" as separator and the leading
// separator optional ("\Images\a.png", "images/A.PNG"); names compare ignoring ASCII case.

#include "UGSFSFormat.h"
#include "UGStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Damage or misuse of an archive. what() is "<archive file>: <problem>", where the problem names
// the entry when one is concerned ("<archive>: Images\a.png: TSFSAdvancedFileStream.LoadBlock -
// decompression crc error."), so that one line tells the user what is broken.
class ESFSError : public EStreamError {
public:
    ESFSError(const std::string& FileName, const std::string& Problem)
        : EStreamError(FileName + ": " + Problem, Problem), FFileName(FileName) {}
    const std::string& GetFileName() const { return FFileName; }

private:
    std::string FFileName;
};

// One entry of a folder, as the directory stores it.
struct TGSFSEntryInfo {
    std::string Name; // name inside its folder, as stored; empty for the root
    bool IsDirectory = false;
    std::uint64_t Size = 0;       // stored bytes (the directory's FileSize); 0 for folders. The
                                  // content size of a compressed entry is GetContentInfo's.
    std::uint32_t Attributes = 0; // TGSFSAttribute bits
    std::int32_t Time = 0;        // last change as a DOS date-time stamp in local time; 0: none
};

// How an entry's content is stored.
struct TGSFSContentInfo {
    std::uint64_t StoredSize = 0;  // bytes in the archive's pages
    std::uint64_t ContentSize = 0; // bytes after decompression
    int CompressionLevel = -1;     // TGSFSCompressionLevel of a block stream; -1: raw content
    std::uint32_t BlockCount = 0;  // blocks of a block stream
};

class TGSFSPageFile;
class TGSFSDirectory;
class TGSFSPageMapCache;

// A read-only open archive. Use it from one thread at a time (the game's thread-safe file system
// serialises access around it). Every field read from the file is checked before use: damage
// raises ESFSError naming the file, never crashes, loops or allocates beyond the file's size.
// Streams from OpenStream keep what they need of the archive alive and may outlive it, but share
// its file handle: use them from the archive's thread.
// An archive opened by file name maps its files into memory, where single pages are checked in
// place: a part file must not be cut short while the archive is open (archives are replaced whole
// by renaming, never rewritten in place), or reading its lost pages faults.
class TGSFSArchive {
public:
    // Opens the archive file (scanning past a stub, following further part files in the same
    // folder), checks its header and loads its directory. Raises ESFSError: "File '<name>' not
    // found", "File <name> has corrupted header." and the other messages of the format.
    // Password-protected archives are refused ("TSingleFileSystem.Create - invalid password
    // specified, file name = ..."): the game never has a password to give.
    static std::unique_ptr<TGSFSArchive> Open(const std::string& FileName);
    // The same over bytes already in a stream (taken over); FileName only names it in messages.
    // An archive split into parts cannot be opened this way.
    static std::unique_ptr<TGSFSArchive> Open(std::unique_ptr<TGStream> Stream, const std::string& FileName);
    ~TGSFSArchive();
    TGSFSArchive(const TGSFSArchive&) = delete;
    TGSFSArchive& operator=(const TGSFSArchive&) = delete;

    const std::string& GetFileName() const;
    const TGSFSArchiveHeader& GetHeader() const;

    // The entry that Path names; the root ("", "\" or "/") is a directory with an empty name.
    // An empty component ("a\\b", "a\") finds nothing; ".." moves to the parent folder and finds
    // nothing above the root. Deleted entries are never found.
    std::optional<TGSFSEntryInfo> Find(std::string_view Path) const;
    // The entries of one folder ("" or "\" = the root; one trailing separator is allowed), in
    // stored order; empty when FolderPath names no folder.
    std::vector<TGSFSEntryInfo> List(std::string_view FolderPath) const;
    // The file's content, decompressed. Raises ESFSError naming the archive and the entry when it
    // is missing, a folder, damaged, password-protected or compressed with PPMd (not supported).
    std::string ReadAll(std::string_view Path) const;
    // A read-only stream over the content that decompresses one block at a time on demand. Write
    // and SetSize raise EWriteError. Raises as ReadAll when the entry cannot be opened; damage
    // further in raises ESFSError from Read.
    std::unique_ptr<TGStream> OpenStream(std::string_view Path) const;
    // Sizes and compression of a file's content from its stream and block headers. PPMd entries
    // are described, not refused. Raises as ReadAll for missing, folder or damaged entries.
    TGSFSContentInfo GetContentInfo(std::string_view Path) const;

    // Visit(Path, Entry, Content) for one entry of VisitTree: Path runs from the root
    // ("Images\a.png") and stays valid during the call only; Content is GetContentInfo's answer
    // for a file and nullptr for a folder.
    using TGSFSTreeVisitor = std::function<void(std::string_view Path, const TGSFSEntryInfo& Entry,
                                                const TGSFSContentInfo* Content)>;
    // Calls Visit for every entry of the archive, a folder before what it holds, each folder's
    // entries in stored order (as List gives them). For every file it reads and checks the pages
    // that GetContentInfo reads, and raises as GetContentInfo does, naming the entry; a whole tree
    // is described without looking up a path or opening a stream per entry.
    void VisitTree(const TGSFSTreeVisitor& Visit) const;

private:
    explicit TGSFSArchive(std::shared_ptr<TGSFSPageFile> PageFile);
    // The index of the file entry Path names; raises ESFSError when it is none.
    int FindFileIndex(std::string_view Path) const;
    // Content stream of a file entry; raises ESFSError for damage found while opening.
    std::unique_ptr<TGStream> OpenEntry(int Index, bool RefusePPMd) const;
    // GetContentInfo of the file entry Index. Stored bytes that fit one data page are described
    // from that page and its one map page, both checked whole where they lie (no page list, no
    // stream); larger entries open their stream, which reads every map page and the pages that
    // hold the stream and block headers.
    TGSFSContentInfo DescribeEntry(int Index) const;
    void VisitFolder(int Folder, std::string& Path, const TGSFSTreeVisitor& Visit) const;

    std::shared_ptr<TGSFSPageFile> FPageFile;
    std::unique_ptr<TGSFSDirectory> FDirectory;
    std::unique_ptr<TGSFSPageMapCache> FPageMaps;
};

struct TGSFSWriteOptions {
    std::uint32_t PageSize = 4096;     // >= 544 and a multiple of 4; compact archives use 1024
    std::uint32_t ExtentPageCount = 8; // >= 1; compact archives use 4
    int CompressionLevel = zlibNormal; // any TGSFSCompressionLevel but the PPMd ones
};

// Collects folders and files in memory and writes a complete single-part archive. Files are
// compressed as they are added (only the stored bytes are kept). Entries are stored in the order
// they were added, a folder before anything inside it.
class TGSFSWriter {
public:
    // Raises ESFSError ("TPageFileManager.Create - ...") for a page size or extent page count the
    // format cannot hold, or a PPMd or unknown compression level.
    explicit TGSFSWriter(TGSFSWriteOptions Options = {});
    ~TGSFSWriter();
    TGSFSWriter(const TGSFSWriter&) = delete;
    TGSFSWriter& operator=(const TGSFSWriter&) = delete;

    // Adds the folder and any missing folder above it; adding an existing folder does nothing.
    // Names of existing folders are matched ignoring case, as readers match them, and keep the
    // spelling they were first given. Every name must be 1 to 259 bytes, without control
    // characters or separators, not "." or ".."; a path has at most SFSMaxDepth names. Raises
    // ESFSError naming the path.
    void AddFolder(std::string_view Path);
    // Adds a file with its content; missing folders above it are added. Time is a DOS date-time
    // stamp in local time (0: none). Raises ESFSError for a bad name or one that an entry of the
    // folder already has, also in another case (readers could not tell the two apart).
    void AddFile(std::string_view Path, std::string Bytes, std::int32_t Time = 0,
                 std::uint32_t Attributes = sfaArchive);
    // Writes the archive to FileName + ".tmp", flushes it to the disk and renames it over
    // FileName. Raises EFOpenError / EWriteError naming the file; the ".tmp" file is removed then.
    void SaveToFile(const std::string& FileName) const;
    std::string SaveToString() const;

private:
    struct TGEntry;
    // Splits Path into its names, refusing empty and invalid ones; raises ESFSError.
    static std::vector<std::string> SplitPath(std::string_view Path);
    // The folder that Names (all of them) lead to, adding missing folders; -1 is the root.
    int AddFolders(const std::vector<std::string>& Names, std::size_t Count, std::string_view Path);
    void Save(TGStream& Stream) const;

    TGSFSWriteOptions FOptions;
    std::vector<TGEntry> FEntries;
    // (parent index, name in lower case) -> entry index: names are unique ignoring case.
    std::map<std::pair<int, std::string>, int> FNames;
};

// What packing a folder leaves out.
struct TGSFSPackFilter {
    bool SkipHidden = false;       // names starting with "."; otherwise packed with the hidden attribute
    bool SkipSpecialFiles = false; // sockets, pipes and devices; otherwise refused
};

// Adds every file and folder below Folder to Writer's root, as PackFolder does, leaving out what
// Filter says. Raises ESFSError naming the file on the disk.
void AddFolderTree(TGSFSWriter& Writer, const std::string& Folder, const TGSFSPackFilter& Filter);

// Packs every file and folder below Folder into a new archive (written as TGSFSWriter::SaveToFile
// does). Files keep their modification time; names starting with "." get the hidden attribute.
// Symbolic links to files are followed; links to folders are refused, and so are two names in one
// folder that differ only in case. Raises ESFSError naming the file on the disk.
void PackFolder(const std::string& Folder, const std::string& ArchiveFile, const TGSFSWriteOptions& Options);
// Writes every entry of the archive below Folder (created if missing), files with their
// modification time. Entry names that could reach outside Folder ("..", separators, absolute
// names) and existing symbolic links in the way are refused with ESFSError. Files are copied one
// block at a time, so memory stays small whatever the archive holds.
void ExtractArchive(const std::string& ArchiveFile, const std::string& Folder);
