/*
 * Tests two file systems behind one interface. The native one maps case-insensitive names,
 * separated by slashes or backslashes, onto a root folder and refuses any name that leaves it; the
 * archive one serves a packed copy of such a folder read-only. A fixture makes a private temporary
 * root for each test, and helpers list search results, build packed DOS timestamps and
 * zlib-compress hand-written bytes. Other tests cover wildcard and attribute matching,
 * breadth-first file lists, per-root usage counters with their compressed database, and a path
 * resolver shared across threads.
 */
#include "UGFileSystem.h"
#include "UGError.h"
#include "UGPathResolver.h"
#include "UGReaderWriter.h"
#include "UGSFS.h"
#include "UGSingleFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed afterwards.
class TGFileSystemTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so Template ends up holding the created folder's name;
    // the root is a subfolder of it, which leaves room for files outside the root.
    void SetUp() override {
        std::string Template = (fs::temp_directory_path() / "gw-fs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        FTemp = Template;
        FRoot = FTemp + "/Resources";
        fs::create_directories(FRoot);
    }
    // Errors go into Ec instead of being thrown, so cleanup never makes the test fail.
    void TearDown() override {
        std::error_code Ec;
        // Read-only folders left by a failed test must not keep their contents.
        for (const auto& Entry : fs::recursive_directory_iterator(FTemp, Ec))
            fs::permissions(Entry.path(), fs::perms::owner_all, fs::perm_options::add, Ec);
        fs::remove_all(FTemp, Ec);
    }

    // Creates a file below the root (host path relative to it, "/" separated).
    void Put(const std::string& Name, const std::string& Bytes = "x") const {
        // Parent folders are made first, so a nested name works in a single call.
        const fs::path Path = fs::path(FRoot) / Name;
        fs::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << Bytes;
    }

    static std::string Read(TGFileSystem& FS, std::string_view Name) {
        // Opens the file for reading and returns all its bytes; a missing name throws from
        // CreateStream.
        return FS.CreateStream(Name, fmOpenRead)->ReadAll();
    }

    std::string FTemp;
    std::string FRoot;
};

// Opens the protected helpers of the interface to the tests.
class TGOpenFileSystem : public TGNativeFileSystem {
public:
    using TGFileSystem::MatchesAttributes;
    using TGFileSystem::MatchesMask;
    using TGNativeFileSystem::TGNativeFileSystem;
};

// FindFirst and FindNext return zero for each match; FindClose is called only after a successful
// FindFirst.
std::vector<std::string> Find(TGFileSystem& FS, std::string_view Pattern, std::uint32_t AttrMask) {
    std::vector<std::string> Names;
    TGSearchRec F;
    if (FS.FindFirst(Pattern, AttrMask, F) == 0) {
        do
            Names.push_back(F.Name);
        while (FS.FindNext(F) == 0);
        FS.FindClose(F);
    }
    return Names;
}

// Builds the packed form used for file times: years since 1980 from bit 25, month from bit 21, day
// from 16, hour from 11, minute from 5, and halved seconds in the low bits, so 08 seconds is
// stored as 4.
std::int32_t DosDate(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    return static_cast<std::int32_t>(std::uint32_t(Year - 1980) << 25 | std::uint32_t(Month) << 21 |
                                     std::uint32_t(Day) << 16 | std::uint32_t(Hour) << 11 |
                                     std::uint32_t(Minute) << 5 | std::uint32_t(Second / 2));
}

// compressBound sizes the buffer for the worst case, and compress writes the real length into
// Size, which then trims the result.
std::string Compress(const std::string& Bytes) {
    uLongf Size = compressBound(static_cast<uLong>(Bytes.size()));
    std::string Result(Size, '\0');
    compress(reinterpret_cast<Bytef*>(Result.data()), &Size, reinterpret_cast<const Bytef*>(Bytes.data()),
             static_cast<uLong>(Bytes.size()));
    Result.resize(Size);
    return Result;
}

} // namespace

// Each spelling of the root, with or without a trailing separator of either kind, gives the same
// Location; leading separators are dropped, doubled separators and '.' parts collapse, and each
// part that exists takes its spelling on disk.
TEST_F(TGFileSystemTest, MapsNamesBelowTheRootIgnoringCase) {
    Put("Data/Sub/File.XML", "deep");
    Put("a.xml", "top");
    const std::string Roots[] = {FRoot, FRoot + "/", FRoot + "\\"};
    const std::pair<const char*, std::string> Cases[] = {
        {"a.xml", "/a.xml"},
        {"\\a.xml", "/a.xml"},
        {"/a.xml", "/a.xml"},
        {"A.XML", "/a.xml"},
        {"data\\sub\\file.xml", "/Data/Sub/File.XML"},
        {"DATA/SUB/FILE.xml", "/Data/Sub/File.XML"},
        {"Data\\\\Sub\\.\\File.XML", "/Data/Sub/File.XML"},
        {"data\\NEW\\x.txt", "/Data/NEW/x.txt"}, // missing parts keep the caller's spelling
        {"", ""},
    };
    for (const std::string& Root : Roots) {
        TGNativeFileSystem FS(nullptr, Root);
        EXPECT_EQ(FS.Location(), FRoot);
        for (const auto& [Name, Expected] : Cases)
            EXPECT_EQ(FS.AdjustPath(Name), FRoot + Expected) << Root << " + " << Name;
        // Reading through a name with different case returns the file's bytes.
        EXPECT_EQ(Read(FS, "DATA\\sub\\file.xml"), "deep");
    }
    // The file system's root is the whole disk: both spellings name the same file.
    TGNativeFileSystem Drive(nullptr, "/");
    EXPECT_EQ(Drive.AdjustPath("gw-no-such-file.xml"), "/gw-no-such-file.xml");
    EXPECT_EQ(Drive.AdjustPath("\\gw-no-such-file.xml"), "/gw-no-such-file.xml");
}

// Each escaping name fails in every operation: the throwing ones raise EFOpenError, and the others
// return false, -1 or a nonzero code, so nothing outside the root is read, made or removed.
TEST_F(TGFileSystemTest, RefusesNamesThatLeaveTheRoot) {
    Put("a.xml");
    fs::create_directories(FTemp + "/Outside");
    std::ofstream(FTemp + "/secret.txt") << "secret";
    TGNativeFileSystem FS(nullptr, FRoot);
    for (const char* Name : {"..", "..\\secret.txt", "../secret.txt", "sub\\..\\..\\secret.txt", "a.xml\\..",
                             "..\\Outside\\new.txt"}) {
        EXPECT_THROW(FS.AdjustPath(Name), EFOpenError) << Name;
        EXPECT_THROW(FS.CreateStream(Name, fmOpenRead), EFOpenError) << Name;
        EXPECT_THROW(FS.CreateStream(Name, fmCreate), EFOpenError) << Name;
        EXPECT_FALSE(FS.FileExists(Name)) << Name;
        EXPECT_FALSE(FS.DirectoryExists(Name)) << Name;
        EXPECT_FALSE(FS.DeleteFile(Name)) << Name;
        EXPECT_FALSE(FS.ForceDirectories(Name)) << Name;
        EXPECT_EQ(FS.FileAge(Name), -1) << Name;
        EXPECT_NE(FS.SetFileAttributes(Name, faReadOnly), 0) << Name;
        // A search inside an escaping folder finds nothing instead of listing outside the root.
        EXPECT_TRUE(Find(FS, std::string(Name) + "\\*.*", faDirectory).empty()) << Name;
    }
    // A name with an embedded NUL followed by '../x' is refused as well.
    EXPECT_THROW(FS.AdjustPath(std::string_view("a.xml\0../x", 10)), EFOpenError);
    EXPECT_TRUE(fs::exists(FTemp + "/secret.txt"));
    EXPECT_FALSE(fs::exists(FTemp + "/Outside/new.txt"));
    // The root itself is no file to delete or folder to remove.
    EXPECT_FALSE(FS.DeleteFile(""));
    EXPECT_FALSE(FS.RemoveDirectory("\\"));
    EXPECT_TRUE(fs::is_directory(FRoot));
}

TEST_F(TGFileSystemTest, FileOperationsResolveCaseAndSeeChanges) {
    TGNativeFileSystem FS(nullptr, FRoot);
    // The empty name stands for the root, which exists.
    EXPECT_TRUE(FS.DirectoryExists(""));
    // Folder lookup ignores case, so the second call adds only Deeper under Saves/Slot instead of
    // making a new SAVES tree.
    EXPECT_TRUE(FS.ForceDirectories("Saves\\Slot"));
    EXPECT_TRUE(FS.ForceDirectories("SAVES\\slot\\Deeper"));
    EXPECT_TRUE(fs::is_directory(FRoot + "/Saves/Slot/Deeper"));
    EXPECT_FALSE(fs::exists(FRoot + "/SAVES"));

    FS.CreateStream("saves\\SLOT\\Game.dat", fmCreate)->WriteBuffer("one");
    EXPECT_TRUE(fs::exists(FRoot + "/Saves/Slot/Game.dat"));
    EXPECT_TRUE(FS.FileExists("SAVES/slot/GAME.DAT"));
    EXPECT_FALSE(FS.DirectoryExists("SAVES/slot/GAME.DAT"));
    EXPECT_FALSE(FS.FileExists("saves\\slot"));
    EXPECT_TRUE(FS.DirectoryExists("saves\\slot"));
    FS.CreateStream("Saves\\Slot\\GAME.dat", fmCreate)->WriteBuffer("two"); // the same file
    EXPECT_EQ(Read(FS, "saves\\slot\\game.dat"), "two");
    // The second create reached the existing file, so the folder holds just Game.dat and Deeper,
    // which the count of 2 confirms.
    EXPECT_EQ(std::distance(fs::directory_iterator(FRoot + "/Saves/Slot"), fs::directory_iterator()), 2);
    // Opening for reading fails both for a missing file and for a folder.
    EXPECT_THROW(FS.CreateStream("saves\\slot\\missing.dat", fmOpenRead), EFOpenError);
    EXPECT_THROW(FS.CreateStream("saves", fmOpenRead), EFOpenError);

    // A file that appears behind the file system's back is found once its folder was scanned.
    EXPECT_FALSE(FS.FileExists("saves\\slot\\LATER.txt"));
    std::ofstream(FRoot + "/Saves/Slot/later.TXT") << "later";
    // The miss reported a moment ago is not kept: this read finds later.TXT by its
    // case-insensitive match.
    EXPECT_EQ(Read(FS, "saves\\slot\\LATER.txt"), "later");

    // Where two spellings exist, the exact one wins, else the first in byte order.
    Put("Case/x.txt", "lower");
    Put("Case/X.txt", "upper");
    // Both x.txt and X.txt exist; an exact match picks its own file, and X.TXT, which matches
    // neither exactly, takes X.txt because 'X' comes before 'x' in byte order.
    EXPECT_EQ(Read(FS, "case\\x.txt"), "lower");
    EXPECT_EQ(Read(FS, "case\\X.txt"), "upper");
    EXPECT_EQ(Read(FS, "case\\X.TXT"), "upper");

    // Deleting ignores case too; a second delete, a folder given to DeleteFile and a non-empty
    // folder given to RemoveDirectory all return false.
    EXPECT_TRUE(FS.DeleteFile("SAVES\\SLOT\\game.DAT"));
    EXPECT_FALSE(FS.FileExists("saves\\slot\\game.dat"));
    EXPECT_FALSE(FS.DeleteFile("saves\\slot\\game.dat"));
    EXPECT_FALSE(FS.DeleteFile("saves\\slot\\deeper"));
    EXPECT_FALSE(FS.RemoveDirectory("saves\\slot")); // not empty
    EXPECT_TRUE(FS.RemoveDirectory("saves\\SLOT\\DEEPER"));
    EXPECT_FALSE(FS.DirectoryExists("saves\\slot\\deeper"));

    // DeleteFolder on the native file system throws with the exact message "Not implemented".
    try {
        FS.DeleteFolder("saves");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Not implemented");
    }
}

// Makes visible files, a file with a leading dot, a file without an extension and a folder whose
// name matches *.png, then stamps b.png with a fixed local time to check masks, attributes and DOS
// times.
TEST_F(TGFileSystemTest, AttributesAndTimes) {
    Put("Pics/b.png", "12345");
    Put("Pics/A.PNG", "1");
    Put("Pics/.hidden.png");
    Put("Pics/note.txt");
    Put("Pics/README");
    fs::create_directories(FRoot + "/Pics/Sub.png");
    // 2021-03-04 05:06:08 local time.
    std::tm Local{};
    Local.tm_year = 121;
    Local.tm_mon = 2;
    Local.tm_mday = 4;
    Local.tm_hour = 5;
    Local.tm_min = 6;
    Local.tm_sec = 8;
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies, so the local wall time
    // stays 05:06:08.
    Local.tm_isdst = -1;
    const std::time_t When = std::mktime(&Local);
    const timespec Times[2] = {{When, 0}, {When, 0}};
    // Sets both the access time and the modification time to When.
    ASSERT_EQ(::utimensat(AT_FDCWD, (FRoot + "/Pics/b.png").c_str(), Times, 0), 0);

    TGNativeFileSystem FS(nullptr, FRoot);
    const struct {
        const char* Pattern;
        std::uint32_t Mask;
        std::vector<std::string> Expected;
    } Cases[] = {
        {"pics\\*.png", 0, {"A.PNG", "b.png"}},
        {"PICS/*.PNG", faHidden, {".hidden.png", "A.PNG", "b.png"}},
        {"pics\\*.png", faDirectory, {"A.PNG", "b.png", "Sub.png"}},
        {"pics\\*.*",
         faReadOnly | faDirectory | faArchive,
         {"A.PNG", "b.png", "note.txt", "README", "Sub.png"}},
        {"pics\\?.png", 0, {"A.PNG", "b.png"}},
        {"pics\\readme.*", 0, {"README"}},
        {"pics\\*", 0, {"A.PNG", "b.png", "note.txt", "README"}},
        {"pics\\nothing*", 0, {}},
        {"missing\\*.*", faDirectory, {}},
        {"pics\\b.png\\*.*", 0, {}},
        {"*.*", faDirectory, {"Pics"}},
    };
    // Results come sorted without regard to case (A.PNG before b.png, note.txt before README); the
    // dot file needs faHidden and the folder needs faDirectory, plain files appear with mask 0,
    // '*.*' also matches README, and a search below a file finds nothing.
    for (const auto& Case : Cases)
        EXPECT_EQ(Find(FS, Case.Pattern, Case.Mask), Case.Expected) << Case.Pattern;

    // A search for one exact name gives one entry with its disk spelling, its 5-byte size and the
    // stamp in DOS form; FindNext after the last match, and after FindClose, returns nonzero.
    TGSearchRec F;
    ASSERT_EQ(FS.FindFirst("pics\\B.PNG", 0, F), 0);
    EXPECT_EQ(F.Name, "b.png");
    EXPECT_EQ(F.Size, 5);
    EXPECT_EQ(F.Attr, 0u);
    EXPECT_EQ(F.Time, DosDate(2021, 3, 4, 5, 6, 8));
    EXPECT_NE(FS.FindNext(F), 0);
    FS.FindClose(F);
    EXPECT_NE(FS.FindNext(F), 0);
    EXPECT_EQ(FS.FileAge("PICS\\B.png"), DosDate(2021, 3, 4, 5, 6, 8));
    // FileAge gives -1 for folders as well as for missing files.
    EXPECT_EQ(FS.FileAge("pics\\sub.png"), -1);
    EXPECT_EQ(FS.FileAge("pics\\none.png"), -1);
    EXPECT_NE(FS.FindFirst("nothing\\*.*", faDirectory, F), 0);

    // faReadOnly set through the file system shows in the next search's Attr, and attribute 0
    // clears it again; a missing file gives a nonzero code.
    ASSERT_EQ(FS.SetFileAttributes("pics\\a.png", faReadOnly), 0);
    ASSERT_EQ(FS.FindFirst("pics\\a.png", 0, F), 0);
    EXPECT_EQ(F.Attr, faReadOnly);
    EXPECT_EQ(FS.SetFileAttributes("pics\\a.png", 0), 0);
    ASSERT_EQ(FS.FindFirst("pics\\a.png", 0, F), 0);
    EXPECT_EQ(F.Attr, 0u);
    EXPECT_NE(FS.SetFileAttributes("pics\\none.png", 0), 0);

    // Time 0 lies before 1980 and becomes 1980-01-01 00:00:00; one second after When, 05:06:09,
    // comes out as the even second 08 because the seconds are halved.
    EXPECT_EQ(DateTimeToFileDate(0), DosDate(1980, 1, 1, 0, 0, 0)); // before 1980: clamped
    EXPECT_EQ(DateTimeToFileDate(static_cast<std::int64_t>(When) + 1), DosDate(2021, 3, 4, 5, 6, 8));
}

// MatchesMask ignores case, with * for any run and ? for exactly one character; '*.*' also matches
// names without a dot, 'name.*' matches a plain 'name', and the last case sets many stars against
// a name that cannot match.
TEST(TGFileSystemMaskTest, WildcardsIgnoreCase) {
    const struct {
        const char* Name;
        const char* Mask;
        bool Expected;
    } Cases[] = {
        {"a.png", "*.*", true},
        {"README", "*.*", true},
        {"a.png", "*", true},
        {"A.PNG", "*.png", true},
        {"a.png", "*.jpg", false},
        {"a.png.bak", "*.png", false},
        {"ab.png", "?.png", false},
        {"a.png", "?.png", true},
        {"Logo01.png", "logo??.PNG", true},
        {"Logo1.png", "logo??.png", false},
        {"name", "name.*", true},
        {"name.x", "name.*", true},
        {"", "*", true},
        {"abc", "a*b*c", true},
        {"aXbYc", "a*b*c", true},
        {"acb", "a*b*c", false},
        {"aaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TGOpenFileSystem::MatchesMask(Case.Name, Case.Mask), Case.Expected)
            << Case.Name << " " << Case.Mask;
    // MatchesAttributes lets readonly and archive through even with a zero mask, but directory and
    // hidden only when the mask holds each of them.
    EXPECT_TRUE(TGOpenFileSystem::MatchesAttributes(faReadOnly | faArchive, 0));
    EXPECT_FALSE(TGOpenFileSystem::MatchesAttributes(faDirectory, faReadOnly | faArchive));
    EXPECT_TRUE(TGOpenFileSystem::MatchesAttributes(faDirectory | faHidden, faDirectory | faHidden));
    EXPECT_FALSE(TGOpenFileSystem::MatchesAttributes(faDirectory | faHidden, faDirectory));
}

// MakeFileList appends files only, as backslash-separated paths from the root, going level by
// level and sorting without regard to case within a level; dot files, and files inside dot
// folders, join only when asked, and entries already in the list stay.
TEST_F(TGFileSystemTest, MakeFileListIsBreadthFirst) {
    for (const char* Name : {"b.txt", "A.txt", "dir1/x.txt", "dir1/deep/y.txt", "dir1/deep/deepest/z.txt",
                             "Dir2/w.txt", "Dir2/deeper/v.txt", ".hidden", ".hiddendir/h.txt", "Empty/"})
        std::string(Name).back() == '/' ? (void)fs::create_directories(FRoot + "/" + Name) : Put(Name);
    // Links back up the tree would make the listing endless.
    fs::create_directory_symlink("..", FRoot + "/dir1/up");
    // up, self and root point at an ancestor, at the same folder and at the root; the expected
    // lists show that nothing under them is listed.
    fs::create_directory_symlink(".", FRoot + "/dir1/deep/self");
    fs::create_directory_symlink(FRoot, FRoot + "/Dir2/root");
    TGNativeFileSystem FS(nullptr, FRoot);

    std::vector<std::string> Files;
    MakeFileList(FS, Files, "", false);
    EXPECT_EQ(Files,
              (std::vector<std::string>{"A.txt", "b.txt", "dir1\\x.txt", "Dir2\\w.txt", "dir1\\deep\\y.txt",
                                        "Dir2\\deeper\\v.txt", "dir1\\deep\\deepest\\z.txt"}));

    Files = {"kept"};
    MakeFileList(FS, Files, "", true);
    EXPECT_EQ(Files, (std::vector<std::string>{"kept", ".hidden", "A.txt", "b.txt", ".hiddendir\\h.txt",
                                               "dir1\\x.txt", "Dir2\\w.txt", "dir1\\deep\\y.txt",
                                               "Dir2\\deeper\\v.txt", "dir1\\deep\\deepest\\z.txt"}));

    // The start folder may end with either separator; the listed paths still start from the root.
    for (const char* Folder : {"dir1", "dir1\\", "dir1/"}) {
        Files.clear();
        MakeFileList(FS, Files, Folder, false);
        EXPECT_EQ(Files, (std::vector<std::string>{"dir1\\x.txt", "dir1\\deep\\y.txt",
                                                   "dir1\\deep\\deepest\\z.txt"}))
            << Folder;
    }
    Files.clear();
    // A missing start folder gives an empty list and throws nothing.
    MakeFileList(FS, Files, "missing", false);
    EXPECT_TRUE(Files.empty());
}

// Counting starts with EnableUsageStatistics. Every non-hidden file under the root then gets a
// counter under its disk spelling, and each successful open or create adds one. The counters are
// saved beside the root once the file system is gone, and the next session loads them back.
TEST_F(TGFileSystemTest, UsageStatisticsRoundTripAndReport) {
    Put("a.txt");
    Put("b.txt");
    Put("Sub/c.txt");
    Put(".hidden");
    const std::string Database = FRoot + ".statdb";
    {
        TGPtr<TGNativeFileSystem> FS(new TGNativeFileSystem(nullptr, FRoot));
        FS->CreateStream("a.txt", fmOpenRead); // not counted: statistics are off
        EXPECT_EQ(FS->GetUsageStatistics(), nullptr);
        // With statistics off, no report file is written.
        FS->GenerateUsageReport(FTemp + "/none.txt");
        EXPECT_FALSE(fs::exists(FTemp + "/none.txt"));

        FS->EnableUsageStatistics();
        TGFSUsageStatistics* Statistics = FS->GetUsageStatistics();
        ASSERT_NE(Statistics, nullptr);
        // Enabling a second time keeps the same statistics object.
        FS->EnableUsageStatistics();
        EXPECT_EQ(FS->GetUsageStatistics(), Statistics);
        // The database path is the root path followed by .statdb.
        EXPECT_EQ(Statistics->GetDBFileName(), Database);

        // Both spellings reach Sub/c.txt, so its counter climbs to 2 under the name Sub\\c.txt;
        // New.txt gets its counter when it is created.
        FS->CreateStream("/SUB/C.TXT", fmOpenRead);
        FS->CreateStream("sub\\c.txt", fmOpenRead);
        FS->CreateStream("New.txt", fmCreate);
        EXPECT_THROW(FS->CreateStream("missing.txt", fmOpenRead), EFOpenError); // not counted
        EXPECT_EQ(Statistics->GetCounters(),
                  (std::vector<std::pair<std::string, std::int32_t>>{
                      {"a.txt", 0}, {"b.txt", 0}, {"New.txt", 1}, {"Sub\\c.txt", 2}}));

        // The report lists the counters still at zero, with CRLF line ends; the 4 in the total is
        // the number of counters, New.txt included.
        FS->GenerateUsageReport(FTemp + "/ResourcesUsage.txt");
        EXPECT_EQ(ReadFile(FTemp + "/ResourcesUsage.txt"), "Files that are not used:\r\n"
                                                           "------------------------\r\n"
                                                           "a.txt\r\n"
                                                           "b.txt\r\n"
                                                           "\r\n"
                                                           "Total 2 of 4 files are not used\r\n");
    }
    // Only opened files are stored.
    ASSERT_TRUE(fs::exists(Database));
    EXPECT_EQ(TGFSUsageStatistics::DecodeDatabase(ReadFile(Database), Database),
              (std::vector<std::pair<std::string, std::int32_t>>{{"New.txt", 1}, {"Sub\\c.txt", 2}}));

    // The next session goes on counting.
    TGNativeFileSystem FS(nullptr, FRoot);
    FS.EnableUsageStatistics();
    // Loaded counts carry on: sub/C.txt keeps 2, and a.txt goes from 0 to 1 with this open.
    FS.CreateStream("A.TXT", fmOpenRead);
    EXPECT_EQ(FS.GetUsageStatistics()->GetUsageCounter("sub/C.txt"), 2);
    EXPECT_EQ(FS.GetUsageStatistics()->GetUsageCounter("a.txt"), 1);
    EXPECT_EQ(FS.GetUsageStatistics()->GetUsageCounter("b.txt"), 0);
}

TEST_F(TGFileSystemTest, UsageStatisticsDatabaseFormat) {
    // Written by hand from the format: every string tag that readers accept, every integer size.
    std::string Raw;
    // A 32-bit value as four bytes, lowest byte first.
    auto Int32 = [](std::uint32_t V) {
        return std::string{char(V), char(V >> 8), char(V >> 16), char(V >> 24)};
    };
    Raw += std::string("\x0A\x02\x05") + "a.txt" + "\x02\x07";                  // binary, int8
    Raw += std::string("\x06\x05") + "b.txt" + std::string("\x03\x00\x01", 3);  // short, int16
    Raw += "\x0C" + Int32(5) + "c.txt" + "\x04" + Int32(100000);                // long, int32
    Raw += "\x14" + Int32(5) + "d.txt" + "\x02\xFF";                            // UTF-8, -1
    Raw += "\x12" + Int32(5) + std::string("e\0.\0t\0x\0t\0", 10) + "\x02\x01"; // UTF-16
    Raw += std::string("\x0A\x02\x00", 3);
    const std::vector<std::pair<std::string, std::int32_t>> Expected = {
        {"a.txt", 7}, {"b.txt", 256}, {"c.txt", 100000}, {"d.txt", -1}, {"e.txt", 1}};
    // DecodeDatabase takes zlib-compressed input, so the hand-written bytes are compressed first.
    EXPECT_EQ(TGFSUsageStatistics::DecodeDatabase(Compress(Raw), "x"), Expected);

    // Our writer's bytes read back, and are the tagged form under zlib at the fastest level.
    const std::vector<std::pair<std::string, std::int32_t>> Counters = {
        {"big", 70000}, {"one", 1}, {"zero", 0}};
    // Zero counters are not written: decoding gives back only big and one.
    const std::string Bytes = TGFSUsageStatistics::EncodeDatabase(Counters);
    EXPECT_EQ(static_cast<unsigned char>(Bytes[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(Bytes[1]), 0x01);
    EXPECT_EQ(TGFSUsageStatistics::DecodeDatabase(Bytes, "x"),
              (std::vector<std::pair<std::string, std::int32_t>>{{"big", 70000}, {"one", 1}}));

    // A value of an unexpected kind (a single where the counter belongs): the generic error
    // without a message.
    const std::string SingleCounter("\x0A\x02\x01"
                                    "a\x05\x00\x00\x80\x3F",
                                    9);
    try {
        TGFSUsageStatistics::DecodeDatabase(Compress(SingleCounter), "x");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "");
    }
    const std::string NoCounter = "\x0A\x02\x01"
                                  "a";
    // Bytes that are not zlib at all, a record that ends before its counter, and a stream cut to
    // its first 6 bytes all raise the same message naming the database path.
    for (const std::string& Damaged : {std::string("not zlib"), Compress(NoCounter), Bytes.substr(0, 6)}) {
        try {
            TGFSUsageStatistics::DecodeDatabase(Damaged, "/data/Resources.statdb");
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "Damaged usage statistics database \"/data/Resources.statdb\"");
        }
    }
    // A damaged database beside the folder makes enabling fail, not the session later.
    Put("a.txt");
    // This is the path EnableUsageStatistics reads from, right beside the Resources folder.
    WriteFile(FRoot + ".statdb", "damaged");
    TGNativeFileSystem FS(nullptr, FRoot);
    // Enabling reads the database at once, and when that fails no statistics object is left
    // attached.
    EXPECT_THROW(FS.EnableUsageStatistics(), Exception);
    EXPECT_EQ(FS.GetUsageStatistics(), nullptr);
}

// Four threads each open Shared.png 250 times under two spellings and add 250 counters of their
// own; totals of 1000 opens and 2 + 1000 = 1002 counters show that no update is lost.
TEST_F(TGFileSystemTest, StatisticsCountConcurrentOpens) {
    Put("Shared.png");
    Put("Other.png");
    TGNativeFileSystem FS(nullptr, FRoot);
    FS.EnableUsageStatistics();
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([&FS, T] {
            for (int I = 0; I < 250; ++I) {
                FS.CreateStream(I % 2 ? "shared.PNG" : "SHARED.png", fmOpenRead);
                FS.GetUsageStatistics()->IncrementUsageCounter("new\\" + std::to_string(T * 1000 + I));
            }
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    EXPECT_EQ(FS.GetUsageStatistics()->GetUsageCounter("Shared.png"), 1000);
    EXPECT_EQ(FS.GetUsageStatistics()->GetCounters().size(), 1002u);
}

// Threads resolve names through the shared resolver and clear its cache for the folder after each
// lookup, so lookups and Forget calls interleave; every result must still be the disk spelling.
TEST_F(TGFileSystemTest, ResolverSharedAcrossThreads) {
    for (int I = 0; I < 50; ++I)
        Put("Folder/File" + std::to_string(I) + ".Txt", std::to_string(I));
    std::atomic<int> Wrong{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([&] {
            for (int I = 0; I < 50; ++I) {
                const std::string Found =
                    FindPathIgnoringCase(FRoot, "FOLDER\\file" + std::to_string(I) + ".txt");
                if (Found != FRoot + "/Folder/File" + std::to_string(I) + ".Txt") ++Wrong;
                PathResolver().Forget(FRoot + "/Folder");
            }
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    EXPECT_EQ(Wrong.load(), 0);
    // A missing file and a name that climbs out of the root both give an empty string.
    EXPECT_EQ(FindPathIgnoringCase(FRoot, "folder\\none.txt"), "");
    EXPECT_EQ(FindPathIgnoringCase(FRoot, "..\\Resources"), "");
}

// PackFolder writes the root into one archive file. The archive file system must list the same
// files as the native one and read them ignoring case. It must also refuse every change and leave
// the archive's bytes as they were.
TEST_F(TGFileSystemTest, ArchiveReadsLikeTheFolderItWasPackedFrom) {
    Put("a.xml", "top");
    Put("Images/Logo.PNG", "png");
    Put("Images/Deep/b.txt", "deep");
    Put("Cfg/Misc.cfg", "cfg");
    Put(".hidden", "h");
    fs::create_directories(FRoot + "/Empty");
    const std::string Archive = FTemp + "/Resources.sfs";
    PackFolder(FRoot, Archive, TGSFSWriteOptions{});
    TGSingleFileSystem FS(nullptr, Archive);
    TGNativeFileSystem Folder(nullptr, FRoot);
    EXPECT_EQ(FS.Location(), Archive);

    for (const bool Hidden : {false, true}) {
        std::vector<std::string> FromArchive, FromFolder;
        MakeFileList(FS, FromArchive, "", Hidden);
        MakeFileList(Folder, FromFolder, "", Hidden);
        EXPECT_EQ(FromArchive, FromFolder) << Hidden;
        // The four visible files are a.xml, Logo.PNG, b.txt and Misc.cfg; .hidden makes five, and
        // the empty folder adds nothing.
        EXPECT_EQ(FromArchive.size(), Hidden ? 5u : 4u);
    }

    // The archive's AdjustPath is static and only puts a backslash in front of names that have no
    // leading separator; it leaves slashes and case alone.
    const std::pair<const char*, const char*> Paths[] = {
        {"", ""}, {"a.xml", "\\a.xml"}, {"\\a.xml", "\\a.xml"}, {"/a.xml", "/a.xml"}};
    for (const auto& [Name, Expected] : Paths)
        EXPECT_EQ(TGSingleFileSystem::AdjustPath(Name), Expected) << Name;
    for (const char* Name : {"a.xml", "\\a.xml", "/A.XML"})
        EXPECT_EQ(Read(FS, Name), "top") << Name;
    EXPECT_EQ(Read(FS, "images/deep/B.TXT"), "deep");
    EXPECT_TRUE(FS.FileExists("images\\logo.png"));
    EXPECT_FALSE(FS.FileExists("images"));
    EXPECT_FALSE(FS.FileExists("none.txt"));
    EXPECT_TRUE(FS.DirectoryExists("IMAGES"));
    EXPECT_TRUE(FS.DirectoryExists("\\images\\Deep"));
    EXPECT_TRUE(FS.DirectoryExists(""));
    EXPECT_FALSE(FS.DirectoryExists("a.xml"));
    // File times survive packing: the archive reports the same DOS time as the source file.
    EXPECT_EQ(FS.FileAge("A.xml"), Folder.FileAge("a.xml"));
    EXPECT_EQ(FS.FileAge("images"), -1);
    EXPECT_EQ(FS.FileAge("none.txt"), -1);
    // Searches list folders and files together, sorted without regard to case, as the native
    // searches do.
    EXPECT_EQ(Find(FS, "images\\*.*", faDirectory), (std::vector<std::string>{"Deep", "Logo.PNG"}));
    EXPECT_EQ(Find(FS, "IMAGES/*.png", 0), (std::vector<std::string>{"Logo.PNG"}));
    EXPECT_EQ(Find(FS, "*.*", faDirectory), (std::vector<std::string>{"a.xml", "Cfg", "Empty", "Images"}));
    EXPECT_EQ(Find(FS, "*.*", faDirectory | faHidden),
              (std::vector<std::string>{".hidden", "a.xml", "Cfg", "Empty", "Images"}));
    EXPECT_TRUE(Find(FS, "empty\\*.*", faDirectory).empty());
    EXPECT_TRUE(Find(FS, "none\\*.*", faDirectory).empty());
    // Where the native file system raises EFOpenError, reading a missing name or a folder from the
    // archive raises EStreamError.
    EXPECT_THROW(FS.CreateStream("none.txt", fmOpenRead), EStreamError);
    EXPECT_THROW(FS.CreateStream("images", fmOpenRead), EStreamError);

    // Nothing edits the archive in place.
    const std::string Before = ReadFile(Archive);
    // Opening for create or read-write fails for existing and new names alike, with a message
    // naming both the file and the archive.
    for (const TGFileMode Mode : {fmCreate, fmOpenReadWrite}) {
        for (const char* Name : {"a.xml", "new.txt"}) {
            try {
                FS.CreateStream(Name, Mode);
                ADD_FAILURE() << "no exception for " << Name;
            } catch (const EFOpenError& E) {
                EXPECT_EQ(std::string(E.what()), std::string("Cannot open file \"") + Name +
                                                     "\" for writing: the archive \"" + Archive +
                                                     "\" is read-only");
            }
        }
    }
    // A stream opened for reading refuses writes with EWriteError.
    EXPECT_THROW(FS.CreateStream("a.xml", fmOpenRead)->WriteBuffer("x"), EWriteError);
    EXPECT_NE(FS.SetFileAttributes("a.xml", faReadOnly), 0);
    EXPECT_FALSE(FS.DeleteFile("a.xml"));
    EXPECT_FALSE(FS.RemoveDirectory("empty"));
    EXPECT_FALSE(FS.DeleteFolder("images"));
    // ForceDirectories succeeds only when the folders already exist in the archive; a new folder
    // fails.
    EXPECT_TRUE(FS.ForceDirectories("images\\deep"));
    EXPECT_FALSE(FS.ForceDirectories("images\\new"));
    EXPECT_EQ(ReadFile(Archive), Before);
    EXPECT_EQ(Read(FS, "a.xml"), "top");

    // The statistics database of an archive lives beside it.
    FS.EnableUsageStatistics();
    // For an archive, the database path is the archive path followed by .statdb.
    EXPECT_EQ(FS.GetUsageStatistics()->GetDBFileName(), Archive + ".statdb");
    FS.CreateStream("IMAGES/logo.png", fmOpenRead);
    // Counters use the packed spelling; the hidden file and the Empty folder get none.
    EXPECT_EQ(FS.GetUsageStatistics()->GetCounters(),
              (std::vector<std::pair<std::string, std::int32_t>>{
                  {"a.xml", 0}, {"Cfg\\Misc.cfg", 0}, {"Images\\Deep\\b.txt", 0}, {"Images\\Logo.PNG", 1}}));
}

TEST(TGSingleFileSystemTest, AnArchiveThatCannotBeOpenedRaises) {
    // The constructor opens the archive at once, so a missing archive fails right there with
    // EStreamError.
    EXPECT_THROW(TGSingleFileSystem(nullptr, "/nonexistent-gw/Resources.sfs"), EStreamError);
}
