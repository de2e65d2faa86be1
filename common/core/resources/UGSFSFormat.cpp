/*
 * Turns the archive's fixed-size records into structs and back, one field at a time at fixed
 * little-endian offsets. It also computes the two check values that pages and blocks carry, maps
 * compression level names and numbers to rows of a table, and converts between FILETIMEs, Unix
 * seconds and local DOS stamps. The CRC-16 is built from tables made at compile time: a byte
 * table, fifteen more derived from it for slicing, and shift tables that merge four 256-byte lanes
 * after each 1024-byte round. Every encoder but the block header's zeroes the whole record first,
 * and the archive header's check is written last, over the finished bytes.
 */
#include "UGSFSFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <ctime>

namespace {

// Indexed by the TGSFSCompressionLevel value, so the rows must stay in the enum's order:
// SFSLevelInfo returns the row at that index and SFSLevelByName returns the index of a matching
// name.
const TGSFSLevelInfo Levels[SFSCompressionLevelCount] = {
    {"sfsNone", saStored, 0, 1048576},   {"zlibFastest", saZlib, 1, 524288},
    {"zlibNormal", saZlib, 5, 1048576},  {"ppmNormal", saPPMd, 5, 1048576},
    {"ppmMax", saPPMd, 13, 1572864},     {"zlibMax", saZlib, 9, 1572864},
    {"ppmFastest", saPPMd, 3, 524288},   {"bzipFastest", saBzip2, 2, 524288},
    {"bzipNormal", saBzip2, 6, 1048576}, {"bzipMax", saBzip2, 9, 1572864},
};

// Slicing by sixteen: Table[K][B] is the CRC of byte B followed by K zero bytes, so that sixteen
// bytes are folded in with independent lookups instead of a chain of sixteen. Block checks run over
// every byte read from an archive, so this sits on the path that must keep up with zlib.
using TGCrcTables = std::array<std::array<std::uint16_t, 256>, 16>;

// Runs at compile time; the result lives in read-only data, and nothing is built at startup.
constexpr TGCrcTables MakeCrcTables() {
    TGCrcTables Tables{};
    for (unsigned Byte = 0; Byte < 256; ++Byte) {
        // Table[0] uses the bitwise reflected algorithm: eight shifts, each XORing in 0xA001 when
        // a one bit falls out.
        unsigned Crc = Byte;
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc & 1) ? (Crc >> 1) ^ 0xA001u : Crc >> 1;
        Tables[0][Byte] = static_cast<std::uint16_t>(Crc);
    }
    for (std::size_t K = 1; K < 16; ++K)
        for (unsigned Byte = 0; Byte < 256; ++Byte) {
            const std::uint16_t Previous = Tables[K - 1][Byte];
            // Appending one zero byte to a state shifts it right by a byte and folds the low byte
            // through Table[0]; applied to Table[K - 1], this gives Table[K].
            Tables[K][Byte] = static_cast<std::uint16_t>((Previous >> 8) ^ Tables[0][Previous & 0xFF]);
        }
    return Tables;
}

constexpr TGCrcTables CrcTables = MakeCrcTables();

// Folds sixteen bytes into the CRC. Two 64-bit loads and shifts instead of sixteen byte loads
// leave the load ports to the tables.
inline std::uint32_t CrcStep(std::uint32_t Crc, const std::uint8_t* P) {
    const auto& T = CrcTables;
    std::uint64_t A, B;
    std::memcpy(&A, P, 8);
    std::memcpy(&B, P + 8, 8);
    // After the swap, the low byte of A is the first byte in memory on any host, so the table
    // choices below hold everywhere.
    if constexpr (std::endian::native == std::endian::big) {
        A = __builtin_bswap64(A);
        B = __builtin_bswap64(B);
    }
    // The 16-bit state joins the first two bytes. The first byte is followed by fifteen more, so
    // it goes through T[15]; the last byte, B >> 56, goes through T[0].
    A ^= Crc;
    return T[15][A & 0xFF] ^ T[14][(A >> 8) & 0xFF] ^ T[13][(A >> 16) & 0xFF] ^ T[12][(A >> 24) & 0xFF] ^
           T[11][(A >> 32) & 0xFF] ^ T[10][(A >> 40) & 0xFF] ^ T[9][(A >> 48) & 0xFF] ^ T[8][A >> 56] ^
           T[7][B & 0xFF] ^ T[6][(B >> 8) & 0xFF] ^ T[5][(B >> 16) & 0xFF] ^ T[4][(B >> 24) & 0xFF] ^
           T[3][(B >> 32) & 0xFF] ^ T[2][(B >> 40) & 0xFF] ^ T[1][(B >> 48) & 0xFF] ^ T[0][B >> 56];
}

// A round is four adjacent lanes of 256 bytes each, 1024 bytes in all; each lane takes sixteen
// CrcStep calls.
constexpr std::size_t CrcLane = 256;
constexpr std::size_t CrcRound = 4 * CrcLane;

// The CRC state after a further Bytes zero bytes, as two byte-indexed tables: shifting is linear,
// so the images of the state's low and high byte combine by XOR.
using TGCrcShift = std::array<std::array<std::uint16_t, 256>, 2>;

// Basis[Bit] is the state holding only that bit after Bytes zero bytes. The loop below sums the
// basis rows for each set bit of a byte; for example, byte 0x05 gives Basis[0] ^ Basis[2].
constexpr TGCrcShift MakeCrcShift(std::size_t Bytes) {
    std::uint16_t Basis[16] = {};
    for (int Bit = 0; Bit < 16; ++Bit) {
        std::uint32_t C = 1u << Bit;
        for (std::size_t I = 0; I < Bytes; ++I)
            C = (C >> 8) ^ CrcTables[0][C & 0xFF];
        Basis[Bit] = static_cast<std::uint16_t>(C);
    }
    TGCrcShift Shift{};
    for (unsigned Byte = 0; Byte < 256; ++Byte)
        for (int Bit = 0; Bit < 8; ++Bit)
            if (Byte & (1u << Bit)) {
                Shift[0][Byte] ^= Basis[Bit];
                Shift[1][Byte] ^= Basis[Bit + 8];
            }
    return Shift;
}

// These tables shift a state past 256, 512 and 768 bytes: the distances from the end of each of
// the first three lanes to the end of the round.
constexpr TGCrcShift CrcShift1 = MakeCrcShift(CrcLane);
constexpr TGCrcShift CrcShift2 = MakeCrcShift(2 * CrcLane);
constexpr TGCrcShift CrcShift3 = MakeCrcShift(3 * CrcLane);

inline std::uint32_t CrcShift(const TGCrcShift& Shift, std::uint32_t Crc) {
    return Shift[0][Crc & 0xFF] ^ Shift[1][(Crc >> 8) & 0xFF];
}

constexpr std::int64_t FileTimeUnixOffset = 11644473600; // seconds from 1601 to 1970
constexpr std::int64_t FileTimeTicksPerSecond = 10000000;

// The float's IEEE bits are stored as a little-endian 32-bit word. The signed helpers below
// reinterpret the unsigned value in the same way.
float GetFloat(const std::uint8_t* P) {
    return std::bit_cast<float>(GetLE32(P));
}
void PutFloat(std::uint8_t* P, float Value) {
    PutLE32(P, std::bit_cast<std::uint32_t>(Value));
}
std::int32_t GetInt32(const std::uint8_t* P) {
    return static_cast<std::int32_t>(GetLE32(P));
}
void PutInt32(std::uint8_t* P, std::int32_t Value) {
    PutLE32(P, static_cast<std::uint32_t>(Value));
}
std::int64_t GetInt64(const std::uint8_t* P) {
    return static_cast<std::int64_t>(GetLE64(P));
}
void PutInt64(std::uint8_t* P, std::int64_t Value) {
    PutLE64(P, static_cast<std::uint64_t>(Value));
}

// The bytes before the first NUL of a fixed field; Terminated tells whether there was one.
std::string GetName(const std::uint8_t* P, std::size_t FieldSize, bool& Terminated) {
    // The search stops at FieldSize, so a field with no NUL is taken whole and nothing past it is
    // read.
    const void* Nul = std::memchr(P, 0, FieldSize);
    Terminated = Nul != nullptr;
    const std::size_t Length =
        Nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(Nul) - P) : FieldSize;
    return std::string(reinterpret_cast<const char*>(P), Length);
}

// Copies at most FieldSize - 1 bytes so that a NUL always follows (the field is zeroed before).
void PutName(std::uint8_t* P, std::size_t FieldSize, std::string_view Name) {
    // A longer name is cut to FieldSize - 1 bytes; for the 260-byte file name field, that is 259
    // bytes.
    std::memcpy(P, Name.data(), std::min(Name.size(), FieldSize - 1));
}

// Copies no terminator; a shorter string leaves the rest of the zeroed field as it is, and a
// longer one is cut.
void PutBlock(std::uint8_t* P, std::size_t FieldSize, const std::string& Bytes) {
    std::memcpy(P, Bytes.data(), std::min(Bytes.size(), FieldSize));
}

} // namespace

const TGSFSLevelInfo* SFSLevelInfo(int Level) {
    // Any value outside 0 to 9 gives nullptr; callers must check for it before using the row.
    return Level >= 0 && Level < SFSCompressionLevelCount ? &Levels[Level] : nullptr;
}

int SFSLevelByName(std::string_view Name) {
    // A single digit is taken as the level's number; every digit names a row, because there are
    // ten.
    if (Name.size() == 1 && Name[0] >= '0' && Name[0] <= '9') return Name[0] - '0';
    for (int Level = 0; Level < SFSCompressionLevelCount; ++Level) {
        const std::string_view Known = Levels[Level].Name;
        if (Known.size() != Name.size()) continue;
        bool Same = true;
        for (std::size_t I = 0; I < Name.size() && Same; ++I) {
            // Only ASCII letters are folded, and on both sides, so "ZLIBNORMAL" matches
            // "zlibNormal".
            const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; };
            Same = Lower(Known[I]) == Lower(Name[I]);
        }
        if (Same) return Level;
    }
    return -1;
}

std::uint32_t SFSXorCheck(const void* Data, std::size_t Count) {
    const auto* P = static_cast<const std::uint8_t*>(Data);
    // Words of eight bytes hold two little-endian 32-bit words side by side; folding the halves
    // at the end gives the same XOR at twice the speed (and lets the compiler vectorise).
    std::uint64_t Wide = 0;
    std::size_t I = 0;
    // Count below 8 skips this loop, and Wide stays 0, which leaves the fold below without effect.
    for (; I + 8 <= Count; I += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, P + I, 8);
        Wide ^= Word;
    }
    // XOR and byte swapping commute, so a single swap of the sum stands for swapping every native
    // load. Its low half is then the XOR of the first words and its high half that of the second.
    if constexpr (std::endian::native == std::endian::big) Wide = __builtin_bswap64(Wide);
    std::uint32_t Result = static_cast<std::uint32_t>(Wide) ^ static_cast<std::uint32_t>(Wide >> 32);
    for (; I + 4 <= Count; I += 4)
        Result ^= GetLE32(P + I);
    // Trailing bytes fill the low end of a last word. For Count 7 this means one whole word, then
    // bytes 4, 5 and 6 shifted by 0, 8 and 16.
    for (std::size_t Shift = 0; I < Count; ++I, Shift += 8)
        Result ^= static_cast<std::uint32_t>(P[I]) << Shift;
    return Result;
}

std::uint16_t SFSCrc16(const void* Data, std::size_t Count, std::uint16_t Crc) {
    const auto* P = static_cast<const std::uint8_t*>(Data);
    // C stays below 0x10000: the tables hold 16-bit values and the starting Crc is 16-bit. Passing
    // a previous result continues the CRC over the next piece.
    std::uint32_t C = Crc;
    // Four independent lanes hide the latency of each step's lookups; the lanes' values are
    // merged after every round, which the CRC's linearity allows.
    while (Count >= CrcRound) {
        // The other lanes start from 0 and so carry only their own bytes. The CRC of joined data
        // equals the first part's state shifted past the second part, XORed with the second part's
        // CRC from zero.
        std::uint32_t L1 = 0, L2 = 0, L3 = 0;
        for (std::size_t At = 0; At < CrcLane; At += 16) {
            C = CrcStep(C, P + At);
            L1 = CrcStep(L1, P + CrcLane + At);
            L2 = CrcStep(L2, P + 2 * CrcLane + At);
            L3 = CrcStep(L3, P + 3 * CrcLane + At);
        }
        // Lane 0 is followed by 768 more bytes of the round, L1 by 512 and L2 by 256; L3 ends the
        // round and needs no shift.
        C = CrcShift(CrcShift3, C) ^ CrcShift(CrcShift2, L1) ^ CrcShift(CrcShift1, L2) ^ L3;
        P += CrcRound;
        Count -= CrcRound;
    }
    // What is left after the rounds goes in 16-byte steps and then byte by byte. For example,
    // Count 1041 takes one round, one step and one single byte.
    for (; Count >= 16; P += 16, Count -= 16)
        C = CrcStep(C, P);
    while (Count-- > 0)
        C = (C >> 8) ^ CrcTables[0][(C ^ *P++) & 0xFF];
    return static_cast<std::uint16_t>(C);
}

std::uint32_t SFSArchiveHeaderCheck(const std::uint8_t* Header) {
    // Starting at 12 leaves out the signature and the CRC field itself; 244 bytes remain, 61
    // words.
    return SFSXorCheck(Header + 12, SFSArchiveHeaderSize - 12);
}

TGSFSPartHeader DecodePartHeader(const std::uint8_t* Bytes) {
    TGSFSPartHeader Header;
    // The signature in bytes 0 to 7 is not read here. A next-part name that fills all 261 bytes is
    // taken whole, since Terminated is ignored.
    Header.PartitionSize = GetInt64(Bytes + 8);
    bool Terminated = false;
    Header.NextFileName = GetName(Bytes + 16, SFSPartNameSize, Terminated);
    return Header;
}

void EncodePartHeader(const TGSFSPartHeader& Header, std::uint8_t* Bytes) {
    std::memset(Bytes, 0, SFSPartHeaderSize);
    // Copies only the eight signature characters, with no NUL after them.
    std::memcpy(Bytes, SFSPartSignature.data(), 8);
    PutInt64(Bytes + 8, Header.PartitionSize);
    PutName(Bytes + 16, SFSPartNameSize, Header.NextFileName);
}

TGSFSArchiveHeader DecodeArchiveHeader(const std::uint8_t* Bytes) {
    TGSFSArchiveHeader Header;
    Header.CRC = GetLE32(Bytes + 8);
    Header.Version = GetFloat(Bytes + 12);
    Header.PageSize = GetInt32(Bytes + 16);
    Header.ExtentPageCount = GetInt32(Bytes + 20);
    Header.HDRPageCount = GetInt32(Bytes + 24);
    Header.GAMPageCount = GetInt32(Bytes + 28);
    Header.PFSPageCount = GetInt32(Bytes + 32);
    Header.DIRPageCount = GetInt32(Bytes + 36);
    Header.DIRFirstPageNo = GetInt32(Bytes + 40);
    Header.DIRElementsCount = GetInt32(Bytes + 44);
    Header.TOTALPageCount = GetInt32(Bytes + 48);
    Header.PasswordHeader.assign(reinterpret_cast<const char*>(Bytes + 52), SFSPasswordHeaderSize);
    Header.EncMethod = Bytes[224];
    Header.CompressionLevel = Bytes[225];
    return Header;
}

void EncodeArchiveHeader(const TGSFSArchiveHeader& Header, std::uint8_t* Bytes) {
    std::memset(Bytes, 0, SFSArchiveHeaderSize);
    std::memcpy(Bytes, SFSArchiveSignature.data(), 8);
    PutFloat(Bytes + 12, Header.Version);
    PutInt32(Bytes + 16, Header.PageSize);
    PutInt32(Bytes + 20, Header.ExtentPageCount);
    PutInt32(Bytes + 24, Header.HDRPageCount);
    PutInt32(Bytes + 28, Header.GAMPageCount);
    PutInt32(Bytes + 32, Header.PFSPageCount);
    PutInt32(Bytes + 36, Header.DIRPageCount);
    PutInt32(Bytes + 40, Header.DIRFirstPageNo);
    PutInt32(Bytes + 44, Header.DIRElementsCount);
    PutInt32(Bytes + 48, Header.TOTALPageCount);
    PutBlock(Bytes + 52, SFSPasswordHeaderSize, Header.PasswordHeader);
    Bytes[224] = Header.EncMethod;
    Bytes[225] = Header.CompressionLevel;
    // The check covers bytes 12 to 255, so it must come after every other field, including the
    // zeroed reserve, is in place.
    PutLE32(Bytes + 8, SFSArchiveHeaderCheck(Bytes));
}

TGSFSPageHeader DecodePageHeader(const std::uint8_t* Bytes) {
    TGSFSPageHeader Header;
    Header.NextPageNo = GetInt32(Bytes);
    Header.CRC = GetLE32(Bytes + 4);
    Header.PageType = Bytes[8];
    Header.EncType = Bytes[9];
    Header.CrcType = Bytes[10];
    return Header;
}

void EncodePageHeader(const TGSFSPageHeader& Header, std::uint8_t* Bytes) {
    std::memset(Bytes, 0, SFSPageHeaderSize);
    PutInt32(Bytes, Header.NextPageNo);
    PutLE32(Bytes + 4, Header.CRC);
    Bytes[8] = Header.PageType;
    Bytes[9] = Header.EncType;
    Bytes[10] = Header.CrcType;
}

TGSFSDirectoryElement DecodeDirectoryElement(const std::uint8_t* Bytes) {
    TGSFSDirectoryElement Element;
    Element.FirstMapPageNo = GetInt32(Bytes);
    Element.FileSize = GetInt64(Bytes + 4);
    Element.CreationTime = GetInt64(Bytes + 12);
    Element.LastModifiedTime = GetInt64(Bytes + 20);
    Element.LastAccessTime = GetInt64(Bytes + 28);
    Element.Attributes = GetLE32(Bytes + 36);
    Element.ParentID = GetInt32(Bytes + 40);
    Element.FileCRC = GetLE32(Bytes + 44);
    Element.PasswordHeader.assign(reinterpret_cast<const char*>(Bytes + 48), SFSPasswordHeaderSize);
    Element.IsFolder = Bytes[220];
    Element.IsDeleted = Bytes[221];
    Element.EncMethod = Bytes[222];
    bool Terminated = false;
    Element.FileName = GetName(Bytes + 224, SFSFileNameSize, Terminated);
    // The 260-byte name field held no NUL; the name read is all 260 bytes.
    Element.NameUnterminated = !Terminated;
    return Element;
}

void EncodeDirectoryElement(const TGSFSDirectoryElement& Element, std::uint8_t* Bytes) {
    std::memset(Bytes, 0, SFSDirectoryElementSize);
    PutInt32(Bytes, Element.FirstMapPageNo);
    PutInt64(Bytes + 4, Element.FileSize);
    PutInt64(Bytes + 12, Element.CreationTime);
    PutInt64(Bytes + 20, Element.LastModifiedTime);
    PutInt64(Bytes + 28, Element.LastAccessTime);
    PutLE32(Bytes + 36, Element.Attributes);
    PutInt32(Bytes + 40, Element.ParentID);
    PutLE32(Bytes + 44, Element.FileCRC);
    PutBlock(Bytes + 48, SFSPasswordHeaderSize, Element.PasswordHeader);
    Bytes[220] = Element.IsFolder;
    Bytes[221] = Element.IsDeleted;
    Bytes[222] = Element.EncMethod;
    PutName(Bytes + 224, SFSFileNameSize, Element.FileName);
}

TGSFSStreamHeader DecodeStreamHeader(const std::uint8_t* Bytes) {
    TGSFSStreamHeader Header;
    Header.BlockSize = GetLE32(Bytes + 4);
    Header.Crc32 = GetLE32(Bytes + 8);
    Header.NumBlocks = GetLE32(Bytes + 12);
    Header.Version = GetFloat(Bytes + 16);
    Header.CompressionLevel = Bytes[20];
    Header.CrcMode = Bytes[21];
    Header.EncMethod = Bytes[22];
    // Offset 23 is unaligned; the byte-wise read makes that harmless.
    Header.CustomHeaderSize = GetLE32(Bytes + 23);
    return Header;
}

void EncodeStreamHeader(const TGSFSStreamHeader& Header, std::uint8_t* Bytes) {
    std::memset(Bytes, 0, SFSStreamHeaderSize);
    std::memcpy(Bytes, SFSStreamSignature.data(), 4);
    PutLE32(Bytes + 4, Header.BlockSize);
    PutLE32(Bytes + 8, Header.Crc32);
    PutLE32(Bytes + 12, Header.NumBlocks);
    PutFloat(Bytes + 16, Header.Version);
    Bytes[20] = Header.CompressionLevel;
    Bytes[21] = Header.CrcMode;
    Bytes[22] = Header.EncMethod;
    PutLE32(Bytes + 23, Header.CustomHeaderSize);
}

TGSFSBlockHeader DecodeBlockHeader(const std::uint8_t* Bytes) {
    // The brace order follows the struct's field order: PackedSize, TrueSize, Crc32, NextHeaderNo.
    return {GetLE32(Bytes), GetLE32(Bytes + 4), GetLE32(Bytes + 8), GetLE32(Bytes + 12)};
}

void EncodeBlockHeader(const TGSFSBlockHeader& Header, std::uint8_t* Bytes) {
    // Nothing is zeroed first, because all 16 bytes are written.
    PutLE32(Bytes, Header.PackedSize);
    PutLE32(Bytes + 4, Header.TrueSize);
    PutLE32(Bytes + 8, Header.Crc32);
    PutLE32(Bytes + 12, Header.NextHeaderNo);
}

std::int32_t SFSUnixTimeToDos(std::int64_t UnixTime) {
    const auto Time = static_cast<std::time_t>(UnixTime);
    std::tm Local{};
    // The conversion uses the local zone. A time it cannot convert, like a year out of range,
    // gives 0, the "no time" stamp.
    if (!::localtime_r(&Time, &Local)) return 0;
    const int Year = Local.tm_year + 1900;
    // The stamp's 7-bit year field counts from 1980, so it reaches only 2107.
    if (Year < 1980 || Year > 2107) return 0;
    const auto Date =
        static_cast<std::uint32_t>((Year - 1980) << 9 | (Local.tm_mon + 1) << 5 | Local.tm_mday);
    const auto Clock =
        static_cast<std::uint32_t>(Local.tm_hour << 11 | Local.tm_min << 5 | std::min(Local.tm_sec, 59) / 2);
    return static_cast<std::int32_t>(Date << 16 | Clock);
}

bool SFSDecodeDosTime(std::int32_t DosTime, std::tm& Local) {
    if (DosTime == 0) return false;
    const auto Stamp = static_cast<std::uint32_t>(DosTime);
    Local = std::tm{};
    // The 7-bit year plus 80 gives tm_year, which counts from 1900.
    Local.tm_year = static_cast<int>(Stamp >> 25) + 80;
    Local.tm_mon = static_cast<int>(Stamp >> 21 & 0x0F) - 1;
    Local.tm_mday = static_cast<int>(Stamp >> 16 & 0x1F);
    Local.tm_hour = static_cast<int>(Stamp >> 11 & 0x1F);
    Local.tm_min = static_cast<int>(Stamp >> 5 & 0x3F);
    Local.tm_sec = static_cast<int>(Stamp & 0x1F) * 2;
    // With -1, mktime works out daylight saving itself. The checks below refuse stamps with month
    // 0 or 13 to 15, day 0, or seconds field 30 or 31.
    Local.tm_isdst = -1;
    return Local.tm_mon >= 0 && Local.tm_mon <= 11 && Local.tm_mday >= 1 && Local.tm_hour <= 23 &&
           Local.tm_min <= 59 && Local.tm_sec <= 58;
}

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (Month 1..12).
std::int64_t DaysFromCivil(std::int64_t Year, int Month, int Day) {
    // Counting years from March puts the leap day at the end of a year. Eras are 400-year cycles
    // of 146097 days. For example, 1970-01-01 gives Era 4, YearOfEra 369, DayOfYear 306 and
    // DayOfEra 135080; 584388 + 135080 - 719468 = 0.
    Year -= Month <= 2 ? 1 : 0;
    const std::int64_t Era = (Year >= 0 ? Year : Year - 399) / 400;
    const std::int64_t YearOfEra = Year - Era * 400;
    const std::int64_t DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const std::int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    return Era * 146097 + DayOfEra - 719468;
}

// The local zone's offset from UTC in seconds at a moment. localtime_r reads the zone once per
// process, where mktime looks it up again on every call (a stat of the zone file each time).
long UTCOffsetAt(std::int64_t UnixTime) {
    const auto Time = static_cast<std::time_t>(UnixTime);
    std::tm Local{};
    // If the time cannot be converted, the offset is taken as 0, as if the zone were UTC.
    return ::localtime_r(&Time, &Local) ? Local.tm_gmtoff : 0;
}

} // namespace

std::int64_t SFSDosToUnixTime(std::int32_t DosTime) {
    std::tm Local{};
    if (!SFSDecodeDosTime(DosTime, Local)) return -1;
    // The wall-clock fields are counted as if they were UTC; the local offset is subtracted below.
    const std::int64_t AsUTC = DaysFromCivil(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday) * 86400 +
                               Local.tm_hour * 3600 + Local.tm_min * 60 + Local.tm_sec;
    // The offset at the wall-clock time read as UTC is right except within the offset's width of a
    // change of the zone's offset: the offset at the first guess settles it.
    const long First = UTCOffsetAt(AsUTC);
    const std::int64_t Guess = AsUTC - First;
    const long Second = UTCOffsetAt(Guess);
    // Say the zone is UTC+2 and the offset is the same at both moments: Guess is the wall time
    // minus 7200 seconds. Near a change, the offset at Guess is the one used.
    return Second == First ? Guess : AsUTC - Second;
}

std::int32_t SFSFileTimeToDos(std::int64_t FileTime) {
    // Zero or negative FILETIMEs count as "no time". Ticks below a whole second are dropped by the
    // division.
    if (FileTime <= 0) return 0;
    return SFSUnixTimeToDos(FileTime / FileTimeTicksPerSecond - FileTimeUnixOffset);
}

std::int64_t SFSDosToFileTime(std::int32_t DosTime) {
    const std::int64_t UnixTime = SFSDosToUnixTime(DosTime);
    // An invalid stamp comes back as -1 and becomes 0 here. The result is always a whole number of
    // seconds in ticks.
    if (UnixTime < 0) return 0;
    return (UnixTime + FileTimeUnixOffset) * FileTimeTicksPerSecond;
}
