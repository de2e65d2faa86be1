/*
 * Tests the utility layer: error text with source location, the debug-output hook, number parsing
 * and formatting, half-to-even rounding, the seeded random generator, URL and file-name helpers,
 * XML and line-break escaping, small numeric and string helpers, and file-system helpers. Most
 * tests are table-driven, with SCOPED_TRACE naming the failing input. Tests that change global
 * state, such as RandSeed, the ODS hook or an environment variable, save it first and restore it
 * afterwards. File tests work in a per-process, per-test temporary folder that FilesTest clears
 * before and after each test.
 */
#include "UGUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

TEST(ErrorTest, TextCarriesMessageAndLocation) {
    const Exception WithBoth = Error("Something broke");
    EXPECT_EQ(WithBoth.Message(), "Something broke");
    const std::string Text = WithBoth.what();
    // what() starts with the message, a period and two CRLF pairs, then names where the Error was
    // raised: function, file and line.
    EXPECT_EQ(Text.rfind("Error: Something broke.\r\n\r\nError occured in ", 0), 0u) << Text;
    EXPECT_NE(Text.find("TestBody [UGUtilsTest, line 13]"), std::string::npos) << Text;

    // Without a message the text begins directly with the location sentence.
    const std::string Bare = Error().what();
    EXPECT_EQ(Bare.rfind("An error occured in ", 0), 0u) << Bare;
    EXPECT_EQ(Error(Format("Unknown widget class: %s", "TGThing")).Message(),
              "Unknown widget class: TGThing");
    // A default TGSourceLocation carries no place, so what() is the message alone.
    EXPECT_EQ(std::string(Error("x", TGSourceLocation()).what()), "x");
}

TEST(ODSTest, LinesGoToTheHook) {
    std::vector<std::string> Lines;
    // SetODSHook returns the hook it replaced; restoring it before the assertions stops later
    // output landing in Lines.
    const TGODSHook Previous = SetODSHook([&](std::string_view Line) { Lines.emplace_back(Line); });
    ODS("plain");
    ODSF("value %d", 7);
    SetODSHook(Previous);
    EXPECT_EQ(Lines, (std::vector<std::string>{"plain", "value 7"}));
}

TEST(NumbersTest, RealsReadWithPointFirstAndCommaAsFallback) {
    struct Case {
        const char* Text;
        bool Ok;
        double Value;
    };
    // Either '.' or ',' works as the decimal mark, but two marks, hex, inf, nan, a bare sign or
    // exponent, and an out-of-range exponent are rejected.
    const Case Cases[] = {
        {"0.5", true, 0.5},    {"0,5", true, 0.5},   {" -12.25 ", true, -12.25},
        {"+3", true, 3},       {"1E-5", true, 1e-5}, {"1.5e+3", true, 1500},
        {"2,5E2", true, 250},  {".5", true, 0.5},    {"5.", true, 5},
        {"", false, 0},        {"abc", false, 0},    {"1.2.3", false, 0},
        {"1,000.5", false, 0}, {"inf", false, 0},    {"nan", false, 0},
        {"0x10", false, 0},    {"1e", false, 0},     {"1e999", false, 0},
        {"-", false, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // Value starts at -1 so a success that wrote nothing would be caught.
        double Value = -1;
        EXPECT_EQ(SafeTryStrToFloat(C.Text, Value), C.Ok);
        if (C.Ok) {
            EXPECT_DOUBLE_EQ(Value, C.Value);
        }
    }
    EXPECT_DOUBLE_EQ(SafeStrToFloat("0,5"), 0.5);
    EXPECT_THROW(SafeStrToFloat("half"), EConvertError);
    float Single = 0;
    // 1e39 fits a double but exceeds the float range, so the float overload fails.
    EXPECT_FALSE(SafeTryStrToFloat("1e39", Single)); // beyond single precision
}

TEST(NumbersTest, ParsingIsFreeOfSharedStateAcrossThreads) {
    // Loader threads parse documents at the same time as the main thread.
    std::atomic<int> Wrong{0};
    // Each thread parses its own text 20000 times; if the comma and point runs disturbed each
    // other through shared state, Wrong would count it.
    auto Work = [&](const char* Text, double Expected) {
        for (int I = 0; I < 20000; ++I) {
            double Value = 0;
            if (!SafeTryStrToFloat(Text, Value) || Value != Expected) ++Wrong;
        }
    };
    std::thread A(Work, "1,25", 1.25), B(Work, "2.5", 2.5);
    A.join();
    B.join();
    EXPECT_EQ(Wrong, 0);
}

TEST(NumbersTest, Integers) {
    struct Case {
        const char* Text;
        bool Ok;
        std::int32_t Value;
    };
    // Hex is accepted with '$' or '0x', also after a sign; the int32 range is accepted up to its
    // limits, so 2147483648 fails.
    const Case Cases[] = {{"42", true, 42},
                          {" -7 ", true, -7},
                          {"+3", true, 3},
                          {"$ff", true, 255},
                          {"0x10", true, 16},
                          {"-$10", true, -16},
                          {"2147483647", true, INT32_MAX},
                          {"-2147483648", true, INT32_MIN},
                          {"2147483648", false, 0},
                          {"1.0", false, 0},
                          {"", false, 0},
                          {"--1", false, 0},
                          {"12a", false, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        std::int32_t Value = -1;
        EXPECT_EQ(TryStrToInt(C.Text, Value), C.Ok);
        if (C.Ok) {
            EXPECT_EQ(Value, C.Value);
        }
    }
    // StrToIntDef returns the default instead of raising on bad text.
    EXPECT_EQ(StrToIntDef("x", 9), 9);
}

TEST(NumbersTest, TextForms) {
    // "%0.6g" as the Windows run-time wrote it reads back; this engine writes the C form.
    EXPECT_EQ(FloatToStrG6(0.1f), "0.1");
    // Six significant digits: 3.14159265 becomes 3.14159 and 1234567 switches to the exponent form
    // 1.23457e+06.
    EXPECT_EQ(FloatToStrG6(3.14159265), "3.14159");
    EXPECT_EQ(FloatToStrG6(1234567.0), "1.23457e+06");
    EXPECT_EQ(FloatToStrG6(100), "100");
    EXPECT_EQ(FloatToStrG6(-0.000012345), "-1.2345e-05");
    EXPECT_EQ(FloatToStr(0.1f), "0.1");
    EXPECT_EQ(FloatToStr(1e-5f), "1e-05");
    // Upper-case E and an explicit '+' in the exponent read back too.
    for (const char* Written : {"1.23457E6", "1.2345E-5", "1e+06"})
        EXPECT_NO_THROW(SafeStrToFloat(Written));
    // IdxToStr pads to at least two digits and never cuts longer numbers.
    EXPECT_EQ(IdxToStr(7), "07");
    EXPECT_EQ(IdxToStr(0), "00");
    EXPECT_EQ(IdxToStr(123), "123");
    EXPECT_EQ(IntToStrSeparated(1234567, ","), "1,234,567");
    // The separator goes between groups of three counted from the right, with the sign staying in
    // front.
    EXPECT_EQ(IntToStrSeparated(-1234, " "), "-1 234");
    EXPECT_EQ(IntToStrSeparated(999, ","), "999");
}

TEST(NumbersTest, RoundIsHalfToEven) {
    // Halves go to the even neighbour, 2.5 to 2 and -1.5 to -2; other values round to the nearest
    // integer, -2.6 to -3.
    const std::pair<double, std::int64_t> Cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {-0.5, 0},
                                                     {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {-2.6, -3}};
    for (const auto& [Value, Expected] : Cases)
        EXPECT_EQ(Round(Value), Expected) << Value;
}

TEST(RandomTest, GeneratorFollowsTheSeedFormula) {
    // RandSeed is global, so it is saved here and restored at the end.
    const std::uint32_t Saved = RandSeed;
    RandSeed = 1;
    // One step is seed * 134775813 + 1 modulo 2^32; Random(N) takes the top 32 bits of Next * N,
    // so seed 1 gives Next = 134775814 and Random(100) = 13477581400 >> 32 = 3.
    const std::uint32_t Next = 1u * 134775813u + 1u;
    EXPECT_EQ(Random(100), std::int32_t((std::uint64_t(Next) * 100) >> 32));
    EXPECT_EQ(RandSeed.load(), Next);

    // The same seed replays the same draws.
    RandSeed = 12345;
    std::vector<double> First;
    for (int I = 0; I < 10; ++I)
        First.push_back(RandomInRange(-5, 5));
    RandSeed = 12345;
    for (int I = 0; I < 10; ++I)
        EXPECT_EQ(RandomInRange(-5, 5), First[I]);
    // RandomInRange(-5, 5) yields values from -5 up to but not including 5.
    for (double Value : First) {
        EXPECT_GE(Value, -5);
        EXPECT_LT(Value, 5);
    }
    EXPECT_EQ(Random(0), 0);
    RandSeed = Saved;
}

TEST(URLTest, FixURLSlashes) {
    // Runs of either slash collapse to one backslash, except a leading pair kept as the
    // two-backslash share prefix; three leading backslashes become two.
    const std::pair<const char*, const char*> Cases[] = {
        {"gfx//items\\\\lamp/on.png", "gfx\\items\\lamp\\on.png"},
        {"\\\\server\\share//x", "\\\\server\\share\\x"},
        {"//server/share", "\\\\server\\share"},
        {"\\\\\\triple", "\\\\triple"},
        {"plain\\url.png", "plain\\url.png"},
        {"/", "\\"},
        {"", ""},
    };
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(FixURLSlashes(In), Out) << In;
}

TEST(URLTest, FoldersAndNames) {
    EXPECT_TRUE(SameURL("GFX\\Lamp.PNG", "gfx\\lamp.png"));
    EXPECT_FALSE(SameURL("gfx\\lamp.png", "gfx\\lamp.jpg"));
    // ResourceFolder keeps the trailing separator of either kind; a bare name or one under only a
    // root separator gives empty.
    EXPECT_EQ(ResourceFolder("gfx\\items\\lamp.png"), "gfx\\items\\");
    EXPECT_EQ(ResourceFolder("gfx/lamp.png"), "gfx/");
    EXPECT_EQ(ResourceFolder("lamp.png"), "");
    EXPECT_EQ(ResourceFolder("\\lamp.png"), "");
    // The drive prefix and its separator are cut off.
    EXPECT_EQ(FileNameToURL("C:\\Games\\gfx\\x.png"), "Games\\gfx\\x.png");
    EXPECT_EQ(FileNameToURL("x.png"), "x.png");
    EXPECT_EQ(ExtractFileExt("Gfx\\A.Png"), ".Png");
    // Only the last dot counts, so a.tar.gz gives .gz, and the case is kept.
    EXPECT_EQ(ExtractFileExt("a.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileExt("dir.d/name"), "") << "a dot in a folder is no extension";
    EXPECT_EQ(ExtractFileExt("dir.d\\name"), "");
    EXPECT_EQ(ExtractFileExt(""), "");
}

TEST(EscapingTest, TransformForXML) {
    // Only <, >, & and the double quote are escaped; the single quote passes through.
    EXPECT_EQ(TransformForXML("a<b>&\"c\"'"), "a&lt;b&gt;&amp;&quot;c&quot;'");
    EXPECT_EQ(TransformForXML("plain"), "plain");
}

TEST(EscapingTest, EncodeTextRoundTrips) {
    // Entity-like texts check that & is escaped too, so decoding never mistakes existing text for
    // an encoded line break.
    const char* Texts[] = {"", "line\r\nnext", "&cr; already", "&amp;lf;", "a&b\n\r&", "&lf&cr;;"};
    for (const char* Text : Texts) {
        const std::string Encoded = EncodeText(Text);
        EXPECT_EQ(Encoded.find_first_of("\r\n"), std::string::npos) << Text;
        EXPECT_EQ(DecodeText(Encoded), Text);
    }
    // & becomes &amp;, CR becomes &cr; and LF becomes &lf;.
    EXPECT_EQ(EncodeText("a&\r\n"), "a&amp;&cr;&lf;");
}

TEST(HelpersTest, PowersOfTwoAndClamps) {
    const std::pair<std::uint32_t, std::uint32_t> Cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {512, 512}, {600, 1024}, {0x80000001u, 0x80000000u}};
    for (const auto& [N, Expected] : Cases)
        EXPECT_EQ(NearestPow2(N), Expected) << N;
    EXPECT_TRUE(IsPowerOf2(1024));
    EXPECT_FALSE(IsPowerOf2(0));
    EXPECT_FALSE(IsPowerOf2(600));
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1.5, -1.0, 1.0), -1.0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(-4), 0);
    // SameValue compares with a tolerance: a difference of 0.0005 passes, 0.002 does not.
    EXPECT_TRUE(SameValue(1.0, 1.0005));
    EXPECT_FALSE(SameValue(1.0, 1.002));
}

TEST(HelpersTest, SplitStringAndRemoveNil) {
    // An empty piece between separators is kept, but a trailing empty or blank piece is dropped;
    // the separator may be several characters long.
    EXPECT_EQ(SplitString("a;b;", ";"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitString("a;;b; ", ";"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitString("one, two", ", "), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(SplitString("", ";").empty());
    int A = 1, B = 2;
    std::vector<int*> Objects{nullptr, &A, nullptr, &B};
    // RemoveNilObjects removes null pointers in place and keeps the rest in order.
    RemoveNilObjects(Objects);
    EXPECT_EQ(Objects, (std::vector<int*>{&A, &B}));
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and tests from sharing a folder.
        Folder = std::filesystem::temp_directory_path() /
                 ("gw-utils-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
    std::filesystem::path Folder;
};

TEST_F(FilesTest, ForceDirectoriesDeleteFilesAndDeleteTree) {
    // The path mixes backslashes and slashes, and ForceDirectories makes every level.
    const std::string Deep = Folder.string() + "\\a/b\\c";
    EXPECT_TRUE(ForceDirectories(Deep));
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "a" / "b" / "c"));
    for (const char* Name : {"one.tmp", "two.tmp", "keep.cfg"})
        std::ofstream(Folder / "a" / Name) << "x";
    // DeleteFiles removes only names matching the mask, so keep.cfg survives.
    DeleteFiles((Folder / "a").string(), "*.tmp");
    EXPECT_FALSE(std::filesystem::exists(Folder / "a" / "one.tmp"));
    EXPECT_TRUE(std::filesystem::exists(Folder / "a" / "keep.cfg"));
    DeleteTree(Folder.string());
    EXPECT_FALSE(std::filesystem::exists(Folder));
    // An empty path fails.
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FilesTest, DataFolderComesFromTheEnvironment) {
    // The test runner points GLOAMWICK_DATA_HOME at a folder of its own.
    const char* Saved = std::getenv("GLOAMWICK_DATA_HOME");
    const std::string Restore = Saved ? Saved : "";
    // The variable is pointed at the test folder and afterwards restored, or unset if it was
    // absent.
    setenv("GLOAMWICK_DATA_HOME", Folder.c_str(), 1);
    EXPECT_EQ(GetCommonAppDataFolder(), Folder.string());
    if (Saved)
        setenv("GLOAMWICK_DATA_HOME", Restore.c_str(), 1);
    else
        unsetenv("GLOAMWICK_DATA_HOME");
    EXPECT_GT(DiskFreeSpace(std::filesystem::temp_directory_path().string()), 0u);
}

TEST_F(FilesTest, GrantAllPermissionsMakesTheFileWritableForOthersAsTheUmaskAllows) {
    std::vector<std::string> Lines;
    const TGODSHook Previous = SetODSHook([&](std::string_view Line) { Lines.emplace_back(Line); });
    // A missing file is reported through a single ODS line.
    GrantAllPermissions((Folder / "missing.plr").string());
    SetODSHook(Previous);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_NE(Lines[0].find("does not exists"), std::string::npos);

    std::filesystem::create_directories(Folder);
    const auto File = Folder / "Profile01.plr";
    std::ofstream(File) << "x";
    // Starting from owner-only read and write makes the change visible.
    std::filesystem::permissions(File,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t Mask = umask(0);
    umask(Mask);
    GrantAllPermissions(File.string());
    const auto Perms = std::filesystem::status(File).permissions();
    // Expected mode is read and write for everyone minus the umask; umask 022 gives 0644.
    EXPECT_EQ(static_cast<mode_t>(Perms) & 0777, 0666 & ~Mask);
}

} // namespace
