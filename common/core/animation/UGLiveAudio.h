#pragma once
// Sound channels: play the sound or music that the AudioURL sequence names at the time, at the
// volume and pan the channel's envelopes give. A sound effect starts only when its term is
// reached on time (within 250 ms), so seeking into the middle of an animation does not start
// sounds that were due earlier.

#include "UGChannel.h"
#include "UGEnvelope.h"
#include "UGResourceSeq.h"

class TGAudio;
class TGAudioState;

class TGLiveAudio : public TGChannel {
    TG_CLONABLE_CLASS(TGLiveAudio, TGChannel)
    // How late a sound effect's term may be reached for the sound still to start, in ms.
    static constexpr std::int32_t CLateStartLimit = 250;

    explicit TGLiveAudio(TGObject* AOwner = nullptr);
    // A playing state is left to play on when UnbindSound holds at the elapsed time; otherwise
    // it fades out over 100 ms.
    void BeforeDestruction() override;

    TGResourceSeq* GetAudioURLSeq() const { return FAudioURL; }
    TGIntegerEnv* GetVolumeSeq() const { return FVolume; }
    TGIntegerEnv* GetPanSeq() const { return FPan; }
    TGBoolSeq* GetIsMusicSeq() const { return FIsMusic; }
    TGBoolSeq* GetIsLoopedSeq() const { return FIsLooped; }
    TGIntegerEnv* GetCrossFadeTimeSeq() const { return FCrossFadeTime; }
    TGBoolSeq* GetUnbindSoundSeq() const { return FUnbindSound; }

    TGAudio* GetCurrentSound() const { return FCurrentSound; }
    TGAudioState* GetCurrentSoundState() const { return FCurrentSoundState; }

    // Volume and pan at Time, limited to 0..100 and -100..100 whatever the data says.
    int GetVolume(std::int32_t Time) const;
    int GetPan(std::int32_t Time) const;

    // Starts, follows or stops the playback for the elapsed time; nothing sounds without an
    // audio device, while the channel is hidden or has mfDisableSounds.
    void Update() override;
    // Stops and frees the playback and forgets the sound.
    void Stop();

    void OnDestroyState(TGObject* Sender);

private:
    void UpdateMusic(std::int32_t T);
    void UpdateSfx(std::int32_t T);
    void SetState(TGAudioState* State);

    TGResourceSeq* FAudioURL;
    TGIntegerEnv* FVolume;
    TGIntegerEnv* FPan;
    TGBoolSeq* FIsMusic;
    TGBoolSeq* FIsLooped;
    TGIntegerEnv* FCrossFadeTime;
    TGBoolSeq* FUnbindSound;

    TGAudio* FCurrentSound = nullptr; // compared only, never followed after it went
    TGAudioState* FCurrentSoundState = nullptr;
};
