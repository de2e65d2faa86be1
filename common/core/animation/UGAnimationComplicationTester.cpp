#include "UGAnimationComplicationTester.h"

#include "UGAnimation.h"
#include "UGApp.h"
#include "UGClock.h"
#include "UGError.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"
#include "UGStream.h"
#include "UGTexture.h"
#include "UGUtils.h"

#include <algorithm>
#include <cmath>

TGAnimationComplicationTester* AnimationComplicationTester = nullptr;

namespace {

double ProcessClockMs() {
    IGClock& Clock = GetClock();
    std::int64_t Counter = 0;
    const std::int64_t Frequency = Clock.GetCounterFrequency();
    if (Frequency > 0 && Clock.QueryCounter(Counter)) return double(Counter) * 1000 / double(Frequency);
    return double(Clock.GetMilliseconds());
}

// Sprites queued so far go to the target they were meant for, and a measured frame includes
// drawing its own.
void FlushSprites() {
    if (TGSpriteBatch* Batch = TGSprite::GetBatch()) Batch->Flush();
}

// Opens a scene for drawing when none is open (animations update between frames) and closes
// only what it opened.
class TSceneScope {
public:
    explicit TSceneScope(TGGraphicsDevice* Device)
        : FDevice(Device), FOpened(!Device->GetSceneOpen() && Device->BeginScene()),
          FReady(Device->GetSceneOpen()) {}
    ~TSceneScope() {
        if (FOpened) FDevice->EndScene();
    }
    TSceneScope(const TSceneScope&) = delete;
    TSceneScope& operator=(const TSceneScope&) = delete;
    // False when the device is lost and nothing can be drawn now.
    bool Ready() const { return FReady; }

private:
    TGGraphicsDevice* FDevice;
    bool FOpened;
    bool FReady;
};

} // namespace

TGAnimationComplicationTester::TGAnimationComplicationTester() : FClock(ProcessClockMs) {}

void TGAnimationComplicationTester::TestIfEnabled(const TGAnimation* Animation) {
    if (AnimationComplicationTester && IsEnabled()) AnimationComplicationTester->Test(Animation);
}

bool TGAnimationComplicationTester::IsEnabled() {
    return App && App->GetParameters().TestAnimationsComplication;
}

std::int32_t TGAnimationComplicationTester::StepFor(std::int32_t TotalTime) {
    return std::max<std::int32_t>(100, TotalTime / 10);
}

bool TGAnimationComplicationTester::WasTested(const std::string& URL) const {
    return std::any_of(FTested.begin(), FTested.end(),
                       [&URL](const std::string& Tested) { return SameURL(Tested, URL); });
}

void TGAnimationComplicationTester::Clear() {
    FTested.clear();
    FResults.clear();
}

void TGAnimationComplicationTester::SetClock(TClock Clock) {
    FClock = Clock ? std::move(Clock) : TClock(ProcessClockMs);
}

std::string TGAnimationComplicationTester::GetReport() const {
    std::string Text;
    for (const TResult& Result : FResults)
        Text.append(Format("%d: %s", Result.Milliseconds, Result.URL.c_str())).append("\r\n");
    return Text;
}

void TGAnimationComplicationTester::Test(const TGAnimation* Animation) {
    if (!Animation || Animation->GetURL().empty() || WasTested(Animation->GetURL())) return;
    // Animations nested in the one being measured are tested when the game updates them,
    // not inside another's frame time.
    if (FBusy || !GD || !GD->HasBackend()) return;
    const std::string URL = Animation->GetURL();
    FTested.push_back(URL);
    ODS("Testing " + URL);
    FBusy = true;
    std::optional<std::int32_t> Measured;
    try {
        Measured = Measure(Animation);
    } catch (...) {
        FBusy = false;
        throw;
    }
    FBusy = false;
    if (!Measured) {
        // The device is lost: another update tries again.
        FTested.pop_back();
        return;
    }
    const std::int32_t Milliseconds = *Measured;
    const auto At = std::find_if(FResults.begin(), FResults.end(),
                                 [Milliseconds](const TResult& R) { return R.Milliseconds < Milliseconds; });
    FResults.insert(At, TResult{Milliseconds, URL});
    // A development aid must not stop the game: a list that cannot be written is reported,
    // and the next result tries again.
    try {
        WriteFileAtomic(CFileName, GetReport());
    } catch (const Exception& E) {
        ODS(E.Message());
    }
}

std::optional<std::int32_t> TGAnimationComplicationTester::Measure(const TGAnimation* Animation) {
    TGPtr<TGAnimation> Clone(static_cast<TGAnimation*>(Animation->Clone(nullptr)));
    TGAnimationInternalLoop Loop = Clone->GetInternalLoop();
    Loop.Active = false;
    Clone->SetInternalLoop(Loop);
    // A looped animation would wrap at its end: one run of the total time stands for it.
    Clone->SetLooped(false);
    const std::int32_t Total = std::max<std::int32_t>(0, Clone->GetTotalTime());
    const std::int32_t Step = StepFor(Total);

    // Declared before the guard, so that the device has let go of it before it is freed.
    TGPtr<TGSimpleTexture> Target(new TGSimpleTexture());
    Target->SetWidth(CWidth);
    Target->SetHeight(CHeight);
    Target->SetRenderTarget(true);

    double Slowest = 0;
    FlushSprites();
    {
        TGStateGuard Guard(GD, CAllDeviceStates);
        TSceneScope Scene(GD);
        if (!Scene.Ready()) return std::nullopt;
        GD->SetRenderTarget(Target.get());
        GD->SetViewport(TGViewport(TGRect{0, 0, CWidth, CHeight}));
        GD->SetMatrixByType(mProjection, MatOrtho(0, 0, float(CWidth), float(CHeight), 0, 1));
        GD->SetMatrixByType(mView, MatIdentity());
        GD->SetMatrixByType(mWorld, MatIdentity());
        GD->SetMatrixType(mWorld);
        GD->SetBlending(bDefault);
        for (std::int64_t Time = 0;; Time += Step) {
            const std::int32_t At = std::int32_t(std::min<std::int64_t>(Time, Total));
            GD->Erase(TGColor(0));
            const double Start = FClock();
            Clone->SetElapsedTime(At);
            Clone->Draw();
            FlushSprites();
            Slowest = std::max(Slowest, FClock() - Start);
            if (At >= Total) break;
        }
    }
    return std::isfinite(Slowest) ? std::int32_t(std::min(Slowest, 2e9)) : std::int32_t(0);
}
