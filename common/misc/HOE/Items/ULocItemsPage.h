#pragma once
// Item pages: the list of objects to find in a location is split into pages, one shown at a time
// in the item book. A page lists the identifiers of its objects; the collection keeps the pages
// in order and reads and writes them as an "ItemsDistribution" element. Main thread only.

#include "UGClassDesc.h"
#include "UGObject.h"

#include <string>
#include <string_view>
#include <vector>

class TGXMLNode;

// Most objects a page holds when the distribution makes it; members of a group that joins a page
// raise its capacity beyond that.
inline constexpr int ItemsPageInitialCapacity = 8;

class TLocItemsPage : public TGClonableObject {
    TG_CLONABLE_CLASS(TLocItemsPage, TGClonableObject)
    TG_CLASS_DESC()
    explicit TLocItemsPage(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}
    TLocItemsPage(TGObject* AOwner, int ACapacity) : TGClonableObject(AOwner), Capacity(ACapacity) {}

    // How many identifiers the page may hold. A page loaded from a document may list more than
    // that (and a page of capacity 0 or less takes nothing more).
    int Capacity = 0;

    int GetCount() const { return int(FItems.size()); }
    // Index must be below Count (the generic error otherwise).
    const std::string& GetItem(int Index) const;
    // The identifiers in the order they were placed.
    const std::vector<std::string>& GetItems() const { return FItems; }
    // Ignoring letter case; -1 when the page does not list ID.
    int IndexOf(std::string_view ID) const;
    int GetCapacity() const { return Capacity; }
    void SetCapacity(int Value) { Capacity = Value; }
    // Capacity minus Count; negative when the page holds more than its capacity.
    int GetSpaceLeft() const { return Capacity - GetCount(); }

    // Appends ID; raises "Too many items" when SpaceLeft is not above 0.
    void Add(std::string_view ID);

    // Dest must be a TLocItemsPage: it gets the capacity and the identifiers.
    void AssignTo(TGObject* Dest) const override;

    // Appends the identifiers of the children "Item" ("ID", required) to this page, whatever its
    // capacity, and takes "Capacity" (required).
    void LoadFromXML(const TGXMLNode& Node);
    // A new "Page" element: "Capacity" and one child "Item" with "ID" per identifier, in order.
    TGPtr<TGXMLNode> SaveToXML() const;

private:
    std::vector<std::string> FItems;
};

// The item pages in order; it owns the pages added to it with it as their owner.
class TLocItemsPageCollection : public TGClonableCollection {
    TG_CLONABLE_CLASS(TLocItemsPageCollection, TGClonableCollection)
    TG_CLASS_DESC()
    explicit TLocItemsPageCollection(TGObject* AOwner = nullptr) : TGClonableCollection(AOwner) {}

    // Items must be TLocItemsPage objects (EInvalidCast otherwise).
    int Add(TGObject* Item) override;
    void Insert(int Index, TGObject* Item) override;
    // Index must be below Count (the generic error otherwise).
    TLocItemsPage* GetItem(int Index) const {
        return static_cast<TLocItemsPage*>(TGCollection::GetItem(Index));
    }

    // Appends a page for every child "Page" of Node (an "ItemsDistribution" element) to the
    // pages already present, owned by this collection.
    virtual void LoadFromXML(const TGXMLNode& Node);
    // A new "ItemsDistribution" element with one child "Page" per page, in order.
    virtual TGPtr<TGXMLNode> SaveToXML() const;
};
