/*
 * Implements the audio device. BassError turns the mixer's last error into an exception, and
 * LookupAudio resolves URLs through the application's resource library. Music is tracked by two
 * pointers, the piece and its playback state, and each is cleared by a NotifyDestroy handler.
 * PlayMusicEx, StopMusic and those handlers must therefore keep the two in step. The effective
 * sound and music levels are the stored volumes scaled by the master volume and pushed into the
 * two controllers.
 */
#include "UGAudioDevice.h"

#include "UGApp.h"
#include "UGResourceLibrary.h"
#include "UGUtils.h"

TGAudioDevice* AD = nullptr;

// The code is read first and its name is looked up from it, so the number and the name in the
// message agree.
Exception BassError(TGSourceLocation Where) {
    const int Code = TGMixer::GetLastError();
    return Error(Format("Bass error #%d: %s", Code, MixerErrorName(Code)), Where);
}

// --- TGVolumeController ---------------------------------------------------------------------

TGVolumeController::TGVolumeController(TGObject* AOwner, TGVolume InitialValue)
    : TGObject(AOwner), FVolumeValue(ClampVolume(InitialValue)) {}

void TGVolumeController::SetVolumeValue(TGVolume Value) {
    Value = ClampVolume(Value);
    // An unchanged value returns before NotifyVolumeChanged, so subscribed playbacks make no mixer
    // calls for it.
    if (Value == FVolumeValue) return;
    FVolumeValue = Value;
    NotifyVolumeChanged();
}

// --- TGAudioStateCollection -----------------------------------------------------------------

TGAudioStateCollection::TGAudioStateCollection(TGAudioDevice* Device)
    : TGCollection(Device), FDevice(Device) {}

// --- TGAudioDevice --------------------------------------------------------------------------

namespace {

// %.*s with the size prints exactly the view, which need not end in a null character.
TGAudio* LookupAudio(std::string_view URL) {
    if (!App || !App->GetResourceLibrary())
        throw Error(Format("Resource \"%.*s\" not found", int(URL.size()), URL.data()));
    return App->GetResourceLibrary()->Get<TGAudio>(URL);
}

} // namespace

TGAudioDevice::TGAudioDevice(TGObject* AOwner, std::unique_ptr<TGMixer> Mixer) : TGObject(AOwner) {
    // Both checks come before AD is assigned, so a refused device leaves any existing AD in place.
    if (AD) throw Error();
    if (!Mixer) throw BassError();
    FMixer = std::move(Mixer);
    AD = this;
    FAudioStates = new TGAudioStateCollection(this);
    // A system level muted almost to nothing would make the game seem broken.
    const int Level = FMixer->GetVolume();
    // A negative level is left alone; a level of 4 is raised to 10, while 10 or more stays as it
    // is.
    if (Level >= 0 && Level < 10) FMixer->SetVolume(10);
    // Starts at 100 and 65, the same as FSoundVol and FMusicVol under a master volume of 100.
    FSoundVolume = new TGVolumeController(this, 100);
    FMusicVolume = new TGVolumeController(this, 65);
}

TGAudioDevice::~TGAudioDevice() {
    // The playbacks call into the mixer as they go, so they go first.
    TGObject::Free(FAudioStates);
    FAudioStates = nullptr;
    // This pointed into the freed collection, so it is cleared without being touched.
    FMusicState = nullptr;
    // Drops the NotifyDestroy subscription on the current piece.
    SetMusic(nullptr);
    TGObject::Free(FSoundVolume);
    TGObject::Free(FMusicVolume);
    FSoundVolume = FMusicVolume = nullptr;
    FMixer.reset();
    // AD is cleared only while it still names this device.
    if (AD == this) AD = nullptr;
}

TGAudioState* TGAudioDevice::PlaySfx(TGAudio* Sfx, bool Suspended) {
    if (!Sfx) throw Error("No sound to play");
    // Each call makes a new state from the resource; a suspended one waits for the caller's
    // Restart.
    TGAudioState* State = Sfx->GetState(FSoundVolume);
    if (!Suspended) State->Restart(0);
    return State;
}

TGAudioState* TGAudioDevice::PlaySfx(std::string_view URL, bool Suspended) {
    return PlaySfx(LookupAudio(URL), Suspended);
}

bool TGAudioDevice::PlayMusic(TGAudio* Music, bool PlayLooped) {
    return PlayMusicEx(Music, PlayLooped, -1, 100, 0);
}

bool TGAudioDevice::PlayMusic(std::string_view URL, bool PlayLooped) {
    return PlayMusicEx(LookupAudio(URL), PlayLooped, -1, 100, 0);
}

bool TGAudioDevice::PlayMusicEx(std::string_view URL, bool PlayLooped, int FadeTime, TGVolume Volume,
                                float Pos) {
    return PlayMusicEx(LookupAudio(URL), PlayLooped, FadeTime, Volume, Pos);
}

bool TGAudioDevice::PlayMusicEx(TGAudio* Music, bool PlayLooped, int FadeTime, TGVolume Volume, float Pos) {
    if (!Music) throw Error("No music to play");
    // With the cross-fade time at 3000, FadeTime -1 gives a Time of 3000, and FadeTime 0 gives 0,
    // an instant switch.
    const int Time = FadeTime < 0 ? FCrossfadeTime : FadeTime;
    Volume = ClampVolume(Volume);
    // The current piece goes on (a piece whose state someone freed starts anew below).
    if (Music == FMusic && FMusicState) {
        if (FMusicState->GetIsStopped()) FMusicState->Restart(0);
        FMusicState->SlideVolume(Volume, Time);
        // False means no new playback was started.
        return false;
    }
    SetMusic(Music);
    bool Crossfade = false;
    // Any state found here belongs to another piece, or to the same piece after its state was
    // freed, because a live state of the same piece returned above.
    if (TGAudioState* Old = FMusicState) {
        // Cleared before Free, so the NotifyDestroy handler finds nothing left to clear.
        FMusicState = nullptr;
        // Freed at once: the old piece fades out in the mixer on its own.
        Old->SlideVolumeAndStop(Time);
        TGObject::Free(Old);
        Crossfade = true;
    }
    TGAudioState* State = Music->GetState(FMusicVolume);
    FMusicState = State;
    // If someone else frees the state, the handler clears FMusicState so it is never used after
    // being freed.
    Subscribe(State, &TGObject::NotifyDestroy, this, &TGAudioDevice::OnDestroyMusicState);
    State->SetLooped(PlayLooped);
    // A cross-fade, or a FadeTime of 500, starts at 0 and slides up to Volume; a first piece with
    // FadeTime 0 or -1 starts at Volume directly.
    State->SetVolume(Crossfade || FadeTime > 0 ? 0 : Volume);
    State->Restart(Pos);
    if (Crossfade)
        State->SlideVolume(Volume, Time);
    else if (FadeTime > 0)
        State->SlideVolume(Volume, FadeTime);
    return true;
}

void TGAudioDevice::StopMusic() {
    if (TGAudioState* Old = FMusicState) {
        FMusicState = nullptr;
        // A stopped state is stopped outright, with nothing to fade; a playing one fades over the
        // cross-fade time.
        if (Old->GetIsStopped())
            Old->Stop();
        else
            Old->SlideVolumeAndStop(FCrossfadeTime);
        // Freed at once, as in PlayMusicEx.
        TGObject::Free(Old);
    }
    SetMusic(nullptr);
}

void TGAudioDevice::SetMusic(TGAudio* Music) {
    // At most one subscription is kept: the old piece's subscription is dropped before the new one
    // is made.
    if (Music == FMusic) return;
    if (FMusic) UnSubscribe(FMusic);
    FMusic = Music;
    if (FMusic) Subscribe(FMusic, &TGObject::NotifyDestroy, this, &TGAudioDevice::OnDestroyMusic);
}

void TGAudioDevice::OnDestroyMusicState(TGObject* Sender) {
    // Only the tracked state is forgotten; other senders are ignored.
    if (Sender == FMusicState) FMusicState = nullptr;
}

void TGAudioDevice::OnDestroyMusic(TGObject* Sender) {
    if (Sender == FMusic) FMusic = nullptr;
}

void TGAudioDevice::OnTimer() {
    // Ends of playback are collected here, on the main thread; the mixer never calls the states.
    for (const TGMixerEvent& Event : FMixer->PollEvents())
        for (int I = 0; I < FAudioStates->GetCount(); ++I)
            if (auto* Module = dynamic_cast<TGModMusicState*>(FAudioStates->GetState(I)))
                Module->OnEndSync(Event);
    // While paused, events are still delivered but no state is freed.
    if (FPaused) return;
    // Runs backwards, so a Remove does not shift the states that are still to be visited.
    for (int I = FAudioStates->GetCount() - 1; I >= 0; --I) {
        // A destroy handler may have freed other states meanwhile.
        if (I >= FAudioStates->GetCount()) continue;
        TGAudioState* State = FAudioStates->GetState(I);
        // The current music is kept even when stopped, so that PlayMusicEx can restart it.
        if (State != FMusicState && State->GetIsStopped()) FAudioStates->Remove(State);
    }
}

void TGAudioDevice::SetPaused(bool Value) {
    // Repeating the current value makes no mixer call.
    if (Value == FPaused) return;
    if (Value)
        FMixer->Pause();
    else
        FMixer->Start();
    FPaused = Value;
}

void TGAudioDevice::SetMasterVolume(TGVolume Value) {
    Value = ClampVolume(Value);
    if (Value == FMasterVol) return;
    FMasterVol = Value;
    // With music at 65 and master at 40, the music controller gets 65*40/100 = 26, and sound at
    // 100 gives 40.
    FMusicVolume->SetValue(FMusicVol * Value / 100);
    FSoundVolume->SetValue(FSoundVol * Value / 100);
}

void TGAudioDevice::Pause() {
    SetPaused(true);
}

void TGAudioDevice::Unpause() {
    SetPaused(false);
}

void TGAudioDevice::SetSoundVolume(TGVolume Value) {
    // The unscaled value is stored for GetSoundVolume; the controller receives it scaled by the
    // master volume.
    FSoundVol = ClampVolume(Value);
    FSoundVolume->SetValue(FSoundVol * FMasterVol / 100);
}

void TGAudioDevice::SetMusicVolume(TGVolume Value) {
    // Same as SetSoundVolume, applied to the music controller.
    FMusicVol = ClampVolume(Value);
    FMusicVolume->SetValue(FMusicVol * FMasterVol / 100);
}
