#pragma once
// Audio states: one playback of a sound each. The device's state collection owns them; a holder
// that keeps one must subscribe to its NotifyDestroy, because the device frees a state once it has
// stopped (the sweep), when it is replaced as the music, or when the device goes.
//
// Everything here runs on the main thread.

#include "UGObject.h"
#include "UGSound.h"

#include <cstdint>
#include <memory>
#include <string>

class TGAudioStateCollection;
class TGMixer;
struct TGMixerEvent;

class TGAudioState : public TGObject {
    TG_CLASS(TGAudioState, TGObject)
    // Joins Owner both as owned object and as item, so that the sweep can find it.
    explicit TGAudioState(TGAudioStateCollection* AOwner);

    virtual bool GetPaused() const = 0;
    virtual void SetPaused(bool Value) = 0;
    // True once the playback has ended, was stopped, or never started.
    virtual bool GetIsStopped() const = 0;
    // The caller's volume 0..100 (the resource's own volume and the device's volume apply on top).
    virtual TGVolume GetVolume() const = 0;
    // Setters clamp into range; each ends a running slide of its kind.
    virtual void SetVolume(TGVolume Value) = 0;
    virtual TGPan GetPan() const = 0;
    virtual void SetPan(TGPan Value) = 0;
    virtual TGFreq GetFreq() const = 0;
    virtual void SetFreq(TGFreq Value) = 0;
    virtual bool GetLooped() const = 0;
    virtual void SetLooped(bool Value) = 0;
    virtual TGReverbValue GetReverb() const = 0;
    virtual void SetReverb(TGReverbValue Value) = 0;
    virtual void Stop() = 0;
    // Plays from Position (seconds); 0 or less plays from the start.
    virtual void Restart(float Position) = 0;
    // Slides advance with the mixed sound, so they freeze while the output is paused.
    virtual void SlideVolume(TGVolume Target, int TimeMs) = 0;
    // Fades out and stops; 0 or less stops at once. Later volume changes do not undo it.
    virtual void SlideVolumeAndStop(int TimeMs) = 0;
    virtual void SlidePan(TGPan Target, int TimeMs) = 0;
    virtual void SlideFreq(TGFreq Target, int TimeMs) = 0;
    virtual TGSlideTypes GetSlideType() const = 0;
    // Seconds.
    virtual float GetLength() const = 0;
    virtual float GetPlayingPosition() const = 0;
};

// The playback of a sound that cannot sound: no device output, volume 0, no free playback. It
// reads as stopped, so the sweep frees it like any finished playback and its holders learn of
// the end through NotifyDestroy.
class TGNullAudioState : public TGAudioState {
    TG_CLASS(TGNullAudioState, TGAudioState)
    explicit TGNullAudioState(TGAudioStateCollection* AOwner) : TGAudioState(AOwner) {}

    bool GetPaused() const override { return false; }
    void SetPaused(bool) override {}
    bool GetIsStopped() const override { return true; }
    TGVolume GetVolume() const override { return 100; }
    void SetVolume(TGVolume) override {}
    TGPan GetPan() const override { return 0; }
    void SetPan(TGPan) override {}
    TGFreq GetFreq() const override { return 44100; }
    void SetFreq(TGFreq) override {}
    bool GetLooped() const override { return false; }
    void SetLooped(bool) override {}
    TGReverbValue GetReverb() const override { return {}; }
    void SetReverb(TGReverbValue) override {}
    void Stop() override {}
    void Restart(float) override {}
    void SlideVolume(TGVolume, int) override {}
    void SlideVolumeAndStop(int) override {}
    void SlidePan(TGPan, int) override {}
    void SlideFreq(TGFreq, int) override {}
    TGSlideTypes GetSlideType() const override { return 0; }
    float GetLength() const override { return 0; }
    float GetPlayingPosition() const override { return 0; }
};

// The loaded data of a sound inside the mixer, shared by the sound's clones and its playbacks.
class IGSoundHandle {
public:
    virtual ~IGSoundHandle() = default;
    virtual std::uint32_t GetBassHandle() const = 0;
    virtual TGSoundHandleType GetSoundType() const = 0;
};

// Frees the mixer's sample, stream or module when the last holder lets go (a mixer that is gone
// already took it along). Thread-safe to create and to release.
class TGSoundHandle : public IGSoundHandle {
public:
    // DataStream: the file bytes, kept for streams only.
    TGSoundHandle(std::weak_ptr<TGMixer> Mixer, std::uint32_t BassHandle, TGSoundHandleType SoundType,
                  std::string DataStream = {});
    ~TGSoundHandle() override;
    TGSoundHandle(const TGSoundHandle&) = delete;
    TGSoundHandle& operator=(const TGSoundHandle&) = delete;

    std::uint32_t GetBassHandle() const override { return FBassHandle; }
    TGSoundHandleType GetSoundType() const override { return FSoundType; }
    // Whether the handle was made by Mixer (and Mixer still lives).
    bool BelongsTo(const TGMixer& Mixer) const;

private:
    std::weak_ptr<TGMixer> FMixer;
    std::uint32_t FBassHandle;
    TGSoundHandleType FSoundType;
    std::string FDataStream;
};

// The playback of a sample or a stream on one mixer channel. Its channel volume is the
// resource's volume × the device's sound or music volume × the caller's volume.
class TGSoundState : public TGAudioState {
    TG_CLASS(TGSoundState, TGAudioState)
    // Applies the full client volume at once and follows Controller. Handle keeps the sound's
    // data alive while this playback lasts.
    TGSoundState(TGAudioStateCollection* AOwner, TGMixer& Mixer, std::uint32_t BassHandle,
                 TGVolume BaseVolume, TGVolumeController* Controller, std::shared_ptr<IGSoundHandle> Handle);
    // A looped channel that still plays stops with its state, unless it is fading to a stop; a
    // one-shot sound or a fade-out runs on to its end.
    ~TGSoundState() override;

    bool GetPaused() const override;
    void SetPaused(bool Value) override;
    bool GetIsStopped() const override;
    TGVolume GetVolume() const override { return FClientVolume; }
    void SetVolume(TGVolume Value) override;
    TGPan GetPan() const override;
    void SetPan(TGPan Value) override;
    TGFreq GetFreq() const override;
    void SetFreq(TGFreq Value) override;
    bool GetLooped() const override;
    void SetLooped(bool Value) override;
    TGReverbValue GetReverb() const override { return FReverb; }
    void SetReverb(TGReverbValue Value) override { (void)Value; }
    void Stop() override;
    void Restart(float Position) override;
    void SlideVolume(TGVolume Target, int TimeMs) override;
    void SlideVolumeAndStop(int TimeMs) override;
    void SlidePan(TGPan Target, int TimeMs) override;
    void SlideFreq(TGFreq Target, int TimeMs) override;
    TGSlideTypes GetSlideType() const override;
    float GetLength() const override;
    float GetPlayingPosition() const override;

    // The volume handed to the mixer, 0..100.
    TGVolume GetRealVolume() const;
    std::uint32_t GetBassHandle() const { return FBassHandle; }
    bool GetSlidingVolumeToStop() const { return FSlidingVolumeToStop; }
    // The controller's value changed: the channel takes the new level at once.
    void MasterVolumeChanged(TGObject* Sender);

protected:
    // True while a fade-to-stop is still under way: volume changes must leave it alone.
    bool FadingToStop() const;

    TGMixer& FMixer;
    std::uint32_t FBassHandle;
    TGVolume FBaseVolume;
    TGVolume FClientVolume = 100;
    TGVolumeController* FMasterVolume;
    bool FSlidingVolumeToStop = false;
    TGReverbValue FReverb;
    std::shared_ptr<IGSoundHandle> FHandle;
};

// The playback of a module. Looping is the state's own flag, kept by the mixer's loop so that a
// looped module goes on without a gap; the end-of-playback sync arrives through the device.
class TGModMusicState : public TGSoundState {
    TG_CLASS(TGModMusicState, TGSoundState)
    // Registers the end-of-playback sync; failure raises "Bass error #%d: %s".
    TGModMusicState(TGAudioStateCollection* AOwner, TGMixer& Mixer, std::uint32_t BassHandle,
                    TGVolume BaseVolume, TGVolumeController* Controller,
                    std::shared_ptr<IGSoundHandle> Handle, std::uint32_t ReverbFX);
    ~TGModMusicState() override;

    bool GetLooped() const override { return FLooped; }
    void SetLooped(bool Value) override;
    // Sets the reverb effect's parameters from the mix and time (0..100 each).
    void SetReverb(TGReverbValue Value) override;
    // Plays from order 0, row 0; the position is not used.
    void Restart(float Position) override;
    void Stop() override;
    void SlideVolumeAndStop(int TimeMs) override;

    // The end of playback of the module; a looped module that ended goes on from its start.
    void OnEndSync(const TGMixerEvent& Event);
    std::uint32_t GetLoopSync() const { return FLoopSync; }

private:
    std::uint32_t FReverbFX;
    std::uint32_t FLoopSync = 0;
    bool FLooped = false;
    bool FStopRequested = false; // stopped by a call, not by reaching its end
};
