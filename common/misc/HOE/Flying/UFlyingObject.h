#pragma once
// A flight: one picked-up object flying as an animation from where it lay to where it goes (the
// item book, the tool bag, the hint raven, ...). The flight plays a private clone of the animation
// its flight configuration names, fitted to the object so that it starts exactly where and as the
// object was drawn, and counts its own time to know when it has landed. The flying control
// (UFlyingControl.h) owns every flight and hands the object on when it lands.
//
// Main thread only.

#include "UGMath.h"
#include "UGObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TBaseFlyingControl;
class TGAnimation;
class TGameObject;

// What happens to the object when its flight lands, instead of the default landing into the
// inventory.
using TFlyingFinishProc = std::function<void(TGameObject* Object)>;

class TBaseFlyingObject : public TGObject {
    TG_CLASS(TBaseFlyingObject, TGObject)
    // A flight of AGameObject owned by AFlyingControl, not started yet (Start). AConfigName empty:
    // the object names its configuration (GetFlyingConfigName).
    TBaseFlyingObject(TBaseFlyingControl* AFlyingControl, TGameObject* AGameObject,
                      TFlyingFinishProc AOnFinish, std::string_view AConfigName);
    ~TBaseFlyingObject() override;

    // Builds the flight's animation from where the object lies now (InitAnimation), or from
    // AStartPos (the top-left corner of the object's rectangle is put there: a cursor object
    // flies from the mouse). Raises when the configuration or its animation cannot be found; the
    // flight has no animation then and must not be used.
    void Start();
    void Start(TGFlatVector AStartPos);

    // The configuration the flight plays: the one it was given, else the object's own
    // FlyingConfigName, else the one the object's location behaviour gives for it.
    virtual std::string GetFlyingConfigName() const;
    // Fits the configuration's animation to the object: it starts centred on the object's centre
    // (the rectangle turned by the object's angle about its top-left corner, which lies at
    // AStartPos when AUseStartPos), scaled from the object's graphic to the object's size (1 when
    // the object has no graphic or the graphic has no extent) and turned by the object's angle.
    virtual void InitAnimation(bool AUseStartPos, TGFlatVector AStartPos);
    // Draws the animation in place.
    virtual void Draw();
    // Advances the animation by Interval seconds and the flight's own time by Interval × 1000 ×
    // the animation's speed, truncated toward zero (in ms; the error of the single-precision
    // interval is not truncated away, so 0.011 s counts 11 ms).
    virtual void Update(float Interval);

    // The flight's time has reached the animation's total time.
    bool GetLanded() const;
    // The flying object; null once the object has been freed (the flight is then dropped without
    // landing).
    TGameObject* GetGameObject() const { return FGameObject; }
    TBaseFlyingControl* GetFlyingControl() const { return FFlyingControl; }
    // The playing clone, owned by the flight; null before Start.
    TGAnimation* GetFlyAnimation() const { return FFlyAnimation; }
    std::int32_t GetElapsedTime() const { return FElapsedTime; }
    const TFlyingFinishProc& GetFinishProc() const { return FFinishProc; }
    const std::string& GetConfigName() const { return FConfigName; }
    // Told apart from a later flight that happens to reuse a freed one's address.
    std::uint64_t GetSerial() const { return FSerial; }

private:
    void OnGameObjectDestroyed(TGObject* Sender);

    std::string FConfigName;
    TBaseFlyingControl* FFlyingControl;
    TGameObject* FGameObject;
    TGAnimation* FFlyAnimation = nullptr;
    std::int32_t FElapsedTime = 0;
    TFlyingFinishProc FFinishProc;
    std::uint64_t FSerial;
};

class TFlyingObject : public TBaseFlyingObject {
    TG_CLASS(TFlyingObject, TBaseFlyingObject)
    using TBaseFlyingObject::TBaseFlyingObject;
};

// The flight of a tool: the tool bag opens for it while it lands.
class TToolFlyingObject : public TFlyingObject {
    TG_CLASS(TToolFlyingObject, TFlyingObject)
    using TFlyingObject::TFlyingObject;

    // Whether the flight is in its last 500 ms: total time − 500 < elapsed time.
    bool GetIsLanding() const;
    static constexpr std::int32_t CLandingTime = 500;
};
