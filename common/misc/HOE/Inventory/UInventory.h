#pragma once
// The player's inventory: two grouped lists that the game screen shows. The items are the objects
// the player is asked to find on the current item page (the item book); the tools are what the
// player carries (the tools bag). Objects that share a group ID form one entry, so three coins
// make one line in the book or one tool slot with a count.
//
// Invariants of both lists, kept by every operation:
//   - a group is never empty (it is freed when its last object leaves);
//   - an object is in at most one group of a list;
//   - every object of a group has the group ID of the group's first object (compared exactly);
//     an object without a group ID is alone in its group;
//   - a group holds at most MaxGroupSize objects (a further object of that group ID opens a new
//     group);
//   - a group's InListCount + TakenCount = Count.
// These hold as long as nobody changes an object's GroupID while it is listed.
//
// The lists do not own their objects (GameObjectCollector does); an object that is destroyed
// leaves every list it is in. Main thread only.

#include "UGClassDesc.h"
#include "UGObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGameObject;
class TGXMLNode;

// The most objects one group holds.
inline constexpr int MaxGroupSize = 256;
// The tool slots of the tools bag: the most tool groups the player can see.
inline constexpr int MaxToolGroups = 8;

// One group: objects of one group ID (or one object without a group ID), each with its flag:
// false for an object on the list of objects to find, true for one in the inventory.
//
// Taken, in the queries below (NotTakenCount, AreAllTaken, FirstFiltered), means the object's
// TakingCount is above 0; it does not depend on the flag. The lists change a group only through
// the collection that owns it, which keeps the invariants above.
class TBaseItemArray : public TGObject {
    TG_CLASS(TBaseItemArray, TGObject)
    TG_CLASS_DESC()
    explicit TBaseItemArray(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    int GetCount() const { return int(FItems.size()); }
    // The object at Index; null for an index outside 0..Count-1.
    TGameObject* GetItemByIndex(int Index) const;
    // The flag of the object at Index (true: in the inventory); false outside 0..Count-1.
    bool GetInInventory(int Index) const;
    bool Contains(const TGameObject* Object) const { return IndexOf(Object) >= 0; }
    int IndexOf(const TGameObject* Object) const;
    // The number of objects flagged on the list and flagged in the inventory.
    int GetInListCount() const { return FInListCount; }
    int GetTakenCount() const { return FTakenCount; }
    // The number of objects never taken.
    int GetNotTakenCount() const;
    // Whether every object has been taken.
    bool GetAllTaken() const;
    // The first object taken (ATaken) or never taken (!ATaken); null when there is none.
    TGameObject* FirstFiltered(bool ATaken) const;
    // The group ID of the group's first object.
    const std::string& GetGroupID() const;
    // Whether the group takes Object as a new member: Object has a non-empty group ID equal to
    // the group's and the group has room.
    bool Accepts(const TGameObject* Object) const;

protected:
    friend class TBaseItemCollection;
    // Sets Object's flag when it is in the group (moving one between the two counts), else
    // appends it with that flag. The generic error when the group is full.
    virtual void Add(bool InInventory, TGameObject* Object);
    // Drops Object (every entry of it); nothing when absent.
    virtual void Remove(const TGameObject* Object);
    // Drops the objects with that identifier (ignoring letter case).
    virtual void Remove(std::string_view ID);
    // Sets Object's flag when it is in the group, or appends it when Accepts; false otherwise.
    bool CheckAndAdd(bool InInventory, TGameObject* Object);

private:
    void Erase(int Index);

    struct TEntry {
        bool InInventory;
        TGameObject* Object;
    };
    int FInListCount = 0;
    int FTakenCount = 0;
    std::vector<TEntry> FItems;
};

// A tool group: a slot of the tools bag.
class TToolItemArray : public TBaseItemArray {
    TG_CLASS(TToolItemArray, TBaseItemArray)
    TG_CLASS_DESC()
    explicit TToolItemArray(TGObject* AOwner = nullptr) : TBaseItemArray(AOwner) {}

    // The picture of the slot: the first object's IconURL, or its GfxURL when it has no icon (a
    // tool without icon is shown by its picture, as its saved form says).
    std::string GetIconURL() const;
};

// An ordered list of groups; the collection owns its groups.
class TBaseItemCollection : public TGObject {
    TG_CLASS(TBaseItemCollection, TGObject)
    TG_CLASS_DESC()
    explicit TBaseItemCollection(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    ~TBaseItemCollection() override;

    // Puts Object into the list with the flag InInventory: a group holding it takes the new flag;
    // else the first group that accepts it appends it; else it opens a new group at the end.
    // Nothing for a null Object.
    void Add(TGameObject* Object, bool InInventory);
    // Removes Object (or the objects with that identifier, ignoring letter case) from every group
    // holding it; a group left empty is freed and the next groups move up.
    virtual void Remove(const TGameObject* Object);
    virtual void Remove(std::string_view ID);
    // Frees every group.
    virtual void Clear();

    // The first group holding Object; null when none does.
    TBaseItemArray* FindGroupByObject(const TGameObject* Object) const;
    // Whether Add(Object) would open a new group (Object is in no group and no group accepts it).
    bool NeedsNewGroup(const TGameObject* Object) const;
    // The number of groups.
    int GetCount() const { return int(FItems.size()); }
    // The first object of group Index; null outside 0..Count-1.
    TGameObject* GetItem(int Index) const;
    // Group Index; null outside 0..Count-1.
    TBaseItemArray* GetGroup(int Index) const;
    // The number of objects in all groups.
    int GetObjectCount() const;

protected:
    // A new, empty group of the collection's kind, owned by AOwner.
    virtual TBaseItemArray* CreateArray(TGObject* AOwner) const { return new TBaseItemArray(AOwner); }
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    // The published Remove and its form by identifier.
    void RemoveObject(TGameObject* Object) { Remove(static_cast<const TGameObject*>(Object)); }
    void RemoveByID(const std::string& ID) { Remove(std::string_view(ID)); }
    // Drops empty groups (freeing them) and stops watching objects no group holds any more.
    void Tidy(const std::vector<TGameObject*>& Left);
    void Watch(TGameObject* Object);
    void OnObjectDestroyed(TGObject* Sender);

    std::vector<TBaseItemArray*> FItems;
};

// The items: the objects of the current item page.
class TItemsCollection : public TBaseItemCollection {
    TG_CLASS(TItemsCollection, TBaseItemCollection)
    TG_CLASS_DESC()
    explicit TItemsCollection(TGObject* AOwner = nullptr) : TBaseItemCollection(AOwner) {}
};

// The tools the player carries; its groups are TToolItemArray.
class TToolsCollection : public TBaseItemCollection {
    TG_CLASS(TToolsCollection, TBaseItemCollection)
    TG_CLASS_DESC()
    explicit TToolsCollection(TGObject* AOwner = nullptr) : TBaseItemCollection(AOwner) {}

    TToolItemArray* GetGroup(int Index) const {
        return static_cast<TToolItemArray*>(TBaseItemCollection::GetGroup(Index));
    }
    // The icon of tool slot Index; empty outside 0..Count-1.
    std::string GetIconURL(int Index) const;

protected:
    TBaseItemArray* CreateArray(TGObject* AOwner) const override { return new TToolItemArray(AOwner); }
};

// Which lists an operation touches: a set of TInventoryFlag bits.
enum TInventoryFlag { ifItems = 0, ifTools = 1 };
using TInventoryFlags = std::uint32_t;
inline constexpr TInventoryFlags InventoryFlags(TInventoryFlag Flag) {
    return TInventoryFlags(1) << Flag;
}
inline constexpr TInventoryFlags ifsAll = InventoryFlags(ifItems) | InventoryFlags(ifTools);

// What the inventory asks of the player and the current location. The profile installs its
// implementation (SetHost); the null host answers an empty hand and hears nothing.
class TInventoryHost {
public:
    virtual ~TInventoryHost() = default;
    // The object on the player's cursor: null, or the pointer cursor (identifier "Pointer"),
    // when the hand is empty.
    virtual TGameObject* GetCursorObject() = 0;
    // Makes the plain pointer cursor current (the held object is back in the inventory).
    virtual void SetPointerCursor() = 0;
    // Every object of the group GroupID has been taken; the current location hears it.
    virtual void GroupCollected(const std::string& GroupID) = 0;
};

class TNullInventoryHost final : public TInventoryHost {
public:
    TGameObject* GetCursorObject() override { return nullptr; }
    void SetPointerCursor() override {}
    void GroupCollected(const std::string&) override {}
};

class TInventory : public TGObject {
    TG_CLASS(TInventory, TGObject)
    TG_CLASS_DESC()
    explicit TInventory(TGObject* AOwner = nullptr);

    // IntoInventory: a tool joins the tools (flag in the inventory); then, when the object's
    // group (in the tools for a tool, in the items otherwise) has more than one object and all
    // of them have been taken, the host hears GroupCollected with the object's group ID (not
    // while a saved inventory is read or the inventory is being saved). An object that is no
    // tool is not added: it is on the item list already.
    // Otherwise: the object joins the items (flag on the list), and its location behaviour's
    // AppearInItems runs for it (GetLocationBehavior: the generic error before the behaviours
    // are made). Nothing for a null Item.
    void Add(TGameObject* Item, bool IntoInventory);
    // Removes Item from the tools.
    void Remove(TGameObject* Item);
    // Empties the lists named in Flags.
    void Clear(TInventoryFlags Flags);

    // Reads an "Inventory" element: the "Item" objects onto the list again (a taken one also
    // into the inventory), then the "Tool" objects into the tools. Every "OID" is looked up in
    // GameObjectCollector (which must exist); one that names no registered object is a data
    // error, and the entry is left out. A missing "OID" raises.
    void LoadFromXML(const TGXMLNode& Node);
    // Puts a held object back first (into the inventory; the pointer cursor becomes current),
    // then writes an "Inventory" element: one "Item" per object of each item group, then one
    // "Tool" per object of each tool group, in list order, each with the object's "OID".
    TGPtr<TGXMLNode> SaveToXML();

    TItemsCollection* GetItems() const { return FItems; }
    TToolsCollection* GetTools() const { return FTools; }
    // The number of tool slots the player has (MaxToolGroups unless set): a tool that would open
    // a tool group beyond it is refused by the flights into the bag. Kept within 0..MaxToolGroups.
    int GetToolsCapacity() const { return FToolsCapacity; }
    void SetToolsCapacity(int Value);
    // Whether Tool would open a tool group beyond ToolsCapacity.
    bool IsToolsFullFor(const TGameObject* Tool) const;

    // Host is not owned and must outlive its installation; null installs the null host.
    void SetHost(TInventoryHost* Host);
    TInventoryHost& GetHost() const { return *FHost; }
    // Whether a saved inventory is being read or written (no group is reported complete then).
    bool GetIsRestoring() const { return FRestoring > 0; }

private:
    // The published Add and Clear.
    void AddFromScript(TGameObject* Item, bool IntoInventory) { Add(Item, IntoInventory); }
    void ClearFromScript(int Flags) { Clear(TInventoryFlags(Flags)); }

    TItemsCollection* FItems;
    TToolsCollection* FTools;
    int FToolsCapacity = MaxToolGroups;
    TInventoryHost* FHost;
    int FRestoring = 0;
};
