/*
 * Keeps game objects in a vector of identifier/pointer entries, either sorted by identifier
 * ignoring ASCII case with no duplicates, or in insertion order with duplicates allowed. Lookups
 * by identifier use binary search through LowerBound in sorted mode and a linear scan otherwise,
 * while lookups by pointer always scan. Objects the collection owns are freed when Remove or Clear
 * takes them out; objects owned elsewhere are watched through their destroy notification and
 * dropped when they go. ChangeID renames the entry and also renames the object in
 * GameObjectCollector when it is listed there, setting the object's own identifier last.
 */
#include "UGameObjectCollection.h"

#include "UGApp.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UGXMLNode.h"

#include <algorithm>
#include <cctype>
#include <utility>

// Set by CreateGlobalGameObjectCollector and reset to null before the registry is freed.
TGameObjectCollection* GameObjectCollector = nullptr;

namespace {

// Orders identifiers ignoring letter case (ASCII), as the registry sorts them.
int CompareIDs(std::string_view A, std::string_view B) {
    // The common prefix decides first, then the length: "abc" against "ABD" gives -1 at the third
    // letter, "ab" against "ABC" gives -1 because the shorter sorts first, and "Key" against "KEY"
    // gives 0.
    const std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        const int CA = std::tolower(static_cast<unsigned char>(A[I]));
        const int CB = std::tolower(static_cast<unsigned char>(B[I]));
        if (CA != CB) return CA < CB ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

} // namespace

TBaseGameObjectCollection::TBaseGameObjectCollection(TGObject* AOwner, bool ASortByID)
    : TGObject(AOwner), FSortByID(ASortByID) {}

TBaseGameObjectCollection::~TBaseGameObjectCollection() {
    // Frees the owned objects and unsubscribes from the rest before the list itself goes.
    Clear();
}

void TBaseGameObjectCollection::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("Game object index out of range: %d", Index));
}

// Meaningful only while FItems is sorted by CompareIDs, which sorted mode keeps; in a list
// "a","c", the ID "B" gives 1.
int TBaseGameObjectCollection::LowerBound(std::string_view ID) const {
    const auto At =
        std::lower_bound(FItems.begin(), FItems.end(), ID, [](const TEntry& Entry, std::string_view Key) {
            return CompareIDs(Entry.ID, Key) < 0;
        });
    return int(At - FItems.begin());
}

int TBaseGameObjectCollection::Add(TBaseGameObject* Obj) {
    // Unsorted mode keeps this index, so the object is appended.
    int Index = GetCount();
    if (FSortByID) {
        Index = LowerBound(Obj->GetID());
        // LowerBound lands on an equal entry when one exists, so one comparison detects the
        // duplicate, and the error comes before anything is inserted or watched.
        if (Index < GetCount() && CompareIDs(FItems[std::size_t(Index)].ID, Obj->GetID()) == 0)
            throw Error(Format("Duplicate game object identifier: %s", Obj->GetID().c_str()));
    }
    FItems.insert(FItems.begin() + Index, TEntry{Obj->GetID(), Obj});
    Watch(Obj);
    NotifyChange();
    return Index;
}

void TBaseGameObjectCollection::Insert(int Index, TBaseGameObject* Obj) {
    if (FSortByID) {
        // Delegating keeps the sort order and the duplicate check; Index is not even range-checked
        // on this path.
        Add(Obj);
        return;
    }
    if (Index < 0 || Index > GetCount()) throw Error(Format("Game object index out of range: %d", Index));
    FItems.insert(FItems.begin() + Index, TEntry{Obj->GetID(), Obj});
    Watch(Obj);
    NotifyChange();
}

void TBaseGameObjectCollection::Remove(int Index) {
    CheckIndex(Index);
    TBaseGameObject* Obj = FItems[std::size_t(Index)].Object;
    // Erased before the object is freed, so the destroy handling that the free triggers no longer
    // finds this entry.
    FItems.erase(FItems.begin() + Index);
    // A non-owned object listed twice keeps its subscription until its last entry goes.
    if (Obj->GetOwner() == this)
        TGObject::Free(Obj);
    else if (IndexOf(Obj) < 0)
        UnSubscribe(Obj);
}

void TBaseGameObjectCollection::Remove(TBaseGameObject* Obj) {
    const int Index = IndexOf(Obj);
    if (Index >= 0) Remove(Index);
}

void TBaseGameObjectCollection::Remove(std::string_view ID) {
    const int Index = IndexOf(ID);
    if (Index >= 0) Remove(Index);
}

void TBaseGameObjectCollection::Move(int CurIndex, int NewIndex) {
    if (FSortByID) throw Error("Move is not allowed in sorted mode");
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    // Example: in [A, B, C], Move(0, 2) erases A to give [B, C], then inserts at 2 to give [B, C,
    // A]; NewIndex was checked against the count before the erase, so it is at most the new size.
    TEntry Entry = std::move(FItems[std::size_t(CurIndex)]);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, std::move(Entry));
}

void TBaseGameObjectCollection::Clear() {
    // Freed after the list is emptied, so that an object's destruction never meets a half-walked
    // list (an owned object that goes tells OwnedObjectDestroyed, which looks it up).
    std::vector<TEntry> Items = std::exchange(FItems, {});
    // Walked backwards, so objects are freed in the reverse of their list order.
    for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
        if (It->Object->GetOwner() == this)
            TGObject::Free(It->Object);
        else
            UnSubscribe(It->Object);
    }
}

void TBaseGameObjectCollection::Watch(TBaseGameObject* Obj) {
    // Objects owned by others (a location lists the registry's objects) may go at any time: they
    // leave the list when they do.
    if (Obj->GetOwner() != this)
        Subscribe(static_cast<TGObject*>(Obj), &TGObject::NotifyDestroy, this,
                  &TBaseGameObjectCollection::OnDestroyItem);
}

void TBaseGameObjectCollection::OnDestroyItem(TGObject* Sender) {
    // Drops every entry of the destroyed object, which covers duplicates in an unsorted list.
    std::erase_if(FItems, [Sender](const TEntry& Entry) { return Entry.Object == Sender; });
}

int TBaseGameObjectCollection::IndexOf(std::string_view ID) const {
    if (FSortByID) {
        const int Index = LowerBound(ID);
        return Index < GetCount() && CompareIDs(FItems[std::size_t(Index)].ID, ID) == 0 ? Index : -1;
    }
    for (int I = 0; I < GetCount(); ++I)
        if (CompareIDs(FItems[std::size_t(I)].ID, ID) == 0) return I;
    return -1;
}

int TBaseGameObjectCollection::IndexOf(const TBaseGameObject* Obj) const {
    for (int I = 0; I < GetCount(); ++I)
        if (FItems[std::size_t(I)].Object == Obj) return I;
    return -1;
}

void TBaseGameObjectCollection::ChangeID(TBaseGameObject* Obj, const std::string& NewID) {
    const int Index = IndexOf(Obj);
    if (Index < 0) throw Error(Format("Game object %s is not in the list", Obj->GetID().c_str()));
    ChangeID(Index, NewID);
}

void TBaseGameObjectCollection::ChangeID(int Index, const std::string& NewID) {
    CheckIndex(Index);
    TBaseGameObject* Obj = FItems[std::size_t(Index)].Object;
    if (FSortByID) {
        // IndexOf ignores case, so renaming "door" to "Door" finds the entry itself (Other ==
        // Index) and is allowed.
        const int Other = IndexOf(NewID);
        if (Other >= 0 && Other != Index)
            throw Error(Format("Duplicate game object identifier: %s", NewID.c_str()));
        // Erasing and reinserting keeps the order: in "a","c", renaming "a" to "d" leaves "c",
        // LowerBound("d") gives 1, and the list becomes "c","d".
        FItems.erase(FItems.begin() + Index);
        FItems.insert(FItems.begin() + LowerBound(NewID), TEntry{NewID, Obj});
    } else {
        FItems[std::size_t(Index)].ID = NewID;
    }
    // The registry lists every object: a list renaming one of them renames it there too, and the
    // object learns its name last.
    TBaseGameObjectCollection* Registry = GameObjectCollector;
    // Inside the registry itself Registry equals this, so the propagation goes one step only.
    if (Registry && Registry != this && Registry->IndexOf(Obj) >= 0) Registry->ChangeID(Obj, NewID);
    Obj->FID = NewID;
}

TBaseGameObject* TBaseGameObjectCollection::GetItems(int Index) const {
    TBaseGameObject* Obj = GetItemsReadOnly(Index);
    Obj->SetChanged(true);
    return Obj;
}

TBaseGameObject* TBaseGameObjectCollection::GetByID(std::string_view ID) const {
    TBaseGameObject* Obj = GetByIDReadOnly(ID);
    if (Obj) Obj->SetChanged(true);
    return Obj;
}

TBaseGameObject* TBaseGameObjectCollection::GetItemsReadOnly(int Index) const {
    CheckIndex(Index);
    return FItems[std::size_t(Index)].Object;
}

TBaseGameObject* TBaseGameObjectCollection::GetByIDReadOnly(std::string_view ID) const {
    const int Index = IndexOf(ID);
    return Index < 0 ? nullptr : FItems[std::size_t(Index)].Object;
}

void TBaseGameObjectCollection::SaveToXML(TGXMLNode& Node) const {
    for (const TEntry& Entry : FItems)
        Node.AddNode(Entry.Object->SaveToXML());
}

void TBaseGameObjectCollection::LoadFromXML(const TGXMLNode& Node) {
    // When this collection is the registry, or there is none, the objects are owned here and are
    // not registered a second time.
    TGObject* Owner = GameObjectCollector ? static_cast<TGObject*>(GameObjectCollector) : this;
    const bool Register = Owner != this;
    for (TGXMLNode* Child : Node.GetChilds("Object")) {
        // Held by TGPtr until release, so an exception from loading or from the registry's
        // duplicate check leaves the object to TGPtr.
        TGPtr<TGameObject> Obj(new TGameObject(Owner));
        Obj->LoadFromXML(*Child);
        // Registered first, so that an identifier taken twice is refused before this list holds it.
        if (Register) GameObjectCollector->Add(Obj.get());
        // From here the registry (or this list) owns it, so the catch below undoes the
        // registration, which frees it as an owned object, or frees it directly.
        TGameObject* Loaded = Obj.release();
        try {
            Add(Loaded);
        } catch (...) {
            if (Register)
                GameObjectCollector->Remove(static_cast<TBaseGameObject*>(Loaded));
            else
                TGObject::Free(Loaded);
            throw;
        }
    }
}

void TBaseGameObjectCollection::OwnedObjectDestroyed(TGObject* Object) {
    const auto At = std::find_if(FItems.begin(), FItems.end(),
                                 [Object](const TEntry& Entry) { return Entry.Object == Object; });
    // Only the first matching entry is erased.
    if (At != FItems.end()) FItems.erase(At);
}

TGameObject* TGameObjectCollection::Cast(TBaseGameObject* Obj) {
    // Null passes through, so the typed lookups keep answering null when absent; a listed object
    // of another class raises instead.
    if (!Obj) return nullptr;
    auto* Typed = dynamic_cast<TGameObject*>(Obj);
    if (!Typed) throw Error(Format("Game object %s is not a TGameObject", Obj->GetID().c_str()));
    return Typed;
}

void CreateGlobalGameObjectCollector() {
    if (!App || GameObjectCollector) throw Error();
    GameObjectCollector = new TGameObjectCollection(nullptr, true);
    App->GetGlobals().Adopt("GameObjectCollector", [] {
        // The global is nulled before the free, so code running while the registry destroys its
        // objects finds no registry: ChangeID does not propagate and LoadFromXML owns objects
        // locally.
        TGameObjectCollection* Collector = std::exchange(GameObjectCollector, nullptr);
        TGObject::Free(Collector);
    });
}
