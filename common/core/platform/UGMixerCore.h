#pragma once
// The mixing engine shared by the SDL and offline outputs: channels with their slides, the
// resampling of each channel to the mix rate, the module reverb, and the queue of ends of
// playback for the main thread. Mix is called by the output (SDL's audio thread or a test).

#include "UGAudioDecoder.h"
#include "UGMixer.h"
#include "UGReverb.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

struct soxr;

class TGMixerCore : public TGMixer {
public:
    TGMixerCore();
    ~TGMixerCore() override;
    TGMixerCore(const TGMixerCore&) = delete;
    TGMixerCore& operator=(const TGMixerCore&) = delete;

    // Mixes Frames stereo frames into Stereo (overwriting it). While the output is paused it
    // writes silence and advances nothing.
    void Mix(float* Stereo, int Frames);

    bool Start() override;
    bool Pause() override;
    int GetVolume() override;
    bool SetVolume(int Level) override;

    TGMixerHandle SampleLoad(const void* Data, std::size_t Length, int MaxPlaybacks) override;
    TGMixerHandle SampleGetChannel(TGMixerHandle Sample) override;
    bool SampleStop(TGMixerHandle Sample) override;
    bool SampleFree(TGMixerHandle Sample) override;
    TGMixerHandle StreamCreate(const void* Data, std::size_t Length) override;
    bool StreamFree(TGMixerHandle Stream) override;
    TGMixerHandle MusicLoad(const void* Data, std::size_t Length) override;
    bool MusicFree(TGMixerHandle Music) override;

    bool ChannelPlay(TGMixerHandle Channel, bool Restart) override;
    bool ChannelStop(TGMixerHandle Channel) override;
    bool ChannelPause(TGMixerHandle Channel) override;
    TGChannelActivity ChannelIsActive(TGMixerHandle Channel) override;
    bool ChannelGetAttributes(TGMixerHandle Channel, TGChannelAttributes& Attributes) override;
    bool ChannelSetAttributes(TGMixerHandle Channel, int Freq, int Volume, int Pan) override;
    bool ChannelSlideAttributes(TGMixerHandle Channel, int Freq, int Volume, int Pan, int TimeMs) override;
    int ChannelIsSliding(TGMixerHandle Channel) override;
    bool ChannelGetLooped(TGMixerHandle Channel) override;
    bool ChannelSetLooped(TGMixerHandle Channel, bool Looped) override;
    std::int64_t ChannelGetLength(TGMixerHandle Channel) override;
    std::int64_t ChannelGetPosition(TGMixerHandle Channel) override;
    bool ChannelSetPosition(TGMixerHandle Channel, std::int64_t Bytes) override;
    double ChannelBytes2Seconds(TGMixerHandle Channel, std::int64_t Bytes) override;
    std::int64_t ChannelSeconds2Bytes(TGMixerHandle Channel, double Seconds) override;
    bool ChannelSetModulePosition(TGMixerHandle Channel, TGModulePosition Position) override;
    bool ChannelGetModulePosition(TGMixerHandle Channel, TGModulePosition& Position) override;
    TGMixerHandle ChannelSetEndSync(TGMixerHandle Channel, std::uint64_t User) override;
    bool ChannelRemoveSync(TGMixerHandle Channel, TGMixerHandle Sync) override;
    std::vector<TGMixerEvent> PollEvents() override;
    TGMixerHandle ChannelSetReverb(TGMixerHandle Channel) override;
    bool ReverbSetParameters(TGMixerHandle FX, const TGReverbParams& Params) override;
    bool ChannelRemoveFX(TGMixerHandle Channel, TGMixerHandle FX) override;

    // The number of channels that exist (playing or not); for tests of recycling.
    int GetChannelCount();

private:
    struct TSample {
        std::vector<float> Frames; // stereo
        int Rate = MixerRate;
        int MaxPlaybacks = 1;
    };
    struct TSlide {
        bool Active = false;
        double From = 0, To = 0;
        std::int64_t Total = 0, Done = 0;
    };
    enum { slFreq, slVolume, slPan };
    struct TChannel {
        TGMixerHandle Handle = 0;
        TGMixerHandle SampleHandle = 0; // 0 for streams and music
        std::shared_ptr<const TSample> Sample;
        std::int64_t SamplePos = 0;
        // The played place: where the last rewind went, plus the source frames heard since.
        std::int64_t PosBase = 0;
        double Played = 0;
        std::unique_ptr<TGAudioDecoder> Decoder;
        bool IsModule = false;
        int Rate = MixerRate;
        double Attr[3] = {MixerRate, 100, 0}; // frequency, volume, pan
        TSlide Slides[3];
        bool FadeToStop = false;
        bool Playing = false;
        bool Paused = false;
        bool Looped = false;
        bool SourceEnded = false;
        soxr* Resampler = nullptr;
        double Ratio = 0;
        std::vector<float> In;
        std::vector<std::pair<TGMixerHandle, std::uint64_t>> Syncs;
        std::unique_ptr<TGReverb> Reverb;
        TGMixerHandle FX = 0;
        TGMixerCore* Owner = nullptr;
    };

    TChannel* Find(TGMixerHandle Channel); // under FLock
    TGMixerHandle NewHandle() { return ++FNextHandle; }
    TGMixerHandle AddChannel(std::unique_ptr<TChannel> Channel); // under FLock
    void FreeResampler(TChannel& Channel);
    void Rewind(TChannel& Channel, std::int64_t Frame);
    std::int64_t SourcePos(const TChannel& Channel) const;
    void MixChannel(TChannel& Channel, float* Stereo, int Frames);
    static std::size_t ReadSource(void* State, const void** Data, std::size_t Requested);
    void QueueEnd(TChannel& Channel, bool Looped);

    std::mutex FLock;
    std::atomic<TGMixerHandle> FNextHandle{0};
    bool FPaused = false;
    int FVolume = 100;
    std::map<TGMixerHandle, std::shared_ptr<const TSample>> FSamples;
    std::map<TGMixerHandle, std::unique_ptr<TChannel>> FChannels;
    std::vector<TGMixerEvent> FEvents;
    std::vector<float> FScratch;
};
