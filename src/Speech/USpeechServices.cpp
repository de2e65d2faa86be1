#include "USpeechServices.h"

#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "USpeechPositions.h"
#include "USpeechQueue.h"
#include "UVoiceoversManager.h"

bool TSpeechFlowServices::AcceptSpeechCue(const std::string& Position, const std::string& Cue) {
    return FQueue && FQueue->AddCue(Position, Cue);
}

void TSpeechFlowServices::RemoveSpeechCue(const std::string& Position, const std::string& Cue) {
    if (FQueue) FQueue->RemoveCue(Position, Cue);
}

bool TSpeechFlowServices::HasSpeechPosition(const std::string& Position) {
    return FPositions && FPositions->IndexOf(Position) >= 0;
}

bool TSpeechFlowServices::ShowSpeechBubble(const std::string&, const std::string&, TSpeechBubbleListener*) {
    return false;
}

void TSpeechFlowServices::DetachSpeechBubble(TSpeechBubbleListener*) {}

TGObject* TSpeechFlowServices::PlayVoiceover(const std::string& Cue) {
    std::string URL;
    if (!FVoiceovers || !FVoiceovers->FindBySpeechText(Cue, URL)) return nullptr;
    return FVoiceovers->PlayEx(URL);
}

void TSpeechFlowServices::FadeOutVoiceover(TGObject* Sound, int Milliseconds) {
    // Only compared until it is known to be alive: the device may have freed it this frame.
    if (!Sound || !AD || AD->GetAudioStates()->IndexOf(Sound) < 0) return;
    static_cast<TGAudioState*>(Sound)->SlideVolumeAndStop(Milliseconds);
}
