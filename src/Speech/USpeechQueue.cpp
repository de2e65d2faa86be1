/*
 * Matches cues on the whole (position, text) pair with a linear search.
 */
#include "USpeechQueue.h"

#include <algorithm>

bool TSpeechQueue::AddCue(const std::string& PositionID, const std::string& Text) {
    const TSpeechCue Cue{PositionID, Text};
    // The same text for a different position is still accepted.
    if (std::find(FItems.begin(), FItems.end(), Cue) != FItems.end()) return false;
    FItems.push_back(Cue);
    return true;
}

void TSpeechQueue::RemoveCue(const std::string& PositionID, const std::string& Text) {
    const auto Found = std::find(FItems.begin(), FItems.end(), TSpeechCue{PositionID, Text});
    if (Found != FItems.end()) FItems.erase(Found);
}
