// The event pump: order under re-entrant pumping, hooks, the close query, idling, exceptions
// and termination signals.
#include "UGClock.h"
#include "UGError.h"
#include "UGEventPump.h"
#include "UGHeadlessWindowHost.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class EventPumpTest : public ::testing::Test {
protected:
    // The fake clock lets tests count the pump's waits without real sleeping. TearDown puts the
    // previous clock back so later tests are unaffected.
    void SetUp() override {
        Previous = SetClock(&Clock);
        Host.SetQuiet(true);
    }
    void TearDown() override { SetClock(Previous); }

    TGFakeClock Clock;
    IGClock* Previous = nullptr;
    TGHeadlessWindowHost Host;
};

TEST_F(EventPumpTest, NestedPumpingKeepsTheOrderOfEvents) {
    TGEventPump Pump(Host);
    std::vector<int> Seen;
    Pump.Control.OnKeyDown = [&](std::uint8_t Key) {
        Seen.push_back(Key);
        // A handler that pumps (a modal window, a progress report) handles the later events
        // inside itself, in order, before it returns.
        if (Key == 2) Pump.ProcessMessages();
    };
    for (int Key = 1; Key <= 5; ++Key)
        Host.PushKeyDown(std::uint8_t(Key));
    Pump.ProcessMessages();
    // Key 2's handler drains 3, 4 and 5 in the nested call, so the outer loop finds the queue
    // empty rather than handling them again.
    EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Host.GetPendingCount(), 0u);
}

TEST_F(EventPumpTest, HooksSeeEventsFirstAndMaySwallowOrChangeThem) {
    TGEventPump Pump(Host);
    std::vector<int> Seen;
    Pump.Control.OnKeyDown = [&](std::uint8_t Key) { Seen.push_back(Key); };
    // A hook returning true swallows the event. Hooks get the event by reference and may change
    // it, as 8 becoming 9 shows. The returned id is what RemoveMessageHook takes.
    const int Swallow = Pump.AddMessageHook([](TGHostEvent& Event) { return Event.Key == 7; });
    Pump.AddMessageHook([](TGHostEvent& Event) {
        if (Event.Key == 8) Event.Key = 9;
        return false;
    });
    for (const int Key : {6, 7, 8})
        Host.PushKeyDown(std::uint8_t(Key));
    Pump.ProcessMessages();
    EXPECT_EQ(Seen, (std::vector<int>{6, 9}));
    Pump.RemoveMessageHook(Swallow);
    // With the swallowing hook removed, 7 reaches the handler again.
    Host.PushKeyDown(7);
    Pump.ProcessMessages();
    EXPECT_EQ(Seen.back(), 7);
}

TEST_F(EventPumpTest, AHandlerExceptionIsReportedAndTheLoopGoesOn) {
    TGEventPump Pump(Host);
    Pump.SetTitle("Gloamwick - Tarrow Affair");
    int Handled = 0;
    Pump.Control.OnKeyDown = [&](std::uint8_t Key) {
        ++Handled;
        if (Key == 1) throw std::runtime_error("Broken key handler");
    };
    int Idles = 0;
    Pump.OnIdle = [&](bool& Done) {
        if (++Idles == 1) throw std::runtime_error("Broken frame");
        Done = false;
        Pump.Terminate();
    };
    Host.PushKeyDown(1);
    Host.PushKeyDown(2);
    // Run catches both exceptions and reports each as an error message captioned with the pump's
    // title. The first idle throws and the second terminates, so both keys are handled and idle
    // runs twice.
    Pump.Run();
    EXPECT_EQ(Handled, 2);
    EXPECT_EQ(Idles, 2);
    ASSERT_EQ(Host.GetMessages().size(), 2u);
    EXPECT_EQ(Host.GetMessages()[0].Kind, mkError);
    EXPECT_EQ(Host.GetMessages()[0].Caption, "Gloamwick - Tarrow Affair");
    EXPECT_EQ(Host.GetMessages()[0].Text, "Broken key handler");
    EXPECT_EQ(Host.GetMessages()[1].Text, "Broken frame");
}

TEST_F(EventPumpTest, CloseQueryDecidesWhetherTheWindowCloses) {
    TGEventPump Pump(Host);
    int Closed = 0;
    Pump.Control.OnClose = [&] { ++Closed; };
    bool Allow = false;
    // With CanClose false the close is dropped: OnClose is not called and the pump is not
    // terminated. With true, OnClose runs once and the pump is terminated.
    Pump.OnCloseQuery = [&](bool& CanClose) { CanClose = Allow; };
    Host.PushEvent(heClose);
    Pump.ProcessMessages();
    EXPECT_EQ(Closed, 0);
    EXPECT_FALSE(Pump.GetTerminated());

    Allow = true;
    Host.PushEvent(heClose);
    Pump.ProcessMessages();
    EXPECT_EQ(Closed, 1);
    EXPECT_TRUE(Pump.GetTerminated());
}

TEST_F(EventPumpTest, IdleRunsWhenNothingIsPendingAndWaitsWhenDone) {
    TGEventPump Pump(Host);
    std::vector<std::string> Order;
    Pump.Control.OnKeyDown = [&](std::uint8_t) { Order.push_back("key"); };
    bool WantMore = true;
    Pump.OnIdle = [&](bool& Done) {
        Order.push_back("idle");
        Done = !WantMore;
    };
    Host.PushKeyDown(1);
    // The first call handles the pending key. The second finds nothing pending and calls OnIdle,
    // and Done stays false, so no wait happens.
    Pump.HandleMessage();
    Pump.HandleMessage();
    EXPECT_EQ(Order, (std::vector<std::string>{"key", "idle"}));
    EXPECT_EQ(Clock.GetSleepCount(), 0); // an idle handler that wants more is called again at once

    WantMore = false;
    Pump.HandleMessage();
    EXPECT_EQ(Clock.GetSleepCount(), 1); // done: the pump waits for input
}

TEST_F(EventPumpTest, ActivationEventsReachTheirHandlers) {
    TGEventPump Pump(Host);
    std::vector<std::string> Seen;
    Pump.OnActivate = [&] { Seen.push_back("activate"); };
    Pump.OnDeactivate = [&] { Seen.push_back("deactivate"); };
    // IsMinimized is read inside the handlers, so minimize sees 1 and restore sees 0: the state
    // changes before the handler runs.
    Pump.OnMinimize = [&] { Seen.push_back("minimize:" + std::to_string(Pump.IsMinimized())); };
    Pump.OnRestore = [&] { Seen.push_back("restore:" + std::to_string(Pump.IsMinimized())); };
    Host.Show(); // no focus ever comes to a headless window: showing it activates
    Host.PushEvent(heDeactivate);
    Host.Minimize();
    Host.PushEvent(heRestore);
    Pump.ProcessMessages();
    EXPECT_EQ(Seen, (std::vector<std::string>{"activate", "deactivate", "minimize:1", "restore:0"}));
}

TEST_F(EventPumpTest, TerminationSignalsBecomeCloseRequests) {
    TGEventPump Pump(Host);
    int Queries = 0;
    Pump.OnCloseQuery = [&](bool& CanClose) {
        ++Queries;
        CanClose = false;
    };
    // A signal raised after installation turns into a close query on the next ProcessMessages, and
    // SIGTERM and SIGINT each produce one query.
    TGEventPump::InstallSignalHandlers();
    std::raise(SIGTERM);
    Pump.ProcessMessages();
    EXPECT_EQ(Queries, 1);
    std::raise(SIGINT);
    Pump.ProcessMessages();
    EXPECT_EQ(Queries, 2);
    // Each handler was good for one signal; leave the defaults as they were.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST_F(EventPumpTest, OnlyOnePumpAtATime) {
    TGEventPump Pump(Host);
    // Constructing a pump sets the global EventPump to it, and making a second one while it lives
    // throws.
    EXPECT_EQ(EventPump, &Pump);
    EXPECT_THROW(TGEventPump Second(Host), Exception);
}

} // namespace
