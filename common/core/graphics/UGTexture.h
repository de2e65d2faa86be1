#pragma once
// Textures on the graphics device. A simple texture owns one backend texture (render targets,
// work textures and the atlas pages); a managed texture keeps its bitmap in memory and is packed
// into a shared atlas page when first drawn. The engine keeps the video-memory budget itself:
// every backend texture is counted against the device's MemoryLimit, least recently used pages
// are evicted when the budget or the backend runs out, and evicted or lost pages are rebuilt
// from the bitmaps. Textures are made and used on the main thread only (CheckMainThread refuses
// others), except managed textures: loader threads make them with the sprites they load, and
// only the main thread draws them.

#include "UGBitmap.h"
#include "UGClassDesc.h"
#include "UGObject.h"
#include "UGRectAllocator.h"
#include "UGRenderBackend.h"
#include "UGVertexBuffer.h"

#include <atomic>
#include <optional>
#include <cstdint>
#include <memory>
#include <vector>

// The stamp given to the next texture use.
extern std::int32_t TextureAccessCounter;

// A locked area: Pitch bytes from row to row.
struct TGLockedRect {
    int Pitch = 0;
    TGColor* Bits = nullptr;
    TGColor& Pixels(int X, int Y) const {
        return *reinterpret_cast<TGColor*>(reinterpret_cast<std::uint8_t*>(Bits) + std::ptrdiff_t(Y) * Pitch +
                                           std::ptrdiff_t(X) * 4);
    }
};

class TGTexture : public TGClonableObject {
    TG_CLASS(TGTexture, TGClonableObject)
    TG_CLASS_DESC()
    explicit TGTexture(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}
    // Leaves the graphics device's state and saved states.
    ~TGTexture() override;

    // The backend texture to draw from; made on demand. None for an empty texture.
    virtual IGBackendTexture* GetD3DTexture() = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetHeight(int Value) = 0;
    virtual void SetWidth(int Value) = 0;
    // Binds the texture to Stage with the addressing and texture matrix that map texture
    // coordinates 0..1 onto its image.
    virtual void D3DApply(int Stage) = 0;
    virtual bool GetIsEmpty() const { return true; }
    virtual void SetIsEmpty(bool Value) { (void)Value; }
    virtual bool SameTexture(const TGTexture* Other) const = 0;
    virtual void Save(TGBitmap& Bitmap) = 0;
    virtual void Load(const TGBitmap& Bitmap) = 0;
    // Whether drawing this texture draws from the atlas page Page.
    virtual bool UsesPage(const TGTexture* Page) const { return Page == this; }

    // Pixel coordinates as fractions of the size.
    TGFlatVector Normalize(float U, float V) const { return {U / float(GetWidth()), V / float(GetHeight())}; }
};

// One backend texture of its own, its sides rounded up to powers of two (Width and Height stay
// the sizes asked for).
class TGSimpleTexture : public TGTexture, public IGDeviceObject {
    TG_CLONABLE_CLASS(TGSimpleTexture, TGTexture)
    TG_CLASS_DESC()
    // Subscribes to the device's NotifyInvalidateDeviceObjects: a reset releases the backend
    // texture, which comes back erased on next use.
    explicit TGSimpleTexture(TGObject* AOwner = nullptr);
    ~TGSimpleTexture() override;

    void AssignTo(TGObject* Dest) const override;

    // Stamps the texture's last use.
    IGBackendTexture* GetD3DTexture() override;
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    // Size and render-target changes release the backend texture; refused while locked.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void D3DApply(int Stage) override;
    bool GetIsEmpty() const override { return FWidth == 0 || FHeight == 0; }
    bool SameTexture(const TGTexture* Other) const override;
    // Reads the texture back (all zero before its first use).
    void Save(TGBitmap& Bitmap) override;
    // Takes the bitmap's size and pixels.
    void Load(const TGBitmap& Bitmap) override;

    bool GetRenderTarget() const { return FRenderTarget; }
    void SetRenderTarget(bool Value);
    std::int32_t GetLastAccess() const { return FLastAccess; }
    void SetLastAccess(std::int32_t Value) { FLastAccess = Value; }
    std::int64_t GetTextureSize() const { return FTextureSize; }
    bool GetLocked() const { return FLocked; }
    bool HasD3DTexture() const { return FD3DTexture != nullptr; }

    // For writing Rect (inside the texture) whole: the contents start undefined. Refused with
    // "Can't lock empty texture", "Can't lock render target" or "Texture is already locked".
    TGLockedRect Lock(const TGRect& Rect);
    TGLockedRect Lock() { return Lock({0, 0, FWidth, FHeight}); }
    // Writes the locked area into the texture.
    void Unlock();
    void Erase();

    // Makes the backend texture now: the budget is made room for first, the formats are tried
    // in order, and eviction rounds answer the backend running out of memory.
    virtual void CreateD3DTexture();
    void DestroyD3DTexture();
    void InvalidateDeviceObjects(TGObject* Sender);
    void ReleaseDeviceObject() override { DestroyD3DTexture(); }

private:
    void Changing();

    std::shared_ptr<IGBackendTexture> FD3DTexture;
    bool FRenderTarget = false;
    int FWidth = 0;
    int FHeight = 0;
    bool FLocked = false;
    std::int32_t FLastAccess = 0;
    std::int64_t FTextureSize = 0;
};

// The bitmap of one or more managed textures, with the places of its colour and grey copies on
// atlas pages. Shared by reference count; the last Release frees it.
class TGManagedTextureData : public TGObject {
    TG_CLASS(TGManagedTextureData, TGObject)
    TG_CLASS_DESC()
    // Takes a copy of Bitmap.
    explicit TGManagedTextureData(const TGBitmap& Bitmap);

    // Atomic: sprites loading on loader threads share the data of their clones' originals.
    void AddRef() { FRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return FRefCount.load(std::memory_order_acquire); }

    TGBitmap* GetBitmap() const { return FBitmap; }
    TGSimpleTexture* GetTexture() const { return FTexture; }
    TGSimpleTexture* GetGrayscaledTexture() const { return FGrayscaledTexture; }
    const TGRect& GetBitmapExtent() const { return FBitmapExtent; }
    const TGRect& GetGrayscaledBitmapExtent() const { return FGrayscaledBitmapExtent; }
    // The smallest rectangle of the bitmap holding every pixel that is not zero in all four
    // bytes; empty when there is none. Pictures drawn over a scene often fill only a small part
    // of their canvas, and drawing only this part saves the rasteriser the rest (TGSprite::Draw).
    // Found at the first call and kept, like the page filled at the first use: pixels changed
    // after that are not seen. Main thread only.
    const TGRect& GetVisibleBounds();

    // The page holding the asked copy, placed and filled on first use; none for an empty
    // bitmap.
    IGBackendTexture* GetD3DTexture(bool Grayscaled);
    void D3DApply(int Stage, bool Grayscaled);
    void OnDestroyTexture(TGObject* Sender);

private:
    std::atomic<int> FRefCount{1};
    TGSimpleTexture* FTexture = nullptr;
    TGRect FBitmapExtent;
    TGSimpleTexture* FGrayscaledTexture = nullptr;
    TGRect FGrayscaledBitmapExtent;
    TGBitmap* FBitmap;
    std::optional<TGRect> FVisibleBounds;
};

class TGManagedTexture : public TGTexture {
    TG_CLONABLE_CLASS(TGManagedTexture, TGTexture)
    TG_CLASS_DESC()
    // Holds data made from an empty bitmap.
    explicit TGManagedTexture(TGObject* AOwner = nullptr);
    ~TGManagedTexture() override;

    // Makes Dest (a TGManagedTexture) share this texture's data.
    void AssignTo(TGObject* Dest) const override;

    IGBackendTexture* GetD3DTexture() override;
    int GetWidth() const override { return FData->GetBitmap()->GetWidth(); }
    int GetHeight() const override { return FData->GetBitmap()->GetHeight(); }
    // The size is the bitmap's: setting it is refused.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void D3DApply(int Stage) override { FData->D3DApply(Stage, FApplyGrayscaled); }
    bool GetIsEmpty() const override { return GetWidth() == 0 || GetHeight() == 0; }
    // True loads an empty bitmap.
    void SetIsEmpty(bool Value) override;
    bool SameTexture(const TGTexture* Other) const override;
    void Save(TGBitmap& Bitmap) override;
    // New data from a copy of Bitmap; the old data is released.
    void Load(const TGBitmap& Bitmap) override;
    bool UsesPage(const TGTexture* Page) const override;

    TGManagedTextureData* GetData() const { return FData; }
    bool GetApplyGrayscaled() const { return FApplyGrayscaled; }
    void SetApplyGrayscaled(bool Value) { FApplyGrayscaled = Value; }

private:
    void SetData(TGManagedTextureData* Data);

    TGManagedTextureData* FData;
    bool FApplyGrayscaled = false;
};

// The atlas pages of the managed textures, owned by the graphics device.
class TGManagedTexturesStorage {
public:
    TGManagedTexturesStorage() = default;
    ~TGManagedTexturesStorage();
    TGManagedTexturesStorage(const TGManagedTexturesStorage&) = delete;
    TGManagedTexturesStorage& operator=(const TGManagedTexturesStorage&) = delete;

    // A Width x Height area on some page; false when no page could be made.
    bool AllocateTextureArea(int Width, int Height, TGSimpleTexture*& Texture, TGRect& Rect);
    // Evicts the least recently used pages until NumBytes (4 bytes a pixel) are freed or no
    // page is left. Evicted pages raise their destruction notification.
    void Clean(std::int64_t NumBytes);
    // The allocator's page factory: a page with its backend texture made at once.
    TGSimpleTexture* CreateNewTexture(int Width, int Height);
    // Lowers every page's stamp by Value, not below 0.
    void DecreaseAccessTimes(std::int32_t Value);
    // Frees every page (a device reset); managed textures rebuild theirs on next use.
    void InvalidateDeviceObjects();
    // Orders the pages by last access, oldest first.
    void Sort();

    const std::vector<TGSimpleTexture*>& GetItems() const { return FItems; }
    const TGFastRectAllocator& GetAllocator() const { return FAllocator; }

private:
    void FreePage(TGSimpleTexture* Page);

    std::vector<TGSimpleTexture*> FItems;
    TGFastRectAllocator FAllocator;
};

// The staging memory through which simple textures are written: one CPU surface of at least
// 2048 x 1024 pixels, grown when a larger area is locked. One texture at a time.
class TGDefaultPoolTextureLocker : public TGObject {
    TG_CLASS(TGDefaultPoolTextureLocker, TGObject)
    explicit TGDefaultPoolTextureLocker(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    static constexpr int CStagingWidth = 2048;
    static constexpr int CStagingHeight = 1024;

    TGLockedRect Lock(TGSimpleTexture* Texture, const TGRect& Rect);
    // Copies the locked area into the texture at its rectangle.
    void Unlock();
    // Forgets a texture that goes away while locked, without writing it.
    void Abandon(const TGSimpleTexture* Texture);
    TGSimpleTexture* GetLockedTexture() const { return FLockedTexture; }
    void InvalidateDeviceObjects();

private:
    std::vector<std::uint8_t> FIntermedSurface;
    int FSurfaceWidth = 0;
    int FSurfaceHeight = 0;
    TGSimpleTexture* FLockedTexture = nullptr;
    TGRect FLockedTextureRect;
};

// A lockable render target of exactly Width x Height pixels (no rounding), counted against the
// budget like textures.
class TGRenderTargetSurface : public TGClonableObject, public IGDeviceObject {
    TG_CLONABLE_CLASS(TGRenderTargetSurface, TGClonableObject)
    TG_CLASS_DESC()
    explicit TGRenderTargetSurface(TGObject* AOwner = nullptr);
    ~TGRenderTargetSurface() override;

    void AssignTo(TGObject* Dest) const override;

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // Changing the size releases the backend surface; refused while locked.
    void SetSize(int Width, int Height);
    IGBackendTexture* GetD3DSurface();
    std::int64_t GetSurfaceSize() const { return FSurfaceSize; }

    // The surface's pixels, read back; Unlock writes them again.
    TGLockedRect Lock();
    void Unlock();

    void InvalidateDeviceObjects(TGObject* Sender);
    void ReleaseDeviceObject() override;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<IGBackendTexture> FD3DSurface;
    bool FLocked = false;
    TGLockedRect FLockedRect;
    std::int64_t FSurfaceSize = 0;
    std::vector<std::uint8_t> FD3DTempSurface;
};
