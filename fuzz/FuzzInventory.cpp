// Loads arbitrary input as a saved game's "Inventory" element. The input's root may be the
// element itself or a "Player" element holding "Object" children ("ID", "GroupID", "IsTool",
// "TakingCount"), which are registered first, and then its first "Inventory" child. Loading may
// refuse the data with the engine's errors but must not crash. Whatever loads keeps the group
// invariants, saves every object it holds, and reads back the same.
#include "FuzzSupport.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"
#include "UInventory.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

void CheckInvariants(const TBaseItemCollection& List) {
    std::set<const TGameObject*> Seen;
    for (int G = 0; G < List.GetCount(); ++G) {
        const TBaseItemArray* Group = List.GetGroup(G);
        Check(Group->GetCount() > 0 && Group->GetCount() <= MaxGroupSize);
        Check(Group->GetInListCount() + Group->GetTakenCount() == Group->GetCount());
        Check(Group->GetInListCount() >= 0 && Group->GetTakenCount() >= 0);
        const std::string& GroupID = Group->GetItemByIndex(0)->GetGroupID();
        Check(!GroupID.empty() || Group->GetCount() == 1);
        for (int I = 0; I < Group->GetCount(); ++I) {
            Check(Seen.insert(Group->GetItemByIndex(I)).second);
            Check(Group->GetItemByIndex(I)->GetGroupID() == GroupID);
        }
    }
}

// "Item:A Item:B Tool:C ...": the saved entries in order.
std::string Entries(const TGXMLNode& Saved) {
    std::string Text;
    for (const char* Tag : {"Item", "Tool"})
        for (const TGXMLNode* Child : Saved.GetChilds(Tag))
            Text += std::string(Tag) + ":" + Child->GetStrAttr("OID") + " ";
    return Text;
}

void Run(const TGXMLNode& Root) {
    const TGXMLNode* Saved = &Root;
    if (Root.GetName() == "Player") {
        int Made = 0;
        for (const TGXMLNode* ObjNode : Root.GetChilds("Object")) {
            if (++Made > 600) break;
            const std::string ID = ObjNode->GetStrAttrDef("ID", "");
            if (GameObjectCollector->GetByIDReadOnly(ID)) continue;
            auto* Object = new TGameObject(GameObjectCollector, ID);
            Object->SetGroupID(ObjNode->GetStrAttrDef("GroupID", ""));
            Object->SetIsTool(ObjNode->GetBoolAttrDef("IsTool", false));
            Object->SetTakingCount(ObjNode->GetIntAttrDef("TakingCount", 0));
            GameObjectCollector->Add(Object);
        }
        Saved = Root.FindChild("Inventory");
        if (!Saved) return;
    }
    TInventory Inventory;
    try {
        Inventory.LoadFromXML(*Saved);
    } catch (const Exception&) {
        Check(!Inventory.GetIsRestoring());
        return;
    }
    CheckInvariants(*Inventory.GetItems());
    CheckInvariants(*Inventory.GetTools());
    const TGPtr<TGXMLNode> Written = Inventory.SaveToXML();
    Check(int(Written->GetChilds("Item").GetCount()) == Inventory.GetItems()->GetObjectCount());
    Check(int(Written->GetChilds("Tool").GetCount()) == Inventory.GetTools()->GetObjectCount());

    TGXMLNode Reread;
    Reread.LoadFromString(Written->SaveToString());
    TInventory Again;
    Again.LoadFromXML(Reread);
    CheckInvariants(*Again.GetItems());
    CheckInvariants(*Again.GetTools());
    Check(Again.GetItems()->GetCount() == Inventory.GetItems()->GetCount());
    Check(Again.GetTools()->GetCount() == Inventory.GetTools()->GetCount());
    Check(Entries(*Again.SaveToXML()) == Entries(*Written));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TGPtr<TLocationGameObjectBehaviorCollection> Behaviors = MakeLocationBehaviors();
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    TGXMLNode Root;
    try {
        Root.LoadFromString(Input);
    } catch (const Exception&) {
        return 0;
    }
    // Unknown identifiers are data errors, reported and passed over.
    const TGDataErrorHook PreviousHook = SetDataErrorHook([](std::string_view) {});
    TGameObjectCollection* PreviousRegistry =
        std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true));
    TLocationGameObjectBehaviorCollection* PreviousBehaviors =
        std::exchange(LocationBehaviors, Behaviors.get());
    try {
        Run(Root);
    } catch (const Exception&) {
    }
    LocationBehaviors = PreviousBehaviors;
    TGObject::Free(std::exchange(GameObjectCollector, PreviousRegistry));
    SetDataErrorHook(PreviousHook);
    return 0;
}
