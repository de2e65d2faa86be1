// Reading archives written by tests/fixtures/make_sfs.py, a writer made from the format's tables
// independently of the engine's, with its own page layout (shuffled pages, changing check types,
// garbage where the format checks nothing, a stub, parts, gaps between blocks, deleted entries).

#include "UGSFS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string FixtureScript = std::string(GW_TEST_DATA_DIR) + "/../fixtures/make_sfs.py";

// A folder of the test's own, removed afterwards.
class TGFixtureFolder {
public:
    TGFixtureFolder() {
        std::string Name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(Name.begin(), Name.end(), '/', '-');
        FPath = fs::temp_directory_path() / ("gw-sfs-" + std::to_string(::getpid()) + "-" + Name);
        fs::remove_all(FPath);
        fs::create_directories(FPath);
    }
    ~TGFixtureFolder() { fs::remove_all(FPath); }
    TGFixtureFolder(const TGFixtureFolder&) = delete;
    TGFixtureFolder& operator=(const TGFixtureFolder&) = delete;

    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

    // Runs the independent writer for the named archives; false when it failed.
    bool Make(const std::string& Names) const {
        const std::string Command = "python3 '" + FixtureScript + "' '" + FPath.string() + "' " + Names;
        return std::system(Command.c_str()) == 0;
    }

private:
    fs::path FPath;
};

std::string ReadThroughStream(const TGSFSArchive& Archive, const std::string& Path) {
    // Odd piece sizes cross page and block boundaries at every possible offset.
    const auto Stream = Archive.OpenStream(Path);
    std::string Result;
    char Piece[7919];
    std::size_t Size = 1;
    while (const std::size_t Got = Stream->Read(Piece, Size)) {
        Result.append(Piece, Got);
        Size = Size * 3 % sizeof Piece + 1;
    }
    EXPECT_EQ(static_cast<std::int64_t>(Result.size()), Stream->GetSize());
    return Result;
}

// Compares the archive's folder with the expected tree on disk: the same names, kinds and contents.
void ExpectSameTree(const TGSFSArchive& Archive, const std::string& Folder, const fs::path& Expected) {
    std::set<std::string> OnDisk;
    for (const auto& Entry : fs::directory_iterator(Expected))
        OnDisk.insert(Entry.path().filename().string());
    std::set<std::string> InArchive;
    for (const TGSFSEntryInfo& Entry : Archive.List(Folder)) {
        InArchive.insert(Entry.Name);
        const std::string Path = Folder.empty() ? Entry.Name : Folder + "\\" + Entry.Name;
        const fs::path Disk = Expected / Entry.Name;
        SCOPED_TRACE(Path);
        ASSERT_EQ(Entry.IsDirectory, fs::is_directory(Disk));
        if (Entry.IsDirectory) {
            ExpectSameTree(Archive, Path, Disk);
            continue;
        }
        const std::string Content = ReadFile(Disk.string());
        EXPECT_TRUE(Archive.ReadAll(Path) == Content);
        EXPECT_TRUE(ReadThroughStream(Archive, Path) == Content);
        EXPECT_EQ(Archive.GetContentInfo(Path).ContentSize, Content.size());
    }
    EXPECT_EQ(InArchive, OnDisk) << "in folder \"" << Folder << "\"";
}

// VisitTree hands out the tree in List's order, a folder before what it holds, with the paths,
// kinds and sizes of the files on disk.
void ExpectSameListing(const TGSFSArchive& Archive, const fs::path& Expected) {
    std::vector<std::string> Walked;
    // Folder by value: it is often an element of Walked, which the loop grows.
    const auto Walk = [&](const auto& Self, std::string Folder) -> void {
        for (const TGSFSEntryInfo& Entry : Archive.List(Folder)) {
            Walked.push_back(Folder.empty() ? Entry.Name : Folder + "\\" + Entry.Name);
            if (Entry.IsDirectory) Self(Self, Walked.back());
        }
    };
    Walk(Walk, "");
    std::vector<std::string> Visited;
    Archive.VisitTree(
        [&](std::string_view Path, const TGSFSEntryInfo& Entry, const TGSFSContentInfo* Content) {
            Visited.emplace_back(Path);
            std::string OnDisk(Path);
            std::replace(OnDisk.begin(), OnDisk.end(), '\\', '/');
            SCOPED_TRACE(OnDisk);
            ASSERT_EQ(Entry.IsDirectory, fs::is_directory(Expected / OnDisk));
            ASSERT_EQ(Content == nullptr, Entry.IsDirectory);
            if (!Content) return;
            EXPECT_EQ(Content->ContentSize, fs::file_size(Expected / OnDisk));
            EXPECT_EQ(Content->StoredSize, Entry.Size);
        });
    EXPECT_EQ(Visited, Walked);
}

class TGSFSFixtureTest : public testing::TestWithParam<const char*> {};

} // namespace

// Standard: 4096-byte pages; Stubbed: the same behind a 65,435-byte stub with decoy signatures,
// the archive's own signature crossing the stub scan's first window; Small: 544-byte pages and
// one-page extents, split over three part files (one named in another case), many map pages.
TEST_P(TGSFSFixtureTest, ReadsEveryEntryAsTheIndependentWriterStoredIt) {
    TGFixtureFolder Folder;
    ASSERT_TRUE(Folder.Make(GetParam()));
    const auto Archive = TGSFSArchive::Open(Folder / (std::string(GetParam()) + ".sfs"));
    ExpectSameTree(*Archive, "", Folder / (std::string(GetParam()) + ".expected"));
    ExpectSameListing(*Archive, Folder / (std::string(GetParam()) + ".expected"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TGSFSFixtureTest, testing::Values("Standard", "Stubbed", "Small"));

TEST(TGSFSArchiveTest, LooksUpPathsAsTheFormatSays) {
    TGFixtureFolder Folder;
    ASSERT_TRUE(Folder.Make("Standard"));
    const auto Archive = TGSFSArchive::Open(Folder / "Standard.sfs");

    struct TGCase {
        const char* Path;
        const char* Name; // nullptr: not found
    } const Cases[] = {
        {"\\Images\\Logo.PNG", "Logo.PNG"},
        {"images/logo.png", "Logo.PNG"},
        {"/IMAGES\\sub/DEEP\\X.BIN", "x.bin"},
        {"Images\\Sub\\..\\Logo.PNG", "Logo.PNG"},
        {"Images\\\\Logo.PNG", nullptr}, // an empty component
        {"Images\\", nullptr},
        {"\\\\Images", nullptr},
        {"..", nullptr},             // nothing above the root
        {"Readme.txt\\..", nullptr}, // a file is no folder
        {"Images\\Logo.PNG\\x", nullptr},
        {"Ghost", nullptr},             // deleted folder
        {"Ghost\\Orphan.txt", nullptr}, // filed below a deleted folder
        {"Images\\Missing.png", nullptr},
        {"Caf\xC3\xA9.txt", "Caf\xC3\xA9.txt"},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        const auto Found = Archive->Find(Case.Path);
        ASSERT_EQ(Found.has_value(), Case.Name != nullptr);
        if (Case.Name) {
            EXPECT_EQ(Found->Name, Case.Name);
        }
    }
    for (const char* Root : {"", "\\", "/"}) {
        const auto Found = Archive->Find(Root);
        ASSERT_TRUE(Found.has_value());
        EXPECT_TRUE(Found->IsDirectory);
    }

    // The live entry wins over a deleted one of the same name stored before it.
    EXPECT_EQ(Archive->ReadAll("readme.TXT"), "Gloamwick demo archive\r\n");
    std::vector<std::string> RootNames;
    for (const auto& Entry : Archive->List("\\"))
        RootNames.push_back(Entry.Name);
    const std::vector<std::string> Stored = {"Readme.txt",  "Images",      "OnePage.raw",  "Big.dat",
                                             "Stored.blk",  "Fast.z",      "Max.z",        "bz",
                                             "AACSraw.txt", "LongRaw.bin", "Empty Folder", "Caf\xC3\xA9.txt"};
    EXPECT_EQ(RootNames, Stored);
    EXPECT_EQ(Archive->List("images/").size(), 2u);
    EXPECT_TRUE(Archive->List("Empty Folder").empty());
    EXPECT_TRUE(Archive->List("Readme.txt").empty());
    EXPECT_TRUE(Archive->List("Nowhere").empty());
}

TEST(TGSFSArchiveTest, ReportsSizesAttributesTimesAndBlocks) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    TGFixtureFolder Folder;
    ASSERT_TRUE(Folder.Make("Standard"));
    const auto Archive = TGSFSArchive::Open(Folder / "Standard.sfs");

    const auto Readme = Archive->Find("Readme.txt");
    ASSERT_TRUE(Readme.has_value());
    EXPECT_FALSE(Readme->IsDirectory);
    EXPECT_EQ(Readme->Attributes, static_cast<std::uint32_t>(sfaArchive | sfaReadOnly));
    // 2021-06-15 12:34:56 as a DOS stamp.
    EXPECT_EQ(Readme->Time, (41 << 25 | 6 << 21 | 15 << 16 | 12 << 11 | 34 << 5 | 28));
    EXPECT_EQ(Archive->Find("Images")->Attributes & sfaDirectory, static_cast<std::uint32_t>(sfaDirectory));

    struct TGCase {
        const char* Path;
        std::uint64_t StoredSize; // 0: not checked
        std::uint64_t ContentSize;
        int Level;
        std::uint32_t Blocks;
    } const Cases[] = {
        {"OnePage.raw", 4064, 4064, -1, 0}, // exactly one data page, one map page
        {"AACSraw.txt", 100, 100, -1, 0},   // starts with "AACS" but shorter than a stream header
        {"Images\\Sub\\Empty.dat", 0, 0, -1, 0},
        {"Big.dat", 0, 1258291, zlibNormal, 2}, // 1,048,576 + 209,715
        {"Stored.blk", 0, 200000, sfsNone, 1},
        {"Fast.z", 0, 600000, zlibFastest, 2},
        {"bz\\Max.bz", 0, 700000, bzipMax, 1},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        const TGSFSContentInfo Info = Archive->GetContentInfo(Case.Path);
        if (Case.StoredSize) {
            EXPECT_EQ(Info.StoredSize, Case.StoredSize);
        }
        EXPECT_EQ(Archive->Find(Case.Path)->Size, Info.StoredSize);
        EXPECT_EQ(Info.ContentSize, Case.ContentSize);
        EXPECT_EQ(Info.CompressionLevel, Case.Level);
        EXPECT_EQ(Info.BlockCount, Case.Blocks);
    }

    // Reading from the first byte of the second block, then going back into the first.
    const std::string Big = ReadFile(Folder / "Standard.expected/Big.dat");
    const auto Stream = Archive->OpenStream("Big.dat");
    std::string Piece(1000, '\0');
    Stream->SetPosition(1048576);
    ASSERT_EQ(Stream->Read(Piece.data(), Piece.size()), Piece.size());
    EXPECT_TRUE(Piece == Big.substr(1048576, 1000));
    Stream->SetPosition(1048000);
    ASSERT_EQ(Stream->Read(Piece.data(), Piece.size()), Piece.size());
    EXPECT_TRUE(Piece == Big.substr(1048000, 1000));
    Stream->Seek(-10, soFromEnd);
    EXPECT_EQ(Stream->Read(Piece.data(), Piece.size()), 10u);
    EXPECT_EQ(Stream->Read(Piece.data(), Piece.size()), 0u);
}

TEST(TGSFSArchiveTest, RefusesPasswordsPPMdAndProtectedEntriesNamingThem) {
    TGFixtureFolder Folder;
    ASSERT_TRUE(Folder.Make("Refusals Password"));
    const auto Archive = TGSFSArchive::Open(Folder / "Refusals.sfs");
    EXPECT_EQ(Archive->ReadAll("ok.txt"), "readable");

    struct TGCase {
        const char* Path;
        const char* Problem;
    } const Cases[] = {
        {"ppm.dat", "ppm.dat: compressed with PPMd (ppmNormal), which this program cannot read"},
        {"secret.txt", "secret.txt: the entry is password-protected"},
        {"Missing.txt", "File 'Missing.txt' not found"},
        {"\\", "\\: is a folder, not a file"},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        try {
            Archive->ReadAll(Case.Path);
            ADD_FAILURE() << "no exception";
        } catch (const ESFSError& E) {
            EXPECT_EQ(std::string(E.what()).rfind(Folder / "Refusals.sfs: ", 0), 0u) << E.what();
            EXPECT_NE(std::string(E.what()).find(Case.Problem), std::string::npos) << E.what();
        }
        EXPECT_THROW(Archive->OpenStream(Case.Path), ESFSError);
    }
    // PPMd entries can still be described.
    EXPECT_EQ(Archive->GetContentInfo("ppm.dat").CompressionLevel, ppmNormal);

    const std::string Password = Folder / "Password.sfs";
    try {
        TGSFSArchive::Open(Password);
        ADD_FAILURE() << "no exception";
    } catch (const ESFSError& E) {
        EXPECT_EQ(E.Message(),
                  "TSingleFileSystem.Create - invalid password specified, file name = \"" + Password + "\"");
    }
}

TEST(TGSFSArchiveTest, MissingPartsAndFilesAreNamed) {
    TGFixtureFolder Folder;
    ASSERT_TRUE(Folder.Make("Small"));
    fs::remove(Folder / "Small.s01");
    try {
        TGSFSArchive::Open(Folder / "Small.sfs");
        ADD_FAILURE() << "no exception";
    } catch (const ESFSError& E) {
        EXPECT_EQ(E.Message(), "File 'Small.s01' not found");
    }
    try {
        TGSFSArchive::Open(Folder / "Nothing.sfs");
        ADD_FAILURE() << "no exception";
    } catch (const ESFSError& E) {
        EXPECT_STREQ(E.what(),
                     (Folder / "Nothing.sfs: File '" + Folder / "Nothing.sfs" + "' not found").c_str());
    }
    // Bytes of memory cannot name further parts.
    EXPECT_THROW(
        TGSFSArchive::Open(std::make_unique<TGMemoryStream>(ReadFile(Folder / "Small.sfs")), "Small.sfs"),
        ESFSError);
}
