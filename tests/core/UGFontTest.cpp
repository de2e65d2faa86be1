// Bitmap fonts: the ".fnt" document, kerning pairs, string widths and where DrawString puts each
// glyph (read back from the sprite batch on the recording backend).
#include "GraphicsTestSupport.h"
#include "MemoryFileSystem.h"

#include "UGBitmap.h"
#include "UGFont.h"
#include "UGResourceLibrary.h"
#include "UGTexture.h"
#include "UGVertexBuffer.h"

#include <cstring>

namespace {

// Sample document with three characters: an empty element that loads as a space, and UTF-8 "é"
// that loads as one unit. It also has four pairs, but only two survive loading because the
// zero-amount pair is not stored and the pair with an empty CharA is dropped.
const char* const CDocument =
    R"(<Font Height="20" SpriteURL="Fonts\Page.png" Color="$80FF0000" SystemFontSettings="Serif,12">
  <Char X="0" Y="0" W="10" H="20" L="1" T="2" R="3" B="4">A</Char>
  <Char X="10" Y="0" W="5" H="20"></Char>
  <Char X="15" Y="1" W="9" H="19">é</Char>
  <Pair CharA="A" CharB="é" KernAmount="-1.5"/>
  <Pair CharA="A" CharB=" " KernAmount="0"/>
  <Pair CharA="" CharB="A" KernAmount="2"/>
  <Pair CharA="é" CharB="A" KernAmount="0.25"/>
</Font>)";

// Parses the text into an XML node and hands it to the font; with the default null library the
// SpriteURL is kept but no page sprite is resolved.
void Load(TGFont& Font, std::string_view Document, TGResourceLibrary* Library = nullptr) {
    TGXMLNode XML;
    XML.LoadFromString(Document);
    Font.LoadFromXML(Library, XML);
}

// Compares every loaded field in index order, so two fonts whose characters or pairs are listed in
// a different order count as different.
void ExpectSameFont(const TGFont& A, const TGFont& B) {
    EXPECT_EQ(A.GetHeight(), B.GetHeight());
    EXPECT_EQ(A.GetSpriteURL(), B.GetSpriteURL());
    EXPECT_EQ(A.GetSelfColor(), B.GetSelfColor());
    EXPECT_EQ(A.GetSystemFontSettings(), B.GetSystemFontSettings());
    // ASSERT rather than EXPECT so the loop below never indexes past the shorter character list.
    ASSERT_EQ(A.GetCount(), B.GetCount());
    for (int I = 0; I < A.GetCount(); ++I) {
        const TGFontCharacter &CA = A.GetCharacter(I), &CB = B.GetCharacter(I);
        EXPECT_EQ(CA.Code, CB.Code) << I;
        EXPECT_EQ(CA.Rect.Left, CB.Rect.Left) << I;
        EXPECT_EQ(CA.Rect.Top, CB.Rect.Top) << I;
        EXPECT_EQ(CA.Rect.Right, CB.Rect.Right) << I;
        EXPECT_EQ(CA.Rect.Bottom, CB.Rect.Bottom) << I;
        EXPECT_EQ(CA.Padding.Left, CB.Padding.Left) << I;
        EXPECT_EQ(CA.Padding.Top, CB.Padding.Top) << I;
        EXPECT_EQ(CA.Padding.Right, CB.Padding.Right) << I;
        EXPECT_EQ(CA.Padding.Bottom, CB.Padding.Bottom) << I;
    }
    ASSERT_EQ(A.GetPairs().size(), B.GetPairs().size());
    for (std::size_t I = 0; I < A.GetPairs().size(); ++I) {
        EXPECT_EQ(A.GetPairs()[I].CharA, B.GetPairs()[I].CharA) << I;
        EXPECT_EQ(A.GetPairs()[I].CharB, B.GetPairs()[I].CharB) << I;
        EXPECT_EQ(A.GetPairs()[I].KernAmount, B.GetPairs()[I].KernAmount) << I;
    }
}

TEST(FontDocument, LoadsCharactersPairsAndSettings) {
    TGFont Font;
    Load(Font, CDocument);
    EXPECT_EQ(Font.GetHeight(), 20);
    EXPECT_EQ(Font.GetSpriteURL(), "Fonts\\Page.png") << "kept without a library to resolve it";
    EXPECT_EQ(Font.GetSprite(), nullptr);
    EXPECT_EQ(Font.GetSelfColor(), TGColor(0x80FF0000));
    EXPECT_EQ(Font.GetSystemFontSettings(), "Serif,12");
    ASSERT_EQ(Font.GetCount(), 3);
    EXPECT_EQ(Font.GetCharacter(0).Code, u'A');
    EXPECT_EQ(Font.GetCharacter(1).Code, u' ') << "an empty element is a space";
    EXPECT_EQ(Font.GetCharacter(2).Code, u'\u00E9') << "UTF-8 text becomes one 16-bit unit";
    const TGFontCharacter& A = Font.GetCharacter(0);
    EXPECT_EQ(A.Rect.Right, 10);
    EXPECT_EQ(A.Rect.Bottom, 20);
    EXPECT_EQ(A.Padding.Left, 1);
    EXPECT_EQ(A.Padding.Top, 2);
    EXPECT_EQ(A.Padding.Right, 3);
    EXPECT_EQ(A.Padding.Bottom, 4);
    EXPECT_EQ(Font.GetCharacter(2).Rect.Top, 1);
    EXPECT_EQ(Font.GetCharacter(2).Rect.Right, 24);
    // A zero amount stores nothing; a pair without a character is dropped.
    ASSERT_EQ(Font.GetPairs().size(), 2u);
    EXPECT_FLOAT_EQ(Font.GetKernAmount(u'A', u'\u00E9'), -1.5f);
    EXPECT_FLOAT_EQ(Font.GetKernAmount(u'\u00E9', u'A'), 0.25f);
    // No pair (A, space) was stored, so reading it falls back to 0.
    EXPECT_EQ(Font.GetKernAmount(u'A', u' '), 0);
    EXPECT_EQ(Font.FindCharacter(u'A'), 0);
    EXPECT_EQ(Font.FindCharacter(u'Z'), -1);
    EXPECT_FALSE(Font.HaveChar(u'Z'));

    TGFont Defaults;
    // A document with only a height shows the defaults: white colour, empty system font settings
    // and no characters.
    Load(Defaults, "<Font Height=\"12\"/>");
    EXPECT_EQ(Defaults.GetSelfColor(), clWhite);
    EXPECT_EQ(Defaults.GetSystemFontSettings(), "");
    EXPECT_EQ(Defaults.GetCount(), 0);
}

TEST(FontDocument, SavesInTheDocumentFormAndReadsBackTheSame) {
    TGFont Font;
    Load(Font, CDocument);
    TGPtr<TGXMLNode> Saved = Font.SaveToXML();
    EXPECT_EQ(Saved->GetName(), "Font");
    EXPECT_EQ(Saved->GetLongwordAttr("Color"), 0x80FF0000u);
    EXPECT_EQ(Saved->GetStrAttr("SpriteURL"), "Fonts\\Page.png");
    ASSERT_EQ(Saved->GetChilds("Char").GetCount(), 3);
    EXPECT_EQ(Saved->GetChilds("Char").GetItem(1)->GetText(), "") << "a space is written as no text";
    EXPECT_EQ(Saved->GetChilds("Char").GetItem(2)->GetText(), "\xC3\xA9");
    // Loading turned X=15, W=9 into a rect from 15 to 24, and saving writes the width back as
    // Right - Left = 9.
    EXPECT_EQ(Saved->GetChilds("Char").GetItem(2)->GetFloatAttr("W"), 9);
    EXPECT_EQ(Saved->GetChilds("Pair").GetCount(), 2);

    TGFont Again;
    // Round trip through text, so whatever SaveToXML writes must be readable by LoadFromXML.
    Load(Again, Saved->SaveToString());
    ExpectSameFont(Font, Again);

    TGFont Copy;
    // AssignTo must give the same fields as a fresh load.
    Font.AssignTo(&Copy);
    ExpectSameFont(Font, Copy);
}

TEST(FontKerning, SettingUpdatingAndRemovingPairs) {
    TGFont Font;
    struct Step {
        char16_t A, B;
        float Value;
        std::size_t PairsAfter;
        float Read; // GetKernAmount(A, B) afterwards
    } Steps[] = {
        {u'A', u'V', -2, 1, -2},     // appended
        {u'V', u'A', 1, 2, 1},       // appended
        {u'A', u'V', -3, 2, -3},     // updated in place
        {u'A', u'V', 0.0005f, 1, 0}, // near zero removes
        {u'Q', u'Q', 0, 1, 0},       // removing an absent pair changes nothing
        {u'Q', u'Q', -0.002f, 2, -0.002f},
    };
    // Each step is applied to the same font, so every expected count depends on the steps before
    // it; 0.0005 is dropped while -0.002 is kept, so the zero test sits between those magnitudes.
    for (const Step& S : Steps) {
        Font.SetKernAmount(S.A, S.B, S.Value);
        EXPECT_EQ(Font.GetPairs().size(), S.PairsAfter) << char(S.A) << char(S.B) << " " << S.Value;
        EXPECT_FLOAT_EQ(Font.GetKernAmount(S.A, S.B), S.Read) << char(S.A) << char(S.B);
    }
    // Removing (A, V) at index 0 shifts (V, A) down to index 0, and (Q, Q) is appended after it.
    EXPECT_EQ(Font.GetPairs()[0].CharA, u'V') << "later pairs move up when one goes";
}

// 'A' 10 wide with paddings 1 and 2, 'B' 8 wide, kerning towards and from the missing 'x'.
void MakeMetricFont(TGFont& Font) {
    Font.SetHeight(20);
    // Rect 0 to 10 with left padding 1 and right padding 2 gives 'A' an advance of 10 - 1 - 2 = 7.
    Font.AddCharacter({u'A', {0, 0, 10, 20}, {1, 0, 2, 0}});
    Font.AddCharacter({u'B', {10, 0, 18, 20}, {}});
    // These pairs name 'x', which has no character, so they test that kerning around a missing
    // glyph is skipped when measuring.
    Font.SetKernAmount(u'A', u'x', 3);
    Font.SetKernAmount(u'x', u'B', 4);
    Font.SetKernAmount(u'A', u'B', -1);
    Font.SetKernAmount(u'B', u'A', 0.5f);
}

TEST(FontMetrics, StringWidthSkipsMissingCharactersAndTheirKerning) {
    TGFont Font;
    MakeMetricFont(Font);
    struct Case {
        const char* Str;
        float Width;
    } Cases[] = {
        {"", 0},       {"A", 7}, // 10 - 1 - 2
        {"AB", 14},              // 7 - 1 + 8
        {"BA", 15.5f},           // 8 + 0.5 + 7
        {"AxB", 18},             // 7 + 3 (A, x), nothing for x nor after it, + 8
        {"xxx", 0},    {"ABA", 21.5f},
    };
    // For example, "ABA" is 7 - 1 + 8 + 0.5 + 7 = 21.5.
    for (const Case& C : Cases)
        EXPECT_FLOAT_EQ(Font.StringWidth(C.Str), C.Width) << '"' << C.Str << '"';
}

class FontDrawTest : public TGraphicsDeviceTest {
protected:
    void SetUp() override {
        TGraphicsDeviceTest::SetUp();
        // Ink all over the page: blank parts of a picture are not drawn, and every glyph's quad
        // must be drawn whole here.
        TGBitmap Page;
        Page.SetSize(32, 20);
        // Four bytes per pixel for 32 by 20 pixels, all 0xFF, so no part of any glyph quad is left
        // out as blank.
        Page.SetBits(std::string(32 * 20 * 4, '\xFF'));
        auto* Sprite = new TGSprite(&Owner);
        Sprite->LoadFromBitmap(Page);
        MakeMetricFont(Font);
        // The page must be set before any glyph sprite is cut or any string is drawn.
        Font.SetSprite(Sprite);
    }
    // The left and top edges and colours of the sprites of the last flush.
    struct Quad {
        float X, Y;
        TGColor Color;
    };
    // Reads the sprite batch's vertex buffer back after a draw; LastSpriteCount must be set before
    // drawing, because it decides how many six-vertex quads are read.
    std::vector<Quad> FlushedQuads() {
        std::vector<Quad> Quads;
        const int Count = Backend->CountCalls("DrawPrimitive(");
        // With no DrawPrimitive call the buffer holds nothing from this draw, so an empty list is
        // returned instead of reading it.
        if (Count == 0) return Quads;
        IGBackendBuffer* Buffer = TGSprite::GetBatch()->GetVertexBuffer()->GetD3DVertexBuffer();
        const auto* V = static_cast<const TGDiffuseTexVertex*>(Buffer->Lock());
        // Each sprite is two triangles; its third corner is the top left, shifted by half a pixel.
        for (int I = 0; I < LastSpriteCount; ++I)
            Quads.push_back({V[I * 6 + 2].X + 0.5f, V[I * 6 + 2].Y + 0.5f, TGColor(V[I * 6 + 2].Color)});
        Buffer->Unlock();
        return Quads;
    }
    TGObject Owner;
    TGFont Font;
    int LastSpriteCount = 0;
};

TEST_F(FontDrawTest, GlyphsAdvanceByPaddingsAndKerningAfterEveryCharacterInOneDrawCall) {
    struct Case {
        const char* Str;
        float X, Y, PivotX, PivotY;
        std::vector<float> GlyphX;
        float GlyphY;
    } Cases[] = {
        {"AB", 0, 0, 0, 0, {-1, 6}, 0},            // A at -1 (left padding), B after 7 - 1
        {"AxB", 0, 0, 0, 0, {-1, 14}, 0},          // kerning (A, x) and (x, B) both count
        {"AB", 100, 50, 0.5f, 0.5f, {92, 99}, 40}, // width 14: 7 to the left; 10 up
        {"BA", 0, 0, 1, 0, {-15, -7.5f}, 0},       // width 15.5 truncated to 15
    };
    for (const Case& C : Cases) {
        // Clearing the log makes the DrawPrimitive count below cover only this string.
        Backend->ClearLog();
        LastSpriteCount = int(C.GlyphX.size());
        // Trace for "AB" with pivot 0.5: 100 - 14 * 0.5 = 93, and 'A' is placed 1 to the left at
        // 92. The pen then moves 7 - 1 to 99 for 'B', and Y is 50 - 20 * 0.5 = 40. For "AxB", (A,
        // x) adds 3 and (x, B) adds 4, so 'B' lands at 7 + 3 + 4 = 14, even though StringWidth
        // leaves out the (x, B) pair.
        Font.DrawString(C.X, C.Y, C.PivotX, C.PivotY, std::string_view(C.Str));
        EXPECT_EQ(Backend->CountCalls("DrawPrimitive("), 1) << C.Str << ": one batch for the string";
        const std::vector<Quad> Quads = FlushedQuads();
        ASSERT_EQ(Quads.size(), C.GlyphX.size());
        for (std::size_t I = 0; I < Quads.size(); ++I) {
            EXPECT_FLOAT_EQ(Quads[I].X, C.GlyphX[I]) << C.Str << " glyph " << I;
            EXPECT_FLOAT_EQ(Quads[I].Y, C.GlyphY) << C.Str << " glyph " << I;
        }
        // DrawString must pop every state it pushed for the batch.
        EXPECT_EQ(GD->GetStateStackSize(), 0);
    }
}

TEST_F(FontDrawTest, TheFontsOwnColourTintsTheGivenColour) {
    Font.SetSelfColor(TGColor(0xFF00FF00));
    LastSpriteCount = 1;
    // The colours are multiplied channel by channel: alpha 0xFF with 0x80 gives 0x80, green 0xFF
    // with 0xFF stays 0xFF, and red and blue are 0 in the font colour, giving 0x8000FF00.
    Font.DrawString(0, 0, 0, 0, std::string_view("A"), TGColor(0x80FFFFFF));
    const std::vector<Quad> Quads = FlushedQuads();
    ASSERT_EQ(Quads.size(), 1u);
    EXPECT_EQ(Quads[0].Color, TGColor(0x8000FF00));
}

TEST_F(FontDrawTest, GlyphSpritesAreCutFromThePageOnceAndNeedAPage) {
    // Character 1 is 'B', so its sprite is cut from the page rect 10 to 18, 8 wide.
    TGSprite* Glyph = Font.GetCharSprite(1);
    EXPECT_EQ(Glyph, Font.GetCharSprite(1)) << "kept with the character";
    EXPECT_EQ(Glyph->GetRect().Left, 10);
    EXPECT_EQ(Glyph->GetRect().Right, 18);
    EXPECT_EQ(Glyph->GetWidth(), 8);
    EXPECT_EQ(Glyph->GetHeight(), 20);
    // Compares the texture data pointers, so the glyph must not copy the page's pixels.
    EXPECT_TRUE(Glyph->GetTexture()->GetData() == Font.GetSprite()->GetTexture()->GetData())
        << "the glyph shares the page's pixels";

    TGFont Copy;
    Font.AssignTo(&Copy);
    EXPECT_NE(Copy.GetCharSprite(1), Glyph) << "the copy cuts its own glyphs";

    TGFont NoPage;
    MakeMetricFont(NoPage);
    // ErrorOf gives a non-empty message when the font has no page to cut a glyph from.
    EXPECT_NE(ErrorOf([&] { NoPage.GetCharSprite(0); }), "");
    EXPECT_NE(ErrorOf([&] { NoPage.DrawString(0, 0, 0, 0, std::string_view("A")); }), "");
    EXPECT_EQ(GD->GetStateStackSize(), 0) << "the batch ends on failure too";
    // None of 'x', 'y' and 'z' is in the font, so no glyph is needed and the missing page raises
    // nothing.
    EXPECT_NO_THROW(NoPage.DrawString(0, 0, 0, 0, std::string_view("xyz"))) << "nothing to draw";
}

class FontResourceTest : public TGraphicsDeviceTest {
protected:
    // Only the sprite and font classes are registered, so the library can load just these two
    // kinds of resource.
    void SetUp() override {
        TGraphicsDeviceTest::SetUp();
        UnregisterAllResources();
        TGSprite::Register();
        TGFont::Register();
    }
    void TearDown() override {
        // The library is released before the classes are unregistered, the reverse of SetUp's
        // order.
        Library.reset();
        UnregisterAllResources();
        TGraphicsDeviceTest::TearDown();
    }
    TGPtr<TGResourceLibrary> Library{new TGResourceLibrary()};
};

TEST_F(FontResourceTest, FontsLiveInTheFntFolderAndResolveTheirPage) {
    // The upper-case ".FNT" still maps to the font class.
    const TGResourceClass* Class = ResourceClass("Fonts\\Main.FNT");
    ASSERT_NE(Class, nullptr);
    EXPECT_EQ(Class->Folder, "fnt");
    EXPECT_EQ(Class->ClassName, "TGFont");

    TGBitmap Page;
    Page.SetSize(24, 20);
    TGMemoryStream Png;
    Page.SaveToStream(Png, ".png");
    auto* Files = new TMemoryFileSystem();
    // The page goes under the "gfx" folder at the relative path named by the document's SpriteURL,
    // which is how the font finds it.
    Files->Put("gfx\\Fonts\\Page.png", Png.Data());
    Files->Put("fnt\\Main.fnt", CDocument);
    Library->Load(Files, rdtCommon);

    // The lower-case "main.fnt" finds the file stored as "fnt\Main.fnt".
    auto* Font = Library->Get<TGFont>("main.fnt");
    ASSERT_NE(Font->GetSprite(), nullptr);
    EXPECT_EQ(Font->GetSprite()->GetWidth(), 24);
    EXPECT_EQ(Font->GetSpriteURL(), "Fonts\\Page.png");
    // A count of 1 means the font holds the page's only reference.
    EXPECT_EQ(Font->GetSprite()->GetRefCount(), 1) << "the page is a counted reference";
    // Character 2 ('é', W=9) is cut from the page loaded through the library, not from a page set
    // by hand.
    EXPECT_EQ(Font->GetCharSprite(2)->GetWidth(), 9);
}

} // namespace
