/*
 * Places movie channels and draws their design overlays. The constructor builds the placement and
 * tint envelopes: X and Y curve by SmoothMove, Angle by SmoothRotation, and both scales by
 * SmoothScaling. GetTransformMatrix combines the envelopes with the extent a subclass gives, and
 * TransformedPivot, HitTest and Draw all build on it. Draw here renders only the overlays; the
 * picture and text channels draw their content and then call it.
 */
#include "UGMovie.h"

#include "UGGraphic.h"
#include "UGGraphicsDevice.h"
#include "UGNumbers.h"

#include <algorithm>
#include <cmath>

namespace {

// A line with a 15-pixel head at +-15 degrees at its end.
void DrawArrow(TGFlatVector From, TGFlatVector To, TGColor Color) {
    // The two head strokes point back from To, along the reversed direction plus and minus 15
    // degrees. For an arrow along +X, the strokes lie at 165 and 195 degrees, each 15 pixels long.
    GD->DrawLine(From.X, From.Y, To.X, To.Y, Color);
    const float Angle = std::atan2(To.Y - From.Y, To.X - From.X);
    const float Spread = float(15 * M_PI / 180);
    for (const float Side : {Angle + float(M_PI) - Spread, Angle + float(M_PI) + Spread})
        GD->DrawLine(To.X, To.Y, To.X + 15 * std::cos(Side), To.Y + 15 * std::sin(Side), Color);
}
} // namespace

TGMovie::TGMovie(TGObject* AOwner) : TGChannel(AOwner) {
    SetVar(FSmoothMove, new TGBoolSeq("SmoothMove", false, this));
    // X and Y share SmoothMove, so both curve or neither. Each Smooth sequence is created before
    // the envelopes that refer to it.
    SetVar(FX, new TGRealEnv("X", 0, FSmoothMove, false, this));
    SetVar(FY, new TGRealEnv("Y", 0, FSmoothMove, false, this));
    SetVar(FSmoothRotation, new TGBoolSeq("SmoothRotation", false, this));
    SetVar(FAngle, new TGRealEnv("Angle", 0, FSmoothRotation, false, this));
    SetVar(FSmoothScaling, new TGBoolSeq("SmoothScaling", false, this));
    SetVar(FScaleX, new TGRealEnv("ScaleX", 1, FSmoothScaling, false, this));
    SetVar(FScaleY, new TGRealEnv("ScaleY", 1, FSmoothScaling, false, this));
    SetVar(FTextureFilter, new TGTextureFilterSeq("TextureFilter", tfParent, this));
    // Pivot and Alpha have no curve sequence and CurvedByDefault is false, so they interpolate
    // linearly.
    SetVar(FPivotX, new TGRealEnv("PivotX", 0, nullptr, false, this));
    SetVar(FPivotY, new TGRealEnv("PivotY", 0, nullptr, false, this));
    // Alpha defaults to 1 and Color to white, so the default tint is opaque white.
    SetVar(FAlpha, new TGRealEnv("Alpha", 1, nullptr, false, this));
    SetVar(FColor, new TGColorEnv("Color", this));
    SetVar(FBlending, new TGBlendingSeq("Blending", bParent, this));
}

TGColor TGMovie::GetTint(std::int32_t Time) const {
    // Authors overshoot alpha envelopes; the byte must not wrap around.
    const float Value = FAlpha->GetRealValue(Time);
    const float Alpha = Value >= 0 ? std::min(Value, 1.0f) : 0.0f; // NaN too
    // The alpha byte is truncated: 0.5 gives 127 and 1 gives 255.
    return TGColor(std::uint32_t(std::trunc(Alpha * 255)) << 24) + FColor->GetColorValue(Time);
}

TGMatrix TGMovie::GetTransformMatrix(std::int32_t Time) const {
    const TGVector E = GetExtent(Time);
    // The pivot offset is in pixels. For example, an extent of 200 by 100 with pivot 0.5, 0.5
    // gives (100, 50).
    return PivotPlacement(GetX(Time), GetY(Time), E.X * GetPivotX(Time), E.Y * GetPivotY(Time),
                          GetAngle(Time), GetScaleX(Time), GetScaleY(Time));
}

TGVector TGMovie::TransformedPivot(std::int32_t Time) const {
    const TGVector E = GetExtent(Time);
    return VecTransform({E.X * GetPivotX(Time), E.Y * GetPivotY(Time), 0}, GetTransformMatrix(Time));
}

bool TGMovie::HitTest(std::int32_t Time, float X, float Y) const {
    if (GetLocked()) return false;
    // The point, and below each corner, is rounded to whole pixels before the test.
    const float PX = float(Round(X)), PY = float(Round(Y));
    // The pivot circle counts only with an overlay flag set and outside mask step 1, when Draw
    // shows no overlays. Its radius is 10 times the larger absolute scale, so scales 2 and -3 give
    // 30 pixels.
    if ((HasFlag(mfDrawFrame) || HasFlag(mfDrawAxises)) && MaskRenderingStep != 1) {
        const TGVector Pivot = TransformedPivot(Time);
        const float Reach = 10 * std::max(std::abs(GetScaleX(Time)), std::abs(GetScaleY(Time)));
        if (std::hypot(PX - Pivot.X, PY - Pivot.Y) <= Reach) return true;
    }
    const TGVector E = GetExtent(Time);
    const TGMatrix M = GetTransformMatrix(Time);
    // The extent's corners, in order around the box, are mapped into the animation's pixels to
    // form the polygon; a zero extent collapses it to one point.
    const TGVector Corners[4] = {{0, 0, 0}, {E.X, 0, 0}, {E.X, E.Y, 0}, {0, E.Y, 0}};
    TGFlatVector Polygon[4];
    for (int I = 0; I < 4; ++I) {
        const TGVector P = VecTransform(Corners[I], M);
        Polygon[I] = {float(Round(P.X)), float(Round(P.Y))};
    }
    return PointInPolygon(Polygon, PX, PY);
}

void TGMovie::Draw() {
    if (MaskRenderingStep == 1 || GetLocked() || !(HasFlag(mfDrawFrame) || HasFlag(mfDrawAxises))) return;
    const std::int32_t T = FElapsedTime;
    // The guard covers the device's matrix state for this scope; the world matrix is also put back
    // by hand after the frame.
    TGStateGuard Guard(GD, StateBit(bMatrix));
    const TGMatrix World = GD->GetMatrixByType(mWorld);
    const TGVector E = GetExtent(T);
    // The frame is skipped when width plus height, in absolute values, is under 2, e.g. 1 by 0.5.
    if (HasFlag(mfDrawFrame) && std::abs(E.X) + std::abs(E.Y) >= 2) {
        GD->SetMatrixByType(mWorld, GetTransformMatrix(T) * World);
        GD->DrawFrame(0, 0, E.X, E.Y, TGColor(0xA000FF00));
        GD->SetMatrixByType(mWorld, World);
    }
    if (HasFlag(mfDrawAxises)) {
        const TGMatrix M = GetTransformMatrix(T);
        const TGVector Pivot = TransformedPivot(T);
        // The axes are transformed without translation. Along scales each to 50 pixels from the
        // pivot, and a zero-length axis (scale 0) collapses to the pivot.
        const TGVector AxisX = VecTransformNormal({1, 0, 0}, M), AxisY = VecTransformNormal({0, 1, 0}, M);
        const auto Along = [&](TGVector Axis) {
            const float Length = std::hypot(Axis.X, Axis.Y);
            return Length > 0 ? TGFlatVector{Pivot.X + Axis.X / Length * 50, Pivot.Y + Axis.Y / Length * 50}
                              : TGFlatVector{Pivot.X, Pivot.Y};
        };
        DrawArrow({Pivot.X, Pivot.Y}, Along(AxisX), TGColor(0xFFFFFF00));
        DrawArrow({Pivot.X, Pivot.Y}, Along(AxisY), TGColor(0xFFFF0000));
    }
}

void TGMovie::Move(std::int32_t Time, float DX, float DY) {
    // Each value is read at Time before it is written, so the move is relative to the interpolated
    // value and leaves a term at Time.
    FX->SetRealValue(Time, GetX(Time) + DX);
    FY->SetRealValue(Time, GetY(Time) + DY);
}
