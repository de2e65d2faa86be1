// Developer switches: presence, values byte for byte, and names that ignore case.
#include "UFileConfigManager.h"
#include "AppTestSupport.h"
#include "UGError.h"

#include <gtest/gtest.h>

namespace {

class SwitchesTest : public ::testing::Test {
protected:
    TTempFolder Folder;
    TFileConfigManager Switches{nullptr, Folder.Path()};
};

TEST_F(SwitchesTest, AFileTurnsItsSwitchOnWhateverItHolds) {
    EXPECT_FALSE(Switches.GetBoolProp("NoMusic")); // no "configs" folder: everything off
    Folder.Put("configs/NoMusic.cnf", "");
    Folder.Put("configs/FastUpdate.cnf", "0");
    EXPECT_TRUE(Switches.GetBoolProp("NoMusic")); // an empty file is on
    EXPECT_TRUE(Switches.GetBoolProp("FastUpdate"));
    EXPECT_FALSE(Switches.GetBoolProp("NoSound"));
    // Names ignore case, although the files' names do not.
    EXPECT_TRUE(Switches.GetBoolProp("fastupdate"));
    EXPECT_TRUE(Switches.GetBoolProp("NOMUSIC"));
    Folder.Put("CONFIGS2/Cheats.CNF", "");
    std::filesystem::rename(Folder.Path() + "/configs", Folder.Path() + "/old");
    std::filesystem::rename(Folder.Path() + "/CONFIGS2", Folder.Path() + "/Configs");
    EXPECT_TRUE(Switches.GetBoolProp("cheats"));
    // A name is one file of the folder, never a path.
    Folder.Put("secret.cnf", "");
    for (const char* Bad : {"../secret", "..\\secret", "", ".", ".."})
        EXPECT_FALSE(Switches.GetBoolProp(Bad)) << Bad;
}

TEST_F(SwitchesTest, ValuesAreTheFilesBytesWithNothingTrimmed) {
    Folder.Put("configs/StartLoc.cnf", "Location_03_02.loc\r\n");
    EXPECT_EQ(Switches.GetStrProp("startloc"), "Location_03_02.loc\r\n"); // the line break stays
    EXPECT_EQ(Switches.GetStrPropDef("StartLoc", "Location_01_01.loc"), "Location_03_02.loc\r\n");
    EXPECT_EQ(Switches.GetStrPropDef("recappage", "0"), "0");
    try {
        Switches.GetStrProp("tobconfig");
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "File configs\\tobconfig.cnf not found");
    }
}

TEST_F(SwitchesTest, WritingStoresExactlyTheValue) {
    // Without the folder the file cannot be created.
    EXPECT_THROW(Switches.SetStrProp("StartLoc", "x"), EStreamError);
    std::filesystem::create_directory(Folder.Path() + "/configs");
    Switches.SetStrProp("StartLoc", "Location_02_01.loc");
    const std::string File = Folder.Path() + "/configs/StartLoc.cnf";
    EXPECT_EQ(std::filesystem::file_size(File), 18u);
    EXPECT_EQ(Switches.GetStrProp("StartLoc"), "Location_02_01.loc");
    // Writing under another spelling replaces the existing file instead of adding a second one.
    Switches.SetStrProp("STARTLOC", "Location_01_01.loc");
    EXPECT_EQ(ReadFile(File), "Location_01_01.loc");
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "/configs/STARTLOC.cnf"));
    EXPECT_THROW(Switches.SetStrProp("../x", "y"), EStreamError);
}

TEST(SwitchManagerTest, TheProcessWideManagerLooksInTheWorkingFolder) {
    TTempFolder Folder;
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder.Path());
    Folder.Put("configs/NoSplash.cnf", "");
    EXPECT_TRUE(FCM->GetBoolProp("nosplash"));
    EXPECT_EQ(TFileConfigManager::PropFileName("NoSplash"), "configs\\NoSplash.cnf");
    std::filesystem::current_path(Previous);
}

} // namespace
