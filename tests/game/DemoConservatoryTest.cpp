// The demo's third location, the conservatory down the stairs from the hallway, played as the game
// plays it without a screen: it loads from the demo's archive without a data or script error and
// hides its finds over two item pages; the way between it and the hallway, in each of them, is a
// plain clickable rectangle (no find) whose click fades to the other room; and the hallway's oil
// can is the tool that opens the conservatory's plant case, in a saved game too.
#include "DataErrorCapture.h"
#include "DemoRoomSupport.h"
#include "UGSFS.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UInventoryBehaviors.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocation.h"
#include "ULocationBehaviors.h"
#include "ULocationWithChars.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const ConservatoryFile = "Location_02_01.loc";
const char* const HallwayFile = "Location_01_02.loc";

// What the rooms' scripts ask of the game screen, recorded: the rooms it fades to and the cursor
// resets.
const char* const GameScreenStub = "var FadedTo = [];\n"
                                   "var CursorResets = 0;\n"
                                   "var GameScreen = {\n"
                                   "  FadeToLocation: function (URL) { FadedTo.push(URL); },\n"
                                   "  ResetCursor: function (Hide) { CursorResets++; }\n"
                                   "};\n";

class DemoConservatoryTest : public DemoRoomTest {
protected:
    void TearDown() override {
        Hallway.reset();
        DemoRoomTest::TearDown();
    }
    TLocationWithChars* Load(const std::string& FileName, const std::string& Text = {}) {
        return dynamic_cast<TLocationWithChars*>(LoadLocation(FileName, Text));
    }
    TGameObject* Object(const std::string& ID) {
        TGameObject* Found = GameObjectCollector->GetByID(ID);
        EXPECT_NE(Found, nullptr) << ID;
        return Found;
    }
    // The hallway, kept loaded beside the location loaded next (its tool lives on in the inventory
    // while the player walks on).
    void LoadHallwayAside() {
        ASSERT_NE(Load(HallwayFile), nullptr);
        Location->Activate();
        Hallway = std::move(Location);
    }

    TGPtr<TBaseLocation> Hallway;
};

TEST_F(DemoConservatoryTest, LoadsAndPlaysWithoutADataOrScriptError) {
    TDataErrorCapture Errors;
    TLocationWithChars* Room = Load(ConservatoryFile);
    ASSERT_NE(Room, nullptr) << "the conservatory is a location with characters";
    EXPECT_EQ(Room->GetID(), "Location_02_01");
    Room->Activate();
    for (int Frame = 0; Frame < 60; ++Frame)
        Room->Update(16);
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);

    // Fourteen finds, seven on each of the two pages, each a pickable object of the conservatory
    // with its picture.
    const TLocItemsDistribution& Pages = *Room->GetItemsDistribution();
    ASSERT_EQ(Pages.GetCount(), 2);
    std::set<std::string> Finds;
    for (int P = 0; P < Pages.GetCount(); ++P) {
        EXPECT_EQ(Pages.GetItem(P)->GetCount(), 7) << "page " << P + 1;
        for (const std::string& ID : Pages.GetItem(P)->GetItems()) {
            EXPECT_TRUE(Finds.insert(ID).second) << ID << " is listed twice";
            TGameObject* Find = Object(ID);
            ASSERT_NE(Find, nullptr);
            EXPECT_EQ(Find->GetLocationBehaviorName(), "Pickable") << ID;
            EXPECT_EQ(Find->GetGfxURL().rfind("Objects\\Conservatory\\", 0), 0u) << ID;
            EXPECT_TRUE(TGSFSArchive::Open(DemoArchive)->Find("gfx\\" + Find->GetGfxURL()).has_value()) << ID;
        }
    }
    EXPECT_EQ(Finds.size(), 14u);
    EXPECT_EQ(Room->GetItemsTotal(), 14);
    // The tools bag stays open while the plant case waits for its tool.
    EXPECT_TRUE(dynamic_cast<TLocation*>(Room)->GetKeepToolsOpened());
}

// The way out of each room: where it is in the frame, and the room its click leads to.
struct TWayCase {
    const char* Room;
    const char* Way;
    const char* LeadsTo;
};

void PrintTo(const TWayCase& Case, std::ostream* Stream) {
    *Stream << Case.Way << " of " << Case.Room << " to " << Case.LeadsTo;
}

class DemoConservatoryWayTest : public DemoConservatoryTest,
                                public ::testing::WithParamInterface<TWayCase> {};

TEST_P(DemoConservatoryWayTest, TheWayIsNoFindAndItsClickFadesToTheOtherRoom) {
    const TWayCase& Case = GetParam();
    TDataErrorCapture Errors;
    TLocationWithChars* Room = Load(Case.Room);
    ASSERT_NE(Room, nullptr);
    Room->Activate();
    TGameObject* Way = Object(Case.Way);
    ASSERT_NE(Way, nullptr);

    // A plain clickable rectangle, hit all over, of a size a pointer finds at once, inside the frame.
    EXPECT_EQ(Way->GetLocationBehaviorName(), "");
    EXPECT_TRUE(Way->GetAllowMouse());
    EXPECT_TRUE(Way->GetExtentHit());
    EXPECT_GE(Way->GetWidth(), 40.0f);
    EXPECT_GE(Way->GetHeight(), 200.0f);
    const float Left = Way->GetLeft(), Top = Way->GetTop();
    const float Right = Left + Way->GetWidth(), Bottom = Top + Way->GetHeight();
    EXPECT_GE(Left, 0.0f);
    EXPECT_GE(Top, 0.0f);
    EXPECT_LE(Right, 800.0f);
    EXPECT_LE(Bottom, 600.0f);
    // At its middle the way is what the location finds under the pointer: nothing lies over it.
    TGameObjectDispositionType Disposition = godtNone;
    EXPECT_EQ(Room->GetObjectAt({(Left + Right) / 2, (Top + Bottom) / 2}, Disposition), Way);
    const TLocItemsDistribution& Pages = *Room->GetItemsDistribution();
    for (int P = 0; P < Pages.GetCount(); ++P)
        EXPECT_EQ(Pages.GetItem(P)->IndexOf(Case.Way), -1) << "the way is on page " << P + 1;

    ScriptProcessor->AddCode(GameScreenStub, "GameScreenStub");
    TGPtr<TCustomLocationBehavior> Custom(new TCustomLocationBehavior(nullptr));
    Custom->MouseDown(Way, mbLeft);
    EXPECT_EQ(ScriptProcessor->Eval("FadedTo.join('|')").AsString(), Case.LeadsTo);
    EXPECT_TRUE(TGSFSArchive::Open(DemoArchive)->Find(std::string("loc\\") + Case.LeadsTo).has_value())
        << Case.LeadsTo;
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);
}

INSTANTIATE_TEST_SUITE_P(BothWays, DemoConservatoryWayTest,
                         ::testing::Values(TWayCase{ConservatoryFile, "ConservatoryDoor", HallwayFile},
                                           TWayCase{HallwayFile, "HallwayStairs", ConservatoryFile}),
                         [](const ::testing::TestParamInfo<TWayCase>& Info) {
                             return std::string(Info.param.Way);
                         });

TEST_F(DemoConservatoryTest, TheHallwaysOilCanOpensThePlantCase) {
    TDataErrorCapture Errors;
    LoadHallwayAside();
    TGameObject* OilCan = Object("OilCan");
    ASSERT_NE(OilCan, nullptr) << "the hallway's tool";
    EXPECT_TRUE(OilCan->GetIsTool());
    EXPECT_EQ(OilCan->GetInventoryBehaviorName(), "Actable");
    EXPECT_TRUE(TGSFSArchive::Open(DemoArchive)->Find("gfx\\" + OilCan->GetIconURL()).has_value())
        << OilCan->GetIconURL();

    TLocationWithChars* Room = Load(ConservatoryFile);
    ASSERT_NE(Room, nullptr);
    Room->Activate();
    ScriptProcessor->AddCode(GameScreenStub, "GameScreenStub");
    TGameObject* Case = Object("PlantCase");
    TGameObject* Opened = Object("PlantCaseOpen");
    TGameObject* Door = Object("ConservatoryDoor");
    ASSERT_TRUE(Case && Opened && Door);
    EXPECT_EQ(Case->GetLocationBehaviorName(), "Hot spot");
    EXPECT_TRUE(Case->GetVisible());
    EXPECT_FALSE(Opened->GetVisible());

    TActableInventoryBehavior Actable(nullptr);
    // The oil can is for the case and nothing else here.
    EXPECT_TRUE(Actable.ConditionsMet(OilCan, Case));
    EXPECT_FALSE(Actable.ConditionsMet(OilCan, Door));
    Actable.Act(OilCan, Door);
    EXPECT_TRUE(Case->GetVisible());
    EXPECT_FALSE(Opened->GetVisible());

    // On the case: the lid is raised, the closed case goes, the bag may close again.
    Actable.Act(OilCan, Case);
    EXPECT_TRUE(Opened->GetVisible());
    EXPECT_FALSE(Case->GetVisible());
    EXPECT_FALSE(Case->GetAllowMouse());
    EXPECT_FALSE(dynamic_cast<TLocation*>(Room)->GetKeepToolsOpened());
    EXPECT_EQ(ScriptProcessor->Eval("CursorResets").AsString(), "1");
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);

    // A saved game keeps the case open.
    const std::string Saved = Room->SaveToXML()->SaveToString();
    Hallway.reset();
    NewWorld();
    TLocationWithChars* Restored = Load(ConservatoryFile, Saved);
    ASSERT_NE(Restored, nullptr);
    Restored->Activate();
    EXPECT_TRUE(Object("PlantCaseOpen")->GetVisible());
    EXPECT_FALSE(Object("PlantCase")->GetVisible());
    EXPECT_FALSE(dynamic_cast<TLocation*>(Restored)->GetKeepToolsOpened());
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);
}

} // namespace
