/*
 * Forwards queue and position requests to whichever parts are set, and routes the bubble's OnHide
 * to the one listener waiting. SetSpeechBubble installs the handler, ShowSpeechBubble fills the
 * bubble from the position's entry and records its listener last, and DetachSpeechBubble or a
 * bubble replacement drops the listener without telling it.
 */
#include "USpeechServices.h"

#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "USpeechBubbleDialog.h"
#include "USpeechPositions.h"
#include "USpeechQueue.h"
#include "UVoiceoversManager.h"

#include <utility>

bool TSpeechFlowServices::AcceptSpeechCue(const std::string& Position, const std::string& Cue) {
    // A missing queue refuses the cue just as a duplicate does.
    return FQueue && FQueue->AddCue(Position, Cue);
}

void TSpeechFlowServices::RemoveSpeechCue(const std::string& Position, const std::string& Cue) {
    if (FQueue) FQueue->RemoveCue(Position, Cue);
}

bool TSpeechFlowServices::HasSpeechPosition(const std::string& Position) {
    return FPositions && FPositions->IndexOf(Position) >= 0;
}

TSpeechFlowServices::~TSpeechFlowServices() {
    SetSpeechBubble(nullptr);
}

void TSpeechFlowServices::SetSpeechBubble(TSpeechBubbleDialog* Value) {
    // Setting the same bubble again returns early, so the waiting listener is kept.
    if (Value == FBubble) return;
    // The old handler captures this, so it is cleared and the old bubble no longer calls into
    // these services.
    if (FBubble) FBubble->OnHide = nullptr;
    FBubble = Value;
    FListener = nullptr;
    if (!FBubble) return;
    FBubble->OnHide = [this](TGWidget*) {
        // Cleared first: the listener may show the next line from its notification.
        if (TSpeechBubbleListener* Listener = std::exchange(FListener, nullptr))
            Listener->SpeechBubbleHidden();
    };
}

bool TSpeechFlowServices::ShowSpeechBubble(const std::string& Position, const std::string& Text,
                                           TSpeechBubbleListener* Listener) {
    // The early returns leave the line on show and its listener untouched.
    if (!FBubble || !FPositions) return false;
    const int Index = FPositions->IndexOf(Position);
    if (Index < 0) return false;
    // The line shown before ends with its bubble, and its listener hears of it.
    if (FListener && FBubble->GetVisible()) FBubble->Hide(TGHideOptions(0));
    FListener = nullptr;
    const TSpeechPositionDesc Desc = FPositions->GetItem(Index);
    FBubble->SetRootPosition(Desc.RootPosition);
    FBubble->SetOrientation(Desc.Orientation);
    FBubble->SetAvatarName(Desc.AvatarName);
    FBubble->SetAvatarURL(Desc.AvatarURL);
    FBubble->SetText(Text);
    FBubble->Show();
    // The bubble becomes its parent's last child: at index 2 of 5 it moves to index 4, on top of
    // the others.
    if (TGWidget* Parent = FBubble->GetParent()) {
        const int At = Parent->IndexOf(FBubble);
        if (At >= 0 && At != Parent->GetCount() - 1) Parent->Move(At, Parent->GetCount() - 1);
    }
    // Set only after Show, so nothing raised while the bubble is being filled reaches the new
    // listener.
    FListener = Listener;
    return true;
}

void TSpeechFlowServices::DetachSpeechBubble(TSpeechBubbleListener* Listener) {
    // Only the current listener is dropped, so a step that is already over cannot detach a newer
    // line's listener.
    if (Listener && Listener == FListener) FListener = nullptr;
}

TGObject* TSpeechFlowServices::PlayVoiceover(const std::string& Cue) {
    std::string URL;
    // A missing manager or a line without a recording gives null, and no sound plays.
    if (!FVoiceovers || !FVoiceovers->FindBySpeechText(Cue, URL)) return nullptr;
    return FVoiceovers->PlayEx(URL);
}

void TSpeechFlowServices::FadeOutVoiceover(TGObject* Sound, int Milliseconds) {
    // Only compared until it is known to be alive: the device may have freed it this frame.
    if (!Sound || !AD || AD->GetAudioStates()->IndexOf(Sound) < 0) return;
    static_cast<TGAudioState*>(Sound)->SlideVolumeAndStop(Milliseconds);
}
