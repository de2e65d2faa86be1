/*
 * Every operation answers at once and touches no device; the only state kept is the volume, so no
 * call order is needed. Calls that would create a sample, stream or music report mxeNotAvail
 * through Fail and answer handle 0. Calls that take a handle report mxeHandle whatever handle is
 * passed and answer false, 0, -1 or handle 0. ChannelIsActive and PollEvents report no error.
 * Start, Pause and the volume calls succeed, and the volume set is the one read back, so volume
 * controls keep working while silent.
 */
#pragma once
// The no-sound device (-nosound, --headless, machines without output). Loading fails with
// mxeNotAvail, as on the library's no-sound device, so that sounds stay silent and play as
// silent states; channel calls fail with mxeHandle and every channel reads as stopped.

#include "UGMixer.h"

class TGMixerNull : public TGMixer {
public:
    // Nothing to start or pause, so both answer true and callers carry on as with a real device.
    bool Start() override { return true; }
    bool Pause() override { return true; }
    int GetVolume() override { return FVolume; }
    bool SetVolume(int Level) override;

    // The data is never read.
    TGMixerHandle SampleLoad(const void*, std::size_t, int) override {
        return Fail(mxeNotAvail, TGMixerHandle(0));
    }
    TGMixerHandle SampleGetChannel(TGMixerHandle) override { return Fail(mxeHandle, TGMixerHandle(0)); }
    bool SampleStop(TGMixerHandle) override { return Fail(mxeHandle, false); }
    bool SampleFree(TGMixerHandle) override { return Fail(mxeHandle, false); }
    TGMixerHandle StreamCreate(const void*, std::size_t) override {
        return Fail(mxeNotAvail, TGMixerHandle(0));
    }
    bool StreamFree(TGMixerHandle) override { return Fail(mxeHandle, false); }
    TGMixerHandle MusicLoad(const void*, std::size_t) override { return Fail(mxeNotAvail, TGMixerHandle(0)); }
    bool MusicFree(TGMixerHandle) override { return Fail(mxeHandle, false); }

    bool ChannelPlay(TGMixerHandle, bool) override { return Fail(mxeHandle, false); }
    bool ChannelStop(TGMixerHandle) override { return Fail(mxeHandle, false); }
    bool ChannelPause(TGMixerHandle) override { return Fail(mxeHandle, false); }
    // Answers caStopped without calling Fail, so polling a channel's activity leaves the last
    // error as it was.
    TGChannelActivity ChannelIsActive(TGMixerHandle) override { return caStopped; }
    bool ChannelGetAttributes(TGMixerHandle, TGChannelAttributes&) override { return Fail(mxeHandle, false); }
    bool ChannelSetAttributes(TGMixerHandle, int, int, int) override { return Fail(mxeHandle, false); }
    bool ChannelSlideAttributes(TGMixerHandle, int, int, int, int) override { return Fail(mxeHandle, false); }
    int ChannelIsSliding(TGMixerHandle) override { return Fail(mxeHandle, 0); }
    bool ChannelGetLooped(TGMixerHandle) override { return Fail(mxeHandle, false); }
    bool ChannelSetLooped(TGMixerHandle, bool) override { return Fail(mxeHandle, false); }
    // -1 stands for an unknown length or position, as it does for the conversions below.
    std::int64_t ChannelGetLength(TGMixerHandle) override { return Fail(mxeHandle, std::int64_t(-1)); }
    std::int64_t ChannelGetPosition(TGMixerHandle) override { return Fail(mxeHandle, std::int64_t(-1)); }
    bool ChannelSetPosition(TGMixerHandle, std::int64_t) override { return Fail(mxeHandle, false); }
    double ChannelBytes2Seconds(TGMixerHandle, std::int64_t) override { return Fail(mxeHandle, -1.0); }
    std::int64_t ChannelSeconds2Bytes(TGMixerHandle, double) override {
        return Fail(mxeHandle, std::int64_t(-1));
    }
    bool ChannelSetModulePosition(TGMixerHandle, TGModulePosition) override { return Fail(mxeHandle, false); }
    bool ChannelGetModulePosition(TGMixerHandle, TGModulePosition&) override {
        return Fail(mxeHandle, false);
    }
    TGMixerHandle ChannelSetEndSync(TGMixerHandle, std::uint64_t) override {
        return Fail(mxeHandle, TGMixerHandle(0));
    }
    bool ChannelRemoveSync(TGMixerHandle, TGMixerHandle) override { return Fail(mxeHandle, false); }
    // Empty without an error: there are never channel ends or syncs to report.
    std::vector<TGMixerEvent> PollEvents() override { return {}; }
    TGMixerHandle ChannelSetReverb(TGMixerHandle) override { return Fail(mxeHandle, TGMixerHandle(0)); }
    bool ReverbSetParameters(TGMixerHandle, const TGReverbParams&) override { return Fail(mxeHandle, false); }
    bool ChannelRemoveFX(TGMixerHandle, TGMixerHandle) override { return Fail(mxeHandle, false); }

private:
    // Starts at 100, the top of the range SetVolume keeps.
    int FVolume = 100;
};
