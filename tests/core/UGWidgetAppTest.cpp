// Windows on the application's stack: input arrives through the application, modal windows
// block until a click hides them, waits for transitions run frames, and a freed window leaves
// the stack.
#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGButton.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

namespace {

class WidgetAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        A.reset(new TGApp(Env.Params()));
        A->Initialize();
        A->AppActivate();
        Env.Pump->OnIdle = [this](bool& Done) {
            Frame();
            if (OnFrame) OnFrame();
            Done = false;
        };
    }
    void TearDown() override {
        // Windows leave the stack as they go; the application then has none to free.
        Windows.clear();
        A->Finalize();
        A.reset();
    }
    void Frame() {
        Tick += 10;
        bool Success = false;
        A->Draw(Success, Tick);
        ++Frames;
    }
    TGWindow* NewWindow(const char* Name) {
        Windows.emplace_back(new TGWindow());
        TGWindow* W = Windows.back().get();
        W->SetName(Name);
        W->SetWidth(800);
        W->SetHeight(600);
        return W;
    }
    static TGButton* NewButton(TGWindow* W, const char* Name, float L, float T) {
        auto* B = new TGButton(W);
        B->SetName(Name);
        B->SetLeft(L);
        B->SetTop(T);
        B->SetWidth(100);
        B->SetHeight(40);
        W->Add(B);
        return B;
    }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    std::vector<TGPtr<TGWindow>> Windows;
    std::int64_t Tick = 0;
    int Frames = 0;
    std::function<void()> OnFrame;
};

TEST_F(WidgetAppTest, InputReachesTheWidgetsOfTheTopWindow) {
    TGWindow* Main = NewWindow("Main");
    TGButton* Play = NewButton(Main, "Play", 100, 100);
    int Clicks = 0;
    Play->OnClick = [&](TGWidget*) { ++Clicks; };
    Main->Show();
    A->Show(Main);
    EXPECT_FALSE(Main->GetReadyToDraw());
    Frame();
    EXPECT_TRUE(Main->GetReadyToDraw());
    EXPECT_TRUE(Main->CoversEntireScreen());

    A->MouseMove({150, 120});
    Frame();
    EXPECT_EQ(Main->GetOverWidget(), Play);
    A->MouseDown(mbLeft);
    A->MouseUp(mbLeft);
    EXPECT_EQ(Clicks, 1);

    // A window freed while stacked leaves the stack.
    Windows.clear();
    EXPECT_EQ(A->GetWindowCount(), 0);
}

TEST_F(WidgetAppTest, ModalWindowReturnsOnceAClickHidesIt) {
    TGWindow* Main = NewWindow("Main");
    TGButton* Under = NewButton(Main, "Under", 100, 100);
    int UnderClicks = 0;
    Under->OnClick = [&](TGWidget*) { ++UnderClicks; };
    Main->Show();
    A->Show(Main);
    Frame();

    TGWindow* Dialog = NewWindow("Dialog");
    TGButton* Ok = NewButton(Dialog, "Ok", 100, 100);
    Ok->OnClick = [&](TGWidget*) { Dialog->Hide(); };
    int Step = 0;
    OnFrame = [&] {
        // The click lands on the same spot as the button below, which must not hear it.
        if (++Step == 2) A->MouseMove({120, 110});
        if (Step == 4) {
            A->MouseDown(mbLeft);
            A->MouseUp(mbLeft);
        }
    };
    Dialog->ShowModal();
    OnFrame = nullptr;
    EXPECT_FALSE(Dialog->GetVisible());
    EXPECT_EQ(A->GetTopWindow(), Main);
    EXPECT_EQ(Dialog->GetBackgroundWindow(), nullptr);
    EXPECT_EQ(UnderClicks, 0);
    EXPECT_GE(Step, 5) << "the hide finished on a frame after the click";

    // A transition without effects that is waited for returns after the next update.
    Under->Hide();
    Frame();
    const int Before = Frames;
    Under->Show(ShowOptionBit(soWaitEffect));
    EXPECT_EQ(Under->GetState(), wsDefault);
    EXPECT_EQ(Frames, Before + 1);
}

} // namespace
