#include "UFlyingObject.h"

#include "UFlyingControl.h"
#include "UGAnimation.h"
#include "UGError.h"
#include "UGGraphic.h"
#include "UGResourceLibrary.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <utility>

namespace {

// The object's graphic from Library; null when it has none (or its URL names no graphic).
TGGraphic* ObjectGraphic(TGResourceLibrary& Library, const TGameObject& Object) {
    if (Object.GetGfxURL().empty()) return nullptr;
    try {
        return dynamic_cast<TGGraphic*>(Library.GetResourceEx(Object.GetGfxURL(), false));
    } catch (const std::exception&) {
        // A URL the library cannot even look up: the flight shows no picture of the object.
        return nullptr;
    }
}

// Object size over graphic size; 1 where the graphic gives no size to divide by, so that an
// object without a picture still flies at its own size instead of an infinite scale.
float ScaleOf(float ObjectSize, float GraphicSize) {
    return GraphicSize != 0 ? ObjectSize / GraphicSize : 1.0f;
}

} // namespace

TBaseFlyingObject::TBaseFlyingObject(TBaseFlyingControl* AFlyingControl, TGameObject* AGameObject,
                                     TFlyingFinishProc AOnFinish, std::string_view AConfigName)
    : TGObject(AFlyingControl), FConfigName(AConfigName), FFlyingControl(AFlyingControl),
      FGameObject(AGameObject), FFinishProc(std::move(AOnFinish)),
      FSerial(AFlyingControl ? AFlyingControl->FNextSerial++ : 0) {
    if (FGameObject)
        Subscribe(FGameObject, &TGObject::NotifyDestroy, this, &TBaseFlyingObject::OnGameObjectDestroyed);
}

TBaseFlyingObject::~TBaseFlyingObject() = default;

void TBaseFlyingObject::OnGameObjectDestroyed(TGObject* Sender) {
    if (Sender == FGameObject) FGameObject = nullptr;
}

void TBaseFlyingObject::Start() {
    InitAnimation(false, {});
}

void TBaseFlyingObject::Start(TGFlatVector AStartPos) {
    InitAnimation(true, AStartPos);
}

std::string TBaseFlyingObject::GetFlyingConfigName() const {
    if (!FConfigName.empty()) return FConfigName;
    if (!FGameObject) return {};
    if (!FGameObject->GetFlyingConfigName().empty()) return FGameObject->GetFlyingConfigName();
    return GetLocationBehavior(FGameObject)->FlyingConfigName(FGameObject);
}

void TBaseFlyingObject::InitAnimation(bool AUseStartPos, TGFlatVector AStartPos) {
    if (!FGameObject) throw Error("No game object to fly");
    TGameObject& Obj = *FGameObject;
    const std::uint32_t Clr = Obj.GetColor();
    TGFlatVector Pt = AUseStartPos ? AStartPos : TGFlatVector{Obj.GetLeft(), Obj.GetTop()};

    // The rectangle turns about its top-left corner: its centre lies half the size away along
    // the turned axes.
    const double A = double(Obj.GetAngle()) * std::numbers::pi / 180;
    const double HalfW = double(Obj.GetWidth()) * 0.5;
    const double HalfH = double(Obj.GetHeight()) * 0.5;
    Pt.X = float(double(Pt.X) + std::cos(A) * HalfW - std::sin(A) * HalfH);
    Pt.Y = float(double(Pt.Y) + std::cos(A) * HalfH + std::sin(A) * HalfW);

    const std::string Name = GetFlyingConfigName();
    const TFlyingConfig* Config = FFlyingControl->GetConfigs()->GetConfigByName(Name);
    TGResourceLibrary* Library = FFlyingControl->GetHost().GetResourceLibrary();
    if (!Library) throw Error(Format("Resource \"%s\" not found", Config->GetAniURL().c_str()));
    TGGraphic* Gfx = ObjectGraphic(*Library, Obj);
    const TGFlatVector Scale{Gfx ? ScaleOf(Obj.GetWidth(), Gfx->GetWidth()) : 1.0f,
                             Gfx ? ScaleOf(Obj.GetHeight(), Gfx->GetHeight()) : 1.0f};

    TGAnimation* Animation = Config->StartAnimation(
        *Library, this, Gfx,
        FlyingConfigKeys(fcsStartPos) | FlyingConfigKeys(fcsScale) | FlyingConfigKeys(fcsAngle), Pt, Scale,
        Clr, Obj.GetAngle());
    if (FFlyAnimation) TGObject::Free(FFlyAnimation);
    FFlyAnimation = Animation;
    FElapsedTime = 0;
    FFlyAnimation->Update(0);
}

void TBaseFlyingObject::Draw() {
    if (FFlyAnimation) FFlyAnimation->Draw();
}

void TBaseFlyingObject::Update(float Interval) {
    if (!FFlyAnimation) return;
    FFlyAnimation->Update(Interval);
    // Truncated toward zero, but not below what the interval stands for: a frame of 11 ms arrives
    // as 0.011f, which is 10.99999994 ms, and plain truncation would make every flight last about
    // a tenth longer than its animation at 90 frames per second.
    constexpr double CTolerance = 1e-3; // ms, far above the error of a single, far below 1 ms
    const double Ms = double(Interval) * 1000 * double(FFlyAnimation->GetSpeed());
    const double Elapsed = double(FElapsedTime) + std::trunc(Ms + (Ms < 0 ? -CTolerance : CTolerance));
    // A document's absurd speed must not overflow the clock.
    FElapsedTime = std::int32_t(std::clamp(Elapsed, double(std::numeric_limits<std::int32_t>::min()),
                                           double(std::numeric_limits<std::int32_t>::max())));
}

bool TBaseFlyingObject::GetLanded() const {
    return !FFlyAnimation || FElapsedTime >= FFlyAnimation->GetTotalTime();
}

bool TToolFlyingObject::GetIsLanding() const {
    const TGAnimation* Animation = GetFlyAnimation();
    return Animation && Animation->GetTotalTime() - CLandingTime < GetElapsedTime();
}
