// Writing whole archives. Layout: page 0 the header; in every region of pages that one free-space
// page maps, its first page is that page and its second the allocation-map page for the same
// extents; then the directory pages; then each file's page-map pages followed by its data pages,
// in directory order. The page space ends on a whole extent.
#include "UGSFS.h"
#include "UGUtils.h"

#include "UGSFSBlockStream.h"
#include "UGSFSDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

// One archive entry, folder or file, kept in the order added; Parent is the index in FEntries of
// the containing folder, or -1 at the top level. A parent is always added before its children, so
// each Parent is smaller than the entry's own index.
struct TGSFSWriter::TGEntry {
    std::string Name;
    int Parent = -1;
    bool IsFolder = false;
    std::string Stored; // the bytes the archive keeps: raw content or a block stream
    std::int32_t Time = 0;
    std::uint32_t Attributes = 0;
};

namespace {

// The role a planned page plays when Save writes it; pkFree is the default, so any page no
// allocation claimed, such as padding up to a whole extent, is written as an empty free page.
enum TGPageKind : std::uint8_t { pkFree, pkFreeSpaceMap, pkAllocationMap, pkDirectory, pkPageMap, pkData };

// What one page of the archive holds: Owner is the region, directory page or entry; Sequence the
// page's position within what the owner spreads over pages.
struct TGPagePlan {
    TGPageKind Kind = pkFree;
    std::int32_t Owner = 0;
    std::int32_t Sequence = 0;
};

} // namespace

// Validates the options once so Save can rely on them; each failure throws ESFSError naming the
// writer.
TGSFSWriter::TGSFSWriter(TGSFSWriteOptions Options) : FOptions(Options) {
    const std::string Name = "archive writer";
    if (FOptions.PageSize < static_cast<std::uint32_t>(SFSMinimalPageSize))
        throw ESFSError(
            Name, Format("TPageFileManager.Create - page size should be >= %dbytes .", SFSMinimalPageSize));
    // Page check values are XORs of 32-bit words, which only whole words make unambiguous; the
    // upper bound keeps page buffers reasonable.
    if (FOptions.PageSize % 4 != 0 || FOptions.PageSize > 16 * 1024 * 1024)
        throw ESFSError(Name, Format("a page size of %u bytes is not supported (multiples of 4 up to 16 MiB)",
                                     FOptions.PageSize));
    if (FOptions.ExtentPageCount < 1)
        throw ESFSError(Name, "TPageFileManager.Create - extent page count should be >= 1 Page.");
    // A free-space page must map at least one extent.
    const std::uint32_t Bits = (FOptions.PageSize - static_cast<std::uint32_t>(SFSPageHeaderSize)) * 8;
    // Since ExtentPageCount is at most Bits, Save's extents per region rounds down to at least one
    // extent, so a region is never empty and Save's modulo by region size never divides by zero.
    if (FOptions.ExtentPageCount > Bits)
        throw ESFSError(Name, Format("an extent of %u pages is more than one free-space page maps (%u)",
                                     FOptions.ExtentPageCount, Bits));
    // A null level info means the level is unknown; PPMd levels are known but refused, and the
    // message names the level either way.
    const TGSFSLevelInfo* Info = SFSLevelInfo(FOptions.CompressionLevel);
    if (!Info || Info->Algorithm == saPPMd)
        throw ESFSError(Name, Format("compression level %s cannot be written%s",
                                     Info ? Info->Name : std::to_string(FOptions.CompressionLevel).c_str(),
                                     Info ? ": PPMd is not supported" : ""));
}

TGSFSWriter::~TGSFSWriter() = default;

// Splits a path on either slash into validated names, after dropping one leading separator; an
// empty path or a lone separator yields no names. Each name is checked as it is found, and more
// than SFSMaxDepth names throws.
std::vector<std::string> TGSFSWriter::SplitPath(std::string_view Path) {
    std::vector<std::string> Names;
    if (!Path.empty() && (Path[0] == '\\' || Path[0] == '/')) Path.remove_prefix(1);
    if (Path.empty()) return Names;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = Path.find_first_of("\\/", Start);
        // Without a further separator the rest of the path is the last name; npos as the length
        // takes everything after Start.
        const std::string_view Name = Path.substr(Start, End == std::string_view::npos ? End : End - Start);
        if (!TGSFSDirectory::IsValidName(Name))
            throw ESFSError(std::string(Path),
                            Format("\"%s\" cannot be the name of an archive entry (1 to %zu bytes, "
                                   "no control characters, not \".\" or \"..\")",
                                   TGSFSDirectory::Printable(Name).c_str(), SFSMaxNameLength));
        Names.emplace_back(Name);
        if (Names.size() > static_cast<std::size_t>(SFSMaxDepth))
            throw ESFSError(std::string(Path), Format("lies deeper than %d levels", SFSMaxDepth));
        if (End == std::string_view::npos) break;
        Start = End + 1;
    }
    return Names;
}

// Walks the first Count names down from the top level, reusing folders already present and
// creating the missing ones; names match case-insensitively through the (parent, lower-case name)
// key of FNames. Returns the index of the deepest folder, or -1 when Count is 0.
int TGSFSWriter::AddFolders(const std::vector<std::string>& Names, std::size_t Count, std::string_view Path) {
    int Folder = -1;
    for (std::size_t I = 0; I < Count; ++I) {
        const auto Found = FNames.find({Folder, LowerAscii(Names[I])});
        if (Found != FNames.end()) {
            const TGEntry& Existing = FEntries[static_cast<std::size_t>(Found->second)];
            // A file in the middle of the path throws; the walk meets it only while every earlier
            // name already exists, so nothing has been created by then.
            if (!Existing.IsFolder)
                throw ESFSError(std::string(Path),
                                Format("\"%s\" is a file in the archive, not a folder", Names[I].c_str()));
            Folder = Found->second;
            continue;
        }
        TGEntry Entry;
        Entry.Name = Names[I];
        Entry.Parent = Folder;
        Entry.IsFolder = true;
        Entry.Attributes = sfaDirectory;
        const int Index = static_cast<int>(FEntries.size());
        FEntries.push_back(std::move(Entry));
        // FNames maps each (parent, lower-case name) to the entry's index, which is why "Docs" and
        // "docs" under one folder are one folder.
        FNames[{Folder, LowerAscii(Names[I])}] = Index;
        Folder = Index;
    }
    return Folder;
}

// Adding a folder that already exists changes nothing, and an empty path adds nothing.
void TGSFSWriter::AddFolder(std::string_view Path) {
    const std::vector<std::string> Names = SplitPath(Path);
    AddFolders(Names, Names.size(), Path);
}

// Validates the path, refuses a name already taken under the same folder, encodes the content, and
// only then creates the missing folders and appends the file entry.
void TGSFSWriter::AddFile(std::string_view Path, std::string Bytes, std::int32_t Time,
                          std::uint32_t Attributes) {
    const std::vector<std::string> Names = SplitPath(Path);
    if (Names.empty()) throw ESFSError(std::string(Path), "a file needs a name");
    // Checked before the folders are added, so that a refused file leaves nothing behind.
    int Parent = -1;
    // Follows the existing folders along the path; -2 marks that one is missing, in which case the
    // file cannot already exist and the duplicate check is skipped.
    for (std::size_t I = 0; I + 1 < Names.size() && Parent != -2; ++I) {
        const auto Found = FNames.find({Parent, LowerAscii(Names[I])});
        Parent = Found == FNames.end() ? -2 : Found->second;
    }
    if (Parent != -2) {
        const auto Found = FNames.find({Parent, LowerAscii(Names.back())});
        if (Found != FNames.end()) {
            const std::string& Existing = FEntries[static_cast<std::size_t>(Found->second)].Name;
            throw ESFSError(std::string(Path),
                            Existing == Names.back()
                                ? std::string("is already in the archive")
                                : Format("differs only in case from \"%s\", which is already in "
                                         "the archive",
                                         Existing.c_str()));
        }
    }
    TGEntry Entry;
    Entry.Name = Names.back();
    Entry.Time = Time;
    // A file never carries the directory attribute, whatever the caller passes.
    Entry.Attributes = Attributes & ~static_cast<std::uint32_t>(sfaDirectory);
    // Content views Bytes, so every use of it comes before Bytes may be moved into Stored.
    const std::string_view Content = Bytes;
    if (Content.empty()) {
        // Nothing to compress: an empty file has no pages at all.
    } else if (FOptions.CompressionLevel != sfsNone) {
        // With compression the archive keeps the encoded block stream, and its length becomes the
        // stored file size.
        Entry.Stored = SFSEncodeStream(Content, FOptions.CompressionLevel);
    } else if (Content.size() >= SFSStreamHeaderSize && Content.substr(0, 4) == SFSStreamSignature) {
        // Raw content that looks like a block stream would be read as one; a stream of stored
        // blocks keeps it intact.
        Entry.Stored = SFSEncodeStream(Content, sfsNone);
    } else {
        Entry.Stored = std::move(Bytes);
    }
    // Folders are created only after every check and the encoding have passed, so an exception
    // above leaves the entry tables untouched.
    Entry.Parent = AddFolders(Names, Names.size() - 1, Path);
    const int Index = static_cast<int>(FEntries.size());
    // The index is taken before push_back, so it is the position the entry lands in.
    FNames[{Entry.Parent, LowerAscii(Entry.Name)}] = Index;
    FEntries.push_back(std::move(Entry));
}

// Plans every page before writing any: allocates page numbers, records what each page holds,
// builds the directory, then streams the part header, the header page and pages 1 to Total-1 in
// order.
void TGSFSWriter::Save(TGStream& Stream) const {
    const std::int64_t PageSize = FOptions.PageSize;
    const std::int64_t EPC = FOptions.ExtentPageCount;
    const std::int64_t DataSize = PageSize - static_cast<std::int64_t>(SFSPageHeaderSize);
    // Page-map pages hold 4-byte page numbers, so one map page lists PerMap data pages.
    const std::int64_t PerMap = DataSize / 4;
    const std::int64_t PerDirPage = DataSize / static_cast<std::int64_t>(SFSDirectoryElementSize);
    const std::int64_t Bits = DataSize * 8;
    // A region is what one free-space page maps, rounded down to whole multiples of EPC; for
    // example Bits 1000 and EPC 3 give 999 extents and 2997 pages a region.
    const std::int64_t ExtentsPerRegion = Bits - Bits % EPC;
    const std::int64_t RegionPages = ExtentsPerRegion * EPC;

    // Allocation, page by page, around the map pages that start each region.
    std::int64_t Next = 1;
    // Pages are handed out in increasing order, skipping the first two of each region, which the
    // two map pages take; with 2997-page regions, the first call skips pages 1 and 2 and returns
    // 3, and page 2998 starts the next region.
    const auto Allocate = [&] {
        while ((Next - 1) % RegionPages < 2)
            ++Next;
        return Next++;
    };
    const auto EntryCount = static_cast<std::int64_t>(FEntries.size());
    // At least one directory page exists even with no entries, because the header records
    // DirPages[0].
    const std::int64_t DirPageCount = std::max<std::int64_t>(1, (EntryCount + PerDirPage - 1) / PerDirPage);
    std::vector<std::int64_t> DirPages;
    for (std::int64_t I = 0; I < DirPageCount; ++I)
        DirPages.push_back(Allocate());
    std::vector<std::vector<std::int64_t>> MapPages(FEntries.size()), DataPages(FEntries.size());
    for (std::size_t I = 0; I < FEntries.size(); ++I) {
        const auto Size = static_cast<std::int64_t>(FEntries[I].Stored.size());
        // Data pages needed for the stored bytes, rounded up; an empty file needs none, so it gets
        // neither map nor data pages.
        const std::int64_t Count = (Size + DataSize - 1) / DataSize;
        for (std::int64_t M = 0; M < (Count + PerMap - 1) / PerMap; ++M)
            MapPages[I].push_back(Allocate());
        for (std::int64_t C = 0; C < Count; ++C)
            DataPages[I].push_back(Allocate());
    }
    // Next is one past the last page handed out; rounding up to whole extents, e.g. EPC 4 and Next
    // 10 give Total 13, pages 0 to 12.
    const std::int64_t Total = 1 + (Next - 1 + EPC - 1) / EPC * EPC;
    // Page numbers are written as 32-bit values, so a larger plan cannot be expressed.
    if (Total > INT32_MAX) throw Error("the archive needs more pages than its page numbers can count");
    const std::int64_t Regions = (Total - 1 + RegionPages - 1) / RegionPages;
    // Total-1 is a multiple of EPC by construction, so this count is exact.
    const std::int64_t ExtentCount = (Total - 1) / EPC;

    std::vector<TGPagePlan> Plan(static_cast<std::size_t>(Total));
    for (std::int64_t R = 0; R < Regions; ++R) {
        Plan[static_cast<std::size_t>(1 + R * RegionPages)] = {pkFreeSpaceMap, static_cast<std::int32_t>(R),
                                                               0};
        Plan[static_cast<std::size_t>(2 + R * RegionPages)] = {pkAllocationMap, static_cast<std::int32_t>(R),
                                                               0};
    }
    for (std::size_t I = 0; I < DirPages.size(); ++I)
        Plan[static_cast<std::size_t>(DirPages[I])] = {pkDirectory, static_cast<std::int32_t>(I), 0};
    for (std::size_t E = 0; E < FEntries.size(); ++E) {
        for (std::size_t I = 0; I < MapPages[E].size(); ++I)
            Plan[static_cast<std::size_t>(MapPages[E][I])] = {pkPageMap, static_cast<std::int32_t>(E),
                                                              static_cast<std::int32_t>(I)};
        for (std::size_t I = 0; I < DataPages[E].size(); ++I)
            Plan[static_cast<std::size_t>(DataPages[E][I])] = {pkData, static_cast<std::int32_t>(E),
                                                               static_cast<std::int32_t>(I)};
    }

    // Sized for full directory pages, so slots past the last entry stay zeroed.
    std::vector<std::uint8_t> Directory(static_cast<std::size_t>(DirPageCount * PerDirPage) *
                                        SFSDirectoryElementSize);
    for (std::size_t I = 0; I < FEntries.size(); ++I) {
        const TGEntry& Entry = FEntries[I];
        TGSFSDirectoryElement Element;
        // Files with no pages, and folders, point nowhere; otherwise the chain starts at the first
        // map page.
        Element.FirstMapPageNo = MapPages[I].empty() ? SFSNoPage : static_cast<std::int32_t>(MapPages[I][0]);
        Element.FileSize = static_cast<std::int64_t>(Entry.Stored.size());
        Element.CreationTime = Element.LastModifiedTime = Element.LastAccessTime =
            SFSDosToFileTime(Entry.Time);
        Element.Attributes = Entry.Attributes;
        Element.ParentID = Entry.Parent;
        Element.IsFolder = Entry.IsFolder ? 1 : 0;
        Element.FileName = Entry.Name;
        EncodeDirectoryElement(Element, Directory.data() + I * SFSDirectoryElementSize);
    }

    TGSFSPartHeader Part;
    // The partition is never recorded smaller than SFSDefaultPartitionSize.
    Part.PartitionSize = std::max<std::int64_t>(
        SFSDefaultPartitionSize, static_cast<std::int64_t>(SFSPartHeaderSize) + Total * PageSize);
    std::vector<std::uint8_t> Page(static_cast<std::size_t>(PageSize));
    EncodePartHeader(Part, Page.data());
    // Only the part header's own bytes go out before the full-size header page.
    Stream.WriteBuffer(Page.data(), SFSPartHeaderSize);

    TGSFSArchiveHeader Header;
    Header.PageSize = static_cast<std::int32_t>(PageSize);
    Header.ExtentPageCount = static_cast<std::int32_t>(EPC);
    Header.HDRPageCount = 1;
    Header.GAMPageCount = static_cast<std::int32_t>(Regions);
    Header.PFSPageCount = static_cast<std::int32_t>(Regions);
    Header.DIRPageCount = static_cast<std::int32_t>(DirPageCount);
    Header.DIRFirstPageNo = static_cast<std::int32_t>(DirPages[0]);
    Header.DIRElementsCount = static_cast<std::int32_t>(EntryCount);
    Header.TOTALPageCount = static_cast<std::int32_t>(Total);
    Header.CompressionLevel = static_cast<std::uint8_t>(FOptions.CompressionLevel);
    // The buffer is cleared again because it still holds the encoded part header.
    std::fill(Page.begin(), Page.end(), 0);
    EncodeArchiveHeader(Header, Page.data());
    Stream.WriteBuffer(Page.data(), Page.size());

    std::uint8_t* const Data = Page.data() + SFSPageHeaderSize;
    const auto DataBytes = static_cast<std::size_t>(DataSize);
    for (std::int64_t PageNo = 1; PageNo < Total; ++PageNo) {
        const TGPagePlan& P = Plan[static_cast<std::size_t>(PageNo)];
        const auto Owner = static_cast<std::size_t>(P.Owner);
        const auto Sequence = static_cast<std::size_t>(P.Sequence);
        std::fill(Page.begin(), Page.end(), 0);
        TGSFSPageHeader PageHeader;
        // By default the check covers the whole data area; directory pages narrow it to their
        // element bytes.
        std::size_t Checked = DataBytes;
        switch (P.Kind) {
        case pkFree:
            break;
        case pkFreeSpaceMap:
        case pkAllocationMap: {
            // One bit an extent, lowest bit first: set in the free-space map when the extent still
            // has a free page, in the allocation map when any of its pages is in use.
            PageHeader.PageType = P.Kind == pkFreeSpaceMap ? ptFreeSpaceMap : ptAllocationMap;
            const std::int64_t First = static_cast<std::int64_t>(Owner) * ExtentsPerRegion;
            for (std::int64_t Extent = First; Extent < std::min(First + ExtentsPerRegion, ExtentCount);
                 ++Extent) {
                const std::int64_t FirstPage = 1 + Extent * EPC;
                // Pages below Next are in use and those from Next on are free, so with EPC 4 and
                // Next 10 extent 2 (pages 9 to 12) gets both bits, while extent 0 (pages 1 to 4)
                // gets only the allocation bit.
                const bool Bit = P.Kind == pkFreeSpaceMap ? FirstPage + EPC - 1 >= Next : FirstPage < Next;
                if (Bit)
                    Data[(Extent - First) / 8] |= static_cast<std::uint8_t>(1u << ((Extent - First) % 8));
            }
            break;
        }
        case pkDirectory: {
            PageHeader.PageType = ptDirectory;
            // Directory pages form a chain in allocation order; the last one ends it with
            // SFSNoPage.
            PageHeader.NextPageNo =
                Owner + 1 < DirPages.size() ? static_cast<std::int32_t>(DirPages[Owner + 1]) : SFSNoPage;
            Checked = static_cast<std::size_t>(PerDirPage) * SFSDirectoryElementSize;
            // Directory page Owner carries elements Owner*PerDirPage onward, copied from the
            // prebuilt buffer.
            std::memcpy(Data, Directory.data() + Owner * Checked, Checked);
            break;
        }
        case pkPageMap: {
            PageHeader.PageType = ptPageMap;
            const auto& Maps = MapPages[Owner];
            PageHeader.NextPageNo =
                Sequence + 1 < Maps.size() ? static_cast<std::int32_t>(Maps[Sequence + 1]) : SFSNoPage;
            const auto& Pages = DataPages[Owner];
            // Map page Sequence lists data pages Sequence*PerMap onward as little-endian numbers;
            // slots past the file's last data page get SFSNoPage.
            for (std::size_t I = 0; I < static_cast<std::size_t>(PerMap); ++I) {
                const std::size_t Index = Sequence * static_cast<std::size_t>(PerMap) + I;
                PutLE32(Data + 4 * I, Index < Pages.size() ? static_cast<std::uint32_t>(Pages[Index])
                                                           : static_cast<std::uint32_t>(SFSNoPage));
            }
            break;
        }
        case pkData: {
            PageHeader.PageType = ptData;
            const auto& Pages = DataPages[Owner];
            PageHeader.NextPageNo =
                Sequence + 1 < Pages.size() ? static_cast<std::int32_t>(Pages[Sequence + 1]) : SFSNoPage;
            const std::string& Stored = FEntries[Owner].Stored;
            // Start is always below the stored size, since the page count was rounded up from it;
            // the last page copies only the remainder and keeps zero padding.
            const std::size_t Start = Sequence * DataBytes;
            std::memcpy(Data, Stored.data() + Start, std::min(DataBytes, Stored.size() - Start));
            break;
        }
        }
        PageHeader.CrcType = ctXor;
        // The check is taken over the data area after it is filled and before the header is
        // encoded.
        PageHeader.CRC = SFSXorCheck(Data, Checked);
        EncodePageHeader(PageHeader, Page.data());
        Stream.WriteBuffer(Page.data(), Page.size());
    }
}

// Builds the whole archive in a memory stream and hands back its bytes.
std::string TGSFSWriter::SaveToString() const {
    TGMemoryStream Stream;
    Save(Stream);
    return Stream.TakeData();
}

void TGSFSWriter::SaveToFile(const std::string& FileName) const {
    // Save fills whatever stream WriteFileAtomic supplies for the file.
    WriteFileAtomic(FileName, [this](TGStream& Stream) { Save(Stream); });
}
