/*
 * Tests for the object core: ownership and freeing order, instance tags, copying through AssignTo
 * and Clone, subject-to-listener notifications, and the collections built on them. TLogged writes
 * its Name into a shared log when destroyed, so a test can see which objects were freed and in
 * what order. TSubject raises notifications keyed by its own member functions, and TListener
 * records each call in a log. Several tests free one side of a subscription before the other and
 * then check that neither side still holds a link to the freed one.
 */
#include "UGObject.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own destruction into a shared log.
class TLogged : public TGClonableObject {
    TG_CLONABLE_CLASS(TLogged, TGClonableObject)
    explicit TLogged(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}
    TLogged(std::string AName, std::vector<std::string>* ALog, TGObject* AOwner)
        : TGClonableObject(AOwner), Name(std::move(AName)), Log(ALog) {}
    // Only objects given a log write to one; Log defaults to null, so objects made with the
    // owner-only constructor destroy silently.
    ~TLogged() override {
        if (Log) Log->push_back(Name);
    }
    // Copies Name but not Log, so a copy never writes into the log the source was given.
    void AssignTo(TGObject* Dest) const override {
        auto* Target = dynamic_cast<TLogged*>(Dest);
        if (!Target) TGObject::AssignTo(Dest);
        Target->Name = Name;
    }
    std::string Name;
    std::vector<std::string>* Log = nullptr;
};

// A descendant that adds content, to show that cloning keeps the class.
class TLoggedChild : public TLogged {
    TG_CLONABLE_CLASS(TLoggedChild, TLogged)
    explicit TLoggedChild(TGObject* AOwner = nullptr) : TLogged(AOwner) {}
    // Chains to TLogged first so Name is copied, then adds Extra; the clone test checks both
    // fields on the copy.
    void AssignTo(TGObject* Dest) const override {
        TLogged::AssignTo(Dest);
        static_cast<TLoggedChild*>(Dest)->Extra = Extra;
    }
    int Extra = 0;
};

// A subject with a change notification and a subscriber that counts calls.
class TSubject : public TGObject {
    TG_CLASS(TSubject, TGObject)
    using TGObject::TGObject;
    // The notification is keyed by this method's own address, so NotifyChange and NotifyOther on
    // the same subject are two separate notifications.
    void NotifyChange() { Notify(&TSubject::NotifyChange); }
    void NotifyOther() { Notify(&TSubject::NotifyOther); }
};

class TListener : public TGObject {
    TG_CLASS(TListener, TGObject)
    TListener(std::vector<std::string>* ALog, std::string AName) : Log(ALog), Name(std::move(AName)) {}
    // Keeps the sender so a test can check that the subject passes itself to its handlers.
    void OnChange(TGObject* Sender) {
        Log->push_back(Name);
        LastSender = Sender;
    }
    // Unsubscribes itself while the notification runs.
    void OnChangeOnce(TGObject* Sender) {
        Log->push_back(Name);
        // The sender is the TSubject that raised NotifyChange, so the cast matches the
        // notification being left.
        UnSubscribe(TGNotification::Of(static_cast<TSubject*>(Sender), &TSubject::NotifyChange));
    }
    std::vector<std::string>* Log;
    std::string Name;
    TGObject* LastSender = nullptr;
};

TEST(TGObjectTest, OwnerFreesOwnedObjectsAndOwnedObjectsLeaveTheirOwner) {
    std::vector<std::string> Log;
    auto* Owner = new TLogged("owner", &Log, nullptr);
    new TLogged("a", &Log, Owner);
    auto* B = new TLogged("b", &Log, Owner);
    new TLogged("c", &Log, Owner);
    ASSERT_EQ(Owner->GetObjectsCount(), 3);

    // Freeing an owned object also takes it out of its owner's list, so the count drops from 3 to
    // 2 and the owner will not free it a second time.
    TGObject::Free(B);
    EXPECT_EQ(Owner->GetObjectsCount(), 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"b"}));

    TGObject::Free(Owner);
    // The owner's own destructor body runs first, then its objects go last first.
    EXPECT_EQ(Log, (std::vector<std::string>{"b", "owner", "c", "a"}));
}

TEST(TGObjectTest, SetOwnerMovesTheObjectBetweenOwners) {
    TGObject First, Second;
    auto* Item = new TGObject(&First);
    // Moving the object takes it off First's list before adding it to Second's list.
    Item->SetOwner(&Second);
    EXPECT_EQ(First.GetObjectsCount(), 0);
    ASSERT_EQ(Second.GetObjectsCount(), 1);
    EXPECT_EQ(Second.GetObjects()[0], Item);
    EXPECT_EQ(Item->GetOwner(), &Second);
    // With no owner left, nothing frees Item, so the test frees it itself.
    Item->SetOwner(nullptr);
    EXPECT_EQ(Second.GetObjectsCount(), 0);
    TGObject::Free(Item);
}

TEST(TGObjectTest, ConsecutiveObjectsGetConsecutiveTags) {
    TGObject A, B;
    // Each construction takes the next value of a shared counter, so two objects built in a row
    // differ by exactly one.
    EXPECT_EQ(B.GetTag(), A.GetTag() + 1);
}

TEST(TGObjectTest, TagsWrapInsteadOfFailing) {
    // Puts the shared counter at the int32 maximum so the next two objects straddle the wrap; the
    // saved value is restored so later tests go on counting from it.
    const std::int32_t Saved = InstanceCounter.exchange(std::numeric_limits<std::int32_t>::max());
    TGObject Last, First;
    EXPECT_EQ(Last.GetTag(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(First.GetTag(), std::numeric_limits<std::int32_t>::min());
    InstanceCounter = Saved;
}

TEST(TGObjectTest, AssignToOfAClassThatCannotCopyRaisesWithTheClassName) {
    TSubject Source, Dest;
    try {
        // TSubject has no AssignTo override, so the base raises and names the concrete class.
        Dest.Assign(&Source);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Not implemented for class TSubject");
    }
    EXPECT_NO_THROW(Dest.Assign(nullptr));
}

TEST(TGClonableObjectTest, CloneKeepsTheClassAndTheContent) {
    TGObject Owner;
    TLoggedChild Original;
    Original.Name = "original";
    Original.Extra = 42;
    // The copy is owned by Owner and goes when Owner leaves scope; its class comes from the
    // source, not from the static type used for the call.
    TGClonableObject* Copy = Original.Clone(&Owner);
    auto* Typed = dynamic_cast<TLoggedChild*>(Copy);
    ASSERT_NE(Typed, nullptr);
    EXPECT_STREQ(Copy->ClassName(), "TLoggedChild");
    EXPECT_EQ(Typed->Name, "original");
    EXPECT_EQ(Typed->Extra, 42);
    EXPECT_EQ(Copy->GetOwner(), &Owner);
}

TEST(TGNotifyTest, HandlersRunInSubscriptionOrderAndOnlyOnce) {
    std::vector<std::string> Log;
    TSubject Subject;
    TListener First(&Log, "first"), Second(&Log, "second");
    First.Subscribe(&Subject, &TSubject::NotifyChange, &First, &TListener::OnChange);
    Second.Subscribe(&Subject, &TSubject::NotifyChange, &Second, &TListener::OnChange);
    // The same handler subscribed again to the same notification is kept once, which is why the
    // count below is 2 and not 3.
    First.Subscribe(&Subject, &TSubject::NotifyChange, &First, &TListener::OnChange); // again: no effect
    Subject.NotifyChange();
    EXPECT_EQ(Log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(First.LastSender, &Subject);
    EXPECT_EQ(Subject.SubscriberCount(TGNotification::Of(&Subject, &TSubject::NotifyChange)), 2);

    // Another notification of the same subject, and the same one of another subject, are
    // different notifications.
    Log.clear();
    // Neither this notification nor the same one raised by another subject has subscribers, so
    // nothing is logged.
    Subject.NotifyOther();
    TSubject Other;
    Other.NotifyChange();
    EXPECT_TRUE(Log.empty());
}

TEST(TGNotifyTest, UnsubscribeFreesTheSlotForTheNextSubscriber) {
    std::vector<std::string> Log;
    TSubject Subject;
    TListener A(&Log, "a"), B(&Log, "b"), C(&Log, "c");
    const auto Change = TGNotification::Of(&Subject, &TSubject::NotifyChange);
    A.Subscribe(Change, TGNotifyEvent::Of(&A, &TListener::OnChange));
    B.Subscribe(Change, TGNotifyEvent::Of(&B, &TListener::OnChange));
    // Leaving empties A's position without moving B forward.
    A.UnSubscribe(Change);
    C.Subscribe(Change, TGNotifyEvent::Of(&C, &TListener::OnChange));
    Subject.NotifyChange();
    // C took A's free slot, before B.
    EXPECT_EQ(Log, (std::vector<std::string>{"c", "b"}));
}

TEST(TGNotifyTest, AHandlerMayUnsubscribeWhileTheNotificationRuns) {
    std::vector<std::string> Log;
    TSubject Subject;
    TListener Once(&Log, "once"), Always(&Log, "always");
    Once.Subscribe(&Subject, &TSubject::NotifyChange, &Once, &TListener::OnChangeOnce);
    Always.Subscribe(&Subject, &TSubject::NotifyChange, &Always, &TListener::OnChange);
    // On the first notification Once runs and unsubscribes mid-loop while Always still runs; on
    // the second, only Always is left.
    Subject.NotifyChange();
    Subject.NotifyChange();
    EXPECT_EQ(Log, (std::vector<std::string>{"once", "always", "always"}));
}

TEST(TGNotifyTest, EitherSideMayBeDestroyedFirst) {
    std::vector<std::string> Log;
    {
        // The subscriber goes first: the subject no longer calls it.
        TSubject Subject;
        auto* Listener = new TListener(&Log, "gone");
        Listener->Subscribe(&Subject, &TSubject::NotifyChange, Listener, &TListener::OnChange);
        // Freeing the listener must remove its handler from the subject, so the NotifyChange after
        // it logs nothing.
        TGObject::Free(Listener);
        Subject.NotifyChange();
        EXPECT_TRUE(Log.empty());
        // No link to the freed listener is left under the subject's destroy notification either.
        EXPECT_EQ(Subject.SubscriberCount(TGNotification::Of(&Subject, &TGObject::NotifyDestroy)), 0);
    }
    {
        // The subject goes first: the subscriber drops its links and can go later safely
        // (AddressSanitizer would catch a touch of the freed subject).
        auto* Subject = new TSubject();
        TListener Listener(&Log, "stays");
        Listener.Subscribe(Subject, &TSubject::NotifyChange, &Listener, &TListener::OnChange);
        TGObject::Free(Subject);
        // Nothing is left on the listener's destroy notification, so when the listener goes out of
        // scope it does not reach back into the freed subject.
        EXPECT_EQ(Listener.SubscriberCount(TGNotification::Of(&Listener, &TGObject::NotifyDestroy)), 0);
    }
}

TEST(TGNotifyTest, UnsubscribingOneNotificationKeepsTheLinkUntilEitherSideGoes) {
    std::vector<std::string> Log;
    auto* Subject = new TSubject();
    TListener Listener(&Log, "listener");
    Listener.Subscribe(Subject, &TGObject::NotifyDestroy, &Listener, &TListener::OnChange);
    // Only the handler is removed here; the link between the two objects stays until one of them
    // is freed.
    Listener.UnSubscribe(TGNotification::Of(Subject, &TGObject::NotifyDestroy));
    TGObject::Free(Subject);
    EXPECT_TRUE(Log.empty()) << "the handler was unsubscribed";
    // The listener no longer refers to the freed subject (it would call into it when it goes).
    EXPECT_EQ(Listener.SubscriberCount(TGNotification::Of(&Listener, &TGObject::NotifyDestroy)), 0);
}

TEST(TGNotifyTest, DestructionIsToldOnceWhileTheObjectIsWhole) {
    struct TWatcher : TGObject {
        void OnDestroyed(TGObject* Sender) {
            Calls++;
            ClassSeen = Sender->ClassName();
        }
        int Calls = 0;
        std::string ClassSeen;
    } Watcher;
    auto* Subject = new TSubject();
    // An earlier subscription of another kind must not hide the destroy handler.
    Watcher.Subscribe(Subject, &TSubject::NotifyChange, &Watcher, &TWatcher::OnDestroyed);
    Watcher.Subscribe(Subject, &TGObject::NotifyDestroy, &Watcher, &TWatcher::OnDestroyed);
    TGObject::Free(Subject);
    EXPECT_EQ(Watcher.Calls, 1);
    // Seeing TSubject rather than a base class name shows the handler ran before the derived part
    // was destroyed.
    EXPECT_EQ(Watcher.ClassSeen, "TSubject");
}

TEST(TGCollectionTest, RemoveFreesOnlyWhatTheCollectionOwns) {
    std::vector<std::string> Log;
    TGObject Elsewhere;
    TGCollection List;
    auto* Foreign = new TLogged("foreign", &Log, &Elsewhere);
    auto* Own = new TLogged("own", &Log, &List);
    List.Add(Foreign);
    List.Add(Own);
    // Remove returns the index the item had, or -1 if it is absent: Foreign is at 0, then Own
    // shifts to 0. Foreign is not freed, since Elsewhere owns it.
    EXPECT_EQ(List.Remove(Foreign), 0);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(List.Remove(Own), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"own"}));
    EXPECT_EQ(List.Remove(Foreign), -1);
}

TEST(TGCollectionTest, ClearRemovesFromTheLastToTheFirst) {
    std::vector<std::string> Log;
    TGCollection List;
    for (const char* Name : {"1", "2", "3"})
        List.Add(new TLogged(Name, &Log, &List));
    // Owned items are freed from the end back to the start, so the log reads 3, 2, 1.
    List.Clear();
    EXPECT_EQ(Log, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(List.GetCount(), 0);
}

TEST(TGCollectionTest, AnOwnedItemDestroyedElsewhereLeavesNoDanglingEntry) {
    TGCollection List;
    auto* Item = new TGObject(&List);
    List.Add(Item);
    // The same item is listed twice; freeing it must drop both entries.
    List.Add(Item);
    TGObject::Free(Item);
    EXPECT_EQ(List.GetCount(), 0);
}

TEST(TGCollectionTest, ListOperations) {
    TGObject A, B, C, D; // outlive the list, which refers to them
    TGCollection List;
    List.Add(&A);
    List.Add(&B);
    List.Insert(0, &C); // C A B
    List.Move(0, 2);    // A B C
    EXPECT_EQ(List.GetItem(0), &A);
    EXPECT_EQ(List.GetItem(2), &C);
    List.Replace(&B, &D); // A D C
    EXPECT_EQ(List.IndexOf(&D), 1);
    EXPECT_EQ(List.IndexOf(&B), -1);
    // Replace raises when the item to be replaced is not in the list.
    EXPECT_THROW(List.Replace(&B, &A), Exception);
    EXPECT_EQ(List.Extract(&A), &A);
    // Extract takes the item out without freeing it and returns null once it is gone.
    EXPECT_EQ(List.Extract(&A), nullptr);
    EXPECT_THROW(List.GetItem(2), Exception);
    EXPECT_THROW(List.Insert(5, &A), Exception);

    List.Add(&A); // D C A
    // The comparator returns the tag difference; A to D were built in order, so their tags rise
    // and D C A sorts to A C D.
    List.Sort([](TGObject* L, TGObject* R) { return L->GetTag() - R->GetTag(); });
    EXPECT_EQ(List.GetItem(0), &A);
    EXPECT_EQ(List.GetItem(2), &D);
}

TEST(TGClonableCollectionTest, AssignClonesEveryItemIntoTheDestination) {
    TGClonableCollection Source;
    for (const char* Name : {"x", "y"}) {
        auto* Item = new TLoggedChild(&Source);
        Item->Name = Name;
        Source.Add(Item);
    }
    TGClonableCollection* Copy = Source.Clone(nullptr);
    // Cloned with no owner, so the copy is held in a TGPtr for the rest of the test.
    TGPtr<TGClonableCollection> Holder(Copy);
    ASSERT_EQ(Copy->GetCount(), 2);
    for (int I = 0; I < 2; ++I) {
        // Each item is a new object owned by the copy, keeping its class and Name.
        EXPECT_NE(Copy->GetItem(I), Source.GetItem(I));
        EXPECT_EQ(Copy->GetItem(I)->GetOwner(), Copy);
        EXPECT_STREQ(Copy->GetItem(I)->ClassName(), "TLoggedChild");
        EXPECT_EQ(static_cast<TLogged*>(Copy->GetItem(I))->Name,
                  static_cast<TLogged*>(Source.GetItem(I))->Name);
    }
    TGCollection Plain;
    // A clonable collection refuses a plain collection as destination and refuses items that
    // cannot be cloned.
    EXPECT_THROW(Source.AssignTo(&Plain), EInvalidCast);
    TGObject NotClonable;
    EXPECT_THROW(Source.Add(&NotClonable), EInvalidCast);
}

} // namespace
