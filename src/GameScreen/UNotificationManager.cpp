/*
 * Keeps a list of named subscriptions and calls their handlers by name. Subscribe appends a record
 * with a rising serial and, for the first record of a non-null object, watches that object's
 * destruction. Unsubscribe and the destruction handler take records out, and ForgetIfUnused drops
 * the watch once an object has no record left. SendNotification first collects the serials that
 * match and then looks each one up again, so handlers may change the list while it runs.
 */
#include "UNotificationManager.h"

#include "UGApp.h"
#include "UGError.h"
#include "UGUtils.h"

#include <algorithm>
#include <utility>

TNotificationManager* NotificationManager = nullptr;

void TNotificationManager::Subscribe(const std::string& Id, TGObject* Obj, std::function<void()> Event) {
    if (Obj) {
        // Only an object's first record adds a destroy watch, so one watch serves all of its
        // records; a null Obj is never watched.
        const bool Watched = std::any_of(FItems.begin(), FItems.end(),
                                         [Obj](const TNotificationRec& R) { return R.Obj == Obj; });
        if (!Watched)
            TGObject::Subscribe(TGNotification::Of(Obj, &TGObject::NotifyDestroy),
                                TGNotifyEvent::Of(this, &TNotificationManager::OnSubscriberDestroyed));
    }
    FItems.push_back({Id, Obj, std::move(Event), FNextSerial++});
}

void TNotificationManager::Unsubscribe(const std::string& Id, TGObject* Obj) {
    // The match here is exact, unlike the case-blind match of SendNotification: a record
    // subscribed as "SkipAll" stays when "skipall" is unsubscribed.
    std::erase_if(FItems, [&](const TNotificationRec& R) { return R.Obj == Obj && R.Id == Id; });
    ForgetIfUnused(Obj);
}

void TNotificationManager::SendNotification(const std::string& Id) {
    std::vector<std::uint64_t> Due;
    for (const TNotificationRec& R : FItems)
        if (SameText(R.Id, Id)) Due.push_back(R.Serial);
    // Each serial is searched for again because a handler may have erased or appended records,
    // which moves the vector's elements; a serial no longer found means its record was taken out
    // before its turn.
    for (std::uint64_t Serial : Due) {
        const auto Found = std::find_if(FItems.begin(), FItems.end(),
                                        [Serial](const TNotificationRec& R) { return R.Serial == Serial; });
        if (Found == FItems.end()) continue;
        // A copy: the handler may unsubscribe itself, which frees the record's own function.
        const std::function<void()> Event = Found->Event;
        if (Event) Event();
    }
}

void TNotificationManager::OnSubscriberDestroyed(TGObject* Sender) {
    // Every record of the destroyed object goes, whatever its Id.
    std::erase_if(FItems, [Sender](const TNotificationRec& R) { return R.Obj == Sender; });
}

void TNotificationManager::ForgetIfUnused(TGObject* Obj) {
    if (!Obj) return;
    if (std::any_of(FItems.begin(), FItems.end(), [Obj](const TNotificationRec& R) { return R.Obj == Obj; }))
        return;
    UnSubscribe(TGNotification::Of(Obj, &TGObject::NotifyDestroy));
}

void CreateGlobalNotificationManager() {
    if (!App || NotificationManager) throw Error();
    NotificationManager = new TNotificationManager(nullptr);
    // The cleanup nulls the global before freeing, so code reached while the manager is being
    // freed finds no manager.
    App->GetGlobals().Adopt("NotificationManager", [] {
        TNotificationManager* Manager = std::exchange(NotificationManager, nullptr);
        TGObject::Free(Manager);
    });
}
