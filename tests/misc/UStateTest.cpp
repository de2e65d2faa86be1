// State queues: the order of starts, updates, ends and frees within a pass, the queue's refusals,
// and handlers that pop, clear or free things while the pass runs.
#include "UState.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// A state that writes every call it receives to a log and runs a hook inside each handler.
class TRecState : public TState {
    TG_CLASS(TRecState, TState)
    TRecState(TStateQueue* AQueue, TLog& ALog, std::string AName) : TState(AQueue), Log(ALog), Name(AName) {}
    // Every deletion leaves a ".free" line, so the tests can see exactly when the queue deletes a
    // state relative to the handler calls around it.
    ~TRecState() override { Log.push_back(Name + ".free"); }

    // Each handler logs a call line, runs its hook, then logs a matching "-done" line; a ".free"
    // for this state between the two would show the state deleted while its own handler still ran,
    // which the test at 283 checks for.
    void Initialize() override {
        TState::Initialize();
        Log.push_back(Name + ".init");
        if (OnInit) OnInit(*this);
        Log.push_back(Name + ".init-done"); // the state is still whole after its hook
    }
    // Elapsed goes into the line, so the tests can check that every state run in one pass gets the
    // value given to Queue.Update.
    void Update(int Elapsed) override {
        Log.push_back(Name + ".update " + std::to_string(Elapsed));
        if (OnUpdate) OnUpdate(*this);
        Log.push_back(Name + ".update-done");
    }
    void Finalize() override {
        Log.push_back(Name + ".final");
        if (OnFinal) OnFinal(*this);
        Log.push_back(Name + ".final-done");
    }

    TLog& Log;
    std::string Name;
    // The hooks are empty until a test assigns Finish or a lambda, which must happen before the
    // first Queue.Update that could reach the state.
    std::function<void(TRecState&)> OnInit, OnUpdate, OnFinal;
};

// Used as a hook, so that a state ends itself from inside one of its own handlers.
void Finish(TRecState& State) {
    State.SetStatus(ssFinished);
}

// Only the lines that name one of the calls (without the "-done" echoes), for compact checks.
TLog Calls(const TLog& Log) {
    // Keeps the call lines in their original order; for example {"A.init", "A.init-done",
    // "A.free"} becomes {"A.init", "A.free"}.
    TLog Result;
    for (const auto& Line : Log)
        if (Line.find("-done") == std::string::npos) Result.push_back(Line);
    return Result;
}

// With nothing queued, Update and Pop return without effect, while Peek and GetItem(0) raise
// Exception because there is no item to give back.
TEST(StateQueueTest, EmptyQueueDoesNothingButRefusesPeekAndItems) {
    TStateQueue Queue;
    Queue.Update(16);
    Queue.Pop();
    EXPECT_TRUE(Queue.Empty());
    EXPECT_EQ(Queue.GetCount(), 0);
    EXPECT_THROW(Queue.Peek(), Exception);
    EXPECT_THROW(Queue.GetItem(0), Exception);
}

TEST(StateQueueTest, CreatingAStateQueuesItAtTheTail) {
    TLog Log;
    TStateQueue Queue;
    // The test never deletes the states it makes with new; the queue takes them, and Pop, Clear or
    // the queue's destruction frees them.
    auto* A = new TRecState(&Queue, Log, "A");
    auto* B = new TRecState(&Queue, Log, "B");
    EXPECT_EQ(A->GetStatus(), ssUninitialized);
    EXPECT_EQ(A->GetStateQueue(), &Queue);
    ASSERT_EQ(Queue.GetCount(), 2);
    EXPECT_EQ(Queue.Peek(), A);
    EXPECT_EQ(Queue.GetItem(1), B);
    // With two items, the valid indices are 0 and 1, so -1 and 2 both fall out of range.
    for (int Bad : {-1, 2})
        EXPECT_THROW(Queue.GetItem(Bad), Exception) << Bad;
    Queue.Pop(); // frees the head without finalising it
    // A never ran, so no "A.final" line appears; the pop only deletes A.
    EXPECT_EQ((TLog{"A.free"}), Log);
    EXPECT_EQ(Queue.Peek(), B);
}

TEST(StateQueueTest, PushRefusesWhatCouldNotRunOrWouldBeFreedTwice) {
    TLog Log;
    TStateQueue Queue, Other;
    auto* Queued = new TRecState(&Queue, Log, "Queued");
    auto* Started = new TRecState(&Queue, Log, "Started");
    // The status is set by hand, so Started counts as running even though no pass ever started it.
    Started->SetStatus(ssCurrent);
    auto* Foreign = new TRecState(&Other, Log, "Foreign");
    // Loose lives on the stack with no queue; if the push were accepted, a queue would come to
    // hold an object it must not free.
    TRecState Loose(nullptr, Log, "Loose");
    struct TCase {
        const char* What;
        TState* State;
    };
    for (const TCase& Case :
         {TCase{"nil", nullptr}, TCase{"started", Started}, TCase{"other queue's", Foreign},
          TCase{"unowned", &Loose}, TCase{"queued again", Queued}}) {
        // Each refused push raises Exception and leaves the queue's count at its two original
        // states.
        EXPECT_THROW(Queue.Push(Case.State), Exception) << Case.What;
        EXPECT_EQ(Queue.GetCount(), 2) << Case.What;
    }
    // The refused push of Foreign does not take it away from the queue it was made in.
    EXPECT_EQ(Other.GetCount(), 1);
}

TEST(StateQueueTest, StateQueueOfAnOwnerOfAnotherClassIsAnInvalidCast) {
    TLog Log;
    TGObject Owner;
    TRecState Loose(nullptr, Log, "Loose");
    EXPECT_EQ(Loose.GetStateQueue(), nullptr);
    Loose.SetOwner(&Owner);
    // Once the owner is a plain TGObject rather than a TStateQueue, asking for the state's queue
    // raises EInvalidCast instead of returning null.
    EXPECT_THROW(Loose.GetStateQueue(), EInvalidCast);
    // Detaches Loose again before both stack objects go out of scope.
    Loose.SetOwner(nullptr);
}

// Each state finishes in its own Initialize, so one Update(10) ends, frees and moves on three
// times; no "update" line appears for any state.
TEST(StateQueueTest, StatesFinishingInInitializeAreAllDoneInOnePassWithoutUpdate) {
    TLog Log;
    TStateQueue Queue;
    for (const char* Name : {"A", "B", "C"})
        (new TRecState(&Queue, Log, Name))->OnInit = Finish;
    Queue.Update(10);
    EXPECT_TRUE(Queue.Empty());
    EXPECT_EQ(Calls(Log), (TLog{"A.init", "A.final", "A.free", "B.init", "B.final", "B.free", "C.init",
                                "C.final", "C.free"}));
}

TEST(StateQueueTest, TheNextStateStartsInThePassTheFormerEndsAndSeesTheSameTime) {
    TLog Log;
    TStateQueue Queue;
    (new TRecState(&Queue, Log, "A"))->OnUpdate = Finish;
    new TRecState(&Queue, Log, "B");
    new TRecState(&Queue, Log, "C");
    Queue.Update(33);
    // A ends in its update, and B is started and updated in the same pass with the same 33; C is
    // not touched.
    EXPECT_EQ(Calls(Log), (TLog{"A.init", "A.update 33", "A.final", "A.free", "B.init", "B.update 33"}));
    EXPECT_EQ(Queue.Peek()->GetStatus(), ssCurrent);
    Log.clear();
    Queue.Update(7); // a running state holds the queue: nothing behind it starts
    EXPECT_EQ(Calls(Log), (TLog{"B.update 7"}));
    EXPECT_EQ(Queue.GetCount(), 2);
}

// Each case runs one pass so that A is current, marks A plus the states behind it as finished (or
// only those behind it), then checks the next pass.
TEST(StateQueueTest, StatesMarkedFinishedFromOutsideAreFinalisedHeadFirstBeforeAnythingRuns) {
    struct TCase {
        const char* What;
        int FirstMarked; // the states from this index to the tail are cancelled
        TLog Expected;
    };
    const TCase Cases[] = {
        {"all", 0, {"A.final", "A.free", "B.final", "B.free", "C.final", "C.free"}},
        {"behind the head", 1, {"A.update 5"}},
    };
    for (const TCase& Case : Cases) {
        TLog Log;
        TStateQueue Queue;
        for (const char* Name : {"A", "B", "C"})
            new TRecState(&Queue, Log, Name);
        // The first pass starts A; clearing the log afterwards keeps only the second pass for the
        // check.
        Queue.Update(5);
        Log.clear();
        for (int I = Case.FirstMarked; I < Queue.GetCount(); ++I)
            Queue.GetItem(I)->SetStatus(ssFinished);
        // In the "all" case, even the running head A gets no update: A, B and C are finalised and
        // freed in queue order. In the other case, only A runs.
        Queue.Update(5);
        EXPECT_EQ(Calls(Log), Case.Expected) << Case.What;
        if (Case.FirstMarked > 0) {
            // The head runs on; the cancelled ones end, in order, once it is done.
            Log.clear();
            Queue.Peek()->SetStatus(ssFinished);
            Queue.Update(5);
            EXPECT_EQ(Calls(Log), (TLog{"A.final", "A.free", "B.final", "B.free", "C.final", "C.free"}))
                << Case.What;
        }
        EXPECT_TRUE(Queue.Empty()) << Case.What;
    }
}

// The same check runs twice, once through Clear and once through the queue's destructor at the
// inner scope's end; neither path logs a "final", even for the current A.
TEST(StateQueueTest, ClearAndDestructionFreeHeadFirstWithoutFinalize) {
    for (bool Destroy : {false, true}) {
        TLog Log;
        {
            TStateQueue Queue;
            new TRecState(&Queue, Log, "A");
            new TRecState(&Queue, Log, "B");
            Queue.Update(1);
            Log.clear();
            if (!Destroy) {
                Queue.Clear();
                EXPECT_TRUE(Queue.Empty());
                // After Clear, the queue reports no objects at all, not only no states.
                EXPECT_EQ(Queue.GetObjectsCount(), 0);
            }
        }
        EXPECT_EQ(Log, (TLog{"A.free", "B.free"})) << (Destroy ? "destroyed" : "cleared");
    }
}

// Freeing B directly takes it out of the queue, so the later Pop frees only A, and "B.free"
// appears once.
TEST(StateQueueTest, AStateFreedByItsMakerLeavesTheQueue) {
    TLog Log;
    TStateQueue Queue;
    new TRecState(&Queue, Log, "A");
    auto* B = new TRecState(&Queue, Log, "B");
    TGObject::Free(B);
    ASSERT_EQ(Queue.GetCount(), 1);
    Queue.Pop();
    EXPECT_EQ(Log, (TLog{"B.free", "A.free"}));
}

// TForgetful neither calls TState::Initialize nor sets its status, yet the queue still updates it
// in the same pass and reports it as ssCurrent.
TEST(StateQueueTest, AnInitializeThatForgetsToStartTheStateDoesNotHangThePass) {
    class TForgetful : public TState {
    public:
        using TState::TState;
        void Initialize() override { ++Starts; }
        void Update(int) override { ++Updates; }
        int Starts = 0, Updates = 0;
    };
    TStateQueue Queue;
    auto* State = new TForgetful(&Queue);
    Queue.Update(1);
    EXPECT_EQ(State->Starts, 1);
    EXPECT_EQ(State->Updates, 1);
    EXPECT_EQ(State->GetStatus(), ssCurrent);
}

// Handlers that take states or the whole queue away while the pass runs: whatever they free
// goes only after the pass, so each handler finishes on a whole state, and the pass goes on
// with what is left.
TEST(StateQueueTest, WhatHandlersFreeDuringAPassIsFreedAfterIt) {
    struct TCase {
        const char* What;
        // Arm receives the test's queue pointer by reference, so a hook that frees the queue can
        // null the pointer and stop the loop from using it afterwards.
        std::function<void(TRecState& A, TStateQueue*& Queue)> Arm;
        TLog Expected;
        int Left; // states left in the queue (-1: the queue itself was freed)
    };
    const TCase Cases[] = {
        {"update pops itself",
         [](TRecState& A, TStateQueue*&) { A.OnUpdate = [](TRecState& S) { S.GetStateQueue()->Pop(); }; },
         {"A.init", "A.update 9", "B.init", "B.update 9", "A.free"},
         1},
        {"update clears the queue",
         [](TRecState& A, TStateQueue*&) { A.OnUpdate = [](TRecState& S) { S.GetStateQueue()->Clear(); }; },
         {"A.init", "A.update 9", "A.free", "B.free"},
         0},
        {"update frees the state behind it",
         [](TRecState& A, TStateQueue*&) {
             A.OnUpdate = [](TRecState& S) {
                 S.SetStatus(ssFinished);
                 // B was never started, so only its free appears; A, which marked itself finished,
                 // is then finalised and freed.
                 TGObject::Free(S.GetStateQueue()->GetItem(1));
             };
         },
         {"A.init", "A.update 9", "B.free", "A.final", "A.free"},
         0},
        {"finalize clears the queue",
         [](TRecState& A, TStateQueue*&) {
             A.OnInit = Finish;
             // A finishes in Initialize; its Finalize clears the queue, and A is freed only after
             // "A.final" has returned.
             A.OnFinal = [](TRecState& S) { S.GetStateQueue()->Clear(); };
         },
         {"A.init", "A.final", "A.free", "B.free"},
         0},
        {"update frees the queue",
         [](TRecState& A, TStateQueue*& Queue) {
             A.OnUpdate = [&Queue](TRecState& S) {
                 // Freeing the queue from inside A's update frees both states, but only after the
                 // update returns.
                 TGObject::Free(S.GetStateQueue());
                 Queue = nullptr;
             };
         },
         {"A.init", "A.update 9", "A.free", "B.free"},
         -1},
        {"initialize frees the queue",
         [](TRecState& A, TStateQueue*& Queue) {
             A.OnInit = [&Queue](TRecState& S) {
                 // Freeing the queue during A's Initialize gives A no update, and both states are
                 // freed only after the handler returns.
                 TGObject::Free(S.GetStateQueue());
                 Queue = nullptr;
             };
         },
         {"A.init", "A.free", "B.free"},
         -1},
    };
    for (const TCase& Case : Cases) {
        TLog Log;
        // The queue lives on the heap so that a hook can free it through TGObject::Free.
        TStateQueue* Queue = new TStateQueue;
        auto* A = new TRecState(Queue, Log, "A");
        new TRecState(Queue, Log, "B");
        Case.Arm(*A, Queue);
        Queue->Update(9);
        // Every handler that started also finished before anything it ran in was freed.
        for (size_t I = 0; I < Log.size(); ++I) {
            if (Log[I].ends_with(".free")) continue;
            if (Log[I].ends_with("-done")) continue;
            const std::string Done = Log[I].substr(0, Log[I].find(' ')) + "-done";
            const std::string Freed = Log[I].substr(0, Log[I].find('.')) + ".free";
            const auto DoneAt = std::find(Log.begin() + I, Log.end(), Done);
            const auto FreedAt = std::find(Log.begin() + I, Log.end(), Freed);
            EXPECT_TRUE(DoneAt < FreedAt) << Case.What << ": " << Log[I];
        }
        EXPECT_EQ(Calls(Log), Case.Expected) << Case.What;
        if (Case.Left < 0) {
            EXPECT_EQ(Queue, nullptr) << Case.What;
        } else {
            EXPECT_EQ(Queue->GetCount(), Case.Left) << Case.What;
            // In the cases where the queue survives, the test frees it itself, which frees any
            // state still left.
            TGObject::Free(Queue);
        }
    }
}

TEST(StateQueueTest, AHandlerRunningTheQueueAgainDoesNothing) {
    TLog Log;
    TStateQueue Queue;
    (new TRecState(&Queue, Log, "A"))->OnUpdate = [](TRecState& S) {
        S.SetStatus(ssFinished);
        // A running the queue again from its own update changes nothing: no line carries 50, and B
        // starts and updates with the outer pass's 4.
        S.GetStateQueue()->Update(50);
    };
    new TRecState(&Queue, Log, "B");
    Queue.Update(4);
    EXPECT_EQ(Calls(Log), (TLog{"A.init", "A.update 4", "A.final", "A.free", "B.init", "B.update 4"}));
}

} // namespace
