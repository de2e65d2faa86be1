#pragma once
// The audio device: the engine's one gateway to sound output. It owns the mixer, keeps the
// master, sound and music volumes, plays sound effects and one piece of music at a time with
// cross-fades, frees finished playbacks, and pauses all output while the application is
// inactive. The application creates it at start-up; it is reachable as AD while it lives.
//
// Everything runs on the main thread. The mixer's ends of playback are collected by OnTimer,
// which the application calls once a frame.

#include "UGAppDevices.h"
#include "UGAudioState.h"
#include "UGError.h"
#include "UGMixer.h"
#include "UGObject.h"
#include "UGSound.h"

#include <memory>
#include <string>
#include <string_view>

// A volume that playbacks follow: a change is told to every subscriber of NotifyVolumeChanged.
class TGVolumeController : public TGObject {
    TG_CLASS(TGVolumeController, TGObject)
    TGVolumeController(TGObject* AOwner, TGVolume InitialValue);

    TGVolume GetValue() const { return FVolumeValue; }
    void SetValue(TGVolume Value) { SetVolumeValue(Value); }
    // Clamps; an unchanged value tells nobody.
    void SetVolumeValue(TGVolume Value);
    void NotifyVolumeChanged() { Notify(&TGVolumeController::NotifyVolumeChanged); }

private:
    TGVolume FVolumeValue;
};

class TGAudioDevice;

// The device's playbacks; it owns every state.
class TGAudioStateCollection : public TGCollection {
    TG_CLASS(TGAudioStateCollection, TGCollection)
    explicit TGAudioStateCollection(TGAudioDevice* Device);
    TGAudioDevice* GetDevice() const { return FDevice; }
    TGAudioState* GetState(int Index) const { return static_cast<TGAudioState*>(GetItem(Index)); }

private:
    TGAudioDevice* FDevice;
};

// The application's audio sink.
class TGAudioDevice : public TGObject, public IGAudioSink {
    TG_CLASS(TGAudioDevice, TGObject)
    // Takes over Mixer (the application's output; the no-sound or offline mixer elsewhere) and
    // becomes AD. Raises the generic error with an empty message when AD exists already, and
    // "Bass error #%d: %s" when there is no mixer.
    TGAudioDevice(TGObject* AOwner, std::unique_ptr<TGMixer> Mixer);
    // Frees every playback, then the mixer; clears AD.
    ~TGAudioDevice() override;

    // A new playback of Sfx under the sound volume, started from the beginning unless
    // Suspended. Never null: a sound that cannot sound gives a silent, stopped state.
    TGAudioState* PlaySfx(TGAudio* Sfx, bool Suspended = false);
    // The sound of URL from the application's resources; raises as the lookup does.
    TGAudioState* PlaySfx(std::string_view URL, bool Suspended = false);
    // PlayMusicEx with the cross-fade time, volume 100, from the start.
    bool PlayMusic(TGAudio* Music, bool PlayLooped);
    bool PlayMusic(std::string_view URL, bool PlayLooped);
    // Makes Music the current piece. The old piece fades out over FadeTime ms (negative: the
    // cross-fade time) while the new one fades in; the first piece starts at Volume at once
    // unless FadeTime > 0. When Music is current already it is only restarted if it stopped and
    // slid to Volume; the result is then false. Pos: start position in seconds.
    bool PlayMusicEx(TGAudio* Music, bool PlayLooped, int FadeTime, TGVolume Volume, float Pos);
    bool PlayMusicEx(std::string_view URL, bool PlayLooped, int FadeTime, TGVolume Volume, float Pos);
    // Fades the current piece out over the cross-fade time and forgets it.
    void StopMusic();

    // The sweep: frees every stopped playback except the current music, unless paused; and
    // hands the mixer's ends of playback to their states. Call it once a frame.
    void OnTimer();

    bool GetPaused() const { return FPaused; }
    void SetPaused(bool Value);
    TGVolume GetMasterVolume() const { return FMasterVol; }
    void SetMasterVolume(TGVolume Value);
    // The stored volumes, without the master volume.
    TGVolume GetSoundVolume() const { return FSoundVol; }
    TGVolume GetMusicVolume() const { return FMusicVol; }
    // Clamp into 0..100 (they are also the application's volume settings).
    void SetSoundVolume(TGVolume Value) override;
    void SetMusicVolume(TGVolume Value) override;
    int GetCrossfadeTime() const { return FCrossfadeTime; }
    void SetCrossfadeTime(int Value) { FCrossfadeTime = Value; }

    TGVolumeController* GetSoundVolumeController() const { return FSoundVolume; }
    TGVolumeController* GetMusicVolumeController() const { return FMusicVolume; }
    TGAudioStateCollection* GetAudioStates() const { return FAudioStates; }
    TGAudio* GetCurrentMusic() const { return FMusic; }
    TGAudioState* GetCurrentMusicState() const { return FMusicState; }
    TGMixer& GetMixer() const { return *FMixer; }
    // For the sounds' handles, which may outlive the device.
    const std::shared_ptr<TGMixer>& GetSharedMixer() const { return FMixer; }

    // The application's pause while it is inactive.
    void Pause() override;
    void Unpause() override;
    bool IsPaused() const override { return FPaused; }

    void OnDestroyMusicState(TGObject* Sender);
    void OnDestroyMusic(TGObject* Sender);

private:
    // The current piece, followed so that a freed resource is never touched.
    void SetMusic(TGAudio* Music);

    std::shared_ptr<TGMixer> FMixer;
    TGAudio* FMusic = nullptr;
    TGAudioState* FMusicState = nullptr;
    int FCrossfadeTime = 3000;
    bool FPaused = false;
    TGVolume FMasterVol = 100;
    TGVolume FSoundVol = 100;
    TGVolume FMusicVol = 65;
    TGVolumeController* FSoundVolume = nullptr;
    TGVolumeController* FMusicVolume = nullptr;
    TGAudioStateCollection* FAudioStates = nullptr;
};

// The audio device while one exists; null otherwise.
extern TGAudioDevice* AD;

// The engine's error for a failed mixer call: "Bass error #%d: %s" with the mixer's last error
// code on this thread and the code's name.
Exception BassError(TGSourceLocation Where = TGSourceLocation::Current());
