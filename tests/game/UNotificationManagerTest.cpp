// Named notifications: delivery ignores letter case and follows the order of subscription,
// unsubscription takes the exact name, a subscriber that goes is never called again (whatever
// name it unsubscribed under), and handlers may subscribe, unsubscribe and free subscribers
// while a notification is being sent.
#include "UNotificationManager.h"

#include "UGApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A subscriber that writes its name into a shared log when it hears a notification.
class TListener : public TGObject {
    TG_CLASS(TListener, TGObject)
    TListener(std::string AName, std::vector<std::string>* ALog) : Name(std::move(AName)), Log(ALog) {}
    void Heard() { Log->push_back(Name); }
    std::string Name;
    std::vector<std::string>* Log;
};

class NotificationManagerTest : public ::testing::Test {
protected:
    TListener* Make(const std::string& Name) {
        Listeners.emplace_back(new TListener(Name, &Log));
        return Listeners.back().get();
    }
    // Sends Id and answers who heard it, in order.
    std::vector<std::string> Send(const std::string& Id) {
        Log.clear();
        Manager.SendNotification(Id);
        return Log;
    }

    std::vector<std::string> Log;
    TNotificationManager Manager;
    std::vector<TGPtr<TListener>> Listeners;
};

using TNames = std::vector<std::string>;

TEST_F(NotificationManagerTest, DeliveryIgnoresLetterCaseAndFollowsTheOrderOfSubscription) {
    TListener* Journal = Make("journal");
    TListener* Location = Make("location");
    TListener* Other = Make("other");
    Manager.Subscribe("SkipAll", Location, &TListener::Heard);
    Manager.Subscribe("ShowRecapScreen", Other, &TListener::Heard);
    Manager.Subscribe("skipall", Journal, &TListener::Heard);
    const struct {
        const char* Id;
        TNames Heard;
    } Cases[] = {
        {"SkipAll", {"location", "journal"}},
        {"SKIPALL", {"location", "journal"}},
        {"skipAll", {"location", "journal"}},
        {"showrecapscreen", {"other"}},
        {"Skip", {}},
        {"SkipAll ", {}},
        {"", {}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Send(Case.Id), Case.Heard) << '"' << Case.Id << '"';
}

TEST_F(NotificationManagerTest, ARecordSubscribedTwiceIsCalledTwice) {
    TListener* Location = Make("location");
    Manager.Subscribe("SkipAll", Location, &TListener::Heard);
    Manager.Subscribe("SkipAll", Location, &TListener::Heard);
    EXPECT_EQ(Send("SkipAll"), (TNames{"location", "location"}));
    Manager.Unsubscribe("SkipAll", Location);
    EXPECT_EQ(Send("SkipAll"), TNames{}) << "unsubscribing removes every such record";
}

TEST_F(NotificationManagerTest, UnsubscribingTakesTheExactNameAndTheObject) {
    TListener* A = Make("a");
    TListener* B = Make("b");
    Manager.Subscribe("SkipAll", A, &TListener::Heard);
    Manager.Subscribe("SkipAll", B, &TListener::Heard);
    Manager.Subscribe("skipall", A, &TListener::Heard);
    Manager.Subscribe("ShowRecapScreen", A, &TListener::Heard);

    Manager.Unsubscribe("SKIPALL", A);
    EXPECT_EQ(Manager.GetCount(), 4) << "another spelling removes nothing";
    Manager.Unsubscribe("SkipAll", A);
    EXPECT_EQ(Send("SkipAll"), (TNames{"b", "a"})) << "only the exact spelling went; the rest kept its order";
    EXPECT_EQ(Send("ShowRecapScreen"), TNames{"a"});
    Manager.Unsubscribe("ShowRecapScreen", B);
    EXPECT_EQ(Send("ShowRecapScreen"), TNames{"a"}) << "another object's records stay";
}

TEST_F(NotificationManagerTest, SendingWhatNobodySubscribedToDoesNothing) {
    EXPECT_NO_THROW(Manager.SendNotification("SkipAll"));
    EXPECT_EQ(Manager.GetCount(), 0);
}

TEST_F(NotificationManagerTest, ASubscriberFreedUnderAnotherSpellingIsNeverCalled) {
    TListener* Location = Make("location");
    TListener* Journal = Make("journal");
    Manager.Subscribe("ShowRecapScreen", Location, &TListener::Heard);
    Manager.Subscribe("SHOWRECAPSCREEN", Location, &TListener::Heard);
    Manager.Subscribe("ShowRecapScreen", Journal, &TListener::Heard);
    // The location unsubscribes under another spelling (which removes nothing), then goes.
    Manager.Unsubscribe("showrecapscreen", Location);
    Listeners[0].reset();
    EXPECT_EQ(Send("ShowRecapScreen"), TNames{"journal"});
    EXPECT_EQ(Manager.GetCount(), 1) << "all of its records went with it";
    // An object made later (perhaps where the old one lay) is heard only once it subscribes.
    TListener* Later = Make("later");
    EXPECT_EQ(Send("ShowRecapScreen"), TNames{"journal"});
    Manager.Subscribe("ShowRecapScreen", Later, &TListener::Heard);
    EXPECT_EQ(Send("ShowRecapScreen"), (TNames{"journal", "later"}));
}

TEST_F(NotificationManagerTest, SubscribersMayOutliveTheManagerAndTheOtherWayRound) {
    auto* Own = new TNotificationManager(nullptr);
    TListener* Location = Make("location");
    Own->Subscribe("SkipAll", Location, &TListener::Heard);
    TGObject::Free(Own);
    EXPECT_NO_THROW(Listeners[0].reset());
}

TEST_F(NotificationManagerTest, HandlersMaySubscribeAndUnsubscribeDuringASend) {
    TListener* First = Make("first");
    TListener* Second = Make("second");
    TListener* Third = Make("third");
    TListener* Newcomer = Make("newcomer");
    // The first handler unsubscribes itself and the second, frees the third and subscribes a
    // newcomer: only the first is heard now; the newcomer from the next send on.
    Manager.Subscribe("SkipAll", First, [&] {
        Log.push_back("first");
        Manager.Unsubscribe("SkipAll", First);
        Manager.Unsubscribe("SkipAll", Second);
        Listeners[2].reset();
        Manager.Subscribe("SkipAll", Newcomer, &TListener::Heard);
    });
    Manager.Subscribe("SkipAll", Second, &TListener::Heard);
    Manager.Subscribe("SkipAll", Third, &TListener::Heard);
    EXPECT_EQ(Send("SkipAll"), TNames{"first"});
    EXPECT_EQ(Send("SkipAll"), TNames{"newcomer"});
}

TEST_F(NotificationManagerTest, AHandlerMaySendAnotherNotification) {
    TListener* Location = Make("location");
    Manager.Subscribe("SkipAll", Location, [&] {
        Log.push_back("skip");
        Manager.SendNotification("ShowRecapScreen");
    });
    Manager.Subscribe("ShowRecapScreen", Location, &TListener::Heard);
    EXPECT_EQ(Send("SkipAll"), (TNames{"skip", "location"}));
}

TEST(NotificationManagerGlobalTest, NeedsTheApplicationToOwnIt) {
    ASSERT_EQ(App, nullptr);
    EXPECT_THROW(CreateGlobalNotificationManager(), std::exception);
    EXPECT_EQ(NotificationManager, nullptr);
}

} // namespace
