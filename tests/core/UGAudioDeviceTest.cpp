// The audio device over the offline mixer: playbacks and their volumes, the polyphony limit, the
// music slot with its cross-fades, the sweep of finished playbacks, pausing, loops and ends, and
// module music. Levels are read from the mixer's channels or measured in rendered frames.
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGError.h"
#include "UGMixerNull.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"
#include "UGSound.h"
#include "UGStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace mixertest;
using testing::HasSubstr;

namespace {

// Render takes a frame count, so seconds are multiplied by the mixer rate. For example, 0.5 s
// becomes MixerRate / 2 frames.
constexpr int Second = MixerRate;

// Counts the destruction of the states it watches.
class TWatcher : public TGObject {
    TG_CLASS(TWatcher, TGObject)
    TWatcher() : TGObject(nullptr) {}
    void Watch(TGAudioState* State) {
        Subscribe(State, &TGObject::NotifyDestroy, this, &TWatcher::OnDestroy);
    }
    void OnDestroy(TGObject*) { ++Destroyed; }
    int Destroyed = 0;
};

// Setters run before loading because LoadAsSample decides the handle type at load time. For
// example, a file of exactly 32768 bytes becomes a sample only when that flag is set. The template
// parameter lets the same helper load module music.
template <typename T = TGSound>
TGPtr<T> LoadSound(const std::string& Bytes, int Volume = 100, int Polyphony = 10,
                   bool LoadAsSample = false) {
    TGPtr<T> Sound(new T());
    Sound->SetVolume(Volume);
    Sound->SetPolyphony(Polyphony);
    Sound->SetLoadAsSample(LoadAsSample);
    TGMemoryStream Stream(Bytes);
    Sound->LoadFromStream(Stream, nullptr);
    return Sound;
}

// A short click (a sample) and a longer piece (a stream).
std::string Click() {
    return SineWav(1000, 0.1);
}
std::string Piece(double Hz = 440, double Seconds = 1.0) {
    return SineWav(Hz, Seconds);
}

class AudioDeviceTest : public ::testing::Test {
protected:
    // Keeps a raw pointer to the offline mixer before handing ownership to the device. The pointer
    // is only meaningful while that device lives.
    void SetUp() override {
        auto Offline = std::make_unique<TGMixerOffline>();
        Mixer = Offline.get();
        Device.reset(new TGAudioDevice(nullptr, std::move(Offline)));
    }
    void Render(double Seconds) { Mixer->Render(int(Seconds * Second)); }
    std::vector<float> Frames(double Seconds) { return Mixer->Render(int(Seconds * Second)); }
    // The volume the mixer plays a state's channel at.
    int ChannelVolume(TGAudioState* State) {
        TGChannelAttributes Attributes;
        EXPECT_TRUE(Mixer->ChannelGetAttributes(Channel(State), Attributes));
        return Attributes.Volume;
    }
    // Only sound states own a mixer channel. Any other state fails the expectation and gives
    // handle 0.
    static TGMixerHandle Channel(TGAudioState* State) {
        auto* Sound = dynamic_cast<TGSoundState*>(State);
        EXPECT_NE(Sound, nullptr);
        return Sound ? Sound->GetBassHandle() : 0;
    }
    // Counts every state the device still holds, including the current music.
    int StateCount() const { return Device->GetAudioStates()->GetCount(); }

    TGMixerOffline* Mixer = nullptr;
    TGPtr<TGAudioDevice> Device;
};

} // namespace

TEST_F(AudioDeviceTest, OneDeviceAtATimeWithTheDesignedDefaults) {
    // Constructing a device makes it the global AD. A second device throws while the first exists,
    // and AD returns to null once the device is gone.
    EXPECT_EQ(AD, Device.get());
    EXPECT_EQ(Device->GetMasterVolume(), 100);
    EXPECT_EQ(Device->GetSoundVolume(), 100);
    EXPECT_EQ(Device->GetMusicVolume(), 65);
    EXPECT_EQ(Device->GetSoundVolumeController()->GetValue(), 100);
    EXPECT_EQ(Device->GetMusicVolumeController()->GetValue(), 65);
    EXPECT_EQ(Device->GetCrossfadeTime(), 3000);
    EXPECT_FALSE(Device->GetPaused());
    EXPECT_THROW(TGAudioDevice(nullptr, std::make_unique<TGMixerOffline>()), Exception);
    Device.reset();
    EXPECT_EQ(AD, nullptr);
    try {
        // Without a mixer the constructor throws a mixer error, and AD stays null afterwards.
        TGAudioDevice Broken(nullptr, nullptr);
        FAIL() << "a device without output";
    } catch (const Exception& E) {
        EXPECT_THAT(E.what(), HasSubstr("Bass error #"));
    }
    EXPECT_EQ(AD, nullptr);
}

TEST_F(AudioDeviceTest, ShortSoundsBecomeSamplesLongOnesStreams) {
    // A WAV of exactly Size bytes: a tone, cut or padded at the end.
    auto WavOfSize = [](std::size_t Size) {
        std::string Wav = SineWav(440, 0.5);
        Wav.resize(Size, '\0');
        return Wav;
    };
    struct TCase {
        std::size_t Size;
        bool LoadAsSample;
        TGSoundHandleType Expected;
    } Cases[] = {
        {StreamThreshold - 1, false, shtSample},
        {StreamThreshold, false, shtStream},
        {StreamThreshold, true, shtSample},
        {100000, false, shtStream},
    };
    static_assert(StreamThreshold == 32768);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Size << " bytes, as sample " << Case.LoadAsSample);
        auto Sound = LoadSound(WavOfSize(Case.Size), 100, 10, Case.LoadAsSample);
        ASSERT_TRUE(Sound->GetHandle());
        EXPECT_EQ(Sound->GetHandle()->GetSoundType(), Case.Expected);
        TGAudioState* State = Device->PlaySfx(Sound.get());
        EXPECT_FALSE(State->GetIsStopped());
        State->Stop();
    }
}

TEST_F(AudioDeviceTest, DamagedDataRaisesTheMixersErrorAndTheNoSoundDeviceStaysSilent) {
    // At 40000 bytes the garbage is above the stream threshold, so the first pass goes down the
    // stream path. The forced-sample pass goes down the sample path. The message must carry the
    // mixer's last error code and its name.
    const std::string Garbage(40000, 'x');
    for (bool AsSample : {false, true}) {
        try {
            LoadSound(Garbage, 100, 10, AsSample);
            FAIL() << "damaged data loaded";
        } catch (const Exception& E) {
            const int Code = TGMixer::GetLastError();
            EXPECT_THAT(E.what(), HasSubstr(Format("Bass error #%d: %s", Code, MixerErrorName(Code))));
            EXPECT_NE(Code, mxeOK);
        }
    }
    EXPECT_THROW(LoadSound<TGModMusic>(Garbage), Exception);

    Device.reset();
    // The no-sound mixer loads nothing but raises no error, so handles stay empty for both plain
    // sounds and modules.
    Device.reset(new TGAudioDevice(nullptr, std::make_unique<TGMixerNull>()));
    EXPECT_FALSE(LoadSound(Click())->GetHandle());
    EXPECT_FALSE(LoadSound<TGModMusic>(TinyMod())->GetHandle());
}

TEST_F(AudioDeviceTest, ChannelVolumeIsResourceTimesDeviceTimesCallerVolume) {
    // Expected is Base * Client / 100 scaled by Sound * Master / 100, all in integer steps. For
    // example, 80 * 50 / 100 = 40. For the last case, 33 * 33 / 100 = 10, with the 0.89 dropped.
    struct TCase {
        int Master, Sound, Base, Client, Expected;
    } Cases[] = {
        {100, 100, 100, 100, 100}, {100, 50, 100, 100, 50}, {50, 50, 100, 100, 25},
        {100, 100, 80, 50, 40},    {0, 100, 100, 100, 0},   {100, 100, 33, 33, 10}, // integer division
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message()
                     << Case.Master << " " << Case.Sound << " " << Case.Base << " " << Case.Client);
        Device->SetMasterVolume(Case.Master);
        Device->SetSoundVolume(Case.Sound);
        // The sound controller reports the device's sound volume scaled by the master volume,
        // while GetSoundVolume keeps the value that was set.
        EXPECT_EQ(Device->GetSoundVolumeController()->GetValue(), Case.Sound * Case.Master / 100);
        auto Sound = LoadSound(Click(), Case.Base);
        TGAudioState* State = Device->PlaySfx(Sound.get());
        State->SetVolume(Case.Client);
        EXPECT_EQ(ChannelVolume(State), Case.Expected);
        EXPECT_EQ(State->GetVolume(), Case.Client);
        EXPECT_EQ(Device->GetSoundVolume(), Case.Sound);
        State->Stop();
    }
}

TEST_F(AudioDeviceTest, MasterVolumeZeroSilencesEverythingAndBackRestores) {
    auto Sfx = LoadSound(Piece(1000, 2.0));
    auto Music = LoadSound(Piece(500, 2.0));
    TGAudioState* Effect = Device->PlaySfx(Sfx.get());
    Effect->SetLooped(true);
    Effect->SetVolume(80);
    ASSERT_TRUE(Device->PlayMusic(Music.get(), true));
    TGAudioState* Song = Device->GetCurrentMusicState();
    EXPECT_EQ(ChannelVolume(Effect), 80);
    // Music plays at the device's default music volume of 65 when the master volume is 100.
    EXPECT_EQ(ChannelVolume(Song), 65);
    EXPECT_GT(Rms(Frames(0.2), 0, 4096), 0.05);

    Device->SetMasterVolume(0);
    EXPECT_EQ(ChannelVolume(Effect), 0);
    EXPECT_EQ(ChannelVolume(Song), 0);
    EXPECT_LT(Rms(Frames(0.2), 0, 1024), 1e-4);

    // Restoring the master volume brings each channel back to its own level. The state's volume
    // was never changed, only the level the mixer plays at.
    Device->SetMasterVolume(100);
    EXPECT_EQ(ChannelVolume(Effect), 80);
    EXPECT_EQ(ChannelVolume(Song), 65);
    EXPECT_EQ(Effect->GetVolume(), 80);
    EXPECT_GT(Rms(Frames(0.2), 0, 1024), 0.05);
}

TEST_F(AudioDeviceTest, PolyphonyLimitGivesSilentStatesBeyondIt) {
    struct TCase {
        int Polyphony, Plays, Sounding;
    } Cases[] = {{10, 11, 10}, {2, 4, 2}, {1, 2, 1}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "polyphony " << Case.Polyphony);
        auto Sound = LoadSound(Click(), 100, Case.Polyphony);
        int Sounding = 0;
        std::vector<TGAudioState*> States;
        for (int I = 0; I < Case.Plays; ++I) {
            TGAudioState* State = Device->PlaySfx(Sound.get());
            States.push_back(State);
            if (dynamic_cast<TGNullAudioState*>(State)) {
                EXPECT_TRUE(State->GetIsStopped());
                EXPECT_EQ(State->GetVolume(), 100);
            } else {
                EXPECT_FALSE(State->GetIsStopped());
                ++Sounding;
            }
        }
        EXPECT_EQ(Sounding, Case.Sounding);
        for (TGAudioState* State : States)
            State->Stop();
        // Once every state is stopped, one sweep frees them all.
        Device->OnTimer();
        EXPECT_EQ(StateCount(), 0);
    }
}

TEST_F(AudioDeviceTest, PlaybacksThatCannotSoundEndAndTellTheirEnd) {
    // Each gives a silent state that the sweep frees like a finished one, so a holder waiting for
    // the end is told.
    auto Quiet = LoadSound(Click(), 0);
    auto Single = LoadSound(Click(), 100, 1);
    auto Unloaded = TGPtr<TGSound>(new TGSound());
    Device->PlaySfx(Single.get());
    TWatcher Watcher;
    for (TGSound* Sound : {Quiet.get(), Single.get(), Unloaded.get()}) {
        TGAudioState* State = Device->PlaySfx(Sound);
        EXPECT_NE(dynamic_cast<TGNullAudioState*>(State), nullptr);
        EXPECT_TRUE(State->GetIsStopped());
        Watcher.Watch(State);
    }
    // The count of 4 is the playing click plus the three silent states. The sweep frees the silent
    // three.
    EXPECT_EQ(StateCount(), 4);
    Device->OnTimer();
    EXPECT_EQ(Watcher.Destroyed, 3);
    EXPECT_EQ(StateCount(), 1); // the click still playing

    // The no-sound device: every playback is silent and ends.
    Device.reset();
    Device.reset(new TGAudioDevice(nullptr, std::make_unique<TGMixerNull>()));
    auto Silent = LoadSound(Click());
    TWatcher NoSound;
    NoSound.Watch(Device->PlaySfx(Silent.get()));
    // On the no-sound device PlayMusic still reports a start, but the music state is stopped from
    // the beginning.
    EXPECT_TRUE(Device->PlayMusic(Silent.get(), true));
    EXPECT_TRUE(Device->GetCurrentMusicState()->GetIsStopped());
    Device->OnTimer();
    EXPECT_EQ(NoSound.Destroyed, 1);
}

TEST_F(AudioDeviceTest, SweepFreesStoppedStatesButNotTheMusicNorWhilePaused) {
    auto Sound = LoadSound(Click());
    auto Music = LoadSound(Piece(440, 0.2));
    TWatcher Watcher;
    TGAudioState* Effect = Device->PlaySfx(Sound.get());
    Watcher.Watch(Effect);
    Device->PlayMusic(Music.get(), false);
    Device->OnTimer();
    EXPECT_EQ(Watcher.Destroyed, 0);
    // The 0.3 s render outlasts both the 0.1 s click and the 0.2 s piece.
    Render(0.3); // both have ended
    EXPECT_TRUE(Effect->GetIsStopped());
    EXPECT_TRUE(Device->GetCurrentMusicState()->GetIsStopped());

    // While the device is paused the sweep frees nothing, even stopped states.
    Device->SetPaused(true);
    Device->OnTimer();
    EXPECT_EQ(Watcher.Destroyed, 0);
    EXPECT_EQ(StateCount(), 2);
    Device->SetPaused(false);
    // After unpausing, only the effect is freed. The current music's state is kept although it has
    // stopped.
    Device->OnTimer();
    EXPECT_EQ(Watcher.Destroyed, 1);
    ASSERT_EQ(StateCount(), 1);
    EXPECT_EQ(Device->GetAudioStates()->GetState(0), Device->GetCurrentMusicState());

    // Playing the stopped current piece again restarts it.
    TGAudioState* Song = Device->GetCurrentMusicState();
    // PlayMusic returns false for the current piece, yet restarts the same stopped state instead
    // of making a new one.
    EXPECT_FALSE(Device->PlayMusic(Music.get(), false));
    EXPECT_EQ(Device->GetCurrentMusicState(), Song);
    EXPECT_FALSE(Song->GetIsStopped());
}

TEST_F(AudioDeviceTest, PauseFreezesOutputAndSlides) {
    auto Sound = LoadSound(Piece(440, 2.0));
    TGAudioState* State = Device->PlaySfx(Sound.get());
    // Slides from 100 to 0 over 1000 ms, so after 0.5 s the channel is near 50.
    State->SlideVolume(0, 1000);
    EXPECT_EQ(State->GetSlideType(), SlideBit(stVolume));
    Render(0.5);
    const int Halfway = ChannelVolume(State);
    EXPECT_NEAR(Halfway, 50, 2);

    // Pausing silences the output and freezes the slide. The volume and the slide flag do not move
    // during the paused second.
    Device->Pause();
    EXPECT_TRUE(Device->IsPaused());
    EXPECT_LT(Rms(Frames(1.0), 0), 1e-6);
    EXPECT_EQ(ChannelVolume(State), Halfway);
    EXPECT_EQ(State->GetSlideType(), SlideBit(stVolume));

    Device->Unpause();
    // 0.5 s before the pause plus 0.6 s after it passes the 1000 ms slide, so the volume reaches 0
    // and the slide flag clears.
    Render(0.6);
    EXPECT_EQ(ChannelVolume(State), 0);
    EXPECT_EQ(State->GetSlideType(), 0);
}

TEST_F(AudioDeviceTest, LoopedSoundsEndWithTheirStateOneShotsRunToTheirEnd) {
    auto Sound = LoadSound(Piece(440, 0.5));
    TGAudioState* Looped = Device->PlaySfx(Sound.get(), true);
    Looped->SetLooped(true);
    EXPECT_TRUE(Looped->GetLooped());
    Looped->Restart(0);
    // A looped 0.5 s piece is still playing after 1.2 s.
    Render(1.2);
    EXPECT_FALSE(Looped->GetIsStopped());
    const TGMixerHandle LoopedChannel = Channel(Looped);
    // Freeing a looped state stops its channel at once.
    TGObject::Free(Looped);
    EXPECT_EQ(Mixer->ChannelIsActive(LoopedChannel), caStopped);

    auto Other = LoadSound(Piece(440, 0.5));
    TGAudioState* OneShot = Device->PlaySfx(Other.get());
    const TGMixerHandle OneShotChannel = Channel(OneShot);
    Render(0.1);
    // Freeing a one-shot state lets its channel play on. It has stopped once 0.1 + 0.5 s exceeds
    // its 0.5 s length.
    TGObject::Free(OneShot);
    EXPECT_EQ(Mixer->ChannelIsActive(OneShotChannel), caPlaying);
    Render(0.5);
    EXPECT_EQ(Mixer->ChannelIsActive(OneShotChannel), caStopped);
}

TEST_F(AudioDeviceTest, PositionsLengthsPanAndFrequency) {
    auto Sound = LoadSound(Piece(1000, 2.0));
    TGAudioState* State = Device->PlaySfx(Sound.get());
    EXPECT_NEAR(State->GetLength(), 2.0, 0.01);
    // Restart takes a position in seconds. After 0.25 s more of rendering the position reads about
    // 1.75.
    State->Restart(1.5);
    EXPECT_NEAR(State->GetPlayingPosition(), 1.5, 0.01);
    Render(0.25);
    EXPECT_NEAR(State->GetPlayingPosition(), 1.75, 0.02);

    State->Restart(0);
    State->SetPan(-100);
    // Pan -100 puts everything in channel index 0 and nothing in index 1. Frequency 88200 plays at
    // twice 44100, so the 1000 Hz tone is heard near 2000 Hz.
    State->SetFreq(88200);
    EXPECT_EQ(State->GetPan(), -100);
    EXPECT_EQ(State->GetFreq(), 88200);
    const auto Heard = Frames(0.4);
    EXPECT_GT(Rms(Heard, 0, 4096), 0.1);
    EXPECT_LT(Rms(Heard, 1, 4096), 1e-3);
    EXPECT_NEAR(Frequency(Heard, 0, 4096), 2000, 20);

    State->SlidePan(100, 200);
    // Both 200 ms slides are flagged together as a bit set.
    State->SlideFreq(44100, 200);
    EXPECT_EQ(State->GetSlideType(), SlideBit(stPan) | SlideBit(stFreq));
    // A set value ends a running slide of its kind.
    State->SetPan(0);
    EXPECT_EQ(State->GetSlideType(), SlideBit(stFreq));
    // The frequency slide finishes within 0.3 s. The pan stays at the 0 it was set to.
    Render(0.3);
    EXPECT_EQ(State->GetFreq(), 44100);
    EXPECT_EQ(State->GetPan(), 0);
}

TEST_F(AudioDeviceTest, OutOfRangeValuesAreClamped) {
    auto Sound = LoadSound(Piece(440, 1.0));
    TGAudioState* State = Device->PlaySfx(Sound.get());
    struct TCase {
        const char* Name;
        std::function<void(int)> Set;
        std::function<int()> Get;
        int Value, Expected;
    } Cases[] = {
        {"volume", [&](int V) { State->SetVolume(V); }, [&] { return State->GetVolume(); }, 250, 100},
        {"volume", [&](int V) { State->SetVolume(V); }, [&] { return State->GetVolume(); }, -5, 0},
        {"pan", [&](int V) { State->SetPan(V); }, [&] { return State->GetPan(); }, 300, 100},
        {"pan", [&](int V) { State->SetPan(V); }, [&] { return State->GetPan(); }, -1000, -100},
        {"freq", [&](int V) { State->SetFreq(V); }, [&] { return State->GetFreq(); }, 5, 100},
        {"freq", [&](int V) { State->SetFreq(V); }, [&] { return State->GetFreq(); }, 1000000, 100000},
        {"slid volume", [&](int V) { State->SlideVolume(V, 0); }, [&] { return State->GetVolume(); }, 101,
         100},
        {"master", [&](int V) { Device->SetMasterVolume(V); }, [&] { return Device->GetMasterVolume(); }, 200,
         100},
        {"music", [&](int V) { Device->SetMusicVolume(V); }, [&] { return Device->GetMusicVolume(); }, -20,
         0},
        {"sound volume", [&](int V) { Sound->SetVolume(V); }, [&] { return Sound->GetVolume(); }, 120, 100},
        {"polyphony", [&](int V) { Sound->SetPolyphony(V); }, [&] { return Sound->GetPolyphony(); }, 11, 10},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Name << " " << Case.Value);
        EXPECT_NO_THROW(Case.Set(Case.Value));
        EXPECT_EQ(Case.Get(), Case.Expected);
    }
    // The state's channel ends at 100, since the slid volume was clamped to 100 and the master
    // volume to 100.
    EXPECT_EQ(ChannelVolume(State), 100);
    // Create clamps the reverb mix to at most 100 and the second value to at least 0.
    EXPECT_EQ(TGReverbValue::Create(300, -4), (TGReverbValue{100, 0}));
}

TEST_F(AudioDeviceTest, VolumeChangesDuringAFadeToStopKeepTheFade) {
    auto Sound = LoadSound(Piece(440, 0.5));
    TGAudioState* State = Device->PlaySfx(Sound.get());
    State->SetLooped(true);
    Render(0.1);
    // GetVolume reports the fade's target 0 at once, not the level currently sounding.
    State->SlideVolumeAndStop(300);
    EXPECT_EQ(State->GetVolume(), 0);
    Render(0.1);
    Device->SetSoundVolume(80);
    Device->SetMasterVolume(50);
    // While the fade to stop runs, neither a set volume nor a new slide replaces it: the volume
    // stays 0 and the volume slide stays flagged.
    State->SetVolume(100);
    State->SlideVolume(100, 0);
    EXPECT_EQ(State->GetVolume(), 0);
    EXPECT_EQ(State->GetSlideType(), SlideBit(stVolume));
    // Freed during the fade, it fades on to its stop instead of being cut off.
    const TGMixerHandle Faded = Channel(State);
    TGObject::Free(State);
    EXPECT_EQ(Mixer->ChannelIsActive(Faded), caPlaying);
    // The 300 ms fade began 0.1 s before the free, so 0.3 s more passes its end.
    Render(0.3);
    EXPECT_EQ(Mixer->ChannelIsActive(Faded), caStopped);

    // The old music of a cross-fade is freed at once and fades on its own: a music volume change
    // must not leave it looping silently.
    auto First = LoadSound(Piece(440, 0.5));
    auto Second = LoadSound(Piece(660, 0.5));
    Device->PlayMusic(First.get(), true);
    const TGMixerHandle Old = Channel(Device->GetCurrentMusicState());
    // PlayMusicEx takes the piece, the looped flag, the fade time in ms, the volume and the start
    // position. Here the old piece fades over 500 ms.
    Device->PlayMusicEx(Second.get(), true, 500, 100, 0);
    Render(0.1);
    Device->SetMusicVolume(30);
    // Even with the music volume changed mid-fade, the old channel has stopped by the end of this
    // 0.5 s render.
    Render(0.5);
    EXPECT_EQ(Mixer->ChannelIsActive(Old), caStopped);
}

TEST_F(AudioDeviceTest, MusicCrossFades) {
    auto A = LoadSound(Piece(440, 5.0));
    auto B = LoadSound(Piece(660, 5.0));

    // The first piece starts at once at full volume.
    EXPECT_TRUE(Device->PlayMusic(A.get(), true));
    TGAudioState* First = Device->GetCurrentMusicState();
    EXPECT_EQ(Device->GetCurrentMusic(), A.get());
    EXPECT_EQ(First->GetVolume(), 100);
    EXPECT_EQ(First->GetSlideType(), 0);
    // State volume 100 is scaled by the music volume of 65.
    EXPECT_EQ(ChannelVolume(First), 65);
    Render(0.5);

    // The same piece again: no restart, the volume slides to the asked one.
    First->SetVolume(40);
    // Returns false for the piece already playing. It keeps its position of about 0.5 s and slides
    // back to 100. GetVolume reports the slide's target, not the level now sounding.
    EXPECT_FALSE(Device->PlayMusic(A.get(), true));
    EXPECT_EQ(Device->GetCurrentMusicState(), First);
    EXPECT_NEAR(First->GetPlayingPosition(), 0.5, 0.02);
    EXPECT_EQ(First->GetSlideType(), SlideBit(stVolume));
    EXPECT_EQ(First->GetVolume(), 100);

    // Another piece: the old one fades out and stops, the new one fades in over 3 s.
    TWatcher Watcher;
    Watcher.Watch(First);
    const TGMixerHandle Old = Channel(First);
    EXPECT_TRUE(Device->PlayMusic(B.get(), true));
    // The old state is freed as soon as the new piece starts, while its channel keeps fading on
    // its own.
    EXPECT_EQ(Watcher.Destroyed, 1);
    TGAudioState* Next = Device->GetCurrentMusicState();
    EXPECT_EQ(Device->GetCurrentMusic(), B.get());
    EXPECT_EQ(ChannelVolume(Next), 0);
    Render(1.5);
    // Halfway through the 3000 ms fade: 65 / 2 is about 32.
    EXPECT_NEAR(ChannelVolume(Next), 32, 2);
    EXPECT_EQ(Mixer->ChannelIsActive(Old), caPlaying);
    // 1.5 + 1.6 s passes the 3 s fade, so the new piece is at 65 and the old channel has stopped.
    Render(1.6);
    EXPECT_EQ(ChannelVolume(Next), 65);
    EXPECT_EQ(Mixer->ChannelIsActive(Old), caStopped);

    // Fade time 0: the old piece stops at once, the new one plays at full volume.
    const TGMixerHandle Previous = Channel(Next);
    EXPECT_TRUE(Device->PlayMusicEx(A.get(), false, 0, 100, 0));
    EXPECT_EQ(Mixer->ChannelIsActive(Previous), caStopped);
    EXPECT_EQ(ChannelVolume(Device->GetCurrentMusicState()), 65);
    EXPECT_FALSE(Device->GetCurrentMusicState()->GetLooped());

    // Stopping fades the piece out and empties the slot.
    const TGMixerHandle Last = Channel(Device->GetCurrentMusicState());
    // The slot empties at once, while the channel fades over the 3000 ms cross-fade time. The 3.1
    // s render outlasts that fade.
    Device->StopMusic();
    EXPECT_EQ(Device->GetCurrentMusicState(), nullptr);
    EXPECT_EQ(Device->GetCurrentMusic(), nullptr);
    EXPECT_EQ(Mixer->ChannelIsActive(Last), caPlaying);
    Render(3.1);
    EXPECT_EQ(Mixer->ChannelIsActive(Last), caStopped);

    // A first piece with a fade time fades in; a start position is honoured.
    EXPECT_TRUE(Device->PlayMusicEx(B.get(), true, 1000, 50, 2.0f));
    EXPECT_EQ(ChannelVolume(Device->GetCurrentMusicState()), 0);
    EXPECT_NEAR(Device->GetCurrentMusicState()->GetPlayingPosition(), 2.0, 0.02);
    Render(1.1);
    EXPECT_EQ(ChannelVolume(Device->GetCurrentMusicState()), 32);
}

TEST_F(AudioDeviceTest, ModuleMusicPlaysLoopsAndStartsFromItsFirstOrder) {
    // Two orders of four rows: 0.96 s.
    auto Module = LoadSound<TGModMusic>(TinyMod(2, 4));
    // A module's polyphony is always 1, and setting it has no effect.
    EXPECT_EQ(Module->GetPolyphony(), 1);
    Module->SetPolyphony(5);
    EXPECT_EQ(Module->GetPolyphony(), 1);
    ASSERT_TRUE(Module->GetHandle());
    EXPECT_EQ(Module->GetHandle()->GetSoundType(), shtMusic);

    EXPECT_TRUE(Device->PlayMusic(Module.get(), true));
    auto* State = dynamic_cast<TGModMusicState*>(Device->GetCurrentMusicState());
    ASSERT_NE(State, nullptr);
    EXPECT_TRUE(State->GetLooped());
    EXPECT_FALSE(State->GetIsStopped());
    EXPECT_GT(Rms(Frames(0.6), 0), 0.01);
    TGModulePosition Position;
    ASSERT_TRUE(Mixer->ChannelGetModulePosition(State->GetBassHandle(), Position));
    // 0.6 s is past the halfway point of the 0.96 s module, so playback is in the second order.
    EXPECT_EQ(Position.Order, 1);
    // Looped, it goes on past its end; the end reaches the device, which leaves it playing.
    Render(1.0);
    Device->OnTimer();
    EXPECT_FALSE(State->GetIsStopped());

    // Restarting goes back to the first order.
    State->Restart(0.5f);
    ASSERT_TRUE(Mixer->ChannelGetModulePosition(State->GetBassHandle(), Position));
    EXPECT_EQ(Position.Order, 0);
    EXPECT_EQ(Position.Row, 0);

    // Unlooped it ends, and a module played as an effect is swept like any other.
    Device->StopMusic();
    // Stopping fades the music over the 3000 ms cross-fade time, and the 3.1 s render outlasts it.
    Render(3.1);
    TWatcher Watcher;
    TGAudioState* Effect = Device->PlaySfx(Module.get());
    Watcher.Watch(Effect);
    EXPECT_FALSE(Effect->GetIsStopped());
    EXPECT_FALSE(Effect->GetLooped());
    // An end that reaches the device after looping was switched on starts the module again...
    Render(1.2);
    // The unlooped module has ended after 1.2 s of its 0.96 s length.
    EXPECT_TRUE(Effect->GetIsStopped());
    Effect->SetLooped(true);
    Device->OnTimer();
    EXPECT_FALSE(Effect->GetIsStopped());
    EXPECT_EQ(Watcher.Destroyed, 0);
    // ...but not after the caller stopped it.
    Effect->SetLooped(false);
    Render(1.2);
    Effect->SetLooped(true);
    // Stop overrides the looped flag: the next sweep frees the state rather than restarting it.
    Effect->Stop();
    Device->OnTimer();
    EXPECT_EQ(Watcher.Destroyed, 1);
}

TEST_F(AudioDeviceTest, ModuleReverbComesFromItsMix) {
    struct TCase {
        int Mix;
        bool HasEffect;
    } Cases[] = {{0, false}, {50, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "mix " << Case.Mix);
        TGPtr<TGModMusic> Module(new TGModMusic());
        // A mix of 0 creates no reverb effect, while a mix of 50 does. The state reports the same
        // reverb value either way.
        Module->SetReverb(TGReverbValue::Create(Case.Mix, 40));
        TGMemoryStream Stream(TinyMod());
        Module->LoadFromStream(Stream, nullptr);
        EXPECT_EQ(Module->GetReverbFX() != 0, Case.HasEffect);
        TGAudioState* State = Device->PlaySfx(Module.get());
        EXPECT_EQ(State->GetReverb(), TGReverbValue::Create(Case.Mix, 40));
        State->Stop();
    }
}

TEST_F(AudioDeviceTest, ClonesShareTheLoadedData) {
    auto Sound = LoadSound(Click(), 70, 3);
    // The clone shares the loaded handle and copies the volume and polyphony. Dropping the
    // original leaves the data playable through the clone at volume 70.
    TGPtr<TGSound> Copy(static_cast<TGSound*>(Sound->Clone(nullptr)));
    EXPECT_EQ(Copy->GetHandle(), Sound->GetHandle());
    EXPECT_EQ(Copy->GetVolume(), 70);
    EXPECT_EQ(Copy->GetPolyphony(), 3);
    // The sound's data outlives the original as long as a clone holds it.
    Sound.reset();
    TGAudioState* State = Device->PlaySfx(Copy.get());
    EXPECT_FALSE(State->GetIsStopped());
    EXPECT_EQ(ChannelVolume(State), 70);
}
