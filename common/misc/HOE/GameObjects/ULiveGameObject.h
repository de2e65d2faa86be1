#pragma once
// Live game objects: the animation channel through which a location's animations move, size,
// turn, fade, hide and re-skin one of its game objects. The channel does not draw a picture of
// its own: while its animation plays it writes its values into the object, and drawing it draws
// the object (between the location's before-object and after-object hooks).
//
// The channel finds its object by identifier through the first TGameObjectSource on its owner
// chain (the location that owns the animation), else in GameObjectCollector, and keeps it until
// the identifier changes or the object is freed. Main thread only.

#include "UGChannel.h"
#include "UGEnvelope.h"

#include <cstdint>
#include <string>
#include <string_view>

class TBaseGameObject;

// What a location offers the channels of its animations: its own objects by identifier.
class TGameObjectSource {
public:
    virtual ~TGameObjectSource() = default;
    // The object of this scene named ID (letter case ignored), marked changed; null when the
    // scene has none of that name.
    virtual TBaseGameObject* FindGameObject(std::string_view ID) = 0;
};

// What a location does around the drawing of each of its objects, whether the object draws
// itself or a live channel draws it. AfterObjectDraw runs also when drawing fails.
class TGameObjectDrawHooks {
public:
    virtual ~TGameObjectDrawHooks() = default;
    virtual void BeforeObjectDraw(TBaseGameObject* Obj) = 0;
    virtual void AfterObjectDraw(TBaseGameObject* Obj) = 0;
};

// The first owner of Object (Object itself included) that implements T, or null.
template <typename T> T* FindOnOwnerChain(TGObject* Object) {
    for (TGObject* Item = Object; Item; Item = Item->GetOwner())
        if (auto* Found = dynamic_cast<T*>(Item)) return Found;
    return nullptr;
}

// Draws Obj between the hooks of the first TGameObjectDrawHooks on Context's owner chain (none:
// no hooks). The after hook runs also when drawing raises.
void DrawGameObjectWithHooks(TGObject* Context, TBaseGameObject* Obj);

class TLiveGameObject : public TGChannel {
    TG_CLONABLE_CLASS(TLiveGameObject, TGChannel)
    explicit TLiveGameObject(TGObject* AOwner = nullptr);
    ~TLiveGameObject() override;

    // Makes "TLiveGameObject" a channel class that ".ani" documents may name; safe to repeat.
    // Also done when the program starts.
    static void Register();

    const std::string& GetGameObjectId() const { return FGameObjectId; }
    // A different identifier (letter case counts) forgets the object found so far.
    void SetGameObjectId(std::string_view Value);
    // The driven object, looked up on first use (and again after it was not found); null when
    // no source knows the identifier.
    TBaseGameObject* GetGameObject();
    // The object found so far, without looking it up.
    TBaseGameObject* GetCachedGameObject() const { return FGameObject; }
    // Forgets the object found so far, so that the next use looks it up again.
    void ForgetGameObject();

    // Whether any of X, Y, Angle, GfxURL, Width, Height, PivotX, PivotY, Alpha or Color holds a
    // key; only then does the channel touch its object. Visible and AllowMouse alone do not count.
    bool GetActive() const;

    // The values at Time. Before the first key, and without keys, each gives its default, which
    // the location takes from the object when the animation starts (TakeDefaultsFromObject).
    float GetX(std::int32_t Time) const { return FX->GetRealValue(Time); }
    float GetY(std::int32_t Time) const { return FY->GetRealValue(Time); }
    float GetPivotX(std::int32_t Time) const { return FPivotX->GetRealValue(Time); }
    float GetPivotY(std::int32_t Time) const { return FPivotY->GetRealValue(Time); }
    float GetAngle(std::int32_t Time) const { return FAngle->GetRealValue(Time); }
    float GetWidth(std::int32_t Time) const { return FWidth->GetRealValue(Time); }
    float GetHeight(std::int32_t Time) const { return FHeight->GetRealValue(Time); }
    bool GetVisibleAt(std::int32_t Time) const { return FVisibleSeq->GetBoolValue(Time); }
    bool GetAllowMouse(std::int32_t Time) const { return FAllowMouse->GetBoolValue(Time); }
    std::string GetGfxURL(std::int32_t Time) const { return FGfxURL->GetStringValue(Time); }
    float GetAlpha(std::int32_t Time) const { return FAlpha->GetRealValue(Time); }
    // The Color sequence's colour at Time, alpha 0 (before its first key: the default's red, green
    // and blue).
    TGColor GetColor(std::int32_t Time) const;
    // What the object's colour becomes at Time: Color plus a colour of alpha Alpha x 255 (Alpha
    // limited to 0..1, rounded) and no red, green or blue, each channel limited to 255.
    TGColor GetObjectColor(std::int32_t Time) const;

    TGBoolSeq* GetSmoothMoveSeq() const { return FSmoothMove; }
    TGRealEnv* GetXSeq() const { return FX; }
    TGRealEnv* GetYSeq() const { return FY; }
    TGRealEnv* GetPivotXSeq() const { return FPivotX; }
    TGRealEnv* GetPivotYSeq() const { return FPivotY; }
    TGBoolSeq* GetSmoothRotationSeq() const { return FSmoothRotation; }
    TGRealEnv* GetAngleSeq() const { return FAngle; }
    TGBoolSeq* GetSmoothSizingSeq() const { return FSmoothSizing; }
    TGRealEnv* GetWidthSeq() const { return FWidth; }
    TGRealEnv* GetHeightSeq() const { return FHeight; }
    TGBoolSeq* GetVisibleSeq() const { return FVisibleSeq; }
    TGBoolSeq* GetAllowMouseSeq() const { return FAllowMouse; }
    TGStringSeq* GetGfxURLSeq() const { return FGfxURL; }
    TGRealEnv* GetAlphaSeq() const { return FAlpha; }
    TGColorEnv* GetColorSeq() const { return FColor; }

    // Drawn by the location's draw helper in the current frame.
    bool GetDrawn() const { return FDrawn; }
    void SetDrawn(bool Value) { FDrawn = Value; }

    // The defaults become the object's current state, so that a sequence without keys leaves the
    // object as it is: PivotX and PivotY 0.5, X and Y the object's centre (its top-left corner plus
    // half its size turned by its angle), Width, Height, Angle, GfxURL and Visible its own, Alpha
    // its colour's alpha / 255 and Color its whole colour. AllowMouse keeps its default. Nothing
    // without an object.
    void TakeDefaultsFromObject();

    // From the object's own pixels into the location's at Time: the pivot (PivotX x W0,
    // PivotY x H0) lands at (X, Y), scaled by (Width / W0, Height / H0) and turned by Angle
    // degrees about it, where W0 and H0 are Width and Height at time 0. An axis whose size at time
    // 0 is zero is not scaled but measured at Time, so that an object growing from nothing has a
    // size and never an infinite scale.
    TGMatrix GetTransformMatrix(std::int32_t Time) const override;
    // (W0, H0) (an axis of size 0 at time 0: its size at Time).
    TGVector GetExtent(std::int32_t Time) const override;
    // While Active: the object's rectangle becomes the transformed extent (Left and Top the image
    // of its top-left corner; Width, Height and Angle the current values), its Visible,
    // AllowMouse and colour (GetObjectColor) the current ones; a different GfxURL (letter case
    // counts) is given to the object, which is then updated by 0.
    void Update() override;
    // The object between the location's hooks (nothing while only design overlays are drawn).
    void Draw() override;
    // The object's local rectangle transformed at Time and rounded to whole pixels, tested
    // against the rounded point; a locked channel never hits.
    bool HitTest(std::int32_t Time, float X, float Y) const override;
    // The object's own hit test (V in location pixels).
    bool Hit(const TGVector& V) override;
    // Adds DX and DY to the X and Y keys at Time.
    void Move(std::int32_t Time, float DX, float DY) override;

    // The channel's element plus "GameObjectId" and the defaults: "XDefValue", "YDefValue",
    // "WidthDefValue", "HeightDefValue", "AngleDefValue" (0 when absent), "PivotXDefValue",
    // "PivotYDefValue" (0.5), "GFXDefValue" (empty), "AlphaDefValue" (1), "ColorDefValue"
    // (unsigned, $FFFFFF), "AllowMouseDefValue", "VisibleDefValue" (true; written only when
    // false). "GameObjectId" is required. A default that is not a finite number keeps its value
    // for an absent attribute.
    void LoadFromXML(TGResourceLibrary* Library, const TGXMLNode& Node) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    // Also copies the identifier and every sequence's default; the clone finds its object anew.
    void AssignTo(TGObject* Dest) const override;

private:
    void OnGameObjectDestroyed(TGObject* Sender);
    void SetCachedGameObject(TBaseGameObject* Obj);
    // Size at time 0 of one axis, or at Time when it is zero there.
    static float BaseSize(const TGRealEnv* Size, std::int32_t Time);

    std::string FGameObjectId;
    TBaseGameObject* FGameObject = nullptr;
    bool FDrawn = false;

    TGBoolSeq* FSmoothMove;
    TGRealEnv* FX;
    TGRealEnv* FY;
    TGRealEnv* FPivotX;
    TGRealEnv* FPivotY;
    TGBoolSeq* FSmoothRotation;
    TGRealEnv* FAngle;
    TGBoolSeq* FSmoothSizing;
    TGRealEnv* FWidth;
    TGRealEnv* FHeight;
    TGBoolSeq* FVisibleSeq;
    TGBoolSeq* FAllowMouse;
    TGStringSeq* FGfxURL;
    TGRealEnv* FAlpha;
    TGColorEnv* FColor;
};
