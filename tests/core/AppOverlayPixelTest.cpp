// The application's own lines on real pixels: the debug overlay in the system font ("System.fnt"),
// switched by Ctrl+keypad divide, and the line that tells where a Ctrl+F5 screenshot went.
#include "AppTestSupport.h"
#include "BlockFontSupport.h"
#include "PixelTestSupport.h"
#include "UGApp.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGStream.h"
#include "UGVirtualKeys.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

const TGColor White(0xFFFFFFFF);
const TGColor Black(0xFF000000);

class AppOverlayPixelTest : public ::testing::Test {
protected:
    // Starts the application on data with the block font as FontURL (none when empty).
    void Start(const std::string& FontURL) {
        if (!FontURL.empty()) PutBlockFont(Env, FontURL);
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
        TGBitmap Unused;
        Frame(Unused); // a window is drawn from the frame after its first update on
    }
    void TearDown() override {
        Window.reset();
        if (A) A->Finalize();
        A.reset();
    }
    void Frame(TGBitmap& Picture, std::int64_t Step = 10) {
        Tick += Step;
        bool Success = false;
        A->Draw(Success, Tick);
        ASSERT_TRUE(Success);
        const std::string File =
            (std::filesystem::temp_directory_path() /
             ("gw-overlay-" + std::to_string(getpid()) + "-" + std::to_string(Tick) + ".png"))
                .string();
        GD->SaveLastFrame(File);
        Picture.LoadFromFile(File);
        std::filesystem::remove(File);
    }
    // Whether the overlay line Line (x = 3, y = 2 + 10 * Line) shows its first character.
    static bool LineDrawn(TGBitmap& Picture, int Line) {
        return Picture.GetPixel(5, 2 + 10 * Line + 5) == White;
    }
    static int WhitePixels(TGBitmap& Picture, int Top, int Bottom) {
        int Count = 0;
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = 0; X < 400; ++X)
                if (Picture.GetPixel(X, Y) == White) ++Count;
        return Count;
    }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    TGPtr<TGWindow> Window;
    std::int64_t Tick = 0;
};

TEST_F(AppOverlayPixelTest, TheOverlayDrawsItsLinesInTheSystemFont) {
    Start("System.fnt");
    TGBitmap Picture;
    Frame(Picture);
    // FPS, CPU, Video, Heap, Mouse, Poly, DIP calls, Particles and the version: nine lines, each
    // starting at x = 3.
    for (int Line = 0; Line < 9; ++Line)
        EXPECT_TRUE(LineDrawn(Picture, Line)) << "line " << Line;
    EXPECT_FALSE(LineDrawn(Picture, 9));
    EXPECT_EQ(Picture.GetPixel(2, 7), Black) << "the lines start at x = 3";
    EXPECT_EQ(Picture.GetPixel(5, 1), Black) << "and at y = 2";
    // "Version: 1.0.0" is 13 characters without the space: 78 pixels from x = 3.
    EXPECT_EQ(Picture.GetPixel(3 + 77, 2 + 80 + 5), White);
    EXPECT_EQ(Picture.GetPixel(3 + 78, 2 + 80 + 5), Black);

    // Ctrl+keypad divide switches it off and on again.
    A->KeyDown(VK_CONTROL);
    A->KeyDown(VK_DIVIDE);
    Frame(Picture);
    EXPECT_EQ(WhitePixels(Picture, 0, 120), 0);
    A->KeyUp(VK_DIVIDE);
    A->KeyDown(VK_DIVIDE);
    Frame(Picture);
    EXPECT_TRUE(LineDrawn(Picture, 0));
}

TEST_F(AppOverlayPixelTest, WithoutAnyFontThereIsNoOverlay) {
    Start("");
    TGBitmap Picture;
    Frame(Picture);
    EXPECT_EQ(WhitePixels(Picture, 0, 120), 0);
}

TEST_F(AppOverlayPixelTest, AScreenshotTellsWhereItWentForAFewSeconds) {
    Start("System.fnt");
    A->SetShowDebugInfo(false); // the notice shows without the overlay as well
    TGBitmap Picture;
    A->KeyDown(VK_CONTROL);
    A->KeyDown(VK_F5);
    Frame(Picture); // drawn, presented, then taken
    EXPECT_EQ(WhitePixels(Picture, 580, 600), 0);
    const std::string Shot = Env.AppDataFolder() + "/Screenshots/screenshot0000.jpg";
    ASSERT_TRUE(std::filesystem::exists(Shot));
    TGBitmap Taken;
    Taken.LoadFromFile(Shot);
    EXPECT_EQ(Taken.GetWidth(), 800);

    // "Screenshot saved: <file>" at the bottom left: one 6-pixel block per character but spaces.
    Frame(Picture);
    const std::string Notice = "Screenshot saved: " + Shot;
    int Blocks = 0;
    for (char C : Notice)
        if (C > ' ' && C <= '~') ++Blocks;
    const int Y = 600 - 2 - 10 + 5;
    EXPECT_EQ(Picture.GetPixel(5, Y), White);
    EXPECT_EQ(Picture.GetPixel(2, Y), Black);
    if (3 + 6 * Blocks < 800) {
        EXPECT_EQ(Picture.GetPixel(3 + 6 * Blocks - 1, Y), White);
        EXPECT_EQ(Picture.GetPixel(3 + 6 * Blocks, Y), Black);
    }
    Frame(Picture, 3000);
    EXPECT_EQ(Picture.GetPixel(5, Y), White) << "still there after 3 s";
    Frame(Picture, 1500);
    EXPECT_EQ(WhitePixels(Picture, 580, 600), 0) << "gone after 4 s";
}

} // namespace
