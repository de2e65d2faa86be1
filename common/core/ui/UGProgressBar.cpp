/*
 * Draws a progress bar by turning Position's place between Min and Max into an elapsed time on the
 * animation and stretching the frame at that time over the widget's rectangle. SetAnimation keeps
 * the resource in FAnimation and gives the same animation to the FPicture symbol. Each Draw winds
 * that symbol's animation instance to the time ProgressTime computes before drawing it. Min, Max
 * and Position are stored as XML attributes and are copied by AssignTo.
 */
#include "UGProgressBar.h"

#include "UGAnimation.h"
#include "UGNumbers.h"
#include "UGSymbol.h"

#include <algorithm>
#include <cmath>

TGProgressBar::TGProgressBar(TGObject* AOwner) : TGWidget(AOwner) {
    FPicture = new TGSymbol(this);
}

// A bar with an animation defaults to the animation's own size, so it starts at the art's native
// scale.
void TGProgressBar::GetDefaultExtent(float& AWidth, float& AHeight) {
    if (FAnimation) {
        AWidth = FAnimation->GetWidth();
        AHeight = FAnimation->GetHeight();
    } else {
        TGWidget::GetDefaultExtent(AWidth, AHeight);
    }
}

void TGProgressBar::SetAnimation(TGAnimation* Animation) {
    SetResource(FAnimation, Animation);
    FPicture->SetGraphic(Animation);
}

std::int32_t TGProgressBar::ProgressTime(float Position, float Min, float Max, std::int32_t TotalTime) {
    // Ranges of 0.001 or less count as empty and show time 0. Example: Position 25, Min 0, Max 100
    // gives Fraction 0.25; with TotalTime 2000 that is 500.
    const double Fraction = Max - Min <= 0.001f ? 0.0 : (double(Position) - Min) / (double(Max) - Min);
    // A position far outside the range (or not a number) must not overflow the clock.
    const double Time =
        std::clamp(std::isnan(Fraction) ? 0.0 : double(TotalTime) * Fraction, 0.0, double(TotalTime));
    // Time is already clamped, so this min only keeps a rounded result from going past TotalTime.
    // Example: Position 150 of 0..100 gives 3000, which is clamped to 2000.
    return std::int32_t(std::min<std::int64_t>(Round(Time), TotalTime));
}

void TGProgressBar::Draw() {
    if (!FAnimation) return;
    // The time is set only when the symbol's instance really is an animation. Otherwise the
    // instance draws as it is.
    if (auto* Instance = dynamic_cast<TGAnimation*>(FPicture->GetInstance()))
        Instance->SetElapsedTime(ProgressTime(FPosition, FMin, FMax, Instance->GetTotalTime()));
    // An animation of no extent cannot be scaled over the bar: it draws nothing.
    const float W = FAnimation->GetWidth(), H = FAnimation->GetHeight();
    if (!(W > 0) || !(H > 0)) return;
    // The scale stretches the animation to the bar: a 100x10 animation on a 200x20 bar gets
    // factors 2 and 2.
    FPicture->TGGraphic::Draw(0, 0, 0, 0, 0, GetWidth() / W, GetHeight() / H);
}

void TGProgressBar::LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    // A resource that is not an animation casts to null, which clears the animation.
    SetAnimation(dynamic_cast<TGAnimation*>(XMLResource(Resources, XML, "AnimationURL")));
    FMin = XML.GetFloatAttrDef("Min", 0);
    // When the attribute is missing, Max falls back to 100 here, although a new bar starts with
    // FMax 0.
    FMax = XML.GetFloatAttrDef("Max", 100);
    FPosition = XML.GetFloatAttrDef("Position", 0);
}

void TGProgressBar::SaveClassItems(TGXMLNode& XML) const {
    XML.SetStrAttr("AnimationURL", SafeGetURL(FAnimation));
    XML.SetFloatAttr("Min", FMin);
    XML.SetFloatAttr("Max", FMax);
    XML.SetFloatAttr("Position", FPosition);
}

void TGProgressBar::AssignTo(TGObject* Dest) const {
    TGWidget::AssignTo(Dest);
    auto* Target = static_cast<TGProgressBar*>(Dest);
    // The widget part has already been copied. Copying into itself stops here, so SetAnimation is
    // not called on its own reference.
    if (Target == this) return;
    Target->SetAnimation(FAnimation);
    Target->FPosition = FPosition;
    Target->FMin = FMin;
    Target->FMax = FMax;
}

TG_DEFINE_CLASS_DESC(TGProgressBar,
                     B.Property("Animation", &TGProgressBar::GetAnimation, &TGProgressBar::SetAnimation)
                         .Property("Picture", &TGProgressBar::GetPicture)
                         .Property("Position", &TGProgressBar::GetPosition, &TGProgressBar::SetPosition)
                         .Property("Min", &TGProgressBar::GetMin, &TGProgressBar::SetMin)
                         .Property("Max", &TGProgressBar::GetMax, &TGProgressBar::SetMax))
