#pragma once
// Progress bars: an animation whose clock shows the position between Min and Max, the first
// frame at Min and the last at Max, scaled over the widget's rectangle.

#include "UGWidget.h"

#include <cstdint>

class TGAnimation;

class TGProgressBar : public TGWidget {
    TG_CLONABLE_CLASS(TGProgressBar, TGWidget)
    TG_CLASS_DESC()
    explicit TGProgressBar(TGObject* AOwner = nullptr);

    TGAnimation* GetAnimation() const { return FAnimation; }
    // Stores the reference and shows the animation in the picture.
    void SetAnimation(TGAnimation* Animation);
    TGSymbol* GetPicture() const { return FPicture; }
    float GetPosition() const { return FPosition; }
    void SetPosition(float Value) { FPosition = Value; }
    float GetMin() const { return FMin; }
    void SetMin(float Value) { FMin = Value; }
    float GetMax() const { return FMax; }
    void SetMax(float Value) { FMax = Value; }

    // The animation time that shows Position: the fraction of the way from Min to Max (0 when
    // the range is empty) of TotalTime, rounded and kept within 0..TotalTime.
    static std::int32_t ProgressTime(float Position, float Min, float Max, std::int32_t TotalTime);

    void Draw() override;
    void AssignTo(TGObject* Dest) const override;

protected:
    void GetDefaultExtent(float& AWidth, float& AHeight) override;
    void LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    void SaveClassItems(TGXMLNode& XML) const override;

private:
    TGAnimation* FAnimation = nullptr;
    TGSymbol* FPicture;
    float FPosition = 0;
    float FMin = 0;
    float FMax = 0;
};
