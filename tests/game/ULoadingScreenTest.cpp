// The loading screens over a small game of two locations: progress counts the entries done, a
// location switch waits for its terminator, the queue for the game screen holds its entries in
// order, resource lists round-trip, and the game screen is shown, freed and reused as play needs;
// the threaded test loads the game screen behind the loading screen on real loader threads.
#include "ULoadingScreen.h"

#include "AppTestSupport.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UFileConfigManager.h"
#include "UGAudioDevice.h"
#include "UGError.h"
#include "UGProgressBar.h"
#include "UGameData.h"
#include "UPlayer.h"
#include "UResourceLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const GameScreenXML =
    R"(<Widget Name="GameScreen" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="GameInterface" ClassName="TGWidget" Left="0" Top="500" Width="800" Height="100"/>
</Widget>)";

const char* const BubbleXML =
    R"(<Widget Name="SpeechBubbleDialog" ClassName="TGWindow" Left="0" Top="0" Width="160" Height="48">
  <Widget Name="TextLabel" ClassName="TGLabel" Left="0" Top="0" Width="160" Height="48"/>
</Widget>)";

// The loading screens' templates: a bar from 0 to 100, and nothing.
const char* const GeneralXML =
    R"(<Widget Name="General" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="Progress" ClassName="TGProgressBar" Left="100" Top="500" Width="600" Height="20" Min="0" Max="100"/>
</Widget>)";
const char* const BlankXML =
    R"(<Widget Name="Blank" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600"/>)";

std::string Location(const std::string& ID, const std::string& Inner = "") {
    return "<Location Class=\"TLocation\" Name=\"" + ID + "\" ItemsPageCount=\"1\">" + Inner + "</Location>";
}

std::string ResList(const std::vector<std::string>& URLs) {
    std::string XML = "<Resources>";
    for (const auto& URL : URLs)
        XML += "<Res Value=\"" + URL + "\"/>";
    return XML + "</Resources>";
}

// Counts AfterLoad instead of hiding, so that single updates can be looked at.
class TProbeLoadingScreen : public TGeneralLoadingScreen {
public:
    using TGeneralLoadingScreen::TGeneralLoadingScreen;
    int Loads = 0;

protected:
    void AfterLoad() override { ++Loads; }
};

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Put("win/GameScreen.win", GameScreenXML);
        Put("win/SpeechBubbleDialog.win", BubbleXML);
        Put("win/LoadingScreen/General.win", GeneralXML);
        Put("win/LoadingScreen/Blank.win", BlankXML);
        Put("win/InGameMenuWindow.win", BlankXML);
        Put("cfg/Misc.cfg", std::string("<Misc Fullscreen=\"False\">") + PlayedGameScoreMode + "</Misc>");
        Put("cfg/FlyingAni.cfg", "<Flying/>");
        Put("loc/Location_01_01.loc", Location("Location_01_01"));
        // The second location needs a picture and the first location.
        Put("loc/Location_01_02.loc",
            Location("Location_01_02", "<RequiredResource Value=\"LoadingScreen\\Blank.win\"/>"));
    }
    void TearDown() override {
        if (Env.Pump) Env.Pump->OnIdle = nullptr;
        if (GameScreen) TGObject::Free(GameScreen);
        Bottom.reset();
        GameData = nullptr;
        if (A) A->Finalize();
        A.reset();
    }
    void Put(const std::string& Path, const std::string& XML) { Env.Root.Put("data/Resources/" + Path, XML); }

    // The application with its game data and a bottom window, so that the screens shown later
    // run their own frames; each frame also runs OnFrame.
    void Start(bool MultiThreaded = false) {
        TGAppParams Params = Env.Params();
        Params.MultiThreaded = MultiThreaded;
        A.reset(new TApp(Params));
        A->Initialize();
        // Queued entries wait while the game is in the background.
        A->AppActivate();
        GameData = new TGameData(A.get());
        GameData->Initialize();
        Bottom.reset(new TGWindow());
        Bottom->ShowModal();
        Env.Pump->OnIdle = [this](bool& Done) {
            Done = false;
            // A screen that never finishes fails the test instead of hanging it.
            if (++Frames > 20000) {
                ADD_FAILURE() << "the screens never finished";
                EventPump->Terminate();
                return;
            }
            Tick += 16;
            bool Success = false;
            A->Draw(Success, Tick);
            if (OnFrame) OnFrame();
        };
    }
    TResourceLoader& Loader() {
        return static_cast<TResourceLibrary*>(A->GetResourceLibrary())->GetResourceLoader();
    }
    // Hides the game screen once it shows, remembering it and the location it shows.
    void HideTheGameScreenOnceShown(TGameFlags AddFlags = 0) {
        OnFrame = [this, AddFlags] {
            if (!GameScreen || !GameScreen->GetVisible() || GameScreen->GetState() != wsDefault) return;
            Shown.push_back(GameScreen);
            ShownLocation = CurrentPlayer->GetLocationURL();
            ShownWithSecondLocation = CurrentPlayer->IsLocationLoaded("Location_01_02.loc");
            GameScreen->GameFlags |= AddFlags;
            GameScreen->Hide();
        };
    }
    void LoadProfileAt(const std::string& URL) {
        CurrentPlayer->Load();
        CurrentPlayer->LoadLocation("loc\\" + URL);
        CurrentPlayer->SwitchToLocation(URL);
    }

    TAppEnvironment Env;
    TGPtr<TApp> A;
    TGPtr<TGWindow> Bottom;
    std::function<void()> OnFrame;
    std::vector<TGameScreen*> Shown;
    std::string ShownLocation;
    bool ShownWithSecondLocation = false;
    std::int64_t Tick = 0;
    int Frames = 0;
};

TEST_F(LoadingScreenTest, ProgressCountsTheEntriesDoneAndAnEmptyQueueFinishesAtOnce) {
    Start();
    TResourceLoader& Queue = Loader();
    int Handled = 0;
    Queue.AddCustomHandler([&](const std::string& URL) { return URL == "@Task" && ++Handled > 0; });
    // Suspended, nothing is taken but what the test takes.
    Queue.GetThreads().SetState(true);
    for (int I = 0; I < 10; ++I)
        Queue.Add("@Task");
    TGPtr<TProbeLoadingScreen> Screen(new TProbeLoadingScreen(nullptr, ""));
    Screen->BeforeShow();
    for (int I = 0; I < 5; ++I)
        Queue.Next();
    Screen->Update(0.016f);
    EXPECT_FLOAT_EQ(Screen->GetProgress(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<TGProgressBar*>(Screen->FindWidget("Progress"))->GetPosition(), 50);
    EXPECT_EQ(Screen->Loads, 0);
    // Resumed without loader threads, the screen's own thread takes the rest.
    Queue.GetThreads().SetState(false);
    for (int Frame = 0; Frame < 100 && Screen->Loads == 0; ++Frame)
        Screen->Update(0.016f);
    EXPECT_EQ(Handled, 10);
    EXPECT_FLOAT_EQ(Screen->GetProgress(), 1);
    EXPECT_EQ(Screen->Loads, 1);

    TGPtr<TProbeLoadingScreen> Empty(new TProbeLoadingScreen(nullptr, "LoadingScreen\\Blank.win"));
    Empty->BeforeShow();
    Empty->Update(0.016f);
    EXPECT_EQ(Empty->GetProgress(), 0);
    EXPECT_EQ(Empty->Loads, 1);
}

TEST_F(LoadingScreenTest, AScreenThatFinishesWhileStillAppearingHidesOnceItStands) {
    // Its queue is empty at its first update, while its show effect still runs: a hide asked for
    // then is refused by the widget, so the screen must ask again once it stands.
    Put("win/LoadingScreen/Slow.win",
        R"(<Widget Name="Slow" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <ShowEffect><Animation OriginX="0" OriginY="0" Width="800" Height="600">
    <Channel ClassId="LiveWidget" Caption="Slow" Visible="True">
      <Alpha><Term T="0" Value="0"/><Term T="300" Value="1"/></Alpha>
    </Channel>
  </Animation></ShowEffect>
</Widget>)");
    Start();
    TGPtr<TGeneralLoadingScreen> Screen(new TGeneralLoadingScreen(nullptr, "LoadingScreen\\Slow.win"));
    Screen->ShowModal(); // returns once hidden; the fixture fails a screen that never finishes
    EXPECT_FALSE(Screen->GetVisible());
    EXPECT_LT(Frames, 200);
}

TEST_F(LoadingScreenTest, ALocationSwitchWaitsForTheSwitchAndTheTerminator) {
    Start();
    LoadProfileAt("Location_01_01.loc");
    TResourceLoader& Queue = Loader();
    CurrentPlayer->LoadLocation("loc\\Location_01_02.loc");
    EnqueueLocationResources("Location_01_02.loc");
    EXPECT_EQ(Queue.GetItems(),
              (std::vector<std::string>{"LoadingScreen\\Blank.win", "#Location_01_02.loc", "Terminator"}));
    Queue.GetThreads().SetState(true);
    TGPtr<TProbeLoadingScreen> Screen(new TProbeLoadingScreen(nullptr, "LoadingScreen\\Blank.win"));
    Screen->BeforeShow();
    Queue.Next();
    Queue.Next();
    Screen->Update(0.016f);
    // The switch entry went to the switch handler, not to the location handler after it.
    EXPECT_EQ(CurrentPlayer->GetLocationURL(), "Location_01_02.loc");
    EXPECT_EQ(Screen->Loads, 0) << "the terminator is still queued";
    Queue.Next();
    Screen->Update(0.016f);
    EXPECT_EQ(Screen->Loads, 1);
}

TEST_F(LoadingScreenTest, TheGameScreensQueueHoldsItsEntriesInOrder) {
    Put("cfg/GameScreenResources.cfg", ResList({"GameScreen.win", "SpeechBubbleDialog.win"}));
    Put("cfg/IntroScreenResources.cfg", ResList({"LoadingScreen\\Blank.win"}));
    Start();
    for (const bool Intro : {false, true}) {
        SCOPED_TRACE(Intro);
        Loader().Clear();
        Loader().ClearCustomHandlers();
        EnqueueGameScreenResources(Intro);
        // The preload lists come first: plain resources that need nothing queued before them.
        std::vector<std::string> Expected{"GameScreen.win", "SpeechBubbleDialog.win"};
        if (Intro) Expected.push_back("LoadingScreen\\Blank.win");
        Expected.insert(Expected.end(), {"Location_01_01.loc", "Location_01_02.loc", "@Location_01_01.loc",
                                         "@PlayerInventory"});
        if (Intro) Expected.push_back("@IntroScreen");
        Expected.insert(Expected.end(), {"@GameScreen", "InGameMenuWindow.win"});
        EXPECT_EQ(Loader().GetItems(), Expected);
        EXPECT_TRUE(CurrentPlayer->GetIsLoaded()) << "the profile loads on the calling thread";
    }
}

TEST_F(LoadingScreenTest, ResourceListsRoundTripAndAMissingOneIsEmpty) {
    Start();
    EXPECT_TRUE(LoadResListFromFile("cfg\\GameScreenResources.cfg").empty());
    const std::vector<std::string> List{"GameScreen.win", "Stuff\\A b.ani", "snd\\x&y.ogg"};
    SaveResListToFile("cfg\\GameScreenResources.cfg", List);
    EXPECT_EQ(LoadResListFromFile("cfg\\GameScreenResources.cfg"), List);
    SaveResListToFile("cfg\\GameScreenResources.cfg", {});
    EXPECT_TRUE(LoadResListFromFile("cfg\\GameScreenResources.cfg").empty());
}

TEST_F(LoadingScreenTest, ARunWithListResourcesRecordsWhatTheGameScreenLoads) {
    // The switch is a file of the current folder's "configs".
    const auto Previous = std::filesystem::current_path();
    std::filesystem::current_path(Env.Root.Path());
    std::filesystem::create_directories("configs");
    FCM->SetStrProp("ListResources", "");
    Start();
    LoadProfileAt("Location_01_01.loc");
    EXPECT_TRUE(LoadGameScreenHandler("@GameScreen"));
    EXPECT_NE(GameScreen, nullptr);
    std::filesystem::remove_all(Env.Root.Path() + "/configs");
    std::filesystem::current_path(Previous);
    const auto List = LoadResListFromFile("cfg\\GameScreenResources.cfg");
    EXPECT_NE(std::find(List.begin(), List.end(), "GameScreen.win"), List.end());
    EXPECT_NE(std::find(List.begin(), List.end(), "SpeechBubbleDialog.win"), List.end());
}

// A preload list made before the data changed names what is gone: play starts all the same,
// without a data error (which would end a --strict run).
TEST_F(LoadingScreenTest, LoadingScreenThreadsGoPastStaleEntriesOfThePreloadList) {
    Put("cfg/GameScreenResources.cfg",
        ResList({"Gone.win", "Objects\\Gone.png", "Sounds\\Gone.ogg", "GameScreen.win"}));
    std::vector<std::string> Errors;
    const TGDataErrorHook Previous =
        SetDataErrorHook([&](std::string_view Line) { Errors.emplace_back(Line); });
    Start(true);
    HideTheGameScreenOnceShown();
    LoadAndShowGameScreen(0, false);
    SetDataErrorHook(Previous);
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Loader().GetPending(), 0);
    // The small game screen lacks widgets (data errors of their own); none names a listed entry.
    ASSERT_FALSE(Errors.empty()) << "the hook saw the data errors";
    for (const auto& Line : Errors)
        EXPECT_EQ(Line.find("Gone"), std::string::npos) << Line;
}

TEST_F(LoadingScreenTest, AGameScreenThatFailsToShowIsFreedAndTheGlobalCleared) {
    Start();
    LoadProfileAt("Location_01_01.loc");
    new TGameScreen(nullptr);
    // Without the event pump a modal window cannot be shown.
    TGEventPump* Pump = EventPump;
    EventPump = nullptr;
    EXPECT_ANY_THROW(ShowAndFreeGameScreen());
    EventPump = Pump;
    EXPECT_EQ(GameScreen, nullptr);
}

TEST_F(LoadingScreenTest, AFinishedGameStartsANewProfileOfTheSameNameAndSettings) {
    Start();
    // The volumes the player has set, where they are in force.
    TBriefPlayerInfo* Brief = CurrentPlayer->GetBriefInfo();
    Brief->MusicVolume = 17;
    Brief->SoundVolume = 63;
    if (AD) {
        AD->SetMusicVolume(17);
        AD->SetSoundVolume(63);
    }
    const std::string Name = CurrentPlayer->GetName();
    LoadProfileAt("Location_01_01.loc");
    new TGameScreen(nullptr);
    HideTheGameScreenOnceShown(GameFlag(gfNewPlayerAfterGame));
    ShowAndFreeGameScreen();
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(GameScreen, nullptr);
    ASSERT_EQ(GameData->GetCount(), 1);
    ASSERT_NE(CurrentPlayer, nullptr);
    EXPECT_FALSE(CurrentPlayer->GetIsLoaded()) << "a fresh profile, not the finished game";
    EXPECT_EQ(CurrentPlayer, GameData->GetPlayer(0));
    EXPECT_EQ(CurrentPlayer->GetName(), Name);
    EXPECT_EQ(CurrentPlayer->GetBriefInfo()->MusicVolume, 17);
    EXPECT_EQ(CurrentPlayer->GetBriefInfo()->SoundVolume, 63);
    EXPECT_TRUE(CurrentPlayer->GetBriefInfo()->IsIntroOver);
}

TEST_F(LoadingScreenTest, TheGameScreenMadeWhileTheMenuLoadedIsTheOneShown) {
    Start();
    EnqueueGameScreenResources(true);
    // The main menu's loading screen works the queue through, "@GameScreen" included.
    while (Loader().GetCount() > 0)
        Loader().Next();
    TGameScreen* Made = GameScreen;
    ASSERT_NE(Made, nullptr);
    HideTheGameScreenOnceShown();
    LoadAndShowGameScreen(GameFlag(gfShowIntro), true);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], Made);
    EXPECT_EQ(GameScreen, nullptr);
    // Playing again (freeing the screen unloaded the profile) makes a new one, and frees it too.
    LoadAndShowGameScreen(0, false);
    EXPECT_EQ(Shown.size(), 2u);
    EXPECT_EQ(GameScreen, nullptr);
}

// The game screen, the profile and both locations load behind the loading screen on two loader
// threads, which hand the profile's and the screen's work to the main thread.
TEST_F(LoadingScreenTest, LoadingScreenThreadsLoadTheGameScreenBehindTheBar) {
    Put("cfg/GameScreenResources.cfg", ResList({"GameScreen.win", "SpeechBubbleDialog.win"}));
    Start(true);
    Loader().GetThreads().Add();
    ASSERT_EQ(Loader().GetThreads().GetCount(), 2);
    HideTheGameScreenOnceShown();
    std::vector<float> Progress;
    const auto Hide = OnFrame;
    OnFrame = [&] {
        if (auto* Screen = dynamic_cast<TGameScreenLoadingScreen*>(A->GetTopWindow()))
            Progress.push_back(Screen->GetProgress());
        Hide();
    };
    LoadAndShowGameScreen(GameFlag(gfChallengeMode), false);
    for (const auto& Message : Env.Host.GetMessages())
        ADD_FAILURE() << Message.Text;
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(ShownLocation, "Location_01_01.loc");
    EXPECT_EQ(GameScreen, nullptr);
    EXPECT_EQ(Loader().GetPending(), 0);
    EXPECT_TRUE(ShownWithSecondLocation);
    ASSERT_FALSE(Progress.empty());
    EXPECT_FLOAT_EQ(Progress.back(), 1);
    EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
}

// Recorded and replayed runs must reach play in the same frame whatever the machine's load: a
// screen that loads while updating finishes a queue in one update that takes the threads far
// longer than their share of a frame.
TEST_F(LoadingScreenTest, LoadingScreenThreadsFinishInOneUpdateWhenTheRunIsRecordedOrReplayed) {
    Start(true);
    TResourceLoader& Queue = Loader();
    ASSERT_GT(Queue.GetThreads().GetCount(), 0);
    std::atomic<int> Handled = 0;
    Queue.AddCustomHandler([&](const std::string& URL) {
        if (URL != "@Slow") return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        ++Handled;
        return true;
    });
    // 40 entries of 4 ms each are 160 ms of work: more than a frame even spread over the cores.
    const auto LoadOneUpdate = [&](bool WhileUpdating) {
        for (int I = 0; I < 40; ++I)
            Queue.Add("@Slow");
        TGPtr<TProbeLoadingScreen> Screen(new TProbeLoadingScreen(nullptr, ""));
        Screen->SetLoadsWhileUpdating(WhileUpdating);
        Screen->BeforeShow();
        Screen->Update(0.016f);
        const int Loads = Screen->Loads;
        const float Progress = Screen->GetProgress();
        // The rest is loaded before the next case.
        for (int Frame = 0; Frame < 1000 && Screen->Loads == 0; ++Frame)
            Screen->Update(0.016f);
        EXPECT_EQ(Screen->Loads, 1);
        return std::pair(Loads, Progress);
    };
    const auto [SharedLoads, SharedProgress] = LoadOneUpdate(false);
    EXPECT_EQ(SharedLoads, 0);
    EXPECT_LT(SharedProgress, 1);
    const auto [WhileUpdatingLoads, WhileUpdatingProgress] = LoadOneUpdate(true);
    EXPECT_EQ(WhileUpdatingLoads, 1);
    EXPECT_FLOAT_EQ(WhileUpdatingProgress, 1);
    EXPECT_EQ(Handled, 80);
    EXPECT_EQ(Queue.GetPending(), 0);
}


} // namespace
