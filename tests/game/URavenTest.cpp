// The hint raven over a small game of its own: the count of hints on the interface's label (through
// the dictionary), the times of "Misc.cfg", a target without a picture, and what a "Misc.cfg"
// without the times does.
#include "URaven.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGLabel.h"
#include "UGProgressBar.h"
#include "UGSymbol.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreen.h"
#include "UPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// The label and the progress bar share one rectangle under "Hint", and the bar starts hidden, so
// the tests can see which of the two the raven shows.
const char* const WindowXML =
    R"(<Widget Name="GameScreen" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="GameInterface" ClassName="TGWidget" Left="0" Top="500" Width="800" Height="100">
    <Widget Name="Hint" ClassName="TGWidget" Left="700" Top="0" Width="100" Height="100">
      <Widget Name="BtnHint" ClassName="TGButton" Left="0" Top="0" Width="100" Height="80"/>
      <Widget Name="Raven" ClassName="TGWidget" Left="30" Top="-40" Width="40" Height="40"/>
      <Widget Name="Label" ClassName="TGLabel" Left="0" Top="80" Width="100" Height="20"/>
      <Widget Name="ProgressBar" ClassName="TGProgressBar" Left="0" Top="80" Width="100" Height="20"
          Visible="False"/>
    </Widget>
  </Widget>
</Widget>)";

// An object without a picture: the raven aims at the middle of its rectangle.
const char* const LocationXML = R"(<Location Class="TLocation" Name="Location_01_01" ItemsPageCount="1">
  <Object ID="Box" LocationBehaviorName="Pickable" Caption="Box" Left="100" Top="120" Width="60"
      Height="40" PageMax="1" AllowMouse="True"/>
</Location>)";

// Each frame advances the widget tree by 0.05 s, and RunUntilStatus counts its limits in steps of
// this size.
constexpr int FrameMs = 50;

class RavenTest : public ::testing::Test {
protected:
    // MiscAttributes goes into the Misc opening tag, so an empty string leaves out both times. The
    // dictionary maps "Hints: %d" to "Clues left: %d", and all files are put in place before the
    // game starts. The final frame lets the label show the first count.
    void Start(const std::string& MiscAttributes) {
        Env.Root.Put("data/Resources/win/GameScreen.win", WindowXML);
        Env.Root.Put("data/Resources/cfg/Misc.cfg",
                     "<Misc Fullscreen=\"False\" " + MiscAttributes + ">" + PlayedGameScoreMode + "</Misc>");
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\nHints: %d;Clues left: %d\n");
        Env.Root.Put("data/Resources/loc/Location_01_01.loc", LocationXML);
        Game.Start(Env.Params());
        Screen->Show();
        // The cast gives null if the screen's raven is not a TRaven, and the assert then stops
        // Start.
        Raven = dynamic_cast<TRaven*>(&Screen->GetRaven());
        ASSERT_NE(Raven, nullptr);
        Frames(1);
    }
    void TearDown() override { Game.Stop(); }
    void Frames(int Count) {
        for (int I = 0; I < Count; ++I)
            Screen->UpdateTree(FrameMs / 1000.0f);
    }
    // The status is checked before each frame, so this returns 0 if the status already holds. With
    // LimitMs 100 it checks at 0, 50 and 100 ms, playing a frame after each check, and then
    // returns -1.
    int RunUntilStatus(TRavenStatus Status, int LimitMs) {
        for (int Played = 0; Played <= LimitMs; Played += FrameMs) {
            if (Raven->GetStatus() == Status) return Played;
            Frames(1);
        }
        return -1;
    }
    std::string LabelText() const {
        return static_cast<TGLabel*>(Screen->FindWidget(TRaven::CLabelWidget))->GetData();
    }
    // A captured line counts once however often it holds Part.
    int ErrorsNaming(const std::string& Part) const {
        return int(
            std::count_if(DataErrors.Lines.begin(), DataErrors.Lines.end(),
                          [&](const std::string& Line) { return Line.find(Part) != std::string::npos; }));
    }

    // Declared first, so it is built before the environment and game and destroyed after them.
    TDataErrorCapture DataErrors;
    TAppEnvironment Env;
    TPlayedGame Game;
    // A reference into Game, valid only while Game lives.
    TGPtr<TGameScreen>& Screen = Game.Screen;
    TRaven* Raven = nullptr;
};

TEST_F(RavenTest, TheLabelCountsTheHintsAndTheBarFillsOverTheConfiguredRefill) {
    Start("HintRefillTime=\"2000\" LampReturnTime=\"3000\"");
    EXPECT_EQ(Raven->GetHintRefillTime(), 2000);
    EXPECT_EQ(Raven->GetLampReturnTime(), 3000);
    EXPECT_EQ(LabelText(), "Clues left: 1") << "the count through the dictionary";
    CurrentPlayer->HintsCount = 4;
    Frames(1);
    EXPECT_EQ(LabelText(), "Clues left: 4");

    // The middle of the box's rectangle, as the box has no picture.
    CurrentPlayer->HintsCount = 1;
    // With one hint left, the raven flies away with the hint instead of returning at once (compare
    // rsDoingHint with three hints below).
    Raven->FlyTo(GameObjectCollector->GetByID("Box"));
    ASSERT_EQ(Raven->GetStatus(), rsDoingAwayHint);
    ASSERT_GE(RunUntilStatus(rsAwayWithoutLamp, 20000), 0);
    EXPECT_EQ(Raven->GetSparkCount(), 0) << "this game has no spark animation";
    Frames(1);
    const TGWidget* Label = Screen->FindWidget(TRaven::CLabelWidget);
    auto* Bar = static_cast<TGProgressBar*>(Screen->FindWidget(TRaven::CProgressBarWidget));
    EXPECT_FALSE(Label->GetVisible()) << "no count while away";
    EXPECT_TRUE(Bar->GetVisible());
    // Together with the frame above, this makes 20 frames, which is 1000 ms. That is half of the
    // 2000 ms refill, hence a position near 0.5.
    Frames(1000 / FrameMs - 1);
    EXPECT_NEAR(Bar->GetPosition(), 0.5f, 0.03f);
    const int Back = RunUntilStatus(rsFree, 5000);
    ASSERT_GE(Back, 0);
    // The bound is 1000 ms of refill left, 1200 ms of flight back and two frames of slack, 2300 ms
    // in all.
    EXPECT_LE(Back, 1000 + 1200 + 2 * FrameMs) << "the rest of the refill and the flutter back";
    Frames(1);
    EXPECT_TRUE(Label->GetVisible());
    EXPECT_EQ(LabelText(), "Clues left: 1");
}

TEST_F(RavenTest, TheRavenAimsAtTheMiddleOfAnObjectWithoutPicture) {
    Start("HintRefillTime=\"2000\" LampReturnTime=\"3000\"");
    CurrentPlayer->HintsCount = 3;
    Raven->FlyTo(GameObjectCollector->GetByID("Box"));
    ASSERT_EQ(Raven->GetStatus(), rsDoingHint);
    // At the arrival the flight is at the box's middle (130, 140).
    float Nearest = 1e9f;
    // (130, 140) is Left 100 plus half of 60 and Top 120 plus half of 40. The loop keeps the
    // closest sampled distance until the raven is free or 20 s have passed.
    for (int Played = 0; Played < 20000 && Raven->GetStatus() != rsFree; Played += FrameMs) {
        Frames(1);
        const TGFlatVector P = Raven->GetPosition();
        Nearest = std::min(Nearest, std::hypot(P.X - 130, P.Y - 140));
    }
    // The raven moves between samples, so the allowed miss is one frame's worth of 50 pixels.
    EXPECT_LE(Nearest, 1.0f * FrameMs);
    EXPECT_EQ(Raven->GetStatus(), rsFree);
}

TEST_F(RavenTest, MissingTimesAreToldWhenNeededAndTheDefaultsServe) {
    Start("");
    EXPECT_EQ(ErrorsNaming("LampReturnTime"), 0) << "nothing is told while the time is not needed";
    // Stealing the lamp is the first thing to need LampReturnTime, so the missing time is reported
    // here, once.
    Raven->StealLamp();
    EXPECT_EQ(ErrorsNaming("LampReturnTime"), 1);
    EXPECT_EQ(Raven->GetStatus(), rsStealingLamp);
    // Not free within the default time less 2000 ms, but free within the next 6000 ms. The second
    // check starts where the first one stopped.
    EXPECT_LT(RunUntilStatus(rsFree, TRaven::CDefaultLampReturnTime - 2000), 0)
        << "not back before the default";
    EXPECT_GE(RunUntilStatus(rsFree, 6000), 0);
    EXPECT_EQ(ErrorsNaming("HintRefillTime"), 0);
}

} // namespace
