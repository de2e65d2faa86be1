// The demo chapter's finale in the conservatory, played on the demo's archive under the game screen
// as the game plays it: once the plant case is open and every find is found, the player says a line,
// the scene plays and waits at its glow, a click anywhere on the screen lets it go on, and the cat
// and the player have the last words in their bubbles; the chapter's goal is shown and the player
// stays in the conservatory.
#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGAnimation.h"
#include "UGLiveText.h"
#include "UGSymbol.h"
#include "UGWidget.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreen.h"
#include "UGoalStack.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocation.h"
#include "ULocationAnimation.h"
#include "UScriptProcessor.h"
#include "USpeechBubbleDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string DemoArchive = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";
const char* const FinaleGoal = "$#GOAL#The first chapter is complete.$";

class DemoFinalePlayedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_regular_file(DemoArchive)) << DemoArchive;
        TGAppParams Params = Env.Params();
        Params.ResourcesLocation = DemoArchive; // an absolute archive: the demo's own data
        Game.Start(Params);
        Screen->Show();
        A->Show(Screen.get());
        Frames(20);
        Screen->MoveToLocation("Location_02_01.loc");
        Frames(2);
        Room = Screen->GetActiveLocation();
        ASSERT_NE(Room, nullptr);
        ASSERT_EQ(Room->GetID(), "Location_02_01");
    }
    void TearDown() override { Game.Stop(); }

    // Frames of 50 ms until Done says so (at most Seconds); every new text the speech bubble shows
    // is noted in Said. False when time ran out.
    bool PlayUntil(const std::function<bool()>& Done, int Seconds = 60) {
        for (int Frame = 0; Frame < Seconds * 20; ++Frame) {
            if (Done()) return true;
            Screen->UpdateTree(0.05f);
            if (Screen->IsSpeechBubbleVisible()) {
                const std::string& Text = Screen->GetSpeechBubble()->GetText();
                if (Said.empty() || Said.back() != Text) Said.push_back(Text);
            }
        }
        return Done();
    }
    void Frames(int Count) {
        for (int I = 0; I < Count; ++I)
            Screen->UpdateTree(0.05f);
    }
    TGAnimation* Finale() const { return Room->FindActiveAnimation("Finale"); }
    // The line said whose text holds Words; -1 when none.
    int LineWith(const std::string& Words) const {
        for (std::size_t I = 0; I < Said.size(); ++I)
            if (Said[I].find(Words) != std::string::npos) return int(I);
        return -1;
    }

    TDataErrorCapture DataErrors;
    TAppEnvironment Env;
    TPlayedGame Game;
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    TLocation* Room = nullptr;
    std::vector<std::string> Said;
};

TEST_F(DemoFinalePlayedTest, TheFinalePlaysWithItsLinesAndGoesOnAtAClick) {
    // The oil can's work on the case, and every find taken.
    ScriptProcessor->Eval("Target = O.PlantCase; OpenPlantCase()");
    const TLocItemsDistribution& Pages = *Room->GetItemsDistribution();
    for (int P = 0; P < Pages.GetCount(); ++P)
        for (const std::string& ID : Pages.GetItem(P)->GetItems())
            GameObjectCollector->GetByID(ID)->SetTakingCount(1);

    ASSERT_TRUE(PlayUntil([&] { return Finale() && Finale()->GetElapsedTime() >= 5000; }));
    EXPECT_GE(LineWith("The moon is up"), 0) << "the player's line before the scene";
    // Waiting at the glow: the scene goes round and round, the skip button is offered.
    for (int Frame = 0; Frame < 200; ++Frame) {
        Frames(1);
        ASSERT_NE(Finale(), nullptr);
        ASSERT_LE(Finale()->GetElapsedTime(), 6400);
    }
    EXPECT_TRUE(Screen->GetSkipAllVisible());
    EXPECT_NE(Room->GetGoalStack()->GetText(), FinaleGoal);

    // A click on the scene, away from the interface.
    A->SetMousePos(TGPoint{400, 200});
    Frames(1);
    Screen->MouseDown(mbLeft);
    Screen->MouseUp(mbLeft);
    ASSERT_TRUE(PlayUntil([&] { return Finale() == nullptr; }, 10));
    EXPECT_EQ(Room->GetGoalStack()->GetText(), FinaleGoal);
    ASSERT_TRUE(
        PlayUntil([&] { return LineWith("Tarrow affair") >= 0 && !Screen->IsSpeechBubbleVisible(); }));
    const int Cat = LineWith("where the master hid"), Player = LineWith("Tarrow affair");
    EXPECT_GE(Cat, 0);
    EXPECT_LT(Cat, Player) << "the cat speaks first";
    EXPECT_FALSE(Screen->GetSkipAllVisible());

    // What the player reads: the goal written on the scroll and on the closed book's label, in
    // the copies of their animations that the pictures draw.
    for (const char* Path : {"GameInterface\\Objectives", "GameInterface\\ObjectivesClose"}) {
        auto* Picture = dynamic_cast<TGPicture*>(Screen->FindWidget(Path));
        ASSERT_NE(Picture, nullptr) << Path;
        auto* Shown = dynamic_cast<TGAnimation*>(Picture->GetPicture()->GetInstance());
        ASSERT_NE(Shown, nullptr) << Path;
        auto* Label = dynamic_cast<TGLiveText*>(Shown->GetChannel(3));
        ASSERT_NE(Label, nullptr) << Path;
        EXPECT_EQ(Label->GetDataSeq()->GetWideStringValue(Shown->GetElapsedTime()),
                  "The first chapter is complete.")
            << Path;
    }

    // Play goes on where it is: the same room, which does not play the scene again.
    Frames(100);
    EXPECT_EQ(Screen->GetActiveLocation(), Room);
    EXPECT_EQ(Finale(), nullptr);
    EXPECT_EQ(Room->Attr("FinaleState"), "Done");
    EXPECT_EQ(DataErrors.Lines, std::vector<std::string>());
}

} // namespace
