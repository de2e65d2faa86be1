#pragma once
// Images: a sprite is a picture resource (PNG, JPEG, JPEG 2000) whose pixels live in a managed
// texture. Sprites are drawn through one batch that merges consecutive sprites sharing a texture
// page, blending and grey mode into one draw call.

#include "UGGraphic.h"

#include <string>
#include <vector>

class TGBitmap;
class TGManagedTexture;
class TGSpriteBatch;
class TGStream;
class TGTexture;

enum TGSpriteGrayscaleMode : std::uint8_t { grayParent, grayOn, grayOff };

// Sprites draw their grey copy while this is grayOn.
extern TGSpriteGrayscaleMode GrayscaleMode;
// The least alpha of a pixel that counts as a hit.
extern std::int32_t HitAlphaThreshold;

class TGSprite : public TGGraphic {
    TG_CLONABLE_CLASS(TGSprite, TGGraphic)
    explicit TGSprite(TGObject* AOwner = nullptr);

    TGManagedTexture* GetTexture() const { return FTexture; }
    const TGRectFloat& GetRect() const { return FRect; }
    // The part of the image drawn, in image pixels; the graphic's extent becomes its size.
    void SetRect(const TGRectFloat& Value);

    void LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) override;
    // Takes a copy of Bitmap's pixels. Raises "Error: URL size is larger than 2048x1024 (WxH)"
    // for bigger pictures, after loading them.
    void LoadFromBitmap(const TGBitmap& Bitmap);
    void SaveToBitmap(TGBitmap& Bitmap) const;
    // In the format the URL's extension names; ".spr" without URL.
    void SaveToStream(TGStream& Stream) const override;
    // The pixels (shared with every copy of this sprite).
    TGBitmap& GetBitmap() const;

    static std::vector<std::string> GetExtensions() { return {".png", ".jp2", ".jpg"}; }
    // Makes pictures resources of the "gfx" folder.
    static void Register();
    int GetIconIndex() const override { return 4; }

    // Queues the sprite with the device's world matrix, blending and tint.
    void Draw() override;
    using TGGraphic::Draw;
    void Draw(const TGMatrix& Matrix, TGBlending Blending, TGColor Color);
    // Inside the graphic and on a pixel of at least HitAlphaThreshold alpha.
    bool Hit(const TGVector& V) override;
    using TGGraphic::Hit;

    void AssignTo(TGObject* Dest) const override;

    // The batch lives with the graphics device.
    static void Intialize();
    static void Finalize();
    static TGSpriteBatch* GetBatch() { return Batch; }
    // Sprites drawn between BeginBatch and the matching EndBatch are queued and drawn together.
    static void BeginBatch();
    static void EndBatch();

private:
    TGManagedTexture* FTexture;
    TGRectFloat FRect;

    static int FBatchCounter;
    static TGSpriteBatch* Batch;
};

// Queues sprites that share a texture, blending and grey mode, and draws them as one triangle
// list.
class TGSpriteBatch : public TGObject {
    TG_CLASS(TGSpriteBatch, TGObject)
    static constexpr int CMaxSprites = 100;

    explicit TGSpriteBatch(TGObject* AOwner = nullptr);

    void Add(const TGRectFloat& Rect, const TGMatrix& Matrix, TGBlending Blending, TGColor Color,
             TGTexture* Texture);
    void AddGrayscaled(const TGRectFloat& Rect, const TGMatrix& Matrix, TGBlending Blending, TGColor Color,
                       TGTexture* Texture);
    void Flush();
    int GetSpriteCount() const { return FSpriteCount; }
    TGVertexBuffer* GetVertexBuffer() const { return FVB; }

private:
    struct TSprite {
        TGRectFloat Rect;
        TGMatrix Matrix;
        TGColor Color;
    };
    void Queue(const TGRectFloat& Rect, const TGMatrix& Matrix, TGBlending Blending, TGColor Color,
               TGTexture* Texture, bool Grayscale);
    void SetTexture(TGTexture* Texture);
    // The queued texture is going: what was queued is drawn while it is still whole.
    void OnDestroyTexture(TGObject* Sender);

    TSprite FSprites[CMaxSprites];
    int FSpriteCount = 0;
    TGTexture* FTexture = nullptr;
    TGBlending FBlending = bParent;
    bool FGrayscale = false;
    TGVertexBuffer* FVB;
};

// Expands compressed pictures ahead of drawing: a sprite's bitmap for good; other graphics
// that are made of pictures expand theirs.
void DecompressGfxRecursive(TGGraphic* Gfx);
