#pragma once
// The behaviours of objects lying in a location, registered in LocationBehaviors in this order:
// custom (empty name), "Pickable", "Pickable Hint", "Pickable Coin", "Museum", "Animation runner",
// "Object twin", "Character", "Hot spot".

#include "UGameObjectBehavior.h"

// Runs the object's "OnLocationMouseDown" (with Sender set) when it is pressed.
class TBaseCustomLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TBaseCustomLocationBehavior, TLocationGameObjectBehavior)
    using TLocationGameObjectBehavior::TLocationGameObjectBehavior;

    std::string GetAttrs() const override;
    // Sender becomes the object; then its "OnLocationMouseDown", if any, runs.
    void MouseDown(TGameObject* Object, TGMouseButton Button) override;
};

// The behaviour of an object whose behaviour name is empty.
class TCustomLocationBehavior : public TBaseCustomLocationBehavior {
    TG_CLASS(TCustomLocationBehavior, TBaseCustomLocationBehavior)
    using TBaseCustomLocationBehavior::TBaseCustomLocationBehavior;
};

// An object to find: flies to the inventory when clicked while it is listed on the current item
// page (see TBasePickableLocationBehavior), and the score manager counts the find. A click on it
// while it is not pickable is a wrong click, unless the location shows its solve button.
class TPickableLocationBehavior : public TBasePickableLocationBehavior {
    TG_CLASS(TPickableLocationBehavior, TBasePickableLocationBehavior)
    explicit TPickableLocationBehavior(TGObject* AOwner = nullptr);

    std::string GetName() const override { return "Pickable"; }
    std::string GetAttrs() const override;

protected:
    void CheckIsPickable(TPickClick& Click) override;
};

// A hint for the raven lying in the location: when the raven can take one, the object flies to it
// ("Hint01GetInto" when the raven holds hints already, else "Hint01FlyOnPlace"), the player's
// statistics count the pick-up, the raven gets the hint and "OnPick" runs (Sender is not set).
class TPickableHintLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TPickableHintLocationBehavior, TLocationGameObjectBehavior)
    using TLocationGameObjectBehavior::TLocationGameObjectBehavior;

    std::string GetName() const override { return "Pickable Hint"; }
    std::string GetAttrs() const override;
    void MouseDown(TGameObject* Object, TGMouseButton Button) override;
};

// A coin: while the location has objects left to find, it flies away ("Coin") and adds one to
// the coin count when it lands. Once the last object is found, coins are not collected.
class TPickableCoinLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TPickableCoinLocationBehavior, TLocationGameObjectBehavior)
    using TLocationGameObjectBehavior::TLocationGameObjectBehavior;

    std::string GetName() const override { return "Pickable Coin"; }
    std::string GetAttrs() const override { return {}; }
    void MouseDown(TGameObject* Object, TGMouseButton Button) override;
};

// As "Pickable", flying with the configuration "Museum".
class TMuseumLocationBehavior : public TPickableLocationBehavior {
    TG_CLASS(TMuseumLocationBehavior, TPickableLocationBehavior)
    using TPickableLocationBehavior::TPickableLocationBehavior;

    std::string GetName() const override { return "Museum"; }
    std::string FlyingConfigName(TGameObject* Object) override;
};

// Plays the location animation named by "Animation"; then "OnPlayAnimation", if any, runs with
// Sender set; then, when "ZoomToObject" names a game object, that object is shown zoomed in.
class TAnimationRunnerLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TAnimationRunnerLocationBehavior, TLocationGameObjectBehavior)
    using TLocationGameObjectBehavior::TLocationGameObjectBehavior;

    std::string GetName() const override { return "Animation runner"; }
    std::string GetAttrs() const override;
    void MouseDown(TGameObject* Object, TGMouseButton Button) override;
};

// An object with a twin: it flies to the inventory and the object named by "TwinObject" goes
// into the inventory at once; then "OnClick", if any, runs with Sender set. When the flight is
// refused nothing happens.
class TObjectTwinLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TObjectTwinLocationBehavior, TLocationGameObjectBehavior)
    using TLocationGameObjectBehavior::TLocationGameObjectBehavior;

    std::string GetName() const override { return "Object twin"; }
    std::string GetAttrs() const override;
    void MouseDown(TGameObject* Object, TGMouseButton Button) override;
};

// A character: as the custom behaviour, and it blinks while the pointer is on it (in a location
// with characters).
class TCharacterLocationBehavior : public TCustomLocationBehavior {
    TG_CLASS(TCharacterLocationBehavior, TCustomLocationBehavior)
    using TCustomLocationBehavior::TCustomLocationBehavior;

    static constexpr const char* BehaviorName = "Character";
    std::string GetName() const override { return BehaviorName; }
    // The inherited script, then the object starts blinking.
    void MouseEnter(TGameObject* Object) override;
    // The inherited script, then the object stops blinking.
    void MouseLeave(TGameObject* Object) override;
};

// A hot spot to use a tool on: a click with an empty hand plays "UI\GameScreen\Hidden.ogg" and
// highlights the tools; then as the custom behaviour.
class THotSpotLocationBehavior : public TBaseCustomLocationBehavior {
    TG_CLASS(THotSpotLocationBehavior, TBaseCustomLocationBehavior)
    using TBaseCustomLocationBehavior::TBaseCustomLocationBehavior;

    std::string GetName() const override { return "Hot spot"; }
    void MouseDown(TGameObject* Object, TGMouseButton Button) override;
};

// Adds one of each, in registry order, to Collection (which owns them).
void FillLocationBehaviors(TLocationGameObjectBehaviorCollection& Collection);
