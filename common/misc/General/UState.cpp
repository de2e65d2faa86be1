#include "UState.h"

#include "UGError.h"

#include <algorithm>
#include <utility>

// --- TState ---------------------------------------------------------------------------------

TState::TState(TStateQueue* AQueue) : TGObject(AQueue) {
    if (AQueue) AQueue->Push(this);
}

TStateQueue* TState::GetStateQueue() const {
    TGObject* Owner = GetOwner();
    if (!Owner) return nullptr;
    auto* Queue = dynamic_cast<TStateQueue*>(Owner);
    if (!Queue)
        throw EInvalidCast(
            Format("Invalid class typecast: %s to %s", Owner->ClassName(), TStateQueue::StaticClassName()));
    return Queue;
}

void TState::Initialize() {
    FStatus = ssCurrent;
}

// --- TStateQueue ----------------------------------------------------------------------------

// Ends an Update pass however it is left (normally, by an exception, or with the queue freed):
// frees what the pass's handlers disposed of.
struct TStatePassEnd {
    TStateQueue* Queue;
    TStateQueue::TPass& Pass;
    ~TStatePassEnd() {
        if (!Pass.QueueGone) Queue->FPass = nullptr;
        // Freed outside the pass: the queue (if still there) no longer looks for them.
        std::vector<TGObject*> Doomed = std::move(Pass.Doomed);
        for (TGObject* State : Doomed)
            TGObject::Free(State);
    }
};

TStateQueue::TStateQueue(TGObject* AOwner) : TGObject(AOwner) {}

TStateQueue::~TStateQueue() {
    if (FPass) {
        // Freed by a handler of its own pass: the pass's states outlive the queue and go when
        // the pass ends, the running one after its handler has returned.
        for (TGObject* State : FItems)
            FPass->Doomed.push_back(State);
        FItems.clear();
        for (TGObject* State : FPass->Doomed)
            State->SetOwner(nullptr);
        FPass->QueueGone = true;
        FPass = nullptr;
        return;
    }
    Clear();
}

bool TStateQueue::Holds(const TGObject* State) const {
    if (std::find(FItems.begin(), FItems.end(), State) != FItems.end()) return true;
    return FPass && std::find(FPass->Doomed.begin(), FPass->Doomed.end(), State) != FPass->Doomed.end();
}

TState* TStateQueue::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw Error(Format("State index out of bounds (%d of %d)", Index, GetCount()));
    return static_cast<TState*>(FItems[size_t(Index)]);
}

void TStateQueue::Push(TState* State) {
    if (!State) throw Error("Cannot queue a nil state");
    if (State->GetStatus() != ssUninitialized)
        throw Error(Format("Cannot queue the state %s: it has already started", State->ClassName()));
    if (State->GetOwner() != this)
        throw Error(Format("Cannot queue the state %s: it belongs to another owner", State->ClassName()));
    // A state queued twice would be freed twice.
    if (Holds(State)) throw Error(Format("Cannot queue the state %s twice", State->ClassName()));
    FItems.push_back(State);
}

void TStateQueue::Dispose(int Index) {
    TGObject* State = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    if (FPass) {
        if (FPass->Running == State) FPass->Running = nullptr;
        FPass->Doomed.push_back(State);
    } else {
        TGObject::Free(State);
    }
}

void TStateQueue::Pop() {
    if (!FItems.empty()) Dispose(0);
}

TState* TStateQueue::Peek() const {
    if (FItems.empty()) throw Error("The state queue is empty");
    return static_cast<TState*>(FItems.front());
}

void TStateQueue::Clear() {
    if (FPass) {
        while (!FItems.empty())
            Dispose(0);
        return;
    }
    // Taken out first: a state's destruction may not find itself or its fellows still queued.
    std::vector<TGObject*> States = std::move(FItems);
    FItems.clear();
    for (TGObject* State : States)
        TGObject::Free(State);
}

void TStateQueue::OwnedObjectDestroyed(TGObject* Object) {
    // A state freed directly by its maker leaves the queue (and a pass's lists) by itself.
    const auto Found = std::find(FItems.begin(), FItems.end(), Object);
    if (Found != FItems.end()) FItems.erase(Found);
    if (FPass) {
        auto& Doomed = FPass->Doomed;
        Doomed.erase(std::remove(Doomed.begin(), Doomed.end(), Object), Doomed.end());
        if (FPass->Running == Object) FPass->Running = nullptr;
    }
    inherited::OwnedObjectDestroyed(Object);
}

void TStateQueue::Update(int Elapsed) {
    if (FPass) return;
    TPass Pass;
    FPass = &Pass;
    TStatePassEnd End{this, Pass};
    // Pass is checked after every handler: once the queue is gone, nothing of it is touched.
    while (!Pass.QueueGone && !FItems.empty()) {
        TState* Head = static_cast<TState*>(FItems.front());
        Pass.Running = Head;
        switch (Head->GetStatus()) {
        case ssUninitialized:
            Head->Initialize();
            // An override that forgot to start the state would otherwise be started forever.
            if (!Pass.QueueGone && Pass.Running == Head && Head->GetStatus() == ssUninitialized)
                Head->SetStatus(ssCurrent);
            break;
        case ssCurrent:
            Head->Update(Elapsed);
            if (Pass.QueueGone || FItems.empty()) return;
            if (static_cast<TState*>(FItems.front())->GetStatus() == ssCurrent) return;
            break;
        case ssFinished:
            Head->Finalize();
            // Finalize may itself have popped, cleared or freed the head.
            if (Pass.QueueGone || Pass.Running != Head) break;
            // No handler of the head runs any more: it goes now, before the next one starts.
            Pass.Running = nullptr;
            FItems.erase(FItems.begin());
            TGObject::Free(Head);
            break;
        default:
            // Not a status a state can have; treated as finished rather than looped on.
            Head->SetStatus(ssFinished);
            break;
        }
    }
}

// --- TStateQueue::THold ---------------------------------------------------------------------

TStateQueue::THold::THold(TStateQueue* Queue) : FQueue(Queue), FActive(Queue && !Queue->FPass) {
    if (FActive) FQueue->FPass = &FPass;
}

TStateQueue::THold::~THold() {
    if (FActive) TStatePassEnd End{FQueue, FPass};
}
