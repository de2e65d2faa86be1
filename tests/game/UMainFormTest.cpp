// The main window: its message filter, the close handshake and the engine's start-up, with the
// whole way from a close request to the end of the message loop.
#include "UMainForm.h"

#include "AppTestSupport.h"
#include "UApp.h"
#include "UGAudioDevice.h"
#include "UGInstanceLock.h"
#include "UGVirtualKeys.h"
#include "UGameInstance.h"
#include "UMainMenuScreen.h"

#include <gtest/gtest.h>

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppIsClosing = false;
        AppCanUnclose = true;
        // The first window: a splash without logos.
        Env.Root.Put("data/Resources/win/SplashScreen.win",
                     "<Widget Name=\"SplashScreen\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" "
                     "Width=\"800\" Height=\"600\"/>");
        // The splash (no logos here) gives way to the main menu, whose quit button is at
        // (100, 100), over its loading screens.
        auto Button = [](const char* Name, int Left, int Top) {
            return std::string("<Widget Name=\"") + Name + "\" ClassName=\"TGButton\" Left=\"" +
                   std::to_string(Left) + "\" Top=\"" + std::to_string(Top) +
                   "\" Width=\"200\" Height=\"50\"/>";
        };
        Env.Root.Put(
            "data/Resources/win/MainMenuScreen.win",
            "<Widget Name=\"MainMenuScreen\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" "
            "Height=\"600\"><Widget Name=\"UI\" ClassName=\"TGWidget\" Left=\"0\" Top=\"0\" Width=\"800\" "
            "Height=\"600\"><Widget Name=\"GraveStone\" ClassName=\"TGWidget\" Left=\"400\" Top=\"0\" "
            "Width=\"300\" Height=\"300\">" +
                Button("PlayButton", 0, 0) +
                "<Widget Name=\"Welcome\" ClassName=\"TGLabel\" Left=\"0\" Top=\"60\" Width=\"200\" "
                "Height=\"20\"/></Widget>" +
                Button("BtnOptions", 400, 300) + Button("BtnHelp", 400, 360) +
                Button("SelectProfileButton", 400, 420) + Button("QuitButton", 100, 100) + "</Widget>" +
                Button("PlayChallengeButton", 400, 480) + "</Widget>");
        for (const char* Name : {"Blank", "General"})
            Env.Root.Put(std::string("data/Resources/win/LoadingScreen/") + Name + ".win",
                         std::string("<Widget Name=\"") + Name +
                             "\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" Height=\"600\"/>");
    }
    void TearDown() override {
        AppIsClosing = false;
        AppCanUnclose = true;
        TApp::SetFrameLimit(0);
    }
    TAppEnvironment Env;
};

TEST_F(MainFormTest, AltCombinationsOtherThanEnterAndF4AreSwallowed) {
    TMainForm Form(Env.Host, {});
    struct Case {
        TGHostEventKind Kind;
        std::uint8_t Key;
        bool AltHeld;
        bool Swallowed;
    };
    const Case Cases[] = {
        {heKeyDown, VK_MENU, false, false}, // Alt itself arrives as an ordinary key
        {heKeyDown, VK_RETURN, true, false}, {heKeyDown, VK_F4, true, false}, {heKeyDown, 'X', true, true},
        {heKeyDown, VK_TAB, true, true},     {heKeyDown, 'X', false, false},  {heKeyUp, 'X', true, false},
    };
    for (const Case& C : Cases) {
        TGHostEvent Event;
        Event.Kind = C.Kind;
        Event.Key = C.Key;
        Event.AltHeld = C.AltHeld;
        EXPECT_EQ(Form.WndProc(Event), C.Swallowed) << int(C.Key) << " Alt " << C.AltHeld;
    }
}

TEST_F(MainFormTest, TheExitHandlingRunsOnceAfterACloseRequest) {
    TMainForm Form(Env.Host, {});
    EXPECT_FALSE(HandleAppClosing());
    EXPECT_FALSE(Form.FormCloseQuery()); // never closes the window itself
    EXPECT_TRUE(AppIsClosing);
    EXPECT_TRUE(HandleAppClosing());
    EXPECT_FALSE(AppCanUnclose);
    EXPECT_FALSE(HandleAppClosing());
}

TEST_F(MainFormTest, StartUpThenACloseRequestEndsTheProgramCleanly) {
    TMainForm Form(Env.Host, {"-nosound"});
    Form.FormCreate();
    ASSERT_FALSE(Form.GetStartupFailed())
        << (Env.Host.GetMessages().empty() ? "" : Env.Host.GetMessages()[0].Text);
    ASSERT_NE(App, nullptr);
    EXPECT_STREQ(App->ClassName(), "TApp");
    EXPECT_TRUE(App->GetParameters().NoSound);
    EXPECT_EQ(App->GetParameters().StartupLog, nullptr); // gone with the start-up
    EXPECT_EQ(Form.GetCaption(), "Test");
    EXPECT_EQ(Env.Host.GetTitle(), "Test");
    EXPECT_FALSE(Env.Host.GetCursorVisible());
    EXPECT_FALSE(App->GetShowDebugInfo());
    EXPECT_EQ(App->GetWindowCount(), 1);
    for (const char* Folder : {"Data", "Cache", "Temp"})
        EXPECT_TRUE(std::filesystem::is_directory(Env.AppDataFolder() + "/" + Folder)) << Folder;

    Env.Host.Show();
    Env.Host.PushEvent(heClose);
    Env.Pump->Run(); // ends by itself: close request, exit handling, bottom window hidden
    EXPECT_TRUE(AppIsClosing);
    EXPECT_FALSE(AppCanUnclose);
    EXPECT_FALSE(App->GetWindow(0)->GetVisible());
    EXPECT_TRUE(Env.Host.GetMessages().empty());
}

TEST_F(MainFormTest, TheQuitButtonEndsTheProgramThroughTheCloseHandshake) {
    // The intro is off, so the menu's loading screen loads only the menu.
    Env.Root.Put("configs/NoIntro.cnf", "");
    struct TWorkingFolder {
        std::filesystem::path Previous = std::filesystem::current_path();
        explicit TWorkingFolder(const std::string& Folder) { std::filesystem::current_path(Folder); }
        ~TWorkingFolder() { std::filesystem::current_path(Previous); }
    } Folder(Env.Root.Path());
    TMainForm Form(Env.Host, {"-nosound"});
    Form.FormCreate();
    ASSERT_FALSE(Form.GetStartupFailed());
    Env.Host.Show();
    // The menu runs in the loading screen's modal loop: the click goes in from the frames, once
    // the menu has been on top for a few of them (a window takes clicks once it has been shown).
    // The frame limit only keeps a broken menu from hanging the test.
    TApp::SetFrameLimit(2000);
    int MenuFrames = 0;
    Env.Pump->OnIdle = [&, Frame = Env.Pump->OnIdle](bool& Done) {
        Frame(Done);
        if (!App->GetTopWindow() || !dynamic_cast<TMainMenuScreen*>(App->GetTopWindow()->GetWindowObject()))
            return;
        if (++MenuFrames != 3) return;
        Env.Host.PushMouseMove({150, 120});
        for (TGHostEventKind Kind : {heMouseDown, heMouseUp}) {
            TGHostEvent Event;
            Event.Kind = Kind;
            Event.Button = mbLeft;
            Event.Pos = {150, 120};
            Env.Host.PushEvent(Event);
        }
    };
    Env.Pump->Run(); // ends by itself once the click has hidden every window
    EXPECT_GE(MenuFrames, 3);
    EXPECT_LT(App->GetDrawnFrames(), 2000);
    EXPECT_TRUE(AppIsClosing);
    EXPECT_FALSE(AppCanUnclose);
    EXPECT_FALSE(App->GetWindow(0)->GetVisible());
    EXPECT_TRUE(Env.Host.GetMessages().empty());
}

TEST_F(MainFormTest, TheFrameLimitEndsTheProgram) {
    TApp::SetFrameLimit(5);
    TMainForm Form(Env.Host, {});
    Form.FormCreate();
    Env.Host.Show();
    Env.Pump->Run();
    EXPECT_EQ(App->GetDrawnFrames(), 5);
}

TEST_F(MainFormTest, SwitchFilesSilenceMusicAndSound) {
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Env.Root.Path());
    Env.Root.Put("configs/nomusic.cnf", "");
    TMainForm Form(Env.Host, {});
    Form.FormCreate();
    std::filesystem::current_path(Previous);
    ASSERT_FALSE(Form.GetStartupFailed());
    const auto* Audio = dynamic_cast<TGAudioDevice*>(App->GetAudioSink());
    ASSERT_NE(Audio, nullptr);
    EXPECT_EQ(Audio->GetMusicVolume(), 0);
    EXPECT_EQ(Audio->GetSoundVolume(), 100);
}

TEST(MainFormStartTest, AFailedStartShowsItsMessageAndEndsTheLoop) {
    struct Case {
        std::string File;                      // a file of the data folder to damage
        std::string Content;                   // empty: remove it
        std::string Message;                   // "<data>" stands for the data folder
        std::string Caption = "Hidden Object"; // the form's caption is set once the engine runs
    };
    const Case Cases[] = {
        {"Resources/cfg/Misc.cfg", "", "Resource \"Misc.cfg\" not found"},
        {"Resources/win/SplashScreen.win", "", "Resource \"SplashScreen.win\" not found", "Test"},
        {"VersionInfo.xml", "", "File <data>/VersionInfo.xml not found"},
        {"VersionInfo.xml", "<VersionInfo CompanyName=\"C\" ProductName=\"P\"/>",
         "Attribute \"ProductVersion\" not found"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Message);
        TAppEnvironment Local;
        std::filesystem::remove(Local.Data + "/" + C.File);
        if (!C.Content.empty()) Local.Root.Put("data/" + C.File, C.Content);
        {
            TMainForm Form(Local.Host, {});
            Form.FormCreate();
            EXPECT_TRUE(Form.GetStartupFailed());
            EXPECT_TRUE(Local.Pump->GetTerminated());
            ASSERT_EQ(Local.Host.GetMessages().size(), 1u);
            EXPECT_EQ(Local.Host.GetMessages()[0].Kind, mkError);
            EXPECT_EQ(Local.Host.GetMessages()[0].Caption, C.Caption);
            std::string Expected = C.Message;
            if (const std::size_t At = Expected.find("<data>"); At != std::string::npos)
                Expected.replace(At, 6, Local.Data);
            const std::string Text = Local.Host.GetMessages()[0].Text;
            EXPECT_NE(Text.find(Expected), std::string::npos) << Text;
        }
        EXPECT_EQ(App, nullptr);
        EXPECT_EQ(AppFramework, nullptr);
    }
}

TEST_F(MainFormTest, ASecondCopyIsTurnedAwayAndTheFirstKeepsItsGuard) {
    TGInstanceLock Other; // another copy of the game on the same data folder
    ASSERT_EQ(Other.Acquire(TGAppInfo().GetAppDataFolder() + "/" + InstanceLockName), lrAcquired);
    EXPECT_FALSE(EnterGame(Env.Host));
    ASSERT_EQ(Env.Host.GetMessages().size(), 1u);
    EXPECT_EQ(Env.Host.GetMessages()[0].Text, "One instance of application is already running");
    EXPECT_EQ(Env.Host.GetMessages()[0].Kind, mkWarning);
    EXPECT_TRUE(Other.IsHeld());
    Other.Release();
    EXPECT_TRUE(EnterGame(Env.Host));
    TGInstanceLock Third;
    EXPECT_EQ(Third.Acquire(TGAppInfo().GetAppDataFolder() + "/" + InstanceLockName), lrHeldElsewhere);
    LeaveGame();
    EXPECT_EQ(Third.Acquire(TGAppInfo().GetAppDataFolder() + "/" + InstanceLockName), lrAcquired);
}

TEST_F(MainFormTest, WithoutAVersionFileTheGuardIsLeftToTheStartUp) {
    std::filesystem::remove(Env.Data + "/VersionInfo.xml");
    EXPECT_TRUE(EnterGame(Env.Host));
    EXPECT_TRUE(Env.Host.GetMessages().empty());
    LeaveGame();
}

} // namespace
