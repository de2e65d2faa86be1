// Locations: the document in its authored and saved-game forms, the class registry, activation
// and the per-frame update, animations over the objects, the item pages and goals, music,
// looped sound, preloading and blinking characters.
#include "DataErrorCapture.h"
#include "MemoryFileSystem.h"
#include "ResourceTestSupport.h"
#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlowStates.h"
#include "UGError.h"
#include "UGResourceLibrary.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "UGoalStack.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocationAnimation.h"
#include "ULocationClassRegistry.h"
#include "ULocationEvents.h"
#include "ULocationServices.h"
#include "ULocationWithChars.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the location asks of the game; the rest as the defaults answer.
class TRecordingServices : public TDefaultLocationServices {
public:
    // Each recording override appends one entry here, in call order; Calls() joins the entries
    // with commas and clears them, so a test compares the exact sequence of requests the location
    // made.
    std::vector<std::string> Log;
    // Returned by IsBackgroundLoaderIdle; the preload test sets it false to check that nothing is
    // queued while the loader is busy.
    bool LoaderIdle = true;
    // Returned by IsApplicationActive; while false, the music test expects no tracks to be set.
    bool AppActive = true;
    // Returned by PlayerHasLamp; the hint raven test clears it.
    bool HasLamp = true;
    // Handed back by FindLoadedLocation for any URL, so every preload lookup finds this one
    // location; null means no location is found.
    TBaseLocation* Preloaded = nullptr;

    void RegisterLocationActivation(const std::string& ID) override { Log.push_back("activation " + ID); }
    void RegisterLocationDeactivation(const std::string& ID) override { Log.push_back("deactivation " + ID); }
    bool PlayerHasLamp() override { return HasLamp; }
    void ShowHintRaven() override { Log.push_back("raven"); }
    void UnloadLocation(const std::string& URL) override { Log.push_back("unload " + URL); }
    void QueueResourcesToUnload(const std::vector<std::string>& URLs) override {
        for (const std::string& URL : URLs)
            Log.push_back("unload resource " + URL);
    }
    // The name is ignored: the preload test sets Preloaded to Hall and relies on the Study
    // document's only preload entry being Hall.loc.
    TBaseLocation* FindLoadedLocation(const std::string&) override { return Preloaded; }
    bool IsBackgroundLoaderIdle() override { return LoaderIdle; }
    void QueueBackgroundLoad(const std::string& URL) override { Log.push_back("load " + URL); }
    bool IsApplicationActive() override { return AppActive; }
    void SetMusicTracks(const std::vector<std::string>& Tracks, int Pause) override {
        Log.push_back("tracks " + std::to_string(Tracks.size()) + " " + std::to_string(Pause));
    }
    // Each call replaces Sound, so the returned object stays owned by Sound and lives until the
    // next looped sound starts or the services are destroyed.
    TGObject* PlayLoopedSfx(const std::string& URL) override {
        Log.push_back("loop " + URL);
        Sound.reset(new TGObject());
        return Sound.get();
    }
    // Only the fade time is logged; the sound pointer is not looked at.
    void FadeOutSfx(TGObject*, int Milliseconds) override {
        Log.push_back("fade " + std::to_string(Milliseconds));
    }
    // Stored rather than logged, so the skip-all test reads the latest visibility after each
    // update.
    void SetSkipAllVisible(bool Visible) override { SkipAllVisible = Visible; }
    // Only the ID and the position are logged, giving entries such as "speaker Player 220,492" in
    // the activation test.
    void RegisterSpeechPosition(const std::string& ID, int X, int Y, int, const std::string&,
                                const std::string&) override {
        Log.push_back("speaker " + ID + " " + std::to_string(X) + "," + std::to_string(Y));
    }

    TGPtr<TGObject> Sound;
    bool SkipAllVisible = false;
};

// Wraps the given channel elements in an Animation element with a fixed origin of 0,0 and a size
// of 100 by 100.
std::string Animation(const std::string& ID, const std::string& Channels) {
    return "<Animation ID=\"" + ID + "\" OriginX=\"0\" OriginY=\"0\" Width=\"100\" Height=\"100\">" +
           Channels + "</Animation>";
}

// A live channel moving Clock from x 10 to 20 over Length ms.
std::string SwingOf(int Length) {
    // Two keys on X: 10 at T=0 and 20 at T=Length. At 300 ms of a 500 ms swing, the clock's centre
    // is at 10 + 10 * 300 / 500 = 16.
    return "<Channel ClassId=\"TLiveGameObject\" Caption=\"Clock\" Visible=\"True\" GameObjectId=\"Clock\">"
           "<X><Term T=\"0\" Value=\"10\"/><Term T=\"" +
           std::to_string(Length) + "\" Value=\"20\"/></X></Channel>";
}

// A picture channel that only gives the animation its length.
std::string LengthOf(int Length) {
    // Only the last key's T matters here: LengthOf(10000) gives "Scene" a length of 10000 ms,
    // which the skip-all test relies on.
    return "<Channel ClassId=\"LivePicture\" Caption=\"Length\" Visible=\"True\"><X><Term T=\"0\" "
           "Value=\"0\"/>"
           "<Term T=\"" +
           std::to_string(Length) + "\" Value=\"1\"/></X></Channel>";
}

// Every attribute away from its default, every authored child.
const std::string Study =
    R"~(<Location ID="Study" Name="The study" Class="TLocationWithChars" OnLoad="Log.push('load')")~"
    R"~( OnActivate="Log.push('activate ' + CurrentLocation.ID)" OnAfterFadeIn="Log.push('faded')")~"
    R"~( OnUpdate="Log.push('update ' + UpdateInterval)" OnAfterObjectPick="Log.push('picked')")~"
    R"~( OnInteractionScript="true" ComplexAnimations="Scene" OnHint="Log.push('hint')")~"
    R"~( OnSolve="Log.push('solve')" OnActivateMusic="Log.push('music')" ItemsPageCount="3")~"
    R"~( PocketWatchTime="07:05" LoopedSfx="Sfx\Clock.ogg" OnMusicHandler="Log.push('handler')")~"
    R"~( IsInterfaceVisible="False" KeepToolsOpened="True" KeepBookOpened="True" ForceBookClosed="True")~"
    R"~( IsSolveVisible="True" IsInControlWithoutInterface="True" IsResetCursorDisallowed="True")~"
    R"~( IsShuffleDisallowed="True" IsSkipAllDisallowed="True" AllowPocketWatchClicking="True">)~"
    R"~(<Script>var Log = [];</Script><Script>var Ends = "]]&gt;";</Script>)~"
    R"~(<DynProperty Name="Mood" Type="8" Value="calm"/>)~"
    R"~(<Animations>)~" +
    Animation("Swing", SwingOf(500)) + Animation("Scene", LengthOf(10000)) +
    R"~(</Animations>)~"
    R"~(<Object ID="Clock" Left="10" Top="20" Width="30" Height="40"/>)~"
    R"~(<Object ID="Key" Left="50" Top="50" Width="10" Height="10" PageMax="2" GfxURL="Objects\Key.png"/>)~"
    R"~(<Object ID="Book" Left="60" Top="60" Width="10" Height="10" PageMax="2" HiddenBy="Cloth"/>)~"
    R"~(<Object ID="Cloth" Left="55" Top="55" Width="30" Height="30"/>)~"
    R"~(<Tracks PauseBetweenTracks="5000"><Track URL="Music\Study.ogg"/><Track URL="Music\Rain.ogg"/></Tracks>)~"
    R"~(<Events><LocationEvent Name="FirstActivate">)~"
    R"~(<EventState ClassName="TLocationPauseEventState" Status="0" Interval="2000"/></LocationEvent></Events>)~"
    R"~(<RequiredResource Value="Objects\Key.png"/><RequiredResource Value="objects\key.png"/>)~"
    R"~(<UnloadResource Value="Music\Old.ogg"/><RequiredLocation Value="Hall.loc"/>)~"
    R"~(<PreloadLocation Value="Hall.loc"/><UnloadLocation Value="Garden.loc"/></Location>)~";

// Each test gets fresh global GameObjectCollector and ScriptProcessor objects and the recording
// services. Both globals must be null between tests.
class LocationTest : public ::testing::Test {
protected:
    // The null asserts make a test that left either global set fail at the next SetUp. The
    // services in place before are kept so that TearDown can restore them.
    void SetUp() override {
        ASSERT_EQ(GameObjectCollector, nullptr);
        ASSERT_EQ(ScriptProcessor, nullptr);
        GameObjectCollector = new TGameObjectCollection(nullptr, true);
        Processor.reset(new TScriptProcessor(nullptr, new TGameScriptObjects()));
        ScriptProcessor = Processor.get();
        Previous = SetLocationServices(&Services);
    }
    // The locations are dropped first, while the services, the script processor and the object
    // collection they were built against still exist.
    void TearDown() override {
        Locations.clear();
        SetLocationServices(Previous);
        ScriptProcessor = nullptr;
        Processor.reset();
        // std::exchange passes the old collection to Free and leaves the global null, which the
        // next SetUp asserts.
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
    }

    // A location built from Text as the player builds it, registered for scripts.
    template <typename T = TLocation> T* Load(const std::string& Text, const std::string& URL = "Study.loc") {
        // The location is owned by Locations for the rest of the test. The dynamic_cast checks
        // that the registry built the requested class.
        TGXMLNode Root;
        Root.LoadFromString(Text);
        Locations.push_back(CreateLocationFromXML(nullptr, nullptr, URL, Root));
        auto* Location = dynamic_cast<T*>(Locations.back().get());
        EXPECT_NE(Location, nullptr);
        // Registering under the location's ID, with its dynamic properties, lets scripts reach it
        // by name, as in Study.GoalStack. Its own script code is added under the same name.
        ScriptProcessor->AddObject(Location->GetID(), Location, true, Location->GetDynProps());
        ScriptProcessor->AddCode(Location->Script, Location->GetID());
        return Location;
    }
    // A second world: the saved form read back with a fresh registry and script processor.
    TLocation* Reload(const TGXMLNode& Saved) {
        // The old locations go before the collection they registered objects with is freed.
        // ScriptProcessor is nulled before the reset so the global never points at a processor
        // being destroyed. The saved node is then read back as text under the default URL
        // "Study.loc".
        Locations.clear();
        TGObject::Free(std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true)));
        ScriptProcessor = nullptr;
        Processor.reset(new TScriptProcessor(nullptr, new TGameScriptObjects()));
        ScriptProcessor = Processor.get();
        return Load(Saved.SaveToString());
    }
    std::string Scripts() {
        // Reads the script-side Log array and empties it, so each call sees only what ran since
        // the previous call.
        const std::string Text = ScriptProcessor->Eval("Log.join(',')").AsString();
        ScriptProcessor->Eval("Log = []");
        return Text;
    }
    std::string Calls() {
        // Joins the services log with commas and empties it, so each call returns only the
        // requests made since the last one.
        std::string Text;
        for (const std::string& Line : Services.Log)
            Text += (Text.empty() ? "" : ",") + Line;
        Services.Log.clear();
        return Text;
    }

    TRecordingServices Services;
    TLocationServices* Previous = nullptr;
    TGPtr<TScriptProcessor> Processor;
    // Owns every location loaded in the current test.
    std::vector<TGPtr<TBaseLocation>> Locations;
};

// --- The document ------------------------------------------------------------------------------

TEST_F(LocationTest, TheAuthoredDocumentReadsAndWritesBackUnchanged) {
    TLocation* Location = Load(Study);
    EXPECT_EQ(Location->GetID(), "Study");
    // The two Script elements are joined with nothing between them, and the escaped "&gt;" reads
    // back as ">", so the text "]]>" survives inside the script.
    EXPECT_EQ(Location->Script, "var Log = [];var Ends = \"]]>\";");
    EXPECT_EQ(Location->Attr("Mood"), "calm");
    EXPECT_EQ(Location->GetObjects()->GetCount(), 4);
    EXPECT_EQ(Location->ItemsPageCount, 3);
    EXPECT_EQ(Location->PauseBetweenTracks, 5000);
    EXPECT_EQ(Location->Tracks, (std::vector<std::string>{"Music\\Study.ogg", "Music\\Rain.ogg"}));
    // A repeated entry counts once (file names ignore letter case).
    EXPECT_EQ(Location->RequiredResourceList, (std::vector<std::string>{"Objects\\Key.png"}));
    EXPECT_TRUE(Location->GetKeepToolsOpened() && !Location->GetIsInterfaceVisible());
    // Before activation, the goal is already the find-all goal.
    EXPECT_EQ(Location->GetGoalStack()->GetText(), TLocation::CFindAllGoal);

    // SaveDocument(false) writes the authored form, which leaves out the play state: no pages and
    // no goals. Saving the reloaded copy again must give the identical text.
    const std::string First = Location->SaveDocument(false)->SaveToString();
    TGXMLNode Again;
    Again.LoadFromString(First);
    EXPECT_EQ(Again.FindChild("ItemsDistribution"), nullptr);
    EXPECT_EQ(Again.FindChild("GoalStack"), nullptr);
    TLocation* Reloaded = Reload(Again);
    EXPECT_EQ(Reloaded->Script, "var Log = [];var Ends = \"]]>\";");
    EXPECT_EQ(Reloaded->SaveDocument(false)->SaveToString(), First);
}

TEST_F(LocationTest, DefaultsFillWhatTheDocumentLeavesOut) {
    TLocation* Location =
        Load("<Location><Object ID=\"A\" Left=\"0\" Top=\"0\" Width=\"1\" Height=\"1\"/></Location>",
             "Rooms\\Location_01_01.loc");
    // With no ID attribute, the ID comes from the file name without its folder and extension:
    // "Rooms\\Location_01_01.loc" gives "Location_01_01".
    EXPECT_EQ(Location->GetID(), "Location_01_01");
    EXPECT_EQ(Location->LocationClassName, "TLocation");
    EXPECT_EQ(Location->ItemsPageCount, 2);
    EXPECT_EQ(Location->PocketWatchTime, "00:00");
    EXPECT_TRUE(Location->GetIsInterfaceVisible());
    // Defaults are not written, so an empty document saves with no attributes. The Tracks element
    // still appears with the default pause of 7000 ms, and an empty script writes no Script
    // element.
    TGPtr<TGXMLNode> Saved = Location->SaveDocument(false);
    // Only what differs from the defaults, and the tracks, which are always written.
    EXPECT_EQ(Saved->GetAttributeCount(), 0);
    ASSERT_NE(Saved->FindChild("Tracks"), nullptr);
    EXPECT_EQ(Saved->FindChild("Tracks")->GetIntAttr("PauseBetweenTracks"), 7000);
    EXPECT_EQ(Saved->FindChild("Script"), nullptr);
}

TEST_F(LocationTest, TheClassRegistryBuildsTheClassTheDocumentNames) {
    EXPECT_NE(dynamic_cast<TLocationWithChars*>(Load(Study)), nullptr);
    for (const char* Name : {"TLocation", "TLocationWithChars", "TLocationWithWatch"}) {
        // Each class is built with no owner and owned by Made; ClassName must match the registered
        // name exactly.
        TGPtr<TBaseLocation> Made(LocationClassRegistry().GetItem(Name).Create(nullptr));
        EXPECT_STREQ(Made->ClassName(), Name);
    }
    // An unknown name throws an Exception carrying the name in its message; ADD_FAILURE fires only
    // if nothing was thrown.
    try {
        LocationClassRegistry().GetItem("TLocation_99");
        ADD_FAILURE() << "an unknown class was found";
    } catch (const Exception& E) {
        EXPECT_NE(std::string(E.what()).find("Wrong location class name: TLocation_99"), std::string::npos);
    }
    TGXMLNode Root;
    Root.LoadFromString("<Location Class=\"tlocation\"/>");
    // The lookup is case-sensitive: "tlocation" does not find TLocation.
    EXPECT_THROW(CreateLocationFromXML(nullptr, nullptr, "A.loc", Root), Exception);
}

TEST_F(LocationTest, MissingPicturesAndAnimationsAreReportedAtTheirLinesAndTheLocationStillLoads) {
    // Only ".png" files under the "gfx" folder are registered, and only Key.png is present. Cup's
    // picture is therefore missing, and "Scene" names no authored animation. Resources are
    // unregistered before and after, so no registration leaks into other tests.
    UnregisterAllResources();
    RegisterResource<TDoc>("gfx", {".png"});
    TGResourceLibrary Library;
    auto* Files = new TMemoryFileSystem();
    Files->Put("gfx\\Objects\\Key.png", "<Doc/>");
    Library.Load(Files, rdtCommon);
    TGXMLNode Root;
    Root.LoadFromString(
        "<Location ComplexAnimations=\"Scene\">\n"
        "<Object ID=\"Key\" Left=\"0\" Top=\"0\" Width=\"1\" Height=\"1\" GfxURL=\"Objects\\Key.png\"/>\n"
        "<Object ID=\"Cup\" Left=\"0\" Top=\"0\" Width=\"1\" Height=\"1\" GfxURL=\"Objects\\Cup.png\"/>\n"
        "</Location>");
    TDataErrorCapture Errors;
    TGPtr<TBaseLocation> Location = CreateLocationFromXML(nullptr, &Library, "Hall.loc", Root);
    UnregisterAllResources();
    EXPECT_EQ(Location->GetObjects()->GetCount(), 2);
    ASSERT_EQ(Errors.Lines.size(), 2u);
    EXPECT_NE(Errors.Lines[0].find("Hall.loc:3"), std::string::npos) << Errors.Lines[0];
    EXPECT_NE(Errors.Lines[0].find("Location Hall: object \"Cup\" names GfxURL \"Objects\\Cup.png\""),
              std::string::npos)
        << Errors.Lines[0];
    EXPECT_NE(Errors.Lines[1].find("Hall.loc:1"), std::string::npos) << Errors.Lines[1];
    EXPECT_NE(Errors.Lines[1].find("complex animation \"Scene\""), std::string::npos) << Errors.Lines[1];
}

TEST_F(LocationTest, ALocationThatFailsToLoadLeavesNoObjectOfItsOwnRegistered) {
    // Hall's Door is registered first. Cellar's "door" differs from it only by letter case and
    // makes the load throw.
    Load(R"(<Location ID="Hall"><Object ID="Door" Left="0" Top="0" Width="1" Height="1"/></Location>)",
         "Hall.loc");
    TGXMLNode Root;
    Root.LoadFromString(R"(<Location><Object ID="Lamp" Left="0" Top="0" Width="1" Height="1"/>)"
                        R"(<Object ID="door" Left="0" Top="0" Width="1" Height="1"/></Location>)");
    EXPECT_THROW(CreateLocationFromXML(nullptr, nullptr, "Cellar.loc", Root), Exception);
    // A count of 1 shows that Lamp, added before the clash, was removed again when the load
    // failed.
    EXPECT_EQ(GameObjectCollector->GetCount(), 1);
    EXPECT_EQ(GameObjectCollector->GetByIDReadOnly("Lamp"), nullptr);
}

// --- Activation and the saved game ----------------------------------------------------------------

TEST_F(LocationTest, ActivationRunsItsScriptsAndAsksTheGameInOrder) {
    TLocation* Location = Load(Study);
    Location->Activate();
    // Script handlers run in the order OnLoad, OnActivate, OnActivateMusic, OnMusicHandler. The
    // game is asked for activation, the preload, the looped sound, the tracks and the speaker
    // position, in that order.
    EXPECT_EQ(Scripts(), "load,activate Study,music,handler");
    EXPECT_EQ(Calls(),
              "activation Study,load Hall.loc,loop Sfx\\Clock.ogg,tracks 2 5000,speaker Player 220,492");
    EXPECT_EQ(Location->GetVisitCount(), 1);
    // The first visit fires "FirstActivate".
    EXPECT_EQ(Location->GetActiveEvents()->GetCount(), 1);
    // Pages: the hidden Book takes the last page, Key the first; nothing else is on the list.
    ASSERT_EQ(Location->GetItemsDistribution()->GetCount(), 3);
    EXPECT_EQ(Location->GetItemsDistribution()->GetItem(0)->GetItems(), (std::vector<std::string>{"Key"}));
    EXPECT_EQ(Location->GetItemsDistribution()->GetItem(1)->GetItems(), (std::vector<std::string>{"Book"}));
    EXPECT_EQ(Location->GetItemsTotal(), 2);
    EXPECT_EQ(Location->GetSimpleItemsLeft(), 1);

    // A second activation of the same loaded location skips OnLoad and FirstActivate, and it does
    // not restart the looped sound that is already playing.
    Location->Activate();
    EXPECT_EQ(Scripts(), "activate Study,music,handler");  // "OnLoad" once per load
    EXPECT_EQ(Location->GetActiveEvents()->GetCount(), 1); // "FirstActivate" on the first visit only
    // The looped sound plays on.
    EXPECT_EQ(Calls(), "activation Study,load Hall.loc,tracks 2 5000,speaker Player 220,492");

    Location->Deactivate();
    // Deactivation unloads the listed UnloadLocation, fades the looped sound with 0 ms, and
    // reports deactivation last.
    EXPECT_EQ(Calls(), "unload Garden.loc,fade 0,deactivation Study");
}

TEST_F(LocationTest, TheHintRavenComesAtOnceOutsideTheStartLocationWithoutTheLamp) {
    Services.HasLamp = false;
    // Study is loaded under the start file name, so no raven appears although the lamp is missing.
    // Hall, loaded under another name, gets the raven on activation.
    Load(Study, "Location_01_01.loc")->Activate();
    EXPECT_EQ(Calls().find("raven"), std::string::npos);
    Load("<Location ID=\"Hall\"/>", "Hall.loc")->Activate();
    EXPECT_NE(Calls().find("raven"), std::string::npos);
}

TEST_F(LocationTest, MusicWaitsUntilTheApplicationIsActive) {
    Services.AppActive = false;
    TLocation* Location = Load(Study);
    Location->Activate();
    // While the application is inactive, the music request stays pending instead of being dropped.
    EXPECT_TRUE(Location->GetActivateMusicNeeded());
    EXPECT_EQ(Calls().find("tracks"), std::string::npos);
    Location->Update(16);
    EXPECT_EQ(Calls().find("tracks"), std::string::npos);
    Services.AppActive = true;
    // Each update retries the pending music. The first update with the application active sets the
    // tracks and clears the flag.
    Location->Update(16);
    EXPECT_NE(Calls().find("tracks 2 5000"), std::string::npos);
    EXPECT_FALSE(Location->GetActivateMusicNeeded());
}

TEST_F(LocationTest, ASavedGameRestoresThePlayStateAndRunsOnLoadAgain) {
    TLocation* Location = Load(Study);
    Location->Activate();
    Location->PlayAnimation("Swing");
    // 200 ms into the 500 ms swing; this elapsed time must survive the save.
    Location->Update(200);
    GameObjectCollector->GetByID("Key")->SetTakingCount(1);
    Location->GetGoalStack()->SetGoal(40, "$#GOAL#Exit to the next location$");
    // Empties the script log, so only entries from after the restore are compared.
    Scripts();
    const std::string SavedText = Location->SaveToXML()->SaveToString();
    TGXMLNode Saved;
    Saved.LoadFromString(SavedText);
    // SaveToXML writes the play state that SaveDocument(false) leaves out.
    for (const char* Element :
         {"ActiveAnimations", "ItemsDistribution", "FlowControl", "GoalStack", "ActiveEvents"})
        EXPECT_NE(Saved.FindChild(Element), nullptr) << Element;

    // The fresh collection holds only what the saved form recreates, so Key's taking count of 1
    // comes from the file.
    TLocation* Restored = Reload(Saved);
    EXPECT_EQ(Restored->GetVisitCount(), 1);
    EXPECT_EQ(GameObjectCollector->GetByID("Key")->GetTakingCount(), 1);
    // One item is left: Key is taken and Book remains.
    EXPECT_EQ(Restored->GetItemsLeft(), 1);
    EXPECT_EQ(Restored->GetGoalStack()->GetText(), "$#GOAL#Exit to the next location$");
    EXPECT_EQ(Restored->GetActiveEvents()->GetCount(), 1);
    Restored->Activate();
    // A restored location is a new load, so OnLoad runs again, and the visit count goes on from
    // the saved 1 to 2.
    EXPECT_EQ(Scripts(), "load,activate Study,music,handler");
    EXPECT_EQ(Restored->GetVisitCount(), 2);
    // The animation plays on from where it was saved.
    ASSERT_NE(Restored->FindActiveAnimation("Swing"), nullptr);
    EXPECT_EQ(Restored->FindActiveAnimation("Swing")->GetElapsedTime(), 200);
    // The pages are the saved ones, not filled anew.
    EXPECT_EQ(Restored->GetItemsDistribution()->GetItem(0)->GetItems(), (std::vector<std::string>{"Key"}));
    // And the same form comes out again.
    EXPECT_EQ(Restored->SaveToXML()->FindChild("ItemsDistribution")->SaveToString(),
              Saved.FindChild("ItemsDistribution")->SaveToString());
}

TEST_F(LocationTest, AnUnloadedLocationKeepsOnlyItsSavedForm) {
    TLocation* Location = Load(Study);
    Location->Activate();
    Location->PlayAnimation("Swing");
    // Saved while still loaded; this text is what SafeSaveToXML must return after unloading.
    const std::string Before = Location->SafeSaveToXML()->SaveToString();
    // Unloading drops the active and authored animations and queues the document's UnloadResource
    // entries for unloading.
    Location->Unload();
    EXPECT_TRUE(Location->GetUnloaded());
    EXPECT_EQ(Location->GetActiveAnimationCount(), 0);
    EXPECT_EQ(Location->GetAnimations()->GetCount(), 0);
    EXPECT_NE(Calls().find("unload resource Music\\Old.ogg"), std::string::npos);
    // Once unloaded, a full save is refused, and only the kept saved form is available.
    EXPECT_THROW(Location->SaveToXML(), Exception);
    EXPECT_EQ(Location->SafeSaveToXML()->SaveToString(), Before);
    Location->Update(16); // nothing runs on an unloaded location
}

// --- Every frame ----------------------------------------------------------------------------------

TEST_F(LocationTest, AnUpdateAdvancesAnimationsObjectsFlowAndScriptsInThatOrder) {
    TLocation* Location = Load(Study);
    Location->Activate();
    // Empties the activation entries from the log.
    Scripts();
    TLocationAnimation* Swing = Location->PlayAnimation("Swing");
    EXPECT_EQ(Location->PlayAnimation("Swing"), Swing); // already playing: nothing new
    // The flow step waits for the animation; a script step behind it logs.
    TFlowChannel* Main = Location->GetFlowControl()->GetMainChannel();
    // The main channel waits for "Swing" to end, then runs the script.
    Main->AddLocAnimation("Swing");
    Main->AddScript("Log.push('after swing')");
    Location->Update(300);
    // OnUpdate sees UpdateInterval as the elapsed time passed to Update, here 300.
    EXPECT_EQ(Scripts(), "update 300");
    // The live channel puts the clock's centre at x 16, three fifths of the way.
    TGameObject* Clock = GameObjectCollector->GetByID("Clock");
    EXPECT_FLOAT_EQ(Clock->GetLeft() + Clock->GetWidth() / 2, 16);

    // The update in which the animation reaches its end stops and frees it before the flow runs:
    // the waiting step hears it, and the script behind it runs in that same update.
    Location->Update(200);
    // 300 + 200 ms reaches the swing's 500 ms end, so the animation is already gone after this
    // update.
    EXPECT_EQ(Location->FindActiveAnimation("Swing"), nullptr);
    Location->Update(16);
    // "after swing" comes before "update 200", so within one update the flow ran before the
    // OnUpdate script.
    EXPECT_EQ(Scripts(), "after swing,update 200,update 16");
    // The main channel is never left empty: the idle state waits there.
    ASSERT_FALSE(Main->Empty());
    EXPECT_NE(dynamic_cast<TCommonGameState*>(Main->PeekState()), nullptr);
    // An animation name the document does not author throws.
    EXPECT_THROW(Location->PlayAnimation("Nothing"), Exception);
}

TEST_F(LocationTest, PlayingAnAnimationMovesAnObjectOnlyByItsKeys) {
    TLocation* Location = Load(Study);
    Location->Activate();
    TGameObject* Clock = GameObjectCollector->GetByID("Clock");
    // Swing keys only the centre's x: the rest of the clock stays as it is, from the start on.
    Location->PlayAnimation("Swing");
    // Starting the animation applies its first key at once: the centre is at 10 before any update.
    EXPECT_FLOAT_EQ(Clock->GetLeft() + Clock->GetWidth() / 2, 10);
    // Six updates of 100 ms give 600 ms, past the 500 ms length. Top and size are checked before
    // each update, from the start through to the end.
    for (int Played = 0; Played <= 500; Played += 100) {
        SCOPED_TRACE(Played);
        EXPECT_FLOAT_EQ(Clock->GetTop(), 20);
        EXPECT_FLOAT_EQ(Clock->GetWidth(), 30);
        EXPECT_FLOAT_EQ(Clock->GetHeight(), 40);
        Location->Update(100);
    }
    EXPECT_EQ(Location->FindActiveAnimation("Swing"), nullptr);
    // After the end, the clock rests at the last key's value.
    EXPECT_FLOAT_EQ(Clock->GetLeft() + Clock->GetWidth() / 2, 20);
}

TEST_F(LocationTest, TheItemsGoalTellsToUncoverWhileAnObjectOfTheCurrentPageIsHidden) {
    TLocation* Location = Load(Study);
    Location->Activate();
    // Page 1 holds Book, which the Cloth hides.
    Location->GetItemsDistribution()->SetCurrentPageIndex(1); // Book, under the cloth
    Location->Update(16);
    EXPECT_EQ(Location->GetGoalStack()->GetText(), TLocation::CUncoverGoal);
    // Taking the Cloth uncovers Book, so the next update goes back to the find-all goal.
    GameObjectCollector->GetByID("Cloth")->SetTakingCount(1);
    Location->Update(16);
    EXPECT_EQ(Location->GetGoalStack()->GetText(), TLocation::CFindAllGoal);
}

TEST_F(LocationTest, TheSkipAllButtonShowsWhileTheComplexAnimationIsAwayFromItsEnds) {
    TLocation* Location = Load(Study);
    // Study disallows skip-all, so it is allowed here first.
    Location->SetIsSkipAllDisallowed(false);
    Location->Activate();
    Location->PlayAnimation("Scene");
    // The elapsed times add up to 500, 1000, 8999, 9000 and 9001 of the 10000 ms scene. The button
    // is hidden at 500 and 9001, and shown at 1000 through 9000. The scene is still active at
    // 9001, so the failure message can read its time.
    const std::vector<std::pair<int, bool>> Steps = {
        {500, false}, {500, true}, {7999, true}, {1, true}, {1, false}};
    for (const auto& [Elapsed, Visible] : Steps) {
        Location->Update(Elapsed);
        EXPECT_EQ(Services.SkipAllVisible, Visible)
            << "at " << Location->FindActiveAnimation("Scene")->GetElapsedTime();
    }
}

TEST_F(LocationTest, PreloadingQueuesWhatPreloadedLocationsRequireOnceTheLoaderIsIdle) {
    TLocation* Hall = Load("<Location ID=\"Hall\"><RequiredResource Value=\"Hall.png\"/>"
                           "<RequiredLocation Value=\"Cellar.loc\"/></Location>",
                           "Hall.loc");
    TLocation* Location = Load(Study);
    // Hall becomes the answer to every lookup, so the preload of Hall.loc finds Hall and reads its
    // required resource and location.
    Services.Preloaded = Hall;
    Location->Activate();
    // Discards the activation calls, including Study's own "load Hall.loc".
    Calls();
    Services.LoaderIdle = false;
    Location->MaintainPreload(5000);
    EXPECT_EQ(Calls(), "");
    // A busy loader leaves the queue for the next look.
    EXPECT_EQ(Location->GetPreloadLocationQueueIndex(), 0);
    Services.LoaderIdle = true;
    // With the loader idle, 4999 ms is not yet enough. One more millisecond brings the wait to
    // 5000 ms, and then Hall's requirements are queued.
    Location->MaintainPreload(4999);
    EXPECT_EQ(Calls(), "");
    Location->MaintainPreload(1);
    EXPECT_EQ(Calls(), "load Hall.png,load Cellar.loc");
    // The index moves past Study's only preload entry, so later calls queue nothing.
    EXPECT_EQ(Location->GetPreloadLocationQueueIndex(), 1);
    Location->MaintainPreload(5000);
    EXPECT_EQ(Calls(), "");
}

TEST_F(LocationTest, RemovingAnObjectTakesItOutOfEveryAnimation) {
    TLocation* Location = Load(Study);
    Location->Activate();
    TLocationAnimation* Swing = Location->PlayAnimation("Swing");
    TGameObject* Clock = GameObjectCollector->GetByID("Clock");
    EXPECT_TRUE(Location->GetAnimations()->HasReference(Clock));
    // Clock appears in Swing, at the index pair (0, 0).
    EXPECT_EQ(Swing->IndexOf(Clock), std::make_pair(0, 0));
    Location->BringToFront(Clock);
    // BringToFront moves Clock to the last of the four objects, and IndexOf by ID ignores letter
    // case.
    EXPECT_EQ(Location->IndexOf("clock"), 3);
    Location->RemoveGameObject(Clock);
    EXPECT_EQ(Location->IndexOf("Clock"), -1);
    // Removing the object takes it out of the active animation and out of every authored one.
    EXPECT_EQ(Swing->IndexOf(Clock), std::make_pair(-1, -1));
    EXPECT_FALSE(Location->GetAnimations()->HasReference(Clock));
    // An update after the removal runs with Clock no longer in Swing.
    Location->Update(16);
    Location->AddGameObject(Clock);
    // Adding the object back puts it at the end again.
    EXPECT_EQ(Location->IndexOf("Clock"), 3);
    // Study authors only two animations, so index 5 is out of range.
    EXPECT_THROW(Location->GetAnimations()->Delete(5), std::out_of_range);
}

TEST_F(LocationTest, HotSpotsAreTheTargetsOfTools) {
    TLocation* Location = Load(Study);
    TGameObject* Tool = GameObjectCollector->GetByID("Key");
    Tool->SetIsTool(true);
    // The targets form a comma-separated list. "Nowhere" names no object, and setting the hot
    // spots does not throw for it.
    Tool->SetStrAttr("InventoryTargetObject", "Cloth, Nowhere");
    Location->UpdateHotSpots();
    EXPECT_TRUE(GameObjectCollector->GetByID("Cloth")->GetHotSpot());
    // Book is no tool's target, so it is no hot spot.
    EXPECT_FALSE(GameObjectCollector->GetByID("Book")->GetHotSpot());
}

TEST_F(LocationTest, ACharacterBlinksBetween217And255OnceASecond) {
    auto* Location = Load<TLocationWithChars>(Study);
    TGameObject* Clock = GameObjectCollector->GetByID("Clock");
    Clock->SetAllowMouse(true);
    // Full alpha, with colour 102030 in the low three bytes.
    Clock->SetColor(0xFF102030);
    Location->Blink(Clock);
    // The elapsed times add up to 500, 1000 and 1250 ms, and the alpha reads 217, 255 and 244
    // there. Only the alpha byte changes.
    const std::vector<std::pair<int, std::uint32_t>> Steps = {{500, 217}, {500, 255}, {250, 244}};
    for (const auto& [Elapsed, Alpha] : Steps) {
        Location->Update(Elapsed);
        EXPECT_EQ(Clock->GetColor() >> 24, Alpha);
        EXPECT_EQ(Clock->GetColor() & 0xFFFFFF, 0x102030u);
    }
    // Unblinking restores the full alpha.
    Location->Unblink();
    EXPECT_EQ(Clock->GetColor(), 0xFF102030u);
    Clock->SetAllowMouse(false);
    // An object that does not allow the mouse is not made to blink.
    Location->Blink(Clock);
    EXPECT_EQ(Location->GetBlinkingObj(), nullptr);
}

TEST_F(LocationTest, ScriptsReachTheLocationByItsName) {
    // Scripts() is not called first, so the activation entries stay ahead of the new ones.
    Load(Study)->Activate();
    // "Study" is the name Load registered the location under. SetGoal's text is read back through
    // GoalStack.Text, and Attr reads the dynamic property Mood.
    ScriptProcessor->Eval("Study.GoalStack.SetGoal(5, 'Look'); Log.push(Study.GoalStack.Text);"
                          "Study.PlayAnimation('Swing'); Log.push(Study.Attr('Mood'))");
    EXPECT_EQ(Scripts(), "load,activate Study,music,handler,Look,calm");
}

} // namespace
