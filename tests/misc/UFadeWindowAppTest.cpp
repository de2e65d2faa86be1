// A fade window on the application's stack: shown modally with a fade-in, faded out and hidden
// by its own hooks, then freed, while the application runs frames.
#include "AppTestSupport.h"
#include "UFadeWindow.h"
#include "UGApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> DialogLog;
int DialogsAlive = 0;

// Fades out and hides itself as soon as its fade-in has finished.
class TSelfClosingDialog : public TFadeWindow {
    TG_CLONABLE_CLASS(TSelfClosingDialog, TFadeWindow)
    explicit TSelfClosingDialog(TGObject* AOwner = nullptr) : TFadeWindow(AOwner) {
        ++DialogsAlive;
        SetWidth(800);
        SetHeight(600);
    }
    ~TSelfClosingDialog() override { --DialogsAlive; }
    void AfterFadeIn() override {
        DialogLog.push_back("AfterFadeIn");
        FadeOut(false, true, nullptr);
    }
    void LastDraw() override { DialogLog.push_back("LastDraw"); }
    void AfterFadeOut() override { DialogLog.push_back("AfterFadeOut"); }
};

class FadeWindowAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        DialogLog.clear();
        DialogsAlive = 0;
        A.reset(new TGApp(Env.Params()));
        A->Initialize();
        A->AppActivate();
        Env.Pump->OnIdle = [this](bool& Done) {
            Tick += 10;
            bool Success = false;
            A->Draw(Success, Tick);
            ++Frames;
            Done = false;
        };
        Main.reset(new TGWindow());
        Main->SetWidth(800);
        Main->SetHeight(600);
        Main->Show();
        A->Show(Main.get());
    }
    void TearDown() override {
        Main.reset();
        A->Finalize();
        A.reset();
    }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    TGPtr<TGWindow> Main;
    std::int64_t Tick = 0;
    int Frames = 0;
};

TEST_F(FadeWindowAppTest, CreateFadeAndFreeRunsTheWholeFadeAndFreesTheWindow) {
    CreateFadeAndFree<TSelfClosingDialog>(false);
    EXPECT_EQ(DialogLog, (std::vector<std::string>{"AfterFadeIn", "LastDraw", "AfterFadeOut"}));
    EXPECT_EQ(DialogsAlive, 0);
    EXPECT_EQ(A->GetTopWindow(), Main.get());
    // Two fades of about a third of a second each, at 10 ms a frame.
    EXPECT_GE(Frames, 64);
    EXPECT_LT(Frames, 100);
}

} // namespace
