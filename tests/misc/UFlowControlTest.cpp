// Flow control and channels: the order in which steps start and end on blocking and parallel
// channels, channel names, the saved form and its restoration mid-step, damaged saved flows, and
// scripts that clear or unregister the channel that runs them.
#include "FlowTestDoubles.h"
#include "UFlowGameStates.h"
#include "UFlowStates.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace FlowTest;

// Reuses FlowFixture unchanged. The tests rely on its Flow, its Main() and Parallel() channels,
// and Scripts(). Scripts() returns what scripts pushed into Log since its last call, joined by
// commas, so an empty string means nothing ran in between.
class FlowControlTest : public FlowFixture {};

// A step of a sequencing case: on which channel, what.
struct TStep {
    // The channel is looked up by name through Channel, which ignores letter case and throws for a
    // name not registered.
    const char* Channel;
    const char* Kind; // "pause" (Arg milliseconds), "script" (Arg pushed into Log)
    const char* Arg;
};

// Any Kind other than "pause" is queued as a script. Arg is placed between single quotes as
// written, and for a pause std::stoi turns Arg into the milliseconds.
void Queue(TBaseFlowControl& Flow, const TStep& Step) {
    TBaseFlowChannel* Channel = Flow.Channel(Step.Channel);
    if (std::string(Step.Kind) == "pause")
        Channel->AddPause(std::stoi(Step.Arg));
    else
        Channel->AddScript(std::string("Log.push('") + Step.Arg + "')");
}

TEST_F(FlowControlTest, StepsRunInOrderBlockingTheirChannelWhileOtherChannelsGoOn) {
    // For the first case, the passes add up to 300, 600, 699 and 700 ms, so the 700 ms pause ends
    // only in the fourth pass, and "a" runs in that same pass.
    struct {
        const char* Name;
        std::vector<TStep> Steps;
        std::vector<int> Passes;           // elapsed milliseconds of each Update
        std::vector<std::string> Expected; // what the scripts logged in each pass
    } const Cases[] = {
        {"a pause holds the script behind it until its time is up",
         {{"Main", "pause", "700"}, {"Main", "script", "a"}},
         {300, 300, 99, 1},
         {"", "", "", "a"}},
        {"steps that end at once run in one pass; the pause counts the pass it starts in",
         {{"Main", "script", "a"}, {"Main", "script", "b"}, {"Main", "pause", "50"}, {"Main", "script", "c"}},
         {16, 16, 16, 16},
         {"a,b", "", "", "c"}},
        {"channels run side by side, Main first",
         {{"Parallel", "script", "p"},
          {"Main", "pause", "100"},
          {"Main", "script", "m"},
          {"Parallel", "pause", "30"},
          {"Parallel", "script", "q"}},
         {40, 40, 40},
         {"p,q", "", "m"}},
        {"a zero pause ends as it starts",
         {{"Parallel", "pause", "0"}, {"Parallel", "script", "z"}, {"Main", "script", "m"}},
         {0},
         {"m,z"}},
    };
    // Clear(true) leaves only Main, as the last test shows, so Parallel is registered again for
    // each case.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Flow->Clear(true);
        Flow->RegisterChannel("Parallel");
        for (const TStep& Step : Case.Steps)
            Queue(*Flow, Step);
        std::vector<std::string> Logged;
        for (const int Elapsed : Case.Passes) {
            // Scripts() is called after every Update, so each entry of Logged holds exactly the
            // scripts of one pass.
            Flow->Update(Elapsed);
            Logged.push_back(Scripts());
        }
        EXPECT_EQ(Logged, Case.Expected);
        // Every case queues only steps that finish within its passes, so both channels must end
        // empty.
        EXPECT_TRUE(Main()->Empty());
        EXPECT_TRUE(Parallel()->Empty());
    }
}

TEST_F(FlowControlTest, StatesAreQueuedThenStartedThenFinishedAndDropped) {
    Main()->AddPause(100);
    Main()->AddScript("Log.push('s')");
    // Each queued state is shown as class:status; 0 means queued and not yet started, and 1 means
    // started.
    EXPECT_EQ(States(Main()), "TPauseState:0 TScriptState:0");
    Flow->Update(40);
    EXPECT_EQ(States(Main()), "TPauseState:1 TScriptState:0");
    // The pause started in the 40 ms pass and counted it, leaving 100 - 40 = 60.
    EXPECT_EQ(static_cast<TPauseState*>(Main()->PeekState())->GetInterval(), 60);
    Flow->Update(60);
    // The 60 ms pass ends the pause, and the script behind it runs and is dropped in the same
    // pass.
    EXPECT_EQ(States(Main()), "");
    EXPECT_EQ(Scripts(), "s");
    // A step cancelled from outside is dropped at the next pass, before what follows it runs.
    Main()->AddPause(100);
    Main()->AddScript("Log.push('t')");
    // The 1 ms pass starts the pause with 99 ms left, so only the outside SetStatus can end it
    // before the zero-length pass.
    Flow->Update(1);
    Main()->PeekState()->SetStatus(ssFinished);
    Flow->Update(0);
    EXPECT_EQ(Scripts(), "t");
}

TEST_F(FlowControlTest, TheIdleStateGivesWayToAnythingQueuedBehindIt) {
    new TCommonGameState(Main());
    // With nothing queued behind it, the idle state stays started across passes and is not
    // dropped.
    Flow->Update(16);
    Flow->Update(16);
    EXPECT_EQ(States(Main()), "TCommonGameState:1");
    Main()->AddScript("Log.push('queued')");
    // In the pass where something waits behind it, the idle state leaves and the queued script
    // runs in that same pass.
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "queued");
    EXPECT_TRUE(Main()->Empty());
}

TEST_F(FlowControlTest, ChannelsAreFoundIgnoringLetterCaseAndRunInTheOrderOfTheirNames) {
    EXPECT_EQ(Flow->Channel("main"), Flow->GetMainChannel());
    EXPECT_EQ(Flow->Channel("PARALLEL"), Flow->Channel("Parallel"));
    Flow->RegisterChannel("parallel"); // exists already: nothing happens
    Flow->RegisterChannel("Aux");
    // Main, Parallel and Aux: the lowercase "parallel" added no fourth channel.
    ASSERT_EQ(Flow->GetCount(), 3);
    // The names come out sorted, whatever the order of registration.
    EXPECT_EQ(Flow->GetChannelName(0), "Aux");
    EXPECT_EQ(Flow->GetChannelName(1), "Main");
    EXPECT_EQ(Flow->GetChannelName(2), "Parallel");
    EXPECT_THROW(Flow->Channel("Nowhere"), Exception);
    // "MAIN" clashes with Main because names ignore letter case.
    EXPECT_THROW(Flow->AddChannel("MAIN", new TFlowChannel(Flow)), Exception);
    // The scripts are queued in reverse name order, but the pass runs the channels as Aux, Main,
    // Parallel.
    for (const char* Name : {"Parallel", "Main", "Aux"})
        Flow->Channel(Name)->AddScript(std::string("Log.push('") + Name + "')");
    Flow->Update(0);
    EXPECT_EQ(Scripts(), "Aux,Main,Parallel");
}

TEST_F(FlowControlTest, ScriptsQueueStepsThroughTheFlowControlAndReachChannelsByName) {
    ScriptProcessor->Eval(
        "FC.Channel('main').AddPause(700); FC.Channel('Main').AddScript(\"Log.push('late')\");"
        "FC.RegisterChannel('Extra'); FC.Channel('extra').AddScript(\"Log.push('x')\");"
        "Log.push(FC.Channel('Main').Peek().Status, FC.Count)");
    // The pause is still queued (status 0) while the script runs. Registering Extra makes three
    // channels.
    EXPECT_EQ(Scripts(), "0,3");
    EXPECT_TRUE(Errors.empty()) << Join(Errors);
    // 699 ms lets Extra's script run but leaves the 700 ms pause on Main 1 ms short.
    Flow->Update(699);
    EXPECT_EQ(Scripts(), "x");
    Flow->Update(1);
    EXPECT_EQ(Scripts(), "late");
    // The root lists the channels by name, and finds one not listed yet on demand.
    EXPECT_EQ(Flow->Resolve("extra")->GetRefObject(), Flow->Channel("Extra"));
    EXPECT_EQ(Flow->Resolve("Nowhere"), Flow->GetUndefinedObjectWrapper());
    // Clearing the script members empties the list, yet Resolve rebuilds a member from the
    // channel, ignoring letter case.
    Flow->TScriptObjects::Clear();
    EXPECT_EQ(Flow->Find("Parallel"), nullptr);
    EXPECT_EQ(Flow->Resolve("parallel")->GetRefObject(), Flow->Channel("Parallel"));
}

TEST_F(FlowControlTest, UnregisteringAChannelLeavesNoMemberBehind) {
    Parallel()->AddPause(100);
    ASSERT_NE(Flow->Find("Parallel"), nullptr);
    // The lowercase name still finds Parallel.
    Flow->UnregisterChannel("parallel");
    EXPECT_EQ(Flow->FindChannel("Parallel"), nullptr);
    EXPECT_EQ(Flow->Find("Parallel"), nullptr);
    // With the channel gone, the name resolves to the undefined wrapper instead of a member.
    EXPECT_EQ(Flow->Resolve("Parallel"), Flow->GetUndefinedObjectWrapper());
    EXPECT_EQ(Flow->GetCount(), 1);
    Flow->UnregisterChannel("Parallel"); // gone already: nothing
    // "Main" is never missing: unregistering it leaves an empty one.
    Main()->AddPause(100);
    Flow->UnregisterChannel("Main");
    ASSERT_NE(Flow->GetMainChannel(), nullptr);
    EXPECT_TRUE(Main()->Empty());
    EXPECT_EQ(Flow->Channel("Main"), Flow->GetMainChannel());
    EXPECT_EQ(Flow->Resolve("Main")->GetRefObject(), Flow->GetMainChannel());
    // A pass after Main was replaced must run on the new, empty channel.
    Flow->Update(16);
}

TEST_F(FlowControlTest, AScriptMayClearOrUnregisterTheChannelThatRunsIt) {
    Parallel()->AddScript("FC.UnregisterChannel('Parallel'); Log.push('unregistered')");
    Parallel()->AddScript("Log.push('never')");
    Main()->AddScript("FC.Channel('Main').ClearFlow(); Log.push('cleared')");
    Main()->AddScript("Log.push('dropped')");
    Flow->Update(16);
    // Main runs first. Its script clears its own channel, so "dropped" never runs. Parallel's
    // script unregisters its channel, so "never" is dropped with it, and no script error is
    // raised.
    EXPECT_EQ(Scripts(), "cleared,unregistered");
    EXPECT_TRUE(Errors.empty()) << Join(Errors);
    EXPECT_TRUE(Main()->Empty());
    EXPECT_EQ(Flow->FindChannel("Parallel"), nullptr);
    // A script of one channel may drop the channel that runs after it in the same pass.
    Flow->RegisterChannel("Parallel");
    Parallel()->AddScript("Log.push('parallel')");
    Main()->AddScript("FC.UnregisterChannel('Parallel')");
    // Main runs before Parallel, so Parallel is gone before its script's turn, and nothing is
    // logged.
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "");
    // A further pass shows the flow still runs after the channel was dropped mid-pass.
    Flow->Update(16);
}

TEST_F(FlowControlTest, SavedMidStepTheFlowResumesWhereItWas) {
    MakeObject("Lamp");
    Main()->AddPause(700);
    Main()->AddScript("Log.push('after pause')");
    Parallel()->AddLocAnimation("Door");
    Parallel()->AddScript("Log.push('after door')");
    Flow->RegisterChannel("Idle");
    new TCommonGameState(Flow->Channel("Idle"));
    // After 400 ms, 300 ms of the 700 ms pause remain, the door animation has started, and both
    // scripts are still queued.
    Flow->Update(400);
    const TGPtr<TGXMLNode> Saved = Flow->SaveToXML();
    const std::string Text = Saved->SaveToString();
    EXPECT_NE(Text.find("<FlowChannel Name=\"Main\""), std::string::npos) << Text;
    EXPECT_NE(Text.find("ClassName=\"TPauseState\" Status=\"1\" Interval=\"300\""), std::string::npos)
        << Text;
    EXPECT_NE(Text.find("ClassName=\"TScriptState\" Status=\"0\""), std::string::npos) << Text;
    EXPECT_NE(Text.find("ClassName=\"TLocAnimationState\" Status=\"1\" AniName=\"Door\" Finished=\"False\""),
              std::string::npos)
        << Text;

    // Loaded into the flow control of the same location, whose door still plays.
    TGXMLNode Reread;
    Reread.LoadFromString(Text);
    // A second flow control on the same Location loads the saved flow. The Main, Parallel and Idle
    // channels come back.
    auto* Loaded = new TFlowControl(Location);
    Loaded->LoadFromXML(Reread);
    // Saving the loaded flow gives the same text, so nothing was lost or reordered on loading.
    EXPECT_EQ(Loaded->SaveToXML()->SaveToString(), Text);
    ASSERT_EQ(Loaded->GetCount(), 3);
    EXPECT_EQ(States(Loaded->GetMainChannel()), "TPauseState:1 TScriptState:0");
    // Clearing the first flow keeps its copies of the steps from logging too.
    Flow->Clear(true); // the old flow no longer runs
    // 299 ms leaves the restored 300 ms pause 1 ms short; the next 1 ms ends it.
    Loaded->Update(299);
    EXPECT_EQ(Scripts(), "");
    Loaded->Update(1);
    EXPECT_EQ(Scripts(), "after pause");
    // The restored animation state waits for the location to end the door animation, and does not
    // start it again.
    Location->EndAnimation("Door");
    Loaded->Update(1);
    EXPECT_EQ(Scripts(), "after door");
    EXPECT_EQ(Location->Log, std::vector<std::string>{"Play(Door)"}); // not played again
    TGObject::Free(Loaded);
}

TEST_F(FlowControlTest, DamagedSavedFlowsAreRefusedOrMendedAndMainAlwaysExists) {
    struct {
        const char* Name;
        const char* Document;
        const char* Error;    // expected in the failure's text; empty: loads
        const char* Channels; // the channels afterwards, with their states
    } const Cases[] = {
        {"an unknown state class ends the loading",
         "<FlowControl><FlowChannel Name=\"Main\"><FlowState ClassName=\"TPauseState\" Status=\"0\" "
         "Interval=\"5\"/><FlowState ClassName=\"TNoSuchState\" Status=\"0\"/></FlowChannel>"
         "<FlowChannel Name=\"Parallel\"/></FlowControl>",
         "Wrong FlowState class name: TNoSuchState", "Main[]"},
        {"class names count letter case",
         "<FlowControl><FlowChannel Name=\"Main\"><FlowState ClassName=\"tpausestate\" Status=\"0\" "
         "Interval=\"5\"/></FlowChannel></FlowControl>",
         "Wrong FlowState class name: tpausestate", "Main[]"},
        {"a flow without Main gets an empty one",
         "<FlowControl><FlowChannel Name=\"Parallel\"><FlowState ClassName=\"TPauseState\" Status=\"1\" "
         "Interval=\"5\"/></FlowChannel></FlowControl>",
         "", "Main[] Parallel[TPauseState:1]"},
        {"a Main in other letters is taken for Main",
         "<FlowControl><FlowChannel Name=\"MAIN\"><FlowState ClassName=\"TPauseState\" Status=\"0\" "
         "Interval=\"5\"/></FlowChannel></FlowControl>",
         "", "MAIN[TPauseState:0]"},
        {"a duplicate channel is refused",
         "<FlowControl><FlowChannel Name=\"Main\"/><FlowChannel Name=\"main\"/></FlowControl>",
         "Duplicate flow channel name: main", "Main[]"},
        // A saved flow drops control characters, so the name would come back as "Main" twice.
        {"a channel name holding a control character is refused",
         "<FlowControl><FlowChannel Name=\"Main\"/><FlowChannel Name=\"Ma\x10in\"/></FlowControl>",
         "Flow channel name holds a control character", "Main[]"},
        {"a state whose object is gone is left out",
         "<FlowControl><FlowChannel Name=\"Main\"><FlowState ClassName=\"TGameObjectState\" Status=\"0\" "
         "OID=\"Ghost\"/><FlowState ClassName=\"TPauseState\" Status=\"0\" Interval=\"5\"/></FlowChannel>"
         "</FlowControl>",
         "", "Main[TPauseState:0]"},
        {"a state of a status no state has is left out",
         "<FlowControl><FlowChannel Name=\"Main\"><FlowState ClassName=\"TPauseState\" Status=\"7\" "
         "Interval=\"5\"/></FlowChannel></FlowControl>",
         "", "Main[]"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGXMLNode Node;
        Node.LoadFromString(Case.Document);
        std::string Failure;
        // A load that throws may leave the flow partly loaded; the checks below show what remains.
        try {
            Flow->LoadFromXML(Node);
        } catch (const Exception& E) {
            Failure = E.what();
        }
        // An empty Error means the document must load without throwing.
        if (*Case.Error)
            EXPECT_NE(Failure.find(Case.Error), std::string::npos) << Failure;
        else
            EXPECT_EQ(Failure, "");
        std::vector<std::string> Channels;
        for (int I = 0; I < Flow->GetCount(); ++I)
            Channels.push_back(Flow->GetChannelName(I) + "[" + States(Flow->GetChannels(I)) + "]");
        EXPECT_EQ(Join(Channels), Case.Channels);
        // Whatever the document, Main exists afterwards and Channel("Main") finds it, even when it
        // was saved as "MAIN".
        ASSERT_NE(Flow->GetMainChannel(), nullptr);
        EXPECT_EQ(Flow->GetMainChannel(), Flow->Channel("Main"));
        // A pass after each load checks that the resulting flow still runs.
        Flow->Update(10);
    }
}

TEST_F(FlowControlTest, ClearDropsEveryStateWithoutFinalisingIt) {
    Services.VoiceLines["$Hello$"] = true;
    Main()->AddSpeech("Door", "$Hello$");
    Flow->Update(16);
    // After one pass the speech state is started and held by the bubble service as its listener.
    ASSERT_EQ(Services.Bubble, dynamic_cast<TSpeechBubbleListener*>(Main()->PeekState()));
    Services.Log.clear();
    Flow->Clear(true);
    // No Finalize (the cue is not taken out of the queue), but the bubble lets go of the state.
    EXPECT_EQ(Join(Services.Log), "Detach");
    EXPECT_EQ(Services.Bubble, nullptr);
    // Clear(true) leaves only the Main channel, and empty.
    EXPECT_EQ(Flow->GetCount(), 1);
    EXPECT_TRUE(Main()->Empty());
}

} // namespace
