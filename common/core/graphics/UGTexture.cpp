/*
 * Manages textures on top of the graphics device's backend. TGSimpleTexture creates its backend
 * texture lazily, at power-of-two size, on the first GetD3DTexture, and drops it when its size or
 * render-target flag changes or when the device invalidates its objects. TGManagedTextureData
 * keeps a bitmap and copies it on demand, plain or greyscale, into an area of an atlas page.
 * TGManagedTexturesStorage allocates those pages and evicts the least recently used ones when
 * memory runs short; TGManagedTexture shares the data by reference count. Writes to simple
 * textures go through the device's single staging buffer, so only one can be locked at a time.
 * Creations add bytes to the device's memory usage, and releases take them back.
 */
#include "UGTexture.h"

#include "UGError.h"
#include "UGGraphicsDevice.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>

// A global access stamp: each GetD3DTexture on a simple texture takes the next value, so a smaller
// LastAccess means less recently used.
std::int32_t TextureAccessCounter = 0;

namespace {

TGGraphicsDevice& Device() {
    // Every use of the device goes through here, so a missing device fails with an engine error
    // rather than a null dereference.
    if (!GD) throw Error("No graphics device");
    return *GD;
}

// Formats with alpha for textures: 32-bit first with 16-bit fallbacks; the forced-16-bit list
// below puts A4R4G4B4 first.
constexpr TGPixelFormat CTextureFormats[] = {pfA8R8G8B8, pfA4R4G4B4, pfA1R5G5B5};
constexpr TGPixelFormat CTextureFormats16[] = {pfA4R4G4B4, pfA8R8G8B8, pfA1R5G5B5};
// Formats without alpha for render-target surfaces, ordered likewise for 32-bit and forced-16-bit
// devices.
constexpr TGPixelFormat CPixelFormats32[] = {pfX8R8G8B8, pfR5G6B5, pfX1R5G5B5, pfX4R4G4B4};
constexpr TGPixelFormat CPixelFormats16[] = {pfR5G6B5, pfX1R5G5B5, pfX4R4G4B4, pfX8R8G8B8};
constexpr int CMaxCreateRounds = 3;

// Makes a backend texture, trying Formats in order. Running out of memory evicts atlas pages
// worth CleanBytes and starts over, at most CMaxCreateRounds times in all.
std::unique_ptr<IGBackendTexture> CreateBackendTexture(int Width, int Height, bool RenderTarget,
                                                       std::span<const TGPixelFormat> Formats,
                                                       std::int64_t CleanBytes) {
    TGGraphicsDevice& D = Device();
    std::unique_ptr<IGBackendTexture> Texture;
    // Example: if every one of the three rounds runs out of memory, even after evicting CleanBytes
    // each time, the final throw reports out of video memory.
    for (int Round = 0; Round < CMaxCreateRounds; ++Round) {
        TGRenderResult Last = rrOK;
        bool OutOfMemory = false;
        for (TGPixelFormat Format : Formats) {
            Last = D.GetBackend().CreateTexture(Width, Height, Format, RenderTarget, Texture);
            // A call that reports success but yields no texture counts as a non-memory failure,
            // and the next format is tried.
            if (Last == rrOK && Texture) return Texture;
            // A memory failure stops the format loop at once; eviction follows, and the next round
            // starts again from the preferred format.
            if (Last == rrOutOfVideoMemory || Last == rrOutOfMemory) {
                OutOfMemory = true;
                break;
            }
        }
        // Any other failure of the last format tried is thrown by name. A last result of rrOK,
        // meaning success without a texture, reports rrInvalidCall.
        if (!OutOfMemory) throw Error(RenderResultName(Last == rrOK ? rrInvalidCall : Last));
        D.GetManagedTexturesStorage()->Clean(CleanBytes);
    }
    throw Error("Out of video memory");
}

// Only the Wide format counts 4 bytes per pixel; every other format in the lists above is 16-bit
// and counts 2.
std::int64_t BytesPerPixel(TGPixelFormat Format, TGPixelFormat Wide) {
    return Format == Wide ? 4 : 2;
}

} // namespace

// --- TGTexture -----------------------------------------------------------------------------------

TGTexture::~TGTexture() {
    // Only the main thread binds textures to the device; a managed texture made and dropped by
    // a loader thread was never bound.
    if (GD && IsMainThread()) GD->TextureDestroyed(this);
}

// --- TGSimpleTexture -----------------------------------------------------------------------------

TGSimpleTexture::TGSimpleTexture(TGObject* AOwner) : TGTexture(AOwner) {
    // Textures are made only on the main thread. The subscription drops the backend texture
    // whenever the device raises NotifyInvalidateDeviceObjects.
    CheckMainThread("A texture");
    if (GD)
        Subscribe(GD, &TGGraphicsDevice::NotifyInvalidateDeviceObjects, this,
                  &TGSimpleTexture::InvalidateDeviceObjects);
}

TGSimpleTexture::~TGSimpleTexture() {
    // Teardown order: the device forgets the texture, a pending staging lock on it is abandoned so
    // that no later Unlock writes to it, and then the backend texture is released.
    CheckMainThread("A texture");
    if (GD) GD->TextureDestroyed(this);
    if (FLocked && GD) GD->GetDefaultPoolTextureLocker()->Abandon(this);
    DestroyD3DTexture();
}

void TGSimpleTexture::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGSimpleTexture>(Dest);
    // Without this guard, DestroyD3DTexture would release the backend texture before it is copied.
    if (Target == this) return;
    if (FLocked || Target->FLocked) throw Error("Texture is locked");
    Target->DestroyD3DTexture();
    // The backend texture is shared through reference counting, so both textures draw from one
    // backend texture, and its memory is counted once.
    Target->FD3DTexture = FD3DTexture;
    Target->FWidth = FWidth;
    Target->FHeight = FHeight;
    Target->FRenderTarget = FRenderTarget;
    Target->FTextureSize = FTextureSize;
    // Registering puts the target's share under device invalidation as well.
    if (Target->FD3DTexture && GD) GD->RegisterDeviceObject(Target);
}

void TGSimpleTexture::Changing() {
    // A change of size or kind discards the backend texture; it is made again, cleared, on the
    // next GetD3DTexture, so its pixels are lost.
    if (FLocked) throw Error("Texture is locked");
    DestroyD3DTexture();
}

void TGSimpleTexture::SetWidth(int Value) {
    // An equal value returns before the lock check, so setting the current size on a locked
    // texture does not throw.
    if (Value == FWidth) return;
    if (Value < 0) throw Error("Negative texture width");
    Changing();
    FWidth = Value;
}

void TGSimpleTexture::SetHeight(int Value) {
    if (Value == FHeight) return;
    if (Value < 0) throw Error("Negative texture height");
    Changing();
    FHeight = Value;
}

void TGSimpleTexture::SetRenderTarget(bool Value) {
    if (Value == FRenderTarget) return;
    Changing();
    FRenderTarget = Value;
}

IGBackendTexture* TGSimpleTexture::GetD3DTexture() {
    if (!FD3DTexture) CreateD3DTexture();
    FLastAccess = TextureAccessCounter++;
    // Example: when the counter reaches INT32_MAX, the counter and every atlas page's stamp drop
    // by 0x3FFFFFFF; stamps below that amount floor at 0.
    if (TextureAccessCounter == INT32_MAX) {
        // Lower every stamp together so that their order survives the wrap.
        if (GD) GD->GetManagedTexturesStorage()->DecreaseAccessTimes(0x3FFFFFFF);
        TextureAccessCounter -= 0x3FFFFFFF;
    }
    return FD3DTexture.get();
}

void TGSimpleTexture::CreateD3DTexture() {
    TGGraphicsDevice& D = Device();
    // Sizes are checked against the device before anything is allocated.
    if (FWidth <= 0 || FHeight <= 0) throw Error("Can't create an empty texture");
    const TGPoint Max = D.GetMaxTextureSize();
    if (FWidth > Max.X || FHeight > Max.Y) throw Error("Texture size too large");
    // Each side is given the NearestPow2 size; D3DApply scales texture coordinates by the ratio,
    // so that 0..1 covers FWidth x FHeight pixels.
    const int W2 = NearestPow2(FWidth), H2 = NearestPow2(FHeight);
    const std::int64_t Pixels = std::int64_t(W2) * H2;
    // When this texture, at 4 bytes per pixel, would pass the device limit, that many bytes of
    // atlas pages are evicted first.
    if (D.GetMemoryUsage() + Pixels * 4 > D.GetMemoryLimit())
        D.GetManagedTexturesStorage()->Clean(Pixels * 4);
    std::span<const TGPixelFormat> Formats = D.GetForce16Bit()
                                                 ? std::span<const TGPixelFormat>(CTextureFormats16)
                                                 : std::span<const TGPixelFormat>(CTextureFormats);
    std::unique_ptr<IGBackendTexture> Texture =
        CreateBackendTexture(W2, H2, FRenderTarget, Formats, Pixels * 16);
    // Memory is counted by the format actually obtained. Example: 512 x 256 in A4R4G4B4 counts
    // 131072 pixels at 2 bytes, that is 262144 bytes.
    FTextureSize = Pixels * BytesPerPixel(Texture->GetFormat(), pfA8R8G8B8);
    FD3DTexture = std::move(Texture);
    D.AddMemoryUsage(FTextureSize);
    D.RegisterDeviceObject(this);
    if (!FRenderTarget) {
        // New textures start transparent black, whatever the backend had in that memory.
        std::vector<std::uint8_t> Zeros(std::size_t(Pixels) * 4);
        FD3DTexture->Update({0, 0, W2, H2}, Zeros.data(), W2 * 4);
    }
}

void TGSimpleTexture::DestroyD3DTexture() {
    if (!FD3DTexture) return;
    if (GD) {
        // The device must bind the next backend texture again, for this texture and for every
        // texture drawn from it as an atlas page.
        GD->ForgetTexture(this);
        GD->ForgetTexturesUsingPage(this);
        GD->UnregisterDeviceObject(this);
        // Textures sharing the backend texture through AssignTo count it once.
        if (FD3DTexture.use_count() == 1) GD->AddMemoryUsage(-FTextureSize);
    }
    FD3DTexture.reset();
}

void TGSimpleTexture::InvalidateDeviceObjects(TGObject* Sender) {
    (void)Sender;
    DestroyD3DTexture();
}

// Binds the backend texture, creating it if needed, and sets a texture transform that maps
// coordinates 0..1 onto the used part. Example: FWidth 300 in a 512-wide texture scales u by about
// 0.586.
void TGSimpleTexture::D3DApply(int Stage) {
    IGRenderBackend& Backend = Device().GetBackend();
    Backend.SetTexture(Stage, GetD3DTexture());
    Backend.SetTextureStageState(Stage, tssTextureTransformFlags, 2);
    TGMatrix M = MatIdentity();
    M.M[0][0] = float(FWidth) / float(NearestPow2(FWidth));
    M.M[1][1] = float(FHeight) / float(NearestPow2(FHeight));
    Backend.SetTransform(TGTransformType(ttTexture0 + Stage), M);
    // A simple texture fills its backend texture from its top left, so repeating coordinates wrap.
    Backend.SetTextureStageState(Stage, tssAddressU, tadWrap);
    Backend.SetTextureStageState(Stage, tssAddressV, tadWrap);
}

bool TGSimpleTexture::SameTexture(const TGTexture* Other) const {
    auto* Simple = dynamic_cast<const TGSimpleTexture*>(Other);
    // Two textures without backend textures yet are different images, not the same one.
    return Simple && (Simple == this || (FD3DTexture && Simple->FD3DTexture == FD3DTexture));
}

void TGSimpleTexture::Save(TGBitmap& Bitmap) {
    // The bitmap takes the texture's size even when the texture is empty; reading uses rows of
    // FWidth * 4 bytes and creates the backend texture if needed.
    Bitmap.SetSize(FWidth, FHeight);
    if (GetIsEmpty()) return;
    GetD3DTexture()->Read({0, 0, FWidth, FHeight}, Bitmap.GetRawBits(), FWidth * 4);
}

void TGSimpleTexture::Load(const TGBitmap& Bitmap) {
    // The pixels go to the staging surface; the backend texture is created only at Unlock, when
    // the staging data is uploaded.
    SetWidth(Bitmap.GetWidth());
    SetHeight(Bitmap.GetHeight());
    if (GetIsEmpty()) return;
    const std::string Bits = Bitmap.GetBits();
    TGLockedRect Locked = Lock();
    // Rows are copied one by one, because the staging pitch may be wider than FWidth * 4.
    for (int Y = 0; Y < FHeight; ++Y)
        std::memcpy(&Locked.Pixels(0, Y), Bits.data() + std::size_t(Y) * FWidth * 4, std::size_t(FWidth) * 4);
    Unlock();
}

TGLockedRect TGSimpleTexture::Lock(const TGRect& Rect) {
    if (GetIsEmpty()) throw Error("Can't lock empty texture");
    if (FRenderTarget) throw Error("Can't lock render target");
    if (FLocked) throw Error("Texture is already locked");
    // Right and Bottom are exclusive: for a 64 x 32 texture, (0, 0, 64, 32) is the largest
    // rectangle allowed, and an empty rectangle is refused.
    if (Rect.Left < 0 || Rect.Top < 0 || Rect.Right > FWidth || Rect.Bottom > FHeight || Rect.Width() <= 0 ||
        Rect.Height() <= 0)
        throw Error(Format("Lock rectangle (%d, %d, %d, %d) outside the texture", Rect.Left, Rect.Top,
                           Rect.Right, Rect.Bottom));
    // The returned pixels belong to the device's shared staging surface, not to the texture; they
    // reach the texture only at Unlock.
    TGLockedRect Result = Device().GetDefaultPoolTextureLocker()->Lock(this, Rect);
    // The flag is set only after the locker accepts, so a failed lock leaves the texture unlocked.
    FLocked = true;
    return Result;
}

void TGSimpleTexture::Unlock() {
    if (!FLocked) throw Error("Texture is not locked");
    // The flag is cleared before the upload, so an upload that throws still leaves the texture
    // unlocked.
    FLocked = false;
    Device().GetDefaultPoolTextureLocker()->Unlock();
}

void TGSimpleTexture::Erase() {
    // Zeroes only the FWidth x FHeight part, through the staging surface; the padding of the
    // power-of-two texture was cleared at creation.
    if (GetIsEmpty()) return;
    TGLockedRect Locked = Lock();
    for (int Y = 0; Y < FHeight; ++Y)
        std::memset(static_cast<void*>(&Locked.Pixels(0, Y)), 0, std::size_t(FWidth) * 4);
    Unlock();
}

// --- TGManagedTextureData ------------------------------------------------------------------------

namespace {

// The tightest rectangle around pixels whose four bytes are not all zero, or an empty rectangle
// when there are none. Example: non-zero pixels only at (2, 3) and (5, 7) give Left 2, Top 3,
// Right 6, Bottom 8.
TGRect VisibleBounds(const TGBitmap& Bitmap) {
    const int Width = Bitmap.GetWidth(), Height = Bitmap.GetHeight();
    if (Width == 0 || Height == 0) return {};
    const std::string Bits = Bitmap.GetBits();
    // The bounds start inverted (Left = Width, Right = 0), so the first visible row sets them
    // through min and max.
    TGRect Bounds{Width, Height, 0, 0};
    for (int Row = 0; Row < Height; ++Row) {
        const char* Line = Bits.data() + std::size_t(Row) * std::size_t(Width) * 4;
        int First = 0;
        while (First < Width && std::memcmp(Line + First * 4, "\0\0\0\0", 4) == 0) ++First;
        if (First == Width) continue;
        int Last = Width - 1;
        while (std::memcmp(Line + Last * 4, "\0\0\0\0", 4) == 0) --Last;
        Bounds.Left = std::min(Bounds.Left, First);
        Bounds.Right = std::max(Bounds.Right, Last + 1);
        Bounds.Top = std::min(Bounds.Top, Row);
        // Rows ascend, so the last visible row sets the bottom.
        Bounds.Bottom = Row + 1;
    }
    return Bounds.Right > Bounds.Left ? Bounds : TGRect{};
}

} // namespace

// The data keeps its own bitmap, owned by the data, and copies the given one into it.
TGManagedTextureData::TGManagedTextureData(const TGBitmap& Bitmap) : FBitmap(new TGBitmap(this)) {
    Bitmap.AssignTo(FBitmap);
}

const TGRect& TGManagedTextureData::GetVisibleBounds() {
    // Worked out on the first request and kept in the optional afterwards.
    if (!FVisibleBounds) FVisibleBounds = VisibleBounds(*FBitmap);
    return *FVisibleBounds;
}

void TGManagedTextureData::Release() {
    // fetch_sub returns the old count, so the call that drops it from 1 to 0 frees the data.
    // acq_rel orders the other holders' earlier work before the free.
    if (FRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) TGObject::Free(this);
}

IGBackendTexture* TGManagedTextureData::GetD3DTexture(bool Grayscaled) {
    if (!FBitmap) throw Error("Managed texture without bitmap");
    const int Width = FBitmap->GetWidth(), Height = FBitmap->GetHeight();
    if (Width == 0 || Height == 0) return nullptr;
    // Plain and greyscale copies live in separate atlas areas, each made on first use.
    TGSimpleTexture*& Page = Grayscaled ? FGrayscaledTexture : FTexture;
    TGRect& Extent = Grayscaled ? FGrayscaledBitmapExtent : FBitmapExtent;
    if (!Page) {
        TGSimpleTexture* NewPage = nullptr;
        TGRect Area;
        if (!Device().GetManagedTexturesStorage()->AllocateTextureArea(Width, Height, NewPage, Area))
            throw Error("Out of video memory");
        // When the storage frees the page, OnDestroyTexture clears the pointer, so the next call
        // copies the bitmap into a new area.
        Subscribe(NewPage, &TGObject::NotifyDestroy, this, &TGManagedTextureData::OnDestroyTexture);
        const std::string Bits = FBitmap->GetBits();
        TGLockedRect Locked = NewPage->Lock(Area);
        for (int Y = 0; Y < Height; ++Y) {
            const auto* Source =
                reinterpret_cast<const std::uint8_t*>(Bits.data()) + std::size_t(Y) * Width * 4;
            auto* Target = reinterpret_cast<std::uint8_t*>(&Locked.Pixels(0, Y));
            if (!Grayscaled) {
                std::memcpy(Target, Source, std::size_t(Width) * 4);
                continue;
            }
            for (int X = 0; X < Width; ++X, Source += 4, Target += 4) {
                const std::uint8_t G =
                    std::uint8_t(Source[2] * 76 / 256 + Source[1] * 151 / 256 + Source[0] * 28 / 256);
                Target[0] = Target[1] = Target[2] = G;
                Target[3] = Source[3];
            }
        }
        NewPage->Unlock();
        // Only a filled area counts as the copy; a failed fill is tried again next time.
        Page = NewPage;
        Extent = Area;
    }
    // Asking the page for its backend texture also stamps it as just used, which protects it from
    // eviction.
    return Page->GetD3DTexture();
}

void TGManagedTextureData::D3DApply(int Stage, bool Grayscaled) {
    IGRenderBackend& Backend = Device().GetBackend();
    IGBackendTexture* Texture = GetD3DTexture(Grayscaled);
    TGSimpleTexture* Page = Grayscaled ? FGrayscaledTexture : FTexture;
    // An empty bitmap has no copy, so the stage is unbound.
    if (!Texture || !Page) {
        Backend.SetTexture(Stage, nullptr);
        return;
    }
    const TGRect& Extent = Grayscaled ? FGrayscaledBitmapExtent : FBitmapExtent;
    const float PageWidth = float(NearestPow2(Page->GetWidth())),
                PageHeight = float(NearestPow2(Page->GetHeight()));
    Backend.SetTexture(Stage, Texture);
    Backend.SetTextureStageState(Stage, tssTextureTransformFlags, 2);
    TGMatrix M = MatIdentity();
    // Scale and offset map coordinates 0..1 onto the bitmap's area in the page. Example: area
    // (256, 0, 384, 64) on a 512 x 512 page gives scale 0.25 and 0.125, offset 0.5 and 0.
    M.M[0][0] = float(Extent.Width()) / PageWidth;
    M.M[1][1] = float(Extent.Height()) / PageHeight;
    M.M[2][0] = float(Extent.Left) / PageWidth;
    M.M[2][1] = float(Extent.Top) / PageHeight;
    Backend.SetTransform(TGTransformType(ttTexture0 + Stage), M);
    // Only an image that fills its page may repeat; on a shared page it would bleed into others.
    const bool Whole = Page->GetWidth() == FBitmap->GetWidth() && Page->GetHeight() == FBitmap->GetHeight();
    Backend.SetTextureStageState(Stage, tssAddressU, Whole ? tadWrap : tadClamp);
    Backend.SetTextureStageState(Stage, tssAddressV, Whole ? tadWrap : tadClamp);
}

void TGManagedTextureData::OnDestroyTexture(TGObject* Sender) {
    // Both copies are cleared when they share the destroyed page.
    if (Sender == FTexture) FTexture = nullptr;
    if (Sender == FGrayscaledTexture) FGrayscaledTexture = nullptr;
}

// --- TGManagedTexture ----------------------------------------------------------------------------

TGManagedTexture::TGManagedTexture(TGObject* AOwner)
    : TGTexture(AOwner), FData(new TGManagedTextureData(TGBitmap())) {}

TGManagedTexture::~TGManagedTexture() {
    // Leave the device's states while the data still tells which pages this texture uses.
    if (GD && IsMainThread()) GD->TextureDestroyed(this);
    // Other managed textures may still share the data, which then lives on.
    FData->Release();
}

void TGManagedTexture::SetData(TGManagedTextureData* Data) {
    if (Data == FData) return;
    // The device forgets this texture's bindings before it points at other pages.
    if (GD && IsMainThread()) GD->ForgetTexture(this);
    // Data must not be null, since AddRef is called on it directly.
    Data->AddRef();
    FData->Release();
    FData = Data;
}

void TGManagedTexture::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGManagedTexture>(Dest);
    // Copies share the data by reference, so both draw from the same atlas areas.
    Target->SetData(FData);
}

IGBackendTexture* TGManagedTexture::GetD3DTexture() {
    return FData->GetD3DTexture(FApplyGrayscaled);
}

void TGManagedTexture::SetWidth(int Value) {
    (void)Value;
    // The size always follows the bitmap and changes only through Load.
    throw Error("The size of a managed texture is its bitmap's");
}

void TGManagedTexture::SetHeight(int Value) {
    (void)Value;
    throw Error("The size of a managed texture is its bitmap's");
}

void TGManagedTexture::SetIsEmpty(bool Value) {
    // True loads an empty bitmap; false does nothing, as there is no earlier content to restore.
    if (Value) Load(TGBitmap());
}

bool TGManagedTexture::SameTexture(const TGTexture* Other) const {
    auto* Managed = dynamic_cast<const TGManagedTexture*>(Other);
    return Managed && Managed->FData == FData;
}

void TGManagedTexture::Save(TGBitmap& Bitmap) {
    // Saving copies the stored bitmap; nothing is read back from the backend texture.
    FData->GetBitmap()->AssignTo(&Bitmap);
}

void TGManagedTexture::Load(const TGBitmap& Bitmap) {
    // Each load makes new data, so other textures that share the old data keep their image.
    auto* Data = new TGManagedTextureData(Bitmap);
    SetData(Data);
    Data->Release(); // SetData took its own reference
}

bool TGManagedTexture::UsesPage(const TGTexture* Page) const {
    return Page && (FData->GetTexture() == Page || FData->GetGrayscaledTexture() == Page);
}

// --- TGManagedTexturesStorage --------------------------------------------------------------------

TGManagedTexturesStorage::~TGManagedTexturesStorage() {
    // FreePage removes the page from FItems, so the loop ends once every page is freed.
    while (!FItems.empty())
        FreePage(FItems.back());
}

bool TGManagedTexturesStorage::AllocateTextureArea(int Width, int Height, TGSimpleTexture*& Texture,
                                                   TGRect& Rect) {
    // The allocator calls back CreateNewTexture for a new page when none has room. When it cannot
    // place the area, false is returned, and GetD3DTexture turns that into an error.
    auto Result = FAllocator.Allocate(
        Width, Height, [this](void*, int& W, int& H) -> void* { return CreateNewTexture(W, H); }, nullptr);
    if (!Result) return false;
    Texture = static_cast<TGSimpleTexture*>(Result->Surface);
    // The allocator's left, top, width and height become a rectangle with exclusive right and
    // bottom.
    Rect = {Result->Left, Result->Top, Result->Left + Result->Width, Result->Top + Result->Height};
    return true;
}

TGSimpleTexture* TGManagedTexturesStorage::CreateNewTexture(int Width, int Height) {
    TGPtr<TGSimpleTexture> Page(new TGSimpleTexture());
    Page->SetWidth(Width);
    Page->SetHeight(Height);
    // Creating the backend texture now makes creation errors appear here, and the page joins
    // FItems only once its backend texture exists.
    Page->GetD3DTexture();
    FItems.push_back(Page.get());
    return Page.release();
}

void TGManagedTexturesStorage::FreePage(TGSimpleTexture* Page) {
    // Textures drawn from the page leave the device's states before the page's data forget it.
    if (GD) GD->PageDestroyed(Page);
    FAllocator.RemoveSurface(Page);
    std::erase(FItems, Page);
    TGObject::Free(Page);
}

void TGManagedTexturesStorage::Sort() {
    // Least recently used pages come first; a stable sort keeps creation order among equal stamps.
    std::stable_sort(FItems.begin(), FItems.end(), [](const TGSimpleTexture* A, const TGSimpleTexture* B) {
        return A->GetLastAccess() < B->GetLastAccess();
    });
}

void TGManagedTexturesStorage::Clean(std::int64_t NumBytes) {
    Sort();
    std::int64_t Freed = 0;
    while (Freed < NumBytes && !FItems.empty()) {
        TGSimpleTexture* Page = FItems.front();
        // Each page counts 4 bytes per pixel of its size, whatever format it got. Example: asking
        // for 1048576 bytes frees a single 512 x 512 page.
        Freed += std::int64_t(Page->GetWidth()) * Page->GetHeight() * 4;
        FreePage(Page);
    }
}

void TGManagedTexturesStorage::DecreaseAccessTimes(std::int32_t Value) {
    for (TGSimpleTexture* Page : FItems)
        Page->SetLastAccess(std::max(0, Page->GetLastAccess() - Value));
}

void TGManagedTexturesStorage::InvalidateDeviceObjects() {
    // Every page goes, and then the allocator forgets its layout, so managed data copy their
    // bitmaps into new pages on next use.
    while (!FItems.empty())
        FreePage(FItems.back());
    FAllocator.Clear();
}

// --- TGDefaultPoolTextureLocker ------------------------------------------------------------------

TGLockedRect TGDefaultPoolTextureLocker::Lock(TGSimpleTexture* Texture, const TGRect& Rect) {
    // The single staging surface serves one locked texture at a time.
    if (FLockedTexture) throw Error("The staging surface is already locked");
    // The surface only grows: it is the largest of its current size, the minimum staging size and
    // the rectangle. A 2000-wide lock leaves it 2000 wide for later locks.
    const int Width = std::max(FSurfaceWidth, std::max(CStagingWidth, Rect.Width()));
    const int Height = std::max(FSurfaceHeight, std::max(CStagingHeight, Rect.Height()));
    if (Width != FSurfaceWidth || Height != FSurfaceHeight) {
        // A larger area than the surface grows it rather than writing past its end.
        FIntermedSurface.assign(std::size_t(Width) * Height * 4, 0);
        FSurfaceWidth = Width;
        FSurfaceHeight = Height;
    }
    FLockedTexture = Texture;
    FLockedTextureRect = Rect;
    // The rectangle's rows start at column 0 of the surface, with a pitch of the full surface
    // width.
    return {FSurfaceWidth * 4, reinterpret_cast<TGColor*>(FIntermedSurface.data())};
}

void TGDefaultPoolTextureLocker::Unlock() {
    if (!FLockedTexture) throw Error("The staging surface is not locked");
    TGSimpleTexture* Texture = FLockedTexture;
    // The lock is released before the upload, so a throw from creating or updating the backend
    // texture leaves the locker usable.
    FLockedTexture = nullptr;
    // Only the rectangle's width x height pixels, taken from the surface's top left with its full
    // pitch, are written into the texture.
    Texture->GetD3DTexture()->Update(FLockedTextureRect, FIntermedSurface.data(), FSurfaceWidth * 4);
}

void TGDefaultPoolTextureLocker::Abandon(const TGSimpleTexture* Texture) {
    // A texture being destroyed while locked is forgotten, so that its Unlock can no longer
    // happen.
    if (FLockedTexture == Texture) FLockedTexture = nullptr;
}

void TGDefaultPoolTextureLocker::InvalidateDeviceObjects() {
    if (FLockedTexture) return; // a texture is being written; keep its pixels
    FIntermedSurface.clear();
    FIntermedSurface.shrink_to_fit();
    FSurfaceWidth = FSurfaceHeight = 0;
}

// --- TGRenderTargetSurface -----------------------------------------------------------------------

TGRenderTargetSurface::TGRenderTargetSurface(TGObject* AOwner) : TGClonableObject(AOwner) {
    // Surfaces are made only on the main thread and drop their backend object whenever the device
    // invalidates its objects.
    CheckMainThread("A render target");
    if (GD)
        Subscribe(GD, &TGGraphicsDevice::NotifyInvalidateDeviceObjects, this,
                  &TGRenderTargetSurface::InvalidateDeviceObjects);
}

TGRenderTargetSurface::~TGRenderTargetSurface() {
    CheckMainThread("A render target");
    if (GD) GD->RenderTargetSurfaceDestroyed(this);
    ReleaseDeviceObject();
}

void TGRenderTargetSurface::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGRenderTargetSurface>(Dest);
    // Only the size is copied; the target makes its own surface later, with none of the pixels.
    Target->SetSize(FWidth, FHeight);
}

void TGRenderTargetSurface::SetSize(int Width, int Height) {
    // An equal size returns before the lock check, so setting the current size on a locked surface
    // does not throw.
    if (Width == FWidth && Height == FHeight) return;
    if (FLocked) throw Error("Render target surface is locked");
    if (Width < 0 || Height < 0) throw Error("Negative render target size");
    ReleaseDeviceObject();
    FWidth = Width;
    FHeight = Height;
}

IGBackendTexture* TGRenderTargetSurface::GetD3DSurface() {
    if (FD3DSurface) return FD3DSurface.get();
    TGGraphicsDevice& D = Device();
    if (FWidth <= 0 || FHeight <= 0) throw Error("Can't create an empty render target");
    const TGPoint Max = D.GetMaxTextureSize();
    if (FWidth > Max.X || FHeight > Max.Y) throw Error("Texture size too large");
    // Unlike simple textures, the surface has the exact requested size, with no power-of-two
    // rounding.
    const std::int64_t Pixels = std::int64_t(FWidth) * FHeight;
    if (D.GetMemoryUsage() + Pixels * 4 > D.GetMemoryLimit())
        D.GetManagedTexturesStorage()->Clean(Pixels * 4);
    std::span<const TGPixelFormat> Formats = D.GetForce16Bit()
                                                 ? std::span<const TGPixelFormat>(CPixelFormats16)
                                                 : std::span<const TGPixelFormat>(CPixelFormats32);
    FD3DSurface = CreateBackendTexture(FWidth, FHeight, true, Formats, Pixels * 16);
    // Only X8R8G8B8 counts 4 bytes per pixel; the 16-bit formats count 2.
    FSurfaceSize = Pixels * BytesPerPixel(FD3DSurface->GetFormat(), pfX8R8G8B8);
    D.AddMemoryUsage(FSurfaceSize);
    D.RegisterDeviceObject(this);
    return FD3DSurface.get();
}

TGLockedRect TGRenderTargetSurface::Lock() {
    if (FLocked) throw Error("Render target surface is already locked");
    IGBackendTexture* Surface = GetD3DSurface();
    // The whole surface is read into a temporary buffer of FWidth x FHeight pixels; writes go to
    // that buffer until Unlock.
    FD3DTempSurface.assign(std::size_t(FWidth) * FHeight * 4, 0);
    Surface->Read({0, 0, FWidth, FHeight}, FD3DTempSurface.data(), FWidth * 4);
    FLocked = true;
    FLockedRect = {FWidth * 4, reinterpret_cast<TGColor*>(FD3DTempSurface.data())};
    return FLockedRect;
}

void TGRenderTargetSurface::Unlock() {
    if (!FLocked) throw Error("Render target surface is not locked");
    FLocked = false;
    // If the device dropped the surface while it was locked, the buffer is discarded without an
    // upload.
    if (FD3DSurface) FD3DSurface->Update({0, 0, FWidth, FHeight}, FD3DTempSurface.data(), FWidth * 4);
    FD3DTempSurface.clear();
    FLockedRect = {};
}

void TGRenderTargetSurface::InvalidateDeviceObjects(TGObject* Sender) {
    (void)Sender;
    ReleaseDeviceObject();
}

void TGRenderTargetSurface::ReleaseDeviceObject() {
    if (!FD3DSurface) return;
    if (GD) {
        GD->ForgetRenderTargetSurface(this);
        GD->UnregisterDeviceObject(this);
        GD->AddMemoryUsage(-FSurfaceSize);
    }
    FD3DSurface.reset();
    // The size is reset so that a later release cannot subtract it a second time.
    FSurfaceSize = 0;
}

// The backend objects behind textures and surfaces are for drawing code only. The rectangles of
// the atlas copies are not published: scripts have no rectangle values.
TG_DEFINE_CLASS_DESC(TGTexture, B.Property("Width", &TGTexture::GetWidth, &TGTexture::SetWidth)
                                    .Property("Height", &TGTexture::GetHeight, &TGTexture::SetHeight)
                                    .Property("IsEmpty", &TGTexture::GetIsEmpty, &TGTexture::SetIsEmpty))

TG_DEFINE_CLASS_DESC(TGSimpleTexture, B.Property("RenderTarget", &TGSimpleTexture::GetRenderTarget,
                                                 &TGSimpleTexture::SetRenderTarget)
                                          .Property("LastAccess", &TGSimpleTexture::GetLastAccess,
                                                    &TGSimpleTexture::SetLastAccess))

TG_DEFINE_CLASS_DESC(TGManagedTextureData, B.Property("Bitmap", &TGManagedTextureData::GetBitmap))

TG_DEFINE_CLASS_DESC(TGManagedTexture, B.Property("Data", &TGManagedTexture::GetData))

TG_DEFINE_CLASS_DESC(TGRenderTargetSurface, B.Property("Width", &TGRenderTargetSurface::GetWidth)
                                                .Property("Height", &TGRenderTargetSurface::GetHeight))
