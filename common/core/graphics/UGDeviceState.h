#pragma once
// The pipeline state of the graphics device as plain values: the enumerations, records and vertex
// formats that drawing code uses, and TGDeviceState, the full shadow copy of the device's state.
// The device itself is a TGDeviceState that drives the render backend; other state objects
// (the saved states of the device's stack) merely hold values.

#include "UGClassDesc.h"
#include "UGMath.h"
#include "UGObject.h"
#include "UGRenderBackend.h"

#include <cstdint>

class TGTexture;
class TGRenderTargetSurface;
class TGVertexBuffer;
class TGIndexBuffer;

enum TGBlending : std::uint8_t { bParent, bNone, bDefault, bAdd, bMul, bIntense };
enum TGTextureFilter : std::uint8_t { tfParent, tfLinear, tfPoint };
enum TGTextureState : std::uint8_t {
    tsDisable,
    tsTexture,
    tsDiffuse,
    tsModulate,
    tsModulateConstant,
    tsConstant,
    tsColorize
};
enum TGLockMode : std::uint8_t { lmReadOnly, lmReadWrite, lmWriteOnly };
enum TGMaterialColorSource : std::uint8_t { csMaterial, csVertexColor1, csVertexColor2 };
enum TGLightType : std::uint8_t { ltPoint = 1, ltSpot = 2, ltDirectional = 3 };
enum TGCmpFunc : std::uint8_t {
    cfNever = 1,
    cmLess,
    cmEqual,
    cmLessEqual,
    cmGreater,
    cmNotEqual,
    cmGreaterEqual,
    cmAlways
};
enum TGCullMode : std::uint8_t { cmNone = 1, cmCW, cmCCW, cmParent };
enum TGShadeMode : std::uint8_t { smFlat = 1, smGouraud, smPhong };
enum TGFillMode : std::uint8_t { fmPoint = 1, fmWireFrame, fmSolid };
enum TGMatrixType : std::uint8_t { mProjection, mView, mWorld };
enum TGDeviceStateBit : std::uint8_t {
    bRenderTarget,
    bMatrix,
    bMatrices,
    bMaterial,
    bLight0,
    bLights,
    bTexture0,
    bTextures,
    bViewport,
    bBlending,
    bVertexBuffer,
    bIndexBuffer,
    bOther
};

// A set of TGDeviceStateBit.
using TGDeviceStateMask = std::uint16_t;
constexpr TGDeviceStateMask StateBit(TGDeviceStateBit Bit) {
    return TGDeviceStateMask(1u << Bit);
}
constexpr TGDeviceStateMask CAllDeviceStates = 8191;

constexpr int CMaxTextureStages = 6;
constexpr int CMaxLights = 8;
constexpr float CViewportMinZ = 0;
constexpr float CViewportMaxZ = 1;

struct TGViewport {
    float MinZ = CViewportMinZ;
    float MaxZ = CViewportMaxZ;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    TGViewport() = default;
    // A rectangle becomes a viewport of the full depth range.
    explicit TGViewport(const TGRect& R) : Left(R.Left), Top(R.Top), Right(R.Right), Bottom(R.Bottom) {}
    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    TGRect Rect() const { return {Left, Top, Right, Bottom}; }
};

struct TGMaterial {
    TGColor Diffuse;
    TGColor Ambient;
    TGColor Specular;
    TGColor Emissive;
    float Power = 0;
};

struct TGLight {
    TGLightType LightType = ltDirectional;
    TGColor Diffuse;
    TGColor Specular;
    TGColor Ambient;
    TGVector Position;
    TGVector Direction;
    float Range = 0;
    float Falloff = 0;
    float Attenuation0 = 0;
    float Attenuation1 = 0;
    float Attenuation2 = 0;
    float Theta = 0;
    float Phi = 0;
    friend bool operator==(const TGLight&, const TGLight&) = default;
};

struct TGBufferLockDesc {
    TGLockMode LockMode = lmReadOnly;
    std::uint32_t Size = 0;
    void* Data = nullptr;
};

// Vertex records and their vertex-format codes.
struct TGXYZVertex {
    float X, Y, Z;
};
struct TGDiffuseVertex {
    float X, Y, Z;
    TGColor Color;
};
struct TGTexVertex {
    float X, Y, Z, TU, TV;
};
struct TGNormVertex {
    float X, Y, Z, NX, NY, NZ;
};
struct TGDiffuseTexVertex {
    float X, Y, Z;
    TGColor Color;
    float TU, TV;
};
struct TGNormTexVertex {
    float X, Y, Z, NX, NY, NZ, TU, TV;
};
struct TGDiffuseNormTexVertex {
    float X, Y, Z, NX, NY, NZ;
    TGColor Color;
    float TU, TV;
};
struct TGDiffuseTex6Vertex {
    float X, Y, Z;
    TGColor Color;
    float TU0, TV0, TU1, TV1, TU2, TV2, TU3, TV3, TU4, TV4, TU5, TV5;
};

constexpr std::uint32_t CFVFXYZ = fvfXYZ;
constexpr std::uint32_t CFVFDiffuse = fvfXYZ | fvfDiffuse;
constexpr std::uint32_t CFVFTex = fvfXYZ | 1 << fvfTexCountShift;
constexpr std::uint32_t CFVFNorm = fvfXYZ | fvfNormal;
constexpr std::uint32_t CFVFDiffuseTex = fvfXYZ | fvfDiffuse | 1 << fvfTexCountShift;
constexpr std::uint32_t CFVFNormTex = fvfXYZ | fvfNormal | 1 << fvfTexCountShift;
constexpr std::uint32_t CFVFDiffuseNormTex = fvfXYZ | fvfNormal | fvfDiffuse | 1 << fvfTexCountShift;
constexpr std::uint32_t CFVFDiffuseTex6 = fvfXYZ | fvfDiffuse | 6 << fvfTexCountShift;

// Raises the generic error named after Result ("D3DERR_...") unless it is rrOK.
void RenderAssert(TGRenderResult Result);

// The size in bytes of a vertex of one of the formats above; 0 for any other code.
int VertexSize(std::uint32_t FVF);

// Direct colour to the backend's four floats: each byte divided by 255.
TGColorValue ConvertColor(TGColor Color);

class TGBaseDeviceState : public TGObject {
    TG_CLASS(TGBaseDeviceState, TGObject)
    TG_CLASS_DESC()
    explicit TGBaseDeviceState(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Force: every setter reaches the backend, changed or not. Affect: this object drives the
    // backend (only the graphics device does).
    bool GetForce() const { return FForce; }
    void SetForce(bool Value) { FForce = Value; }
    bool GetAffect() const { return FAffect; }
    void SetAffect(bool Value) { FAffect = Value; }

protected:
    bool FForce = false;
    bool FAffect = false;
};

// Every setter stores its value; on an object that affects the backend it also makes the
// backend calls of that state, but only when the value changed (floats by more than 0.001,
// records and matrices bytewise) unless Force is set.
class TGDeviceState : public TGBaseDeviceState {
    TG_CLASS(TGDeviceState, TGBaseDeviceState)
    TG_CLASS_DESC()
    explicit TGDeviceState(TGObject* AOwner = nullptr);

    // Copies into Dest (a TGDeviceState) the groups in Dest's mask, through Dest's setters.
    void AssignTo(TGObject* Dest) const override;

    TGTexture* GetTexture(int Stage) const { return FTextures[CheckStage(Stage)]; }
    // Applies Texture to the stage (the texture sets its own addressing and texture matrix).
    void SetTexture(int Stage, TGTexture* Texture);
    TGTextureFilter GetTextureFilter(int Stage) const { return FTextureFilters[CheckStage(Stage)]; }
    void SetTextureFilter(int Stage, TGTextureFilter Filter);
    TGTextureState GetTextureState(int Stage) const { return FTextureStates[CheckStage(Stage)]; }
    void SetTextureState(int Stage, TGTextureState State);
    // None is the back buffer.
    TGTexture* GetRenderTarget() const { return FRenderTarget; }
    void SetRenderTarget(TGTexture* Value);
    TGRenderTargetSurface* GetRenderTargetSurface() const { return FRenderTargetSurface; }
    void SetRenderTargetSurface(TGRenderTargetSurface* Value);
    const TGViewport& GetViewport() const { return FViewport; }
    virtual void SetViewport(const TGViewport& Value);
    TGBlending GetBlending() const { return FBlending; }
    // bParent is refused with the generic error.
    void SetBlending(TGBlending Value);
    float GetPointSize() const { return FPointSize; }
    void SetPointSize(float Value);
    TGVertexBuffer* GetVertexBuffer() const { return FVertexBuffer; }
    void SetVertexBuffer(TGVertexBuffer* Value);
    TGIndexBuffer* GetIndexBuffer() const { return FIndexBuffer; }
    void SetIndexBuffer(TGIndexBuffer* Value);
    TGMaterialColorSource GetDiffuseMaterialSource() const { return FDiffuseMaterialSource; }
    void SetDiffuseMaterialSource(TGMaterialColorSource Value);
    TGMaterialColorSource GetSpecularMaterialSource() const { return FSpecularMaterialSource; }
    void SetSpecularMaterialSource(TGMaterialColorSource Value);
    const TGMaterial& GetMaterial() const { return FMaterial; }
    void SetMaterial(const TGMaterial& Value);
    // Replaces only the diffuse colour of the material.
    void SetMaterialDiffuse(TGColor Color);
    const TGLight& GetLight(int Index) const { return FLights[CheckLight(Index)]; }
    void SetLight(int Index, const TGLight& Light);
    bool GetLightEnable(int Index) const { return FLightEnable[CheckLight(Index)]; }
    void SetLightEnable(int Index, bool Enable);
    TGCullMode GetCullMode() const { return FCullMode; }
    void SetCullMode(TGCullMode Value);
    bool GetZEnable() const { return FZEnable; }
    void SetZEnable(bool Value);
    bool GetZWriteEnable() const { return FZWriteEnable; }
    void SetZWriteEnable(bool Value);
    bool GetNormalizeNormals() const { return FNormalizeNormals; }
    void SetNormalizeNormals(bool Value);
    TGShadeMode GetShadeMode() const { return FShadeMode; }
    void SetShadeMode(TGShadeMode Value);
    TGFillMode GetFillMode() const { return FFillMode; }
    void SetFillMode(TGFillMode Value);
    bool GetLighting() const { return FLighting; }
    void SetLighting(bool Value);
    bool GetSpecularEnable() const { return FSpecularEnable; }
    void SetSpecularEnable(bool Value);
    bool GetAlphaTestEnable() const { return FAlphaTestEnable; }
    void SetAlphaTestEnable(bool Value);
    std::int32_t GetAlphaRef() const { return FAlphaRef; }
    void SetAlphaRef(std::int32_t Value);
    TGCmpFunc GetAlphaFunc() const { return FAlphaFunc; }
    void SetAlphaFunc(TGCmpFunc Value);
    bool GetMultiSampleAntialias() const { return FMultiSampleAntialias; }
    void SetMultiSampleAntialias(bool Value);
    TGColor GetConstantColor() const { return FConstantColor; }
    void SetConstantColor(TGColor Value);

    // The matrix that GetMatrix, SetMatrix and the matrix helpers work on.
    TGMatrixType GetMatrixType() const { return FMatrixType; }
    void SetMatrixType(TGMatrixType Value) { FMatrixType = Value; }
    const TGMatrix& GetMatrix() const { return FMatrixes[FMatrixType]; }
    void SetMatrix(const TGMatrix& Value) { SetMatrixByType(FMatrixType, Value); }
    const TGMatrix& GetMatrixByType(TGMatrixType Type) const { return FMatrixes[Type]; }
    void SetMatrixByType(TGMatrixType Type, const TGMatrix& Value);
    void LoadIdentity();
    // Current := M * current (M applies first).
    void MultiplyLeft(const TGMatrix& M);
    // Current := current * M.
    void MultiplyRight(const TGMatrix& M);
    // Current := current * the off-centre orthographic projection of the box.
    void Ortho(float Left, float Top, float Right, float Bottom, float ZNear, float ZFar);

    // Which groups an assignment into this object copies.
    TGDeviceStateMask GetMask() const { return FMask; }
    void SetMask(TGDeviceStateMask Value) { FMask = Value; }

    // Drops every reference to an object that is going away (or whose backend object is), so
    // that the object's address is never taken for a later object's.
    void ForgetTexture(const TGTexture* Texture);
    void ForgetTexturesUsingPage(const TGTexture* Page);
    void ForgetRenderTargetSurface(const TGRenderTargetSurface* Surface);
    void ForgetVertexBuffer(const TGVertexBuffer* Buffer);
    void ForgetIndexBuffer(const TGIndexBuffer* Buffer);

protected:
    // Whether a setter must reach the backend.
    bool Check(bool Changed) const { return FBackend && (FForce || (FAffect && Changed)); }
    static int CheckStage(int Stage);
    static int CheckLight(int Index);
    void SendTextureState(int Stage, TGTextureState State);
    void SendRenderTarget();

    // The backend that an affecting state drives; none for plain state objects.
    IGRenderBackend* FBackend = nullptr;

    TGTexture* FTextures[CMaxTextureStages] = {};
    TGTextureFilter FTextureFilters[CMaxTextureStages] = {};
    TGTextureState FTextureStates[CMaxTextureStages] = {};
    TGTexture* FRenderTarget = nullptr;
    TGRenderTargetSurface* FRenderTargetSurface = nullptr;
    TGViewport FViewport;
    TGBlending FBlending = bDefault;
    float FPointSize = 1;
    TGVertexBuffer* FVertexBuffer = nullptr;
    TGMaterialColorSource FDiffuseMaterialSource = csMaterial;
    TGMaterial FMaterial;
    TGLight FLights[CMaxLights];
    bool FLightEnable[CMaxLights] = {};
    TGMaterialColorSource FSpecularMaterialSource = csMaterial;
    bool FAlphaTestEnable = true;
    bool FZEnable = false;
    bool FZWriteEnable = true;
    bool FNormalizeNormals = false;
    bool FLighting = false;
    bool FSpecularEnable = false;
    std::int32_t FAlphaRef = 1;
    TGCmpFunc FAlphaFunc = cmGreater;
    TGCullMode FCullMode = cmNone;
    TGShadeMode FShadeMode = smFlat;
    TGFillMode FFillMode = fmSolid;
    bool FMultiSampleAntialias = true;
    TGMatrix FMatrixes[3];
    TGMatrixType FMatrixType = mWorld;
    TGDeviceStateMask FMask = CAllDeviceStates;
    TGIndexBuffer* FIndexBuffer = nullptr;
    TGColor FConstantColor = clWhite;
};
