/*
 * Tests for the memory and file streams: seeking from each origin, short reads against the raising
 * buffer helpers, writes past the end that fill the gap with zeros, resizing, copying between
 * streams, the whole-file helpers, open errors, 64-bit offsets and atomic replacement.
 * TGTrickleStream hands over at most three bytes a call, so the helpers can be seen looping over
 * partial transfers. Every file test runs in a fresh temporary folder that the fixture creates
 * before it and removes after it.
 */
#include "UGStream.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A stream that hands out at most a few bytes a call, as pipes and decoders may.
class TGTrickleStream : public TGMemoryStream {
public:
    using TGMemoryStream::TGMemoryStream;
    // Each read is capped at three bytes, so a 10-byte ReadBuffer needs four calls (3, 3, 3, 1)
    // and ReadAll must keep calling until a call returns 0.
    std::size_t Read(void* Buffer, std::size_t Count) override {
        return TGMemoryStream::Read(Buffer, std::min<std::size_t>(Count, 3));
    }
    // The same cap on writes: WriteBuffer of 1000 bytes has to loop through 334 partial writes to
    // store them all.
    std::size_t Write(const void* Buffer, std::size_t Count) override {
        return TGMemoryStream::Write(Buffer, std::min<std::size_t>(Count, 3));
    }
};

} // namespace

// Seek returns the new position; on 10 bytes, -2 from the end gives 8. A target before 0 throws
// and leaves the position at 8, and so does a target beyond the int64 range. Seeking past the end
// is allowed (10 + 5 = 15), and the remaining count then stays at 0 instead of going negative.
TEST(TGMemoryStreamTest, SeeksFromEachOriginAndRefusesNegativePositions) {
    TGMemoryStream Stream(std::string("0123456789"));
    EXPECT_EQ(Stream.GetPosition(), 0);
    EXPECT_EQ(Stream.Seek(4, soFromBeginning), 4);
    EXPECT_EQ(Stream.Seek(-1, soFromCurrent), 3);
    EXPECT_EQ(Stream.Seek(-2, soFromEnd), 8);
    EXPECT_EQ(Stream.GetRemaining(), 2);
    EXPECT_THROW(Stream.Seek(-11, soFromEnd), EStreamError);
    EXPECT_EQ(Stream.GetPosition(), 8);
    EXPECT_THROW(Stream.Seek(INT64_MAX, soFromCurrent), EStreamError);
    EXPECT_EQ(Stream.Seek(5, soFromEnd), 15);
    EXPECT_EQ(Stream.GetRemaining(), 0);
}

// Read returns what it got: from position 3 of 5 bytes that is 2, then 0, and 0 at any position
// past the end. ReadBuffer throws EReadError instead when fewer bytes remain than asked, here 3 of
// 4 from position 2.
TEST(TGMemoryStreamTest, ReadIsShortAtTheEndAndReadBufferRaises) {
    TGMemoryStream Stream(std::string("abcde"));
    char Buffer[8] = {};
    Stream.SetPosition(3);
    EXPECT_EQ(Stream.Read(Buffer, sizeof Buffer), 2u);
    EXPECT_EQ(std::string(Buffer, 2), "de");
    EXPECT_EQ(Stream.Read(Buffer, sizeof Buffer), 0u);
    Stream.SetPosition(9);
    EXPECT_EQ(Stream.Read(Buffer, 1), 0u);

    Stream.SetPosition(2);
    try {
        Stream.ReadBuffer(Buffer, 4);
        FAIL() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_STREQ(E.what(), "Stream read error");
    }
}

// Writing "XYZ" at 4 of 6 bytes overwrites "ef" and grows the data to 7. Writing at 9 fills bytes
// 7 and 8 with zeros. A smaller size pulls the position back to it (3), a larger one zero-fills
// and keeps the position, and TakeData leaves the stream empty at position 0.
TEST(TGMemoryStreamTest, WritesOverwriteExtendAndFillGapsWithZeros) {
    TGMemoryStream Stream(std::string("abcdef"));
    Stream.SetPosition(4);
    Stream.WriteBuffer("XYZ", 3);
    EXPECT_EQ(Stream.Data(), "abcdXYZ");
    EXPECT_EQ(Stream.GetPosition(), 7);
    Stream.SetPosition(9);
    Stream.WriteBuffer("!", 1);
    EXPECT_EQ(Stream.Data(), std::string("abcdXYZ\0\0!", 10));
    EXPECT_EQ(Stream.Memory()[4], 'X');

    Stream.SetSize(3);
    EXPECT_EQ(Stream.Data(), "abc");
    EXPECT_EQ(Stream.GetPosition(), 3);
    Stream.SetSize(5);
    EXPECT_EQ(Stream.Data(), std::string("abc\0\0", 5));
    EXPECT_EQ(Stream.GetPosition(), 3);

    EXPECT_EQ(Stream.TakeData(), std::string("abc\0\0", 5));
    EXPECT_EQ(Stream.GetSize(), 0);
    EXPECT_EQ(Stream.GetPosition(), 0);
}

// 1000 bytes of the pattern I * 7 truncated to a byte; after the 10-byte head, ReadAll must gather
// the other 990 in three-byte pieces.
TEST(TGMemoryStreamTest, BufferHelpersAndReadAllCopeWithPiecemealStreams) {
    std::string Bytes;
    for (int I = 0; I < 1000; ++I)
        Bytes += static_cast<char>(I * 7);
    TGTrickleStream Source(Bytes);
    std::string Head(10, '\0');
    Source.ReadBuffer(Head.data(), Head.size());
    EXPECT_EQ(Head, Bytes.substr(0, 10));
    EXPECT_EQ(Source.ReadAll(), Bytes.substr(10));

    TGTrickleStream Target;
    Target.WriteBuffer(Bytes);
    EXPECT_EQ(Target.Data(), Bytes);
}

// A count copies exactly that many bytes from the source's position, a count of 0 copies the rest
// (200000 - 100 = 199900), and a count above what remains (3 with 2 left) throws EReadError.
TEST(TGMemoryStreamTest, CopyFromTakesACountOrTheRestOfTheSource) {
    std::string Bytes(200000, '\0');
    for (std::size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<char>(I * 31 + I / 256);
    TGMemoryStream Source(Bytes);
    TGMemoryStream Target;

    Source.SetPosition(5);
    EXPECT_EQ(Target.CopyFrom(Source, 3), 3);
    EXPECT_EQ(Target.Data(), Bytes.substr(5, 3));

    // Count 0: from the source's position on, over several internal chunks.
    Source.SetPosition(100);
    Target.Clear();
    EXPECT_EQ(Target.CopyFrom(Source, 0), 199900);
    EXPECT_EQ(Target.Data(), Bytes.substr(100));
    EXPECT_EQ(Source.GetRemaining(), 0);

    Source.SetPosition(Source.GetSize() - 2);
    EXPECT_THROW(Target.CopyFrom(Source, 3), EReadError);
}

// ReadAll reads from the current position to the end, so at or past the end it returns an empty
// string.
TEST(TGMemoryStreamTest, ReadAllStartsAtThePosition) {
    TGMemoryStream Stream(std::string("header:body"));
    Stream.SetPosition(7);
    EXPECT_EQ(Stream.ReadAll(), "body");
    EXPECT_EQ(Stream.ReadAll(), "");
    Stream.SetPosition(50);
    EXPECT_EQ(Stream.ReadAll(), "");
}

// Every file test works in a folder of its own that is removed afterwards.
class TGFileStreamTest : public ::testing::Test {
protected:
    // The process id and a static atomic counter give each test and each concurrent test process
    // its own folder, and remove_all first clears anything an earlier run with the same name left
    // behind.
    void SetUp() override {
        static std::atomic<int> Counter{0};
        FFolder = fs::temp_directory_path() /
                  ("gw-stream-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }
    std::string PathOf(const std::string& Name) const { return (FFolder / Name).string(); }

    fs::path FFolder;
};

// WriteFile truncates: shorter contents replace longer ones entirely, and an empty write leaves an
// empty file.
TEST_F(TGFileStreamTest, WriteFileAndReadFileKeepEveryByteAndTruncate) {
    const std::string Name = PathOf("data.bin");
    std::string Bytes(100000, '\0');
    for (std::size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<char>(I ^ (I >> 8));
    WriteFile(Name, Bytes);
    EXPECT_EQ(ReadFile(Name), Bytes);
    WriteFile(Name, "short");
    EXPECT_EQ(ReadFile(Name), "short");
    WriteFile(Name, "");
    EXPECT_EQ(ReadFile(Name), "");
    // Kernel files report size 0 and still have contents.
    EXPECT_NE(ReadFile("/proc/self/status").find("Name:"), std::string::npos);
}

// The message is always Cannot open file "<name>". followed by the system's reason. A missing
// parent folder makes fmCreate fail, a directory fails both reading and creating, and ReadFile and
// WriteFile pass the same EFOpenError on.
TEST_F(TGFileStreamTest, OpenFailuresNameTheFileAndTheReason) {
    struct TGCase {
        std::string FileName;
        TGFileMode Mode;
        std::string Reason;
    };
    const TGCase Cases[] = {
        {PathOf("missing.bin"), fmOpenRead, "No such file or directory"},
        {PathOf("missing.bin"), fmOpenReadWrite, "No such file or directory"},
        {PathOf("no-folder/new.bin"), fmCreate, "No such file or directory"},
        {FFolder.string(), fmOpenRead, "Is a directory"},
        {FFolder.string(), fmCreate, "Is a directory"},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.FileName);
        try {
            TGFileStream Stream(Case.FileName, Case.Mode);
            ADD_FAILURE() << "opened";
        } catch (const EFOpenError& E) {
            EXPECT_EQ(std::string(E.what()), "Cannot open file \"" + Case.FileName + "\". " + Case.Reason);
        }
    }
    EXPECT_THROW(ReadFile(PathOf("missing.bin")), EFOpenError);
    EXPECT_THROW(ReadFile(FFolder.string()), EFOpenError);
    EXPECT_THROW(WriteFile(PathOf("no-folder/new.bin"), "x"), EFOpenError);
}

// Traced: after "0123456789", reading "23" leaves position 4, so "ab" overwrites "45" and the next
// read gives '6'. Seeking -3 from the end gives 7, SetSize(8) keeps it, ReadAll returns "7", and
// SetSize(4) clamps the position to 4.
TEST_F(TGFileStreamTest, MixesReadingWritingSeekingAndResizing) {
    const std::string Name = PathOf("mixed.bin");
    {
        TGFileStream Stream(Name, fmCreate);
        Stream.WriteBuffer("0123456789");
        EXPECT_EQ(Stream.GetSize(), 10);
        Stream.SetPosition(2);
        char Two[2];
        Stream.ReadBuffer(Two, 2);
        EXPECT_EQ(std::string(Two, 2), "23");
        // Writing straight after reading, at the position the read left.
        Stream.WriteBuffer("ab");
        EXPECT_EQ(Stream.GetPosition(), 6);
        char One;
        Stream.ReadBuffer(&One, 1);
        EXPECT_EQ(One, '6');
        EXPECT_EQ(Stream.Seek(-3, soFromEnd), 7);
        Stream.SetSize(8);
        EXPECT_EQ(Stream.GetPosition(), 7);
        EXPECT_EQ(Stream.ReadAll(), "7");
        Stream.SetSize(4);
        EXPECT_EQ(Stream.GetPosition(), 4);
        EXPECT_EQ(Stream.Read(&One, 1), 0u);
    }
    EXPECT_EQ(ReadFile(Name), "0123");

    {
        TGFileStream Stream(Name, fmOpenReadWrite);
        EXPECT_EQ(Stream.GetSize(), 4);
        Stream.SetPosition(6);
        Stream.WriteBuffer("Z");
    }
    EXPECT_EQ(ReadFile(Name), std::string("0123\0\0Z", 7));

    TGFileStream ReadOnly(Name, fmOpenRead);
    EXPECT_THROW(ReadOnly.WriteBuffer("x"), EWriteError);
    EXPECT_EQ(ReadOnly.ReadAll(), std::string("0123\0\0Z", 7));
}

// Far is 4294967301, which does not fit in 32 bits, so seeking, the size and the read-back
// position all need 64-bit offsets.
TEST_F(TGFileStreamTest, PositionsBeyondFourGigabytes) {
    // A sparse file: only the last byte takes disk space.
    const std::string Name = PathOf("large.bin");
    const std::int64_t Far = (std::int64_t(1) << 32) + 5;
    {
        TGFileStream Stream(Name, fmCreate);
        EXPECT_EQ(Stream.Seek(Far, soFromBeginning), Far);
        Stream.WriteBuffer("L");
        EXPECT_EQ(Stream.GetSize(), Far + 1);
    }
    TGFileStream Stream(Name, fmOpenRead);
    EXPECT_EQ(Stream.Seek(-1, soFromEnd), Far);
    char Byte = 0;
    Stream.ReadBuffer(&Byte, 1);
    EXPECT_EQ(Byte, 'L');
    EXPECT_EQ(Stream.GetRemaining(), 0);
}

// The longer first contents are wholly replaced by the shorter second, and no Name + ".tmp" file
// is left. When the target is a non-empty folder, the EWriteError names the path, the temporary
// goes and the folder survives. A missing parent folder fails at open with EFOpenError.
TEST_F(TGFileStreamTest, WriteFileAtomicReplacesTheWholeFileAndLeavesNoTemporary) {
    const std::string Name = PathOf("Profile01.plr");
    WriteFileAtomic(Name, "first version, the longer one");
    WriteFileAtomic(Name, "second");
    EXPECT_EQ(ReadFile(Name), "second");
    EXPECT_FALSE(fs::exists(Name + ".tmp"));

    // The rename fails over a folder: the temporary file goes, the folder stays.
    const std::string Folder = PathOf("busy");
    fs::create_directories(fs::path(Folder) / "inside");
    try {
        WriteFileAtomic(Folder, "x");
        FAIL() << "no exception";
    } catch (const EWriteError& E) {
        EXPECT_NE(std::string(E.what()).find(Folder), std::string::npos) << E.what();
    }
    EXPECT_FALSE(fs::exists(Folder + ".tmp"));
    EXPECT_TRUE(fs::is_directory(fs::path(Folder) / "inside"));

    EXPECT_THROW(WriteFileAtomic(PathOf("no-folder/x.plr"), "x"), EFOpenError);
}
