#pragma once
// The page space of an archive: finds the archive in its first part file (past any stub), chains
// the part files, checks the archive header and reads pages with their check values. Knows nothing
// of directories or files.

#include "UGSFSFormat.h"
#include "UGStream.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Outcome of reading one page; the negative values are the format's error codes.
enum TGSFSPageStatus : int {
    psOK = 0,
    psOutOfRange = -1,  // no such page in the page space (or a header page)
    psShortHeader = -7, // the file ends inside the page header
    psShortData = -9,   // the file ends inside the page data
    psCheckMismatch = -11,
    psEncrypted = -12, // encrypted pages cannot be decrypted without the password
};

// "page 12: check value mismatch (error -11)"
std::string SFSPageProblem(std::int32_t PageNo, TGSFSPageStatus Status);

// A part file's stream that can also show the file's bytes in memory: pages are then checked where
// they lie, without copying them.
class TGSFSMappedStream {
public:
    virtual ~TGSFSMappedStream() = default;
    // The file's bytes from its start as far as they were mapped; empty when nothing is mapped.
    // They must stay valid and unchanged as long as the stream lives.
    virtual std::span<const std::uint8_t> GetMappedBytes() const = 0;
};

class TGSFSPageFile {
public:
    // Opens further parts by name (no folder); answers nullptr when there is no such file.
    using TGPartOpener = std::function<std::unique_ptr<TGStream>(const std::string& PartName)>;

    // Finds the archive in First and checks the part chain and the archive header. Raises
    // ESFSError naming FileName; OpenPart may be empty when parts cannot be followed.
    TGSFSPageFile(std::unique_ptr<TGStream> First, const std::string& FileName, TGPartOpener OpenPart);
    ~TGSFSPageFile();

    const std::string& GetFileName() const { return FFileName; }
    const TGSFSArchiveHeader& GetHeader() const { return FHeader; }
    std::uint32_t GetPageSize() const { return static_cast<std::uint32_t>(FHeader.PageSize); }
    // Data bytes of every page but page 0 (PDS).
    std::uint32_t GetPageDataSize() const {
        return GetPageSize() - static_cast<std::uint32_t>(SFSPageHeaderSize);
    }
    std::int64_t GetStubSize() const { return FStubSize; }

    // Reads page PageNo's header and its first DataSize data bytes into Page (at least
    // SFSPageHeaderSize + DataSize bytes; the data starts at Page + SFSPageHeaderSize) and checks
    // them. Header receives the decoded page header when the header could be read.
    TGSFSPageStatus ReadPage(std::int32_t PageNo, std::uint32_t DataSize, std::uint8_t* Page,
                             TGSFSPageHeader& Header);
    // The same check as ReadPage without copying where the page lies in a part's mapped bytes
    // (TGSFSMappedStream); otherwise the page is read into Scratch (resized as needed). Answers
    // where the page (its header, then DataSize data bytes) is, valid while this page file and
    // Scratch are unchanged, or nullptr with Status set when it is not psOK.
    const std::uint8_t* ViewPage(std::int32_t PageNo, std::uint32_t DataSize,
                                 std::vector<std::uint8_t>& Scratch, TGSFSPageHeader& Header,
                                 TGSFSPageStatus& Status);
    // Reads Count whole consecutive pages from FirstPageNo in one read into Pages (Count *
    // GetPageSize() bytes) and checks each as ReadPage does. On failure FailedPageNo receives the
    // first page that failed.
    TGSFSPageStatus ReadPages(std::int32_t FirstPageNo, std::size_t Count, std::uint8_t* Pages,
                              std::int32_t& FailedPageNo);

    // Raises ESFSError(file name, Problem).
    [[noreturn]] void Fail(const std::string& Problem) const;

private:
    struct TGPart {
        std::unique_ptr<TGStream> Stream;
        std::int64_t LogicalStart = 0;        // first logical offset this part holds
        std::int64_t LogicalEnd = 0;          // one past the last it can hold (by the partition size)
        std::int64_t Physical = 0;            // position of LogicalStart in the part file
        std::span<const std::uint8_t> Mapped; // the part file's mapped bytes, if any
    };

    std::int64_t FindStub(TGStream& Stream);
    void OpenParts(std::unique_ptr<TGStream> First, const TGPartOpener& OpenPart);
    void LoadHeader();
    // Reads Count bytes at a logical offset across parts; answers how many there were.
    std::size_t ReadLogical(std::int64_t Offset, std::uint8_t* Buffer, std::size_t Count);
    // Checks a page that was read whole with DataSize data bytes.
    static TGSFSPageStatus CheckPage(const std::uint8_t* Page, std::uint32_t DataSize,
                                     TGSFSPageHeader& Header);

    std::string FFileName;
    std::int64_t FStubSize = 0;
    std::int64_t FPartitionSize = 0;
    std::int64_t FLogicalSize = 0; // logical bytes the parts actually hold
    std::vector<TGPart> FParts;
    TGSFSArchiveHeader FHeader;
};
