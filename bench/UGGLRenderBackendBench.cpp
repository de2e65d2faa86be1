// A frame of 1000 textured sprites through the OpenGL backend offscreen (llvmpipe where there is
// no GPU): the cost of the backend's per-draw work (state checks, program lookup, uniforms)
// plus the rasteriser. Frames per second are reported as items per second.

#include "UGHeadlessWindowHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TGBenchVertex {
    float X, Y, Z;
    std::uint32_t Color;
    float U, V;
};

void BM_ThousandSpritesPerFrame(benchmark::State& State) {
    constexpr int Sprites = 1000, Size = 32;
    TGHeadlessWindowHost Host;
    std::unique_ptr<IGRenderBackend> Backend = Host.CreateRenderBackend();
    TGPresentParameters Parameters;
    Backend->Reset(Parameters);
    Backend->SetTransform(ttProjection,
                          MatOrtho(0, 0, float(Parameters.Width), float(Parameters.Height), 0, 1));
    Backend->SetViewport({0, 0, Parameters.Width, Parameters.Height, 0, 1});
    Backend->SetRenderState(rsLighting, 0);
    Backend->SetRenderState(rsCullMode, 1);
    Backend->SetRenderState(rsZEnable, 0);
    Backend->SetRenderState(rsAlphaBlendEnable, 1);
    Backend->SetRenderState(rsSrcBlend, bfSrcAlpha);
    Backend->SetRenderState(rsDestBlend, bfInvSrcAlpha);
    Backend->SetTextureStageState(0, tssMinFilter, tftLinear);
    Backend->SetTextureStageState(0, tssMagFilter, tftLinear);

    std::unique_ptr<IGBackendTexture> Texture;
    Backend->CreateTexture(Size, Size, pfA8R8G8B8, false, Texture);
    std::vector<std::uint32_t> Pixels(Size * Size, 0x80FFC040);
    Texture->Update({0, 0, Size, Size}, Pixels.data(), Size * 4);
    Backend->SetTexture(0, Texture.get());

    // One buffer per sprite position, as the sprite batch draws: six vertices, one draw each.
    std::unique_ptr<IGBackendBuffer> Buffer;
    Backend->CreateVertexBuffer(sizeof(TGBenchVertex) * 6 * Sprites, 0x142, Buffer);
    auto* Vertices = static_cast<TGBenchVertex*>(Buffer->Lock());
    for (int I = 0; I < Sprites; ++I) {
        const float X = float(I * 37 % (Parameters.Width - Size)) - 0.5f;
        const float Y = float(I * 53 % (Parameters.Height - Size)) - 0.5f;
        const float W = Size;
        const TGBenchVertex Quad[6] = {
            {X, Y + W, 0, 0xFFFFFFFF, 0, 1},     {X + W, Y + W, 0, 0xFFFFFFFF, 1, 1},
            {X, Y, 0, 0xFFFFFFFF, 0, 0},         {X, Y, 0, 0xFFFFFFFF, 0, 0},
            {X + W, Y + W, 0, 0xFFFFFFFF, 1, 1}, {X + W, Y, 0, 0xFFFFFFFF, 1, 0}};
        std::memcpy(Vertices + I * 6, Quad, sizeof(Quad));
    }
    Buffer->Unlock();
    Backend->SetStreamSource(Buffer.get(), sizeof(TGBenchVertex));
    Backend->SetVertexShader(0x142);

    std::uint32_t Pixel = 0;
    std::vector<std::uint32_t> Frame(std::size_t(Parameters.Width) * Parameters.Height);
    for (auto _ : State) {
        Backend->BeginScene();
        Backend->Clear(0xFF808080, 1);
        for (int I = 0; I < Sprites; ++I)
            Backend->DrawPrimitive(ptTriangleList, I * 6, 2);
        Backend->EndScene();
        Backend->Present();
        // Offscreen nothing waits for the frame: reading it back makes the work count.
        Backend->ReadBackBuffer(Frame.data(), Parameters.Width * 4);
        Pixel ^= Frame[0];
    }
    benchmark::DoNotOptimize(Pixel);
    State.SetItemsProcessed(State.iterations());
    Buffer.reset();
    Texture.reset();
}
BENCHMARK(BM_ThousandSpritesPerFrame)->Unit(benchmark::kMillisecond);

} // namespace
