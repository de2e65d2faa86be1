/*
 * Keeps the player's grouped object lists. Each group holds up to MaxGroupSize objects sharing a
 * group ID, each flagged as on the list or in the inventory. A collection puts a new object into
 * the group already holding it, else the first group that accepts it, else a new group at the end.
 * Collections subscribe to each newly listed object's destruction notice, and Tidy frees emptied
 * groups and unsubscribes objects no group holds. TInventory joins an items and a tools
 * collection, routes Add by IntoInventory, tells its host when a group of several objects is fully
 * taken unless FRestoring is above zero, and reads and writes both lists as "Item" and "Tool"
 * elements keyed by "OID".
 */
#include "UInventory.h"
#include "UBehaviorServices.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"

#include <algorithm>
#include <utility>

// --- A group ------------------------------------------------------------------------------------

TGameObject* TBaseItemArray::GetItemByIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) return nullptr;
    return FItems[std::size_t(Index)].Object;
}

bool TBaseItemArray::GetInInventory(int Index) const {
    if (Index < 0 || Index >= GetCount()) return false;
    return FItems[std::size_t(Index)].InInventory;
}

// Linear search that returns the first matching index; a group holds at most MaxGroupSize entries,
// so this stays short.
int TBaseItemArray::IndexOf(const TGameObject* Object) const {
    for (std::size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].Object == Object) return int(I);
    return -1;
}

// Counts by each object's TakingCount, not by the entry flag: with three coins of which two have
// TakingCount 1, the result is 1.
int TBaseItemArray::GetNotTakenCount() const {
    return int(std::count_if(FItems.begin(), FItems.end(),
                             [](const TEntry& Entry) { return Entry.Object->GetTakingCount() <= 0; }));
}

bool TBaseItemArray::GetAllTaken() const {
    return GetNotTakenCount() == 0;
}

TGameObject* TBaseItemArray::FirstFiltered(bool ATaken) const {
    for (const TEntry& Entry : FItems)
        if ((Entry.Object->GetTakingCount() > 0) == ATaken) return Entry.Object;
    return nullptr;
}

const std::string& TBaseItemArray::GetGroupID() const {
    // A static empty string, so the returned reference stays valid for an empty group.
    static const std::string None;
    return FItems.empty() ? None : FItems.front().Object->GetGroupID();
}

// An empty group ID never matches, so such an object always opens its own group; a full group
// refuses too, so the 257th coin of one ID starts a second group.
bool TBaseItemArray::Accepts(const TGameObject* Object) const {
    return Object && !Object->GetGroupID().empty() && GetCount() < MaxGroupSize &&
           Object->GetGroupID() == GetGroupID();
}

void TBaseItemArray::Add(bool InInventory, TGameObject* Object) {
    const int Index = IndexOf(Object);
    if (Index >= 0) {
        TEntry& Entry = FItems[std::size_t(Index)];
        // Only a real flag change moves the counts. An entry flagged false in a group with InList
        // 3 and Taken 0 gives InList 2 and Taken 1 after Add(true); repeating Add(true) changes
        // nothing.
        if (Entry.InInventory != InInventory) {
            Entry.InInventory = InInventory;
            FTakenCount += InInventory ? 1 : -1;
            FInListCount += InInventory ? -1 : 1;
        }
        return;
    }
    // Reached only for an object not yet in the group; the thrown error leaves the entries and
    // counts unchanged.
    if (GetCount() >= MaxGroupSize) throw Error(Format("A group holds at most %d objects", MaxGroupSize));
    FItems.push_back({InInventory, Object});
    ++(InInventory ? FTakenCount : FInListCount);
}

bool TBaseItemArray::CheckAndAdd(bool InInventory, TGameObject* Object) {
    // Contains is tested first, so a held object gets its new flag even when Accepts would refuse
    // it because the group is full.
    if (!Contains(Object) && !Accepts(Object)) return false;
    Add(InInventory, Object);
    return true;
}

void TBaseItemArray::Erase(int Index) {
    // The count is lowered before the erase because the entry's flag is read from the element
    // being removed.
    --(FItems[std::size_t(Index)].InInventory ? FTakenCount : FInListCount);
    FItems.erase(FItems.begin() + Index);
}

void TBaseItemArray::Remove(const TGameObject* Object) {
    for (int I = GetCount() - 1; I >= 0; --I)
        if (FItems[std::size_t(I)].Object == Object) Erase(I);
}

void TBaseItemArray::Remove(std::string_view ID) {
    // SameText compares identifiers ignoring letter case.
    for (int I = GetCount() - 1; I >= 0; --I)
        if (SameText(FItems[std::size_t(I)].Object->GetID(), ID)) Erase(I);
}

std::string TToolItemArray::GetIconURL() const {
    const TGameObject* First = GetItemByIndex(0);
    if (!First) return {};
    // A tool without an icon falls back to its GfxURL.
    return First->GetIconURL().empty() ? First->GetGfxURL() : First->GetIconURL();
}

// --- A list of groups ---------------------------------------------------------------------------

TBaseItemCollection::~TBaseItemCollection() {
    Clear();
}

void TBaseItemCollection::Add(TGameObject* Object, bool InInventory) {
    if (!Object) return;
    // The group holding the object first: offering it to the groups in order could let an
    // earlier group of its (changed) group ID take it a second time.
    if (TBaseItemArray* Holder = FindGroupByObject(Object)) {
        Holder->Add(InInventory, Object);
        return;
    }
    // From here on the object is new to the list: it must leave it when it is destroyed.
    Watch(Object);
    // Groups are tried in list order, so the earliest group that accepts the object wins.
    for (TBaseItemArray* Group : FItems)
        if (Group->CheckAndAdd(InInventory, Object)) return;
    // CreateArray is virtual, so the tools collection gets TToolItemArray groups, each owned by
    // this collection.
    TBaseItemArray* Group = CreateArray(this);
    FItems.push_back(Group);
    Group->Add(InInventory, Object);
}

void TBaseItemCollection::Remove(const TGameObject* Object) {
    if (!Object) return;
    for (TBaseItemArray* Group : FItems)
        Group->Remove(Object);
    // Tidy unsubscribes Object once no group holds it; the const_cast only fits Tidy's parameter
    // type.
    Tidy({const_cast<TGameObject*>(Object)});
}

void TBaseItemCollection::Remove(std::string_view ID) {
    // The matching objects are collected before Group->Remove drops them, so Tidy can still
    // unsubscribe them afterwards.
    std::vector<TGameObject*> Left;
    for (TBaseItemArray* Group : FItems) {
        for (int I = 0; I < Group->GetCount(); ++I)
            if (SameText(Group->GetItemByIndex(I)->GetID(), ID)) Left.push_back(Group->GetItemByIndex(I));
        Group->Remove(ID);
    }
    Tidy(Left);
}

void TBaseItemCollection::Clear() {
    // FItems is emptied before any group is freed and the loop walks the local copy. If
    // OwnedObjectDestroyed runs for a freed group, it finds nothing in FItems to erase.
    std::vector<TBaseItemArray*> Groups = std::exchange(FItems, {});
    for (TBaseItemArray* Group : Groups) {
        for (int I = 0; I < Group->GetCount(); ++I)
            UnSubscribe(static_cast<TGObject*>(Group->GetItemByIndex(I)));
        TGObject::Free(Group);
    }
}

TBaseItemArray* TBaseItemCollection::FindGroupByObject(const TGameObject* Object) const {
    for (TBaseItemArray* Group : FItems)
        if (Group->Contains(Object)) return Group;
    return nullptr;
}

bool TBaseItemCollection::NeedsNewGroup(const TGameObject* Object) const {
    // An object that is already listed only has its flag changed, so it never needs a new group.
    if (!Object || FindGroupByObject(Object)) return false;
    return std::none_of(FItems.begin(), FItems.end(),
                        [Object](const TBaseItemArray* Group) { return Group->Accepts(Object); });
}

TGameObject* TBaseItemCollection::GetItem(int Index) const {
    const TBaseItemArray* Group = GetGroup(Index);
    // The first object stands for its group, e.g. as the picture of a slot.
    return Group ? Group->GetItemByIndex(0) : nullptr;
}

TBaseItemArray* TBaseItemCollection::GetGroup(int Index) const {
    if (Index < 0 || Index >= GetCount()) return nullptr;
    return FItems[std::size_t(Index)];
}

int TBaseItemCollection::GetObjectCount() const {
    int Count = 0;
    for (const TBaseItemArray* Group : FItems)
        Count += Group->GetCount();
    return Count;
}

// Groups are taken out of FItems before they are freed, so FItems never holds a freed pointer.
void TBaseItemCollection::Tidy(const std::vector<TGameObject*>& Left) {
    std::vector<TBaseItemArray*> Empty;
    std::erase_if(FItems, [&Empty](TBaseItemArray* Group) {
        if (Group->GetCount() > 0) return false;
        Empty.push_back(Group);
        return true;
    });
    for (TBaseItemArray* Group : Empty)
        TGObject::Free(Group);
    // An object still held by another group keeps its subscription.
    for (TGameObject* Object : Left)
        if (!FindGroupByObject(Object)) UnSubscribe(static_cast<TGObject*>(Object));
}

void TBaseItemCollection::Watch(TGameObject* Object) {
    // Ties the object's NotifyDestroy to OnObjectDestroyed; Add calls this only for objects new to
    // the list.
    Subscribe(static_cast<TGObject*>(Object), &TGObject::NotifyDestroy, this,
              &TBaseItemCollection::OnObjectDestroyed);
}

// Sender may be destroyed down to its TGObject part already: it is only compared, never asked.
void TBaseItemCollection::OnObjectDestroyed(TGObject* Sender) {
    // Uses Erase on pointer equality rather than Remove, so nothing is asked of the dying object.
    // Tidy gets an empty list because the sender's subscription ends with it.
    for (TBaseItemArray* Group : FItems)
        for (int I = Group->GetCount() - 1; I >= 0; --I)
            if (static_cast<TGObject*>(Group->FItems[std::size_t(I)].Object) == Sender) Group->Erase(I);
    Tidy({});
}

void TBaseItemCollection::OwnedObjectDestroyed(TGObject* Object) {
    // Only forgets the pointer of a group that is being destroyed; it does not free it.
    std::erase_if(FItems,
                  [Object](TBaseItemArray* Group) { return static_cast<TGObject*>(Group) == Object; });
}

std::string TToolsCollection::GetIconURL(int Index) const {
    const TToolItemArray* Group = GetGroup(Index);
    return Group ? Group->GetIconURL() : std::string();
}

// --- The inventory ------------------------------------------------------------------------------

namespace {
// Used whenever no host is installed, so FHost is never null.
TNullInventoryHost NullHost;

// Marks an inventory as restoring for the life of the scope, also when loading fails.
class TRestoringScope {
public:
    // A counter rather than a flag, so nested scopes stack and GetIsRestoring stays true until the
    // outermost one ends.
    explicit TRestoringScope(int& ACounter) : FCounter(ACounter) { ++FCounter; }
    ~TRestoringScope() { --FCounter; }
    TRestoringScope(const TRestoringScope&) = delete;
    TRestoringScope& operator=(const TRestoringScope&) = delete;

private:
    int& FCounter;
};

// The object named by the element's "OID"; null, after a data error, when none is registered.
TGameObject* FindSavedObject(const TGXMLNode& Node) {
    const std::string& ID = Node.GetStrAttr("OID");
    // Throws before any lookup when the collector does not exist.
    if (!GameObjectCollector) throw Error("The game objects are not made");
    TGameObject* Object = GameObjectCollector->GetByIDReadOnly(ID);
    // Reports the error and returns null; callers skip the entry.
    if (!Object) ReportDataError(Format("The inventory names no game object: %s", ID.c_str()));
    return Object;
}
} // namespace

TInventory::TInventory(TGObject* AOwner)
    : TGObject(AOwner), FItems(new TItemsCollection(this)), FTools(new TToolsCollection(this)),
      FHost(&NullHost) {}

void TInventory::SetHost(TInventoryHost* Host) {
    FHost = Host ? Host : &NullHost;
}

void TInventory::SetToolsCapacity(int Value) {
    // Clamped into range: 12 becomes 8 and -1 becomes 0.
    FToolsCapacity = std::clamp(Value, 0, MaxToolGroups);
}

bool TInventory::IsToolsFullFor(const TGameObject* Tool) const {
    // Full only for a tool that would open a new group. With capacity 3 and three groups, a tool
    // of a fourth group ID gives true, and one of an existing ID with room gives false.
    return FTools->NeedsNewGroup(Tool) && FTools->GetCount() >= FToolsCapacity;
}

void TInventory::Add(TGameObject* Item, bool IntoInventory) {
    if (!Item) return;
    // The object goes onto the item list flagged false, and its location behaviour then runs
    // AppearInItems for it.
    if (!IntoInventory) {
        FItems->Add(Item, false);
        GetLocationBehavior(Item)->AppearInItems(Item);
        return;
    }
    const bool IsTool = Item->GetIsTool();
    // An object that is not a tool is not added to the items here; only the completion check below
    // runs for it.
    if (IsTool) FTools->Add(Item, true);
    const TBaseItemArray* Group =
        (IsTool ? static_cast<TBaseItemCollection*>(FTools) : FItems)->FindGroupByObject(Item);
    // Count > 1 keeps a single-object group from ever being reported. GetAllTaken goes by
    // TakingCount, so three coins all with TakingCount above 0 report their group ID.
    if (Group && Group->GetCount() > 1 && Group->GetAllTaken() && !GetIsRestoring())
        FHost->GroupCollected(std::string(Item->GetGroupID()));
}

void TInventory::Remove(TGameObject* Item) {
    FTools->Remove(Item);
}

void TInventory::Clear(TInventoryFlags Flags) {
    // Each flag is a bit: ifItems gives 1 and ifTools gives 2, so ifsAll is 3.
    if (Flags & InventoryFlags(ifTools)) FTools->Clear();
    if (Flags & InventoryFlags(ifItems)) FItems->Clear();
}

void TInventory::LoadFromXML(const TGXMLNode& Node) {
    // The scope lowers FRestoring even when FindSavedObject or an Add throws.
    const TRestoringScope Restoring(FRestoring);
    Clear(ifsAll);
    struct TSavedItem {
        TGameObject* Object;
        bool Taken;
    };
    std::vector<TSavedItem> Items;
    for (const TGXMLNode* Child : Node.GetChilds("Item"))
        if (TGameObject* Object = FindSavedObject(*Child))
            Items.push_back({Object, Object->GetTakingCount() > 0});
    // A script run by AppearInItems may free an object; the guards tell which are left.
    std::vector<TGPtr<TGameObjectGuard>> Guards;
    // Every guard is created before the first Add, so an object freed by another object's
    // AppearInItems is still detected.
    for (const TSavedItem& Item : Items)
        Guards.emplace_back(new TGameObjectGuard(Item.Object));
    // First pass: every surviving object goes onto the item list flagged false.
    for (std::size_t I = 0; I < Items.size(); ++I)
        if (Guards[I]->IsAlive()) Add(Items[I].Object, false);
    // Second pass: Taken is passed as IntoInventory, so a taken tool joins the tools;
    // GetIsRestoring keeps the host from hearing GroupCollected.
    for (std::size_t I = 0; I < Items.size(); ++I)
        if (Guards[I]->IsAlive()) Add(Items[I].Object, Items[I].Taken);
    // The tools are rebuilt only from the "Tool" elements, so tools added by the second pass are
    // dropped first.
    FTools->Clear();
    for (const TGXMLNode* Child : Node.GetChilds("Tool"))
        if (TGameObject* Object = FindSavedObject(*Child)) Add(Object, true);
}

TGPtr<TGXMLNode> TInventory::SaveToXML() {
    {
        // The object on the cursor was taken out of the tools; the saved game keeps it there.
        const TRestoringScope Restoring(FRestoring);
        // Inside the scope, so putting the held object back cannot report a completed group.
        TGameObject* Held = FHost->GetCursorObject();
        if (!IsEmptyHand(Held)) {
            Add(Held, true);
            FHost->SetPointerCursor();
        }
    }
    TGPtr<TGXMLNode> Node(new TGXMLNode("Inventory"));
    // Every object of a group, not just the first: a group comes back whole only this way.
    const auto Write = [&Node](const TBaseItemCollection& List, std::string_view Tag) {
        // Groups and their objects are written in list order, so loading opens the groups again in
        // the same order.
        for (int G = 0; G < List.GetCount(); ++G) {
            const TBaseItemArray* Group = List.GetGroup(G);
            for (int I = 0; I < Group->GetCount(); ++I)
                Node->AddChild(Tag)->SetStrAttr("OID", Group->GetItemByIndex(I)->GetID());
        }
    };
    // Items are written before tools, the same order in which LoadFromXML reads them.
    Write(*FItems, "Item");
    Write(*FTools, "Tool");
    return Node;
}

// --- Published members --------------------------------------------------------------------------

TG_DEFINE_CLASS_DESC(TBaseItemArray, B.Property("Count", &TBaseItemArray::GetCount)
                                         .Property("NotTakenCount", &TBaseItemArray::GetNotTakenCount)
                                         .Property("AreAllTaken", &TBaseItemArray::GetAllTaken)
                                         .Property("GroupID", &TBaseItemArray::GetGroupID)
                                         .Method("ItemByIndex", &TBaseItemArray::GetItemByIndex)
                                         .Method("Contains", &TBaseItemArray::Contains)
                                         .Method("FirstFiltered", &TBaseItemArray::FirstFiltered))

TG_DEFINE_CLASS_DESC(TToolItemArray, B.Property("IconURL", &TToolItemArray::GetIconURL))

TG_DEFINE_CLASS_DESC(TBaseItemCollection,
                     B.Property("Count", &TBaseItemCollection::GetCount)
                         .Method("Items", &TBaseItemCollection::GetItem)
                         .Method("Group", &TBaseItemCollection::GetGroup)
                         .Method("Add", &TBaseItemCollection::Add)
                         .Method("FindGroupByObject", &TBaseItemCollection::FindGroupByObject)
                         .Method("Remove", &TBaseItemCollection::RemoveObject)
                         .Method("RemoveByID", &TBaseItemCollection::RemoveByID)
                         .Method("Clear", &TBaseItemCollection::Clear))

TG_DEFINE_CLASS_DESC(TItemsCollection, (void)B)

TG_DEFINE_CLASS_DESC(TToolsCollection, B.Method("IconURL", &TToolsCollection::GetIconURL))

TG_DEFINE_CLASS_DESC(TInventory, B.Property("Items", &TInventory::GetItems)
                                     .Property("Tools", &TInventory::GetTools)
                                     .Property("ToolsCapacity", &TInventory::GetToolsCapacity,
                                               &TInventory::SetToolsCapacity)
                                     .Method("Add", &TInventory::AddFromScript)
                                     .Method("Remove", &TInventory::Remove)
                                     .Method("Clear", &TInventory::ClearFromScript))
