// The demo's second location, the hallway outside the study, played as the game plays it without a
// screen: it loads from the demo's archive without a data or script error and hides its finds over
// two item pages; and the door between the two rooms, in each of them, is a plain clickable
// rectangle (no find) whose click fades to the other room.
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
#include "ULocationBehaviors.h"
#include "ULocationClassRegistry.h"
#include "ULocationWithChars.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace {

class DemoHallwayTest : public DemoRoomTest {
protected:
    TLocationWithChars* Load(const std::string& FileName) {
        return dynamic_cast<TLocationWithChars*>(LoadLocation(FileName));
    }
};

TEST_F(DemoHallwayTest, LoadsAndPlaysWithoutADataOrScriptError) {
    TDataErrorCapture Errors;
    TLocationWithChars* Hallway = Load("Location_01_02.loc");
    ASSERT_NE(Hallway, nullptr) << "the hallway is a location with characters";
    EXPECT_EQ(Hallway->GetID(), "Location_01_02");
    Hallway->Activate();
    for (int Frame = 0; Frame < 60; ++Frame)
        Hallway->Update(16);
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);

    // Twelve finds, six on each of the two pages, each a pickable object of the hallway with its
    // picture.
    const TLocItemsDistribution& Pages = *Hallway->GetItemsDistribution();
    ASSERT_EQ(Pages.GetCount(), 2);
    std::set<std::string> Finds;
    for (int P = 0; P < Pages.GetCount(); ++P) {
        EXPECT_EQ(Pages.GetItem(P)->GetCount(), 6) << "page " << P + 1;
        for (const std::string& ID : Pages.GetItem(P)->GetItems()) {
            EXPECT_TRUE(Finds.insert(ID).second) << ID << " is listed twice";
            TGameObject* Find = GameObjectCollector->GetByID(ID);
            ASSERT_NE(Find, nullptr) << ID;
            EXPECT_EQ(Find->GetLocationBehaviorName(), "Pickable") << ID;
            EXPECT_EQ(Find->GetGfxURL().rfind("Objects\\Hallway\\", 0), 0u) << ID;
            EXPECT_TRUE(TGSFSArchive::Open(DemoArchive)->Find("gfx\\" + Find->GetGfxURL()).has_value()) << ID;
        }
    }
    EXPECT_EQ(Finds.size(), 12u);
    EXPECT_EQ(Hallway->GetItemsTotal(), 12);
}

// The door of each room: where it is in the frame, and the room its click leads to.
struct TDoorCase {
    const char* Room;
    const char* Door;
    const char* LeadsTo;
};

// Shown in a failure as the door and its way, not as the structure's bytes.
void PrintTo(const TDoorCase& Case, std::ostream* Stream) {
    *Stream << Case.Door << " of " << Case.Room << " to " << Case.LeadsTo;
}

class DemoDoorTest : public DemoHallwayTest, public ::testing::WithParamInterface<TDoorCase> {};

TEST_P(DemoDoorTest, TheDoorIsNoFindAndItsClickFadesToTheOtherRoom) {
    const TDoorCase& Case = GetParam();
    TDataErrorCapture Errors;
    TLocationWithChars* Room = Load(Case.Room);
    ASSERT_NE(Room, nullptr);
    Room->Activate();
    TGameObject* Door = GameObjectCollector->GetByID(Case.Door);
    ASSERT_NE(Door, nullptr) << Case.Door;

    // A plain clickable rectangle, hit all over, of a size a pointer finds at once.
    EXPECT_EQ(Door->GetLocationBehaviorName(), "");
    EXPECT_TRUE(Door->GetAllowMouse());
    EXPECT_TRUE(Door->GetExtentHit());
    EXPECT_GE(Door->GetWidth(), 40.0f);
    EXPECT_GE(Door->GetHeight(), 200.0f);
    const float Left = Door->GetLeft(), Top = Door->GetTop();
    const float Right = Left + Door->GetWidth(), Bottom = Top + Door->GetHeight();
    EXPECT_GE(Left, 0.0f);
    EXPECT_GE(Top, 0.0f);
    EXPECT_LE(Right, 800.0f);
    EXPECT_LE(Bottom, 600.0f);
    // At its middle the door is what the location finds under the pointer: no hot spot lies over it.
    TGameObjectDispositionType Disposition = godtNone;
    EXPECT_EQ(Room->GetObjectAt({(Left + Right) / 2, (Top + Bottom) / 2}, Disposition), Door);
    EXPECT_TRUE(Door->Hit({Left + 2, Bottom - 2}));
    EXPECT_FALSE(Door->Hit({Right + 2, (Top + Bottom) / 2}));
    const TLocItemsDistribution& Pages = *Room->GetItemsDistribution();
    for (int P = 0; P < Pages.GetCount(); ++P)
        EXPECT_EQ(Pages.GetItem(P)->IndexOf(Case.Door), -1) << "the door is on page " << P + 1;

    // Its click, through the behaviour every object without a behaviour name gets, asks the game
    // screen to fade to the other room, which the archive holds.
    ScriptProcessor->AddCode("var FadedTo = [];\n"
                             "var GameScreen = { FadeToLocation: function (URL) { FadedTo.push(URL); } };\n",
                             "GameScreenStub");
    TGPtr<TCustomLocationBehavior> Custom(new TCustomLocationBehavior(nullptr));
    Custom->MouseDown(Door, mbLeft);
    EXPECT_EQ(ScriptProcessor->Eval("FadedTo.join('|')").AsString(), Case.LeadsTo);
    EXPECT_TRUE(TGSFSArchive::Open(DemoArchive)->Find(std::string("loc\\") + Case.LeadsTo).has_value())
        << Case.LeadsTo;
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);
}

INSTANTIATE_TEST_SUITE_P(
    BothRooms, DemoDoorTest,
    ::testing::Values(TDoorCase{"Location_01_01.loc", "StudyDoor", "Location_01_02.loc"},
                      TDoorCase{"Location_01_02.loc", "HallwayDoor", "Location_01_01.loc"}),
    [](const ::testing::TestParamInfo<TDoorCase>& Info) { return std::string(Info.param.Door); });

} // namespace
