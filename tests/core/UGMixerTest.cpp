// The mixer through its offline output: levels, pans and frequencies measured in the rendered
// frames, ends of playback, slides and fades, playback limits and damaged data.
#include "UGMixerNull.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace mixertest;

namespace {

// One second of output at the mixer's rate, so Second / 2 renders half a second and Second * 35 /
// 100 renders 0.35 s.
constexpr int Second = MixerRate;
// The resampler's start-up delay and ramp stay out of measurements.
constexpr std::size_t Settle = 4096;

// Builds a sine WAV of the given pitch and length and loads it as a sample that allows up to
// MaxPlaybacks channels at once; the handle comes back unchanged, 0 included.
TGMixerHandle LoadTone(TGMixer& Mixer, double Hz, double Seconds, int MaxPlaybacks = 10) {
    const std::string Wav = SineWav(Hz, Seconds);
    return Mixer.SampleLoad(Wav.data(), Wav.size(), MaxPlaybacks);
}

// Looping is set before ChannelPlay so that it applies from the first pass. The sample handle is
// dropped, so callers reach the tone only through the returned channel.
TGMixerHandle PlayTone(TGMixerOffline& Mixer, double Hz, double Seconds, bool Looped) {
    const TGMixerHandle Sample = LoadTone(Mixer, Hz, Seconds);
    const TGMixerHandle Channel = Mixer.SampleGetChannel(Sample);
    Mixer.ChannelSetLooped(Channel, Looped);
    Mixer.ChannelPlay(Channel, true);
    return Channel;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning void;
// a failed read still marks the test failed.
int Volume(TGMixer& Mixer, TGMixerHandle Channel) {
    TGChannelAttributes Attributes;
    EXPECT_TRUE(Mixer.ChannelGetAttributes(Channel, Attributes));
    return Attributes.Volume;
}

} // namespace

// Each case renders half a second of a looped 1 kHz tone and compares each side's RMS with the
// full level times the expected gain. Volume 50 gives 0.354 * 0.5 ≈ 0.177 on both sides. Pan 50
// keeps the right side full and halves the left. Rate 22050 plays the tone at half speed (500 Hz),
// and 88200 plays it at 2000 Hz.
TEST(UGMixerTest, LevelPanAndFrequencyOfARenderedTone) {
    // The tone's amplitude 0.5 has an RMS of 0.5 / sqrt(2) at full volume and centre pan.
    const double Full = 0.5 / std::sqrt(2.0);
    // Left and Right are gains relative to Full, and Hz is the pitch expected in the output, with
    // 0 meaning there is nothing to measure.
    struct TCase {
        int Volume, Pan, Freq;
        double Left, Right, Hz;
    } Cases[] = {
        {100, 0, 44100, 1.0, 1.0, 1000},  {50, 0, 44100, 0.5, 0.5, 1000},
        {0, 0, 44100, 0.0, 0.0, 0},       {100, -100, 44100, 1.0, 0.0, 1000},
        {100, 50, 44100, 0.5, 1.0, 1000}, {100, 0, 22050, 1.0, 1.0, 500},
        {100, 0, 88200, 1.0, 1.0, 2000},  {150, -300, 44100, 1.0, 0.0, 1000}, // clamped
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message()
                     << "volume " << Case.Volume << " pan " << Case.Pan << " freq " << Case.Freq);
        // A fresh mixer per case, so no attributes or voices carry over between cases.
        TGMixerOffline Mixer;
        const TGMixerHandle Channel = PlayTone(Mixer, 1000, 1.0, true);
        ASSERT_TRUE(Mixer.ChannelSetAttributes(Channel, Case.Freq, Case.Volume, Case.Pan));
        const auto Frames = Mixer.Render(Second / 2);
        EXPECT_NEAR(Rms(Frames, 0, Settle), Full * Case.Left, 0.01);
        EXPECT_NEAR(Rms(Frames, 1, Settle), Full * Case.Right, 0.01);
        // A silent tone has no pitch, so Hz 0 skips the frequency check. The measured side is one
        // expected to carry signal.
        if (Case.Hz > 0) {
            EXPECT_NEAR(Frequency(Frames, Case.Left > 0 ? 0 : 1, Settle), Case.Hz, Case.Hz * 0.01);
        }
    }
}

// Out-of-range values are clamped, not refused: rate 10 rises to MixerMinFreq, and volume 101 and
// pan 101 fall to 100.
TEST(UGMixerTest, AttributesAreClampedIntoTheirRanges) {
    TGMixerOffline Mixer;
    const TGMixerHandle Channel = PlayTone(Mixer, 1000, 0.1, false);
    Mixer.ChannelSetAttributes(Channel, 10, 101, 101);
    TGChannelAttributes A;
    Mixer.ChannelGetAttributes(Channel, A);
    EXPECT_EQ(A.Freq, MixerMinFreq);
    EXPECT_EQ(A.Volume, 100);
    EXPECT_EQ(A.Pan, 100);
    // A zero-time slide sets its targets at once and clamps the same way: 1000000 becomes
    // MixerMaxFreq, -50 becomes 0, and MixerKeepPan leaves the pan at 100.
    Mixer.ChannelSlideAttributes(Channel, 1000000, -50, MixerKeepPan, 0);
    Mixer.ChannelGetAttributes(Channel, A);
    EXPECT_EQ(A.Freq, MixerMaxFreq);
    EXPECT_EQ(A.Volume, 0);
    EXPECT_EQ(A.Pan, 100);
}

TEST(UGMixerTest, OutputVolumeAndOutputPause) {
    TGMixerOffline Mixer;
    PlayTone(Mixer, 1000, 1.0, true);
    Mixer.SetVolume(50);
    // Master volume 50 halves the level, from 0.354 to 0.25 / sqrt(2) ≈ 0.177.
    EXPECT_NEAR(Rms(Mixer.Render(Second / 4), 0, Settle), 0.25 / std::sqrt(2.0), 0.01);
    Mixer.Pause();
    // A paused output renders exact zeros, so the result is compared with EXPECT_EQ and not
    // EXPECT_NEAR.
    EXPECT_EQ(Rms(Mixer.Render(Second / 4), 0), 0.0);
    Mixer.Start();
    Mixer.SetVolume(100);
    // Only 512 frames are skipped here, since the channel has been playing since before the pause.
    EXPECT_NEAR(Rms(Mixer.Render(Second / 4), 0, 512), 0.5 / std::sqrt(2.0), 0.01);
}

// Both tones last 0.1 s and 0.35 s is rendered. The one-shot ends once and stops. The looped one
// wraps at 0.1, 0.2 and 0.3 s, giving three events. Events are told apart by their user value.
TEST(UGMixerTest, OneShotAndLoopedEndsAreReportedToTheMainThread) {
    TGMixerOffline Mixer;
    const TGMixerHandle OneShot = PlayTone(Mixer, 440, 0.1, false);
    const TGMixerHandle Looped = PlayTone(Mixer, 440, 0.1, true);
    const TGMixerHandle OneShotSync = Mixer.ChannelSetEndSync(OneShot, 7);
    Mixer.ChannelSetEndSync(Looped, 8);
    Mixer.Render(Second * 35 / 100);
    EXPECT_EQ(Mixer.ChannelIsActive(OneShot), caStopped);
    EXPECT_EQ(Mixer.ChannelIsActive(Looped), caPlaying);
    int Ends = 0, Turns = 0;
    for (const TGMixerEvent& Event : Mixer.PollEvents()) {
        if (Event.User == 7) {
            EXPECT_EQ(Event.Sync, OneShotSync);
            EXPECT_EQ(Event.Channel, OneShot);
            EXPECT_FALSE(Event.Looped);
            ++Ends;
        } else {
            EXPECT_EQ(Event.User, 8u);
            EXPECT_TRUE(Event.Looped);
            ++Turns;
        }
    }
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(Turns, 3);
    // PollEvents drains the queue, so a second call finds nothing new.
    EXPECT_TRUE(Mixer.PollEvents().empty()); // handed out once
    // The one-shot channel plays again from its start.
    ASSERT_TRUE(Mixer.ChannelPlay(OneShot, false));
    // ChannelPlay with false still restarts a channel that ended, and an RMS above 0.1 over 1/20 s
    // shows sound again.
    EXPECT_GT(Rms(Mixer.Render(Second / 20), 0), 0.1);
}

// Pausing the channel and pausing the whole output must both freeze a slide. The slide runs 1000
// ms from volume 100 to 0, so after half a second the volume is about 50. Two paused seconds leave
// it there with all three slide flags set. Half a second more then finishes the slide.
TEST(UGMixerTest, SlidesAdvanceWithMixedFramesAndFreezeWhilePaused) {
    struct TCase {
        const char* Name;
        bool PauseOutput;
    } Cases[] = {{"channel paused", false}, {"output paused", true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGMixerOffline Mixer;
        const TGMixerHandle Channel = PlayTone(Mixer, 1000, 1.0, true);
        Mixer.ChannelSlideAttributes(Channel, 22050, 0, -100, 1000);
        EXPECT_EQ(Mixer.ChannelIsSliding(Channel), MixerSlideFreq | MixerSlideVolume | MixerSlidePan);
        Mixer.Render(Second / 2);
        EXPECT_NEAR(Volume(Mixer, Channel), 50, 1);
        if (Case.PauseOutput)
            Mixer.Pause();
        else
            Mixer.ChannelPause(Channel);
        Mixer.Render(Second * 2);
        EXPECT_NEAR(Volume(Mixer, Channel), 50, 1);
        EXPECT_EQ(Mixer.ChannelIsSliding(Channel), MixerSlideFreq | MixerSlideVolume | MixerSlidePan);
        if (Case.PauseOutput)
            Mixer.Start();
        else
            Mixer.ChannelPlay(Channel, false);
        Mixer.Render(Second / 2);
        TGChannelAttributes A;
        Mixer.ChannelGetAttributes(Channel, A);
        // A finished slide lands exactly on its targets and clears its flags.
        EXPECT_EQ(A.Volume, 0);
        EXPECT_EQ(A.Pan, -100);
        EXPECT_EQ(A.Freq, 22050);
        EXPECT_EQ(Mixer.ChannelIsSliding(Channel), 0);
        EXPECT_EQ(Mixer.ChannelIsActive(Channel), caPlaying); // a plain slide never stops
    }
}

// The fade to stop takes 200 ms. After 100 ms the volume is set back to 100, directly and by a
// zero-time slide. The channel still reports a volume slide and stops once the remaining 100 ms,
// plus a 256-frame margin, have been mixed.
TEST(UGMixerTest, FadeToStopStopsEvenWhenTheVolumeChangesMeanwhile) {
    TGMixerOffline Mixer;
    const TGMixerHandle Channel = PlayTone(Mixer, 1000, 0.5, true);
    ASSERT_TRUE(Mixer.ChannelSlideAttributes(Channel, MixerKeepFreq, MixerFadeToStop, MixerKeepPan, 200));
    Mixer.Render(Second / 10);
    // A master-volume change re-applies the volume while the fade runs.
    Mixer.ChannelSetAttributes(Channel, MixerKeepFreq, 100, MixerKeepPan);
    Mixer.ChannelSlideAttributes(Channel, MixerKeepFreq, 100, MixerKeepPan, 0);
    // The zero-time slide to 100 does not cancel the pending stop; the fade's slide is still
    // reported.
    EXPECT_EQ(Mixer.ChannelIsSliding(Channel), MixerSlideVolume);
    Mixer.Render(Second / 10 + 256);
    EXPECT_EQ(Mixer.ChannelIsActive(Channel), caStopped);
    // After stopping, the channel adds exact silence.
    EXPECT_EQ(Rms(Mixer.Render(Second / 10), 0), 0.0);
    // Time 0 stops at once.
    const TGMixerHandle Other = PlayTone(Mixer, 1000, 0.5, true);
    // A fade to stop with time 0 stops the channel during the call, with no rendering.
    Mixer.ChannelSlideAttributes(Other, MixerKeepFreq, MixerFadeToStop, MixerKeepPan, 0);
    EXPECT_EQ(Mixer.ChannelIsActive(Other), caStopped);
}

// The sample allows ten playbacks, so an eleventh request fails with mxeNoChan. Ten in-phase
// voices give an RMS of 10 * 0.354 ≈ 3.54, which also shows the offline frames are not clipped to
// ±1.
TEST(UGMixerTest, SamplePlaybackLimitAndRecycling) {
    TGMixerOffline Mixer;
    const TGMixerHandle Sample = LoadTone(Mixer, 500, 0.2, 10);
    std::vector<TGMixerHandle> Channels;
    for (int I = 0; I < 10; ++I) {
        Channels.push_back(Mixer.SampleGetChannel(Sample));
        ASSERT_NE(Channels.back(), 0u);
        Mixer.ChannelPlay(Channels.back(), true);
    }
    EXPECT_EQ(Mixer.SampleGetChannel(Sample), 0u);
    EXPECT_EQ(TGMixer::GetLastError(), mxeNoChan);
    // Ten voices of one sample sum in phase.
    EXPECT_NEAR(Rms(Mixer.Render(Second / 10), 0, Settle), 10 * 0.5 / std::sqrt(2.0), 0.1);
    Mixer.ChannelStop(Channels[3]);
    // The stopped channel's slot is reused. Its old handle then reads as stopped and refuses play
    // with mxeHandle, and the count stays at ten.
    const TGMixerHandle Eleventh = Mixer.SampleGetChannel(Sample);
    EXPECT_NE(Eleventh, 0u);
    EXPECT_EQ(Mixer.ChannelIsActive(Channels[3]), caStopped); // recycled: reads as finished
    EXPECT_FALSE(Mixer.ChannelPlay(Channels[3], true));
    EXPECT_EQ(TGMixer::GetLastError(), mxeHandle);
    EXPECT_EQ(Mixer.GetChannelCount(), 10);
    // Stopping the sample stops all its channels; freeing it removes them.
    Mixer.SampleStop(Sample);
    EXPECT_EQ(Mixer.ChannelIsActive(Channels[0]), caStopped);
    EXPECT_TRUE(Mixer.SampleFree(Sample));
    EXPECT_EQ(Mixer.GetChannelCount(), 0);
    // After SampleFree the handle gives no channels.
    EXPECT_EQ(Mixer.SampleGetChannel(Sample), 0u);
}

// The stream is a 2 s tone at 22050 Hz. Lengths and positions are in bytes at 4 per source frame,
// so the length is 22050 * 2 * 4 = 176400 bytes and 0.5 s is 11025 * 4 = 44100 bytes.
TEST(UGMixerTest, StreamPositionsAndLength) {
    TGMixerOffline Mixer;
    const std::string Wav = SineWav(1000, 2.0, 22050);
    const TGMixerHandle Stream = Mixer.StreamCreate(Wav.data(), Wav.size());
    ASSERT_NE(Stream, 0u);
    EXPECT_EQ(Mixer.ChannelGetLength(Stream), 22050 * 2 * 4);
    EXPECT_DOUBLE_EQ(Mixer.ChannelBytes2Seconds(Stream, Mixer.ChannelGetLength(Stream)), 2.0);
    EXPECT_EQ(Mixer.ChannelSeconds2Bytes(Stream, 0.5), 22050 / 2 * 4);
    TGChannelAttributes A;
    Mixer.ChannelGetAttributes(Stream, A);
    EXPECT_EQ(A.Freq, 22050); // a channel plays at its own rate
    Mixer.ChannelPlay(Stream, true);
    const auto Frames = Mixer.Render(Second);
    EXPECT_NEAR(Frequency(Frames, 0, Settle), 1000, 10);
    // One second rendered at the mixer's rate moves the position about one second in the stream's
    // own time, even though its rate differs.
    EXPECT_NEAR(Mixer.ChannelBytes2Seconds(Stream, Mixer.ChannelGetPosition(Stream)), 1.0, 0.02);
    ASSERT_TRUE(Mixer.ChannelSetPosition(Stream, Mixer.ChannelSeconds2Bytes(Stream, 1.9)));
    Mixer.Render(Second / 5);
    // Seeking to 1.9 s and rendering 0.2 s passes the 2 s end, and an unlooped stream stops there.
    EXPECT_EQ(Mixer.ChannelIsActive(Stream), caStopped);
    EXPECT_TRUE(Mixer.StreamFree(Stream));
    // A freed handle is gone, so a second free fails.
    EXPECT_FALSE(Mixer.StreamFree(Stream));
}

// Each order lasts 4 rows * 6 ticks * 20 ms = 0.48 s. After 0.5 s playback is in order 1. The next
// second passes the 0.96 s end once, giving one loop event, while the next wrap at 1.92 s is not
// yet reached.
TEST(UGMixerTest, ModuleMusicPlaysLoopsAndTakesPositions) {
    TGMixerOffline Mixer;
    const std::string Module = TinyMod(2, 4);
    const TGMixerHandle Music = Mixer.MusicLoad(Module.data(), Module.size());
    ASSERT_NE(Music, 0u) << TGMixer::GetLastError();
    // Two orders of four rows at 6 ticks of 20 ms: 0.96 s.
    EXPECT_NEAR(Mixer.ChannelBytes2Seconds(Music, Mixer.ChannelGetLength(Music)), 0.96, 0.05);
    Mixer.ChannelSetEndSync(Music, 1);
    Mixer.ChannelSetLooped(Music, true);
    Mixer.ChannelPlay(Music, true);
    EXPECT_GT(Rms(Mixer.Render(Second / 2), 0), 0.01);
    TGModulePosition Position;
    ASSERT_TRUE(Mixer.ChannelGetModulePosition(Music, Position));
    EXPECT_EQ(Position.Order, 1);
    Mixer.Render(Second);
    const auto Events = Mixer.PollEvents();
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_TRUE(Events[0].Looped);
    EXPECT_EQ(Mixer.ChannelIsActive(Music), caPlaying);
    ASSERT_TRUE(Mixer.ChannelSetModulePosition(Music, {1, 2}));
    Mixer.ChannelGetModulePosition(Music, Position);
    EXPECT_EQ(Position.Order, 1);
    EXPECT_EQ(Position.Row, 2);
    Mixer.ChannelSetLooped(Music, false);
    Mixer.Render(Second);
    // Unlooped and started from order 1 row 2, one second is enough to reach the end and stop.
    EXPECT_EQ(Mixer.ChannelIsActive(Music), caStopped);
    // Setting a module position fails on any handle that is not module music, here whatever
    // StreamCreate returns for no data.
    EXPECT_FALSE(Mixer.ChannelSetModulePosition(Mixer.StreamCreate(nullptr, 0), {0, 0}));
    EXPECT_TRUE(Mixer.MusicFree(Music));
}

TEST(UGMixerTest, ReverbAddsToModuleMusicByItsMix) {
    const std::string Module = TinyMod(2, 4);
    // Renders half a second of the module, optionally through reverb at the given mix in dB, with
    // the other reverb parameters fixed.
    auto Level = [&Module](bool WithReverb, float MixDB) {
        TGMixerOffline Mixer;
        const TGMixerHandle Music = Mixer.MusicLoad(Module.data(), Module.size());
        if (WithReverb) {
            const TGMixerHandle FX = Mixer.ChannelSetReverb(Music);
            EXPECT_NE(FX, 0u);
            EXPECT_TRUE(Mixer.ReverbSetParameters(FX, {0, MixDB, 1200, 0.001f}));
        }
        Mixer.ChannelPlay(Music, true);
        return Rms(Mixer.Render(Second / 2), 0, Settle);
    };
    const double Dry = Level(false, 0);
    EXPECT_GT(Dry, 0.01);
    // A mix of -96 dB must give exactly the dry level, and 0 dB must change it by more than 5%.
    EXPECT_DOUBLE_EQ(Level(true, -96), Dry); // the mapping's silent end: no reverb at all
    EXPECT_GT(std::abs(Level(true, 0) - Dry), Dry * 0.05);
}

// The last error reflects the latest call, so it is read right after each loader. A bare 44-byte
// WAV header is readable, but the sample loader refuses it as mxeFormat while the music loader
// reports mxeFileForm.
TEST(UGMixerTest, DamagedDataGivesAnErrorCode) {
    const std::string Wav = SineWav(1000, 0.1);
    struct TCase {
        const char* Name;
        std::string Data;
        int Sample, Music;
    } Cases[] = {
        {"garbage", std::string(100, 'x'), mxeFileForm, mxeFileForm},
        {"header only", Wav.substr(0, 44), mxeFormat, mxeFileForm},
        {"truncated header", Wav.substr(0, 30), mxeFileForm, mxeFileForm},
        {"module cut short", TinyMod().substr(0, 600), mxeFileForm, mxeFileForm},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGMixerOffline Mixer;
        EXPECT_EQ(Mixer.SampleLoad(Case.Data.data(), Case.Data.size(), 1), 0u);
        EXPECT_EQ(TGMixer::GetLastError(), Case.Sample);
        EXPECT_EQ(Mixer.MusicLoad(Case.Data.data(), Case.Data.size()), 0u);
        EXPECT_EQ(TGMixer::GetLastError(), Case.Music);
    }
}

// The null mixer refuses all data as not available. An arbitrary handle reads as stopped and fails
// play with mxeHandle.
TEST(UGMixerTest, NoSoundDeviceRefusesDataAsNotAvailable) {
    TGMixerNull Mixer;
    const std::string Wav = SineWav(1000, 0.1);
    EXPECT_EQ(Mixer.SampleLoad(Wav.data(), Wav.size(), 1), 0u);
    EXPECT_EQ(TGMixer::GetLastError(), mxeNotAvail);
    EXPECT_EQ(Mixer.StreamCreate(Wav.data(), Wav.size()), 0u);
    EXPECT_EQ(TGMixer::GetLastError(), mxeNotAvail);
    EXPECT_EQ(Mixer.ChannelIsActive(1), caStopped);
    EXPECT_FALSE(Mixer.ChannelPlay(1, true));
    EXPECT_EQ(TGMixer::GetLastError(), mxeHandle);
}

TEST(UGMixerTest, ErrorNames) {
    // Codes missing from the name table, negative ones included, give BASS_ERROR_UNKNOWN.
    const std::pair<int, const char*> Cases[] = {
        {0, "BASS_OK"},
        {1, "BASS_ERROR_MEM"},
        {9, "BASS_ERROR_START"},
        {10, "BASS_ERROR_UNKNOWN"},
        {14, "BASS_ERROR_ALREADY"},
        {16, "BASS_ERROR_NOPAUSE"},
        {18, "BASS_ERROR_NOCHAN"},
        {25, "BASS_ERROR_FREQ"},
        {27, "BASS_ERROR_NOTFILE"},
        {29, "BASS_ERROR_NOHW"},
        {35, "BASS_ERROR_PLAYING"},
        {36, "BASS_ERROR_UNKNOWN"},
        {37, "BASS_ERROR_NOTAVAIL"},
        {44, "BASS_ERROR_CODEC"},
        {45, "BASS_ERROR_UNKNOWN"},
        {-1, "BASS_ERROR_UNKNOWN"},
    };
    for (const auto& [Code, Name] : Cases)
        EXPECT_STREQ(MixerErrorName(Code), Name) << Code;
}

// Four threads load samples while the main thread keeps rendering a playing tone, and the returned
// handles must be nonzero and all distinct.
TEST(UGMixerTest, LoadingFromManyThreadsGivesDistinctHandles) {
    TGMixerOffline Mixer;
    PlayTone(Mixer, 1000, 1.0, true);
    std::vector<std::thread> Loaders;
    std::vector<TGMixerHandle> Handles(4);
    for (std::size_t I = 0; I < Handles.size(); ++I)
        Loaders.emplace_back([&Mixer, &Handles, I] { Handles[I] = LoadTone(Mixer, 300, 0.2); });
    for (int I = 0; I < 10; ++I)
        Mixer.Render(1024); // the mix runs meanwhile
    for (auto& Loader : Loaders)
        Loader.join();
    std::sort(Handles.begin(), Handles.end());
    // Handles are unsigned and sorted, so a nonzero smallest handle means all are nonzero. On a
    // sorted range std::unique returns end only when no two are equal.
    EXPECT_NE(Handles.front(), 0u);
    EXPECT_EQ(std::unique(Handles.begin(), Handles.end()), Handles.end());
}
