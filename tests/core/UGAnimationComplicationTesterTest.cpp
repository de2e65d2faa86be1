// The animation complexity tester: which frames of a clone it draws, that each animation is
// measured once, the sorted list file, the game's frame state left as it was, and the switch.
#include "UGAnimationComplicationTester.h"
#include "AppTestSupport.h"
#include "GraphicsTestSupport.h"
#include "UGAnimation.h"
#include "UGApp.h"
#include "UGTexture.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// What probe channels saw when they were drawn.
struct TProbeLog {
    // Elapsed time of the channel at each draw, in draw order.
    std::vector<std::int32_t> Times;
    // The render target that was set at each draw.
    std::vector<TGTexture*> Targets;
    std::vector<TGRect> Viewports;
    // When set, Draw throws after it has drawn and logged, so a failure comes in the middle of a
    // frame.
    bool FailDraw = false;
};
// Probe channels report through this pointer. SetUp points it at the fixture's Probe and TearDown
// clears it; while it is null, Draw does nothing.
TProbeLog* ProbeLog = nullptr;

// A channel whose total time is its one term's time and whose drawing is logged.
class TProbeChannel : public TGChannel {
    TG_CLONABLE_CLASS(TProbeChannel, TGChannel)
    explicit TProbeChannel(TGObject* AOwner = nullptr) : TGChannel(AOwner) {
        // The one Probe sequence. NewAnimation puts its only term at the wanted total time.
        SetVar(FProbe, new TGIntegerSeq("Probe", 0, this));
    }
    TGIntegerSeq* GetProbe() const { return FProbe; }
    // The log is written before the rectangle is drawn and before any throw, so a failing frame is
    // still counted in Times.
    void Draw() override {
        if (!ProbeLog) return;
        ProbeLog->Times.push_back(FElapsedTime);
        ProbeLog->Targets.push_back(GD->GetRenderTarget());
        ProbeLog->Viewports.push_back(GD->GetViewport());
        GD->DrawRect(0, 0, 10, 10, clWhite);
        if (ProbeLog->FailDraw) throw Error("Broken channel");
    }

private:
    TGIntegerSeq* FProbe;
};

// Builds an animation with the given URL and one probe channel whose only term, at Total, gives
// the animation its total time.
TGPtr<TGAnimation> NewAnimation(const std::string& URL, std::int32_t Total) {
    TGPtr<TGAnimation> Animation(new TGAnimation());
    Animation->SetURL(URL);
    auto* Channel = new TProbeChannel();
    Channel->GetProbe()->SetValue(Total, std::int32_t(1));
    Animation->Add(Channel);
    return Animation;
}

// Runs the test in a temporary current folder with its own tester, a clock that makes each
// frame last what Durations says (then DefaultDuration), and the debug log captured.
class ComplicationTesterTest : public TGraphicsDeviceTest {
protected:
    // The current folder is switched to the temporary one so that anitest.txt is written there.
    // The debug log is captured through the ODS hook, the probes are pointed at Probe, and the
    // tester gets the fake clock.
    void SetUp() override {
        TGraphicsDeviceTest::SetUp();
        FPreviousFolder = std::filesystem::current_path();
        std::filesystem::current_path(Folder.Path());
        FPreviousHook = SetODSHook([this](std::string_view Line) { Log.emplace_back(Line); });
        ProbeLog = &Probe;
        // The first call of each pair returns Now unchanged, and the second adds the next
        // duration. With Durations {1, 3.9, 2, 0.5}, four frames measure 1, 3.9, 2 and 0.5 ms, and
        // any frame after those measures DefaultDuration.
        Tester.SetClock([this] {
            // Calls come in pairs around each frame: the second one adds the frame's duration.
            if (FClockCalls++ % 2 == 1) {
                double Duration = DefaultDuration;
                if (!Durations.empty()) {
                    Duration = Durations.front();
                    Durations.pop_front();
                }
                Now += Duration;
            }
            return Now;
        });
    }
    // Probes stop logging first, then the hook and the folder are restored before the device's own
    // teardown.
    void TearDown() override {
        ProbeLog = nullptr;
        SetODSHook(FPreviousHook);
        std::filesystem::current_path(FPreviousFolder);
        TGraphicsDeviceTest::TearDown();
    }
    std::string ListFile() const {
        const std::string Name = Folder.Path() + "/anitest.txt";
        return std::filesystem::exists(Name) ? ReadFile(Name) : "<none>";
    }
    // Counts debug lines that begin with "Testing ", one for each animation the tester measured.
    int TestingLines() const {
        int Count = 0;
        for (const std::string& Line : Log)
            if (Line.rfind("Testing ", 0) == 0) ++Count;
        return Count;
    }

    TTempFolder Folder;
    TGAnimationComplicationTester Tester;
    TProbeLog Probe;
    std::vector<std::string> Log;
    std::deque<double> Durations;
    double DefaultDuration = 1;
    // The fake clock's current time, which only the clock's second call of each pair moves on.
    double Now = 5000;

private:
    std::filesystem::path FPreviousFolder;
    TGODSHook FPreviousHook;
    int FClockCalls = 0;
};

// The step is the total divided by ten, with integer division, but at least 100: 999 gives 99 and
// so 100, 1010 gives 101, and 12345 gives 1234.
TEST(ComplicationTesterSteps, AStepIsATenthOfTheTotalTimeButAtLeast100Ms) {
    const std::int32_t Cases[][2] = {{0, 100},    {500, 100},  {999, 100},   {1000, 100},
                                     {1010, 101}, {5000, 500}, {12345, 1234}};
    for (const auto& C : Cases)
        EXPECT_EQ(TGAnimationComplicationTester::StepFor(C[0]), C[1]) << "total " << C[0];
}

// Frames fall at each step from 0 and finally at the total itself, so 250 gives 0, 100, 200, 250
// and 0 gives just 0. Neither looping nor an internal loop changes these frames, and the animation
// passed in keeps its time of 150, its Looped flag and its internal loop.
TEST_F(ComplicationTesterTest, AnimationsAreDrawnFromStartToEndInSteps) {
    struct Case {
        std::int32_t Total;
        bool Looped;
        bool InnerLoop;
        std::vector<std::int32_t> Times;
    } Cases[] = {
        {500, false, false, {0, 100, 200, 300, 400, 500}},
        {5000, false, false, {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000}},
        {250, false, false, {0, 100, 200, 250}},
        {0, false, false, {0}},
        {500, true, false, {0, 100, 200, 300, 400, 500}},
        {500, false, true, {0, 100, 200, 300, 400, 500}},
    };
    int Index = 0;
    for (const Case& C : Cases) {
        const std::string URL = "gfx\\case" + std::to_string(Index++) + ".ani";
        TGPtr<TGAnimation> Animation = NewAnimation(URL, C.Total);
        Animation->SetLooped(C.Looped);
        if (C.InnerLoop) Animation->SetInternalLoop(TGAnimationInternalLoop::Make(true, 100, 200));
        Animation->SetElapsedTime(150);
        Probe.Times.clear();
        Tester.Test(Animation.get());
        EXPECT_EQ(Probe.Times, C.Times) << URL;
        // The game's own instance goes on where it was.
        EXPECT_EQ(Animation->GetElapsedTime(), 150) << URL;
        EXPECT_EQ(Animation->GetLooped(), C.Looped) << URL;
        EXPECT_EQ(Animation->GetInternalLoop().Active, C.InnerLoop) << URL;
    }
}

// Total 300 with step 100 gives four frames, one for each duration. The list keeps the longest
// frame, truncated to whole milliseconds: 3.9 gives 3 and 12.2 gives 12. "GFX/leaf.ani" counts as
// Leaf, since URLs match regardless of case and slash direction. Repeats, an empty URL and null
// are skipped, which leaves three "Testing" lines and three results, slowest first.
TEST_F(ComplicationTesterTest, EachURLIsTestedOnceAndTheListIsSortedSlowestFirst) {
    TGPtr<TGAnimation> Leaf = NewAnimation("gfx\\Leaf.ani", 300);
    TGPtr<TGAnimation> Mill = NewAnimation("gfx\\Mill.ani", 300);
    TGPtr<TGAnimation> Door = NewAnimation("gfx\\Door.ani", 300);
    TGPtr<TGAnimation> SameAsLeaf = NewAnimation("GFX/leaf.ani", 300);
    TGPtr<TGAnimation> Nameless = NewAnimation("", 300);

    Durations = {1, 3.9, 2, 0.5};
    Tester.Test(Leaf.get());
    EXPECT_EQ(ListFile(), "3: gfx\\Leaf.ani\r\n") << "the longest frame in whole milliseconds";
    Durations = {12.2, 1, 1, 1};
    Tester.Test(Mill.get());
    Durations = {7, 7, 7, 7};
    Tester.Test(Door.get());
    Tester.Test(SameAsLeaf.get());
    Tester.Test(Leaf.get());
    Tester.Test(Nameless.get());
    Tester.Test(nullptr);

    EXPECT_EQ(ListFile(), "12: gfx\\Mill.ani\r\n7: gfx\\Door.ani\r\n3: gfx\\Leaf.ani\r\n");
    EXPECT_EQ(TestingLines(), 3);
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.front(), "Testing gfx\\Leaf.ani");
    ASSERT_EQ(Tester.GetResults().size(), 3u);
    EXPECT_EQ(Tester.GetResults()[0].URL, "gfx\\Mill.ani");
    EXPECT_TRUE(Tester.WasTested("Gfx\\MILL.ani"));
    // No temporary list file is left beside anitest.txt.
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "/anitest.txt.tmp"));

    // Equal times keep the order in which they were measured.
    DefaultDuration = 7;
    // A total of 0 draws one frame. Durations is empty, so the frame takes DefaultDuration, 7, and
    // ties with Door; Gate is listed after Door because it was measured later.
    TGPtr<TGAnimation> Gate = NewAnimation("gfx\\Gate.ani", 0);
    Tester.Test(Gate.get());
    EXPECT_EQ(ListFile(),
              "12: gfx\\Mill.ani\r\n7: gfx\\Door.ani\r\n7: gfx\\Gate.ani\r\n3: gfx\\Leaf.ani\r\n");
}

// The game's own target, viewport, world matrix, blending and projection are set, then checked
// after each Test. Between frames the tester opens and closes a scene of its own, with one
// BeginScene and one EndScene; inside an open scene it calls neither. A total of 200 gives three
// frames, drawn to a target other than the game's with an 800x600 viewport.
TEST_F(ComplicationTesterTest, TheGamesFrameStateIsLeftAsItWas) {
    TGSimpleTexture GameTarget;
    GameTarget.SetWidth(64);
    GameTarget.SetHeight(64);
    GameTarget.SetRenderTarget(true);
    Device->SetRenderTarget(&GameTarget);
    Device->SetViewport(TGViewport(TGRect{10, 20, 74, 84}));
    Device->SetMatrixByType(mWorld, MatTranslation(5, 6, 0));
    Device->SetBlending(bAdd);
    const TGMatrix Projection = Device->GetMatrixByType(mProjection);
    const std::string GameTargetName = TGRecordingRenderBackend::NameOf(GameTarget.GetD3DTexture());

    for (const bool SceneOpen : {false, true}) {
        SCOPED_TRACE(SceneOpen ? "inside a scene" : "between frames");
        if (SceneOpen) {
            ASSERT_TRUE(Device->BeginScene());
        }
        Backend->ClearLog();
        Probe = {};
        TGPtr<TGAnimation> Animation = NewAnimation(SceneOpen ? "gfx\\In.ani" : "gfx\\Out.ani", 200);
        Tester.Test(Animation.get());

        ASSERT_EQ(Probe.Targets.size(), 3u);
        EXPECT_NE(Probe.Targets[0], &GameTarget);
        EXPECT_NE(Probe.Targets[0], nullptr);
        EXPECT_EQ(Probe.Viewports[0], (TGRect{0, 0, 800, 600}));
        EXPECT_EQ(Device->GetRenderTarget(), &GameTarget);
        EXPECT_EQ(Device->GetViewport(), (TGRect{10, 20, 74, 84}));
        EXPECT_EQ(Device->GetMatrixByType(mWorld), MatTranslation(5, 6, 0));
        EXPECT_EQ(Device->GetMatrixByType(mProjection), Projection);
        EXPECT_EQ(Device->GetBlending(), bAdd);
        EXPECT_EQ(Device->GetStateStackSize(), 0);
        EXPECT_EQ(Device->GetSceneOpen(), SceneOpen);
        EXPECT_EQ(Backend->CountCalls("BeginScene"), SceneOpen ? 0 : 1);
        EXPECT_EQ(Backend->CountCalls("EndScene"), SceneOpen ? 0 : 1);
        // The backend ends on the game's target again.
        std::string LastTarget;
        // The last SetRenderTarget in the backend log must name the game's texture.
        for (const std::string& Line : Backend->GetLog())
            if (Line.rfind("SetRenderTarget(", 0) == 0) LastTarget = Line;
        EXPECT_EQ(LastTarget, "SetRenderTarget(" + GameTargetName + ")");
        if (SceneOpen) Device->EndScene();
    }

    // A channel that fails to draw leaves the state as well, and is not tried again.
    Probe = {};
    Probe.FailDraw = true;
    TGPtr<TGAnimation> Broken = NewAnimation("gfx\\Broken.ani", 200);
    EXPECT_EQ(ErrorOf([&] { Tester.Test(Broken.get()); }), "Broken channel");
    EXPECT_EQ(Device->GetRenderTarget(), &GameTarget);
    EXPECT_EQ(Device->GetViewport(), (TGRect{10, 20, 74, 84}));
    EXPECT_EQ(Device->GetStateStackSize(), 0);
    EXPECT_FALSE(Device->GetSceneOpen());
    EXPECT_TRUE(Tester.WasTested("gfx\\Broken.ani"));
    Tester.Test(Broken.get());
    EXPECT_EQ(Probe.Times.size(), 1u);
    // Clears the device's target before GameTarget goes out of scope.
    Device->SetRenderTarget(nullptr);
}

// A folder at the list's path makes the write fail. Test throws nothing, the result is kept, and
// the failure adds more debug lines after the "Testing" line. Once the folder is removed, the next
// write lists both animations, so Leaf's result was kept in memory; each took the default 1 ms.
TEST_F(ComplicationTesterTest, AListThatCannotBeWrittenIsLoggedAndTheGameGoesOn) {
    std::filesystem::create_directory(Folder.Path() + "/anitest.txt");
    TGPtr<TGAnimation> Leaf = NewAnimation("gfx\\Leaf.ani", 0);
    EXPECT_EQ(ErrorOf([&] { Tester.Test(Leaf.get()); }), "");
    EXPECT_EQ(Tester.GetResults().size(), 1u);
    EXPECT_GT(Log.size(), 1u) << "the failure is in the debug log";
    std::filesystem::remove(Folder.Path() + "/anitest.txt");
    TGPtr<TGAnimation> Mill = NewAnimation("gfx\\Mill.ani", 0);
    Tester.Test(Mill.get());
    EXPECT_EQ(ListFile(), "1: gfx\\Leaf.ani\r\n1: gfx\\Mill.ani\r\n");
}

// While the device is lost, nothing is drawn or recorded and the URL is not marked as tested. Once
// the device is back, the same animation is measured in full: three frames for a total of 200.
TEST_F(ComplicationTesterTest, ALostDeviceTestsNothingUntilItIsBack) {
    TGPtr<TGAnimation> Animation = NewAnimation("gfx\\Leaf.ani", 200);
    Backend->SetCooperativeLevel(rrDeviceLost);
    Tester.Test(Animation.get());
    EXPECT_TRUE(Probe.Times.empty());
    EXPECT_FALSE(Tester.WasTested("gfx\\Leaf.ani"));
    EXPECT_EQ(ListFile(), "<none>");
    EXPECT_EQ(Device->GetStateStackSize(), 0);

    Backend->SetCooperativeLevel(rrOK);
    Tester.Test(Animation.get());
    EXPECT_EQ(Probe.Times.size(), 3u);
    EXPECT_EQ(ListFile(), "1: gfx\\Leaf.ani\r\n");
}

// The switch: updates hand animations to the global tester only when the running application
// was started with TestAnimationsComplication.
class ComplicationSwitchTest : public ::testing::TestWithParam<bool> {};

// Two updates of 0.05 s move the game's clock to 100 ms either way. The application's global
// tester exists in both runs, but it measures the animation and writes anitest.txt in the current
// folder only when the switch is on. Finalize clears that global, and the previous folder is
// restored afterwards.
TEST_P(ComplicationSwitchTest, UpdatesTestAnimationsOnlyWithTheApplicationsSwitch) {
    const bool On = GetParam();
    TGPtr<TGAnimation> Animation = NewAnimation("gfx\\Switch.ani", 200);
    // Without an application the switch is off.
    ASSERT_EQ(App, nullptr);
    EXPECT_FALSE(TGAnimationComplicationTester::IsEnabled());

    TAppEnvironment Env;
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Env.Root.Path());
    {
        TGAppParams Params = Env.Params();
        Params.TestAnimationsComplication = On;
        TGPtr<TGApp> A(new TGApp(Params));
        A->Initialize();
        EXPECT_EQ(TGAnimationComplicationTester::IsEnabled(), On);
        Animation->Update(0.05f);
        Animation->Update(0.05f);
        EXPECT_EQ(Animation->GetElapsedTime(), 100) << "the game's clock runs on as ever";
        ASSERT_NE(AnimationComplicationTester, nullptr) << "the application's tester";
        EXPECT_EQ(AnimationComplicationTester->WasTested("gfx\\Switch.ani"), On);
        EXPECT_EQ(std::filesystem::exists(Env.Root.Path() + "/anitest.txt"), On);
        A->Finalize();
        EXPECT_EQ(AnimationComplicationTester, nullptr) << "goes with the application's globals";
    }
    std::filesystem::current_path(Previous);
}

// Runs the switch test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(OnAndOff, ComplicationSwitchTest, ::testing::Bool());

} // namespace
