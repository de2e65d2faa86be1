#pragma once
// Flow channels: the named state queues of a flow control (UFlowControl.h). Scripts and location
// code queue steps on a channel with the Add... operations; the steps then run one after another,
// frame by frame, while other channels run beside them.

#include "UGClassDesc.h"
#include "UState.h"

#include <string>

class TBaseFlowControl;
class TBaseFlowState;
class TGameObject;
class TGXMLNode;

class TBaseFlowChannel : public TStateQueue {
    TG_CLASS(TBaseFlowChannel, TStateQueue)
    TG_CLASS_DESC()
    // A channel has no engine owner: its flow control frees it.
    explicit TBaseFlowChannel(TBaseFlowControl* AFlowControl);

    TBaseFlowControl* GetFlowControl() const { return FFlowControl; }
    // The head state; the generic error on an empty channel.
    TBaseFlowState* PeekState() const;
    TBaseFlowState* GetState(int Index) const;

    // Queue a step: show GameObject (when it is visible already or MakeVisible is set), restart
    // its animation when ResetAnimation is set, and wait for its animation to end.
    void AddGameObject(TGameObject* GameObject, bool MakeVisible, bool ResetAnimation);
    // Run a script once.
    void AddScript(const std::string& Script);
    // Wait Interval milliseconds.
    void AddPause(int Interval);
    // Play the owning location's animation of that name and wait until it ends.
    void AddLocAnimation(const std::string& AniName);

    // Appends a "FlowState" element per queued state, head first.
    void SaveToXML(TGXMLNode& Node) const;
    // Builds a state for every child "FlowState", in order, and queues it (see
    // TBaseFlowState::CreateFromXML). An unknown class name raises and ends the loading there; a
    // state that fails to load is dropped (told to the debug output) and loading goes on.
    void LoadFromXML(const TGXMLNode& Node);

private:
    TBaseFlowControl* FFlowControl;
};

// Adds the game's speech, dialog and raven steps.
class TFlowChannel : public TBaseFlowChannel {
    TG_CLASS(TFlowChannel, TBaseFlowChannel)
    TG_CLASS_DESC()
    using TBaseFlowChannel::TBaseFlowChannel;

    // Queues a speech step only when the speech queue accepts the cue (Position, Cue); answers
    // whether it did.
    bool AddSpeech(const std::string& Position, const std::string& Cue);
    // Show the dialog of CharObj (a character) with the avatar picture and Text, and wait until
    // the player closes it.
    void AddDialog(TGameObject* CharObj, const std::string& AvatarURL, const std::string& Text);
    // Wait until the hint raven is free.
    void AddRavenWaiting();
    // Drops every queued state without finalising any. A state running now (the script that
    // calls this) is freed only when its step is over.
    void ClearFlow();
};
