#pragma once
// Named notifications between windows and location code that do not know each other: a window
// sends "ShowRecapScreen" or "SkipAll", and whoever subscribed to that name hears it. One
// manager exists per process (NotificationManager). Main thread only.

#include "UGObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One subscription: the notification's name, the subscriber and its handler.
struct TNotificationRec {
    std::string Id;
    TGObject* Obj = nullptr;
    std::function<void()> Event;
    // Tells this record from a later one with the same fields, so that a send that runs over a
    // copy of the list can skip records taken out meanwhile.
    std::uint64_t Serial = 0;
};

class TNotificationManager : public TGObject {
    TG_CLASS(TNotificationManager, TGObject)
    explicit TNotificationManager(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Appends a record; the same Id and Obj may be subscribed more than once (the handler then
    // runs once per record). Obj's destruction drops all of its records, whatever their Id, so
    // that a subscriber that goes without unsubscribing (or unsubscribes under another spelling
    // of the name) is never called afterwards. Obj may be null: such a record lives until it
    // is unsubscribed with a null object.
    void Subscribe(const std::string& Id, TGObject* Obj, std::function<void()> Event);
    template <typename T, typename M> void Subscribe(const std::string& Id, T* Obj, void (M::*Method)()) {
        static_assert(std::is_base_of_v<M, T>);
        Subscribe(Id, Obj, [Obj, Method] { (static_cast<M*>(Obj)->*Method)(); });
    }
    // Removes every record of Obj whose Id is exactly Id (letter case counts); the others keep
    // their order.
    void Unsubscribe(const std::string& Id, TGObject* Obj);
    // Calls, in the order of subscription, the handler of every record whose Id equals Id
    // ignoring letter case. The records are those present when the send starts: a handler may
    // subscribe (heard from the next send on) and unsubscribe or free subscribers (a record taken
    // out before its turn is not called). Nothing when nobody subscribed.
    void SendNotification(const std::string& Id);

    const std::vector<TNotificationRec>& GetItems() const { return FItems; }
    int GetCount() const { return int(FItems.size()); }

private:
    void OnSubscriberDestroyed(TGObject* Sender);
    // Stops watching Obj's destruction once none of its records is left.
    void ForgetIfUnused(TGObject* Obj);

    std::vector<TNotificationRec> FItems;
    std::uint64_t FNextSerial = 1;
};

// The process's notification manager; null before CreateGlobalNotificationManager and after the
// application's globals are freed.
extern TNotificationManager* NotificationManager;
// Makes NotificationManager (without an owner) and hands it to App's globals, which free it when
// the program ends. Raises the generic error without App or when it exists already.
void CreateGlobalNotificationManager();
