#pragma once
// Case-insensitive lookup of names in plain folders. Resource URLs compare ignoring case, but
// Linux folders are case-sensitive, so every component of a relative name is matched against the
// folder's entries: the exact spelling first (one stat, the common case), then a scan of the
// folder that is cached and reused until the folder changes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// A name mapped to the host: Path is the host path ("/" separators) with every existing component
// spelled as on the disk; components from the first missing one on keep the caller's spelling.
struct TGResolvedPath {
    std::string Path;
    bool Exists = false; // every component was found
};

// Thread-safe: loader threads resolve names concurrently. Scans run outside the lock, so a slow
// folder delays only the threads that need that folder's scan.
class TGPathResolver {
public:
    // Maps Name ("\" or "/" separated, relative to Root; a leading separator means the same) below
    // Root, a host folder path taken as it is. Empty and "." components are skipped. Answers
    // nullopt when Name could leave Root: a ".." component or a NUL byte. An empty Name maps to
    // Root itself. Where two entries differ only in case, the exact spelling wins, else the one
    // that sorts first bytewise. Letters compare as ASCII (resource names are ASCII).
    std::optional<TGResolvedPath> Resolve(std::string_view Root, std::string_view Name);
    // Drops the cached scan of Folder (a host path). Changes of a folder are seen anyway through
    // its modification time; writers call this so that a change within the file system's time
    // granularity is seen too.
    void Forget(std::string_view Folder);
    void Clear();

private:
    struct TGFolderScan;
    // The real name in Folder that matches Component ignoring case; empty when there is none.
    std::string FindInFolder(const std::string& Folder, std::string_view Component);

    std::mutex FLock;
    std::unordered_map<std::string, std::shared_ptr<const TGFolderScan>> FScans;
};

// The process-wide resolver that every plain-folder lookup shares.
TGPathResolver& PathResolver();

// The host path of the existing entry that Name names below Root, ignoring case; empty when there
// is none or Name is refused.
std::string FindPathIgnoringCase(std::string_view Root, std::string_view Name);
