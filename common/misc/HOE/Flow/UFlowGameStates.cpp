/*
 * Implements the game's flow steps: a speech cue, a dialog with a character, a wait for the hint
 * raven, and a zoomed object. Each state starts in Initialize and ends by setting ssFinished,
 * either from Update polling or from a callback. States that refer to game objects subscribe to
 * NotifyDestroy and clear their pointer when the object goes. Save and load use XML attributes.
 * All four classes are registered at static initialisation so loading can find them by class name.
 */
#include "UFlowGameStates.h"

#include "UFlowChannel.h"
#include "UFlowStates.h"
#include "UGError.h"
#include "UGLangDictionary.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"

#include <algorithm>
#include <climits>

// --- Speech cue -------------------------------------------------------------------------------

TSpeechCueState::TSpeechCueState(TBaseFlowChannel* AChannel, const std::string& APosition,
                                 const std::string& ACue)
    : TFlowState(AChannel), FPosition(APosition), FCue(ACue) {}

TSpeechCueState::~TSpeechCueState() {
    // Dropped without Finalize (a cleared channel): the bubble must not call a freed state.
    if (FBubbleShown) GetFlowServices().DetachSpeechBubble(this);
}

// 2000 ms plus 60 ms per byte, capped at 20000. A 50-byte text gives 5000 ms, and a 300-byte text
// reaches the cap: 2000 + 18000 = 20000.
int TSpeechCueState::SpeechTextTime(const std::string& Text) {
    return int(std::min<std::size_t>(2000 + 60 * Text.size(), 20000));
}

void TSpeechCueState::Say() {
    // Set first, so Update never repeats Say, even after an early finish.
    FSaid = true;
    TFlowServices& Services = GetFlowServices();
    // An unknown position finishes the step with neither text nor voice.
    if (!Services.HasSpeechPosition(FPosition)) {
        SetStatus(ssFinished);
        return;
    }
    const std::string Text = FCue.find('$') != std::string::npos ? LangDictionary().GetString(FCue)
                                                                 : LangDictionary().Translate(FCue);
    FShownTime = 0;
    FBubbleHidden = false;
    FVoiceEnded = false;
    // The "%VOICEONLY" text shows no bubble, so FTextTime is not set and only the voice counts.
    if (Text != "%VOICEONLY") {
        FBubbleShown = Services.ShowSpeechBubble(FPosition, Text, this);
        FTextTime = SpeechTextTime(Text);
    }
    // The voice line is looked up by the cue itself. Its destruction is what tells the step that
    // the voice has ended.
    FVoiceover = Services.PlayVoiceover(FCue);
    if (FVoiceover)
        Subscribe(FVoiceover, &TGObject::NotifyDestroy, this, &TSpeechCueState::OnVoiceoverDestroyed);
    // Neither bubble nor voice leaves nothing to wait for, so the step finishes at once.
    if (!FBubbleShown && !FVoiceover) SetStatus(ssFinished);
}

void TSpeechCueState::CheckEnd() {
    if (GetStatus() != ssCurrent) return;
    // With FTextTime 5000 and FShownTime 3000 the text is not yet read. Without a bubble, it
    // always counts as read.
    const bool TextRead = !FBubbleShown || FShownTime >= FTextTime;
    // A voice line that ends (or is silent) does not cut its text short, and a text without a
    // voice line ends once it has been read: the step never waits for a voice that never comes.
    if (FBubbleHidden || (FVoiceEnded && TextRead) || (!FVoiceover && TextRead)) SetStatus(ssFinished);
}

void TSpeechCueState::Initialize() {
    TFlowState::Initialize();
    // Update also calls Say when Initialize has not.
    Say();
}

void TSpeechCueState::Update(int Elapsed) {
    if (!FSaid) Say();
    if (FBubbleShown)
        FShownTime = int(std::min<long long>(INT_MAX, (long long)FShownTime + std::max(Elapsed, 0)));
    CheckEnd();
}

void TSpeechCueState::SpeechBubbleHidden() {
    FBubbleShown = false;
    // A hidden bubble ends the step whatever the voice is doing.
    FBubbleHidden = true;
    if (GetStatus() == ssCurrent) SetStatus(ssFinished);
}

void TSpeechCueState::OnVoiceoverDestroyed(TGObject* Sender) {
    // Notifications from any other object are ignored.
    if (Sender != FVoiceover) return;
    FVoiceover = nullptr;
    FVoiceEnded = true;
    CheckEnd();
}

void TSpeechCueState::Finalize() {
    TFlowServices& Services = GetFlowServices();
    // Releases the cue that TFlowChannel::AddSpeech had accepted.
    Services.RemoveSpeechCue(FPosition, FCue);
    if (FBubbleShown) {
        FBubbleShown = false;
        Services.DetachSpeechBubble(this);
    }
    if (TGObject* Voiceover = FVoiceover) {
        FVoiceover = nullptr;
        // Unsubscribed before the fade, so the voice's later destruction does not reach this
        // state.
        UnSubscribe(Voiceover);
        Services.FadeOutVoiceover(Voiceover, 200);
    }
}

void TSpeechCueState::LoadFromXML(const TGXMLNode& Node) {
    TFlowState::LoadFromXML(Node);
    // Only position and cue are saved, so a loaded cue starts over through Say.
    FPosition = Node.GetStrAttr("Position");
    FCue = Node.GetStrAttr("Cue");
}

TGPtr<TGXMLNode> TSpeechCueState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TFlowState::SaveToXML();
    Node->SetStrAttr("Position", FPosition);
    Node->SetStrAttr("Cue", FCue);
    return Node;
}

void TSpeechCueState::GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) {
    FlowInput::ObjectPressed(*this, Object, Button);
}

void TSpeechCueState::GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) {
    FlowInput::ObjectReleased(Object, Button);
}

void TSpeechCueState::GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) {
    FlowInput::InventoryItemPressed(Object, Button);
}

void TSpeechCueState::WindowMouseDown(TGMouseButton Button) {
    FlowInput::WindowPressed(Button);
}

void TSpeechCueState::WindowKeyDown(int Key) {
    FlowInput::KeyPressed(*this, Key);
}

// --- Dialog -----------------------------------------------------------------------------------

TDialogState::TDialogState(TBaseFlowChannel* AChannel, TGameObject* ACharObj, const std::string& AAvatarURL,
                           const std::string& AText)
    : TFlowState(AChannel), FAvatarURL(AAvatarURL), FText(AText),
      FSelf(std::make_shared<TDialogState*>(this)) {
    // Goes through the setter, so the destroy subscription is made.
    SetCharObj(ACharObj);
}

// A callback whose weak pointer still locks now finds null and leaves the freed state alone.
TDialogState::~TDialogState() {
    *FSelf = nullptr;
}

void TDialogState::SetCharObj(TGameObject* Value) {
    // The same value changes nothing, so no second subscription is made.
    if (Value == FCharObj) return;
    if (FCharObj) UnSubscribe(static_cast<TGObject*>(FCharObj));
    FCharObj = Value;
    if (FCharObj)
        Subscribe(static_cast<TGObject*>(FCharObj), &TGObject::NotifyDestroy, this,
                  &TDialogState::OnCharObjDestroyed);
}

void TDialogState::OnCharObjDestroyed(TGObject* Sender) {
    if (Sender == FCharObj) FCharObj = nullptr;
}

void TDialogState::Initialize() {
    TFlowState::Initialize();
    TGameObject* CharObj = FCharObj;
    // The character takes the mouse while its dialog is open; afterwards it gets back what it had.
    std::shared_ptr<TGameObjectGuard> Guard;
    bool PreviousAllowMouse = false;
    if (CharObj) {
        // The guard lets the callback check whether the character still lives before restoring its
        // mouse setting.
        Guard.reset(new TGameObjectGuard(CharObj), TGObjectDeleter());
        PreviousAllowMouse = CharObj->GetAllowMouse();
        CharObj->SetAllowMouse(true);
    }
    // The dialog callback may outlive this state. The weak pointer fails once FSelf is gone, and
    // the stored pointer is null once the destructor has run.
    const std::weak_ptr<TDialogState*> Self = FSelf;
    const bool Shown =
        GetFlowServices().ShowDialog(CharObj, FAvatarURL, FText, [Self, Guard, PreviousAllowMouse]() {
            if (Guard && Guard->IsAlive()) Guard->Get()->SetAllowMouse(PreviousAllowMouse);
            if (const auto Alive = Self.lock())
                if (TDialogState* State = *Alive) State->SetStatus(ssFinished);
        });
    // Called whether or not the dialog was shown.
    GetFlowLocation().StopCharactersBlinking();
    // A dialog that is not shown restores the mouse setting and finishes the step at once.
    if (!Shown) {
        if (Guard && Guard->IsAlive()) Guard->Get()->SetAllowMouse(PreviousAllowMouse);
        SetStatus(ssFinished);
    }
}

void TDialogState::LoadFromXML(const TGXMLNode& Node) {
    TFlowState::LoadFromXML(Node);
    const std::string ID = Node.GetStrAttrDef("CharObjID", "");
    // An empty ID means no character.
    SetCharObj(ID.empty() ? nullptr : FlowGameObjectByID(ID));
    FAvatarURL = Node.GetStrAttrDef("AvatarURL", "");
    FText = Node.GetStrAttrDef("Text", "");
    // Saved while it was showing: the player has seen it; it is not shown again.
    if (GetStatus() == ssCurrent) SetStatus(ssFinished);
}

TGPtr<TGXMLNode> TDialogState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TFlowState::SaveToXML();
    Node->SetStrAttr("CharObjID", FCharObj ? FCharObj->GetID() : std::string());
    Node->SetStrAttr("AvatarURL", FAvatarURL);
    Node->SetStrAttr("Text", FText);
    return Node;
}

// --- Raven ------------------------------------------------------------------------------------

void TWaitRavenState::Initialize() {
    TFlowState::Initialize();
    // Update(0) finishes at once when the raven is already idle.
    Update(0);
}

void TWaitRavenState::Update(int Elapsed) {
    (void)Elapsed;
    // Polled every frame until the raven is idle.
    if (GetFlowServices().IsRavenIdle()) SetStatus(ssFinished);
}

// --- Zoomed object ----------------------------------------------------------------------------

TZoomedObjectState::TZoomedObjectState(TBaseFlowChannel* AChannel, TGameObject* AGameObject)
    : TFlowState(AChannel) {
    SetGameObject(AGameObject);
}

TZoomedObjectState::~TZoomedObjectState() = default;

void TZoomedObjectState::SetGameObject(TGameObject* Value) {
    if (Value == FGameObject) return;
    if (FGameObject) UnSubscribe(static_cast<TGObject*>(FGameObject));
    FGameObject = Value;
    if (FGameObject)
        Subscribe(static_cast<TGObject*>(FGameObject), &TGObject::NotifyDestroy, this,
                  &TZoomedObjectState::OnGameObjectDestroyed);
}

void TZoomedObjectState::OnGameObjectDestroyed(TGObject* Sender) {
    if (Sender == FGameObject) FGameObject = nullptr;
}

void TZoomedObjectState::Initialize() {
    TFlowState::Initialize();
    // Finishes at once when the object is already gone or being taken.
    Update(0);
}

void TZoomedObjectState::Update(int Elapsed) {
    (void)Elapsed;
    // The step ends when the object is gone or its taking count is above 0.
    if (!FGameObject || FGameObject->GetTakingCount() > 0) SetStatus(ssFinished);
}

void TZoomedObjectState::LoadFromXML(const TGXMLNode& Node) {
    TFlowState::LoadFromXML(Node);
    SetGameObject(FlowGameObjectByID(Node.GetStrAttr("GameObjID")));
}

TGPtr<TGXMLNode> TZoomedObjectState::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TFlowState::SaveToXML();
    Node->SetStrAttr("GameObjID", FGameObject ? FGameObject->GetID() : std::string());
    return Node;
}

void TZoomedObjectState::GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) {
    FlowInput::ObjectPressed(*this, Object, Button);
}

void TZoomedObjectState::GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) {
    FlowInput::ObjectReleased(Object, Button);
}

void TZoomedObjectState::GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) {
    FlowInput::InventoryItemPressed(Object, Button);
}

void TZoomedObjectState::WindowMouseDown(TGMouseButton Button) {
    // While zoomed, a left click anywhere in the window counts as pressing the zoomed object.
    if (Button == mbLeft && FGameObject)
        FlowInput::ObjectPressed(*this, FGameObject, mbLeft);
    else
        FlowInput::WindowPressed(Button);
}

void TZoomedObjectState::WindowKeyDown(int Key) {
    FlowInput::KeyPressed(*this, Key);
}

namespace {
// Runs during static initialisation, so these class names can be found when flows are loaded.
const bool Registered = [] {
    RegisterFlowStateClass<TSpeechCueState>();
    RegisterFlowStateClass<TZoomedObjectState>();
    RegisterFlowStateClass<TWaitRavenState>();
    RegisterFlowStateClass<TDialogState>();
    return true;
}();
} // namespace
