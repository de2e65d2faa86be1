// The processor used from background threads. Every test here is named ScriptProcessorThreads.*
// so that the ThreadSanitizer run can select them.

#include "UGError.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

class TThreadTestObject : public TGObject {
    TG_CLASS(TThreadTestObject, TGObject)
    TG_CLASS_DESC()
    using TGObject::TGObject;
    int GetNumber() const { return 17; }
};

TG_DEFINE_CLASS_DESC(TThreadTestObject, B.Property("Number", &TThreadTestObject::GetNumber))

// Runs Work on a thread while this (the main) thread processes pending commands until it ends.
template <typename F> void RunBeside(TScriptProcessor& P, F Work, int Threads = 1) {
    // Running counts the workers still busy. The main thread keeps calling ProcessPendingCommand
    // until the count reaches zero, so calls the workers make into P can complete.
    std::atomic<int> Running{Threads};
    std::vector<std::thread> Workers;
    for (int I = 0; I < Threads; ++I)
        Workers.emplace_back([&, I] {
            // Each worker receives its own index, captured by value.
            Work(I);
            --Running;
        });
    while (Running > 0) {
        P.ProcessPendingCommand();
        std::this_thread::yield();
    }
    // Threads are joined only after every worker has finished its work.
    for (std::thread& Worker : Workers)
        Worker.join();
}

// A background thread loads code, runs 50 Bump calls and registers an object. Results accumulate
// in order, so the Nth entry is 1+...+N; the fiftieth is 1275, and the final read of Number is 17.
TEST(ScriptProcessorThreads, BackgroundEvalRunsOnTheMainThread) {
    TScriptProcessor P;
    TThreadTestObject Object;
    std::vector<std::int64_t> Results;
    std::exception_ptr Failure;
    RunBeside(P, [&](int) {
        try {
            P.AddCode("var count = 0; function Bump(n) { count += n; return count }", "Loader");
            for (int I = 1; I <= 50; ++I)
                Results.push_back(P.Eval("Bump(" + std::to_string(I) + ")").AsInt64());
            P.AddObject("Loaded", &Object, false);
            Results.push_back(P.Eval("O.Loaded.Number").AsInt64());
        } catch (...) {
            // Failures are kept and checked on the main thread, since the worker's own exceptions
            // would not reach gtest.
            Failure = std::current_exception();
        }
    });
    ASSERT_FALSE(Failure);
    ASSERT_EQ(Results.size(), 51u);
    EXPECT_EQ(Results[0], 1);
    EXPECT_EQ(Results[49], 50 * 51 / 2);
    EXPECT_EQ(Results[50], 17);
    EXPECT_EQ(P.Eval("count"), TGOleVariant::Integer(50 * 51 / 2));
}

// Three threads post 25 evaluations each. Each must get back its own "thread:index" string, not
// another thread's result.
TEST(ScriptProcessorThreads, EachPostingThreadGetsItsOwnResult) {
    TScriptProcessor P;
    std::atomic<int> Wrong{0};
    RunBeside(
        P,
        [&](int Thread) {
            for (int I = 0; I < 25; ++I) {
                const std::string Expected = std::to_string(Thread) + ":" + std::to_string(I);
                if (P.Eval("'" + Expected + "'").AsString() != Expected) ++Wrong;
            }
        },
        3);
    EXPECT_EQ(Wrong, 0);
}

// A syntax error from AddCode on a worker arrives there as EScriptError naming the script. The
// next Eval on that thread still returns its own value.
TEST(ScriptProcessorThreads, FailuresReachThePostingThread) {
    TScriptProcessor P;
    std::string Message;
    TGOleVariant After;
    RunBeside(P, [&](int) {
        P.Eval("'previous result'");
        try {
            P.AddCode("var broken = ;", "Broken.js");
        } catch (const EScriptError& E) {
            Message = E.what();
        }
        After = P.Eval("1 + 1");
    });
    EXPECT_NE(Message.find("Broken.js"), std::string::npos);
    EXPECT_EQ(After, TGOleVariant::Integer(2));
}

// No command loop runs here, so Clear from another thread must fail by throwing rather than by
// waiting for the main thread. The code added earlier stays.
TEST(ScriptProcessorThreads, ClearFromABackgroundThreadRaises) {
    TScriptProcessor P;
    P.AddCode("var kept = 3");
    bool Raised = false;
    std::thread Worker([&] {
        try {
            P.Clear();
        } catch (const Exception&) {
            Raised = true;
        }
    });
    Worker.join();
    EXPECT_TRUE(Raised);
    EXPECT_EQ(P.Eval("kept"), TGOleVariant::Integer(3));
}

// Arrays are evaluated and dropped on a worker. The final ProcessPendingCommand on the main thread
// handles any command still pending, and evaluation still works afterwards.
TEST(ScriptProcessorThreads, ScriptArraysReleasedOffTheMainThread) {
    TScriptProcessor P;
    RunBeside(P, [&](int) {
        for (int I = 0; I < 10; ++I) {
            const TGOleVariant Array = P.Eval("[1, 2, 3]");
            EXPECT_EQ(Array.GetType(), varDispatch);
        }
    });
    P.ProcessPendingCommand();
    EXPECT_EQ(P.Eval("[4].length"), TGOleVariant::Integer(1));
}

} // namespace
