/*
 * Hands work from other threads to the main thread through one deque guarded by QueueLock.
 * RunOnMainThread appends a shared record and blocks on WorkDone; ProcessMainThreadQueue pops and
 * runs the records and marks them Done; WaitForMainThreadWork lets the main thread sleep on
 * WorkPosted until something arrives.
 */
#include "UMainThreadQueue.h"

#include "UGObject.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Shared by poster and runner, so it outlives whichever side finishes first; Failure carries the
// work's exception back to the poster.
struct TPostedWork {
    std::function<void()> Work;
    std::exception_ptr Failure;
    bool Done = false;
};

std::mutex QueueLock;
std::condition_variable WorkDone;
std::condition_variable WorkPosted;
std::deque<std::shared_ptr<TPostedWork>> Queue;

} // namespace

void RunOnMainThread(std::function<void()> Work) {
    if (IsMainThread()) {
        Work();
        return;
    }
    auto Posted = std::make_shared<TPostedWork>();
    Posted->Work = std::move(Work);
    std::unique_lock Lock(QueueLock);
    Queue.push_back(Posted);
    WorkPosted.notify_all();
    // The wait releases QueueLock so the main thread can take the record; the predicate also
    // covers spurious wakeups and notifications meant for other posters.
    WorkDone.wait(Lock, [&] { return Posted->Done; });
    if (Posted->Failure) std::rethrow_exception(Posted->Failure);
}

void ProcessMainThreadQueue() {
    if (!IsMainThread()) return;
    for (;;) {
        std::shared_ptr<TPostedWork> Posted;
        {
            std::lock_guard Lock(QueueLock);
            if (Queue.empty()) return;
            // Taken out before it runs, so that a frame the work runs cannot run it again.
            Posted = std::move(Queue.front());
            Queue.pop_front();
        }
        try {
            Posted->Work();
        } catch (...) {
            Posted->Failure = std::current_exception();
        }
        {
            std::lock_guard Lock(QueueLock);
            Posted->Done = true;
        }
        WorkDone.notify_all();
    }
}

bool MainThreadWorkPending() {
    std::lock_guard Lock(QueueLock);
    return !Queue.empty();
}

bool WaitForMainThreadWork(std::chrono::steady_clock::time_point Until) {
    std::unique_lock Lock(QueueLock);
    return WorkPosted.wait_until(Lock, Until, [] { return !Queue.empty(); });
}
