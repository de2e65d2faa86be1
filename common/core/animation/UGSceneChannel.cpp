/*
 * Builds the channel's five sequences, with a 256 x 192 area by default. The extent reads Width
 * and Height at the asked time, and hits test the channel's rectangle at its own elapsed time.
 */
#include "UGSceneChannel.h"

TGSceneChannel::TGSceneChannel(TGObject* AOwner) : TGMovie(AOwner) {
    SetVar(FSceneURL, new TGResourceSeq("SceneURL", this));
    SetVar(FCameraName, new TGStringSeq("CameraName", "", this));
    SetVar(FWidth, new TGRealEnv("Width", 256, nullptr, false, this));
    SetVar(FHeight, new TGRealEnv("Height", 192, nullptr, false, this));
    SetVar(FPreciseHit, new TGBoolSeq("PreciseHit", false, this));
}

TGVector TGSceneChannel::GetExtent(std::int32_t Time) const {
    return {FWidth->GetRealValue(Time), FHeight->GetRealValue(Time), 0};
}

bool TGSceneChannel::Hit(const TGVector& V) {
    return HitTest(FElapsedTime, V.X, V.Y);
}

void TGSceneChannel::Draw() {
    TGMovie::Draw();
}
