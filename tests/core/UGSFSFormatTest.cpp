// The archive format's check values, level table, time stamps and record layouts.

#include "UGSFSFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

namespace {

// Reference CRC worked one bit at a time with the reflected polynomial 0xA001 and start value 0,
// slow but plain, so the table-driven paths of SFSCrc16 can be checked against it.
std::uint16_t BitwiseCrc16(const std::string& Data) {
    std::uint32_t Crc = 0;
    for (unsigned char Byte : Data) {
        Crc ^= Byte;
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc & 1) ? (Crc >> 1) ^ 0xA001 : Crc >> 1;
    }
    // Crc starts below 256 and each step shifts right before XORing a 16-bit value, so it never
    // exceeds 16 bits and the cast loses nothing.
    return static_cast<std::uint16_t>(Crc);
}

} // namespace

TEST(TGSFSFormatTest, CheckValuesMatchTheirDefinitions) {
    EXPECT_EQ(SFSCrc16("123456789", 9), 0xBB3D); // CRC-16/ARC's published check value
    // An empty input leaves the start value 0 unchanged.
    EXPECT_EQ(SFSCrc16("", 0), 0);
    // Every length around the fast paths' steps (16 bytes, rounds of 1,024), and resuming from a
    // previous value gives the CRC of the concatenation.
    std::mt19937 Random(1);
    // The bytes come from a fixed seed, so a failing size reproduces on every run; 5000 bytes
    // cover the largest size tried.
    std::string Data(5000, '\0');
    for (char& C : Data)
        C = static_cast<char>(Random());
    // Sizes sit just below, at and above 16 and multiples of 1024; 4111 is 4096 + 15, which ends
    // the last round with an odd tail.
    for (std::size_t Size : {1u, 15u, 16u, 17u, 1023u, 1024u, 1025u, 2048u, 3071u, 4111u, 5000u}) {
        SCOPED_TRACE(Size);
        const std::string Piece = Data.substr(0, Size);
        EXPECT_EQ(SFSCrc16(Piece.data(), Size), BitwiseCrc16(Piece));
        // For Size 1025, Half is 341: the CRC of the first 341 bytes is passed as the start value
        // for the remaining 684. For Size 1, Half is 0, so resuming from the empty CRC must equal
        // a fresh run.
        const std::size_t Half = Size / 3;
        EXPECT_EQ(SFSCrc16(Piece.data() + Half, Size - Half, SFSCrc16(Piece.data(), Half)),
                  BitwiseCrc16(Piece));
    }

    // Fourteen bytes: three whole 32-bit words and two trailing bytes.
    const std::uint8_t Words[] = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40, 0xFF, 0, 0, 0x80, 7, 9};
    // Each word is read little-endian, so bytes 1, 2, 3, 4 become 0x04030201.
    EXPECT_EQ(SFSXorCheck(Words, 12), 0x04030201u ^ 0x40302010u ^ 0x800000FFu);
    // The two trailing bytes 7 and 9 count as a word whose high bytes are zero, 0x0907.
    EXPECT_EQ(SFSXorCheck(Words, 14),
              0x04030201u ^ 0x40302010u ^ 0x800000FFu ^ 0x0907u); // a partial last word
    EXPECT_EQ(SFSXorCheck(Words, 0), 0u);
}

TEST(TGSFSFormatTest, LevelsByNameAndNumber) {
    // Each case gives a level name, the number it must map to, and that level's algorithm and
    // block size.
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
        // ASSERT stops the case before SFSLevelInfo is dereferenced, since a failed lookup gives
        // -1, for which SFSLevelInfo returns nullptr.
        ASSERT_EQ(SFSLevelByName(Case.Name), Case.Level);
        EXPECT_EQ(SFSLevelInfo(Case.Level)->Algorithm, Case.Algorithm);
        EXPECT_EQ(SFSLevelInfo(Case.Level)->BlockSize, Case.BlockSize);
    }
    // A bare algorithm name is no level, and "10" lies outside the levels 0 to 9.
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
    // Year 2021 - 1980 = 41 from bit 25, month from bit 21, day from 16, hour from 11, minute from
    // 5, and 56 seconds stored as 28 two-second units.
    const std::int32_t Dos = 41 << 25 | 6 << 21 | 15 << 16 | 12 << 11 | 34 << 5 | 28;
    // TZ is UTC here, so the stamp's local fields equal the UTC time in the comment.
    EXPECT_EQ(SFSFileTimeToDos(FileTime), Dos);
    // File times count 100 ns units; 9999999 is just under one second, so 56.9999999 s still
    // rounds down to 28.
    EXPECT_EQ(SFSFileTimeToDos(FileTime + 9999999), Dos); // DOS stamps count two-second steps
    // 56 is even, so the conversion back loses nothing.
    EXPECT_EQ(SFSDosToFileTime(Dos), FileTime);
    EXPECT_EQ(SFSDosToUnixTime(Dos), 1623760496);
    // Zero and negative file times give stamp 0.
    EXPECT_EQ(SFSFileTimeToDos(0), 0);
    EXPECT_EQ(SFSFileTimeToDos(-5), 0);
    EXPECT_EQ(SFSFileTimeToDos((315532800LL - 1 + 11644473600LL) * 10000000LL), 0); // 1979: before DOS stamps
    // Stamp 0 has month 0 and day 0 and maps back to file time 0.
    EXPECT_EQ(SFSDosToFileTime(0), 0);
    EXPECT_EQ(SFSDosToFileTime(41 << 25 | 13 << 21 | 1 << 16), 0); // month 13
    EXPECT_EQ(SFSDosToUnixTime(41 << 25 | 6 << 21 | 0 << 16), -1); // day 0
}

// Sets TZ for the test's scope and puts the previous value back.
class TGTimeZone {
public:
    // The old TZ is saved before it is overwritten; tzset makes the C library reread the zone.
    explicit TGTimeZone(const char* Zone) {
        if (const char* Previous = std::getenv("TZ")) FPrevious = Previous;
        ::setenv("TZ", Zone, 1);
        ::tzset();
    }
    // An empty saved string means TZ was unset or empty, so it is removed.
    ~TGTimeZone() {
        if (FPrevious.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", FPrevious.c_str(), 1);
        ::tzset();
    }

private:
    std::string FPrevious;
};

// Packs fields as the stamp at the top does; odd seconds round down when halved.
std::int32_t DosOf(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    return (Year - 1980) << 25 | Month << 21 | Day << 16 | Hour << 11 | Minute << 5 | Second / 2;
}

// Stamps hold local wall time: 12:34:56 UTC in June is 14:34:56 in Berlin (UTC+2) and 18:04:56 at
// UTC+5:30.
TEST(TGSFSFormatTest, DosStampsAreLocalTimeOfTheZoneOutsideUTC) {
    struct Case {
        const char* Zone;
        std::int32_t Dos;
        std::int64_t Unix;
    } Cases[] = {
        // Summer and winter time of central Europe and of the American east coast, and a zone
        // half an hour off, written as POSIX rules and as zone files.
        {"CET-1CEST,M3.5.0,M10.5.0/3", DosOf(2021, 6, 15, 14, 34, 56), 1623760496},
        {"Europe/Berlin", DosOf(2021, 6, 15, 14, 34, 56), 1623760496},
        {"Europe/Berlin", DosOf(2021, 1, 10, 9, 0, 0), 1610265600},
        {"EST5EDT,M3.2.0,M11.1.0", DosOf(2021, 1, 10, 3, 0, 0), 1610265600},
        {"America/New_York", DosOf(2021, 6, 15, 8, 34, 56), 1623760496},
        {"<+0530>-5:30", DosOf(2021, 6, 15, 18, 4, 56), 1623760496},
        // Just after the spring change (02:00 -> 03:00 local, 01:00 UTC) and just after the
        // autumn change back (03:00 -> 02:00 local, 01:00 UTC).
        {"Europe/Berlin", DosOf(2021, 3, 28, 3, 0, 0), 1616893200},
        {"Europe/Berlin", DosOf(2021, 10, 31, 3, 0, 0), 1635645600},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Zone << " " << C.Unix);
        // A new zone per case; the destructor restores TZ at the end of each iteration.
        const TGTimeZone Zone(C.Zone);
        EXPECT_EQ(SFSDosToUnixTime(C.Dos), C.Unix);
        EXPECT_EQ(SFSUnixTimeToDos(C.Unix), C.Dos);
        // Adds the 11644473600 seconds between the 1601 and 1970 epochs, then scales to 100 ns
        // units.
        const std::int64_t FileTime = (C.Unix + 11644473600LL) * 10000000LL;
        EXPECT_EQ(SFSFileTimeToDos(FileTime), C.Dos);
        EXPECT_EQ(SFSDosToFileTime(C.Dos), FileTime);
    }
}

TEST(TGSFSFormatTest, DosStampsConvertAsTheCLibraryDoesAllYearRound) {
    // Every day of a year with a change of the clock both ways, at times around the changes: the
    // conversion agrees with mktime wherever the local time exists once.
    for (const char* ZoneName : {"Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
        SCOPED_TRACE(ZoneName);
        const TGTimeZone Zone(ZoneName);
        int Checked = 0;
        for (std::int64_t Day = 0; Day < 366; ++Day) {
            // Times of day in seconds: midnight, 01:30, 02:30, 03:00, 12:34:54 and 23:59:58, all
            // even, so the two-second stamp is exact.
            for (const int Seconds : {0, 3600 + 1800, 2 * 3600 + 1800, 3 * 3600, 12 * 3600 + 2094, 86398}) {
                const std::time_t Moment = static_cast<std::time_t>(1609459200 + Day * 86400 + Seconds);
                std::tm Local{};
                ASSERT_NE(::localtime_r(&Moment, &Local), nullptr);
                // The stamp comes from a real moment, so its local time always exists and no
                // spring gap arises.
                const std::int32_t Dos = SFSUnixTimeToDos(Moment);
                std::tm Fields{};
                ASSERT_TRUE(SFSDecodeDosTime(Dos, Fields));
                // mktime normalises its argument, so it gets a copy and Fields stays as decoded.
                std::tm ForMktime = Fields;
                const std::time_t Reference = std::mktime(&ForMktime);
                // A local time that the autumn change repeats has two answers; both are right.
                std::tm Earlier{}, Later{};
                // If the same hour and day recur one hour before or after, the local time is one
                // the autumn change repeats.
                const std::time_t Before = Reference - 3600, After = Reference + 3600;
                ::localtime_r(&Before, &Earlier);
                ::localtime_r(&After, &Later);
                const bool Repeated =
                    (Earlier.tm_hour == Fields.tm_hour && Earlier.tm_mday == Fields.tm_mday) ||
                    (Later.tm_hour == Fields.tm_hour && Later.tm_mday == Fields.tm_mday);
                const std::int64_t Ours = SFSDosToUnixTime(Dos);
                std::tm Back{};
                const std::time_t OursTime = static_cast<std::time_t>(Ours);
                ASSERT_NE(::localtime_r(&OursTime, &Back), nullptr);
                // Whichever of two answers is chosen, its local clock time must equal the stamp's
                // fields.
                EXPECT_EQ(Back.tm_hour * 3600 + Back.tm_min * 60 + Back.tm_sec,
                          Fields.tm_hour * 3600 + Fields.tm_min * 60 + Fields.tm_sec)
                    << Day << " " << Seconds;
                if (!Repeated) {
                    EXPECT_EQ(Ours, static_cast<std::int64_t>(Reference)) << Day << " " << Seconds;
                    ++Checked;
                }
            }
        }
        // 366 days times 6 times give 2196 checks per zone; requiring more than 2000 unambiguous
        // ones keeps the skip from hiding a broken conversion.
        EXPECT_GT(Checked, 2000);
    }
}

TEST(TGSFSFormatTest, RecordsEncodeAndDecodeAtTheirOffsets) {
    TGSFSDirectoryElement Element;
    Element.FirstMapPageNo = 17;
    // The size exceeds 32 bits, checking that the whole 64-bit field is written.
    Element.FileSize = 0x123456789;
    Element.LastModifiedTime = 42;
    Element.Attributes = sfaArchive | sfaHidden;
    // -1 is stored in two's complement, read back as 0xFFFFFFFF.
    Element.ParentID = -1;
    Element.IsFolder = 1;
    // UTF-8 bytes are stored as given, read back at offset 224 up to the terminating zero.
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
    // Each byte differs, so a wrong byte order or offset shows up.
    Stream.CustomHeaderSize = 0x01020304;
    std::uint8_t Header[SFSStreamHeaderSize];
    EncodeStreamHeader(Stream, Header);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Header), 4), "AACS");
    EXPECT_EQ(GetLE32(Header + 23), 0x01020304u); // unaligned
    EXPECT_EQ(Header[20], zlibNormal);
    EXPECT_EQ(DecodeStreamHeader(Header).CustomHeaderSize, 0x01020304u);
    // Version was never set, so the encoder writes it itself.
    EXPECT_FLOAT_EQ(DecodeStreamHeader(Header).Version, 2.0f);

    TGSFSArchiveHeader Archive;
    Archive.PageSize = 4096;
    Archive.TOTALPageCount = 9;
    std::uint8_t Page0[SFSArchiveHeaderSize];
    EncodeArchiveHeader(Archive, Page0);
    // The check stored at offset 8 must equal SFSArchiveHeaderCheck computed over the encoded
    // page.
    EXPECT_EQ(GetLE32(Page0 + 8), SFSArchiveHeaderCheck(Page0));
    EXPECT_EQ(GetLE32(Page0 + 16), 4096u);
    EXPECT_EQ(GetLE32(Page0 + 48), 9u);
}
