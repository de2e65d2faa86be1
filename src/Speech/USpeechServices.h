#pragma once
// The speech part of what the flow's steps ask of the game (TFlowServices), over the speech queue
// and speech positions of the location being played and the game screen's voice-over manager.
// The game screen installs it (SetFlowServices) while a profile is played and points it at the
// active location's queue and positions whenever the location changes; each part may be absent
// (null), and is then refused as the null services refuse it. Everything that is not speech
// (dialogs, the raven, cheats) answers as the null services do. Main thread only.
//
// There is no speech bubble window yet: ShowSpeechBubble answers false, so a line is carried by
// its voice alone, and a line without a voice ends at once.

#include "UFlowServices.h"

#include <string>
#include <utility>

class TSpeechPositionRegistry;
class TSpeechQueue;
class TVoiceoversManager;

class TSpeechFlowServices : public TFlowServices {
public:
    // None of them is owned; each may be null.
    explicit TSpeechFlowServices(TVoiceoversManager* Voiceovers = nullptr, TSpeechQueue* Queue = nullptr,
                                 TSpeechPositionRegistry* Positions = nullptr)
        : FVoiceovers(Voiceovers), FQueue(Queue), FPositions(Positions) {}

    TVoiceoversManager* GetVoiceovers() const { return FVoiceovers; }
    void SetVoiceovers(TVoiceoversManager* Value) { FVoiceovers = Value; }
    TSpeechQueue* GetSpeechQueue() const { return FQueue; }
    void SetSpeechQueue(TSpeechQueue* Value) { FQueue = Value; }
    TSpeechPositionRegistry* GetSpeechPositions() const { return FPositions; }
    void SetSpeechPositions(TSpeechPositionRegistry* Value) { FPositions = Value; }

    bool AcceptSpeechCue(const std::string& Position, const std::string& Cue) override;
    void RemoveSpeechCue(const std::string& Position, const std::string& Cue) override;
    bool HasSpeechPosition(const std::string& Position) override;
    // False: no bubble can be shown until the bubble window exists.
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
    TNullFlowServices FNull;
};
