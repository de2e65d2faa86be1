#pragma once
// Bakes a bitmap font from an outline (TrueType, OpenType) font through FreeType: one glyph page
// and, per character, its cell on the page, side paddings and whole-pixel advance, plus the
// font's kerning pairs. The engine draws a string by placing cells side by side with their tops
// on one line, so every cell here spans the full line height with the baseline on the same row.

#include "UGMath.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TBakeOptions {
    int Size = 0;    // pixels per em, 1..MaxSize
    int Outline = 0; // pixels of outline around every glyph, 0..MaxOutline
    bool Shadow = false;
    int ShadowX = 0; // the shadow's offset, pixels
    int ShadowY = 0;
    TGColor OutlineColor = TGColor(0xFF000000u);
    TGColor ShadowColor = TGColor(0xA0000000u);
    std::u16string Characters; // wanted characters; duplicates and unusable codes are ignored

    static constexpr int MaxSize = 512;
    static constexpr int MaxOutline = 16;
    static constexpr int MaxShadow = 32;
};

struct TBakedCharacter {
    char16_t Code = 0;
    int X = 0, Y = 0, W = 0, H = 0; // the cell on the page
    // Columns of the cell left of the pen position and right of pen + advance; the advance is
    // W - Left - Right. Both are 0 or more: the cell covers the whole advance and all the ink.
    int Left = 0, Right = 0;
    int Advance = 0;
};

struct TBakedPair {
    char16_t CharA = 0, CharB = 0;
    int KernAmount = 0; // whole pixels, never 0
};

struct TBakedFont {
    int Height = 0;                          // the line height: every cell's height
    int Baseline = 0;                        // rows from a cell's top to the baseline
    std::vector<TBakedCharacter> Characters; // in code order
    std::vector<TBakedPair> Pairs;
    bool FontHasKerning = false; // the font carries a kerning table FreeType reads
    std::u16string Missing;      // wanted characters the font has no glyph for
    std::string FamilyName, StyleName;
    // The page: PageWidth x PageHeight pixels B, G, R, A (straight alpha). Every pixel outside
    // the cells is fully transparent, and cells are GapPixels apart and from the page's edges,
    // so that filtering at a cell's edge only ever mixes in transparent texels.
    int PageWidth = 0, PageHeight = 0;
    std::string Pixels;

    static constexpr int GapPixels = 2;
    // The largest page the engine's sprites accept.
    static constexpr int MaxPageWidth = 2048;
    static constexpr int MaxPageHeight = 1024;
};

// The characters every baked font carries: printable ASCII, Latin-1 and the rest of
// Windows-1252 (the engine's 8-bit character set), in code order.
std::u16string DefaultCharacters();
// Adds the characters of UTF-8 Text to Set (sorted, unique), leaving out control characters,
// surrogates and the byte-order mark.
void AddCharacters(std::u16string& Set, std::string_view Text);

// Raises the engine's generic error naming FontFile when the file cannot be read, is not a font
// FreeType knows, or the options do not fit (a size the font lacks, a page over the limit).
TBakedFont BakeFont(const std::string& FontFile, const TBakeOptions& Options);
