// The SDL output through SDL's disk driver, which writes the mix to a file instead of a sound
// card: a tone played through it arrives in the file.
#include "UGMixerSDL.h"
#include "UGError.h"
#include "UGMixerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

TEST(UGMixerSDLTest, DiskDriverCapturesTheMix) {
    const auto File =
        std::filesystem::temp_directory_path() / ("gw-mixer-disk-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", File.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    {
        auto Mixer = TGMixerSDL::Open();
        ASSERT_TRUE(Mixer) << MixerErrorName(TGMixer::GetLastError());
        const std::string Wav = mixertest::SineWav(1000, 0.5);
        const TGMixerHandle Sample = Mixer->SampleLoad(Wav.data(), Wav.size(), 1);
        const TGMixerHandle Channel = Mixer->SampleGetChannel(Sample);
        Mixer->ChannelSetEndSync(Channel, 5);
        Mixer->ChannelPlay(Channel, true);
        std::vector<TGMixerEvent> Events;
        for (int I = 0; I < 500 && Events.empty(); ++I) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Events = Mixer->PollEvents();
        }
        ASSERT_EQ(Events.size(), 1u);
        EXPECT_EQ(Events[0].User, 5u);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream In(File, std::ios::binary);
    const std::string Raw((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::filesystem::remove(File);
    ASSERT_GE(Raw.size(), 44100u * 8 / 2);
    std::vector<float> Frames(Raw.size() / sizeof(float));
    std::memcpy(Frames.data(), Raw.data(), Frames.size() * sizeof(float));
    // The file holds silence until the tone starts (the device runs from its opening), the tone,
    // then silence after its end.
    std::size_t First = 0;
    while (First < Frames.size() && Frames[First] == 0.0f)
        ++First;
    First &= ~std::size_t(1);
    ASSERT_GE(Frames.size(), First + 44100 * 2 * 4 / 10);
    Frames = std::vector<float>(Frames.begin() + static_cast<std::ptrdiff_t>(First),
                                Frames.begin() + static_cast<std::ptrdiff_t>(First + 44100 * 2 * 4 / 10));
    EXPECT_NEAR(mixertest::Rms(Frames, 0), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(mixertest::Frequency(Frames, 1, 0), 1000, 10);
}

TEST(UGMixerSDLTest, NoSoundGivesTheSilentDevice) {
    auto Mixer = OpenOutputMixer(true);
    const std::string Wav = mixertest::SineWav(1000, 0.1);
    EXPECT_EQ(Mixer->SampleLoad(Wav.data(), Wav.size(), 1), 0u);
    EXPECT_EQ(TGMixer::GetLastError(), mxeNotAvail);
}

// Without any output the application's mixer is the silent one, said once in one line; later
// requests do not ask the drivers again.
TEST(UGMixerSDLTest, NoOutputPlaysSilentlyAndSaysSoOnce) {
    std::vector<std::string> Lines;
    const TGODSHook Previous = SetODSHook([&](std::string_view Line) { Lines.emplace_back(Line); });
    setenv("SDL_AUDIODRIVER", "gw-no-such-driver", 1);
    ForgetNoSoundOutput();
    auto First = OpenOutputMixer(false);
    // Asking the drivers again would find the one that exists now: it is not asked.
    unsetenv("SDL_AUDIODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto Second = OpenOutputMixer(false);
    unsetenv("SDL_AUDIODRIVER");
    ForgetNoSoundOutput();
    SetODSHook(Previous);
    const std::string Wav = mixertest::SineWav(1000, 0.1);
    for (auto* Mixer : {First.get(), Second.get()}) {
        EXPECT_EQ(Mixer->SampleLoad(Wav.data(), Wav.size(), 1), 0u);
        EXPECT_EQ(TGMixer::GetLastError(), mxeNotAvail);
    }
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].rfind("gloamwick: no sound output (", 0), 0u) << Lines[0];
    EXPECT_NE(Lines[0].find("gw-no-such-driver"), std::string::npos) << Lines[0];
    EXPECT_EQ(Lines[0].substr(Lines[0].size() - 17), "): running silent") << Lines[0];
}
