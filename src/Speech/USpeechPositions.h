#pragma once
// The places from which the characters of a location speak: for each speaker's name, the screen
// point the speech bubble's tail points at, the side of that point on which the bubble stands,
// and the avatar shown beside the text. A location registers its positions when it is loaded and
// activated (the player always speaks from "Player"); the speech steps look them up. Main thread
// only.

#include "UGMath.h"
#include "UGObject.h"

#include <string>
#include <vector>

// A compass direction. As a bubble's orientation: the direction from the speaker's point to the
// bubble (dN: the bubble stands above the point).
enum TGDirection { dN = 0, dNE = 1, dE = 2, dSE = 3, dS = 4, dSW = 5, dW = 6, dNW = 7 };

// Whether Value names a direction (0..7), as scripts pass it.
inline bool IsValidDirection(int Value) {
    return Value >= dN && Value <= dNW;
}

struct TSpeechPositionDesc {
    // The location that registered the position. Only compared, never reached through: the
    // registry does not follow its lifetime (see RemoveOwner).
    TGObject* Owner = nullptr;
    std::string ID;
    TGFlatVector RootPosition; // the speaker's point on the screen
    TGDirection Orientation = dN;
    std::string AvatarName;
    std::string AvatarURL;
};

class TSpeechPositionRegistry : public TGObject {
    TG_CLASS(TSpeechPositionRegistry, TGObject)
    explicit TSpeechPositionRegistry(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Overwrites the entry of ID (compared exactly) in its place, or appends a new one.
    void RegisterSpeechPosition(TGObject* Owner, const std::string& ID, TGFlatVector RootPosition,
                                TGDirection Orientation, const std::string& AvatarName,
                                const std::string& AvatarURL);
    // The same, as a location's script gives it: the point in whole pixels and the orientation as
    // a number. An orientation that names no direction is a data error and the bubble stands
    // above the point (dN).
    void RegisterSpeechPosition(TGObject* Owner, const std::string& ID, int X, int Y, int Orientation,
                                const std::string& AvatarName, const std::string& AvatarURL);
    // The first entry of ID (compared exactly), or -1.
    int IndexOf(const std::string& ID) const;
    int GetCount() const { return int(FItems.size()); }
    // A copy of the entry; raises std::out_of_range for an index that is not one.
    TSpeechPositionDesc GetItem(int Index) const { return FItems.at(std::size_t(Index)); }
    // Drops every entry that Owner registered (a location that goes away).
    void RemoveOwner(const TGObject* Owner);
    void Clear() { FItems.clear(); }

private:
    std::vector<TSpeechPositionDesc> FItems;
};
