#pragma once
// Lists of game objects by identifier: the registry GameObjectCollector (sorted by identifier,
// ignoring letter case, no duplicates), which owns every game object of the program, and the
// locations' own lists (in drawing order, duplicates allowed). Main thread only.

#include "UGameObject.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TBaseGameObjectCollection : public TGObject {
    TG_CLASS(TBaseGameObjectCollection, TGObject)
    // ASortByID is fixed for the collection's life.
    explicit TBaseGameObjectCollection(TGObject* AOwner = nullptr, bool ASortByID = false);
    ~TBaseGameObjectCollection() override;

    // Lists Obj under its current identifier and tells the subscribers of NotifyChange. A sorted
    // collection refuses an identifier it holds already (the generic error "Duplicate game
    // object identifier: <ID>"); it answers the index the object got.
    virtual int Add(TBaseGameObject* Obj);
    // Index is ignored by a sorted collection (the object goes where its identifier sorts).
    virtual void Insert(int Index, TBaseGameObject* Obj);
    // Drops the entry; frees the object when this collection owns it.
    virtual void Remove(int Index);
    // Nothing when the object or the identifier is not listed.
    virtual void Remove(TBaseGameObject* Obj);
    virtual void Remove(std::string_view ID);
    // Unsorted collections only: the generic error "Move is not allowed in sorted mode" otherwise.
    virtual void Move(int CurIndex, int NewIndex);
    // Frees the objects this collection owns and empties it.
    virtual void Clear();

    // Ignoring letter case; -1 when absent.
    int IndexOf(std::string_view ID) const;
    // By reference; -1 when absent.
    int IndexOf(const TBaseGameObject* Obj) const;
    // Renames the entry and the object. Refused with the generic error when another entry of a
    // sorted collection has that identifier.
    void ChangeID(TBaseGameObject* Obj, const std::string& NewID);
    void ChangeID(int Index, const std::string& NewID);

    int GetCount() const { return int(FItems.size()); }
    bool GetSortByID() const { return FSortByID; }
    // These mark the object they answer as changed (the caller is about to touch it).
    TBaseGameObject* GetItems(int Index) const;
    // Null when absent.
    TBaseGameObject* GetByID(std::string_view ID) const;
    // These do not.
    TBaseGameObject* GetItemsReadOnly(int Index) const;
    TBaseGameObject* GetByIDReadOnly(std::string_view ID) const;

    // Appends the "Object" element of every object, in order.
    void SaveToXML(TGXMLNode& Node) const;
    // For every child "Object": a new TGameObject owned by GameObjectCollector, loaded and added
    // here with Add.
    void LoadFromXML(const TGXMLNode& Node);

    // Sent after an object was added or inserted.
    void NotifyChange() { Notify(&TBaseGameObjectCollection::NotifyChange); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    void CheckIndex(int Index) const;
    void Watch(TBaseGameObject* Obj);
    void OnDestroyItem(TGObject* Sender);
    // Where ID belongs in a sorted collection: the first entry not before it.
    int LowerBound(std::string_view ID) const;

    struct TEntry {
        std::string ID;
        TBaseGameObject* Object;
    };
    std::vector<TEntry> FItems;
    bool FSortByID;
};

class TGameObjectCollection : public TBaseGameObjectCollection {
    TG_CLASS(TGameObjectCollection, TBaseGameObjectCollection)
    explicit TGameObjectCollection(TGObject* AOwner = nullptr, bool ASortByID = false)
        : TBaseGameObjectCollection(AOwner, ASortByID) {}

    TGameObject* GetItems(int Index) const { return Cast(TBaseGameObjectCollection::GetItems(Index)); }
    TGameObject* GetByID(std::string_view ID) const { return Cast(TBaseGameObjectCollection::GetByID(ID)); }
    TGameObject* GetItemsReadOnly(int Index) const {
        return Cast(TBaseGameObjectCollection::GetItemsReadOnly(Index));
    }
    TGameObject* GetByIDReadOnly(std::string_view ID) const {
        return Cast(TBaseGameObjectCollection::GetByIDReadOnly(ID));
    }

private:
    static TGameObject* Cast(TBaseGameObject* Obj);
};

// The registry of every game object of the program: sorted by identifier, the owner of the
// objects. Null until CreateGlobalGameObjectCollector (or a test) makes it.
extern TGameObjectCollection* GameObjectCollector;

// Makes GameObjectCollector and hands it to App's globals owner, which frees it on App's Finalize
// (after the script processor, which refers to its objects). Raises the generic error without App
// or when it exists already.
void CreateGlobalGameObjectCollector();
