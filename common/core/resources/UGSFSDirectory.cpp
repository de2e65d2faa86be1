/*
 * Loads the archive's directory entries from their chain of pages, checks them, and answers
 * queries by name and path. The constructor follows the page chain named in the archive header and
 * decodes fixed-size elements until DIRElementsCount are read. Check then validates every live
 * entry and works out which ones are reachable from the root. BuildIndexes turns those into
 * per-folder child lists and a sorted key index, which Lookup searches by parent and case-folded
 * name. Find walks a path down through that index and GetPath walks parent links up, and every
 * problem is reported through the page file's Fail.
 */
#include "UGSFSDirectory.h"

#include "UGSFSPageFile.h"

#include <algorithm>
#include <tuple>

namespace {

// Folds ASCII letters only and cuts at SFSMaxNameLength, so stored and queried names are compared
// alike. Bytes above 0x7F stay as they are and match only byte for byte.
std::string Fold(std::string_view Name) {
    std::string Result(Name.substr(0, SFSMaxNameLength));
    for (char& C : Result)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + ('a' - 'A'));
    return Result;
}

// Both separators are accepted in paths and refused in names.
bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

} // namespace

// Orders by parent, then folded name, then index, so a folder's entries are contiguous and equal
// folded names in a folder sort by index.
bool TGSFSDirectory::TGKey::operator<(const TGKey& Other) const {
    return std::tie(Parent, Folded, Index) < std::tie(Other.Parent, Other.Folded, Other.Index);
}

// Bytes are tested as unsigned, so UTF-8 bytes above 0x7F pass.
bool TGSFSDirectory::IsValidName(std::string_view Name) {
    if (Name.empty() || Name.size() > SFSMaxNameLength || Name == "." || Name == "..") return false;
    return std::none_of(Name.begin(), Name.end(), [](char C) {
        return static_cast<unsigned char>(C) < 0x20 || C == 0x7F || IsSeparator(C);
    });
}

// Replaces only control bytes and DEL, so the result keeps the name's length.
std::string TGSFSDirectory::Printable(std::string_view Name) {
    std::string Result(Name);
    for (char& C : Result)
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) C = '?';
    return Result;
}

TGSFSDirectory::TGSFSDirectory(TGSFSPageFile& PageFile) {
    const TGSFSArchiveHeader& H = PageFile.GetHeader();
    // Only whole elements fit in a page. Example: a page data size of 4000 and elements of 300
    // bytes give PerPage 13 and DataSize 3900, leaving 100 bytes unused.
    const std::uint32_t PerPage = PageFile.GetPageDataSize() / SFSDirectoryElementSize;
    const std::uint32_t DataSize = PerPage * static_cast<std::uint32_t>(SFSDirectoryElementSize);
    const std::size_t Wanted = static_cast<std::size_t>(H.DIRElementsCount) * SFSDirectoryElementSize;
    std::vector<std::uint8_t> Scratch; // used only where pages are not mapped
    // Pages are numbered below TOTALPageCount, so a visited-page bitmap stays as small as the file.
    std::vector<bool> Visited(static_cast<std::size_t>(H.TOTALPageCount));
    FElements.reserve(static_cast<std::size_t>(H.DIRElementsCount));
    std::size_t Loaded = 0;
    std::int32_t PageNo = H.DIRFirstPageNo;
    // Exactly DIRPageCount pages are followed. A chain that ends, loops or has an unreadable page
    // before that count is reported with the page number.
    for (std::int32_t I = 0; I < H.DIRPageCount; ++I) {
        TGSFSPageHeader Header;
        TGSFSPageStatus Status = psOK;
        const std::uint8_t* Page = nullptr;
        std::string Problem;
        if (PageNo == SFSNoPage) {
            Problem = "the chain of directory pages ends early";
        } else if (PageNo >= 0 && PageNo < H.TOTALPageCount && Visited[static_cast<std::size_t>(PageNo)]) {
            Problem = "the chain of directory pages loops";
        } else if (Page = PageFile.ViewPage(PageNo, DataSize, Scratch, Header, Status); !Page) {
            Problem = SFSPageProblem(PageNo, Status);
        }
        if (!Problem.empty())
            PageFile.Fail(
                Format("TDIRManager.Load - can not load page, pageNo = %d (%s)", PageNo, Problem.c_str()));
        Visited[static_cast<std::size_t>(PageNo)] = true;
        // Take limits the last page to the bytes still wanted. Example: 30 entries at 13 per page
        // are taken as 13, 13, then 4.
        const std::size_t Take = std::min<std::size_t>(DataSize, Wanted - Loaded);
        for (std::size_t Offset = 0; Offset < Take; Offset += SFSDirectoryElementSize) {
            FElements.push_back(DecodeDirectoryElement(Page + SFSPageHeaderSize + Offset));
            // Only the page key of password-protected entries lives here, and those are refused.
            FElements.back().PasswordHeader.clear();
            FElements.back().PasswordHeader.shrink_to_fit();
        }
        Loaded += Take;
        PageNo = Header.NextPageNo;
    }
    // Checks run only once every entry is loaded, because a parent may come later in the
    // directory.
    Check(PageFile);
    BuildIndexes();
}

void TGSFSDirectory::Check(TGSFSPageFile& PageFile) {
    const int Count = GetCount();
    const std::int64_t DataSize = PageFile.GetPageDataSize();
    const std::int64_t Pages = PageFile.GetHeader().TOTALPageCount;
    for (int I = 0; I < Count; ++I) {
        const TGSFSDirectoryElement& E = FElements[static_cast<std::size_t>(I)];
        if (E.IsDeleted) continue;
        if (E.NameUnterminated || !IsValidName(E.FileName))
            PageFile.Fail(
                Format("directory entry %d has an invalid name \"%s\"", I, Printable(E.FileName).c_str()));
        // -1 is the root; any other parent must index an entry.
        if (E.ParentID < -1 || E.ParentID >= Count)
            PageFile.Fail(Format("directory entry %d (\"%s\") has a parent %d outside the directory", I,
                                 E.FileName.c_str(), E.ParentID));
        if (E.ParentID >= 0) {
            const TGSFSDirectoryElement& Parent = FElements[static_cast<std::size_t>(E.ParentID)];
            // A deleted parent passes here; its children are marked as below a deleted folder and
            // kept out of the lookups.
            if (!Parent.IsDeleted && !Parent.IsFolder)
                PageFile.Fail(Format("directory entry %d (\"%s\") has a parent %d that is not a folder", I,
                                     E.FileName.c_str(), E.ParentID));
        }
        // Every data page is a page of the archive, so a larger size is damage; the bound also keeps
        // page lists and reads proportional to the file.
        if (!E.IsFolder && (E.FileSize < 0 || E.FileSize / DataSize + (E.FileSize % DataSize != 0) > Pages))
            PageFile.Fail(
                Format("directory entry %d (\"%s\") has a size of %lld bytes, which the archive cannot hold",
                       I, E.FileName.c_str(), static_cast<long long>(E.FileSize)));
    }

    // Reachability from the root, walking each parent chain once: 0 unknown, 1 on the current
    // walk, 2 reachable, 3 below a deleted folder.
    std::vector<std::uint8_t> State(static_cast<std::size_t>(Count), 0);
    std::vector<int> Depth(static_cast<std::size_t>(Count), 0);
    std::vector<int> Walk;
    // Deleted entries start as 3, so any chain that meets one stops there and takes that outcome.
    for (int I = 0; I < Count; ++I) {
        if (FElements[static_cast<std::size_t>(I)].IsDeleted) State[static_cast<std::size_t>(I)] = 3;
    }
    // Each entry walks upward until it meets the root or an entry whose outcome is known, and
    // every entry on the walk then takes that outcome. As a result, each entry is pushed onto a
    // walk at most once overall.
    for (int I = 0; I < Count; ++I) {
        Walk.clear();
        int At = I;
        std::uint8_t Outcome = 2;
        while (At != Root) {
            std::uint8_t& S = State[static_cast<std::size_t>(At)];
            if (S >= 2) {
                Outcome = S;
                break;
            }
            // Meeting an entry that is already on this walk means the parent chain leads back to
            // itself.
            if (S == 1) {
                const TGSFSDirectoryElement& E = FElements[static_cast<std::size_t>(At)];
                PageFile.Fail(
                    Format("directory entry %d (\"%s\") is its own ancestor: its parent chain loops", At,
                           E.FileName.c_str()));
            }
            S = 1;
            Walk.push_back(At);
            At = FElements[static_cast<std::size_t>(At)].ParentID;
        }
        // Depth counts levels below the root. Example: walk [5, 3] ending at the root gives entry
        // 5 depth 2 and entry 3 depth 1; ending at a reachable entry of depth 4, they get 6 and 5.
        const int Above = At == Root || Outcome != 2 ? 0 : Depth[static_cast<std::size_t>(At)];
        for (std::size_t K = 0; K < Walk.size(); ++K) {
            const auto W = static_cast<std::size_t>(Walk[K]);
            State[W] = Outcome;
            Depth[W] = Above + static_cast<int>(Walk.size() - K);
            // Only reachable chains are limited in depth; chains below a deleted folder are not.
            if (Outcome == 2 && Depth[W] > SFSMaxDepth)
                PageFile.Fail(Format("directory entry %d (\"%s\") lies deeper than %d levels", Walk[K],
                                     FElements[W].FileName.c_str(), SFSMaxDepth));
        }
    }
    FReachable.resize(static_cast<std::size_t>(Count));
    for (int I = 0; I < Count; ++I)
        FReachable[static_cast<std::size_t>(I)] = State[static_cast<std::size_t>(I)] == 2;
}

// FChildren is shifted by one so that the root, -1, has slot 0. Only reachable entries enter
// either structure, and indices are visited in increasing order, which keeps each child list in
// stored order.
void TGSFSDirectory::BuildIndexes() {
    FChildren.assign(FElements.size() + 1, {});
    FIndex.reserve(FElements.size());
    for (int I = 0; I < GetCount(); ++I) {
        if (!FReachable[static_cast<std::size_t>(I)]) continue;
        const TGSFSDirectoryElement& E = FElements[static_cast<std::size_t>(I)];
        FChildren[static_cast<std::size_t>(E.ParentID + 1)].push_back(I);
        FIndex.push_back({E.ParentID, Fold(E.FileName), I});
    }
    // Equal folded names under one parent end up adjacent, with the lowest index first, and that
    // one is what Lookup returns.
    std::sort(FIndex.begin(), FIndex.end());
}

int TGSFSDirectory::Lookup(int Parent, std::string_view Name) const {
    // Index -1 sorts before every real index, so lower_bound lands on the first entry with this
    // parent and folded name.
    const TGKey Key{Parent, Fold(Name), -1};
    const auto Found = std::lower_bound(FIndex.begin(), FIndex.end(), Key);
    if (Found == FIndex.end() || Found->Parent != Parent || Found->Folded != Key.Folded) return NotFound;
    return Found->Index;
}

int TGSFSDirectory::Find(std::string_view Path) const {
    // An empty path or a lone separator names the root. One leading separator is skipped, so "\a"
    // and "a" name the same entry.
    if (Path.empty() || (Path.size() == 1 && IsSeparator(Path[0]))) return Root;
    std::size_t Position = IsSeparator(Path[0]) ? 1 : 0;
    int Current = Root;
    for (;;) {
        std::size_t End = Position;
        while (End < Path.size() && !IsSeparator(Path[End]))
            ++End;
        const std::string_view Component = Path.substr(Position, End - Position);
        // An empty component, from a doubled or trailing separator as in "a\\b" or "a\", makes the
        // path unresolvable.
        if (Component.empty()) return NotFound;
        // ".." climbs one level, never above the root, and only from a folder. "." is looked up as
        // a name, which no indexed entry carries.
        if (Component == "..") {
            if (Current == Root || !FElements[static_cast<std::size_t>(Current)].IsFolder) return NotFound;
            Current = FElements[static_cast<std::size_t>(Current)].ParentID;
        } else {
            Current = Lookup(Current, Component);
            if (Current == NotFound) return NotFound;
        }
        if (End == Path.size()) return Current;
        Position = End + 1;
    }
}

// Collects the entries from Index up towards the root, then joins them from the top with printable
// names; Root gives an empty string.
std::string TGSFSDirectory::GetPath(int Index) const {
    std::vector<int> Chain;
    // Loops were refused when loading; the bound only guards against a future change of that.
    for (int At = Index; At != Root && Chain.size() <= FElements.size();
         At = FElements[static_cast<std::size_t>(At)].ParentID)
        Chain.push_back(At);
    std::string Path;
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        if (!Path.empty()) Path += '\\';
        Path += Printable(FElements[static_cast<std::size_t>(*It)].FileName);
    }
    return Path;
}
