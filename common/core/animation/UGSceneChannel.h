#pragma once
// Scene channels: a movie that shows a 3D scene resource through one of its cameras in a
// Width x Height area placed like any movie. The scene graph is not part of the engine yet: until
// it is, the channel keeps and saves its sequences, has its extent and answers hits on its
// rectangle, but draws nothing besides the design overlays.

#include "UGMovie.h"
#include "UGResourceSeq.h"

class TGSceneChannel : public TGMovie {
    TG_CLONABLE_CLASS(TGSceneChannel, TGMovie)
    explicit TGSceneChannel(TGObject* AOwner = nullptr);

    TGResourceSeq* GetSceneURLSeq() const { return FSceneURL; }
    TGStringSeq* GetCameraNameSeq() const { return FCameraName; }
    TGRealEnv* GetWidthSeq() const { return FWidth; }
    TGRealEnv* GetHeightSeq() const { return FHeight; }
    TGBoolSeq* GetPreciseHitSeq() const { return FPreciseHit; }

    // (Width, Height, 0) at Time.
    TGVector GetExtent(std::int32_t Time) const override;
    // The transformed rectangle at the channel's time (PreciseHit needs the scene's geometry and
    // is not consulted yet).
    bool Hit(const TGVector& V) override;
    // Only the design overlays until scenes can be drawn.
    void Draw() override;

private:
    TGResourceSeq* FSceneURL;
    TGStringSeq* FCameraName;
    TGRealEnv* FWidth;
    TGRealEnv* FHeight;
    TGBoolSeq* FPreciseHit;
};
