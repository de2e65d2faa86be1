/*
 * Stores each item page as a capacity and an ordered list of object identifiers, and keeps the
 * pages in a collection that accepts nothing but pages. Pages are filled one identifier at a time
 * through Add, which enforces the capacity. Reading from XML bypasses that check, so a saved page
 * comes back exactly as it was. The collection writes each page as its own child element and reads
 * the pages back in document order.
 */
#include "ULocItemsPage.h"

#include "UGError.h"
#include "UGUtils.h"
#include "UGXMLNode.h"

const std::string& TLocItemsPage::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FItems[std::size_t(Index)];
}

int TLocItemsPage::IndexOf(std::string_view ID) const {
    // A linear search that compares with SameText; it returns the first match.
    for (std::size_t I = 0; I < FItems.size(); ++I)
        if (SameText(FItems[I], ID)) return int(I);
    return -1;
}

void TLocItemsPage::Add(std::string_view ID) {
    // The room is checked before appending, so a page whose capacity is 0, or which loaded more
    // identifiers than its capacity, rejects every Add.
    if (GetSpaceLeft() <= 0) throw Exception("Too many items");
    FItems.emplace_back(ID);
}

void TLocItemsPage::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TLocItemsPage>(Dest);
    Target->Capacity = Capacity;
    // Replaces the target's identifiers instead of appending to them.
    Target->FItems = FItems;
}

void TLocItemsPage::LoadFromXML(const TGXMLNode& Node) {
    // A missing "Capacity" is left to GetIntAttr to handle. The identifiers are appended to any
    // the page already holds.
    Capacity = Node.GetIntAttr("Capacity");
    // A saved page is taken as it was saved: the identifiers are not checked against the capacity.
    for (const TGXMLNode* Item : Node.GetChilds("Item"))
        FItems.push_back(Item->GetStrAttr("ID"));
}

TGPtr<TGXMLNode> TLocItemsPage::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("Page"));
    Node->SetIntAttr("Capacity", Capacity);
    for (const std::string& ID : FItems)
        Node->AddChild("Item")->SetStrAttr("ID", ID);
    return Node;
}

namespace {
// Only pages belong in a page collection: the distribution reads every item as one.
TGObject* CheckPage(const TLocItemsPageCollection* Collection, TGObject* Item) {
    // A null item is rejected too; the message then says "nil".
    if (!dynamic_cast<TLocItemsPage*>(Item))
        throw EInvalidCast(Format("Invalid class typecast: %s in %s", Item ? Item->ClassName() : "nil",
                                  Collection->ClassName()));
    return Item;
}
} // namespace

int TLocItemsPageCollection::Add(TGObject* Item) {
    return TGClonableCollection::Add(CheckPage(this, Item));
}

void TLocItemsPageCollection::Insert(int Index, TGObject* Item) {
    TGClonableCollection::Insert(Index, CheckPage(this, Item));
}

void TLocItemsPageCollection::LoadFromXML(const TGXMLNode& Node) {
    for (const TGXMLNode* PageNode : Node.GetChilds("Page")) {
        // The page stays held by Page until Add takes it, so a page whose element fails to read
        // never enters the collection.
        TGPtr<TLocItemsPage> Page(new TLocItemsPage());
        Page->LoadFromXML(*PageNode);
        Page->SetOwner(this);
        Add(Page.release());
    }
}

TGPtr<TGXMLNode> TLocItemsPageCollection::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("ItemsDistribution"));
    for (int I = 0; I < GetCount(); ++I)
        Node->AddNode(GetItem(I)->SaveToXML());
    return Node;
}

TG_DEFINE_CLASS_DESC(TLocItemsPage, B.Property("Count", &TLocItemsPage::GetCount)
                                        .Property("Capacity", &TLocItemsPage::GetCapacity)
                                        .Property("SpaceLeft", &TLocItemsPage::GetSpaceLeft)
                                        .Method("Items", &TLocItemsPage::GetItem)
                                        .Method("IndexOf", &TLocItemsPage::IndexOf))

TG_DEFINE_CLASS_DESC(TLocItemsPageCollection, B.Property("Count", &TLocItemsPageCollection::GetCount)
                                                  .Method("Items", &TLocItemsPageCollection::GetItem))
