// A screen of 500 sprites through the whole drawing path (graphics device, sprite batch, atlas
// pages, OpenGL backend offscreen on llvmpipe where there is no GPU). Frames per second are
// reported as items per second; the counters give the draw calls and triangles of a frame.
// Run: build/bench/gw_bench --benchmark_filter=Sprites

#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGSprite.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Sprites of eight pictures that share atlas pages, drawn in picture order (batched: few draw
// calls) or interleaved (a texture change, and so a flush, at every sprite).
void DrawSprites(benchmark::State& State, bool Interleaved) {
    constexpr int Sprites = 500, Pictures = 8;
    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device(new TGGraphicsDevice());
    Device->Initialize(800, 600, &Host, false, false, false);
    TGObject Owner;
    std::vector<TGSprite*> Images;
    for (int I = 0; I < Pictures; ++I) {
        TGBitmap Bitmap;
        Bitmap.SetSize(24 + I * 5, 30 + I * 3);
        for (int P = 0; P < Bitmap.GetWidth() * Bitmap.GetHeight(); ++P)
            Bitmap.SetPixel(P % Bitmap.GetWidth(), P / Bitmap.GetWidth(),
                            TGColor(0xC0000000u | (P * 2654435761u >> 8)));
        auto* Sprite = new TGSprite(&Owner);
        Sprite->LoadFromBitmap(Bitmap);
        Images.push_back(Sprite);
    }
    for (auto _ : State) {
        Device->BeginScene();
        Device->Erase();
        TGSprite::BeginBatch();
        for (int I = 0; I < Sprites; ++I) {
            TGSprite* Sprite = Images[Interleaved ? I % Pictures : I * Pictures / Sprites];
            Sprite->Draw(MatTranslation(float(I * 37 % 760), float(I * 53 % 560), 0), bDefault, clWhite);
        }
        TGSprite::EndBatch();
        Device->EndScene();
        Device->Present();
        // Reading a pixel waits for the frame to be drawn, so the time is the whole frame's.
        static std::uint32_t Pixel[800 * 600];
        Device->GetBackend().ReadBackBuffer(Pixel, 800 * 4);
        State.counters["draw_calls"] = Device->GetDrawCalls();
        State.counters["triangles"] = Device->GetPolyCount();
    }
    State.SetItemsProcessed(State.iterations());
}

void BM_FiveHundredSpritesBatched(benchmark::State& State) {
    DrawSprites(State, false);
}
void BM_FiveHundredSpritesInterleaved(benchmark::State& State) {
    DrawSprites(State, true);
}
BENCHMARK(BM_FiveHundredSpritesBatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveHundredSpritesInterleaved)->Unit(benchmark::kMillisecond);

} // namespace
