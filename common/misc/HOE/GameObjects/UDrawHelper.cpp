/*
 * Keeps, for each object of a location, the animation channels drawn just before and after it and
 * the live channels that draw it, and draws them in that order. StartAnimation slots an
 * animation's channels into these records, while StopAnimation, RemoveObject and destroy
 * notifications take them out through Purge, and SortLists then puts each after-list's first mask
 * at its front. The editing methods bump FGeneration, so Draw can tell when a hook has changed the
 * lists in the middle of a pass. Draw plans every step first and then runs the plan. Channels
 * freed during a pass wait in FPendingFree until the outermost EndPass.
 */
#include "UDrawHelper.h"

#include "UGAnimation.h"
#include "UGError.h"
#include "UGameObject.h"
#include "ULiveGameObject.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<TGChannel*>& List, const TGChannel* Channel) {
    return std::find(List.begin(), List.end(), Channel) != List.end();
}

// A channel that belongs to an animation is drawn through that animation; a channel without one
// draws itself.
void DrawChannelOf(TGChannel* Channel) {
    if (TGAnimation* Animation = Channel->GetAnimation())
        Animation->DrawChannel(Channel);
    else
        Channel->Draw();
}

} // namespace

// FPendingFree is swapped out before the loop, so nothing can erase from the vector being walked,
// and each channel is unsubscribed before it is freed so OnPendingDestroyed is not called for it.
TDrawHelper::~TDrawHelper() {
    // The channels a pass left to free go now; their animations did not free them.
    std::vector<TGChannel*> Pending;
    Pending.swap(FPendingFree);
    for (TGChannel* Channel : Pending) {
        UnSubscribe(Channel);
        TGObject::Free(Channel);
    }
}

// Limit is exclusive, so InsertObject passes Count + 1 to allow Index == Count, which appends.
void TDrawHelper::CheckIndex(int Index, int Limit) const {
    if (Index < 0 || Index >= Limit) throw Error(Format("List index out of bounds (%d)", Index));
}

const TGameObjectDrawHelper& TDrawHelper::GetHelper(int Index) const {
    CheckIndex(Index, GetCount());
    return FHelpers[std::size_t(Index)];
}

// An object may have several records, because InsertObject does not refuse one already listed; the
// lowest index wins.
int TDrawHelper::IndexOfObject(const TBaseGameObject* Obj) const {
    if (!Obj) return -1;
    for (std::size_t I = 0; I < FHelpers.size(); ++I)
        if (FHelpers[I].Object == Obj) return int(I);
    return -1;
}

void TDrawHelper::Append(std::vector<TGChannel*>& List, TGChannel* Channel) {
    // A channel past CMaxListLength is dropped without notice, so it is never drawn.
    if (List.size() < CMaxListLength) List.push_back(Channel);
}

template <typename T>
void TDrawHelper::AppendAll(std::vector<TGChannel*>& List, const std::vector<T*>& Items) {
    for (T* Item : Items)
        Append(List, Item);
}

// --- Objects -----------------------------------------------------------------------------------

void TDrawHelper::AddObject(TBaseGameObject* Obj) {
    InsertObject(GetCount(), Obj);
}

void TDrawHelper::InsertObject(int Index, TBaseGameObject* Obj) {
    CheckIndex(Index, GetCount() + 1);
    if (!Obj) throw Error("No game object to draw");
    // One subscription per object, however many records it has.
    if (IndexOfObject(Obj) < 0)
        Subscribe(Obj, &TGObject::NotifyDestroy, this, &TDrawHelper::OnObjectDestroyed);
    TGameObjectDrawHelper Record;
    Record.Object = Obj;
    FHelpers.insert(FHelpers.begin() + Index, std::move(Record));
    ++FGeneration;
}

// The generation is bumped first, so a Draw pass running a hook that removes this object re-checks
// every later step.
void TDrawHelper::RemoveObject(int Index) {
    CheckIndex(Index, GetCount());
    ++FGeneration;
    TGameObjectDrawHelper& Record = FHelpers[std::size_t(Index)];
    TBaseGameObject* const Obj = Record.Object;

    // The masks shaped this object: they go with it.
    std::vector<TGChannel*> Masks;
    for (const std::vector<TGChannel*>* List : {&Record.BeforeList, &Record.AfterList})
        for (TGChannel* Channel : *List)
            if (Channel->GetIsMask() && !Contains(Masks, Channel)) Masks.push_back(Channel);
    // Masks leave every list, GameObjs included, before the lists are handed on. Because of this,
    // Before and After hold no mask and no mask moves to a neighbour.
    Purge(Masks, true);

    // The live channels of the object leave every list with it.
    std::vector<TGChannel*> Live(Record.GameObjs.begin(), Record.GameObjs.end());
    // A live channel of this object may also sit as an ordinary channel in another list. It is
    // matched by its cached game object and collected so that it leaves those lists too.
    const auto CollectLive = [&](const std::vector<TGChannel*>& List) {
        for (TGChannel* Channel : List)
            if (auto* L = dynamic_cast<TLiveGameObject*>(Channel); L && L->GetCachedGameObject() == Obj)
                if (!Contains(Live, Channel)) Live.push_back(Channel);
    };
    CollectLive(FLeading);
    for (const TGameObjectDrawHelper& Other : FHelpers) {
        CollectLive(Other.BeforeList);
        CollectLive(Other.AfterList);
    }

    std::vector<TGChannel*> Before, After;
    Before.swap(Record.BeforeList);
    After.swap(Record.AfterList);
    const std::size_t I = std::size_t(Index);
    const bool HasPrevious = I > 0, HasNext = I + 1 < FHelpers.size();
    // For example, removing index 1 of three records sends its before-channels to record 0's
    // after-list and its after-channels to record 2's before-list. Removing the only record sends
    // both to FLeading.
    std::vector<TGChannel*>& BeforeTarget = HasPrevious ? FHelpers[I - 1].AfterList
                                            : HasNext   ? FHelpers[I + 1].BeforeList
                                                        : FLeading;
    AppendAll(BeforeTarget, Before);
    std::vector<TGChannel*>& AfterTarget = HasNext       ? FHelpers[I + 1].BeforeList
                                           : HasPrevious ? FHelpers[I - 1].AfterList
                                                         : FLeading;
    // Both appends must run before the erase, which invalidates references to records after Index,
    // the I + 1 target included.
    AppendAll(AfterTarget, After);
    FHelpers.erase(FHelpers.begin() + Index);

    // Live channels are erased after the appends, so they also leave the lists that just received
    // them.
    for (std::vector<TGChannel*>* List : {&FLeading})
        std::erase_if(*List, [&](TGChannel* Channel) { return Contains(Live, Channel); });
    for (TGameObjectDrawHelper& Other : FHelpers)
        for (std::vector<TGChannel*>* List : {&Other.BeforeList, &Other.AfterList})
            std::erase_if(*List, [&](TGChannel* Channel) { return Contains(Live, Channel); });
    SortLists();

    // One subscription serves all records of an object (see InsertObject), so it is dropped only
    // when no record of Obj remains.
    if (IndexOfObject(Obj) < 0) UnSubscribe(Obj);
    // Masks are freed last, once no list holds them. FreeChannel defers the free while a pass
    // runs.
    for (TGChannel* Mask : Masks)
        FreeChannel(Mask);
}

// NewIndex counts positions after the removal: moving 0 to 2 in [A, B, C] gives [B, C, A].
void TDrawHelper::MoveObject(int CurIndex, int NewIndex) {
    CheckIndex(CurIndex, GetCount());
    CheckIndex(NewIndex, GetCount());
    if (CurIndex == NewIndex) return;
    TGameObjectDrawHelper Record = std::move(FHelpers[std::size_t(CurIndex)]);
    FHelpers.erase(FHelpers.begin() + CurIndex);
    FHelpers.insert(FHelpers.begin() + NewIndex, std::move(Record));
    ++FGeneration;
}

// Records and their object subscriptions stay; only the animations are forgotten along with the
// lists.
void TDrawHelper::ClearLists() {
    ForgetAnimations();
    FLeading.clear();
    for (TGameObjectDrawHelper& Record : FHelpers) {
        Record.BeforeList.clear();
        Record.AfterList.clear();
        Record.GameObjs.clear();
    }
    ++FGeneration;
}

void TDrawHelper::Clear() {
    for (const TGameObjectDrawHelper& Record : FHelpers)
        UnSubscribe(Record.Object);
    FHelpers.clear();
    FLeading.clear();
    ForgetAnimations();
    ++FGeneration;
}

void TDrawHelper::OnObjectDestroyed(TGObject* Sender) {
    // IndexOfObject is asked again on each turn, because each RemoveObject takes out one record
    // and shifts the indexes after it.
    for (int Index; (Index = IndexOfObject(static_cast<TBaseGameObject*>(Sender))) >= 0;)
        RemoveObject(Index);
}

// --- Animations --------------------------------------------------------------------------------

void TDrawHelper::StartAnimation(TGAnimation* Animation) {
    if (!Animation) return;
    ++FGeneration;
    // An animation freed without being stopped takes its channels out of the lists as it goes.
    if (std::find(FAnimations.begin(), FAnimations.end(), Animation) == FAnimations.end()) {
        FAnimations.push_back(Animation);
        // Starting an animation that is already started does not subscribe to it again.
        Subscribe(Animation, &TGObject::NotifyDestroy, this, &TDrawHelper::OnAnimationDestroyed);
    }
    const int Count = Animation->GetCount();
    // Where each channel's object is drawn: the record of a live channel's object, else -1.
    std::vector<int> Place(std::size_t(Count), -1);
    int First = -1;
    for (int I = 0; I < Count; ++I) {
        auto* Live = dynamic_cast<TLiveGameObject*>(Animation->GetChannel(I));
        if (!Live) continue;
        const int Index = IndexOfObject(Live->GetGameObject());
        if (Index < 0) continue;
        Place[std::size_t(I)] = Index;
        if (FHelpers[std::size_t(Index)].GameObjs.size() < CMaxListLength)
            FHelpers[std::size_t(Index)].GameObjs.push_back(Live);
        // A mask cannot decide where the channels before the first live channel go.
        if (First < 0 && !Live->GetIsMask()) First = Index;
    }
    // Without a live channel, the animation goes before the first object.
    if (First < 0 && !FHelpers.empty()) First = 0;

    int Recent = -1;
    for (int I = 0; I < Count; ++I) {
        TGChannel* Channel = Animation->GetChannel(I);
        const int Index = Place[std::size_t(I)];
        if (Index >= 0 && !Channel->GetIsMask()) {
            Recent = Index;
            continue;
        }
        if (Recent >= 0)
            Append(FHelpers[std::size_t(Recent)].AfterList, Channel);
        else if (First >= 0)
            Append(FHelpers[std::size_t(First)].BeforeList, Channel);
        else
            Append(FLeading, Channel);
    }
    SortLists();
}

void TDrawHelper::StopAnimation(TGAnimation* Animation) {
    if (!Animation) return;
    // The animation is unsubscribed only if it was still in FAnimations. Its channels are purged
    // either way.
    if (std::erase(FAnimations, Animation) > 0) UnSubscribe(Animation);
    std::vector<TGChannel*> Channels;
    for (int I = 0; I < Animation->GetCount(); ++I)
        Channels.push_back(Animation->GetChannel(I));
    // Every place, not only the first: no list may keep a channel its animation is about to free.
    Purge(Channels, true);
    SortLists();
}

void TDrawHelper::OnAnimationDestroyed(TGObject* Sender) {
    // Still whole: its channels are still there to be taken out.
    StopAnimation(static_cast<TGAnimation*>(Sender));
}

void TDrawHelper::ForgetAnimations() {
    for (TGAnimation* Animation : FAnimations)
        UnSubscribe(Animation);
    FAnimations.clear();
}

// The copy is sorted once so each list entry costs one binary search. Pointers are only compared,
// so already freed channels are never read. Empty input returns without bumping the generation.
void TDrawHelper::Purge(const std::vector<TGChannel*>& Channels, bool WithLive) {
    if (Channels.empty()) return;
    ++FGeneration;
    std::vector<TGChannel*> Sorted = Channels;
    std::sort(Sorted.begin(), Sorted.end());
    const auto Listed = [&Sorted](const TGChannel* Channel) {
        return std::binary_search(Sorted.begin(), Sorted.end(), Channel);
    };
    std::erase_if(FLeading, Listed);
    for (TGameObjectDrawHelper& Record : FHelpers) {
        std::erase_if(Record.BeforeList, Listed);
        std::erase_if(Record.AfterList, Listed);
        if (WithLive) std::erase_if(Record.GameObjs, Listed);
    }
}

void TDrawHelper::SortLists() {
    for (TGameObjectDrawHelper& Record : FHelpers) {
        std::vector<TGChannel*>& After = Record.AfterList;
        const auto Mask =
            std::find_if(After.begin(), After.end(), [](TGChannel* C) { return C->GetIsMask(); });
        // rotate over [begin, Mask + 1) puts the mask first and keeps the others' order: [A, B, M,
        // C] becomes [M, A, B, C].
        if (Mask != After.end()) std::rotate(After.begin(), Mask, Mask + 1);
    }
}

bool TDrawHelper::IsListed(const TGChannel* Channel) const {
    if (Contains(FLeading, Channel)) return true;
    for (const TGameObjectDrawHelper& Record : FHelpers)
        if (Contains(Record.BeforeList, Channel) || Contains(Record.AfterList, Channel) ||
            std::find(Record.GameObjs.begin(), Record.GameObjs.end(), Channel) != Record.GameObjs.end())
            return true;
    return false;
}

// --- Freeing after the pass --------------------------------------------------------------------

void TDrawHelper::FreeChannel(TGChannel* Channel) {
    // Outside a pass the channel is freed at once.
    if (FPassDepth == 0) {
        TGObject::Free(Channel);
        return;
    }
    if (std::find(FPendingFree.begin(), FPendingFree.end(), Channel) != FPendingFree.end()) return;
    // Its animation may free it first (stopped during the pass): then it leaves this list.
    Subscribe(Channel, &TGObject::NotifyDestroy, this, &TDrawHelper::OnPendingDestroyed);
    FPendingFree.push_back(Channel);
}

void TDrawHelper::OnPendingDestroyed(TGObject* Sender) {
    std::erase(FPendingFree, Sender);
}

void TDrawHelper::EndPass() {
    // An EndPass at depth 0 does nothing. Only the outermost pass frees.
    if (FPassDepth == 0 || --FPassDepth > 0) return;
    while (!FPendingFree.empty()) {
        TGChannel* Channel = FPendingFree.front();
        FPendingFree.erase(FPendingFree.begin());
        // The channel is unsubscribed before the free, so OnPendingDestroyed does not edit the
        // queue while it drains.
        UnSubscribe(Channel);
        TGObject::Free(Channel);
    }
}

// --- Drawing -----------------------------------------------------------------------------------

void TDrawHelper::PlanObject(const TGameObjectDrawHelper& Record, std::vector<TStep>& Plan) {
    TLiveGameObject* VisibleLive = nullptr;
    for (TLiveGameObject* Live : Record.GameObjs)
        if (Live->GetVisible()) {
            VisibleLive = Live;
            break;
        }
    // The mask pairs with the first visible live channel. Without a mask, the object is drawn only
    // when its first live channel is visible, else not at all.
    if (!Record.AfterList.empty() && Record.AfterList.front()->GetIsMask() && VisibleLive)
        Plan.push_back({skMasked, VisibleLive, Record.AfterList.front(), Record.Object});
    else if (Record.GameObjs.empty())
        Plan.push_back({skObject, nullptr, nullptr, Record.Object});
    else if (Record.GameObjs.front()->GetVisible())
        Plan.push_back({skLive, Record.GameObjs.front(), nullptr, Record.Object});
}

void TDrawHelper::BuildPlan(std::vector<TStep>& Plan) const {
    // Masks never get their own step; they only take part through a skMasked step.
    const auto Channels = [&Plan](const std::vector<TGChannel*>& List) {
        for (TGChannel* Channel : List)
            if (Channel->GetVisible() && !Channel->GetIsMask())
                Plan.push_back({skChannel, Channel, nullptr, nullptr});
    };
    Channels(FLeading);
    for (const TGameObjectDrawHelper& Record : FHelpers) {
        Channels(Record.BeforeList);
        // A step that draws nothing still marks the object's place.
        const std::size_t Before = Plan.size();
        PlanObject(Record, Plan);
        if (Plan.size() == Before) Plan.push_back({skNone, nullptr, nullptr, Record.Object});
        Channels(Record.AfterList);
    }
}

void TDrawHelper::RunStep(const TStep& Step) {
    switch (Step.Kind) {
    case skNone:
        break;
    case skChannel:
        DrawChannelOf(Step.Channel);
        break;
    case skMasked: {
        auto* Live = static_cast<TLiveGameObject*>(Step.Channel);
        // This marks the live channel as drawn in this frame. Draw clears the flag on every live
        // channel before planning.
        Live->SetDrawn(true);
        if (TGAnimation* Animation = Live->GetAnimation())
            Animation->DrawMasked(Live, Step.Mask);
        else
            Live->Draw();
        break;
    }
    case skLive:
        static_cast<TLiveGameObject*>(Step.Channel)->SetDrawn(true);
        DrawChannelOf(Step.Channel);
        break;
    case skObject:
        DrawGameObjectWithHooks(this, Step.Object);
        break;
    }
}

void TDrawHelper::Draw() {
    for (TGameObjectDrawHelper& Record : FHelpers)
        for (TLiveGameObject* Live : Record.GameObjs)
            Live->SetDrawn(false);
    // The plan is made from one consistent state. Drawing may run hooks that change the lists
    // (a script removes an object, stops an animation): from then on a channel is drawn only if
    // it is still listed, and an object only if it still has a record, as that record says.
    std::vector<TStep> Plan;
    BuildPlan(Plan);
    // The snapshot is taken before the pass, so any change made by a hook during the pass shows as
    // a mismatch.
    const std::uint64_t Generation = FGeneration;
    BeginPass();
    try {
        for (const TStep& Step : Plan) {
            if (FGeneration == Generation) {
                RunStep(Step);
            } else if (!Step.Object) {
                // A channel step is run only while some list still holds its channel, so a channel
                // freed by a hook is never touched.
                if (IsListed(Step.Channel)) RunStep(Step);
            } else if (const int Index = IndexOfObject(Step.Object); Index >= 0) {
                // The object is drawn as its record says now.
                std::vector<TStep> Now;
                // Object steps, skNone ones included, are planned again from the record as it
                // stands now. An object that lost all its records is skipped.
                PlanObject(FHelpers[std::size_t(Index)], Now);
                for (const TStep& Current : Now)
                    RunStep(Current);
            }
        }
    } catch (...) {
        // The pass depth stays balanced on an exception, and deferred frees still happen when this
        // was the outermost pass.
        EndPass();
        throw;
    }
    EndPass();
}
