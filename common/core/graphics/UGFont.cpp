/*
 * Converts text between UTF-8 and UTF-16 and implements a bitmap font whose glyphs are rectangles
 * on one sprite page. Characters and kerning pairs live in two vectors that are searched linearly.
 * Each character lazily gets its own clone of the page sprite, cut to its rectangle; the font owns
 * these clones and frees them when the page changes or the font is cleared. StringWidth and
 * DrawString walk a string with the same advance rule, and DrawString issues every glyph inside
 * one sprite batch. LoadFromXML and SaveToXML move characters, pairs and settings to and from an
 * XML node.
 */
#include "UGFont.h"

#include "UGError.h"
#include "UGResourceLibrary.h"

#include <cmath>

// --- 16-bit text --------------------------------------------------------------------------------

std::u16string UTF8ToWide(std::string_view Text) {
    // UTF-16 never needs more units than the input has bytes, so this reservation covers any
    // result.
    std::u16string Result;
    Result.reserve(Text.size());
    std::size_t I = 0;
    const std::size_t N = Text.size();
    while (I < N) {
        const auto Lead = static_cast<unsigned char>(Text[I]);
        std::uint32_t CodePoint = 0;
        int Length = 0;
        // The lead byte decides the length: 0xC2..0xDF means two bytes, 0xE0..0xEF three and
        // 0xF0..0xF4 four. Continuation bytes, 0xC0, 0xC1 and 0xF5 and above leave Length 0 and
        // are rejected.
        if (Lead < 0x80) {
            CodePoint = Lead;
            Length = 1;
        } else if (Lead >= 0xC2 && Lead < 0xE0) {
            CodePoint = Lead & 0x1Fu;
            Length = 2;
        } else if (Lead >= 0xE0 && Lead < 0xF0) {
            CodePoint = Lead & 0x0Fu;
            Length = 3;
        } else if (Lead >= 0xF0 && Lead < 0xF5) {
            CodePoint = Lead & 0x07u;
            Length = 4;
        }
        // A sequence cut off by the end of the input is invalid. Each following byte must match
        // the 10xxxxxx pattern and adds six bits.
        bool Valid = Length > 0 && I + std::size_t(Length) <= N;
        for (int K = 1; Valid && K < Length; ++K) {
            const auto Next = static_cast<unsigned char>(Text[I + std::size_t(K)]);
            if ((Next & 0xC0) != 0x80)
                Valid = false;
            else
                CodePoint = CodePoint << 6 | (Next & 0x3Fu);
        }
        // Overlong forms, encoded surrogates and values past the last plane are not characters.
        if (Valid && ((Length == 3 && (CodePoint < 0x800 || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))) ||
                      (Length == 4 && (CodePoint < 0x10000 || CodePoint > 0x10FFFF))))
            Valid = false;
        // An invalid sequence costs one U+FFFD and advances a single byte, so its remaining bytes
        // are examined again: a truncated E2 82 at the end becomes two replacement characters.
        if (!Valid) {
            Result.push_back(u'\xFFFD');
            ++I;
            continue;
        }
        // Supplementary characters become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
        // gives 0xD83D and then 0xDE00.
        if (CodePoint >= 0x10000) {
            CodePoint -= 0x10000;
            Result.push_back(char16_t(0xD800 + (CodePoint >> 10)));
            Result.push_back(char16_t(0xDC00 + (CodePoint & 0x3FF)));
        } else {
            Result.push_back(char16_t(CodePoint));
        }
        I += std::size_t(Length);
    }
    return Result;
}

std::string WideToUTF8(std::u16string_view Text) {
    std::string Result;
    // One byte per unit is only a lower bound; non-ASCII text grows the string past it.
    Result.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        std::uint32_t CodePoint = Text[I];
        // A high surrogate followed by a low one is combined and the low unit consumed: 0xD83D,
        // 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 &&
            Text[I + 1] <= 0xDFFF) {
            CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Text[I + 1] - 0xDC00u);
            ++I;
        } else if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) {
            CodePoint = 0xFFFD;
        }
        // Standard UTF-8 lengths by range: é (0xE9) becomes C3 A9, and U+1F600 becomes F0 9F 98
        // 80.
        if (CodePoint < 0x80) {
            Result.push_back(char(CodePoint));
        } else if (CodePoint < 0x800) {
            Result.push_back(char(0xC0 | CodePoint >> 6));
            Result.push_back(char(0x80 | (CodePoint & 0x3F)));
        } else if (CodePoint < 0x10000) {
            Result.push_back(char(0xE0 | CodePoint >> 12));
            Result.push_back(char(0x80 | (CodePoint >> 6 & 0x3F)));
            Result.push_back(char(0x80 | (CodePoint & 0x3F)));
        } else {
            Result.push_back(char(0xF0 | CodePoint >> 18));
            Result.push_back(char(0x80 | (CodePoint >> 12 & 0x3F)));
            Result.push_back(char(0x80 | (CodePoint >> 6 & 0x3F)));
            Result.push_back(char(0x80 | (CodePoint & 0x3F)));
        }
    }
    return Result;
}

// --- TGFont -------------------------------------------------------------------------------------

namespace {

// The first 16-bit unit of a document value, or false for an empty one.
bool FirstUnit(std::string_view Value, char16_t& Code) {
    // Only the first UTF-16 unit is kept, so a supplementary character yields its high surrogate
    // alone.
    const std::u16string Wide = UTF8ToWide(Value);
    if (Wide.empty()) return false;
    Code = Wide[0];
    return true;
}

} // namespace

TGFont::TGFont(TGObject* AOwner) : TGResource(AOwner) {}

TGFont::~TGFont() {
    FreeCharSprites();
}

void TGFont::Register() {
    RegisterResource<TGFont>("fnt", GetExtensions());
}

// Frees each glyph's clone and nulls the pointer, keeping the characters so they can be cloned
// again on demand.
void TGFont::FreeCharSprites() {
    for (TGFontCharacter& Character : FCharacters) {
        if (Character.Sprite) TGObject::Free(Character.Sprite);
        Character.Sprite = nullptr;
    }
}

void TGFont::SetSprite(TGSprite* Value) {
    // Setting the same page keeps the existing clones; a new page discards them because they were
    // cloned from the old one.
    if (Value == FSprite) return;
    FreeCharSprites();
    SetResource(FSprite, Value);
}

std::string TGFont::GetSpriteURL() const {
    // A loaded sprite's own URL wins; the URL stored from XML is the fallback when there is no
    // sprite or its URL is empty.
    if (FSprite && !FSprite->GetURL().empty()) return FSprite->GetURL();
    return FSpriteURL;
}

void TGFont::AddCharacter(const TGFontCharacter& Character) {
    FCharacters.push_back(Character);
    // The copied pointer is cleared so that FreeCharSprites only ever frees clones this font
    // created itself.
    FCharacters.back().Sprite = nullptr;
}

int TGFont::FindCharacter(char16_t Code) const {
    // Linear search. With duplicate codes the first entry wins, and -1 means the font lacks the
    // character.
    for (std::size_t I = 0; I < FCharacters.size(); ++I)
        if (FCharacters[I].Code == Code) return int(I);
    return -1;
}

TGSprite* TGFont::GetCharSprite(int Index) {
    // at() throws std::out_of_range for an index outside the character list, including the -1 from
    // FindCharacter.
    TGFontCharacter& Character = FCharacters.at(std::size_t(Index));
    if (!FSprite) throw Error(Format("Font \"%s\" has no sprite", GetURL().c_str()));
    if (!Character.Sprite) {
        // The clone shares the page's texture data, so every glyph of the page batches together.
        FSprite->CloneTo(this, Character.Sprite);
        Character.Sprite->SetRect(Character.Rect);
    }
    return Character.Sprite;
}

void TGFont::Clear() {
    // Clones are freed first, while the characters that point to them still exist; height, sprite
    // and colour are kept.
    FreeCharSprites();
    FCharacters.clear();
    FPairs.clear();
}

float TGFont::GetKernAmount(char16_t CharA, char16_t CharB) const {
    // Pairs are ordered: (A, B) and (B, A) are separate entries, and a missing pair means no
    // adjustment.
    for (const TGKerningPair& Pair : FPairs)
        if (Pair.CharA == CharA && Pair.CharB == CharB) return Pair.KernAmount;
    return 0;
}

void TGFont::SetKernAmount(char16_t CharA, char16_t CharB, float Value) {
    auto It = FPairs.begin();
    while (It != FPairs.end() && !(It->CharA == CharA && It->CharB == CharB))
        ++It;
    // A near-zero amount removes the pair instead of storing it. The list therefore holds at most
    // one entry per ordered pair, and none smaller than 0.001.
    if (std::abs(Value) < 0.001f) {
        if (It != FPairs.end()) FPairs.erase(It);
    } else if (It != FPairs.end()) {
        It->KernAmount = Value;
    } else {
        FPairs.push_back({CharA, CharB, Value});
    }
}

float TGFont::StringWidth(std::u16string_view Str) const {
    float Width = 0;
    for (std::size_t I = 0; I < Str.size(); ++I) {
        const int Index = FindCharacter(Str[I]);
        if (Index < 0) continue;
        const TGFontCharacter& Character = FCharacters[std::size_t(Index)];
        // Each glyph advances by its rectangle width less both paddings: W 12, L 1 and R 2 advance
        // 9. Characters missing from the font add neither width nor kerning.
        Width += Character.Rect.Width() - Character.Padding.Left - Character.Padding.Right;
        if (I + 1 < Str.size()) Width += GetKernAmount(Str[I], Str[I + 1]);
    }
    return Width;
}

void TGFont::DrawString(float X, float Y, float PivotX, float PivotY, std::u16string_view Str,
                        TGColor Color) {
    // The font's own colour is multiplied into the requested one unless it is white.
    if (FSelfColor != clWhite) Color = Color * FSelfColor;
    TGSprite::BeginBatch();
    struct TBatchGuard {
        // EndBatch runs from the destructor, so the batch is closed even if a glyph draw throws.
        ~TBatchGuard() { TGSprite::EndBatch(); }
    } BatchGuard;
    // Truncated (not rounded) so that pivoted strings land on the pixels the layouts expect.
    X -= std::trunc(StringWidth(Str) * PivotX);
    // With width 101 and PivotX 0.5 the shift is trunc(50.5) = 50; negative shifts truncate toward
    // zero.
    Y -= std::trunc(FHeight * PivotY);
    for (std::size_t I = 0; I < Str.size(); ++I) {
        const int Index = FindCharacter(Str[I]);
        if (Index >= 0) {
            const TGFontCharacter& Character = FCharacters[std::size_t(Index)];
            // Stepping back by the left padding, drawing, then advancing by width minus right
            // padding gives the same net advance as StringWidth.
            X -= Character.Padding.Left;
            GetCharSprite(Index)->TGGraphic::Draw(X, Y, 0, 0, 0, 1, 1, Color, bParent, tfParent);
            X += Character.Rect.Width() - Character.Padding.Right;
        }
        if (I + 1 < Str.size()) X += GetKernAmount(Str[I], Str[I + 1]);
    }
}

void TGFont::LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    // Loading replaces everything: clones, characters and pairs are dropped first.
    Clear();
    FHeight = XML.GetFloatAttrDef("Height", 0);
    FSpriteURL = XML.GetStrAttrDef("SpriteURL", "");
    // The URL is stored as written and also resolved through the library; a resource that is not a
    // sprite gives a null sprite.
    SetSprite(dynamic_cast<TGSprite*>(XMLResource(Resources, XML, "SpriteURL")));
    FSelfColor = XML.GetLongwordAttrDef("Color", 0xFFFFFFFFu);
    FSystemFontSettings = XML.GetStrAttrDef("SystemFontSettings", "");
    for (const TGXMLNode* Node : XML.GetChilds("Char")) {
        TGFontCharacter Character;
        // Empty text reads back as a space, matching SaveToXML, which writes a space as no text.
        if (!FirstUnit(Node->GetText(), Character.Code)) Character.Code = u' ';
        const float X = Node->GetFloatAttrDef("X", 0), Y = Node->GetFloatAttrDef("Y", 0);
        // The file gives position and size, while the rectangle stores edges: X 4 with W 10
        // becomes Left 4, Right 14.
        Character.Rect = {X, Y, X + Node->GetFloatAttrDef("W", 0), Y + Node->GetFloatAttrDef("H", 0)};
        Character.Padding = {Node->GetFloatAttrDef("L", 0), Node->GetFloatAttrDef("T", 0),
                             Node->GetFloatAttrDef("R", 0), Node->GetFloatAttrDef("B", 0)};
        AddCharacter(Character);
    }
    for (const TGXMLNode* Node : XML.GetChilds("Pair")) {
        // A pair missing one of its characters names no pair at all.
        char16_t CharA = 0, CharB = 0;
        if (!FirstUnit(Node->GetStrAttrDef("CharA", ""), CharA) ||
            !FirstUnit(Node->GetStrAttrDef("CharB", ""), CharB))
            continue;
        // Because this goes through SetKernAmount, a repeated pair overwrites the earlier one and
        // a zero amount adds nothing.
        SetKernAmount(CharA, CharB, Node->GetFloatAttrDef("KernAmount", 0));
    }
}

TGPtr<TGXMLNode> TGFont::SaveToXML() const {
    TGPtr<TGXMLNode> XML(new TGXMLNode("Font"));
    XML->SetFloatAttr("Height", FHeight);
    // GetSpriteURL prefers the loaded sprite's URL over the stored one.
    XML->SetStrAttr("SpriteURL", GetSpriteURL());
    XML->SetLongwordAttr("Color", FSelfColor);
    XML->SetStrAttr("SystemFontSettings", FSystemFontSettings);
    for (const TGFontCharacter& Character : FCharacters) {
        TGXMLNode* Node = XML->AddChild("Char");
        // Blank element text does not survive parsing: a space is written as no text.
        if (Character.Code != u' ') Node->SetText(WideToUTF8(std::u16string(1, Character.Code)));
        Node->SetFloatAttr("X", Character.Rect.Left);
        Node->SetFloatAttr("Y", Character.Rect.Top);
        // Width and height are written relative to the position, the inverse of LoadFromXML.
        Node->SetFloatAttr("W", Character.Rect.Width());
        Node->SetFloatAttr("H", Character.Rect.Height());
        Node->SetFloatAttr("L", Character.Padding.Left);
        Node->SetFloatAttr("T", Character.Padding.Top);
        Node->SetFloatAttr("R", Character.Padding.Right);
        Node->SetFloatAttr("B", Character.Padding.Bottom);
    }
    for (const TGKerningPair& Pair : FPairs) {
        TGXMLNode* Node = XML->AddChild("Pair");
        // Each kerning character is written as the UTF-8 of its single UTF-16 unit.
        Node->SetStrAttr("CharA", WideToUTF8(std::u16string(1, Pair.CharA)));
        Node->SetStrAttr("CharB", WideToUTF8(std::u16string(1, Pair.CharB)));
        Node->SetFloatAttr("KernAmount", Pair.KernAmount);
    }
    return XML;
}

void TGFont::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGFont>(Dest);
    // Base resource fields are copied first, then the target is cleared before its contents are
    // replaced.
    TGResource::AssignTo(Dest);
    Target->Clear();
    Target->FHeight = FHeight;
    // May free the target's clones if its page differs. The characters copied below get null
    // sprite pointers, so the target builds its own clones.
    Target->SetSprite(FSprite);
    Target->FSpriteURL = FSpriteURL;
    Target->FSelfColor = FSelfColor;
    Target->FPairs = FPairs;
    for (const TGFontCharacter& Character : FCharacters)
        Target->AddCharacter(Character);
    Target->FSystemFontSettings = FSystemFontSettings;
}

// Exposes the font's properties, and its kerning and glyph-sprite methods, to scripts.
TG_DEFINE_CLASS_DESC(TGFont, B.Property("Sprite", &TGFont::GetSprite, &TGFont::SetSprite)
                                 .Property("Height", &TGFont::GetHeight, &TGFont::SetHeight)
                                 .Property("Count", &TGFont::GetCount)
                                 .Property("SelfColor", &TGFont::GetSelfColor, &TGFont::SetSelfColor)
                                 .Property("SystemFontSettings", &TGFont::GetSystemFontSettings,
                                           &TGFont::SetSystemFontSettings)
                                 .Method("GetKernAmount", &TGFont::GetKernAmount)
                                 .Method("SetKernAmount", &TGFont::SetKernAmount)
                                 .Method("GetCharSprite", &TGFont::GetCharSprite))
