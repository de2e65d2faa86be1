// The drawn cursor: the cursor of the window under the mouse, placed by its hot spot (an animated
// cursor's first picture pivot), a cursor set by code for one frame, nothing while the mouse is
// outside the picture. Real frames through the headless device.
#include "AppTestSupport.h"
#include "PixelTestSupport.h"
#include "UGAnimation.h"
#include "UGApp.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGLivePicture.h"
#include "UGSprite.h"
#include "UGSymbol.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

const TGColor Red(0xFFFF0000);
const TGColor Green(0xFF00FF00);
const TGColor Black(0xFF000000);

class AppCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        A.reset(new TGApp(Env.Params()));
        A->Initialize();
        A->AppActivate();
        ASSERT_NE(GD, nullptr);
        GD->SetDefaultClearColor(Black);
        Window.reset(new TGWindow());
        Window->SetWidth(800);
        Window->SetHeight(600);
        Window->Show();
        A->Show(Window.get());
        // A window is drawn from the frame after its first update on.
        TGBitmap Unused;
        Frame(Unused);
    }
    void TearDown() override {
        Window.reset();
        Owner.reset();
        A->Finalize();
        A.reset();
    }
    TGSprite* Solid(TGColor Color, int W, int H) { return SolidSprite(Owner.get(), Color, W, H); }
    // The mouse at P as both the application and the system see it.
    void MoveMouse(TGPoint P) {
        Env.Host.WarpMouse(P);
        A->MouseMove(P);
    }
    void Frame(TGBitmap& Picture) {
        Tick += 10;
        bool Success = false;
        A->Draw(Success, Tick);
        const std::string File =
            (std::filesystem::temp_directory_path() /
             ("gw-cursor-" + std::to_string(getpid()) + "-" + std::to_string(Tick) + ".png"))
                .string();
        GD->SaveLastFrame(File);
        Picture.LoadFromFile(File);
        std::filesystem::remove(File);
    }
    static void Expect(TGBitmap& Picture, int X, int Y, TGColor Color) { ExpectColor(Picture, X, Y, Color); }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    TGPtr<TGObject> Owner{new TGObject()};
    TGPtr<TGWindow> Window;
    std::int64_t Tick = 0;
};

TEST_F(AppCursorTest, APictureCursorHasItsTopLeftOnTheMouse) {
    Window->SetCursor(Solid(Red, 8, 8));
    MoveMouse({100, 200});
    TGBitmap Picture;
    Frame(Picture);
    Expect(Picture, 100, 200, Red);
    Expect(Picture, 107, 207, Red);
    Expect(Picture, 99, 200, Black);
    Expect(Picture, 108, 207, Black);
}

TEST_F(AppCursorTest, AnAnimatedCursorPutsItsFirstPicturesPivotOnTheMouse) {
    auto* Cursor = new TGAnimation(Owner.get());
    auto* Picture = new TGLivePicture();
    Picture->GetGfxURLSeq()->SetResValue(0, Solid(Green, 8, 8));
    Cursor->Add(Picture);
    // As a document would have it: the animation's rectangle is the picture's, which the
    // channel centres on the animation's (0, 0).
    Cursor->SetOrigin({-4, -4, 0});
    Cursor->SetExtent({8, 8, 0});
    Picture->GetPivotXSeq()->SetRealValue(0, 0.5f);
    Picture->GetPivotYSeq()->SetRealValue(0, 0.5f);
    Window->SetCursor(Cursor);
    MoveMouse({300, 300});
    TGBitmap Frame1;
    Frame(Frame1);
    Expect(Frame1, 296, 296, Green);
    Expect(Frame1, 303, 303, Green);
    Expect(Frame1, 295, 300, Black);
    Expect(Frame1, 304, 300, Black);
}

TEST_F(AppCursorTest, ACursorSetByCodeHoldsForOneFrame) {
    Window->SetCursor(Solid(Red, 8, 8));
    MoveMouse({50, 50});
    A->GetCursor()->SetGraphic(Solid(Green, 8, 8));
    TGBitmap Picture;
    Frame(Picture);
    Expect(Picture, 52, 52, Green);
    Frame(Picture);
    Expect(Picture, 52, 52, Red);
}

TEST_F(AppCursorTest, NothingIsDrawnWhileTheSystemMouseIsOutside) {
    Window->SetCursor(Solid(Red, 8, 8));
    A->MouseMove({10, 10});
    Env.Host.WarpMouse({-5, 900});
    TGBitmap Picture;
    Frame(Picture);
    Expect(Picture, 10, 10, Black);
    Expect(Picture, 14, 14, Black);
}

} // namespace
