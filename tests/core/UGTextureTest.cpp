/*
 * Exercises the texture layer through a graphics device fixture whose backend logs calls, holds
 * stage states and transforms, and can be told to make texture creation fail. Managed textures
 * load a bitmap and get a page only when GetD3DTexture or SetTexture asks for one. They share data
 * by reference count, and they lose pages to budget eviction or a device reset, rebuilding them
 * from the bitmap. Simple textures and render target surfaces are sized first and created lazily;
 * the tests check their lock rules, format fallback and memory accounting. PatternBitmap gives
 * pixels distinct colours so ReadBack comparisons catch misplaced pixels.
 */
#include "UGTexture.h"
#include "GraphicsTestSupport.h"
#include "UGBitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using TTextureTest = TGraphicsDeviceTest;

// Pixel (X, Y) is (X, Y, X + Y, 255 - X) as B, G, R, A, so that every pixel differs.
std::unique_ptr<TGBitmap> PatternBitmap(int Width, int Height) {
    auto Bitmap = std::make_unique<TGBitmap>();
    Bitmap->SetSize(Width, Height);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            TGColor C;
            // Channels wrap modulo 256 through the uint8_t casts, so widths above 256, as in the
            // 600 and 3000 cases, repeat colours; comparisons still hold because both sides come
            // from this same function.
            C.B = std::uint8_t(X);
            C.G = std::uint8_t(Y);
            C.R = std::uint8_t(X + Y);
            C.A = std::uint8_t(255 - X);
            Bitmap->SetPixel(X, Y, C);
        }
    return Bitmap;
}

// Reads Rect into a tightly packed vector: the pitch passed is Width * 4, one 4-byte TGColor per
// pixel, so row Y starts at element Y * Width.
std::vector<TGColor> ReadBack(IGBackendTexture* Texture, const TGRect& Rect) {
    std::vector<TGColor> Pixels(std::size_t(Rect.Width()) * Rect.Height());
    Texture->Read(Rect, Pixels.data(), Rect.Width() * 4);
    return Pixels;
}

TEST_F(TTextureTest, ManagedTexturesMapTheUnitSquareOntoTheirPlaceOnAPage) {
    struct TCase {
        int Width, Height;
        int PageWidth, PageHeight;
        TGTextureAddress Address;
    };
    // Each case names the page the texture is expected to pick: 600 x 100 lands on a 1024 x 128
    // page and is clamped, while 64 x 64 fills its page exactly and wraps.
    const TCase Cases[] = {
        {64, 64, 64, 64, tadWrap},
        {600, 100, 1024, 128, tadClamp},
        {100, 50, 256, 256, tadClamp},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " x " << Case.Height);
        TGManagedTexture Texture;
        Texture.Load(*PatternBitmap(Case.Width, Case.Height));
        // Clearing the log first makes CountCalls below count only what SetTexture issued.
        Backend->ClearLog();
        Device->SetTexture(2, &Texture);
        TGSimpleTexture* Page = Texture.GetData()->GetTexture();
        ASSERT_NE(Page, nullptr);
        EXPECT_EQ(Page->GetWidth(), Case.PageWidth);
        EXPECT_EQ(Page->GetHeight(), Case.PageHeight);
        const TGRect Extent = Texture.GetData()->GetBitmapExtent();
        EXPECT_EQ(Extent.Width(), Case.Width);
        EXPECT_EQ(Extent.Height(), Case.Height);
        EXPECT_EQ(Backend->GetTextureStageState(2, tssAddressU), std::uint32_t(Case.Address));
        EXPECT_EQ(Backend->GetTextureStageState(2, tssAddressV), std::uint32_t(Case.Address));
        EXPECT_EQ(Backend->GetTextureStageState(2, tssTextureTransformFlags), 2u);
        const TGMatrix& M = Backend->GetTransform(TGTransformType(ttTexture0 + 2));
        // The matrix scales the unit square to the bitmap's share of the page and offsets it to
        // the extent's corner; for 600 x 100 on 1024 x 128 the scales are 600/1024 = 0.5859375 and
        // 100/128 = 0.78125.
        EXPECT_FLOAT_EQ(M.M[0][0], float(Case.Width) / float(Case.PageWidth));
        EXPECT_FLOAT_EQ(M.M[1][1], float(Case.Height) / float(Case.PageHeight));
        EXPECT_FLOAT_EQ(M.M[2][0], float(Extent.Left) / float(Case.PageWidth));
        EXPECT_FLOAT_EQ(M.M[2][1], float(Extent.Top) / float(Case.PageHeight));
        EXPECT_EQ(Backend->CountCalls("SetTransform(ttTexture0)"), 0) << "stage 2 has a matrix of its own";
        // The pixels arrived exactly where the extent says.
        const auto Source = PatternBitmap(Case.Width, Case.Height);
        const std::vector<TGColor> Pixels = ReadBack(Texture.GetD3DTexture(), Extent);
        // The byte comparison treats the read-back TGColors and the bitmap's bits as the same
        // 4-byte-per-pixel layout.
        EXPECT_EQ(std::memcmp(Pixels.data(), Source->GetBits().data(), Pixels.size() * 4), 0);
        // Unbinding here keeps stage 2 from staying bound to a texture that is destroyed at the
        // end of this iteration.
        Device->SetTexture(2, nullptr);
    }
}

TEST_F(TTextureTest, TheGreyCopyWeighsTheChannelsAndKeepsAlpha) {
    TGBitmap Bitmap;
    Bitmap.SetSize(3, 1);
    Bitmap.SetPixel(0, 0, TGColor(0x80FF0000));
    Bitmap.SetPixel(1, 0, TGColor(0xFF00FF00));
    Bitmap.SetPixel(2, 0, TGColor(0x10FFFFFF));
    TGManagedTexture Texture;
    Texture.Load(Bitmap);
    Texture.SetApplyGrayscaled(true);
    IGBackendTexture* Page = Texture.GetD3DTexture();
    ASSERT_NE(Page, nullptr);
    // Asking for the grey copy builds only the grey page; the ordinary page stays unmade.
    EXPECT_EQ(Texture.GetData()->GetTexture(), nullptr) << "only the grey copy was asked for";
    // Worked example: for the first pixel R = 255 gives 255 * 76 / 256 = 75 and G and B add 0, so
    // grey is 0x4B with alpha 0x80 kept; white gives 75 + 150 + 27 = 252 = 0xFC.
    const std::vector<TGColor> Pixels = ReadBack(Page, Texture.GetData()->GetGrayscaledBitmapExtent());
    // (R * 76) div 256 + (G * 151) div 256 + (B * 28) div 256, each term truncated.
    EXPECT_EQ(Pixels[0], TGColor(0x804B4B4B));
    EXPECT_EQ(Pixels[1], TGColor(0xFF969696));
    EXPECT_EQ(Pixels[2], TGColor(0x10FCFCFC));
}

TEST_F(TTextureTest, ManagedTexturesShareTheirData) {
    TGManagedTexture A, B;
    A.Load(*PatternBitmap(20, 10));
    // AssignTo makes B share A's data rather than copy it, hence the reference count of 2.
    A.AssignTo(&B);
    EXPECT_TRUE(B.SameTexture(&A));
    EXPECT_EQ(A.GetData()->GetRefCount(), 2);
    EXPECT_EQ(B.GetWidth(), 20);
    // While the data is shared B refuses a size change; ErrorOf yields the error text, empty when
    // nothing is raised.
    EXPECT_NE(ErrorOf([&] { B.SetWidth(5); }), "");
    // Emptying B detaches it from the shared data, dropping A's count back to 1 while A keeps its
    // pixels.
    B.SetIsEmpty(true);
    EXPECT_TRUE(B.GetIsEmpty());
    EXPECT_FALSE(B.SameTexture(&A));
    EXPECT_EQ(A.GetData()->GetRefCount(), 1);
    EXPECT_EQ(B.GetD3DTexture(), nullptr) << "an empty texture has nothing to draw";
    TGBitmap Saved;
    A.Save(Saved);
    EXPECT_EQ(Saved.GetBits(), PatternBitmap(20, 10)->GetBits());
}

TEST_F(TTextureTest, PagesBeyondTheBudgetAreEvictedOldestFirst) {
    // One 256 x 256 page at 4 bytes a pixel is 262144 bytes; the limit holds exactly two.
    const std::int64_t Page = 256 * 256 * 4;
    Device->SetMemoryLimit(2 * Page);
    TGManagedTexture A, B, C;
    A.Load(*PatternBitmap(256, 256));
    B.Load(*PatternBitmap(256, 256));
    C.Load(*PatternBitmap(256, 256));
    A.GetD3DTexture();
    B.GetD3DTexture();
    A.GetD3DTexture(); // B is now the oldest
    EXPECT_EQ(Device->GetMemoryUsage(), 2 * Page);
    // C's page would exceed the limit, so the least recently accessed page, B's, is evicted rather
    // than A's.
    C.GetD3DTexture();
    EXPECT_NE(A.GetData()->GetTexture(), nullptr);
    EXPECT_EQ(B.GetData()->GetTexture(), nullptr);
    EXPECT_NE(C.GetData()->GetTexture(), nullptr);
    EXPECT_EQ(Device->GetMemoryUsage(), 2 * Page);
    EXPECT_EQ(Device->GetManagedTexturesStorage()->GetItems().size(), 2u);
    // The evicted texture comes back from its bitmap.
    const std::vector<TGColor> Pixels = ReadBack(B.GetD3DTexture(), {0, 0, 256, 256});
    EXPECT_EQ(std::memcmp(Pixels.data(), PatternBitmap(256, 256)->GetBits().data(), Pixels.size() * 4), 0);
}

TEST_F(TTextureTest, RunningOutOfVideoMemoryEvictsPagesForAtMostThreeRounds) {
    struct TCase {
        int Failures;
        const char* Error;
    };
    // Each case makes CreateTexture fail the given number of times; two failures are still
    // recovered from by evicting, three end in the error.
    const TCase Cases[] = {{0, ""}, {2, ""}, {3, "Out of video memory"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Failures);
        TGManagedTexture Old;
        Old.Load(*PatternBitmap(32, 32));
        // Old's page exists so that a failed creation has something to evict.
        Old.GetD3DTexture();
        Backend->FailNext("CreateTexture", Case.Failures, rrOutOfVideoMemory);
        TGSimpleTexture Texture;
        Texture.SetWidth(100);
        Texture.SetHeight(60);
        EXPECT_EQ(ErrorOf([&] { Texture.GetD3DTexture(); }), Case.Error);
        EXPECT_EQ(Old.GetData()->GetTexture() == nullptr, Case.Failures > 0)
            << "a failure evicts the old page";
        EXPECT_EQ(Texture.HasD3DTexture(), *Case.Error == 0);
        if (Texture.HasD3DTexture()) {
            // 100 x 60 rounds up to 128 x 64, so the page costs 128 * 64 * 4 = 32768 bytes.
            EXPECT_EQ(Texture.GetTextureSize(), 128 * 64 * 4);
        }
    }
}

TEST_F(TTextureTest, FormatsAreTriedInTheirOrder) {
    // The first format is refused once, so creation moves on to the next format in its order; the
    // log records each attempt by format number.
    Backend->FailNext("CreateTexture", 1, rrWrongTextureFormat);
    TGSimpleTexture Texture;
    Texture.SetWidth(4);
    Texture.SetHeight(4);
    Texture.GetD3DTexture();
    EXPECT_EQ(Backend->CountCalls("CreateTexture(4,4,21,0)"), 1);
    EXPECT_EQ(Backend->CountCalls("CreateTexture(4,4,26,0)"), 1);
    EXPECT_EQ(Texture.GetTextureSize(), 4 * 4 * 2) << "a 16-bit format counts two bytes a pixel";

    // With Force16Bit set the render target surface goes straight to a 16-bit format, costing 30 *
    // 20 * 2 = 1200 bytes.
    Device->SetForce16Bit(true);
    TGRenderTargetSurface Surface;
    Surface.SetSize(30, 20);
    Surface.GetD3DSurface();
    EXPECT_EQ(Backend->CountCalls("CreateTexture(30,20,23,1)"), 1);
    EXPECT_EQ(Surface.GetSurfaceSize(), 30 * 20 * 2);

    // Here creation is refused with rrNotAvailable, and the texture raises the backend's error
    // name.
    Backend->FailNext("CreateTexture", -1, rrNotAvailable);
    TGSimpleTexture Refused;
    Refused.SetWidth(4);
    Refused.SetHeight(4);
    EXPECT_EQ(ErrorOf([&] { Refused.GetD3DTexture(); }), "D3DERR_NOTAVAILABLE");
}

TEST_F(TTextureTest, SimpleTexturesRefuseWhatTheyCannotDo) {
    // The maximum is 1024, so a width of 1025 is refused.
    Backend->SetMaxTextureSize({1024, 1024});
    TGSimpleTexture Large;
    Large.SetWidth(1025);
    Large.SetHeight(4);
    EXPECT_EQ(ErrorOf([&] { Large.GetD3DTexture(); }), "Texture size too large");

    TGSimpleTexture Empty;
    EXPECT_EQ(ErrorOf([&] { Empty.Lock(); }), "Can't lock empty texture");
    TGSimpleTexture Target;
    Target.SetWidth(8);
    Target.SetHeight(8);
    Target.SetRenderTarget(true);
    EXPECT_EQ(ErrorOf([&] { Target.Lock(); }), "Can't lock render target");
    TGSimpleTexture Plain;
    Plain.SetWidth(8);
    Plain.SetHeight(8);
    // Plain now holds the lock; while locked it refuses a second lock and a size change.
    Plain.Lock();
    EXPECT_EQ(ErrorOf([&] { Plain.Lock(); }), "Texture is already locked");
    EXPECT_NE(ErrorOf([&] { Plain.SetWidth(4); }), "");
    TGSimpleTexture Other;
    Other.SetWidth(8);
    Other.SetHeight(8);
    EXPECT_NE(ErrorOf([&] { Other.Lock(); }), "") << "one staging surface, one lock";
    Plain.Unlock();
    // Unlocking twice is an error, so Lock and Unlock must pair.
    EXPECT_NE(ErrorOf([&] { Plain.Unlock(); }), "");
}

TEST_F(TTextureTest, SimpleTexturesRoundTripTheirPixelsAndTheirBudget) {
    // Wider than the staging surface's first size: it grows instead of being overrun.
    const struct { int Width, Height; } Sizes[] = {{100, 50}, {3000, 3}};
    for (auto [Width, Height] : Sizes) {
        SCOPED_TRACE(Width);
        {
            TGSimpleTexture Texture;
            Texture.Load(*PatternBitmap(Width, Height));
            // Memory is counted for the rounded-up texture: 100 x 50 uses 128 * 64 * 4 = 32768
            // bytes, 3000 x 3 uses 4096 * 4 * 4 = 65536.
            EXPECT_EQ(Device->GetMemoryUsage(), std::int64_t(NearestPow2(Width)) * NearestPow2(Height) * 4);
            TGBitmap Saved;
            Texture.Save(Saved);
            EXPECT_EQ(Saved.GetBits(), PatternBitmap(Width, Height)->GetBits());
            // The texture matrix shows only the used part of the rounded-up texture.
            Device->SetTexture(3, &Texture);
            const TGMatrix& M = Backend->GetTransform(TGTransformType(ttTexture0 + 3));
            EXPECT_FLOAT_EQ(M.M[0][0], float(Width) / float(NearestPow2(Width)));
            EXPECT_FLOAT_EQ(M.M[1][1], float(Height) / float(NearestPow2(Height)));
            EXPECT_EQ(Backend->GetTextureStageState(3, tssAddressU), std::uint32_t(tadWrap));
        }
        // Leaving the block destroys the texture, which returns its bytes to the budget and leaves
        // stage 3 unbound.
        EXPECT_EQ(Device->GetMemoryUsage(), 0);
        EXPECT_EQ(Device->GetTexture(3), nullptr);
    }
}

TEST_F(TTextureTest, SharedBackendTexturesAreCountedOnce) {
    {
        TGSimpleTexture A, B;
        A.SetWidth(16);
        A.SetHeight(16);
        // Before creation neither has a backend texture, yet they do not count as the same.
        EXPECT_FALSE(B.SameTexture(&A)) << "textures not made yet are still different images";
        A.GetD3DTexture();
        A.AssignTo(&B);
        EXPECT_TRUE(B.SameTexture(&A));
        // A and B share one backend texture, so its 16 * 16 * 4 = 1024 bytes are counted once and
        // fall to 0 only when both are gone.
        EXPECT_EQ(Device->GetMemoryUsage(), 16 * 16 * 4);
    }
    EXPECT_EQ(Device->GetMemoryUsage(), 0);
}

TEST_F(TTextureTest, TheAccessCounterWrapsWithoutReorderingThePages) {
    TGManagedTexture A, B;
    A.Load(*PatternBitmap(16, 16));
    B.Load(*PatternBitmap(32, 32));
    A.GetD3DTexture();
    B.GetD3DTexture();
    // Two more accesses bring the counter to INT32_MAX; the expected values show the counter and
    // each stamp then drop by 0x3FFFFFFF, so B stays one below A and eviction order is kept.
    TextureAccessCounter = INT32_MAX - 2;
    B.GetD3DTexture();
    A.GetD3DTexture();
    EXPECT_EQ(TextureAccessCounter, INT32_MAX - 0x3FFFFFFF);
    EXPECT_EQ(B.GetData()->GetTexture()->GetLastAccess(), INT32_MAX - 2 - 0x3FFFFFFF);
    EXPECT_EQ(A.GetData()->GetTexture()->GetLastAccess(), INT32_MAX - 1 - 0x3FFFFFFF);
    TGSimpleTexture* PageA = A.GetData()->GetTexture();
    TextureAccessCounter = 0;
    // DecreaseAccessTimes lowers every page's stamp by the amount given, here more than A's stamp
    // holds.
    Device->GetManagedTexturesStorage()->DecreaseAccessTimes(INT32_MAX);
    EXPECT_EQ(PageA->GetLastAccess(), 0) << "stamps stop at 0";
}

TEST_F(TTextureTest, AResetDropsEveryPageAndTexturesRebuildThem) {
    TGManagedTexture Texture;
    Texture.Load(*PatternBitmap(40, 30));
    Texture.GetD3DTexture();
    ASSERT_EQ(Device->GetManagedTexturesStorage()->GetItems().size(), 1u);
    // A reset releases every page from the storage, the budget and the backend, while the managed
    // textures keep their bitmaps.
    Device->Reset();
    EXPECT_TRUE(Device->GetManagedTexturesStorage()->GetItems().empty());
    EXPECT_EQ(Texture.GetData()->GetTexture(), nullptr);
    EXPECT_EQ(Device->GetMemoryUsage(), 0);
    EXPECT_EQ(Backend->GetLiveTextures(), 0);
    const std::vector<TGColor> Pixels =
        ReadBack(Texture.GetD3DTexture(), Texture.GetData()->GetBitmapExtent());
    EXPECT_EQ(std::memcmp(Pixels.data(), PatternBitmap(40, 30)->GetBits().data(), Pixels.size() * 4), 0);
}

TEST_F(TTextureTest, RenderTargetsAreBoundAndReadBack) {
    TGSimpleTexture* Common = Device->GetCommonRenderTarget();
    // The common render target is made once and the same object is returned on later calls.
    EXPECT_EQ(Device->GetCommonRenderTarget(), Common);
    EXPECT_TRUE(Common->GetRenderTarget());
    Device->SetRenderTarget(Common);
    Device->Erase(TGColor(0x11223344));
    TGBitmap Saved;
    Common->Save(Saved);
    // Erase fills the whole target; pixel (255, 255) being filled shows the common target spans at
    // least 256 x 256.
    EXPECT_EQ(Saved.GetPixel(255, 255), TGColor(0x11223344));
    Device->SetRenderTarget(nullptr);
    // Passing nullptr unbinds the target, logged as SetRenderTarget(nil).
    EXPECT_EQ(Backend->CountCalls("SetRenderTarget(nil)"), 1);

    TGRenderTargetSurface Surface;
    Surface.SetSize(10, 6);
    Device->SetRenderTargetSurface(&Surface);
    Device->Erase(TGColor(0xFF0000FF));
    TGLockedRect Locked = Surface.Lock();
    EXPECT_EQ(Locked.Pixels(9, 5), TGColor(0xFF0000FF));
    // A write through the lock reaches the surface once Unlock runs, as the read-back of pixel (0,
    // 0) shows.
    Locked.Pixels(0, 0) = TGColor(0xFFFFFFFF);
    Surface.Unlock();
    EXPECT_EQ(ReadBack(Surface.GetD3DSurface(), {0, 0, 1, 1})[0], TGColor(0xFFFFFFFF));
}

} // namespace
