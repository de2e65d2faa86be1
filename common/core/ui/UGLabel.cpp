/*
 * Implements the label widget, which shows a TGText child that it creates with itself as owner.
 * The width and height setters pass each size on to the text, and loading and assignment set the
 * text's extent again, so the text keeps the label's size. Drawing either lets the text draw
 * itself in full or, when clipping is on and a font is set, draws one page of the laid-out lines,
 * chosen by FDrawingPage.
 */
#include "UGLabel.h"

#include "UGSprite.h"

#include <cmath>

TGLabel::TGLabel(TGObject* AOwner) : TGWidget(AOwner) {
    FText = new TGText(this);
    FText->SetExtent({GetWidth(), GetHeight(), 0});
}

void TGLabel::FitToText() {
    float W = GetWidth(), H = GetHeight();
    // The text's default extent for the current size becomes the label's size; it goes through the
    // setters so that the text takes the new size too.
    FText->GetDefaultExtent(W, H, 800);
    SetWidth(W);
    SetHeight(H);
}

void TGLabel::SetWidth(float Value) {
    TGWidget::SetWidth(Value);
    FText->SetWidth(Value);
}

void TGLabel::SetHeight(float Value) {
    TGWidget::SetHeight(Value);
    FText->SetHeight(Value);
}

void TGLabel::Draw() {
    TGFont* Font = FText->GetFont();
    if (!FClipping || !Font) {
        // Without clipping, or without a font to measure pages with, the text draws itself in full
        // at the label's origin.
        FText->TGGraphic::Draw(0, 0, 0, 0, 0, 1, 1, clWhite, bParent, tfLinear);
        return;
    }
    DrawPage();
}

void TGLabel::DrawPage() {
    TGFont* Font = FText->GetFont();
    // A font of no height gives no lines per page.
    if (!(Font->GetHeight() > 0)) return;
    const std::int64_t LinesPerPage = std::llround(double(GetHeight()) / double(Font->GetHeight()));
    if (LinesPerPage <= 0 || FDrawingPage < 0) return;
    const std::int64_t First = std::int64_t(FDrawingPage) * LinesPerPage;
    const TGFormattedText& Layout = FText->GetFormattedText();
    const auto Count = std::int64_t(Layout.size());
    if (First >= Count) return;
    TGSprite::BeginBatch();
    // The guard ends the batch however the loop is left, including when drawing throws.
    struct TBatchGuard {
        ~TBatchGuard() { TGSprite::EndBatch(); }
    } Guard;
    const TGLineOfWords& FirstLine = Layout[std::size_t(First)];
    // The first line's own Y is subtracted so that the page's first line is drawn where the text's
    // top line would be.
    const float YShift = FirstLine.empty() ? 0 : std::trunc(FirstLine.front().Y);
    for (std::int64_t Line = First; Line < First + LinesPerPage && Line < Count; ++Line)
        for (const TGWord& Word : Layout[std::size_t(Line)])
            Font->DrawString(std::trunc(Word.X) + FText->GetX(), std::trunc(Word.Y) + FText->GetY() - YShift,
                             0, 0, std::u16string_view(Word.S), GetColor());
}

void TGLabel::Update(float Interval) {
    FText->Update(Interval);
}

bool TGLabel::InternalHit(TGFlatVector V) {
    // Points on the edges count as inside.
    return V.X >= 0 && V.X <= GetWidth() && V.Y >= 0 && V.Y <= GetHeight();
}

void TGLabel::LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    const TGXMLNode* Text = XML.FindChild("Text");
    // The text is read from a "Text" child element when there is one, otherwise from the label's
    // own element; its extent is set again after loading.
    FText->LoadFromXML(Resources, Text ? *Text : XML);
    CheckFontFound(FText->GetResources(), FText->GetFontURL(), FText->GetFont());
    FText->SetExtent({GetWidth(), GetHeight(), 0});
}

void TGLabel::SaveClassItems(TGXMLNode& XML) const {
    XML.AddNode(FText->SaveToXML());
}

void TGLabel::AssignTo(TGObject* Dest) const {
    TGWidget::AssignTo(Dest);
    auto* Target = static_cast<TGLabel*>(Dest);
    if (Target == this) return;
    Target->FText->Assign(FText);
    // The assigned text carries the source's extent, so it is fitted to the target's own size.
    Target->FText->SetExtent({Target->GetWidth(), Target->GetHeight(), 0});
    Target->FClipping = FClipping;
    Target->FDrawingPage = FDrawingPage;
}

TG_DEFINE_CLASS_DESC(TGLabel,
                     B.Property("Text", &TGLabel::GetText)
                         .Property("Font", &TGLabel::GetFont, &TGLabel::SetFont)
                         .Property("FontURL", &TGLabel::GetFontURL, &TGLabel::SetFontURL)
                         .Property("Data", &TGLabel::GetData, &TGLabel::SetData)
                         .Property("Align", &TGLabel::GetAlign, &TGLabel::SetAlign)
                         .Property("VAlign", &TGLabel::GetVAlign, &TGLabel::SetVAlign)
                         .Property("LineSpacing", &TGLabel::GetLineSpacing, &TGLabel::SetLineSpacing)
                         .Property("Clipping", &TGLabel::GetClipping, &TGLabel::SetClipping)
                         .Property("DrawingPage", &TGLabel::GetDrawingPage, &TGLabel::SetDrawingPage))
