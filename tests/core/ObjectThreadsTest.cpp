// Objects shared between threads: subscriptions and ownership changes from several threads on
// one object, counted references, and the graphics objects that only the main thread may make.
#include "UGError.h"
#include "UGGraphicsDevice.h"
#include "UGResource.h"
#include "UGSprite.h"
#include "UGTexture.h"
#include "UGVertexBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each threaded test makes 4 × 200 = 800 objects in all.
constexpr int CThreads = 4;
constexpr int CPerThread = 200;

class TSubject : public TGObject {
    TG_CLASS(TSubject, TGObject)
    using TGObject::TGObject;
    // Notifies under its own member pointer, the same key that Subscribe and TGNotification::Of
    // are given below.
    void NotifyChange() { Notify(&TSubject::NotifyChange); }
};

class TListener : public TGObject {
    TG_CLASS(TListener, TGObject)
    explicit TListener(std::atomic<int>* ACalls, TGObject* AOwner = nullptr)
        : TGObject(AOwner), Calls(ACalls) {}
    void OnChange(TGObject*) { ++*Calls; }
    // Shared by all listeners of a test, hence atomic.
    std::atomic<int>* Calls;
};

// Runs Body(Index) on CThreads threads that start together.
void OnThreads(const std::function<void(int)>& Body) {
    // Every thread waits on the latch until all CThreads have arrived, so the bodies overlap as
    // much as possible. Joining before returning keeps Start and Body alive while the threads use
    // them.
    std::latch Start(CThreads);
    std::vector<std::thread> Threads;
    for (int I = 0; I < CThreads; ++I)
        Threads.emplace_back([&, I] {
            Start.arrive_and_wait();
            Body(I);
        });
    for (auto& Thread : Threads)
        Thread.join();
}

TEST(ObjectThreadsTest, ThreadsSubscribeToAndLeaveOneSharedSubject) {
    TSubject Shared;
    std::atomic<int> Calls{0};
    std::vector<std::vector<TListener*>> Listeners(CThreads);
    OnThreads([&](int Index) {
        for (int I = 0; I < CPerThread; ++I) {
            auto* Listener = new TListener(&Calls);
            Listener->Subscribe(&Shared, &TSubject::NotifyChange, Listener, &TListener::OnChange);
            Listeners[std::size_t(Index)].push_back(Listener);
        }
    });
    const auto Change = TGNotification::Of(&Shared, &TSubject::NotifyChange);
    // All 800 subscriptions made concurrently must be recorded, with none lost.
    EXPECT_EQ(Shared.SubscriberCount(Change), CThreads * CPerThread);
    Shared.NotifyChange();
    EXPECT_EQ(Calls, CThreads * CPerThread);
    // Each thread frees its own listeners: every one leaves the shared subject.
    OnThreads([&](int Index) {
        for (TListener* Listener : Listeners[std::size_t(Index)])
            TGObject::Free(Listener);
    });
    // After the frees the subject holds no subscription for its change or for NotifyDestroy. A
    // further notification leaves Calls at 800, so no freed listener is called.
    EXPECT_EQ(Shared.SubscriberCount(Change), 0);
    EXPECT_EQ(Shared.SubscriberCount(TGNotification::Of(&Shared, &TGObject::NotifyDestroy)), 0);
    Shared.NotifyChange();
    EXPECT_EQ(Calls, CThreads * CPerThread);
}

TEST(ObjectThreadsTest, ThreadsHandObjectsToOneSharedOwner) {
    TGObject Owner;
    std::atomic<int> Unused{0};
    std::vector<std::vector<TListener*>> Made(CThreads);
    OnThreads([&](int Index) {
        for (int I = 0; I < CPerThread; ++I) {
            auto* Object = new TListener(&Unused);
            Object->SetOwner(&Owner);
            Made[std::size_t(Index)].push_back(Object);
        }
    });
    EXPECT_EQ(Owner.GetObjectsCount(), CThreads * CPerThread);
    OnThreads([&](int Index) {
        auto& Mine = Made[std::size_t(Index)];
        // Freeing indices 0, 2, … 198 removes 100 per thread, leaving 400 of the 800 with the
        // owner.
        for (std::size_t I = 0; I < Mine.size(); I += 2)
            TGObject::Free(Mine[I]); // leaves the owner
    });
    EXPECT_EQ(Owner.GetObjectsCount(), CThreads * CPerThread / 2);
}

TEST(ObjectThreadsTest, ReferenceCountsOfASharedResourceAddUpAndNeverGoBelowZero) {
    TGResource Shared;
    OnThreads([&](int) {
        for (int I = 0; I < CPerThread; ++I)
            Shared.AddRef();
    });
    // Concurrent AddRef calls must not lose increments: 4 × 200 = 800.
    EXPECT_EQ(Shared.GetRefCount(), CThreads * CPerThread);
    // Twice as many releases as references: the count stops at 0.
    OnThreads([&](int) {
        for (int I = 0; I < 2 * CPerThread; ++I)
            Shared.Release();
    });
    EXPECT_EQ(Shared.GetRefCount(), 0);
}

// --- Main thread only ---------------------------------------------------------------------------

struct TDeviceObjectCase {
    const char* Kind;
    std::function<void()> Make; // makes and frees one
    const char* Message;
};

// Each Make builds the object on the stack and destroys it at the lambda's end, so both
// construction and destruction run on the calling thread.
std::vector<TDeviceObjectCase> DeviceObjectCases() {
    return {
        {"texture", [] { TGSimpleTexture Texture; }, "A texture must be made and freed on the main thread"},
        {"render target", [] { TGRenderTargetSurface Surface; },
         "A render target must be made and freed on the main thread"},
        {"vertex buffer", [] { TGVertexBuffer Buffer(nullptr, 0, 4, 16); },
         "A vertex buffer must be made and freed on the main thread"},
        {"index buffer", [] { TGIndexBuffer Buffer; },
         "An index buffer must be made and freed on the main thread"},
        {"sprite batch", [] { TGSpriteBatch Batch; },
         "A sprite batch must be made and freed on the main thread"},
        {"graphics device", [] { TGGraphicsDevice Device; },
         "The graphics device must be made and freed on the main thread"},
    };
}

// Every case must succeed on the main thread before it is tried elsewhere.
TEST(MainThreadTest, GraphicsDeviceObjectsAreRefusedOnOtherThreads) {
    ASSERT_TRUE(IsMainThread());
    for (const auto& Case : DeviceObjectCases()) {
        EXPECT_NO_THROW(Case.Make()) << Case.Kind << " on the main thread";
        // Preset so that a thread where Make throws nothing fails the comparison with a visible
        // value. The exception is caught inside the thread because one escaping a std::thread
        // would end the program.
        std::string Message = "(none)";
        std::thread Other([&] {
            EXPECT_FALSE(IsMainThread());
            try {
                Case.Make();
            } catch (const Exception& E) {
                Message = E.Message();
            }
        });
        Other.join();
        EXPECT_EQ(Message, Case.Message) << Case.Kind;
    }
}

TEST(MainThreadTest, ManagedTexturesComeAndGoOnLoaderThreads) {
    // Sprites made by loader threads make their managed textures there; only drawing them is
    // the main thread's.
    bool Made = false;
    std::thread Loader([&] {
        TGSprite Sprite;
        // A default-constructed sprite on a non-main thread still gets a texture, unlike the
        // TGSimpleTexture case above.
        Made = Sprite.GetTexture() != nullptr;
    });
    Loader.join();
    EXPECT_TRUE(Made);
}

TEST(MainThreadDeathTest, FreeingADeviceObjectOnAnotherThreadStopsTheProgram) {
    // The threadsafe style re-runs the test binary for the death statement, so the child starts
    // its thread from a fresh process. Freeing off the main thread ends the process with the same
    // message that making one there throws.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* Buffer = new TGVertexBuffer(nullptr, 0, 4, 16);
            std::thread Other([Buffer] { TGObject::Free(Buffer); });
            Other.join();
        },
        "A vertex buffer must be made and freed on the main thread");
}

} // namespace
