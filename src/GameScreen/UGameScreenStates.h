#pragma once
// The game screen's states: a small queue of steps that decide what the screen does with time and
// input. Normal play (TCommonGameScreenState) is always at the bottom; a location switch puts a
// wait for flying objects, a fade-out, the switch itself and a fade-in in front of it; a hint puts
// a wait for the raven. Main thread only.

#include "UGWindowHost.h"
#include "UState.h"

#include <string>

class TGameScreen;
class TGameObject;

class TBaseGameScreenState : public TState {
    TG_CLASS(TBaseGameScreenState, TState)
    explicit TBaseGameScreenState(TStateQueue* AQueue) : TState(AQueue) {}

    virtual void Draw() {}
    virtual void MouseDown(TGMouseButton Button) { (void)Button; }
    virtual void MouseUp(TGMouseButton Button) { (void)Button; }
    virtual void KeyDown(int Key) { (void)Key; }

protected:
    // The screen that owns the state's queue.
    TGameScreen& Screen() const;
};

class TGameScreenState : public TBaseGameScreenState {
    TG_CLASS(TGameScreenState, TBaseGameScreenState)
    using TBaseGameScreenState::TBaseGameScreenState;

    // A press on book slot or tool slot Slot (0..7).
    virtual void BookItemMouseDown(int Slot) { (void)Slot; }
    virtual void ToolMouseDown(int Slot) { (void)Slot; }
};

// Keys and presses go to the head of the active location's main flow channel, and the location
// is updated with the screen's time.
class TBaseCommonGameScreenState : public TGameScreenState {
    TG_CLASS(TBaseCommonGameScreenState, TGameScreenState)
    using TGameScreenState::TGameScreenState;

    void Update(int Elapsed) override;
    void MouseDown(TGMouseButton Button) override;
    void MouseUp(TGMouseButton Button) override;
    void KeyDown(int Key) override;
};

// Normal play: presses on the interface, the hint button, the location's objects and the
// background; hint selection in the item book.
class TCommonGameScreenState : public TBaseCommonGameScreenState {
    TG_CLASS(TCommonGameScreenState, TBaseCommonGameScreenState)
    using TBaseCommonGameScreenState::TBaseCommonGameScreenState;

    void Update(int Elapsed) override;
    void MouseDown(TGMouseButton Button) override;
    void BookItemMouseDown(int Slot) override;
    void ToolMouseDown(int Slot) override;

    // The hint button (or the lamp, or the raven) was pressed.
    void ProcessHintClick();
    bool GetHintSelecting() const { return FHintSelecting; }
    // Milliseconds since the last press on an object to find.
    int GetFastClickTimer() const { return FFastClickTimer; }

    static constexpr const char* CHintSelectGoal = "$#GOAL#Click an item in the list for the raven to find.$";
    static constexpr int CHintSelectGoalLevel = 20;

private:
    void EnterHintSelection();
    void LeaveHintSelection();
    // Whether a press on Object does something in the location.
    bool AcceptsClicks(TGameObject* Object) const;

    int FFastClickTimer = 0;
    bool FHintSelecting = false;
};

// Finished when the raven has come back. The location plays on meanwhile (its objects are drawn
// only in frames they were updated in), but its objects take no presses.
class TRavenHintGameScreenState : public TBaseCommonGameScreenState {
    TG_CLASS(TRavenHintGameScreenState, TBaseCommonGameScreenState)
    using TBaseCommonGameScreenState::TBaseCommonGameScreenState;
    void Update(int Elapsed) override;
};

// Keeps the location still (updated with no time) until the screen's fade is over.
class TFadeGameScreenState : public TGameScreenState {
    TG_CLASS(TFadeGameScreenState, TGameScreenState)
    using TGameScreenState::TGameScreenState;
    void Update(int Elapsed) override;
};

class TFadeInGameScreenState : public TFadeGameScreenState {
    TG_CLASS(TFadeInGameScreenState, TFadeGameScreenState)
    using TFadeGameScreenState::TFadeGameScreenState;
    void Initialize() override;
};

class TFadeOutGameScreenState : public TFadeGameScreenState {
    TG_CLASS(TFadeOutGameScreenState, TFadeGameScreenState)
    using TFadeGameScreenState::TFadeGameScreenState;
    void Initialize() override;
};

// Loads the location (from the saved game or the resources), makes it the profile's current
// location and the screen's active one.
class TSwitchToLocationGameScreenState : public TGameScreenState {
    TG_CLASS(TSwitchToLocationGameScreenState, TGameScreenState)
    TSwitchToLocationGameScreenState(TStateQueue* AQueue, std::string ALocationURL)
        : TGameScreenState(AQueue), FLocationURL(std::move(ALocationURL)) {}
    void Initialize() override;
    const std::string& GetLocationURL() const { return FLocationURL; }

private:
    std::string FLocationURL;
};

// Finished when nothing flies any more.
class TWaitFlyingObjectsGameScreenState : public TGameScreenState {
    TG_CLASS(TWaitFlyingObjectsGameScreenState, TGameScreenState)
    using TGameScreenState::TGameScreenState;
    void Update(int Elapsed) override;
};

class TBaseGameScreenStateQueue : public TStateQueue {
    TG_CLASS(TBaseGameScreenStateQueue, TStateQueue)
    using TStateQueue::TStateQueue;
};

class TGameScreenStateQueue : public TBaseGameScreenStateQueue {
    TG_CLASS(TGameScreenStateQueue, TBaseGameScreenStateQueue)
    using TBaseGameScreenStateQueue::TBaseGameScreenStateQueue;
    // The head as a game screen state; null on an empty queue.
    TGameScreenState* GetTop() const;
};
