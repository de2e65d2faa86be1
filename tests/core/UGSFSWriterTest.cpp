// Archives written by TGSFSWriter read back through TGSFSArchive, in memory and on disk, and the
// folder import and export built on them.

#include "SFSTestSupport.h"
#include "UGSFS.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Seeded mt19937 output cut to one char per byte, so the same size and seed always give the same
// bytes and each test run writes identical archives; the bytes are random, unlike Text.
std::string Noise(std::size_t Size, unsigned Seed) {
    std::mt19937 Random(Seed);
    std::string Result(Size, '\0');
    for (char& C : Result)
        C = static_cast<char>(Random());
    return Result;
}

// The archive takes ownership of the memory stream through the unique_ptr, so Bytes is moved in
// rather than kept by the caller; "memory.sfs" is only the name the archive is opened under.
std::unique_ptr<TGSFSArchive> OpenBytes(std::string Bytes) {
    return TGSFSArchive::Open(std::make_unique<TGMemoryStream>(std::move(Bytes)), "memory.sfs");
}

// One entry to write and later check: a backslash-separated path, the bytes, a DOS time stamp and
// the sfa attribute flags that Find must return unchanged.
struct TGFile {
    std::string Path;
    std::string Content;
    std::int32_t Time;
    std::uint32_t Attributes;
};

// 2021-06-15 12:34:56 and 1999-12-31 23:59:58 as DOS stamps.
constexpr std::int32_t Time2021 = 41 << 25 | 6 << 21 | 15 << 16 | 12 << 11 | 34 << 5 | 28;
// The low five bits count two-second units, so 28 stands for 56 seconds and 29 for 58; odd seconds
// cannot be stored.
constexpr std::int32_t Time1999 = 19 << 25 | 12 << 21 | 31 << 16 | 23 << 11 | 59 << 5 | 29;

// PageData is the content one data page holds, the page size less 32 bytes: 4064 for 4096-byte
// pages, 512 for 544. The tree mixes folder spellings ("Images" and "images"), a zero time stamp,
// an empty file, content of exactly one page and raw content that begins with "AACS", so each
// layout and level meets these edge cases.
std::vector<TGFile> SampleTree(std::uint32_t PageSize) {
    const std::size_t PageData = PageSize - 32;
    return {
        {"Readme.txt", "Gloamwick", Time2021, sfaArchive | sfaReadOnly},
        {"Images\\Logo.PNG", Noise(20000, 1), Time1999, sfaArchive},
        {"images\\Sub\\Deep\\Scene.LOC", Text(70000, 2), 0, sfaArchive | sfaHidden},
        {"Images\\Sub\\Empty.dat", "", Time2021, sfaArchive},
        {"OnePage.raw", Noise(PageData, 3), Time2021, sfaArchive},
        {"Big.dat", Text(1258291, 4), Time2021, sfaArchive},
        {"Blocks.dat", Text(2 * 1048576, 5), Time2021, sfaArchive}, // whole blocks only
        // Raw content that looks like a block stream must still read back as itself.
        {"Looks\\LikeAStream.bin", "AACS" + Noise(400, 6), Time2021, sfaArchive},
        {"Looks\\Short.bin", "AACS" + Noise(96, 7), Time2021, sfaArchive},
    };
}

// The two page options of a writer: how large a page is and how many pages form one extent.
struct TPageLayout {
    std::uint32_t PageSize;
    std::uint32_t ExtentPageCount;
};

// Parameterised by the compression level, so each level in the INSTANTIATE list runs all three
// page layouts.
class TGSFSRoundTripTest : public testing::TestWithParam<int> {};

} // namespace

TEST_P(TGSFSRoundTripTest, EveryLevelAndPageLayoutReadsBackWhatWasWritten) {
    const int Level = GetParam();
    // 544 with one-page extents is the smallest layout the writer accepts, as the option cases
    // further down show.
    for (const TPageLayout Config : {TPageLayout{4096, 8}, TPageLayout{1024, 4}, TPageLayout{544, 1}}) {
        SCOPED_TRACE(Config.PageSize);
        // Options are given in the order page size, extent page count, compression level.
        TGSFSWriter Writer({Config.PageSize, Config.ExtentPageCount, Level});
        // Added before any file so that it comes first in the root listing checked below.
        Writer.AddFolder("Empty Folder");
        const std::vector<TGFile> Files = SampleTree(Config.PageSize);
        for (const TGFile& File : Files)
            Writer.AddFile(File.Path, File.Content, File.Time, File.Attributes);
        const std::string Bytes = Writer.SaveToString();

        // A single part without stub: part header at 0, archive header at 280, whole pages after.
        ASSERT_EQ(Bytes.substr(0, 8), "AAMVHFSS");
        ASSERT_EQ(Bytes.substr(280, 8), "AASFSSGN");
        const auto Archive = OpenBytes(Bytes);
        const TGSFSArchiveHeader& H = Archive->GetHeader();
        EXPECT_EQ(H.PageSize, static_cast<std::int32_t>(Config.PageSize));
        EXPECT_EQ(H.ExtentPageCount, static_cast<std::int32_t>(Config.ExtentPageCount));
        EXPECT_EQ(H.CompressionLevel, Level);
        EXPECT_FLOAT_EQ(H.Version, 2.6f);
        // The file must be the 280-byte prefix followed by exactly TOTALPageCount whole pages,
        // with no partial page or trailing bytes.
        EXPECT_EQ(Bytes.size(), 280 + static_cast<std::size_t>(H.TOTALPageCount) * Config.PageSize);

        for (const TGFile& File : Files) {
            SCOPED_TRACE(File.Path);
            // Compared with EXPECT_TRUE so that a failure does not print megabytes of content as
            // EXPECT_EQ would.
            EXPECT_TRUE(Archive->ReadAll(File.Path) == File.Content);
            const auto Info = Archive->Find(File.Path);
            ASSERT_TRUE(Info.has_value());
            EXPECT_EQ(Info->Time, File.Time);
            EXPECT_EQ(Info->Attributes, File.Attributes);
            const TGSFSContentInfo Content = Archive->GetContentInfo(File.Path);
            // Empty content is always stored raw (-1). Without compression a file stays raw unless
            // it starts with "AACS" and is at least 128 bytes: LikeAStream.bin (404 bytes) reports
            // sfsNone, Short.bin (100 bytes) reports -1. At every other level any non-empty file
            // reports that level.
            const bool Raw = File.Content.empty() ||
                             (Level == sfsNone && File.Content.compare(0, 4, "AACS") != 0) ||
                             (Level == sfsNone && File.Content.size() < 128);
            EXPECT_EQ(Content.CompressionLevel, Raw ? -1 : Level);
        }
        std::vector<std::string> Root;
        // Folders get a trailing backslash so the expected list can tell them apart from files.
        for (const auto& Entry : Archive->List(""))
            Root.push_back(Entry.Name + (Entry.IsDirectory ? "\\" : ""));
        // The expected order is the order of first addition, not sorted: "Images\" appears once
        // although "images\Sub\..." was added later, so folder names are matched without regard to
        // case.
        const std::vector<std::string> Order = {"Empty Folder\\", "Readme.txt", "Images\\", "OnePage.raw",
                                                "Big.dat",        "Blocks.dat", "Looks\\"};
        EXPECT_EQ(Root, Order);
        // Folders added on the way keep the spelling they were first given.
        EXPECT_EQ(Archive->List("Images").size(), 2u);
        // Raw, a file of one page's data fills exactly one data page.
        if (Level == sfsNone) {
            // For 4096-byte pages this is 4064 bytes, for 544-byte pages 512.
            EXPECT_EQ(Archive->GetContentInfo("OnePage.raw").StoredSize, Config.PageSize - 32);
        }
    }
}

// All seven writable levels; PPMd is left out because the writer refuses it, see the option cases
// below.
INSTANTIATE_TEST_SUITE_P(Levels, TGSFSRoundTripTest,
                         testing::Values(sfsNone, zlibFastest, zlibNormal, zlibMax, bzipFastest, bzipNormal,
                                         bzipMax));

TEST(TGSFSWriterTest, ArchivesSpanningSeveralFreeSpaceRegionsOpen) {
    // With 544-byte pages and one-page extents a free-space page maps 4,096 pages; 5 MB of raw data
    // needs three of them, between which the data pages must be allocated.
    TGSFSWriter Writer({544, 1, sfsNone});
    // At 512 data bytes a page, 5,000,000 bytes need 9766 pages, more than the 8192 two free-space
    // pages map, so a third is needed.
    const std::string Content = Noise(5000000, 8);
    Writer.AddFile("Huge.raw", Content);
    // Written after the huge file, so its pages come after the free-space pages placed among the
    // huge file's pages.
    Writer.AddFile("After.txt", "after");
    const auto Archive = OpenBytes(Writer.SaveToString());
    EXPECT_EQ(Archive->GetHeader().PFSPageCount, 3);
    EXPECT_TRUE(Archive->ReadAll("Huge.raw") == Content);
    EXPECT_EQ(Archive->ReadAll("After.txt"), "after");
}

TEST(TGSFSWriterTest, RefusesNamesAndOptionsTheFormatCannotHold) {
    // Writer holds the file "Folder" and "Other\x.txt"; Nested holds "Folder\x.txt".
    TGSFSWriter Writer;
    Writer.AddFile("Folder", "file first");
    Writer.AddFile("Other\\x.txt", "x");
    TGSFSWriter Nested;
    Nested.AddFile("Folder\\x.txt", "x");
    // Each case is a writer, a path to add and a piece of the ESFSError message it must produce.
    struct TGCase {
        TGSFSWriter& Target;
        const char* Path;
        const char* Problem;
    } const Cases[] = {
        {Writer, "", "a file needs a name"},
        {Writer, "a\\\\b.txt", "\"\" cannot be the name"},
        {Writer, "..\\escape.txt", "\"..\" cannot be the name"},
        {Writer, "a/./b.txt", "\".\" cannot be the name"},
        {Writer, "bad\nname.txt", "\"bad?name.txt\" cannot be the name"},
        {Writer, "Folder", "is already in the archive"},
        {Writer, "FOLDER", "differs only in case from \"Folder\""},
        {Nested, "Folder\\x.txt\\y.txt", "\"x.txt\" is a file in the archive, not a folder"},
        {Nested, "folder\\x.TXT", "differs only in case from \"x.txt\""},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        try {
            Case.Target.AddFile(Case.Path, "content");
            // Reached only if AddFile did not throw; the catch then checks the message.
            ADD_FAILURE() << "no exception";
        } catch (const ESFSError& E) {
            EXPECT_NE(std::string(E.what()).find(Case.Problem), std::string::npos) << E.what();
        }
    }
    // Names are limited to 259 characters: 260 throws, 259 is accepted.
    EXPECT_THROW(Writer.AddFile(std::string(260, 'n'), "too long"), ESFSError);
    Writer.AddFile(std::string(259, 'n'), "longest name");
    // "Folder" is a file, so no folder can be created beneath it.
    EXPECT_THROW(Writer.AddFolder("Folder\\Sub"), ESFSError);
    Writer.AddFolder("Other"); // exists already: nothing happens
    const auto Archive = OpenBytes(Writer.SaveToString());
    // Lookup ignores case: the name was written with 'n' and is read with 'N'.
    EXPECT_EQ(Archive->ReadAll(std::string(259, 'N')), "longest name");
    // The root holds "Folder", "Other" and the long name; the refused additions and the repeated
    // AddFolder left nothing behind.
    EXPECT_EQ(Archive->List("").size(), 3u);

    struct TGOptionCase {
        TGSFSWriteOptions Options;
        const char* Problem;
    } const Options[] = {
        {{543, 8, zlibNormal}, "TPageFileManager.Create - page size should be >= 544bytes ."},
        {{1026, 8, zlibNormal}, "not supported"},
        {{1024, 0, zlibNormal}, "TPageFileManager.Create - extent page count should be >= 1 Page."},
        {{544, 4097, zlibNormal}, "more than one free-space page maps"},
        {{4096, 8, ppmNormal}, "ppmNormal cannot be written: PPMd is not supported"},
        {{4096, 8, 10}, "compression level 10 cannot be written"},
    };
    for (const TGOptionCase& Case : Options) {
        SCOPED_TRACE(Case.Problem);
        try {
            TGSFSWriter Refused(Case.Options);
            ADD_FAILURE() << "no exception";
        } catch (const ESFSError& E) {
            EXPECT_NE(std::string(E.what()).find(Case.Problem), std::string::npos) << E.what();
        }
    }
}

TEST(TGSFSWriterTest, EntryStreamsAreReadOnlyAndSeekable) {
    TGSFSWriter Writer({1024, 4, bzipFastest});
    const std::string Content = Text(600000, 9);
    Writer.AddFile("a.txt", Content);
    const auto Archive = OpenBytes(Writer.SaveToString());
    // Opened as "A.TXT" though written as "a.txt": stream lookup ignores case as well.
    const auto Stream = Archive->OpenStream("A.TXT");
    EXPECT_EQ(Stream->GetSize(), 600000);
    // Entry streams refuse writing and resizing with EWriteError, and a seek before the start with
    // EStreamError, not by clamping.
    EXPECT_THROW(Stream->Write("x", 1), EWriteError);
    EXPECT_THROW(Stream->SetSize(0), EWriteError);
    EXPECT_THROW(Stream->Seek(-1, soFromBeginning), EStreamError);
    // The two-byte read then takes offsets 524287 and 524288, one from each block, and ReadAll
    // goes on from 524289 to the end.
    Stream->SetPosition(524287); // the last byte of the first block, then the second block
    std::string Piece(2, '\0');
    Stream->ReadBuffer(Piece.data(), 2);
    EXPECT_EQ(Piece, Content.substr(524287, 2));
    EXPECT_TRUE(Stream->ReadAll() == Content.substr(524289));
}

// A memory stream that counts the reads made of it, as system calls on a file would be.
class TGCountingStream : public TGMemoryStream {
public:
    // Reads points to a counter owned by the test, which must outlive the stream; each Read call
    // adds one before passing on to the memory stream.
    TGCountingStream(std::string Bytes, int* Reads) : TGMemoryStream(std::move(Bytes)), FReads(Reads) {}
    std::size_t Read(void* Buffer, std::size_t Count) override {
        ++*FReads;
        return TGMemoryStream::Read(Buffer, Count);
    }

private:
    int* FReads;
};

TEST(TGSFSWriterTest, PagesThatFollowEachOtherAreReadInOneCall) {
    // The writer stores each file's pages one after another: reading a file takes a few reads
    // whatever its length, not one per page.
    struct Case {
        const char* Name;
        std::size_t Size;
        int Level;
        // For Raw.bin, 409600 bytes at 4064 a page make 101 pages, yet at most 4 reads are
        // allowed.
        int MaxReads; // map page, first page, the rest (a compressed file: a block at a time)
    } Cases[] = {
        {"Raw.bin", 400 * 1024, sfsNone, 4},        // 101 pages
        {"Packed.xml", 1500 * 1024, zlibNormal, 6}, // 2 blocks
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TGSFSWriteOptions Options;
        Options.CompressionLevel = C.Level;
        TGSFSWriter Writer(Options);
        const std::string Content = C.Level == sfsNone ? Noise(C.Size, 3) : Text(C.Size, 3);
        // Files before and after put the measured file's pages between others, so a joined read
        // must stop at its own last page.
        Writer.AddFile("Other.txt", "before");
        Writer.AddFile(C.Name, Content);
        Writer.AddFile("After.txt", "after");
        int Reads = 0;
        const auto Archive = TGSFSArchive::Open(
            std::make_unique<TGCountingStream>(Writer.SaveToString(), &Reads), "memory.sfs");
        // Reset after Open so that reading the header and directory is not counted, only the file
        // read below.
        Reads = 0;
        EXPECT_TRUE(Archive->ReadAll(C.Name) == Content);
        EXPECT_LE(Reads, C.MaxReads);
        // Through a stream, in pieces that cross pages: the same bytes.
        const auto Stream = Archive->OpenStream(C.Name);
        std::string Back;
        std::string Piece(70000, '\0');
        // Pieces of 70000 bytes span many 4064-byte pages; the loop ends when Read returns 0 at
        // the end of the stream.
        while (const std::size_t Got = Stream->Read(Piece.data(), Piece.size()))
            Back.append(Piece, 0, Got);
        EXPECT_TRUE(Back == Content);
    }
}

TEST(TGSFSWriterTest, DamageInsideAReadRunNamesItsPage) {
    TGSFSWriteOptions Options;
    Options.CompressionLevel = sfsNone;
    TGSFSWriter Writer(Options);
    // Raw content of exactly 20 pages' data, so each page is full and page boundaries fall at
    // multiples of 4064.
    const std::string Content = Noise(20 * 4064, 4);
    Writer.AddFile("Raw.bin", Content);
    std::string Bytes = Writer.SaveToString();
    const auto Clean = OpenBytes(Bytes);
    ASSERT_TRUE(Clean->ReadAll("Raw.bin") == Content);
    // The content's byte 10 * 4064 + 5 is the 6th data byte of its 11th page: find it in the
    // file and change it, which the page's check value must catch.
    const std::string Marker = Content.substr(10 * 4064, 64);
    const std::size_t At = Bytes.find(Marker);
    ASSERT_NE(At, std::string::npos);
    // XOR with 0x55 changes the byte whatever its value.
    Bytes[At + 5] = static_cast<char>(Bytes[At + 5] ^ 0x55);
    // Pages are counted in 4096-byte units from the end of the 280-byte prefix; the marker lies
    // inside the page's data, so the division lands on that page.
    const std::int64_t PageNo = static_cast<std::int64_t>(At - 280) / 4096;
    const auto Damaged = OpenBytes(Bytes);
    try {
        Damaged->ReadAll("Raw.bin");
        ADD_FAILURE() << "no exception";
    } catch (const ESFSError& E) {
        // The message must name both the file and the damaged page's number.
        const std::string Expected = "Raw.bin: page " + std::to_string(PageNo) + ": check value mismatch";
        EXPECT_NE(std::string(E.what()).find(Expected), std::string::npos) << E.what();
    }
}

TEST(TGSFSWriterTest, PacksAndExtractsFolderTreesOnDisk) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The process id keeps concurrent runs apart; remove_all clears whatever an aborted earlier
    // run left.
    const fs::path Root = fs::temp_directory_path() / ("gw-sfs-pack-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    const fs::path Source = Root / "Source";
    fs::create_directories(Source / "Images" / "Sub");
    fs::create_directories(Source / "Empty");
    WriteFile((Source / "Readme.txt").string(), "read me");
    WriteFile((Source / "Images" / "Logo.PNG").string(), Noise(300000, 10));
    WriteFile((Source / "Images" / "Sub" / "empty.dat").string(), "");
    // A name that begins with a dot is packed with sfaHidden, checked below.
    WriteFile((Source / ".hidden").string(), "dot file");
    // 2021-06-15 12:34:56 UTC; DOS stamps keep even seconds.
    const fs::file_time_type Stamp =
        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1623760496}});
    fs::last_write_time(Source / "Readme.txt", Stamp);

    const std::string ArchiveFile = (Root / "Resources.sfs").string();
    PackFolder(Source.string(), ArchiveFile, {});
    // Packing must leave no ".tmp" file beside the finished archive.
    EXPECT_FALSE(fs::exists(ArchiveFile + ".tmp"));
    {
        const auto Archive = TGSFSArchive::Open(ArchiveFile);
        EXPECT_EQ(Archive->Find("Readme.txt")->Time, Time2021);
        EXPECT_EQ(Archive->Find(".hidden")->Attributes, static_cast<std::uint32_t>(sfaArchive | sfaHidden));
    }
    const fs::path Target = Root / "Target";
    ExtractArchive(ArchiveFile, Target.string());
    for (const char* File : {"Readme.txt", "Images/Logo.PNG", "Images/Sub/empty.dat", ".hidden"})
        EXPECT_TRUE(ReadFile((Target / File).string()) == ReadFile((Source / File).string())) << File;
    // Empty folders are recreated on extraction, not only folders that hold files.
    EXPECT_TRUE(fs::is_directory(Target / "Empty"));
    // The time comes back exactly because Stamp has even seconds.
    EXPECT_EQ(fs::last_write_time(Target / "Readme.txt"), Stamp);

    // Packing again replaces the archive whole; packing into the packed folder skips the archive.
    WriteFile((Source / "Readme.txt").string(), "changed");
    PackFolder(Source.string(), (Source / "Self.sfs").string(), {});
    // The second run finds Self.sfs inside the folder it packs and must leave it out of the new
    // archive.
    PackFolder(Source.string(), (Source / "Self.sfs").string(), {});
    EXPECT_FALSE(TGSFSArchive::Open((Source / "Self.sfs").string())->Find("Self.sfs").has_value());

    // A link planted in the target could lead extraction elsewhere.
    fs::remove_all(Target);
    fs::create_directories(Target);
    // "Images" in the target now leads into Source; extraction must stop with an error naming the
    // link rather than write through it.
    fs::create_directory_symlink(Root / "Source", Target / "Images");
    try {
        ExtractArchive(ArchiveFile, Target.string());
        ADD_FAILURE() << "no exception";
    } catch (const ESFSError& E) {
        EXPECT_NE(std::string(E.what()).find("Images: "), std::string::npos) << E.what();
        EXPECT_NE(std::string(E.what()).find("is a symbolic link"), std::string::npos) << E.what();
    }
    // A missing source folder is an error, not an empty archive.
    EXPECT_THROW(PackFolder((Root / "Missing").string(), ArchiveFile, {}), ESFSError);
    fs::remove_all(Root);
}
