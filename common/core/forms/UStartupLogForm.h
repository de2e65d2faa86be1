#pragma once
// The start-up progress window: a borderless picture with a progress bar, centred on the screen.
// It stays hidden until a quarter of a second after the first progress report, so that a fast
// start shows no window at all, and it refuses to be closed.

#include "UGClock.h"

#include <cstdint>
#include <memory>

class IGProgressWindow;
class IGWindowHost;

class TStartupLogForm {
public:
    // The form's face and the bar picture's place on it.
    static constexpr int FormWidth = 358;
    static constexpr int FormHeight = 208;
    static constexpr int BarLeft = 57;
    static constexpr int BarTop = 168;
    static constexpr int BarWidth = 250;
    static constexpr int BarHeight = 30;
    // How long a start-up may take before the window shows.
    static constexpr std::int64_t ShowDelayMs = 250;

    // Host null: no window at all (the reports are still followed). Clock null: the process's.
    explicit TStartupLogForm(IGWindowHost* Host, IGClock* Clock = nullptr);
    ~TStartupLogForm();
    TStartupLogForm(const TStartupLogForm&) = delete;
    TStartupLogForm& operator=(const TStartupLogForm&) = delete;

    // The first call only notes the time; a later one shows the window once at least
    // ShowDelayMs have passed since.
    void TryToShow();
    bool GetVisible() const;
    // 0 to 100: the bar becomes Value x ImageStep pixels wide, truncated.
    void SetPosition(std::int32_t Value);
    std::int32_t GetPosition() const { return FPosition; }
    float GetImageStep() const { return FImageStep; }
    // The bar's width in pixels as last set.
    int GetBarPixels() const { return FBarPixels; }

private:
    std::unique_ptr<IGProgressWindow> FWindow;
    IGClock* FClock;
    std::uint32_t FTickCount = 0;
    bool FTickTaken = false;
    float FImageStep;
    std::int32_t FPosition = 0;
    int FBarPixels = 0;
};
