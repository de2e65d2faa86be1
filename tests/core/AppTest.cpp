// The application object: frame time, keys, the window stack with its modal loop, drawing and
// updating, input routing, activation, the game data and the configuration seam.
#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGSFS.h"
#include "UGStream.h"
#include "UGVirtualKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Exposes what the tests look at and records the data mounted.
class TTestApp : public TGApp {
    TG_CLASS(TTestApp, TGApp)
    using TGApp::DebugInfoLines;
    using TGApp::PushWindow;
    using TGApp::TGApp;
    // Each mount is recorded as scope, kind and path, such as "common folder <data>/Resources", in
    // the order the application mounts them.
    std::vector<std::string> Mounted;

protected:
    // The shell's own tests count frames and presents on the null device.
    std::unique_ptr<IGFrameSink> CreateGraphicsDevice() override { return std::make_unique<TGNullFrameSink>(); }
    // Records the mount and then calls the base version, so the data is still mounted and GetCfg
    // can read from it.
    void MountDepository(const std::string& Path, bool IsArchive, bool Current) override {
        Mounted.push_back(std::string(Current ? "current " : "common ") +
                          (IsArchive ? "archive " : "folder ") + Path);
        inherited::MountDepository(Path, IsArchive, Current);
    }
};

class AppTest : public ::testing::Test {
protected:
    void Start(TGAppParams Params) {
        A.reset(new TTestApp(Params));
        A->Initialize();
    }
    void Start() { Start(Env.Params()); }
    // The cast relies on CreateGraphicsDevice above returning a TGNullFrameSink.
    TGNullFrameSink& Device() { return *static_cast<TGNullFrameSink*>(A->GetFrameSink()); }
    IGAudioSink& Audio() { return *A->GetAudioSink(); }
    // One frame at Tick; answers whether it was drawn.
    bool Frame(std::int64_t Tick) {
        bool Success = false;
        A->Draw(Success, Tick);
        return Success;
    }
    // Windows on the stack belong to the test; the application must not free them.
    void TearDown() override {
        // ForgetWindow is applied to the top window until the stack is empty, taking each off
        // without freeing it. Finalize would free them, which is why
        // FinalizeFreesTheStackedWindows uses heap windows instead.
        if (A)
            while (A->GetWindowCount() > 0)
                A->ForgetWindow(A->GetTopWindow());
    }

    TAppEnvironment Env;
    TGPtr<TTestApp> A;
    // Shared by every fake window of a test; each event is logged as name:event.
    std::vector<std::string> Log;
};

// The interval is the tick difference held between 1 ms and 50 ms, then multiplied by the speed
// factor. So 11 ms at index 4 gives 22 ms, 11 ms at -6 gives 0.55 ms, and 50 ms at 10 gives 0.5 s.
// The tick count is stored as given, even when it goes backwards.
TEST_F(AppTest, FrameTimeIsClampedAndScaled) {
    Start();
    struct Step {
        std::int64_t Tick;
        int Speed;
        float Interval;
    };
    const Step Steps[] = {
        {10, 0, 0.010f},     {210, 0, 0.050f}, // 200 ms later: at most 50 ms of game time
        {210, 0, 0.001f},                      // the same tick count: at least 1 ms
        {100, 0, 0.001f},                      // backwards counts as nothing, then 1 ms
        {111, 4, 0.022f},                      // speed index 4: x2
        {122, -6, 0.00055f}, {172, 10, 0.5f},  // 50 ms x10
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Tick);
        // The speed is set before each step, so it scales only that step's interval; steps with 0
        // run at normal speed.
        A->SetSpeedAdjustment(S.Speed);
        A->UpdateInterval(S.Tick);
        EXPECT_NEAR(A->GetInterval(), S.Interval, 1e-6);
        EXPECT_EQ(A->GetTickCount(), S.Tick);
    }
}

// With SoftUpdate the interval follows the smoothed rate rather than each raw difference. The
// rounded ticks are 11 or 12 ms apart, yet after 300 frames the interval stays within 0.3 ms of
// 1/90 s.
TEST_F(AppTest, SoftUpdateUsesTheSmoothedFrameRate) {
    TGAppParams Params = Env.Params();
    Params.SoftUpdate = true;
    Start(Params);
    // Ticks of a steady 90 frames per second: 11, 22, 33, 44, 56, ...
    for (int I = 1; I <= 300; ++I)
        A->UpdateInterval(std::int64_t(std::llround(I * 1000.0 / 90.0)));
    EXPECT_NEAR(A->GetInterval(), 1.0 / 90.0, 0.0003);
    EXPECT_NEAR(A->GetAverageFPS(), 90.0, 3.0);
}

// With Ctrl held, plus and minus step the speed once per press however many auto-repeated KeyDowns
// arrive, and stop at MaxSpeedAdjustment and MinSpeedAdjustment. Multiply resets the speed to 0,
// and divide toggles the overlay once per press.
TEST_F(AppTest, SpeedKeysCountPressesNotRepeatsAndStayInRange) {
    Start();
    TFakeWindow Top("Top", &Log);
    A->Show(&Top);
    const auto Press = [&](std::uint8_t Key, int Repeats = 1) {
        for (int I = 0; I < Repeats; ++I)
            A->KeyDown(Key);
        A->KeyUp(Key);
    };
    A->KeyDown(VK_CONTROL);
    Press(VK_ADD, 5); // held with auto-repeat: one step
    EXPECT_EQ(A->GetSpeedAdjustment(), 1);
    for (int I = 0; I < 20; ++I)
        Press(VK_ADD);
    EXPECT_EQ(A->GetSpeedAdjustment(), MaxSpeedAdjustment);
    for (int I = 0; I < 30; ++I)
        Press(VK_SUBTRACT);
    EXPECT_EQ(A->GetSpeedAdjustment(), MinSpeedAdjustment);
    Press(VK_MULTIPLY);
    EXPECT_EQ(A->GetSpeedAdjustment(), 0);
    const bool Overlay = A->GetShowDebugInfo();
    Press(VK_DIVIDE, 3);
    EXPECT_EQ(A->GetShowDebugInfo(), !Overlay);
    A->KeyUp(VK_CONTROL);
    // Ctrl is up again, so the same key goes to the top window and the speed stays at 0.
    Press(VK_ADD); // without Ctrl it is the window's key
    EXPECT_EQ(A->GetSpeedAdjustment(), 0);
    EXPECT_EQ(Log.back(), "Top:KeyUp " + std::to_string(VK_ADD));
    // GetKey follows the KeyUp calls, so Ctrl reads as released.
    EXPECT_TRUE(A->GetKey(VK_CONTROL) == false);
}

// Alt+Enter switches between windowed and full screen once per press. The four KeyDowns while
// Enter is held make one switch, and a second press switches back.
TEST_F(AppTest, AltEnterSwitchesDisplayModesOncePerPress) {
    Start();
    TFakeWindow Top("Top", &Log);
    A->Show(&Top);
    A->KeyDown(VK_MENU);
    for (int I = 0; I < 4; ++I)
        A->KeyDown(VK_RETURN); // held: auto-repeat
    EXPECT_EQ(Device().GetModeSwitches(), 1);
    EXPECT_TRUE(Device().IsFullScreen());
    A->KeyUp(VK_RETURN);
    A->KeyDown(VK_RETURN);
    EXPECT_EQ(Device().GetModeSwitches(), 2);
    EXPECT_FALSE(Device().IsFullScreen());
    A->KeyUp(VK_RETURN);
    A->KeyUp(VK_MENU);
    // Without Alt, Enter reaches the window as key code 13.
    A->KeyDown(VK_RETURN); // Enter alone is the window's
    EXPECT_EQ(Device().GetModeSwitches(), 2);
    EXPECT_EQ(Log.back(), "Top:KeyDown 13");

    A->SetAllowAltEnter(false);
    // Enter is released first so the next KeyDown is a new press rather than a repeat; the absence
    // of a switch then comes from SetAllowAltEnter.
    A->KeyUp(VK_RETURN);
    A->KeyDown(VK_MENU);
    A->KeyDown(VK_RETURN);
    EXPECT_EQ(Device().GetModeSwitches(), 2);
}

// Ctrl+F5 only asks for a screenshot. It is taken after the next drawn frame, once per press, so
// the frame at 20 takes none.
TEST_F(AppTest, CtrlF5TakesAScreenshotAfterTheNextDrawnFrame) {
    Start();
    TFakeWindow Bottom("Bottom", &Log);
    A->Show(&Bottom);
    A->KeyDown(VK_F5); // without Ctrl: nothing
    A->KeyUp(VK_F5);
    A->KeyDown(VK_CONTROL);
    A->KeyDown(VK_F5);
    EXPECT_EQ(Device().GetScreenshots(), 0);
    EXPECT_TRUE(Frame(10));
    EXPECT_EQ(Device().GetScreenshots(), 1);
    EXPECT_TRUE(Frame(20));
    EXPECT_EQ(Device().GetScreenshots(), 1);

    // The pictures go to Screenshots in the player's data folder, numbered on, never into the
    // folder the program was started from.
    const std::string Folder = Env.AppDataFolder() + "/Screenshots";
    EXPECT_EQ(A->GetScreenshotsFolder(), Folder);
    A->KeyUp(VK_F5);
    // A second press saves under the next number, so both files checked below must exist.
    A->KeyDown(VK_F5);
    EXPECT_TRUE(Frame(30));
    for (const char* Name : {"screenshot0000.jpg", "screenshot0001.jpg"}) {
        const std::string Shot = ReadFile(Folder + "/" + Name);
        EXPECT_EQ(Shot.substr(0, 3), "\xFF\xD8\xFF") << Name << ": a JPEG";
    }
    // A relative name is looked up in the working directory, where no screenshot may appear.
    EXPECT_FALSE(std::filesystem::exists("screenshot0000.jpg"));
}

TEST_F(AppTest, AScreenshotThatCannotBeWrittenDoesNotEndTheGame) {
    Start();
    TFakeWindow Bottom("Bottom", &Log);
    A->Show(&Bottom);
    // A file where the folder should be: the folder cannot be made.
    Env.Root.Put("home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/Screenshots", "in the way");
    A->KeyDown(VK_CONTROL);
    A->KeyDown(VK_F5);
    // The failed save is swallowed: the frame still reports success, no screenshot is counted, and
    // the following frame draws normally.
    EXPECT_TRUE(Frame(10));
    EXPECT_EQ(Device().GetScreenshots(), 0);
    EXPECT_TRUE(Frame(20));
}

TEST_F(AppTest, InputGoesToTheTopWindowAndNowhereWithoutOne) {
    Start();
    // Nothing on the stack: input is dropped, not handed to a missing window.
    A->KeyDown('A');
    A->KeyPress('a');
    A->KeyUp('A');
    A->MouseDown(mbLeft);
    A->MouseMove({5, 6});
    A->MouseUp(mbLeft);
    A->MouseWheelUp();
    A->DblClick();
    EXPECT_EQ(A->GetMousePos(), (TGPoint{5, 6}));

    TFakeWindow Bottom("Bottom", &Log), Top("Top", &Log);
    A->PushWindow(&Bottom);
    A->PushWindow(&Top);
    Log.clear();
    // Only the top window gets events; the button mask holds the right button between its down and
    // up.
    A->MouseDown(mbRight);
    EXPECT_EQ(A->GetButtons(), MouseButtonBit(mbRight));
    A->MouseUp(mbRight);
    EXPECT_EQ(A->GetButtons(), 0);
    // The character is passed on as an unsigned value, so the log shows 233.
    A->KeyPress('\xE9');
    A->MouseWheelDown();
    EXPECT_EQ(Log, (std::vector<std::string>{"Top:MouseDown 1", "Top:MouseUp 1", "Top:KeyPress 233",
                                             "Top:WheelDown"}));
}

TEST_F(AppTest, AnInactiveApplicationCanIgnoreTheMouse) {
    TGAppParams Params = Env.Params();
    // With this flag set and no AppActivate yet, moves and button presses are ignored until
    // activation.
    Params.LockMouseIfIncative = true;
    Start(Params);
    TFakeWindow Bottom("Bottom", &Log);
    A->Show(&Bottom);
    A->MouseMove({1, 2});
    A->MouseDown(mbLeft);
    EXPECT_EQ(A->GetButtons(), 0);
    EXPECT_EQ(A->GetMousePos(), (TGPoint{0, 0})); // frozen while inactive
    A->AppActivate();
    A->MouseMove({3, 4});
    A->MouseDown(mbLeft);
    EXPECT_EQ(A->GetButtons(), MouseButtonBit(mbLeft));
    EXPECT_EQ(A->GetMousePos(), (TGPoint{3, 4}));
}

TEST_F(AppTest, ActivationTellsTheWindowsBottomUpAndThePauseFollowsIt) {
    Start();
    TFakeWindow Bottom("Bottom", &Log), Top("Top", &Log);
    A->PushWindow(&Bottom);
    A->PushWindow(&Top);
    Log.clear();
    std::vector<std::string> Events;
    A->OnActivate = [&](TGObject*) { Events.push_back("activate"); };
    A->OnBeforeDeactivate = [&](TGObject*) {
        Events.push_back("before:" + std::to_string(A->GetAppActive()));
    };
    A->OnDeactivate = [&](TGObject*) {
        Events.push_back("deactivate:" + std::to_string(Audio().IsPaused()));
    };
    // Activation is reported once however often it is called. OnBeforeDeactivate still sees the
    // application active, OnDeactivate sees the sound already paused, and the windows are told
    // bottom-up both times.
    A->AppActivate();
    A->AppActivate(); // already active: nothing
    A->AppDeactivate();
    A->AppDeactivate();
    EXPECT_EQ(Events, (std::vector<std::string>{"activate", "before:1", "deactivate:1"}));
    EXPECT_EQ(Log, (std::vector<std::string>{"Bottom:AppActivate", "Top:AppActivate", "Bottom:AppDeactivate",
                                             "Top:AppDeactivate"}));
}

TEST_F(AppTest, DrawsFromTheLowestCoveringWindowThenUpdatesTheSameWindows) {
    Start();
    TFakeWindow Back("Back", &Log), Cover("Cover", &Log), Dialog("Dialog", &Log), Fresh("Fresh", &Log);
    // Drawing starts at the highest window that covers the screen, so Back is neither drawn nor
    // updated. Fresh is updated but, not being ready, is not drawn.
    Cover.Covers = true;
    Fresh.Ready = false; // not advanced yet: not drawn, but updated
    for (TFakeWindow* W : {&Back, &Cover, &Dialog, &Fresh})
        A->PushWindow(W);
    Log.clear();
    EXPECT_TRUE(Frame(16));
    EXPECT_EQ(Log, (std::vector<std::string>{"Cover:Draw", "Dialog:Draw", "Cover:Update", "Dialog:Update",
                                             "Fresh:Update"}));
    // The first frame at tick 16 follows tick 0, giving 16 ms.
    EXPECT_FLOAT_EQ(Dialog.LastInterval, 0.016f);
    EXPECT_EQ(Device().GetPresents(), 1);
    EXPECT_EQ(A->GetDrawnFrames(), 1);

    // A lost device draws nothing and presents nothing, but the windows still advance.
    Log.clear();
    Device().SetLost(true);
    // A lost device makes Draw report false; the updates still run and the present count stays at
    // 1.
    EXPECT_FALSE(Frame(32));
    EXPECT_EQ(Log, (std::vector<std::string>{"Cover:Update", "Dialog:Update", "Fresh:Update"}));
    EXPECT_EQ(Device().GetPresents(), 1);

    // Nothing drawn (every window hidden or not ready): nothing to present.
    Device().SetLost(false);
    Cover.Visible = Dialog.Visible = false;
    // Frame still succeeds, but with nothing drawn there is no present.
    EXPECT_TRUE(Frame(48));
    EXPECT_EQ(Device().GetPresents(), 1);
}

// Showing onto an empty stack pushes the window and returns without running a loop.
TEST_F(AppTest, ShowingTheFirstWindowReturnsAtOnce) {
    Start();
    TFakeWindow Bottom("Bottom", &Log);
    A->Show(&Bottom);
    EXPECT_EQ(A->GetTopWindow(), &Bottom);
    EXPECT_TRUE(Log.empty()); // no loop ran, nothing was advanced
}

// Frames from the pump's idle, 10 ms apart, as the input plug-in would make them.
void DriveFramesFromIdle(TAppEnvironment& Env, TGApp& A, std::int64_t& Tick) {
    // Captures Tick by reference, so the tick keeps growing across modal loops and the tests can
    // use it once Show returns. Each idle call draws one frame 10 ms after the last.
    Env.Pump->OnIdle = [&Env, &A, &Tick](bool& Done) {
        Tick += 10;
        bool Success = false;
        A.Draw(Success, Tick);
        Done = false;
        (void)Env;
    };
}

TEST_F(AppTest, AModalWindowBlocksUntilItIsHiddenAndIsThenPopped) {
    Start();
    std::int64_t Tick = 0;
    DriveFramesFromIdle(Env, *A, Tick);
    TFakeWindow Bottom("Bottom", &Log), Modal("Modal", &Log);
    A->Show(&Bottom);
    Modal.Covers = true;
    Modal.HideAfterUpdates = 3;
    // The key is queued before Show and routed through the pump's control hook, so it arrives
    // inside the modal loop and reaches Modal, not Bottom.
    Env.Host.PushKeyDown('K');
    Env.Pump->Control.OnKeyDown = [&](std::uint8_t Key) { A->KeyDown(Key); };
    // Show blocks here. Bottom is deactivated and Modal is updated once; then frames come from
    // idle until HideAfterUpdates hides Modal after its third update. Modal is then popped and
    // Bottom is activated again.
    A->Show(&Modal);
    EXPECT_EQ(A->GetTopWindow(), &Bottom);
    EXPECT_EQ(A->GetWindowCount(), 1);
    // Advanced once before the loop, then by frames, with input reaching the modal window.
    EXPECT_EQ(Log,
              (std::vector<std::string>{"Bottom:Deactivate", "Modal:Update", "Modal:KeyDown 75", "Modal:Draw",
                                        "Modal:Update", "Modal:Draw", "Modal:Update", "Bottom:Activate"}));
}

TEST_F(AppTest, AModalWindowIsPoppedWhenTheProgramTerminates) {
    Start();
    std::int64_t Tick = 0;
    DriveFramesFromIdle(Env, *A, Tick);
    TFakeWindow Bottom("Bottom", &Log), Modal("Modal", &Log);
    // Terminating the pump on the third update ends the modal loop even though Modal is never
    // hidden.
    Modal.OnUpdate = [&] {
        if (Modal.Updates == 3) Env.Pump->Terminate();
    };
    A->Show(&Bottom);
    A->Show(&Modal);
    EXPECT_TRUE(Modal.Visible); // never hidden, but its loop is gone
    EXPECT_EQ(A->GetWindowCount(), 1);
    EXPECT_EQ(Log.back(), "Bottom:Activate");
}

TEST_F(AppTest, ShowingAWindowWhileDrawingIsRefused) {
    Start();
    TFakeWindow Bottom("Bottom", &Log), Other("Other", &Log);
    // Showing a window from Draw must throw and leave the stack unchanged.
    Bottom.OnDraw = [&] { A->Show(&Other); };
    A->Show(&Bottom);
    try {
        Frame(10);
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Showing modal windows is not allowed in \"Draw\"");
    }
    EXPECT_EQ(A->GetWindowCount(), 1);
    // The drawing state was cleared on the way out.
    Bottom.OnDraw = nullptr;
    Other.HideAfterUpdates = 1;
    // This Show works only if the throw cleared the drawing state; Other hides after one update
    // and is popped, leaving one window.
    A->Show(&Other);
    EXPECT_EQ(A->GetWindowCount(), 1);
}

TEST_F(AppTest, ClosingEveryWindowEndsTheProgramOnTheNextFrame) {
    Start();
    std::int64_t Tick = 0;
    DriveFramesFromIdle(Env, *A, Tick);
    TFakeWindow Bottom("Bottom", &Log), Modal("Modal", &Log);
    // The exit handling runs from a modal window's update: everything is hidden, the modal loop
    // ends and pops its window, and the next frame ends the program.
    Modal.OnUpdate = [&] {
        // CloseWindows with no argument hides every window, Bottom included; the modal loop then
        // ends and pops Modal.
        if (Modal.Updates == 2) A->CloseWindows();
    };
    A->Show(&Bottom);
    A->Show(&Modal);
    EXPECT_FALSE(Bottom.Visible);
    EXPECT_FALSE(Env.Pump->GetTerminated());
    const std::int64_t Frames = A->GetDrawnFrames();
    // With no visible window left, the next frame terminates the pump and draws nothing, yet still
    // reports success.
    EXPECT_TRUE(Frame(Tick + 10));
    EXPECT_TRUE(Env.Pump->GetTerminated());
    EXPECT_EQ(A->GetDrawnFrames(), Frames); // that frame drew nothing
}

TEST_F(AppTest, CloseWindowsHidesOnlyTheWindowsAboveTheGivenOne) {
    Start();
    TFakeWindow W1("W1", &Log), W2("W2", &Log), W3("W3", &Log);
    for (TFakeWindow* W : {&W1, &W2, &W3})
        A->PushWindow(W);
    Log.clear();
    A->CloseWindows(&W1);
    // Windows above W1 are hidden from the top down, and W1 itself stays visible.
    EXPECT_EQ(Log, (std::vector<std::string>{"W3:Hide", "W2:Hide"}));
    EXPECT_TRUE(W1.Visible);
}

TEST_F(AppTest, ErrorsInInputOrFramesLeaveFullScreenFirst) {
    Start();
    TFakeWindow Bottom("Bottom", &Log);
    A->PushWindow(&Bottom);
    Device().SwitchDisplayModes();
    ASSERT_TRUE(Device().IsFullScreen());
    // The throw from Draw passes out of Frame, and full screen is left before it does.
    Bottom.OnDraw = [] { throw Exception("Broken frame"); };
    EXPECT_THROW(Frame(10), Exception);
    EXPECT_FALSE(Device().IsFullScreen());
}

TEST_F(AppTest, FinalizeFreesTheStackedWindows) {
    Start();
    int Freed = 0;
    struct TCounted : TFakeWindow {
        TCounted(int& ACounter) : TFakeWindow("W", nullptr), Counter(ACounter) {}
        // Counts destructions, so Finalize must free both heap windows once they are pushed.
        ~TCounted() override { ++Counter; }
        int& Counter;
    };
    A->PushWindow(new TCounted(Freed));
    A->PushWindow(new TCounted(Freed));
    A->Finalize();
    EXPECT_EQ(Freed, 2);
    EXPECT_EQ(A->GetWindowCount(), 0);
    EXPECT_EQ(A->GetFrameSink(), nullptr);
}

TEST_F(AppTest, InitializeSizesAndCentresTheWindowAndFindsTheData) {
    // Initialize resizes the host to the parameters' 800 by 600 and centres it once. The data
    // folder's Resources is mounted as common data, and the language defaults to ENG.
    Env.Host.SetClientSize(400, 280);
    Start();
    EXPECT_EQ(Env.Host.GetClientSize(), (TGPoint{800, 600}));
    EXPECT_EQ(Env.Host.GetCenterCount(), 1);
    EXPECT_EQ(A->Mounted, (std::vector<std::string>{"common folder " + Env.Data + "/Resources"}));
    EXPECT_EQ(A->GetLanguage(), "ENG");
    EXPECT_EQ(Device().GetWidth(), 800);

    // Width and height 0 take the window's.
    A.reset();
    TGAppParams Params = Env.Params();
    // Width and height of 0 are replaced by the host's client size, here 640 by 480.
    Params.Width = Params.Height = 0;
    Env.Host.SetClientSize(640, 480);
    Start(Params);
    EXPECT_EQ(A->GetParameters().Width, 640);
    EXPECT_EQ(A->GetParameters().Height, 480);
}

TEST_F(AppTest, AnArchiveWinsOverAFolderAndNamesIgnoreCase) {
    TGSFSWriter Archive;
    Archive.AddFile("cfg\\Misc.cfg", "<Misc Source=\"archive\"/>");
    Env.Root.Put("data/resources.SFS", Archive.SaveToString());
    TGAppParams Params = Env.Params();
    // The location differs from the file name only in case, and the archive stores its path with a
    // backslash, yet both are found.
    Params.ResourcesLocation = "RESOURCES.sfs";
    Start(Params);
    EXPECT_EQ(A->Mounted, (std::vector<std::string>{"common archive " + Env.Data + "/resources.SFS"}));
    EXPECT_EQ(A->GetCfg("misc.cfg")->GetXML().GetStrAttr("Source"), "archive");
    try {
        // A location that does not exist fails with the full path in the message, and one leading
        // out of the data folder fails too.
        A->LoadDepository("Missing", false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Invalid ResourcesLocation: " + Env.Data + "/Missing");
    }
    EXPECT_THROW(A->LoadDepository("../outside", false), Exception);
}

TEST_F(AppTest, TheLanguageFileSelectsTheLocalisedData) {
    // Two languages are marked current, and DEU, the first of them, is chosen. Its folder is
    // mounted in lower case as the current data, and its Misc.cfg replaces the common one.
    Env.Root.Put("data/Localization/LOC.CFG",
                 "<Languages><Loc Lang=\"FRA\"/><Loc Lang=\"DEU\" Current=\"True\"/><Loc Lang=\"ITA\" "
                 "Current=\"True\"/></Languages>");
    Env.Root.Put("data/Localization/deu/cfg/Misc.cfg", "<Misc Fullscreen=\"True\"/>");
    Start();
    EXPECT_EQ(A->GetLanguage(), "DEU");
    ASSERT_EQ(A->Mounted.size(), 2u);
    EXPECT_EQ(A->Mounted[1], "current folder " + Env.Data + "/Localization/deu");
    // The localised document takes the place of the common one.
    EXPECT_TRUE(A->GetCfg("Misc.cfg")->GetXML().GetBoolAttr("Fullscreen"));

    A.reset();
    // A language name that leads out of the data folder makes Start throw.
    Env.Root.Put("data/Localization/LOC.CFG",
                 "<Languages><Loc Lang=\"../../etc\" Current=\"1\"/></Languages>");
    EXPECT_THROW(Start(), Exception);
}

TEST_F(AppTest, ConfigurationsAreFoundIgnoringCaseAndLoadedOnce) {
    Start();
    // Configurations are looked up ignoring case and loaded once, so a second lookup answers the
    // same pointer.
    TGConfig* Misc = A->GetCfg("misc.CFG");
    ASSERT_NE(Misc, nullptr);
    EXPECT_EQ(Misc->GetXML().GetName(), "Misc");
    EXPECT_EQ(Misc->GetXML().GetIntAttr("HintRefillTime"), 1000);
    EXPECT_EQ(A->GetCfg("Misc.cfg"), Misc);
    // An attribute absent from the document throws rather than answering a default.
    EXPECT_THROW(Misc->GetXML().GetIntAttr("LampReturnTime"), Exception);
    // A name that steps out of the resources is reported as not found, quoting the name as given.
    for (const char* Missing : {"Nope.cfg", "..\\VersionInfo.xml"}) {
        try {
            A->GetCfg(Missing);
            ADD_FAILURE() << Missing;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), Format("Resource \"%s\" not found", Missing));
        }
    }
}

TEST_F(AppTest, TheOverlayShowsItsLinesAndTheSpeedOnlyWhenChanged) {
    Start();
    A->MouseMove({10, 20});
    std::vector<std::string> Lines = A->DebugInfoLines();
    // There are eight lines without a speed line; the video, polygon, call and particle counts are
    // zero on the null device.
    ASSERT_EQ(Lines.size(), 8u);
    EXPECT_EQ(Lines[0].rfind("FPS: ", 0), 0u);
    EXPECT_EQ(Lines[1].rfind("CPU: ", 0), 0u);
    EXPECT_EQ(Lines[2], "Video: 0.00 Mb");
    EXPECT_EQ(Lines[3].rfind("Heap: ", 0), 0u);
    EXPECT_EQ(Lines[4], "Mouse: 10,20");
    EXPECT_EQ(Lines[5], "Poly: 0");
    EXPECT_EQ(Lines[6], "DIP calls: 0");
    EXPECT_EQ(Lines[7], "Particles: 0");
    // A nonzero speed adds a ninth line; index -2 is shown as x0.75.
    A->SetSpeedAdjustment(-2);
    Lines = A->DebugInfoLines();
    ASSERT_EQ(Lines.size(), 9u);
    EXPECT_EQ(Lines[8], "Speed: x0.75");
}

} // namespace
