// The click-sequence checks over scripted click timings on a fake clock: five incorrect clicks
// within less than three seconds fail, so do seven in all; counting mode keeps clicks away from
// both criteria; each auditor judges a sequence once; and, as the game screen's click checker, a
// failed sequence is judged once per incorrect click.
#include "UClickSequenceChecker.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGApp.h"
#include "UGClock.h"
#include "UGameData.h"
#include "UGameScreen.h"
#include "UGameStart.h"
#include "ULocation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ClickSequenceCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(App, nullptr) << "the checkers read the process's clock only without an application";
        Previous = SetClock(&Clock);
        Start = Clock.GetMilliseconds();
    }
    void TearDown() override { SetClock(Previous); }
    // Moves the clock to At ms after the test's start (never backwards).
    void At(std::int64_t Ms) {
        const std::int64_t Now = Clock.GetMilliseconds() - Start;
        ASSERT_GE(Ms, Now);
        Clock.AdvanceMs(Ms - Now);
    }

    TGFakeClock Clock;
    IGClock* Previous = nullptr;
    std::int64_t Start = 0;
    TClickSequenceChecker Checker;
};

// A click at At ms, and whether the sequence passes right after it.
struct TClick {
    std::int64_t At;
    bool Passes;
};

struct TClickScript {
    const char* Name;
    std::vector<TClick> Clicks;
    // A last look at this time (ms), with its expected outcome; -1: none.
    std::int64_t CheckAt = -1;
    bool PassesThen = true;
};

TEST_F(ClickSequenceCheckerTest, ScriptedClickTimings) {
    const std::vector<TClickScript> Scripts = {
        {"four clicks at once pass", {{0, true}, {0, true}, {0, true}, {0, true}}},
        {"the fifth within 3000 ms of the first fails",
         {{0, true}, {100, true}, {200, true}, {300, true}, {2999, false}}},
        {"five clicks exactly 3000 ms apart pass",
         {{0, true}, {750, true}, {1500, true}, {2250, true}, {3000, true}}},
        {"five clicks between two frames share a stamp and fail",
         {{500, true}, {500, true}, {500, true}, {500, true}, {500, false}}},
        {"a fast failure passes once time has gone by",
         {{0, true}, {100, true}, {200, true}, {300, true}, {400, false}},
         2999,
         false},
        {"a fast failure passes once time has gone by, at 3000 ms",
         {{0, true}, {100, true}, {200, true}, {300, true}, {400, false}},
         3000,
         true},
        {"a later click pushes the oldest out of the queue",
         {{0, true}, {100, true}, {200, true}, {300, true}, {400, false}, {3100, true}}},
        {"a later fast click keeps it failing",
         {{0, true}, {100, true}, {200, true}, {300, true}, {400, false}, {2500, false}}},
        {"six slow clicks pass, the seventh fails",
         {{0, true},
          {5000, true},
          {10000, true},
          {15000, true},
          {20000, true},
          {25000, true},
          {30000, false}}},
        {"the seventh fails even minutes later",
         {{0, true},
          {5000, true},
          {10000, true},
          {15000, true},
          {20000, true},
          {25000, true},
          {300000, false}},
         900000,
         false},
    };
    for (const TClickScript& Script : Scripts) {
        SCOPED_TRACE(Script.Name);
        TClickSequenceChecker Fresh;
        const std::int64_t Begin = Clock.GetMilliseconds() - Start;
        int Index = 0;
        for (const TClick& Click : Script.Clicks) {
            At(Begin + Click.At);
            Fresh.IncorrectClick();
            EXPECT_EQ(Fresh.Check(), Click.Passes) << "after click " << Index << " at " << Click.At << " ms";
            ++Index;
        }
        if (Script.CheckAt >= 0) {
            At(Begin + Script.CheckAt);
            EXPECT_EQ(Fresh.Check(), Script.PassesThen) << "at " << Script.CheckAt << " ms";
        }
        At(Clock.GetMilliseconds() - Start + 1000000); // the scripts do not meet
    }
}

TEST_F(ClickSequenceCheckerTest, EachCriterionJudgesOnItsOwn) {
    // Five fast clicks: the fast criterion fails while the count passes.
    for (int I = 0; I < 5; ++I)
        Checker.IncorrectClick();
    EXPECT_FALSE(Checker.GetFastClicksChecker()->Check());
    EXPECT_TRUE(Checker.GetIncorrectClicksChecker()->Check());
    EXPECT_EQ(Checker.GetFastClicksChecker()->GetClickCount(), 5);
    // Two more, slowly: the fast criterion passes again and the count fails.
    At(10000);
    Checker.IncorrectClick();
    At(20000);
    Checker.IncorrectClick();
    EXPECT_EQ(Checker.GetFastClicksChecker()->GetClickCount(), 5) << "the queue keeps five";
    EXPECT_TRUE(Checker.GetFastClicksChecker()->Check());
    EXPECT_FALSE(Checker.GetIncorrectClicksChecker()->Check());
    EXPECT_EQ(Checker.GetIncorrectClicksChecker()->GetCount(), 7);
    EXPECT_FALSE(Checker.Check());
}

TEST_F(ClickSequenceCheckerTest, ResetPassesBothCriteriaAndKeepsCountingModeAndAuditors) {
    int Auditor = 0;
    for (int I = 0; I < 7; ++I)
        Checker.IncorrectClick();
    ASSERT_FALSE(Checker.Check());
    Checker.RegisterCheck(&Auditor);
    Checker.StartCountClicks();
    Checker.IncorrectClick();

    Checker.Reset();
    EXPECT_TRUE(Checker.Check());
    EXPECT_EQ(Checker.GetFastClicksChecker()->GetClickCount(), 0);
    EXPECT_EQ(Checker.GetIncorrectClicksChecker()->GetCount(), 0);
    EXPECT_TRUE(Checker.GetIsCounting()) << "counting mode stays on";
    EXPECT_FALSE(Checker.Changed(&Auditor)) << "the auditor list stays";
    EXPECT_EQ(Checker.PopClickCounter(), 1) << "the counter stays";

    // New clicks after the reset start a new count.
    for (int I = 0; I < 4; ++I)
        Checker.IncorrectClick();
    EXPECT_TRUE(Checker.Check());
    Checker.IncorrectClick();
    EXPECT_FALSE(Checker.Check());
}

TEST_F(ClickSequenceCheckerTest, CountingModeKeepsClicksFromTheCriteriaAndTheAuditors) {
    int Auditor = 0;
    Checker.RegisterCheck(&Auditor);
    Checker.StartCountClicks();
    EXPECT_TRUE(Checker.GetIsCounting());
    EXPECT_TRUE(Checker.IsCounting()) << "as the screen sees it";
    for (int I = 0; I < 10; ++I)
        Checker.IncorrectClick();
    EXPECT_TRUE(Checker.Check()) << "neither criterion saw the clicks";
    EXPECT_EQ(Checker.GetIncorrectClicksChecker()->GetCount(), 0);
    EXPECT_FALSE(Checker.Changed(&Auditor)) << "no new sequence began";

    Checker.StartCountClicks(); // a second start keeps the running count
    Checker.IncorrectClick();
    EXPECT_EQ(Checker.PopClickCounter(), 11);
    EXPECT_FALSE(Checker.GetIsCounting());
    EXPECT_EQ(Checker.PopClickCounter(), 0) << "popping sets the counter back to 0";

    Checker.StartCountClicks();
    Checker.IncorrectClick();
    Checker.IncorrectClick();
    EXPECT_EQ(Checker.PopClickCounter(), 2) << "a new start counts from 0";

    Checker.IncorrectClick();
    EXPECT_EQ(Checker.GetIncorrectClicksChecker()->GetCount(), 1)
        << "out of counting mode, clicks count again";
    EXPECT_TRUE(Checker.Changed(&Auditor));
}

TEST_F(ClickSequenceCheckerTest, EachAuditorJudgesASequenceOnce) {
    int First = 0, Second = 0;
    EXPECT_TRUE(Checker.Changed(&First)) << "nobody has judged yet";
    Checker.RegisterCheck(&First);
    Checker.RegisterCheck(&First); // registering twice changes nothing
    EXPECT_FALSE(Checker.Changed(&First));
    EXPECT_TRUE(Checker.Changed(&Second)) << "auditors are told apart by their keys";
    Checker.RegisterCheck(&Second);

    for (int I = 0; I < 5; ++I)
        Checker.IncorrectClick();
    EXPECT_TRUE(Checker.Changed(&First));
    EXPECT_TRUE(Checker.Changed(&Second));
    Checker.RegisterCheck(&First);
    EXPECT_FALSE(Checker.Changed(&First)) << "still failing, but judged already";
    EXPECT_FALSE(Checker.Check());
    EXPECT_TRUE(Checker.Changed(&Second));
}

// The game screen's protocol: on each update, when the checker has changed, a failed check costs
// the lamp; then the check is registered.
TEST_F(ClickSequenceCheckerTest, AsTheScreensCheckerAFailedSequenceCostsOncePerIncorrectClick) {
    TClickCheckerAid& Aid = Checker;
    int Penalties = 0;
    auto ScreenUpdate = [&] {
        if (!Aid.HasChanged()) return;
        if (!Aid.CheckSequence()) ++Penalties;
        Aid.RegisterCheck();
    };
    const struct {
        const char* Step;
        int Clicks;
        int Penalties;
    } Steps[] = {
        {"four wrong clicks", 4, 0},   {"the fifth, at once", 1, 1}, {"a frame without clicks", 0, 1},
        {"another wrong click", 1, 2}, {"two more", 2, 4},           {"none", 0, 4},
    };
    for (const auto& Step : Steps) {
        for (int I = 0; I < Step.Clicks; ++I) {
            Aid.RegisterIncorrectClick();
            ScreenUpdate();
        }
        ScreenUpdate();
        EXPECT_EQ(Penalties, Step.Penalties) << Step.Step;
    }
    // An accepted click resets the criteria: the next wrong click passes.
    Aid.Reset();
    Aid.RegisterIncorrectClick();
    ScreenUpdate();
    EXPECT_EQ(Penalties, 4);
    EXPECT_FALSE(Aid.IsCounting());
}

// --- On the game screen ---------------------------------------------------------------------

// Counts the lamps the raven steals.
class TStealCounter : public TRavenAid {
public:
    explicit TStealCounter(int* ASteals) : Steals(ASteals) {}
    void StealLamp() override { ++*Steals; }
    int* Steals;
};

class ClickSequenceOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Env.Root.Put(
            "data/Resources/win/GameScreen.win",
            R"(<Widget Name="GameScreen" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="GameInterface" ClassName="TGWidget" Left="0" Top="500" Width="800" Height="100"/>
</Widget>)");
        Env.Root.Put("data/Resources/cfg/Misc.cfg",
                     std::string("<Misc Fullscreen=\"False\">") + PlayedGameScoreMode + "</Misc>");
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\n");
        Env.Root.Put("data/Resources/cfg/FlyingAni.cfg", "<Flying/>"); // the lamp stays where it lies
        Env.Root.Put("data/Resources/loc/Location_01_01.loc",
                     "<Location Class=\"TLocation\" Name=\"Location_01_01\" ItemsPageCount=\"1\">"
                     "<Object ID=\"Lamp\" LocationBehaviorName=\"Pickable\" Caption=\"Lamp\" Left=\"100\" "
                     "Top=\"100\" Width=\"50\" Height=\"50\" PageMax=\"1\" AllowMouse=\"True\" "
                     "ExtentHit=\"True\"/></Location>");
        Game.Start(Env.Params());
        auto Owned = std::make_unique<TClickSequenceChecker>();
        Checker = Owned.get();
        Screen->SetClickChecker(std::move(Owned));
        Screen->SetRaven(std::make_unique<TStealCounter>(&Steals));
        Screen->Show();
    }
    void TearDown() override { Game.Stop(); }
    // A frame at the application's tick count Tick (ms), then a press at X, Y.
    void ClickAt(std::int64_t Tick, int X, int Y) {
        A->UpdateInterval(Tick);
        A->SetMousePos(TGPoint{X, Y});
        Screen->Update(0.02f);
        Screen->MouseDown(mbLeft);
        Screen->MouseUp(mbLeft);
    }
    void Frame(std::int64_t Tick) {
        A->UpdateInterval(Tick);
        Screen->Update(0.02f);
    }

    TDataErrorCapture DataErrors;
    TAppEnvironment Env;
    TPlayedGame Game;
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    TClickSequenceChecker* Checker = nullptr;
    int Steals = 0;
};

TEST_F(ClickSequenceOnScreenTest, WrongClicksOnTheScreenCostTheLampOncePerFailedClick) {
    const int BackgroundX = 600, BackgroundY = 300, LampX = 125, LampY = 125;
    // Five wrong clicks within 400 ms of frame time: the fifth fails, judged on the next frame.
    for (std::int64_t Tick : {10000, 10100, 10200, 10300, 10400})
        ClickAt(Tick, BackgroundX, BackgroundY);
    EXPECT_EQ(Checker->GetIncorrectClicksChecker()->GetCount(), 5);
    Frame(10500);
    EXPECT_EQ(Steals, 1);
    Frame(10600);
    EXPECT_EQ(Steals, 1) << "judged once per incorrect click";

    // A click the lamp accepts starts afresh: four quick wrong clicks pass.
    ClickAt(11000, LampX, LampY);
    EXPECT_EQ(Checker->GetIncorrectClicksChecker()->GetCount(), 0);
    for (std::int64_t Tick : {11100, 11110, 11120, 11130})
        ClickAt(Tick, BackgroundX, BackgroundY);
    Frame(11200);
    EXPECT_EQ(Steals, 1);
    // Three more, seconds apart: the fast check passes, the seventh fails the count.
    for (std::int64_t Tick : {20000, 30000})
        ClickAt(Tick, BackgroundX, BackgroundY);
    Frame(30100);
    EXPECT_EQ(Steals, 1);
    ClickAt(40000, BackgroundX, BackgroundY);
    Frame(40100);
    EXPECT_EQ(Steals, 2);

    // While the location shows its solve accessories, wrong clicks are not counted.
    Screen->GetActiveLocation()->SetIsSolveVisible(true);
    ClickAt(50000, BackgroundX, BackgroundY);
    Frame(50100);
    EXPECT_EQ(Checker->GetIncorrectClicksChecker()->GetCount(), 7);
    EXPECT_EQ(Steals, 2);
}

} // namespace
