#pragma once
// The graphics device: the engine's one door to the render backend. It brackets frames, keeps a
// shadow copy of every state it sets so that redundant backend calls are skipped, saves and
// restores groups of states on a stack around drawing code, survives lost devices, hands out
// shared vertex and index buffers, draws lines and rectangles and writes screenshots. One
// instance, GD, serves everything that draws; it is used from the main thread only.

#include "UGAppDevices.h"
#include "UGDeviceState.h"
#include "UGError.h"
#include "UGVertexBuffer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class IGWindowHost;
class TGManagedTexturesStorage;
class TGDefaultPoolTextureLocker;
class TGSimpleTexture;

// The device cannot be made at all; Tag tells why (1: no usable display device).
class EGraphicsDevice : public Exception {
public:
    EGraphicsDevice(const std::string& Message, std::int32_t ATag) : Exception(Message), FTag(ATag) {}
    std::int32_t GetTag() const { return FTag; }

private:
    std::int32_t FTag;
};

class TGGraphicsDevice;

// The one graphics device: set by its constructor, cleared by its destructor.
extern TGGraphicsDevice* GD;
// Gates every switch between windowed and full screen.
extern bool AllowSwitchDisplayModes;

class TGGraphicsDevice : public TGDeviceState, public IGFrameSink {
    TG_CLASS(TGGraphicsDevice, TGDeviceState)
    // A second device is refused with the generic error.
    explicit TGGraphicsDevice(TGObject* AOwner = nullptr);
    // Frees the device's own objects and releases every backend object still alive, so that
    // none outlives the backend.
    ~TGGraphicsDevice() override;

    static constexpr int CMaxStateStack = 50;
    static constexpr std::int64_t CDefaultMemoryLimit = 32 * 1024 * 1024;
    // How often Reset retries a device that stays lost, 100 ms apart, before it gives up
    // for this frame.
    static constexpr int CMaxResetRetries = 10;

    // Takes the backend from Host. A host that cannot make one raises EGraphicsDevice
    // "No compatible display devices found." (tag 1); the reason goes to the debug log.
    void Initialize(int Width, int Height, IGWindowHost* Host, bool MultiSampling, bool VSync,
                    bool MultiThreaded) override;
    // The same over a given backend (tests, tools); Host may be null (no display switching).
    void InitializeWithBackend(int Width, int Height, std::unique_ptr<IGRenderBackend> Backend,
                               IGWindowHost* Host = nullptr, bool MultiSampling = false, bool VSync = false);
    // Raises when the device has no backend yet.
    IGRenderBackend& GetBackend() const;
    bool HasBackend() const { return FBackend != nullptr; }

    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }

    // Frame. BeginScene answers false when the frame must be skipped (the device is lost).
    bool BeginScene() override;
    void EndScene() override;
    void Present() override;
    void Erase() override { Erase(FDefaultClearColor); }
    // Clears the colour target to Color and the depth to 1.
    void Erase(TGColor Color);
    // Writes the frame just drawn as "screenshotNNNN.jpg" (quality 100) in Folder: the first
    // number from 0000 whose file does not exist, 9999 when all do. Answers the file's name.
    std::string MakeScreenshot(const std::string& Folder) override;
    // The frame just drawn as PNG or JPEG (quality 100), by the extension.
    void SaveLastFrame(const std::string& FileName) override;

    // Viewports of the frame sink are the device viewport's rectangle.
    TGRect GetViewport() const override { return FViewport.Rect(); }
    void SetViewport(const TGRect& Value) override { SetViewport(TGViewport(Value)); }
    void SetViewport(const TGViewport& Value) override { TGDeviceState::SetViewport(Value); }

    // Display modes: nothing happens unless AllowSwitchDisplayModes, nor towards full screen
    // when the backend cannot show it.
    bool IsFullScreen() const override { return FFullScreen; }
    bool GetFullScreen() const { return FFullScreen; }
    void SetFullScreen(bool Value);
    void SwitchDisplayModes() override;

    // Drops and restores device objects and re-sends every state. A device that stays lost is
    // left marked lost after a bounded wait; a later BeginScene tries again.
    void Reset();
    // Sends every state to the backend, changed or not.
    void RenewState();
    // Notifications to which default-pool objects subscribe (the device is the sender).
    void NotifyInvalidateDeviceObjects();
    void NotifyRestoreDeviceObjects();
    TGPoint GetMaxTextureSize() const { return GetBackend().GetMaxTextureSize(); }
    bool GetDeviceLost() const { return FDeviceLost; }
    bool GetSceneOpen() const { return FBeginSceneCalled; }

    // The state stack. PushState saves the groups of Mask ("Stack overflow" beyond
    // CMaxStateStack); PopState restores the last saved groups ("Stack empty").
    void PushState(TGDeviceStateMask Mask);
    void PushState(TGDeviceStateBit Bit) { PushState(StateBit(Bit)); }
    void PopState();
    int GetStateStackSize() const { return FStateStackSize; }
    const TGDeviceState* GetStackState(int Index) const { return FStateStack.at(Index); }

    // Shared buffers, owned by the device. One vertex buffer per format, grown to Count when
    // shorter; a known format with another stride is refused. The index buffer grows in steps
    // of 256 indices.
    TGVertexBuffer* CommonVertexBuffer(std::uint32_t Format, int Count, int Stride);
    TGIndexBuffer* CommonIndexBuffer(int Count);
    // A 256 x 256 render target made on first use, kept until the device goes.
    TGSimpleTexture* GetCommonRenderTarget();

    // Drawing from the current vertex (and index) buffer.
    void DrawTriangleList(int Count);
    void DrawTriangleStrip(int Count);
    void DrawLineList(int Count);
    // FaceCount triangles from index FaceStart * 3 over VertCount vertices from VertStart (0:
    // the vertex buffer's whole length).
    void DrawIndexedTriangleList(int FaceStart, int FaceCount, int VertStart, int VertCount);
    // In the current world matrix with the material's diffuse colour times Color. For the frame
    // and the rectangle (X0, Y0) is the top-left and (X1, Y1) the bottom-right corner.
    void DrawLine(float X0, float Y0, float X1, float Y1, TGColor Color);
    void DrawFrame(float X0, float Y0, float X1, float Y1, TGColor Color);
    void DrawRect(float X0, float Y0, float X1, float Y1, TGColor Color);

    // Statistics of the current frame and the frame rate.
    float GetFPS() const override { return FFPS; }
    int GetPolyCount() const override { return FPolyCount; }
    int GetDrawCalls() const override { return FDIPCalls; }
    int GetDIPCalls() const { return FDIPCalls; }

    // The video-memory budget that textures are counted against.
    std::int64_t GetVideoMemoryUsage() const override { return FMemoryUsage; }
    std::int64_t GetMemoryUsage() const { return FMemoryUsage; }
    void AddMemoryUsage(std::int64_t Bytes) { FMemoryUsage += Bytes; }
    std::int64_t GetMemoryLimit() const { return FMemoryLimit; }
    void SetMemoryLimit(std::int64_t Value) { FMemoryLimit = Value; }
    bool GetForce16Bit() const { return FForce16Bit; }
    void SetForce16Bit(bool Value) { FForce16Bit = Value; }
    TGColor GetDefaultClearColor() const { return FDefaultClearColor; }
    void SetDefaultClearColor(TGColor Value) { FDefaultClearColor = Value; }
    TGManagedTexturesStorage* GetManagedTexturesStorage() const { return FManagedTexturesStorage.get(); }
    TGDefaultPoolTextureLocker* GetDefaultPoolTextureLocker() const { return FDefaultPoolTextureLocker; }
    IGWindowHost* GetWindow() const { return FHost; }

    // Objects holding backend objects register while they do, so that the device can release
    // them before its backend goes.
    void RegisterDeviceObject(IGDeviceObject* Object) { FDeviceObjects.insert(Object); }
    void UnregisterDeviceObject(IGDeviceObject* Object) { FDeviceObjects.erase(Object); }
    // A device object is going away: it leaves the device's state and every saved state.
    void VertexBufferDestroyed(const TGVertexBuffer* Buffer);
    void IndexBufferDestroyed(const TGIndexBuffer* Buffer);
    void TextureDestroyed(const TGTexture* Texture);
    void RenderTargetSurfaceDestroyed(const TGRenderTargetSurface* Surface);
    // An atlas page is going away: every texture drawn from it leaves the states.
    void PageDestroyed(const TGTexture* Page);

private:
    void CountDraw(TGRenderResult Result, int PrimitiveCount);
    // Lines or a strip of Vertices in one colour (the tint times Color), without texture.
    void DrawFlat(std::initializer_list<TGXYZVertex> Vertices, TGPrimitiveType Type, TGColor Color);
    TGPresentParameters PresentParameters() const;
    template <typename F> void ForEveryState(F Forget);

    bool FVSync = false;
    std::unique_ptr<IGRenderBackend> FOwnedBackend;
    std::int64_t FMemoryLimit = CDefaultMemoryLimit;
    bool FMultiSampling = false;
    int FWidth = 800;
    int FHeight = 600;
    // Non-zero when the backend can show full screen.
    std::uint32_t FFullScreenFormat = 0;
    bool FFullScreen = false;
    std::int64_t FLastTime = 0;
    std::uint32_t FFrameCount = 0;
    float FFPS = 0;
    IGWindowHost* FHost = nullptr;
    bool FBeginSceneCalled = false;
    bool FDeviceLost = false;
    std::vector<TGDeviceState*> FStateStack;
    int FStateStackSize = 0;
    std::vector<TGVertexBuffer*> FCommonBuffers;
    TGIndexBuffer* FCommonIndexBuffer = nullptr;
    bool FForce16Bit = false;
    std::unique_ptr<TGManagedTexturesStorage> FManagedTexturesStorage;
    TGDefaultPoolTextureLocker* FDefaultPoolTextureLocker = nullptr;
    TGSimpleTexture* FCommonRT = nullptr;
    int FPolyCount = 0;
    int FDIPCalls = 0;
    TGColor FDefaultClearColor = TGColor(0xFF808080);
    std::int64_t FMemoryUsage = 0;
    std::unordered_set<IGDeviceObject*> FDeviceObjects;
};

// Saves the groups of Mask on the device's stack for the lifetime of the guard and restores
// them however the scope is left, exceptions included. A null device does nothing.
class TGStateGuard {
public:
    TGStateGuard(TGGraphicsDevice* Device, TGDeviceStateMask Mask);
    ~TGStateGuard();
    TGStateGuard(const TGStateGuard&) = delete;
    TGStateGuard& operator=(const TGStateGuard&) = delete;

private:
    TGGraphicsDevice* FDevice;
};
