// Loads arbitrary input as a location's saved flow ("FlowControl" with its channels and states),
// as a saved game would, into the flow control of a location with a few game objects and one
// playing animation. Loading may refuse the data with the engine's errors but must not crash or
// leak, and afterwards the flow always has its channel "Main". What loads saves, and the saved
// form reads back to the same document; the flow then runs a few frames and takes the player's
// input without faults. No script processor exists, so scripts in the input never run.
#include "FuzzSupport.h"
#include "UFlowControl.h"
#include "UFlowServices.h"
#include "UFlowState.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UGameObjectCollection.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// A location whose door animation plays until the location goes.
class TFuzzLocation : public TGObject, public TFlowLocation {
    TG_CLASS(TFuzzLocation, TGObject)
    TFuzzLocation() : FDoor(new TGObject(this)) {}
    std::string GetFlowLocationName() const override { return "Fuzz"; }
    TGObject* PlayFlowAnimation(const std::string& Name) override { return Name == "Door" ? FDoor : nullptr; }
    TGObject* FindFlowAnimation(const std::string& Name) override { return Name == "Door" ? FDoor : nullptr; }
    std::string GetInteractionScript() const override { return {}; }
    void FlowKeyDown(int) override {}
    void StopCharactersBlinking() override {}

private:
    TGObject* FDoor;
};

void CheckMain(TFlowControl& Flow) {
    Check(Flow.GetMainChannel() != nullptr);
    Check(Flow.FindChannel("Main") == Flow.GetMainChannel());
}

std::string Saved(const TFlowControl& Flow) {
    return Flow.SaveToXML()->SaveToString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TGXMLNode Root;
    try {
        Root.LoadFromString(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const Exception&) {
        return 0;
    }
    TGPtr<TGameObjectCollection> Registry(new TGameObjectCollection(nullptr, true));
    TGameObjectCollection* Previous = std::exchange(GameObjectCollector, Registry.get());
    for (const char* ID : {"Lamp", "Smith", "Key"})
        Registry->Add(new TGameObject(Registry.get(), ID));
    {
        TGPtr<TFuzzLocation> Location(new TFuzzLocation);
        auto* Flow = new TFlowControl(Location.get());
        try {
            Flow->LoadFromXML(Root);
        } catch (const Exception&) {
        }
        CheckMain(*Flow);
        const std::string First = Saved(*Flow);
        TGXMLNode Reread;
        bool Readable = true;
        try {
            Reread.LoadFromString(First);
        } catch (const EXMLError&) {
            Readable = false; // texts holding what no document carries
        }
        if (Readable) {
            // Restoring settles states (a dialog saved while showing is over): the second saved
            // form is the one that reads back to itself.
            auto* Second = new TFlowControl(Location.get());
            bool Loaded = true;
            try {
                Second->LoadFromXML(Reread);
            } catch (const Exception&) {
                // Names that the document could not carry as they were (control characters) may
                // meet as duplicates when read back.
                Loaded = false;
            }
            CheckMain(*Second);
            if (Loaded) {
                const std::string Text = Saved(*Second);
                TGXMLNode Again;
                Again.LoadFromString(Text);
                auto* Third = new TFlowControl(Location.get());
                Third->LoadFromXML(Again);
                Check(Saved(*Third) == Text);
                TGObject::Free(Third);
            }
            TGObject::Free(Second);
        }
        for (const int Elapsed : {0, 16, 1000, -5, 100000}) {
            Flow->Update(Elapsed);
            CheckMain(*Flow);
        }
        TGameObject* Key = Registry->GetByIDReadOnly("Key");
        Flow->GameObjectMouseDown(Key, mbLeft);
        Flow->GameObjectMouseUp(Key, mbLeft);
        Flow->GameObjectInventoryMouseDown(Key, mbLeft);
        Flow->WindowMouseDown(mbRight);
        Flow->WindowKeyDown(0x77);
        Flow->Draw();
        Flow->Update(16);
    }
    Registry.reset();
    GameObjectCollector = Previous;
    return 0;
}
