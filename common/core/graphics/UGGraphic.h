#pragma once
// Drawable resources: anything with an origin and an extent that draws itself into the current
// device state, advances in time, answers hit tests and knows when it has finished. Drawables
// draw "in place": they use the device's current world matrix, tint (material diffuse),
// blending and filter, and change them only inside a saved device state.

#include "UGClassDesc.h"
#include "UGGraphicsDevice.h"
#include "UGMath.h"
#include "UGResource.h"

#include <vector>

// The placement that puts the point (CenterX, CenterY) of a graphic at (X, Y), scaled by
// (ScalingX, ScalingY) and turned by RotationZ degrees (clockwise on screen) about that point.
// Rotations within 0.001 degrees of zero take the rotation-free form.
TGMatrix PivotPlacement(float X, float Y, float CenterX, float CenterY, float RotationZ, float ScalingX,
                        float ScalingY);

class TGGraphic : public TGResource {
    TG_CLONABLE_CLASS(TGGraphic, TGResource)
    TG_CLASS_DESC()
    explicit TGGraphic(TGObject* AOwner = nullptr) : TGResource(AOwner) {}

    const TGVector& GetOrigin() const { return FOrigin; }
    void SetOrigin(const TGVector& Value) { FOrigin = Value; }
    const TGVector& GetExtent() const { return FExtent; }
    virtual void SetExtent(const TGVector& Value) { FExtent = Value; }
    float GetWidth() const { return FExtent.X; }
    float GetHeight() const { return FExtent.Y; }
    float GetDepth() const { return FExtent.Z; }
    void SetWidth(float Value) { SetExtent({Value, FExtent.Y, FExtent.Z}); }
    void SetHeight(float Value) { SetExtent({FExtent.X, Value, FExtent.Z}); }

    // Draws into the current device state; the base draws nothing.
    virtual void Draw() {}
    // Draws placed by PlacementMatrix (the pivot, a fraction of the extent, lands at (X, Y);
    // rotation in degrees, clockwise on screen), tinted by Color, with Blending and Filter unless
    // they are the parent values.
    void Draw(float X, float Y, float PivotX, float PivotY, float RotationZ, float ScalingX, float ScalingY,
              TGColor Color = clWhite, TGBlending Blending = bParent, TGTextureFilter Filter = tfParent);
    // Advances by Interval seconds; the base does nothing.
    virtual void Update(float Interval) { (void)Interval; }
    // Whether V lies strictly inside the rectangle from Origin to Origin + Extent.
    virtual bool Hit(const TGVector& V);
    // A screen point, tested at the middle of the graphic's depth.
    bool Hit(TGPoint Point);
    virtual bool IsFinished() { return false; }

    // The placement of a graphic with this origin and extent: see Draw.
    TGMatrix PlacementMatrix(float X, float Y, float PivotX, float PivotY, float RotationZ, float ScalingX,
                             float ScalingY) const;

    void AssignTo(TGObject* Dest) const override;

protected:
    TGVector FOrigin;
    TGVector FExtent;
};

// A list of graphics drawn and advanced together; finished ones are dropped after each update.
// The list does not own its items unless it is also their owner.
class TGGraphicCollection : public TGGraphic {
    TG_CLONABLE_CLASS(TGGraphicCollection, TGGraphic)
    TG_CLASS_DESC()
    explicit TGGraphicCollection(TGObject* AOwner = nullptr);
    ~TGGraphicCollection() override;

    void Add(TGGraphic* Graphic);
    // Takes Graphic out and frees it when this collection owns it.
    void Remove(TGGraphic* Graphic);
    // Takes Graphic out without freeing it.
    void Extract(TGGraphic* Graphic);
    // Removes every item, last first.
    void Clear();
    int GetCount() const { return int(FItems.size()); }
    TGGraphic* GetItem(int Index) const { return FItems.at(std::size_t(Index)); }
    bool GetRemoveFinished() const { return FRemoveFinished; }
    void SetRemoveFinished(bool Value) { FRemoveFinished = Value; }

    void Draw() override;
    // Updates every item in order, then drops the finished ones in one pass from the end.
    void Update(float Interval) override;
    // Clears Dest and fills it with clones of the items.
    void AssignTo(TGObject* Dest) const override;

protected:
    // A finished item leaves the list; the base frees it when owned. Particle systems hand
    // pooled particles back instead.
    virtual void DropFinished(TGGraphic* Item);
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    void OnDestroyItem(TGObject* Sender);

    bool FRemoveFinished = true;
    std::vector<TGGraphic*> FItems;
};
