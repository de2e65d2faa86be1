// The frame cost of the demo's splash window (background, texts in three fonts, buttons, a check
// box, a progress bar) drawn offscreen on llvmpipe: the budget of a 90 Hz frame is 11 ms.
// Run: build/bench/gw_bench --benchmark_filter=DemoWindow (needs the demo data in build/).

#include "UGAnimation.h"
#include "UGFileSystem.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGWindow.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

void BM_DemoWindowFrame(benchmark::State& State) {
    const std::filesystem::path Data = std::filesystem::path(GW_BENCH_DEMO_DATA) / "Resources";
    if (!std::filesystem::is_directory(Data)) {
        State.SkipWithError("no demo data: build the demo-data target first");
        return;
    }
    TGSprite::Register();
    TGFont::Register();
    TGAnimation::Register();
    TGAudio::Register();
    TGWindow::Register();
    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device(new TGGraphicsDevice());
    Device->Initialize(800, 600, &Host, false, false, false);
    TGResourceLibrary Library;
    Library.Load(new TGNativeFileSystem(nullptr, Data.string()), rdtCommon);
    auto* Window = Library.Get<TGWindow>("SplashScreen.win");
    Window->UpdateTree(0);
    static std::vector<std::uint32_t> Pixels(800 * 600);
    for (auto _ : State) {
        Window->UpdateTree(1.0f / 90);
        Device->BeginScene();
        Device->Erase();
        Window->DrawTree();
        Device->EndScene();
        // Reading the frame back waits until it is drawn, so the time is the whole frame's.
        Device->GetBackend().ReadBackBuffer(Pixels.data(), 800 * 4);
        State.counters["draw_calls"] = Device->GetDrawCalls();
    }
}
BENCHMARK(BM_DemoWindowFrame)->Unit(benchmark::kMillisecond);

} // namespace
