/*
 * Stores the no-sound device's volume, clamped to 0..100 (150 becomes 100).
 */
#include "UGMixerNull.h"

#include <algorithm>

bool TGMixerNull::SetVolume(int Level) {
    FVolume = std::clamp(Level, 0, 100);
    return true;
}
