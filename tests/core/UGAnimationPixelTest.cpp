// Animations drawn on real pixels through the headless device: a channel shaped and tinted by
// the mask channel after it, a mask of no size on screen, and the device state left as it was.
#include "PixelTestSupport.h"
#include "UGAnimation.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGLivePicture.h"
#include "UGSprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Each test gets a fresh 128 x 96 headless device with an open scene cleared to opaque black, so
// any pixel that no channel touched reads back as 0xFF000000.
class AnimationPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device.reset(new TGGraphicsDevice());
        Device->Initialize(128, 96, &Host, false, false, false);
        ASSERT_TRUE(Device->BeginScene());
        Device->Erase(TGColor(0xFF000000));
    }
    // The animation, whose channels refer to the sprites, is released before the sprites' owner,
    // and the device goes last.
    void TearDown() override {
        Animation.reset();
        Owner.reset();
        Device.reset();
    }
    // A W x H picture of one colour.
    TGSprite* NewSprite(int W, int H, TGColor Color) {
        // The sprite belongs to Owner, which frees it in TearDown; the caller never deletes it.
        auto* Sprite = new TGSprite(Owner.get());
        TGBitmap Bitmap;
        Bitmap.SetSize(W, H);
        // Pixels are 4 bytes each in B, G, R, A order, so 0xFFFF4020 is written as the bytes 20 40
        // FF FF.
        for (int I = 0; I < W * H; ++I) {
            std::uint8_t* P = Bitmap.GetRawBits() + I * 4;
            P[0] = Color.B, P[1] = Color.G, P[2] = Color.R, P[3] = Color.A;
        }
        Sprite->LoadFromBitmap(Bitmap);
        return Sprite;
    }
    // Each value is a single term at time 0, so the channel looks the same at any clock time. The
    // animation takes the channel, and the order of the Add calls decides which channel a mask
    // acts on.
    TGLivePicture* AddPicture(TGGraphic* Graphic, float X, float Y, bool IsMask = false) {
        auto* Channel = new TGLivePicture();
        Channel->GetGfxURLSeq()->SetResValue(0, Graphic);
        Channel->GetXSeq()->SetRealValue(0, X);
        Channel->GetYSeq()->SetRealValue(0, Y);
        Channel->SetIsMask(IsMask);
        Animation->Add(Channel);
        return Channel;
    }
    // The global qualifier is needed because this member hides the free function of the same name.
    void ReadFrame(TGBitmap& Frame) { ::ReadFrame(*Device, Frame); }
    // Repacks the BGRA bytes as 0xAARRGGBB; rows lie Width x 4 bytes apart.
    static TGColor Pixel(TGBitmap& Frame, int X, int Y) {
        const std::uint8_t* P = Frame.GetRawBits() + (Y * Frame.GetWidth() + X) * 4;
        return TGColor(std::uint32_t(P[3]) << 24 | std::uint32_t(P[2]) << 16 | std::uint32_t(P[1]) << 8 |
                       P[0]);
    }
    // Alpha is left out, and the tolerance applies to each of R, G and B on its own.
    static bool Near(TGColor A, TGColor B, int Tolerance) {
        return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance &&
               std::abs(A.B - B.B) <= Tolerance;
    }

    // Host is declared first so it is destroyed last, after the device that was given its address.
    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device;
    TGPtr<TGObject> Owner{new TGObject()};
    TGPtr<TGAnimation> Animation{new TGAnimation()};
};

// The overlap is tinted by multiplying with the mask colour and its alpha. An opaque white mask
// keeps FF 40 20, a half transparent white mask halves it to about 80 20 0F, and a blue mask keeps
// only the blue 20.
TEST_F(AnimationPixelTest, AMaskShapesAndTintsTheChannelBeforeIt) {
    struct Case {
        const char* Name;
        TGColor MaskColor;
        TGColor Inside;
    } Cases[] = {
        {"an opaque white mask", TGColor(0xFFFFFFFF), TGColor(0xFFFF4020)},
        {"a half transparent mask", TGColor(0x80FFFFFF), TGColor(0xFF80200F)},
        {"a blue mask", TGColor(0xFF0000FF), TGColor(0xFF000020)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new animation and a cleared screen for each case keep one case's drawing out of the
        // next.
        Animation.reset(new TGAnimation());
        Device->Erase(TGColor(0xFF000000));
        // The picture covers x 10..49 and y 10..39, and the mask covers x 10..29 and y 0..39. Only
        // their overlap, x 10..29 and y 10..39, may show colour.
        AddPicture(NewSprite(40, 30, TGColor(0xFFFF4020)), 10, 10);
        // The mask covers the left half of the picture and reaches out beyond its top.
        AddPicture(NewSprite(20, 40, C.MaskColor), 10, 0, true);
        Animation->SetElapsedTime(0);
        Animation->Draw();
        // After drawing, the device state stack and the global MaskRenderingStep are both back to
        // zero.
        EXPECT_EQ(Device->GetStateStackSize(), 0);
        EXPECT_EQ(MaskRenderingStep, 0);
        TGBitmap Frame;
        ReadFrame(Frame);
        // The scene is begun again after the read-back, so the next case has one to draw into.
        ASSERT_TRUE(Device->BeginScene());
        for (const auto& [X, Y] : {std::pair{12, 12}, {28, 38}, {20, 25}})
            EXPECT_TRUE(Near(Pixel(Frame, X, Y), C.Inside, 3))
                << X << "," << Y << ": " << std::hex << Pixel(Frame, X, Y).Value();
        // These points lie in the picture beside the mask, in the mask above the picture, or in
        // neither. All of them stay black, so the mask itself leaves no colour.
        for (const auto& [X, Y] : {std::pair{32, 12}, {48, 38}, {15, 5}, {5, 20}, {60, 60}})
            EXPECT_TRUE(Near(Pixel(Frame, X, Y), TGColor(0xFF000000), 3))
                << X << "," << Y << ": " << std::hex << Pixel(Frame, X, Y).Value();
    }
}

TEST_F(AnimationPixelTest, AChannelOffScreenOrOfNoSizeDrawsNothingThroughItsMask) {
    // -500 puts a full 40 x 30 picture wholly off screen. 10 puts a 1 x 1 picture under the mask
    // but scales its X by 0, so it has no width.
    for (const float X : {-500.0f, 10.0f}) {
        Animation.reset(new TGAnimation());
        Device->Erase(TGColor(0xFF000000));
        AddPicture(X < 0 ? NewSprite(40, 30, TGColor(0xFFFFFFFF)) : NewSprite(1, 1, TGColor(0xFFFFFFFF)), X,
                   10)
            ->GetScaleXSeq()
            ->SetRealValue(0, X < 0 ? 1.0f : 0.0f);
        AddPicture(NewSprite(20, 40, TGColor(0xFFFFFFFF)), 10, 0, true);
        Animation->SetElapsedTime(0);
        Animation->Draw();
        EXPECT_EQ(Device->GetStateStackSize(), 0);
        TGBitmap Frame;
        ReadFrame(Frame);
        ASSERT_TRUE(Device->BeginScene());
        // Every third pixel in both directions must be exactly black; ASSERT stops at the first
        // miss.
        for (int Y = 0; Y < 96; Y += 3)
            for (int PX = 0; PX < 128; PX += 3)
                ASSERT_TRUE(Near(Pixel(Frame, PX, Y), TGColor(0xFF000000), 0)) << PX << "," << Y;
    }
}

// The mask is the first channel, so nothing precedes it. It draws nothing at (15, 15), and the
// green picture after it draws as usual.
TEST_F(AnimationPixelTest, AMaskWithoutAChannelBeforeItIsNotDrawn) {
    AddPicture(NewSprite(20, 20, TGColor(0xFFFFFFFF)), 10, 10, true);
    AddPicture(NewSprite(20, 20, TGColor(0xFF00FF00)), 50, 10);
    Animation->SetElapsedTime(0);
    Animation->Draw();
    TGBitmap Frame;
    ReadFrame(Frame);
    EXPECT_TRUE(Near(Pixel(Frame, 15, 15), TGColor(0xFF000000), 0));
    EXPECT_TRUE(Near(Pixel(Frame, 55, 15), TGColor(0xFF00FF00), 0));
}

} // namespace
