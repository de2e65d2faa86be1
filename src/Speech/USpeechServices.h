#pragma once
// The speech part of what the flow's steps ask of the game (TFlowServices), over the speech queue
// and speech positions of the location being played and the game screen's voice-over manager.
// The game screen installs it (SetFlowServices) while a profile is played and points it at the
// active location's queue and positions whenever the location changes; each part may be absent
// (null), and is then refused as the null services refuse it. Everything that is not speech
// (dialogs, the raven, cheats) answers as the null services do. Main thread only.
//
// The speech bubble is the game screen's (SetSpeechBubble); without one ShowSpeechBubble answers
// false, so a line is carried by its voice alone, and a line without a voice ends at once. The
// bubble shows one line at a time: a line shown over another hides the other's bubble first
// (its listener is told), so that every listener hears of its bubble's end exactly once.

#include "UFlowServices.h"

#include <string>
#include <utility>

class TSpeechBubbleDialog;
class TSpeechPositionRegistry;
class TSpeechQueue;
class TVoiceoversManager;

class TSpeechFlowServices : public TFlowServices {
public:
    // None of them is owned; each may be null.
    explicit TSpeechFlowServices(TVoiceoversManager* Voiceovers = nullptr, TSpeechQueue* Queue = nullptr,
                                 TSpeechPositionRegistry* Positions = nullptr)
        : FVoiceovers(Voiceovers), FQueue(Queue), FPositions(Positions) {}
    // Leaves the bubble's OnHide, which it took over.
    ~TSpeechFlowServices() override;
    TSpeechFlowServices(const TSpeechFlowServices&) = delete;
    TSpeechFlowServices& operator=(const TSpeechFlowServices&) = delete;

    TVoiceoversManager* GetVoiceovers() const { return FVoiceovers; }
    void SetVoiceovers(TVoiceoversManager* Value) { FVoiceovers = Value; }
    TSpeechQueue* GetSpeechQueue() const { return FQueue; }
    void SetSpeechQueue(TSpeechQueue* Value) { FQueue = Value; }
    TSpeechPositionRegistry* GetSpeechPositions() const { return FPositions; }
    void SetSpeechPositions(TSpeechPositionRegistry* Value) { FPositions = Value; }
    // The bubble window (not owned; null: none). The services take over its OnHide; it must stay
    // until it is replaced here or the services go. The listener of a bubble that is replaced
    // is told nothing more.
    TSpeechBubbleDialog* GetSpeechBubble() const { return FBubble; }
    void SetSpeechBubble(TSpeechBubbleDialog* Value);

    bool AcceptSpeechCue(const std::string& Position, const std::string& Cue) override;
    void RemoveSpeechCue(const std::string& Position, const std::string& Cue) override;
    bool HasSpeechPosition(const std::string& Position) override;
    // Shows Text in the bubble at the position's root point, with its orientation, avatar name
    // and picture, on top of its parent's children. False without a bubble or an unknown position.
    bool ShowSpeechBubble(const std::string& Position, const std::string& Text,
                          TSpeechBubbleListener* Listener) override;
    void DetachSpeechBubble(TSpeechBubbleListener* Listener) override;
    // Interrupts whatever voice line plays and plays the cue's recording (the audio state).
    TGObject* PlayVoiceover(const std::string& Cue) override;
    // Does nothing for a sound that the audio device has freed already.
    void FadeOutVoiceover(TGObject* Sound, int Milliseconds) override;

    bool ShowDialog(TGameObject* CharObj, const std::string& AvatarURL, const std::string& Text,
                    std::function<void()> OnClosed) override {
        return FNull.ShowDialog(CharObj, AvatarURL, Text, std::move(OnClosed));
    }
    bool IsRavenIdle() override { return FNull.IsRavenIdle(); }
    bool IsCheatMode() override { return FNull.IsCheatMode(); }
    void ResetCursor() override { FNull.ResetCursor(); }
    void PressLampObject() override { FNull.PressLampObject(); }
    void PressInventoryItems() override { FNull.PressInventoryItems(); }
    int GetHintCount() override { return FNull.GetHintCount(); }
    void AddHint() override { FNull.AddHint(); }

private:
    TVoiceoversManager* FVoiceovers;
    TSpeechQueue* FQueue;
    TSpeechPositionRegistry* FPositions;
    TSpeechBubbleDialog* FBubble = nullptr;
    // Told when the bubble hides; null when nobody waits for it.
    TSpeechBubbleListener* FListener = nullptr;
    TNullFlowServices FNull;
};
