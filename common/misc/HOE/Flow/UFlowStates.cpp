/*
 * Implements the stock flow steps: a pause counting down milliseconds, a script run once, a game
 * object's animation played to its end, a location animation waited on until it is destroyed, and
 * the idle state that routes the player's input. Steps that wait on an object subscribe to its
 * NotifyDestroy and drop their pointer when it goes, so the step finishes instead of reading a
 * freed object. The idle state's input goes through FlowInput, which runs the object's own
 * handler, the location's interaction script, the held item's action and the location behaviour in
 * that order. All classes register at start-up, so a saved flow can be rebuilt by name.
 */
#include "UFlowStates.h"

#include "UBehaviorServices.h"
#include "UFlowChannel.h"
#include "UFlowServices.h"
#include "UGAnimation.h"
#include "UGError.h"
#include "UGSymbol.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"
#include "UScriptProcessor.h"

#include <algorithm>
#include <climits>

// Resolves a saved ID to a game object: no collector, an unknown ID or an object that is not a
// TGameObject all throw the same error, so loading fails instead of leaving a state with a null
// subject.
TGameObject* FlowGameObjectByID(const std::string& ID) {
    TBaseGameObject* Found =
        GameObjectCollector ? GameObjectCollector->TBaseGameObjectCollection::GetByIDReadOnly(ID) : nullptr;
    auto* Object = dynamic_cast<TGameObject*>(Found);
    if (!Object) throw Error(Format("GameObject %s is not contained in GameObjectCollector", ID.c_str()));
    return Object;
}

// --- Pause ------------------------------------------------------------------------------------

TBasePauseState::TBasePauseState(TBaseFlowChannel* AChannel, int AInterval)
    : TFlowState(AChannel), FInterval(AInterval) {}

// Update(0) right away lets an interval of 0 or less finish the step in Initialize instead of one
// frame later.
void TBasePauseState::Initialize() {
    TFlowState::Initialize();
    Update(0);
}

void TBasePauseState::Update(int Elapsed) {
    // Saved documents may hold any number: the remainder stops at the smallest one.
    FInterval = int(std::max<long long>(INT_MIN, (long long)FInterval - Elapsed));
    // Less than 1, so reaching exactly 0 finishes while 1 millisecond left still waits another
    // update.
    if (FInterval < 1) SetStatus(ssFinished);
}

void TBasePauseState::LoadFromXML(const TGXMLNode& Node) {
    TFlowState::LoadFromXML(Node);
    FInterval = Node.GetIntAttr("Interval");
}

TGPtr<TGXMLNode> TBasePauseState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TFlowState::SaveToXML();
    Node->SetIntAttr("Interval", FInterval);
    return Node;
}

// --- Script -----------------------------------------------------------------------------------

TBaseScriptState::TBaseScriptState(TBaseFlowChannel* AChannel, const std::string& AScript)
    : TFlowState(AChannel), FScript(AScript) {}

void TBaseScriptState::Initialize() {
    TFlowState::Initialize();
    // Finished first: whatever the script does, the step is over once it has run, and a failure
    // must not leave the channel waiting on it for ever.
    SetStatus(ssFinished);
    // Without a script processor the step is already finished and simply ends without running
    // anything.
    if (!ScriptProcessor) return;
    const std::string Where = DescribeForErrors();
    // The script may clear the channel or free this state: that waits until the step is over,
    // but nothing of the state is needed after the call anyway.
    const std::string Script = FScript;
    try {
        ScriptProcessor->Eval(Script, Where);
    } catch (const std::exception& E) {
        // The failure is reported with the script's text and the error, and the flow goes on
        // because the status was set to finished before the call.
        ReportScriptError(Where, 0, "Error in script:\n***\n" + Script + "\n***\n" + ReportText(E));
    }
}

void TBaseScriptState::LoadFromXML(const TGXMLNode& Node) {
    TFlowState::LoadFromXML(Node);
    FScript = Node.GetStrAttr("Script");
}

TGPtr<TGXMLNode> TBaseScriptState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TFlowState::SaveToXML();
    Node->SetStrAttr("Script", FScript);
    return Node;
}

// --- Game object ------------------------------------------------------------------------------

TBaseGameObjectState::TBaseGameObjectState(TBaseFlowChannel* AChannel, TGameObject* AGameObject,
                                           bool AMakeVisible, bool AResetAnimation)
    : TFlowState(AChannel), FMakeVisible(AMakeVisible), FResetAnimation(AResetAnimation) {
    // Goes through the setter so the constructor subscribes to the object's destruction like any
    // later assignment.
    SetGameObject(AGameObject);
}

TBaseGameObjectState::~TBaseGameObjectState() = default;

void TBaseGameObjectState::SetGameObject(TGameObject* Value) {
    // Setting the same object again returns early, so it never gets a second subscription.
    if (Value == FGameObject) return;
    // The old object is unsubscribed first, so its later destruction cannot clear the new pointer.
    if (FGameObject) UnSubscribe(static_cast<TGObject*>(FGameObject));
    FGameObject = Value;
    if (FGameObject)
        Subscribe(static_cast<TGObject*>(FGameObject), &TGObject::NotifyDestroy, this,
                  &TBaseGameObjectState::OnGameObjectDestroyed);
}

void TBaseGameObjectState::OnGameObjectDestroyed(TGObject* Sender) {
    // Compared with the current object, so a notification from anything else leaves the pointer
    // alone.
    if (Sender == FGameObject) FGameObject = nullptr;
}

void TBaseGameObjectState::Initialize() {
    TFlowState::Initialize();
    if (FGameObject) {
        // An object that is already visible stays visible and a hidden one is shown only with
        // FMakeVisible; neither case ever hides it.
        if (FGameObject->GetVisible() || FMakeVisible) FGameObject->SetVisible(true);
        if (FResetAnimation) FGameObject->RestartAnimation();
    }
    // Checks at once, so an object that is gone or has no running animation finishes the step in
    // Initialize.
    Update(0);
}

void TBaseGameObjectState::Update(int Elapsed) {
    (void)Elapsed;
    if (!FGameObject) {
        SetStatus(ssFinished);
        return;
    }
    TGSymbol* Symbol = FGameObject->GetSymbol();
    // The symbol is updated by zero milliseconds before its instance is read; an instance that is
    // no animation, such as a still picture, ends the step as a finished animation does.
    Symbol->Update(0);
    auto* Animation = dynamic_cast<TGAnimation*>(Symbol->GetInstance());
    if (!Animation || Animation->IsFinished()) SetStatus(ssFinished);
}

void TBaseGameObjectState::LoadFromXML(const TGXMLNode& Node) {
    TFlowState::LoadFromXML(Node);
    SetGameObject(FlowGameObjectByID(Node.GetStrAttr("OID")));
    // MakeVisible and ResetAnimation are used only by Initialize, so they are read, and saved
    // below, only for a state that has not started yet.
    if (GetStatus() == ssUninitialized) {
        FMakeVisible = Node.GetBoolAttrDef("MakeVisible", false);
        FResetAnimation = Node.GetBoolAttrDef("ResetAnimation", false);
    }
}

TGPtr<TGXMLNode> TBaseGameObjectState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TFlowState::SaveToXML();
    Node->SetStrAttr("OID", FGameObject ? FGameObject->GetID() : std::string());
    if (GetStatus() == ssUninitialized) {
        Node->SetBoolAttr("MakeVisible", FMakeVisible);
        Node->SetBoolAttr("ResetAnimation", FResetAnimation);
    }
    return Node;
}

// --- Location animation -----------------------------------------------------------------------

TBaseLocAnimationState::TBaseLocAnimationState(TBaseFlowChannel* AChannel, const std::string& AAniName)
    : TFlowState(AChannel), FAniName(AAniName) {}

TBaseLocAnimationState::~TBaseLocAnimationState() = default;

// Null means nothing plays under that name, and the step then finishes on its next Update.
void TBaseLocAnimationState::Watch(TGObject* Animation) {
    FAnimation = Animation;
    if (!FAnimation) {
        // Nothing plays under that name: there is no end to wait for.
        FAnimationStopped = true;
        return;
    }
    // The animation's destruction is its end (see PlayFlowAnimation), and that is what the step
    // waits for.
    Subscribe(FAnimation, &TGObject::NotifyDestroy, this, &TBaseLocAnimationState::OnAnimationDestroyed);
}

void TBaseLocAnimationState::OnAnimationDestroyed(TGObject* Sender) {
    if (Sender != FAnimation) return;
    // Unsubscribed at once, as this animation sends nothing more once destroyed.
    UnSubscribe(Sender);
    FAnimation = nullptr;
    FAnimationStopped = true;
}

void TBaseLocAnimationState::Initialize() {
    TFlowState::Initialize();
    // If the location has no animation of that name, Watch marks it stopped and the first Update
    // finishes the step.
    Watch(GetFlowLocation().PlayFlowAnimation(FAniName));
}

void TBaseLocAnimationState::Update(int Elapsed) {
    (void)Elapsed;
    // Set only by LoadFromXML for a running state: the location's animation is looked up on the
    // first update after loading, and a name no longer playing makes Find answer null, which ends
    // the step.
    if (FFindAgain) {
        FFindAgain = false;
        if (!FAnimationStopped) Watch(GetFlowLocation().FindFlowAnimation(FAniName));
    }
    if (FAnimationStopped) SetStatus(ssFinished);
}

void TBaseLocAnimationState::LoadFromXML(const TGXMLNode& Node) {
    TFlowState::LoadFromXML(Node);
    FAniName = Node.GetStrAttr("AniName");
    // A document without "Finished" counts as still playing.
    FAnimationStopped = Node.GetBoolAttrDef("Finished", false);
    // Not looked up yet: the location builds the animations it was playing only when it is
    // activated, after its flow was loaded.
    FFindAgain = GetStatus() == ssCurrent && !FAnimationStopped;
}

TGPtr<TGXMLNode> TBaseLocAnimationState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TFlowState::SaveToXML();
    Node->SetStrAttr("AniName", FAniName);
    // Saving the stopped flag lets a restored state that was already done finish without looking
    // the animation up again.
    Node->SetBoolAttr("Finished", FAnimationStopped);
    return Node;
}

// --- Idle -------------------------------------------------------------------------------------

namespace FlowInput {

// Each stage below stops once the object is freed, and a boolean false from the interaction script
// ends the click before the held item or the behaviour sees it.
void ObjectPressed(TBaseFlowState& State, TGameObject* Object, TGMouseButton Button) {
    if (!Object) return;
    // Taken now: the steps below run scripts, which may free the state (later) or the object.
    TFlowLocation& Location = State.GetFlowLocation();
    const std::string Where = Location.GetFlowLocationName().empty()
                                  ? std::string("OnInteractionScript")
                                  : Location.GetFlowLocationName() + ".OnInteractionScript";
    // Guards the object, so after each handler or script the code can tell whether it still exists
    // before touching it again.
    const TGameObjectGuard Guard(Object);
    if (Object->OnMouseDown) {
        // A copy: the handler may assign another one.
        const auto Handler = Object->OnMouseDown;
        Handler(Object, Button);
        if (!Guard.IsAlive()) return;
    }
    if (Button == mbLeft && ScriptProcessor) {
        const std::string Script = Location.GetInteractionScript();
        if (!Script.empty()) {
            // Makes the pressed object available to the interaction script as Target before the
            // script is evaluated.
            ScriptProcessor->Eval("Target = " + ScriptReferenceTo(Object->GetID()), Where);
            const TGOleVariant Result = ScriptProcessor->Eval(Script, Where);
            if (!Guard.IsAlive()) return;
            // Only a boolean false stops the click; any other result, of any type, lets it go on.
            if (Result.GetType() == varBoolean && !Result.AsBoolean()) return;
        }
    }
    // An item held on the cursor acts on the pressed object before the object's own location
    // behaviour gets the click.
    TGameObject* Held = GetBehaviorServices().GetCursorObject();
    if (!IsEmptyHand(Held) && InventoryBehaviors) {
        GetInventoryBehavior(Held)->Act(Held, Object);
        if (!Guard.IsAlive()) return;
    }
    // An object that does not allow the mouse skips its location behaviour, though its handler and
    // script have already run.
    if (Object->GetAllowMouse() && LocationBehaviors) GetLocationBehavior(Object)->MouseDown(Object, Button);
}

void ObjectReleased(TGameObject* Object, TGMouseButton Button) {
    // A copy of the handler is called, so a handler that assigns a new one does not replace the
    // function being run.
    if (!Object || !Object->OnMouseUp) return;
    const auto Handler = Object->OnMouseUp;
    Handler(Object, Button);
}

void InventoryItemPressed(TGameObject* Item, TGMouseButton Button) {
    if (Item && InventoryBehaviors) GetInventoryBehavior(Item)->MouseDown(Item, Button);
}

void WindowPressed(TGMouseButton Button) {
    // Only the right button does anything here: it empties the cursor and puts the held item back.
    if (Button == mbRight) GetBehaviorServices().ResetCursorAndReturnItem();
}

void KeyPressed(TBaseFlowState& State, int Key) {
    State.GetFlowLocation().FlowKeyDown(Key);
}

} // namespace FlowInput

// The idle state is the step that waits for work: it finishes as soon as anything else is queued
// behind it, so a count of 1 keeps it and 2 ends it.
void TBaseCommonGameState::Update(int Elapsed) {
    (void)Elapsed;
    TBaseFlowChannel* Channel = GetFlowChannel();
    if (Channel && Channel->GetCount() > 1) SetStatus(ssFinished);
}

void TBaseCommonGameState::GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) {
    FlowInput::ObjectPressed(*this, Object, Button);
}

void TBaseCommonGameState::GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) {
    FlowInput::ObjectReleased(Object, Button);
}

void TBaseCommonGameState::GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) {
    FlowInput::InventoryItemPressed(Object, Button);
}

void TBaseCommonGameState::WindowMouseDown(TGMouseButton Button) {
    FlowInput::WindowPressed(Button);
}

void TBaseCommonGameState::WindowKeyDown(int Key) {
    FlowInput::KeyPressed(*this, Key);
}

void TCommonGameState::WindowKeyDown(int Key) {
    TBaseCommonGameState::WindowKeyDown(Key);
    TFlowServices& Services = GetFlowServices();
    // The location has already had the key; the cheat keys below act on top of that, and only in
    // cheat mode.
    if (!Services.IsCheatMode()) return;
    // Virtual-key codes.
    constexpr int KeyX = 0x58, KeyF6 = 0x75, KeyF7 = 0x76, KeyF8 = 0x77;
    switch (Key) {
    case KeyX:
        Services.ResetCursor();
        break;
    case KeyF6:
        Services.PressLampObject();
        break;
    case KeyF7:
        Services.PressInventoryItems();
        break;
    case KeyF8:
        // A count of 98 gets one more hint, making 99; at 99 or above F8 adds nothing.
        if (Services.GetHintCount() <= 98) Services.AddHint();
        break;
    default:
        break;
    }
}

namespace {
// The base classes and the game's classes are registered under their own names, so a saved flow
// can name either.
const bool Registered = [] {
    RegisterFlowStateClass<TBaseCommonGameState>();
    RegisterFlowStateClass<TBaseGameObjectState>();
    RegisterFlowStateClass<TBaseScriptState>();
    RegisterFlowStateClass<TBasePauseState>();
    RegisterFlowStateClass<TCommonGameState>();
    RegisterFlowStateClass<TLocAnimationState>();
    RegisterFlowStateClass<TGameObjectState>();
    RegisterFlowStateClass<TScriptState>();
    RegisterFlowStateClass<TPauseState>();
    return true;
}();
} // namespace
