/*
 * Keeps the registry's entries in one vector searched front to back. RegisterSpeechPosition is the
 * only way in and replaces an existing ID instead of adding it again, so each ID has at most one
 * entry, while RemoveOwner sweeps out all of a location's entries at once.
 */
#include "USpeechPositions.h"

#include "UGError.h"

#include <algorithm>

void TSpeechPositionRegistry::RegisterSpeechPosition(TGObject* Owner, const std::string& ID,
                                                     TGFlatVector RootPosition, TGDirection Orientation,
                                                     const std::string& AvatarName,
                                                     const std::string& AvatarURL) {
    TSpeechPositionDesc Desc{Owner, ID, RootPosition, Orientation, AvatarName, AvatarURL};
    const int Index = IndexOf(ID);
    // Replaced in place, so the other entries keep their order. The new Owner takes over the ID,
    // so a later RemoveOwner of the earlier owner leaves this entry alone.
    if (Index >= 0)
        FItems[std::size_t(Index)] = std::move(Desc);
    else
        FItems.push_back(std::move(Desc));
}

void TSpeechPositionRegistry::RegisterSpeechPosition(TGObject* Owner, const std::string& ID, int X, int Y,
                                                     int Orientation, const std::string& AvatarName,
                                                     const std::string& AvatarURL) {
    TGDirection Direction = dN;
    // An Orientation of 9 or -1 is reported, but the position is still registered, facing dN.
    if (IsValidDirection(Orientation))
        Direction = static_cast<TGDirection>(Orientation);
    else
        ReportDataError(
            Format("Speech position \"%s\": orientation %d is not one of 0..7", ID.c_str(), Orientation));
    RegisterSpeechPosition(Owner, ID, TGFlatVector{float(X), float(Y)}, Direction, AvatarName, AvatarURL);
}

int TSpeechPositionRegistry::IndexOf(const std::string& ID) const {
    // A linear search, one pass per lookup or registration.
    for (std::size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].ID == ID) return int(I);
    return -1;
}

void TSpeechPositionRegistry::RemoveOwner(const TGObject* Owner) {
    // Owner is only compared, so this works even for a location that is already gone; the
    // remaining entries keep their order.
    std::erase_if(FItems, [Owner](const TSpeechPositionDesc& Desc) { return Desc.Owner == Owner; });
}
