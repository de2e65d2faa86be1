#pragma once
// The on-disk records of the resource archive (.sfs), the check values its pages and blocks carry,
// its compression levels and its time stamps. Every integer is little-endian. The records are
// decoded field by field from bytes, never overlaid on them, so that no alignment or padding of
// the host can change the layout.
//
// File layout: [stub] part header (280) | page 0: archive header (256, rest of the page unused) |
// page 1.. : page header (32) + page data (PageSize - 32). A logical offset counts from page 0.

#include "UGError.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// --- Sizes and signatures -------------------------------------------------------------------

constexpr std::size_t SFSPartHeaderSize = 280;
constexpr std::size_t SFSPartNameSize = 261;
constexpr std::size_t SFSArchiveHeaderSize = 256;
constexpr std::size_t SFSPageHeaderSize = 32;
constexpr std::size_t SFSDirectoryElementSize = 512;
constexpr std::size_t SFSPasswordHeaderSize = 172;
constexpr std::size_t SFSFileNameSize = 260; // with the terminating NUL
constexpr std::size_t SFSMaxNameLength = SFSFileNameSize - 1;
constexpr std::size_t SFSStreamHeaderSize = 128;
constexpr std::size_t SFSBlockHeaderSize = 16;
// A part file shorter than this cannot hold a part header and the archive signature.
constexpr std::size_t SFSMinimalArchiveSize = SFSPartHeaderSize + 8;
// Window of the scan for an archive appended to another file.
constexpr std::size_t SFSStubScanWindow = 65535;
constexpr std::int32_t SFSMinimalPageSize = 544;
constexpr std::int64_t SFSMinimalPartSize = 380;
// The part size written into single-part archives that are smaller than it.
constexpr std::int64_t SFSDefaultPartitionSize = 2147483647;
constexpr std::int32_t SFSNoPage = -1;
// Names in the deepest path an archive may hold, the entry's own included. Deeper than any file
// system accepts; the bound lets every walk over an archive's tree recurse.
constexpr int SFSMaxDepth = 1024;

constexpr std::string_view SFSPartSignature = "AAMVHFSS";
constexpr std::string_view SFSArchiveSignature = "AASFSSGN";
constexpr std::string_view SFSStreamSignature = "AACS";

constexpr float SFSArchiveVersion = 2.6f;
constexpr float SFSStreamVersion = 2.0f;

// --- Records --------------------------------------------------------------------------------

// Begins every part file (after the stub in the first one).
struct TGSFSPartHeader {
    // 0   8    "AAMVHFSS"
    std::int64_t PartitionSize = 0; // 8   8    bytes of every part file, this header (and stub) included
    std::string NextFileName; // 16  261  NUL-terminated name of the next part, no folder; empty in the last
                              // 277 3    zeros
};

// Page 0 of the page space.
struct TGSFSArchiveHeader {
    // 0   8    "AASFSSGN"
    std::uint32_t CRC = 0;             // 8   4    XOR of the 61 words at offsets 12..255
    float Version = SFSArchiveVersion; // 12  4    IEEE single
    std::int32_t PageSize = 0;         // 16  4    bytes per page, >= 544
    std::int32_t ExtentPageCount = 0;  // 20  4    pages per allocation extent, >= 1
    std::int32_t HDRPageCount = 1;     // 24  4    pages reserved for this header
    std::int32_t GAMPageCount = 0;     // 28  4    global allocation map pages
    std::int32_t PFSPageCount = 0;     // 32  4    page-free-space map pages
    std::int32_t DIRPageCount = 0;     // 36  4    directory pages
    std::int32_t DIRFirstPageNo = -1;  // 40  4    first directory page
    std::int32_t DIRElementsCount = 0; // 44  4    directory entries in use
    std::int32_t TOTALPageCount = 0;   // 48  4    pages in the page space, page 0 included
    std::string PasswordHeader;        // 52  172  password block; zeros without a password
    std::uint8_t EncMethod = 0;        // 224 1    0: no password; 1: pages encrypted
    std::uint8_t CompressionLevel = 0; // 225 1    default level for new files (TGSFSCompressionLevel)
                                       // 226 30   zeros
};

// Starts every page but page 0.
struct TGSFSPageHeader {
    std::int32_t NextPageNo = SFSNoPage; // 0   4    next page of the same chain, -1 at the end
    std::uint32_t CRC = 0;               // 4   4    check value of the data (CrcType)
    std::uint8_t PageType = 0;           // 8   1    TGSFSPageType
    std::uint8_t EncType = 0;            // 9   1    0: plain; 1: encrypted
    std::uint8_t CrcType = 0;            // 10  1    TGSFSCrcType
                                         // 11  21   zeros
};

enum TGSFSPageType : std::uint8_t {
    ptData = 0,         // file data pages and free pages
    ptDirectory = 1,    // directory pages (the only kind readers of other makes depend on)
    ptPageMap = 2,      // a file's page map
    ptFreeSpaceMap = 3, // page-free-space bitmap
    ptAllocationMap = 4 // global allocation bitmap
};

enum TGSFSCrcType : std::uint8_t {
    ctXor = 0,   // XOR of the data's little-endian 32-bit words
    ctCrc16 = 1, // CRC-16/ARC of the data in the low 16 bits
    // any other value: the data is not checked
};

// One entry of the directory.
struct TGSFSDirectoryElement {
    std::int32_t FirstMapPageNo = SFSNoPage; // 0   4    first page of the page-map chain
    std::int64_t FileSize = 0;               // 4   8    stored bytes (raw or a block stream)
    std::int64_t CreationTime = 0;           // 12  8    FILETIME
    std::int64_t LastModifiedTime = 0;       // 20  8    FILETIME
    std::int64_t LastAccessTime = 0;         // 28  8    FILETIME
    std::uint32_t Attributes = 0;            // 36  4    file attribute bits (TGSFSAttribute)
    std::int32_t ParentID = -1;              // 40  4    index of the parent folder, -1: the root
    std::uint32_t FileCRC = 0;               // 44  4    not used when reading
    std::string PasswordHeader;              // 48  172  per-entry password block
    std::uint8_t IsFolder = 0;               // 220 1    1 for a folder
    std::uint8_t IsDeleted = 0;              // 221 1    1 for a free entry
    std::uint8_t EncMethod = 0;              // 222 1    0: plain; otherwise encrypted data
                                             // 223 1    zero
    std::string FileName;                    // 224 260  NUL-terminated name within its folder
                                             // 484 28   zeros
    // Set when decoding: the name field holds no NUL, so the entry cannot be trusted.
    bool NameUnterminated = false;
};

// Starts a block-compressed stored stream.
struct TGSFSStreamHeader {
    // 0   4    "AACS"
    std::uint32_t BlockSize = 0;        // 4   4    content bytes of every block but the last
    std::uint32_t Crc32 = 0;            // 8   4    CRC-32 of the content; not used when reading
    std::uint32_t NumBlocks = 0;        // 12  4    number of blocks
    float Version = SFSStreamVersion;   // 16  4    IEEE single
    std::uint8_t CompressionLevel = 0;  // 20  1    level of every block (TGSFSCompressionLevel)
    std::uint8_t CrcMode = 0;           // 21  1    0
    std::uint8_t EncMethod = 0;         // 22  1    0; not used when reading
    std::uint32_t CustomHeaderSize = 0; // 23  4    bytes between this header and the first block (unaligned)
                                        // 27  1    zero
                                        // 28  100  reserved
};

// Starts every block of a block stream; the compressed bytes follow it.
struct TGSFSBlockHeader {
    std::uint32_t PackedSize = 0;   // 0   4    compressed bytes after this header
    std::uint32_t TrueSize = 0;     // 4   4    content bytes of the block
    std::uint32_t Crc32 = 0;        // 8   4    CRC-16/ARC of the content, low 16 bits
    std::uint32_t NextHeaderNo = 0; // 12  4    offset of the next block header in the stored stream
};

// File attribute bits as archives store them. Named apart from the file-system layer's own
// constants (same values) so that both headers can be included together.
enum TGSFSAttribute : std::uint32_t {
    sfaReadOnly = 0x01,
    sfaHidden = 0x02,
    sfaSysFile = 0x04,
    sfaDirectory = 0x10,
    sfaArchive = 0x20,
};

// --- Compression levels ---------------------------------------------------------------------

enum TGSFSCompressionLevel : std::uint8_t {
    sfsNone = 0,
    zlibFastest = 1,
    zlibNormal = 2,
    ppmNormal = 3,
    ppmMax = 4,
    zlibMax = 5,
    ppmFastest = 6,
    bzipFastest = 7,
    bzipNormal = 8,
    bzipMax = 9,
};
constexpr int SFSCompressionLevelCount = 10;

enum TGSFSAlgorithm : std::uint8_t { saStored, saZlib, saBzip2, saPPMd };

struct TGSFSLevelInfo {
    const char* Name; // "zlibNormal"
    TGSFSAlgorithm Algorithm;
    int Parameter;           // deflate level, bzip2 block size in 100k, PPMd model order
    std::uint32_t BlockSize; // content bytes per block
};

// The level's row; nullptr for values outside the table.
const TGSFSLevelInfo* SFSLevelInfo(int Level);
// The level named Name ("zlibNormal", ignoring case) or written as its number; -1 when unknown.
int SFSLevelByName(std::string_view Name);

// --- Check values ---------------------------------------------------------------------------

// XOR of the little-endian 32-bit words; a last partial word counts with zero high bytes.
std::uint32_t SFSXorCheck(const void* Data, std::size_t Count);
// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
std::uint16_t SFSCrc16(const void* Data, std::size_t Count, std::uint16_t Crc = 0);
// The header's CRC field as it must be: the XOR of the words at offsets 12 to 255.
std::uint32_t SFSArchiveHeaderCheck(const std::uint8_t* Header);

// --- Encoding and decoding ------------------------------------------------------------------
// Decoders read exactly the record's size from Bytes; encoders write exactly it (zeros in the
// reserved fields). Signatures are checked by the callers, which know what a mismatch means.

TGSFSPartHeader DecodePartHeader(const std::uint8_t* Bytes);
void EncodePartHeader(const TGSFSPartHeader& Header, std::uint8_t* Bytes);
TGSFSArchiveHeader DecodeArchiveHeader(const std::uint8_t* Bytes);
// Also fills in the CRC field of the bytes.
void EncodeArchiveHeader(const TGSFSArchiveHeader& Header, std::uint8_t* Bytes);
TGSFSPageHeader DecodePageHeader(const std::uint8_t* Bytes);
void EncodePageHeader(const TGSFSPageHeader& Header, std::uint8_t* Bytes);
TGSFSDirectoryElement DecodeDirectoryElement(const std::uint8_t* Bytes);
void EncodeDirectoryElement(const TGSFSDirectoryElement& Element, std::uint8_t* Bytes);
TGSFSStreamHeader DecodeStreamHeader(const std::uint8_t* Bytes);
void EncodeStreamHeader(const TGSFSStreamHeader& Header, std::uint8_t* Bytes);
TGSFSBlockHeader DecodeBlockHeader(const std::uint8_t* Bytes);
void EncodeBlockHeader(const TGSFSBlockHeader& Header, std::uint8_t* Bytes);

inline std::uint32_t GetLE32(const std::uint8_t* P) {
    return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
           static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}
inline std::uint64_t GetLE64(const std::uint8_t* P) {
    return static_cast<std::uint64_t>(GetLE32(P)) | static_cast<std::uint64_t>(GetLE32(P + 4)) << 32;
}
inline void PutLE32(std::uint8_t* P, std::uint32_t Value) {
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<std::uint8_t>(Value >> (8 * I));
}
inline void PutLE64(std::uint8_t* P, std::uint64_t Value) {
    PutLE32(P, static_cast<std::uint32_t>(Value));
    PutLE32(P + 4, static_cast<std::uint32_t>(Value >> 32));
}

// --- Time stamps ----------------------------------------------------------------------------

// Archives keep Windows FILETIMEs (UTC, 100 ns since 1601); the engine hands out DOS date-time
// stamps in local time, as the file systems' FileAge does. 0 stands for "no time" both ways, and
// times a DOS stamp cannot hold (before 1980, after 2107) become 0.
std::int32_t SFSFileTimeToDos(std::int64_t FileTime);
std::int64_t SFSDosToFileTime(std::int32_t DosTime);
// Seconds since 1970 (UTC) <-> DOS stamps in local time; used by folder import and export.
std::int32_t SFSUnixTimeToDos(std::int64_t UnixTime);
// -1 when the stamp is 0 or not a valid date. The zone is read once per process, as
// localtime_r does: a program that changes TZ afterwards calls tzset.
std::int64_t SFSDosToUnixTime(std::int32_t DosTime);
// The fields of a DOS stamp (local time; tm_isdst -1); false when the stamp is 0 or not a valid
// date, as SFSDosToUnixTime refuses it.
bool SFSDecodeDosTime(std::int32_t DosTime, std::tm& Local);

// --- Damage found below the archive level ---------------------------------------------------

// Raised by the layers that do not know the archive's file name or the entry (block decoding,
// stored-byte reading); the archive catches it and raises ESFSError with both added.
class ESFSDamage : public Exception {
public:
    using Exception::Exception;
};
