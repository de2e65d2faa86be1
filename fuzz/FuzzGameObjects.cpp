// Loads arbitrary input as a location's list of game objects ("Object" children) into a location
// list backed by the registry, as a location or a saved game would. Loading may refuse the data
// with the engine's errors but must not crash or leave the registry and the list disagreeing.
// What loads saves and reads back to the same document; hit tests, placement and hiding stay
// finite and answer without faults.
#include "FuzzSupport.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UGameObjectCollection.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

void Exercise(TGameObjectCollection& Location) {
    for (int I = 0; I < Location.GetCount(); ++I) {
        TGameObject* Obj = Location.GetItemsReadOnly(I);
        Check(GameObjectCollector->GetByIDReadOnly(Obj->GetID()) == Obj);
        const TGRectFloat& Bounds = Obj->GetBoundingRect();
        // Bounds are what the rectangle's numbers give: finite numbers stay finite.
        if (std::isfinite(Obj->GetLeft()) && std::isfinite(Obj->GetTop()) && std::isfinite(Obj->GetWidth()) &&
            std::isfinite(Obj->GetHeight()) && std::isfinite(Obj->GetAngle()) &&
            std::abs(Obj->GetLeft()) < 1e6f && std::abs(Obj->GetTop()) < 1e6f &&
            std::abs(Obj->GetWidth()) < 1e6f && std::abs(Obj->GetHeight()) < 1e6f)
            Check(std::isfinite(Bounds.Left) && std::isfinite(Bounds.Right) && std::isfinite(Bounds.Top) &&
                  std::isfinite(Bounds.Bottom));
        (void)Obj->Hit({Obj->GetLeft() + 1, Obj->GetTop() + 1});
        (void)Obj->IsHidden();
        Obj->RandomizePosition();
        Obj->Update(16);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TGPtr<TGameObjectCollection> Registry(new TGameObjectCollection(nullptr, true));
    TGameObjectCollection* Previous = std::exchange(GameObjectCollector, Registry.get());
    try {
        TGXMLNode Root;
        try {
            Root.LoadFromString(std::string_view(reinterpret_cast<const char*>(Data), Size));
        } catch (const Exception&) {
            GameObjectCollector = Previous;
            return 0;
        }
        TGameObjectCollection Location(nullptr, false);
        try {
            Location.LoadFromXML(Root);
        } catch (const Exception&) {
        }
        // Whatever loaded is listed in both, each once.
        Check(Location.GetCount() == GameObjectCollector->GetCount());
        Exercise(Location);
        TGXMLNode Saved("Objects");
        Location.SaveToXML(Saved);
        const std::string Text = Saved.SaveToString();
        // A second registry reads the saved form back to the same document.
        TGPtr<TGameObjectCollection> Second(new TGameObjectCollection(nullptr, true));
        GameObjectCollector = Second.get();
        TGXMLNode Reread;
        bool Readable = true;
        try {
            Reread.LoadFromString(Text);
        } catch (const EXMLError&) {
            Readable = false; // texts holding what no document carries
        }
        if (Readable) {
            TGameObjectCollection Again(nullptr, false);
            Again.LoadFromXML(Reread);
            Check(Again.GetCount() == Location.GetCount());
            TGXMLNode SavedAgain("Objects");
            Again.SaveToXML(SavedAgain);
            TGXMLNode Third;
            Third.LoadFromString(SavedAgain.SaveToString());
            TGameObjectCollection Last(nullptr, false);
            TGPtr<TGameObjectCollection> ThirdRegistry(new TGameObjectCollection(nullptr, true));
            GameObjectCollector = ThirdRegistry.get();
            Last.LoadFromXML(Third);
            TGXMLNode SavedLast("Objects");
            Last.SaveToXML(SavedLast);
            Check(SavedLast.SaveToString() == SavedAgain.SaveToString());
            Last.Clear();
            ThirdRegistry.reset();
        }
        GameObjectCollector = Registry.get();
    } catch (...) {
        GameObjectCollector = Previous;
        throw;
    }
    GameObjectCollector = Previous;
    return 0;
}
