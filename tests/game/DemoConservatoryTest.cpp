// The demo's third location, the conservatory down the stairs from the hallway, played as the game
// plays it without a screen: it loads from the demo's archive without a data or script error and
// hides its finds over two item pages; the way between it and the hallway, in each of them, is a
// plain clickable rectangle (no find) whose click fades to the other room; the hallway's oil can is
// the tool that opens the conservatory's plant case, in a saved game too; and once the case is open
// and every find is found, the chapter's finale plays as the room's complex animation, waits at its
// glow for a click, ends the chapter and never plays again, also across saved games. Every room
// greets the first visit with a sound, and every line the rooms say has its recording.
#include "DataErrorCapture.h"
#include "DemoRoomSupport.h"
#include "UGAnimation.h"
#include "UGSFS.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGoalStack.h"
#include "UInventoryBehaviors.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocation.h"
#include "ULocationAnimation.h"
#include "ULocationBehaviors.h"
#include "ULocationEvents.h"
#include "ULocationWithChars.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>
#include <sstream>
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

// --- The finale ------------------------------------------------------------------------------------

const char* const FinaleGoal = "$#GOAL#The first chapter is complete.$";
// The scene's hold: the loop that waits for a click, at the glow round the letter.
constexpr std::int32_t HoldFrom = 5000, HoldTo = 6400;
constexpr int FrameMs = 16;

class DemoFinaleTest : public DemoConservatoryTest {
protected:
    // The conservatory, played; the hallway beside it for its oil can.
    TLocation* Enter(const std::string& Saved = {}) {
        if (Saved.empty()) LoadHallwayAside();
        auto* Room = dynamic_cast<TLocation*>(Load(ConservatoryFile, Saved));
        EXPECT_NE(Room, nullptr);
        if (!Room) return nullptr;
        Room->Activate();
        ScriptProcessor->AddCode(GameScreenStub, "GameScreenStub");
        return Room;
    }
    // The hallway's oil can on the plant case.
    void OpenCase() {
        TActableInventoryBehavior Actable(nullptr);
        Actable.Act(Object("OilCan"), Object("PlantCase"));
        ASSERT_TRUE(Object("PlantCaseOpen")->GetVisible());
    }
    // Every find of the room's item pages but the first Keep taken.
    void TakeFinds(TLocation* Room, int Keep = 0) {
        const TLocItemsDistribution& Pages = *Room->GetItemsDistribution();
        int Seen = 0;
        for (int P = 0; P < Pages.GetCount(); ++P)
            for (const std::string& ID : Pages.GetItem(P)->GetItems())
                if (Seen++ >= Keep) Object(ID)->SetTakingCount(1);
    }
    // The one find TakeFinds (Room, 1) left.
    void LastFind(TLocation* Room) {
        const TLocItemsDistribution& Pages = *Room->GetItemsDistribution();
        Object(Pages.GetItem(0)->GetItems().front())->SetTakingCount(1);
    }
    static void Play(TLocation* Room, int Ms) {
        for (int Passed = 0; Passed < Ms; Passed += FrameMs)
            Room->Update(FrameMs);
    }
    static TGAnimation* Finale(TLocation* Room) { return Room->FindActiveAnimation("Finale"); }
    // What the scene may change of the room's objects, one line each.
    static std::vector<std::string> ObjectStates(TLocation* Room) {
        std::vector<std::string> States;
        const TGameObjectCollection& Objects = *Room->GetObjects();
        for (int I = 0; I < Objects.GetCount(); ++I) {
            const TGameObject& Obj = *Objects.GetItemsReadOnly(I);
            std::ostringstream Line;
            Line << Obj.GetID() << " visible " << Obj.GetVisible() << " mouse " << Obj.GetAllowMouse()
                 << " colour " << std::hex << Obj.GetColor() << std::dec << " at " << Obj.GetLeft() << ","
                 << Obj.GetTop() << " " << Obj.GetWidth() << "x" << Obj.GetHeight();
            States.push_back(Line.str());
        }
        return States;
    }
    static std::string State(TLocation* Room) { return Room->Attr("FinaleState"); }
    // Plays until the scene stands in its hold; false when it never gets there.
    static bool PlayToTheHold(TLocation* Room) {
        for (int Passed = 0; Passed < 20000; Passed += FrameMs) {
            Room->Update(FrameMs);
            if (Finale(Room) && Finale(Room)->GetElapsedTime() >= HoldFrom) return true;
        }
        return false;
    }
    // Time passes at the hold: the scene goes round its glow and never on.
    static void ExpectHeld(TLocation* Room, int Ms) {
        for (int Passed = 0; Passed < Ms; Passed += FrameMs) {
            Room->Update(FrameMs);
            TGAnimation* Scene = Finale(Room);
            ASSERT_NE(Scene, nullptr) << "the scene ended without a click after " << Passed << " ms";
            ASSERT_GE(Scene->GetElapsedTime(), HoldFrom);
            ASSERT_LE(Scene->GetElapsedTime(), HoldTo);
        }
        EXPECT_EQ(State(Room), "Playing");
        EXPECT_NE(Room->GetGoalStack()->GetText(), FinaleGoal);
    }
    // After the click the scene plays to its end and the chapter is complete.
    void ExpectFinished(TLocation* Room) {
        Room->Click();
        Play(Room, 6000);
        EXPECT_EQ(Finale(Room), nullptr) << "the scene ended";
        EXPECT_EQ(State(Room), "Done");
        EXPECT_EQ(Room->GetGoalStack()->GetText(), FinaleGoal);
        // The cat stays at the glass, seen whole and not in the way of a click.
        TGameObject* Cat = Object("CatAtGlass");
        ASSERT_NE(Cat, nullptr);
        EXPECT_TRUE(Cat->GetVisible());
        EXPECT_EQ(Cat->GetColor() >> 24, 255u);
        EXPECT_FALSE(Cat->GetAllowMouse());
    }
};

// Whichever comes last, the open case or the last find, starts the scene.
class DemoFinaleOrderTest : public DemoFinaleTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoFinaleOrderTest, TheFinaleWaitsForTheCaseAndEveryFindThenHoldsForAClick) {
    const bool CaseLast = GetParam();
    TDataErrorCapture Errors;
    TLocation* Room = Enter();
    ASSERT_NE(Room, nullptr);
    EXPECT_NE(Room->GetAnimations()->ByName("Finale"), nullptr);
    EXPECT_EQ(Room->ComplexAnimations, "Finale");
    EXPECT_EQ(State(Room), "Waiting");

    // One of the two conditions alone: nothing happens.
    if (CaseLast)
        TakeFinds(Room);
    else {
        OpenCase();
        TakeFinds(Room, 1);
    }
    Play(Room, 3000);
    EXPECT_EQ(Finale(Room), nullptr);
    EXPECT_EQ(State(Room), "Waiting");

    if (CaseLast)
        OpenCase();
    else
        LastFind(Room);
    // The room as the scene finds it.
    const std::vector<std::string> Before = ObjectStates(Room);
    ASSERT_TRUE(PlayToTheHold(Room));
    EXPECT_EQ(State(Room), "Playing");
    const std::int32_t Total = Finale(Room)->GetTotalTime();
    EXPECT_GE(Total, 6000);
    EXPECT_LE(Total, 12000);
    ExpectHeld(Room, 15000);
    ExpectFinished(Room);
    // The scene leaves every object as it found it, but the cat, which it brings.
    std::vector<std::string> After = ObjectStates(Room), Expected = Before;
    const auto IsCat = [](const std::string& Line) { return Line.starts_with("CatAtGlass "); };
    std::erase_if(After, IsCat);
    std::erase_if(Expected, IsCat);
    EXPECT_EQ(After, Expected);
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);

    // A saved game of the finished chapter: the scene never plays again and the goal stays.
    const std::string Saved = Room->SaveToXML()->SaveToString();
    Hallway.reset();
    NewWorld();
    TLocation* Restored = Enter(Saved);
    ASSERT_NE(Restored, nullptr);
    for (int Passed = 0; Passed < 15000; Passed += FrameMs) {
        Restored->Update(FrameMs);
        ASSERT_EQ(Finale(Restored), nullptr) << "played again after " << Passed << " ms";
    }
    EXPECT_EQ(State(Restored), "Done");
    EXPECT_EQ(Restored->GetGoalStack()->GetText(), FinaleGoal);
    EXPECT_TRUE(Object("CatAtGlass")->GetVisible());
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, DemoFinaleOrderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return std::string(Info.param ? "CaseOpenedLast" : "LastFindLast");
                         });

TEST_F(DemoFinaleTest, ASavedGameFromBeforeTheClickHoldsAgainAndFinishes) {
    TDataErrorCapture Errors;
    TLocation* Room = Enter();
    ASSERT_NE(Room, nullptr);
    OpenCase();
    TakeFinds(Room);
    ASSERT_TRUE(PlayToTheHold(Room));
    Play(Room, 2000);
    const std::string Saved = Room->SaveToXML()->SaveToString();

    Hallway.reset();
    NewWorld();
    TLocation* Restored = Enter(Saved);
    ASSERT_NE(Restored, nullptr);
    EXPECT_EQ(State(Restored), "Playing");
    ASSERT_NE(Finale(Restored), nullptr);
    ExpectHeld(Restored, 10000);
    ExpectFinished(Restored);
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);
}

TEST_F(DemoFinaleTest, ASavedGameFromBeforeTheHoldStillHoldsThere) {
    TDataErrorCapture Errors;
    TLocation* Room = Enter();
    ASSERT_NE(Room, nullptr);
    OpenCase();
    TakeFinds(Room);
    for (int Passed = 0; Passed < 20000 && !(Finale(Room) && Finale(Room)->GetElapsedTime() >= 2000);
         Passed += FrameMs)
        Room->Update(FrameMs);
    ASSERT_NE(Finale(Room), nullptr);
    ASSERT_LT(Finale(Room)->GetElapsedTime(), HoldFrom);
    const std::string Saved = Room->SaveToXML()->SaveToString();

    Hallway.reset();
    NewWorld();
    TLocation* Restored = Enter(Saved);
    ASSERT_NE(Restored, nullptr);
    ASSERT_TRUE(PlayToTheHold(Restored));
    ExpectHeld(Restored, 10000);
    ExpectFinished(Restored);
    EXPECT_EQ(Errors.Lines, std::vector<std::string>()) << JoinedLines(Errors.Lines);
}

// Each room greets the player once with a sound of its own, a moment after the first entry: its
// "FirstActivate" event is a pause followed by a sound that the archive holds.
TEST_F(DemoConservatoryTest, EveryRoomGreetsTheFirstVisitWithASound) {
    std::set<std::string> Sounds;
    for (const char* File : {"Location_01_01.loc", HallwayFile, ConservatoryFile}) {
        SCOPED_TRACE(File);
        auto* Room = dynamic_cast<TLocation*>(Load(File));
        ASSERT_NE(Room, nullptr);
        const TLocationEvent* Greeting = Room->GetEvents()->FindEvent("FirstActivate");
        ASSERT_NE(Greeting, nullptr);
        ASSERT_EQ(Greeting->GetCount(), 2);
        const auto* Pause = dynamic_cast<const TLocationPauseEventState*>(Greeting->GetState(0));
        const auto* Sound = dynamic_cast<const TLocationSoundEventState*>(Greeting->GetState(1));
        ASSERT_TRUE(Pause && Sound);
        EXPECT_GE(Pause->GetInterval(), 1000);
        EXPECT_LE(Pause->GetInterval(), 3000);
        EXPECT_TRUE(TGSFSArchive::Open(DemoArchive)->Find("sfx\\" + Sound->GetSfxURL()).has_value())
            << Sound->GetSfxURL();
        Sounds.insert(Sound->GetSfxURL());
        NewWorld();
    }
    EXPECT_EQ(Sounds.size(), 3u) << "a sound of its own";
}

// Every line that the three rooms' scripts say is bound to its recording, which the archive holds.
TEST_F(DemoConservatoryTest, EveryLineTheRoomsSayHasItsRecording) {
    TGXMLNode Table;
    Table.LoadFromString(TGSFSArchive::Open(DemoArchive)->ReadAll("cfg\\Voiceovers.cfg"),
                         "cfg\\Voiceovers.cfg");
    std::set<std::string> Bound;
    for (const TGXMLNode* Item : Table.GetChilds("Item")) {
        const std::string URL = Item->GetStrAttr("URL");
        EXPECT_TRUE(TGSFSArchive::Open(DemoArchive)->Find("sfx\\" + URL).has_value()) << URL;
        Bound.insert(Item->GetStrAttr("Text"));
    }
    const std::regex Cue(R"(\$#SPEECH#[^$"]*\$)");
    int Lines = 0;
    for (const char* File : {"Location_01_01.loc", HallwayFile, ConservatoryFile}) {
        const std::string Document = ReadDocument(File);
        for (std::sregex_iterator It(Document.begin(), Document.end(), Cue), End; It != End; ++It, ++Lines)
            EXPECT_EQ(Bound.count(It->str()), 1u) << File << ": " << It->str();
    }
    EXPECT_GE(Lines, 14);
}

} // namespace
