#pragma once
// A render backend that draws nothing and writes down every call, for tests of the layers
// above it. Each call becomes one line of a text log ("SetRenderState(rsAlphaBlendEnable,1)",
// "SetTexture(0,T3)", "DrawPrimitive(2,0,1)"); textures and buffers keep their bytes in memory,
// so uploads can be read back; the back buffer holds the colour of the last Clear. Tests can
// make calls fail with a chosen result, and the device lost or waiting for a reset.
//
// Device objects are named by creation order: textures "T1", "T2", ..., buffers "B1", ...

#include "UGRenderBackend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TGRecordingRenderBackend : public IGRenderBackend {
public:
    TGRecordingRenderBackend();
    ~TGRecordingRenderBackend() override;

    // Every call so far, oldest first.
    const std::vector<std::string>& GetLog() const { return FLog; }
    void ClearLog() { FLog.clear(); }
    // The log as one text, lines separated by '\n'.
    std::string GetLogText() const;
    // How many logged calls start with Prefix ("SetRenderState(rsAlphaRef" counts those
    // calls for that state only).
    int CountCalls(std::string_view Prefix) const;

    // The next Count calls of the operation named Operation ("CreateTexture", "Reset",
    // "DrawPrimitive", ... any operation that answers a result) answer Result instead of
    // doing their work. Count -1 fails every call until FailNext is called again with 0.
    void FailNext(const std::string& Operation, int Count, TGRenderResult Result);
    // What TestCooperativeLevel answers (rrOK at start).
    void SetCooperativeLevel(TGRenderResult Value) { FCooperativeLevel = Value; }
    // Makes a successful Reset also set the cooperative level back to rrOK, as a real device
    // does once it is usable again (on by default).
    void SetResetRestoresDevice(bool Value) { FResetRestoresDevice = Value; }
    void SetMaxTextureSize(TGPoint Value) { FMaxTextureSize = Value; }
    void SetCanFullScreen(bool Value) { FCanFullScreen = Value; }

    // What the device holds now.
    const TGPresentParameters& GetParameters() const { return FParameters; }
    int GetResetCount() const { return FResetCount; }
    int GetLiveTextures() const { return *FLiveTextures; }
    int GetLiveBuffers() const { return *FLiveBuffers; }
    std::uint32_t GetRenderState(TGRenderStateType State) const { return FRenderStates[State]; }
    std::uint32_t GetTextureStageState(int Stage, TGTextureStageStateType State) const {
        return FStageStates[Stage][State];
    }
    const TGMatrix& GetTransform(TGTransformType Type) const { return FTransforms[Type]; }
    IGBackendTexture* GetTexture(int Stage) const { return FTextures[Stage]; }
    // The log name of a device object ("T2", "B1"), "nil" for none.
    static std::string NameOf(const IGBackendTexture* Texture);
    static std::string NameOf(const IGBackendBuffer* Buffer);

    TGRenderResult Reset(const TGPresentParameters& Parameters) override;
    TGRenderResult TestCooperativeLevel() override;
    TGPoint GetMaxTextureSize() const override { return FMaxTextureSize; }
    bool CanFullScreen() const override { return FCanFullScreen; }

    TGRenderResult BeginScene() override;
    TGRenderResult EndScene() override;
    TGRenderResult Present() override;
    TGRenderResult Clear(TGColor Color, float Z) override;
    TGRenderResult ReadBackBuffer(void* Bits, int Pitch) override;

    void SetRenderState(TGRenderStateType State, std::uint32_t Value) override;
    void SetTextureStageState(int Stage, TGTextureStageStateType State, std::uint32_t Value) override;
    void SetTexture(int Stage, IGBackendTexture* Texture) override;
    void SetTransform(TGTransformType Type, const TGMatrix& Matrix) override;
    void SetViewport(const TGBackendViewport& Viewport) override;
    void SetMaterial(const TGBackendMaterial& Material) override;
    void SetLight(int Index, const TGBackendLight& Light) override;
    void LightEnable(int Index, bool Enable) override;
    void SetStreamSource(IGBackendBuffer* VertexBuffer, int Stride) override;
    void SetVertexShader(std::uint32_t FVF) override;
    void SetIndices(IGBackendBuffer* IndexBuffer) override;
    TGRenderResult SetRenderTarget(IGBackendTexture* Target) override;

    TGRenderResult DrawPrimitive(TGPrimitiveType Type, int StartVertex, int PrimitiveCount) override;
    TGRenderResult DrawIndexedPrimitive(TGPrimitiveType Type, int MinIndex, int NumVertices, int StartIndex,
                                        int PrimitiveCount) override;

    TGRenderResult CreateVertexBuffer(std::size_t Size, std::uint32_t FVF,
                                      std::unique_ptr<IGBackendBuffer>& Buffer) override;
    TGRenderResult CreateIndexBuffer(std::size_t Size, std::unique_ptr<IGBackendBuffer>& Buffer) override;
    TGRenderResult CreateTexture(int Width, int Height, TGPixelFormat Format, bool RenderTarget,
                                 std::unique_ptr<IGBackendTexture>& Texture) override;

private:
    void Log(std::string Line);
    // Consumes one injected failure of Operation; rrOK when none is pending.
    TGRenderResult Injected(const std::string& Operation);

    struct TGFailure {
        int Count = 0;
        TGRenderResult Result = rrOK;
    };

    std::vector<std::string> FLog;
    std::map<std::string, TGFailure, std::less<>> FFailures;
    TGRenderResult FCooperativeLevel = rrOK;
    bool FResetRestoresDevice = true;
    TGPoint FMaxTextureSize{4096, 4096};
    bool FCanFullScreen = true;
    TGPresentParameters FParameters;
    int FResetCount = 0;
    // Shared with the objects, which may outlive the backend in a faulty test without harm.
    std::shared_ptr<int> FLiveTextures;
    std::shared_ptr<int> FLiveBuffers;
    int FNextTexture = 1;
    int FNextBuffer = 1;
    TGColor FBackBufferColor;
    IGBackendTexture* FRenderTarget = nullptr;
    std::uint32_t FRenderStates[rsCount] = {};
    std::uint32_t FStageStates[6][tssCount] = {};
    TGMatrix FTransforms[ttCount];
    IGBackendTexture* FTextures[6] = {};
};
