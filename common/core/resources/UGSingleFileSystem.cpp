/*
 * Serves a read-only file system out of one opened archive. Every path a caller gives is turned
 * into an archive path by AdjustPath and looked up through the archive object, which lists
 * folders, finds entries and opens streams. Lookups tell files from folders by each entry's
 * IsDirectory flag. FindFirst collects the matching entries into a list handed to StartSearch, and
 * every operation that would change the archive answers a failure without touching it.
 */
#include "UGSingleFileSystem.h"

#include "UGError.h"
#include "UGSFS.h"

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Makes the name absolute and folds "." and ".." lexically, so "/a/b/../c" becomes "/a/c"; when
// fs::absolute fails, the name is kept exactly as given.
std::string ExpandFileName(const std::string& FileName) {
    std::error_code Ec;
    const fs::path Absolute = fs::absolute(FileName, Ec);
    return Ec ? FileName : Absolute.lexically_normal().string();
}

} // namespace

TGSingleFileSystem::TGSingleFileSystem(TGObject* AOwner, const std::string& FileName)
    : TGFileSystem(AOwner), FFileName(ExpandFileName(FileName)), FSFS(TGSFSArchive::Open(FFileName)) {}

TGSingleFileSystem::~TGSingleFileSystem() = default;

std::string TGSingleFileSystem::AdjustPath(std::string_view Name) {
    if (Name.empty() || Name.front() == '\\' || Name.front() == '/') return std::string(Name);
    std::string Path = "\\";
    Path += Name;
    return Path;
}

int TGSingleFileSystem::SetFileAttributes(std::string_view Name, std::uint32_t Attributes) {
    (void)Name;
    (void)Attributes;
    return EROFS;
}

int TGSingleFileSystem::FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) {
    std::string_view Folder, Mask;
    SplitPattern(Pattern, Folder, Mask);
    // A pattern with no mask part can match nothing, so the search record is reset and ENOENT
    // answered before the archive is listed.
    if (Mask.empty()) {
        F = TGSearchRec();
        return ENOENT;
    }
    std::vector<TGSearchEntry> Entries;
    for (const TGSFSEntryInfo& Info : FSFS->List(AdjustPath(Folder))) {
        // Names are data from the file: one that could name another folder is not listed.
        if (Info.Name.empty() || Info.Name == "." || Info.Name == ".." ||
            Info.Name.find_first_of("\\/") != std::string::npos || !MatchesMask(Info.Name, Mask))
            continue;
        TGSearchEntry Entry;
        Entry.Name = Info.Name;
        // The stored attribute bits may carry the folder bit whatever the entry is; that bit is
        // taken only from IsDirectory, and only files carry a size.
        Entry.Attr = Info.Attributes & ~std::uint32_t(faDirectory);
        if (Info.IsDirectory)
            Entry.Attr |= faDirectory;
        else
            Entry.Size = static_cast<std::int64_t>(Info.Size);
        Entry.Time = Info.Time;
        // The attribute filter runs on the rebuilt attributes, so it sees the corrected folder bit
        // rather than the stored one.
        if (MatchesAttributes(Entry.Attr, AttrMask)) Entries.push_back(std::move(Entry));
    }
    return StartSearch(F, std::move(Entries));
}

std::int32_t TGSingleFileSystem::FileAge(std::string_view Name) {
    const auto Info = FSFS->Find(AdjustPath(Name));
    // -1 answers both a missing entry and a folder.
    return Info && !Info->IsDirectory ? Info->Time : -1;
}

bool TGSingleFileSystem::FileExists(std::string_view Name) {
    const auto Info = FSFS->Find(AdjustPath(Name));
    return Info && !Info->IsDirectory;
}

bool TGSingleFileSystem::DirectoryExists(std::string_view Name) {
    const auto Info = FSFS->Find(AdjustPath(Name));
    return Info && Info->IsDirectory;
}

bool TGSingleFileSystem::DeleteFile(std::string_view Name) {
    (void)Name;
    return false;
}

bool TGSingleFileSystem::RemoveDirectory(std::string_view Name) {
    (void)Name;
    return false;
}

bool TGSingleFileSystem::DeleteFolder(std::string_view Name) {
    (void)Name;
    return false;
}

bool TGSingleFileSystem::ForceDirectories(std::string_view Name) {
    return DirectoryExists(Name);
}

std::unique_ptr<TGStream> TGSingleFileSystem::DoCreateStream(std::string_view Name, TGFileMode Mode) {
    // Any mode but fmOpenRead, fmOpenReadWrite included, is refused before the archive is touched.
    if (Mode != fmOpenRead)
        throw EFOpenError(Format("Cannot open file \"%.*s\" for writing: the archive \"%s\" is read-only",
                                 static_cast<int>(Name.size()), Name.data(), FFileName.c_str()));
    return FSFS->OpenStream(AdjustPath(Name));
}
