// A live run: the framework's chain over the event pump, with paced frames from idle time,
// input from the window, activation and minimising, and errors that do not stop the game.
#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGAppFramework.h"
#include "UGAppInput.h"
#include "UGError.h"
#include "UGVirtualKeys.h"

#include <gtest/gtest.h>

namespace {

class LiveRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework = std::make_unique<TGAppFramework>();
        Framework->InitRun(Env.Params());
        Input = Framework->FindPlugin<TGAppInput>();
        // Owned by the stack from here: the application frees it when it finalises.
        Bottom = new TFakeWindow("Bottom", &Log);
        App->Show(Bottom);
    }
    IGAudioSink& Audio() { return *App->GetAudioSink(); }

    TAppEnvironment Env;
    std::unique_ptr<TGAppFramework> Framework;
    TGAppInput* Input = nullptr;
    TFakeWindow* Bottom = nullptr;
    std::vector<std::string> Log;
};

TEST_F(LiveRunTest, FramesArePacedAndInputArrivesBetweenThem) {
    std::vector<std::int64_t> Ticks;
    Bottom->OnUpdate = [&] {
        Ticks.push_back(App->GetTickCount());
        if (Bottom->Updates == 2) {
            Env.Host.PushMouseMove({100, 50});
            Env.Host.PushKeyDown('A');
        }
    };
    Bottom->HideAfterUpdates = 6; // hiding the bottom window ends the program
    Env.Host.Show();
    Input->SetMouseScaling(0.5f);
    Env.Pump->Run();

    EXPECT_EQ(Ticks, (std::vector<std::int64_t>{11, 22, 33, 44, 56, 67}));
    EXPECT_EQ(App->GetDrawnFrames(), 6);
    EXPECT_TRUE(App->GetAppActive()); // shown without a focus event: active all the same
    EXPECT_FALSE(Audio().IsPaused());
    EXPECT_EQ(App->GetMousePos(), (TGPoint{50, 25}));
    EXPECT_EQ(Input->GetMousePos(), (TGPoint{100, 50}));
    // Each frame draws, then advances; input comes between frames.
    const std::vector<std::string> Expected{"Bottom:AppActivate", "Bottom:Draw",   "Bottom:Update",
                                            "Bottom:Draw",        "Bottom:Update", "Bottom:MouseMove",
                                            "Bottom:KeyDown 65",  "Bottom:Draw"};
    ASSERT_GE(Log.size(), Expected.size());
    EXPECT_EQ(std::vector<std::string>(Log.begin(), Log.begin() + long(Expected.size())), Expected);
}

TEST_F(LiveRunTest, AnErrorInAFrameIsReportedAndPlayGoesOn) {
    Bottom->OnUpdate = [&] {
        if (Bottom->Updates == 3) throw Exception("Broken update");
    };
    Bottom->HideAfterUpdates = 8;
    Env.Host.Show();
    Env.Pump->Run();
    EXPECT_EQ(Bottom->Updates, 8);
    ASSERT_EQ(Env.Host.GetMessages().size(), 1u);
    EXPECT_EQ(Env.Host.GetMessages()[0].Text, "Broken update");
    EXPECT_EQ(Env.Host.GetMessages()[0].Caption, "Test");
}

TEST_F(LiveRunTest, MinimisedTimePassesWithoutFramesAndTheSoundPauses) {
    Env.Host.Show();
    Env.Pump->ProcessMessages();
    ASSERT_TRUE(App->GetAppActive());
    Env.Host.Minimize();
    Env.Pump->ProcessMessages();
    EXPECT_FALSE(App->GetAppActive());
    EXPECT_TRUE(Audio().IsPaused());
    for (int I = 0; I < 10; ++I)
        Env.Pump->HandleMessage();
    EXPECT_EQ(App->GetDrawnFrames(), 0);
    EXPECT_GT(App->GetTickCount(), 0); // Idle kept the frame time going
    EXPECT_EQ(Env.Clock.GetLastSleep(), 20);

    Env.Host.PushEvent(heRestore);
    Env.Pump->ProcessMessages();
    EXPECT_TRUE(App->GetAppActive());
    for (int I = 0; I < 20; ++I)
        Env.Pump->HandleMessage();
    EXPECT_GT(App->GetDrawnFrames(), 0);
    EXPECT_FALSE(Audio().IsPaused());
}

TEST_F(LiveRunTest, ADisabledInputPassesNothingOn) {
    Env.Host.Show();
    Env.Pump->ProcessMessages();
    Log.clear();
    Input->SetEnabled(false);
    Env.Host.PushKeyDown('A');
    Env.Host.PushMouseMove({7, 8});
    Env.Host.PushEvent(heDeactivate);
    for (int I = 0; I < 5; ++I)
        Env.Pump->HandleMessage();
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(App->GetDrawnFrames(), 0);
    EXPECT_TRUE(App->GetAppActive());
    Input->SetEnabled(true);
    Env.Host.PushKeyDown('B');
    Env.Pump->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"Bottom:KeyDown 66"}));
}

TEST_F(LiveRunTest, FinalizingUnhooksTheInput) {
    Framework.reset();
    EXPECT_EQ(App, nullptr);
    EXPECT_EQ(Env.Pump->OnIdle, nullptr);
    EXPECT_EQ(Env.Pump->Control.OnKeyDown, nullptr);
    Env.Host.PushKeyDown('A');
    Env.Pump->ProcessMessages(); // nobody listens, nothing breaks
}

} // namespace
