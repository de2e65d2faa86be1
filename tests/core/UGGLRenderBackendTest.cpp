// The OpenGL render backend drawing real pixels offscreen (EGL surfaceless, Mesa's llvmpipe on
// machines without a GPU). A machine where no context can be made fails these tests: the
// program and the tools need one to draw at all.
#include "UGGLRenderBackend.h"
#include "UGHeadlessWindowHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Back-buffer size that SetUp resets to before every fixture test; the projection set in
// SetUpLikeTheDevice covers exactly this pixel rectangle.
constexpr int BufferW = 64, BufferH = 48;

// Vertex laid out in the order SpriteFVF declares: position, packed ARGB diffuse colour, one UV
// pair, 24 bytes in all.
struct TGTestVertex {
    float X, Y, Z;
    std::uint32_t Color;
    float U, V;
};
// Position, diffuse colour, and a texture-coordinate count of 1 placed in the count field by
// fvfTexCountShift.
constexpr std::uint32_t SpriteFVF = fvfXYZ | fvfDiffuse | (1u << fvfTexCountShift);

// Vertex for fvfXYZ | fvfNormal in VertexLighting: position then normal, with no colour or UV,
// also 24 bytes.
struct TGLitVertex {
    float X, Y, Z;
    float NX, NY, NZ;
};

// The six vertices of one sprite as the sprite batch emits them: corners half a pixel up and
// left of the pixel grid, UV 0..1 over the image.
std::vector<TGTestVertex> SpriteQuad(float X, float Y, float W, float H, std::uint32_t Color) {
    // Two triangles, bottom-left, bottom-right, top-left and then top-left, bottom-right,
    // top-right. For SpriteQuad(10, 6, 7, 5), x runs from 9.5 to 16.5, which covers pixels 10
    // through 16, the seven columns OneToOneSpriteReproducesItsImage expects.
    const auto V = [&](float VX, float VY, float U, float TV) {
        return TGTestVertex{X + VX - 0.5f, Y + VY - 0.5f, 0, Color, U, TV};
    };
    return {V(0, H, 0, 1), V(W, H, 1, 1), V(0, 0, 0, 0), V(0, 0, 0, 0), V(W, H, 1, 1), V(W, 0, 1, 0)};
}

int Channel(std::uint32_t Pixel, int Shift) {
    // Shifts 0, 8, 16 and 24 select blue, green, red and alpha of a packed ARGB pixel.
    return int((Pixel >> Shift) & 0xFF);
}

// Each channel of Actual within Tolerance of Expected.
::testing::AssertionResult Near(std::uint32_t Actual, std::uint32_t Expected, int Tolerance) {
    // All four channels are compared, alpha included, so a tolerance of 1 absorbs rounding such as
    // 255 * 0.5 becoming 127 or 128, but not a wrong channel.
    for (const int Shift : {0, 8, 16, 24})
        if (std::abs(Channel(Actual, Shift) - Channel(Expected, Shift)) > Tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << Actual << " is not 0x" << Expected;
    return ::testing::AssertionSuccess();
}

class UGGLRenderBackendTest : public ::testing::Test {
protected:
    // One backend serves the whole suite, so the context is made once; the host is a local that
    // goes away once the backend has been created.
    static void SetUpTestSuite() {
        TGHeadlessWindowHost Host;
        Shared = Host.CreateRenderBackend(); // raises (fails the suite) when EGL cannot be had
    }
    // Drops the shared backend once every test in the suite has run.
    static void TearDownTestSuite() { Shared.reset(); }

    void SetUp() override {
        // When SetUpTestSuite produced no backend, each test stops here instead of dereferencing
        // null.
        ASSERT_TRUE(Shared) << "no OpenGL context";
        B = Shared.get();
        TGPresentParameters Parameters;
        Parameters.Width = BufferW;
        Parameters.Height = BufferH;
        // Resetting also brings the back buffer back as the render target, as DeviceLifeOffscreen
        // checks, so a target left bound by one test does not leak into the next.
        ASSERT_EQ(B->Reset(Parameters), rrOK);
        SetUpLikeTheDevice();
    }

    // The states the graphics device sets for 2D drawing.
    void SetUpLikeTheDevice() {
        // Viewport and projection over the BufferW x BufferH rectangle with depth 0..1, so vertex
        // positions in these tests are pixel coordinates.
        B->SetViewport({0, 0, BufferW, BufferH, 0, 1});
        B->SetTransform(ttProjection, MatOrtho(0, 0, BufferW, BufferH, 0, 1));
        B->SetRenderState(rsLighting, 0);
        // Cull mode 1 draws both windings, per the table in CullModeFollowsScreenWinding.
        B->SetRenderState(rsCullMode, 1);
        B->SetRenderState(rsZEnable, 0);
        // Shade mode 2 interpolates colours across a triangle, per
        // FlatShadingTakesTheFirstVertexColour.
        B->SetRenderState(rsShadeMode, 2);
        B->SetRenderState(rsAlphaBlendEnable, 1);
        B->SetRenderState(rsSrcBlend, bfSrcAlpha);
        B->SetRenderState(rsDestBlend, bfInvSrcAlpha);
        B->SetRenderState(rsAlphaTestEnable, 1);
        B->SetRenderState(rsAlphaRef, 1);
        // Function 5 with reference 1 discards texels whose alpha is 0, the first row of the
        // AlphaTest table.
        B->SetRenderState(rsAlphaFunc, 5);
        // Texture times diffuse for colour and alpha alike, so a white vertex shows the texture
        // unchanged.
        SetStage(0, topModulate, tarTexture, tarCurrent, topModulate, tarTexture, tarCurrent);
        B->SetTextureStageState(0, tssMinFilter, tftLinear);
        B->SetTextureStageState(0, tssMagFilter, tftLinear);
    }

    // Sets all six colour and alpha combiner states of one stage in one call.
    void SetStage(int Stage, TGTextureOp ColorOp, TGTextureArg C1, TGTextureArg C2, TGTextureOp AlphaOp,
                  TGTextureArg A1, TGTextureArg A2) {
        B->SetTextureStageState(Stage, tssColorOp, ColorOp);
        B->SetTextureStageState(Stage, tssColorArg1, C1);
        B->SetTextureStageState(Stage, tssColorArg2, C2);
        B->SetTextureStageState(Stage, tssAlphaOp, AlphaOp);
        B->SetTextureStageState(Stage, tssAlphaArg1, A1);
        B->SetTextureStageState(Stage, tssAlphaArg2, A2);
    }

    // An empty Pixels vector skips the upload and leaves the texture as created, which
    // TexturesStoreEveryFormatAndRefuseBadOnes shows is transparent black. EXPECT is used instead
    // of ASSERT because gtest's ASSERT macros need a void function; on failure the caller gets a
    // null pointer.
    std::unique_ptr<IGBackendTexture> MakeTexture(int W, int H, const std::vector<std::uint32_t>& Pixels,
                                                  TGPixelFormat Format = pfA8R8G8B8, bool Target = false) {
        std::unique_ptr<IGBackendTexture> Texture;
        EXPECT_EQ(B->CreateTexture(W, H, Format, Target, Texture), rrOK);
        if (Texture && !Pixels.empty()) Texture->Update({0, 0, W, H}, Pixels.data(), W * 4);
        return Texture;
    }

    // Puts the vertices in a new buffer (kept until the test ends) and draws them.
    template <class TVertex>
    TGRenderResult Draw(const std::vector<TVertex>& Vertices, std::uint32_t FVF, TGPrimitiveType Type,
                        int PrimitiveCount) {
        // Each draw gets its own vertex buffer, sized to the vector, so draws never overwrite one
        // another's vertices.
        std::unique_ptr<IGBackendBuffer> Buffer;
        const std::size_t Size = Vertices.size() * sizeof(TVertex);
        EXPECT_EQ(B->CreateVertexBuffer(Size, FVF, Buffer), rrOK);
        std::memcpy(Buffer->Lock(), Vertices.data(), Size);
        Buffer->Unlock();
        // The stride is the vertex struct size, 24 bytes for both TGTestVertex and TGLitVertex.
        B->SetStreamSource(Buffer.get(), int(sizeof(TVertex)));
        // The FVF code also tells the backend how to read each vertex in the stream.
        B->SetVertexShader(FVF);
        const TGRenderResult Result = B->DrawPrimitive(Type, 0, PrimitiveCount);
        // The buffer stays bound as the stream source after the draw, so FBuffers keeps it alive
        // until the fixture object is destroyed at the end of the test.
        FBuffers.push_back(std::move(Buffer));
        return Result;
    }

    TGRenderResult DrawSprite(float X, float Y, float W, float H, std::uint32_t Color = 0xFFFFFFFF) {
        // Two triangles in a triangle list. The default white colour with the default modulate
        // stage leaves the texture's colours as they are.
        return Draw(SpriteQuad(X, Y, W, H, Color), SpriteFVF, ptTriangleList, 2);
    }

    std::vector<std::uint32_t> ReadBack() {
        // The pitch is BufferW * 4 bytes, one row of 32-bit pixels, so the result is a packed
        // row-major image.
        std::vector<std::uint32_t> Pixels(BufferW * BufferH);
        EXPECT_EQ(B->ReadBackBuffer(Pixels.data(), BufferW * 4), rrOK);
        return Pixels;
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& Pixels, int X, int Y, int Width = BufferW) {
        // Row-major index: At(P, 3, 3) reads element 3 * 64 + 3 = 195.
        return Pixels[std::size_t(Y) * Width + X];
    }

    // Owned for the suite; B is a non-owning alias refreshed in each SetUp.
    static std::unique_ptr<IGRenderBackend> Shared;
    IGRenderBackend* B = nullptr;
    // Keeps every vertex buffer made by Draw alive for the rest of the test.
    std::vector<std::unique_ptr<IGBackendBuffer>> FBuffers;
};

std::unique_ptr<IGRenderBackend> UGGLRenderBackendTest::Shared;

// A small image of distinct opaque colours.
std::vector<std::uint32_t> TestImage(int W, int H) {
    // Red grows by 37 per column, green by 53 per row, and blue mixes both, with alpha always FF.
    // For the 7 x 5 image, red peaks at 6 * 37 + 11 = 233 and green at 4 * 53 + 7 = 219, so
    // neither spills into the next channel, and neighbouring pixels always differ.
    std::vector<std::uint32_t> Pixels;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Pixels.push_back(0xFF000000u | std::uint32_t(X * 37 + 11) << 16 | std::uint32_t(Y * 53 + 7) << 8 |
                             std::uint32_t((X * Y * 29 + 100) & 0xFF));
    return Pixels;
}

TEST(UGRenderResultNameTest, NamesEveryResult) {
    // Each result is paired with the exact string RenderResultName must return for it.
    const std::pair<TGRenderResult, const char*> Cases[] = {
        {rrOK, "D3D_OK"},
        {rrDeviceLost, "D3DERR_DEVICELOST"},
        {rrDeviceNotReset, "D3DERR_DEVICENOTRESET"},
        {rrOutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY"},
        {rrOutOfMemory, "E_OUTOFMEMORY"},
        {rrInvalidCall, "D3DERR_INVALIDCALL"},
        {rrNotAvailable, "D3DERR_NOTAVAILABLE"},
        {rrWrongTextureFormat, "D3DERR_WRONGTEXTUREFORMAT"},
    };
    for (const auto& [Result, Name] : Cases)
        EXPECT_STREQ(RenderResultName(Result), Name);
}

TEST_F(UGGLRenderBackendTest, DeviceLifeOffscreen) {
    // An offscreen backend reports itself usable but unable to go full screen, with textures of at
    // least 2048 pixels available.
    EXPECT_EQ(B->TestCooperativeLevel(), rrOK);
    EXPECT_FALSE(B->CanFullScreen());
    EXPECT_GE(B->GetMaxTextureSize().X, 2048);
    // GetPresentCount exists only on the OpenGL class; a dynamic_cast to a reference throws
    // std::bad_cast if the backend were another kind.
    auto& GL = dynamic_cast<TGGLRenderBackend&>(*B);
    const int Before = GL.GetPresentCount();
    EXPECT_EQ(B->BeginScene(), rrOK);
    EXPECT_EQ(B->EndScene(), rrOK);
    EXPECT_EQ(B->Present(), rrOK);
    // An empty scene still counts as exactly one present.
    EXPECT_EQ(GL.GetPresentCount(), Before + 1);

    // Reset takes the new size and brings the back buffer back as the target.
    std::unique_ptr<IGBackendTexture> Target = MakeTexture(16, 16, {}, pfA8R8G8B8, true);
    ASSERT_EQ(B->SetRenderTarget(Target.get()), rrOK);
    TGPresentParameters Small;
    Small.Width = 8;
    Small.Height = 4;
    // Reset is called while a texture target is still bound.
    ASSERT_EQ(B->Reset(Small), rrOK);
    EXPECT_EQ(B->Clear(0xFF204060, 1), rrOK);
    std::vector<std::uint32_t> Pixels(8 * 4, 0);
    // A pitch of 8 * 4 bytes matches one row of the new 8-pixel-wide back buffer.
    ASSERT_EQ(B->ReadBackBuffer(Pixels.data(), 8 * 4), rrOK);
    for (const std::uint32_t Pixel : Pixels)
        EXPECT_EQ(Pixel, 0xFF204060u);
    Small.Width = 0;
    // A zero width is refused, not taken as a new size.
    EXPECT_EQ(B->Reset(Small), rrInvalidCall);
}

TEST_F(UGGLRenderBackendTest, ClearReachesTheBackBufferExactlyWithOpaqueAlpha) {
    // Colours with alpha 00 and 80 read back with alpha FF because the back buffer keeps no alpha
    // of its own, while the RGB part must match exactly.
    for (const std::uint32_t Color : {0xFF123456u, 0x00FEDCBAu, 0x80000000u}) {
        ASSERT_EQ(B->Clear(Color, 1), rrOK);
        const auto Pixels = ReadBack();
        for (const std::uint32_t Pixel : Pixels)
            ASSERT_EQ(Pixel, Color | 0xFF000000u);
    }
    // Only the viewport is cleared.
    B->SetViewport({4, 2, 8, 6, 0, 1});
    // The viewport (4, 2, 8, 6) spans x 4 through 11 and y 2 through 7; the checks cover two
    // opposite corners inside and one pixel just past the right, left and bottom edges.
    ASSERT_EQ(B->Clear(0xFFFF0000, 1), rrOK);
    const auto Pixels = ReadBack();
    EXPECT_EQ(At(Pixels, 4, 2), 0xFFFF0000u);
    EXPECT_EQ(At(Pixels, 11, 7), 0xFFFF0000u);
    EXPECT_EQ(At(Pixels, 12, 7), 0xFF000000u);
    EXPECT_EQ(At(Pixels, 3, 2), 0xFF000000u);
    EXPECT_EQ(At(Pixels, 4, 8), 0xFF000000u);
    std::vector<std::uint32_t> Short(4);
    // A pitch of 4 bytes is shorter than a 64-pixel row of 256 bytes, so the call fails instead of
    // writing past the buffer.
    EXPECT_EQ(B->ReadBackBuffer(Short.data(), 4), rrInvalidCall); // a pitch shorter than a row
}

// A sprite drawn 1:1 reproduces its image, pixel for pixel, whatever the filter, into the back
// buffer and into a render target, straight from a texture of its size or from an area of a
// larger page through the texture matrix.
TEST_F(UGGLRenderBackendTest, OneToOneSpriteReproducesItsImage) {
    constexpr int ImageW = 7, ImageH = 5, Left = 10, Top = 6;
    // Distinct pixels make any shifted or blended sample visible, so the test needs an exact match
    // rather than Near.
    const auto Image = TestImage(ImageW, ImageH);
    struct TGCase {
        TGTextureFilterType Filter;
        bool IntoTarget;
        bool FromPage; // the image sits at (4, 3) on a 16 x 16 page
    };
    // Seven of the eight combinations of filter, target and page; the page case with point
    // filtering into a target is not in the table.
    const TGCase Cases[] = {
        {tftPoint, false, false}, {tftLinear, false, false}, {tftPoint, true, false},
        {tftLinear, true, false}, {tftPoint, false, true},   {tftLinear, false, true},
        {tftLinear, true, true},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(::testing::Message() << "filter " << Case.Filter << " target " << Case.IntoTarget
                                          << " page " << Case.FromPage);
        std::unique_ptr<IGBackendTexture> Texture;
        if (Case.FromPage) {
            std::vector<std::uint32_t> Page(16 * 16, 0xFFFF00FFu); // loud colour around the image
            Texture = MakeTexture(16, 16, Page);
            Texture->Update({4, 3, 4 + ImageW, 3 + ImageH}, Image.data(), ImageW * 4);
            // The matrix maps sprite UV 0..1 onto the image area of the page: u' = u * 7/16 +
            // 4/16, so u = 0 lands on texel edge 4 and u = 1 on edge 11, covering columns 4
            // through 10. The third row supplies the offset.
            TGMatrix M = MatIdentity();
            M.M[0][0] = ImageW / 16.0f;
            M.M[1][1] = ImageH / 16.0f;
            M.M[2][0] = 4 / 16.0f;
            M.M[2][1] = 3 / 16.0f;
            B->SetTransform(TGTransformType(ttTexture0), M);
            // Flag value 2 applies the matrix to two coordinates; with 0 it is ignored, as
            // TextureAddressModes shows.
            B->SetTextureStageState(0, tssTextureTransformFlags, 2);
            B->SetTextureStageState(0, tssAddressU, tadClamp);
            B->SetTextureStageState(0, tssAddressV, tadClamp);
        } else {
            Texture = MakeTexture(ImageW, ImageH, Image);
            // Clears the matrix flag so a case drawn straight from its own texture never samples
            // through a matrix left on by an earlier iteration.
            B->SetTextureStageState(0, tssTextureTransformFlags, 0);
        }
        B->SetTexture(0, Texture.get());
        B->SetTextureStageState(0, tssMinFilter, Case.Filter);
        B->SetTextureStageState(0, tssMagFilter, Case.Filter);

        std::unique_ptr<IGBackendTexture> Target;
        if (Case.IntoTarget) {
            Target = MakeTexture(BufferW, BufferH, {}, pfA8R8G8B8, true);
            ASSERT_EQ(B->SetRenderTarget(Target.get()), rrOK);
        }
        // Opaque black outside the sprite gives the border check its exact expected value.
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        ASSERT_EQ(DrawSprite(Left, Top, ImageW, ImageH), rrOK);
        std::vector<std::uint32_t> Pixels(BufferW * BufferH);
        if (Target) {
            // A render target is read straight from its texture and then unbound, so the next
            // iteration starts on the back buffer.
            Target->Read({0, 0, BufferW, BufferH}, Pixels.data(), BufferW * 4);
            ASSERT_EQ(B->SetRenderTarget(nullptr), rrOK);
        } else {
            Pixels = ReadBack();
        }
        // The checked area includes a one-pixel ring around the image, x 9 through 17 and y 5
        // through 11, so bleeding past any edge fails too.
        for (int Y = Top - 1; Y <= Top + ImageH; ++Y)
            for (int X = Left - 1; X <= Left + ImageW; ++X) {
                const bool Inside = X >= Left && X < Left + ImageW && Y >= Top && Y < Top + ImageH;
                const std::uint32_t Expected =
                    Inside ? Image[std::size_t(Y - Top) * ImageW + (X - Left)] : 0xFF000000u;
                ASSERT_EQ(At(Pixels, X, Y), Expected) << "at " << X << ", " << Y;
            }
        // Unbinds the texture before its unique_ptr frees it at the end of the iteration.
        B->SetTexture(0, nullptr);
    }
}

TEST_F(UGGLRenderBackendTest, BlendingTable) {
    // Destination blue; source red with half alpha, drawn untextured.
    SetStage(0, topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent);
    struct TGCase {
        const char* Name;
        TGBlendFactor Src, Dest;
        bool IntoTarget; // render targets have a real alpha channel (0 here)
        std::uint32_t Expected;
    };
    // Worked rows: the default blend gives red 255 * 128/255 = 0x80 and blue 255 * (1 - 128/255) =
    // 0x7F. In the back buffer, destination alpha reads as 1, so One + DestAlpha adds full blue to
    // full red. In a target cleared to alpha 0, only the source remains, 0x80FF0000. The mul row
    // keeps 0 of the source and multiplies blue by red 0, leaving black. The intense row adds half
    // red to full blue.
    const TGCase Cases[] = {
        {"default", bfSrcAlpha, bfInvSrcAlpha, false, 0xFF80007F},
        {"add (destination alpha reads 1)", bfOne, bfDestAlpha, false, 0xFFFF00FF},
        {"add into a target with alpha 0", bfOne, bfDestAlpha, true, 0x80FF0000},
        {"mul", bfZero, bfSrcColor, false, 0xFF000000},
        {"intense", bfSrcAlpha, bfOne, false, 0xFF8000FF},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<IGBackendTexture> Target;
        if (Case.IntoTarget) {
            Target = MakeTexture(BufferW, BufferH, {}, pfA8R8G8B8, true);
            ASSERT_EQ(B->SetRenderTarget(Target.get()), rrOK);
        }
        B->SetRenderState(rsSrcBlend, Case.Src);
        B->SetRenderState(rsDestBlend, Case.Dest);
        // The clear colour has alpha 0; the back buffer reads it as opaque anyway, while a render
        // target keeps the 0.
        ASSERT_EQ(B->Clear(0x000000FF, 1), rrOK);
        ASSERT_EQ(DrawSprite(0, 0, 8, 8, 0x80FF0000), rrOK);
        std::uint32_t Pixel = 0;
        if (Target) {
            // Reads the single pixel (3, 3) with a 4-byte pitch.
            Target->Read({3, 3, 4, 4}, &Pixel, 4);
            ASSERT_EQ(B->SetRenderTarget(nullptr), rrOK);
        } else {
            Pixel = At(ReadBack(), 3, 3);
        }
        EXPECT_TRUE(Near(Pixel, Case.Expected, 1));
    }
    // Multiplication with a grey source darkens the destination.
    B->SetRenderState(rsSrcBlend, bfZero);
    B->SetRenderState(rsDestBlend, bfSrcColor);
    ASSERT_EQ(B->Clear(0xFFC0C0C0, 1), rrOK);
    ASSERT_EQ(DrawSprite(0, 0, 8, 8, 0xFF808080), rrOK);
    // 0xC0 * 0x80 / 255 = 192 * 128 / 255, about 96, which is 0x60 per channel.
    EXPECT_TRUE(Near(At(ReadBack(), 3, 3), 0xFF606060, 1));
}

TEST_F(UGGLRenderBackendTest, AlphaTest) {
    // A 2 x 1 texture: transparent left, half transparent right.
    const std::vector<std::uint32_t> Texels = {0x00FFFFFF, 0x80FFFFFF};
    auto Texture = MakeTexture(2, 1, Texels);
    B->SetTexture(0, Texture.get());
    B->SetTextureStageState(0, tssMinFilter, tftPoint);
    B->SetTextureStageState(0, tssMagFilter, tftPoint);
    // With blending off, a texel that passes writes plain white and reads back as 0xFFFFFFFF
    // whatever its alpha, so LeftDrawn and RightDrawn reduce to whether the test passed.
    B->SetRenderState(rsAlphaBlendEnable, 0);
    struct TGCase {
        bool Enable;
        std::uint32_t Ref, Func;
        bool LeftDrawn, RightDrawn;
    };
    // The texel alphas are 0 on the left and 0x80 on the right, so a reference of 0x80 separates
    // the comparison functions named in each row.
    const TGCase Cases[] = {
        {true, 1, 5, false, true},     // the device's default: alpha 0 discarded
        {true, 0x80, 5, false, false}, // greater than 128: neither
        {true, 0x80, 7, false, true},  // greater or equal
        {true, 0x80, 3, false, true},  // equal
        {true, 0x80, 2, true, false},  // less
        {true, 0, 1, false, false},    // never
        {false, 1, 5, true, true},     // no test
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(::testing::Message()
                     << "ref " << Case.Ref << " func " << Case.Func << " on " << Case.Enable);
        B->SetRenderState(rsAlphaTestEnable, Case.Enable);
        B->SetRenderState(rsAlphaRef, Case.Ref);
        B->SetRenderState(rsAlphaFunc, Case.Func);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        // A 2 x 1 sprite with point filtering puts each texel on exactly one pixel.
        ASSERT_EQ(DrawSprite(0, 0, 2, 1), rrOK);
        const auto Pixels = ReadBack();
        EXPECT_EQ(At(Pixels, 0, 0) == 0xFFFFFFFFu, Case.LeftDrawn);
        EXPECT_EQ(At(Pixels, 1, 0) == 0xFFFFFFFFu, Case.RightDrawn);
    }
}

TEST_F(UGGLRenderBackendTest, TextureStageCombiners) {
    B->SetRenderState(rsAlphaBlendEnable, 0);
    B->SetRenderState(rsAlphaTestEnable, 0);
    // Texel 0xC0408020, diffuse 0x80FF8040 and factor 0x40204080 are the three inputs the combiner
    // rows mix.
    auto Texture = MakeTexture(1, 1, {0xC0408020});
    const std::uint32_t Diffuse = 0x80FF8040, Factor = 0x40204080;
    B->SetRenderState(rsTextureFactor, Factor);
    struct TGCase {
        const char* Name;
        TGTextureOp ColorOp;
        TGTextureArg C1, C2;
        TGTextureOp AlphaOp;
        TGTextureArg A1, A2;
        bool WithTexture;
        std::uint32_t Expected; // the back buffer has no alpha: only colour is compared
    };
    // Worked rows: modulate gives red 0x40 * 0xFF/255 = 0x40, green 0x80 * 0x80/255 = 0x40 and
    // blue 0x20 * 0x40/255 = 8. The colorize row lerps diffuse over texture by the factor's alpha
    // 0x40, about 0.25, so red is 0.25 * 255 + 0.75 * 64 = 0x70. The add row saturates: 0x40 +
    // 0xFF and 0x80 + 0x80 clamp to 0xFF, and 0x20 + 0x40 = 0x60.
    const TGCase Cases[] = {
        {"texture", topSelectArg1, tarTexture, tarCurrent, topSelectArg1, tarTexture, tarCurrent, true,
         0x408020},
        {"diffuse", topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent, true,
         0xFF8040},
        {"modulate", topModulate, tarTexture, tarCurrent, topModulate, tarTexture, tarCurrent, true,
         0x404008},
        {"modulate constant", topModulate, tarTexture, tarTFactor, topModulate, tarTexture, tarTFactor, true,
         0x082010},
        {"constant", topSelectArg1, tarTFactor, tarCurrent, topSelectArg1, tarTFactor, tarCurrent, true,
         0x204080},
        {"colorize", topBlendFactorAlpha, tarDiffuse, tarTexture, topModulate, tarTexture, tarCurrent, true,
         0x708028},
        {"add", topAdd, tarTexture, tarDiffuse, topSelectArg1, tarTexture, tarCurrent, true, 0xFFFF60},
        {"second argument", topSelectArg2, tarTexture, tarTFactor, topSelectArg2, tarTexture, tarTFactor,
         true, 0x204080},
        {"no texture reads white", topModulate, tarTexture, tarCurrent, topModulate, tarTexture, tarCurrent,
         false, 0xFF8040},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetStage(0, Case.ColorOp, Case.C1, Case.C2, Case.AlphaOp, Case.A1, Case.A2);
        B->SetTexture(0, Case.WithTexture ? Texture.get() : nullptr);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        ASSERT_EQ(DrawSprite(0, 0, 4, 4, Diffuse), rrOK);
        // Alpha is forced to FF in the expected value because the back buffer reads back opaque.
        EXPECT_TRUE(Near(At(ReadBack(), 1, 1), 0xFF000000u | Case.Expected, 1));
    }

    // Alpha from the stages reaches a render target; a second stage reads the first one's
    // result as its current colour.
    auto Target = MakeTexture(4, 4, {}, pfA8R8G8B8, true);
    ASSERT_EQ(B->SetRenderTarget(Target.get()), rrOK);
    // The projection is narrowed to the 4 x 4 target so the sprite fills it.
    B->SetTransform(ttProjection, MatOrtho(0, 0, 4, 4, 0, 1));
    SetStage(0, topModulate, tarTexture, tarDiffuse, topModulate, tarTexture, tarDiffuse);
    SetStage(1, topModulate, tarCurrent, tarTFactor, topSelectArg1, tarCurrent, tarCurrent);
    B->SetTexture(0, Texture.get());
    // Blending is still off from the start of the test, so the target's alpha becomes exactly the
    // stage result.
    ASSERT_EQ(B->Clear(0, 1), rrOK);
    ASSERT_EQ(DrawSprite(0, 0, 4, 4, Diffuse), rrOK);
    std::uint32_t Pixel = 0;
    Target->Read({1, 1, 2, 2}, &Pixel, 4);
    // Stage 0 gives colour 0x404008 and alpha 0xC0 * 0x80/255, about 0x60. Stage 1 multiplies that
    // colour by factor 0x204080, giving 0x08, 0x10 and 0x04, and keeps the alpha, so the pixel is
    // 0x60081004.
    EXPECT_TRUE(Near(Pixel, 0x60081004, 1));
    B->SetRenderTarget(nullptr);
}

// A second stage samples its own texture on its own unit, through coordinate pair 0 when the
// vertices carry only one pair, with its own filter and address states.
TEST_F(UGGLRenderBackendTest, SecondStageSamplesItsOwnTexture) {
    B->SetRenderState(rsAlphaBlendEnable, 0);
    auto First = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    auto Second = MakeTexture(2, 1, {0xFF808080, 0xFFFFFFFF});
    B->SetTexture(0, First.get());
    B->SetTexture(1, Second.get());
    SetStage(0, topSelectArg1, tarTexture, tarCurrent, topSelectArg1, tarTexture, tarCurrent);
    // Stage 1 multiplies stage 0's colour by its own texel: red times grey 0x80 gives 0x800000 at
    // pixel 0, and green times white stays 0x00FF00 at pixel 1.
    SetStage(1, topModulate, tarTexture, tarCurrent, topSelectArg1, tarCurrent, tarCurrent);
    for (const int Stage : {0, 1}) {
        B->SetTextureStageState(Stage, tssMinFilter, tftPoint);
        B->SetTextureStageState(Stage, tssMagFilter, tftPoint);
    }
    ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
    ASSERT_EQ(DrawSprite(0, 0, 2, 1), rrOK);
    auto Pixels = ReadBack();
    EXPECT_TRUE(Near(At(Pixels, 0, 0), 0xFF800000, 1));
    EXPECT_EQ(At(Pixels, 1, 0), 0xFF00FF00u);
    // Disabling stage 1 ends the cascade there.
    B->SetTextureStageState(1, tssColorOp, topDisable);
    ASSERT_EQ(DrawSprite(0, 0, 2, 1), rrOK);
    EXPECT_EQ(At(ReadBack(), 0, 0), 0xFFFF0000u);
}

TEST_F(UGGLRenderBackendTest, DepthTestAndWrite) {
    SetStage(0, topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent);
    B->SetRenderState(rsAlphaBlendEnable, 0);
    // SetUpLikeTheDevice leaves depth testing off; this test turns it on.
    B->SetRenderState(rsZEnable, 1);
    const auto Quad = [&](float Z, std::uint32_t Color) {
        auto Vertices = SpriteQuad(0, 0, 8, 8, Color);
        for (auto& V : Vertices)
            V.Z = Z;
        return Draw(Vertices, SpriteFVF, ptTriangleList, 2);
    };
    struct TGCase {
        const char* Name;
        bool ZWrite;
        float SecondZ;
        std::uint32_t Expected;
    };
    // A red quad at depth 0.5 is drawn first, then a blue one at SecondZ. The comparison is
    // less-or-equal, so equal depth passes. With writes off, the red quad leaves the cleared depth
    // in place, so blue at 0.8 still passes.
    const TGCase Cases[] = {
        {"farther is hidden", true, 0.8f, 0xFFFF0000},
        {"nearer wins", true, 0.2f, 0xFF0000FF},
        {"equal passes (less or equal)", true, 0.5f, 0xFF0000FF},
        {"nothing written, nothing hidden", false, 0.8f, 0xFF0000FF},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        B->SetRenderState(rsZWriteEnable, Case.ZWrite);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        ASSERT_EQ(Quad(0.5f, 0xFFFF0000), rrOK);
        ASSERT_EQ(Quad(Case.SecondZ, 0xFF0000FF), rrOK);
        EXPECT_EQ(At(ReadBack(), 4, 4), Case.Expected);
    }
    // Depth clipped outside 0..1.
    B->SetRenderState(rsZWriteEnable, 1);
    ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
    // A quad at depth 1.5 lies outside 0..1 and is clipped away entirely.
    ASSERT_EQ(Quad(1.5f, 0xFFFFFFFF), rrOK);
    EXPECT_EQ(At(ReadBack(), 4, 4), 0xFF000000u);
}

TEST_F(UGGLRenderBackendTest, FlatShadingTakesTheFirstVertexColour) {
    SetStage(0, topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent);
    B->SetRenderState(rsAlphaBlendEnable, 0);
    // One triangle over pixels 0 to 39 with a red, a green and a blue corner, the red one first.
    const std::vector<TGTestVertex> Triangle = {{-0.5f, -0.5f, 0, 0xFFFF0000, 0, 0},
                                                {39.5f, -0.5f, 0, 0xFF00FF00, 0, 0},
                                                {-0.5f, 39.5f, 0, 0xFF0000FF, 0, 0}};
    struct TGCase {
        std::uint32_t Shade;
        bool Uniform;
    };
    // Shade mode 1 must fill the whole triangle with the first vertex's red; mode 2 must not.
    for (const TGCase Case : {TGCase{1, true}, TGCase{2, false}}) {
        SCOPED_TRACE(Case.Shade);
        B->SetRenderState(rsShadeMode, Case.Shade);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        ASSERT_EQ(Draw(Triangle, SpriteFVF, ptTriangleList, 1), rrOK);
        const auto Pixels = ReadBack();
        // Points near each corner and in the middle; with Gouraud shading only the one near the
        // red corner could come out pure red, and the test expects none to.
        for (const auto& [X, Y] : {std::pair{1, 1}, std::pair{30, 2}, std::pair{2, 30}, std::pair{12, 12}}) {
            EXPECT_EQ(At(Pixels, X, Y) == 0xFFFF0000u, Case.Uniform) << X << ", " << Y;
        }
        if (!Case.Uniform) { // Gouraud: the middle mixes all three
            // Near (13, 13), the centroid of the triangle, each corner weighs about a third, so
            // every channel is near 255 / 3 = 0x55; the tolerance of 12 allows for the sample
            // lying off the exact centroid.
            EXPECT_TRUE(Near(At(Pixels, 13, 13), 0xFF555555, 12));
        }
    }
}

TEST_F(UGGLRenderBackendTest, CullModeFollowsScreenWinding) {
    SetStage(0, topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent);
    // On screen (y down) A, B, C runs clockwise.
    const TGTestVertex A{4, 4, 0, 0xFFFFFFFF, 0, 0}, Bv{30, 4, 0, 0xFFFFFFFF, 0, 0},
        C{4, 30, 0, 0xFFFFFFFF, 0, 0};
    struct TGCase {
        std::uint32_t Cull;
        bool Clockwise;
        bool Drawn;
    };
    // Per the table, cull 1 draws both windings, cull 2 drops clockwise triangles and cull 3 drops
    // counter-clockwise ones.
    const TGCase Cases[] = {{1, true, true},  {1, false, true}, {2, true, false},
                            {2, false, true}, {3, true, true},  {3, false, false}};
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(::testing::Message() << "cull " << Case.Cull << " clockwise " << Case.Clockwise);
        B->SetRenderState(rsCullMode, Case.Cull);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        const std::vector<TGTestVertex> Triangle =
            Case.Clockwise ? std::vector{A, Bv, C} : std::vector{A, C, Bv};
        ASSERT_EQ(Draw(Triangle, SpriteFVF, ptTriangleList, 1), rrOK);
        // Pixel (8, 8) lies inside the triangle, so it is white exactly when the triangle survives
        // culling.
        EXPECT_EQ(At(ReadBack(), 8, 8) == 0xFFFFFFFFu, Case.Drawn);
    }
    // Into a render target the winding is the same.
    auto Target = MakeTexture(BufferW, BufferH, {}, pfA8R8G8B8, true);
    B->SetRenderState(rsCullMode, 2);
    for (const bool Clockwise : {true, false}) {
        ASSERT_EQ(B->SetRenderTarget(Target.get()), rrOK);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        ASSERT_EQ(
            Draw(Clockwise ? std::vector{A, Bv, C} : std::vector{A, C, Bv}, SpriteFVF, ptTriangleList, 1),
            rrOK);
        std::uint32_t Pixel = 0;
        Target->Read({8, 8, 9, 9}, &Pixel, 4);
        // With cull mode 2 only the counter-clockwise order may reach the target.
        EXPECT_EQ(Pixel == 0xFFFFFFFFu, !Clockwise);
    }
    B->SetRenderTarget(nullptr);
}

TEST_F(UGGLRenderBackendTest, VertexLighting) {
    B->SetRenderState(rsAlphaBlendEnable, 0);
    B->SetRenderState(rsAlphaTestEnable, 0);
    B->SetRenderState(rsLighting, 1);
    B->SetRenderState(rsDiffuseMaterialSource, msMaterial);
    B->SetRenderState(rsAmbientMaterialSource, msMaterial);
    SetStage(0, topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent);
    TGBackendMaterial Material;
    Material.Diffuse = {1, 0.5f, 1, 1};
    Material.Ambient = {0.4f, 0.4f, 0.4f, 1};
    Material.Emissive = {0, 0, 0.1f, 0};
    B->SetMaterial(Material);
    TGBackendLight Directional;
    Directional.Type = bltDirectional;
    Directional.Diffuse = {1, 1, 1, 1};
    Directional.Ambient = {0.25f, 0.25f, 0.25f, 1};
    // N · L = 0.8 gives the directional row: red 0.8 plus ambient 0.4 * 0.25 = 0.9, which is 0xE6;
    // green 0.4 + 0.1 = 0.5, which is 0x80; blue 0.8 + 0.1 + 0.1 emissive = 1.0, which is 0xFF.
    Directional.Direction = {0, 0.6f, 0.8f}; // N . L = 0.8 for the normal facing the viewer
    // Far along the normal above the lit pixel (5, 5), so that every vertex of the triangle sees it
    // the same (lighting is computed per vertex), with a constant attenuation of 2.
    TGBackendLight Point;
    Point.Type = bltPoint;
    Point.Diffuse = {1, 1, 1, 1};
    Point.Position = {5, 5, -9999.5f};
    Point.Range = 100000;
    // A constant attenuation of 2 halves the diffuse term: (1, 0.5, 1) / 2 plus emissive blue 0.1
    // gives 0x80, 0x40 and 0x99 (0.6 * 255 = 153).
    Point.Attenuation0 = 2;
    TGBackendLight OutOfRange = Point;
    // The light sits about 9999.5 away, beyond a range of 5000, so it adds nothing.
    OutOfRange.Range = 5000;
    TGBackendLight Spot = Point;
    Spot.Type = bltSpot;
    Spot.Direction = {0, 0, 1};
    Spot.Theta = 0.2f;
    Spot.Phi = 0.4f;
    Spot.Falloff = 1;
    TGBackendLight SpotAside = Spot;
    // Pointing along x puts the triangle outside the cone, leaving only emissive blue, 0.1 * 255 ≈
    // 0x1A.
    SpotAside.Direction = {1, 0, 0};
    struct TGCase {
        const char* Name;
        const TGBackendLight* Light; // nil: light 0 off
        float NormalLength;          // scaled normals, renormalised
        std::uint32_t Expected;
    };
    // Colour = emissive + material ambient * light ambient + material diffuse * light diffuse *
    // N . L * attenuation.
    const TGCase Cases[] = {
        {"directional", &Directional, 1, 0xFFE680FF},
        {"scaled normal, normalised", &Directional, 3, 0xFFE680FF},
        {"light off: emissive only", nullptr, 1, 0xFF00001A},
        {"point, attenuated by half", &Point, 1, 0xFF804099},
        {"point out of range", &OutOfRange, 1, 0xFF00001A},
        {"spot, inside the cone", &Spot, 1, 0xFF804099},
        {"spot, pointing away", &SpotAside, 1, 0xFF00001A},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        if (Case.Light) B->SetLight(0, *Case.Light);
        B->LightEnable(0, Case.Light != nullptr);
        // Normalisation is on only for the length-3 normal; without it, N · L would be 2.4 instead
        // of 0.8.
        B->SetRenderState(rsNormalizeNormals, Case.NormalLength != 1);
        const float N = -Case.NormalLength;
        const std::vector<TGLitVertex> Triangle = {
            {-40, -40, 0.5f, 0, 0, N}, {60, -40, 0.5f, 0, 0, N}, {-40, 60, 0.5f, 0, 0, N}};
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        ASSERT_EQ(Draw(Triangle, fvfXYZ | fvfNormal, ptTriangleList, 1), rrOK);
        EXPECT_TRUE(Near(At(ReadBack(), 5, 5), Case.Expected, 2));
    }
}

TEST_F(UGGLRenderBackendTest, PointsLinesAndFillModes) {
    SetStage(0, topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent);
    const auto White = [](float X, float Y) { return TGTestVertex{X, Y, 0, 0xFFFFFFFF, 0, 0}; };
    struct TGCase {
        const char* Name;
        std::vector<TGTestVertex> Vertices;
        TGPrimitiveType Type;
        std::uint32_t FillMode;
        float PointSize;
        std::vector<std::pair<int, int>> Lit, Unlit;
    };
    // Fill mode 3 is solid and 2 is wire frame. A point of size 3 at (20, 20) covers 19 through
    // 21. The line from x 2 to 10 lights 2 through 9 but not its end pixel 10 or 11.
    const TGCase Cases[] = {
        {"point on its pixel",
         {White(20, 20)},
         ptPointList,
         3,
         1,
         {{20, 20}},
         {{21, 20}, {20, 21}, {19, 19}}},
        {"point of size 3", {White(20, 20)}, ptPointList, 3, 3, {{19, 19}, {21, 21}}, {{22, 20}, {18, 20}}},
        {"line along a pixel row",
         {White(2, 5), White(10, 5)},
         ptLineList,
         3,
         1,
         {{2, 5}, {9, 5}},
         {{5, 4}, {5, 6}, {11, 5}}},
        {"wire frame",
         {White(4, 4), White(30, 4), White(4, 30)},
         ptTriangleList,
         2,
         1,
         {{15, 4}, {4, 15}},
         {{10, 10}}},
        {"solid", {White(4, 4), White(30, 4), White(4, 30)}, ptTriangleList, 3, 1, {{10, 10}}, {{31, 31}}},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        B->SetRenderState(rsFillMode, Case.FillMode);
        std::uint32_t SizeBits;
        // The point-size state carries a float's bit pattern in its 32-bit value; memcpy copies
        // the bits without breaking aliasing rules.
        std::memcpy(&SizeBits, &Case.PointSize, sizeof(SizeBits));
        B->SetRenderState(rsPointSize, SizeBits);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        // A count of 1 means one point, one line or one triangle.
        ASSERT_EQ(Draw(Case.Vertices, SpriteFVF, Case.Type, 1), rrOK); // one primitive each
        const auto Pixels = ReadBack();
        for (const auto& [X, Y] : Case.Lit) {
            EXPECT_EQ(At(Pixels, X, Y), 0xFFFFFFFFu) << X << ", " << Y;
        }
        for (const auto& [X, Y] : Case.Unlit) {
            EXPECT_EQ(At(Pixels, X, Y), 0xFF000000u) << X << ", " << Y;
        }
    }
}

TEST_F(UGGLRenderBackendTest, TextureAddressModes) {
    auto Texture = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    B->SetTexture(0, Texture.get());
    B->SetTextureStageState(0, tssMinFilter, tftPoint);
    B->SetTextureStageState(0, tssMagFilter, tftPoint);
    // Doubling u makes the four pixels of a 4 x 1 sprite sample u = 0.25, 0.75, 1.25 and 1.75.
    // Wrap gives R B R B, clamp gives R B B B, and mirror folds 1.25 to 0.75 and 1.75 to 0.25,
    // giving R B B R.
    TGMatrix Twice = MatIdentity(); // u from 0 to 2 over the sprite
    Twice.M[0][0] = 2;
    B->SetTransform(TGTransformType(ttTexture0), Twice);
    B->SetTextureStageState(0, tssTextureTransformFlags, 2);
    constexpr std::uint32_t R = 0xFFFF0000, Bl = 0xFF0000FF;
    struct TGCase {
        TGTextureAddress Address;
        std::uint32_t Expected[4];
    };
    const TGCase Cases[] = {
        {tadWrap, {R, Bl, R, Bl}}, {tadClamp, {R, Bl, Bl, Bl}}, {tadMirror, {R, Bl, Bl, R}}};
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Address);
        B->SetTextureStageState(0, tssAddressU, Case.Address);
        ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
        ASSERT_EQ(DrawSprite(0, 0, 4, 1), rrOK);
        const auto Pixels = ReadBack();
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(At(Pixels, X, 0), Case.Expected[X]) << X;
    }
    // Without the transform flag the matrix is ignored.
    B->SetTextureStageState(0, tssTextureTransformFlags, 0);
    ASSERT_EQ(DrawSprite(0, 0, 4, 1), rrOK);
    const auto Pixels = ReadBack();
    // Without the matrix u runs 0..1, so pixel 1 samples 0.375, which is red, and pixel 2 samples
    // 0.625, which is blue.
    EXPECT_EQ(At(Pixels, 1, 0), R);
    EXPECT_EQ(At(Pixels, 2, 0), Bl);
}

TEST_F(UGGLRenderBackendTest, IndexedDrawingAndBadDraws) {
    SetStage(0, topSelectArg1, tarDiffuse, tarCurrent, topSelectArg1, tarDiffuse, tarCurrent);
    const std::vector<TGTestVertex> Corners = {{-0.5f, -0.5f, 0, 0xFF00FF00, 0, 0},
                                               {9.5f, -0.5f, 0, 0xFF00FF00, 0, 0},
                                               {-0.5f, 9.5f, 0, 0xFF00FF00, 0, 0},
                                               {9.5f, 9.5f, 0, 0xFF00FF00, 0, 0}};
    ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
    // A primitive count of 0 is accepted and draws nothing.
    ASSERT_EQ(Draw(Corners, SpriteFVF, ptPointList, 0), rrOK); // nothing to draw is no failure
    std::unique_ptr<IGBackendBuffer> Indices;
    // Eight 16-bit indices take 16 bytes; the last one, 700, lies far past the four vertices.
    ASSERT_EQ(B->CreateIndexBuffer(8 * 2, Indices), rrOK);
    const std::uint16_t Values[8] = {0, 1, 2, 2, 1, 3, 0, 700};
    std::memcpy(Indices->Lock(), Values, sizeof(Values));
    Indices->Unlock();
    B->SetIndices(Indices.get());
    // Indices 0 through 5 form two triangles covering the 10 x 10 square, so (9, 9) is green and
    // (10, 9) stays black.
    ASSERT_EQ(B->DrawIndexedPrimitive(ptTriangleList, 0, 4, 0, 2), rrOK);
    const auto Pixels = ReadBack();
    EXPECT_EQ(At(Pixels, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(Pixels, 9, 9), 0xFF00FF00u);
    EXPECT_EQ(At(Pixels, 10, 9), 0xFF000000u);
    // Refused: an index past the vertices, indices past the buffer, vertices past the stream.
    EXPECT_EQ(B->DrawIndexedPrimitive(ptLineList, 0, 4, 6, 1), rrInvalidCall);
    EXPECT_EQ(B->DrawIndexedPrimitive(ptTriangleList, 0, 4, 6, 1), rrInvalidCall);
    EXPECT_EQ(B->DrawPrimitive(ptTriangleList, 2, 1), rrInvalidCall);
    // A negative count is refused like the out-of-range cases.
    EXPECT_EQ(B->DrawPrimitive(ptTriangleList, 0, -1), rrInvalidCall);
    B->SetIndices(nullptr);
    // Indexed drawing with no index buffer bound is refused.
    EXPECT_EQ(B->DrawIndexedPrimitive(ptTriangleList, 0, 4, 0, 2), rrInvalidCall);
    B->SetStreamSource(nullptr, 0);
    // With no stream bound, even a plain draw is refused.
    EXPECT_EQ(B->DrawPrimitive(ptTriangleList, 0, 1), rrInvalidCall);
}

TEST_F(UGGLRenderBackendTest, TexturesStoreEveryFormatAndRefuseBadOnes) {
    // The last pixel has alpha 00, so formats with alpha must keep it as 0 while the others read
    // it as FF.
    const std::vector<std::uint32_t> Pixels = {0x11223344, 0x55667788, 0x99AABBCC, 0x00DDEEFF};
    const TGPixelFormat Formats[] = {pfR8G8B8,   pfA8R8G8B8, pfX8R8G8B8, pfR5G6B5,   pfX1R5G5B5,
                                     pfA1R5G5B5, pfA4R4G4B4, pfR3G3B2,   pfA8R3G3B2, pfX4R4G4B4};
    for (const TGPixelFormat Format : Formats) {
        SCOPED_TRACE(Format);
        auto Texture = MakeTexture(2, 2, Pixels, Format);
        ASSERT_TRUE(Texture);
        EXPECT_EQ(Texture->GetFormat(), Format);
        const bool Alpha =
            Format == pfA8R8G8B8 || Format == pfA1R5G5B5 || Format == pfA4R4G4B4 || Format == pfA8R3G3B2;
        // Read with a wider pitch, into the middle of a larger picture.
        std::vector<std::uint32_t> Read(3 * 2, 0xDEADBEEF);
        // A pitch of 12 bytes is three pixels per row, so row 0 lands at indices 0 and 1 and row 1
        // at indices 3 and 4, leaving index 2 untouched.
        Texture->Read({0, 0, 2, 2}, Read.data(), 3 * 4);
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(Read[std::size_t(I / 2) * 3 + I % 2], Alpha ? Pixels[I] : Pixels[I] | 0xFF000000u);
        EXPECT_EQ(Read[2], 0xDEADBEEFu);
    }
    // A sub-rectangle update leaves the rest; a new texture starts transparent black; a pitch
    // that is no whole number of pixels works too, and what lies outside the texture is cut off.
    auto Texture = MakeTexture(4, 4, {});
    const std::uint32_t One = 0xFF102030;
    Texture->Update({2, 1, 3, 2}, &One, 4);
    std::uint8_t Odd[2 * 9] = {};
    const std::uint32_t OddPixels[4] = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
    std::memcpy(Odd, OddPixels, 8);
    std::memcpy(Odd + 9, OddPixels + 2, 8);
    // With a pitch of 9 bytes, row 0 starts at byte 0 and row 1 at byte 9. The rectangle spans x 3
    // through 4 on a 4-wide texture, so only the first pixel of each row lands, at (3, 2) and (3,
    // 3).
    Texture->Update({3, 2, 5, 4}, Odd, 9); // the right column falls outside
    std::vector<std::uint32_t> All(16);
    // A pitch of 16 bytes is four pixels per row.
    Texture->Read({0, 0, 4, 4}, All.data(), 16);
    for (int I = 0; I < 16; ++I) {
        // The pixel from the earlier one-pixel update, the two landed odd-pitch pixels, and zero
        // everywhere else.
        const std::uint32_t Expected = I == 1 * 4 + 2   ? One
                                       : I == 2 * 4 + 3 ? OddPixels[0]
                                       : I == 3 * 4 + 3 ? OddPixels[2]
                                                        : 0u;
        EXPECT_EQ(All[I], Expected) << I;
    }

    std::unique_ptr<IGBackendTexture> Bad;
    // An unknown format, a zero width, and a width past the maximum are each refused, and Bad
    // stays empty.
    EXPECT_EQ(B->CreateTexture(4, 4, pfUnknown, false, Bad), rrWrongTextureFormat);
    EXPECT_EQ(B->CreateTexture(0, 4, pfA8R8G8B8, false, Bad), rrInvalidCall);
    EXPECT_EQ(B->CreateTexture(B->GetMaxTextureSize().X + 1, 4, pfA8R8G8B8, false, Bad), rrInvalidCall);
    EXPECT_FALSE(Bad);
    // Only render-target textures can be drawn into.
    EXPECT_EQ(B->SetRenderTarget(Texture.get()), rrInvalidCall);
}

TEST_F(UGGLRenderBackendTest, AlphaOfFormatsWithoutAlphaSamplesAsOne) {
    auto Texture = MakeTexture(1, 1, {0x00FF0000}, pfX8R8G8B8); // alpha byte 0, but the format has none
    B->SetTexture(0, Texture.get());
    ASSERT_EQ(B->Clear(0xFF000000, 1), rrOK);
    // An X8R8G8B8 texel must sample alpha 1, so it passes the default alpha test and blends at
    // full strength.
    ASSERT_EQ(DrawSprite(0, 0, 2, 2), rrOK); // default blending and alpha test would hide alpha 0
    EXPECT_EQ(At(ReadBack(), 1, 1), 0xFFFF0000u);
}

// Freeing what is bound leaves nothing dangling; objects that outlive their backend can still
// be freed.
TEST(UGGLRenderBackendLifeTest, FreeingBoundObjectsIsSafe) {
    TGHeadlessWindowHost Host;
    std::unique_ptr<IGRenderBackend> Backend = Host.CreateRenderBackend();
    std::unique_ptr<IGBackendTexture> Texture, Target, Survivor;
    std::unique_ptr<IGBackendBuffer> Buffer, Indices;
    // The same texture is bound on stages 0 and 3, and the target, stream and indices are bound
    // too, before the owners free them.
    ASSERT_EQ(Backend->CreateTexture(4, 4, pfA8R8G8B8, false, Texture), rrOK);
    ASSERT_EQ(Backend->CreateTexture(4, 4, pfA8R8G8B8, true, Target), rrOK);
    ASSERT_EQ(Backend->CreateTexture(4, 4, pfA8R8G8B8, false, Survivor), rrOK);
    // Three 24-byte sprite vertices and three 16-bit indices, enough for one triangle each.
    ASSERT_EQ(Backend->CreateVertexBuffer(24 * 3, SpriteFVF, Buffer), rrOK);
    ASSERT_EQ(Backend->CreateIndexBuffer(6, Indices), rrOK);
    Backend->SetTexture(0, Texture.get());
    Backend->SetTexture(3, Texture.get());
    ASSERT_EQ(Backend->SetRenderTarget(Target.get()), rrOK);
    Backend->SetStreamSource(Buffer.get(), 24);
    Backend->SetVertexShader(SpriteFVF);
    Backend->SetIndices(Indices.get());
    Texture.reset();
    Target.reset();
    Indices.reset();
    // Drawing goes on into the back buffer, without the texture.
    EXPECT_EQ(Backend->Clear(0xFF00FF00, 1), rrOK);
    // The draw still succeeds with the texture and target freed, while the indexed draw is refused
    // because its index buffer is gone.
    EXPECT_EQ(Backend->DrawPrimitive(ptTriangleList, 0, 1), rrOK);
    EXPECT_EQ(Backend->DrawIndexedPrimitive(ptTriangleList, 0, 3, 0, 1), rrInvalidCall);
    // Read with an 800-pixel pitch, the size this test assumes the backend's back buffer has when
    // it is never reset.
    std::vector<std::uint32_t> Pixels(800 * 600);
    ASSERT_EQ(Backend->ReadBackBuffer(Pixels.data(), 800 * 4), rrOK);
    EXPECT_EQ(Pixels[0], 0xFF00FF00u);
    Buffer.reset();
    // Freeing the bound vertex buffer makes the next draw fail instead of reading freed memory.
    EXPECT_EQ(Backend->DrawPrimitive(ptTriangleList, 0, 1), rrInvalidCall);
    Backend.reset();
    // The survivor lost its OpenGL texture with the backend; using and freeing it is harmless.
    const std::uint32_t Pixel = 0xFFFFFFFF;
    Survivor->Update({0, 0, 1, 1}, &Pixel, 4);
    Survivor.reset();
}

} // namespace
