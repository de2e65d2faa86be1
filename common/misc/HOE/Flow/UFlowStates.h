#pragma once
// The framework's flow states: a pause, a script, a game object's animation, a location animation
// and the idle state of the main channel, through which the player's clicks reach the game
// objects and their behaviours.

#include "UFlowState.h"

#include <string>

class TGameObject;

class TBasePauseState : public TFlowState {
    TG_CLASS(TBasePauseState, TFlowState)
    explicit TBasePauseState(TBaseFlowChannel* AChannel, int AInterval = 0);

    // The milliseconds left; the state finishes once less than one is left.
    int GetInterval() const { return FInterval; }
    void Initialize() override;
    void Update(int Elapsed) override;
    // "Interval": the milliseconds left.
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

private:
    int FInterval;
};

class TPauseState : public TBasePauseState {
    TG_CLASS(TPauseState, TBasePauseState)
    using TBasePauseState::TBasePauseState;
};

// Runs its script once, in Initialize, and finishes there. The script runs under the name
// "<location>.<class>", so that its errors say where they are; a script that fails is reported
// and the channel goes on.
class TBaseScriptState : public TFlowState {
    TG_CLASS(TBaseScriptState, TFlowState)
    explicit TBaseScriptState(TBaseFlowChannel* AChannel, const std::string& AScript = {});

    const std::string& GetScript() const { return FScript; }
    void Initialize() override;
    // "Script".
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

private:
    std::string FScript;
};

class TScriptState : public TBaseScriptState {
    TG_CLASS(TScriptState, TBaseScriptState)
    using TBaseScriptState::TBaseScriptState;
};

// Shows a game object and waits until its animation ends (at once for an object without one).
// An object freed meanwhile ends the step.
class TBaseGameObjectState : public TFlowState {
    TG_CLASS(TBaseGameObjectState, TFlowState)
    explicit TBaseGameObjectState(TBaseFlowChannel* AChannel, TGameObject* AGameObject = nullptr,
                                  bool AMakeVisible = false, bool AResetAnimation = false);
    ~TBaseGameObjectState() override;

    TGameObject* GetGameObject() const { return FGameObject; }
    void Initialize() override;
    void Update(int Elapsed) override;
    // "OID": the object's identifier, which must name a game object of GameObjectCollector;
    // "MakeVisible" and "ResetAnimation" only while the state has not started.
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

private:
    void SetGameObject(TGameObject* Value);
    void OnGameObjectDestroyed(TGObject* Sender);

    TGameObject* FGameObject = nullptr;
    bool FMakeVisible;
    bool FResetAnimation;
};

class TGameObjectState : public TBaseGameObjectState {
    TG_CLASS(TGameObjectState, TBaseGameObjectState)
    using TBaseGameObjectState::TBaseGameObjectState;
};

// Plays one of the owning location's animations and waits until it has ended and been removed.
class TBaseLocAnimationState : public TFlowState {
    TG_CLASS(TBaseLocAnimationState, TFlowState)
    explicit TBaseLocAnimationState(TBaseFlowChannel* AChannel, const std::string& AAniName = {});
    ~TBaseLocAnimationState() override;

    const std::string& GetAniName() const { return FAniName; }
    bool GetAnimationStopped() const { return FAnimationStopped; }
    void Initialize() override;
    void Update(int Elapsed) override;
    // "AniName", "Finished" (the animation has ended). A running state finds its animation again
    // at its first update (and ends when it is gone then): a location loads its flow before it
    // builds the animations it was playing, which happens when it is activated.
    void LoadFromXML(const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;

private:
    void Watch(TGObject* Animation);
    void OnAnimationDestroyed(TGObject* Sender);

    std::string FAniName;
    TGObject* FAnimation = nullptr;
    bool FAnimationStopped = false;
    bool FFindAgain = false; // restored running: the animation is looked up at the next update
};

class TLocAnimationState : public TBaseLocAnimationState {
    TG_CLASS(TLocAnimationState, TBaseLocAnimationState)
    using TBaseLocAnimationState::TBaseLocAnimationState;
};

// The idle state of the main channel: it hands the player's clicks to the objects' handlers and
// behaviours, and ends as soon as anything is queued behind it.
class TBaseCommonGameState : public TFlowState {
    TG_CLASS(TBaseCommonGameState, TFlowState)
    using TFlowState::TFlowState;

    void Update(int Elapsed) override;
    void GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) override;
    void GameObjectMouseUp(TGameObject* Object, TGMouseButton Button) override;
    void GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) override;
    void WindowMouseDown(TGMouseButton Button) override;
    void WindowKeyDown(int Key) override;
};

// Adds the player's cheat keys: X empties the cursor (the held item is not returned), F6 presses
// the lamp's object, F7 presses every inventory item, F8 adds a hint (up to 99).
class TCommonGameState : public TBaseCommonGameState {
    TG_CLASS(TCommonGameState, TBaseCommonGameState)
    using TBaseCommonGameState::TBaseCommonGameState;
    void WindowKeyDown(int Key) override;
};

// The game object of that identifier in GameObjectCollector, for a state being loaded; the
// generic error "GameObject %s is not contained in GameObjectCollector" when there is none.
TGameObject* FlowGameObjectByID(const std::string& ID);

// What the idle state does with the player's input, for the states that take input as it does.
// Location: the owner of the state's flow control (see FlowLocationOf).
namespace FlowInput {
// 1. The object's OnMouseDown handler; 2. for the left button, the location's interaction script
// with Target set to the object (a result of false ends the click); 3. with an item held, the
// item's inventory behaviour acts on the object; 4. when the object (still there) takes the mouse,
// its location behaviour's MouseDown. An object freed by a step ends the click there.
void ObjectPressed(TBaseFlowState& State, TGameObject* Object, TGMouseButton Button);
// The object's OnMouseUp handler.
void ObjectReleased(TGameObject* Object, TGMouseButton Button);
// The item's inventory behaviour's MouseDown.
void InventoryItemPressed(TGameObject* Item, TGMouseButton Button);
// The right button empties the cursor and returns the held item to the inventory.
void WindowPressed(TGMouseButton Button);
// The location's keys.
void KeyPressed(TBaseFlowState& State, int Key);
} // namespace FlowInput
