/*
 * Puts libsndfile and libopenmpt behind TGAudioDecoder. Each decoder reads straight from a shared
 * byte string that it holds itself, so the bytes stay alive as long as the decoder does.
 * OpenSoundDecoder and OpenModuleDecoder build a decoder, run its Open, and hand it out only when
 * Open answers mxeOK, so a caller only ever receives a decoder with a live library handle. Read
 * always fills interleaved stereo floats and adds the frames it returned to the position that Tell
 * reports. DecodeAll pulls blocks until a read returns nothing.
 */
#include "UGAudioDecoder.h"

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// libsndfile reads through these callbacks from the shared bytes.
struct TMemoryFile {
    // Shared ownership keeps the bytes valid for as long as libsndfile may call back into them;
    // Pos is the read offset, which MemSeek keeps within 0..size.
    std::shared_ptr<const std::string> Data;
    sf_count_t Pos = 0;
};

sf_count_t MemLength(void* User) {
    return static_cast<sf_count_t>(static_cast<TMemoryFile*>(User)->Data->size());
}

// Turns Whence into an absolute offset (anything other than SEEK_SET or SEEK_CUR counts from the
// end) and refuses targets outside 0..size with -1, leaving Pos unchanged; with size 100 and Pos
// 40, SEEK_CUR -50 gives -10 and fails.
sf_count_t MemSeek(sf_count_t Offset, int Whence, void* User) {
    auto& File = *static_cast<TMemoryFile*>(User);
    const auto Size = static_cast<sf_count_t>(File.Data->size());
    sf_count_t Target = Whence == SEEK_SET ? Offset : Whence == SEEK_CUR ? File.Pos + Offset : Size + Offset;
    if (Target < 0 || Target > Size) return -1;
    File.Pos = Target;
    return File.Pos;
}

sf_count_t MemRead(void* Ptr, sf_count_t Count, void* User) {
    auto& File = *static_cast<TMemoryFile*>(User);
    const auto Size = static_cast<sf_count_t>(File.Data->size());
    // Copies what is left, never a negative amount: with size 100, Pos 90 and Count 32 this copies
    // 10 bytes, and at the end it copies 0.
    const sf_count_t N = std::max<sf_count_t>(0, std::min(Count, Size - File.Pos));
    if (N > 0) std::memcpy(Ptr, File.Data->data() + File.Pos, static_cast<std::size_t>(N));
    File.Pos += N;
    return N;
}

// The file is opened for reading only, so writes report that no bytes were written.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemTell(void* User) {
    return static_cast<TMemoryFile*>(User)->Pos;
}

class TSndFileDecoder : public TGAudioDecoder {
public:
    explicit TSndFileDecoder(std::shared_ptr<const std::string> Data) { FFile.Data = std::move(Data); }
    ~TSndFileDecoder() override {
        if (FSnd) sf_close(FSnd);
    }
    int Open() {
        // One static table serves every decoder; each decoder's own state reaches the callbacks
        // through &FFile, the user pointer.
        static SF_VIRTUAL_IO IO = {MemLength, MemSeek, MemRead, MemWrite, MemTell};
        FSnd = sf_open_virtual(&IO, SFM_READ, &FInfo, &FFile);
        if (!FSnd) return mxeFileForm;
        // A header that claims no channels or an absurd rate cannot be mixed.
        if (FInfo.channels < 1 || FInfo.samplerate < 1 || FInfo.samplerate > 384000) return mxeFormat;
        return mxeOK;
    }
    int GetRate() const override { return FInfo.samplerate; }
    // libsndfile reports the largest count when a header does not say; a day at the highest rate
    // is more than any real sound, so anything above counts as unknown.
    std::int64_t GetFrames() const override {
        // An unseekable stream, or a count that is negative or over a day at 384000 Hz, is
        // reported as -1.
        return FInfo.seekable && FInfo.frames >= 0 && FInfo.frames <= std::int64_t(86400) * 384000
                   ? FInfo.frames
                   : -1;
    }
    std::size_t Read(float* Stereo, std::size_t Frames) override {
        const auto Channels = static_cast<std::size_t>(FInfo.channels);
        // Stereo input is decoded straight into the caller's buffer, with no copy.
        if (Channels == 2) {
            const auto N = sf_readf_float(FSnd, Stereo, static_cast<sf_count_t>(Frames));
            // A negative (error) result counts as 0 frames, which ends reading.
            const auto Got = static_cast<std::size_t>(std::max<sf_count_t>(N, 0));
            FPos += static_cast<std::int64_t>(Got);
            return Got;
        }
        // The scratch buffer holds Frames times Channels samples and is reused across calls.
        FScratch.resize(Frames * Channels);
        const auto N = sf_readf_float(FSnd, FScratch.data(), static_cast<sf_count_t>(Frames));
        const auto Got = static_cast<std::size_t>(std::max<sf_count_t>(N, 0));
        // Mono goes to both sides; of more channels the first two are front left and right.
        for (std::size_t I = 0; I < Got; ++I) {
            Stereo[2 * I] = FScratch[I * Channels];
            Stereo[2 * I + 1] = FScratch[I * Channels + (Channels > 1 ? 1 : 0)];
        }
        FPos += static_cast<std::int64_t>(Got);
        return Got;
    }
    bool Seek(std::int64_t Frame) override {
        if (!FInfo.seekable) return false;
        // The target is clamped into 0..frames (a negative frame count clamps to 0), and FPos
        // changes only when sf_seek succeeds.
        Frame = std::clamp<std::int64_t>(Frame, 0, std::max<sf_count_t>(FInfo.frames, 0));
        if (sf_seek(FSnd, Frame, SEEK_SET) < 0) return false;
        FPos = Frame;
        return true;
    }
    std::int64_t Tell() const override { return FPos; }

private:
    TMemoryFile FFile;
    SF_INFO FInfo{};
    SNDFILE* FSnd = nullptr;
    std::int64_t FPos = 0;
    std::vector<float> FScratch;
};

// Seconds from libopenmpt as frames, kept within a day whatever a damaged module claims.
std::int64_t ToFrames(double Seconds) {
    // For example, 2.5 seconds gives 2.5 * MixerRate frames; NaN or infinity gives 0 and negatives
    // clamp to 0.
    return std::isfinite(Seconds) ? static_cast<std::int64_t>(std::clamp(Seconds, 0.0, 86400.0) * MixerRate)
                                  : 0;
}

class TModuleDecoder : public TGAudioDecoder {
public:
    explicit TModuleDecoder(std::shared_ptr<const std::string> Data) : FData(std::move(Data)) {}
    ~TModuleDecoder() override {
        if (FModule) openmpt_module_destroy(FModule);
    }
    int Open() {
        int Code = 0;
        // Logging is silenced and library errors are ignored, so a module that fails to load only
        // makes the call return null.
        FModule = openmpt_module_create_from_memory2(FData->data(), FData->size(), &openmpt_log_func_silent,
                                                     nullptr, &openmpt_error_func_ignore, nullptr, &Code,
                                                     nullptr, nullptr);
        if (!FModule) return mxeFileForm;
        openmpt_module_set_repeat_count(FModule, 0);
        // A damaged module may claim any duration.
        FFrames = ToFrames(openmpt_module_get_duration_seconds(FModule));
        return mxeOK;
    }
    int GetRate() const override { return MixerRate; }
    std::int64_t GetFrames() const override { return FFrames; }
    std::size_t Read(float* Stereo, std::size_t Frames) override {
        // Always renders at MixerRate, whatever rate the module was written for.
        const auto Got = openmpt_module_read_interleaved_float_stereo(FModule, MixerRate, Frames, Stereo);
        FPos += static_cast<std::int64_t>(Got);
        return Got;
    }
    bool Seek(std::int64_t Frame) override {
        Frame = std::clamp<std::int64_t>(Frame, 0, FFrames);
        const double At =
            openmpt_module_set_position_seconds(FModule, static_cast<double>(Frame) / MixerRate);
        // The position is taken from where libopenmpt actually landed, not from the frame that was
        // asked for.
        FPos = ToFrames(At);
        return true;
    }
    std::int64_t Tell() const override { return FPos; }
    bool SetModulePosition(TGModulePosition Position) override {
        // Order and row are handed to libopenmpt as they are; the seconds it returns become the
        // new frame position.
        const double At = openmpt_module_set_position_order_row(FModule, Position.Order, Position.Row);
        FPos = ToFrames(At);
        return true;
    }
    bool GetModulePosition(TGModulePosition& Position) const override {
        Position.Order = openmpt_module_get_current_order(FModule);
        Position.Row = openmpt_module_get_current_row(FModule);
        return true;
    }

private:
    std::shared_ptr<const std::string> FData;
    openmpt_module* FModule = nullptr;
    std::int64_t FFrames = 0;
    std::int64_t FPos = 0;
};

} // namespace

// Error is always set; on failure the half-built decoder is destroyed and null is returned.
std::unique_ptr<TGAudioDecoder> OpenSoundDecoder(std::shared_ptr<const std::string> Data, int& Error) {
    auto Decoder = std::make_unique<TSndFileDecoder>(std::move(Data));
    Error = Decoder->Open();
    if (Error != mxeOK) return nullptr;
    return Decoder;
}

std::unique_ptr<TGAudioDecoder> OpenModuleDecoder(std::shared_ptr<const std::string> Data, int& Error) {
    auto Decoder = std::make_unique<TModuleDecoder>(std::move(Data));
    Error = Decoder->Open();
    if (Error != mxeOK) return nullptr;
    return Decoder;
}

// Each pass grows the buffer by room for 4096 stereo frames, reads, then shrinks it to what
// arrived: 1000 frames read leave At + 2000 floats. A read of 0 ends the loop.
std::vector<float> DecodeAll(TGAudioDecoder& Decoder) {
    std::vector<float> Frames;
    const std::size_t Block = 4096;
    for (;;) {
        const std::size_t At = Frames.size();
        Frames.resize(At + Block * 2);
        const std::size_t Got = Decoder.Read(Frames.data() + At, Block);
        Frames.resize(At + Got * 2);
        if (Got == 0) break;
    }
    return Frames;
}
