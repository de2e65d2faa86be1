/*
 * Implements text layout. SetData stores UTF-8 data and its dictionary translation.
 * GenerateWordList splits the translated 16-bit text into words and tags. FormatText measures each
 * word with the font on top of the font stack, wraps the words into lines, then aligns them across
 * and down the page. GetFormattedText caches that layout until Invalidate runs or the data version
 * moves past the layout's version. Tags are TGTextTag objects made during layout: their Apply
 * pushes and pops fonts on the text's stack, which is cleared around each pass. Draw replays the
 * words and tags in layout order, so each word is drawn with the font it was measured with.
 */
#include "UGText.h"

#include "UGApp.h"
#include "UGError.h"
#include "UGLangDictionary.h"
#include "UGNumbers.h"
#include "UGResourceLibrary.h"
#include "UGUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Control characters up to carriage return (13), space and the marks , . : ; count as separators;
// a separator stays attached to the word before it.
bool IsSeparator(char16_t C) {
    return C <= 13 || C == u' ' || C == u',' || C == u'.' || C == u':' || C == u';';
}

// A resource that data names: none when the library does not know it or it is not a T.
template <typename T> T* FindResource(TGResourceLibrary* Library, std::string_view URL) {
    // A null library or an empty URL yields nothing without asking the library.
    if (!Library || URL.empty()) return nullptr;
    try {
        return dynamic_cast<T*>(Library->GetResourceEx(URL, false));
    } catch (const Exception&) {
        // A name that is no valid URL names nothing.
        return nullptr;
    }
}

} // namespace

// --- TGTextTag ----------------------------------------------------------------------------------

TGTextTag::TGTextTag(TGText* Text, std::u16string_view Data) : TGObject(Text), FText(Text), FData(Data) {
    // The data is parsed first because the picture lookup reads the name and the src parameter. A
    // tag whose source is absent or is not a graphic keeps width and height 0, so it takes no room
    // in a line.
    ParseData();
    if (FName == "img" && HasParam("src")) {
        if (auto* Source = FindResource<TGGraphic>(FText->GetResources(), GetParam("src"))) {
            Source->CloneTo(this, FGfx);
            FWidth = FGfx->GetWidth();
            FHeight = FGfx->GetHeight();
        }
    }
}

void TGTextTag::ParseData() {
    // Clearing first means a repeated parse never doubles the parameters.
    FParams.clear();
    const std::string Data = WideToUTF8(FData);
    // Example: 'font src="a.fnt"' gives the name "font". Data with no space at all becomes the
    // whole name, with no parameters.
    const std::size_t NameEnd = Data.find(' ');
    FName = LowerAscii(Data.substr(0, NameEnd));
    if (NameEnd == std::string::npos) return;
    std::size_t Pos = NameEnd + 1;
    while (Pos < Data.size()) {
        const std::size_t Equal = Data.find('=', Pos);
        if (Equal == std::string::npos) break;
        std::string Key;
        // Spaces anywhere between the previous value and the '=' are dropped, so ' src = "x"'
        // reads as key "src".
        for (std::size_t I = Pos; I < Equal; ++I)
            if (Data[I] != ' ') Key.push_back(Data[I]);
        Key = LowerAscii(Key);
        const std::size_t Open = Data.find('"', Equal + 1);
        if (Open == std::string::npos) {
            // key= without a quoted value: an empty value, and nothing more to read.
            FParams.emplace_back(Key, std::string());
            break;
        }
        const std::size_t Close = Data.find('"', Open + 1);
        if (Close == std::string::npos) {
            FParams.emplace_back(Key, Data.substr(Open + 1));
            break;
        }
        FParams.emplace_back(Key, Data.substr(Open + 1, Close - Open - 1));
        // Reading goes on after the closing quote; remaining text without an '=' ends the loop.
        Pos = Close + 1;
    }
}

std::string TGTextTag::GetParam(std::string_view Key) const {
    // When a key repeats, the first occurrence wins.
    for (const auto& [Name, Value] : FParams)
        if (Name == Key) return Value;
    return {};
}

bool TGTextTag::HasParam(std::string_view Key) const {
    return std::any_of(FParams.begin(), FParams.end(),
                       [Key](const auto& Param) { return Param.first == Key; });
}

void TGTextTag::Apply() {
    if (FName == "font") {
        // Font is null when src is absent or unknown. It is still pushed so that the matching
        // "/font" pops it, and TopFont falls back to the text's own font for a null top.
        TGFont* Font = FindResource<TGFont>(FText->GetResources(), GetParam("src"));
        if (Font && HasParam("color")) {
            std::string Color = GetParam("color");
            // Each "0x" is rewritten to "$" before the number is parsed. At is not advanced, so
            // the next search starts where the "$" now stands.
            for (std::size_t At = Color.find("0x"); At != std::string::npos; At = Color.find("0x", At))
                Color.replace(At, 2, "$");
            std::int64_t Value = 0;
            // Colours are written as signed or unsigned 32-bit numbers alike.
            if (TryStrToInt64(Color, Value) && Value >= std::numeric_limits<std::int32_t>::min() &&
                Value <= std::int64_t(std::numeric_limits<std::uint32_t>::max()))
                Font->SetSelfColor(TGColor(std::uint32_t(Value)));
        }
        FText->PushFont(Font);
    } else if (FName == "/font") {
        FText->PopFont();
    }
}

void TGTextTag::Draw(float X, float Y) {
    // The qualified call uses TGGraphic's own positioned Draw, with no virtual dispatch to an
    // override in the picture's class, and passes no pivot, no rotation and unit scale.
    if (FGfx) FGfx->TGGraphic::Draw(X, Y, 0, 0, 0, 1, 1);
}

void TGTextTag::Update(float Interval) {
    if (FGfx) FGfx->Update(Interval);
}

// --- TGText -------------------------------------------------------------------------------------

TGText::TGText(TGObject* AOwner) : TGGraphic(AOwner) {}

TGText::~TGText() {
    // Invalidate frees the tags of the cached layout; only its words point to them.
    Invalidate();
}

TGResourceLibrary* TGText::GetResources() const {
    if (FResources) return FResources;
    // Without an application object there is no library, and every lookup finds nothing.
    return App ? App->GetResourceLibrary() : nullptr;
}

void TGText::SetFont(TGFont* Value) {
    // The layout measured with the old font is dropped.
    SetResource(FFont, Value);
    Invalidate();
}

void TGText::SetFontURL(std::string_view Value) {
    FFontURL = Value;
    // The URL is stored untranslated, so SaveToXML writes it back as given; only the lookup uses
    // the translation. When no font is found, the current font stays.
    if (auto* Font = FindResource<TGFont>(GetResources(), LangDictionary().GetString(Value))) SetFont(Font);
    Invalidate();
}

void TGText::SetData(std::string_view Value) {
    FData = Value;
    // Recording the current revision here keeps RefreshTranslation from translating the same data
    // again at the next read.
    FTranslatedRevision = LangDictionary().GetRevision();
    FFormattedData = UTF8ToWide(LangDictionary().GetString(Value));
    // The new version marks any cached layout of the old data as stale for GetFormattedText.
    ++FDataVersion;
    Invalidate();
}

const std::u16string& TGText::GetFormattedData() const {
    RefreshTranslation();
    return FFormattedData;
}

void TGText::RefreshTranslation() const {
    const TGLangDictionary& Dictionary = LangDictionary();
    const std::uint64_t Revision = Dictionary.GetRevision();
    if (Revision == FTranslatedRevision) return;
    // The revision is recorded before the '$' test, so text without keys also stops checking until
    // the dictionary changes again.
    FTranslatedRevision = Revision;
    // A text without keys reads the same in every language.
    if (FData.find('$') == std::string::npos) return;
    std::u16string Translated = UTF8ToWide(Dictionary.GetString(FData));
    // An unchanged translation keeps the version, so the cached layout and its tags survive a
    // dictionary change that does not touch this text.
    if (Translated == FFormattedData) return;
    FFormattedData = std::move(Translated);
    ++FDataVersion;
}

void TGText::SetAlign(TGAlign Value) {
    FAlign = Value;
    Invalidate();
}

void TGText::SetVAlign(TGVAlign Value) {
    FVAlign = Value;
    Invalidate();
}

void TGText::SetLineSpacing(float Value) {
    FLineSpacing = Value;
    Invalidate();
}

void TGText::SetExtent(const TGVector& Value) {
    // The page size of the layout comes from the extent, so any change of the extent needs a new
    // layout.
    TGGraphic::SetExtent(Value);
    Invalidate();
}

void TGText::Invalidate() {
    // Tags are freed before the lines are cleared, because the words hold the only pointers to
    // them.
    FreeTags(FFormattedText);
    FFormattedText.clear();
    FFormatted = false;
}

void TGText::FreeTags(TGFormattedText& Layout) {
    for (TGLineOfWords& Line : Layout)
        for (TGWord& Word : Line)
            if (Word.TagObj) {
                TGObject::Free(Word.TagObj);
                // Nulling the pointer keeps a second FreeTags on the same layout from freeing a
                // tag twice.
                Word.TagObj = nullptr;
            }
}

void TGText::PushFont(TGFont* Font) {
    FFontStack.push_back(Font);
}

void TGText::PopFont() {
    if (!FFontStack.empty()) FFontStack.pop_back();
}

TGFont* TGText::TopFont() const {
    if (FFontStack.empty() || !FFontStack.back()) return FFont;
    return FFontStack.back();
}

const TGFormattedText& TGText::GetFormattedText() {
    RefreshTranslation();
    // A refreshed translation may have raised FDataVersion. A layout of an older version is
    // dropped, with its tags, before a new one is made.
    if (FFormatted && FLayoutVersion != FDataVersion) Invalidate();
    if (!FFormatted) {
        FLayoutVersion = FDataVersion;
        // Example: an extent of 0 x 0 lays out in a 10000 x 10000 page, so lines break only at
        // carriage returns or at very long text.
        if (FExtent.X >= 1 && FExtent.Y >= 1)
            FormatText(FExtent.X, FExtent.Y, FAlign, FVAlign, FFormattedText);
        else
            FormatText(10000, 10000, aLeft, vaTop, FFormattedText);
        FFormatted = true;
    }
    return FFormattedText;
}

void TGText::GenerateWordList(std::vector<TGWord>& Words) const {
    Words.clear();
    const std::u16string& Data = GetFormattedData();
    // Only a "<" that a ">" closes opens a tag; any other is an ordinary character.
    const std::size_t LastClose = Data.rfind(u'>');
    bool InTag = false;
    bool AfterSeparator = false;
    bool AfterTag = false;
    for (std::size_t I = 0; I < Data.size(); ++I) {
        const char16_t C = Data[I];
        // Inside a tag every character, separators included, joins the tag word until its '>'.
        if (InTag) {
            Words.back().S.push_back(C);
            if (C == u'>') {
                InTag = false;
                AfterTag = true;
                AfterSeparator = false;
            }
            continue;
        }
        const bool Separator = IsSeparator(C);
        const bool OpensTag = C == u'<' && LastClose != std::u16string::npos && LastClose > I;
        // Text right after a tag is a word of its own, or it would be taken for part of the tag.
        const bool NewWord =
            Words.empty() || C == u'\r' || OpensTag || (!Separator && (AfterSeparator || AfterTag));
        if (NewWord) Words.emplace_back();
        Words.back().S.push_back(C);
        if (OpensTag) {
            Words.back().IsTag = true;
            InTag = true;
        }
        AfterSeparator = Separator;
        // AfterTag lasts through separators. In "<b> x" the space first joins the tag word, and
        // "x" still starts a word of its own.
        if (!Separator) AfterTag = false;
    }
    // Separators that follow a tag belong to the word before it, so that tags never widen a
    // line break.
    // A tag that opens the text has no word before it: its separators become a word of their own.
    for (std::size_t I = Words.size(); I-- > 0;) {
        if (!Words[I].IsTag) continue;
        std::u16string& S = Words[I].S;
        std::size_t End = S.size();
        while (End > 0 && IsSeparator(S[End - 1]))
            --End;
        if (End == S.size()) continue;
        std::u16string Trailing = S.substr(End);
        S.erase(End);
        if (I > 0) {
            Words[I - 1].S += Trailing;
        } else {
            TGWord Spaces;
            Spaces.S = std::move(Trailing);
            Words.insert(Words.begin() + 1, std::move(Spaces));
        }
    }
}

void TGText::FormatText(float PageWidth, float PageHeight, TGAlign Align, TGVAlign VAlign,
                        TGFormattedText& Result) {
    FreeTags(Result);
    Result.clear();
    // The negated comparison also rejects a NaN width.
    if (!FFont || GetFormattedData().empty() || !(PageWidth >= 1)) return;

    std::vector<TGWord> Words;
    GenerateWordList(Words);
    // Measuring runs each tag's Apply in text order, so every word gets the font active where it
    // stands. The stack is cleared before and after, so the pass starts and ends with the text's
    // own font.
    ResetFontStack();
    for (TGWord& Word : Words) {
        if (Word.IsTag) {
            // The brackets are stripped, so the tag sees only what lies between them, such as
            // 'font src="x"'.
            Word.TagObj = new TGTextTag(this, std::u16string_view(Word.S).substr(1, Word.S.size() - 2));
            Word.Width = Word.TagObj->GetWidth();
            Word.Height = Word.TagObj->GetHeight();
            Word.TagObj->Apply();
            // A tag records the font that is current after its own Apply.
            Word.Font = TopFont();
        } else {
            Word.Font = TopFont();
            Word.Width = Word.Font ? Word.Font->StringWidth(Word.S) : 0;
            Word.Height = Word.Font ? Word.Font->GetHeight() : 0;
        }
    }
    ResetFontStack();

    // Line height starts at the text font's height and grows with the tallest word, inline
    // pictures included. The next line starts MaxH times FLineSpacing lower.
    float AX = 0, LineY = 0, MaxH = FFont->GetHeight();
    Result.emplace_back();
    for (TGWord& Word : Words) {
        // A word wider than the page stays on a line of its own instead of leaving an empty line
        // before it.
        const bool Wraps = AX > 0 && AX + Word.Width >= PageWidth;
        // A word that starts with a carriage return begins a new line even at AX 0, so two returns
        // in a row start two lines.
        if (Wraps || (!Word.S.empty() && Word.S[0] == u'\r')) {
            AX = 0;
            LineY += MaxH * FLineSpacing;
            MaxH = FFont->GetHeight();
            Result.emplace_back();
        }
        Word.X = AX;
        Word.Y = LineY;
        MaxH = std::max(MaxH, Word.Height);
        AX += Word.Width;
        Result.back().push_back(std::move(Word));
    }

    // Wrapping left every word left-aligned; this pass moves the words line by line. Sum counts
    // every word, while Visible counts only words of nonzero width.
    for (TGLineOfWords& Line : Result) {
        float Sum = 0;
        int Visible = 0;
        for (const TGWord& Word : Line) {
            Sum += Word.Width;
            if (Word.Width > 0) ++Visible;
        }
        switch (Align) {
        case aLeft:
            break;
        case aRight: {
            // Words are placed from the right edge backwards, so the last word ends exactly at
            // PageWidth.
            float X = PageWidth;
            for (auto It = Line.rbegin(); It != Line.rend(); ++It) {
                It->X = X - It->Width;
                X -= It->Width;
            }
            break;
        }
        case aCenter: {
            // Example: page 200 and words totalling 120 start at 40. A line wider than the page
            // starts at a negative X.
            float X = (PageWidth - Sum) * 0.5f;
            for (TGWord& Word : Line) {
                Word.X = X;
                X += Word.Width;
            }
            break;
        }
        case aJustify: {
            // Gaps counts only the spaces between visible words; zero-width tags do not add one.
            const int Gaps = Visible - 1;
            float Extra = 0;
            // Lines that fill less than 70 % of the page (the last line of a paragraph, mostly)
            // would fall apart when stretched: they stay left-aligned.
            if (Gaps >= 1 && Sum >= 0.7f * PageWidth && Sum < PageWidth + 1)
                Extra = std::max(0.0f, (PageWidth - Sum) / float(Gaps));
            // A line that fits starts at 0. An overfull line is centred instead: Sum 120 on page
            // 100 starts at -10.
            float X = std::min(0.0f, (PageWidth - Sum) * 0.5f);
            for (TGWord& Word : Line) {
                Word.X = X;
                // Zero-width words take neither room nor an extra gap, so the next word lands at
                // the same X.
                if (Word.Width > 0) X += Word.Width + Extra;
            }
            break;
        }
        }
    }

    if (VAlign != vaTop) {
        // Line 0 starts at 0 even when a carriage return leaves it empty.
        float Bottom = 0;
        // Bottom is the lowest edge among the words of the last line. Example: page 100 and Bottom
        // 40 shift every line by 30 for vaMiddle, or by 60 for vaBottom.
        for (const TGWord& Word : Result.back())
            Bottom = std::max(Bottom, Word.Y + Word.Height);
        const float Shift = VAlign == vaMiddle ? (PageHeight - Bottom) / 2 : PageHeight - Bottom;
        for (TGLineOfWords& Line : Result)
            for (TGWord& Word : Line)
                Word.Y += Shift;
    }
}

void TGText::GetDefaultExtent(float& AWidth, float& AHeight, float AMaxWidth) {
    if (!FFont || GetFormattedData().empty()) {
        AWidth = 100;
        AHeight = 100;
        return;
    }
    // Laid out aside, so the cached layout and the extent stay as they are.
    TGFormattedText Layout;
    // The page height matters only to vertical alignment, which is forced to top here.
    FormatText(AMaxWidth, FExtent.Y >= 1 ? FExtent.Y : 10000, FAlign, vaTop, Layout);
    AWidth = 0;
    for (const TGLineOfWords& Line : Layout)
        if (!Line.empty()) AWidth = std::max(AWidth, Line.back().X + Line.back().Width - Line.front().X + 1);
    // Height is the line count times the text font's height times the spacing; taller words and
    // pictures do not enter it.
    AHeight = float(Layout.size()) * FFont->GetHeight() * FLineSpacing;
    // Only the words of this local layout point to its tags, so they are freed here.
    FreeTags(Layout);
}

void TGText::Draw() {
    // The guard ends the batch and clears the font stack on every exit: the early return without a
    // font, a normal end, or an exception while drawing.
    TGSprite::BeginBatch();
    struct TBatchGuard {
        TGText* Text;
        ~TBatchGuard() {
            Text->ResetFontStack();
            TGSprite::EndBatch();
        }
    } BatchGuard{this};
    if (!FFont) return;
    const TGFormattedText& Layout = GetFormattedText();
    // Tags that were never closed must not pile up from one frame to the next.
    ResetFontStack();
    for (const TGLineOfWords& Line : Layout)
        for (const TGWord& Word : Line) {
            // Positions are truncated toward zero to whole pixels, then offset by FX and FY.
            // Example: 12.7 draws at 12, and -0.5 at 0.
            const float X = std::trunc(Word.X) + FX, Y = std::trunc(Word.Y) + FY;
            if (Word.IsTag) {
                if (Word.TagObj) {
                    Word.TagObj->Draw(X, Y);
                    // Apply runs in the same order as during measuring, so each following word is
                    // drawn with the font it was measured with.
                    Word.TagObj->Apply();
                }
            } else if (TGFont* Font = TopFont()) {
                Font->DrawString(X, Y, 0, 0, Word.S, FColor);
            }
        }
}

void TGText::Update(float Interval) {
    // Only the tags of a cached layout are updated; before the first layout, or after Invalidate,
    // there is nothing to update.
    for (const TGLineOfWords& Line : FFormattedText)
        for (const TGWord& Word : Line)
            if (Word.TagObj) Word.TagObj->Update(Interval);
}

const char* TGText::AlignName(TGAlign Value) {
    switch (Value) {
    case aRight:
        return "Right";
    case aCenter:
        return "Center";
    case aJustify:
        return "Justify";
    default:
        return "Left";
    }
}

const char* TGText::VAlignName(TGVAlign Value) {
    switch (Value) {
    case vaMiddle:
        return "Middle";
    case vaBottom:
        return "Bottom";
    default:
        return "Top";
    }
}

void TGText::LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    // A null library keeps the one already set.
    if (Resources) FResources = Resources;
    const std::string AlignText = XML.GetStrAttrDef("Align", "Left");
    const std::string VAlignText = XML.GetStrAttrDef("VAlign", "Top");
    TGAlign NewAlign = aLeft;
    TGVAlign NewVAlign = vaTop;
    // Matching is case-sensitive, so "left" is rejected. After the loop the name is compared
    // again, because a name that matched nothing leaves NewAlign at Left.
    for (TGAlign A : {aLeft, aRight, aCenter, aJustify})
        if (AlignText == AlignName(A)) NewAlign = A;
    if (AlignText != AlignName(NewAlign))
        throw Error(Format("Unknown text alignment \"%s\"", AlignText.c_str()));
    for (TGVAlign A : {vaTop, vaMiddle, vaBottom})
        if (VAlignText == VAlignName(A)) NewVAlign = A;
    if (VAlignText != VAlignName(NewVAlign))
        throw Error(Format("Unknown vertical text alignment \"%s\"", VAlignText.c_str()));

    // Both alignments are checked before any setter runs, so an unknown name throws before the
    // text changes.
    SetFontURL(XML.GetStrAttrDef("FontURL", ""));
    SetData(DecodeText(XML.GetText()));
    SetLineSpacing(XML.GetFloatAttrDef("LineSpacing", FLineSpacing));
    FX = XML.GetFloatAttrDef("X", 0);
    FY = XML.GetFloatAttrDef("Y", 0);
    SetAlign(NewAlign);
    SetVAlign(NewVAlign);
}

TGPtr<TGXMLNode> TGText::SaveToXML() const {
    TGPtr<TGXMLNode> XML(new TGXMLNode("Text"));
    XML->SetText(EncodeText(FData));
    XML->SetStrAttr("FontURL", FFontURL.empty() ? SafeGetURL(FFont) : FFontURL);
    XML->SetFloatAttr("LineSpacing", FLineSpacing);
    // Offsets that round to 0 are left out, and LoadFromXML reads a missing one as 0. Example: an
    // X of 0.4 reloads as 0.
    if (Round(FX) != 0) XML->SetFloatAttr("X", FX);
    if (Round(FY) != 0) XML->SetFloatAttr("Y", FY);
    XML->SetStrAttr("Align", AlignName(FAlign));
    XML->SetStrAttr("VAlign", VAlignName(FVAlign));
    return XML;
}

void TGText::AssignTo(TGObject* Dest) const {
    // The target is checked and cast before the base class copies its part; the text's own fields
    // follow.
    auto* Target = AssignTarget<TGText>(Dest);
    TGGraphic::AssignTo(Dest);
    Target->FResources = FResources;
    Target->SetFont(FFont);
    Target->FFontURL = FFontURL;
    Target->FData = FData;
    Target->FFormattedData = FFormattedData;
    Target->FTranslatedRevision = FTranslatedRevision;
    // Raising the target's own version marks its layout stale, whatever versions the two texts
    // had.
    ++Target->FDataVersion;
    Target->FAlign = FAlign;
    Target->FVAlign = FVAlign;
    Target->FLineSpacing = FLineSpacing;
    Target->FX = FX;
    Target->FY = FY;
    Target->FColor = FColor;
    // The copy gets no layout and no tags; it lays out afresh the next time it is asked.
    Target->Invalidate();
}

TG_DEFINE_CLASS_DESC(TGTextTag,
                     B.Property("Width", &TGTextTag::GetWidth).Property("Height", &TGTextTag::GetHeight))

TG_DEFINE_CLASS_DESC(TGText, B.Property("Font", &TGText::GetFont, &TGText::SetFont)
                                 .Property("FontURL", &TGText::GetFontURL, &TGText::SetFontURL)
                                 .Property("Data", &TGText::GetData, &TGText::SetData)
                                 .Property("Align", &TGText::GetAlign, &TGText::SetAlign)
                                 .Property("VAlign", &TGText::GetVAlign, &TGText::SetVAlign)
                                 .Property("X", &TGText::GetX, &TGText::SetX)
                                 .Property("Y", &TGText::GetY, &TGText::SetY)
                                 .Property("Color", &TGText::GetColor, &TGText::SetColor)
                                 .Property("LineSpacing", &TGText::GetLineSpacing, &TGText::SetLineSpacing))
