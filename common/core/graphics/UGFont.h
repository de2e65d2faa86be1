#pragma once
// Bitmap fonts: a font names one glyph page image and lists, for every character, the rectangle
// of its glyph on that page, side paddings and kerning pairs. Strings are drawn glyph by glyph
// as sprites cut from the page, inside one sprite batch, so a line costs one draw call per page.
//
// Fonts are ".fnt" documents of the "fnt" folder:
//   <Font Height="20" SpriteURL="Fonts\Main.png" Color="4294967295" SystemFontSettings="">
//     <Char X="0" Y="0" W="9" H="20" L="1" T="0" R="1" B="0">A</Char>  (empty text: a space)
//     <Pair CharA="A" CharB="V" KernAmount="-1"/>
//   </Font>
// Character codes are 16-bit units: texts are UTF-8 inside the engine and become UTF-16 where
// they are measured and drawn.

#include "UGClassDesc.h"
#include "UGResource.h"
#include "UGSprite.h"

#include <string>
#include <string_view>
#include <vector>

// UTF-8 to 16-bit units (surrogate pairs above the basic plane); malformed bytes become U+FFFD.
std::u16string UTF8ToWide(std::string_view Text);
// 16-bit units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUTF8(std::u16string_view Text);

// One glyph of a font.
struct TGFontCharacter {
    char16_t Code = 0;
    TGRectFloat Rect;    // the glyph on the page, in page pixels
    TGRectFloat Padding; // amounts cut from the glyph's sides when advancing: Left, Top, Right, Bottom
    // The glyph's own sprite, cut from the page on first use and owned by the font; never copied.
    TGSprite* Sprite = nullptr;
};

// Pixels added between CharA and a following CharB.
struct TGKerningPair {
    char16_t CharA = 0;
    char16_t CharB = 0;
    float KernAmount = 0;
};

class TGFont : public TGResource {
    TG_CLONABLE_CLASS(TGFont, TGResource)
    TG_CLASS_DESC()
    explicit TGFont(TGObject* AOwner = nullptr);
    ~TGFont() override;

    // Makes ".fnt" documents resources of the "fnt" folder.
    static void Register();
    static std::vector<std::string> GetExtensions() { return {".fnt"}; }
    int GetIconIndex() const override { return 7; }

    float GetHeight() const { return FHeight; }
    void SetHeight(float Value) { FHeight = Value; }
    TGSprite* GetSprite() const { return FSprite; }
    // The page every glyph is cut from; glyph sprites cut from the old page are dropped.
    void SetSprite(TGSprite* Value);
    // The page's URL as the document names it: the sprite's own URL when there is a sprite,
    // else the URL read last (kept so that a font loaded without its page saves it again).
    std::string GetSpriteURL() const;
    void SetSpriteURL(std::string_view Value) { FSpriteURL = Value; }
    // Tint of everything drawn with the font (opaque white: none).
    TGColor GetSelfColor() const { return FSelfColor; }
    void SetSelfColor(TGColor Value) { FSelfColor = Value; }
    // Kept and saved; drawing does not use it.
    const std::string& GetSystemFontSettings() const { return FSystemFontSettings; }
    void SetSystemFontSettings(std::string_view Value) { FSystemFontSettings = Value; }

    // Appends a character (its Sprite is ignored: the font cuts its own).
    void AddCharacter(const TGFontCharacter& Character);
    // The index of the first character with Code, or -1.
    int FindCharacter(char16_t Code) const;
    bool HaveChar(char16_t Code) const { return FindCharacter(Code) >= 0; }
    const TGFontCharacter& GetCharacter(int Index) const { return FCharacters.at(std::size_t(Index)); }
    int GetCount() const { return int(FCharacters.size()); }
    const std::vector<TGFontCharacter>& GetCharacters() const { return FCharacters; }
    // The glyph sprite of character Index, cut from the page on first use. Raises the engine
    // error when the font has no page.
    TGSprite* GetCharSprite(int Index);
    // Removes every character and every kerning pair.
    void Clear();

    // 0 when there is no pair.
    float GetKernAmount(char16_t CharA, char16_t CharB) const;
    // A Value within 0.001 of zero removes the pair; otherwise the pair is set or appended.
    void SetKernAmount(char16_t CharA, char16_t CharB, float Value);
    const std::vector<TGKerningPair>& GetPairs() const { return FPairs; }

    // The advance of Str: each character of the font adds its glyph width less its side
    // paddings and, when another character follows, the kerning towards it. Missing characters
    // add nothing, not even kerning.
    float StringWidth(std::u16string_view Str) const;
    float StringWidth(std::string_view Str) const { return StringWidth(UTF8ToWide(Str)); }
    // Draws Str with its top left at (X, Y) less the pivot (fractions of the string's width and
    // the line height), tinted by Color and the font's own colour, at the device's world matrix,
    // blending and filter. Missing characters are skipped; kerning follows every character.
    void DrawString(float X, float Y, float PivotX, float PivotY, std::u16string_view Str,
                    TGColor Color = clWhite);
    void DrawString(float X, float Y, float PivotX, float PivotY, std::string_view Str,
                    TGColor Color = clWhite) {
        DrawString(X, Y, PivotX, PivotY, UTF8ToWide(Str), Color);
    }

    // The ".fnt" document; the page is asked for from Resources (none without a library).
    // Replaces everything the font held.
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    // Height, page, colour, pairs, characters and settings; glyph sprites are cut again.
    void AssignTo(TGObject* Dest) const override;

private:
    void FreeCharSprites();

    float FHeight = 0;
    TGSprite* FSprite = nullptr;
    std::string FSpriteURL;
    std::vector<TGKerningPair> FPairs;
    std::vector<TGFontCharacter> FCharacters;
    TGColor FSelfColor = clWhite;
    std::string FSystemFontSettings;
};
