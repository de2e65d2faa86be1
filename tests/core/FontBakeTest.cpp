// Fonts baked by gloamwick-tool, read back the way the game reads them: the document through
// TGFont, the glyph page through TGBitmap. The tool and the DejaVu fonts come from the build
// (tests/ToolTests.cmake names them).
#include "UGBitmap.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGSprite.h"
#include "UGStream.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#if defined(GW_TOOL_PATH) && defined(GW_DEJAVU_DIR)

namespace {

namespace fs = std::filesystem;

struct TRun {
    int ExitCode = -1;
    std::string Output; // stdout and stderr
};

TRun RunTool(const std::string& Arguments) {
    const std::string Command = "'" GW_TOOL_PATH "' font bake " + Arguments + " 2>&1";
    TRun Run;
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe) return Run;
    char Buffer[4096];
    std::size_t Read;
    while ((Read = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
        Run.Output.append(Buffer, Read);
    const int Status = pclose(Pipe);
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Run;
}

// One baked font: its document read through TGFont, its page through TGBitmap.
struct TBaked {
    TRun Run;
    TGPtr<TGFont> Font{new TGFont()};
    TGBitmap Page;
    std::string Document;
};

class FontBake : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string Pattern = (fs::temp_directory_path() / "gw-fontbake-XXXXXX").string();
        ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
        Folder = new fs::path(Pattern);
        // Characters beyond the default set: Polish letters, a smiley, and a CJK ideograph that
        // DejaVu lacks.
        WriteFile((*Folder / "chars.txt").string(), "\xEF\xBB\xBF\xC5\x81\xC3\xB3"
                                                    "d\xC5\xBA \xE2\x98\xBA \xE4\xB8\x80\n");
        Plain = Bake("Plain", "--size 13 --chars '" + (*Folder / "chars.txt").string() + "'");
        Outlined = Bake("Outlined", "--size 13 --outline 2 --shadow 1,2 --color FF80C0FF");
    }
    static void TearDownTestSuite() {
        delete Plain;
        delete Outlined;
        std::error_code Ec;
        fs::remove_all(*Folder, Ec);
        delete Folder;
    }

    static TBaked* Bake(const std::string& Name, const std::string& Options) {
        auto* Baked = new TBaked;
        const fs::path Fnt = *Folder / "Resources" / "fnt" / (Name + ".fnt");
        Baked->Run = RunTool("'" GW_DEJAVU_DIR "/DejaVuSans.ttf' --out '" + Fnt.string() + "' " + Options);
        if (Baked->Run.ExitCode != 0) return Baked;
        Baked->Document = ReadFile(Fnt.string());
        TGXMLNode XML;
        XML.LoadFromString(Baked->Document);
        Baked->Font->LoadFromXML(nullptr, XML);
        Baked->Page.LoadFromFile((*Folder / "Resources" / "gfx" / "Fonts" / (Name + ".png")).string());
        return Baked;
    }

    void SetUp() override {
        ASSERT_EQ(Plain->Run.ExitCode, 0) << Plain->Run.Output;
        ASSERT_EQ(Outlined->Run.ExitCode, 0) << Outlined->Run.Output;
    }

    static int Advance(const TGFontCharacter& C) {
        return int(C.Rect.Width() - C.Padding.Left - C.Padding.Right);
    }
    static const TGFontCharacter& Char(const TBaked& Baked, char16_t Code) {
        const int Index = Baked.Font->FindCharacter(Code);
        EXPECT_GE(Index, 0) << "U+" << std::hex << unsigned(Code);
        return Baked.Font->GetCharacter(std::max(Index, 0));
    }
    // Rows of the character's cell that hold ink: the first and one past the last.
    static std::pair<int, int> InkRows(TBaked& Baked, char16_t Code) {
        const TGFontCharacter& C = Char(Baked, Code);
        int First = -1, Last = -1;
        for (int Row = 0; Row < int(C.Rect.Height()); ++Row)
            for (int Col = int(C.Rect.Left); Col < int(C.Rect.Right); ++Col)
                if (Baked.Page.GetPixel(Col, int(C.Rect.Top) + Row).A > 0) {
                    if (First < 0) First = Row;
                    Last = Row + 1;
                }
        return {First, Last};
    }

    static fs::path* Folder;
    static TBaked* Plain;
    static TBaked* Outlined;
};

fs::path* FontBake::Folder = nullptr;
TBaked* FontBake::Plain = nullptr;
TBaked* FontBake::Outlined = nullptr;

TEST_F(FontBake, CarriesDigitsLatin1Windows1252AndTheCharactersAskedFor) {
    std::u16string Wanted;
    for (char16_t C = 32; C < 127; ++C)
        Wanted += C;
    for (char16_t C = 160; C <= 255; ++C)
        Wanted += C;
    Wanted += u"\u20AC\u2026\u2013\u2014\u201C\u201D\u2122\u0152\u0153\u0178"; // from Windows-1252
    Wanted += u"\u0141\u017A\u263A";                                           // from the file
    for (char16_t C : Wanted)
        EXPECT_TRUE(Plain->Font->HaveChar(C)) << "U+" << std::hex << unsigned(C);
    // The ideograph DejaVu lacks is left out and reported; the byte-order mark and the line end
    // of the file are no characters.
    EXPECT_FALSE(Plain->Font->HaveChar(u'\u4E00'));
    EXPECT_FALSE(Plain->Font->HaveChar(u'\uFEFF'));
    EXPECT_FALSE(Plain->Font->HaveChar(u'\n'));
    EXPECT_NE(Plain->Run.Output.find("(1 not in the font)"), std::string::npos) << Plain->Run.Output;
    // Each character once, in code order.
    const auto& Chars = Plain->Font->GetCharacters();
    for (std::size_t I = 1; I < Chars.size(); ++I)
        EXPECT_LT(Chars[I - 1].Code, Chars[I].Code);
    EXPECT_EQ(Plain->Font->GetSpriteURL(), "Fonts\\Plain.png");
}

TEST_F(FontBake, CellsSpanTheLineAndAdvanceByWholePixels) {
    for (TBaked* Baked : {Plain, Outlined}) {
        const float Height = Baked->Font->GetHeight();
        EXPECT_GE(Height, 13);
        EXPECT_EQ(Height, std::floor(Height));
        for (const TGFontCharacter& C : Baked->Font->GetCharacters()) {
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(C.Code));
            EXPECT_EQ(C.Rect.Height(), Height);
            for (float V : {C.Rect.Left, C.Rect.Top, C.Rect.Right, C.Padding.Left, C.Padding.Right})
                EXPECT_EQ(V, std::floor(V));
            EXPECT_GE(C.Padding.Left, 0);
            EXPECT_GE(C.Padding.Right, 0);
            EXPECT_EQ(C.Padding.Top, 0);
            EXPECT_EQ(C.Padding.Bottom, 0);
            EXPECT_GE(C.Rect.Left, 2);
            EXPECT_GE(C.Rect.Top, 2);
            EXPECT_LE(C.Rect.Right, Baked->Page.GetWidth() - 2);
            EXPECT_LE(C.Rect.Bottom, Baked->Page.GetHeight() - 2);
        }
    }
    // Spaces advance; the outline widens every advance by its width on both sides.
    EXPECT_GT(Advance(Char(*Plain, u' ')), 0);
    for (char16_t Code : std::u16string_view(u" AWgi1\u00C4"))
        EXPECT_EQ(Advance(Char(*Outlined, Code)), Advance(Char(*Plain, Code)) + 4) << char(Code);
    // Proportional: an M is wider than an i, and the digits share one width.
    EXPECT_GT(Advance(Char(*Plain, u'M')), Advance(Char(*Plain, u'i')));
    for (char16_t Digit = u'1'; Digit <= u'9'; ++Digit)
        EXPECT_EQ(Advance(Char(*Plain, Digit)), Advance(Char(*Plain, u'0')));
}

TEST_F(FontBake, GlyphsShareOneBaseline) {
    const auto [HTop, HBottom] = InkRows(*Plain, u'H');
    ASSERT_GE(HTop, 0);
    for (char16_t Code : std::u16string_view(u"EFTZ"))
        EXPECT_EQ(InkRows(*Plain, Code), std::make_pair(HTop, HBottom)) << char(Code);
    for (char16_t Code : std::u16string_view(u"xnmz"))
        EXPECT_EQ(InkRows(*Plain, Code).second, HBottom) << char(Code);
    EXPECT_GT(InkRows(*Plain, u'p').second, HBottom);
    EXPECT_GT(InkRows(*Plain, u'x').first, HTop);
}

TEST_F(FontBake, NothingButCellsHoldInkAndCellsKeepTheirDistance) {
    for (TBaked* Baked : {Plain, Outlined}) {
        const int Width = Baked->Page.GetWidth(), Height = Baked->Page.GetHeight();
        std::vector<int> Owner(std::size_t(Width) * std::size_t(Height), -1);
        const auto& Chars = Baked->Font->GetCharacters();
        for (int I = 0; I < int(Chars.size()); ++I) {
            const TGRectFloat& R = Chars[std::size_t(I)].Rect;
            // Cells grown by one pixel all round never overlap: at least two transparent texels
            // lie between neighbours and one between a cell and the page's edge.
            for (int Row = int(R.Top) - 1; Row < int(R.Bottom) + 1; ++Row)
                for (int Col = int(R.Left) - 1; Col < int(R.Right) + 1; ++Col) {
                    ASSERT_TRUE(Row >= 0 && Col >= 0 && Row < Height && Col < Width);
                    int& Cell = Owner[std::size_t(Row) * std::size_t(Width) + std::size_t(Col)];
                    const bool Inside = Row >= R.Top && Row < R.Bottom && Col >= R.Left && Col < R.Right;
                    ASSERT_EQ(Cell, -1)
                        << "cells of U+" << std::hex << unsigned(Chars[std::size_t(I)].Code) << " too close";
                    Cell = Inside ? I : -2 - I;
                }
        }
        int Ink = 0;
        for (int Row = 0; Row < Height; ++Row)
            for (int Col = 0; Col < Width; ++Col) {
                const TGColor P = Baked->Page.GetPixel(Col, Row);
                if (Owner[std::size_t(Row) * std::size_t(Width) + std::size_t(Col)] < 0)
                    ASSERT_EQ(P.A, 0) << "ink outside the cells at " << Col << ", " << Row;
                else
                    Ink += P.A > 0;
            }
        EXPECT_GT(Ink, 1000);
    }
}

TEST_F(FontBake, GlyphsAreWhiteWithStraightAlphaAndTheOutlineHasItsColour) {
    // Straight alpha: a half-covered edge pixel is white at half alpha, not grey.
    int Edges = 0, Solid = 0;
    for (int Row = 0; Row < Plain->Page.GetHeight(); ++Row)
        for (int Col = 0; Col < Plain->Page.GetWidth(); ++Col) {
            const TGColor P = Plain->Page.GetPixel(Col, Row);
            ASSERT_EQ(P.Value() & 0xFFFFFF, 0xFFFFFFu) << Col << ", " << Row;
            Edges += P.A > 0 && P.A < 255;
            Solid += P.A == 255;
        }
    EXPECT_GT(Edges, 100); // antialiased
    EXPECT_GT(Solid, 100);
    // Outlined: white inside the glyph, opaque black around it, and, since the shadow falls
    // right and down, the first ink of every row from the left is the outline's black.
    const TGFontCharacter& M = Char(*Outlined, u'M');
    int White = 0, Black = 0;
    for (int Row = int(M.Rect.Top); Row < int(M.Rect.Bottom); ++Row) {
        bool First = true;
        for (int Col = int(M.Rect.Left); Col < int(M.Rect.Right); ++Col) {
            const TGColor P = Outlined->Page.GetPixel(Col, Row);
            White += P.Value() == 0xFFFFFFFFu;
            Black += P.Value() == 0xFF000000u;
            if (P.A > 0 && First) {
                EXPECT_EQ(P.Value() & 0xFFFFFF, 0u) << Col << ", " << Row;
            }
            First = First && P.A == 0;
        }
    }
    EXPECT_GT(White, 10);
    EXPECT_GT(Black, 10);
    // Transparent pixels carry the outermost colour, so that filtering does not lighten edges.
    EXPECT_EQ(Outlined->Page.GetPixel(0, 0).Value(), 0u);
    // The tint is the font's own colour, not baked into the pixels.
    EXPECT_EQ(Outlined->Font->GetSelfColor().Value(), 0xFF80C0FFu);
    EXPECT_EQ(Plain->Font->GetSelfColor().Value(), 0xFFFFFFFFu);
}

TEST_F(FontBake, KerningPairsComeFromTheFont) {
    const TGFont& Font = *Plain->Font;
    EXPECT_LT(Font.GetKernAmount(u'A', u'V'), 0);
    EXPECT_LT(Font.GetKernAmount(u'T', u'o'), 0);
    EXPECT_EQ(Font.GetKernAmount(u'o', u'o'), 0);
    for (const TGKerningPair& Pair : Font.GetPairs()) {
        EXPECT_NE(Pair.KernAmount, 0);
        EXPECT_EQ(Pair.KernAmount, std::floor(Pair.KernAmount));
        EXPECT_TRUE(Font.HaveChar(Pair.CharA) && Font.HaveChar(Pair.CharB));
    }
    EXPECT_LT(Font.StringWidth(u"AV"), Font.StringWidth(u"A") + Font.StringWidth(u"V"));
    EXPECT_NE(Plain->Run.Output.find(" kerning pairs,"), std::string::npos);
}

TEST_F(FontBake, TheDocumentIsInTheEnginesOwnLayout) {
    // What the engine writes for the font it read is what the tool wrote.
    TGMemoryStream Stream;
    Plain->Font->SaveToStream(Stream);
    EXPECT_EQ(Stream.TakeData(), Plain->Document);
}

TEST_F(FontBake, TextDrawnByTheEngineShowsTheBakedGlyphsOneToOneAndKerned) {
    // The real drawing path (OpenGL on llvmpipe): every pixel of the frame must be the baked
    // cells blended over black at the pen positions the font's advances and kerning give, so
    // the glyphs are neither filtered nor smeared into each other at 1:1.
    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device(new TGGraphicsDevice());
    Device->Initialize(320, 48, &Host, false, false, false);
    TGPtr<TGObject> Owner(new TGObject());
    auto* Page = new TGSprite(Owner.get());
    Page->LoadFromBitmap(Plain->Page);
    TGFont& Font = *Plain->Font;
    struct TPageGuard {
        TGFont& Font;
        ~TPageGuard() { Font.SetSprite(nullptr); }
    } Guard{Font};
    Font.SetSprite(Page);

    const std::u16string Text = u"AVATAR To W\u00C4ld, 1234 fj!";
    const int Left = 7, Top = 9;
    ASSERT_TRUE(Device->BeginScene());
    Device->Erase(TGColor(0xFF000000));
    Font.DrawString(float(Left), float(Top), 0, 0, Text);
    Device->EndScene();
    const std::string File = (*Folder / "frame.png").string();
    Device->SaveLastFrame(File);
    TGBitmap Frame;
    Frame.LoadFromFile(File);

    TGBitmap Expected;
    Expected.SetSize(Frame.GetWidth(), Frame.GetHeight());
    for (int Row = 0; Row < Expected.GetHeight(); ++Row)
        for (int Col = 0; Col < Expected.GetWidth(); ++Col)
            Expected.SetPixel(Col, Row, TGColor(0xFF000000));
    int X = Left, Kerned = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const TGFontCharacter& C = Char(*Plain, Text[I]);
        X -= int(C.Padding.Left);
        for (int Row = 0; Row < int(C.Rect.Height()); ++Row)
            for (int Col = 0; Col < int(C.Rect.Width()); ++Col) {
                const TGColor S = Plain->Page.GetPixel(int(C.Rect.Left) + Col, int(C.Rect.Top) + Row);
                const TGColor D = Expected.GetPixel(X + Col, Top + Row);
                const auto Mix = [&](int Src, int Dst) {
                    return std::uint32_t((Src * S.A + Dst * (255 - S.A)) / 255);
                };
                Expected.SetPixel(
                    X + Col, Top + Row,
                    TGColor(0xFF000000u | Mix(S.R, D.R) << 16 | Mix(S.G, D.G) << 8 | Mix(S.B, D.B)));
            }
        X += int(C.Rect.Width() - C.Padding.Right);
        if (I + 1 < Text.size()) {
            const int Kern = int(Font.GetKernAmount(Text[I], Text[I + 1]));
            X += Kern;
            Kerned += Kern != 0;
        }
    }
    EXPECT_GE(Kerned, 3); // AV, VA, AT, To at least
    ASSERT_LT(X, Frame.GetWidth());
    int Wrong = 0, Lit = 0;
    for (int Row = 0; Row < Frame.GetHeight(); ++Row)
        for (int Col = 0; Col < Frame.GetWidth(); ++Col) {
            const TGColor F = Frame.GetPixel(Col, Row), E = Expected.GetPixel(Col, Row);
            if (std::abs(F.R - E.R) > 2 || std::abs(F.G - E.G) > 2 || std::abs(F.B - E.B) > 2) ++Wrong;
            Lit += F.R > 0;
        }
    EXPECT_EQ(Wrong, 0);
    EXPECT_GT(Lit, 300);
}

} // namespace

#endif
