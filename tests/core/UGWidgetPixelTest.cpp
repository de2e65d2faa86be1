// Widget trees drawn on real pixels through the headless device: clipping of children, tints
// multiplied down the tree, a button's face per state, and widgets of no extent.
#include "PixelTestSupport.h"
#include "UGBitmap.h"
#include "UGButton.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGLabel.h"
#include "UGSprite.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Each test draws into a 128 x 96 headless device and reads the pixels back into a bitmap.
class WidgetPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGWindow::Register();
        Device.reset(new TGGraphicsDevice());
        // The device and the window share the same 128 x 96 size, so window coordinates are pixel
        // coordinates.
        Device->Initialize(128, 96, &Host, false, false, false);
        Window.reset(new TGWindow());
        Window->SetWidth(128);
        Window->SetHeight(96);
        // The mouse is kept outside the window, so no widget starts in a hover state.
        SetWindowMousePos({-1, -1}, 0);
    }
    // Frees the widget tree, then the sprites owned by Owner, then the device, the reverse of what
    // each uses.
    void TearDown() override {
        Window.reset();
        Owner.reset();
        Device.reset();
    }
    // Sprites are owned by Owner, not by the widgets, so the test can freely swap a widget's
    // graphic.
    TGSprite* SolidSprite(TGColor Color, int W = 4, int H = 4) {
        return ::SolidSprite(Owner.get(), Color, W, H);
    }
    void DrawFrame(TGBitmap& Frame) {
        ASSERT_TRUE(Device->BeginScene());
        // Opaque black is the background; every check below treats 0xFF000000 as an unlit pixel.
        Device->Erase(TGColor(0xFF000000));
        Window->DrawTree();
        // Copies the frame just drawn into Frame for per-pixel checks.
        ReadFrame(*Device, Frame);
    }
    // Adds a widget of type T under Parent with the given rectangle, in the parent's coordinates.
    template <typename T> T* Add(TGWidget* Parent, float L, float Tp, float W, float H) {
        auto* Widget = new T(Parent);
        Widget->SetLeft(L);
        Widget->SetTop(Tp);
        Widget->SetWidth(W);
        Widget->SetHeight(H);
        Parent->Add(Widget);
        return Widget;
    }

    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device;
    TGPtr<TGObject> Owner{new TGObject()};
    TGPtr<TGWindow> Window;
};

TEST_F(WidgetPixelTest, ClippedChildrenShowOnlyInsideTheirParentAndTintsMultiply) {
    // The clip rectangle spans x 20..59 and y 10..39, since 20 + 40 - 1 = 59 and 10 + 30 - 1 = 39.
    auto* Panel = Add<TGWidget>(Window.get(), 20, 10, 40, 30);
    Panel->SetClipChildren(true);
    // The picture starts 10 left and 5 above the panel and is far larger, so only clipping can
    // keep it inside.
    auto* Picture = Add<TGPicture>(Panel, -10, -5, 100, 100);
    Picture->SetGfx(SolidSprite(TGColor(0xFFFFFFFF)));
    // A sibling outside the clipping parent is drawn normally, tinted by itself and the window.
    auto* Tinted = Add<TGPicture>(Window.get(), 80, 10, 20, 20);
    // Tinted starts at x 80 with a 20 x 20 extent, so the check at (90, 20) falls inside it.
    Tinted->SetGfx(SolidSprite(TGColor(0xFFFFFFFF)));
    Tinted->SetColor(TGColor(0xFF80FF80));
    // The window's tint multiplies every descendant's colour: white under the panel reads
    // 0xFFFFFF80, and for Tinted each channel is a product, 0xFF with 0xFF giving 0xFF, 0x80 with
    // 0xFF giving 0x80 and 0x80 with 0x80 giving about 0x40, hence 0xFF80FF40.
    Window->SetColor(TGColor(0xFFFFFF80));
    TGBitmap Frame;
    DrawFrame(Frame);
    // Each case names one pixel, the colour it must have and a label for the failure message.
    struct {
        int X, Y;
        TGColor Expected;
        const char* What;
    } Cases[] = {
        {20, 10, TGColor(0xFFFFFF80), "the clip rectangle's top-left pixel"},
        {59, 39, TGColor(0xFFFFFF80), "its bottom-right pixel"},
        {19, 20, TGColor(0xFF000000), "left of the clip rectangle"},
        {60, 20, TGColor(0xFF000000), "right of it"},
        {30, 40, TGColor(0xFF000000), "below it"},
        {30, 9, TGColor(0xFF000000), "above it"},
        {90, 20, TGColor(0xFF80FF40), "tint of the widget times the window's"},
    };
    for (const auto& Case : Cases)
        ExpectColor(Frame, Case.X, Case.Y, Case.Expected, Case.What);
    // Every state pushed on the device while drawing, the clip included, has been popped again.
    EXPECT_EQ(Device->GetStateStackSize(), 0);
}

TEST_F(WidgetPixelTest, ButtonFacesFollowTheStates) {
    // The button covers x 30..69 and y 20..39, and each face sprite is exactly that size.
    auto* Button = Add<TGButton>(Window.get(), 30, 20, 40, 20);
    const TGColor Faces[4] = {TGColor(0xFF0000FF), TGColor(0xFF00FF00), TGColor(0xFFFF0000),
                              TGColor(0xFF808080)};
    // The state value indexes Faces, so the four states from bsUp to bsDisabled each get their own
    // colour.
    for (int State = bsUp; State <= bsDisabled; ++State)
        Button->SetGfx(TGButtonState(State), SolidSprite(Faces[State], 40, 20));
    // Each step acts on the window or the button, then names the state the face must show.
    struct {
        const char* What;
        void (*Act)(TGWindow&, TGButton&);
        TGButtonState Expected;
    } Steps[] = {
        {"up", [](TGWindow&, TGButton&) {}, bsUp},
        {"over",
         [](TGWindow& W, TGButton&) {
             // (50, 30) lies inside the button.
             SetWindowMousePos({50, 30}, 0);
             W.MouseMove();
         },
         bsOver},
        {"down",
         [](TGWindow& W, TGButton&) {
             SetWindowMousePos({50, 30}, MouseButtonBit(mbLeft));
             W.MouseDown(mbLeft);
         },
         bsDown},
        {"released", [](TGWindow& W, TGButton&) { W.MouseUp(mbLeft); }, bsOver},
        {"disabled", [](TGWindow&, TGButton& B) { B.SetEnabled(false); }, bsDisabled},
    };
    for (const auto& Step : Steps) {
        Step.Act(*Window, *Button);
        // The window sees the mouse in its own update, after its children: the face follows a
        // frame later.
        Window->UpdateTree(0.01f);
        Window->UpdateTree(0.01f);
        EXPECT_EQ(Button->GetButtonState(), Step.Expected) << Step.What;
        TGBitmap Frame;
        DrawFrame(Frame);
        // The button's top-left and bottom-right pixels show the face of the expected state, and
        // the pixel just right of it stays black.
        ExpectColor(Frame, 30, 20, Faces[Step.Expected], Step.What);
        ExpectColor(Frame, 69, 39, Faces[Step.Expected], Step.What);
        ExpectColor(Frame, 70, 30, TGColor(0xFF000000), Step.What);
    }
}

TEST_F(WidgetPixelTest, ClippedLabelsShowOnePageOfLines) {
    // A font whose 'a' is a solid 6 x 8 block, so that every drawn line lights rows of pixels.
    TGBitmap Page;
    // A solid 6 x 8 white page: the glyph rectangle below takes all of it.
    Page.SetSize(6, 8);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 6; ++X)
            Page.SetPixel(X, Y, clWhite);
    auto* Font = new TGFont(Owner.get());
    Font->SetHeight(8);
    // The character maps 'a' to the sprite rectangle at (0, 0) with a 6 x 8 extent.
    Font->AddCharacter({u'a', {0, 0, 6, 8}, {}});
    auto* Sprite = new TGSprite(Font);
    Sprite->LoadFromBitmap(Page);
    Font->SetSprite(Sprite);

    // A label 16 high holds two lines of an 8-high font on each page.
    auto* Label = Add<TGLabel>(Window.get(), 10, 10, 100, 16);
    Label->SetFont(Font);
    Label->SetData("a\ra\ra\ra\ra"); // five lines
    // With clipping on, the label draws only the lines of its drawing page.
    Label->SetClipping(true);
    Label->SetColor(TGColor(0xFFFF0000));
    // Rows lit in the label's column: two lines a page, the last page holds the fifth line.
    struct {
        // Five lines make pages of 2, 2 and 1 lines, so pages 0 and 1 light 16 rows and page 2
        // lights 8; page 3 is past the end and -1 is before the start, and both light none.
        int DrawingPage, LitRows;
    } Cases[] = {{0, 16}, {1, 16}, {2, 8}, {3, 0}, {-1, 0}};
    for (const auto& Case : Cases) {
        Label->SetDrawingPage(Case.DrawingPage);
        TGBitmap Frame;
        DrawFrame(Frame);
        // Column 12 lies inside the glyph's columns, from the label's left at 10 up to 15.
        int Lit = 0;
        for (int Y = 0; Y < 96; ++Y)
            if (Frame.GetPixel(12, Y) != TGColor(0xFF000000)) {
                ++Lit;
                // The page's first line moves up to the label's top.
                EXPECT_TRUE(Y >= 10 && Y < 10 + Case.LitRows) << "page " << Case.DrawingPage << " row " << Y;
                EXPECT_EQ(Frame.GetPixel(12, Y), TGColor(0xFFFF0000)) << "tinted by the label's colour";
            }
        EXPECT_EQ(Lit, Case.LitRows) << "page " << Case.DrawingPage;
    }
    // A font of no height can hold no line on a page, so the label draws nothing.
    Font->SetHeight(0);
    TGBitmap Frame;
    DrawFrame(Frame);
    EXPECT_EQ(Frame.GetPixel(12, 12), TGColor(0xFF000000)) << "a font of no height gives no page";
}

TEST_F(WidgetPixelTest, WidgetsOfNoExtentDrawNothing) {
    // This picture has no width, though it has a height of 50.
    auto* Empty = Add<TGPicture>(Window.get(), 10, 10, 0, 50);
    Empty->SetGfx(SolidSprite(TGColor(0xFFFFFFFF)));
    auto* Flat = Add<TGPicture>(Window.get(), 40, 10, 30, 30);
    Flat->SetGfx(SolidSprite(TGColor(0xFFFFFFFF)));
    // This graphic's extent is set to nothing, while the picture itself stays 30 x 30.
    Flat->GetGfx()->SetExtent({0, 0, 0});
    Flat->SetGfx(Flat->GetGfx());
    // A clipping parent of no extent hides its 10 x 10 child completely.
    auto* Clipper = Add<TGWidget>(Window.get(), 80, 10, 0, 0);
    Clipper->SetClipChildren(true);
    Add<TGPicture>(Clipper, 0, 0, 10, 10)->SetGfx(SolidSprite(TGColor(0xFFFFFFFF)));
    TGBitmap Frame;
    DrawFrame(Frame);
    // Counts every pixel of the frame that is not the black background.
    int Lit = 0;
    for (int Y = 0; Y < 96; ++Y)
        for (int X = 0; X < 128; ++X)
            if (Frame.GetPixel(X, Y) != TGColor(0xFF000000)) ++Lit;
    EXPECT_EQ(Lit, 0);
    // No clip pushed for the zero-sized parent is left on the device's stack.
    EXPECT_EQ(Device->GetStateStackSize(), 0);
}

} // namespace
