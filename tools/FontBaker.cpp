/*
 * Turns a font file into one RGBA page of glyph cells, using FreeType, plus per-character
 * placement and kerning pairs. BakeFont checks the options, loads the face from the file's bytes
 * in memory, and renders each wanted character as a fill layer with an optional stroked outline
 * and a shadow copied from the outermost layer. It then grows the line's height to cover all ink,
 * finds the narrowest page width by a trial packing, and repeats that packing to composite the
 * layers into the page. TFreeType and TGlyph own the FreeType handles, so an Error thrown by Fail
 * anywhere releases whatever has been made. DefaultCharacters and AddCharacters build sorted
 * UTF-16 character sets.
 */
#include "FontBaker.h"

#include "UGError.h"
#include "UGFont.h"
#include "UGNumbers.h"
#include "UGStream.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// FreeType's handles, released in the reverse order of their making.
struct TFreeType {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    FT_Stroker Stroker = nullptr;
    TFreeType() = default;
    TFreeType(const TFreeType&) = delete;
    TFreeType& operator=(const TFreeType&) = delete;
    // Each handle is released only if it was made, so a failure partway through BakeFont releases
    // just what exists; copying is deleted so that no handle is released twice.
    ~TFreeType() {
        if (Stroker) FT_Stroker_Done(Stroker);
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

// Owns one FT_Glyph. Render replaces the glyph in place with its bitmap glyph, after which the
// destructor frees the bitmap instead.
struct TGlyph {
    FT_Glyph Glyph = nullptr;
    TGlyph() = default;
    TGlyph(const TGlyph&) = delete;
    TGlyph& operator=(const TGlyph&) = delete;
    ~TGlyph() {
        if (Glyph) FT_Done_Glyph(Glyph);
    }
};

// One coverage layer of a character (fill, outline or shadow), placed by its top-left pixel
// relative to the pen on the baseline: Left columns right of the pen, Top rows above the baseline.
struct TLayer {
    int Left = 0, Top = 0, Width = 0, Rows = 0;
    std::vector<std::uint8_t> Coverage;
    TGColor Color;

    bool Empty() const { return Width == 0 || Rows == 0; }
    // Coverage at a pen-relative column and a row counted downwards from the baseline.
    std::uint8_t At(int Col, int Row) const {
        // For example, with Left 1 and Top 10, pen column 3 and row -10 (ten rows above the
        // baseline) give C 2 and R 0, the layer's first row. Points outside give 0, so layers of
        // different extents can all be sampled over the same cell.
        const int C = Col - Left, R = Row + Top;
        if (C < 0 || R < 0 || C >= Width || R >= Rows) return 0;
        return Coverage[std::size_t(R) * std::size_t(Width) + std::size_t(C)];
    }
};

struct TCharacterWork {
    char16_t Code = 0;
    // Kept so that kerning can be queried by glyph index after all glyphs are rendered.
    FT_UInt Index = 0;
    int Advance = 0;
    std::vector<TLayer> Layers; // bottom first
    // MinX can be negative when ink overhangs to the left of the pen.
    int MinX = 0, MaxX = 0;     // the cell's columns, pen-relative
};

[[noreturn]] void Fail(const std::string& File, const std::string& Problem) {
    // Every failure message starts with the font file's name.
    throw Error(Format("%s: %s", File.c_str(), Problem.c_str()));
}

// Renders Glyph (consumed into a bitmap glyph) as a coverage layer.
TLayer Render(TGlyph& Glyph, TGColor Color, const std::string& File) {
    // The last argument, 1, makes FreeType destroy the source glyph and store the bitmap glyph in
    // Glyph.Glyph; the null origin means no shift.
    if (FT_Error E = FT_Glyph_To_Bitmap(&Glyph.Glyph, FT_RENDER_MODE_NORMAL, nullptr, 1))
        Fail(File, Format("cannot render a glyph (FreeType error %d)", int(E)));
    const auto* Bitmap = reinterpret_cast<FT_BitmapGlyph>(Glyph.Glyph);
    const FT_Bitmap& B = Bitmap->bitmap;
    TLayer Layer;
    Layer.Color = Color;
    Layer.Left = Bitmap->left;
    Layer.Top = Bitmap->top;
    Layer.Width = int(B.width);
    Layer.Rows = int(B.rows);
    Layer.Coverage.assign(std::size_t(Layer.Width) * std::size_t(Layer.Rows), 0);
    // The pitch is the byte length of a row and may be larger than the width because of padding.
    // Its sign tells the row order, so only its size is used as the stride.
    const int Pitch = std::abs(B.pitch);
    for (int Row = 0; Row < Layer.Rows; ++Row) {
        // A negative pitch stores the rows bottom first.
        const unsigned char* Src = B.buffer + std::size_t(B.pitch >= 0 ? Row : Layer.Rows - 1 - Row) * Pitch;
        std::uint8_t* Dst = Layer.Coverage.data() + std::size_t(Row) * std::size_t(Layer.Width);
        for (int Col = 0; Col < Layer.Width; ++Col) {
            switch (B.pixel_mode) {
            case FT_PIXEL_MODE_GRAY: {
                // Scales levels to 0..255. For example, num_grays 256 gives 255, so values pass
                // through unchanged; num_grays 5 gives 4, so level 2 becomes 127.
                const unsigned Grays = B.num_grays > 1 ? B.num_grays - 1 : 255;
                Dst[Col] = std::uint8_t(std::min(255u, Src[Col] * 255u / Grays));
                break;
            }
            case FT_PIXEL_MODE_MONO:
                // Mono rows pack eight pixels per byte, with the high bit first; column 9 reads
                // byte 1 with mask 0x40.
                Dst[Col] = (Src[Col / 8] & (0x80 >> (Col % 8))) ? 255 : 0;
                break;
            default:
                Fail(File, Format("glyph bitmaps of pixel mode %d are not supported", int(B.pixel_mode)));
            }
        }
    }
    return Layer;
}

// DX moves the layer right and DY moves it down, because Top counts rows above the baseline. For
// example, DY 2 turns Top 10 into 8.
TLayer Shifted(const TLayer& Layer, int DX, int DY, TGColor Color) {
    TLayer Result = Layer;
    Result.Left += DX;
    Result.Top -= DY;
    Result.Color = Color;
    return Result;
}

// Rejects C0 controls, DEL and the C1 controls (127-159), UTF-16 surrogates, the byte-order mark,
// and U+FFFE and above, so only characters a single char16_t can hold, and that are not controls,
// pass.
bool Usable(char32_t Code) {
    return Code >= 32 && !(Code >= 127 && Code < 160) && !(Code >= 0xD800 && Code <= 0xDFFF) &&
           Code != 0xFEFF && Code < 0xFFFE;
}

// Straight-alpha "over" of the layers at one pen-relative pixel; transparent pixels take Clear's
// colour so that filtering towards them keeps the edge's hue.
std::uint32_t Composite(const std::vector<TLayer>& Layers, int Col, int Row, TGColor Clear) {
    double A = 0, R = 0, G = 0, B = 0; // premultiplied while summing
    for (const TLayer& Layer : Layers) {
        // Coverage and the layer's alpha multiply; for example, coverage 128 with alpha 255 gives
        // about 0.5.
        const double Cover = Layer.At(Col, Row) / 255.0 * Layer.Color.A / 255.0;
        if (Cover <= 0) continue;
        // Layers are visited bottom first, so each one is drawn over what is below it: shadow,
        // then outline, then fill.
        R = Layer.Color.R / 255.0 * Cover + R * (1 - Cover);
        G = Layer.Color.G / 255.0 * Cover + G * (1 - Cover);
        B = Layer.Color.B / 255.0 * Cover + B * (1 - Cover);
        A = Cover + A * (1 - Cover);
    }
    const auto Byte = [](double V) {
        return std::uint32_t(std::clamp<std::int64_t>(Round(V * 255), 0, 255));
    };
    const std::uint32_t Alpha = Byte(A);
    // A pixel that no layer covers takes Clear's RGB with zero alpha.
    if (Alpha == 0) return Clear.Value() & 0x00FFFFFFu;
    // Dividing by A removes the premultiplication. For example, a lone white layer at cover 0.5
    // sums R to 0.5 and A to 0.5, giving red 255 at alpha about 128. The word holds alpha, red,
    // green and blue from the high byte down.
    return Alpha << 24 | Byte(R / A) << 16 | Byte(G / A) << 8 | Byte(B / A);
}

} // namespace

// Builds printable ASCII (32-126), Latin-1 from 160 to 255, and the Windows-1252 extras. Every
// extra lies above 255, so the three parts never overlap, and sorting alone yields a set without
// duplicates.
std::u16string DefaultCharacters() {
    std::u16string Set;
    for (char16_t C = 32; C < 127; ++C)
        Set += C;
    for (char16_t C = 160; C <= 255; ++C)
        Set += C;
    // Windows-1252's characters at 0x80-0x9F.
    Set += u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D\u2018\u2019"
           u"\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178";
    std::sort(Set.begin(), Set.end());
    return Set;
}

void AddCharacters(std::u16string& Set, std::string_view Text) {
    // Characters that Usable rejects are dropped; sorting and then removing duplicates keeps Set
    // ordered and unique even if it arrived unsorted.
    for (char16_t C : UTF8ToWide(Text))
        if (Usable(C)) Set += C;
    std::sort(Set.begin(), Set.end());
    Set.erase(std::unique(Set.begin(), Set.end()), Set.end());
}

TBakedFont BakeFont(const std::string& FontFile, const TBakeOptions& Options) {
    // All option ranges are checked before any file or FreeType work, so bad options fail without
    // reading the font.
    if (Options.Size < 1 || Options.Size > TBakeOptions::MaxSize)
        Fail(FontFile, Format("size %d is outside 1 to %d pixels", Options.Size, TBakeOptions::MaxSize));
    if (Options.Outline < 0 || Options.Outline > TBakeOptions::MaxOutline)
        Fail(FontFile,
             Format("outline %d is outside 0 to %d pixels", Options.Outline, TBakeOptions::MaxOutline));
    if (std::abs(Options.ShadowX) > TBakeOptions::MaxShadow ||
        std::abs(Options.ShadowY) > TBakeOptions::MaxShadow)
        Fail(FontFile, Format("the shadow's offset is beyond %d pixels", TBakeOptions::MaxShadow));

    const std::string Bytes = ReadFile(FontFile); // raises naming the file
    TFreeType FT;
    if (FT_Init_FreeType(&FT.Library)) Fail(FontFile, "FreeType cannot start");
    // The classic TrueType interpreter snaps stems to whole pixels in both directions; the
    // newer one leaves horizontal positions unhinted, which blurs stems at 1:1.
    FT_UInt Interpreter = TT_INTERPRETER_VERSION_35;
    // The return value is ignored, so a FreeType without this property still bakes, with its
    // default interpreter.
    FT_Property_Set(FT.Library, "truetype", "interpreter-version", &Interpreter);
    // The face reads straight from Bytes' memory. Bytes is declared before FT, so it is destroyed
    // after the face is done.
    if (FT_Error E = FT_New_Memory_Face(FT.Library, reinterpret_cast<const FT_Byte*>(Bytes.data()),
                                        FT_Long(Bytes.size()), 0, &FT.Face))
        Fail(FontFile, E == FT_Err_Unknown_File_Format
                           ? std::string("not a font file FreeType can read")
                           : Format("cannot read the font (FreeType error %d)", int(E)));
    // A width of 0 asks for the same size as the height; a font with only fixed bitmap sizes fails
    // here unless it has this size.
    if (FT_Set_Pixel_Sizes(FT.Face, 0, FT_UInt(Options.Size)))
        Fail(FontFile, Format("the font has no size of %d pixels", Options.Size));
    if (Options.Outline > 0) {
        if (!FT_IS_SCALABLE(FT.Face)) Fail(FontFile, "only outline fonts can have an outline");
        if (FT_Stroker_New(FT.Library, &FT.Stroker)) Fail(FontFile, "FreeType cannot make a stroker");
        // The radius is in 26.6 fixed point, so for example Outline 2 becomes 128.
        FT_Stroker_Set(FT.Stroker, FT_Fixed(Options.Outline) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    TBakedFont Font;
    Font.FamilyName = FT.Face->family_name ? FT.Face->family_name : "";
    Font.StyleName = FT.Face->style_name ? FT.Face->style_name : "";
    Font.FontHasKerning = FT_HAS_KERNING(FT.Face);

    std::u16string Wanted = Options.Characters;
    std::sort(Wanted.begin(), Wanted.end());
    // Sorting the characters here fixes the order of Work, and so the order of cells on the page
    // and of Font.Characters.
    Wanted.erase(std::unique(Wanted.begin(), Wanted.end()), Wanted.end());

    // The line: the font's ascender and descender, grown to whatever ink (with outline and
    // shadow) reaches beyond them, so that no cell ever clips its glyph.
    const FT_Size_Metrics& Metrics = FT.Face->size->metrics;
    // The metrics are in 26.6 fixed point, and adding 63 before the shift rounds up; for example,
    // an ascender of 700 (about 10.94 pixels) gives 11. The descender is negative, hence the
    // negation.
    int Above = int((Metrics.ascender + 63) >> 6);
    int Below = int((-Metrics.descender + 63) >> 6);

    std::vector<TCharacterWork> Work;
    for (char16_t Code : Wanted) {
        if (!Usable(Code)) continue;
        TCharacterWork C;
        C.Code = Code;
        // Glyph index 0 means the font has no glyph for the code, which is then listed in
        // Font.Missing instead of getting a cell.
        C.Index = FT_Get_Char_Index(FT.Face, Code);
        if (C.Index == 0) {
            Font.Missing += Code;
            continue;
        }
        if (FT_Error E = FT_Load_Glyph(FT.Face, C.Index, FT_LOAD_DEFAULT))
            Fail(FontFile,
                 Format("cannot load the glyph of U+%04X (FreeType error %d)", unsigned(Code), int(E)));
        // Hinted advances are whole pixels already; rounding keeps unhinted fonts whole too.
        // An outline widens every glyph by its width on both sides.
        C.Advance = int(Round(double(FT.Face->glyph->advance.x) / 64.0)) + 2 * Options.Outline;
        TGlyph Fill;
        // FT_Get_Glyph takes a copy out of the face's slot, so it stays valid after the next
        // FT_Load_Glyph.
        if (FT_Error E = FT_Get_Glyph(FT.Face->glyph, &Fill.Glyph))
            Fail(FontFile,
                 Format("cannot take the glyph of U+%04X (FreeType error %d)", unsigned(Code), int(E)));
        TLayer OutlineLayer;
        // Only outline glyphs with points can be stroked; a blank glyph such as a space gets no
        // outline layer.
        if (FT.Stroker && FT.Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
            FT.Face->glyph->outline.n_points > 0) {
            TGlyph Border;
            // With false and true, StrokeBorder keeps only the border outside the shape and
            // replaces the copy, leaving the fill glyph to be drawn on top.
            if (FT_Glyph_Copy(Fill.Glyph, &Border.Glyph) ||
                FT_Glyph_StrokeBorder(&Border.Glyph, FT.Stroker, false, true))
                Fail(FontFile, Format("cannot outline the glyph of U+%04X", unsigned(Code)));
            // The outline and the fill both move right by Outline, so they stay aligned, and the
            // left border starts at the pen rather than to the left of it.
            OutlineLayer = Shifted(Render(Border, Options.OutlineColor, FontFile), Options.Outline, 0,
                                   Options.OutlineColor);
        }
        const TLayer FillLayer = Shifted(Render(Fill, clWhite, FontFile), Options.Outline, 0, clWhite);
        // The shadow copies the outermost silhouette, which is the outline when there is one, so
        // it surrounds the whole drawn shape.
        const TLayer& Outermost = OutlineLayer.Empty() ? FillLayer : OutlineLayer;
        if (Options.Shadow && !Outermost.Empty())
            C.Layers.push_back(Shifted(Outermost, Options.ShadowX, Options.ShadowY, Options.ShadowColor));
        if (!OutlineLayer.Empty()) C.Layers.push_back(OutlineLayer);
        if (!FillLayer.Empty()) C.Layers.push_back(FillLayer);

        C.MinX = 0;
        // For example, with advance 8 and a layer of Left -1 and Width 10, MinX becomes -1 and
        // MaxX 9, giving a cell 10 pixels wide.
        C.MaxX = std::max(C.Advance, 1); // a cell is never empty
        for (const TLayer& Layer : C.Layers) {
            C.MinX = std::min(C.MinX, Layer.Left);
            C.MaxX = std::max(C.MaxX, Layer.Left + Layer.Width);
            Above = std::max(Above, Layer.Top);
            // Rows - Top is how far a layer reaches below the baseline, so the line grows to hold
            // the lowest ink of any character.
            Below = std::max(Below, Layer.Rows - Layer.Top);
        }
        Work.push_back(std::move(C));
    }
    if (Work.empty()) Fail(FontFile, "the font has none of the characters asked for");
    // The baseline is Above rows down from the top of each cell, and all cells share the one
    // height.
    Font.Baseline = Above;
    Font.Height = Above + Below;
    const int Gap = TBakedFont::GapPixels;
    // The gap is needed both above and below the line, even on a page with a single row of cells.
    if (Font.Height + 2 * Gap > TBakedFont::MaxPageHeight)
        Fail(FontFile, Format("a line of %d pixels does not fit on a page", Font.Height));

    // Rows of cells on the narrowest power-of-two page that is at least as wide as it is high.
    bool Fits = false;
    // Tries widths of 64, 128 and so on, and stops at the first one whose packed height is no more
    // than both the width and MaxPageHeight. A single cell wider than the page minus two gaps
    // rules a width out.
    for (int Width = 64; Width <= TBakedFont::MaxPageWidth && !Fits; Width *= 2) {
        int X = Gap, Y = Gap;
        bool TooWide = false;
        for (const TCharacterWork& C : Work) {
            const int W = C.MaxX - C.MinX;
            if (W + 2 * Gap > Width) {
                TooWide = true;
                break;
            }
            // A cell that would pass the right edge, keeping one gap there, starts a new row one
            // line and one gap lower.
            if (X + W + Gap > Width) {
                X = Gap;
                Y += Font.Height + Gap;
            }
            X += W + Gap;
        }
        // The page height is the bottom of the last row plus a gap, so it is not rounded up to a
        // power of two.
        const int Height = Y + Font.Height + Gap;
        if (TooWide || Height > std::min(Width, TBakedFont::MaxPageHeight)) continue;
        Fits = true;
        Font.PageWidth = Width;
        Font.PageHeight = Height;
    }
    if (!Fits)
        Fail(FontFile,
             Format("%d characters of %d pixels do not fit on one page of %d x %d pixels", int(Work.size()),
                    Options.Size, TBakedFont::MaxPageWidth, TBakedFont::MaxPageHeight));

    // Transparent pixels take the colour of the outermost layer that can be present, so filtering
    // across an edge blends towards its own hue and not towards black.
    const TGColor Clear = Options.Shadow        ? Options.ShadowColor
                          : Options.Outline > 0 ? Options.OutlineColor
                                                : clWhite;
    std::vector<std::uint32_t> Page(std::size_t(Font.PageWidth) * std::size_t(Font.PageHeight),
                                    Clear.Value() & 0x00FFFFFFu);
    // This packing must repeat the trial loop's steps exactly at the chosen width; otherwise the
    // cells would not match the measured PageHeight.
    int X = Gap, Y = Gap;
    for (const TCharacterWork& C : Work) {
        TBakedCharacter Baked;
        Baked.Code = C.Code;
        Baked.W = C.MaxX - C.MinX;
        Baked.H = Font.Height;
        if (X + Baked.W + Gap > Font.PageWidth) {
            X = Gap;
            Y += Font.Height + Gap;
        }
        Baked.X = X;
        Baked.Y = Y;
        // Left counts the cell's columns before the pen, and Right counts those beyond the
        // advance, for example 1 and 1 for the 10-pixel cell with MinX -1, MaxX 9 and advance 8.
        Baked.Left = -C.MinX;
        Baked.Right = C.MaxX - C.Advance;
        Baked.Advance = C.Advance;
        for (int Row = 0; Row < Baked.H; ++Row)
            for (int Col = 0; Col < Baked.W; ++Col)
                Page[std::size_t(Y + Row) * std::size_t(Font.PageWidth) + std::size_t(X + Col)] =
                    Composite(C.Layers, C.MinX + Col, Row - Font.Baseline, Clear);
        Font.Characters.push_back(Baked);
        X += Baked.W + Gap;
    }
    Font.Pixels.resize(Page.size() * 4);
    // Each word is stored low byte first, so the bytes come out as blue, green, red and alpha for
    // the words that Composite builds.
    for (std::size_t I = 0; I < Page.size(); ++I) {
        const std::uint32_t P = Page[I];
        Font.Pixels[I * 4 + 0] = char(P & 0xFF);
        Font.Pixels[I * 4 + 1] = char(P >> 8 & 0xFF);
        Font.Pixels[I * 4 + 2] = char(P >> 16 & 0xFF);
        Font.Pixels[I * 4 + 3] = char(P >> 24 & 0xFF);
    }

    // FreeType reads kerning from the 'kern' table only; fonts that keep it in GPOS alone
    // give no pairs here.
    if (Font.FontHasKerning)
        for (const TCharacterWork& A : Work)
            for (const TCharacterWork& B : Work) {
                FT_Vector Kern{};
                // Pairs FreeType fails on are skipped. This tries every ordered pair of baked
                // characters, including a character with itself, so the work grows with the square
                // of their count.
                if (FT_Get_Kerning(FT.Face, A.Index, B.Index, FT_KERNING_UNFITTED, &Kern)) continue;
                // Kerning is in 26.6 units; for example, -70 is about -1.09 pixels and rounds to
                // -1. Pairs that round to 0 are not stored.
                const int Amount = int(Round(double(Kern.x) / 64.0));
                if (Amount != 0) Font.Pairs.push_back({A.Code, B.Code, Amount});
            }
    return Font;
}
