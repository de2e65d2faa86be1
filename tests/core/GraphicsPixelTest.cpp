// The whole drawing path on real pixels: the graphics device over the OpenGL backend (EGL
// surfaceless on llvmpipe), sprites packed into shared atlas pages, blending, tints, grey mode,
// and the frame read back as the screenshot sees it.
#include "PixelTestSupport.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGSprite.h"
#include "UGStream.h"
#include "UGTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// A picture whose every pixel differs from its neighbours, so that a texel off by one shows.
void MakePattern(TGBitmap& Bitmap, int W, int H, std::uint8_t Alpha, int Seed) {
    Bitmap.SetSize(W, H);
    std::uint8_t* Bits = Bitmap.GetRawBits();
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            std::uint8_t* P = Bits + (Y * W + X) * 4;
            P[0] = std::uint8_t(X * 37 + Seed);
            P[1] = std::uint8_t(Y * 53 + Seed * 3);
            P[2] = std::uint8_t((X ^ Y) * 29 + 7);
            P[3] = Alpha;
        }
}

class GraphicsPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device.reset(new TGGraphicsDevice());
        Device->Initialize(128, 96, &Host, false, false, false);
        ASSERT_TRUE(Device->BeginScene());
        Device->Erase(TGColor(0xFF000000));
    }
    void TearDown() override {
        Owner.reset();
        Device.reset();
    }
    TGSprite* NewSprite(int W, int H, int Seed, std::uint8_t Alpha = 255) {
        auto* Sprite = new TGSprite(Owner.get());
        TGBitmap Bitmap;
        MakePattern(Bitmap, W, H, Alpha, Seed);
        Sprite->LoadFromBitmap(Bitmap);
        return Sprite;
    }
    // The frame as the screenshot writes it, read back through the PNG writer and reader.
    void ReadFrame(TGBitmap& Frame) { ::ReadFrame(*Device, Frame); }

    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device;
    TGPtr<TGObject> Owner{new TGObject()};
};

TEST_F(GraphicsPixelTest, SpritesOnASharedAtlasPageDrawTheirPicturesExactlyOneToOne) {
    // Two pictures that are not powers of two land on one shared page; each must show only
    // its own texels, without a seam from its neighbour.
    TGSprite* A = NewSprite(30, 20, 1);
    TGSprite* B = NewSprite(17, 41, 2);
    A->TGGraphic::Draw(5, 6, 0, 0, 0, 1, 1);
    B->TGGraphic::Draw(60, 40, 0, 0, 0, 1, 1);
    EXPECT_EQ(A->GetTexture()->GetData()->GetTexture(), B->GetTexture()->GetData()->GetTexture())
        << "both pictures share one page";
    TGBitmap Frame;
    ReadFrame(Frame);
    struct Case {
        TGSprite* Sprite;
        int X, Y;
    } Cases[] = {{A, 5, 6}, {B, 60, 40}};
    for (const Case& C : Cases) {
        TGBitmap& Source = C.Sprite->GetBitmap();
        int Wrong = 0;
        for (int Y = 0; Y < Source.GetHeight(); ++Y)
            for (int X = 0; X < Source.GetWidth(); ++X)
                if (Frame.GetPixel(C.X + X, C.Y + Y) != Source.GetPixel(X, Y)) ++Wrong;
        EXPECT_EQ(Wrong, 0) << "pixels differing from the picture drawn at " << C.X << "," << C.Y;
    }
    EXPECT_EQ(Frame.GetPixel(4, 6), TGColor(0xFF000000)) << "nothing outside the picture";
    EXPECT_EQ(Frame.GetPixel(35, 6), TGColor(0xFF000000));
}

// A picture stretched over the whole frame covers it edge to edge, each texel on the block of
// pixels it is stretched to: no shift by the stretch factor, no empty band at the right and bottom.
TEST(GraphicsStretchPixelTest, AStretchedPictureCoversItsAreaEdgeToEdge) {
    struct Case {
        int Width, Height;    // the picture
        float ScaleX, ScaleY; // its stretch
        int FrameW, FrameH;   // the frame it fills
    } Cases[] = {{8, 6, 50, 50, 400, 300}, {5, 4, 3, 7, 15, 28}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::Message()
                     << C.Width << "x" << C.Height << " stretched " << C.ScaleX << "x" << C.ScaleY);
        TGHeadlessWindowHost Host;
        TGPtr<TGGraphicsDevice> Device(new TGGraphicsDevice());
        Device->Initialize(C.FrameW, C.FrameH, &Host, false, false, false);
        ASSERT_TRUE(Device->BeginScene());
        Device->Erase(TGColor(0xFF000000));
        TGPtr<TGObject> Owner(new TGObject());
        auto* Sprite = new TGSprite(Owner.get());
        TGBitmap Picture;
        MakePattern(Picture, C.Width, C.Height, 255, 5);
        Sprite->LoadFromBitmap(Picture);
        // Point sampling, so that every pixel shows exactly one texel.
        Sprite->TGGraphic::Draw(0, 0, 0, 0, 0, C.ScaleX, C.ScaleY, clWhite, bDefault, tfPoint);
        TGBitmap Frame;
        ReadFrame(*Device, Frame);
        int Wrong = 0, FirstX = -1, FirstY = -1;
        for (int Y = 0; Y < C.FrameH; ++Y)
            for (int X = 0; X < C.FrameW; ++X) {
                const TGColor Texel = Picture.GetPixel(int(float(X) / C.ScaleX), int(float(Y) / C.ScaleY));
                if (Frame.GetPixel(X, Y) != Texel && Wrong++ == 0) {
                    FirstX = X;
                    FirstY = Y;
                }
            }
        EXPECT_EQ(Wrong, 0) << "pixels not showing their texel; the first at " << FirstX << "," << FirstY;
        Owner.reset();
        Device.reset();
    }
}

TEST_F(GraphicsPixelTest, TintsBlendingAndGreyModeReachThePixels) {
    TGBitmap White;
    White.SetSize(8, 8);
    for (int I = 0; I < 64; ++I)
        White.SetPixel(I % 8, I / 8, TGColor(0xFFC08040));
    auto* Sprite = new TGSprite(Owner.get());
    Sprite->LoadFromBitmap(White);
    Device->Erase(TGColor(0xFF204060));
    struct Case {
        int X;
        TGColor Tint;
        TGBlending Blending;
        bool Grey;
        TGColor Expected;
    } Cases[] = {
        {0, clWhite, bDefault, false, TGColor(0xFFC08040)},
        {10, TGColor(0x80FFFFFF), bDefault, false, TGColor(0xFF706050)}, // half over the background
        {20, clWhite, bAdd, false, TGColor(0xFFE0C0A0)},                 // added (destination alpha 1)
        {30, TGColor(0xFF808080), bDefault, false, TGColor(0xFF604020)}, // modulated by grey
        {40, clWhite, bDefault, true, TGColor(0xFF8B8B8B)},              // the grey copy
    };
    for (const Case& C : Cases) {
        GrayscaleMode = C.Grey ? grayOn : grayOff;
        Sprite->Draw(MatTranslation(float(C.X), 0, 0), C.Blending, C.Tint);
    }
    GrayscaleMode = grayOff;
    TGBitmap Frame;
    ReadFrame(Frame);
    for (const Case& C : Cases) {
        const TGColor P = Frame.GetPixel(C.X + 4, 4);
        EXPECT_NEAR(P.R, C.Expected.R, 2) << C.X;
        EXPECT_NEAR(P.G, C.Expected.G, 2) << C.X;
        EXPECT_NEAR(P.B, C.Expected.B, 2) << C.X;
    }
    EXPECT_EQ(Device->GetStateStackSize(), 0);
}

TEST_F(GraphicsPixelTest, TheScreenshotIsTheFrameJustDrawn) {
    TGSprite* Sprite = NewSprite(40, 30, 3);
    Sprite->TGGraphic::Draw(10, 10, 0, 0, 0, 1, 1);
    Device->EndScene();
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("gw-pixel-shots-" + std::to_string(getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    EXPECT_EQ(Device->MakeScreenshot(Folder.string()), (Folder / "screenshot0000.jpg").string());
    TGBitmap Shot;
    Shot.LoadFromFile((Folder / "screenshot0000.jpg").string());
    std::filesystem::remove_all(Folder);
    ASSERT_EQ(Shot.GetWidth(), 128);
    // JPEG at quality 100 keeps flat areas within a few levels; the patterned picture is checked
    // on its average so that ringing at the busy edges does not count.
    EXPECT_NEAR(Shot.GetPixel(100, 80).R, 0, 3);
    long Sum = 0, Expected = 0;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            Sum += Shot.GetPixel(10 + X, 10 + Y).G;
            Expected += Sprite->GetBitmap().GetPixel(X, Y).G;
        }
    EXPECT_NEAR(double(Sum) / 1200, double(Expected) / 1200, 2.0);
}

} // namespace
