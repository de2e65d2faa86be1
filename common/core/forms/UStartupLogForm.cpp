#include "UStartupLogForm.h"

#include "UGWindowHost.h"

TStartupLogForm::TStartupLogForm(IGWindowHost* Host, IGClock* Clock)
    : FClock(Clock), FImageStep(float(BarWidth) * 0.01f) {
    // One pixel narrower than the face, as the form was always drawn.
    if (Host) FWindow = Host->CreateProgressWindow(FormWidth - 1, FormHeight);
}

TStartupLogForm::~TStartupLogForm() = default;

void TStartupLogForm::TryToShow() {
    IGClock& Clock = FClock ? *FClock : GetClock();
    // A 32-bit millisecond count, as the original tick count; the difference below wraps
    // correctly even across the counter's overflow.
    const auto Now = std::uint32_t(Clock.GetMilliseconds());
    if (!FTickTaken) {
        FTickTaken = true;
        FTickCount = Now;
        return;
    }
    if (GetVisible() || std::uint32_t(Now - FTickCount) < ShowDelayMs) return;
    if (FWindow) FWindow->Show();
}

bool TStartupLogForm::GetVisible() const {
    return FWindow && FWindow->GetVisible();
}

void TStartupLogForm::SetPosition(std::int32_t Value) {
    FPosition = Value;
    FBarPixels = int(float(Value) * FImageStep); // truncated toward zero
    if (FWindow) FWindow->SetBarWidth(FBarPixels);
}
