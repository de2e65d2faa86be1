// The main menu over a headless application with the offline mixer and real profiles: what each
// button starts, the welcome line, the help button only with a help screen, the title music that
// waits for an active application and comes back when it stops, and the intro start of a profile
// that has not seen it, which stays off until the game has an intro screen.
#include "UMainMenuScreen.h"

#include "AppTestSupport.h"
#include "OfflineSoundGame.h"
#include "UApp.h"
#include "UBriefPlayerInfo.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGButton.h"
#include "UGLabel.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"
#include "UGText.h"
#include "UGameData.h"
#include "UMainForm.h"
#include "UPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every widget gets the same place and size, 0, 0, 100 by 20, so the layout plays no part in these
// tests; Inner is put between the opening and closing tags, which is how children are nested.
std::string Widget(const std::string& Name, const char* Class, const std::string& Inner = "") {
    return "<Widget Name=\"" + Name + "\" ClassName=\"" + Class +
           "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\">" + Inner + "</Widget>";
}

// Without names one widget to leave out: it becomes an empty string, and its children go with it.
// For example, "GraveStone" also drops PlayButton and Welcome. The empty default matches no name,
// so the full tree is built.
std::string MenuTemplate(const std::string& Without = "") {
    auto W = [&](const std::string& Name, const char* Class, const std::string& Inner = "") {
        return Name == Without ? std::string() : Widget(Name, Class, Inner);
    };
    return "<Widget Name=\"MainMenuScreen\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" "
           "Height=\"600\">" +
           W("UI", "TGWidget",
             W("GraveStone", "TGWidget", W("PlayButton", "TGButton") + W("Welcome", "TGLabel")) +
                 W("BtnOptions", "TGButton") + W("BtnHelp", "TGButton") +
                 W("SelectProfileButton", "TGButton") + W("QuitButton", "TGButton")) +
           W("PlayChallengeButton", "TGButton") + "</Widget>";
}

class MainMenuScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppIsClosing = false;
        AppCanUnclose = true;
        Env.Root.Put("data/Resources/win/MainMenuScreen.win", MenuTemplate());
        // The welcome key's English text is what the welcome test expects, with %s filled by the
        // profile's name.
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\nWelcome, %s!;Good evening, %s.\n");
        // The title track is only 0.3 s long, shorter than the second of mixing in the title music
        // test, which is how that test makes it loop.
        Env.Root.Put("data/Resources/sfx/Music/TitleTrack.ogg", mixertest::SineWav(220, 0.3));
        A.reset(new TOfflineSoundGame(Env.Params()));
        A->Initialize();
        // The application is active before any menu is made; the title music test deactivates it
        // to show that the music waits.
        A->AppActivate();
        // The frames that the handlers wait through (a hiding widget's effect) are drawn here.
        Env.Pump->OnIdle = [this](bool& Done) {
            // Each idle pass advances the tick by 10 and draws one frame. Done stays false, so
            // these frames never end the pump on their own.
            Tick += 10;
            bool Success = false;
            A->Draw(Success, Tick);
            Done = false;
        };
        // GameData is the global through which the menu and the tests reach the profiles; after
        // Initialize there is a current profile whose name the welcome test expects to be Player.
        GameData = new TGameData(A.get());
        GameData->Initialize();
    }
    void TearDown() override {
        // The menu goes first, while the application it was built over still runs; Finalize comes
        // last.
        Menu.reset();
        Env.Pump->OnIdle = nullptr;
        // Tests set these globals; clearing them makes the next test start with no intro and no
        // help screen.
        IntroAvailable = nullptr;
        ShowHelpScreen = nullptr;
        GameData = nullptr;
        if (A) A->Finalize();
        // The quit test sets the closing flags, so they go back to their starting values here.
        AppIsClosing = false;
        AppCanUnclose = true;
    }
    // The menu, with the games it starts, the options and the profile window written to Log. It
    // is the application's bottom window (shown at once, as the game's first window is), so that
    // the frames its button handlers wait through update it.
    void MakeMenu() {
        // The old menu is released before the new one is made, so calling MakeMenu twice (as the
        // help test does) never leaves two menus at once.
        Menu.reset();
        Menu.reset(new TMainMenuScreen());
        // The flags are logged as a number, and " loaded" is added when ShowWithoutLoading is set.
        // For example, the play button logs "play 0".
        Menu->PlayGame = [this](TGameFlags Flags, bool ShowWithoutLoading) {
            Log.push_back("play " + std::to_string(Flags) + (ShowWithoutLoading ? " loaded" : ""));
        };
        Menu->ShowOptions = [this] { Log.push_back("options"); };
        // The result is NewProfile, which tests set to true to act as if the profile window made a
        // new profile.
        Menu->SelectProfile = [this] {
            Log.push_back("profiles");
            return NewProfile;
        };
        Menu->ShowModal();
        Menu->UpdateTree(0.01f);
    }
    // This is true only while the current music is the title track and its state exists and is not
    // stopped, so a stopped title track counts as not playing.
    static bool TitlePlays() {
        return AD->GetCurrentMusic() && AD->GetCurrentMusic()->GetURL() == "Music\\TitleTrack.ogg" &&
               AD->GetCurrentMusicState() && !AD->GetCurrentMusicState()->GetIsStopped();
    }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    TGPtr<TMainMenuScreen> Menu;
    std::vector<std::string> Log;
    bool NewProfile = false;
    std::int64_t Tick = 0;
};

TEST_F(MainMenuScreenTest, EachButtonStartsItsAction) {
    struct Case {
        const char* Button;
        std::string Logged;
    };
    // Button paths name the nested widgets with backslashes; the challenge button's entry is the
    // number of its challenge flag.
    const Case Cases[] = {
        {"UI\\GraveStone\\PlayButton", "play 0"},
        {"PlayChallengeButton", "play " + std::to_string(GameFlag(gfChallengeMode))},
        {"UI\\BtnOptions", "options"},
        {"UI\\SelectProfileButton", "profiles"},
    };
    MakeMenu();
    for (const Case& C : Cases) {
        // The log is cleared for each case, so each click must add exactly one entry.
        Log.clear();
        Menu->GetButton(C.Button)->Click();
        EXPECT_EQ(Log, std::vector<std::string>{C.Logged}) << C.Button;
    }
}

TEST_F(MainMenuScreenTest, QuitRunsTheExitHandlingOnce) {
    MakeMenu();
    // Quit starts neither a game nor any other window; it runs the exit handling, which sets
    // AppIsClosing and clears AppCanUnclose.
    Menu->GetButton("UI\\QuitButton")->Click();
    EXPECT_TRUE(AppIsClosing);
    EXPECT_FALSE(AppCanUnclose);
    EXPECT_TRUE(Log.empty());
}

TEST_F(MainMenuScreenTest, TheHelpButtonShowsOnlyWithAHelpScreen) {
    MakeMenu();
    // With ShowHelpScreen null the help button is hidden; once it is set and the menu is made
    // again, the button shows and its click reaches the handler.
    EXPECT_FALSE(Menu->GetButton("UI\\BtnHelp")->GetVisible());
    ShowHelpScreen = [this] { Log.push_back("help"); };
    MakeMenu();
    ASSERT_TRUE(Menu->GetButton("UI\\BtnHelp")->GetVisible());
    Menu->GetButton("UI\\BtnHelp")->Click();
    EXPECT_EQ(Log, std::vector<std::string>{"help"});
}

TEST_F(MainMenuScreenTest, PlayGoesToThePendingLocationWithTheMenuHidden) {
    MakeMenu();
    CurrentPlayer->GetBriefInfo()->PendingLocationURL = "Hallway.loc";
    bool UIShownDuringPlay = true;
    // PlayGame is replaced so that it records the player's location and whether the UI was visible
    // at the moment the game starts. After the click, the UI is back and the title music plays.
    Menu->PlayGame = [&](TGameFlags, bool) {
        Log.push_back(CurrentPlayer->GetLocationURL());
        UIShownDuringPlay = Menu->GetWidget("UI")->GetVisible();
    };
    Menu->GetButton("UI\\GraveStone\\PlayButton")->Click();
    EXPECT_EQ(Log, std::vector<std::string>{"Hallway.loc"});
    EXPECT_FALSE(UIShownDuringPlay);
    EXPECT_TRUE(Menu->GetWidget("UI")->GetVisible());
    EXPECT_TRUE(TitlePlays());
}

TEST_F(MainMenuScreenTest, TheWelcomeLineGreetsTheCurrentProfile) {
    MakeMenu();
    TGLabel* Welcome = Menu->GetLabel("UI\\GraveStone\\Welcome");
    Menu->Update(0.01f);
    EXPECT_TRUE(Welcome->GetVisible());
    EXPECT_EQ(Welcome->GetData(), "Good evening, Player.");
    // The name "Wren<b>" is greeted as "Wrenb": the angle brackets do not reach the welcome line.
    GameData->CreateNewPlayer("Wren<b>");
    GameData->SelectPlayer(GameData->GetCount() - 1);
    Menu->Update(0.01f);
    EXPECT_EQ(Welcome->GetData(), "Good evening, Wrenb.");
}

TEST_F(MainMenuScreenTest, TheTitleMusicWaitsWhileInactiveAndComesBackWhenStopped) {
    // Deactivated before the menu exists, the first update starts no music and leaves
    // NeedPlayTitleMusic set; the first update after activation plays the track and clears it.
    A->AppDeactivate();
    MakeMenu();
    Menu->Update(0.01f);
    EXPECT_EQ(AD->GetCurrentMusic(), nullptr);
    EXPECT_TRUE(Menu->GetNeedPlayTitleMusic());
    A->AppActivate();
    Menu->Update(0.01f);
    EXPECT_TRUE(TitlePlays());
    EXPECT_FALSE(Menu->GetNeedPlayTitleMusic());
    // The track is shorter than the time mixed: it loops.
    static_cast<TGMixerOffline&>(AD->GetMixer()).Render(MixerRate);
    // OnTimer lets the device see the mixed second, which has run past the track's end.
    AD->OnTimer();
    EXPECT_TRUE(TitlePlays());
    // Stopping the state directly makes the title look stopped; the next update starts it again.
    AD->GetCurrentMusicState()->Stop();
    ASSERT_FALSE(TitlePlays());
    Menu->Update(0.01f);
    EXPECT_TRUE(TitlePlays());
}

TEST_F(MainMenuScreenTest, TheIntroStartsOnlyWhenTheGameHasOneAndItIsDue) {
    struct Case {
        bool Available;
        bool NoIntro;
        bool IntroOver;
        std::vector<std::string> Played;
    };
    // The start-up intro is played with the show-intro flag and ShowWithoutLoading set, so it is
    // logged as "play <flag> loaded".
    const std::string Intro = "play " + std::to_string(GameFlag(gfShowIntro)) + " loaded";
    // The intro plays only in the second case: an intro is available, there is no NoIntro switch
    // file, and the profile has not seen it. Each other case fails exactly one of these
    // conditions.
    const Case Cases[] = {
        {false, false, false, {}},
        {true, false, false, {Intro}},
        {true, true, false, {}},
        {true, false, true, {}},
    };
    const std::filesystem::path Previous = std::filesystem::current_path();
    // The switch file is looked up under configs in the working folder, so the root becomes the
    // working folder for the loop and is restored after it.
    std::filesystem::current_path(Env.Root.Path());
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Available) + std::to_string(C.NoIntro) + std::to_string(C.IntroOver));
        // The file is removed for every case, so only the NoIntro case sees it.
        std::filesystem::remove(Env.Root.Path() + "/configs/NoIntro.cnf");
        if (C.NoIntro) Env.Root.Put("configs/NoIntro.cnf", "");
        IntroAvailable = C.Available ? std::function<bool()>([] { return true; }) : nullptr;
        CurrentPlayer->SetDefaultProfile(false);
        CurrentPlayer->GetBriefInfo()->IsIntroOver = C.IntroOver;
        Log.clear();
        MakeMenu();
        // Two updates pass before the log is checked; the intro, when due, has been played by
        // then.
        Menu->Update(0.01f);
        Menu->Update(0.01f);
        EXPECT_EQ(Log, C.Played);
    }
    std::filesystem::current_path(Previous);
}

TEST_F(MainMenuScreenTest, ANewProfileSeesTheIntroOnceTheMenuHasFadedOut) {
    IntroAvailable = [] { return true; };
    CurrentPlayer->GetBriefInfo()->IsIntroOver = true;
    CurrentPlayer->SetDefaultProfile(false);
    NewProfile = true;
    MakeMenu();
    // Sixty updates of 50 ms, 3 s in all, pass before the click.
    for (int I = 0; I < 60; ++I)
        Menu->Update(0.05f);
    Log.clear();
    Menu->GetButton("UI\\SelectProfileButton")->Click();
    EXPECT_TRUE(Menu->GetShowIntro());
    EXPECT_EQ(Menu->GetFadeState(), fwsFadeOut);
    // The loop stops as soon as both entries are logged, at most after 60 more updates. The intro
    // is played without " loaded", unlike at start-up, and the menu then fades back in.
    for (int I = 0; I < 60 && Log.size() < 2; ++I)
        Menu->Update(0.05f);
    EXPECT_EQ(Log, (std::vector<std::string>{"profiles", "play " + std::to_string(GameFlag(gfShowIntro))}));
    EXPECT_EQ(Menu->GetFadeState(), fwsFadeIn);
}

// With IntroAvailable null, a new profile only logs "profiles", even after 1.5 s of updates.
TEST_F(MainMenuScreenTest, WithoutAnIntroANewProfileStaysInTheMenu) {
    NewProfile = true;
    MakeMenu();
    Menu->Update(0.01f);
    Menu->GetButton("UI\\SelectProfileButton")->Click();
    for (int I = 0; I < 30; ++I)
        Menu->Update(0.05f);
    EXPECT_EQ(Log, std::vector<std::string>{"profiles"});
    EXPECT_FALSE(Menu->GetShowIntro());
}

TEST_F(MainMenuScreenTest, ATemplateWithoutAButtonIsRefusedByName) {
    // The template is written first, and the application is then made again with GameData cleared
    // before Finalize, so that the new menu is built from the template without QuitButton.
    Env.Root.Put("data/Resources/win/MainMenuScreen.win", MenuTemplate("QuitButton"));
    GameData = nullptr;
    A->Finalize();
    A.reset();
    A.reset(new TOfflineSoundGame(Env.Params()));
    A->Initialize();
    try {
        // Making the menu must throw, and the error's text must name the missing button.
        TGPtr<TMainMenuScreen> Broken(new TMainMenuScreen());
        FAIL() << "no error";
    } catch (const std::exception& E) {
        EXPECT_NE(std::string(E.what()).find("QuitButton"), std::string::npos) << E.what();
    }
}

} // namespace
