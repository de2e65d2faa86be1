// Mixing cost per second of audio: 32 looping voices of one sample at assorted rates and pans,
// the load of a busy scene, through the offline output.
#include "UGMixerOffline.h"

#include "../tests/core/UGMixerTestSupport.h"

#include <benchmark/benchmark.h>

static void BM_MixOneSecond32Voices(benchmark::State& State) {
    TGMixerOffline Mixer;
    const std::string Wav = mixertest::SineWav(440, 0.5);
    const TGMixerHandle Sample = Mixer.SampleLoad(Wav.data(), Wav.size(), 32);
    for (int I = 0; I < 32; ++I) {
        const TGMixerHandle Channel = Mixer.SampleGetChannel(Sample);
        Mixer.ChannelSetLooped(Channel, true);
        Mixer.ChannelSetAttributes(Channel, 22050 + I * 1000, 50, I * 6 - 96);
        Mixer.ChannelPlay(Channel, true);
    }
    std::vector<float> Out(static_cast<std::size_t>(MixerRate) * 2);
    for (auto _ : State) {
        Mixer.Mix(Out.data(), MixerRate);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetLabel("per second of audio");
}
BENCHMARK(BM_MixOneSecond32Voices)->Unit(benchmark::kMillisecond);
