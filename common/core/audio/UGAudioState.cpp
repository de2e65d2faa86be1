/*
 * Implements the playbacks and the sound handle. TGSoundHandle gives the mixer's sample, stream or
 * module back when it is destroyed, but only while its mixer still lives. TGSoundState drives one
 * mixer channel. It derives the channel level from the caller's volume, the resource's base volume
 * and the subscribed controller, and a fade-to-stop flag shields that fade from later volume
 * changes. TGModMusicState adds its own looping flag and an end sync, whose events the device
 * passes on from OnTimer.
 */
#include "UGAudioState.h"

#include "UGAudioDevice.h"
#include "UGMixer.h"
#include "UGUtils.h"

#include <algorithm>

// --- TGAudioState ---------------------------------------------------------------------------

TGAudioState::TGAudioState(TGAudioStateCollection* AOwner) : TGObject(AOwner) {
    // A null owner puts the state in no collection, so the sweep never finds or frees it.
    if (AOwner) AOwner->Add(this);
}

// --- TGSoundHandle --------------------------------------------------------------------------

TGSoundHandle::TGSoundHandle(std::weak_ptr<TGMixer> Mixer, std::uint32_t BassHandle,
                             TGSoundHandleType SoundType, std::string DataStream)
    : FMixer(std::move(Mixer)), FBassHandle(BassHandle), FSoundType(SoundType),
      FDataStream(SoundType == shtStream ? std::move(DataStream) : std::string()) {}

TGSoundHandle::~TGSoundHandle() {
    const std::shared_ptr<TGMixer> Mixer = FMixer.lock();
    if (!Mixer) return;
    // The switch picks the free call that matches how the handle was created.
    switch (FSoundType) {
    case shtSample:
        Mixer->SampleFree(FBassHandle);
        break;
    case shtStream:
        Mixer->StreamFree(FBassHandle);
        break;
    case shtMusic:
        Mixer->MusicFree(FBassHandle);
        break;
    }
}

bool TGSoundHandle::BelongsTo(const TGMixer& Mixer) const {
    const std::shared_ptr<TGMixer> Own = FMixer.lock();
    // A mixer that is gone locks to null, which never equals a live mixer's address, so the answer
    // is false.
    return Own.get() == &Mixer;
}

// --- TGSoundState ---------------------------------------------------------------------------

TGSoundState::TGSoundState(TGAudioStateCollection* AOwner, TGMixer& Mixer, std::uint32_t BassHandle,
                           TGVolume BaseVolume, TGVolumeController* Controller,
                           std::shared_ptr<IGSoundHandle> Handle)
    : TGAudioState(AOwner), FMixer(Mixer), FBassHandle(BassHandle), FBaseVolume(ClampVolume(BaseVolume)),
      FMasterVolume(Controller), FHandle(std::move(Handle)) {
    // Goes through SetVolume, so the channel starts at the combined level; for example, base 80
    // and controller 65 give 80*65*100/10000 = 52.
    SetVolume(100);
    if (FMasterVolume)
        Subscribe(FMasterVolume, &TGVolumeController::NotifyVolumeChanged, this,
                  &TGSoundState::MasterVolumeChanged);
}

TGSoundState::~TGSoundState() {
    // Without this stop, a looped sound whose state was freed would play on with nothing left to
    // stop it.
    if (FMixer.ChannelIsActive(FBassHandle) != caStopped && FMixer.ChannelGetLooped(FBassHandle) &&
        !FadingToStop())
        FMixer.ChannelStop(FBassHandle);
}

TGVolume TGSoundState::GetRealVolume() const {
    // With no controller, the level counts as full (MaxVolume).
    const TGVolume Master = FMasterVolume ? FMasterVolume->GetValue() : MaxVolume;
    // Base 80, master 50 and client 100 give 80*50*100/10000 = 40.
    return FBaseVolume * Master * FClientVolume / 10000;
}

bool TGSoundState::FadingToStop() const {
    // The flag alone is not enough: once the mixer has finished the fade and stopped the channel,
    // volume changes apply again.
    return FSlidingVolumeToStop && FMixer.ChannelIsActive(FBassHandle) != caStopped;
}

void TGSoundState::MasterVolumeChanged(TGObject* Sender) {
    (void)Sender;
    // A fade-to-stop must end in its stop: a looped sound would otherwise go on silently.
    if (FadingToStop()) return;
    // During a volume slide, a zero-time slide to the same client volume replaces the slide at the
    // new real level; otherwise the level is set directly.
    if (FMixer.ChannelIsSliding(FBassHandle) & MixerSlideVolume)
        SlideVolume(FClientVolume, 0);
    else
        FMixer.ChannelSetAttributes(FBassHandle, MixerKeepFreq, GetRealVolume(), MixerKeepPan);
}

bool TGSoundState::GetPaused() const {
    return FMixer.ChannelIsActive(FBassHandle) == caPaused;
}

void TGSoundState::SetPaused(bool Value) {
    if (Value)
        FMixer.ChannelPause(FBassHandle);
    else
        FMixer.ChannelPlay(FBassHandle, false);
}

bool TGSoundState::GetIsStopped() const {
    return FMixer.ChannelIsActive(FBassHandle) == caStopped;
}

void TGSoundState::SetVolume(TGVolume Value) {
    Value = ClampVolume(Value);
    // During a fade-to-stop the call does nothing at all, and FClientVolume is not updated either.
    if (FadingToStop()) return;
    // A zero-time slide to Value ends the running volume slide and also stores Value as the client
    // volume.
    if (FMixer.ChannelIsSliding(FBassHandle) & MixerSlideVolume) {
        SlideVolume(Value, 0);
        return;
    }
    FClientVolume = Value;
    FMixer.ChannelSetAttributes(FBassHandle, MixerKeepFreq, GetRealVolume(), MixerKeepPan);
}

TGPan TGSoundState::GetPan() const {
    TGChannelAttributes Attributes;
    // A failed attribute read answers centre (0).
    return FMixer.ChannelGetAttributes(FBassHandle, Attributes) ? Attributes.Pan : 0;
}

void TGSoundState::SetPan(TGPan Value) {
    Value = ClampPan(Value);
    // As with volume, a zero-time slide ends a running pan slide.
    if (FMixer.ChannelIsSliding(FBassHandle) & MixerSlidePan)
        SlidePan(Value, 0);
    else
        FMixer.ChannelSetAttributes(FBassHandle, MixerKeepFreq, MixerKeepVolume, Value);
}

TGFreq TGSoundState::GetFreq() const {
    TGChannelAttributes Attributes;
    // A failed attribute read answers MixerRate.
    return FMixer.ChannelGetAttributes(FBassHandle, Attributes) ? Attributes.Freq : MixerRate;
}

void TGSoundState::SetFreq(TGFreq Value) {
    Value = ClampFreq(Value);
    if (FMixer.ChannelIsSliding(FBassHandle) & MixerSlideFreq)
        SlideFreq(Value, 0);
    else
        FMixer.ChannelSetAttributes(FBassHandle, Value, MixerKeepVolume, MixerKeepPan);
}

bool TGSoundState::GetLooped() const {
    return FMixer.ChannelGetLooped(FBassHandle);
}

void TGSoundState::SetLooped(bool Value) {
    FMixer.ChannelSetLooped(FBassHandle, Value);
}

void TGSoundState::Stop() {
    FMixer.ChannelStop(FBassHandle);
    // Cleared because a stopped channel has no fade left to protect.
    FSlidingVolumeToStop = false;
}

void TGSoundState::Restart(float Position) {
    // A positive Position is turned from seconds into bytes for the seek.
    if (Position > 0) {
        FMixer.ChannelSetPosition(FBassHandle, FMixer.ChannelSeconds2Bytes(FBassHandle, Position));
        // A channel that is still playing only jumps there, returning before the flag is cleared
        // below.
        if (!GetIsStopped()) return;
        // A stopped channel plays from the new position without rewinding.
        FMixer.ChannelPlay(FBassHandle, false);
    } else
        FMixer.ChannelPlay(FBassHandle, true);
    // Playing ends a fade-to-stop in the mixer.
    FSlidingVolumeToStop = false;
}

void TGSoundState::SlideVolume(TGVolume Target, int TimeMs) {
    if (FadingToStop()) return;
    FClientVolume = ClampVolume(Target);
    // Negative times are passed as 0, an immediate change.
    FMixer.ChannelSlideAttributes(FBassHandle, MixerKeepFreq, GetRealVolume(), MixerKeepPan,
                                  std::max(TimeMs, 0));
    FSlidingVolumeToStop = false;
}

void TGSoundState::SlideVolumeAndStop(int TimeMs) {
    // Set even when the channel is already stopped, so GetVolume answers 0 afterwards.
    FClientVolume = 0;
    if (GetIsStopped()) return;
    if (TimeMs <= 0) {
        Stop();
        return;
    }
    // MixerFadeToStop as the target makes the fade end in a stop, and the flag records it for
    // FadingToStop.
    FMixer.ChannelSlideAttributes(FBassHandle, MixerKeepFreq, MixerFadeToStop, MixerKeepPan, TimeMs);
    FSlidingVolumeToStop = true;
}

void TGSoundState::SlidePan(TGPan Target, int TimeMs) {
    FMixer.ChannelSlideAttributes(FBassHandle, MixerKeepFreq, MixerKeepVolume, ClampPan(Target),
                                  std::max(TimeMs, 0));
}

void TGSoundState::SlideFreq(TGFreq Target, int TimeMs) {
    FMixer.ChannelSlideAttributes(FBassHandle, ClampFreq(Target), MixerKeepVolume, MixerKeepPan,
                                  std::max(TimeMs, 0));
}

TGSlideTypes TGSoundState::GetSlideType() const {
    const int Sliding = FMixer.ChannelIsSliding(FBassHandle);
    TGSlideTypes Result = 0;
    // Each mixer slide bit is translated on its own; a volume slide and a pan slide together give
    // SlideBit(stVolume) | SlideBit(stPan).
    if (Sliding & MixerSlideFreq) Result |= SlideBit(stFreq);
    if (Sliding & MixerSlideVolume) Result |= SlideBit(stVolume);
    if (Sliding & MixerSlidePan) Result |= SlideBit(stPan);
    return Result;
}

float TGSoundState::GetLength() const {
    const std::int64_t Bytes = FMixer.ChannelGetLength(FBassHandle);
    // A byte count of zero or less answers 0 seconds.
    return Bytes > 0 ? float(FMixer.ChannelBytes2Seconds(FBassHandle, Bytes)) : 0.0f;
}

float TGSoundState::GetPlayingPosition() const {
    const std::int64_t Bytes = FMixer.ChannelGetPosition(FBassHandle);
    return Bytes > 0 ? float(FMixer.ChannelBytes2Seconds(FBassHandle, Bytes)) : 0.0f;
}

// --- TGModMusicState ------------------------------------------------------------------------

TGModMusicState::TGModMusicState(TGAudioStateCollection* AOwner, TGMixer& Mixer, std::uint32_t BassHandle,
                                 TGVolume BaseVolume, TGVolumeController* Controller,
                                 std::shared_ptr<IGSoundHandle> Handle, std::uint32_t ReverbFX)
    : TGSoundState(AOwner, Mixer, BassHandle, BaseVolume, Controller, std::move(Handle)),
      FReverbFX(ReverbFX) {
    // The state's tag becomes the sync's data; it is cut to 32 bits and widened unsigned, so a
    // negative tag does not sign-extend.
    FLoopSync = FMixer.ChannelSetEndSync(FBassHandle, std::uint64_t(std::uint32_t(GetTag())));
    // Zero means no sync was made.
    if (FLoopSync == 0) throw BassError();
    // The module is shared by its playbacks: a new one starts unlooped.
    FMixer.ChannelSetLooped(FBassHandle, false);
}

TGModMusicState::~TGModMusicState() {
    // Removing the sync stops the mixer from reporting ends on this channel for this state.
    if (FLoopSync) FMixer.ChannelRemoveSync(FBassHandle, FLoopSync);
}

void TGModMusicState::SetLooped(bool Value) {
    // GetLooped reads this flag, and OnEndSync uses it to start again a module that ended before
    // looping was switched on.
    FLooped = Value;
    // The mixer turns back to order 0 itself, without the gap a restart from the main thread
    // would leave.
    FMixer.ChannelSetLooped(FBassHandle, Value);
}

void TGModMusicState::SetReverb(TGReverbValue Value) {
    FReverb = Value;
    // Without a reverb effect the value is only stored, so GetReverb still returns it.
    if (!FReverbFX) return;
    TGReverbParams Params;
    Params.InGain = 0;
    // Mix maps linearly onto -96..0: Mix 100 gives 0, 50 gives -48 and 0 gives -96.
    Params.ReverbMix = Clamp((float(Value.Mix) * 0.01f - 1.0f) * 96.0f, -96.0f, 0.0f);
    // Time maps onto 0..1200 with a floor of 0.001: Time 50 gives 600, and Time 0 gives 0.001.
    Params.ReverbTime = Clamp(float(Value.Time) * 0.01f * 1200.0f, 0.001f, 1200.0f);
    Params.HighFreqRTRatio = 0.001f;
    FMixer.ReverbSetParameters(FReverbFX, Params);
}

void TGModMusicState::Restart(float Position) {
    (void)Position;
    // Always order 0, row 0, whatever Position is.
    FMixer.ChannelSetModulePosition(FBassHandle, {0, 0});
    // Unlike a bare position reset, this starts the module: a module played as a sound effect or
    // as music must be heard.
    FMixer.ChannelPlay(FBassHandle, false);
    // Both flags are cleared: a restart is neither a fade-to-stop nor a requested stop, so a later
    // end may loop again.
    FSlidingVolumeToStop = false;
    FStopRequested = false;
}

void TGModMusicState::OnEndSync(const TGMixerEvent& Event) {
    // Events for other syncs are ignored. For example, if looping is switched on after an unlooped
    // end was reported, the state is stopped and no stop was requested, the module restarts from
    // order 0.
    if (Event.Sync != FLoopSync) return;
    // The mixer already went on when it looped; an end reached before looping was switched on
    // starts the module again.
    // An end that was already on its way when the caller stopped the module stays an end.
    if (FLooped && !Event.Looped && !FStopRequested && GetIsStopped()) Restart(0);
}

void TGModMusicState::Stop() {
    inherited::Stop();
    // Set after the base stop, so an end event already queued is not taken for a natural end.
    FStopRequested = true;
}

void TGModMusicState::SlideVolumeAndStop(int TimeMs) {
    inherited::SlideVolumeAndStop(TimeMs);
    // Set for the same reason as in Stop, so an end reached through the fade is not looped.
    FStopRequested = true;
}
