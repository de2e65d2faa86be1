/*
 * Loads pictures into sprites, draws them through one shared batch and tests hits against their
 * pixels. Draw trims the quad to the texture's visible bounds when blank pixels would draw
 * nothing, then hands it to the static batch; outside BeginBatch/EndBatch the batch is flushed at
 * once. The batch queues up to CMaxSprites quads while texture, blending and grey mode stay the
 * same. Flush writes them as two triangles each into one vertex buffer and draws them under a
 * state guard. The batch also watches its texture's destruction, so queued sprites are drawn
 * before the texture goes.
 */
#include "UGSprite.h"

#include "UGBitmap.h"
#include "UGError.h"
#include "UGFormat.h"
#include "UGGraphicsDevice.h"
#include "UGStream.h"
#include "UGTexture.h"
#include "UGUtils.h"

#include <algorithm>
#include <cmath>

TGSpriteGrayscaleMode GrayscaleMode = grayOff;
std::int32_t HitAlphaThreshold = 10;

// Depth of nested BeginBatch calls; while it is above zero, Draw leaves flushing to EndBatch or to
// the batch's own triggers.
int TGSprite::FBatchCounter = 0;
TGSpriteBatch* TGSprite::Batch = nullptr;

// --- TGSprite -----------------------------------------------------------------------------------

TGSprite::TGSprite(TGObject* AOwner) : TGGraphic(AOwner), FTexture(new TGManagedTexture(this)) {}

void TGSprite::Register() {
    RegisterResource<TGSprite>("gfx", GetExtensions());
}

// The origin is reset to zero and the extent follows the rect's size; Hit relies on both.
void TGSprite::SetRect(const TGRectFloat& Value) {
    FRect = Value;
    FOrigin = {};
    FExtent = {Value.Width(), Value.Height(), 0};
}

void TGSprite::LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) {
    (void)Resources;
    TGBitmap Bitmap;
    Bitmap.LoadFromStream(Stream);
    LoadFromBitmap(Bitmap);
}

// The texture is loaded before the size check, so a picture that is too large stays loaded when
// the error is raised.
void TGSprite::LoadFromBitmap(const TGBitmap& Bitmap) {
    FTexture->Load(Bitmap);
    const int Width = Bitmap.GetWidth(), Height = Bitmap.GetHeight();
    SetRect({0, 0, float(Width), float(Height)});
    if (Width > 2048 || Height > 1024)
        throw Error("Error: " + GetURL() + " size is larger than 2048x1024 (" + std::to_string(Width) + "x" +
                    std::to_string(Height) + ")");
}

TGBitmap& TGSprite::GetBitmap() const {
    return *FTexture->GetData()->GetBitmap();
}

void TGSprite::SaveToBitmap(TGBitmap& Bitmap) const {
    FTexture->Save(Bitmap);
}

void TGSprite::SaveToStream(TGStream& Stream) const {
    // The extension decides the format Bitmap writes.
    const std::string Extension = GetURL().empty() ? std::string(".spr") : ExtractFileExt(GetURL());
    TGBitmap Bitmap;
    SaveToBitmap(Bitmap);
    Bitmap.SaveToStream(Stream, Extension);
}

void TGSprite::Draw() {
    Draw(GD->GetMatrixByType(mWorld), GD->GetBlending(), GD->GetMaterial().Diffuse);
}

namespace {

// Whether pixels that are zero in all four bytes leave the screen as it is: they do under alpha
// blending, adding and intensifying with the texture's colours, but not without blending, under
// multiplication, or when the device draws a colour of its own instead of the texture's.
bool ZeroPixelsDrawNothing(TGBlending Blending) {
    if (!GD) return false;
    // bParent stands for whatever the device is blending with now.
    if (Blending == bParent) Blending = GD->GetBlending();
    if (Blending != bDefault && Blending != bAdd && Blending != bIntense) return false;
    const TGTextureState State = GD->GetTextureState(0);
    return State == tsTexture || State == tsModulate || State == tsModulateConstant;
}

} // namespace

void TGSprite::Draw(const TGMatrix& Matrix, TGBlending Blending, TGColor Color) {
    if (!Batch) throw Error("Sprites can not be drawn without a graphics device");
    TGRectFloat Rect = FRect;
    TGMatrix Placed = Matrix;
    if (ZeroPixelsDrawNothing(Blending)) {
        // Only the part of the picture that holds something is drawn. The bounds grow by a pixel
        // on every side, so that the filter's blending across the edge stays as it was.
        const TGRect& Visible = FTexture->GetData()->GetVisibleBounds();
        // An empty visible area means no pixel would show, so nothing is queued.
        if (Visible.Width() <= 0) return;
        // Example: Rect 0,0,100,100 with visible bounds 10,20 to 50,60 gives Kept 9,19 to 51,61.
        // The translation by (9, 19) keeps that piece where it lay inside the full picture.
        const TGRectFloat Kept{std::max(Rect.Left, float(Visible.Left - 1)), std::max(Rect.Top, float(Visible.Top - 1)),
                               std::min(Rect.Right, float(Visible.Right + 1)),
                               std::min(Rect.Bottom, float(Visible.Bottom + 1))};
        if (Kept.Width() <= 0 || Kept.Height() <= 0) return;
        if (Kept != Rect) {
            // The shift is in the sprite's own pixels, so it is applied before Matrix.
            Placed = MatTranslation(Kept.Left - Rect.Left, Kept.Top - Rect.Top, 0) * Matrix;
            Rect = Kept;
        }
    }
    if (GrayscaleMode == grayOn)
        Batch->AddGrayscaled(Rect, Placed, Blending, Color, FTexture);
    else
        Batch->Add(Rect, Placed, Blending, Color, FTexture);
    // Outside any BeginBatch/EndBatch pair, each sprite is drawn at once.
    if (FBatchCounter == 0) Batch->Flush();
}

bool TGSprite::Hit(const TGVector& V) {
    if (!TGGraphic::Hit(V)) return false;
    // The point is taken relative to the origin and moved into the rect's pixels; ceil rounds
    // partial pixels up.
    const int Col = int(std::ceil(FRect.Left + (V.X - FOrigin.X)));
    const int Row = int(std::ceil(FRect.Top + (V.Y - FOrigin.Y)));
    // GetPixel answers 0 outside the picture.
    return GetBitmap().GetPixel(Col, Row).A >= HitAlphaThreshold;
}

void TGSprite::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGSprite>(Dest);
    TGGraphic::AssignTo(Dest);
    FTexture->AssignTo(Target->FTexture);
    Target->SetRect(FRect);
}

void TGSprite::Intialize() {
    if (!Batch) Batch = new TGSpriteBatch();
}

// The counter is reset too, so a later batch starts flushing per sprite again.
void TGSprite::Finalize() {
    TGObject::Free(Batch);
    Batch = nullptr;
    FBatchCounter = 0;
}

void TGSprite::BeginBatch() {
    ++FBatchCounter;
}

// An EndBatch without a matching BeginBatch is ignored instead of driving the counter negative.
void TGSprite::EndBatch() {
    if (FBatchCounter == 0) return;
    if (--FBatchCounter == 0 && Batch) Batch->Flush();
}

// --- TGSpriteBatch ------------------------------------------------------------------------------

TGSpriteBatch::TGSpriteBatch(TGObject* AOwner) : TGObject(AOwner) {
    CheckMainThread("A sprite batch");
    // Six vertices per sprite, for two triangles, so a full queue of CMaxSprites fits in one lock.
    FVB = new TGVertexBuffer(this, CFVFDiffuseTex, CMaxSprites * 6, sizeof(TGDiffuseTexVertex));
}

void TGSpriteBatch::Add(const TGRectFloat& Rect, const TGMatrix& Matrix, TGBlending Blending, TGColor Color,
                        TGTexture* Texture) {
    Queue(Rect, Matrix, Blending, Color, Texture, false);
}

void TGSpriteBatch::AddGrayscaled(const TGRectFloat& Rect, const TGMatrix& Matrix, TGBlending Blending,
                                  TGColor Color, TGTexture* Texture) {
    Queue(Rect, Matrix, Blending, Color, Texture, true);
}

void TGSpriteBatch::Queue(const TGRectFloat& Rect, const TGMatrix& Matrix, TGBlending Blending, TGColor Color,
                          TGTexture* Texture, bool Grayscale) {
    // A null texture on either side never counts as the same, so it always starts a new run.
    const bool SameTexture = FTexture && Texture && FTexture->SameTexture(Texture);
    // Any change of blending, grey mode or texture, or a full queue, draws what is queued first;
    // the new sprite then opens the next run.
    if (Blending != FBlending || Grayscale != FGrayscale || FSpriteCount == CMaxSprites || !SameTexture) {
        Flush();
        SetTexture(Texture);
        FBlending = Blending;
        FGrayscale = Grayscale;
    }
    FSprites[FSpriteCount++] = {Rect, Matrix, Color};
}

void TGSpriteBatch::SetTexture(TGTexture* Texture) {
    if (Texture == FTexture) return;
    // Only the queued texture is watched, so the old subscription is dropped before the new one is
    // made.
    if (FTexture) UnSubscribe(FTexture);
    FTexture = Texture;
    if (FTexture) Subscribe(FTexture, &TGObject::NotifyDestroy, this, &TGSpriteBatch::OnDestroyTexture);
}

void TGSpriteBatch::OnDestroyTexture(TGObject* Sender) {
    // Flush still needs the texture, so it draws before the pointer is cleared.
    if (Sender != FTexture) return;
    Flush();
    FTexture = nullptr;
}

void TGSpriteBatch::Flush() {
    // Without a texture, queued sprites are dropped rather than drawn.
    if (!FTexture || FSpriteCount == 0) {
        FSpriteCount = 0;
        return;
    }
    // Whatever happens below, the queue is spent: a failing draw must not be repeated by every
    // later sprite.
    const int Count = FSpriteCount;
    FSpriteCount = 0;
    const float TextureWidth = float(FTexture->GetWidth()), TextureHeight = float(FTexture->GetHeight());
    {
        auto* Vertices = static_cast<TGDiffuseTexVertex*>(FVB->Lock(Count * 6, lmWriteOnly));
        TGBufferUnlockGuard Unlock(FVB);
        for (int I = 0; I < Count; ++I) {
            const TSprite& S = FSprites[I];
            const float W = S.Rect.Width(), H = S.Rect.Height();
            // Texture coordinates are the rect's pixels divided by the texture size: Left 64 on a
            // 256-wide texture gives U0 0.25.
            const float U0 = S.Rect.Left / TextureWidth, U1 = S.Rect.Right / TextureWidth;
            const float V0 = S.Rect.Top / TextureHeight, V1 = S.Rect.Bottom / TextureHeight;
            // Two triangles per quad, spanning (0, 0) to (W, H) in the sprite's own space before
            // the matrix is applied.
            const struct {
                float X, Y, U, V;
            } Corners[6] = {{0, H, U0, V1}, {W, H, U1, V1}, {0, 0, U0, V0},
                            {0, 0, U0, V0}, {W, H, U1, V1}, {W, 0, U1, V0}};
            for (const auto& C : Corners) {
                // The half-pixel shift puts texel centres on pixel centres. It is a shift of whole
                // screen pixels, so it comes after the sprite's matrix: before it, a stretched
                // picture would move by the stretch factor times half a pixel.
                const TGVector P = VecTransform(TGVector{C.X, C.Y, 0}, S.Matrix);
                *Vertices++ = {P.X - 0.5f, P.Y - 0.5f, P.Z, S.Color, C.U, C.V};
            }
        }
    }
    TGStateGuard Guard(GD, StateBit(bMatrix) | StateBit(bTexture0) | StateBit(bBlending) |
                               StateBit(bVertexBuffer));
    // The guard's mask has no lighting bit, so lighting is saved and restored by hand around the
    // draw.
    const bool Lighting = GD->GetLighting();
    GD->SetLighting(false);
    // The vertices are already transformed, so the world matrix becomes identity under the guard.
    GD->SetMatrixByType(mWorld, MatIdentity());
    // bParent keeps the blending the device already has.
    if (FBlending != bParent) GD->SetBlending(FBlending);
    // The grey flag belongs to the managed texture; it is set for this draw and put back
    // afterwards, on failure too.
    auto* Managed = dynamic_cast<TGManagedTexture*>(FTexture);
    const bool WasGrayscaled = Managed && Managed->GetApplyGrayscaled();
    if (Managed) Managed->SetApplyGrayscaled(FGrayscale);
    try {
        GD->SetTexture(0, FTexture);
        GD->SetTextureState(0, tsModulate);
        GD->SetVertexBuffer(FVB);
        GD->DrawTriangleList(Count * 2);
    } catch (...) {
        if (Managed) Managed->SetApplyGrayscaled(WasGrayscaled);
        GD->SetLighting(Lighting);
        throw;
    }
    if (Managed) Managed->SetApplyGrayscaled(WasGrayscaled);
    GD->SetLighting(Lighting);
}

// --- Decompression ahead of drawing -------------------------------------------------------------

void DecompressGfxRecursive(TGGraphic* Gfx) {
    // Only sprites expand here; any other graphic passes through untouched.
    if (auto* Sprite = dynamic_cast<TGSprite*>(Gfx)) Sprite->GetBitmap().SetCompressed(false);
}
