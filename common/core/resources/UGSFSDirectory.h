#pragma once
// The archive's directory: its entries, checked when loaded, and the lookups by path and by folder.

#include "UGSFSFormat.h"

#include <string>
#include <string_view>
#include <vector>

class TGSFSPageFile;

class TGSFSDirectory {
public:
    static constexpr int Root = -1; // the root folder, which has no entry
    static constexpr int NotFound = -2;

    // Reads the directory pages and checks every live entry: a terminated, usable name, a parent
    // that exists and is a folder, no loop in the parent chain, at most SFSMaxDepth levels
    // deep, a size the archive can hold.
    // Entries below a deleted folder are kept out of the lookups. Raises ESFSError.
    explicit TGSFSDirectory(TGSFSPageFile& PageFile);

    int GetCount() const { return static_cast<int>(FElements.size()); }
    const TGSFSDirectoryElement& GetElement(int Index) const {
        return FElements[static_cast<std::size_t>(Index)];
    }
    // The entry Path names (see TGSFSArchive::Find), Root or NotFound.
    int Find(std::string_view Path) const;
    // The reachable live entries of a folder (Root or a folder's index), in stored order.
    const std::vector<int>& GetChildren(int Folder) const {
        return FChildren[static_cast<std::size_t>(Folder + 1)];
    }
    // "Images\a.png": the names from the root down, joined with "\".
    std::string GetPath(int Index) const;

    // True for a name an entry may carry: 1 to 259 bytes, no control characters, no "/" or "\",
    // not "." or "..". Names from a damaged or hostile archive must never reach outside the folder
    // they are extracted to.
    static bool IsValidName(std::string_view Name);
    // The name with control characters replaced, fit for a one-line message.
    static std::string Printable(std::string_view Name);

private:
    struct TGKey {
        int Parent;
        std::string Folded; // lower-case ASCII, at most 259 bytes
        int Index;
        bool operator<(const TGKey& Other) const;
    };

    void Check(TGSFSPageFile& PageFile);
    void BuildIndexes();
    int Lookup(int Parent, std::string_view Name) const;

    std::vector<TGSFSDirectoryElement> FElements;
    std::vector<bool> FReachable;
    std::vector<std::vector<int>> FChildren; // by folder index + 1
    std::vector<TGKey> FIndex;               // sorted
};
