// Fade windows: the fade's timing and hooks, the black last frame of a fade-out, pausing with the
// application, the lock, where the overlay goes among the children, and the references to
// widgets that leave or are freed.
#include "UFadeWindow.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// Writes its hooks into a log, with what the overlay showed when LastDraw ran.
class TRecFadeWindow : public TFadeWindow {
    TG_CLONABLE_CLASS(TRecFadeWindow, TFadeWindow)
    explicit TRecFadeWindow(TGObject* AOwner = nullptr) : TFadeWindow(AOwner) {}
    void LastUpdate(float Interval) override {
        (void)Interval;
        Log.push_back("LastUpdate");
    }
    void LastDraw() override {
        Log.push_back("LastDraw");
        DrawnAlpha = GetFadeWidget() ? int(GetFadeWidget()->GetAlphaValue()) : -1;
    }
    void AfterFadeIn() override { Log.push_back("AfterFadeIn"); }
    void AfterFadeOut() override { Log.push_back("AfterFadeOut"); }

    TLog Log;
    int DrawnAlpha = -1;
};

// A child that remembers the intervals its tree handed it.
class TRecWidget : public TGWidget {
    TG_CLONABLE_CLASS(TRecWidget, TGWidget)
    explicit TRecWidget(TGObject* AOwner = nullptr) : TGWidget(AOwner) {}
    void Update(float Interval) override { Intervals.push_back(Interval); }
    std::vector<float> Intervals;
};

// Counts the windows alive, so that a test can see one freed.
class TCountedFadeWindow : public TFadeWindow {
    TG_CLONABLE_CLASS(TCountedFadeWindow, TFadeWindow)
    explicit TCountedFadeWindow(TGObject* AOwner = nullptr) : TFadeWindow(AOwner) { ++Alive; }
    ~TCountedFadeWindow() override { --Alive; }
    static inline int Alive = 0;
};

constexpr float CStep = 0.01f; // 8 fade units per step at the default speed

class FadeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGWindow::Register();
        Window.reset(new TRecFadeWindow());
        Window->SetName("Fade");
        Window->SetWidth(800);
        Window->SetHeight(600);
        SetWindowMousePos({-1, -1}, 0);
    }
    void TearDown() override {
        Window.reset();
        SetWindowMousePos({0, 0}, 0);
    }
    TRecWidget* NewChild(const char* Name) {
        auto* Child = new TRecWidget(Window.get());
        Child->SetName(Name);
        Window->Add(Child);
        return Child;
    }
    // One frame the way the application runs it: draw, then advance.
    void Frame(float Interval = CStep) {
        Window->DrawTree();
        Window->UpdateTree(Interval);
    }
    // The children's names in drawing order, the overlay as "#".
    std::string Order() const {
        std::string Result;
        for (const TGWidget* Child : Window->GetItems())
            Result += dynamic_cast<const TFadeWidget*>(Child) ? "#" : Child->GetName();
        return Result;
    }
    // A visible window at full value, as after a finished fade-in.
    void FullyShown() {
        Window->SetFadeValue(255);
        Window->SetFadeState(fwsNone);
    }

    TGPtr<TRecFadeWindow> Window;
};

TEST_F(FadeWindowTest, DefaultsAreBlackWithoutFadeAndTheOverlayWaitsOutsideTheChildren) {
    EXPECT_EQ(Window->FadeSpeed, 800);
    EXPECT_EQ(Window->GetFadeState(), fwsNone);
    EXPECT_EQ(Window->GetFadeValue(), 0);
    ASSERT_NE(Window->GetFadeWidget(), nullptr);
    EXPECT_FALSE(Window->GetFadeWidget()->GetVisible());
    EXPECT_EQ(Window->GetCount(), 0);
    // A window that never fades draws without the overlay.
    NewChild("A");
    Frame();
    EXPECT_EQ(Order(), "A");
}

TEST_F(FadeWindowTest, FadeInReachesFullValueAfterAboutAThirdOfASecondAndCallsAfterFadeInOnce) {
    Window->FadeIn(false, false, nullptr);
    int Steps = 0;
    while (Window->GetFadeState() == fwsFadeIn && Steps < 1000) {
        Frame();
        ++Steps;
    }
    // 255 / 800 s = 0.319 s: the 32nd step of 10 ms passes 255.
    EXPECT_EQ(Steps, 32);
    EXPECT_EQ(Window->GetFadeValue(), 255);
    for (int I = 0; I < 5; ++I)
        Frame();
    EXPECT_EQ(Window->Log, TLog{"AfterFadeIn"});
    // The overlay stays a child, fully transparent rather than at the last faded frame's alpha.
    EXPECT_EQ(Order(), "#");
    EXPECT_EQ(Window->GetFadeWidget()->GetAlphaValue(), 255);
}

TEST_F(FadeWindowTest, InactiveApplicationFreezesTheFadeAndTheTreeUntilActiveAgain) {
    TRecWidget* Child = NewChild("A");
    Window->FadeIn(false, false, nullptr);
    for (int I = 0; I < 16; ++I)
        Frame();
    EXPECT_FLOAT_EQ(Window->GetFadeValue(), 128);
    Window->ApplicationDeactivateHelper();
    EXPECT_TRUE(Window->GetPaused());
    Child->Intervals.clear();
    for (int I = 0; I < 50; ++I)
        Frame();
    EXPECT_FLOAT_EQ(Window->GetFadeValue(), 128);
    EXPECT_EQ(Window->GetFadeState(), fwsFadeIn);
    EXPECT_EQ(Child->Intervals, std::vector<float>(50, 0.0f));
    EXPECT_TRUE(Window->Log.empty());
    Window->ApplicationActivateHelper();
    EXPECT_FALSE(Window->GetPaused());
    Frame();
    EXPECT_FLOAT_EQ(Window->GetFadeValue(), 136);
    EXPECT_FLOAT_EQ(Child->Intervals.back(), CStep);
}

TEST_F(FadeWindowTest, FadeOutShowsOneBlackFrameThenEndsHidden) {
    FullyShown();
    Window->FadeOut(false, true, nullptr);
    int Steps = 0;
    while (Window->GetFadeValue() > 0 && Steps < 1000) {
        Frame();
        ++Steps;
    }
    // 255 - 8 * 32 < 5: the value snaps to 0 on the 32nd step, with nothing called yet.
    EXPECT_EQ(Steps, 32);
    EXPECT_TRUE(Window->Log.empty());
    EXPECT_TRUE(Window->GetVisible());
    // The next update marks the last frame, the frame is drawn black, the update after it ends.
    Window->DrawTree();
    Window->UpdateTree(CStep);
    EXPECT_EQ(Window->Log, TLog{"LastUpdate"});
    EXPECT_TRUE(Window->GetLastUpdateFlag());
    Window->DrawTree();
    EXPECT_EQ(Window->Log, (TLog{"LastUpdate", "LastDraw"}));
    EXPECT_EQ(Window->DrawnAlpha, 0);
    EXPECT_TRUE(Window->GetVisible());
    Window->UpdateTree(CStep);
    EXPECT_EQ(Window->Log, (TLog{"LastUpdate", "LastDraw", "AfterFadeOut"}));
    EXPECT_FALSE(Window->GetVisible());
    EXPECT_EQ(Window->GetFadeState(), fwsNone);
    EXPECT_FALSE(Window->GetLastUpdateFlag());
    Frame();
    EXPECT_EQ(Window->Log.size(), 3u);
}

TEST_F(FadeWindowTest, FadeOutWithoutHideStaysVisibleAndBlack) {
    FullyShown();
    Window->FadeOut(false, false, nullptr);
    for (int I = 0; I < 40; ++I)
        Frame();
    EXPECT_EQ(Window->Log, (TLog{"LastUpdate", "LastDraw", "AfterFadeOut"}));
    EXPECT_TRUE(Window->GetVisible());
    Frame();
    EXPECT_EQ(Window->GetFadeWidget()->GetAlphaValue(), 0);
}

TEST_F(FadeWindowTest, FadeOutDuringAFadeOutChangesNothing) {
    TRecWidget* A = NewChild("A");
    TRecWidget* B = NewChild("B");
    FullyShown();
    Window->FadeOut(false, true, A);
    Frame();
    const float Value = Window->GetFadeValue();
    struct {
        bool Lock, Hide;
        TGWidget* After;
    } Calls[] = {{true, false, B}, {false, false, nullptr}, {true, true, nullptr}};
    for (const auto& Call : Calls) {
        Window->FadeOut(Call.Lock, Call.Hide, Call.After);
        EXPECT_EQ(Window->GetFadeState(), fwsFadeOut);
        EXPECT_TRUE(Window->GetHideAfterFadeOut());
        EXPECT_FALSE(Window->GetLockUpdate());
        EXPECT_EQ(Window->GetLastFadedWidget(), A);
        EXPECT_EQ(Window->GetFadeValue(), Value);
    }
}

TEST_F(FadeWindowTest, InterruptedFadesGoOnFromTheValueReached) {
    Window->FadeIn(false, false, nullptr);
    for (int I = 0; I < 16; ++I)
        Frame();
    ASSERT_FLOAT_EQ(Window->GetFadeValue(), 128);
    Window->FadeOut(false, false, nullptr);
    EXPECT_FLOAT_EQ(Window->GetFadeValue(), 128);
    Frame();
    EXPECT_FLOAT_EQ(Window->GetFadeValue(), 120);
    // And back: a fade-in from the middle of a fade-out.
    Window->FadeIn(false, false, nullptr);
    Frame();
    EXPECT_FLOAT_EQ(Window->GetFadeValue(), 128);
    EXPECT_TRUE(Window->Log.empty());
}

TEST_F(FadeWindowTest, FadeInAfterAnInterruptedLastFrameLetsTheNextFadeOutRunItsCourse) {
    FullyShown();
    Window->FadeOut(false, false, nullptr);
    while (!Window->GetLastUpdateFlag())
        Frame();
    // The screen fades back in during the black last frame.
    Window->FadeIn(false, false, nullptr);
    EXPECT_FALSE(Window->GetLastUpdateFlag());
    for (int I = 0; I < 40; ++I)
        Frame();
    ASSERT_EQ(Window->GetFadeState(), fwsNone);
    ASSERT_EQ(Window->GetFadeValue(), 255);
    Window->Log.clear();
    Window->FadeOut(false, false, nullptr);
    Frame();
    EXPECT_EQ(Window->GetFadeState(), fwsFadeOut);
    EXPECT_FLOAT_EQ(Window->GetFadeValue(), 247);
    EXPECT_TRUE(Window->Log.empty());
}

TEST_F(FadeWindowTest, CustomStateLeavesTheValueToTheScreen) {
    Window->SetFadeState(fwsCustom);
    Window->SetFadeValue(100);
    Frame();
    EXPECT_EQ(Window->GetFadeValue(), 100);
    // The overlay follows the value the screen set.
    Frame();
    EXPECT_EQ(Order(), "#");
    EXPECT_EQ(Window->GetFadeWidget()->GetAlphaValue(), 100);
}

TEST_F(FadeWindowTest, LockFreezesTheContentWhileAFadeRunsButNotTheFade) {
    TRecWidget* Child = NewChild("A");
    Window->FadeIn(true, false, nullptr);
    EXPECT_TRUE(Window->IsFrozenByLock());
    for (int I = 0; I < 32; ++I)
        Frame();
    EXPECT_EQ(Window->GetFadeState(), fwsNone);
    EXPECT_EQ(Window->Log, TLog{"AfterFadeIn"});
    EXPECT_EQ(Child->Intervals, std::vector<float>(32, 0.0f));
    // Once the fade has ended the lock no longer holds the tree.
    EXPECT_FALSE(Window->IsFrozenByLock());
    Frame();
    EXPECT_FLOAT_EQ(Child->Intervals.back(), CStep);
}

TEST_F(FadeWindowTest, OverlayGoesRightAfterTheLastFadedWidget) {
    struct {
        const char* What;
        const char* FadeAfter; // a child's name, or empty for null
        const char* FirstFrame;
        const char* SecondFrame;
    } Cases[] = {
        {"null: after the last child", "", "ABC#", "ABC#"},
        {"the last child", "C", "ABC#", "ABC#"},
        // The overlay joins at the end; one list move puts it on A's place, the next after A.
        {"the first child settles one frame later", "A", "#ABC", "A#BC"},
        {"a middle child", "B", "A#BC", "AB#C"},
    };
    for (const auto& Case : Cases) {
        SetUp();
        NewChild("A");
        NewChild("B");
        NewChild("C");
        Window->FadeIn(false, false, *Case.FadeAfter ? Window->FindWidget(Case.FadeAfter) : nullptr);
        Frame();
        EXPECT_EQ(Order(), Case.FirstFrame) << Case.What;
        Frame();
        EXPECT_EQ(Order(), Case.SecondFrame) << Case.What;
        Frame();
        EXPECT_EQ(Order(), Case.SecondFrame) << Case.What << " (settled)";
    }
}

TEST_F(FadeWindowTest, OverlayFromAnEarlierPlaceMovesInFrontOfTheWidgetsItMustNotCover) {
    NewChild("A");
    NewChild("B");
    NewChild("C");
    Window->FadeIn(false, false, Window->FindWidget("A"));
    Frame();
    Frame();
    ASSERT_EQ(Order(), "A#BC");
    // A later fade after C: the overlay stands before C and lands right after it at once.
    Window->FadeOut(false, false, Window->FindWidget("C"));
    Frame();
    EXPECT_EQ(Order(), "ABC#");
    // Null again means the last child other than the overlay.
    FullyShown();
    Window->FadeIn(false, false, nullptr);
    EXPECT_EQ(Window->GetLastFadedWidget(), Window->FindWidget("C"));
}

TEST_F(FadeWindowTest, WithoutChildrenOrWithTheLastFadedWidgetGoneTheOverlayCoversEverything) {
    struct {
        const char* What;
        void (*Act)(TRecFadeWindow& Window, TGWidget* A);
    } Cases[] = {
        {"no children", nullptr},
        {"removed and freed", [](TRecFadeWindow& W, TGWidget* A) { W.Remove(A); }},
        {"freed directly", [](TRecFadeWindow&, TGWidget* A) { TGObject::Free(A); }},
        {"freed during a pass",
         [](TRecFadeWindow&, TGWidget* A) {
             TGWidgetPass Pass;
             TGWidget::FreeWidget(A);
         }},
    };
    for (const auto& Case : Cases) {
        SetUp();
        if (!Case.Act) {
            Window->FadeIn(false, false, nullptr);
            EXPECT_EQ(Window->GetLastFadedWidget(), nullptr) << Case.What;
            Frame();
            EXPECT_EQ(Order(), "#") << Case.What;
            NewChild("Late");
            Frame();
            EXPECT_EQ(Order(), "Late#") << Case.What;
            continue;
        }
        TRecWidget* A = NewChild("A");
        NewChild("B");
        Window->FadeIn(false, false, A);
        Frame();
        Frame();
        ASSERT_EQ(Order(), "A#B") << Case.What;
        Case.Act(*Window, A);
        EXPECT_EQ(Window->GetLastFadedWidget(), nullptr) << Case.What;
        Frame();
        EXPECT_EQ(Order(), "B#") << Case.What;
    }
}

TEST_F(FadeWindowTest, LastFadedWidgetMovedToAnotherParentNoLongerPlacesTheOverlay) {
    TRecWidget* A = NewChild("A");
    TRecWidget* B = NewChild("B");
    NewChild("C");
    Window->FadeIn(false, false, A);
    Frame();
    Frame();
    ASSERT_EQ(Order(), "A#BC");
    // A lives on inside B, no longer a child of the window.
    B->Add(A);
    EXPECT_EQ(Window->GetLastFadedWidget(), A);
    Frame();
    EXPECT_EQ(Order(), "BC#");
}

TEST_F(FadeWindowTest, CopyingATemplateInKeepsOneOverlayOfTheWindowsOwn) {
    NewChild("A");
    Window->FadeIn(false, false, nullptr);
    Frame();
    ASSERT_EQ(Order(), "A#");
    TGPtr<TRecFadeWindow> Copy(new TRecFadeWindow());
    Copy->FadeIn(false, false, nullptr);
    Copy->DrawTree();
    // The copy's children are freed (its overlay among them) and the source's cloned in.
    Copy->Assign(Window.get());
    EXPECT_EQ(Copy->GetCount(), 1);
    EXPECT_EQ(Copy->GetFadeWidget(), nullptr);
    Copy->SetLastFadedWidget(nullptr);
    Copy->DrawTree();
    ASSERT_NE(Copy->GetFadeWidget(), nullptr);
    ASSERT_EQ(Copy->GetCount(), 2);
    EXPECT_EQ(Copy->GetItem(0)->GetName(), "A");
    EXPECT_EQ(Copy->GetItem(1), Copy->GetFadeWidget());
}

TEST_F(FadeWindowTest, ASavedFadeWindowLoadsBackIntoAPlainWindow) {
    auto* A = new TGWidget(Window.get());
    A->SetName("A");
    Window->Add(A);
    Window->FadeIn(false, false, nullptr);
    Frame();
    ASSERT_EQ(Order(), "A#");
    const std::string Saved = Window->SaveToXML()->SaveToString();
    EXPECT_EQ(Saved.find("TFadeWidget"), std::string::npos) << Saved;
    TGXMLNode XML;
    XML.LoadFromString(Saved);
    XML.SetStrAttr("ClassName", "TGWindow"); // screens are classes of the program, not of documents
    TGPtr<TGWindow> Plain(new TGWindow());
    Plain->LoadFromXML(nullptr, XML);
    ASSERT_EQ(Plain->GetCount(), 1);
    EXPECT_EQ(Plain->GetItem(0)->GetName(), "A");
}

TEST(CreateFadeAndFreeTest, FreesTheWindowWhenShowingFails) {
    TCountedFadeWindow::Alive = 0;
    // Without an application the modal show raises.
    EXPECT_THROW(CreateFadeAndFree<TCountedFadeWindow>(false), Exception);
    EXPECT_EQ(TCountedFadeWindow::Alive, 0);
}

} // namespace
