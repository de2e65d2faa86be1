// The version file, the major version and the data folders.
#include "AppTestSupport.h"
#include "UGAppInfo.h"
#include "UGError.h"

#include <gtest/gtest.h>

namespace {

TEST(AppInfoTest, MajorVersionIsMajorDotTwoDigitMinor) {
    struct Case {
        const char* Version;
        const char* Major;
    };
    const Case Cases[] = {
        {"1.0.0", "1.00"}, {"1.0.0.3", "1.00"},  {"2.5", "2.05"},
        {"3", "3.00"},     {"10.12.1", "10.12"}, {"1.123", "1.123"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TGAppInfo::MajorVersionOf(C.Version), C.Major) << C.Version;
    // Every part must be a whole number. An empty string, a letter in either part, an empty part
    // between two dots, or letters after the digits each raise EConvertError.
    for (const char* Bad : {"", "x.1", "1.x", "1..2", "1.0beta"})
        EXPECT_THROW(TGAppInfo::MajorVersionOf(Bad), EConvertError) << Bad;
}

TEST(AppInfoTest, ReadsTheVersionFileAndCreatesTheDataFolders) {
    TAppEnvironment Env("1.0.0.3");
    TGAppInfo Info;
    EXPECT_EQ(Info.GetCompanyName(), "Hollowmere Works");
    EXPECT_EQ(Info.GetProductName(), "Gloamwick - Tarrow Affair");
    EXPECT_EQ(Info.GetProductVersion(), "1.0.0.3");
    EXPECT_EQ(Info.GetAppBaseFolder(), Env.Data);
    EXPECT_EQ(Info.GetAppDataFolder(), Env.AppDataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(Env.AppDataFolder()));
    // Each folder appears when it is asked for.
    EXPECT_FALSE(std::filesystem::exists(Env.AppDataFolder() + "/Recordings"));
    // The getter both answers the path and creates the folder, so the directory check that follows
    // depends on this call coming first.
    EXPECT_EQ(Info.GetRecordingsFolder(), Env.AppDataFolder() + "/Recordings");
    EXPECT_TRUE(std::filesystem::is_directory(Info.GetRecordingsFolder()));
    EXPECT_EQ(Info.GetCacheFolder(), Env.AppDataFolder() + "/Cache");
    EXPECT_EQ(Info.GetTempFolder(), Env.AppDataFolder() + "/Temp");
    EXPECT_EQ(Info.GetDataFolder(), Env.AppDataFolder() + "/Data");
    // Playback mode changes only where GetDataFolder points, to PlaybackData beside the other
    // folders.
    Info.SetPlaybackMode(true);
    EXPECT_EQ(Info.GetDataFolder(), Env.AppDataFolder() + "/PlaybackData");
}

TEST(AppInfoTest, BrokenVersionFilesRaiseClearMessages) {
    TAppEnvironment Env;
    const std::string File = Env.Data + "/VersionInfo.xml";
    struct Case {
        std::string Content; // empty: no file
        std::string Message;
    };
    const Case Cases[] = {
        {"", "File " + File + " not found"},
        {"<VersionInfo CompanyName=\"C\" ProductName=\"P\"/>", "Attribute \"ProductVersion\" not found"},
        {"<VersionInfo ProductName=\"P\" ProductVersion=\"1\"/>", "Attribute \"CompanyName\" not found"},
        {"<VersionInfo CompanyName=\"C\" ProductName=\"P\" ProductVersion=\"one\"/>",
         "'one' is not a valid integer value"},
        // Names of folders under the data root, taken from a file: they must not lead elsewhere.
        {"<VersionInfo CompanyName=\"..\" ProductName=\"P\" ProductVersion=\"1\"/>",
         "cannot name a folder: \"..\""},
        {"<VersionInfo CompanyName=\"C\" ProductName=\"a/../../b\" ProductVersion=\"1\"/>",
         "cannot name a folder"},
        {"<VersionInfo CompanyName=\"C\" ProductName=\"\" ProductVersion=\"1\"/>", "cannot name a folder"},
        {"<VersionInfo", "VersionInfo.xml"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Content);
        // Removing the file before each case keeps an earlier case's content from being read, and
        // makes the empty case a real absent file.
        std::filesystem::remove(File);
        if (!C.Content.empty()) Env.Root.Put("data/VersionInfo.xml", C.Content);
        try {
            TGAppInfo Info;
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            // The message only has to contain the expected text, so the malformed-XML case just
            // checks that the file name appears in whatever the parser reports.
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
        }
    }
}

} // namespace
