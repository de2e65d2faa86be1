#pragma once
// The lines a location has queued to be said: a line waits here from the moment its speech step is
// queued until that step is over, so that the same line is never queued twice for one speaker
// (a player clicking a character again and again) and the game screen can tell whether anybody is
// still talking. Main thread only.

#include "UGObject.h"

#include <string>
#include <vector>

struct TSpeechCue {
    std::string PositionID; // the speaker's speech position
    std::string Text;       // the line's text key
    friend bool operator==(const TSpeechCue&, const TSpeechCue&) = default;
};

class TSpeechQueue : public TGObject {
    TG_CLASS(TSpeechQueue, TGObject)
    explicit TSpeechQueue(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Appends (PositionID, Text) and answers true, unless that very pair (both compared exactly)
    // is queued already: then the queue is left as it is and the answer is false.
    bool AddCue(const std::string& PositionID, const std::string& Text);
    // Removes the first entry equal to (PositionID, Text) in both; the later ones move up. No
    // such entry: nothing happens.
    void RemoveCue(const std::string& PositionID, const std::string& Text);
    void Clear() { FItems.clear(); }
    bool IsEmpty() const { return FItems.empty(); }

    int GetCount() const { return int(FItems.size()); }
    // Index 0 is the oldest line.
    const TSpeechCue& GetItem(int Index) const { return FItems.at(std::size_t(Index)); }

private:
    std::vector<TSpeechCue> FItems;
};
