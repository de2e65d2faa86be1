#pragma once
// Decoding of sound files behind one interface: libsndfile for wav, ogg and mp3, libopenmpt for
// module music. Both read from memory; a decoder keeps the bytes alive itself.

#include "UGMixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGAudioDecoder {
public:
    virtual ~TGAudioDecoder() = default;
    // Frames per second of the decoded signal.
    virtual int GetRate() const = 0;
    // Length in frames; -1 when unknown.
    virtual std::int64_t GetFrames() const = 0;
    // Fills up to Frames stereo float frames; fewer (0) at the end.
    virtual std::size_t Read(float* Stereo, std::size_t Frames) = 0;
    // Moves to Frame (clamped into the signal); false when the file cannot seek.
    virtual bool Seek(std::int64_t Frame) = 0;
    virtual std::int64_t Tell() const = 0;
    // Module positions; false for sounds that are not modules.
    virtual bool SetModulePosition(TGModulePosition) { return false; }
    virtual bool GetModulePosition(TGModulePosition&) const { return false; }
};

// A decoder for wav, ogg, mp3 (whatever libsndfile reads); null with Error set when the data is
// not a sound it reads (mxeFileForm) or has no samples (mxeFormat).
std::unique_ptr<TGAudioDecoder> OpenSoundDecoder(std::shared_ptr<const std::string> Data, int& Error);
// A decoder for module music; rendered at MixerRate, playing once (the mixer loops it).
std::unique_ptr<TGAudioDecoder> OpenModuleDecoder(std::shared_ptr<const std::string> Data, int& Error);
// Decodes all of a decoder into stereo frames.
std::vector<float> DecodeAll(TGAudioDecoder& Decoder);
