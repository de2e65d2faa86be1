#pragma once
// Picture channels: a movie that shows the graphic its GfxURL sequence names at the time, through
// a symbol of its own. A graphic starts when its term is reached (or when time runs backwards),
// so an animated graphic that comes into force mid-way catches up with the clock.

#include "UGMovie.h"
#include "UGResourceSeq.h"
#include "UGSymbol.h"

class TGLivePicture : public TGMovie {
    TG_CLONABLE_CLASS(TGLivePicture, TGMovie)
    explicit TGLivePicture(TGObject* AOwner = nullptr);

    TGResourceSeq* GetGfxURLSeq() const { return FGfxURL; }
    TGBoolSeq* GetSpriteClippingSeq() const { return FSpriteClipping; }
    TGRealEnv* GetSpriteLeftSeq() const { return FSpriteLeft; }
    TGRealEnv* GetSpriteTopSeq() const { return FSpriteTop; }
    TGRealEnv* GetSpriteRightSeq() const { return FSpriteRight; }
    TGRealEnv* GetSpriteBottomSeq() const { return FSpriteBottom; }
    TGBoolSeq* GetGrayscaleSeq() const { return FGrayscale; }

    TGSymbol* GetSymbol() const { return FSymbol; }
    // The graphic currently shown (the symbol's own copy), or null.
    TGGraphic* GetInstance() const { return FSymbol->GetInstance(); }
    // The time of the GfxURL term whose graphic is shown.
    std::int32_t GetGraphicStartTime() const { return FGraphicStartTime; }

    // No graphic: none; a clipped sprite: the rounded clip rectangle's size; else the graphic's.
    TGVector GetExtent(std::int32_t Time) const override;
    void Update() override;
    // The symbol (not while only overlays are drawn), then the overlays.
    void Draw() override;
    bool Hit(const TGVector& V) override;

private:
    // The picture named at Time, if it is a graphic.
    TGGraphic* GraphicAt(std::int32_t Time) const;
    TGRectFloat ClipRect(std::int32_t Time) const;

    TGResourceSeq* FGfxURL;
    TGBoolSeq* FSpriteClipping;
    TGRealEnv* FSpriteLeft;
    TGRealEnv* FSpriteTop;
    TGRealEnv* FSpriteRight;
    TGRealEnv* FSpriteBottom;
    TGBoolSeq* FGrayscale;

    TGSymbol* FSymbol;
    std::int32_t FGraphicStartTime = 0;
    std::int32_t FOldElapsedTime = 0;
};
