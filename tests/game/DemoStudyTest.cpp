// The demo's start location played as the game plays it, without a screen: it loads from the
// demo's archive through the location class registry without a data error, its scripts run when
// it is activated, its candle flickers over the frames, and a saved game of it restores it.
#include "DataErrorCapture.h"
#include "DemoRoomSupport.h"
#include "UGAnimation.h"
#include "UGResourceLibrary.h"
#include "UGSFS.h"
#include "UGSingleFileSystem.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocationAnimation.h"
#include "ULocationClassRegistry.h"
#include "ULocationWithChars.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

const char* const StudyFile = "Location_01_01.loc";

class DemoStudyTest : public DemoRoomTest {
protected:
    void SetUp() override {
        DemoRoomTest::SetUp();
        Document = ReadDocument(StudyFile);
    }
    // The study from Text.
    TLocationWithChars* Load(const std::string& Text) {
        return dynamic_cast<TLocationWithChars*>(LoadLocation(StudyFile, Text));
    }

    std::string Document;
};

TEST_F(DemoStudyTest, LoadsAndPlaysWithoutADataOrScriptError) {
    TDataErrorCapture Errors;
    TLocationWithChars* Location = Load(Document);
    ASSERT_NE(Location, nullptr) << "the study is a location with characters";
    EXPECT_EQ(Location->GetID(), "Location_01_01");
    Location->Activate();
    ASSERT_NE(Location->FindActiveAnimation("CandleFlicker"), nullptr)
        << "the candle flickers from the start";
    TGameObject* Flame = GameObjectCollector->GetByID("CandleFlame");
    ASSERT_NE(Flame, nullptr);
    std::vector<float> Widths;
    for (int Frame = 0; Frame < 120; ++Frame) {
        Location->Update(16);
        Widths.push_back(Flame->GetWidth());
    }
    EXPECT_NE(*std::min_element(Widths.begin(), Widths.end()),
              *std::max_element(Widths.begin(), Widths.end()))
        << "the flame wavers";
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);

    // Sixteen finds over the two pages, the three coins counting once.
    const TLocItemsDistribution& Pages = *Location->GetItemsDistribution();
    ASSERT_EQ(Pages.GetCount(), 2);
    int Finds = 0;
    for (int P = 0; P < Pages.GetCount(); ++P) {
        EXPECT_GT(Pages.GetItem(P)->GetCount(), 0);
        Finds += Pages.GetItem(P)->GetCount();
    }
    EXPECT_EQ(Finds, 18);
    EXPECT_EQ(Location->GetItemsTotal(), 18);
}

TEST_F(DemoStudyTest, ASavedGameOfTheStudyRestoresIt) {
    TDataErrorCapture Errors;
    TLocationWithChars* Location = Load(Document);
    Location->Activate();
    for (int Frame = 0; Frame < 30; ++Frame)
        Location->Update(16);
    GameObjectCollector->GetByID("Coin2")->SetTakingCount(1);
    const int Left = Location->GetItemsLeft();
    const std::string Saved = Location->SaveToXML()->SaveToString();

    NewWorld();
    TLocationWithChars* Restored = Load(Saved);
    EXPECT_EQ(Restored->SaveToXML()->SaveToString(), Saved);
    Restored->Activate();
    EXPECT_EQ(Restored->GetVisitCount(), 2);
    EXPECT_EQ(Restored->GetItemsLeft(), Left);
    EXPECT_NE(Restored->FindActiveAnimation("CandleFlicker"), nullptr);
    for (int Frame = 0; Frame < 30; ++Frame)
        Restored->Update(16);
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);
}

} // namespace
