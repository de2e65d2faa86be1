// Player profiles and the game data: the profile list at start-up, new profiles and their file
// names, the brief information, the saved game with changed locations, and saves that fail.
#include "UPlayer.h"
#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "UBaseLocation.h"
#include "UBriefPlayerInfo.h"
#include "UGError.h"
#include "UGLangDictionary.h"
#include "UGStream.h"
#include "UGXMLNode.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "UPlayerServices.h"
#include "UProfileStore.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The disk in memory, whose next Rename may be told to fail.
class TTestFiles : public TMemoryProfileFileSystem {
public:
    // Counts the coming Rename calls that throw. Each failure uses one up, so 1 fails only the
    // next rename and later ones reach the memory file system. The message carries "No space left
    // on device", which the failed-save test looks for among the reported problems.
    int FailingRenames = 0;
    void Rename(const std::string& From, const std::string& To) override {
        if (FailingRenames > 0) {
            --FailingRenames;
            throw EWriteError(Format("Cannot rename \"%s\". No space left on device", From.c_str()));
        }
        TMemoryProfileFileSystem::Rename(From, To);
    }
};

// Each override answers from a public field the test sets, or records the call. Problems collects
// the messages shown to the user, and OptionsApplied counts how often a profile's options were
// applied.
class TTestServices : public TDefaultPlayerServices {
public:
    std::string Folder;
    // ReadLocationDocument serves these on demand and ListLocationDocuments lists them; a test
    // adds a URL here to make a new location loadable.
    std::map<std::string, std::string> Locations; // URL -> document
    std::vector<std::string> Problems;
    bool FullScreen = false;
    bool GameScreen = false;
    int OptionsApplied = 0;

    std::string GetProfilesFolder() override { return Folder; }
    bool IsFullScreen() override { return FullScreen; }
    void SetWindowed() override { FullScreen = false; }
    void ApplyProfileOptions(const TBriefPlayerInfo&) override { ++OptionsApplied; }
    bool GameScreenExists() override { return GameScreen; }
    std::string ReadCommonScript() override { return "var Common = 'here';"; }
    TGResourceLibrary* GetResourceLibrary() override { return nullptr; }
    // An unknown URL throws Error. A known one is parsed from its text, with the URL passed along
    // as the document's name.
    TGPtr<TGXMLNode> ReadLocationDocument(const std::string& URL) override {
        const auto Found = Locations.find(URL);
        if (Found == Locations.end())
            throw Error(Format("There is no location with URL \"%s\"", URL.c_str()));
        TGPtr<TGXMLNode> Root(new TGXMLNode());
        Root->LoadFromString(Found->second, URL);
        return Root;
    }
    // The names come out in the map's sorted order.
    std::vector<std::string> ListLocationDocuments() override {
        std::vector<std::string> Names;
        for (const auto& Entry : Locations)
            Names.push_back(Entry.first);
        return Names;
    }
    void ShowProfileProblem(const std::string& Message) override { Problems.push_back(Message); }
    bool GetConfiguredFullScreen() override { return false; }
};

// Builds a location document with a single object of the given ID and fixed geometry.
std::string Room(const std::string& Object) {
    return "<Location><Object ID=\"" + Object +
           "\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" PageMax=\"1\"/></Location>";
}

class PlayerTest : public ::testing::Test {
protected:
    // The previous services are kept so that TearDown can reinstall them; NewWorld then builds the
    // globals the game data needs.
    void SetUp() override {
        Services.Folder = Temp.Path();
        Services.Locations["Location_01_01.loc"] = Room("Key");
        Services.Locations["Location_01_02.loc"] = Room("Vase");
        Previous = SetPlayerServices(&Services);
        NewWorld();
    }
    void TearDown() override {
        // The game data goes first, then the script processor, and the object registry last, the
        // reverse of the order NewWorld creates them. Each global pointer is cleared before its
        // object is freed, so none is left pointing at a freed object.
        Data.reset();
        ScriptProcessor = nullptr;
        Processor.reset();
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
        SetPlayerServices(Previous);
    }
    // The program starting again: a fresh registry, script processor and game data.
    void NewWorld() {
        Data.reset();
        ScriptProcessor = nullptr;
        Processor.reset();
        // std::exchange installs the new registry and hands the old one to TGObject::Free in one
        // step.
        TGObject::Free(std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true)));
        Processor.reset(new TScriptProcessor(nullptr, new TGameScriptObjects()));
        ScriptProcessor = Processor.get();
        // The game data reads and writes profiles through Store, which works on Files, so tests
        // inspect and damage the written profiles through Files.
        Data.reset(new TGameData(nullptr, &Store));
        GameData = Data.get();
    }
    std::string Path(const std::string& Name) const { return Temp.Path() + "/" + Name; }
    // A profile file holding just a brief information.
    void PutProfile(const std::string& Name, const std::string& PlayerName, double Created, double Saved,
                    const std::string& Extra = "") {
        // The profile holds only its Brief.cfg entry. Extra is placed before the closing "/>", so
        // it must be further attributes, and both times go through TimeToText.
        TProfileEntries Entries;
        Entries["Brief.cfg"] = "<BriefPlayerInfo PlayerName=\"" + PlayerName + "\" CreationTime=\"" +
                               TBaseBriefPlayerInfo::TimeToText(Created) + "\" SavingTime=\"" +
                               TBaseBriefPlayerInfo::TimeToText(Saved) +
                               "\" LocationURL=\"Location_01_01.loc\" MusicVolume=\"40\" SoundVolume=\"100\" "
                               "FullScreenMode=\"False\" " +
                               Extra + "/>";
        Store.Write(Path(Name), Entries);
    }
    // The current profile loaded with both rooms, playing the second.
    TPlayer* Play() {
        TPlayer* Player = Data->GetCurrentPlayer();
        Player->Load();
        Player->LoadLocation("loc\\Location_01_01.loc");
        Player->LoadLocation("loc\\Location_01_02.loc");
        Player->LoadInventory();
        Player->SwitchToLocation("Location_01_02.loc");
        return Player;
    }

    TTempFolder Temp;
    TTestFiles Files;
    // Store is built from Files, so Files must stay declared above it, because members are
    // constructed in declaration order.
    TProfileStore Store{Files};
    TTestServices Services;
    TPlayerServices* Previous = nullptr;
    TGPtr<TScriptProcessor> Processor;
    std::unique_ptr<TGameData, TGObjectDeleter> Data;
};

// With an empty folder, Initialize creates one default profile named "Player" in Profile01.plr,
// writes it at once and makes it current. The profile's options are applied once.
TEST_F(PlayerTest, TheFirstStartMakesTheDefaultProfileCurrent) {
    Data->Initialize();
    ASSERT_EQ(Data->GetCount(), 1);
    TPlayer* Player = Data->GetCurrentPlayer();
    ASSERT_EQ(CurrentPlayer, Player);
    EXPECT_EQ(Player->GetName(), "Player");
    EXPECT_TRUE(Player->GetDefaultProfile());
    EXPECT_EQ(Player->GetProfileFileName(), Path("Profile01.plr"));
    EXPECT_TRUE(Files.Exists(Path("Profile01.plr")));
    // The brief information is a document of its own: one declaration, then the element.
    const std::string Brief = Store.Read(Path("Profile01.plr")).at("Brief.cfg");
    // The declaration must sit at offset 0 and not appear again, so the brief entry is not wrapped
    // in a second document.
    EXPECT_EQ(Brief.find("<?xml"), 0u);
    EXPECT_EQ(Brief.find("<?xml", 1), std::string::npos) << Brief;
    EXPECT_EQ(Services.OptionsApplied, 1);
}

// With 01 and 03 taken, Cleo fills the gap at 02 and Dan gets 04. The empty name throws, and a
// count of 4 shows it added no profile.
TEST_F(PlayerTest, ANewProfileTakesTheFirstFreeNumber) {
    PutProfile("Profile01.plr", "Ann", 1, 1);
    PutProfile("Profile03.plr", "Bob", 2, 2);
    Data->Initialize();
    EXPECT_EQ(Data->CreateNewPlayer("Cleo")->GetProfileFileName(), Path("Profile02.plr"));
    EXPECT_EQ(Data->CreateNewPlayer("Dan")->GetProfileFileName(), Path("Profile04.plr"));
    EXPECT_THROW(Data->CreateNewPlayer(""), Exception);
    EXPECT_EQ(Data->GetCount(), 4);
}

// Later and Earlier were both saved at time 10. The list is sorted by creation time (Old 1,
// Earlier 3, Later 5), and of the two equal saving times the one earlier in that list is chosen.
TEST_F(PlayerTest, TheProfileSavedLastIsChosenAndEqualTimesKeepTheListOrder) {
    PutProfile("Profile01.plr", "Later", 5, 10);
    PutProfile("Profile02.plr", "Earlier", 3, 10);
    PutProfile("Profile03.plr", "Old", 1, 2);
    Data->Initialize();
    ASSERT_EQ(Data->GetCount(), 3);
    EXPECT_EQ(Data->GetPlayer(0)->GetName(), "Old"); // sorted by creation
    EXPECT_EQ(Data->GetCurrentPlayer()->GetName(), "Earlier");
    // While a game screen exists SelectPlayer throws, for index 0 as well as for 3.
    Services.GameScreen = true;
    EXPECT_THROW(Data->SelectPlayer(0), Exception);
    EXPECT_THROW(Data->SelectPlayer(3), Exception);
}

TEST_F(PlayerTest, TheChosenProfileAndItsOptionsSurviveARestart) {
    PutProfile("Profile01.plr", "Ann", 1, 5);
    PutProfile("Profile02.plr", "Bob", 2, 1);
    Data->Initialize();
    ASSERT_EQ(Data->GetCurrentPlayer()->GetName(), "Ann");
    // Chosen, its volumes changed and kept, then the program dies without its orderly exit.
    Data->SelectPlayer(1);
    // Bob's volumes are saved only through SaveBriefInfo. NewWorld then starts again without
    // OnGameExit.
    TPlayer* Bob = Data->GetCurrentPlayer();
    Bob->GetBriefInfo()->SoundVolume = 7;
    Bob->GetBriefInfo()->MusicVolume = 93;
    ASSERT_TRUE(Bob->SaveBriefInfo());
    NewWorld();
    Data->Initialize();
    ASSERT_EQ(Data->GetCurrentPlayer()->GetName(), "Bob");
    EXPECT_EQ(Data->GetCurrentPlayer()->GetBriefInfo()->SoundVolume, 7);
    EXPECT_EQ(Data->GetCurrentPlayer()->GetBriefInfo()->MusicVolume, 93);
    // Choosing alone (no other save) is enough too.
    Data->SelectPlayer(0);
    // Ann is chosen with no further save, yet she is current after the restart, so selecting a
    // player alone leaves what the next start reads.
    NewWorld();
    Data->Initialize();
    EXPECT_EQ(Data->GetCurrentPlayer()->GetName(), "Ann");
}

TEST_F(PlayerTest, AVolumeOutsideItsRangeIsBroughtIntoItWithAMessage) {
    struct TCase {
        const char* Music;
        const char* Sound;
        int ExpectedMusic, ExpectedSound;
        std::size_t Messages;
    };
    // In the first case 150 is lowered to 100 and -3 raised to 0, with two messages. 0 and 100 are
    // in range and give none. 2147483647 is lowered to 100 with one message. In both failing cases
    // the first message names the file and MusicVolume, the first attribute out of range.
    for (const TCase& Case : {TCase{"150", "-3", 100, 0, 2}, TCase{"0", "100", 0, 100, 0},
                              TCase{"2147483647", "55", 100, 55, 1}}) {
        SCOPED_TRACE(std::string(Case.Music) + "/" + Case.Sound);
        Services.Problems.clear();
        TProfileEntries Entries;
        Entries["Brief.cfg"] = std::string("<BriefPlayerInfo PlayerName=\"Ann\" CreationTime=\"") +
                               TBaseBriefPlayerInfo::TimeToText(1) + "\" SavingTime=\"" +
                               TBaseBriefPlayerInfo::TimeToText(1) +
                               "\" LocationURL=\"Location_01_02.loc\" MusicVolume=\"" + Case.Music +
                               "\" SoundVolume=\"" + Case.Sound + "\" FullScreenMode=\"True\"/>";
        Store.Write(Path("Profile01.plr"), Entries);
        // NewWorld comes before each Initialize, so every case reads the profile afresh.
        NewWorld();
        Data->Initialize();
        // The profile stays on the list, whole: what follows the bad volume was read too.
        ASSERT_EQ(Data->GetCount(), 1);
        const TBriefPlayerInfo* Brief = Data->GetCurrentPlayer()->GetBriefInfo();
        EXPECT_EQ(Brief->MusicVolume, Case.ExpectedMusic);
        EXPECT_EQ(Brief->SoundVolume, Case.ExpectedSound);
        // FullScreenMode comes after both volumes in the element, so True here proves reading went
        // on past a bad volume.
        EXPECT_TRUE(Brief->FullScreenMode);
        EXPECT_EQ(Data->GetCurrentPlayer()->GetLocationURL(), "Location_01_02.loc");
        ASSERT_EQ(Services.Problems.size(), Case.Messages);
        if (Case.Messages > 0) {
            EXPECT_NE(Services.Problems[0].find("Profile01.plr: MusicVolume"), std::string::npos)
                << Services.Problems[0];
        }
    }
    // Problems was cleared on each pass, so this checks the only message of the last case.
    EXPECT_NE(Services.Problems[0].find("2147483647 is outside 0..100: 100 is used"), std::string::npos);
}

TEST_F(PlayerTest, ThePendingLocationBecomesTheLocation) {
    // Ann's pending location replaces her LocationURL when the profiles load and is then cleared.
    // Bob has none and keeps Location_01_01.loc. Ann is at index 0 because she was created first.
    PutProfile("Profile01.plr", "Ann", 1, 1, "PendingLocationURL=\"Location_01_02.loc\"");
    PutProfile("Profile02.plr", "Bob", 2, 0.5);
    Data->Initialize();
    EXPECT_EQ(Data->GetPlayer(0)->GetLocationURL(), "Location_01_02.loc");
    EXPECT_EQ(Data->GetPlayer(0)->GetBriefInfo()->PendingLocationURL, "");
    EXPECT_EQ(Data->GetPlayer(1)->GetLocationURL(), "Location_01_01.loc");
}

// The language is an optional last attribute: a brief information without one reads and writes
// as before, and one with it keeps it.
TEST_F(PlayerTest, TheLanguageIsKeptWhenSetAndOldBriefsReadAsBefore) {
    const std::string Old = "<BriefPlayerInfo PlayerName=\"Ann\" CreationTime=\"" +
                            TBaseBriefPlayerInfo::TimeToText(1) + "\" SavingTime=\"" +
                            TBaseBriefPlayerInfo::TimeToText(2) +
                            "\" LocationURL=\"Location_01_01.loc\" MusicVolume=\"40\" SoundVolume=\"90\" "
                            "FullScreenMode=\"False\" RecapScreenPage=\"3\"/>";
    // The empty language stands for a brief with no Language attribute; otherwise the attribute is
    // put just before the closing "/>".
    for (const char* Language : {"", "FRA"}) {
        SCOPED_TRACE(Language);
        std::string Text = Old;
        if (*Language) Text.insert(Text.find("/>"), std::string(" Language=\"") + Language + "\"");
        TGPtr<TBriefPlayerInfo> Brief(new TBriefPlayerInfo());
        Brief->LoadFromText(Text, "Brief.cfg");
        EXPECT_EQ(Brief->Language, Language);
        EXPECT_EQ(Brief->SoundVolume, 90);
        EXPECT_EQ(Brief->RecapScreenPage, 3);
        const std::string Saved = Brief->SaveToText();
        const std::size_t At = Saved.find("Language=");
        if (*Language) {
            ASSERT_NE(At, std::string::npos) << Saved;
            // Positions in the saved text are compared, so Language must be written after
            // RecapScreenPage.
            EXPECT_GT(At, Saved.find("RecapScreenPage=")) << "written after the others";
        } else {
            EXPECT_EQ(At, std::string::npos) << Saved;
        }
        TGPtr<TBriefPlayerInfo> Again(new TBriefPlayerInfo());
        Again->LoadFromText(Saved, "Brief.cfg");
        EXPECT_EQ(Again->Language, Language);
        // Saved text read and written again is byte-identical, with or without the language.
        EXPECT_EQ(Again->SaveToText(), Saved);
    }
}

// Choosing a profile shows the game in its language; one without a language, or with a code the
// dictionary does not know (reported with the profile's name), plays in the start language.
TEST_F(PlayerTest, ChoosingAProfileAppliesItsLanguage) {
    // The dictionary has ENG and FRA columns and a single key, OK. The language is set to FRA
    // first so that a return to ENG is a visible change.
    TGMemoryStream Table("Key;ENG;FRA\r\nOK;OK;D'accord\r\n");
    LangDictionary().Load(Table);
    const std::string Before = LangDictionary().GetCurrentLanguage();
    LangDictionary().SetCurrentLanguage("FRA");
    PutProfile("Profile01.plr", "Ann", 1, 1, "Language=\"FRA\"");
    PutProfile("Profile02.plr", "Bob", 2, 3);
    PutProfile("Profile03.plr", "Cleo", 3, 2, "Language=\"XYZ\"");
    TDataErrorCapture Errors;
    Data->Initialize();
    // Bob, saved at 3, is the latest. He has no language and brings the dictionary to ENG.
    ASSERT_EQ(Data->GetCurrentPlayer()->GetName(), "Bob");
    EXPECT_EQ(LangDictionary().GetCurrentLanguage(), "ENG") << "no language: the start one";
    struct {
        int Index;
        const char* Language;
        std::size_t Errors;
    } const Steps[] = {{0, "FRA", 0}, {1, "ENG", 0}, {0, "FRA", 0}, {2, "ENG", 1}};
    for (const auto& Step : Steps) {
        Data->SelectPlayer(Step.Index);
        SCOPED_TRACE(Data->GetCurrentPlayer()->GetName());
        EXPECT_EQ(LangDictionary().GetCurrentLanguage(), Step.Language);
        EXPECT_EQ(LangDictionary().GetString("$OK$"),
                  Step.Language == std::string("FRA") ? "D'accord" : "OK");
        EXPECT_EQ(Errors.Lines.size(), Step.Errors);
    }
    ASSERT_EQ(Errors.Lines.size(), 1u);
    EXPECT_NE(Errors.Lines[0].find("Profile \"Cleo\": unknown language \"XYZ\" is ignored"),
              std::string::npos)
        << Errors.Lines[0];
    // The unknown code is ignored by the dictionary but left in the profile.
    EXPECT_EQ(Data->GetCurrentPlayer()->GetBriefInfo()->Language, "XYZ") << "kept as it was written";
    // The dictionary is shared, so its language is put back for other tests.
    LangDictionary().SetCurrentLanguage(Before);
}

TEST_F(PlayerTest, TimesAreKeptBitForBit) {
    // Comparing bit patterns fails on any difference, even in the last bit. The values include a
    // third, which has no short decimal form, and the tiny 1e-300.
    for (const double Time : {46368.734375123, 0.1, -693594.5, 1e-300, 45000.0 + 1.0 / 3}) {
        const double Back = TBaseBriefPlayerInfo::TextToTime(TBaseBriefPlayerInfo::TimeToText(Time));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Back), std::bit_cast<std::uint64_t>(Time));
    }
    Data->Initialize();
    TPlayer* Player = Data->GetCurrentPlayer();
    // Both times then go through a real save and a restart.
    Player->GetBriefInfo()->CreationTime = 46368.734375123;
    Player->GetBriefInfo()->PlayTime = 123456.789012345;
    ASSERT_TRUE(Player->SaveBriefInfo());
    NewWorld();
    Data->Initialize();
    EXPECT_EQ(Data->GetCurrentPlayer()->GetBriefInfo()->CreationTime, 46368.734375123);
    EXPECT_EQ(Data->GetCurrentPlayer()->GetBriefInfo()->PlayTime, 123456.789012345);
}

TEST_F(PlayerTest, OnlyTheExactNameQuibnetCheats) {
    Data->Initialize();
    // The name must match exactly; a change in case gives no cheats.
    EXPECT_TRUE(Data->CreateNewPlayer("quibnet")->GetCheats());
    EXPECT_FALSE(Data->CreateNewPlayer("Quibnet")->GetCheats());
}

TEST_F(PlayerTest, AtExitTheLastBriefSaveHoldsExitGameAndNoSaveFollows) {
    Data->Initialize();
    TPlayer* Player = Data->GetCurrentPlayer();
    Services.FullScreen = true;
    // OnGameExit returns the window from full screen and saves the brief information, whose
    // statistics end in EXIT GAME. After that, SaveBriefInfo still returns true but writes
    // nothing.
    Data->OnGameExit();
    EXPECT_FALSE(Services.FullScreen) << "back to a window";
    const std::string Saved = Files.ReadFile(Player->GetProfileFileName());
    Player->GetStatistics()->Add("LATER");
    EXPECT_TRUE(Player->SaveBriefInfo());
    EXPECT_EQ(Files.ReadFile(Player->GetProfileFileName()), Saved) << "no brief save after the exit";
    NewWorld();
    Data->Initialize();
    const auto& Log = Data->GetCurrentPlayer()->GetStatistics()->GetLog();
    ASSERT_FALSE(Log.empty());
    EXPECT_NE(Log.back().find("EXIT GAME"), std::string::npos);
    // The saved mode is the full screen in use at exit, recorded before the switch to a window.
    EXPECT_TRUE(Data->GetCurrentPlayer()->GetBriefInfo()->FullScreenMode);
}

TEST_F(PlayerTest, NothingIsSavedInTheStartLocation) {
    Data->Initialize();
    TPlayer* Player = Data->GetCurrentPlayer();
    Player->Load();
    // Only the start location is loaded. Save returns true yet leaves the file's bytes unchanged
    // despite the taken Key.
    Player->LoadLocation("loc\\Location_01_01.loc");
    const std::string Before = Files.ReadFile(Player->GetProfileFileName());
    GameObjectCollector->GetByID("Key")->SetTakingCount(1);
    EXPECT_TRUE(Player->Save());
    EXPECT_EQ(Files.ReadFile(Player->GetProfileFileName()), Before);
    Player->Unload();
}

TEST_F(PlayerTest, ASavedGameRestoresChangedObjectsOfEveryLocation) {
    Data->Initialize();
    TPlayer* Player = Play();
    // Common is defined by the script that ReadCommonScript returns.
    EXPECT_EQ(ScriptProcessor->Eval("Common").AsString(), "here");
    EXPECT_EQ(ScriptProcessor->Eval("Player.HintsCount").AsString(), "1");
    // One change of each kind is made: an object taken, one hidden, the lamp, the play list's
    // volume and a tool in the inventory. Each must come back after the restart.
    GameObjectCollector->GetByID("Key")->SetTakingCount(1);
    GameObjectCollector->GetByID("Vase")->SetVisible(false);
    Player->HasLamp = true;
    Player->GetPlayList()->SetVolumeNow(70);
    GameObjectCollector->GetByID("Key")->SetIsTool(true);
    Player->GetInventory()->Add(GameObjectCollector->GetByID("Key"), true);
    ASSERT_TRUE(Player->Save());
    const TProfileEntries First = Store.Read(Player->GetProfileFileName());
    EXPECT_TRUE(First.contains("loc\\Location_01_01.loc"));
    EXPECT_TRUE(First.contains("loc\\Location_01_02.loc"));
    Player->Unload();
    // Unload removes every object of both locations from the registry.
    EXPECT_EQ(GameObjectCollector->GetCount(), 0);

    NewWorld();
    Data->Initialize();
    TPlayer* Again = Play();
    EXPECT_EQ(GameObjectCollector->GetByID("Key")->GetTakingCount(), 1);
    EXPECT_FALSE(GameObjectCollector->GetByID("Vase")->GetVisible());
    EXPECT_TRUE(Again->HasLamp);
    EXPECT_EQ(Again->GetPlayList()->GetVolume(), 70) << "the play list is saved with the game";
    EXPECT_EQ(Again->GetToolsCount(), 1);
    // Saved again unchanged, the saved game and the locations are the same bytes.
    for (const auto& Location : {"Location_01_01.loc", "Location_01_02.loc"})
        Again->GetLoc(Location);
    // GetLoc, unlike GetLocReadOnly, marks a location changed, so the loop above makes this save
    // write both locations again.
    ASSERT_TRUE(Again->Save());
    // Entries are compared after InflateProfileEntry, so only their inflated contents must match,
    // not the stored forms.
    const TProfileEntries Second = Store.Read(Again->GetProfileFileName());
    for (const char* Entry : {"Player.cfg", "loc\\Location_01_01.loc", "loc\\Location_01_02.loc"})
        EXPECT_EQ(InflateProfileEntry(Second.at(Entry), Entry), InflateProfileEntry(First.at(Entry), Entry))
            << Entry;
    Again->Unload();
}

TEST_F(PlayerTest, AFailedSaveKeepsTheOldProfileAndTheMarksAndTheNextSaveWritesTheChange) {
    Data->Initialize();
    TPlayer* Player = Play();
    const std::string Before = Files.ReadFile(Player->GetProfileFileName());
    GameObjectCollector->GetByID("Vase")->SetTakingCount(1);
    // The next rename fails, so Save returns false, the problem is shown once and the file keeps
    // its old bytes.
    Files.FailingRenames = 1;
    EXPECT_FALSE(Player->Save());
    ASSERT_EQ(Services.Problems.size(), 1u);
    EXPECT_NE(Services.Problems[0].find("No space left on device"), std::string::npos)
        << Services.Problems[0];
    EXPECT_EQ(Files.ReadFile(Player->GetProfileFileName()), Before);
    // The change mark survives the failure, so the second save writes the Vase change, which the
    // restart below confirms.
    EXPECT_TRUE(Player->GetLocReadOnly("Location_01_02.loc")->GetChanged()) << "the mark stays";
    EXPECT_TRUE(Player->Save());
    EXPECT_FALSE(Player->GetLocReadOnly("Location_01_02.loc")->GetChanged());
    Player->Unload();
    NewWorld();
    Data->Initialize();
    Play();
    EXPECT_EQ(GameObjectCollector->GetByID("Vase")->GetTakingCount(), 1);
    Data->GetCurrentPlayer()->Unload();
}

TEST_F(PlayerTest, ASecondCopyCannotLoadAProfileInPlay) {
    Data->Initialize();
    TPlayer* Player = Data->GetCurrentPlayer();
    Player->Load();
    // A second player is made from the same file while the first has it loaded.
    TGPtr<TPlayer> Twin(TPlayer::CreateFromProfile(nullptr, Player->GetProfileFileName(), Store));
    // Loading the twin and deleting the loaded profile both throw until the first player unloads.
    EXPECT_THROW(Twin->Load(), Exception);
    EXPECT_THROW(Player->DeleteProfileFile(), Exception);
    Player->Unload();
    EXPECT_NO_THROW(Twin->Load());
    Twin->Unload();
}

TEST_F(PlayerTest, ADamagedProfileComesBackFromItsBackupAndAnUnreadableOneIsLeftOut) {
    PutProfile("Profile01.plr", "Ann", 1, 1);
    PutProfile("Profile01.plr", "Ann", 1, 2); // the first save is now the backup
    // The current file becomes garbage, so only the backup holds a readable Ann. Profile02 has no
    // backup and is left out, and the leftover .tmp is removed.
    Files.WriteFileDurably(Path("Profile01.plr"), "garbage");
    Files.WriteFileDurably(Path("Profile02.plr"), "garbage");
    Files.WriteFileDurably(Path("Profile03.plr.tmp"), "half a save");
    Data->Initialize();
    ASSERT_EQ(Data->GetCount(), 1);
    EXPECT_EQ(Data->GetPlayer(0)->GetName(), "Ann");
    EXPECT_FALSE(Files.Exists(Path("Profile03.plr.tmp")));
    // Two problems are shown, and GetRecoveryMessages returns the same list.
    EXPECT_EQ(Services.Problems.size(), 2u);
    EXPECT_EQ(Data->GetRecoveryMessages(), Services.Problems);
}

TEST_F(PlayerTest, LocationsAreFoundByURLAndRefuseMissingOnes) {
    Data->Initialize();
    TPlayer* Player = Data->GetCurrentPlayer();
    Player->Load();
    TBaseLocation* Hall = Player->GetLocReadOnly("Location_01_02.loc"); // loaded on demand
    EXPECT_EQ(Player->LoadLocation("loc\\Location_01_02.loc"), Hall);
    // The read-only lookup leaves the location unmarked, while GetLoc marks it changed.
    EXPECT_FALSE(Hall->GetChanged());
    EXPECT_TRUE(Player->GetLoc("Location_01_02.loc")->GetChanged());
    EXPECT_THROW(Player->GetLocReadOnly("Location_09_09.loc"), Exception);
    EXPECT_THROW(Player->SwitchToLocation("Location_01_01.loc"), Exception) << "not loaded";
    Hall->Unload();
    // Once the location is unloaded, the read-only lookup throws.
    EXPECT_THROW(Player->GetLocReadOnly("Location_01_02.loc"), Exception);
    Services.Locations["Location_02_01.loc"] = Room("Key2");
    Services.Locations["Location_02_02.loc"] = Room("key2");
    Player->LoadLocation("loc\\Location_02_01.loc");
    // Key2 and key2 differ only in case, yet the second load throws, so identifiers clash
    // regardless of case.
    EXPECT_THROW(Player->LoadLocation("loc\\Location_02_02.loc"), Exception) << "an identifier taken twice";
    Player->Unload();
}

TEST_F(PlayerTest, LocationsReachTheCurrentProfileWithoutAGameScreen) {
    // The first location names a resource to unload, and the second names the first location to
    // unload.
    Services.Locations["Location_01_01.loc"] =
        R"(<Location><UnloadResource Value="Music\Old.ogg"/><Object ID="Key" Left="0" Top="0" Width="1" Height="1"/></Location>)";
    Services.Locations["Location_01_02.loc"] =
        R"(<Location><UnloadLocation Value="Location_01_01.loc"/><Object ID="Vase" Left="0" Top="0" Width="1" Height="1"/></Location>)";
    Data->Initialize();
    TPlayer* Player = Play();
    TBaseLocation* Hall = Player->GetLocReadOnly("Location_01_02.loc");
    // Activation and deactivation log to the current profile's statistics under the URL without
    // .loc, with no game screen. Leaving the hall unloads Location_01_01, and
    // TakeResourcesToUnload then returns the resource its document named.
    Hall->Activate();
    ASSERT_FALSE(Player->GetStatistics()->GetLog().empty());
    EXPECT_NE(Player->GetStatistics()->GetLog().back().find("Location_01_02: ACTIVATE"), std::string::npos);
    Hall->Deactivate();
    EXPECT_NE(Player->GetStatistics()->GetLog().back().find("Location_01_02: DEACTIVATE"), std::string::npos);
    EXPECT_THROW(Player->GetLocReadOnly("Location_01_01.loc"), Exception) << "unloaded on leaving the hall";
    EXPECT_EQ(Data->TakeResourcesToUnload(), std::vector<std::string>{"Music\\Old.ogg"});
    Player->Unload();
}

} // namespace
