/*
 * Implements owner links, notifications and the pointer collections of the object model. Each
 * object records its owner and a lazily created list of the objects it owns; destroying an owner
 * frees that list last first, detaches from its own owner and then calls the owner's
 * OwnedObjectDestroyed hook. Notifications live in records keyed by a TGNotification, each with
 * handler slots that are emptied rather than erased, so free records and slots are reused.
 * Subscribe also links both sides' destruction, so neither keeps handlers of a freed object. One
 * leaf mutex guards all links and records, and no handler is called while it is held.
 */
#include "UGObject.h"

#include "UGError.h"

#include <algorithm>
#include <mutex>
#include <thread>

// Each construction takes the next value as the object's tag; relaxed order suffices because only
// the value itself matters.
std::atomic<std::int32_t> InstanceCounter{0};

namespace {

// See TGObject: guards every FObjects and FNotifies. A leaf lock.
constinit std::mutex LinksLock;

// Static initialisation runs on the thread that starts the process.
std::atomic<std::thread::id> MainThreadId{std::this_thread::get_id()};

} // namespace

void RecordMainThread() {
    // Replaces the thread recorded at static initialisation; IsMainThread compares against
    // whichever thread was stored last.
    MainThreadId.store(std::this_thread::get_id(), std::memory_order_release);
}

bool IsMainThread() {
    return MainThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void CheckMainThread(const char* What) {
    if (!IsMainThread()) throw Error(Format("%s must be made and freed on the main thread", What));
}

// --- TGObject -------------------------------------------------------------------------------

TGObject::TGObject(TGObject* AOwner) : FTag(InstanceCounter.fetch_add(1, std::memory_order_relaxed)) {
    // Registration with the owner goes through SetOwner, so it happens under the links lock.
    SetOwner(AOwner);
}

TGObject::~TGObject() {
    // Free usually notifies first, while the object is still whole; the flag keeps destroy
    // handlers from running a second time here.
    if (!FDestroyNotified) NotifyDestroy();
    std::unique_ptr<std::vector<TGObject*>> Owned;
    {
        std::lock_guard Guard(LinksLock);
        // The list is taken out under the lock, so the loop below works on a vector that nothing
        // else can change.
        Owned = std::move(FObjects);
    }
    if (Owned) {
        // The owned objects go last first; each one tells its own destruction as it goes.
        while (!Owned->empty()) {
            TGObject* Object = Owned->back();
            Owned->pop_back();
            {
                std::lock_guard Guard(LinksLock);
                // Clearing the child's owner first means its destructor neither searches the taken
                // list nor calls OwnedObjectDestroyed on this half-destroyed object.
                Object->FOwner = nullptr;
            }
            Free(Object);
        }
    }
    TGObject* Owner = nullptr;
    {
        std::lock_guard Guard(LinksLock);
        Owner = FOwner;
        DetachFromOwnerLocked();
    }
    // The hook runs outside the lock; TGCollection uses it to drop the pointer from its items.
    if (Owner) Owner->OwnedObjectDestroyed(this);
}

void TGObject::Free(TGObject* Object) {
    if (!Object) return;
    // Destroy handlers and BeforeDestruction run before delete, while virtual calls still reach
    // the object's real class, which the destructor no longer allows.
    if (!Object->FDestroyNotified) Object->NotifyDestroy();
    Object->BeforeDestruction();
    delete Object;
}

void TGObject::DetachFromOwnerLocked() {
    TGObject* Owner = FOwner;
    if (!Owner) return;
    FOwner = nullptr;
    // The owner's list is null when it owns nothing yet or when its destructor has already taken
    // the list.
    if (Owner->FObjects) {
        auto& List = *Owner->FObjects;
        // Owners free their objects last first, so the search starts at the end.
        const auto Found = std::find(List.rbegin(), List.rend(), this);
        // std::next(Found).base() turns the reverse iterator into a forward one at the same
        // element.
        if (Found != List.rend()) List.erase(std::next(Found).base());
    }
}

void TGObject::SetOwner(TGObject* AOwner) {
    std::lock_guard Guard(LinksLock);
    // Setting the same owner again is a no-op, so the object keeps its place in the owner's list.
    if (AOwner == FOwner) return;
    DetachFromOwnerLocked();
    if (AOwner) {
        if (!AOwner->FObjects) AOwner->FObjects = std::make_unique<std::vector<TGObject*>>();
        AOwner->FObjects->push_back(this);
        FOwner = AOwner;
    }
}

int TGObject::GetObjectsCount() const {
    std::lock_guard Guard(LinksLock);
    return FObjects ? int(FObjects->size()) : 0;
}

const std::vector<TGObject*>& TGObject::GetObjects() const {
    static const std::vector<TGObject*> None;
    return FObjects ? *FObjects : None;
}

void TGObject::Assign(const TGObject* Source) {
    // A null Source changes nothing; otherwise the source's class decides how it is copied into
    // this object.
    if (Source) Source->AssignTo(this);
}

void TGObject::AssignTo(TGObject* Dest) const {
    (void)Dest;
    NotImplementedError();
}

void TGObject::InvalidCastError(const TGObject* Dest) const {
    throw EInvalidCast(
        Format("Invalid class typecast: %s to %s", ClassName(), Dest ? Dest->ClassName() : "nil"));
}

void TGObject::NotImplementedError() const {
    throw Error(Format("Not implemented for class %s", ClassName()));
}

// Finds the record for Notification, or else reuses the first free record seen before a match, or
// else appends one. In the record, a handler already present is not added twice, and the first
// empty slot is reused.
void TGObject::AddEvent(const TGNotification& Notification, const TGNotifyEvent& Event) {
    std::lock_guard Guard(LinksLock);
    TGNotifyRecord* Record = nullptr;
    TGNotifyRecord* FreeRecord = nullptr;
    for (auto& Candidate : FNotifies) {
        if (Candidate.Notification == Notification) {
            Record = &Candidate;
            break;
        }
        if (!FreeRecord && Candidate.Notification.IsEmpty()) FreeRecord = &Candidate;
    }
    if (!Record) {
        if (!FreeRecord) FreeRecord = &FNotifies.emplace_back();
        Record = FreeRecord;
        Record->Notification = Notification;
        Record->Events.clear();
    }
    TGNotifyEvent* FreeSlot = nullptr;
    for (auto& Slot : Record->Events) {
        if (Slot == Event) return;
        if (!FreeSlot && Slot.IsEmpty()) FreeSlot = &Slot;
    }
    if (FreeSlot)
        *FreeSlot = Event;
    else
        Record->Events.push_back(Event);
}

void TGObject::Subscribe(const TGNotification& Notification, const TGNotifyEvent& EventHandler) {
    TGObject* Subject = Notification.Subject;
    TGObject* Subscriber = EventHandler.Subscriber;
    // Subscribe does nothing when either side is null or either half is empty.
    if (!Subject || !Subscriber || Notification.IsEmpty() || EventHandler.IsEmpty()) return;
    Subject->AddEvent(Notification, EventHandler);
    // Each side hears the other's destruction through OnDestroySubscribedObject. AddEvent ignores
    // duplicates, so repeated subscriptions still leave a single clean-up in each direction.
    Subject->AddEvent(TGNotification::Of(Subject, &TGObject::NotifyDestroy),
                      TGNotifyEvent::Of(Subscriber, &TGObject::OnDestroySubscribedObject));
    Subscriber->AddEvent(TGNotification::Of(Subscriber, &TGObject::NotifyDestroy),
                         TGNotifyEvent::Of(Subject, &TGObject::OnDestroySubscribedObject));
}

namespace {
bool IsLinkCleanUp(const TGNotifyEvent& Event) {
    // Clean-ups are recognised by their method alone, whatever their subscriber.
    return Event.Code == static_cast<TGNotifyMethod>(&TGObject::OnDestroySubscribedObject);
}
} // namespace

// Frees the events of Subscriber in this object's records (only in the record of *Only when
// given); a record left without events becomes free.
void TGObject::RemoveEvents(TGObject* Subscriber, const TGNotification* Only) {
    std::lock_guard Guard(LinksLock);
    for (auto& Record : FNotifies) {
        if (Record.Notification.IsEmpty() || (Only && !(Record.Notification == *Only))) continue;
        bool Remaining = false;
        for (auto& Event : Record.Events) {
            // Unsubscribing from one notification keeps the link clean-up: the other side still
            // holds its half of the link and must hear when this side goes.
            if (Event.Subscriber == Subscriber && !(Only && IsLinkCleanUp(Event))) Event = {};
            Remaining = Remaining || !Event.IsEmpty();
        }
        // A record whose slots are all empty is freed for AddEvent to reuse.
        if (!Remaining) {
            Record.Notification = {};
            Record.Events.clear();
        }
    }
}

void TGObject::UnSubscribe(const TGNotification& Notification) {
    // Only this object's handlers for that one notification go; the link clean-ups stay on both
    // sides.
    if (Notification.Subject) Notification.Subject->RemoveEvents(this, &Notification);
}

void TGObject::UnSubscribe(TGObject* Sender) {
    if (!Sender) return;
    // Both directions are cleared, clean-ups included, so afterwards neither object hears the
    // other's destruction.
    Sender->RemoveEvents(this, nullptr);
    RemoveEvents(Sender, nullptr);
}

void TGObject::Notify(const TGNotification& Notification) {
    NotifyWhere(Notification, [](const TGNotifyEvent&) { return true; });
}

void TGObject::NotifyWhere(const TGNotification& Notification, bool (*Filter)(const TGNotifyEvent& Event)) {
    // Handlers may add or free records and events (and other threads may subscribe meanwhile),
    // so everything is looked up by index again after each call, and no handler runs under the
    // links lock.
    std::unique_lock Guard(LinksLock);
    std::size_t R = 0;
    // When no record matches, R ends at the size, RecordStays is false and no handler runs.
    while (R < FNotifies.size() && !(FNotifies[R].Notification == Notification))
        ++R;
    const auto RecordStays = [&] {
        return R < FNotifies.size() && FNotifies[R].Notification == Notification;
    };
    for (std::size_t E = 0; RecordStays() && E < FNotifies[R].Events.size(); ++E) {
        // The event is copied because the call below may change or reallocate the slots.
        const TGNotifyEvent Event = FNotifies[R].Events[E];
        if (Event.IsEmpty() || !Filter(Event)) continue;
        Guard.unlock();
        (Event.Subscriber->*Event.Code)(this);
        Guard.lock();
    }
}

void TGObject::NotifyDestroy() {
    // The flag is set before any handler runs, so the destructor does not notify again even when a
    // handler throws.
    FDestroyNotified = true;
    // The subscribers' own destroy handlers run before the links are cleaned up: a subscriber's
    // clean-up (added with its first subscription of any kind) removes all its handlers here,
    // and would otherwise drop a destroy handler it subscribed later.
    const TGNotification Destroy = TGNotification::Of(this, &TGObject::NotifyDestroy);
    NotifyWhere(Destroy, [](const TGNotifyEvent& Event) { return !IsLinkCleanUp(Event); });
    NotifyWhere(Destroy, IsLinkCleanUp);
}

void TGObject::OnDestroySubscribedObject(TGObject* Sender) {
    // The survivor drops every handler linking it to Sender, in both directions.
    UnSubscribe(Sender);
}

int TGObject::SubscriberCount(const TGNotification& Notification) const {
    std::lock_guard Guard(LinksLock);
    // Counts only non-empty slots; a notification without a record has 0 subscribers.
    for (const auto& Record : FNotifies)
        if (Record.Notification == Notification)
            return int(std::count_if(Record.Events.begin(), Record.Events.end(),
                                     [](const TGNotifyEvent& Event) { return !Event.IsEmpty(); }));
    return 0;
}

// --- TGClonableObject -----------------------------------------------------------------------

TGClonableObject* TGClonableObject::Clone(TGObject* AOwner) const {
    // A copy that fails half-way is freed, which also takes it out of AOwner again.
    TGPtr<TGClonableObject> Copy(Create(AOwner));
    Copy->Assign(this);
    return Copy.release();
}

// --- TGCollection ---------------------------------------------------------------------------

TGCollection::~TGCollection() {
    // Clear frees the items this collection owns before the base destructor frees the remaining
    // owned objects.
    Clear();
}

void TGCollection::CheckIndex(int Index, int Limit) const {
    // The message reports the offending index, not the limit.
    if (Index < 0 || Index >= Limit) throw Error(Format("List index out of bounds (%d)", Index));
}

void TGCollection::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGCollection>(Dest);
    Target->Clear();
    // The copy is shallow: the target gets the same pointers and owns none of them.
    for (TGObject* Item : FItems)
        Target->Add(Item);
}

void TGCollection::Clear() {
    while (!FItems.empty())
        Remove(FItems.back());
}

int TGCollection::Add(TGObject* Item) {
    FItems.push_back(Item);
    return int(FItems.size()) - 1;
}

void TGCollection::Insert(int Index, TGObject* Item) {
    // The limit is Count + 1, so inserting at the end is allowed.
    CheckIndex(Index, GetCount() + 1);
    FItems.insert(FItems.begin() + Index, Item);
}

TGObject* TGCollection::Extract(TGObject* Item) {
    const int Index = IndexOf(Item);
    // Extract only unlinks: the item is not freed, and an absent item gives null.
    if (Index < 0) return nullptr;
    FItems.erase(FItems.begin() + Index);
    return Item;
}

int TGCollection::Remove(TGObject* Item) {
    const int Index = IndexOf(Item);
    if (Index < 0) return -1;
    FItems.erase(FItems.begin() + Index);
    // Only the first occurrence is unlinked. Freeing an owned item reaches OwnedObjectDestroyed,
    // which erases any further copies of the pointer.
    if (Item && Item->GetOwner() == this) Free(Item);
    return Index;
}

void TGCollection::Move(int CurIndex, int NewIndex) {
    // Equal indexes return before the checks, so Move(5, 5) on a short list does not throw.
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex, GetCount());
    CheckIndex(NewIndex, GetCount());
    TGObject* Item = FItems[CurIndex];
    FItems.erase(FItems.begin() + CurIndex);
    // NewIndex counts in the shortened list: Move(0, 2) on [A, B, C] gives [B, C, A].
    FItems.insert(FItems.begin() + NewIndex, Item);
}

void TGCollection::Replace(TGObject* OldItem, TGObject* NewItem) {
    const int Index = IndexOf(OldItem);
    // A missing OldItem raises the engine error with no message.
    if (Index < 0) throw Error();
    FItems[Index] = NewItem;
}

int TGCollection::IndexOf(const TGObject* Item) const {
    const auto Found = std::find(FItems.begin(), FItems.end(), Item);
    return Found == FItems.end() ? -1 : int(Found - FItems.begin());
}

void TGCollection::Sort(const std::function<int(TGObject* A, TGObject* B)>& Compare) {
    // Compare returns a negative value when A goes first; the stable sort keeps equal items in
    // their order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](TGObject* A, TGObject* B) { return Compare(A, B) < 0; });
}

TGObject* TGCollection::GetItem(int Index) const {
    CheckIndex(Index, GetCount());
    return FItems[Index];
}

void TGCollection::SetItem(int Index, TGObject* Item) {
    CheckIndex(Index, GetCount());
    FItems[Index] = Item;
}

void TGCollection::OwnedObjectDestroyed(TGObject* Object) {
    // Every copy of the pointer is removed, not only the first.
    std::erase(FItems, Object);
}

// --- TGClonableCollection -------------------------------------------------------------------

namespace {
TGClonableObject* CheckClonable(const TGCollection* Collection, TGObject* Item) {
    auto* Clonable = dynamic_cast<TGClonableObject*>(Item);
    // A null item passes; any other item must be clonable.
    if (Item && !Clonable)
        throw EInvalidCast(
            Format("Invalid class typecast: %s in %s", Item->ClassName(), Collection->ClassName()));
    return Clonable;
}
} // namespace

void TGClonableCollection::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGClonableCollection>(Dest);
    Target->Clear();
    for (int I = 0; I < GetCount(); ++I) {
        TGClonableObject* Item = GetItem(I);
        // The copy is deep: each item is cloned with Target as its owner, so Target frees the
        // clones, while null items stay null.
        Target->Add(Item ? Item->Clone(Target) : nullptr);
    }
}

TGClonableCollection* TGClonableCollection::Clone(TGObject* AOwner) const {
    TGPtr<TGClonableCollection> Copy(Create(AOwner));
    Copy->Assign(this);
    return Copy.release();
}

int TGClonableCollection::Add(TGObject* Item) {
    return TGCollection::Add(CheckClonable(this, Item));
}

void TGClonableCollection::Insert(int Index, TGObject* Item) {
    TGCollection::Insert(Index, CheckClonable(this, Item));
}
