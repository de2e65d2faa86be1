#pragma once
// Laid-out paragraphs: a text breaks its data into words, wraps them into lines within its
// extent, aligns the lines and draws them with bitmap fonts. The data may carry tags between
// angle brackets:
//   <font src="fnt\Title.fnt" color="0xFFFF0000"> ... </font>   switch font (and its colour)
//   <img src="gfx\Icons\Coin.png">                               an inline picture
// Texts come from data: a tag that is malformed, unknown or unterminated never stops the layout;
// a "<" with no ">" after it is an ordinary character.
//
// The data is UTF-8 and passes through the language dictionary before it is shown; layout works
// on 16-bit units.

#include "UGClassDesc.h"
#include "UGFont.h"
#include "UGGraphic.h"
#include "UGVarSeq.h" // TGAlign, TGVAlign

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TGText;

// A tag of a text: made while the text is laid out, owned by the text, freed with the layout.
class TGTextTag : public TGObject {
    TG_CLASS(TGTextTag, TGObject)
    TG_CLASS_DESC()
    // Data is the text between the angle brackets. An "img" tag whose source the text's library
    // knows gets its own copy of that graphic and takes its size.
    TGTextTag(TGText* Text, std::u16string_view Data);

    // Name and attributes from the data: the name up to the first space, lower-cased; then
    // key="value" pairs, keys without spaces and lower-cased. A key takes the next quoted text as
    // its value: empty when no quote follows, up to the end of the data when the quote is never
    // closed.
    void ParseData();
    // "font" pushes a font on the text's font stack (and may recolour it), "/font" pops it;
    // other tags do nothing.
    void Apply();
    // Draws the tag's picture with its top left at (X, Y).
    void Draw(float X, float Y);
    void Update(float Interval);

    const std::string& GetName() const { return FName; }
    const std::u16string& GetData() const { return FData; }
    // The value of attribute Key (lower case), "" when absent.
    std::string GetParam(std::string_view Key) const;
    bool HasParam(std::string_view Key) const;
    float GetWidth() const { return FWidth; }
    float GetHeight() const { return FHeight; }
    TGGraphic* GetGfx() const { return FGfx; }

private:
    TGText* FText;
    std::vector<std::pair<std::string, std::string>> FParams; // UTF-8 key, value
    std::u16string FData;
    std::string FName;
    float FWidth = 0;
    float FHeight = 0;
    TGGraphic* FGfx = nullptr; // owned
};

// A word of a laid-out text: its place in the text's own pixels and its size.
struct TGWord {
    std::u16string S; // the word with its trailing separators; for tags "<...>"
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    bool IsTag = false;
    TGTextTag* TagObj = nullptr; // set by the layout; owned by the text
    TGFont* Font = nullptr;      // the font the word was measured with
};
using TGLineOfWords = std::vector<TGWord>;
using TGFormattedText = std::vector<TGLineOfWords>;

class TGText : public TGGraphic {
    TG_CLONABLE_CLASS(TGText, TGGraphic)
    TG_CLASS_DESC()
    explicit TGText(TGObject* AOwner = nullptr);
    ~TGText() override;

    // The library that fonts and pictures named by the text come from; none means the
    // application's.
    TGResourceLibrary* GetResources() const;
    void SetResources(TGResourceLibrary* Value) { FResources = Value; }

    TGFont* GetFont() const { return FFont; }
    void SetFont(TGFont* Value);
    const std::string& GetFontURL() const { return FFontURL; }
    // Translated like every shown text; a font of the library under the translated URL becomes
    // the text's font.
    void SetFontURL(std::string_view Value);
    const std::string& GetData() const { return FData; }
    // Stores the text and its translation, which is what is shown. The untranslated text is
    // kept: when the dictionary changes (another language), the text translates again the next
    // time it is laid out, drawn or asked for.
    void SetData(std::string_view Value);
    const std::u16string& GetFormattedData() const;
    TGAlign GetAlign() const { return FAlign; }
    void SetAlign(TGAlign Value);
    TGVAlign GetVAlign() const { return FVAlign; }
    void SetVAlign(TGVAlign Value);
    float GetLineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(float Value);
    void SetExtent(const TGVector& Value) override;
    float GetX() const { return FX; }
    void SetX(float Value) { FX = Value; }
    float GetY() const { return FY; }
    void SetY(float Value) { FY = Value; }
    TGColor GetColor() const { return FColor; }
    void SetColor(TGColor Value) { FColor = Value; }

    // Drops the cached layout and its tags.
    void Invalidate();
    // The layout: within the extent with the text's alignments when both sides of the extent are
    // at least 1, else in a 10000-pixel page, left and top aligned. Cached until invalidated.
    const TGFormattedText& GetFormattedText();
    // Lays the text out into Result (emptied first; its tags belong to the text until
    // FreeTags). Nothing is laid out without a font, without text or with PageWidth below 1.
    void FormatText(float PageWidth, float PageHeight, TGAlign Align, TGVAlign VAlign,
                    TGFormattedText& Result);
    // The translated data split into words; tags are not created here.
    void GenerateWordList(std::vector<TGWord>& Words) const;
    // The size the text needs when no line may be wider than AMaxWidth: the widest line and the
    // line count times the line height. 100 x 100 without font or text.
    void GetDefaultExtent(float& AWidth, float& AHeight, float AMaxWidth);
    // Frees the tags of a layout made by FormatText.
    void FreeTags(TGFormattedText& Layout);

    void PushFont(TGFont* Font);
    // Does nothing on an empty stack: closing tags may outnumber opening ones.
    void PopFont();
    // The last pushed font; the text's own font when the stack is empty or its top is none.
    TGFont* TopFont() const;
    int GetFontStackSize() const { return int(FFontStack.size()); }

    void Draw() override;
    using TGGraphic::Draw;
    void Update(float Interval) override;

    // <Text FontURL="..." LineSpacing="1" X="0" Y="0" Align="Left" VAlign="Top">data</Text>.
    // Unknown alignment names raise the engine error.
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    // Font, font URL, data, alignments, line spacing, offset and colour.
    void AssignTo(TGObject* Dest) const override;

    static const char* AlignName(TGAlign Value);
    static const char* VAlignName(TGVAlign Value);

private:
    void ResetFontStack() { FFontStack.clear(); }
    // Translates FData again when the dictionary has changed since it was translated; a
    // translation that comes out different counts as new data, which the layout follows.
    void RefreshTranslation() const;

    TGResourceLibrary* FResources = nullptr;
    std::string FData;
    // The translation is brought up to date from const readers too: it is a cache of FData.
    mutable std::u16string FFormattedData;
    mutable std::uint64_t FTranslatedRevision = 0; // the dictionary's revision FFormattedData is of
    mutable std::uint64_t FDataVersion = 0;        // counts the changes of FFormattedData
    std::uint64_t FLayoutVersion = 0;              // the FDataVersion that FFormattedText is of
    TGFormattedText FFormattedText;
    bool FFormatted = false;
    TGFont* FFont = nullptr;
    std::string FFontURL;
    TGAlign FAlign = aLeft;
    TGVAlign FVAlign = vaTop;
    float FX = 0;
    float FY = 0;
    TGColor FColor = clWhite;
    float FLineSpacing = 1;
    std::vector<TGFont*> FFontStack;
};
