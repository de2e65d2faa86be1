// The challenge mode's score keeper: the worth of a find falling with time, combos, the game time,
// the score label and panel of the game screen, the "ScoreMode" tuning and its faults, and the
// members scripts reach.
#include "UScoresManager.h"
#include "DataErrorCapture.h"
#include "UGLabel.h"
#include "UGWindow.h"
#include "UGXMLNode.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A "Misc.cfg" document whose "ScoreMode" element (on line 3) has the given attributes.
TGPtr<TGXMLNode> MiscDocument(const std::string& ScoreModeAttributes) {
    TGPtr<TGXMLNode> Root(new TGXMLNode());
    Root->LoadFromString(
        "<?xml version=\"1.0\"?>\n<Misc Fullscreen=\"False\">\n  <ScoreMode HintScore=\"150\" " +
            ScoreModeAttributes + "/>\n</Misc>\n",
        "Misc.cfg");
    return Root;
}

TGPtr<TGXMLNode> ScoreModeDocument(int Max, int Min, const char* Time, const char* Combo) {
    // Time and Combo are passed as text so that cases can give fractions such as "2.5", zero or
    // negative values straight to the attribute reader.
    return MiscDocument("ItemScoreMax=\"" + std::to_string(Max) + "\" ItemScoreMin=\"" + std::to_string(Min) +
                        "\" ItemScoreTime=\"" + Time + "\" ComboTime=\"" + Combo + "\"");
}

// The game screen's widgets the keeper uses: "GameInterface\Score" and its "Label".
class ScoresManagerTest : public ::testing::Test {
protected:
    // The three widgets are nested so that their path is GameInterface\Score\Label inside a window
    // named "GameScreen", which is the exact path and window name that the data errors quote.
    void SetUp() override {
        TGWindow::Register();
        Window->SetName("GameScreen");
        Interface = AddWidget(Window.get(), new TGWidget(Window.get()), "GameInterface");
        Panel = AddWidget(Interface, new TGWidget(Window.get()), "Score");
        Label = static_cast<TGLabel*>(AddWidget(Panel, new TGLabel(Window.get()), "Label"));
    }
    // Returns the child so that each widget can serve as the next one's parent in SetUp.
    static TGWidget* AddWidget(TGWidget* Parent, TGWidget* Child, const char* Name) {
        Child->SetName(Name);
        Parent->Add(Child);
        return Child;
    }
    // The defaults give a worth of 100 falling to 10 over 30 seconds and a combo window of 3
    // seconds. The manager is handed the ScoreMode child, not the whole document.
    TGPtr<TScoresManager> Make(int Max = 100, int Min = 10, const char* Time = "30", const char* Combo = "3",
                               bool Challenge = true) {
        const TGPtr<TGXMLNode> Misc = ScoreModeDocument(Max, Min, Time, Combo);
        return TGPtr<TScoresManager>(
            new TScoresManager(nullptr, Window.get(), Challenge, Misc->FindChild("ScoreMode")));
    }

    TGPtr<TGWindow> Window{new TGWindow()};
    TGWidget* Interface = nullptr;
    TGWidget* Panel = nullptr;
    TGLabel* Label = nullptr;
};

TEST_F(ScoresManagerTest, AFindIsWorthLessTheLongerItTakes) {
    const struct {
        int Max, Min;
        const char* Time;
        float Elapsed;
        int Worth;
    } Cases[] = {
        {100, 10, "30", 0, 100},  {100, 10, "30", 15, 55}, {100, 10, "30", 30, 10}, {100, 10, "30", 45, 10},
        {100, 10, "30", 3, 91},   {100, 10, "2.5", 1, 64}, {11, 10, "2", 1, 10}, // 10.5: halves to even
        {13, 10, "2", 1, 12},                                                    // 11.5: halves to even
        {100, 10, "30", 7.5, 78},                                                // 77.5
        {10, 100, "30", 15, 55}, // a minimum above the maximum makes the worth rise
        {0, 0, "30", 15, 0},
    };
    // The worth falls in a straight line from Max at the last find to Min after ItemScoreTime,
    // then stays at Min. Halves are rounded to even. For example, 100 − 90 × 15 / 30 = 55, and 100
    // − 90 × 7.5 / 30 = 77.5, which rounds to 78. With Min above Max the same formula climbs, so
    // 10 + 90 × 15 / 30 = 55.
    for (const auto& Case : Cases) {
        const auto Scores = Make(Case.Max, Case.Min, Case.Time);
        Scores->Update(Case.Elapsed);
        EXPECT_EQ(Scores->GetItemScore(), Case.Worth)
            << Case.Max << "/" << Case.Min << "/" << Case.Time << " after " << Case.Elapsed;
    }
}

TEST_F(ScoresManagerTest, WithoutAPositiveItemScoreTimeTheWorthFallsAtOnce) {
    // A zero or negative ItemScoreTime keeps the full worth only at the instant of a find. Any
    // positive step drops it to Min, and a find restores Max.
    for (const char* Time : {"0", "-5"}) {
        const auto Scores = Make(100, 10, Time);
        EXPECT_EQ(Scores->GetItemScore(), 100) << Time;
        Scores->Update(0.001f);
        EXPECT_EQ(Scores->GetItemScore(), 10) << Time;
        Scores->ObjectPicked();
        EXPECT_EQ(Scores->GetScore(), 10) << Time;
        EXPECT_EQ(Scores->GetItemScore(), 100) << Time;
    }
}

TEST_F(ScoresManagerTest, EachFindAddsItsWorthAndStartsTheWorthAgain) {
    // 55 at 15 s, then 100 for a second find with no time between them, then the floor of 10 after
    // 45 s, for a total of 165. Six seconds later the worth is 100 − 90 × 6 / 30 = 82.
    const auto Scores = Make();
    Scores->Update(15);
    Scores->ObjectPicked(); // 55
    EXPECT_EQ(Scores->GetScore(), 55);
    EXPECT_EQ(Scores->GetItemScore(), 100);
    Scores->ObjectPicked(); // 100, at once
    Scores->Update(45);
    Scores->ObjectPicked(); // 10
    EXPECT_EQ(Scores->GetScore(), 165);
    Scores->Update(6);
    // The label joins score and worth with a carriage return.
    EXPECT_EQ(Label->GetData(), "165\r82");
}

TEST_F(ScoresManagerTest, AFindWithinComboTimeOfThePreviousIsACombo) {
    const struct {
        const char* ComboTime;
        float FirstAfter;  // seconds from the start to the first find
        float SecondAfter; // seconds from the first find to the second
        int Combos;
    } Cases[] = {
        {"3", 5, 2, 1},       // two finds 2 seconds apart
        {"3", 0, 3, 0},       // exactly ComboTime apart is too late; the first find is no combo
        {"3", 0, 2.9f, 1},    //
        {"101", 0, 50, 2},    // the first find is a combo only when ComboTime exceeds 100 s ...
        {"101", 1.5f, 50, 1}, // ... plus the time since the start
        {"100", 0, 50, 1},    //
        {"0", 0, 0, 0},       // no combos at all
    };
    // A find is a combo when the time since the previous find is strictly below ComboTime. Before
    // the first find, that time counts as 100 s plus the time since the start. For example, 100 +
    // 5 = 105 is not below 3, and 100 + 0 = 100 is not below 100, but it is below 101.
    for (const auto& Case : Cases) {
        const auto Scores = Make(100, 10, "30", Case.ComboTime);
        Scores->Update(Case.FirstAfter);
        Scores->ObjectPicked();
        Scores->Update(Case.SecondAfter);
        Scores->ObjectPicked();
        EXPECT_EQ(Scores->GetCombos(), Case.Combos)
            << Case.ComboTime << ": " << Case.FirstAfter << " then " << Case.SecondAfter;
    }
}

TEST_F(ScoresManagerTest, GameTimeIsWholeMinutesAndTwoDigitSeconds) {
    const struct {
        std::vector<float> Intervals;
        const char* Text;
    } Cases[] = {
        {{}, "0:00"},     {{125.7f}, "2:05"}, {{59.9f}, "0:59"},          {{30, 30}, "1:00"},
        {{9.5f}, "0:09"}, {{3600}, "60:00"},  {{6000, 599.0f}, "109:59"},
    };
    // The seconds are cut, not rounded: 59.9 shows as 0:59 and 125.7 as 2:05. The minutes have no
    // upper bound, so 6599 s shows as 109:59.
    for (const auto& Case : Cases) {
        const auto Scores = Make();
        for (float Interval : Case.Intervals)
            Scores->Update(Interval);
        EXPECT_EQ(Scores->GetGameTime(), Case.Text);
    }
}

TEST_F(ScoresManagerTest, ResetStartsANewGameButNotANewWorth) {
    // ComboTime 101 makes the first find's 115 s too late, so it is no combo. The reset then has
    // to bring the 100-second start back for the next find to count.
    const auto Scores = Make(100, 10, "30", "101");
    Scores->Update(15);
    Scores->ObjectPicked();
    Scores->AddCoin();
    Scores->AddHint();
    Scores->AddHint();
    Scores->Update(15);
    EXPECT_EQ(Scores->GetScore(), 55);
    EXPECT_EQ(Scores->GetCoins(), 1);
    EXPECT_EQ(Scores->GetHints(), 2);
    EXPECT_EQ(Scores->GetGameTime(), "0:30");

    // The worth after the reset is still measured from the find at 15 s: 15 more seconds gives 100
    // − 45 = 55.
    Scores->Reset();
    EXPECT_EQ(Scores->GetScore(), 0);
    EXPECT_EQ(Scores->GetCombos(), 0);
    EXPECT_EQ(Scores->GetCoins(), 0);
    EXPECT_EQ(Scores->GetHints(), 0);
    EXPECT_EQ(Scores->GetGameTime(), "0:00");
    // The worth goes on falling from the last find ...
    EXPECT_EQ(Scores->GetItemScore(), 55);
    // ... and the combo timer is back at 100 seconds.
    Scores->ObjectPicked();
    EXPECT_EQ(Scores->GetCombos(), 1);
}

TEST_F(ScoresManagerTest, TheScorePanelShowsExactlyInTheChallengeMode) {
    // The panel's visibility before construction is overwritten either way, so only the challenge
    // flag decides it.
    for (bool Challenge : {true, false})
        for (bool WasVisible : {true, false}) {
            Panel->SetVisible(WasVisible);
            const auto Scores = Make(100, 10, "30", "3", Challenge);
            EXPECT_EQ(Panel->GetVisible(), Challenge);
        }
}

TEST_F(ScoresManagerTest, TheLabelShowsScoreAndWorthEveryUpdate) {
    const auto Scores = Make();
    // The label stays untouched until the first Update, even though the worth is already 100.
    EXPECT_EQ(Label->GetData(), "");
    Scores->Update(0);
    EXPECT_EQ(Label->GetData(), "0\r100");
    Scores->Update(15);
    EXPECT_EQ(Label->GetData(), "0\r55");
    Scores->ObjectPicked();
    EXPECT_EQ(Label->GetData(), "0\r55"); // until the next update
    Scores->Update(0);
    EXPECT_EQ(Label->GetData(), "55\r100");
}

// Three updates with the label missing still yield a single report, and the game time still
// advances. The second manager finds neither the label nor the panel but reports only the panel.
TEST_F(ScoresManagerTest, AWindowWithoutTheWidgetsIsADataErrorReportedOnce) {
    TDataErrorCapture Errors;
    TGWidget::FreeWidget(Label);
    {
        const auto Scores = Make();
        for (int I = 0; I < 3; ++I)
            Scores->Update(1);
        EXPECT_EQ(Scores->GetGameTime(), "0:03");
    }
    TGWidget::FreeWidget(Panel);
    Make(); // the panel missing; nothing to show or update
    EXPECT_EQ(Errors.Lines,
              (std::vector<std::string>{
                  "gloamwick: Widget \"GameInterface\\Score\\Label\" not found in \"GameScreen\"",
                  "gloamwick: Widget \"GameInterface\\Score\" not found in \"GameScreen\"",
              }));
    // Without a window there is nothing to show and nothing to report.
    const TGPtr<TGXMLNode> Misc = ScoreModeDocument(100, 10, "30", "3");
    // A null window skips every widget lookup, so only the arithmetic runs.
    TScoresManager Headless(nullptr, nullptr, true, Misc->FindChild("ScoreMode"));
    Headless.Update(15);
    EXPECT_EQ(Headless.GetItemScore(), 55);
    EXPECT_EQ(Errors.Lines.size(), 2u);
}

TEST_F(ScoresManagerTest, ReadsTheTuningOfScoreMode) {
    // A comma is accepted as the decimal separator, so "2,5" reads as 2.5. CoinScore is an extra
    // attribute that the reader ignores.
    const TGPtr<TGXMLNode> Misc = MiscDocument(
        "ItemScoreMax=\"120\" ItemScoreMin=\"20\" ItemScoreTime=\"25.5\" ComboTime=\"2,5\" CoinScore=\"40\"");
    const TScoreMode Mode = TScoreMode::Read(Misc->FindChild("ScoreMode"));
    EXPECT_EQ(Mode.ItemScoreMax, 120);
    EXPECT_EQ(Mode.ItemScoreMin, 20);
    EXPECT_DOUBLE_EQ(Mode.ItemScoreTime, 25.5);
    EXPECT_DOUBLE_EQ(Mode.ComboTime, 2.5);
}

TEST_F(ScoresManagerTest, EachMissingAttributeIsADataErrorNamingIt) {
    const struct {
        const char* Attributes;
        std::vector<std::string> Missing;
    } Cases[] = {
        {"ItemScoreMin=\"10\" ItemScoreTime=\"30\" ComboTime=\"3\"", {"ItemScoreMax"}},
        {"ItemScoreMax=\"100\" ItemScoreTime=\"30\" ComboTime=\"3\"", {"ItemScoreMin"}},
        {"ItemScoreMax=\"100\" ItemScoreMin=\"10\" ComboTime=\"3\"", {"ItemScoreTime"}},
        {"ItemScoreMax=\"100\" ItemScoreMin=\"10\" ItemScoreTime=\"30\"", {"ComboTime"}},
        {"itemscoremax=\"100\" ItemScoreMin=\"10\" ItemScoreTime=\"30\"", {"ItemScoreMax", "ComboTime"}},
        {"", {"ItemScoreMax", "ItemScoreMin", "ItemScoreTime", "ComboTime"}},
    };
    // Attribute names are matched case-sensitively, so "itemscoremax" counts as missing. The
    // reports come in the fixed order Max, Min, Time, Combo.
    for (const auto& Case : Cases) {
        TDataErrorCapture Errors;
        const TGPtr<TGXMLNode> Misc = MiscDocument(Case.Attributes);
        const TScoresManager Scores(nullptr, Window.get(), true, Misc->FindChild("ScoreMode"));
        std::vector<std::string> Expected;
        for (const std::string& Name : Case.Missing)
            Expected.push_back("gloamwick: cfg\\Misc.cfg:3: Attribute \"" + Name + "\" not found");
        EXPECT_EQ(Errors.Lines, Expected) << Case.Attributes;
    }
    // What is missing counts as 0: the worth goes straight to the minimum, no find is a combo.
    TDataErrorCapture Errors;
    const TGPtr<TGXMLNode> Misc = MiscDocument("ItemScoreMax=\"100\" ItemScoreMin=\"10\"");
    // With ItemScoreTime at 0, half a second drops the worth to 10. The next find, with no time
    // between, is worth 100, for a total of 110. ComboTime 0 can never be exceeded, so there are
    // no combos.
    TScoresManager Scores(nullptr, Window.get(), true, Misc->FindChild("ScoreMode"));
    Scores.Update(0.5f);
    Scores.ObjectPicked();
    Scores.ObjectPicked();
    EXPECT_EQ(Scores.GetScore(), 110);
    EXPECT_EQ(Scores.GetCombos(), 0);
}

TEST_F(ScoresManagerTest, AMissingScoreModeElementIsADataError) {
    TDataErrorCapture Errors;
    // Without the element there is one report with no line number, and every tuning value stays 0,
    // so the worth is 0.
    const TScoresManager Scores(nullptr, Window.get(), true, nullptr);
    EXPECT_EQ(Errors.Lines,
              (std::vector<std::string>{"gloamwick: cfg\\Misc.cfg: Element \"ScoreMode\" not found"}));
    EXPECT_EQ(Scores.GetItemScore(), 0);
}

TEST_F(ScoresManagerTest, ScriptsReadTheCountsAndTheGameTime) {
    const TGClassDesc* Desc = FindClassDesc("TScoresManager");
    ASSERT_NE(Desc, nullptr);
    // Each of these is published without a setter, so scripts can read them but not assign them.
    for (const char* Name : {"Score", "Combos", "Coins", "Hints", "GameTime", "ItemScore"}) {
        const TGPropertyDesc* Property = Desc->FindProperty(Name);
        ASSERT_NE(Property, nullptr) << Name;
        EXPECT_FALSE(Property->Setter) << Name;
    }

    const auto Scores = Make(100, 10, "30", "3");
    // The first find at 115 s is no combo and scores 55. The worth two seconds later is 100 − 90 ×
    // 2 / 30 = 94, giving 149 and one combo. After 108 more seconds the worth is at its floor of
    // 10 and the clock reads 125 s, or 2:05.
    Scores->Update(15);
    Scores->ObjectPicked();
    Scores->Update(2);
    Scores->ObjectPicked();
    Scores->AddCoin();
    Scores->AddHint();
    Scores->AddHint();
    Scores->Update(108);
    TScriptProcessor Processor;
    Processor.AddObject("Scores", Scores.get(), true);
    EXPECT_EQ(Processor
                  .Eval("[Scores.Score, Scores.Combos, Scores.Coins, Scores.Hints, Scores.GameTime, "
                        "Scores.ItemScore].join('/')",
                        "test")
                  .AsString(),
              "149/1/1/2/2:05/10");
    // Reset is callable from scripts as well as from C++.
    Processor.Eval("Scores.Reset()", "test");
    EXPECT_EQ(Scores->GetScore(), 0);
}

} // namespace
