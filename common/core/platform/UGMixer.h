#pragma once
// The audio mixer under the audio device: samples, streams and module music mixed by the engine
// itself and handed to an output (SDL, the no-sound device or an offline buffer).
//
// The operations are handle-based, like the audio library the device was designed around, so
// that the device keeps its error codes and messages: every failing call returns 0 (or false, or
// -1) and leaves its code for GetLastError on the calling thread.
//
// Format: the mix is 32-bit float stereo, interleaved, at MixerRate (44100 Hz). Byte positions
// count 16-bit stereo frames of the channel's own rate (4 bytes a frame), as the library did.
//
// Samples and streams: a sample is decoded into memory once and shared by up to its maximum
// playbacks of channels (short clicks); a stream is decoded while it plays and is its own channel
// (long ambiences). Which one a sound becomes is the caller's rule; the mixer offers both.
//
// Threads: loading (SampleLoad, StreamCreate, MusicLoad) may run on any thread. Every other call
// belongs to the main thread. The mixing thread never calls back into the engine: ends of playback
// are queued and handed out by PollEvents.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TGMixerHandle = std::uint32_t; // 0 is no handle

constexpr int MixerRate = 44100;
constexpr int MixerChannels = 2;

// Error codes, numbered as the audio library numbered them.
enum TGMixerError : int {
    mxeOK = 0,
    mxeMem = 1,
    mxeFileOpen = 2,
    mxeDriver = 3,
    mxeHandle = 5,
    mxeFormat = 6,
    mxePosition = 7,
    mxeInit = 8,
    mxeStart = 9,
    mxeAlready = 14,
    mxeNoChan = 18,
    mxeNoPlay = 24,
    mxeIllType = 19,
    mxeIllParam = 20,
    mxeNoFX = 34,
    mxeNotAvail = 37,
    mxeDecode = 38,
    mxeFileForm = 41,
    mxeUnknown = -1,
};

// "BASS_OK", "BASS_ERROR_MEM", ... for the library's published codes; "BASS_ERROR_UNKNOWN" for
// every other code.
const char* MixerErrorName(int Code);

// State of a channel, as ChannelIsActive reports it.
enum TGChannelActivity : int { caStopped = 0, caPlaying = 1, caPaused = 3 };

// Bits of ChannelIsSliding.
constexpr int MixerSlideFreq = 1;
constexpr int MixerSlideVolume = 2;
constexpr int MixerSlidePan = 4;

// Attribute values that leave an attribute unchanged in ChannelSetAttributes and
// ChannelSlideAttributes, and the volume that fades out and stops.
constexpr int MixerKeepFreq = -1;
constexpr int MixerKeepVolume = -1;
constexpr int MixerKeepPan = -101;
constexpr int MixerFadeToStop = -2;

// Attribute ranges; values outside are clamped.
constexpr int MixerMinFreq = 100;
constexpr int MixerMaxFreq = 100000;

struct TGChannelAttributes {
    int Freq = MixerRate; // Hz
    int Volume = 100;     // 0..100
    int Pan = 0;          // -100..100
};

// A module position: order and row.
struct TGModulePosition {
    int Order = 0;
    int Row = 0;
};

// Parameters of the reverb on module music, as the device computes them.
struct TGReverbParams {
    float InGain = 0;        // dB, -96..0
    float ReverbMix = -96;   // dB of the reverberated signal, -96..0
    float ReverbTime = 1000; // ms, 0.001..3000
    float HighFreqRTRatio = 0.001f;
};

// An end of playback, reported to the main thread. Looped is true when the channel went on from
// its start (the sync of a looping channel fires at every turn).
struct TGMixerEvent {
    TGMixerHandle Sync = 0;
    TGMixerHandle Channel = 0;
    std::uint64_t User = 0;
    bool Looped = false;
};

class TGMixer {
public:
    virtual ~TGMixer() = default;

    // Output. Start and Pause resume and halt the whole mix: nothing advances while paused.
    virtual bool Start() = 0;
    virtual bool Pause() = 0;
    // The output level 0..100; -1 on failure.
    virtual int GetVolume() = 0;
    virtual bool SetVolume(int Level) = 0;

    // The code of the last failed call on this thread.
    static int GetLastError();

    // Loading: the data is decoded or copied, so the caller's buffer can go at once.
    // SampleLoad: at most MaxPlaybacks channels (at least 1) play it at the same time.
    virtual TGMixerHandle SampleLoad(const void* Data, std::size_t Length, int MaxPlaybacks) = 0;
    // A channel for the sample, stopped at its start; 0 with mxeNoChan when all its playbacks
    // are busy. Stopped channels of the sample are recycled (their handles become invalid).
    virtual TGMixerHandle SampleGetChannel(TGMixerHandle Sample) = 0;
    virtual bool SampleStop(TGMixerHandle Sample) = 0;
    virtual bool SampleFree(TGMixerHandle Sample) = 0;
    // A stream decodes from its own copy of the bytes while it plays; the handle is its channel.
    virtual TGMixerHandle StreamCreate(const void* Data, std::size_t Length) = 0;
    virtual bool StreamFree(TGMixerHandle Stream) = 0;
    // Module music (xm, it, mo3, mod, ...); the handle is its channel.
    virtual TGMixerHandle MusicLoad(const void* Data, std::size_t Length) = 0;
    virtual bool MusicFree(TGMixerHandle Music) = 0;

    // Channels. Restart true plays from the start; false resumes where the channel stands (a
    // channel that played to its end starts again). Playing ends a running fade-to-stop.
    virtual bool ChannelPlay(TGMixerHandle Channel, bool Restart) = 0;
    virtual bool ChannelStop(TGMixerHandle Channel) = 0;
    virtual bool ChannelPause(TGMixerHandle Channel) = 0;
    // caStopped for an invalid handle too, so a recycled channel reads as finished.
    virtual TGChannelActivity ChannelIsActive(TGMixerHandle Channel) = 0;
    virtual bool ChannelGetAttributes(TGMixerHandle Channel, TGChannelAttributes& Attributes) = 0;
    // MixerKeep... values leave an attribute as it is; a set attribute ends its running slide.
    // While a fade-to-stop runs, volume changes are ignored: the fade and the stop go on.
    virtual bool ChannelSetAttributes(TGMixerHandle Channel, int Freq, int Volume, int Pan) = 0;
    // Slides advance with mixed frames, so they freeze while the channel or the output is paused.
    // Volume MixerFadeToStop fades to silence and stops the channel; Time 0 applies at once.
    virtual bool ChannelSlideAttributes(TGMixerHandle Channel, int Freq, int Volume, int Pan, int TimeMs) = 0;
    virtual int ChannelIsSliding(TGMixerHandle Channel) = 0;
    virtual bool ChannelGetLooped(TGMixerHandle Channel) = 0;
    virtual bool ChannelSetLooped(TGMixerHandle Channel, bool Looped) = 0;

    // Positions in bytes (see the format above); length -1 on failure.
    virtual std::int64_t ChannelGetLength(TGMixerHandle Channel) = 0;
    virtual std::int64_t ChannelGetPosition(TGMixerHandle Channel) = 0;
    virtual bool ChannelSetPosition(TGMixerHandle Channel, std::int64_t Bytes) = 0;
    virtual double ChannelBytes2Seconds(TGMixerHandle Channel, std::int64_t Bytes) = 0;
    virtual std::int64_t ChannelSeconds2Bytes(TGMixerHandle Channel, double Seconds) = 0;
    // Module music only.
    virtual bool ChannelSetModulePosition(TGMixerHandle Channel, TGModulePosition Position) = 0;
    virtual bool ChannelGetModulePosition(TGMixerHandle Channel, TGModulePosition& Position) = 0;

    // End-of-playback notification: queued when the channel reaches its end (and at every turn
    // of a looping channel), handed out by PollEvents with User.
    virtual TGMixerHandle ChannelSetEndSync(TGMixerHandle Channel, std::uint64_t User) = 0;
    virtual bool ChannelRemoveSync(TGMixerHandle Channel, TGMixerHandle Sync) = 0;
    // Collects the queued ends; call it from the main thread, e.g. once a frame.
    virtual std::vector<TGMixerEvent> PollEvents() = 0;

    // The reverb effect (module music); 0 with mxeNoFX where there is none.
    virtual TGMixerHandle ChannelSetReverb(TGMixerHandle Channel) = 0;
    virtual bool ReverbSetParameters(TGMixerHandle FX, const TGReverbParams& Params) = 0;
    virtual bool ChannelRemoveFX(TGMixerHandle Channel, TGMixerHandle FX) = 0;

protected:
    // Records Code for GetLastError and returns Result, so that failures read
    // "return Fail(mxeHandle, 0)".
    template <typename T> static T Fail(int Code, T Result) {
        SetLastError(Code);
        return Result;
    }
    static void SetLastError(int Code);
};
