#pragma once
// Movie channels: channels placed in the animation like a graphic, by position, rotation,
// scaling and pivot, tinted by alpha and colour, with their own blending and texture filter.
// Pictures and texts are movies; so are the masks that shape them.

#include "UGChannel.h"
#include "UGEnvelope.h"

class TGMovie : public TGChannel {
    TG_CLONABLE_CLASS(TGMovie, TGChannel)
    explicit TGMovie(TGObject* AOwner = nullptr);

    // The placement at Time; the pivot is a fraction of the extent.
    float GetX(std::int32_t Time) const { return FX->GetRealValue(Time); }
    float GetY(std::int32_t Time) const { return FY->GetRealValue(Time); }
    float GetAngle(std::int32_t Time) const { return FAngle->GetRealValue(Time); }
    float GetScaleX(std::int32_t Time) const { return FScaleX->GetRealValue(Time); }
    float GetScaleY(std::int32_t Time) const { return FScaleY->GetRealValue(Time); }
    float GetPivotX(std::int32_t Time) const { return FPivotX->GetRealValue(Time); }
    float GetPivotY(std::int32_t Time) const { return FPivotY->GetRealValue(Time); }
    // Alpha from 0 to 1 as the top byte plus the colour of the Color sequence; values of Alpha
    // outside 0..1 are limited to it.
    TGColor GetTint(std::int32_t Time) const;
    TGBlending GetBlending(std::int32_t Time) const { return FBlending->GetBlendingValue(Time); }
    TGTextureFilter GetTextureFilter(std::int32_t Time) const {
        return FTextureFilter->GetTextureFilterValue(Time);
    }

    TGRealEnv* GetXSeq() const { return FX; }
    TGRealEnv* GetYSeq() const { return FY; }
    TGRealEnv* GetAngleSeq() const { return FAngle; }
    TGRealEnv* GetScaleXSeq() const { return FScaleX; }
    TGRealEnv* GetScaleYSeq() const { return FScaleY; }
    TGRealEnv* GetPivotXSeq() const { return FPivotX; }
    TGRealEnv* GetPivotYSeq() const { return FPivotY; }
    TGRealEnv* GetAlphaSeq() const { return FAlpha; }
    TGColorEnv* GetColorSeq() const { return FColor; }
    TGBlendingSeq* GetBlendingSeq() const { return FBlending; }
    TGTextureFilterSeq* GetTextureFilterSeq() const { return FTextureFilter; }

    // The pivot (extent times PivotX, PivotY, not truncated) lands at (X, Y), scaled by ScaleX,
    // ScaleY and turned by Angle degrees clockwise about it.
    TGMatrix GetTransformMatrix(std::int32_t Time) const override;
    // False while locked; else whether the rounded point lies in the transformed extent, or,
    // with a design overlay shown, within 10 pixels (times the larger scale) of the pivot.
    bool HitTest(std::int32_t Time, float X, float Y) const override;
    // The design overlays: the frame and the axes, as the flags ask.
    void Draw() override;
    // Sets the X and Y terms at Time to the values at Time plus DX and DY.
    void Move(std::int32_t Time, float DX, float DY) override;

protected:
    // The pivot in the animation's pixels at Time.
    TGVector TransformedPivot(std::int32_t Time) const;

private:
    TGBoolSeq* FSmoothMove;
    TGRealEnv* FX;
    TGRealEnv* FY;
    TGBoolSeq* FSmoothRotation;
    TGRealEnv* FAngle;
    TGBoolSeq* FSmoothScaling;
    TGRealEnv* FScaleX;
    TGRealEnv* FScaleY;
    TGTextureFilterSeq* FTextureFilter;
    TGRealEnv* FPivotX;
    TGRealEnv* FPivotY;
    TGRealEnv* FAlpha;
    TGColorEnv* FColor;
    TGBlendingSeq* FBlending;
};
