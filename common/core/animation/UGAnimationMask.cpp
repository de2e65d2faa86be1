// Masked channels: a movie channel followed by a mask channel shows only where the mask is drawn,
// multiplied by the mask's colour and alpha. The backend has no texture coordinates generated from
// positions, so both are drawn off screen over the channel's screen rectangle (the mask into the
// device's common render target, the channel into a target of its own at screen resolution) and
// the product is laid over that rectangle.

#include "UGAnimation.h"
#include "UGGraphicsDevice.h"
#include "UGMovie.h"
#include "UGSprite.h"
#include "UGTexture.h"

#include <algorithm>
#include <cmath>

namespace {

struct TMaskVertex {
    float X, Y, Z;
    TGColor Diffuse;
    float U0, V0, U1, V1;
};
constexpr std::uint32_t CFVFMaskVertex = fvfXYZ | fvfDiffuse | (2u << fvfTexCountShift);
constexpr int CMaxContentSize = 2048;

// The target masked channels are drawn into: one per device, owned by it, grown on demand.
TGSimpleTexture* ContentTarget(int Size) {
    static TGSimpleTexture* Target = nullptr;
    static std::int32_t DeviceTag = 0;
    // The device's tag tells a new device from a freed one at the same address.
    if (!Target || DeviceTag != GD->GetTag()) {
        Target = new TGSimpleTexture(GD);
        Target->SetRenderTarget(true);
        DeviceTag = GD->GetTag();
    }
    if (Target->GetWidth() < Size) {
        Target->SetWidth(Size);
        Target->SetHeight(Size);
    }
    return Target;
}

// Sprites queued so far are drawn into the target they were meant for.
void FlushSprites() {
    if (TGSpriteBatch* Batch = TGSprite::GetBatch()) Batch->Flush();
}

class TMaskStep {
public:
    TMaskStep() : FSaved(MaskRenderingStep) { MaskRenderingStep = 1; }
    ~TMaskStep() { MaskRenderingStep = FSaved; }
    TMaskStep(const TMaskStep&) = delete;
    TMaskStep& operator=(const TMaskStep&) = delete;

private:
    int FSaved;
};

} // namespace

bool TGAnimation::MaskRect(TGChannel* Channel, TGRectFloat& Rect) const {
    const std::int32_t T = Channel->GetElapsedTime();
    const TGVector E = Channel->GetExtent(T);
    const TGMatrix M = Channel->GetTransformMatrix(T) * GD->GetMatrixByType(mWorld) *
                       GD->GetMatrixByType(mView) * GD->GetMatrixByType(mProjection);
    float MinX = 1, MinY = 1, MaxX = -1, MaxY = -1;
    for (const TGVector Corner :
         {TGVector{0, 0, 0}, TGVector{E.X, 0, 0}, TGVector{E.X, E.Y, 0}, TGVector{0, E.Y, 0}}) {
        const TGVector P = VecTransform(Corner, M);
        MinX = std::min(MinX, P.X), MinY = std::min(MinY, P.Y);
        MaxX = std::max(MaxX, P.X), MaxY = std::max(MaxY, P.Y);
    }
    // Whole pixels of the viewport, so that the channel is drawn off screen one to one.
    const TGRect Viewport = GD->GetViewport();
    const float W = float(Viewport.Right - Viewport.Left), H = float(Viewport.Bottom - Viewport.Top);
    if (!(W > 0 && H > 0)) return false;
    const auto Snap = [](float V, float Pixels, bool Up) {
        const float P = (std::clamp(V, -1.0f, 1.0f) + 1) / 2 * Pixels;
        return (Up ? std::ceil(P) : std::floor(P)) / Pixels * 2 - 1;
    };
    Rect = {Snap(MinX, W, false), Snap(MinY, H, false), Snap(MaxX, W, true), Snap(MaxY, H, true)};
    // A channel of no size or wholly off screen has nothing to show.
    return std::isfinite(Rect.Left) && std::isfinite(Rect.Top) && Rect.Right > Rect.Left &&
           Rect.Bottom > Rect.Top;
}

void TGAnimation::DrawMasked(TGChannel* Channel, TGChannel* Mask) {
    TGRectFloat R;
    if (!MaskRect(Channel, R)) {
        DrawAxisesOnly(Channel);
        return;
    }
    const TGRect Viewport = GD->GetViewport();
    const int W = std::clamp(int(std::lround(R.Width() / 2 * float(Viewport.Right - Viewport.Left))), 1,
                             CMaxContentSize);
    const int H = std::clamp(int(std::lround(R.Height() / 2 * float(Viewport.Bottom - Viewport.Top))), 1,
                             CMaxContentSize);
    const int Size = std::min(int(NearestPow2(std::uint32_t(std::max(W, H)))), CMaxContentSize);
    TGSimpleTexture* Content = ContentTarget(Size);
    TGSimpleTexture* MaskTarget = GD->GetCommonRenderTarget();
    FlushSprites();
    {
        TGStateGuard Guard(GD, StateBit(bRenderTarget) | StateBit(bMatrix) | StateBit(bMatrices) |
                                   StateBit(bViewport) | StateBit(bBlending));
        TMaskStep Step;
        // The channel's screen rectangle fills the targets.
        GD->SetMatrixByType(mProjection,
                            GD->GetMatrixByType(mProjection) * MatTranslation(-R.Left, -R.Top, 0) *
                                MatScaling(2 / R.Width(), 2 / R.Height(), 1) * MatTranslation(-1, -1, 0));
        GD->SetRenderTarget(MaskTarget);
        GD->SetViewport(TGViewport(TGRect{0, 0, MaskTarget->GetWidth(), MaskTarget->GetHeight()}));
        GD->Erase(TGColor(0x00FFFFFF));
        // Copied rather than blended: the target holds the mask's own colour and alpha.
        GD->SetBlending(bNone);
        DrawChannel(Mask);
        FlushSprites();
        GD->SetRenderTarget(Content);
        GD->SetViewport(TGViewport(TGRect{0, 0, W, H}));
        // The channel's own alpha is kept as it is too, to be blended once, on screen.
        GD->Erase(TGColor(0x00000000));
        DrawChannel(Channel);
        FlushSprites();
    }
    {
        TGStateGuard Guard(GD, StateBit(bMatrix) | StateBit(bMatrices) | StateBit(bTextures) |
                                   StateBit(bVertexBuffer) | StateBit(bMaterial));
        for (const TGMatrixType Type : {mWorld, mView, mProjection})
            GD->SetMatrixByType(Type, MatIdentity());
        GD->SetTexture(0, Content);
        GD->SetTextureState(0, tsTexture);
        GD->SetTextureFilter(0, tfLinear);
        GD->SetTexture(1, MaskTarget);
        GD->SetTextureState(1, tsModulate);
        GD->SetTextureFilter(1, tfLinear);
        GD->SetTextureState(2, tsDisable);
        const float U = float(W) / float(Content->GetWidth()), V = float(H) / float(Content->GetHeight());
        // Targets hold their top row first; clip space runs upwards.
        const TMaskVertex Quad[4] = {
            {R.Left, R.Top, 0, clWhite, 0, V, 0, 1},
            {R.Right, R.Top, 0, clWhite, U, V, 1, 1},
            {R.Left, R.Bottom, 0, clWhite, 0, 0, 0, 0},
            {R.Right, R.Bottom, 0, clWhite, U, 0, 1, 0},
        };
        TGVertexBuffer* Buffer = GD->CommonVertexBuffer(CFVFMaskVertex, 4, sizeof(TMaskVertex));
        std::copy(std::begin(Quad), std::end(Quad), static_cast<TMaskVertex*>(Buffer->Lock(4, lmWriteOnly)));
        Buffer->Unlock();
        GD->SetVertexBuffer(Buffer);
        GD->DrawTriangleStrip(2);
    }
    DrawAxisesOnly(Channel);
}
