#pragma once
// The render backend over OpenGL 3.3 core. The back buffer is an offscreen framebuffer (RGB
// colour, so destination alpha reads 1, and depth) of the size given to Reset; presenting
// scales it letterboxed into the context's window, when it has one. The classic conventions of
// the interface are converted here and in the generated shaders: clip depth, half-pixel centres,
// row 0 at the top of every target (clip-space y turns over), row-vector matrices.
//
// Buffers and textures made by the backend should be freed before it; any still alive when it
// goes lose their OpenGL objects and keep only their memory copy, so freeing them later is safe.

#include "UGGLContext.h"
#include "UGGLShader.h"
#include "UGRenderBackend.h"

#include <epoxy/gl.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

class TGGLBuffer;
class TGGLTexture;

class TGGLRenderBackend : public IGRenderBackend {
public:
    // Makes Context current and checks its version: raises the engine error "OpenGL 3.3 is not
    // available: ..." when it is older. The back buffer exists after the first Reset.
    explicit TGGLRenderBackend(std::shared_ptr<IGGLContext> Context);
    ~TGGLRenderBackend() override;
    TGGLRenderBackend(const TGGLRenderBackend&) = delete;
    TGGLRenderBackend& operator=(const TGGLRenderBackend&) = delete;

    TGRenderResult Reset(const TGPresentParameters& Parameters) override;
    TGRenderResult TestCooperativeLevel() override { return rrOK; }
    TGPoint GetMaxTextureSize() const override;
    bool CanFullScreen() const override { return FContext->IsOnScreen(); }

    TGRenderResult BeginScene() override { return rrOK; }
    TGRenderResult EndScene() override { return rrOK; }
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

    // How many frames were presented (shown in a window, or only counted offscreen).
    int GetPresentCount() const { return FPresentCount; }
    // How many different shader programs were generated so far.
    std::size_t GetProgramCount() const { return FPrograms.size(); }

private:
    friend class TGGLBuffer;
    friend class TGGLTexture;

    // Called by a dying buffer or texture: nothing may point at it afterwards.
    void Forget(TGGLBuffer* Buffer);
    void Forget(TGGLTexture* Texture);

    void RestoreDefaults();
    void CreateBackBuffer(int Width, int Height);
    void DeleteBackBuffer();
    void BindTarget();
    void ApplyViewport();
    void ApplySampler(int Stage);
    void ApplyCullMode();
    void ApplyBlendFunc();
    bool PrepareDraw(int VertexCount, int FirstVertex);
    TGGLShaderKey MakeKey() const;
    void UploadUniforms(TGGLShaderProgram& Program);
    void Changed() { ++FGeneration; }

    std::shared_ptr<IGGLContext> FContext;
    std::unordered_set<TGGLBuffer*> FBuffers;
    std::unordered_set<TGGLTexture*> FTextureObjects;
    std::unordered_map<TGGLShaderKey, std::unique_ptr<TGGLShaderProgram>, TGGLShaderKeyHash> FPrograms;

    // OpenGL objects of the backend itself.
    GLuint FVertexArray = 0;
    GLuint FSamplers[GLMaxStages] = {};
    GLuint FBackFramebuffer = 0, FBackColor = 0, FBackDepth = 0;
    GLuint FTargetFramebuffer = 0, FTargetDepth = 0; // render-target textures share one depth buffer
    GLuint FReadFramebuffer = 0;
    TGPoint FTargetDepthSize;
    TGPoint FBackSize;

    // The state as set.
    std::uint32_t FRenderStates[rsCount] = {};
    std::uint32_t FStageStates[GLMaxStages][tssCount] = {};
    TGGLTexture* FTextures[GLMaxStages] = {};
    TGMatrix FTransforms[ttCount];
    TGBackendViewport FViewport;
    TGBackendMaterial FMaterial;
    TGBackendLight FLights[GLMaxLights];
    bool FLightEnabled[GLMaxLights] = {};
    TGGLBuffer* FStream = nullptr;
    int FStride = 0;
    std::uint32_t FFVF = 0;
    TGGLBuffer* FIndices = nullptr;
    TGGLTexture* FRenderTarget = nullptr;

    std::uint64_t FGeneration = 1; // grows with every change of a uniform's value
    bool FLayoutDirty = true;      // the stream or vertex format changed since the last draw
    bool FProgramDirty = true;     // a state of the shader key changed since the last draw
    TGGLShaderProgram* FProgram = nullptr;
    int FPresentCount = 0;
};
