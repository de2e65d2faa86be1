#pragma once
// State queues: a sequence of timed steps run one after another. Each step is a small state
// object with its own start (Initialize), per-frame work (Update) and end (Finalize); the queue
// starts the head, feeds it the frame's elapsed time and, once it reports itself finished,
// finalises and frees it and moves on to the next one in the same pass.

#include "UGObject.h"

#include <cstdint>
#include <vector>

enum TStateStatus : std::uint8_t {
    ssUninitialized = 0, // created and queued, not yet started
    ssCurrent = 1,       // started: receives Update every pass
    ssFinished = 2,      // done: finalised and freed at the queue's next look
};

class TStateQueue;

class TState : public TGObject {
    TG_CLASS(TState, TGObject)
    // Joins AQueue as its owned object and is appended to it: creating a state is the way to
    // queue it. A state made without a queue stands alone and is freed by whoever made it.
    explicit TState(TStateQueue* AQueue);

    TStateStatus GetStatus() const { return FStatus; }
    // Owners cancel queued steps by marking them ssFinished; the next pass finalises them.
    void SetStatus(TStateStatus AStatus) { FStatus = AStatus; }
    // The owner as a queue; null without an owner. An owner of another class raises
    // EInvalidCast.
    TStateQueue* GetStateQueue() const;

    // Starts the step: sets ssCurrent. Overrides call it first; they must leave the state
    // ssCurrent or ssFinished (one left ssUninitialized is taken as started).
    virtual void Initialize();
    // Releases what the step holds. Called by the queue's Update only, never when a state is
    // popped, cleared or freed with its queue.
    virtual void Finalize() {}
    // Per-frame work; Elapsed is in milliseconds. Overrides set ssFinished when the step is over.
    virtual void Update(int Elapsed) { (void)Elapsed; }

private:
    TStateStatus FStatus = ssUninitialized;
};

class TStateQueue : public TGObject {
    TG_CLASS(TStateQueue, TGObject)
    explicit TStateQueue(TGObject* AOwner = nullptr);
    // Frees the states still queued, head first, without finalising them.
    ~TStateQueue() override;

    int GetCount() const { return int(FItems.size()); }
    // The state at Index (0 = head); raises the generic error when out of range.
    TState* GetItem(int Index) const;
    bool Empty() const { return FItems.empty(); }

    // Appends State at the tail. Raises the generic error, changing nothing, when State is
    // null, already started, owned by anything but this queue, or already queued.
    void Push(TState* State);
    // Frees the head state; nothing on an empty queue.
    void Pop();
    // The head state; raises the generic error on an empty queue.
    TState* Peek() const;
    // Frees every state, head first, without finalising any.
    void Clear();

    // Runs one frame of Elapsed milliseconds: starts, updates, finalises and frees states as
    // they reach the head, until the head is a running state that is not finished yet or the
    // queue is empty. Every state that runs in the pass sees the whole of Elapsed.
    // A finished state is freed as soon as its Finalize has returned. States that handlers pop
    // or clear during the pass leave the queue at once but are freed only when the pass is over,
    // so no state goes away under its own handler; a handler may even free the queue itself.
    // A nested call from a handler does nothing.
    virtual void Update(int Elapsed);

    // Keeps the queue as a pass does, for handlers called on its states from outside Update
    // (input): see THold below.
    class THold;

protected:
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    // What one Update pass keeps on its stack, so that it outlives the queue if a handler
    // frees the queue.
    struct TPass {
        std::vector<TGObject*> Doomed; // taken out of the queue, freed when the pass ends
        TGObject* Running = nullptr;   // the state whose handler runs; cleared if it leaves
        bool QueueGone = false;
    };
    friend struct TStatePassEnd;

    // Takes State (at Index) out of the queue and frees it, or hands it to the pass.
    void Dispose(int Index);
    bool Holds(const TGObject* State) const;

    // Items are kept as engine objects so that a state being destroyed can still be found.
    std::vector<TGObject*> FItems;
    TPass* FPass = nullptr;
};

// While a hold lives, states that handlers pop or clear (and the queue, if they free it) are freed
// only when the hold ends, so that no state goes away under its own handler; Update does nothing
// meanwhile. A hold on a queue that is held or in a pass already does nothing.
class TStateQueue::THold {
public:
    explicit THold(TStateQueue* Queue);
    ~THold();
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

private:
    TStateQueue::TPass FPass;
    TStateQueue* FQueue;
    bool FActive;
};
