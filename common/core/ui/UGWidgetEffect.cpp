/*
 * Binds widget effects to the widget they animate and draws that widget inside LiveWidget
 * channels. A TGWidgetEffect hands its widget to every LiveWidget channel it holds when the widget
 * is set, and to each channel added later. Around every channel it pushes the device matrix; for a
 * live channel outside DesignMode it also multiplies by the inverse of that channel's transform at
 * the rest time. TGLiveWidget::Draw then applies its own transform at the current time, so at rest
 * the two cancel. FixPositionsInEffect moves the X and Y keys of a playing effect by the first
 * live channel's pivot offset at time 0.
 */
#include "UGWidgetEffect.h"

#include "UGError.h"
#include "UGGraphicsDevice.h"
#include "UGSymbol.h"

#include <cmath>

// --- TGWidgetEffect ---------------------------------------------------------------------------

void TGWidgetEffect::SetWidget(TGWidget* Widget) {
    FWidget = Widget;
    for (int I = 0; I < GetCount(); ++I)
        if (auto* Live = dynamic_cast<TGLiveWidget*>(GetChannel(I))) Live->SetWidget(Widget);
}

void TGWidgetEffect::AssignTo(TGObject* Dest) const {
    if (Dest == this) return;
    // A plain animation may take the channels too; it has no widget to know.
    if (auto* Target = dynamic_cast<TGWidgetEffect*>(Dest)) {
        Target->FWidget = FWidget;
        Target->FKind = FKind;
    }
    TGAnimation::AssignTo(Dest);
}

void TGWidgetEffect::ChannelAdded(TGChannel* Channel) {
    if (auto* Live = dynamic_cast<TGLiveWidget*>(Channel)) Live->SetWidget(FWidget);
}

void TGWidgetEffect::BeforeChannelDraw(TGChannel* Channel) {
    GD->PushState(bMatrix);
    auto* Live = dynamic_cast<TGLiveWidget*>(Channel);
    if (!Live || DesignMode) return;
    try {
        // A hide starts from its rest pose and a show ends in it. For a show of total time 500,
        // the inverse is taken at 500, so at time 500 the channel's transform cancels and the
        // widget sits at its own Left and Top.
        const std::int32_t RestTime = FKind == weHide ? 0 : GetTotalTime();
        GD->MultiplyLeft(MatInverse(Live->GetTransformMatrix(RestTime)));
    } catch (...) {
        // The animation calls AfterChannelDraw only once this hook has returned.
        GD->PopState();
        throw;
    }
}

void TGWidgetEffect::AfterChannelDraw(TGChannel* Channel) {
    (void)Channel;
    GD->PopState();
}

// --- TGLiveWidget -----------------------------------------------------------------------------

void TGLiveWidget::Register() {
    RegisterClass("LiveWidget", [](TGObject* AOwner) -> TGChannel* { return new TGLiveWidget(AOwner); });
}

TGVector TGLiveWidget::GetExtent(std::int32_t Time) const {
    (void)Time;
    if (!FWidget) throw Error();
    return {FWidget->GetWidth(), FWidget->GetHeight(), 0};
}

void TGLiveWidget::Draw() {
    if (!FWidget) throw Error();
    if (MaskRenderingStep != 2) {
        const std::int32_t T = FElapsedTime;
        // The guard restores matrix, material, texture and blending after the widget and its
        // subtree, so their drawing state does not leak into TGMovie::Draw.
        TGStateGuard Guard(GD, StateBit(bMatrix) | StateBit(bMaterial) | StateBit(bTexture0) |
                                   StateBit(bBlending));
        const TGTextureFilter Filter = GetTextureFilter(T);
        if (Filter != tfParent) GD->SetTextureFilter(0, Filter);
        const TGBlending Blending = GetBlending(T);
        if (Blending != bParent) GD->SetBlending(Blending);
        GD->MultiplyLeft(GetTransformMatrix(T));
        GD->SetMaterialDiffuse(GD->GetMaterial().Diffuse * GetTint(T));
        FWidget->DrawHelper();
    }
    TGMovie::Draw();
}

void TGLiveWidget::Update() {
    if (FWidget) FWidget->UpdateHelper(0);
}

// --- Placement --------------------------------------------------------------------------------

void FixPositionsInEffect(TGWidget* Widget, TGSymbol* Symbol) {
    auto* Effect = Symbol ? dynamic_cast<TGAnimation*>(Symbol->GetInstance()) : nullptr;
    if (!Effect || !Widget) return;
    float DX = 0, DY = 0;
    for (int I = 0; I < Effect->GetCount(); ++I)
        if (auto* Live = dynamic_cast<TGLiveWidget*>(Effect->GetChannel(I))) {
            // Pivot offset at time 0. For X 10, pivot 0.5, scale 1 and width 200, DX = 10 - 100 =
            // -90, so every X key then gains 90.
            DX = Live->GetX(0) - Live->GetPivotX(0) * Live->GetScaleX(0) * Widget->GetWidth();
            DY = Live->GetY(0) - Live->GetPivotY(0) * Live->GetScaleY(0) * Widget->GetHeight();
            break;
        }
    // An effect whose live channel has no offset keeps its keys.
    if (DX == 0 && DY == 0) return;
    const auto Shift = [](TGRealEnv* Seq, float By) {
        for (int I = 0; I < Seq->GetCount(); ++I) {
            const std::int32_t Time = Seq->GetTerm(I).Time;
            const float Value = Seq->GetRealValue(Time) - By;
            // Huge sizes from damaged documents must not store an infinite key.
            if (std::isfinite(Value)) Seq->SetRealValue(Time, Value);
        }
    };
    for (int I = 0; I < Effect->GetCount(); ++I)
        if (auto* Movie = dynamic_cast<TGMovie*>(Effect->GetChannel(I))) {
            Shift(Movie->GetXSeq(), DX);
            Shift(Movie->GetYSeq(), DY);
        }
}
