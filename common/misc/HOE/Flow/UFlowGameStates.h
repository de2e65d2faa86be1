#pragma once
// The game's flow states: a speech line, a character's dialog, waiting for the hint raven and an
// object shown zoomed until it is taken. Their subjects (the speech bubble and voice-overs, the
// dialog window, the raven) are reached through TFlowServices (UFlowServices.h).

#include "UFlowServices.h"
#include "UFlowState.h"

#include <memory>
#include <string>

class TGameObject;

// Says a cue once: shows its text in the speech bubble at its position and plays its voice-over.
// It ends when the bubble hides; when the voice-over ends (but never before the text has been
// readable for SpeechTextTime); with a bubble and no voice-over, once the text has been shown for
// SpeechTextTime; and at once when there is neither (an unknown position, or a "%VOICEONLY" cue
// without voice). It takes the player's clicks as the idle state does.
class TSpeechCueState : public TFlowState, public TSpeechBubbleListener {
    TG_CLASS(TSpeechCueState, TFlowState)
    explicit TSpeechCueState(TBaseFlowChannel* AChannel, const std::string& APosition = {},
                             const std::string& ACue = {});
    ~TSpeechCueState() override;

    const std::string& GetPosition() const { return FPosition; }
    const std::string& GetCue() const { return FCue; }
    bool GetSaid() const { return FSaid; }

    void Initialize() override;
    void Update(int Elapsed) override;
    // Takes the cue out of the speech queue, lets go of the bubble and fades a voice-over that
    // still plays out over 200 milliseconds.
    void Finalize() override;
    void SpeechBubbleHidden() override;
    // "Position", "Cue". A restored running state speaks again.
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

    void GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) override;
    void GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) override;
    void GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) override;
    void WindowMouseDown(TGMouseButton Button) override;
    void WindowKeyDown(int Key) override;

    // How long a text stays readable, in milliseconds: 2 seconds and 60 milliseconds a character,
    // 20 seconds at most.
    static int SpeechTextTime(const std::string& Text);

private:
    void Say();
    void OnVoiceoverDestroyed(TGObject* Sender);
    void CheckEnd();

    bool FSaid = false;
    std::string FPosition;
    std::string FCue;
    TGObject* FVoiceover = nullptr;
    bool FBubbleShown = false; // shown and not yet hidden
    bool FBubbleHidden = false;
    bool FVoiceEnded = false;
    int FShownTime = 0; // milliseconds the text has been shown
    int FTextTime = 0;  // SpeechTextTime of the text
};

// Shows a character's dialog and waits until the player closes it; the character takes the mouse
// while the dialog is open. A dialog saved while showing is restored finished, not shown again.
class TDialogState : public TFlowState {
    TG_CLASS(TDialogState, TFlowState)
    explicit TDialogState(TBaseFlowChannel* AChannel, TGameObject* ACharObj = nullptr,
                          const std::string& AAvatarURL = {}, const std::string& AText = {});
    ~TDialogState() override;

    TGameObject* GetCharObj() const { return FCharObj; }
    void Initialize() override;
    // "CharObjID" (a game object of GameObjectCollector, or empty), "AvatarURL", "Text".
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

private:
    void SetCharObj(TGameObject* Value);
    void OnCharObjDestroyed(TGObject* Sender);

    TGameObject* FCharObj = nullptr;
    std::string FAvatarURL;
    std::string FText;
    // Shared with the dialog's closing call, which finishes the state only while it lives.
    std::shared_ptr<TDialogState*> FSelf;
};

// Waits until the hint raven is free (or away without the lamp).
class TWaitRavenState : public TFlowState {
    TG_CLASS(TWaitRavenState, TFlowState)
    using TFlowState::TFlowState;
    void Initialize() override;
    void Update(int Elapsed) override;
};

// Shows a game object zoomed in until the player has taken it; a left click anywhere on the
// window presses the object. An object freed meanwhile ends the step.
class TZoomedObjectState : public TFlowState {
    TG_CLASS(TZoomedObjectState, TFlowState)
    explicit TZoomedObjectState(TBaseFlowChannel* AChannel, TGameObject* AGameObject = nullptr);
    ~TZoomedObjectState() override;

    TGameObject* GetGameObject() const { return FGameObject; }
    void Initialize() override;
    void Update(int Elapsed) override;
    // "GameObjID".
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

    void GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) override;
    void GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) override;
    void GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) override;
    void WindowMouseDown(TGMouseButton Button) override;
    void WindowKeyDown(int Key) override;

private:
    void SetGameObject(TGameObject* Value);
    void OnGameObjectDestroyed(TGObject* Sender);

    TGameObject* FGameObject = nullptr;
};
