/*
 * TLocationAnimation is an animation whose live channels each follow one game object by ID. It
 * finds, adds and removes those channels, and asks its location to refresh its animations when a
 * channel is added, moved or removed. TLocationAnimationCollection owns a list of these
 * animations, frees them through Delete, Clear and its destructor, and drops from its list any
 * that are destroyed elsewhere. It also applies per-object queries and channel removal across
 * every animation it holds; channels that are not live game-object channels are ignored by those
 * lookups.
 */
#include "ULocationAnimation.h"

#include "UBaseLocation.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UGameObject.h"
#include "ULiveGameObject.h"

#include <algorithm>
#include <stdexcept>

// The script form of IndexOf returns only the position among live channels.
TG_DEFINE_CLASS_DESC(TLocationAnimation,
                     B.Property("ID", &TLocationAnimation::GetID, &TLocationAnimation::SetID)
                         .Method("CorrectRelations", &TLocationAnimation::CorrectRelations)
                         .Method("IndexOf", &TLocationAnimation::IndexOfFromScript))

TLiveGameObject* TLocationAnimation::AddGameObjectChannel(TBaseGameObject* Obj) {
    return InsertGameObjectChannel(GetCount(), Obj);
}

TLiveGameObject* TLocationAnimation::InsertGameObjectChannel(int Index, TBaseGameObject* Obj) {
    // A null object throws before anything is allocated.
    if (!Obj) throw Error("No game object for a live channel");
    // The channel starts without an owner. If setup or Insert throws, it is freed only when Insert
    // has not yet given it an owner, and then the exception is rethrown.
    auto* Channel = new TLiveGameObject(nullptr);
    try {
        Channel->SetCaption(Obj->GetID());
        Channel->SetGameObjectId(Obj->GetID());
        Insert(Index, Channel);
    } catch (...) {
        if (!Channel->GetOwner()) TGObject::Free(Channel);
        throw;
    }
    // The object's present state is what the channel shows until keys say otherwise.
    Channel->TakeDefaultsFromObject();
    return Channel;
}

// Returns the position among live channels and the index among all channels. For example, with
// channels [sound, live A, live B], B gives {1, 2]. Matching uses SameText on the object ID; a
// null or unmatched object gives {-1, -1}.
std::pair<int, int> TLocationAnimation::IndexOf(const TBaseGameObject* Obj) const {
    int LivePosition = 0;
    for (int I = 0; I < GetCount(); ++I) {
        auto* Live = dynamic_cast<TLiveGameObject*>(GetChannel(I));
        if (!Live) continue;
        if (Obj && SameText(Live->GetGameObjectId(), Obj->GetID())) return {LivePosition, I};
        ++LivePosition;
    }
    return {-1, -1};
}

int TLocationAnimation::IndexOfFromScript(TGObject* Obj) const {
    // A null object, or an object that is not a game object, gives -1.
    return IndexOf(dynamic_cast<TBaseGameObject*>(Obj)).first;
}

bool TLocationAnimation::HasActiveChannelFor(const TBaseGameObject* Obj) const {
    // Only active live channels count, and a null object gives false.
    if (!Obj) return false;
    for (int I = 0; I < GetCount(); ++I) {
        auto* Live = dynamic_cast<TLiveGameObject*>(GetChannel(I));
        if (Live && Live->GetActive() && SameText(Live->GetGameObjectId(), Obj->GetID())) return true;
    }
    return false;
}

void TLocationAnimation::RemoveGameObjectChannels(const TBaseGameObject* Obj) {
    if (!Obj) return;
    // Walks backwards so that removing a channel does not shift the channels still to be visited;
    // every matching channel is removed, not just the first.
    for (int I = GetCount() - 1; I >= 0; --I) {
        auto* Live = dynamic_cast<TLiveGameObject*>(GetChannel(I));
        if (Live && SameText(Live->GetGameObjectId(), Obj->GetID())) Remove(Live);
    }
}

void TLocationAnimation::CorrectRelations() {
    // Only live game-object channels are touched; other channels are left as they are.
    for (int I = 0; I < GetCount(); ++I)
        if (auto* Live = dynamic_cast<TLiveGameObject*>(GetChannel(I))) Live->ForgetGameObject();
}

void TLocationAnimation::AssignTo(TGObject* Dest) const {
    TGAnimation::AssignTo(Dest);
    // The base copies the animation, and the ID is copied only when the destination is also a
    // TLocationAnimation.
    if (auto* Target = dynamic_cast<TLocationAnimation*>(Dest)) Target->FID = FID;
}

void TLocationAnimation::ChannelMoved() {
    RefreshLocation();
}

void TLocationAnimation::ChannelRemoved() {
    // While the location removes an object it drops that object's channels itself and rebuilds
    // the order once at the end.
    if (FLocation && FLocation->IsRemovingObject()) return;
    RefreshLocation();
}

void TLocationAnimation::ChannelAdded(TGChannel* Channel) {
    (void)Channel;
    RefreshLocation();
}

void TLocationAnimation::RefreshLocation() {
    // Without a location, channel changes notify no one.
    if (FLocation) FLocation->RefreshAnimations();
}

// --- The templates -------------------------------------------------------------------------------

TG_DEFINE_CLASS_DESC(TLocationAnimationCollection,
                     B.Property("Count", &TLocationAnimationCollection::GetCount)
                         .Method("Items", &TLocationAnimationCollection::GetItems)
                         .Method("ByName", &TLocationAnimationCollection::ByNameFromScript)
                         .Method("IndexOf", &TLocationAnimationCollection::IndexOfFromScript)
                         .Method("Delete", &TLocationAnimationCollection::Delete)
                         .Method("CorrectRelations", &TLocationAnimationCollection::CorrectRelations))

TLocationAnimationCollection::~TLocationAnimationCollection() {
    // Clear frees each remaining animation, starting from the back.
    Clear();
}

TLocationAnimation* TLocationAnimationCollection::GetItems(int Index) const {
    // Out-of-range access here throws Error, whereas Delete throws std::out_of_range.
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FItems[std::size_t(Index)];
}

TLocationAnimation* TLocationAnimationCollection::ByName(std::string_view Name) const {
    const int Index = IndexOf(Name);
    return Index < 0 ? nullptr : FItems[std::size_t(Index)];
}

int TLocationAnimationCollection::IndexOf(std::string_view Name) const {
    // Uses exact comparison and returns the first match, so a duplicated ID always resolves to its
    // first animation.
    for (std::size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I]->GetID() == Name) return int(I);
    return -1;
}

int TLocationAnimationCollection::Add(TLocationAnimation* Animation) {
    // The collection becomes the owner and returns the new index; an ID already in the list is not
    // checked for.
    Animation->SetOwner(this);
    FItems.push_back(Animation);
    return GetCount() - 1;
}

void TLocationAnimationCollection::Delete(int Index) {
    if (Index < 0 || Index >= GetCount())
        throw std::out_of_range("TLocationAnimationCollection.Delete: Index is out of bounds");
    TLocationAnimation* Animation = FItems[std::size_t(Index)];
    // The animation leaves the list before it is freed, so if freeing notifies the owner through
    // OwnedObjectDestroyed, there is nothing left to erase.
    FItems.erase(FItems.begin() + Index);
    TGObject::Free(Animation);
}

void TLocationAnimationCollection::Clear() {
    while (!FItems.empty())
        Delete(GetCount() - 1);
}

bool TLocationAnimationCollection::HasReference(const TBaseGameObject* Obj) const {
    // True when any animation has an active live channel for Obj.
    return std::any_of(FItems.begin(), FItems.end(),
                       [Obj](const TLocationAnimation* Item) { return Item->HasActiveChannelFor(Obj); });
}

void TLocationAnimationCollection::CorrectRelations() {
    for (TLocationAnimation* Item : FItems)
        Item->CorrectRelations();
}

void TLocationAnimationCollection::RemoveGameObjectChannels(const TBaseGameObject* Obj) {
    for (TLocationAnimation* Item : FItems)
        Item->RemoveGameObjectChannels(Obj);
}

void TLocationAnimationCollection::OwnedObjectDestroyed(TGObject* Object) {
    // Compared as objects: the template is no longer one while it is destroyed.
    std::erase_if(FItems, [Object](const TGObject* Item) { return Item == Object; });
    // The animation is erased from the list first, and then the base handler runs.
    TGObject::OwnedObjectDestroyed(Object);
}
