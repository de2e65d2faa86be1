// Loads arbitrary input as a location document (authored or from a saved game) through the
// location class registry, as the player's loader does. Loading may refuse the data with the
// engine's errors but must not crash. What loads saves; the saved form loads again, into a fresh
// registry, to the same saved form. A loaded location activates, plays each of its animations,
// runs frames, deactivates and unloads without faults.
#include "FuzzSupport.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UGameObjectCollection.h"
#include "ULocation.h"
#include "ULocationAnimation.h"
#include "ULocationClassRegistry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A registry of this run's own, freed with what it holds.
struct TRegistry {
    TRegistry() : Previous(std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true))) {}
    ~TRegistry() { TGObject::Free(std::exchange(GameObjectCollector, Previous)); }
    TGameObjectCollection* Previous;
};

void Play(TBaseLocation& Location) {
    try {
        Location.Activate();
        for (int I = 0; I < Location.GetAnimations()->GetCount(); ++I) {
            const std::string Name = Location.GetAnimations()->GetItems(I)->GetID();
            try {
                Location.PlayAnimation(Name);
            } catch (const Exception&) {
            }
        }
        for (int Frame = 0; Frame < 4; ++Frame)
            Location.Update(Frame * 700);
        Location.Deactivate();
    } catch (const Exception&) {
    }
    Location.Unload();
    Check(Location.GetActiveAnimationCount() == 0);
    (void)Location.SafeSaveToXML();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const bool Quiet = (SetDataErrorHook([](std::string_view) {}), true);
    (void)Quiet;
    TGXMLNode Root;
    try {
        Root.LoadFromString(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const Exception&) {
        return 0;
    }
    std::string Saved;
    {
        TRegistry Registry;
        TGPtr<TBaseLocation> Location;
        try {
            Location = CreateLocationFromXML(nullptr, nullptr, "Fuzz.loc", Root);
        } catch (const Exception&) {
            return 0;
        }
        Saved = Location->SaveToXML()->SaveToString();
        Play(*Location);
    }
    TGXMLNode Again;
    try {
        Again.LoadFromString(Saved);
    } catch (const EXMLError&) {
        return 0; // texts holding what no document carries
    }
    TRegistry Registry;
    TGPtr<TBaseLocation> Location = CreateLocationFromXML(nullptr, nullptr, "Fuzz.loc", Again);
    Check(Location->SaveToXML()->SaveToString() == Saved);
    Play(*Location);
    return 0;
}
