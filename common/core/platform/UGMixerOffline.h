#pragma once
// The offline output: nothing plays by itself; the owner pulls mixed frames. Tests inspect them,
// and the content tool writes them into a file. Deterministic: the same calls give the same frames.

#include "UGMixerCore.h"

class TGMixerOffline : public TGMixerCore {
public:
    // The next Frames stereo frames (2 × Frames floats, 32-bit at MixerRate).
    std::vector<float> Render(int Frames);
};
