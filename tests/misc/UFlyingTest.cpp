// Flying objects: the flight configurations read from "FlyingAni.cfg" (look-up ignoring letter
// case, the unknown name, a missing document, broken elements), the animation fitted to the
// object (its turned centre, its scale from the graphic, a mirrored object, its angle, its picture
// in the "GameObject" channel, a configuration that plays as stored), the flight's clock at
// different speeds, the tool slots, landing in start order and all at once, landing into the
// inventory through the host or to a finish procedure, and a flight that cannot be built leaving
// its object where it is.
//
// The animations are ".ani" documents read by the engine's loader from a library in memory; the
// host is the test's own, with a real location and inventory.
#include "UFlyingConfig.h"
#include "UFlyingControl.h"
#include "UFlyingObject.h"

#include "DataErrorCapture.h"
#include "MemoryFileSystem.h"
#include "UBaseLocation.h"
#include "UGAnimation.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGLivePicture.h"
#include "UGResourceLibrary.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UInventory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Flight animations: a picture channel "GameObject" that shows Star.ani at first and moves,
// shrinks and turns over 2000 ms, and a locked channel that fitting must leave alone.
std::string FlightAni(const std::string& Attributes = "") {
    // Attributes is spliced into the Animation element, so " Speed=\"2\"" yields the fast flight.
    // The first channel moves from (0, 0) to (700, 550), scales X from 1 through 0.5 at 1000 ms to
    // 0.25 and Y from 1 to 0.5, and turns from 0 to 360 degrees over 2000 ms; the locked "Sparks"
    // channel stays at X 5.
    return "<Animation OriginX=\"0\" OriginY=\"0\" Width=\"100\" Height=\"100\"" + Attributes +
           ">"
           "<Channel ClassId=\"LivePicture\" Caption=\"gameobject\" Visible=\"True\">"
           "<GfxURL><Term T=\"0\" Value=\"Obj\\Star.ani\"/></GfxURL>"
           "<X><Term T=\"0\" Value=\"0\"/><Term T=\"2000\" Value=\"700\"/></X>"
           "<Y><Term T=\"0\" Value=\"0\"/><Term T=\"2000\" Value=\"550\"/></Y>"
           "<ScaleX><Term T=\"0\" Value=\"1\"/><Term T=\"1000\" Value=\"0.5\"/>"
           "<Term T=\"2000\" Value=\"0.25\"/></ScaleX>"
           "<ScaleY><Term T=\"0\" Value=\"1\"/><Term T=\"2000\" Value=\"0.5\"/></ScaleY>"
           "<Angle><Term T=\"0\" Value=\"0\"/><Term T=\"2000\" Value=\"360\"/></Angle>"
           "</Channel>"
           "<Channel ClassId=\"LivePicture\" Caption=\"Sparks\" Visible=\"True\" Locked=\"True\">"
           "<X><Term T=\"0\" Value=\"5\"/><Term T=\"2000\" Value=\"5\"/></X>"
           "</Channel></Animation>";
}

// Seven Fly entries: "DEFAULT" repeats "Default" in other letter case with another URL, so look-up
// must return the first; "Missing" names an animation the library does not have, and "AsStored"
// turns position correction off.
const char* const CConfigDocument =
    "<FlyingAni>\r\n"
    "  <Fly Name=\"Default\" URL=\"Fly\\Flight.ani\"/>\r\n"
    "  <Fly Name=\"Tool\" URL=\"Fly\\Flight.ani\"/>\r\n"
    "  <Fly Name=\"Fast\" URL=\"Fly\\Fast.ani\"/>\r\n"
    "  <Fly Name=\"AsStored\" URL=\"Fly\\Flight.ani\" CorrectPosition=\"False\"/>\r\n"
    "  <Fly Name=\"Missing\" URL=\"Fly\\Missing.ani\"/>\r\n"
    "  <Fly Name=\"ResetCursor\" URL=\"Fly\\Flight.ani\"/>\r\n"
    "  <Fly Name=\"DEFAULT\" URL=\"Fly\\Fast.ani\"/>\r\n"
    "</FlyingAni>\r\n";

// Records the landings; its location and inventory are real.
class TTestHost : public TFlyingHost {
public:
    // Each getter returns what the fixture stored; SetUp wires the library, location and
    // inventory.
    TGResourceLibrary* GetResourceLibrary() override { return Library; }
    TInventory* GetInventory() override { return Inventory; }
    TGameObject* GetCursorObject() override { return Cursor; }
    TGFlatVector GetMousePos() override { return Mouse; }
    // Takes the object out of the host's location when one is set.
    void RemoveFromLocation(TGameObject* Object) override {
        if (Location) Location->RemoveGameObject(Object);
    }
    // Logs "land ID", raises the taking count by one and adds the object to the inventory; with
    // the landing's own change, the tests expect a count of 1 before landing to read 1 after it.
    void MoveToInventory(TGameObject* Object) override {
        Log.push_back("land " + Object->GetID());
        Object->SetTakingCount(Object->GetTakingCount() + 1);
        if (Inventory) Inventory->Add(Object, true);
    }

    TGResourceLibrary* Library = nullptr;
    TInventory* Inventory = nullptr;
    TBaseLocation* Location = nullptr;
    TGameObject* Cursor = nullptr;
    // The position PushCursor starts from.
    TGFlatVector Mouse;
    // One "land ID" per MoveToInventory, in call order.
    std::vector<std::string> Log;
};

// A flight class of its own, as the hint raven passes one: notes its drawing.
class TRecordingFlight : public TFlyingObject {
    TG_CLASS(TRecordingFlight, TFlyingObject)
    using TFlyingObject::TFlyingObject;
    // Records the flight's object ID instead of drawing, so the test sees the draw order.
    void Draw() override { Drawn.push_back(GetGameObject()->GetID()); }
    // Shared by all instances; a test clears it before use.
    static inline std::vector<std::string> Drawn;
};

class FlyingTest : public ::testing::Test {
protected:
    // The resource classes are registered before the library loads the in-memory files; the
    // configuration and both flights go under "cfg" and "gfx", Fast.ani differing only by Speed 2.
    void SetUp() override {
        UnregisterAllResources();
        TGAnimation::Register();
        TGConfig::Register();
        Files = new TMemoryFileSystem();
        Files->Put("cfg\\FlyingAni.cfg", CConfigDocument);
        Files->Put("gfx\\Fly\\Flight.ani", FlightAni());
        Files->Put("gfx\\Fly\\Fast.ani", FlightAni(" Speed=\"2\""));
        // The objects' graphics: 50 x 25, so a 100 x 50 object is drawn at twice their size.
        Files->Put("gfx\\Obj\\Box.ani",
                   "<Animation OriginX=\"0\" OriginY=\"0\" Width=\"50\" Height=\"25\"/>");
        // Star.ani, 10 x 10, is the picture the stored flight shows before fitting.
        Files->Put("gfx\\Obj\\Star.ani",
                   "<Animation OriginX=\"0\" OriginY=\"0\" Width=\"10\" Height=\"10\"/>");
        Library.reset(new TGResourceLibrary());
        Library->Load(Files, rdtCommon);
        Location.reset(new TBaseLocation());
        Inventory.reset(new TInventory());
        // The host gets the fixture's library, location and inventory, so landings go into a real
        // inventory.
        Host.Library = Library.get();
        Host.Location = Location.get();
        Host.Inventory = Inventory.get();
    }
    // The control goes first, since its flights refer to the objects, location and inventory; the
    // library is released last, then the resource classes are unregistered.
    void TearDown() override {
        Control.reset();
        Inventory.reset();
        Location.reset();
        Objects.clear();
        Library.reset();
        UnregisterAllResources();
    }

    TFlyingControl& MakeControl() {
        // A new control replaces any earlier one; its host is the fixture's TTestHost.
        Control.reset(new TFlyingControl(nullptr, &Host));
        return *Control;
    }

    // A 100 x 50 object at (10, 20) drawn with Box.ani, lying in the location.
    TGameObject* Object(const std::string& ID, const std::string& Config = "Default") {
        // The fixture owns each object; Objects keeps them in creation order, so front() is the
        // first made in a test.
        Objects.emplace_back(new TGameObject(nullptr, ID));
        TGameObject* Obj = Objects.back().get();
        Obj->SetLeft(10);
        Obj->SetTop(20);
        Obj->SetWidth(100);
        Obj->SetHeight(50);
        Obj->SetGfxURL("Obj\\Box.ani");
        Obj->SetFlyingConfigName(Config);
        // Each object starts lying in the location, which a started flight takes it out of.
        Location->AddGameObject(Obj);
        return Obj;
    }
    TGameObject* Tool(const std::string& ID, const std::string& Group) {
        // A tool flies with the "Tool" configuration and belongs to Group; an empty group is
        // allowed.
        TGameObject* Obj = Object(ID, "Tool");
        Obj->SetIsTool(true);
        Obj->SetGroupID(Group);
        return Obj;
    }
    // True while the location's list holds the object.
    bool InLocation(const TGameObject* Obj) const { return Location->GetObjects()->IndexOf(Obj) >= 0; }

    // The fitted "GameObject" channel of flight Index.
    TGLivePicture* Channel(int Index, int ChannelIndex = 0) const {
        // Null if the channel is not a live picture.
        return dynamic_cast<TGLivePicture*>(
            Control->GetItem(Index)->GetFlyAnimation()->GetChannel(ChannelIndex));
    }
    // Updates of Ms each until the control has no flight left; the number of updates.
    int UpdatesUntilLanded(int Ms, int Limit = 1000) {
        // Ms is passed to Update in seconds; the count is one-based, so a flight landing in the
        // first update gives 1, and -1 means it had not landed after Limit updates.
        for (int I = 1; I <= Limit; ++I) {
            Control->Update(float(Ms) / 1000);
            if (Control->GetCount() == 0) return I;
        }
        return -1;
    }

    // The library reads from it, so a test can change or delete a file before loading
    // configurations.
    TMemoryFileSystem* Files = nullptr;
    TGPtr<TGResourceLibrary> Library;
    std::vector<TGPtr<TGameObject>> Objects;
    TGPtr<TBaseLocation> Location;
    TGPtr<TInventory> Inventory;
    TTestHost Host;
    // Declared last among the TGPtr fields; TearDown still frees it explicitly first.
    TGPtr<TFlyingControl> Control;
};

// --- Configurations ----------------------------------------------------------------------------

TEST_F(FlyingTest, ConfigurationsAreFoundByNameIgnoringCaseFirstEntryFirst) {
    // All seven entries load, the duplicate "DEFAULT" included, in document order, so index 3 is
    // "AsStored".
    TFlyingConfigurations Configs;
    Configs.Load(Library.get());
    ASSERT_EQ(Configs.GetCount(), 7);
    EXPECT_EQ(Configs.GetConfig(3)->GetName(), "AsStored");
    struct TCase {
        const char* Name;
        const char* URL;
        bool CorrectPosition;
    };
    // Every spelling of "default" gives Flight.ani, the first entry's URL, not Fast.ani of the
    // later "DEFAULT"; only "AsStored" turns correction off.
    const TCase Cases[] = {{"default", "Fly\\Flight.ani", true},
                           {"DeFaUlT", "Fly\\Flight.ani", true},
                           {"FAST", "Fly\\Fast.ani", true},
                           {"asstored", "Fly\\Flight.ani", false}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TFlyingConfig* Config = Configs.GetConfigByName(C.Name);
        EXPECT_EQ(Config->GetAniURL(), C.URL);
        EXPECT_EQ(Config->GetCorrectPosition(), C.CorrectPosition);
    }
    // Indexes run from 0 to 6; index 7 raises.
    EXPECT_THROW(Configs.GetConfig(7), Exception);
}

TEST_F(FlyingTest, AnUnknownConfigurationRaisesNamingIt) {
    TFlyingConfigurations Configs;
    Configs.Load(Library.get());
    // The exception's message names the unknown configuration exactly.
    try {
        Configs.GetConfigByName("Coin");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Unknown flying configuration: Coin");
    }
}

TEST_F(FlyingTest, WithoutTheDocumentThereAreNoConfigurationsAndNoFlights) {
    // Without the document, loading leaves no configurations, and so does loading with no library.
    Files->DeleteFile("cfg\\FlyingAni.cfg");
    TFlyingConfigurations Configs;
    Configs.Load(Library.get());
    EXPECT_EQ(Configs.GetCount(), 0);
    Configs.Load(nullptr);
    EXPECT_EQ(Configs.GetCount(), 0);

    TDataErrorCapture Errors;
    TGameObject* Apple = Object("Apple");
    // The push fails, the apple stays in the location, and one data error names the object's
    // "Default" configuration.
    EXPECT_FALSE(MakeControl().Push(Apple));
    EXPECT_TRUE(InLocation(Apple));
    ASSERT_EQ(Errors.Lines.size(), 1u);
    EXPECT_NE(Errors.Lines[0].find("Unknown flying configuration: Default"), std::string::npos)
        << Errors.Lines[0];
}

TEST_F(FlyingTest, FlyElementsWithoutNameOrURLAreReportedWithTheirLineAndLeftOut) {
    Files->Put("cfg\\FlyingAni.cfg", "<FlyingAni>\n"
                                     "  <Fly Name=\"A\" URL=\"Fly\\Flight.ani\"/>\n"
                                     "  <Fly URL=\"Fly\\Fast.ani\"/>\n"
                                     "  <Fly Name=\"C\"/>\n"
                                     "  <Other Name=\"E\" URL=\"Fly\\Fast.ani\"/>\n"
                                     "  <Fly Name=\"F\" URL=\"Fly\\Fast.ani\" CorrectPosition=\"False\"/>\n"
                                     "</FlyingAni>\n");
    TDataErrorCapture Errors;
    TFlyingConfigurations Configs;
    Configs.Load(Library.get());
    ASSERT_EQ(Configs.GetCount(), 2);
    EXPECT_EQ(Configs.GetConfig(0)->GetName(), "A");
    EXPECT_EQ(Configs.GetConfig(1)->GetName(), "F");
    EXPECT_FALSE(Configs.GetConfig(1)->GetCorrectPosition());
    ASSERT_EQ(Errors.Lines.size(), 2u);
    EXPECT_NE(Errors.Lines[0].find("cfg\\FlyingAni.cfg:3: "), std::string::npos) << Errors.Lines[0];
    EXPECT_NE(Errors.Lines[0].find("\"Name\""), std::string::npos) << Errors.Lines[0];
    EXPECT_NE(Errors.Lines[1].find("cfg\\FlyingAni.cfg:4: "), std::string::npos) << Errors.Lines[1];
    EXPECT_NE(Errors.Lines[1].find("\"URL\""), std::string::npos) << Errors.Lines[1];
}

TEST_F(FlyingTest, WithoutApplicationOrProfileTheDefaultHostLetsNothingFly) {
    TDataErrorCapture Errors;
    // A control built without a host has no configurations: both pushes fail, nothing flies, and
    // only one data error is written in all.
    TFlyingControl Default;
    EXPECT_EQ(Default.GetConfigs()->GetCount(), 0);
    TGameObject* Apple = Object("Apple");
    EXPECT_FALSE(Default.Push(Apple));
    EXPECT_FALSE(Default.PushCursor());
    EXPECT_TRUE(InLocation(Apple));
    EXPECT_EQ(Default.GetCount(), 0);
    EXPECT_EQ(Errors.Lines.size(), 1u);
}

// --- Fitting the animation ---------------------------------------------------------------------

TEST_F(FlyingTest, TheAnimationStartsOnTheTurnedObjectsCentreAtItsSizeAndAngle) {
    // The object's angle and width, the start X and Y expected on its centre, and the X scale; the
    // graphic is 50 x 25, so a 100 x 50 object has scale 2 on both axes and a width of -100 gives
    // -2.
    struct TCase {
        float Angle, Width;
        float X, Y, ScaleX;
    };
    const TCase Cases[] = {
        // Unturned: the centre is half the size from the top-left corner.
        {0, 100, 60, 45, 2},
        // A quarter turn about the top-left corner: (10 + 0 - 25, 20 + 0 + 50).
        {90, 100, -15, 70, 2},
        // Half a turn: the rectangle lies up and left of its corner.
        {180, 100, -40, -5, 2},
        // Mirrored: a negative width, the centre to the left.
        {0, -100, -40, 45, -2},
    };
    MakeControl();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "angle " << C.Angle << " width " << C.Width);
        // Each object gets a new ID from the number of flights, Box0 to Box3, and all stay flying,
        // so flight Count - 1 is the one just pushed.
        TGameObject* Obj = Object("Box" + std::to_string(Control->GetCount()));
        Obj->SetAngle(C.Angle);
        Obj->SetWidth(C.Width);
        ASSERT_TRUE(Control->Push(Obj));
        const TGLivePicture* Movie = Channel(Control->GetCount() - 1);
        // Only the keys at time 0 take the object's values; unturned, the centre is (10 + 100 / 2,
        // 20 + 50 / 2) = (60, 45).
        EXPECT_NEAR(Movie->GetXSeq()->GetRealValue(0), C.X, 1e-3);
        EXPECT_NEAR(Movie->GetYSeq()->GetRealValue(0), C.Y, 1e-3);
        EXPECT_FLOAT_EQ(Movie->GetScaleXSeq()->GetRealValue(0), C.ScaleX);
        EXPECT_FLOAT_EQ(Movie->GetScaleYSeq()->GetRealValue(0), 2);
        // A mirrored object stays mirrored; the other scale keeps its keys.
        const float Sign = C.ScaleX < 0 ? -1.0f : 1.0f;
        // With Sign -1 the stored 0.5 and 0.25 read -0.5 and -0.25.
        EXPECT_FLOAT_EQ(Movie->GetScaleXSeq()->GetRealValue(1000), Sign * 0.5f);
        EXPECT_FLOAT_EQ(Movie->GetScaleXSeq()->GetRealValue(2000), Sign * 0.25f);
        EXPECT_FLOAT_EQ(Movie->GetScaleYSeq()->GetRealValue(2000), 0.5f);
        // The object's angle is added to every key; the keys after 0 still move the channel.
        EXPECT_FLOAT_EQ(Movie->GetAngleSeq()->GetRealValue(0), C.Angle);
        // For a quarter turn the last angle key reads 360 + 90 = 450.
        EXPECT_FLOAT_EQ(Movie->GetAngleSeq()->GetRealValue(2000), 360 + C.Angle);
        EXPECT_FLOAT_EQ(Movie->GetXSeq()->GetRealValue(2000), 700);
        // The channel shows the object's own picture.
        EXPECT_EQ(Movie->GetGfxURLSeq()->GetResValue(0), Library->GetResource("Obj\\Box.ani"));
        // The locked channel plays as stored.
        EXPECT_FLOAT_EQ(Channel(Control->GetCount() - 1, 1)->GetXSeq()->GetRealValue(0), 5);
    }
}

TEST_F(FlyingTest, AConfigurationWithoutCorrectPositionPlaysAsStored) {
    // The stored flight is used as it is: Star.ani stays the picture, X starts at 0, the scale is
    // 1, and the angle ends at 360 without the object's 90 degrees.
    TGameObject* Obj = Object("Box", "AsStored");
    Obj->SetAngle(90);
    ASSERT_TRUE(MakeControl().Push(Obj));
    const TGLivePicture* Movie = Channel(0);
    EXPECT_EQ(Movie->GetGfxURLSeq()->GetResValue(0), Library->GetResource("Obj\\Star.ani"));
    EXPECT_FLOAT_EQ(Movie->GetXSeq()->GetRealValue(0), 0);
    EXPECT_FLOAT_EQ(Movie->GetScaleXSeq()->GetRealValue(0), 1);
    EXPECT_FLOAT_EQ(Movie->GetAngleSeq()->GetRealValue(2000), 360);
    // The template in the library is never touched by fitting.
    Obj = Object("Box2");
    ASSERT_TRUE(Control->Push(Obj));
    // After a fitted push, the library's Flight.ani still starts at X 0: the fitted flight has an
    // animation of its own.
    const auto* Template = Library->Get<TGAnimation>("Fly\\Flight.ani");
    EXPECT_FLOAT_EQ(static_cast<TGLivePicture*>(Template->GetChannel(0))->GetXSeq()->GetRealValue(0), 0);
}

TEST_F(FlyingTest, StartAnimationWritesOnlyTheAskedKeysAndTheColour) {
    TFlyingConfigurations Configs;
    Configs.Load(Library.get());
    // Only the colour key is asked, so the position (300, 200), scale 3 and angle 45 passed are
    // not written.
    TGPtr<TGAnimation> Ani(Configs.GetConfigByName("Default")->StartAnimation(
        *Library, nullptr, nullptr, FlyingConfigKeys(fcsColor), {300, 200}, {3, 3}, 0x80336699u, 45));
    const auto* Movie = static_cast<TGLivePicture*>(Ani->GetChannel(0));
    // The colour's top byte 0x80 = 128 goes to alpha as 128 / 255, and the colour keeps 0x336699
    // with that byte cleared.
    EXPECT_NEAR(Movie->GetAlphaSeq()->GetRealValue(0), 128.0 / 255, 1e-6);
    EXPECT_EQ(Movie->GetColorSeq()->GetColorValue(0).Value(), 0x00336699u);
    EXPECT_FLOAT_EQ(Movie->GetXSeq()->GetRealValue(0), 0);
    EXPECT_FLOAT_EQ(Movie->GetScaleXSeq()->GetRealValue(0), 1);
    EXPECT_FLOAT_EQ(Movie->GetAngleSeq()->GetRealValue(2000), 360);
    // No object is passed, so there is no picture to put in.
    EXPECT_EQ(Movie->GetGfxURLSeq()->GetResValue(0), nullptr) << "the object without picture";
}

TEST_F(FlyingTest, AnObjectWithoutPictureFliesAtScaleOne) {
    // With no graphic there is no size to divide by, and both scales stay 1.
    TGameObject* Obj = Object("Ghost");
    Obj->SetGfxURL("");
    ASSERT_TRUE(MakeControl().Push(Obj));
    EXPECT_FLOAT_EQ(Channel(0)->GetScaleXSeq()->GetRealValue(0), 1);
    EXPECT_FLOAT_EQ(Channel(0)->GetScaleYSeq()->GetRealValue(0), 1);
}

// --- The flight's clock ------------------------------------------------------------------------

TEST_F(FlyingTest, AFlightLandsInTheUpdateThatReachesItsTotalTime) {
    struct TCase {
        const char* Config;
        int Step;
        int Updates;
    };
    // Default flights last 2000 ms and Fast ones, at speed 2, 1000 ms; a flight lands in the first
    // update whose total reaches that time: 300 ms steps give 1800 after six and 2100 after seven,
    // and 9 ms steps under Fast give 999 after 111 and 1008 after 112.
    const TCase Cases[] = {
        {"Default", 100, 20},
        {"Default", 250, 8},
        {"Default", 300, 7},
        {"Fast", 100, 10},
        {"Fast", 250, 4},
        // 0.011f is a little less than 11 ms: 182 frames of 11 ms, not 200 of 10 ms.
        {"Default", 11, 182},
        {"Fast", 9, 112},
    };
    MakeControl();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Config << " every " << C.Step << " ms");
        // Each case lands once, so the log size gives each case a new ID.
        ASSERT_TRUE(Control->Push(Object(std::string("Box") + std::to_string(Host.Log.size()), C.Config)));
        EXPECT_EQ(UpdatesUntilLanded(C.Step), C.Updates);
    }
    // One landing per case.
    EXPECT_EQ(Host.Log.size(), std::size(Cases));
}

TEST_F(FlyingTest, AToolFlightIsLandingInItsLast500Ms) {
    TGameObject* Saw = Tool("Saw", "Saws");
    MakeControl().Push(Saw);
    // A flight with the tool configuration is built as a TToolFlyingObject.
    ASSERT_NE(dynamic_cast<TToolFlyingObject*>(Control->GetItem(0)), nullptr);
    // The steps reach 1000, 1500, 1600 and 1900 ms of the 2000: the flag is off at exactly 1500
    // and on after it.
    const std::vector<std::pair<int, bool>> Steps = {{1000, false}, {500, false}, {100, true}, {300, true}};
    for (const auto& [Ms, Landing] : Steps) {
        Control->Update(float(Ms) / 1000);
        EXPECT_EQ(Control->GetToolsLanding(), Landing) << "at " << Control->GetItem(0)->GetElapsedTime();
    }
    // The last 100 ms land the saw, and the landing flag goes off with it.
    Control->Update(0.1f);
    EXPECT_EQ(Control->GetCount(), 0);
    EXPECT_FALSE(Control->GetToolsLanding());

    Control->Push(Object("Apple"));
    EXPECT_EQ(dynamic_cast<TToolFlyingObject*>(Control->GetItem(0)), nullptr);
    // At 1900 ms a non-tool flight is in its last 500 ms, yet the flag stays off.
    Control->Update(1.9f);
    EXPECT_FALSE(Control->GetToolsLanding()) << "only tools open the bag";
}

// --- Starting flights --------------------------------------------------------------------------

TEST_F(FlyingTest, ANewToolGroupFliesOnlyWhileASlotIsFree) {
    // Seven owned tools of seven groups go straight into the inventory, not through flights.
    for (int I = 0; I < 7; ++I) {
        TGameObject* Owned = Tool("Owned" + std::to_string(I), "Group" + std::to_string(I));
        Location->RemoveGameObject(Owned);
        Inventory->Add(Owned, true);
    }
    ASSERT_EQ(Inventory->GetTools()->GetCount(), 7);
    MakeControl();
    TGameObject* Key = Tool("Key", "Keys");
    // With seven groups owned, the key's new group may still fly.
    ASSERT_TRUE(Control->Push(Key));

    TGameObject* Rope = Tool("Rope", "Ropes");
    TGameObject* Loose = Tool("Loose", "");
    // The flying key already claims the free slot, so a second new group and a groupless tool are
    // refused and stay where they lie.
    EXPECT_FALSE(Control->Push(Rope)) << "a second new group";
    EXPECT_FALSE(Control->Push(Loose)) << "a tool without group needs a slot of its own";
    EXPECT_TRUE(InLocation(Rope));
    EXPECT_TRUE(InLocation(Loose));

    // A tool of a group the inventory has, a second key of the flying key's group and a non-tool
    // still fly.
    EXPECT_TRUE(Control->Push(Tool("Owned3b", "Group3"))) << "a group the inventory has";
    EXPECT_TRUE(Control->Push(Tool("Key2", "Keys"))) << "the group the flying key opens";
    EXPECT_TRUE(Control->Push(Object("Apple"))) << "objects that are no tools";
    EXPECT_EQ(Control->GetCount(), 4);

    // Once the key has landed its group is in the inventory, and the bag is full.
    Control->FinishAll();
    // The landed tools add only the key's group, giving eight; Rope is still refused and a third
    // key still flies.
    EXPECT_EQ(Inventory->GetTools()->GetCount(), 8);
    EXPECT_FALSE(Control->Push(Rope));
    EXPECT_TRUE(Control->Push(Tool("Key3", "Keys")));
}

TEST_F(FlyingTest, AFlightThatCannotBeBuiltLeavesItsObjectWhereItIs) {
    struct TCase {
        const char* Config;
        const char* Expected;
    };
    // A configuration whose animation is missing, and one that does not exist.
    const TCase Cases[] = {{"Missing", "Resource \"Fly\\Missing.ani\" not found"},
                           {"Coin", "Unknown flying configuration: Coin"}};
    MakeControl();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Config);
        TDataErrorCapture Errors;
        TGameObject* Obj = Object(std::string("Obj") + C.Config, C.Config);
        // The taking count is set to 2 to show that a failed push leaves it alone.
        Obj->SetTakingCount(2);
        EXPECT_FALSE(Control->Push(Obj));
        EXPECT_TRUE(InLocation(Obj));
        EXPECT_EQ(Obj->GetTakingCount(), 2);
        EXPECT_EQ(Control->GetCount(), 0);
        EXPECT_FALSE(Control->IsFlying(Obj));
        // One error per failed push, naming the object, the configuration file and the cause.
        ASSERT_EQ(Errors.Lines.size(), 1u);
        EXPECT_NE(Errors.Lines[0].find(C.Expected), std::string::npos) << Errors.Lines[0];
        EXPECT_NE(Errors.Lines[0].find(Obj->GetID()), std::string::npos) << Errors.Lines[0];
        EXPECT_NE(Errors.Lines[0].find("cfg\\FlyingAni.cfg: "), std::string::npos) << Errors.Lines[0];
    }
    // A null object does not fly.
    EXPECT_FALSE(Control->Push(nullptr));
}

TEST_F(FlyingTest, TheGivenConfigurationComesBeforeTheObjectsOwn) {
    TGameObject* Obj = Object("Box", "Default");
    // The name given to Push wins over the object's "Default": the flight uses Fast, at speed 2.
    ASSERT_TRUE(MakeControl().Push(Obj, {}, "Fast"));
    EXPECT_EQ(Control->GetItem(0)->GetFlyingConfigName(), "Fast");
    EXPECT_FLOAT_EQ(Control->GetItem(0)->GetFlyAnimation()->GetSpeed(), 2);
}

TEST_F(FlyingTest, FlightsOfAGivenClassAreDrawnInStartOrder) {
    TRecordingFlight::Drawn.clear();
    MakeControl();
    // Each flight is built as the given class, so Draw reaches the recording override.
    for (const char* ID : {"A", "B", "C"})
        ASSERT_TRUE(Control->Push(Object(ID), FlyingObjectClassOf<TRecordingFlight>()));
    EXPECT_NE(dynamic_cast<TRecordingFlight*>(Control->GetItem(2)), nullptr);
    // A one-second update leaves all three flying, 1000 ms into their 2000; Draw then takes them
    // in push order.
    Control->Update(1.0f);
    Control->Draw();
    EXPECT_EQ(TRecordingFlight::Drawn, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Control->GetItem(1)->GetFlyAnimation()->GetElapsedTime(), 1000);
}

// --- Landing -----------------------------------------------------------------------------------

TEST_F(FlyingTest, ALandedObjectGoesIntoTheInventoryThroughTheHost) {
    TGameObject* Saw = Tool("Saw", "Saws");
    ASSERT_TRUE(MakeControl().Push(Saw));
    // The game screen counts the object taken when its flight starts.
    Saw->SetTakingCount(Saw->GetTakingCount() + 1);
    EXPECT_FALSE(InLocation(Saw));
    EXPECT_TRUE(Control->IsFlying(Saw));
    // After one second nothing has landed; the second update reaches 2000 ms and the host lands
    // the saw in its group.
    Control->Update(1.0f);
    EXPECT_TRUE(Host.Log.empty());
    Control->Update(1.0f);
    EXPECT_EQ(Host.Log, std::vector<std::string>{"land Saw"});
    EXPECT_FALSE(Control->IsFlying(Saw));
    EXPECT_EQ(Saw->GetTakingCount(), 1) << "lowered at landing, raised again by the inventory";
    EXPECT_NE(Inventory->GetTools()->FindGroupByObject(Saw), nullptr);
}

TEST_F(FlyingTest, AFinishProcedureReceivesTheObjectInsteadOfTheInventory) {
    TGameObject* Coin = Object("Coin");
    Coin->SetTakingCount(1);
    std::vector<TGameObject*> Finished;
    // With a finish procedure the host is not called and the taking count stays at 1.
    ASSERT_TRUE(MakeControl().Push(Coin, [&](TGameObject* Obj) { Finished.push_back(Obj); }));
    Control->Update(2.0f);
    EXPECT_EQ(Finished, std::vector<TGameObject*>{Coin});
    EXPECT_TRUE(Host.Log.empty());
    EXPECT_EQ(Coin->GetTakingCount(), 1);
}

TEST_F(FlyingTest, FlightsLandingInOneUpdateLandInStartOrder) {
    MakeControl();
    Control->Push(Object("First"));
    Control->Push(Object("Second", "Fast"));
    Control->Push(Object("Third"));
    // After 0.9 s nothing has landed, not even the Fast flight due at 1 s; the 1.1 s update
    // reaches 2000 ms for all, and the three land in that update in start order, Second between
    // the others although it was due first.
    Control->Update(0.9f);
    EXPECT_TRUE(Host.Log.empty());
    Control->Update(1.1f);
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"land First", "land Second", "land Third"}));
    EXPECT_EQ(Control->GetCount(), 0);
}

TEST_F(FlyingTest, FinishAllLandsEveryFlightAtOnceLastStartedFirst) {
    MakeControl();
    // Each count is set to 1 after the push; FinishAll after 0.5 s must land all three from the
    // last started and leave each count at 1.
    std::vector<TGameObject*> Flown = {Object("A"), Object("B"), Object("C")};
    for (TGameObject* Obj : Flown) {
        ASSERT_TRUE(Control->Push(Obj));
        Obj->SetTakingCount(1);
    }
    Control->Update(0.5f);
    Control->FinishAll();
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"land C", "land B", "land A"}));
    EXPECT_EQ(Control->GetCount(), 0);
    for (TGameObject* Obj : Flown)
        EXPECT_EQ(Obj->GetTakingCount(), 1) << Obj->GetID();
}

TEST_F(FlyingTest, LandingsMayStartFlightsOrEndAllOfThem) {
    MakeControl();
    TGameObject* Next = Object("Next");
    TGameObject* Other = Object("Other");
    // A landing that starts another flight: the new one waits for the next update.
    ASSERT_TRUE(Control->Push(Object("Starter"), [&](TGameObject*) { Control->Push(Next); }));
    // A landing in the same update that ends every flight, last started first: the one started
    // above lands too, and the walk does not come back to flights that are gone.
    ASSERT_TRUE(Control->Push(Object("Ender"), [&](TGameObject*) { Control->FinishAll(); }));
    ASSERT_TRUE(Control->Push(Other));
    // The 1.5 s update reaches 2000 ms: Starter lands first and pushes Next, then Ender's
    // FinishAll lands what is left, last started first, Next then Other; Starter and Ender have
    // finish procedures, so only Next and Other reach the host.
    Control->Update(0.5f);
    Control->Update(1.5f);
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"land Next", "land Other"}));
    EXPECT_EQ(Control->GetCount(), 0);

    // A flight started by a landing inside FinishAll lands in the same FinishAll.
    ASSERT_TRUE(Control->Push(Object("Again"), [&](TGameObject*) { Control->Push(Object("Late")); }));
    Control->FinishAll();
    EXPECT_EQ(Control->GetCount(), 0);
    EXPECT_EQ(Host.Log.back(), "land Late");
}

TEST_F(FlyingTest, AFlightWhoseObjectIsFreedEndsWithoutLanding) {
    MakeControl();
    TGameObject* Doomed = Object("Doomed");
    ASSERT_TRUE(Control->Push(Doomed));
    ASSERT_TRUE(Control->Push(Object("Kept")));
    // The first object made in this test is freed while flying: its flight's object pointer
    // becomes null, the next update ends that flight without a landing, and only Kept lands.
    Location->RemoveGameObject(Doomed);
    Objects.front().reset();
    EXPECT_EQ(Control->GetItem(0)->GetGameObject(), nullptr);
    Control->Update(0.1f);
    EXPECT_EQ(Control->GetCount(), 1);
    Control->FinishAll();
    EXPECT_EQ(Host.Log, std::vector<std::string>{"land Kept"});
}

TEST_F(FlyingTest, TheCursorObjectFliesFromTheMouseWithResetCursor) {
    MakeControl();
    // With no cursor object nothing flies.
    EXPECT_FALSE(Control->PushCursor()) << "an empty hand";
    TGameObject* Held = Object("Held", "Fast");
    Location->RemoveGameObject(Held);
    // Held is taken out of the location, as an object in the hand is.
    Host.Cursor = Held;
    Host.Mouse = {400, 300};
    ASSERT_TRUE(Control->PushCursor());
    // The cursor flight uses "ResetCursor", not the object's "Fast"; it plays Flight.ani for 2000
    // ms, so 500 ms updates land it in the fourth.
    EXPECT_EQ(Control->GetItem(0)->GetFlyingConfigName(), "ResetCursor");
    // The object's top-left corner is put on the mouse: the flight starts on its centre.
    EXPECT_FLOAT_EQ(Channel(0)->GetXSeq()->GetRealValue(0), 450);
    EXPECT_FLOAT_EQ(Channel(0)->GetYSeq()->GetRealValue(0), 325);
    Held->SetTakingCount(1);
    EXPECT_EQ(UpdatesUntilLanded(500), 4);
    EXPECT_EQ(Host.Log, std::vector<std::string>{"land Held"});
    // A count of 1 before landing stays 1 after it.
    EXPECT_EQ(Held->GetTakingCount(), 1);
}

} // namespace
