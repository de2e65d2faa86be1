// Feeds arbitrary bytes to the decoders through the mixer's memory entry points (sample, stream,
// module) and mixes a little of whatever loads, with a loop and a seek, so that damaged sound
// files can only give an error code.
#include "UGMixerOffline.h"

#include <cstdint>
#include <cstdlib>

// libsndfile loses libvorbis's header block when an Ogg Vorbis header is damaged; that leak is
// the libraries' own, so it does not stop the search for faults of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TGMixerOffline Mixer;
    const TGMixerHandle Sample = Mixer.SampleLoad(Data, Size, 2);
    const TGMixerHandle Channels[] = {Sample ? Mixer.SampleGetChannel(Sample) : 0,
                                      Mixer.StreamCreate(Data, Size), Mixer.MusicLoad(Data, Size)};
    for (const TGMixerHandle Channel : Channels) {
        if (!Channel) continue;
        if (Mixer.ChannelGetLength(Channel) < -1) std::abort();
        Mixer.ChannelSetLooped(Channel, true);
        Mixer.ChannelSetAttributes(Channel, 88200, 100, 30);
        Mixer.ChannelPlay(Channel, true);
    }
    Mixer.Render(2048);
    for (const TGMixerHandle Channel : Channels)
        if (Channel) Mixer.ChannelSetPosition(Channel, Mixer.ChannelGetLength(Channel) / 2);
    Mixer.Render(2048);
    Mixer.PollEvents();
    return 0;
}
