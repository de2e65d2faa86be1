// Flow states: scripts and their errors, game objects and location animations, the speech line
// with and without its voice, the dialog, the raven, the zoomed object, and the idle state's
// routing of the player's input (handlers, the interaction script, behaviours, cheat keys).
#include "UFlowStates.h"
#include "FlowTestDoubles.h"
#include "UFlowGameStates.h"
#include "UGXMLNode.h"
#include "UGameObjectBehavior.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace FlowTest;

// --- Behaviours that log what reaches them ----------------------------------------------------

std::vector<std::string>* BehaviorLog = nullptr;

// Registered under the name "Logged", so any object whose location behaviour name is "Logged"
// reaches it; it records each press with the object's ID and the button as an integer, which the
// cases below expect as 0 for mbLeft and 1 for mbRight.
class TFlowTestLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TFlowTestLocationBehavior, TLocationGameObjectBehavior)
    using TLocationGameObjectBehavior::TLocationGameObjectBehavior;
    std::string GetName() const override { return "Logged"; }
    // BehaviorLog points at the fixture's Behaviors only between SetUp and TearDown, so a press is
    // recorded only while a test runs.
    void MouseDown(TGameObject* Object, TGMouseButton Button) override {
        BehaviorLog->push_back("MouseDown(" + Object->GetID() + "," + std::to_string(int(Button)) + ")");
    }
};

// The inventory counterpart, also named "Logged": a press on an item records "ItemDown(ID)", and
// using a held item on a target records "Act(item,target)", which the click cases expect before
// the target's own MouseDown.
class TFlowTestInventoryBehavior : public TInventoryGameObjectBehavior {
    TG_CLASS(TFlowTestInventoryBehavior, TInventoryGameObjectBehavior)
    using TInventoryGameObjectBehavior::TInventoryGameObjectBehavior;
    std::string GetName() const override { return "Logged"; }
    void MouseDown(TGameObject* Item, TGMouseButton) override {
        BehaviorLog->push_back("ItemDown(" + Item->GetID() + ")");
    }
    void Act(TGameObject* Item, TGameObject* Target) override {
        BehaviorLog->push_back("Act(" + Item->GetID() + "," + Target->GetID() + ")");
    }
};

// The cursor, and the held item's return; the rest refuses, as the null services do.
class TCursorServices : public TNullBehaviorServices {
public:
    // Returns whatever the test put in Cursor: the coin when the player is to hold it, null for an
    // empty hand.
    TGameObject* GetCursorObject() override { return Cursor; }
    // Recorded as "ReturnItem"; the zoomed-object test expects it after a right click.
    void ResetCursorAndReturnItem() override { BehaviorLog->push_back("ReturnItem"); }

    TGameObject* Cursor = nullptr;
};

// Adds the two logging behaviours, the cursor services and a Reload helper to the flow fixture;
// the behaviour registries and services are global pointers, so SetUp swaps them in and TearDown
// puts the earlier ones back.
class FlowStatesTest : public FlowFixture {
protected:
    // The base fixture is set up first; the log pointer is set before anything can call a
    // behaviour, and each registry gets its "Logged" behaviour before it is installed.
    void SetUp() override {
        FlowFixture::SetUp();
        BehaviorLog = &Behaviors;
        LocationRegistry->Add(new TFlowTestLocationBehavior(LocationRegistry.get()));
        InventoryRegistry->Add(new TFlowTestInventoryBehavior(InventoryRegistry.get()));
        // std::exchange installs the fixture's registry and returns the one it replaces, which
        // TearDown restores.
        PreviousLocation = std::exchange(LocationBehaviors, LocationRegistry.get());
        PreviousInventory = std::exchange(InventoryBehaviors, InventoryRegistry.get());
        // SetBehaviorServices returns the services it replaces; they are kept for TearDown.
        PreviousBehaviorServices = SetBehaviorServices(&Cursor);
    }
    // Undoes SetUp in reverse order, before the base fixture tears down, so nothing after this
    // test reaches the fixture's registries, services or log vector.
    void TearDown() override {
        SetBehaviorServices(PreviousBehaviorServices);
        LocationBehaviors = PreviousLocation;
        InventoryBehaviors = PreviousInventory;
        BehaviorLog = nullptr;
        FlowFixture::TearDown();
    }
    // Names both behaviours "Logged" and allows the mouse, so a press on the object reaches the
    // logging behaviours; the click cases then set the mouse flag per case.
    TGameObject* MakeClickable(const std::string& ID) {
        TGameObject* Object = MakeObject(ID);
        Object->SetLocationBehaviorName("Logged");
        Object->SetInventoryBehaviorName("Logged");
        Object->SetAllowMouse(true);
        return Object;
    }
    // Saves the main channel and loads it into a new flow control of the same location.
    TFlowControl* Reload() {
        // The main channel is written to text and parsed back, so the loaded flow sees only what
        // saving kept; the caller frees the returned control with TGObject::Free.
        const std::string Text = Flow->SaveToXML()->SaveToString();
        TGXMLNode Node;
        Node.LoadFromString(Text);
        // Built on the same location as Flow, which keeps running; tests that must see only the
        // loaded steps clear Flow themselves.
        auto* Loaded = new TFlowControl(Location);
        Loaded->LoadFromXML(Node);
        return Loaded;
    }

    // Shared log: the behaviours write to it through BehaviorLog and the tests' own handlers push
    // to it directly, so one vector gives the order of all of them.
    std::vector<std::string> Behaviors;
    // Installed as the behaviour services in SetUp; its Cursor field decides what the player
    // holds.
    TCursorServices Cursor;
    TGPtr<TLocationGameObjectBehaviorCollection> LocationRegistry{new TLocationGameObjectBehaviorCollection};
    TGPtr<TInventoryGameObjectBehaviorCollection> InventoryRegistry{
        new TInventoryGameObjectBehaviorCollection};

private:
    // The registries and services in place before SetUp, kept only to be restored.
    TLocationGameObjectBehaviorCollection* PreviousLocation = nullptr;
    TInventoryGameObjectBehaviorCollection* PreviousInventory = nullptr;
    TBehaviorServices* PreviousBehaviorServices = nullptr;
};

// --- Scripts ----------------------------------------------------------------------------------

TEST_F(FlowStatesTest, AFailingScriptIsReportedWithItsLocationAndStateAndTheChannelGoesOn) {
    // One script for each way to fail: raising while it runs, not compiling, and naming an unknown
    // object.
    const char* const Failing[] = {
        "throw new Error('boom')", // raises while it runs
        "Log.push(",               // does not compile
        "NoSuchThing.Call()",      // names nothing
    };
    // Each pass queues the failing script and then one that logs "next"; one 16 ms update must run
    // both, leave the channel empty and report exactly one error naming "Hall.TScriptState" and
    // "Script error", so a failure neither stops the channel nor is reported twice.
    for (const char* Script : Failing) {
        SCOPED_TRACE(Script);
        Errors.clear();
        Main()->AddScript(Script);
        Main()->AddScript("Log.push('next')");
        Flow->Update(16);
        EXPECT_EQ(Scripts(), "next");
        EXPECT_TRUE(Main()->Empty());
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_NE(Errors[0].find("Hall.TScriptState"), std::string::npos) << Errors[0];
        EXPECT_NE(Errors[0].find("Script error"), std::string::npos) << Errors[0];
    }
}

// --- Game objects -----------------------------------------------------------------------------

TEST_F(FlowStatesTest, AGameObjectStepShowsTheObjectAndEndsWithoutAnAnimation) {
    // Each case gives the visibility before, the MakeVisible flag and the visibility expected
    // after; the step only ever turns an object visible, so {false, false} stays hidden and {true,
    // false} stays visible.
    struct {
        bool Visible, MakeVisible, ExpectedVisible;
    } const Cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Visible) + std::to_string(Case.MakeVisible));
        // The IDs differ per case, for example "Vase01" for a hidden object made visible, so no
        // case reuses an earlier object.
        TGameObject* Object =
            MakeObject("Vase" + std::to_string(Case.Visible) + std::to_string(Case.MakeVisible));
        Object->SetVisible(Case.Visible);
        Main()->AddGameObject(Object, Case.MakeVisible, true);
        Main()->AddScript("Log.push('next')");
        // A single update both ends the step and runs the following script: the step waits for no
        // animation.
        Flow->Update(16);
        EXPECT_EQ(Object->GetVisible(), Case.ExpectedVisible);
        EXPECT_EQ(Scripts(), "next");
    }
}

TEST_F(FlowStatesTest, AGameObjectStepSavesItsOptionsOnlyUntilItStarts) {
    TGameObject* Object = MakeObject("Vase");
    new TGameObjectState(Parallel(), Object, true, false);
    Main()->AddGameObject(Object, true, true);
    // No update runs, so the step is saved with Status 0 and both its MakeVisible and
    // ResetAnimation options are written.
    Main()->AddPause(100);
    std::string Text = Flow->SaveToXML()->SaveToString();
    EXPECT_NE(Text.find("ClassName=\"TGameObjectState\" Status=\"0\" OID=\"Vase\" MakeVisible=\"True\" "
                        "ResetAnimation=\"True\""),
              std::string::npos)
        << Text;
    // Started (and held by a channel that never gets to finish it): no options any more.
    Main()->GetState(0)->SetStatus(ssCurrent);
    Text = Flow->SaveToXML()->SaveToString();
    // Once the status reads 1, the element closes right after OID: a started step no longer writes
    // its options.
    EXPECT_NE(Text.find("ClassName=\"TGameObjectState\" Status=\"1\" OID=\"Vase\"/>"), std::string::npos)
        << Text;
    TFlowControl* Loaded = Reload();
    // Saving the reloaded flow gives the same text, so loading keeps the status and adds no
    // options back.
    EXPECT_EQ(Loaded->SaveToXML()->SaveToString(), Text);
    TGObject::Free(Loaded);
}

TEST_F(FlowStatesTest, AGameObjectFreedWhileItsStepWaitsEndsTheStep) {
    TGameObject* Object = MakeObject("Vase");
    // Built directly on the main channel rather than through AddGameObject, so the test holds the
    // step's pointer and can read it after the object goes.
    auto* State = new TGameObjectState(Main(), Object, false, false);
    Main()->AddScript("Log.push('next')");
    EXPECT_EQ(State->GetGameObject(), Object);
    // Removing the object from the collector must clear the step's pointer; the next update then
    // ends the step and runs "next".
    GameObjectCollector->Remove(Object);
    EXPECT_EQ(State->GetGameObject(), nullptr);
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "next");
}

// --- Location animations ----------------------------------------------------------------------

TEST_F(FlowStatesTest, ALocationAnimationStepWaitsUntilTheAnimationIsRemoved) {
    Main()->AddLocAnimation("Door");
    Main()->AddScript("Log.push('opened')");
    Flow->Update(16);
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "");
    // Ending the animation does not move the channel by itself: the step stays current (1) and the
    // script unstarted (0) until the next update.
    Location->EndAnimation("Door");
    EXPECT_EQ(States(Main()), "TLocAnimationState:1 TScriptState:0");
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "opened");
    // An animation the location does not have is not waited for.
    Main()->AddLocAnimation("Nothing");
    Main()->AddScript("Log.push('after nothing')");
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "after nothing");
    EXPECT_EQ(Join(Location->Log), "Play(Door) Play(Nothing)");
}

TEST_F(FlowStatesTest, ARestoredLocationAnimationStepEndsWhenItsAnimationIsGone) {
    Main()->AddLocAnimation("Door");
    Main()->AddScript("Log.push('after')");
    Flow->Update(16);
    const std::string Text = Flow->SaveToXML()->SaveToString();
    // The original flow is cleared so only the loaded one runs; the animation is then ended, as if
    // it finished while the game was saved.
    Flow->Clear(true);
    Location->EndAnimation("Door"); // ended while the game was saved
    TGXMLNode Node;
    Node.LoadFromString(Text);
    auto* Loaded = new TFlowControl(Location);
    Loaded->LoadFromXML(Node);
    // The restored step finds no "Door" animation and ends, so one update runs the script.
    Loaded->Update(16);
    EXPECT_EQ(Scripts(), "after");
    TGObject::Free(Loaded);
}

TEST_F(FlowStatesTest, ARestoredLocationAnimationStepWaitsForAnAnimationBuiltAfterTheFlowLoaded) {
    Main()->AddLocAnimation("Door");
    Main()->AddScript("Log.push('after')");
    Flow->Update(16);
    const std::string Text = Flow->SaveToXML()->SaveToString();
    Flow->Clear(true);
    // As a saved game loads: the flow first, while the location has not built its animations yet;
    // they are built when it is activated, before the first update.
    Location->EndAnimation("Door");
    TGXMLNode Node;
    Node.LoadFromString(Text);
    auto* Loaded = new TFlowControl(Location);
    Loaded->LoadFromXML(Node);
    // The animation is built only after the flow has loaded; the restored step must not have taken
    // its absence at load time as its end.
    Location->PlayFlowAnimation("Door");
    // Ten updates, 160 ms in all, must all leave the step waiting.
    for (int Frame = 0; Frame < 10; ++Frame)
        Loaded->Update(16);
    EXPECT_EQ(Scripts(), "") << "still waiting for the animation";
    Location->EndAnimation("Door");
    Loaded->Update(16);
    EXPECT_EQ(Scripts(), "after");
    TGObject::Free(Loaded);
}

// --- Speech -----------------------------------------------------------------------------------

TEST_F(FlowStatesTest, ASpeechLineEndsWithItsBubbleOrVoiceAndNeverWaitsForever) {
    // How long "Hello" stays readable, in milliseconds; the cases derive their waits from it.
    const int TextTime = TSpeechCueState::SpeechTextTime("Hello");
    struct {
        const char* Name;
        const char* Position;
        const char* Cue;
        // Whether the services have a voice line for the cue.
        bool Voice;
        // What the test does after the first pass: "", "hide", "voice" (the voice ends), and
        // the milliseconds it then lets pass; the step must be over exactly then.
        const char* Event;
        int WaitedBefore; // milliseconds after the event during which the step still runs
        // The services' log expected once the step is over, in call order.
        const char* Calls;
    } const Cases[] = {
        {"an unknown position says nothing", "Nowhere", "Hello", true, "", 0,
         "Accept(Nowhere,Hello) Remove(Nowhere,Hello)"},
        {"a text without voice ends once read", "Door", "Hello", false, "", TextTime - 16,
         "Accept(Door,Hello) Bubble(Door,Hello) Remove(Door,Hello) Detach"},
        {"a voice that ends at once does not cut the text short", "Door", "Hello", true, "voice",
         TextTime - 16, "Accept(Door,Hello) Bubble(Door,Hello) Voice(Hello) Remove(Door,Hello) Detach"},
        {"the bubble hiding ends the line and fades the voice", "Door", "Hello", true, "hide", 0,
         "Accept(Door,Hello) Bubble(Door,Hello) Voice(Hello) Remove(Door,Hello) Fade(Hello,200)"},
        {"a voice-only line ends with its voice", "Door", "%VOICEONLY", true, "voice", 0,
         "Accept(Door,%VOICEONLY) Voice(%VOICEONLY) Remove(Door,%VOICEONLY)"},
        {"a voice-only line without voice ends at once", "Door", "%VOICEONLY", false, "", 0,
         "Accept(Door,%VOICEONLY) Remove(Door,%VOICEONLY)"},
    };
    // Each pass resets the services' log and voice lines, so a voice is found only for the cue of
    // a case that has one.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Services.Log.clear();
        Services.VoiceLines.clear();
        if (Case.Voice) Services.VoiceLines[Case.Cue] = true;
        // AddSpeech returns true when the services accept the cue; the refused cue is covered by
        // the next test.
        ASSERT_TRUE(Main()->AddSpeech(Case.Position, Case.Cue));
        Main()->AddScript("Log.push('next')");
        Flow->Update(16);
        if (std::string(Case.Event) == "hide") Services.HideBubble();
        if (std::string(Case.Event) == "voice") Services.EndVoice(Case.Cue);
        // With a wait, the step must still run one millisecond before it and end on that
        // millisecond; for a text without voice the totals are 16 + (TextTime - 17) = TextTime - 1
        // ms, then TextTime.
        if (Case.WaitedBefore > 0) {
            Flow->Update(Case.WaitedBefore - 1);
            EXPECT_EQ(Scripts(), "");
            Flow->Update(1);
        } else if (Main()->GetCount() == 2) {
            Flow->Update(0);
        }
        EXPECT_EQ(Scripts(), "next");
        EXPECT_EQ(Join(Services.Log), Case.Calls);
        // Every case must leave no bubble shown.
        EXPECT_EQ(Services.Bubble, nullptr);
        // Iterates a copy, so EndVoice may change Services.Voices while the case's remaining
        // voices are ended before the next case.
        for (auto& Entry : std::map<std::string, TGObject*>(Services.Voices))
            Services.EndVoice(Entry.first);
    }
}

TEST_F(FlowStatesTest, ARefusedSpeechCueQueuesNothingAndARestoredLineSpeaksAgain) {
    // A refused cue: AddSpeech returns false and queues nothing, and the script binding reports
    // the same false.
    Services.AcceptCues = false;
    EXPECT_FALSE(Main()->AddSpeech("Door", "Hello"));
    EXPECT_TRUE(Main()->Empty());
    ScriptProcessor->Eval("Log.push(FC.Channel('Main').AddSpeech('Door', 'Hello'))");
    EXPECT_EQ(Scripts(), "false");
    Services.AcceptCues = true;
    // Accepted now, the line is added through the script and started by one update, so it is saved
    // with Status 1, its position and its cue.
    ScriptProcessor->Eval("FC.Channel('Main').AddSpeech('Door', 'Hello')");
    Flow->Update(16);
    const std::string Text = Flow->SaveToXML()->SaveToString();
    EXPECT_NE(Text.find("ClassName=\"TSpeechCueState\" Status=\"1\" Position=\"Door\" Cue=\"Hello\""),
              std::string::npos)
        << Text;
    // The original flow is cleared after the reload so only the loaded step speaks in the next
    // update; its log holds just "Bubble(Door,Hello)", with no second Accept.
    TFlowControl* Loaded = Reload();
    Flow->Clear(true);
    Services.Log.clear();
    Loaded->Update(16);
    EXPECT_EQ(Join(Services.Log), "Bubble(Door,Hello)");
    // Freeing the loaded flow must take its bubble down.
    TGObject::Free(Loaded);
    EXPECT_EQ(Services.Bubble, nullptr);
}

// --- Dialog, raven, zoomed object -------------------------------------------------------------

TEST_F(FlowStatesTest, ADialogHoldsTheChannelUntilClosedAndIsNotShownAgainAfterRestoring) {
    TGameObject* Smith = MakeObject("Smith");
    // The speaker takes no mouse before the dialog; showing it turns the mouse on and closing it
    // turns it off again.
    Smith->SetAllowMouse(false);
    // The C++ literal holds two backslashes, which the script string reads as one, so the dialog
    // gets "gfx\Smith.png".
    ScriptProcessor->Eval("FC.Channel('Main').AddDialog(O.Smith, 'gfx\\\\Smith.png', 'Good day')");
    Main()->AddScript("Log.push('after')");
    Flow->Update(16);
    EXPECT_EQ(Join(Services.Log), "Dialog(Smith,gfx\\Smith.png,Good day)");
    // Showing the dialog stops the location's blinking.
    EXPECT_EQ(Join(Location->Log), "StopBlinking");
    EXPECT_TRUE(Smith->GetAllowMouse());
    // A second update still holds the channel: the dialog waits to be closed.
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "");
    // Saved while showing: restored finished.
    TFlowControl* Loaded = Reload();
    EXPECT_EQ(States(Loaded->GetMainChannel()), "TDialogState:2 TScriptState:0");
    Loaded->Update(16);
    EXPECT_EQ(Scripts(), "after");
    EXPECT_EQ(Services.Log.size(), 1u);
    TGObject::Free(Loaded);

    // Closing the original flow's dialog turns Smith's mouse off and lets its next update run
    // "after".
    Services.CloseDialogs();
    EXPECT_FALSE(Smith->GetAllowMouse());
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "after");
    // A dialog dropped before the player closes it: closing it later touches nothing freed.
    Main()->AddDialog(Smith, "", "Again");
    Flow->Update(16);
    Flow->Clear(true);
    Services.CloseDialogs();
    EXPECT_FALSE(Smith->GetAllowMouse());
}

TEST_F(FlowStatesTest, WaitingForTheRavenEndsWhenItIsFree) {
    // While the raven is busy two updates leave "free" unlogged; the first update after it becomes
    // idle ends the step.
    Services.RavenIdle = false;
    Main()->AddRavenWaiting();
    Main()->AddScript("Log.push('free')");
    Flow->Update(16);
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "");
    Services.RavenIdle = true;
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "free");
}

TEST_F(FlowStatesTest, AZoomedObjectWaitsUntilTakenAndAClickAnywherePressesIt) {
    TGameObject* Key = MakeClickable("Key");
    // The zoomed-object state is built directly on the main channel for the clickable key.
    new TZoomedObjectState(Main(), Key);
    Main()->AddScript("Log.push('taken')");
    Flow->Update(16);
    // A left click anywhere in the window presses the key through its location behaviour, and a
    // right click returns the held item through the services; both reach the log in that order.
    Flow->WindowMouseDown(mbLeft);
    Flow->WindowMouseDown(mbRight);
    EXPECT_EQ(Join(Behaviors), "MouseDown(Key,0) ReturnItem");
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "");
    // The step ends only once the key has been taken, here when its taking count becomes 1.
    Key->SetTakingCount(1);
    Flow->Update(16);
    EXPECT_EQ(Scripts(), "taken");
}

// --- Input through the idle state -------------------------------------------------------------

TEST_F(FlowStatesTest, AClickOnAnObjectGoesToItsHandlerTheInteractionScriptAndItsBehaviours) {
    // Box is the click target; Coin is the item the cursor may hold.
    TGameObject* Box = MakeClickable("Box");
    TGameObject* Coin = MakeClickable("Coin");
    // The handler always runs first; a box without mouse stops there; a held coin acts on the box
    // before the box's own press; an interaction script answering false ends the click before any
    // behaviour, even with the coin held; the right button skips the script.
    struct {
        const char* Name;
        const char* Interaction; // the location's interaction script
        bool Holding;            // the cursor holds the coin
        // Whether the box takes the mouse; with false only its handler sees the click.
        bool AllowMouse;
        TGMouseButton Button;
        // Handler, interaction script and behaviour entries, in the order the test assembles them.
        const char* Expected;
    } const Cases[] = {
        {"a plain click", "", false, true, mbLeft, "Handler(Box) MouseDown(Box,0)"},
        {"an object that takes no mouse", "", false, false, mbLeft, "Handler(Box)"},
        {"a held item acts first", "", true, true, mbLeft, "Handler(Box) Act(Coin,Box) MouseDown(Box,0)"},
        {"the interaction script sees the target", "Log.push(Target.ID); true", false, true, mbLeft,
         "Handler(Box) Script(Box) MouseDown(Box,0)"},
        {"an interaction script answering false ends the click", "Log.push(Target.ID); false", true, true,
         mbLeft, "Handler(Box) Script(Box)"},
        {"the right button skips the interaction script", "Log.push(Target.ID); false", false, true, mbRight,
         "Handler(Box) MouseDown(Box,1)"},
    };
    Box->OnMouseDown = [this](TBaseGameObject* Sender, int) {
        Behaviors.push_back("Handler(" + Sender->GetID() + ")");
    };
    // The idle state gets the player's input once the update has made it current.
    new TCommonGameState(Main());
    Flow->Update(16);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case resets the log, the interaction script, the held item and the box's mouse
        // flag.
        Behaviors.clear();
        Location->InteractionScript = Case.Interaction;
        Cursor.Cursor = Case.Holding ? Coin : nullptr;
        Box->SetAllowMouse(Case.AllowMouse);
        Flow->GameObjectMouseDown(Box, Case.Button);
        const std::string Logged = Scripts();
        // The interaction script logs through Scripts(), not Behaviors, so its entry is inserted
        // right after the handler's; its place in the expected strings comes from this insertion.
        if (!Logged.empty()) Behaviors.insert(Behaviors.begin() + 1, "Script(" + Logged + ")");
        EXPECT_EQ(Join(Behaviors), Case.Expected);
    }
    Behaviors.clear();
    Box->OnMouseUp = [this](TBaseGameObject* Sender, int) {
        Behaviors.push_back("Up(" + Sender->GetID() + ")");
    };
    // A release goes to the box's handler, a press on the coin in the inventory to the inventory
    // behaviour, and a key to the location, which logs it as Key(65).
    Flow->GameObjectMouseUp(Box, mbLeft);
    Flow->GameObjectInventoryMouseDown(Coin, mbLeft);
    Flow->WindowKeyDown(0x41);
    EXPECT_EQ(Join(Behaviors), "Up(Box) ItemDown(Coin)");
    EXPECT_EQ(Join(Location->Log), "Key(65)");
}

TEST_F(FlowStatesTest, WhileOtherStepsRunClicksDoNothing) {
    // The 500 ms pause is current after the update, so the idle state gets neither the click nor
    // the right button, and no behaviour logs anything.
    TGameObject* Box = MakeClickable("Box");
    Main()->AddPause(500);
    Flow->Update(16);
    Flow->GameObjectMouseDown(Box, mbLeft);
    Flow->WindowMouseDown(mbRight);
    EXPECT_TRUE(Behaviors.empty()) << Join(Behaviors);
}

// An idle state that tells when it is freed.
class TWatchedIdleState : public TCommonGameState {
    TG_CLASS(TWatchedIdleState, TCommonGameState)
    TWatchedIdleState(TBaseFlowChannel* AChannel, bool& AFreed) : TCommonGameState(AChannel), Freed(AFreed) {}
    // Sets the test's flag when the state is destroyed.
    ~TWatchedIdleState() override { Freed = true; }
    // A reference to the test's flag, which must outlive the state.
    bool& Freed;
};

TEST_F(FlowStatesTest, AHandlerThatClearsTheFlowFreesTheStateOnlyAfterTheClick) {
    TGameObject* Box = MakeClickable("Box");
    // FreedDuringClick starts true and becomes false only if the handler, after clearing and
    // unregistering the main channel, still finds the state alive.
    bool Freed = false, FreedDuringClick = true;
    Box->OnMouseDown = [&](TBaseGameObject*, int) {
        Flow->GetMainChannel()->ClearFlow();
        Flow->UnregisterChannel("Main");
        FreedDuringClick = Freed;
    };
    // The state is made current by the update below.
    new TWatchedIdleState(Main(), Freed);
    Flow->Update(16);
    Flow->GameObjectMouseDown(Box, mbLeft);
    // The state is freed after the click has been handled, not inside the handler, and the click
    // still goes on to the box's behaviour.
    EXPECT_FALSE(FreedDuringClick);
    EXPECT_TRUE(Freed);
    // The click went on to the behaviour after the state that handled it was dropped.
    EXPECT_EQ(Join(Behaviors), "MouseDown(Box,0)");
    EXPECT_TRUE(Main()->Empty());
    // An update after the channel was unregistered must run without the freed state.
    Flow->Update(16);
}

TEST_F(FlowStatesTest, CheatKeysWorkOnlyInCheatMode) {
    // The idle state is made current first, since key input goes through it.
    new TCommonGameState(Main());
    Flow->Update(16);
    // Cheat mode, the key, the hint count and the services' log expected: with cheats off a key
    // does nothing, and with 98 hints one key adds a hint while with 99 it adds none.
    struct {
        bool Cheats;
        int Key;
        int Hints;
        const char* Expected;
    } const Cases[] = {
        {false, 0x58, 0, ""},         {true, 0x58, 0, "ResetCursor"}, {true, 0x75, 0, "Lamp"},
        {true, 0x76, 0, "Inventory"}, {true, 0x77, 98, "AddHint"},    {true, 0x77, 99, ""},
        {true, 0x41, 0, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Key);
        Services.Log.clear();
        Location->Log.clear();
        Services.Cheats = Case.Cheats;
        Services.Hints = Case.Hints;
        Flow->WindowKeyDown(Case.Key);
        EXPECT_EQ(Join(Services.Log), Case.Expected);
        // Every key still reaches the location, in cheat mode or not.
        EXPECT_EQ(Join(Location->Log), "Key(" + std::to_string(Case.Key) + ")");
    }
}

TEST_F(FlowStatesTest, EveryStateClassIsRegisteredUnderItsName) {
    // Each of the fourteen names must give a factory whose state reports that class name.
    for (const char* Name :
         {"TBaseFlowState", "TBaseCommonGameState", "TBaseGameObjectState", "TBaseScriptState",
          "TBasePauseState", "TCommonGameState", "TLocAnimationState", "TGameObjectState", "TScriptState",
          "TPauseState", "TSpeechCueState", "TZoomedObjectState", "TWaitRavenState", "TDialogState"}) {
        SCOPED_TRACE(Name);
        const auto* Factory = TFlowStateClassRegistry::Instance().Find(Name);
        ASSERT_NE(Factory, nullptr);
        // The factory builds the state onto the parallel channel, where it becomes the top state;
        // the channel is cleared before the next name.
        TBaseFlowState* State = (*Factory)(Parallel());
        EXPECT_STREQ(State->ClassName(), Name);
        EXPECT_EQ(Parallel()->PeekState(), State);
        Parallel()->Clear();
    }
}

} // namespace
