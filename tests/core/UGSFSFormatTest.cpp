// The archive format's check values, level table, time stamps and record layouts.

#include "UGSFSFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

namespace {

std::uint16_t BitwiseCrc16(const std::string& Data) {
    std::uint32_t Crc = 0;
    for (unsigned char Byte : Data) {
        Crc ^= Byte;
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc & 1) ? (Crc >> 1) ^ 0xA001 : Crc >> 1;
    }
    return static_cast<std::uint16_t>(Crc);
}

} // namespace

TEST(TGSFSFormatTest, CheckValuesMatchTheirDefinitions) {
    EXPECT_EQ(SFSCrc16("123456789", 9), 0xBB3D); // CRC-16/ARC's published check value
    EXPECT_EQ(SFSCrc16("", 0), 0);
    // Every length around the fast paths' steps (16 bytes, rounds of 1,024), and resuming from a
    // previous value gives the CRC of the concatenation.
    std::mt19937 Random(1);
    std::string Data(5000, '\0');
    for (char& C : Data)
        C = static_cast<char>(Random());
    for (std::size_t Size : {1u, 15u, 16u, 17u, 1023u, 1024u, 1025u, 2048u, 3071u, 4111u, 5000u}) {
        SCOPED_TRACE(Size);
        const std::string Piece = Data.substr(0, Size);
        EXPECT_EQ(SFSCrc16(Piece.data(), Size), BitwiseCrc16(Piece));
        const std::size_t Half = Size / 3;
        EXPECT_EQ(SFSCrc16(Piece.data() + Half, Size - Half, SFSCrc16(Piece.data(), Half)),
                  BitwiseCrc16(Piece));
    }

    const std::uint8_t Words[] = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40, 0xFF, 0, 0, 0x80, 7, 9};
    EXPECT_EQ(SFSXorCheck(Words, 12), 0x04030201u ^ 0x40302010u ^ 0x800000FFu);
    EXPECT_EQ(SFSXorCheck(Words, 14),
              0x04030201u ^ 0x40302010u ^ 0x800000FFu ^ 0x0907u); // a partial last word
    EXPECT_EQ(SFSXorCheck(Words, 0), 0u);
}

TEST(TGSFSFormatTest, LevelsByNameAndNumber) {
    struct TGCase {
        const char* Name;
        int Level;
        TGSFSAlgorithm Algorithm;
        std::uint32_t BlockSize;
    } const Cases[] = {
        {"sfsNone", 0, saStored, 1048576},
        {"zlibfastest", 1, saZlib, 524288},
        {"ZLIBNORMAL", 2, saZlib, 1048576},
        {"ppmNormal", 3, saPPMd, 1048576},
        {"ppmMax", 4, saPPMd, 1572864},
        {"zlibMax", 5, saZlib, 1572864},
        {"6", 6, saPPMd, 524288},
        {"bzipFastest", 7, saBzip2, 524288},
        {"bzipNormal", 8, saBzip2, 1048576},
        {"bzipMax", 9, saBzip2, 1572864},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ASSERT_EQ(SFSLevelByName(Case.Name), Case.Level);
        EXPECT_EQ(SFSLevelInfo(Case.Level)->Algorithm, Case.Algorithm);
        EXPECT_EQ(SFSLevelInfo(Case.Level)->BlockSize, Case.BlockSize);
    }
    EXPECT_EQ(SFSLevelByName("zlib"), -1);
    EXPECT_EQ(SFSLevelByName("10"), -1);
    EXPECT_EQ(SFSLevelInfo(10), nullptr);
    EXPECT_EQ(SFSLevelInfo(-1), nullptr);
}

TEST(TGSFSFormatTest, TimeStampsConvertBetweenFileTimesAndDosStamps) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2021-06-15 12:34:56 UTC.
    const std::int64_t FileTime = (1623760496LL + 11644473600LL) * 10000000LL;
    const std::int32_t Dos = 41 << 25 | 6 << 21 | 15 << 16 | 12 << 11 | 34 << 5 | 28;
    EXPECT_EQ(SFSFileTimeToDos(FileTime), Dos);
    EXPECT_EQ(SFSFileTimeToDos(FileTime + 9999999), Dos); // DOS stamps count two-second steps
    EXPECT_EQ(SFSDosToFileTime(Dos), FileTime);
    EXPECT_EQ(SFSDosToUnixTime(Dos), 1623760496);
    EXPECT_EQ(SFSFileTimeToDos(0), 0);
    EXPECT_EQ(SFSFileTimeToDos(-5), 0);
    EXPECT_EQ(SFSFileTimeToDos((315532800LL - 1 + 11644473600LL) * 10000000LL), 0); // 1979: before DOS stamps
    EXPECT_EQ(SFSDosToFileTime(0), 0);
    EXPECT_EQ(SFSDosToFileTime(41 << 25 | 13 << 21 | 1 << 16), 0); // month 13
    EXPECT_EQ(SFSDosToUnixTime(41 << 25 | 6 << 21 | 0 << 16), -1); // day 0
}

TEST(TGSFSFormatTest, RecordsEncodeAndDecodeAtTheirOffsets) {
    TGSFSDirectoryElement Element;
    Element.FirstMapPageNo = 17;
    Element.FileSize = 0x123456789;
    Element.LastModifiedTime = 42;
    Element.Attributes = sfaArchive | sfaHidden;
    Element.ParentID = -1;
    Element.IsFolder = 1;
    Element.FileName = "Caf\xC3\xA9.txt";
    std::uint8_t Bytes[SFSDirectoryElementSize];
    EncodeDirectoryElement(Element, Bytes);
    EXPECT_EQ(GetLE32(Bytes), 17u);
    EXPECT_EQ(GetLE64(Bytes + 4), 0x123456789u);
    EXPECT_EQ(GetLE64(Bytes + 20), 42u);
    EXPECT_EQ(GetLE32(Bytes + 36), 0x22u);
    EXPECT_EQ(GetLE32(Bytes + 40), 0xFFFFFFFFu);
    EXPECT_EQ(Bytes[220], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes + 224)), "Caf\xC3\xA9.txt");
    const TGSFSDirectoryElement Back = DecodeDirectoryElement(Bytes);
    EXPECT_EQ(Back.FileName, Element.FileName);
    EXPECT_EQ(Back.FileSize, Element.FileSize);
    EXPECT_EQ(Back.ParentID, -1);
    EXPECT_FALSE(Back.NameUnterminated);

    TGSFSStreamHeader Stream;
    Stream.BlockSize = 1048576;
    Stream.NumBlocks = 2;
    Stream.CompressionLevel = zlibNormal;
    Stream.CustomHeaderSize = 0x01020304;
    std::uint8_t Header[SFSStreamHeaderSize];
    EncodeStreamHeader(Stream, Header);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Header), 4), "AACS");
    EXPECT_EQ(GetLE32(Header + 23), 0x01020304u); // unaligned
    EXPECT_EQ(Header[20], zlibNormal);
    EXPECT_EQ(DecodeStreamHeader(Header).CustomHeaderSize, 0x01020304u);
    EXPECT_FLOAT_EQ(DecodeStreamHeader(Header).Version, 2.0f);

    TGSFSArchiveHeader Archive;
    Archive.PageSize = 4096;
    Archive.TOTALPageCount = 9;
    std::uint8_t Page0[SFSArchiveHeaderSize];
    EncodeArchiveHeader(Archive, Page0);
    EXPECT_EQ(GetLE32(Page0 + 8), SFSArchiveHeaderCheck(Page0));
    EXPECT_EQ(GetLE32(Page0 + 16), 4096u);
    EXPECT_EQ(GetLE32(Page0 + 48), 9u);
}
