#pragma once
// The render backend: the one door from the graphics device to the graphics hardware. Its
// operations are the fixed-function device operations the engine was designed around, one call
// each, with the same values (blend factors, texture-stage operations and arguments, comparison
// functions, cull modes and vertex formats keep their classic numbers), so the device's shadow
// state decides which calls are made and tests can count them.
//
// Conventions kept above this interface, converted once inside each implementation:
// - matrices are row-vector (V * M), clip depth runs 0..1;
// - pixel centres sit at integer coordinates (a pixel's area is [x - 0.5, x + 0.5]);
// - row 0 of the back buffer and of every render-target texture is the top row;
// - texture coordinates transformed by a texture matrix are (u, v, 1) * M (two-component
//   transform), the third row being the translation;
// - colours are 0xAARRGGBB (TGColor), pixels in memory B, G, R, A.
//
// The back buffer is a virtual one of the size given to Reset; presenting shows it scaled to the
// window, letterboxed. It has no alpha channel: destination alpha reads as 1.
//
// Only the thread that created the backend may call it.

#include "UGMath.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum TGRenderResult : std::uint8_t {
    rrOK,
    rrDeviceLost,       // the device cannot draw now; ask TestCooperativeLevel later
    rrDeviceNotReset,   // the device can be reset now
    rrOutOfVideoMemory, // texture or buffer memory ran out
    rrOutOfMemory,
    rrInvalidCall,     // a call with values the device refuses
    rrNotAvailable,    // a format or feature the device does not have
    rrWrongTextureFormat,
};

// The classic name of a result ("D3D_OK", "D3DERR_DEVICELOST", ...), used as the text of errors.
const char* RenderResultName(TGRenderResult Result);

// Render states with their value sets (value numbers as the classic device numbered them).
enum TGRenderStateType : std::uint8_t {
    rsAlphaBlendEnable,     // 0/1
    rsSrcBlend,             // TGBlendFactor
    rsDestBlend,            // TGBlendFactor
    rsAlphaTestEnable,      // 0/1
    rsAlphaRef,             // 0..255
    rsAlphaFunc,            // TGCmpFunc value: 1 never .. 8 always
    rsZEnable,              // 0/1
    rsZWriteEnable,         // 0/1
    rsCullMode,             // 1 none, 2 clockwise, 3 counter-clockwise (faces culled)
    rsShadeMode,            // 1 flat, 2 Gouraud, 3 Phong (drawn as Gouraud)
    rsFillMode,             // 1 point, 2 wire frame, 3 solid
    rsLighting,             // 0/1
    rsSpecularEnable,       // 0/1
    rsNormalizeNormals,     // 0/1
    rsMultiSampleAntialias, // 0/1
    rsPointSize,            // the bits of a float
    rsTextureFactor,        // TGColor: the constant colour of the texture stages
    rsDiffuseMaterialSource,  // TGMaterialSource
    rsAmbientMaterialSource,  // TGMaterialSource
    rsSpecularMaterialSource, // TGMaterialSource
    rsCount
};

enum TGBlendFactor : std::uint32_t {
    bfZero = 1,
    bfOne = 2,
    bfSrcColor = 3,
    bfInvSrcColor = 4,
    bfSrcAlpha = 5,
    bfInvSrcAlpha = 6,
    bfDestAlpha = 7,
    bfInvDestAlpha = 8,
    bfDestColor = 9,
    bfInvDestColor = 10,
};

// Where lighting takes a material colour from: the material, or vertex colour 1 (the diffuse
// colour of the vertex) or 2 (its specular colour; vertices here have none, so it reads as 0).
enum TGMaterialSource : std::uint32_t { msMaterial = 0, msColor1 = 1, msColor2 = 2 };

enum TGTextureStageStateType : std::uint8_t {
    tssColorOp,   // TGTextureOp
    tssColorArg1, // TGTextureArg
    tssColorArg2,
    tssAlphaOp,
    tssAlphaArg1,
    tssAlphaArg2,
    tssMinFilter, // TGTextureFilterType
    tssMagFilter,
    tssAddressU, // TGTextureAddress
    tssAddressV,
    tssTextureTransformFlags, // 0 off, 2 two-component transform of (u, v, 1)
    tssCount
};

enum TGTextureOp : std::uint32_t {
    topDisable = 1,          // this stage and all later ones are off
    topSelectArg1 = 2,
    topSelectArg2 = 3,
    topModulate = 4,
    topAdd = 7,
    topBlendFactorAlpha = 14, // Arg1 * a + Arg2 * (1 - a), a = alpha of the texture factor
};

enum TGTextureArg : std::uint32_t { tarDiffuse = 0, tarCurrent = 1, tarTexture = 2, tarTFactor = 3 };

enum TGTextureFilterType : std::uint32_t { tftNone = 0, tftPoint = 1, tftLinear = 2 };

enum TGTextureAddress : std::uint32_t { tadWrap = 1, tadMirror = 2, tadClamp = 3 };

enum TGTransformType : std::uint8_t {
    ttView,
    ttProjection,
    ttWorld,
    ttTexture0, // ttTexture0 + Stage for stages 0..5
    ttCount = ttTexture0 + 6
};

enum TGPrimitiveType : std::uint8_t {
    ptPointList = 1,
    ptLineList = 2,
    ptLineStrip = 3,
    ptTriangleList = 4,
    ptTriangleStrip = 5,
    ptTriangleFan = 6,
};

// Pixel formats of textures (classic numbers). Every backend stores A8R8G8B8 and X8R8G8B8
// exactly; the others may be kept at higher precision.
enum TGPixelFormat : std::uint32_t {
    pfUnknown = 0,
    pfR8G8B8 = 20,
    pfA8R8G8B8 = 21,
    pfX8R8G8B8 = 22,
    pfR5G6B5 = 23,
    pfX1R5G5B5 = 24,
    pfA1R5G5B5 = 25,
    pfA4R4G4B4 = 26,
    pfR3G3B2 = 27,
    pfA8R3G3B2 = 29,
    pfX4R4G4B4 = 30,
};

// Vertex formats are the flexible-vertex-format codes: a position (3 floats) first, then, as the
// bits say, a normal (0x10: 3 floats), a diffuse colour (0x40: TGColor) and 0..6 pairs of texture
// coordinates (count << 8). Positions are untransformed.
constexpr std::uint32_t fvfXYZ = 0x002;
constexpr std::uint32_t fvfNormal = 0x010;
constexpr std::uint32_t fvfDiffuse = 0x040;
constexpr std::uint32_t fvfTexCountShift = 8;
constexpr std::uint32_t fvfTexCountMask = 0xF00;

struct TGColorValue {
    float R = 0, G = 0, B = 0, A = 0;
};

struct TGBackendViewport {
    int X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0, MaxZ = 1;
};

struct TGBackendMaterial {
    TGColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

enum TGBackendLightType : std::uint8_t { bltPoint = 1, bltSpot = 2, bltDirectional = 3 };

struct TGBackendLight {
    TGBackendLightType Type = bltDirectional;
    TGColorValue Diffuse, Specular, Ambient;
    TGVector Position, Direction;
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};

// A vertex or index buffer. Lock hands out the whole buffer's bytes; what was written reaches
// the device at Unlock. Locks do not nest.
class IGBackendBuffer {
public:
    virtual ~IGBackendBuffer() = default;
    virtual std::size_t GetSize() const = 0;
    virtual void* Lock() = 0;
    virtual void Unlock() = 0;
};

// A texture of one level. Its size is the size asked for (a power of two where the engine
// wants one); pixels are 32-bit B, G, R, A, Pitch bytes from row to row.
class IGBackendTexture {
public:
    virtual ~IGBackendTexture() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual TGPixelFormat GetFormat() const = 0;
    virtual bool IsRenderTarget() const = 0;
    // Writes Rect (inside the texture) from Bits.
    virtual void Update(const TGRect& Rect, const void* Bits, int Pitch) = 0;
    // Reads Rect into Bits; formats without alpha read alpha 255.
    virtual void Read(const TGRect& Rect, void* Bits, int Pitch) = 0;
};

struct TGPresentParameters {
    int Width = 800, Height = 600; // the back buffer
    bool Windowed = true;
    bool VSync = false;
    bool MultiSampling = false;
};

class IGRenderBackend {
public:
    virtual ~IGRenderBackend() = default;

    // Device life. Reset (re)creates the back buffer with these parameters; every render,
    // texture-stage, transform, light and material state returns to its default afterwards
    // (the engine sends them all again), device objects (buffers, textures) survive.
    virtual TGRenderResult Reset(const TGPresentParameters& Parameters) = 0;
    virtual TGRenderResult TestCooperativeLevel() = 0;
    virtual TGPoint GetMaxTextureSize() const = 0;
    // Whether the device can show full screen at all.
    virtual bool CanFullScreen() const = 0;

    // The frame.
    virtual TGRenderResult BeginScene() = 0;
    virtual TGRenderResult EndScene() = 0;
    virtual TGRenderResult Present() = 0;
    // Clears the current render target's viewport to Color and its depth to Z.
    virtual TGRenderResult Clear(TGColor Color, float Z) = 0;
    // Reads the back buffer (Width x Height of the last Reset), alpha 255.
    virtual TGRenderResult ReadBackBuffer(void* Bits, int Pitch) = 0;

    // State.
    virtual void SetRenderState(TGRenderStateType State, std::uint32_t Value) = 0;
    virtual void SetTextureStageState(int Stage, TGTextureStageStateType State, std::uint32_t Value) = 0;
    virtual void SetTexture(int Stage, IGBackendTexture* Texture) = 0;
    virtual void SetTransform(TGTransformType Type, const TGMatrix& Matrix) = 0;
    virtual void SetViewport(const TGBackendViewport& Viewport) = 0;
    virtual void SetMaterial(const TGBackendMaterial& Material) = 0;
    virtual void SetLight(int Index, const TGBackendLight& Light) = 0;
    virtual void LightEnable(int Index, bool Enable) = 0;
    // Nil unsets.
    virtual void SetStreamSource(IGBackendBuffer* VertexBuffer, int Stride) = 0;
    virtual void SetVertexShader(std::uint32_t FVF) = 0;
    virtual void SetIndices(IGBackendBuffer* IndexBuffer) = 0;
    // A render-target texture, or nil for the back buffer.
    virtual TGRenderResult SetRenderTarget(IGBackendTexture* Target) = 0;

    // Drawing from the current stream (and indices: 16-bit, relative to vertex 0).
    virtual TGRenderResult DrawPrimitive(TGPrimitiveType Type, int StartVertex, int PrimitiveCount) = 0;
    virtual TGRenderResult DrawIndexedPrimitive(TGPrimitiveType Type, int MinIndex, int NumVertices,
                                                int StartIndex, int PrimitiveCount) = 0;

    // Device objects. On failure the result says why and the object is nil.
    virtual TGRenderResult CreateVertexBuffer(std::size_t Size, std::uint32_t FVF,
                                              std::unique_ptr<IGBackendBuffer>& Buffer) = 0;
    virtual TGRenderResult CreateIndexBuffer(std::size_t Size, std::unique_ptr<IGBackendBuffer>& Buffer) = 0;
    virtual TGRenderResult CreateTexture(int Width, int Height, TGPixelFormat Format, bool RenderTarget,
                                         std::unique_ptr<IGBackendTexture>& Texture) = 0;
};
