/*
 * Drives a text channel. Update advances the channel's own TGText by forward time only and hands
 * it the data, alignments, font and box the sequences give at the elapsed time, calling each
 * setter only on a change. Draw places the text with the movie's transform and tint. FontAt is the
 * gate: without a font the text is emptied and not drawn.
 */
#include "UGLiveText.h"

#include <cmath>

TGLiveText::TGLiveText(TGObject* AOwner) : TGMovie(AOwner), FText(new TGText(this)) {
    SetVar(FFontURL, new TGResourceSeq("FontURL", this));
    SetVar(FAlign, new TGTextAlignSeq("Align", aLeft, this));
    SetVar(FVAlign, new TGTextVAlignSeq("VAlign", vaTop, this));
    SetVar(FData, new TGWideStringSeq("Data", "", this));
    SetVar(FWidth, new TGRealSeq("Width", 100, this));
    SetVar(FHeight, new TGRealSeq("Height", 100, this));
}

TGFont* TGLiveText::FontAt(std::int32_t Time) const {
    return dynamic_cast<TGFont*>(FFontURL->GetResValue(Time));
}

TGVector TGLiveText::GetExtent(std::int32_t Time) const {
    if (!FontAt(Time)) return {};
    return {FWidth->GetRealValue(Time), FHeight->GetRealValue(Time), 0};
}

void TGLiveText::Update() {
    const std::int32_t T = FElapsedTime;
    // Only forward time advances the text; after a backward jump the mark just moves. Example:
    // from 500 to 530 ms the text advances 0.03 s.
    if (T > FOldElapsedTime) FText->Update(float(std::int64_t(T) - FOldElapsedTime) / 1000);
    FOldElapsedTime = T;
    TGFont* Font = FontAt(T);
    if (!Font) {
        // Emptied only if not already empty. The font is dropped too, and Draw skips the text
        // while it has no font.
        if (!FText->GetData().empty()) FText->SetData("");
        FText->SetFont(nullptr);
        return;
    }
    const std::string Data = FData->GetWideStringValue(T);
    if (FText->GetData() != Data) FText->SetData(Data);
    if (FText->GetAlign() != FAlign->GetAlignValue(T)) FText->SetAlign(FAlign->GetAlignValue(T));
    if (FText->GetVAlign() != FVAlign->GetVAlignValue(T)) FText->SetVAlign(FVAlign->GetVAlignValue(T));
    if (FText->GetFont() != Font) FText->SetFont(Font);
    const float Width = FWidth->GetRealValue(T), Height = FHeight->GetRealValue(T);
    // Changes of 0.001 or less in width or height leave the extent as it is.
    if (std::abs(FText->GetWidth() - Width) > 0.001f || std::abs(FText->GetHeight() - Height) > 0.001f)
        FText->SetExtent({Width, Height, 0});
    // The result is discarded; the call is made for its effect on the text before Draw.
    FText->GetFormattedText();
}

void TGLiveText::Draw() {
    const std::int32_t T = FElapsedTime;
    // FText's font is null whenever Update found no font at the time.
    if (MaskRenderingStep != 2 && FText->GetFont())
        FText->Draw(GetX(T), GetY(T), GetPivotX(T), GetPivotY(T), GetAngle(T), GetScaleX(T), GetScaleY(T),
                    GetTint(T), GetBlending(T), GetTextureFilter(T));
    TGMovie::Draw();
}
