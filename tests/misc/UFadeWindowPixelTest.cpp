// Fade windows on real pixels through the headless device: the overlay darkens the whole device
// by the fade value, wherever the window stands, and leaves the children after the last faded
// widget untouched.
#include "PixelTestSupport.h"
#include "UFadeWindow.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGSprite.h"

#include <gtest/gtest.h>

namespace {

class FadeWindowPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGWindow::Register();
        Device.reset(new TGGraphicsDevice());
        Device->Initialize(128, 96, &Host, false, false, false);
        // The window stands off the device's corner; the overlay must not follow it.
        Window.reset(new TFadeWindow());
        Window->SetLeft(16);
        Window->SetTop(8);
        Window->SetWidth(64);
        Window->SetHeight(48);
        SetWindowMousePos({-1, -1}, 0);
    }
    void TearDown() override {
        Window.reset();
        Owner.reset();
        Device.reset();
    }
    TGPicture* WhitePicture(float L, float T, float W, float H) {
        TGSprite* Sprite = SolidSprite(Owner.get(), TGColor(0xFFFFFFFF), 4, 4);
        auto* Picture = new TGPicture(Window.get());
        Picture->SetLeft(L);
        Picture->SetTop(T);
        Picture->SetWidth(W);
        Picture->SetHeight(H);
        Picture->SetGfx(Sprite);
        Window->Add(Picture);
        return Picture;
    }
    void DrawFrame(TGBitmap& Frame) {
        ASSERT_TRUE(Device->BeginScene());
        Device->Erase(TGColor(0xFF0000FF));
        Window->DrawTree();
        ReadFrame(*Device, Frame);
    }

    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device;
    TGPtr<TGObject> Owner{new TGObject()};
    TGPtr<TFadeWindow> Window;
};

TEST_F(FadeWindowPixelTest, HalfwayThroughAFadeInTheFrameIsHalfDarkExceptAfterTheLastFadedWidget) {
    TGPicture* Faded = WhitePicture(0, 0, 40, 40); // screen 16..56 x 8..48
    WhitePicture(44, 0, 16, 16);                   // screen 60..76 x 8..24, drawn after the overlay
    Window->FadeIn(false, false, Faded);
    for (int I = 0; I < 16; ++I)
        Window->UpdateTree(0.01f);
    ASSERT_FLOAT_EQ(Window->GetFadeValue(), 128);
    TGBitmap Frame;
    DrawFrame(Frame); // the overlay joins last and needs this frame to settle after Faded
    DrawFrame(Frame);
    ExpectColor(Frame, 36, 28, TGColor(0xFF808080), "the faded picture");
    ExpectColor(Frame, 68, 16, TGColor(0xFFFFFFFF), "the picture after the overlay");
    ExpectColor(Frame, 4, 90, TGColor(0xFF000080), "the background, outside the window");
    EXPECT_EQ(Device->GetStateStackSize(), 0);
}

TEST_F(FadeWindowPixelTest, TheOverlayFollowsTheFadeValueFromBlackToClear) {
    WhitePicture(0, 0, 64, 48);
    struct {
        float Value;
        TGColor Picture, Background;
    } Cases[] = {
        {0, TGColor(0xFF000000), TGColor(0xFF000000)},
        {64, TGColor(0xFF404040), TGColor(0xFF000040)},
        {255, TGColor(0xFFFFFFFF), TGColor(0xFF0000FF)},
    };
    Window->FadeIn(false, false, nullptr);
    for (const auto& Case : Cases) {
        Window->SetFadeValue(Case.Value);
        TGBitmap Frame;
        DrawFrame(Frame);
        ExpectColor(Frame, 40, 30, Case.Picture, "the picture");
        ExpectColor(Frame, 120, 4, Case.Background, "the background");
    }
}

} // namespace
