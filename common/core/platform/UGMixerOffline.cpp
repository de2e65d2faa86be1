/*
 * Pulls interleaved stereo frames on demand; counts of zero or below give an empty vector.
 */
#include "UGMixerOffline.h"

std::vector<float> TGMixerOffline::Render(int Frames) {
    std::vector<float> Out(static_cast<std::size_t>(Frames > 0 ? Frames : 0) * 2);
    if (Frames > 0) Mix(Out.data(), Frames);
    return Out;
}
