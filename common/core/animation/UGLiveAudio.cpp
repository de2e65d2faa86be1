/*
 * Drives a sound channel's playback from its sequences. Update picks the music or the sound-effect
 * path by IsMusic at the elapsed time. Each path either starts new playback through the audio
 * device AD or pushes the current volume and pan to the playing state. FCurrentSound and
 * FCurrentSoundState are shared by all paths, and SetState moves the destroy subscription along
 * with the state pointer, so OnDestroyState can clear it when the state goes away.
 */
#include "UGLiveAudio.h"

#include "UGAudioDevice.h"

TGLiveAudio::TGLiveAudio(TGObject* AOwner) : TGChannel(AOwner) {
    SetVar(FAudioURL, new TGResourceSeq("AudioURL", this));
    SetVar(FVolume, new TGIntegerEnv("Volume", 100, false, this));
    SetVar(FPan, new TGIntegerEnv("Pan", 0, false, this));
    SetVar(FIsMusic, new TGBoolSeq("IsMusic", false, this));
    SetVar(FIsLooped, new TGBoolSeq("IsLooped", false, this));
    SetVar(FCrossFadeTime, new TGIntegerEnv("CrossFadeTime", 50, false, this));
    SetVar(FUnbindSound, new TGBoolSeq("UnbindSound", false, this));
}

// The state is detached before the fade, so the fading state is no longer tracked or listened to
// by this channel.
void TGLiveAudio::BeforeDestruction() {
    if (TGAudioState* State = FCurrentSoundState) {
        SetState(nullptr);
        // Anything the device frees later is its own business from here on.
        if (!FUnbindSound->GetBoolValue(FElapsedTime)) State->SlideVolumeAndStop(100);
    }
    TGChannel::BeforeDestruction();
}

int TGLiveAudio::GetVolume(std::int32_t Time) const {
    return ClampVolume(FVolume->GetIntValue(Time));
}

int TGLiveAudio::GetPan(std::int32_t Time) const {
    return ClampPan(FPan->GetIntValue(Time));
}

// Only the current state is subscribed, so only its destruction can clear the pointer.
void TGLiveAudio::SetState(TGAudioState* State) {
    if (FCurrentSoundState) UnSubscribe(FCurrentSoundState);
    FCurrentSoundState = State;
    if (State) Subscribe(State, &TGObject::NotifyDestroy, this, &TGLiveAudio::OnDestroyState);
}

void TGLiveAudio::OnDestroyState(TGObject* Sender) {
    if (Sender == FCurrentSoundState) FCurrentSoundState = nullptr;
}

// The device stops its own music through StopMusic; any other state is stopped and freed here,
// after SetState(nullptr), so its destroy notice no longer reaches OnDestroyState.
void TGLiveAudio::Stop() {
    if (TGAudioState* State = FCurrentSoundState) {
        SetState(nullptr);
        if (AD && State == AD->GetCurrentMusicState())
            AD->StopMusic();
        else {
            State->Stop();
            TGObject::Free(State);
        }
    }
    // This is cleared even when nothing played, so the next update treats whatever sound is named
    // as new.
    FCurrentSound = nullptr;
}

void TGLiveAudio::Update() {
    if (HasFlag(mfDisableSounds) || !GetVisible() || !AD) {
        Stop();
        return;
    }
    const std::int32_t T = FElapsedTime;
    if (FIsMusic->GetBoolValue(T))
        UpdateMusic(T);
    else
        UpdateSfx(T);
}

// If the same sound is still playing, volume and pan follow the envelopes, except while the state
// slides that value itself. Otherwise PlayMusicEx replaces the device's music, using the
// cross-fade time, and the device's current music state is adopted.
void TGLiveAudio::UpdateMusic(std::int32_t T) {
    auto* Sound = dynamic_cast<TGAudio*>(FAudioURL->GetResValue(T));
    if (Sound && Sound == FCurrentSound && FCurrentSoundState) {
        const TGSlideTypes Slides = FCurrentSoundState->GetSlideType();
        if (!(Slides & SlideBit(stVolume))) FCurrentSoundState->SetVolume(GetVolume(T));
        if (!(Slides & SlideBit(stPan))) FCurrentSoundState->SetPan(GetPan(T));
        return;
    }
    if (!Sound) {
        Stop();
        return;
    }
    FCurrentSound = Sound;
    AD->PlayMusicEx(Sound, FIsLooped->GetBoolValue(T), FCrossFadeTime->GetIntValue(T), GetVolume(T), 0);
    SetState(AD->GetCurrentMusicState());
    // Pan reaches the adopted state only after playback starts, and only if the device reports a
    // state.
    if (FCurrentSoundState) FCurrentSoundState->SetPan(GetPan(T));
}

void TGLiveAudio::UpdateSfx(std::int32_t T) {
    auto* Sound = dynamic_cast<TGAudio*>(FAudioURL->GetResValue(T));
    if (Sound != FCurrentSound) {
        Stop();
        // Lateness is measured from the term in force, or from 0 before any term. Example: with a
        // term at 1000 ms, the sound starts for T from 1000 to 1249 but not at 1250.
        const int Term = FAudioURL->FindActiveTerm(T);
        const std::int32_t TermTime = Term >= 0 ? FAudioURL->GetTerm(Term).Time : 0;
        // The sum is widened to 64 bits so that a term time near the int32 maximum cannot
        // overflow.
        if (Sound && std::int64_t(T) < std::int64_t(TermTime) + CLateStartLimit) {
            FCurrentSound = Sound;
            TGAudioState* State = AD->PlaySfx(Sound, true);
            SetState(State);
            // Volume and pan are set before Restart(0), so the effect begins at the envelopes'
            // levels.
            State->SetVolume(GetVolume(T));
            State->SetPan(GetPan(T));
            State->Restart(0);
        }
    } else if (FCurrentSoundState) {
        FCurrentSoundState->SetVolume(GetVolume(T));
        FCurrentSoundState->SetPan(GetPan(T));
    }
}
