/*
 * Finds an archive inside its first part file, possibly after a stub, and joins the chain of part
 * files into one logical byte space. It then checks the archive header against that space and
 * reads pages with their check values. The constructor runs FindStub, then OpenParts, then
 * LoadHeader: OpenParts needs the stub offset, and LoadHeader reads through the finished part
 * list. ReadLogical maps a logical offset to the part whose LogicalStart..LogicalEnd range holds
 * it, and ReadPage, ViewPage and ReadPages build on it. Problems while opening are raised through
 * Fail, while page reads answer a TGSFSPageStatus.
 */
#include "UGSFSPageFile.h"

#include "UGSFS.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// More parts than any volume split needs; a chain longer than this is damage, and the bound keeps
// a crafted chain from exhausting file handles.
constexpr std::size_t MaxPartCount = 1024;

std::string CorruptedHeader(const std::string& Name) {
    return Format("File %s has corrupted header.", Name.c_str());
}

// Raised by LoadHeader when the archive header cannot be read whole, lacks its signature, or its
// check value does not match.
const char* const HeaderCorrupted = "TSingleFileSystem.LoadHeader - Invalid SFS file, header is corrupted.";

// Reads up to Count bytes at Position; short only at the end of the stream.
std::size_t ReadAt(TGStream& Stream, std::int64_t Position, std::uint8_t* Buffer, std::size_t Count) {
    // Stream.Read may answer fewer bytes than asked, so the loop keeps reading until Count is
    // reached or a read answers 0.
    Stream.SetPosition(Position);
    std::size_t Done = 0;
    while (Done < Count) {
        const std::size_t Got = Stream.Read(Buffer + Done, Count - Done);
        if (Got == 0) break;
        Done += Got;
    }
    return Done;
}

// A next-part name taken from a part header is only passed to the opener as a bare name: it cannot
// be empty, "." or "..", or contain a forward or back slash.
bool IsPartName(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." && Name.find_first_of("/\\") == std::string::npos;
}

} // namespace

std::string SFSPageProblem(std::int32_t PageNo, TGSFSPageStatus Status) {
    // A status value outside the listed cases keeps "unreadable", and its number still appears in
    // the message.
    const char* What = "unreadable";
    switch (Status) {
    case psOK:
        What = "no problem";
        break;
    case psOutOfRange:
        What = "not a page of the archive";
        break;
    case psShortHeader:
        What = "the file ends inside its header";
        break;
    case psShortData:
        What = "the file ends inside its data";
        break;
    case psCheckMismatch:
        What = "check value mismatch";
        break;
    case psEncrypted:
        What = "encrypted, and archives are read without a password";
        break;
    }
    return Format("page %d: %s (error %d)", PageNo, What, static_cast<int>(Status));
}

TGSFSPageFile::TGSFSPageFile(std::unique_ptr<TGStream> First, const std::string& FileName,
                             TGPartOpener OpenPart)
    : FFileName(FileName) {
    // FindStub must come first: OpenParts reads the first part header at FStubSize.
    FStubSize = FindStub(*First);
    OpenParts(std::move(First), OpenPart);
    LoadHeader();
}

TGSFSPageFile::~TGSFSPageFile() = default;

void TGSFSPageFile::Fail(const std::string& Problem) const {
    throw ESFSError(FFileName, Problem);
}

// Scans fixed windows for a part signature that is followed, SFSPartHeaderSize bytes later, by the
// archive signature, and answers the signature's file offset. Window k starts at k *
// SFSStubScanWindow and reads Overlap more bytes. A match is accepted only below Limit, so a match
// inside the overlap is left for the next window.
std::int64_t TGSFSPageFile::FindStub(TGStream& Stream) {
    const std::int64_t Size = Stream.GetSize();
    // A file smaller than the smallest archive cannot hold one.
    if (Size < static_cast<std::int64_t>(SFSMinimalArchiveSize)) Fail(CorruptedHeader(FFileName));
    // Windows overlap by a candidate's length less one, so that a candidate crossing a window's
    // end is still seen whole in the window where it starts.
    constexpr std::size_t Overlap = SFSMinimalArchiveSize - 1;
    std::vector<std::uint8_t> Window(SFSStubScanWindow + Overlap);
    for (std::int64_t Start = 0; Start < Size; Start += static_cast<std::int64_t>(SFSStubScanWindow)) {
        const std::size_t Got = ReadAt(Stream, Start, Window.data(), Window.size());
        const std::string_view Text(reinterpret_cast<const char*>(Window.data()), Got);
        const std::size_t Limit = std::min(Got, SFSStubScanWindow);
        for (std::size_t At = Text.find("AAMV"); At != std::string_view::npos && At < Limit;
             At = Text.find("AAMV", At + 1)) {
            // Later matches lie further on, so if this one cannot fit in the bytes read, none of
            // the rest can.
            if (At + SFSMinimalArchiveSize > Got) break; // nothing further can fit either
            if (Text.substr(At, 8) == SFSPartSignature &&
                Text.substr(At + SFSPartHeaderSize, 8) == SFSArchiveSignature)
                return Start + static_cast<std::int64_t>(At);
        }
        // A short read means the end of the file was reached.
        if (Got < Window.size()) break;
    }
    Fail(CorruptedHeader(FFileName));
}

void TGSFSPageFile::OpenParts(std::unique_ptr<TGStream> First, const TGPartOpener& OpenPart) {
    std::uint8_t Bytes[SFSPartHeaderSize];
    // The name field must contain a NUL within SFSPartNameSize, so the next-part name ends inside
    // the header.
    if (ReadAt(*First, FStubSize, Bytes, sizeof Bytes) != sizeof Bytes ||
        std::memchr(Bytes + 16, 0, SFSPartNameSize) == nullptr)
        Fail(CorruptedHeader(FFileName));
    TGSFSPartHeader Header = DecodePartHeader(Bytes);
    FPartitionSize = Header.PartitionSize;
    // Each part holds PartitionSize - 280 logical bytes, the first one less its stub; the archive
    // header must lie in the first part, where it was found.
    if (FPartitionSize < SFSMinimalPartSize ||
        FPartitionSize - static_cast<std::int64_t>(SFSPartHeaderSize) <= FStubSize)
        Fail(CorruptedHeader(FFileName));
    // With capacity C and stub S, part 0 holds logical bytes [0, C - S) from physical S +
    // SFSPartHeaderSize, and part i holds [i*C - S, (i+1)*C - S) from physical SFSPartHeaderSize.
    // For example, C = 1000 and S = 100 give [0, 900) and [900, 1900).
    const std::int64_t Capacity = FPartitionSize - static_cast<std::int64_t>(SFSPartHeaderSize);

    std::set<std::string> Seen;
    const std::size_t Slash = FFileName.find_last_of('/');
    // The first file's base name is seeded, so a chain that names it again is rejected as a loop.
    Seen.insert(Slash == std::string::npos ? FFileName : FFileName.substr(Slash + 1));
    std::string PartName = FFileName;
    std::unique_ptr<TGStream> Stream = std::move(First);
    // Overflow in i*C - S fails the part, and an overflowing end saturates at INT64_MAX.
    for (std::int64_t Index = 0;; ++Index) {
        TGPart Part;
        if (Index == 0) {
            Part.LogicalStart = 0;
            Part.Physical = FStubSize + static_cast<std::int64_t>(SFSPartHeaderSize);
        } else if (__builtin_mul_overflow(Index, Capacity, &Part.LogicalStart) ||
                   __builtin_sub_overflow(Part.LogicalStart, FStubSize, &Part.LogicalStart)) {
            Fail(CorruptedHeader(PartName));
        } else {
            Part.Physical = static_cast<std::int64_t>(SFSPartHeaderSize);
        }
        if (__builtin_add_overflow(Part.LogicalStart, Capacity - (Index == 0 ? FStubSize : 0),
                                   &Part.LogicalEnd))
            Part.LogicalEnd = INT64_MAX;
        // Held is negative when the file is shorter than its header; the clamp then counts 0
        // bytes. FLogicalSize is rewritten for each part, so after the loop it reflects the last
        // part.
        const std::int64_t Held = Stream->GetSize() - Part.Physical;
        FLogicalSize =
            Part.LogicalStart + std::clamp<std::int64_t>(Held, 0, Part.LogicalEnd - Part.LogicalStart);
        // Only streams that also implement TGSFSMappedStream give ViewPage bytes to look at in
        // place.
        if (const auto* Mapped = dynamic_cast<const TGSFSMappedStream*>(Stream.get()))
            Part.Mapped = Mapped->GetMappedBytes();
        Part.Stream = std::move(Stream);
        FParts.push_back(std::move(Part));

        if (Header.NextFileName.empty()) break;
        const std::string Next = Header.NextFileName;
        // The chain fails on a bad name, a repeated name, more than MaxPartCount parts, or no
        // opener to follow it.
        if (!IsPartName(Next) || !Seen.insert(Next).second || FParts.size() >= MaxPartCount || !OpenPart)
            Fail(CorruptedHeader(PartName));
        Stream = OpenPart(Next);
        if (!Stream) Fail(Format("File '%s' not found", Next.c_str()));
        PartName = Next;
        // Later parts have no stub: their header starts at offset 0 and must begin with the part
        // signature.
        if (ReadAt(*Stream, 0, Bytes, sizeof Bytes) != sizeof Bytes ||
            std::memcmp(Bytes, SFSPartSignature.data(), 8) != 0 ||
            std::memchr(Bytes + 16, 0, SFSPartNameSize) == nullptr)
            Fail(CorruptedHeader(PartName));
        Header = DecodePartHeader(Bytes);
    }
}

void TGSFSPageFile::LoadHeader() {
    std::uint8_t Bytes[SFSArchiveHeaderSize];
    if (ReadLogical(0, Bytes, sizeof Bytes) != sizeof Bytes ||
        std::memcmp(Bytes, SFSArchiveSignature.data(), 8) != 0 ||
        GetLE32(Bytes + 8) != SFSArchiveHeaderCheck(Bytes))
        Fail(HeaderCorrupted);
    FHeader = DecodeArchiveHeader(Bytes);
    const TGSFSArchiveHeader& H = FHeader;
    // Any encryption method is refused, since no password is taken.
    if (H.EncMethod != 0)
        Fail(Format("TSingleFileSystem.Create - invalid password specified, file name = \"%s\"",
                    FFileName.c_str()));
    if (H.PageSize < SFSMinimalPageSize)
        Fail(Format("TPageFileManager.Create - page size should be >= %dbytes .", SFSMinimalPageSize));
    if (H.ExtentPageCount < 1) Fail("TPageFileManager.Create - extent page count should be >= 1 Page.");
    if (H.HDRPageCount < 1 || H.TOTALPageCount < H.HDRPageCount)
        Fail(Format("%s (page counts: %d in all, %d for the header)", HeaderCorrupted, H.TOTALPageCount,
                    H.HDRPageCount));
    // Pages are appended whole, so the page space must be in the file; checking it here bounds
    // every count and size derived from the header by the file's real size.
    const std::int64_t SpaceSize = static_cast<std::int64_t>(H.TOTALPageCount) * H.PageSize;
    if (SpaceSize > FLogicalSize)
        Fail(Format(
            "the archive is truncated: its header counts %d pages of %d bytes, the file holds %lld bytes "
            "of pages",
            H.TOTALPageCount, H.PageSize, static_cast<long long>(FLogicalSize)));
    // PerDirPage is the number of directory elements that fit one page's data. The entry count may
    // not exceed what the directory pages can hold.
    const std::int64_t PerDirPage = GetPageDataSize() / SFSDirectoryElementSize;
    if (H.DIRPageCount < 0 || H.DIRPageCount > H.TOTALPageCount - H.HDRPageCount || H.DIRElementsCount < 0 ||
        H.DIRElementsCount > H.DIRPageCount * PerDirPage)
        Fail(Format("%s (%d directory entries in %d directory pages)", HeaderCorrupted, H.DIRElementsCount,
                    H.DIRPageCount));

    const std::int64_t ExtentCount = (H.TOTALPageCount - H.HDRPageCount) / H.ExtentPageCount;
    const std::int64_t BitsPerPage = static_cast<std::int64_t>(GetPageDataSize()) * 8;
    // Rounds the bit count down to a multiple of ExtentPageCount. For example, 4000 data bytes
    // give 32000 bits, and with ExtentPageCount 3 that becomes 31998.
    const std::int64_t ExtentsPerPFSPage = BitsPerPage - BitsPerPage % H.ExtentPageCount;
    if (H.PFSPageCount * ExtentsPerPFSPage < ExtentCount)
        Fail("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
    if (H.GAMPageCount * BitsPerPage < ExtentCount)
        Fail("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
}

// Each piece is cut at its part's LogicalEnd, so a read crossing parts continues in the next part.
// A logical offset that no part holds, or a short physical read, ends the read with fewer bytes.
std::size_t TGSFSPageFile::ReadLogical(std::int64_t Offset, std::uint8_t* Buffer, std::size_t Count) {
    std::size_t Done = 0;
    while (Done < Count) {
        const std::int64_t At = Offset + static_cast<std::int64_t>(Done);
        const auto Part = std::find_if(FParts.begin(), FParts.end(), [At](const TGPart& P) {
            return At >= P.LogicalStart && At < P.LogicalEnd;
        });
        if (Part == FParts.end()) break;
        const std::size_t Piece = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(Count - Done), Part->LogicalEnd - At));
        const std::size_t Got =
            ReadAt(*Part->Stream, Part->Physical + (At - Part->LogicalStart), Buffer + Done, Piece);
        Done += Got;
        if (Got < Piece) break;
    }
    return Done;
}

TGSFSPageStatus TGSFSPageFile::ReadPage(std::int32_t PageNo, std::uint32_t DataSize, std::uint8_t* Page,
                                        TGSFSPageHeader& Header) {
    // Header pages, pages past TOTALPageCount and DataSize beyond one page's data are refused
    // before any read.
    if (PageNo < FHeader.HDRPageCount || PageNo >= FHeader.TOTALPageCount || DataSize > GetPageDataSize())
        return psOutOfRange;
    const std::size_t Wanted = SFSPageHeaderSize + DataSize;
    const std::size_t Got = ReadLogical(static_cast<std::int64_t>(PageNo) * FHeader.PageSize, Page, Wanted);
    // A missing header is told apart from missing data, and Header is decoded only when the header
    // bytes were read.
    if (Got < SFSPageHeaderSize) return psShortHeader;
    Header = DecodePageHeader(Page);
    if (Got < Wanted) return psShortData;
    return CheckPage(Page, DataSize, Header);
}

const std::uint8_t* TGSFSPageFile::ViewPage(std::int32_t PageNo, std::uint32_t DataSize,
                                            std::vector<std::uint8_t>& Scratch, TGSFSPageHeader& Header,
                                            TGSFSPageStatus& Status) {
    if (PageNo < FHeader.HDRPageCount || PageNo >= FHeader.TOTALPageCount || DataSize > GetPageDataSize()) {
        Status = psOutOfRange;
        return nullptr;
    }
    const std::int64_t Offset = static_cast<std::int64_t>(PageNo) * FHeader.PageSize;
    const std::int64_t Wanted = static_cast<std::int64_t>(SFSPageHeaderSize + DataSize);
    // A part with nothing mapped has an empty Mapped, so every page in it falls through to the
    // read below.
    for (const TGPart& Part : FParts) {
        if (Offset < Part.LogicalStart || Offset >= Part.LogicalEnd) continue;
        // If the page's header and data do not lie wholly inside this part and inside its mapped
        // bytes, the loop breaks to the copying read.
        const std::int64_t At = Part.Physical + (Offset - Part.LogicalStart);
        // A page that crosses into the next part, or lies beyond what was mapped, is read.
        if (Offset + Wanted > Part.LogicalEnd || At + Wanted > static_cast<std::int64_t>(Part.Mapped.size()))
            break;
        const std::uint8_t* Page = Part.Mapped.data() + At;
        Status = CheckPage(Page, DataSize, Header);
        return Status == psOK ? Page : nullptr;
    }
    // Scratch is sized to hold the header and DataSize data bytes that ReadPage reads.
    Scratch.resize(static_cast<std::size_t>(Wanted));
    Status = ReadPage(PageNo, DataSize, Scratch.data(), Header);
    return Status == psOK ? Scratch.data() : nullptr;
}

TGSFSPageStatus TGSFSPageFile::CheckPage(const std::uint8_t* Page, std::uint32_t DataSize,
                                         TGSFSPageHeader& Header) {
    Header = DecodePageHeader(Page);
    const std::uint8_t* Data = Page + SFSPageHeaderSize;
    // A CRC16 value is compared with the low 16 bits of the stored check value. Other CrcType
    // values are not checked here.
    if (Header.CrcType == ctXor && SFSXorCheck(Data, DataSize) != Header.CRC) return psCheckMismatch;
    if (Header.CrcType == ctCrc16 && SFSCrc16(Data, DataSize) != (Header.CRC & 0xFFFF))
        return psCheckMismatch;
    // The check value is tested first, so a damaged encrypted page reports a mismatch rather than
    // psEncrypted.
    if (Header.EncType != 0) return psEncrypted;
    return psOK;
}

TGSFSPageStatus TGSFSPageFile::ReadPages(std::int32_t FirstPageNo, std::size_t Count, std::uint8_t* Pages,
                                         std::int32_t& FailedPageNo) {
    // FailedPageNo is preset so that a range refusal names the first page.
    FailedPageNo = FirstPageNo;
    // Count is limited to the pages left in the page space, so the span read stays within
    // TOTALPageCount.
    if (FirstPageNo < FHeader.HDRPageCount || FirstPageNo >= FHeader.TOTALPageCount || Count == 0 ||
        Count > static_cast<std::size_t>(FHeader.TOTALPageCount - FirstPageNo))
        return psOutOfRange;
    const std::size_t PageSize = GetPageSize();
    const std::size_t Got =
        ReadLogical(static_cast<std::int64_t>(FirstPageNo) * FHeader.PageSize, Pages, Count * PageSize);
    for (std::size_t I = 0; I < Count; ++I) {
        FailedPageNo = FirstPageNo + static_cast<std::int32_t>(I);
        // Each page is judged by how many bytes arrived. For example, with Count 3 and Got = 2.5
        // pages, pages 0 and 1 are checked, and page 2 answers psShortData if its header arrived.
        if (Got < I * PageSize + SFSPageHeaderSize) return psShortHeader;
        if (Got < (I + 1) * PageSize) return psShortData;
        TGSFSPageHeader Header;
        const TGSFSPageStatus Status = CheckPage(Pages + I * PageSize, GetPageDataSize(), Header);
        if (Status != psOK) return Status;
    }
    return psOK;
}
