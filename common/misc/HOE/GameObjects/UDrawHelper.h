#pragma once
// The drawing order of a location: its objects in their own order, each with the animation
// channels drawn just before and just after it and the live channels that draw it. Playing an
// animation slots its channels in beside the objects its live channels drive, so that a picture
// channel keyed after a live channel appears above that object and below the next one.
//
// The location keeps the records in step with its object list (AddObject, InsertObject,
// RemoveObject, MoveObject) and tells the helper which animations start and stop. Main thread
// only.

#include "UGChannel.h"
#include "UGObject.h"

#include <cstdint>
#include <vector>

class TBaseGameObject;
class TGAnimation;
class TLiveGameObject;

// One object's place in the drawing order. Each list holds at most TDrawHelper::CMaxListLength
// channels; further channels are not recorded (and not drawn).
struct TGameObjectDrawHelper {
    TBaseGameObject* Object = nullptr;
    // Drawn just before the object, in order.
    std::vector<TGChannel*> BeforeList;
    // Drawn just after the object, in order; a mask comes first (it masks the object's live
    // channel).
    std::vector<TGChannel*> AfterList;
    // The live channels that drive the object; the first one draws it.
    std::vector<TLiveGameObject*> GameObjs;
};

class TDrawHelper : public TGObject {
    TG_CLASS(TDrawHelper, TGObject)
    explicit TDrawHelper(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    ~TDrawHelper() override;

    static constexpr std::size_t CMaxListLength = 2048;

    int GetCount() const { return int(FHelpers.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    const TGameObjectDrawHelper& GetHelper(int Index) const;
    // Channels drawn before every object: those of animations started while the location has no
    // object, and those the last object removed left behind.
    const std::vector<TGChannel*>& GetLeadingList() const { return FLeading; }
    // The first record of Obj; -1 when it has none (also for null).
    int IndexOfObject(const TBaseGameObject* Obj) const;

    // A new record with empty lists, at the end or at Index (0..Count). A freed object leaves the
    // order by itself, as if removed.
    void AddObject(TBaseGameObject* Obj);
    void InsertObject(int Index, TBaseGameObject* Obj);
    // The record goes. The mask channels drawn before and after the object are freed (after the
    // pass when a pass is running); its other channels join the neighbours (those before it the
    // previous object's after-list, those after it the next object's before-list, or the one
    // neighbour there is, or the leading list when it was the only object); its live channels
    // leave every list.
    void RemoveObject(int Index);
    // Moves a record with its lists; the location rebuilds the animations' places afterwards.
    void MoveObject(int CurIndex, int NewIndex);
    // Empties every list; the records stay (before the playing animations start again).
    void ClearLists();
    // Drops every record and list.
    void Clear();

    // Slots in the channels of Animation: each live channel into the record of its object (one
    // whose object the location does not show counts as an ordinary channel), each other channel
    // after the object of the last live channel before it (that is not a mask), or before the
    // object of the animation's first live channel, or before the first object when it has none.
    void StartAnimation(TGAnimation* Animation);
    // Every channel of Animation leaves every list. An animation freed while started is stopped
    // as it goes.
    void StopAnimation(TGAnimation* Animation);

    // Per record: the visible channels before the object; the object (masked by the first channel
    // after it when that is a mask and the object has a visible live channel; else drawn by its
    // first live channel when that is visible; else itself between the location's hooks); the
    // visible channels after it. Masks are not drawn themselves. What the drawing changes (an
    // object removed, an animation stopped) takes effect in the next frame, and what it frees is
    // freed after the pass.
    void Draw();

    // A pass over the objects (an update or a draw): channels freed during it are freed when the
    // outermost pass ends. Draw runs as a pass; the location brackets its update with these.
    void BeginPass() { ++FPassDepth; }
    void EndPass();

private:
    enum TStepKind : std::uint8_t { skNone, skChannel, skMasked, skLive, skObject };
    struct TStep {
        TStepKind Kind;
        TGChannel* Channel;
        TGChannel* Mask;
        TBaseGameObject* Object;
    };

    void CheckIndex(int Index, int Limit) const;
    static void Append(std::vector<TGChannel*>& List, TGChannel* Channel);
    template <typename T> static void AppendAll(std::vector<TGChannel*>& List, const std::vector<T*>& Items);
    // Every list: the first mask of each after-list to its front, the others keeping their order.
    void SortLists();
    // Removes Channels from every list (GameObjs included when WithLive).
    void Purge(const std::vector<TGChannel*>& Channels, bool WithLive);
    // Whether Channel is still in some list (it may have been freed: compared, not read).
    bool IsListed(const TGChannel* Channel) const;
    void FreeChannel(TGChannel* Channel);
    void OnObjectDestroyed(TGObject* Sender);
    void OnPendingDestroyed(TGObject* Sender);
    void OnAnimationDestroyed(TGObject* Sender);
    void ForgetAnimations();
    // The object's own step: masked, through its first live channel, or itself.
    static void PlanObject(const TGameObjectDrawHelper& Record, std::vector<TStep>& Plan);
    void BuildPlan(std::vector<TStep>& Plan) const;
    void RunStep(const TStep& Step);

    std::vector<TGameObjectDrawHelper> FHelpers;
    std::vector<TGChannel*> FLeading;
    // The animations started and not yet stopped.
    std::vector<TGAnimation*> FAnimations;
    // Freed when the outermost pass ends.
    std::vector<TGChannel*> FPendingFree;
    int FPassDepth = 0;
    // Counts changes of the lists, so that a pass can tell whether its plan still holds.
    std::uint64_t FGeneration = 0;
};
