/*
 * Runs the one graphics device: it owns the render backend, recovers from device loss, counts
 * frames and draw calls, keeps a fixed stack of saved device states, shares scratch vertex and
 * index buffers and a render target, and draws flat lines and rectangles. The order of use is
 * construction (which sets GD), then Initialize or InitializeWithBackend, then for each frame
 * BeginScene, drawing, EndScene and Present. A reset invalidates the device objects, resets the
 * backend, restores the objects and then re-sends the whole state. Destruction frees the device's
 * own backend objects before GD is cleared.
 */
#include "UGGraphicsDevice.h"

#include "UGSprite.h"

#include "UGBitmap.h"
#include "UGClock.h"
#include "UGTexture.h"
#include "UGWindowHost.h"

#include <algorithm>
#include <filesystem>

// The one device, set by the constructor and cleared by the destructor.
TGGraphicsDevice* GD = nullptr;
// When false, SwitchDisplayModes does nothing.
bool AllowSwitchDisplayModes = true;

TGGraphicsDevice::TGGraphicsDevice(TGObject* AOwner) : TGDeviceState(AOwner) {
    CheckMainThread("The graphics device");
    // Only one device may exist at a time.
    if (GD) throw Error("A graphics device already exists");
    FManagedTexturesStorage = std::make_unique<TGManagedTexturesStorage>();
    FDefaultPoolTextureLocker = new TGDefaultPoolTextureLocker(this);
    FAffect = true;
    // Every stack slot is allocated up front, so pushing a state never allocates.
    FStateStack.reserve(CMaxStateStack + 1);
    for (int I = 0; I <= CMaxStateStack; ++I)
        FStateStack.push_back(new TGDeviceState(this));
    GD = this;
    TGSprite::Intialize();
}

TGGraphicsDevice::~TGGraphicsDevice() {
    CheckMainThread("The graphics device");
    // Objects of the device that hold backend objects go first, while GD still answers.
    TGSprite::Finalize();
    TGObject::Free(FCommonRT);
    FCommonRT = nullptr;
    for (TGVertexBuffer* Buffer : FCommonBuffers)
        TGObject::Free(Buffer);
    FCommonBuffers.clear();
    TGObject::Free(FCommonIndexBuffer);
    FCommonIndexBuffer = nullptr;
    FManagedTexturesStorage.reset();
    // Whatever others still hold loses its backend object now; they make a new one if they
    // are used with a later device.
    while (!FDeviceObjects.empty())
        (*FDeviceObjects.begin())->ReleaseDeviceObject();
    GD = nullptr;
    FBackend = nullptr;
    FOwnedBackend.reset();
}

IGRenderBackend& TGGraphicsDevice::GetBackend() const {
    // This raises before InitializeWithBackend has run and after the destructor has cleared the
    // backend.
    if (!FBackend) throw Error("The graphics device is not initialized");
    return *FBackend;
}

// --- Device life ---------------------------------------------------------------------------------

void TGGraphicsDevice::Initialize(int Width, int Height, IGWindowHost* Host, bool MultiSampling, bool VSync,
                                  bool MultiThreaded) {
    (void)MultiThreaded; // the backend is called from the main thread only
    std::unique_ptr<IGRenderBackend> Backend;
    try {
        if (Host) Backend = Host->CreateRenderBackend();
    } catch (const std::exception& E) {
        // A failed creation is only logged. The null backend that results, like a missing host,
        // makes InitializeWithBackend raise EGraphicsDevice with code 1.
        ODS(std::string("Cannot create the render backend: ") + E.what());
    }
    InitializeWithBackend(Width, Height, std::move(Backend), Host, MultiSampling, VSync);
}

void TGGraphicsDevice::InitializeWithBackend(int Width, int Height, std::unique_ptr<IGRenderBackend> Backend,
                                             IGWindowHost* Host, bool MultiSampling, bool VSync) {
    if (!Backend) throw EGraphicsDevice("No compatible display devices found.", 1);
    // A second initialisation raises.
    if (FBackend) throw Error("The graphics device is already initialized");
    FVSync = VSync;
    FWidth = Width;
    FHeight = Height;
    FHost = Host;
    FMultiSampling = MultiSampling;
    FOwnedBackend = std::move(Backend);
    FBackend = FOwnedBackend.get();
    // A zero format keeps SwitchDisplayModes from going full screen.
    FFullScreenFormat = FBackend->CanFullScreen() ? std::uint32_t(pfX8R8G8B8) : 0u;
    SetViewport(TGViewport(Rect(0, 0, Width, Height)));
    // Ortho works on the current matrix type, so the projection is selected for it and then the
    // world matrix is selected again for later matrix calls.
    FMatrixType = mProjection;
    Ortho(0, 0, float(Width), float(Height), 0, 1);
    FMatrixType = mWorld;
    // Reset performs the first backend reset and sends every state to the backend.
    Reset();
}

TGPresentParameters TGGraphicsDevice::PresentParameters() const {
    TGPresentParameters Parameters;
    Parameters.Width = FWidth;
    Parameters.Height = FHeight;
    Parameters.Windowed = !FFullScreen;
    Parameters.VSync = FVSync;
    Parameters.MultiSampling = FMultiSampling;
    return Parameters;
}

void TGGraphicsDevice::Reset() {
    IGRenderBackend& Backend = GetBackend();
    // A device that cannot be reset yet is only flagged. BeginScene resets it once its level
    // becomes rrDeviceNotReset.
    if (Backend.TestCooperativeLevel() == rrDeviceLost) {
        FDeviceLost = true;
        return;
    }
    // Device objects drop their backend objects before the backend is reset and get them back
    // after it.
    FManagedTexturesStorage->InvalidateDeviceObjects();
    FDefaultPoolTextureLocker->InvalidateDeviceObjects();
    NotifyInvalidateDeviceObjects();

    const TGPresentParameters Parameters = PresentParameters();
    TGRenderResult Result = Backend.Reset(Parameters);
    // In a window, a failed reset gets a second try.
    if (Result != rrOK && Parameters.Windowed) Result = Backend.Reset(Parameters);
    // A device may stay lost for long (another program holds the screen): wait a little, then
    // leave it to a later BeginScene instead of stalling the main loop.
    for (int Retry = 0; Result == rrDeviceLost && Retry < CMaxResetRetries; ++Retry) {
        GetClock().Sleep(100);
        Result = Backend.Reset(Parameters);
    }
    if (Result == rrDeviceLost) {
        FDeviceLost = true;
        return;
    }
    // Failures other than device loss raise here.
    RenderAssert(Result);
    FDeviceLost = false;
    NotifyRestoreDeviceObjects();
    // The fresh backend gets every state, because the cached values no longer match it.
    RenewState();
}

void TGGraphicsDevice::RenewState() {
    // The forcing flag and the full mask make AssignTo(this) send every state, even values the
    // cache sees as unchanged. The catch turns forcing off again when a send fails.
    FForce = true;
    FMask = CAllDeviceStates;
    try {
        AssignTo(this);
    } catch (...) {
        FForce = false;
        throw;
    }
    FForce = false;
}

void TGGraphicsDevice::NotifyInvalidateDeviceObjects() {
    Notify(&TGGraphicsDevice::NotifyInvalidateDeviceObjects);
}

void TGGraphicsDevice::NotifyRestoreDeviceObjects() {
    Notify(&TGGraphicsDevice::NotifyRestoreDeviceObjects);
}

void TGGraphicsDevice::SetFullScreen(bool Value) {
    if (Value != FFullScreen) SwitchDisplayModes();
}

void TGGraphicsDevice::SwitchDisplayModes() {
    if (!AllowSwitchDisplayModes) return;
    if (FFullScreen) {
        if (FHost) FHost->SetFullScreen(false);
        FFullScreen = false;
    } else {
        // Without a full-screen format, the device stays windowed without any notice.
        if (FFullScreenFormat == 0) return;
        if (FHost) FHost->SetFullScreen(true);
        FFullScreen = true;
    }
    Reset();
    // After a successful reset the screen is cleared to black.
    if (!FDeviceLost) Erase(TGColor(0));
}

// --- Frame ---------------------------------------------------------------------------------------

bool TGGraphicsDevice::BeginScene() {
    // A repeated call inside a frame succeeds without doing anything.
    if (FBeginSceneCalled) return true;
    FPolyCount = 0;
    FDIPCalls = 0;
    IGRenderBackend& Backend = GetBackend();
    TGRenderResult Level = Backend.TestCooperativeLevel();
    // Any level other than rrOK counts as lost, but only rrDeviceNotReset triggers a reset. A
    // false result tells the caller to skip drawing this frame.
    FDeviceLost = Level != rrOK;
    if (FDeviceLost) {
        if (Level == rrDeviceNotReset) Reset();
        return false;
    }
    RenderAssert(Backend.BeginScene());
    FBeginSceneCalled = true;
    return true;
}

void TGGraphicsDevice::EndScene() {
    if (!FBeginSceneCalled) return;
    FBeginSceneCalled = false;
    (void)GetBackend().EndScene();
    const std::int64_t Time = GetClock().GetMilliseconds();
    // The rate is recomputed at most every 333 ms: 20 frames over 340 ms give 20 / 340 * 1000,
    // about 58.8 frames per second. The frame ending now is counted towards the next window.
    if (Time - FLastTime > 333) {
        FFPS = float(double(FFrameCount) / double(Time - FLastTime) * 1000);
        FLastTime = Time;
        FFrameCount = 0;
    }
    ++FFrameCount;
}

void TGGraphicsDevice::Present() {
    IGRenderBackend& Backend = GetBackend();
    // A device that needs a reset is only flagged; nothing is presented.
    if (Backend.TestCooperativeLevel() == rrDeviceNotReset) {
        FDeviceLost = true;
        return;
    }
    TGRenderResult Result = Backend.Present();
    // Loss is not raised as an error; it is left to the next BeginScene.
    if (Result == rrDeviceLost)
        FDeviceLost = true;
    else
        RenderAssert(Result);
}

void TGGraphicsDevice::Erase(TGColor Color) {
    RenderAssert(GetBackend().Clear(Color, 1.0f));
}

void TGGraphicsDevice::SaveLastFrame(const std::string& FileName) {
    TGBitmap Bitmap;
    Bitmap.SetSize(FWidth, FHeight);
    // Rows are four bytes per pixel, so an 800-pixel-wide frame has rows of 3200 bytes.
    const TGRenderResult Result = GetBackend().ReadBackBuffer(Bitmap.GetRawBits(), FWidth * 4);
    if (Result != rrOK) throw Error(Format("Cannot save %s: %s", FileName.c_str(), RenderResultName(Result)));
    Bitmap.SaveToFile(FileName, 100);
}

std::string TGGraphicsDevice::MakeScreenshot(const std::string& Folder) {
    const std::string FileName = ScreenshotFileName(Folder);
    SaveLastFrame(FileName);
    ODS("Saved screenshot " + FileName);
    return FileName;
}

// --- State stack ---------------------------------------------------------------------------------

void TGGraphicsDevice::PushState(TGDeviceStateMask Mask) {
    // At most CMaxStateStack states can be pushed at once.
    if (FStateStackSize >= CMaxStateStack) throw Error("Stack overflow");
    TGDeviceState* State = FStateStack[FStateStackSize];
    State->SetMask(Mask);
    // The slot copies the parts of the current state that Mask selects.
    AssignTo(State);
    ++FStateStackSize;
}

void TGGraphicsDevice::PopState() {
    if (FStateStackSize == 0) throw Error("Stack empty");
    --FStateStackSize;
    TGDeviceState* State = FStateStack[FStateStackSize];
    // The device takes the slot's mask, so the restore covers the parts that the push saved.
    FMask = State->GetMask();
    State->AssignTo(this);
}

TGStateGuard::TGStateGuard(TGGraphicsDevice* Device, TGDeviceStateMask Mask) : FDevice(Device) {
    // A null device makes the guard do nothing.
    if (FDevice) FDevice->PushState(Mask);
}

TGStateGuard::~TGStateGuard() {
    if (!FDevice) return;
    // The catch keeps an exception from leaving a destructor, where it would end the program.
    try {
        FDevice->PopState();
    } catch (const std::exception& E) {
        // The pop has already taken the state off the stack; only its restoring failed.
        ODS(std::string("Restoring the device state failed: ") + E.what());
    }
}

template <typename F> void TGGraphicsDevice::ForEveryState(F Forget) {
    // Unused slots are cleared as well, so a slot reused later never holds a destroyed object.
    Forget(static_cast<TGDeviceState*>(this));
    for (TGDeviceState* State : FStateStack)
        Forget(State);
}

void TGGraphicsDevice::VertexBufferDestroyed(const TGVertexBuffer* Buffer) {
    ForEveryState([Buffer](TGDeviceState* State) { State->ForgetVertexBuffer(Buffer); });
    // This is why freeing a common buffer takes it out of FCommonBuffers.
    std::erase(FCommonBuffers, Buffer);
}

void TGGraphicsDevice::IndexBufferDestroyed(const TGIndexBuffer* Buffer) {
    ForEveryState([Buffer](TGDeviceState* State) { State->ForgetIndexBuffer(Buffer); });
    if (FCommonIndexBuffer == Buffer) FCommonIndexBuffer = nullptr;
}

void TGGraphicsDevice::TextureDestroyed(const TGTexture* Texture) {
    ForEveryState([Texture](TGDeviceState* State) { State->ForgetTexture(Texture); });
    if (FCommonRT == Texture) FCommonRT = nullptr;
}

void TGGraphicsDevice::RenderTargetSurfaceDestroyed(const TGRenderTargetSurface* Surface) {
    ForEveryState([Surface](TGDeviceState* State) { State->ForgetRenderTargetSurface(Surface); });
}

void TGGraphicsDevice::PageDestroyed(const TGTexture* Page) {
    ForEveryState([Page](TGDeviceState* State) { State->ForgetTexturesUsingPage(Page); });
}

// --- Buffers and drawing -------------------------------------------------------------------------

TGVertexBuffer* TGGraphicsDevice::CommonVertexBuffer(std::uint32_t Format, int Count, int Stride) {
    // There is one common buffer per vertex format.
    auto It = std::find_if(FCommonBuffers.begin(), FCommonBuffers.end(),
                           [Format](TGVertexBuffer* B) { return B->GetFormat() == Format; });
    if (It != FCommonBuffers.end()) {
        TGVertexBuffer* Buffer = *It;
        // A format already in use with another stride raises instead of handing out a buffer laid
        // out differently.
        if (Buffer->GetStride() != Stride)
            throw Error(::Format("Common vertex buffer of format %u has stride %d, not %d", Format,
                                 Buffer->GetStride(), Stride));
        if (Buffer->GetLength() >= Count) return Buffer;
        // A buffer that is too short is replaced by one of exactly Count vertices.
        TGObject::Free(Buffer); // leaves FCommonBuffers by itself
    }
    auto* Buffer = new TGVertexBuffer(this, Format, Count, Stride);
    FCommonBuffers.push_back(Buffer);
    return Buffer;
}

TGIndexBuffer* TGGraphicsDevice::CommonIndexBuffer(int Count) {
    // The length is rounded up to a multiple of 256 and is at least 256: a Count of 300 gives 512,
    // and a Count of 0 gives 256. The buffer only grows.
    const int Length = (std::max(Count, 1) + 255) / 256 * 256;
    if (!FCommonIndexBuffer || FCommonIndexBuffer->GetLength() < Length) {
        TGObject::Free(FCommonIndexBuffer);
        FCommonIndexBuffer = TGIndexBuffer::CreateEx(this, Length);
    }
    return FCommonIndexBuffer;
}

TGSimpleTexture* TGGraphicsDevice::GetCommonRenderTarget() {
    // The 256 by 256 render target is created on first request. TextureDestroyed clears the
    // pointer when the texture goes.
    if (!FCommonRT) {
        auto* Texture = new TGSimpleTexture(this);
        Texture->SetWidth(256);
        Texture->SetHeight(256);
        Texture->SetRenderTarget(true);
        FCommonRT = Texture;
    }
    return FCommonRT;
}

void TGGraphicsDevice::CountDraw(TGRenderResult Result, int PrimitiveCount) {
    // A failed draw raises before the counters change.
    RenderAssert(Result);
    FPolyCount += PrimitiveCount;
    ++FDIPCalls;
}

void TGGraphicsDevice::DrawTriangleList(int Count) {
    CountDraw(GetBackend().DrawPrimitive(ptTriangleList, 0, Count), Count);
}

void TGGraphicsDevice::DrawTriangleStrip(int Count) {
    CountDraw(GetBackend().DrawPrimitive(ptTriangleStrip, 0, Count), Count);
}

void TGGraphicsDevice::DrawLineList(int Count) {
    CountDraw(GetBackend().DrawPrimitive(ptLineList, 0, Count), Count);
}

void TGGraphicsDevice::DrawIndexedTriangleList(int FaceStart, int FaceCount, int VertStart, int VertCount) {
    // A VertCount of zero means every vertex of the bound buffer.
    if (VertCount == 0 && FVertexBuffer) VertCount = FVertexBuffer->GetLength();
    // Each face takes three indices, so FaceStart is turned into a starting index.
    CountDraw(
        GetBackend().DrawIndexedPrimitive(ptTriangleList, VertStart, VertCount, FaceStart * 3, FaceCount),
        FaceCount);
}

void TGGraphicsDevice::DrawFlat(std::initializer_list<TGXYZVertex> Vertices, TGPrimitiveType Type, TGColor Color) {
    // The guard restores the texture and the vertex buffer when the draw ends.
    TGStateGuard Guard(this, StateBit(bTexture0) | StateBit(bVertexBuffer));
    // The colour is tinted by the current material diffuse.
    SetConstantColor(FMaterial.Diffuse * Color);
    // The stage draws the constant colour instead of a texture.
    SetTextureState(0, tsConstant);
    const int Count = int(Vertices.size());
    TGVertexBuffer* Buffer = CommonVertexBuffer(CFVFXYZ, Count, sizeof(TGXYZVertex));
    std::copy(Vertices.begin(), Vertices.end(), static_cast<TGXYZVertex*>(Buffer->Lock(Count, lmWriteOnly)));
    Buffer->Unlock();
    SetVertexBuffer(Buffer);
    // Two vertices make one line; a strip of n vertices makes n - 2 triangles, so the four corners
    // of DrawRect give two.
    if (Type == ptLineList)
        DrawLineList(Count / 2);
    else
        DrawTriangleStrip(Count - 2);
}

void TGGraphicsDevice::DrawLine(float X0, float Y0, float X1, float Y1, TGColor Color) {
    DrawFlat({{X0, Y0, 0}, {X1, Y1, 0}}, ptLineList, Color);
}

void TGGraphicsDevice::DrawFrame(float X0, float Y0, float X1, float Y1, TGColor Color) {
    // Each edge is a separate draw call.
    DrawLine(X0, Y0, X1, Y0, Color);
    DrawLine(X0, Y1, X1, Y1, Color);
    DrawLine(X0, Y0, X0, Y1, Color);
    DrawLine(X1, Y0, X1, Y1, Color);
}

void TGGraphicsDevice::DrawRect(float X0, float Y0, float X1, float Y1, TGColor Color) {
    // The strip order is bottom-left, bottom-right, top-left, top-right, which gives two triangles
    // covering the rectangle.
    DrawFlat({{X0, Y1, 0}, {X1, Y1, 0}, {X0, Y0, 0}, {X1, Y0, 0}}, ptTriangleStrip, Color);
}
