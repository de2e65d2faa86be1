#pragma once
// The animation complexity tester, a development aid: with the application's
// TestAnimationsComplication parameter on, every animation resource is played through once off
// screen the first time one of its instances updates, and the slowest frame of each is listed in
// "anitest.txt" in the current folder, slowest first, so that authors see which animations cost
// the most.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TGAnimation;

class TGAnimationComplicationTester {
public:
    // Milliseconds on a monotonic clock; fractions count.
    using TClock = std::function<double()>;

    struct TResult {
        std::int32_t Milliseconds = 0; // the slowest frame, in whole milliseconds
        std::string URL;
    };

    static constexpr int CWidth = 800;
    static constexpr int CHeight = 600;
    static constexpr const char* CFileName = "anitest.txt";

    // Starts with the process's clock (GetClock) and no results.
    TGAnimationComplicationTester();

    // Whether the running application asks for the test; false without an application.
    static bool IsEnabled();
    // The clock step between test frames: a tenth of the total time, at least 100 ms.
    static std::int32_t StepFor(std::int32_t TotalTime);

    // Tests a clone of Animation unless its URL was tested before (compared as URLs) or it has
    // none. The clone runs without its inner loop and without looping, one run of its total
    // time, drawn at 0, every StepFor ms and at the total time (one frame when that is 0) into
    // an 800 x 600 target of the graphics device; the device's state, its render target
    // included, is as before afterwards, also on failure. Each new result rewrites the list
    // file atomically. Without a graphics device, or while it is lost, nothing is tested (a
    // lost device is tried again at a later update). Failures of the animation pass through;
    // the URL then counts as tested all the same, so that a broken animation is not retried
    // at every frame. A list file that cannot be written goes to the debug log instead.
    void Test(const TGAnimation* Animation);
    // The hook of TGAnimation::Update: tests Animation with the application's tester
    // (AnimationComplicationTester) when there is one and IsEnabled.
    static void TestIfEnabled(const TGAnimation* Animation);

    // Slowest first; equal times in the order they were measured.
    const std::vector<TResult>& GetResults() const { return FResults; }
    // The list file's text: "%d: %s" lines (milliseconds, URL), each ending in CR LF.
    std::string GetReport() const;
    bool WasTested(const std::string& URL) const;
    // Forgets every result and tested URL (the file stays as it is).
    void Clear();
    // Null restores the process's clock.
    void SetClock(TClock Clock);

private:
    // The slowest frame of one run; none when the device cannot draw now.
    std::optional<std::int32_t> Measure(const TGAnimation* Animation);

    TClock FClock;
    std::vector<std::string> FTested;
    std::vector<TResult> FResults;
    bool FBusy = false;
};

// The application's tester: made and freed with the engine's other globals (TGEngineGlobals);
// null while no application runs.
extern TGAnimationComplicationTester* AnimationComplicationTester;
