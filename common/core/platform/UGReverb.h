#pragma once
// A small Freeverb-style reverb (parallel damped combs into series all-passes, per side) for
// module music. Its parameters are those of the reverb the device was designed around: a wet
// level in dB and a decay time in ms.

#include "UGMixer.h"

#include <vector>

class TGReverb {
public:
    explicit TGReverb(int Rate = MixerRate);
    void SetParameters(const TGReverbParams& Params);
    // Adds the reverberated signal to Frames stereo frames in place.
    void Process(float* Stereo, int Frames);
    void Clear();

private:
    struct TComb {
        std::vector<float> Buffer;
        std::size_t Pos = 0;
        float Store = 0;
    };
    struct TAllPass {
        std::vector<float> Buffer;
        std::size_t Pos = 0;
    };
    int FRate;
    float FInGain = 1;
    float FWet = 0;
    float FDamp = 0.2f;
    std::vector<float> FFeedback; // per comb: the decay to -60 dB after the reverb time
    TComb FCombs[2][8];
    TAllPass FAllPasses[2][4];
};
