// The recording player: pacing, the command pump, the hand-back to live input and damaged
// recordings.
#include "UGAppPlayer.h"
#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGAppFramework.h"
#include "UGAppInput.h"
#include "UGClock.h"
#include "UGDataSnapshot.h"
#include "UGRandom.h"
#include "UGVirtualKeys.h"

#include <gtest/gtest.h>

namespace {

// Each case uses a new fake clock and timer, so the first wait runs from tick 0. 500 ticks at
// speed 2 take 250 ms, 100 ticks at speed 0.5 take 200 ms, and 5000 ticks at 100 take 50 ms. Ticks
// are milliseconds and the clock counts microseconds, hence the factor 1000.
TEST(PlayerTimerTest, WaitsTheTickDifferenceDividedByTheSpeed) {
    const struct {
        float Speed;
        std::int64_t Ticks;
        std::int64_t WaitedUs; // at least this, less than 1 ms more
    } Cases[] = {
        {1.0f, 500, 500000},                      // the first wait lasts its full tick count
        {2.0f, 500, 250000},                      // speed 2 halves it
        {0.5f, 100, 200000},                      // slow motion doubles it
        {100.0f, 5000, 50000}, {0.0f, 40, 40000}, // no speed counts as real time
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Speed);
        TGFakeClock Clock;
        TGPlayerTimer Timer(&Clock);
        const std::int64_t Start = Clock.GetMicroseconds();
        Timer.Wait(C.Speed, C.Ticks);
        const std::int64_t Waited = Clock.GetMicroseconds() - Start;
        EXPECT_GE(Waited, C.WaitedUs);
        EXPECT_LT(Waited, C.WaitedUs + 1000);
        EXPECT_EQ(Timer.GetTickCount(), C.Ticks);
    }
}

// Waits are measured from the last tick count reached. A repeat of 100, or a lower 50, waits
// nothing and keeps 100, while 111 waits 11 ms.
TEST(PlayerTimerTest, WaitsOnlyForTheDifferenceAndNeverForATickCountNotAboveTheLast) {
    TGFakeClock Clock;
    TGPlayerTimer Timer(&Clock);
    Timer.Wait(1.0f, 100);
    std::int64_t Start = Clock.GetMicroseconds();
    Timer.Wait(1.0f, 100);
    Timer.Wait(1.0f, 50);
    EXPECT_EQ(Clock.GetMicroseconds(), Start);
    EXPECT_EQ(Timer.GetTickCount(), 100);
    Timer.Wait(1.0f, 111);
    EXPECT_GE(Clock.GetMicroseconds() - Start, 11000);
    EXPECT_LT(Clock.GetMicroseconds() - Start, 12000);

    // Time spent between waits (drawing) does not shorten the next wait.
    Clock.AdvanceMs(30);
    Start = Clock.GetMicroseconds();
    Timer.Wait(1.0f, 131);
    EXPECT_GE(Clock.GetMicroseconds() - Start, 20000);
}

// With the counter reported broken, the timer stops using it (GetUsePC is false) and waits on the
// millisecond clock. The bounds are therefore a few milliseconds wider: 200 ticks may take 197 to
// 201 ms.
TEST(PlayerTimerTest, ABrokenCounterFallsBackToTheMillisecondClock) {
    TGFakeClock Clock;
    Clock.SetCounterBroken(true);
    TGPlayerTimer Timer(&Clock);
    const std::int64_t Start = Clock.GetMicroseconds();
    Timer.Wait(1.0f, 200);
    EXPECT_FALSE(Timer.GetUsePC());
    EXPECT_GE(Clock.GetMicroseconds() - Start, 197000);
    EXPECT_LE(Clock.GetMicroseconds() - Start, 201000);
}

// What reached the application object, in order, shared with the test through a global because
// the framework makes the application from a plain function.
std::vector<std::string>* AppLog = nullptr;
// While this is above 0, each Draw fails and takes one off it.
int FramesToLose = 0;               // the next frames fail to draw
std::function<void()> OnFailedDraw; // runs on each frame that fails

// Records each call as a line of text, so tests can compare the exact order with the recording's
// lines.
class TLogApp : public TGApp {
    TG_CLASS(TLogApp, TGApp)
    using TGApp::TGApp;
    void AppActivate() override { Note("AppActivate"); }
    void AppDeactivate() override { Note("AppDeactivate"); }
    void KeyDown(std::uint8_t Key) override { Note("KeyDown " + std::to_string(Key)); }
    // The cast to unsigned char logs 233 as 233 rather than as a negative number.
    void KeyPress(char Key) override { Note("KeyPress " + std::to_string(static_cast<unsigned char>(Key))); }
    void KeyUp(std::uint8_t Key) override { Note("KeyUp " + std::to_string(Key)); }
    void MouseWheelUp() override { Note("MouseWheelUp"); }
    void MouseWheelDown() override { Note("MouseWheelDown"); }
    void MouseMove(TGPoint Pos) override {
        Note("MouseMove " + std::to_string(Pos.X) + " " + std::to_string(Pos.Y));
    }
    void MouseDown(TGMouseButton Button) override { Note("MouseDown " + std::to_string(Button)); }
    void MouseUp(TGMouseButton Button) override { Note("MouseUp " + std::to_string(Button)); }
    void DblClick() override { Note("DblClick"); }
    // The tick count is logged before success is decided, so a frame that fails and is retried
    // appears once per attempt.
    void Draw(bool& Success, std::int64_t TickCount) override {
        Note("Draw " + std::to_string(TickCount));
        Success = FramesToLose <= 0;
        if (!Success) {
            --FramesToLose;
            if (OnFailedDraw) OnFailedDraw();
        }
    }
    void Idle(std::int64_t TickCount) override { Note("Idle " + std::to_string(TickCount)); }
    // After logging, the base close still runs.
    void AppClose() override {
        Note("AppClose");
        inherited::AppClose();
    }

protected:
    // A null frame sink means no real device. The key test casts GetFrameSink() back to
    // TGNullFrameSink and relies on this.
    std::unique_ptr<IGFrameSink> CreateGraphicsDevice() override {
        return std::make_unique<TGNullFrameSink>();
    }

private:
    void Note(const std::string& Line) {
        // Lines are kept only while a test has set AppLog.
        if (AppLog) AppLog->push_back(Line);
    }
};

// Returns "(no error)" rather than an empty string when nothing throws, so an action that does not
// throw is told apart from one that throws with an empty message.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& E) {
        return E.what();
    }
    return "(no error)";
}

class AppPlayerTest : public ::testing::Test {
protected:
    // The snapshot folder gets two files that every recording packs into its Data line. The
    // globals are reset so that an earlier test's failure count or callback does not leak in.
    void SetUp() override {
        AppLog = &Log;
        FramesToLose = 0;
        OnFailedDraw = nullptr;
        Snapshot.Put("Profiles/Profile01.plr", "replayed");
        Snapshot.Put("Notes.txt", "from the recorded run");
    }
    // The framework is destroyed while AppLog still points at Log, so its final calls are
    // recorded. After that, the globals, the player factory and the static failure flag are
    // cleared for the next test.
    void TearDown() override {
        Framework.reset();
        AppLog = nullptr;
        OnFailedDraw = nullptr;
        TGAppFramework::SetPlayerFactory(nullptr);
        TGAppPlayer::ResetPlaybackFailed();
    }
    // A recording of the snapshot folder with Events after the header, lines ended by CR LF.
    std::string Recording(const std::vector<std::string>& Events, const std::string& Seed = "RandSeed 1234") {
        std::string Text = Seed + "\r\nData " + PackDataSnapshot(Snapshot.Path()) + "\r\n";
        for (const std::string& Line : Events)
            Text += Line + "\r\n";
        return Text;
    }
    void Start(const std::string& Text, TGPlayerOptions Options = {}) {
        // The file is written first. The factory then lets InitPlayback build a player on the
        // test's fake clock with the given Options, and the plugins are looked up afterwards.
        const std::string File = Env.Root.Put("Session.rec", Text);
        TGAppFramework::SetPlayerFactory(
            [this, Options](const std::string& Name) { return new TGAppPlayer(Name, Options, &Env.Clock); });
        TGAppParams Params = Env.Params();
        Params.AppClass = CreateAppOf<TLogApp>;
        Framework = std::make_unique<TGAppFramework>();
        Framework->InitPlayback(Params, File);
        Player = Framework->FindPlugin<TGAppPlayer>();
        Input = Framework->FindPlugin<TGAppInput>();
    }
    // Runs the pump until playback ends, the pump ends, or playback rests paused.
    void Run(int MaxSteps = 1000) {
        // A paused player stops the loop only once the host's queue is empty, so keys pushed
        // before Run are still handled.
        for (int I = 0; I < MaxSteps && !Player->GetTerminated() && !Env.Pump->GetTerminated(); ++I) {
            Env.Pump->HandleMessage();
            if (Player->GetPaused() && Env.Host.GetPendingCount() == 0) break;
        }
    }

    TAppEnvironment Env;
    TTempFolder Snapshot;
    std::vector<std::string> Log;
    std::unique_ptr<TGAppFramework> Framework;
    TGAppPlayer* Player = nullptr;
    TGAppInput* Input = nullptr;
};

TEST_F(AppPlayerTest, EveryCommandReachesTheApplicationAsRecorded) {
    const std::vector<std::string> Events{
        "AppActivate", "AppDeactivate", "KeyDown 13",      "KeyPress 233", "KeyUp 13",
        "MouseDown 1", "MouseUp 2",     "MouseMove 10 20", "MouseWheelUp", "MouseWheelDown",
        "DblClick",    "Idle 30",       "Draw 45",
    };
    // The second option makes the run unattended: it starts unpaused, the console stays hidden and
    // the pump ends with the recording. EndTime is the tick of the last Draw, 45.
    Start(Recording(Events), {0, true});
    EXPECT_EQ(Player->GetEndTime(), 45);
    EXPECT_FALSE(Player->GetPaused()); // nobody is there to press Play
    EXPECT_FALSE(Input->GetEnabled());
    Run();
    // After the last event, live input takes over, which adds one AppActivate to the recorded
    // lines.
    std::vector<std::string> Expected = Events;
    Expected.push_back("AppActivate"); // live input takes over, activated
    EXPECT_EQ(Log, Expected);
    EXPECT_TRUE(Player->GetTerminated());
    EXPECT_EQ(Player->GetCurTime(), 45);
    // The pointer followed the replay, so a drawn cursor shows where it was recorded.
    EXPECT_EQ(Env.Host.GetMousePos().X, 10);
    EXPECT_EQ(Env.Host.GetMousePos().Y, 20);
    EXPECT_EQ(Env.Host.GetTitle(), "Playback is finished");
    EXPECT_TRUE(Input->GetEnabled());
    EXPECT_TRUE(Env.Pump->GetTerminated()); // unattended: the program ends with the recording
    EXPECT_FALSE(TGAppPlayer::GetPlaybackFailed());
    EXPECT_FALSE(Player->GetConsole().GetVisible());
}

// A recorded close request reaches the close query at its place. The game's query refuses and
// starts the exit itself, so frames follow; without a query the program ends at the request, and
// the frame after it is never drawn.
TEST_F(AppPlayerTest, ARecordedCloseRequestReplaysAtItsPlace) {
    Env.Pump->OnCloseQuery = [&](bool& CanClose) {
        Log.push_back("CloseQuery");
        CanClose = false;
    };
    Start(Recording({"Draw 10", "AppClose", "Draw 20"}), {0, true});
    Run();
    Env.Pump->OnCloseQuery = nullptr;
    EXPECT_EQ(Log, (std::vector<std::string>{"Draw 10", "AppClose", "CloseQuery", "Draw 20", "AppActivate"}));
    EXPECT_FALSE(TGAppPlayer::GetPlaybackFailed());
}

TEST_F(AppPlayerTest, ARecordedCloseRequestThatNoQueryRefusesEndsTheProgramThere) {
    Start(Recording({"Draw 10", "AppClose", "Draw 20"}), {0, true});
    Run();
    // With no query, the pump ends right after AppClose and Draw 20 is never reached, yet this
    // counts as no playback failure.
    EXPECT_EQ(Log, (std::vector<std::string>{"Draw 10", "AppClose"}));
    EXPECT_TRUE(Env.Pump->GetTerminated());
    EXPECT_TRUE(App->GetIsClosing());
    EXPECT_FALSE(TGAppPlayer::GetPlaybackFailed());
}

// A watched run starts paused with the console shown, and twenty pump turns deliver nothing to the
// game.
TEST_F(AppPlayerTest, WatchedPlaybackStartsPausedAndEndsInLivePlay) {
    Start(Recording({"KeyDown 65", "Idle 10", "Draw 20"}));
    EXPECT_TRUE(Player->GetPaused());
    EXPECT_TRUE(Player->GetConsole().GetVisible());
    EXPECT_EQ(Env.Host.GetTitle(), "Playback (paused)");
    for (int I = 0; I < 20; ++I)
        Env.Pump->HandleMessage();
    EXPECT_TRUE(Log.empty());

    Env.Host.PushKeyDown(VK_SPACE); // the player's key, not the game's
    Run();
    EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 65", "Idle 10", "Draw 20", "AppActivate"}));
    EXPECT_EQ(Env.Host.GetTitle(), "Playback is finished");
    EXPECT_TRUE(Input->GetEnabled());
    EXPECT_FALSE(Env.Pump->GetTerminated()); // the game goes on
    EXPECT_FALSE(Player->GetConsole().GetVisible());
    // From now on live input reaches the game.
    Log.clear();
    Env.Host.PushKeyDown(66);
    Env.Pump->HandleMessage();
    EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 66"}));
}

TEST_F(AppPlayerTest, StepByStepPausesAfterFramesAndIdlesOnly) {
    // In step-by-step mode the player pauses after a Draw or an Idle. The first pause comes after
    // Idle 10, before KeyUp 13 is sent; the next comes after Draw 20, making five lines.
    Start(Recording({"KeyDown 13", "MouseMove 1 2", "Idle 10", "KeyUp 13", "Draw 20", "Idle 30"}));
    Player->GetConsole().ToggleStepByStep();
    EXPECT_TRUE(Player->GetStepByStep());
    Player->SetPaused(false);
    Run();
    EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 13", "MouseMove 1 2", "Idle 10"}));
    EXPECT_TRUE(Player->GetPaused());
    EXPECT_EQ(Env.Host.GetTitle(), "Playback (paused)");
    // While stepping, the Play button reads as a step button.
    EXPECT_EQ(Player->GetConsole().btPlay, "Step (Space)");
    Player->SetPaused(false);
    Run();
    EXPECT_EQ(Log.back(), "Draw 20");
    EXPECT_EQ(Log.size(), 5u);
    EXPECT_TRUE(Player->GetPaused());
}

// 25 lies between Idle 20 and Idle 30. The player pauses after Idle 30, then clears the break time
// and resets play-until to the end.
TEST_F(AppPlayerTest, ReachingTheBreakTimePausesAndForgetsIt) {
    Start(Recording({"Idle 10", "Idle 20", "Idle 30", "Idle 40", "Idle 50"}));
    Player->GetConsole().cbPlayUntil = pu5SecBeforeEnd;
    Player->SetBreakTime(25);
    Player->SetPaused(false);
    Run();
    EXPECT_EQ(Log, (std::vector<std::string>{"Idle 10", "Idle 20", "Idle 30"}));
    EXPECT_TRUE(Player->GetPaused());
    EXPECT_EQ(Player->GetBreakTime(), 0);
    EXPECT_EQ(Player->GetConsole().cbPlayUntil, puTheEnd);
    // The last event was an Idle, which shows in the title once play resumes.
    EXPECT_TRUE(Player->GetIsInIdle());
    Player->SetPaused(false);
    EXPECT_EQ(Env.Host.GetTitle(), "Playback (playing in idle)");
    Run();
    EXPECT_TRUE(Player->GetTerminated());
    EXPECT_EQ(Log.size(), 6u); // the rest, and the hand-back's activation
}

// S turns step-by-step on, M mutes, + doubles the speed from 1 to 2, and Return with its flag set
// switches the display mode once. The two presses of - then halve twice, from 2 to 1 to 0.5.
TEST_F(AppPlayerTest, PlaybackKeysDriveTheConsoleAndF8HandsBack) {
    Start(Recording({"Idle 10", "Idle 20"}));
    auto& Console = Player->GetConsole();
    auto& Device = *static_cast<TGNullFrameSink*>(App->GetFrameSink());
    Env.Host.PushKeyDown('S');
    Env.Host.PushKeyDown('M');
    Env.Host.PushKeyDown(VK_ADD);
    Env.Host.PushKeyDown(VK_RETURN, true);
    Env.Pump->ProcessMessages();
    EXPECT_TRUE(Player->GetStepByStep());
    EXPECT_TRUE(Console.cbMuteSounds);
    EXPECT_FLOAT_EQ(Player->GetSpeed(), 2.0f);
    EXPECT_EQ(Device.GetModeSwitches(), 1);
    Env.Host.PushKeyDown(VK_SUBTRACT);
    Env.Host.PushKeyDown(VK_SUBTRACT);
    Env.Pump->ProcessMessages();
    EXPECT_FLOAT_EQ(Player->GetSpeed(), 0.5f);
    // Space belongs to a focused check box or button of the console.
    Console.SetFocus(cfStepByStep);
    Env.Host.PushKeyDown(VK_SPACE);
    Env.Pump->ProcessMessages();
    // Paused stays true: with the focus on the check box, Space did not start playing.
    EXPECT_TRUE(Player->GetPaused());
    EXPECT_TRUE(Log.empty()); // no key went to the game while it replays

    // F8 ends playback at once, with live input enabled and AppActivate as the game's only log
    // line.
    Env.Host.PushKeyDown(VK_F8);
    Env.Pump->ProcessMessages();
    EXPECT_TRUE(Player->GetTerminated());
    EXPECT_FALSE(Console.cbMuteSounds); // sound comes back with live play
    EXPECT_TRUE(Input->GetEnabled());
    EXPECT_EQ(Log, (std::vector<std::string>{"AppActivate"}));
}

// Each row sets the options and then the pause state. The console hides when hiding is asked,
// playback is playing and step-by-step is off; in full screen it is hidden, here even while
// paused. The title follows only the pause state.
TEST_F(AppPlayerTest, TheConsoleHidesWhilePlayingOnlyWhenAskedAndNeverInFullScreen) {
    Start(Recording({"Idle 10", "Idle 20"}));
    auto& Console = Player->GetConsole();
    const struct {
        bool HideDialog;
        bool StepByStep;
        bool FullScreen;
        bool Paused;
        bool Visible;
    } Cases[] = {
        {false, false, false, false, true}, {false, false, false, true, true},
        {true, false, false, false, false}, {true, false, false, true, true},
        {true, true, false, false, true},   {false, false, true, true, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.HideDialog << C.StepByStep << C.FullScreen << C.Paused);
        Console.cbHideDialog = C.HideDialog;
        Player->SetStepByStep(C.StepByStep);
        Env.Host.SetFullScreen(C.FullScreen);
        Player->SetPaused(C.Paused);
        EXPECT_EQ(Console.GetVisible(), C.Visible);
        EXPECT_EQ(Env.Host.GetTitle(), C.Paused ? "Playback (paused)" : "Playback (playing)");
    }
}

// Two lost frames make the same Draw 20 appear three times before Idle 30 follows, with at least
// two sleeps between attempts.
TEST_F(AppPlayerTest, AFrameIsRetriedUntilDrawnOrUntilTheProgramEnds) {
    Start(Recording({"Draw 20", "Idle 30"}), {0, true});
    FramesToLose = 2;
    const int Sleeps = Env.Clock.GetSleepCount();
    Run();
    EXPECT_EQ(Log, (std::vector<std::string>{"Draw 20", "Draw 20", "Draw 20", "Idle 30", "AppActivate"}));
    EXPECT_GE(Env.Clock.GetSleepCount() - Sleeps, 2);
    Framework.reset();
    Log.clear();
    Env.Pump.reset(); // the unattended replay ended it
    // A new pump replaces the terminated one before the second start.
    Env.Pump = std::make_unique<TGEventPump>(Env.Host);

    // A device that never draws again must not hold a closing program in the retry.
    Start(Recording({"Draw 20", "Idle 30"}), {0, true});
    FramesToLose = 1000;
    int Failed = 0;
    // After the third failure the callback ends the pump, and the retry gives up. One
    // HandleMessage returns with three Draw lines, while the player itself is not terminated.
    OnFailedDraw = [&] {
        if (++Failed == 3) Env.Pump->Terminate();
    };
    Env.Pump->HandleMessage();
    EXPECT_EQ(Log.size(), 3u);
    EXPECT_FALSE(Player->GetTerminated());
}

// Each damaged line is the fifth of the file, after the seed, Data, KeyDown 65 and Idle 10.
// RandSeed is known only as the header, so here it is an unknown command. The other lines have
// missing, non-numeric or out-of-range arguments.
TEST_F(AppPlayerTest, ADamagedLineEndsPlaybackWithAMessageAndLiveInput) {
    const struct {
        std::string Line;
        std::string Message;
    } Cases[] = {
        {"Frobnicate 3", "Unknown command: Frobnicate"},
        {"RandSeed 5", "Unknown command: RandSeed"},
        {"KeyDown", "Line 5 of the recording is damaged: \"KeyDown\""},
        {"MouseMove 10", "Line 5 of the recording is damaged: \"MouseMove 10\""},
        {"Draw x1", "Line 5 of the recording is damaged: \"Draw x1\""},
        {"Draw -5", "Line 5 of the recording is damaged: \"Draw -5\""},
        {"KeyDown 300", "Line 5 of the recording is damaged: \"KeyDown 300\""},
        {"MouseDown 3", "Line 5 of the recording is damaged: \"MouseDown 3\""},
        {"Idle 99999999999", "Line 5 of the recording is damaged: \"Idle 99999999999\""},
    };
    for (const bool Unattended : {false, true}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(C.Line + (Unattended ? " unattended" : " watched"));
            Log.clear();
            Env.Host.SetQuiet(true);
            const std::size_t Messages = Env.Host.GetMessages().size();
            Start(Recording({"KeyDown 65", "Idle 10", C.Line, "Idle 20"}), {0, Unattended});
            // EndTime counts only the events before the damage, so it is 10.
            EXPECT_EQ(Player->GetEndTime(), 10); // what lies before the damage
            Player->SetPaused(false);
            Run();
            EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 65", "Idle 10", "AppActivate"}));
            ASSERT_EQ(Env.Host.GetMessages().size(), Messages + 1);
            EXPECT_EQ(Env.Host.GetMessages().back().Text, C.Message);
            EXPECT_TRUE(Player->GetTerminated());
            EXPECT_TRUE(Input->GetEnabled());
            EXPECT_TRUE(TGAppPlayer::GetPlaybackFailed());
            // The failure ends the pump only in an unattended run; a watched run goes on in live
            // play.
            EXPECT_EQ(Env.Pump->GetTerminated(), Unattended);
            // Each case tears down the framework, the static failure flag and the pump, so the
            // next case starts fresh.
            Framework.reset();
            TGAppPlayer::ResetPlaybackFailed();
            Env.Pump.reset();
            Env.Pump = std::make_unique<TGEventPump>(Env.Host);
        }
    }
    // A file cut in the middle of its last line.
    Log.clear();
    std::string Text = Recording({"Idle 10", "Draw 20"});
    // "Draw 20\r\n" is 9 characters, and cutting 6 leaves "Dra", which is read as an unknown
    // command.
    Text.resize(Text.size() - 6); // "Dra"
    Start(Text, {0, true});
    Run();
    EXPECT_EQ(Env.Host.GetMessages().back().Text, "Unknown command: Dra");
    EXPECT_EQ(Log, (std::vector<std::string>{"Idle 10", "AppActivate"}));
}

// Messages are matched as substrings of the full text. An empty Text removes the file, so it is
// missing. "abc" fails on its length and "abc!" on a character. "AAAAAAAA" is well-formed Base64
// that is not a packed snapshot.
TEST_F(AppPlayerTest, ABrokenHeaderStopsTheStart) {
    const struct {
        std::string Text; // empty: no file at all
        std::string Message;
    } Cases[] = {
        {"", "doesn't exists"},
        {"KeyDown 1\r\nIdle 10\r\n", "does not start with its \"RandSeed\" line"},
        {Recording({"KeyDown 1"}), "has no frames to play"},
        {"RandSeed 1\r\nIdle 10\r\n", "has no \"Data\" line after its seed"},
        {"RandSeed 1\r\nData abc\r\nIdle 10\r\n", "Illegal input length"},
        {"RandSeed 1\r\nData abc!\r\nIdle 10\r\n", "Illegal Base64 character"},
        {"RandSeed 1\r\nData AAAAAAAA\r\nIdle 10\r\n", "Damaged data snapshot"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text.substr(0, 30));
        TGAppFramework::SetPlayerFactory(
            [this](const std::string& Name) { return new TGAppPlayer(Name, {}, &Env.Clock); });
        const std::string File = Env.Root.Path() + "/Broken.rec";
        std::filesystem::remove(File);
        if (!C.Text.empty()) Env.Root.Put("Broken.rec", C.Text);
        TGAppFramework Broken;
        const std::string Message = ErrorOf([&] { Broken.InitPlayback(Env.Params(), File); });
        EXPECT_NE(Message.find(C.Message), std::string::npos) << Message;
    }
}

// Seed -5 is stored as the unsigned 4294967291. The game's data folder moves to PlaybackData,
// rebuilt from the recording's snapshot with the stale file removed, while the real profile keeps
// "real". A default TGAppInfo reports the same folder until the framework is destroyed.
TEST_F(AppPlayerTest, ReplaysUseThePlaybackDataAndNeverTouchTheRealData) {
    const std::string Real = Env.AppDataFolder() + "/Data/Profiles/Profile01.plr";
    Env.Root.Put("home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/Data/Profiles/Profile01.plr", "real");
    Env.Root.Put("home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/PlaybackData/Stale.txt", "old");
    Start(Recording({"Idle 10"}, "RandSeed -5"), {0, true});
    EXPECT_EQ(RandSeed, std::uint32_t(-5));
    const std::string Playback = Env.AppDataFolder() + "/PlaybackData";
    EXPECT_EQ(App->GetInfo().GetDataFolder(), Playback);
    EXPECT_EQ(TGAppInfo().GetDataFolder(), Playback);
    EXPECT_EQ(ReadFile(Playback + "/Profiles/Profile01.plr"), "replayed");
    EXPECT_EQ(ReadFile(Playback + "/Notes.txt"), "from the recorded run");
    EXPECT_FALSE(std::filesystem::exists(Playback + "/Stale.txt"));
    Run();
    EXPECT_EQ(ReadFile(Real), "real");
    EXPECT_EQ(App->GetInfo().GetDataFolder(), Playback); // live play goes on with the copy
    Framework.reset();
    // Once the framework is destroyed, the folder is the real Data folder again.
    EXPECT_EQ(TGAppInfo().GetDataFolder(), Env.AppDataFolder() + "/Data");
}

// With the factory registered, -p and -file are enough for the framework to create a player on
// that file at the registered speed, and the console's speed slider is set from it.
TEST_F(AppPlayerTest, TheRegisteredFactoryMakesTheFrameworkReplay) {
    const std::string File = Env.Root.Put("Replay.rec", Recording({"Idle 10"}));
    RegisterAppPlayer({100.0f, true});
    TGAppParams Params = Env.Params();
    Params.AppClass = CreateAppOf<TLogApp>;
    Framework = std::make_unique<TGAppFramework>();
    Framework->InitFromCommandLine(Params, {"-p", "-file", File});
    Player = Framework->FindPlugin<TGAppPlayer>();
    ASSERT_NE(Player, nullptr);
    EXPECT_EQ(Player->GetDemoFile(), File);
    EXPECT_FLOAT_EQ(Player->GetSpeed(), 100.0f);
    EXPECT_EQ(Player->GetConsole().tbSpeed, 7);
}

} // namespace
