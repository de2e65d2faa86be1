// Widget effects drawn on real pixels through the headless device: a half-way fade, and the rest
// pose that puts the widget exactly where it normally is at the end of a show and the start of a
// hide.
#include "PixelTestSupport.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGResourceLibrary.h"
#include "UGSprite.h"
#include "UGWidgetEffect.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WidgetEffectPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGWindow::Register();
        Device.reset(new TGGraphicsDevice());
        Device->Initialize(128, 96, &Host, false, false, false);
        Window.reset(new TGWindow());
        Window->SetWidth(128);
        Window->SetHeight(96);
        SetWindowMousePos({-1, -1}, 0);
        // A white 20 x 20 picture at (40, 30) that plays the given effects.
        // The widget's own size: the picture is drawn unscaled, pixel for pixel.
        White = SolidSprite(Owner.get(), TGColor(0xFFFFFFFF), 20, 20);
    }
    void TearDown() override {
        Window.reset();
        Owner.reset();
        Device.reset();
    }
    TGPicture* AddPicture(const std::string& Effects) {
        TGXMLNode XML;
        XML.LoadFromString(
            R"(<Widget Name="P" ClassName="TGPicture" Left="40" Top="30" Width="20" Height="20">)" + Effects +
            "</Widget>");
        auto* Picture = new TGPicture(Window.get());
        Picture->LoadFromXML(&Library, XML);
        Picture->SetGfx(White);
        Window->Add(Picture);
        return Picture;
    }
    void DrawFrame(TGBitmap& Frame) {
        ASSERT_TRUE(Device->BeginScene());
        Device->Erase(TGColor(0xFF000000));
        Window->DrawTree();
        ReadFrame(*Device, Frame);
        EXPECT_EQ(Device->GetStateStackSize(), 0);
    }
    // The grey level at (X, Y).
    static int Level(TGBitmap& Frame, int X, int Y) { return Frame.GetPixel(X, Y).G; }

    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device;
    TGPtr<TGObject> Owner{new TGObject()};
    TGResourceLibrary Library;
    TGPtr<TGWindow> Window;
    TGSprite* White = nullptr;
};

TEST_F(WidgetEffectPixelTest, HalfWayThroughAFadeInTheWidgetIsHalfOpaque) {
    TGPicture* Picture = AddPicture(
        R"(<ShowEffect><Animation OriginX="0" OriginY="0" Width="20" Height="20"><Channel ClassId="LiveWidget" Visible="True"><Alpha><Term T="0" Value="0"/><Term T="400" Value="1"/></Alpha></Channel></Animation></ShowEffect>)");
    Picture->SetVisible(false);
    Picture->Show();
    Window->UpdateTree(0.2f);
    TGBitmap Frame;
    DrawFrame(Frame);
    EXPECT_NEAR(Level(Frame, 50, 40), 128, 4) << "half opacity over black";
    EXPECT_NEAR(Level(Frame, 40, 30), 128, 4) << "in its place";
    EXPECT_EQ(Level(Frame, 39, 40), 0);
    EXPECT_EQ(Level(Frame, 60, 40), 0);
    Window->UpdateTree(0.2f);
    DrawFrame(Frame);
    EXPECT_EQ(Picture->GetState(), wsDefault);
    EXPECT_NEAR(Level(Frame, 50, 40), 255, 2) << "drawn by itself once the effect is over";
}

TEST_F(WidgetEffectPixelTest, EffectsRestWhereTheWidgetNormallyIs) {
    // The widget channel slides 30 pixels to the right in the first 200 ms and then rests; the
    // effects last 400 ms. Authors place the channel anywhere: only its motion counts.
    const std::string Slide =
        R"(<Animation OriginX="0" OriginY="0" Width="20" Height="20"><Channel ClassId="LiveWidget" Visible="True"><X><Term T="0" Value="70"/><Term T="200" Value="100"/></X><Y><Term T="0" Value="5"/></Y><Alpha><Term T="400" Value="1"/></Alpha></Channel></Animation>)";
    TGPicture* Picture =
        AddPicture("<ShowEffect>" + Slide + "</ShowEffect><HideEffect>" + Slide + "</HideEffect>");
    struct {
        const char* What;
        int Offset; // where the widget's left edge is drawn, relative to its place
    } Steps[] = {{"show at 0 ms", -30},
                 {"show at 300 ms: at rest", 0},
                 {"hide at 0 ms: at rest", 0},
                 {"hide at 300 ms", 30}};
    Picture->SetVisible(false);
    Picture->Show();
    for (int I = 0; I < 4; ++I) {
        if (I == 1 || I == 3) Window->UpdateTree(0.3f);
        if (I == 2) {
            Window->UpdateTree(0.2f);
            ASSERT_EQ(Picture->GetState(), wsDefault);
            Picture->Hide();
        }
        TGBitmap Frame;
        DrawFrame(Frame);
        const int Left = 40 + Steps[I].Offset;
        EXPECT_EQ(Level(Frame, Left, 30), 255) << Steps[I].What;
        EXPECT_EQ(Level(Frame, Left + 19, 49), 255) << Steps[I].What;
        EXPECT_EQ(Level(Frame, Left - 1, 40), 0) << Steps[I].What;
        EXPECT_EQ(Level(Frame, Left + 20, 40), 0) << Steps[I].What;
        EXPECT_EQ(Level(Frame, Left + 5, 29), 0) << Steps[I].What;
    }

    // Editing tools see the channel's own placement, without the rest pose taken out.
    DesignMode = true;
    struct TReset {
        ~TReset() { DesignMode = false; }
    } Reset;
    TGBitmap Frame;
    DrawFrame(Frame);
    // The hide at 300 ms: the fix moved the channel by (70, 5), so it is at (30, 0) from the widget.
    EXPECT_EQ(Level(Frame, 40 + 30 + 10, 30 + 10), 255);
    EXPECT_EQ(Level(Frame, 40 + 60 + 10, 30 + 10), 0);
}

} // namespace
