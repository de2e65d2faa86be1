/*
 * Maps a relative resource name onto a host path one component at a time, correcting the case of
 * any component that does not exist as spelled. Resolve tries one stat on the exact spelling and
 * only falls back to FindInFolder when that fails. FindInFolder lists the folder once and caches a
 * table from lower-case names to real names, keyed by folder path and checked against the folder's
 * modification time. The cache is shared under FLock while folder listings run unlocked, and
 * Forget and Clear drop cached tables so the next lookup lists the folder again.
 */
#include "UGPathResolver.h"
#include "UGUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Enough for every folder of a game's data several times over; past it the cache starts afresh
// rather than growing without bound in a long session that visits many folders.
constexpr std::size_t MaxCachedFolders = 4096;

// Adds a separator only when one is needed: ("/", "a") gives "/a", and ("", "a") gives the
// relative "a".
std::string JoinPath(const std::string& Folder, std::string_view Name) {
    std::string Result = Folder;
    if (!Result.empty() && Result.back() != '/') Result += '/';
    Result += Name;
    return Result;
}

// A lone "/" stays as it is, so the file system root is not turned into the empty path that stands
// for the current folder.
std::string WithoutTrailingSlashes(std::string_view Path) {
    while (Path.size() > 1 && Path.back() == '/')
        Path.remove_suffix(1);
    return std::string(Path);
}

bool SameTime(const timespec& A, const timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

} // namespace

struct TGPathResolver::TGFolderScan {
    timespec ModifiedAt{};                              // the folder's modification time when it was scanned
    std::unordered_map<std::string, std::string> Names; // lower-case name -> name on the disk
};

std::optional<TGResolvedPath> TGPathResolver::Resolve(std::string_view Root, std::string_view Name) {
    if (Name.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> Components;
    // Start <= size lets a final empty component be seen, so "Pics/" and "" end cleanly; empty
    // pieces and "." are dropped, and "\Data//Pics/./a.png" gives Data, Pics, a.png.
    for (std::size_t Start = 0; Start <= Name.size();) {
        std::size_t End = Name.find_first_of("\\/", Start);
        if (End == std::string_view::npos) End = Name.size();
        const std::string_view Component = Name.substr(Start, End - Start);
        if (Component == "..") return std::nullopt;
        if (!Component.empty() && Component != ".") Components.push_back(Component);
        Start = End + 1;
    }

    TGResolvedPath Result;
    Result.Path = WithoutTrailingSlashes(Root);
    struct stat Info {};
    // An empty root stands for the current folder. Once Exists is false, no further stat or scan
    // is done, which is why later components keep the caller's spelling.
    Result.Exists = ::stat(Result.Path.empty() ? "." : Result.Path.c_str(), &Info) == 0;
    for (const std::string_view Component : Components) {
        std::string Candidate = JoinPath(Result.Path, Component);
        // The exact spelling is tried first, so it wins over any other entry that differs only in
        // case.
        if (Result.Exists && ::stat(Candidate.c_str(), &Info) != 0) {
            const std::string Real = FindInFolder(Result.Path.empty() ? "." : Result.Path, Component);
            if (Real.empty())
                Result.Exists = false;
            else
                Candidate = JoinPath(Result.Path, Real);
        }
        Result.Path = std::move(Candidate);
    }
    return Result;
}

std::string TGPathResolver::FindInFolder(const std::string& Folder, std::string_view Component) {
    struct stat Info {};
    // The modification time is taken before the cache lookup, so a folder that changed since its
    // scan gets a fresh table.
    if (::stat(Folder.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode)) return {};
    std::shared_ptr<const TGFolderScan> Scan;
    {
        std::lock_guard Lock(FLock);
        const auto Found = FScans.find(Folder);
        if (Found != FScans.end() && SameTime(Found->second->ModifiedAt, Info.st_mtim)) Scan = Found->second;
    }
    if (!Scan) {
        auto Fresh = std::make_shared<TGFolderScan>();
        Fresh->ModifiedAt = Info.st_mtim;
        // A folder that cannot be opened still gets an empty table stored, so it answers no match
        // until its modification time changes or it is forgotten.
        if (DIR* Dir = ::opendir(Folder.c_str())) {
            while (const dirent* Entry = ::readdir(Dir)) {
                const std::string_view Real(Entry->d_name);
                if (Real == "." || Real == "..") continue;
                auto [It, Added] = Fresh->Names.try_emplace(LowerAscii(Real), Real);
                // Among entries that are equal in lower case, the bytewise smallest is kept:
                // "README" beats "ReadMe".
                if (!Added && Real < It->second) It->second = Real;
            }
            ::closedir(Dir);
        }
        Scan = Fresh;
        std::lock_guard Lock(FLock);
        // Past the limit the whole cache is dropped at once rather than evicting entries one by
        // one.
        if (FScans.size() >= MaxCachedFolders) FScans.clear();
        FScans[Folder] = std::move(Fresh);
    }
    const auto Found = Scan->Names.find(LowerAscii(Component));
    return Found == Scan->Names.end() ? std::string() : Found->second;
}

void TGPathResolver::Forget(std::string_view Folder) {
    // The key is normalised the way Resolve builds folder keys: trailing slashes are stripped and
    // an empty path is stored as ".".
    const std::string Key = WithoutTrailingSlashes(Folder);
    std::lock_guard Lock(FLock);
    FScans.erase(Key.empty() ? std::string(".") : Key);
}

void TGPathResolver::Clear() {
    std::lock_guard Lock(FLock);
    FScans.clear();
}

TGPathResolver& PathResolver() {
    static TGPathResolver Resolver;
    return Resolver;
}

std::string FindPathIgnoringCase(std::string_view Root, std::string_view Name) {
    const auto Resolved = PathResolver().Resolve(Root, Name);
    // A refused name and a name with a missing component both give an empty string.
    return Resolved && Resolved->Exists ? Resolved->Path : std::string();
}
