/*
 * Mixes many sound sources into one stereo float buffer. Samples are decoded whole into shared
 * stereo frames that several channels can play, while streams and module music each own a decoder
 * read during the mix. The channel, sample and mixer-state calls take FLock, look the handle up
 * with Find and report failure through Fail with an error code. Mix, called by the output, runs
 * MixChannel for each playing channel. MixChannel steps slides per block and pulls audio from the
 * channel's soxr resampler, whose input callback ReadSource reads the sample or decoder. Ends of
 * playback are queued per sync for PollEvents, and seeking frees the resampler so the next block
 * builds a fresh one.
 */
#include "UGMixerCore.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Channels are mixed in blocks; slides and the resampling ratio move once a block.
constexpr int BlockFrames = 256;
// The most source frames ReadSource hands the resampler per call, and the input block size given
// to soxr_set_input_fn; a channel's In buffer grows to at most twice this many floats.
constexpr std::size_t SourceBlock = 1024;
// The highest input/output ratio a channel's resampler accepts: MixerMaxFreq over the mix rate.
constexpr double MaxRatio = static_cast<double>(MixerMaxFreq) / MixerRate + 0.01;
// Frames are converted to bytes by multiplying by 4 and back by integer division, so 10 bytes
// means 2 frames.
constexpr int BytesPerFrame = 4;

// Each thread sees only the error code left by its own last failing call.
thread_local int LastError = mxeOK;

// Index follows the slFreq, slVolume, slPan order: frequency is held within the mixer's limits,
// volume within 0 to 100, and pan within -100 to 100. For example, a pan of 150 becomes 100.
double ClampAttr(int Index, double Value) {
    switch (Index) {
    case 0:
        return std::clamp(Value, static_cast<double>(MixerMinFreq), static_cast<double>(MixerMaxFreq));
    case 1:
        return std::clamp(Value, 0.0, 100.0);
    default:
        return std::clamp(Value, -100.0, 100.0);
    }
}

} // namespace

int TGMixer::GetLastError() {
    return LastError;
}
void TGMixer::SetLastError(int Code) {
    LastError = Code;
}

// The code is the index into the table; a null entry or an index outside the table gives the
// unknown name, so code 10 and code -1 both report it.
const char* MixerErrorName(int Code) {
    static const char* const Names[] = {
        "BASS_OK",
        "BASS_ERROR_MEM",
        "BASS_ERROR_FILEOPEN",
        "BASS_ERROR_DRIVER",
        "BASS_ERROR_BUFLOST",
        "BASS_ERROR_HANDLE",
        "BASS_ERROR_FORMAT",
        "BASS_ERROR_POSITION",
        "BASS_ERROR_INIT",
        "BASS_ERROR_START",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        "BASS_ERROR_ALREADY",
        nullptr,
        "BASS_ERROR_NOPAUSE",
        nullptr,
        "BASS_ERROR_NOCHAN",
        "BASS_ERROR_ILLTYPE",
        "BASS_ERROR_ILLPARAM",
        "BASS_ERROR_NO3D",
        "BASS_ERROR_NOEAX",
        "BASS_ERROR_DEVICE",
        "BASS_ERROR_NOPLAY",
        "BASS_ERROR_FREQ",
        nullptr,
        "BASS_ERROR_NOTFILE",
        nullptr,
        "BASS_ERROR_NOHW",
        nullptr,
        "BASS_ERROR_EMPTY",
        "BASS_ERROR_NONET",
        "BASS_ERROR_CREATE",
        "BASS_ERROR_NOFX",
        "BASS_ERROR_PLAYING",
        nullptr,
        "BASS_ERROR_NOTAVAIL",
        "BASS_ERROR_DECODE",
        "BASS_ERROR_DX",
        "BASS_ERROR_TIMEOUT",
        "BASS_ERROR_FILEFORM",
        "BASS_ERROR_SPEAKER",
        "BASS_ERROR_VERSION",
        "BASS_ERROR_CODEC",
    };
    constexpr int Count = static_cast<int>(sizeof(Names) / sizeof(Names[0]));
    if (Code < 0 || Code >= Count || !Names[Code]) return "BASS_ERROR_UNKNOWN";
    return Names[Code];
}

TGMixerCore::TGMixerCore() = default;

// The resamplers are raw soxr pointers that the channels do not free themselves, so each is
// deleted here before the map destroys the channels.
TGMixerCore::~TGMixerCore() {
    std::lock_guard Lock(FLock);
    for (auto& [Handle, Channel] : FChannels)
        FreeResampler(*Channel);
}

// The caller must hold FLock; the pointer is valid only until the channel is erased.
TGMixerCore::TChannel* TGMixerCore::Find(TGMixerHandle Channel) {
    const auto It = FChannels.find(Channel);
    return It == FChannels.end() ? nullptr : It->second.get();
}

// Nulling the pointer makes a second call do nothing, and it makes MixChannel create a new
// resampler on its next block.
void TGMixerCore::FreeResampler(TChannel& Channel) {
    if (Channel.Resampler) soxr_delete(Channel.Resampler);
    Channel.Resampler = nullptr;
}

// The frequency attribute starts at the source's own rate, so the resampling ratio Attr/MixerRate
// plays it at natural speed; a source at half the mix rate gets a ratio of 0.5.
TGMixerHandle TGMixerCore::AddChannel(std::unique_ptr<TChannel> Channel) {
    Channel->Owner = this;
    Channel->Attr[slFreq] = Channel->Rate;
    const TGMixerHandle Handle = Channel->Handle;
    FChannels[Handle] = std::move(Channel);
    return Handle;
}

bool TGMixerCore::Start() {
    std::lock_guard Lock(FLock);
    FPaused = false;
    return true;
}

bool TGMixerCore::Pause() {
    std::lock_guard Lock(FLock);
    FPaused = true;
    return true;
}

int TGMixerCore::GetVolume() {
    std::lock_guard Lock(FLock);
    return FVolume;
}

bool TGMixerCore::SetVolume(int Level) {
    std::lock_guard Lock(FLock);
    FVolume = std::clamp(Level, 0, 100);
    return true;
}

// Decoding runs before the lock is taken, so loader threads never hold up the mix.
TGMixerHandle TGMixerCore::SampleLoad(const void* Data, std::size_t Length, int MaxPlaybacks) {
    if (!Data || Length == 0) return Fail(mxeIllParam, TGMixerHandle(0));
    int Error = mxeOK;
    // The bytes are copied into a shared string, so the decoder keeps its input after the caller's
    // buffer goes away.
    auto Bytes = std::make_shared<const std::string>(static_cast<const char*>(Data), Length);
    auto Decoder = OpenSoundDecoder(std::move(Bytes), Error);
    if (!Decoder) return Fail(Error, TGMixerHandle(0));
    auto Sample = std::make_shared<TSample>();
    Sample->Rate = Decoder->GetRate();
    // DecodeAll yields interleaved stereo floats, which is why the rest of the code divides
    // Frames.size() by 2 to count frames.
    Sample->Frames = DecodeAll(*Decoder);
    // A MaxPlaybacks of 0 or below still allows one playback.
    Sample->MaxPlaybacks = std::clamp(MaxPlaybacks, 1, 65535);
    // A sound that decodes to nothing is reported as a format error and is not stored.
    if (Sample->Frames.empty()) return Fail(mxeFormat, TGMixerHandle(0));
    std::lock_guard Lock(FLock);
    // Samples, channels, syncs and FX all draw handles from the one increasing counter.
    const TGMixerHandle Handle = NewHandle();
    FSamples[Handle] = std::move(Sample);
    return Handle;
}

// This first erases every channel of the sample that is not playing, including channels handed out
// but never played, and then counts the rest. With MaxPlaybacks 2 and two channels playing, a
// third request fails with mxeNoChan; once one has ended, it is erased and the new channel takes
// its place.
TGMixerHandle TGMixerCore::SampleGetChannel(TGMixerHandle Sample) {
    std::lock_guard Lock(FLock);
    const auto It = FSamples.find(Sample);
    if (It == FSamples.end()) return Fail(mxeHandle, TGMixerHandle(0));
    int Busy = 0;
    for (auto C = FChannels.begin(); C != FChannels.end();) {
        if (C->second->SampleHandle == Sample && !C->second->Playing) {
            FreeResampler(*C->second);
            C = FChannels.erase(C);
            continue;
        }
        if (C->second->SampleHandle == Sample) ++Busy;
        ++C;
    }
    if (Busy >= It->second->MaxPlaybacks) return Fail(mxeNoChan, TGMixerHandle(0));
    auto Channel = std::make_unique<TChannel>();
    Channel->Handle = NewHandle();
    Channel->SampleHandle = Sample;
    // The channel holds the decoded frames through a shared_ptr, so it does not copy the sample's
    // data.
    Channel->Sample = It->second;
    Channel->Rate = It->second->Rate;
    return AddChannel(std::move(Channel));
}

// Only the flags are cleared: the channels remain until SampleGetChannel reclaims them or
// SampleFree removes them.
bool TGMixerCore::SampleStop(TGMixerHandle Sample) {
    std::lock_guard Lock(FLock);
    if (!FSamples.count(Sample)) return Fail(mxeHandle, false);
    for (auto& [Handle, Channel] : FChannels)
        if (Channel->SampleHandle == Sample) Channel->Playing = Channel->Paused = false;
    return true;
}

bool TGMixerCore::SampleFree(TGMixerHandle Sample) {
    std::lock_guard Lock(FLock);
    // erase returns 0 for a handle that is not a loaded sample.
    if (!FSamples.erase(Sample)) return Fail(mxeHandle, false);
    for (auto C = FChannels.begin(); C != FChannels.end();) {
        if (C->second->SampleHandle == Sample) {
            FreeResampler(*C->second);
            C = FChannels.erase(C);
        } else
            ++C;
    }
    return true;
}

// As in SampleLoad, the decoder is opened before the lock is taken; the channel owns it and reads
// from it during Mix.
TGMixerHandle TGMixerCore::StreamCreate(const void* Data, std::size_t Length) {
    if (!Data || Length == 0) return Fail(mxeIllParam, TGMixerHandle(0));
    int Error = mxeOK;
    auto Decoder =
        OpenSoundDecoder(std::make_shared<const std::string>(static_cast<const char*>(Data), Length), Error);
    if (!Decoder) return Fail(Error, TGMixerHandle(0));
    auto Channel = std::make_unique<TChannel>();
    Channel->Rate = Decoder->GetRate();
    Channel->Decoder = std::move(Decoder);
    std::lock_guard Lock(FLock);
    Channel->Handle = NewHandle();
    return AddChannel(std::move(Channel));
}

TGMixerHandle TGMixerCore::MusicLoad(const void* Data, std::size_t Length) {
    if (!Data || Length == 0) return Fail(mxeIllParam, TGMixerHandle(0));
    int Error = mxeOK;
    auto Decoder =
        OpenModuleDecoder(std::make_shared<const std::string>(static_cast<const char*>(Data), Length), Error);
    if (!Decoder) return Fail(Error, TGMixerHandle(0));
    auto Channel = std::make_unique<TChannel>();
    Channel->Rate = Decoder->GetRate();
    Channel->Decoder = std::move(Decoder);
    Channel->IsModule = true;
    std::lock_guard Lock(FLock);
    Channel->Handle = NewHandle();
    return AddChannel(std::move(Channel));
}

bool TGMixerCore::StreamFree(TGMixerHandle Stream) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Stream);
    // Sample channels (nonzero SampleHandle) and modules are refused here, since they are released
    // through SampleFree and MusicFree.
    if (!Channel || Channel->SampleHandle != 0 || Channel->IsModule) return Fail(mxeHandle, false);
    FreeResampler(*Channel);
    FChannels.erase(Stream);
    return true;
}

bool TGMixerCore::MusicFree(TGMixerHandle Music) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Music);
    if (!Channel || !Channel->IsModule) return Fail(mxeHandle, false);
    FreeResampler(*Channel);
    FChannels.erase(Music);
    return true;
}

// A sample position is clamped to 0 through its frame count. A module sent to frame 0 is reset by
// order position, and any other decoder seeks by frame.
void TGMixerCore::Rewind(TChannel& Channel, std::int64_t Frame) {
    if (Channel.Sample)
        Channel.SamplePos =
            std::clamp<std::int64_t>(Frame, 0, static_cast<std::int64_t>(Channel.Sample->Frames.size() / 2));
    else if (Channel.IsModule && Frame == 0)
        Channel.Decoder->SetModulePosition({0, 0});
    else
        Channel.Decoder->Seek(Frame);
    // Clearing this stops ChannelPlay from rewinding the channel a second time.
    Channel.SourceEnded = false;
    // PosBase is read from the decoder's Tell after the seek, so reported positions start from
    // where the decoder actually landed.
    Channel.PosBase = Channel.Sample ? Channel.SamplePos : Channel.Decoder->Tell();
    Channel.Played = 0;
    // The resampler still holds the old signal; a new one starts clean at the new place.
    FreeResampler(Channel);
}

// Played counts source frames, as output frames times the ratio. For a looped 1000-frame source
// with PosBase 900 and Played 250, the position is 1150 % 1000 = 150; unlooped, it stops at 1000.
// A length of 0 or below leaves the sum as it is.
std::int64_t TGMixerCore::SourcePos(const TChannel& Channel) const {
    // The resampler reads ahead, so the decoder's place is not what is heard; count what was mixed.
    std::int64_t Pos = Channel.PosBase + static_cast<std::int64_t>(Channel.Played);
    const std::int64_t Length = Channel.Sample ? static_cast<std::int64_t>(Channel.Sample->Frames.size() / 2)
                                               : Channel.Decoder->GetFrames();
    if (Length > 0) Pos = Channel.Looped ? Pos % Length : std::min(Pos, Length);
    return Pos;
}

bool TGMixerCore::ChannelPlay(TGMixerHandle Handle, bool Restart) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    // A channel that played to its end starts again, as a stopped sample did in the library.
    if (Restart || Channel->SourceEnded) Rewind(*Channel, 0);
    // Playing again cancels a pending fade-to-stop, so the channel goes on at the volume the fade
    // had reached.
    if (Channel->FadeToStop) {
        Channel->FadeToStop = false;
        Channel->Slides[slVolume].Active = false;
    }
    Channel->Playing = true;
    Channel->Paused = false;
    return true;
}

// The place in the source is kept, so a later ChannelPlay without Restart resumes from it; every
// slide is cancelled.
bool TGMixerCore::ChannelStop(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    Channel->Playing = Channel->Paused = false;
    Channel->FadeToStop = false;
    for (auto& Slide : Channel->Slides)
        Slide.Active = false;
    return true;
}

bool TGMixerCore::ChannelPause(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    // Only a playing channel can be paused, and pausing twice fails with mxeAlready.
    if (!Channel->Playing) return Fail(mxeNoPlay, false);
    if (Channel->Paused) return Fail(mxeAlready, false);
    Channel->Paused = true;
    return true;
}

TGChannelActivity TGMixerCore::ChannelIsActive(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    // An unknown handle reads as stopped rather than as an error.
    if (!Channel || !Channel->Playing) return caStopped;
    return Channel->Paused ? caPaused : caPlaying;
}

bool TGMixerCore::ChannelGetAttributes(TGMixerHandle Handle, TGChannelAttributes& Attributes) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    // Attributes are stored as doubles and rounded here; during a slide they show its current
    // step.
    Attributes.Freq = static_cast<int>(std::lround(Channel->Attr[slFreq]));
    Attributes.Volume = static_cast<int>(std::lround(Channel->Attr[slVolume]));
    Attributes.Pan = static_cast<int>(std::lround(Channel->Attr[slPan]));
    return true;
}

bool TGMixerCore::ChannelSetAttributes(TGMixerHandle Handle, int Freq, int Volume, int Pan) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    const int Values[3] = {Freq, Volume, Pan};
    // The arrays follow the slFreq, slVolume, slPan order, and a value equal to its Keep sentinel
    // leaves that attribute alone. A set value cancels any slide on that attribute.
    const int Keep[3] = {MixerKeepFreq, MixerKeepVolume, MixerKeepPan};
    for (int I = 0; I < 3; ++I) {
        if (Values[I] == Keep[I]) continue;
        // A fade-to-stop must end in a stop: a new volume would leave a looped sound running.
        if (I == slVolume && Channel->FadeToStop) continue;
        Channel->Attr[I] = ClampAttr(I, Values[I]);
        Channel->Slides[I].Active = false;
    }
    return true;
}

bool TGMixerCore::ChannelSlideAttributes(TGMixerHandle Handle, int Freq, int Volume, int Pan, int TimeMs) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    // The duration is counted in mix frames, and a negative time counts as 0; 500 ms at a mix rate
    // of 48000 would give 24000 frames.
    const std::int64_t Total = static_cast<std::int64_t>(std::max(TimeMs, 0)) * MixerRate / 1000;
    const int Values[3] = {Freq, Volume, Pan};
    const int Keep[3] = {MixerKeepFreq, MixerKeepVolume, MixerKeepPan};
    for (int I = 0; I < 3; ++I) {
        if (Values[I] == Keep[I]) continue;
        if (I == slVolume && Channel->FadeToStop) continue;
        // The fade-to-stop value is a volume sentinel: the slide goes to 0 and the channel stops
        // when it arrives.
        const bool ToStop = I == slVolume && Values[I] == MixerFadeToStop;
        const double Target = ToStop ? 0.0 : ClampAttr(I, Values[I]);
        // A zero duration applies the value at once, and a fade-to-stop then stops the channel
        // immediately.
        if (Total == 0) {
            Channel->Attr[I] = Target;
            Channel->Slides[I].Active = false;
            if (ToStop) Channel->Playing = Channel->Paused = false;
            continue;
        }
        // The slide starts from the current value, so a slide begun during another one carries on
        // from where that one had reached.
        Channel->Slides[I] = TSlide{true, Channel->Attr[I], Target, Total, 0};
        if (ToStop) Channel->FadeToStop = true;
    }
    return true;
}

int TGMixerCore::ChannelIsSliding(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, 0);
    // The result is a bitmask with one flag per attribute that is still sliding.
    return (Channel->Slides[slFreq].Active ? MixerSlideFreq : 0) |
           (Channel->Slides[slVolume].Active ? MixerSlideVolume : 0) |
           (Channel->Slides[slPan].Active ? MixerSlidePan : 0);
}

bool TGMixerCore::ChannelGetLooped(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    return Channel->Looped;
}

bool TGMixerCore::ChannelSetLooped(TGMixerHandle Handle, bool Looped) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    Channel->Looped = Looped;
    return true;
}

std::int64_t TGMixerCore::ChannelGetLength(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, std::int64_t(-1));
    const std::int64_t Frames = Channel->Sample
                                    ? static_cast<std::int64_t>(Channel->Sample->Frames.size() / 2)
                                    : Channel->Decoder->GetFrames();
    // A decoder that cannot tell its length gives a negative count, which is reported as
    // mxeNotAvail.
    if (Frames < 0) return Fail(mxeNotAvail, std::int64_t(-1));
    return Frames * BytesPerFrame;
}

std::int64_t TGMixerCore::ChannelGetPosition(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, std::int64_t(-1));
    return SourcePos(*Channel) * BytesPerFrame;
}

bool TGMixerCore::ChannelSetPosition(TGMixerHandle Handle, std::int64_t Bytes) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    if (Bytes < 0) return Fail(mxePosition, false);
    // The byte offset is truncated to whole frames.
    Rewind(*Channel, Bytes / BytesPerFrame);
    return true;
}

double TGMixerCore::ChannelBytes2Seconds(TGMixerHandle Handle, std::int64_t Bytes) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, -1.0);
    // The division uses the source's own rate, not the current frequency attribute: 88200 bytes at
    // 22050 Hz gives 22050 frames, or 1.0 second.
    return static_cast<double>(Bytes / BytesPerFrame) / Channel->Rate;
}

std::int64_t TGMixerCore::ChannelSeconds2Bytes(TGMixerHandle Handle, double Seconds) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, std::int64_t(-1));
    // A day bounds the result, so that no value of Seconds overflows.
    if (!std::isfinite(Seconds)) return Fail(mxeIllParam, std::int64_t(-1));
    // Negative seconds give 0; the result is multiplied by 4 bytes per frame.
    return static_cast<std::int64_t>(std::clamp(Seconds, 0.0, 86400.0) * Channel->Rate) * BytesPerFrame;
}

bool TGMixerCore::ChannelSetModulePosition(TGMixerHandle Handle, TGModulePosition Position) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    if (!Channel->IsModule) return Fail(mxeNotAvail, false);
    // This resets the channel as Rewind does, but to an order position, so the position count and
    // the resampler start again from there.
    Channel->Decoder->SetModulePosition(Position);
    Channel->SourceEnded = false;
    Channel->PosBase = Channel->Decoder->Tell();
    Channel->Played = 0;
    FreeResampler(*Channel);
    return true;
}

bool TGMixerCore::ChannelGetModulePosition(TGMixerHandle Handle, TGModulePosition& Position) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    if (!Channel->IsModule) return Fail(mxeNotAvail, false);
    return Channel->Decoder->GetModulePosition(Position);
}

TGMixerHandle TGMixerCore::ChannelSetEndSync(TGMixerHandle Handle, std::uint64_t User) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, TGMixerHandle(0));
    // A channel may hold several syncs, and each one gets its own handle and its own event at
    // every end.
    const TGMixerHandle Sync = NewHandle();
    Channel->Syncs.emplace_back(Sync, User);
    return Sync;
}

bool TGMixerCore::ChannelRemoveSync(TGMixerHandle Handle, TGMixerHandle Sync) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, false);
    const auto Before = Channel->Syncs.size();
    std::erase_if(Channel->Syncs, [Sync](const auto& Item) { return Item.first == Sync; });
    if (Channel->Syncs.size() == Before) return Fail(mxeHandle, false);
    // An end already queued for this sync is dropped: its receiver may be gone.
    std::erase_if(FEvents, [Sync](const TGMixerEvent& Event) { return Event.Sync == Sync; });
    return true;
}

// The queue is swapped out under the lock and left empty, so Mix can keep appending while the
// caller handles the events it took.
std::vector<TGMixerEvent> TGMixerCore::PollEvents() {
    std::lock_guard Lock(FLock);
    std::vector<TGMixerEvent> Events;
    Events.swap(FEvents);
    return Events;
}

TGMixerHandle TGMixerCore::ChannelSetReverb(TGMixerHandle Handle) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel) return Fail(mxeHandle, TGMixerHandle(0));
    // The reverb runs at the mix rate, and repeated calls reuse the same reverb and FX handle.
    if (!Channel->Reverb) Channel->Reverb = std::make_unique<TGReverb>(MixerRate);
    if (!Channel->FX) Channel->FX = NewHandle();
    return Channel->FX;
}

bool TGMixerCore::ReverbSetParameters(TGMixerHandle FX, const TGReverbParams& Params) {
    std::lock_guard Lock(FLock);
    // The FX handle is found by a linear search over all channels, and FX 0 never matches.
    for (auto& [Handle, Channel] : FChannels)
        if (FX != 0 && Channel->FX == FX) {
            Channel->Reverb->SetParameters(Params);
            return true;
        }
    return Fail(mxeHandle, false);
}

bool TGMixerCore::ChannelRemoveFX(TGMixerHandle Handle, TGMixerHandle FX) {
    std::lock_guard Lock(FLock);
    TChannel* Channel = Find(Handle);
    if (!Channel || FX == 0 || Channel->FX != FX) return Fail(mxeHandle, false);
    Channel->FX = 0;
    Channel->Reverb.reset();
    return true;
}

int TGMixerCore::GetChannelCount() {
    std::lock_guard Lock(FLock);
    return static_cast<int>(FChannels.size());
}

// One event is queued per sync. Looped tells the receiver whether the channel went on from the
// start.
void TGMixerCore::QueueEnd(TChannel& Channel, bool Looped) {
    for (const auto& [Sync, User] : Channel.Syncs)
        FEvents.push_back({Sync, Channel.Handle, User, Looped});
}

// The resampler's input: the channel's signal from its current place, turning back to the start
// at the end when the channel loops.
std::size_t TGMixerCore::ReadSource(void* State, const void** Data, std::size_t Requested) {
    TChannel& Channel = *static_cast<TChannel*>(State);
    // Capping the request keeps In at no more than SourceBlock stereo frames.
    Requested = std::min(Requested, SourceBlock);
    Channel.In.resize(Requested * 2);
    *Data = Channel.In.data();
    // There are at most two reads: if the first gives nothing on a looped channel, the source is
    // sent back to its start and read once more.
    for (int Turn = 0; Turn < 2; ++Turn) {
        std::size_t Got = 0;
        if (Channel.Sample) {
            const auto Total = static_cast<std::int64_t>(Channel.Sample->Frames.size() / 2);
            // A sample is copied from SamplePos onward, stopping at its last frame.
            Got = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(Requested), Total - Channel.SamplePos));
            std::memcpy(Channel.In.data(), Channel.Sample->Frames.data() + Channel.SamplePos * 2,
                        Got * 2 * sizeof(float));
            Channel.SamplePos += static_cast<std::int64_t>(Got);
        } else
            Got = Channel.Decoder->Read(Channel.In.data(), Requested);
        if (Got > 0) return Got;
        if (!Channel.Looped) break;
        // Looping: back to the start, once; a source that gives nothing from its start ends.
        if (Channel.Sample)
            Channel.SamplePos = 0;
        else if (Channel.IsModule)
            Channel.Decoder->SetModulePosition({0, 0});
        else
            Channel.Decoder->Seek(0);
        // A loop queues an end with Looped set; PosBase and Played are not reset, and SourcePos
        // wraps them by the length.
        Channel.Owner->QueueEnd(Channel, true);
    }
    // A returned 0 tells soxr that input has ended, so it drains its tail. SourceEnded makes the
    // next ChannelPlay rewind to the start.
    Channel.SourceEnded = true;
    return 0;
}

// The work is done in blocks of at most 256 frames. For each block it advances the slides, sets or
// changes the resampling ratio, pulls N output frames, counts the source frames heard, applies
// reverb, and adds the result with volume and pan ramped across the block. It stops early once the
// channel stops playing.
void TGMixerCore::MixChannel(TChannel& Channel, float* Stereo, int Frames) {
    float* Block = FScratch.data();
    for (int Done = 0; Done < Frames && Channel.Playing;) {
        const int N = std::min(BlockFrames, Frames - Done);
        const double VolumeBefore = Channel.Attr[slVolume];
        const double PanBefore = Channel.Attr[slPan];
        bool FadeDone = false;
        for (int I = 0; I < 3; ++I) {
            TSlide& Slide = Channel.Slides[I];
            if (!Slide.Active) continue;
            // For a volume slide from 100 to 0 over 1024 frames, the first full block brings Done
            // to 256 and the volume to 75.
            Slide.Done = std::min(Slide.Total, Slide.Done + N);
            Channel.Attr[I] =
                Slide.From + (Slide.To - Slide.From) * static_cast<double>(Slide.Done) / Slide.Total;
            if (Slide.Done == Slide.Total) {
                Slide.Active = false;
                if (I == slVolume && Channel.FadeToStop) FadeDone = true;
            }
        }
        const double Ratio = Channel.Attr[slFreq] / MixerRate;
        if (!Channel.Resampler) {
            soxr_error_t Error = nullptr;
            const soxr_io_spec_t IO = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t Quality = soxr_quality_spec(SOXR_HQ, SOXR_VR);
            // The resampler is created lazily, so after a seek or a FreeResampler the next block
            // starts clean from the source's current place.
            Channel.Resampler = soxr_create(MaxRatio, 1, MixerChannels, &Error, &IO, &Quality, nullptr);
            if (!Channel.Resampler || Error) {
                FreeResampler(Channel);
                Channel.Playing = false;
                return;
            }
            // ReadSource receives the channel itself as its state and pulls up to SourceBlock
            // frames per call.
            soxr_set_input_fn(Channel.Resampler, &ReadSource, &Channel, SourceBlock);
            soxr_set_io_ratio(Channel.Resampler, Ratio, 0);
            Channel.Ratio = Ratio;
        } else if (Ratio != Channel.Ratio) {
            // A changed ratio is spread over the block's N output frames.
            soxr_set_io_ratio(Channel.Resampler, Ratio, static_cast<std::size_t>(N));
            Channel.Ratio = Ratio;
        }
        const std::size_t Got = soxr_output(Channel.Resampler, Block, static_cast<std::size_t>(N));
        // Played stays fractional, because output frames times the ratio is rarely a whole number
        // of source frames.
        Channel.Played += static_cast<double>(Got) * Channel.Ratio;
        if (Channel.Reverb) Channel.Reverb->Process(Block, static_cast<int>(Got));
        // Volume and pan move in a straight line across the block, so slides do not click.
        const double VolumeAfter = Channel.Attr[slVolume];
        const double PanAfter = Channel.Attr[slPan];
        for (std::size_t F = 0; F < Got; ++F) {
            // T uses F+1, so the last frame of a full block lands exactly on the attribute's value
            // at the end of the block.
            const double T = static_cast<double>(F + 1) / N;
            const double Volume = (VolumeBefore + (VolumeAfter - VolumeBefore) * T) / 100.0;
            const double Pan = (PanBefore + (PanAfter - PanBefore) * T) / 100.0;
            // Pan lowers only the far side, linearly: at pan 50 the left gain is 0.5 times the
            // volume and the right gain is the full volume.
            const double Left = Volume * (Pan > 0 ? 1.0 - Pan : 1.0);
            const double Right = Volume * (Pan < 0 ? 1.0 + Pan : 1.0);
            Stereo[2 * (Done + F)] += static_cast<float>(Block[2 * F] * Left);
            Stereo[2 * (Done + F) + 1] += static_cast<float>(Block[2 * F + 1] * Right);
        }
        Done += N;
        // A finished fade-to-stop stops the channel without an end event and keeps its resampler
        // and place.
        if (FadeDone) {
            Channel.FadeToStop = false;
            Channel.Playing = false;
        } else if (Got < static_cast<std::size_t>(N)) {
            // The signal and the resampler's tail are out: the end of playback.
            Channel.Playing = false;
            FreeResampler(Channel);
            QueueEnd(Channel, false);
        }
    }
}

void TGMixerCore::Mix(float* Stereo, int Frames) {
    // The buffer is cleared before the lock is taken, so a paused mixer still writes silence.
    std::fill(Stereo, Stereo + static_cast<std::ptrdiff_t>(Frames) * 2, 0.0f);
    std::lock_guard Lock(FLock);
    if (FPaused) return;
    // The scratch buffer holds one block of stereo frames, which MixChannel fills from the
    // resampler.
    FScratch.resize(static_cast<std::size_t>(BlockFrames) * 2);
    for (auto& [Handle, Channel] : FChannels)
        if (Channel->Playing && !Channel->Paused) MixChannel(*Channel, Stereo, Frames);
    // The master volume scales the summed mix after every channel has been added: 50 halves every
    // value.
    const float Level = static_cast<float>(FVolume) / 100.0f;
    if (Level != 1.0f)
        for (std::ptrdiff_t I = 0; I < static_cast<std::ptrdiff_t>(Frames) * 2; ++I)
            Stereo[I] *= Level;
}
