// Location events: steps run in order on the frames their times fall in, running copies of
// templates, the "Events" element of templates and of saved running events (resumed where they
// stopped), steps that cannot be loaded, the step registry and what an editor and scripts see.
// Event music and sounds go to a recording fake of the events' services; the default services
// are checked against an application with a real sound resource.
#include "ULocationEvents.h"
#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGClassDesc.h"
#include "UGError.h"
#include "UGMixerTestSupport.h"
#include "UGSound.h"
#include "UGXMLNode.h"
#include "ULocationEventServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the steps asked for, with the time of the fake clock at the request.
struct TRequest {
    std::string What; // "music URL FADE" or "sound URL"
    // The fake clock's value when the step made its request. Frame adds the frame's length before
    // Update, so a request made in the first 100 ms frame is stamped 100, not 0.
    int At;
    // The defaulted equality compares both the text and the time, so comparing vectors checks the
    // order of requests and when each came.
    friend bool operator==(const TRequest&, const TRequest&) = default;
};

// Lets gtest print a request as {what @time} in failure messages.
std::ostream& operator<<(std::ostream& Out, const TRequest& R) {
    return Out << "{" << R.What << " @" << R.At << "}";
}

// Records requests instead of playing audio. SetUp installs it as the events' services and
// TearDown puts the previous services back.
class TFakeEventServices : public TLocationEventServices {
public:
    // The fade time is appended in decimal, giving for example "music Theme.ogg 500".
    void PlayEventMusic(const std::string& URL, int FadeTime) override {
        Requests.push_back({"music " + URL + " " + std::to_string(FadeTime), Clock});
    }
    void PlaySound(const std::string& URL) override { Requests.push_back({"sound " + URL, Clock}); }

    // Only the fixture's Frame advances this. Tests that loop over cases reset it to 0 before each
    // case.
    int Clock = 0;
    std::vector<TRequest> Requests;
};

// Music, a pause of Interval ms, a sound.
std::string Templates(int Interval) {
    // The first template has three steps and the second has none. The interval is written as
    // given, so -50 goes into the XML as "-50".
    return "<Events>"
           "<LocationEvent Name=\"FirstActivate\">"
           "<EventState ClassName=\"TLocationMusicEventState\" Status=\"0\" MusicURL=\"Theme.ogg\" "
           "FadeTime=\"500\"/>"
           "<EventState ClassName=\"TLocationPauseEventState\" Status=\"0\" Interval=\"" +
           std::to_string(Interval) +
           "\"/>"
           "<EventState ClassName=\"TLocationSoundEventState\" Status=\"0\" SfxURL=\"Bell.wav\"/>"
           "</LocationEvent>"
           "<LocationEvent Name=\"Empty\"/>"
           "</Events>";
}

// The node is owned by the returned TGPtr. A caller passing Parse(...).get() keeps the node alive
// to the end of that full expression.
TGPtr<TGXMLNode> Parse(const std::string& Text) {
    TGPtr<TGXMLNode> Node(new TGXMLNode());
    Node->LoadFromString(Text);
    return Node;
}

class LocationEventsTest : public ::testing::Test {
protected:
    // The previous services and error hook are kept so TearDown can restore them. Data errors
    // reported while a test runs are collected in Errors.
    void SetUp() override {
        PreviousServices = SetLocationEventServices(&Services);
        PreviousHook = SetDataErrorHook([this](std::string_view Line) { Errors.emplace_back(Line); });
    }
    // Restores in the reverse order of SetUp.
    void TearDown() override {
        SetDataErrorHook(PreviousHook);
        SetLocationEventServices(PreviousServices);
    }

    // Loading appends to what is already there, so tests that reload clear Events first.
    void LoadTemplates(int Interval) { Events.LoadFromXML(Parse(Templates(Interval)).get()); }
    // Fires the template Name into the running list, as a location does.
    TLocationEvent* Fire(const std::string& Name) {
        // FindEvent ignores case, so Fire("empty") finds the template named "Empty".
        const TLocationEvent* Template = Events.FindEvent(Name);
        // The running list gets its own copy, and the template's steps keep their state. An
        // unknown name adds nothing and returns nullptr.
        return Template ? Running.AddCopy(*Template) : nullptr;
    }
    // One frame of Elapsed ms.
    void Frame(int Elapsed) {
        // The clock moves before Update, so requests in this frame carry the time at the frame's
        // end.
        Services.Clock += Elapsed;
        Running.Update(Elapsed);
    }
    // The running events through their saved form, as a saved game carries them.
    void SaveAndReload() {
        // The save is taken in full before Clear empties the list, and the reload reads only that
        // string.
        const std::string Saved = Running.SaveToXML()->SaveToString();
        Running.Clear();
        Running.LoadFromXML(Parse(Saved).get());
    }

    TFakeEventServices Services;
    TLocationEventServices* PreviousServices = nullptr;
    TGDataErrorHook PreviousHook;
    std::vector<std::string> Errors;
    TLocationEvents Events;  // the templates
    TLocationEvents Running; // the running events
};

// The pause counts the whole first frame, the one in which the music plays. With 100 ms frames and
// a 2000 ms pause, the sound therefore comes on the 20th frame, at 2000, not at 2100.
TEST_F(LocationEventsTest, StepsRunInOrderOnTheFrameTheirTimeFallsIn) {
    const struct {
        int Frame, Interval;
        int SoundAt; // the clock when the sound starts and the event goes
    } Cases[] = {
        {100, 2000, 2000},                 // the pause ends exactly on a frame
        {16, 2000, 2000},                  //
        {30, 2000, 2010},                  // the frame in which the time runs out
        {3000, 2000, 3000}, {100, 0, 100}, // a pause of 0 lets the sound run in the same update as the music
        {100, -50, 100},                   //
    };
    // The fixture is shared by all cases, so each case starts from empty lists, no requests and a
    // clock at 0.
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "frame " << C.Frame << " interval " << C.Interval);
        Events.Clear();
        Running.Clear();
        Services.Requests.clear();
        Services.Clock = 0;
        LoadTemplates(C.Interval);
        // With 30 ms frames, the music plays at 30 and 2000 ms run out during the 67th frame, so
        // the sound is stamped 67 × 30 = 2010.
        ASSERT_NE(Fire("FirstActivate"), nullptr);
        // The 10000 ms bound ends the loop even if the event never leaves the list.
        while (Running.GetCount() > 0 && Services.Clock < 10000) {
            Frame(C.Frame);
            // The event leaves the list in the very update in which its sound starts.
            const bool SoundStarted = Services.Requests.size() == 2;
            EXPECT_EQ(Running.GetCount(), SoundStarted ? 0 : 1) << Services.Clock;
        }
        // The music is always stamped with the first frame's length. With 3000 ms frames the 2000
        // ms pause runs out in that first frame too, so both requests carry 3000.
        EXPECT_EQ(Services.Requests,
                  (std::vector<TRequest>{{"music Theme.ogg 500", C.Frame}, {"sound Bell.wav", C.SoundAt}}));
        EXPECT_TRUE(Errors.empty());
    }
}

// Lookup ignores case, an unknown name adds nothing, and a template without steps still fires.
TEST_F(LocationEventsTest, FiringFindsTemplatesIgnoringCaseAndAnUnknownNameDoesNothing) {
    LoadTemplates(2000);
    // The lookup returns the template object itself, the first one loaded.
    EXPECT_EQ(Events.FindEvent("firstACTIVATE"), Events.GetEvent(0));
    EXPECT_EQ(Fire("NoSuchEvent"), nullptr);
    EXPECT_EQ(Running.GetCount(), 0);
    // An event without steps is fired like any other and goes at the next update.
    ASSERT_NE(Fire("empty"), nullptr);
    // The copy keeps the template's spelling of the name, not the spelling used to fire it.
    EXPECT_EQ(Running.GetEvent(0)->GetName(), "Empty");
    // One update is enough to remove an event that has no steps, and it requests nothing.
    Frame(10);
    EXPECT_EQ(Running.GetCount(), 0);
    EXPECT_TRUE(Services.Requests.empty());
}

// The first copy is fired at 0 and the second at 1000. The second plays its music at 1100, and its
// pause counts from that frame, so its sound comes at 3000.
TEST_F(LocationEventsTest, RunningCopiesOfOneTemplateRunOnTheirOwnAndLeaveTheTemplateAlone) {
    LoadTemplates(2000);
    Fire("FirstActivate");
    for (int I = 0; I < 10; ++I)
        Frame(100);
    Fire("FirstActivate");
    ASSERT_EQ(Running.GetCount(), 2);
    while (Running.GetCount() > 0 && Services.Clock < 10000)
        Frame(100);
    EXPECT_EQ(Services.Requests, (std::vector<TRequest>{{"music Theme.ogg 500", 100},
                                                        {"music Theme.ogg 500", 1100},
                                                        {"sound Bell.wav", 2000},
                                                        {"sound Bell.wav", 3000}}));
    // The template is as it was loaded: nothing ran on it.
    const TLocationEvent* Template = Events.GetEvent(0);
    // All three template steps are still ssUninitialized with the interval 2000. The running
    // copies counted down their own pauses.
    ASSERT_EQ(Template->GetCount(), 3);
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Template->GetState(I)->GetStatus(), ssUninitialized) << I;
    // Index 1 is the pause as the templates are written.
    EXPECT_EQ(static_cast<TLocationPauseEventState*>(Template->GetState(1))->GetInterval(), 2000);
}

// A 2000 ms pause that has run N frames of 100 ms is saved with 2000 − 100N left; after 12 frames,
// 800 is left.
TEST_F(LocationEventsTest, SavedRunningEventsResumeWithTheTimeTheyHadLeft) {
    const struct {
        int FramesBeforeSave; // of 100 ms
        int LeftAtSave;       // of the pause
        int SoundAt;          // on the clock, saving costing no time
    } Cases[] = {
        {12, 800, 2000},
        {1, 1900, 2000},
        {19, 100, 2000},
        {0, 2000, 2000}, // nothing ran yet: the music plays after the reload
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.FramesBeforeSave << " frames");
        Events.Clear();
        Running.Clear();
        Services.Requests.clear();
        Services.Clock = 0;
        LoadTemplates(2000);
        Fire("FirstActivate");
        for (int I = 0; I < C.FramesBeforeSave; ++I)
            Frame(100);
        // Counts what played before the save. The music plays only in the first frame.
        const size_t PlayedBefore = Services.Requests.size();
        SaveAndReload();
        ASSERT_EQ(Running.GetCount(), 1);
        const TLocationEvent* Event = Running.GetEvent(0);
        EXPECT_EQ(Event->GetName(), "FirstActivate");
        // Finished steps leave the running event, so the pause sits second from last whether or
        // not the music has already gone.
        const auto* Pause =
            dynamic_cast<const TLocationPauseEventState*>(Event->GetState(Event->GetCount() - 2));
        ASSERT_NE(Pause, nullptr);
        EXPECT_EQ(Pause->GetInterval(), C.LeftAtSave);
        // A pause that has counted frames is ssCurrent. One that has not yet started is saved and
        // reloaded as ssUninitialized.
        EXPECT_EQ(Pause->GetStatus(), C.FramesBeforeSave > 0 ? ssCurrent : ssUninitialized);
        while (Running.GetCount() > 0 && Services.Clock < 10000)
            Frame(100);
        // The music is not played again after the reload.
        ASSERT_EQ(Services.Requests.size(), 2u);
        EXPECT_EQ(Services.Requests[0].What, "music Theme.ogg 500");
        // The sound comes at 2000 in every case, because the pause resumes from the time it had
        // left.
        EXPECT_EQ(Services.Requests[1], (TRequest{"sound Bell.wav", C.SoundAt}));
        EXPECT_EQ(PlayedBefore, C.FramesBeforeSave > 0 ? 1u : 0u);
        EXPECT_TRUE(Errors.empty());
    }
}

// Each case puts one restored step ahead of a final sound and runs a single 10 ms frame.
TEST_F(LocationEventsTest, RestoredStepsResumeByTheirStatus) {
    const struct {
        const char* Step;
        std::vector<std::string> Played;
    } Cases[] = {
        // Played before the save: never again.
        {R"(<EventState ClassName="TLocationMusicEventState" Status="1" MusicURL="A.ogg" FadeTime="7"/>)",
         {}},
        {R"(<EventState ClassName="TLocationSoundEventState" Status="2" SfxURL="B.wav"/>)", {}},
        {R"(<EventState ClassName="TLocationPauseEventState" Status="2" Interval="5000"/>)", {}},
        // Not yet started: plays.
        {R"(<EventState ClassName="TLocationMusicEventState" Status="0" MusicURL="A.ogg" FadeTime="7"/>)",
         {"music A.ogg 7"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Step);
        Running.Clear();
        Services.Requests.clear();
        // The last step has no Status attribute and still loads and plays.
        Running.LoadFromXML(Parse(std::string("<Events><LocationEvent Name=\"E\">") + C.Step +
                                  R"(<EventState ClassName="TLocationSoundEventState" SfxURL="Last.wav"/>)"
                                  "</LocationEvent></Events>")
                                .get());
        // A pause restored with Status 2 does not wait its 5000 ms. The final sound plays in this
        // one 10 ms frame, and the event leaves.
        Frame(10);
        std::vector<std::string> Played;
        for (const auto& R : Services.Requests)
            Played.push_back(R.What);
        std::vector<std::string> Expected = C.Played;
        Expected.push_back("sound Last.wav");
        EXPECT_EQ(Played, Expected);
        EXPECT_EQ(Running.GetCount(), 0);
    }
}

// Saving then parsing gives one LocationEvent element per template, one EventState per step, and
// each step's fields as attributes.
TEST_F(LocationEventsTest, TheSavedFormCarriesClassStatusAndFieldsAndReadsBackTheSame) {
    LoadTemplates(2000);
    const std::string Saved = Events.SaveToXML()->SaveToString();
    TGPtr<TGXMLNode> Node = Parse(Saved);
    ASSERT_EQ(Node->GetName(), "Events");
    const TGXMLCollection& Children = Node->GetChilds("LocationEvent");
    ASSERT_EQ(Children.GetCount(), 2);
    const TGXMLCollection& Steps = Children.GetItem(0)->GetChilds("EventState");
    ASSERT_EQ(Steps.GetCount(), 3);
    EXPECT_EQ(Children.GetItem(0)->GetStrAttr("Name"), "FirstActivate");
    EXPECT_EQ(Steps.GetItem(0)->GetStrAttr("ClassName"), "TLocationMusicEventState");
    EXPECT_EQ(Steps.GetItem(0)->GetStrAttr("MusicURL"), "Theme.ogg");
    EXPECT_EQ(Steps.GetItem(0)->GetIntAttr("FadeTime"), 500);
    EXPECT_EQ(Steps.GetItem(1)->GetStrAttr("ClassName"), "TLocationPauseEventState");
    EXPECT_EQ(Steps.GetItem(1)->GetIntAttr("Interval"), 2000);
    EXPECT_EQ(Steps.GetItem(2)->GetStrAttr("ClassName"), "TLocationSoundEventState");
    EXPECT_EQ(Steps.GetItem(2)->GetStrAttr("SfxURL"), "Bell.wav");
    // Templates that have never run are saved with Status 0 on every step.
    for (const TGXMLNode* Step : Steps)
        EXPECT_EQ(Step->GetIntAttr("Status"), 0);

    TLocationEvents Again;
    Again.LoadFromXML(Node.get());
    // Reloading the saved form and saving it again reproduces the same string exactly.
    EXPECT_EQ(Again.SaveToXML()->SaveToString(), Saved);
    // Loading appends.
    Again.LoadFromXML(Node.get());
    // A second load of the same two templates adds them again, giving 2 + 2 = 4 events.
    EXPECT_EQ(Again.GetCount(), 4);
    // An absent element changes nothing.
    Again.LoadFromXML(nullptr);
    EXPECT_EQ(Again.GetCount(), 4);
}

// In every case the bad step is dropped, the first event keeps its two good steps, and the second
// event loads normally.
TEST_F(LocationEventsTest, AStepThatCannotBeLoadedIsLeftOutWithAMessageAndTheRestLoads) {
    const struct {
        const char* Step;
        const char* Message;
    } Cases[] = {
        {R"(<EventState ClassName="TLocationVideoEventState" Status="1" Clip="A.ogv"/>)",
         "Wrong LocationEventState class name: TLocationVideoEventState"},
        {R"(<EventState ClassName="tlocationpauseeventstate" Status="0" Interval="10"/>)",
         "Wrong LocationEventState class name: tlocationpauseeventstate"},
        {R"(<EventState Status="0" Interval="10"/>)", "Wrong LocationEventState class name: "},
        {R"(<EventState ClassName="TLocationPauseEventState" Status="1"/>)",
         "Attribute \"Interval\" not found"},
        {R"(<EventState ClassName="TLocationMusicEventState" MusicURL="A.ogg"/>)",
         "Attribute \"FadeTime\" not found"},
        {R"(<EventState ClassName="TLocationPauseEventState" Status="3" Interval="10"/>)",
         "Invalid status 3"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Step);
        Running.Clear();
        Errors.clear();
        Services.Requests.clear();
        Running.LoadFromXML(
            Parse(
                std::string(
                    "<Events><LocationEvent Name=\"One\">"
                    R"(<EventState ClassName="TLocationSoundEventState" Status="0" SfxURL="A.wav"/>)") +
                C.Step +
                R"(<EventState ClassName="TLocationSoundEventState" Status="0" SfxURL="B.wav"/>)"
                "</LocationEvent>"
                R"(<LocationEvent Name="Two"><EventState ClassName="TLocationSoundEventState" SfxURL="C.wav"/>)"
                "</LocationEvent></Events>")
                .get());
        // A bad step costs only that step, not its event and not the events after it.
        ASSERT_EQ(Running.GetCount(), 2);
        EXPECT_EQ(Running.GetEvent(0)->GetCount(), 2);
        EXPECT_EQ(Running.GetEvent(1)->GetCount(), 1);
        // Exactly one message per bad step. It is matched as a substring because the message line
        // may carry more than the text checked.
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_NE(Errors[0].find(C.Message), std::string::npos) << Errors[0];
        // Both events run in the same 10 ms frame, in list order, so their sounds come as A, B, C.
        Frame(10);
        ASSERT_EQ(Services.Requests.size(), 3u);
        EXPECT_EQ(Services.Requests[0].What, "sound A.wav");
        EXPECT_EQ(Services.Requests[1].What, "sound B.wav");
        EXPECT_EQ(Services.Requests[2].What, "sound C.wav");
    }
}

// The second event has no Name, so loading throws at it. The event before it stays in the list and
// the one after it is never read.
TEST_F(LocationEventsTest, AnEventWithoutNameIsRefusedAndTheEventsBeforeItStay) {
    EXPECT_THROW(Running.LoadFromXML(Parse("<Events><LocationEvent Name=\"A\"/><LocationEvent/>"
                                           "<LocationEvent Name=\"C\"/></Events>")
                                         .get()),
                 Exception);
    ASSERT_EQ(Running.GetCount(), 1);
    EXPECT_EQ(Running.GetEvent(0)->GetName(), "A");
}

TEST_F(LocationEventsTest, CopiesTakeTheFieldsButNotTheStatus) {
    LoadTemplates(2000);
    Fire("FirstActivate");
    // After 300 ms, the finished music has left the running event and the pause has 2000 − 300 =
    // 1700 left.
    Frame(300); // the music is done, the pause runs with 1700 left
    TLocationEvents Copy;
    // The Stale event must not survive: AssignTo replaces the target's contents rather than adding
    // to them.
    Copy.AddEvent("Stale");
    Running.AssignTo(&Copy);
    ASSERT_EQ(Copy.GetCount(), 1);
    const TLocationEvent* Event = Copy.GetEvent(0);
    EXPECT_EQ(Event->GetName(), "FirstActivate");
    ASSERT_EQ(Event->GetCount(), 2);
    const auto* Pause = dynamic_cast<const TLocationPauseEventState*>(Event->GetState(0));
    ASSERT_NE(Pause, nullptr);
    // The copy takes the time left, 1700, but not the status, so its pause starts again as not yet
    // started.
    EXPECT_EQ(Pause->GetStatus(), ssUninitialized);
    EXPECT_EQ(Pause->GetInterval(), 1700);
    // The copied step belongs to the copied event, not to the event it was copied from.
    EXPECT_EQ(Pause->GetEvent(), Event);

    // A step copies only into a step of its own class.
    TLocationSoundEventState Sound(nullptr);
    // Copying into a step of a different class throws EInvalidCast, and so does copying an event
    // list into a single event.
    EXPECT_THROW(Pause->AssignTo(&Sound), EInvalidCast);
    TLocationEvent Plain;
    EXPECT_THROW(Copy.AssignTo(&Plain), EInvalidCast);
}

// Both editor operations throw here, and the steps are left as they were.
TEST_F(LocationEventsTest, EditorOperationsAreRefusedOutsideTheEditor) {
    LoadTemplates(2000);
    TLocationEvent* Event = Events.GetEvent(0);
    try {
        Event->Remove(Event->GetState(0));
        ADD_FAILURE() << "Remove did not raise";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "TLocationEvent.Remove is allowed in GameEditor only!");
    }
    try {
        Event->Shift(0, 1);
        ADD_FAILURE() << "Shift did not raise";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "TLocationEvent.Shift is allowed in GameEditor only!");
    }
    EXPECT_EQ(Event->GetCount(), 3);
}

TEST_F(LocationEventsTest, StepsDescribeThemselvesToAnEditor) {
    TLocationMusicEventState Music(nullptr);
    TLocationPauseEventState Pause(nullptr);
    TLocationSoundEventState Sound(nullptr);
    // A new music step starts with a fade time of 100.
    EXPECT_EQ(Music.GetFadeTime(), 100);
    const struct {
        const TLocationEventState* Step;
        const char* Name;
        const char* Prop;
        TLocationEventStatePropType Type;
        bool Drops;
    } Cases[] = {
        {&Music, "Music", "MusicURL", sptSound, true}, {&Music, "Music", "FadeTime", sptInteger, true},
        {&Music, "Music", "Interval", sptText, true},  {&Pause, "Pause", "Interval", sptInteger, false},
        {&Pause, "Pause", "SfxURL", sptText, false},   {&Sound, "Sound", "SfxURL", sptSound, true},
        {&Sound, "Sound", "MusicURL", sptText, true},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(C.Step->StateName(), C.Name);
        EXPECT_EQ(C.Step->PropType(C.Prop), C.Type) << C.Name << " " << C.Prop;
        EXPECT_EQ(C.Step->ReactOnDrop(), C.Drops) << C.Name;
    }

    // A dropped audio resource is taken; anything else is not.
    TGAudio::Register();
    for (const char* URL : {"Music\\Theme.ogg", "Bell.WAV", "Loop.xm"}) {
        Music.DropURL(URL);
        Sound.DropURL(URL);
        EXPECT_EQ(Music.GetMusicURL(), URL);
        EXPECT_EQ(Sound.GetSfxURL(), URL);
    }
    // Each refused URL leaves the last accepted value, "Loop.xm", in place. The pause takes drops
    // without effect.
    for (const char* URL : {"Picture.png", "NoExtension", ""}) {
        Music.DropURL(URL);
        Sound.DropURL(URL);
        Pause.DropURL(URL);
        EXPECT_EQ(Music.GetMusicURL(), "Loop.xm") << URL;
        EXPECT_EQ(Sound.GetSfxURL(), "Loop.xm") << URL;
    }
}

TEST_F(LocationEventsTest, ScriptsReachEventsAndStepsByTheirDescriptions) {
    LoadTemplates(2000);
    const TGClassDesc* EventsDesc = ClassDescOf(&Events);
    ASSERT_NE(EventsDesc, nullptr);
    ASSERT_EQ(EventsDesc->GetName(), "TLocationEvents");
    const TGMethodDesc* Find = EventsDesc->FindMethod("FindEvent");
    ASSERT_NE(Find, nullptr);
    // An upper-case name still finds the template, because the script call goes through FindEvent,
    // which ignores case.
    const TGMemberValue Arg = TGMemberValue::Of(TGOleVariant::String("FIRSTACTIVATE"));
    TGObject* Found = Find->Invoke(&Events, &Arg).Object;
    ASSERT_EQ(Found, Events.GetEvent(0));
    // Through its description, the found event's Count property reads 3, its three steps.
    EXPECT_EQ(ClassDescOf(Found)->FindProperty("Count")->Getter(Found).Variant.AsInteger(), 3);

    TLocationEventState* Step = Events.GetEvent(0)->GetState(1);
    const TGClassDesc* StepDesc = ClassDescOf(Step);
    ASSERT_EQ(StepDesc->GetName(), "TLocationPauseEventState");
    EXPECT_EQ(StepDesc->FindProperty("StateName")->Getter(Step).Variant.AsString(), "Pause");
    // Writing Interval through the property setter changes the step itself, as the direct getter
    // then shows.
    StepDesc->FindProperty("Interval")->Setter(Step, TGMemberValue::Of(TGOleVariant::Integer(750)));
    EXPECT_EQ(static_cast<TLocationPauseEventState*>(Step)->GetInterval(), 750);
}

TEST(LocationEventRegistryTest, TheBuiltInStepsAreRegisteredOnceByExactName) {
    TLocationEventRegistry& Registry = LocationEventRegistry();
    const std::vector<std::string> Names = Registry.Names();
    // The three built-in steps come first, in this order, and others may follow.
    ASSERT_GE(Names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + 3),
              (std::vector<std::string>{"TLocationMusicEventState", "TLocationPauseEventState",
                                        "TLocationSoundEventState"}));
    // Registering a name a second time throws and leaves the list of names unchanged.
    EXPECT_THROW(Registry.Register<TLocationPauseEventState>(), Exception);
    EXPECT_EQ(Registry.Names().size(), Names.size());

    TLocationEvent Event;
    // Create matches names exactly: a wrong-case name returns nullptr, and a known name adds the
    // new step to the given event.
    EXPECT_EQ(Registry.Create("TLocationPAUSEEventState", &Event), nullptr);
    TLocationEventState* Step = Registry.Create("TLocationSoundEventState", &Event);
    ASSERT_NE(Step, nullptr);
    EXPECT_EQ(Event.GetCount(), 1);
    EXPECT_EQ(Event.GetState(0), Step);
    EXPECT_STREQ(Step->ClassName(), "TLocationSoundEventState");
}

// The default services play a sound of the application's resources through the audio device, and
// report one that is missing without stopping the event.
TEST(LocationEventDefaultServicesTest, SoundsPlayFromTheResourcesAndAMissingOneIsReported) {
    TAppEnvironment Env;
    // The only resource is a short sine-wave WAV under the sound-effects folder, so Missing.wav
    // cannot be found.
    Env.Root.Put("data/Resources/sfx/Bell.wav", mixertest::SineWav(440, 0.5));
    TGPtr<TGApp> A(new TGApp(Env.Params()));
    A->Initialize();
    // The application's audio device must exist after Initialize for the sound below to be
    // counted.
    ASSERT_NE(AD, nullptr);
    TDataErrorCapture Capture;
    std::vector<std::string>& Errors = Capture.Lines;

    TLocationEvents Running;
    TLocationEvent* Event = Running.AddEvent("Bells");
    (new TLocationSoundEventState(Event))->SetSfxURL("Missing.wav");
    (new TLocationSoundEventState(Event))->SetSfxURL("Bell.wav");
    const int Before = AD->GetAudioStates()->GetCount();
    Running.Update(10);
    EXPECT_EQ(Running.GetCount(), 0);
    // Exactly one new audio state, for Bell.wav. The missing sound adds none, yet the event still
    // ran to its end.
    EXPECT_EQ(AD->GetAudioStates()->GetCount(), Before + 1);
    ASSERT_EQ(Errors.size(), 1u);
    // The single reported error names the missing file.
    EXPECT_NE(Errors[0].find("Missing.wav"), std::string::npos) << Errors[0];

    // Finalize ends the application before Env, which holds its files, goes out of scope.
    A->Finalize();
}

} // namespace
