#pragma once
// The engine's root object: an ownership tree, instance tags and publish/subscribe notifications;
// clonable objects with a virtual constructor; and owning lists of objects.
//
// Ownership: an object created with an owner is freed with it; objects with an owner must be
// created with new. An object without an owner belongs to whoever created it: hold it in a
// TGPtr (or on the stack). Free() destroys an object the way its owner would.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TGObject;
class TGClonableObject;

// Declares the class name (used in messages and by class registries) and `inherited`.
// Put it first in the class body; it leaves the access at public.
#define TG_CLASS(Class, Base)                                                                                \
public:                                                                                                      \
    using inherited = Base;                                                                                  \
    static const char* StaticClassName() {                                                                   \
        return #Class;                                                                                       \
    }                                                                                                        \
    const char* ClassName() const override {                                                                 \
        return #Class;                                                                                       \
    }

// As TG_CLASS, plus the virtual constructor that cloning uses; the class needs a constructor
// taking the owner.
#define TG_CLONABLE_CLASS(Class, Base)                                                                       \
    TG_CLASS(Class, Base)                                                                                    \
    Class* Create(TGObject* AOwner) const override {                                                         \
        return new Class(AOwner);                                                                            \
    }

// A notification is a method of the subject bound to the subject ("NotifyChange" of this
// resource). Two notifications are the same when method and subject are the same.
using TGNotificationMethod = void (TGObject::*)();
struct TGNotification {
    TGObject* Subject = nullptr;
    TGNotificationMethod Code = nullptr;

    // Method may belong to T or to a base of T (NotifyDestroy of any object).
    template <typename T, typename M> static TGNotification Of(T* ASubject, void (M::*Method)()) {
        static_assert(std::is_base_of_v<M, T>);
        return {static_cast<M*>(ASubject), static_cast<TGNotificationMethod>(Method)};
    }
    bool IsEmpty() const { return Code == nullptr; }
    friend bool operator==(const TGNotification&, const TGNotification&) = default;
};

// A subscriber's handler: a method taking the sender, bound to the subscriber.
using TGNotifyMethod = void (TGObject::*)(TGObject* Sender);
struct TGNotifyEvent {
    TGObject* Subscriber = nullptr;
    TGNotifyMethod Code = nullptr;

    template <typename T, typename M> static TGNotifyEvent Of(T* ASubscriber, void (M::*Method)(TGObject*)) {
        static_assert(std::is_base_of_v<M, T>);
        return {static_cast<M*>(ASubscriber), static_cast<TGNotifyMethod>(Method)};
    }
    bool IsEmpty() const { return Code == nullptr; }
    friend bool operator==(const TGNotifyEvent&, const TGNotifyEvent&) = default;
};

// The handlers subscribed to one notification of a subject. Empty entries are free slots,
// reused before the arrays grow.
struct TGNotifyRecord {
    TGNotification Notification;
    std::vector<TGNotifyEvent> Events;
};

// Numbers every object; wraps around instead of failing.
extern std::atomic<std::int32_t> InstanceCounter;

// The main thread: the one that runs the main loop, draws, and owns the graphics device and
// everything made on it. It is recorded when the process starts and again by the owner of the
// engine's globals (TGEngineGlobals) when it is made.
void RecordMainThread();
bool IsMainThread();
// Raises the engine error "<What> must be made and freed on the main thread" on any other
// thread. Cheap, so it runs in every build; called by the graphics device's objects, which the
// backend may only touch from the main thread.
void CheckMainThread(const char* What);

// Threads: the owned-object list and the notification records of every object are guarded by
// one process-wide lock, held only while a list is changed or read and never while a handler
// runs or another lock is taken. So a loader thread may subscribe to a resource that the main
// thread and other loaders share (a window to its font), and may hand the resources it loads to
// the library that owns them. Everything else of an object belongs to the thread that uses it,
// and a shared object must outlive every subscription another thread may still be making to it.
class TGObject {
public:
    static const char* StaticClassName() { return "TGObject"; }
    virtual const char* ClassName() const { return "TGObject"; }

    // Joins AOwner's owned objects and takes the next instance number as its tag.
    explicit TGObject(TGObject* AOwner = nullptr);
    // Tells its destruction (unless Free did), frees every owned object (last first), then
    // leaves its owner.
    virtual ~TGObject();
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;

    // Destroys the object: tells its destruction subscribers while it is still whole, runs
    // BeforeDestruction, then deletes it. Safe on null.
    static void Free(TGObject* Object);
    // Last chance to tear down while the object is still of its full class.
    virtual void BeforeDestruction() {}

    std::int32_t GetTag() const { return FTag; }
    void SetTag(std::int32_t ATag) { FTag = ATag; }

    TGObject* GetOwner() const { return FOwner; }
    // Leaves the current owner (without being freed) and joins AOwner; null detaches.
    void SetOwner(TGObject* AOwner);
    // The objects this one owns, in the order they joined. Only for the thread that uses the
    // object: another thread may be changing the list.
    const std::vector<TGObject*>& GetObjects() const;
    int GetObjectsCount() const;

    // Copies Source into this object through Source's AssignTo; a null Source does nothing.
    void Assign(const TGObject* Source);
    // Copies this object into Dest. Classes that can be copied override it; the base raises
    // "Not implemented for class %s".
    virtual void AssignTo(TGObject* Dest) const;
    [[noreturn]] void NotImplementedError() const;
    // Dest as the class an AssignTo copies into; raises EInvalidCast ("Invalid class typecast:
    // %s to %s") when it is not one.
    template <typename T> T* AssignTarget(TGObject* Dest) const {
        auto* Target = dynamic_cast<T*>(Dest);
        if (!Target) InvalidCastError(Dest);
        return Target;
    }

    // Subscribes EventHandler (bound to the subscriber) to Notification (bound to the subject).
    // Either side may be destroyed first: the survivor drops every link to it.
    void Subscribe(const TGNotification& Notification, const TGNotifyEvent& EventHandler);
    template <typename S, typename SM, typename R, typename RM>
    void Subscribe(S* Subject, void (SM::*Notification)(), R* Subscriber, void (RM::*Handler)(TGObject*)) {
        Subscribe(TGNotification::Of(Subject, Notification), TGNotifyEvent::Of(Subscriber, Handler));
    }
    // Removes this object's handlers from Notification.
    void UnSubscribe(const TGNotification& Notification);
    // Removes every link between this object and Sender, in both directions.
    void UnSubscribe(TGObject* Sender);
    // Calls, in order, every handler subscribed to Notification on this object, with this
    // object as the sender. Handlers may subscribe and unsubscribe while it runs.
    void Notify(const TGNotification& Notification);
    template <typename T> void Notify(void (T::*Method)()) {
        Notify(TGNotification::Of(static_cast<T*>(this), Method));
    }
    // The destruction notification; fired once, before the object goes.
    void NotifyDestroy();
    void OnDestroySubscribedObject(TGObject* Sender);

    // Whether anything subscribed to Notification on this object (for tests and diagnostics).
    int SubscriberCount(const TGNotification& Notification) const;

protected:
    // Called on the owner when an object it owns is destroyed, so that lists that refer to
    // it can drop it.
    virtual void OwnedObjectDestroyed(TGObject* Object) { (void)Object; }

private:
    [[noreturn]] void InvalidCastError(const TGObject* Dest) const;
    void AddEvent(const TGNotification& Notification, const TGNotifyEvent& Event);
    // Notify, calling only the handlers that Filter accepts.
    void NotifyWhere(const TGNotification& Notification, bool (*Filter)(const TGNotifyEvent& Event));
    void RemoveEvents(TGObject* Subscriber, const TGNotification* Only);
    // Leaves the owner's list; the links lock is held by the caller.
    void DetachFromOwnerLocked();

    std::int32_t FTag;
    TGObject* FOwner = nullptr;
    std::unique_ptr<std::vector<TGObject*>> FObjects;
    std::vector<TGNotifyRecord> FNotifies;
    bool FDestroyNotified = false;
};

// Frees a TGObject through TGObject::Free.
struct TGObjectDeleter {
    void operator()(TGObject* Object) const { TGObject::Free(Object); }
};
template <typename T> using TGPtr = std::unique_ptr<T, TGObjectDeleter>;

// An object that can copy itself: Clone creates an object of the same class through the
// virtual constructor Create, then assigns this object to it.
class TGClonableObject : public TGObject {
    TG_CLASS(TGClonableObject, TGObject)
    explicit TGClonableObject(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    // The virtual constructor: a new, empty object of this object's class.
    virtual TGClonableObject* Create(TGObject* AOwner) const { return new TGClonableObject(AOwner); }

    TGClonableObject* Clone(TGObject* AOwner) const;
    template <typename T> void CloneTo(TGObject* AOwner, T*& Obj) const {
        Obj = static_cast<T*>(Clone(AOwner));
    }
};

// A list of objects. It frees an item only when it is also the item's owner; items owned by
// others are merely referenced. An owned item that is destroyed leaves the list by itself.
class TGCollection : public TGObject {
    TG_CLASS(TGCollection, TGObject)
    explicit TGCollection(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    ~TGCollection() override;

    // Dest must be a TGCollection: it is cleared and then refers to the same items.
    void AssignTo(TGObject* Dest) const override;
    // Removes every item, from the last to the first.
    virtual void Clear();
    // Appends; answers the index.
    virtual int Add(TGObject* Item);
    virtual void Insert(int Index, TGObject* Item);
    // Takes the item out of the list without freeing it; null when it is not there.
    virtual TGObject* Extract(TGObject* Item);
    // Takes the item out, frees it when this collection owns it; answers the former index
    // (-1 when absent).
    virtual int Remove(TGObject* Item);
    virtual void Move(int CurIndex, int NewIndex);
    // Puts NewItem at OldItem's index; raises the generic error when OldItem is not here.
    virtual void Replace(TGObject* OldItem, TGObject* NewItem);

    int IndexOf(const TGObject* Item) const;
    // Sorts by Compare (negative: A before B); items that compare equal keep their order.
    void Sort(const std::function<int(TGObject* A, TGObject* B)>& Compare);
    int GetCount() const { return int(FItems.size()); }
    TGObject* GetItem(int Index) const;
    // Stores Item at Index; ownership does not change.
    void SetItem(int Index, TGObject* Item);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    void OwnedObjectDestroyed(TGObject* Object) override;
    void CheckIndex(int Index, int Limit) const;

private:
    std::vector<TGObject*> FItems;
};

// A collection of clonable objects; copying it clones every item into the destination.
class TGClonableCollection : public TGCollection {
    TG_CLASS(TGClonableCollection, TGCollection)
    explicit TGClonableCollection(TGObject* AOwner = nullptr) : TGCollection(AOwner) {}
    // The virtual constructor: a new, empty collection of this collection's class.
    virtual TGClonableCollection* Create(TGObject* AOwner) const { return new TGClonableCollection(AOwner); }

    // Dest must be a TGClonableCollection (else EInvalidCast): it is cleared, then receives a
    // clone of each item, owned by Dest.
    void AssignTo(TGObject* Dest) const override;
    TGClonableCollection* Clone(TGObject* AOwner) const;

    // Items must be clonable (EInvalidCast otherwise).
    int Add(TGObject* Item) override;
    void Insert(int Index, TGObject* Item) override;
    TGClonableObject* GetItem(int Index) const {
        return static_cast<TGClonableObject*>(TGCollection::GetItem(Index));
    }
};
