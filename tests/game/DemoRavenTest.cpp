// The hint raven, played on the demo's archive as the game plays it (the study of a new game, the
// demo's "HintRefillTime" and "LampReturnTime"): a hint flies the raven to the object, marks it with
// a spark and costs one hint; the last hint sends it away until the refill time is over, and it
// comes back with one; wild clicks bring the cat, which keeps the lamp away for the return time.
#include "URaven.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGProgressBar.h"
#include "UGSymbol.h"
#include "UGWidget.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreen.h"
#include "UGameScreenStates.h"
#include "UGoalStack.h"
#include "UInventory.h"
#include "ULocation.h"
#include "UPlayer.h"
#include "USpeechBubbleDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace {

const std::string DemoArchive = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";

// Each frame advances the screen by 50 ms (0.05 s passed to UpdateTree); RunUntil counts time in
// these steps, so every measured time is a multiple of 50 and the tolerances below are given in
// frames.
constexpr int FrameMs = 50;

// Straight-line distance in the plane, used both for the expected flight legs and for where the
// raven ends up.
float Distance(TGFlatVector A, TGFlatVector B) {
    return std::hypot(A.X - B.X, A.Y - B.Y);
}

class DemoRavenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test stops here when the demo build has not produced its archive, before any game is
        // started.
        ASSERT_TRUE(std::filesystem::is_regular_file(DemoArchive)) << DemoArchive;
        TGAppParams Params = Env.Params();
        Params.ResourcesLocation = DemoArchive;
        Game.Start(Params);
        Screen->Show();
        A->Show(Screen.get());
        // The cast reaches TRaven's own members; a null result means the screen's raven is of
        // another kind.
        Raven = dynamic_cast<TRaven*>(&Screen->GetRaven());
        ASSERT_NE(Raven, nullptr) << "the game screen makes its raven";
        // The interface rises.
        Frames(40);
        // This and the checks below run only after the 40 frames, that is 2000 ms of play.
        ASSERT_TRUE(CurrentPlayer->HasLamp) << "a new game has the raven from the start";
        ASSERT_EQ(Raven->GetStatus(), rsFree);
        // The teapot is the target of most hints below; every test fails in SetUp if the study has
        // no object with this ID.
        Teapot = GameObjectCollector->GetByID("Teapot");
        ASSERT_NE(Teapot, nullptr);
    }
    void TearDown() override { Game.Stop(); }
    void Frames(int Count) {
        for (int I = 0; I < Count; ++I)
            Screen->UpdateTree(FrameMs / 1000.0f);
    }
    // Plays frames until Done holds or LimitMs have passed; the milliseconds played, -1 when
    // Done never held.
    int RunUntil(const std::function<bool()>& Done, int LimitMs) {
        // Done is checked before each frame, at 0, 50, ... up to LimitMs, so a condition already
        // true returns 0 and no frame is played.
        for (int Played = 0; Played <= LimitMs; Played += FrameMs) {
            if (Done()) return Played;
            Frames(1);
        }
        return -1;
    }
    int RunUntilStatus(TRavenStatus Status, int LimitMs) {
        // The lambda captures the fixture by reference and reads the status anew at each check.
        return RunUntil([&] { return Raven->GetStatus() == Status; }, LimitMs);
    }
    TGFlatVector SparkAt(int Index) const {
        // The matrix's translation row (M[3][0], M[3][1]) is taken as the spark's place in the
        // frame and compared with the marked object's centre.
        const TGMatrix& M = Raven->GetSpark(Index)->GetMatrix();
        return {M.M[3][0], M.M[3][1]};
    }
    TGWidget* Widget(const char* Path) const { return Screen->FindWidget(Path); }
    // Whether the bubble shows the player's remark about ravens; counts its appearances.
    void WatchBubble(int& Appearances, bool& Shown) const {
        // The bubble counts only while it is visible and its text contains "ravens"; any other
        // remark leaves Now false.
        const bool Now = Screen->IsSpeechBubbleVisible() &&
                         Screen->GetSpeechBubble()->GetText().find("ravens") != std::string::npos;
        // An appearance is counted only on the change from not shown to shown, so a bubble that
        // stays up over many frames counts once; Shown carries that state from call to call.
        if (Now && !Shown) ++Appearances;
        Shown = Now;
    }
    // The time from a hint's start to its arrival: the rise ("up"), then the flight's key points,
    // each after its distance over its speed, rounded.
    int ArrivalTime(TGFlatVector Dest) const {
        // Four legs between five points: perch, the hint state's three fixed points, then the
        // destination.
        const TGFlatVector Points[] = {Raven->GetPerchCentre(), TRavenHintState::CFirstPoint,
                                       TRavenHintState::CSecondPoint, TRavenHintState::CThirdPoint, Dest};
        // Speeds in pixels per millisecond, one per leg; for example a 300-pixel last leg at 0.75
        // adds 400 ms.
        const float Speeds[] = {1, 2, 100, 0.75f};
        // The 500 ms of the rise come before the first leg.
        int Time = 500;
        for (int I = 0; I < 4; ++I)
            Time += int(std::lround(Distance(Points[I], Points[I + 1]) / Speeds[I]));
        return Time;
    }

    void ExpectNoDataErrors() const {
        // One failure per captured line, so a run with several data errors reports each of them.
        for (const std::string& Line : DataErrors.Lines)
            ADD_FAILURE() << "data error: " << Line;
    }

    TDataErrorCapture DataErrors;
    TAppEnvironment Env;
    TPlayedGame Game;
    // A and Screen are references into Game, so they see what Game.Start sets up.
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    // Set in SetUp from the screen, which owns the raven; the fixture only points at it.
    TRaven* Raven = nullptr;
    TGameObject* Teapot = nullptr;
};

TEST_F(DemoRavenTest, AHintFliesToTheObjectMarksItUsesOneHintAndTheRavenIsFreeAgain) {
    // Three hints, so this hint is not the last and the raven does not go away afterwards.
    CurrentPlayer->HintsCount = 3;
    const TGFlatVector Perch = Raven->GetPerchCentre();
    const TGFlatVector Dest = Teapot->GetBoundingRect().Center();
    ASSERT_TRUE(Raven->CanHint());
    Raven->FlyTo(Teapot);
    EXPECT_EQ(Raven->GetStatus(), rsDoingHint);
    EXPECT_EQ(CurrentPlayer->HintsCount, 2) << "one hint is used at once";
    EXPECT_FALSE(Raven->IsIdleOrAway());
    EXPECT_FALSE(Raven->CanHint()) << "one hint at a time";

    const int Marked = RunUntil([&] { return Raven->GetSparkCount() > 0; }, 20000);
    ASSERT_GE(Marked, 0) << "the object is marked";
    // The spark's first appearance, counted from FlyTo, must fall within two frames (100 ms) of
    // the time worked out from the legs.
    EXPECT_NEAR(Marked, ArrivalTime(Dest), 2 * FrameMs);
    EXPECT_NEAR(SparkAt(0).X, Dest.X, 0.5f);
    EXPECT_NEAR(SparkAt(0).Y, Dest.Y, 0.5f);
    // Within one frame of flight at speed 1, i.e. 50 pixels.
    EXPECT_LE(Distance(Raven->GetPosition(), Dest), 1.0f * FrameMs) << "the raven is at the object";

    ASSERT_GE(RunUntilStatus(rsFree, 20000), 0) << "the raven comes back";
    EXPECT_EQ(CurrentPlayer->HintsCount, 2);
    EXPECT_EQ(Raven->RavenTranslation, TGFlatVector{}) << "on its perch";
    EXPECT_LE(Distance(Raven->GetPosition(), Perch), 0.5f);
    EXPECT_TRUE(Raven->GetEnabled());
    EXPECT_TRUE(Raven->IsIdleOrAway());
    EXPECT_TRUE(Raven->CanHint());
    ExpectNoDataErrors();
}

TEST_F(DemoRavenTest, TheLastHintSendsTheRavenAwayForTheRefillTimeAndItComesBackWithOne) {
    // One hint, so this FlyTo spends the last hint and takes the away path.
    CurrentPlayer->HintsCount = 1;
    const int Refill = Raven->GetHintRefillTime();
    ASSERT_EQ(Refill, 45000) << "the demo's Misc.cfg";
    Raven->FlyTo(Teapot);
    EXPECT_EQ(Raven->GetStatus(), rsDoingAwayHint);
    EXPECT_EQ(CurrentPlayer->HintsCount, 0);
    ASSERT_GE(RunUntil([&] { return Raven->GetSparkCount() > 0; }, 20000), 0) << "the last hint marks too";
    ASSERT_GE(RunUntilStatus(rsAwayWithoutLamp, 20000), 0);
    EXPECT_TRUE(Raven->IsIdleOrAway()) << "the hint is over";
    // The interface follows the status in the next frame.
    Frames(1);

    auto* Bar = dynamic_cast<TGProgressBar*>(Widget(TRaven::CProgressBarWidget));
    ASSERT_NE(Bar, nullptr);
    const TGWidget* Button = Widget(TRaven::CButtonWidget);
    EXPECT_TRUE(Bar->GlobalVisible());
    EXPECT_FALSE(Button->GetVisible()) << "no hint button while away";
    EXPECT_FALSE(Raven->CanHint());
    EXPECT_TRUE(Raven->CanTakeHint()) << "a hint object can still call it back";
    // The bar starts empty once the raven is away.
    EXPECT_LT(Bar->GetPosition(), 0.01f);

    // The bar fills over the refill time.
    Frames(Refill / 2 / FrameMs);
    EXPECT_NEAR(Bar->GetPosition(), 0.5f, 0.01f);
    EXPECT_EQ(Raven->GetStatus(), rsAwayWithoutLamp);
    EXPECT_EQ(CurrentPlayer->HintsCount, 0);

    const int Back = RunUntilStatus(rsFree, Refill);
    ASSERT_GE(Back, 0) << "the raven comes back";
    // Back is counted from the half-way point, so it must be at least 22500 − 100 = 22400 ms more.
    EXPECT_GE(Back, Refill / 2 - 2 * FrameMs);
    EXPECT_EQ(CurrentPlayer->HintsCount, 1) << "with one hint";
    EXPECT_TRUE(Button->GetVisible());
    EXPECT_FALSE(Bar->GetVisible());
    EXPECT_EQ(Raven->RavenTranslation, TGFlatVector{});
    EXPECT_TRUE(Raven->CanHint());
    ExpectNoDataErrors();
}

TEST_F(DemoRavenTest, ThePlayerRemarksOnTheRavensOnlyTheFirstTimeItLeaves) {
    ASSERT_FALSE(CurrentPlayer->OutOfHintsReported);
    int Appearances = 0;
    bool Shown = false;
    // Two departures in one test; the count staying at 1 after the second shows the remark is not
    // repeated.
    for (int Departure = 0; Departure < 2; ++Departure) {
        SCOPED_TRACE(Departure);
        CurrentPlayer->HintsCount = 1;
        Raven->FlyTo(Teapot);
        ASSERT_EQ(Raven->GetStatus(), rsDoingAwayHint);
        ASSERT_GE(RunUntil(
                      [&] {
                          WatchBubble(Appearances, Shown);
                          return Raven->GetStatus() == rsFree;
                      },
                      Raven->GetHintRefillTime() + 20000),
                  0);
        EXPECT_TRUE(CurrentPlayer->OutOfHintsReported) << "the flag is kept with the profile";
        EXPECT_EQ(Appearances, 1);
    }
}

TEST_F(DemoRavenTest, WildClicksBringTheCatAndTheLampComesBackAfterTheReturnTime) {
    const int Return = Raven->GetLampReturnTime();
    ASSERT_EQ(Return, 30000) << "the demo's Misc.cfg";
    CurrentPlayer->HintsCount = 2;
    // Seven presses on nothing in the study fail the click check.
    A->SetMousePos(TGPoint{24, 200});
    Frames(1);
    ASSERT_EQ(Screen->GetMouseCaptureObject(), nullptr) << "the curtain takes no clicks";
    // Seven press and release pairs in a row, without frames between them.
    for (int I = 0; I < 7; ++I) {
        Screen->MouseDown(mbLeft);
        Screen->MouseUp(mbLeft);
    }
    Frames(1);
    EXPECT_EQ(Raven->GetStatus(), rsStealingLamp);
    ASSERT_GE(RunUntilStatus(rsAwayWithLamp, 5000), 0);
    EXPECT_FALSE(Raven->GetEnabled()) << "the raven has flown off";
    EXPECT_FALSE(Raven->CanHint());
    ASSERT_GE(RunUntil([&] { return CurrentPlayer->LampStolenReported; }, 5000), 0) << "the player's remark";
    EXPECT_TRUE(Raven->IsCatShown());
    // FlyTo while the lamp is away changes neither the status nor the hint count.
    Raven->FlyTo(Teapot);
    EXPECT_EQ(Raven->GetStatus(), rsAwayWithLamp) << "no hint while the lamp is away";
    EXPECT_EQ(CurrentPlayer->HintsCount, 2);

    // A second failure while away starts the wait again.
    Frames(Return / 2 / FrameMs);
    ASSERT_EQ(Raven->GetStatus(), rsAwayWithLamp);
    Raven->StealLamp();
    // A further 450 frames (22500 ms) make 37500 ms since the first theft, past the return time,
    // so a raven still away proves that StealLamp restarted the wait.
    Frames(Return * 3 / 4 / FrameMs);
    EXPECT_EQ(Raven->GetStatus(), rsAwayWithLamp) << "the wait started again";
    EXPECT_TRUE(Raven->IsCatShown());

    // The full return time is allowed from the restart.
    const int Back = RunUntilStatus(rsFree, Return);
    ASSERT_GE(Back, 0) << "the lamp comes back";
    EXPECT_TRUE(Raven->GetEnabled());
    EXPECT_FALSE(Raven->IsCatShown()) << "the cat has leapt away";
    EXPECT_EQ(CurrentPlayer->HintsCount, 2) << "the theft costs no hint";
    EXPECT_TRUE(Raven->CanHint());
    ExpectNoDataErrors();
}

TEST_F(DemoRavenTest, AHintForAHiddenObjectFliesToWhatHidesItAndShowsTheTools) {
    TGameObject* Compass = GameObjectCollector->GetByID("Compass");
    TGameObject* Hourglass = GameObjectCollector->GetByID("Hourglass");
    ASSERT_NE(Compass, nullptr);
    ASSERT_NE(Hourglass, nullptr);
    // The list names what hides the compass; the spark is expected on the hourglass.
    Compass->SetHiddenBy("Nothing, Hourglass");
    CurrentPlayer->HintsCount = 3;
    const TGWidget* Tag = Widget("GameInterface\\Tools\\TagHighlight");
    ASSERT_NE(Tag, nullptr);
    ASSERT_FALSE(Tag->GetVisible());
    Raven->FlyTo(Compass);
    // The tools' highlight shows at once on FlyTo, before any frame is played.
    EXPECT_TRUE(Tag->GetVisible()) << "the tools are pointed at";
    ASSERT_GE(RunUntil([&] { return Raven->GetSparkCount() > 0; }, 20000), 0);
    const TGFlatVector Cover = Hourglass->GetBoundingRect().Center();
    EXPECT_NEAR(SparkAt(0).X, Cover.X, 0.5f);
    EXPECT_NEAR(SparkAt(0).Y, Cover.Y, 0.5f);
}

TEST_F(DemoRavenTest, AFreeRavenNeverShowsZeroHints) {
    CurrentPlayer->HintsCount = 0;
    // A single frame is enough to bring a free raven from zero hints up to one.
    Frames(1);
    EXPECT_EQ(CurrentPlayer->HintsCount, 1);
    EXPECT_TRUE(Raven->CanHint());
    // Nor while it sits there for a while.
    CurrentPlayer->HintsCount = 0;
    // 100 frames, 5000 ms of sitting free, still leave it at one.
    Frames(100);
    EXPECT_EQ(CurrentPlayer->HintsCount, 1);
}

TEST_F(DemoRavenTest, ThePressOnTheLampAndABookLineSendTheRaven) {
    CurrentPlayer->HintsCount = 3;
    TInventory* Inventory = CurrentPlayer->GetInventory();
    ASSERT_GT(Inventory->GetItems()->GetCount(), 1) << "several lines to choose from";
    TGameObject* Target = Inventory->GetItems()->GetGroup(0)->FirstFiltered(false);
    ASSERT_NE(Target, nullptr);
    const TGRectFloat Lamp = Widget(TRaven::CButtonWidget)->GetScreenRect();
    // The mouse is moved to the lamp button's centre and one frame is played before the press, so
    // the press lands on the button.
    A->SetMousePos(TGPoint{int(Lamp.Center().X), int(Lamp.Center().Y)});
    Frames(1);
    Screen->MouseDown(mbLeft);
    Screen->MouseUp(mbLeft);
    EXPECT_EQ(
        Screen->GetActiveLocation()->GetGoalStack()->GetGoal(TCommonGameScreenState::CHintSelectGoalLevel),
        TCommonGameScreenState::CHintSelectGoal)
        << "the player picks a line";
    EXPECT_EQ(Raven->GetStatus(), rsFree);
    Screen->GetStateQueue()->GetTop()->BookItemMouseDown(0);
    EXPECT_EQ(Raven->GetStatus(), rsDoingHint);
    Frames(1);
    EXPECT_NE(dynamic_cast<TRavenHintGameScreenState*>(Screen->GetStateQueue()->GetTop()), nullptr)
        << "the screen waits for the raven";
    ASSERT_GE(RunUntil([&] { return Raven->GetSparkCount() > 0; }, 20000), 0);
    const TGFlatVector Dest = Target->GetBoundingRect().Center();
    EXPECT_NEAR(SparkAt(0).X, Dest.X, 0.5f);
    EXPECT_NEAR(SparkAt(0).Y, Dest.Y, 0.5f);
    ASSERT_GE(RunUntilStatus(rsFree, 20000), 0);
    Frames(1);
    // One frame after the raven is free the screen's waiting state has left the top of the queue.
    EXPECT_EQ(dynamic_cast<TRavenHintGameScreenState*>(Screen->GetStateQueue()->GetTop()), nullptr)
        << "play goes on";
    EXPECT_EQ(CurrentPlayer->HintsCount, 2);
}

TEST_F(DemoRavenTest, APickedHintObjectGivesAHintWhenItsFlightEndsAndCallsTheRavenBack) {
    // The raven free, then away after its last hint: either way one hint more once the picked
    // object has flown in, and the raven free on its perch.
    for (const bool Away : {false, true}) {
        SCOPED_TRACE(Away ? "away" : "free");
        // Away starts with one hint so that the flight to the teapot spends it; free starts with
        // two and stays on its perch.
        CurrentPlayer->HintsCount = Away ? 1 : 2;
        if (Away) {
            Raven->FlyTo(Teapot);
            ASSERT_GE(RunUntilStatus(rsAwayWithoutLamp, 20000), 0);
            Frames(10);
        }
        const int Before = CurrentPlayer->HintsCount;
        ASSERT_TRUE(Raven->CanTakeHint());
        Raven->AddHint();
        EXPECT_EQ(Raven->GetStatus(), rsAcceptingHint);
        // 2000 ms past the accept pause, to show the raven waits for HintFinishedFlying and not
        // for a timer.
        Frames(Raven->CAcceptPause / FrameMs + 40);
        EXPECT_EQ(Raven->GetStatus(), rsAcceptingHint) << "it waits for the object's flight";
        EXPECT_EQ(CurrentPlayer->HintsCount, Before);
        Raven->HintFinishedFlying();
        Frames(1);
        EXPECT_EQ(Raven->GetStatus(), rsFree);
        // The hint is added on HintFinishedFlying itself, before any further frame.
        EXPECT_EQ(CurrentPlayer->HintsCount, Before + 1);
        EXPECT_EQ(Raven->RavenTranslation, TGFlatVector{}) << "back on its perch";
        // The interface follows in the next frame.
        Frames(1);
        EXPECT_TRUE(Widget(TRaven::CButtonWidget)->GetVisible());
        EXPECT_FALSE(Widget(TRaven::CProgressBarWidget)->GetVisible());
    }
    ExpectNoDataErrors();
}

} // namespace
