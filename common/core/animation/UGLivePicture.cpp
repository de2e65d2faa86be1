/*
 * Drives a picture channel. GraphicAt resolves GfxURL at a time to a graphic. Update hands that
 * graphic to the channel's own symbol and advances the symbol by the time passed, and Draw and Hit
 * go through the symbol. FGraphicStartTime and FOldElapsedTime carry two values between updates:
 * the start of the shown term and the previous elapsed time. Together they decide whether the
 * symbol keeps its copy or gets a new one.
 */
#include "UGLivePicture.h"

#include "UGNumbers.h"
#include "UGSprite.h"

TGLivePicture::TGLivePicture(TGObject* AOwner) : TGMovie(AOwner), FSymbol(new TGSymbol(this)) {
    SetVar(FGfxURL, new TGResourceSeq("GfxURL", this));
    SetVar(FSpriteClipping, new TGBoolSeq("SpriteClipping", false, this));
    SetVar(FSpriteLeft, new TGRealEnv("SpriteLeft", 0, nullptr, false, this));
    SetVar(FSpriteTop, new TGRealEnv("SpriteTop", 0, nullptr, false, this));
    SetVar(FSpriteRight, new TGRealEnv("SpriteRight", 0, nullptr, false, this));
    SetVar(FSpriteBottom, new TGRealEnv("SpriteBottom", 0, nullptr, false, this));
    SetVar(FGrayscale, new TGBoolSeq("Grayscale", false, this));
}

TGGraphic* TGLivePicture::GraphicAt(std::int32_t Time) const {
    return dynamic_cast<TGGraphic*>(FGfxURL->GetResValue(Time));
}

// Each edge is rounded on its own, so edges of 0.4 and 10.6 become 0 and 11.
TGRectFloat TGLivePicture::ClipRect(std::int32_t Time) const {
    return {float(Round(FSpriteLeft->GetRealValue(Time))), float(Round(FSpriteTop->GetRealValue(Time))),
            float(Round(FSpriteRight->GetRealValue(Time))), float(Round(FSpriteBottom->GetRealValue(Time)))};
}

TGVector TGLivePicture::GetExtent(std::int32_t Time) const {
    const TGGraphic* Graphic = GraphicAt(Time);
    if (!Graphic) return {};
    // Only a sprite can be clipped; any other graphic keeps its own extent whatever SpriteClipping
    // says.
    if (dynamic_cast<const TGSprite*>(Graphic) && FSpriteClipping->GetBoolValue(Time)) {
        const TGRectFloat R = ClipRect(Time);
        return {R.Width(), R.Height(), 0};
    }
    return Graphic->GetExtent();
}

void TGLivePicture::Update() {
    const std::int32_t T = FElapsedTime;
    TGGraphic* Graphic = GraphicAt(T);
    const int Term = FGfxURL->FindActiveTerm(T);
    // Start is 0 before the first term. A new term naming the same graphic still differs in Start,
    // which forces a new copy below.
    const std::int32_t Start = Term >= 0 ? FGfxURL->GetTerm(Term).Time : 0;
    // Time ran backwards: the animation restarted, and so does its picture.
    if (T < FOldElapsedTime) FSymbol->SetGraphic(nullptr);
    if (FSymbol->GetGraphic() == Graphic && FGraphicStartTime == Start) {
        // Same graphic and same term: the symbol advances by the time since the last update, e.g.
        // from 1000 to 1040 ms is 0.04 s.
        FSymbol->Update(float(std::int64_t(T) - FOldElapsedTime) / 1000);
    } else {
        FGraphicStartTime = Start;
        // A fresh copy even when the same graphic comes back with a later term.
        FSymbol->SetGraphic(nullptr);
        FSymbol->SetGraphic(Graphic);
        // A new graphic catches up from its term's start: at T = 2500 with a term at 2000, it is
        // advanced 0.5 s at once.
        FSymbol->Update(float(std::int64_t(T) - Start) / 1000);
    }
    // Clipping is applied to the symbol's instance, after any new copy is made, on every update
    // while SpriteClipping holds.
    if (auto* Sprite = dynamic_cast<TGSprite*>(FSymbol->GetInstance());
        Sprite && FSpriteClipping->GetBoolValue(T)) {
        const TGRectFloat R = ClipRect(T);
        Sprite->SetRect(R);
        FSymbol->SetExtent({R.Width(), R.Height(), 0});
    }
    // All look and placement settings are pushed on every update, whether or not they changed.
    FSymbol->SetColor(GetTint(T));
    FSymbol->SetTextureFilter(GetTextureFilter(T));
    FSymbol->SetBlending(GetBlending(T));
    FSymbol->SetGrayscale(FGrayscale->GetBoolValue(T) ? grayOn : grayParent);
    FSymbol->SetTransform(GetX(T), GetY(T), GetPivotX(T), GetPivotY(T), GetAngle(T), GetScaleX(T),
                          GetScaleY(T));
    // Stored last, to serve the next update's delta and its backwards check.
    FOldElapsedTime = T;
}

void TGLivePicture::Draw() {
    if (MaskRenderingStep != 2) FSymbol->Draw();
    TGMovie::Draw();
}

bool TGLivePicture::Hit(const TGVector& V) {
    return FSymbol->Hit(V);
}
