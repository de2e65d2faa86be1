// A paragraph with a font change, a colour and an inline picture drawn on real pixels (the OpenGL
// backend, EGL surfaceless on llvmpipe) and compared pixel for pixel with a frame built by hand
// from the glyph masks at the places the metrics give.
#include "PixelTestSupport.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGResourceLibrary.h"
#include "UGText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const TGColor CBlack = TGColor(0xFF000000);

// Whether pixel (X, Y) of a glyph is set: a pattern of its own for every character, so that a
// wrong glyph or a glyph off by one pixel shows.
bool GlyphMask(char16_t Code, int X, int Y) {
    return Code != u' ' && (X + 2 * Y + Code) % 3 != 0;
}

// A font of 'a', 'b', 'c' (W x H each, white on transparent) and a space of half width.
TGFont* NewPagedFont(TGObject* Owner, int W, int H) {
    const char16_t Codes[] = {u'a', u'b', u'c', u' '};
    TGBitmap Page;
    Page.SetSize(3 * W + W / 2, H);
    auto* Font = new TGFont(Owner);
    Font->SetHeight(float(H));
    int Left = 0;
    for (char16_t Code : Codes) {
        const int Width = Code == u' ' ? W / 2 : W;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < Width; ++X)
                Page.SetPixel(Left + X, Y, GlyphMask(Code, X, Y) ? clWhite : TGColor(0x00FFFFFF));
        Font->AddCharacter({Code, {float(Left), 0, float(Left + Width), float(H)}, {}});
        Left += Width;
    }
    auto* Sprite = new TGSprite(Font);
    Sprite->LoadFromBitmap(Page);
    Font->SetSprite(Sprite);
    return Font;
}

class TextPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device.reset(new TGGraphicsDevice());
        Device->Initialize(128, 96, &Host, false, false, false);
        ASSERT_TRUE(Device->BeginScene());
        Device->Erase(CBlack);
    }
    void TearDown() override {
        Library.reset();
        Device.reset();
    }
    void ReadFrame(TGBitmap& Frame) { ::ReadFrame(*Device, Frame); }

    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device;
    TGPtr<TGResourceLibrary> Library{new TGResourceLibrary()};
};

TEST_F(TextPixelTest, AParagraphWithAFontChangeAColourAndAPictureMatchesItsGlyphsExactly) {
    TGFont* Small = NewPagedFont(Library.get(), 6, 8);
    TGFont* Big = NewPagedFont(Library.get(), 10, 16);
    Big->SetURL("Big.fnt");
    Library->Add(Big);
    TGBitmap Coin;
    Coin.SetSize(8, 8);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X)
            Coin.SetPixel(
                X, Y, TGColor(0xFF000000u | std::uint32_t(X * 31) << 16 | std::uint32_t(Y * 29) << 8 | 0x40));
    auto* Picture = new TGSprite(Library.get());
    Picture->LoadFromBitmap(Coin);
    Picture->SetURL("Coin.png");
    Library->Add(Picture);

    TGText Text;
    Text.SetResources(Library.get());
    Text.SetFont(Small);
    Text.SetExtent({120, 90, 0});
    Text.SetX(4);
    Text.SetY(5);
    Text.SetData("ab <font src=\"Big.fnt\" color=\"0xFFFF0000\">ca</font><img src=\"Coin.png\">cab\r\nbc");
    Text.Draw();
    TGBitmap Frame;
    ReadFrame(Frame);

    // What the metrics give: "ab " from 0, "ca" in the big font (red) from 15, the picture at
    // 35, "cab" from 43; the first line is as high as the big font, so line 1 starts at 16.
    TGBitmap Expected;
    Expected.SetSize(128, 96);
    for (int Y = 0; Y < 96; ++Y)
        for (int X = 0; X < 128; ++X)
            Expected.SetPixel(X, Y, CBlack);
    struct Glyph {
        char16_t Code;
        int X, Y, W, H;
        TGColor Color;
    } Glyphs[] = {
        {u'a', 0, 0, 6, 8, clWhite},        {u'b', 6, 0, 6, 8, clWhite},  {u'c', 15, 0, 10, 16, 0xFFFF0000u},
        {u'a', 25, 0, 10, 16, 0xFFFF0000u}, {u'c', 43, 0, 6, 8, clWhite}, {u'a', 49, 0, 6, 8, clWhite},
        {u'b', 55, 0, 6, 8, clWhite},       {u'b', 0, 16, 6, 8, clWhite}, {u'c', 6, 16, 6, 8, clWhite},
    };
    for (const Glyph& G : Glyphs)
        for (int Y = 0; Y < G.H; ++Y)
            for (int X = 0; X < G.W; ++X)
                if (GlyphMask(G.Code, X, Y)) Expected.SetPixel(4 + G.X + X, 5 + G.Y + Y, G.Color);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X)
            Expected.SetPixel(4 + 35 + X, 5 + Y, Coin.GetPixel(X, Y));

    int Wrong = 0;
    std::string First;
    for (int Y = 0; Y < 96; ++Y)
        for (int X = 0; X < 128; ++X)
            if (Frame.GetPixel(X, Y) != Expected.GetPixel(X, Y)) {
                if (Wrong++ == 0)
                    First = std::to_string(X) + "," + std::to_string(Y) + ": " +
                            std::to_string(Frame.GetPixel(X, Y).Value()) + " instead of " +
                            std::to_string(Expected.GetPixel(X, Y).Value());
            }
    EXPECT_EQ(Wrong, 0) << "first at " << First;
    EXPECT_EQ(Big->GetSelfColor(), TGColor(0xFFFF0000)) << "the tag recoloured the shared font";
}

} // namespace
