/*
 * Implements the channel steps: each Add... operation builds one flow state and gives it this
 * channel, keeping no pointer to it here. SaveToXML writes one "FlowState" element per queued
 * state, and LoadFromXML rebuilds them in the same order. The class descriptions publish the
 * Add... operations, Count, FlowControl and Peek to scripts. TFlowChannel adds the speech, dialog
 * and raven steps and ClearFlow.
 */
#include "UFlowChannel.h"

#include "UFlowControl.h"
#include "UFlowGameStates.h"
#include "UFlowServices.h"
#include "UFlowStates.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UGameObject.h"

// --- TBaseFlowChannel -------------------------------------------------------------------------

TBaseFlowChannel::TBaseFlowChannel(TBaseFlowControl* AFlowControl)
    : TStateQueue(nullptr), FFlowControl(AFlowControl) {}

// The static cast relies on every queued item being a flow state.
TBaseFlowState* TBaseFlowChannel::PeekState() const {
    return static_cast<TBaseFlowState*>(Peek());
}

TBaseFlowState* TBaseFlowChannel::GetState(int Index) const {
    return static_cast<TBaseFlowState*>(GetItem(Index));
}

void TBaseFlowChannel::AddGameObject(TGameObject* GameObject, bool MakeVisible, bool ResetAnimation) {
    // A null object is refused before any state is made, so nothing is queued for it.
    if (!GameObject) throw Error("AddGameObject needs a game object");
    new TGameObjectState(this, GameObject, MakeVisible, ResetAnimation);
}

void TBaseFlowChannel::AddScript(const std::string& Script) {
    new TScriptState(this, Script);
}

void TBaseFlowChannel::AddPause(int Interval) {
    new TPauseState(this, Interval);
}

void TBaseFlowChannel::AddLocAnimation(const std::string& AniName) {
    new TLocAnimationState(this, AniName);
}

// Written by index from 0, so the head comes first; LoadFromXML reads the children in order and
// rebuilds the same queue.
void TBaseFlowChannel::SaveToXML(TGXMLNode& Node) const {
    for (int I = 0; I < GetCount(); ++I)
        Node.AddNode(GetState(I)->SaveToXML());
}

void TBaseFlowChannel::LoadFromXML(const TGXMLNode& Node) {
    // Only children named "FlowState" are read; any other child is ignored.
    for (TGXMLNode* Child : Node.GetChilds("FlowState")) {
        // An unknown class ends the loading; a state that cannot be restored (its object is
        // gone) is only left out of the flow.
        const std::string Name = Child->GetStrAttrDef("ClassName", "");
        // Checked outside the try, so this error is not caught below. For children A, unknown B
        // and C, A stays queued, the error comes at B, and C is never read.
        if (!TFlowStateClassRegistry::Instance().Find(Name))
            throw Error(Format("Wrong FlowState class name: %s", Name.c_str()));
        // Only a std::exception thrown while building the state is caught, reported through ODS
        // and skipped.
        try {
            TBaseFlowState::CreateFromXML(this, *Child);
        } catch (const std::exception& E) {
            ODS(Format("A flow state was left out: %s", ReportText(E).c_str()));
        }
    }
}

TG_DEFINE_CLASS_DESC(TBaseFlowChannel, B.Property("Count", &TBaseFlowChannel::GetCount)
                                           .Property("FlowControl", &TBaseFlowChannel::GetFlowControl)
                                           .Method("AddGameObject", &TBaseFlowChannel::AddGameObject)
                                           .Method("AddScript", &TBaseFlowChannel::AddScript)
                                           .Method("AddPause", &TBaseFlowChannel::AddPause)
                                           .Method("AddLocAnimation", &TBaseFlowChannel::AddLocAnimation)
                                           .Method("Peek", &TBaseFlowChannel::PeekState))

// --- TFlowChannel -----------------------------------------------------------------------------

bool TFlowChannel::AddSpeech(const std::string& Position, const std::string& Cue) {
    // The speech services decide first. A refused cue queues nothing and returns false, so a
    // script can tell whether the line will be spoken.
    if (!GetFlowServices().AcceptSpeechCue(Position, Cue)) return false;
    new TSpeechCueState(this, Position, Cue);
    return true;
}

void TFlowChannel::AddDialog(TGameObject* CharObj, const std::string& AvatarURL, const std::string& Text) {
    new TDialogState(this, CharObj, AvatarURL, Text);
}

void TFlowChannel::AddRavenWaiting() {
    new TWaitRavenState(this);
}

void TFlowChannel::ClearFlow() {
    Clear();
}

// Scripts see these methods together with those published for TBaseFlowChannel.
TG_DEFINE_CLASS_DESC(TFlowChannel, B.Method("AddSpeech", &TFlowChannel::AddSpeech)
                                       .Method("AddDialog", &TFlowChannel::AddDialog)
                                       .Method("AddRavenWaiting", &TFlowChannel::AddRavenWaiting)
                                       .Method("ClearFlow", &TFlowChannel::ClearFlow))
