/*
 * Keeps a shadow copy of the graphics pipeline state and, on the object that drives a render
 * backend, forwards each change to that backend. Most setters follow one pattern: work out whether
 * the value changed, store it whatever the answer, then ask Check whether to call the backend, so
 * a plain state object only records values. AssignTo copies selected groups from one state into
 * another through the destination's own setters, so the destination's change tests still apply.
 * The Forget methods clear pointers to objects that are going away and unbind them from the
 * backend when this state drives it.
 */
#include "UGDeviceState.h"

#include "UGError.h"
#include "UGTexture.h"
#include "UGVertexBuffer.h"

#include <bit>
#include <cmath>
#include <cstring>

// Turns a failed backend result into an exception carrying the result's name; rrOK passes
// silently.
void RenderAssert(TGRenderResult Result) {
    if (Result != rrOK) throw Error(RenderResultName(Result));
}

// Only the eight exact format codes below are recognised; any other combination of flags, such as
// fvfXYZ | fvfNormal | fvfDiffuse, yields 0.
int VertexSize(std::uint32_t FVF) {
    switch (FVF) {
    case CFVFXYZ:
        return sizeof(TGXYZVertex);
    case CFVFDiffuse:
        return sizeof(TGDiffuseVertex);
    case CFVFTex:
        return sizeof(TGTexVertex);
    case CFVFNorm:
        return sizeof(TGNormVertex);
    case CFVFDiffuseTex:
        return sizeof(TGDiffuseTexVertex);
    case CFVFNormTex:
        return sizeof(TGNormTexVertex);
    case CFVFDiffuseNormTex:
        return sizeof(TGDiffuseNormTexVertex);
    case CFVFDiffuseTex6:
        return sizeof(TGDiffuseTex6Vertex);
    default:
        return 0;
    }
}

// Each channel byte is scaled into 0..1: 255 gives 1.0, 0 gives 0.0 and 128 gives about 0.502.
TGColorValue ConvertColor(TGColor Color) {
    return {Color.R / 255.0f, Color.G / 255.0f, Color.B / 255.0f, Color.A / 255.0f};
}

namespace {

// Raw byte comparison: two floats that compare equal but differ in bits (0.0 and -0.0) count as
// different, and identical NaN bits count as equal.
template <typename T> bool BytesDiffer(const T& A, const T& B) {
    return std::memcmp(&A, &B, sizeof(T)) != 0;
}

// Compared bytewise: neither may have padding.
static_assert(sizeof(TGViewport) == 24 && sizeof(TGMaterial) == 20);

TGBackendMaterial ToBackend(const TGMaterial& M) {
    TGBackendMaterial Result;
    Result.Diffuse = ConvertColor(M.Diffuse);
    Result.Ambient = ConvertColor(M.Ambient);
    Result.Specular = ConvertColor(M.Specular);
    Result.Emissive = ConvertColor(M.Emissive);
    Result.Power = M.Power;
    return Result;
}

// The light type is passed through by ordinal value, the colours go through ConvertColor, and the
// geometry and attenuation terms are copied unchanged.
TGBackendLight ToBackend(const TGLight& L) {
    TGBackendLight Result;
    Result.Type = TGBackendLightType(L.LightType);
    Result.Diffuse = ConvertColor(L.Diffuse);
    Result.Specular = ConvertColor(L.Specular);
    Result.Ambient = ConvertColor(L.Ambient);
    Result.Position = L.Position;
    Result.Direction = L.Direction;
    Result.Range = L.Range;
    Result.Falloff = L.Falloff;
    Result.Attenuation0 = L.Attenuation0;
    Result.Attenuation1 = L.Attenuation1;
    Result.Attenuation2 = L.Attenuation2;
    Result.Theta = L.Theta;
    Result.Phi = L.Phi;
    return Result;
}

// Indexed by TGMatrixType: mProjection (0), mView (1) and mWorld (2) map to the backend's
// transform slots in that order.
constexpr TGTransformType MatrixTransforms[3] = {ttProjection, ttView, ttWorld};

} // namespace

// Only stage 0 and light 0 get non-zero defaults here. Stages 1 to 5 keep the zeroed tfParent
// filter and tsDisable state, lights 1 to 7 stay disabled, and nothing here reaches the backend.
TGDeviceState::TGDeviceState(TGObject* AOwner) : TGBaseDeviceState(AOwner) {
    FTextureFilters[0] = tfLinear;
    FTextureStates[0] = tsTexture;
    FMaterial.Diffuse = clWhite;
    for (TGLight& Light : FLights) {
        Light.Diffuse = TGColor(0x00FFFFFF);
        Light.Direction = {0, 0, 1};
    }
    FLightEnable[0] = true;
    for (TGMatrix& M : FMatrixes)
        M = MatIdentity();
}

// Validates a stage index and returns it, so callers can check inline inside an array subscript;
// valid stages are 0 to 5.
int TGDeviceState::CheckStage(int Stage) {
    if (Stage < 0 || Stage >= CMaxTextureStages) throw Error(Format("Texture stage %d out of range", Stage));
    return Stage;
}

// Same as CheckStage for lights: 0..7 are accepted, and anything else throws before any field is
// touched.
int TGDeviceState::CheckLight(int Index) {
    if (Index < 0 || Index >= CMaxLights) throw Error(Format("Light index %d out of range", Index));
    return Index;
}

void TGDeviceState::SetTexture(int Stage, TGTexture* Texture) {
    // CheckStage runs first, so an out-of-range stage throws before the array is written.
    bool Changed = FTextures[CheckStage(Stage)] != Texture;
    FTextures[Stage] = Texture;
    if (!Check(Changed)) return;
    // A null texture is unbound directly; a real texture binds itself through D3DApply.
    if (!Texture) {
        FBackend->SetTexture(Stage, nullptr);
        return;
    }
    try {
        Texture->D3DApply(Stage);
    } catch (...) {
        // Not bound after all: the next attempt must not be skipped as redundant.
        FTextures[Stage] = nullptr;
        throw;
    }
}

void TGDeviceState::SetTextureFilter(int Stage, TGTextureFilter Filter) {
    bool Changed = FTextureFilters[CheckStage(Stage)] != Filter;
    FTextureFilters[Stage] = Filter;
    // tfParent is recorded but sends nothing, leaving whatever filter the backend already has.
    if (!Check(Changed) || Filter == tfParent) return;
    // Minification and magnification always get the same filter type.
    TGTextureFilterType Type = Filter == tfLinear ? tftLinear : tftPoint;
    FBackend->SetTextureStageState(Stage, tssMinFilter, Type);
    FBackend->SetTextureStageState(Stage, tssMagFilter, Type);
}

void TGDeviceState::SendTextureState(int Stage, TGTextureState State) {
    struct TGCombiner {
        TGTextureOp Op;
        TGTextureArg Arg1, Arg2;
        int Args;
    };
    // Relies on the backend's argument states following the operation state in order: OpState+1 is
    // argument 1 and OpState+2 is argument 2. Args says how many of them are sent, so tsDisable
    // sends only the disable operation.
    auto Send = [&](TGTextureStageStateType OpState, const TGCombiner& C) {
        FBackend->SetTextureStageState(Stage, OpState, C.Op);
        if (C.Args >= 1) FBackend->SetTextureStageState(Stage, TGTextureStageStateType(OpState + 1), C.Arg1);
        if (C.Args >= 2) FBackend->SetTextureStageState(Stage, TGTextureStageStateType(OpState + 2), C.Arg2);
    };
    // The combiner for tsDisable and for any unlisted value: colour and alpha both disabled.
    TGCombiner Color{topDisable, tarDiffuse, tarDiffuse, 0};
    TGCombiner Alpha = Color;
    switch (State) {
    case tsDisable:
        break;
    case tsTexture:
        Color = Alpha = {topSelectArg1, tarTexture, tarDiffuse, 1};
        break;
    case tsDiffuse:
        Color = Alpha = {topSelectArg1, tarDiffuse, tarDiffuse, 1};
        break;
    case tsModulate:
        Color = Alpha = {topModulate, tarTexture, tarCurrent, 2};
        break;
    case tsModulateConstant:
        Color = Alpha = {topModulate, tarTexture, tarTFactor, 2};
        break;
    case tsConstant:
        Color = Alpha = {topSelectArg1, tarTFactor, tarDiffuse, 1};
        break;
    // Colour blends diffuse and texture weighted by an alpha factor, while alpha is texture alpha
    // times current alpha, as in tsModulate.
    case tsColorize:
        Color = {topBlendFactorAlpha, tarDiffuse, tarTexture, 2};
        Alpha = {topModulate, tarTexture, tarCurrent, 2};
        break;
    }
    Send(tssColorOp, Color);
    Send(tssAlphaOp, Alpha);
}

void TGDeviceState::SetTextureState(int Stage, TGTextureState State) {
    bool Changed = FTextureStates[CheckStage(Stage)] != State;
    FTextureStates[Stage] = State;
    if (Check(Changed)) SendTextureState(Stage, State);
}

void TGDeviceState::SetRenderTarget(TGTexture* Value) {
    bool Changed = FRenderTarget != Value;
    FRenderTarget = Value;
    // Null selects the back buffer. A failing backend result throws after the field already holds
    // the new value.
    if (Check(Changed)) RenderAssert(FBackend->SetRenderTarget(Value ? Value->GetD3DTexture() : nullptr));
}

void TGDeviceState::SetRenderTargetSurface(TGRenderTargetSurface* Value) {
    bool Changed = FRenderTargetSurface != Value;
    FRenderTargetSurface = Value;
    // Calls the same backend SetRenderTarget as SetRenderTarget does, here with the surface's
    // handle instead of a texture's.
    if (Check(Changed)) RenderAssert(FBackend->SetRenderTarget(Value ? Value->GetD3DSurface() : nullptr));
}

void TGDeviceState::SetViewport(const TGViewport& Value) {
    bool Changed = BytesDiffer(FViewport, Value);
    FViewport = Value;
    // The backend takes width and height, so a viewport with Left 10 and Right 110 is sent as
    // width 100.
    if (Check(Changed))
        FBackend->SetViewport({Value.Left, Value.Top, Value.Width(), Value.Height(), Value.MinZ, Value.MaxZ});
}

void TGDeviceState::SetBlending(TGBlending Value) {
    // Checked before anything is stored, so a refused value leaves the state unchanged.
    if (Value == bParent) throw Error("Blending bParent cannot be set on a device state");
    bool Changed = FBlending != Value;
    FBlending = Value;
    if (!Check(Changed)) return;
    if (Value == bNone) {
        FBackend->SetRenderState(rsAlphaBlendEnable, 0);
        return;
    }
    // Rows are indexed by Value - bDefault: bDefault (2) is row 0 and bIntense (5) is row 3. Each
    // row holds the source factor, then the destination factor.
    static constexpr TGBlendFactor Factors[][2] = {
        {bfSrcAlpha, bfInvSrcAlpha}, // bDefault
        {bfOne, bfDestAlpha},        // bAdd
        {bfZero, bfSrcColor},        // bMul
        {bfSrcAlpha, bfOne},         // bIntense
    };
    FBackend->SetRenderState(rsAlphaBlendEnable, 1);
    FBackend->SetRenderState(rsSrcBlend, Factors[Value - bDefault][0]);
    FBackend->SetRenderState(rsDestBlend, Factors[Value - bDefault][1]);
}

void TGDeviceState::SetPointSize(float Value) {
    // A difference within 0.001 counts as unchanged: going from 1.0 to 1.0005 stores the value but
    // sends nothing. A NaN on either side makes the comparison false and so counts as changed.
    bool Changed = !(std::fabs(FPointSize - Value) <= 0.001f);
    FPointSize = Value;
    // Render states carry 32-bit values, so the float's bit pattern is passed rather than a
    // converted integer.
    if (Check(Changed)) FBackend->SetRenderState(rsPointSize, std::bit_cast<std::uint32_t>(Value));
}

void TGDeviceState::SetVertexBuffer(TGVertexBuffer* Value) {
    bool Changed = FVertexBuffer != Value;
    FVertexBuffer = Value;
    if (!Check(Changed)) return;
    // Binding a buffer also sets the vertex format from that buffer; clearing it unbinds only the
    // stream.
    if (Value) {
        FBackend->SetStreamSource(Value->GetD3DVertexBuffer(), Value->GetStride());
        FBackend->SetVertexShader(Value->GetFormat());
    } else {
        FBackend->SetStreamSource(nullptr, 0);
    }
}

void TGDeviceState::SetIndexBuffer(TGIndexBuffer* Value) {
    bool Changed = FIndexBuffer != Value;
    FIndexBuffer = Value;
    if (Check(Changed)) FBackend->SetIndices(Value ? Value->GetD3DIndexBuffer() : nullptr);
}

void TGDeviceState::SetDiffuseMaterialSource(TGMaterialColorSource Value) {
    bool Changed = FDiffuseMaterialSource != Value;
    FDiffuseMaterialSource = Value;
    if (!Check(Changed)) return;
    // One source drives both the diffuse and the ambient material colour.
    FBackend->SetRenderState(rsDiffuseMaterialSource, Value);
    FBackend->SetRenderState(rsAmbientMaterialSource, Value);
}

void TGDeviceState::SetSpecularMaterialSource(TGMaterialColorSource Value) {
    bool Changed = FSpecularMaterialSource != Value;
    FSpecularMaterialSource = Value;
    if (Check(Changed)) FBackend->SetRenderState(rsSpecularMaterialSource, Value);
}

void TGDeviceState::SetMaterial(const TGMaterial& Value) {
    bool Changed = BytesDiffer(FMaterial, Value);
    FMaterial = Value;
    if (Check(Changed)) FBackend->SetMaterial(ToBackend(Value));
}

void TGDeviceState::SetMaterialDiffuse(TGColor Color) {
    // Goes through SetMaterial so that the bytewise change test and the backend update apply to
    // the whole record.
    TGMaterial M = FMaterial;
    M.Diffuse = Color;
    SetMaterial(M);
}

void TGDeviceState::SetLight(int Index, const TGLight& Light) {
    // Lights use the defaulted memberwise ==, so, unlike the bytewise records, float members
    // compare by value here.
    bool Changed = !(FLights[CheckLight(Index)] == Light);
    FLights[Index] = Light;
    if (Check(Changed)) FBackend->SetLight(Index, ToBackend(Light));
}

void TGDeviceState::SetLightEnable(int Index, bool Enable) {
    bool Changed = FLightEnable[CheckLight(Index)] != Enable;
    FLightEnable[Index] = Enable;
    if (Check(Changed)) FBackend->LightEnable(Index, Enable);
}

// The simple render states: one field, one backend state with the field's ordinal value.
#define GW_SIMPLE_STATE(Setter, Type, Field, State)                                                          \
    void TGDeviceState::Setter(Type Value) {                                                                 \
        bool Changed = Field != Value;                                                                       \
        Field = Value;                                                                                       \
        if (Check(Changed)) FBackend->SetRenderState(State, std::uint32_t(Value));                           \
    }

// Each expansion defines a setter that stores the field and sends it as a plain 32-bit value: a
// bool sends 0 or 1, and an enum sends its ordinal.
GW_SIMPLE_STATE(SetCullMode, TGCullMode, FCullMode, rsCullMode)
GW_SIMPLE_STATE(SetZEnable, bool, FZEnable, rsZEnable)
GW_SIMPLE_STATE(SetZWriteEnable, bool, FZWriteEnable, rsZWriteEnable)
GW_SIMPLE_STATE(SetNormalizeNormals, bool, FNormalizeNormals, rsNormalizeNormals)
GW_SIMPLE_STATE(SetShadeMode, TGShadeMode, FShadeMode, rsShadeMode)
GW_SIMPLE_STATE(SetFillMode, TGFillMode, FFillMode, rsFillMode)
GW_SIMPLE_STATE(SetLighting, bool, FLighting, rsLighting)
GW_SIMPLE_STATE(SetSpecularEnable, bool, FSpecularEnable, rsSpecularEnable)
GW_SIMPLE_STATE(SetAlphaTestEnable, bool, FAlphaTestEnable, rsAlphaTestEnable)
GW_SIMPLE_STATE(SetAlphaRef, std::int32_t, FAlphaRef, rsAlphaRef)
GW_SIMPLE_STATE(SetAlphaFunc, TGCmpFunc, FAlphaFunc, rsAlphaFunc)
GW_SIMPLE_STATE(SetMultiSampleAntialias, bool, FMultiSampleAntialias, rsMultiSampleAntialias)
GW_SIMPLE_STATE(SetConstantColor, TGColor, FConstantColor, rsTextureFactor)

#undef GW_SIMPLE_STATE

void TGDeviceState::SetMatrixByType(TGMatrixType Type, const TGMatrix& Value) {
    // The enum is unsigned, so only the upper bound needs checking; 0..2 index both FMatrixes and
    // MatrixTransforms.
    if (Type > mWorld) throw Error(Format("Matrix type %d out of range", int(Type)));
    bool Changed = BytesDiffer(FMatrixes[Type], Value);
    FMatrixes[Type] = Value;
    if (Check(Changed)) FBackend->SetTransform(MatrixTransforms[Type], Value);
}

void TGDeviceState::LoadIdentity() {
    // Acts on the matrix type chosen by SetMatrixType.
    SetMatrix(MatIdentity());
}

void TGDeviceState::MultiplyLeft(const TGMatrix& M) {
    // Reads the stored matrix, not the backend's, so it works the same on plain state objects.
    SetMatrix(M * GetMatrix());
}

void TGDeviceState::MultiplyRight(const TGMatrix& M) {
    SetMatrix(GetMatrix() * M);
}

void TGDeviceState::Ortho(float Left, float Top, float Right, float Bottom, float ZNear, float ZFar) {
    // The projection is multiplied onto the current matrix rather than replacing it; call
    // LoadIdentity first to get a pure orthographic matrix.
    MultiplyRight(MatOrtho(Left, Top, Right, Bottom, ZNear, ZFar));
}

void TGDeviceState::AssignTo(TGObject* Dest) const {
    auto* D = AssignTarget<TGDeviceState>(Dest);
    // The mask is the destination's, so the receiving object decides which groups it takes.
    const TGDeviceStateMask Mask = D->FMask;
    auto Has = [Mask](TGDeviceStateBit Bit) { return (Mask & StateBit(Bit)) != 0; };

    // bTextures copies all six stages, while bTexture0 alone copies stage 0 only. For each stage
    // the texture is set before its combiner state and filter.
    if (Has(bTexture0) || Has(bTextures)) {
        int Stages = Has(bTextures) ? CMaxTextureStages : 1;
        for (int Stage = 0; Stage < Stages; ++Stage) {
            D->SetTexture(Stage, FTextures[Stage]);
            D->SetTextureState(Stage, FTextureStates[Stage]);
            D->SetTextureFilter(Stage, FTextureFilters[Stage]);
        }
    }
    // The enable flag goes first, then the light record; bLights covers all eight lights and
    // bLight0 only light 0.
    if (Has(bLight0) || Has(bLights)) {
        int Lights = Has(bLights) ? CMaxLights : 1;
        for (int Index = 0; Index < Lights; ++Index) {
            D->SetLightEnable(Index, FLightEnable[Index]);
            D->SetLight(Index, FLights[Index]);
        }
    }
    if (Has(bRenderTarget)) {
        D->SetRenderTarget(FRenderTarget);
        D->SetRenderTargetSurface(FRenderTargetSurface);
    }
    if (Has(bViewport)) D->SetViewport(FViewport);
    if (Has(bBlending)) D->SetBlending(FBlending);
    if (Has(bVertexBuffer)) D->SetVertexBuffer(FVertexBuffer);
    if (Has(bIndexBuffer)) D->SetIndexBuffer(FIndexBuffer);
    if (Has(bMaterial)) D->SetMaterial(FMaterial);
    // bMatrices also copies the current matrix type and takes precedence over bMatrix. With only
    // bMatrix, the source's current matrix is copied into the destination's current matrix slot.
    if (Has(bMatrices)) {
        D->FMatrixType = FMatrixType;
        for (TGMatrixType Type : {mWorld, mView, mProjection})
            D->SetMatrixByType(Type, FMatrixes[Type]);
    } else if (Has(bMatrix)) {
        D->SetMatrixByType(D->FMatrixType, FMatrixes[FMatrixType]);
    }
    // The remaining states travel together under bOther. Each goes through a setter, so on the
    // driving device only the values that differ reach the backend, unless Force is set.
    if (Has(bOther)) {
        D->SetPointSize(FPointSize);
        D->SetDiffuseMaterialSource(FDiffuseMaterialSource);
        D->SetSpecularMaterialSource(FSpecularMaterialSource);
        D->SetAlphaFunc(FAlphaFunc);
        D->SetAlphaRef(FAlphaRef);
        D->SetAlphaTestEnable(FAlphaTestEnable);
        D->SetCullMode(FCullMode);
        D->SetLighting(FLighting);
        D->SetSpecularEnable(FSpecularEnable);
        D->SetShadeMode(FShadeMode);
        D->SetFillMode(FFillMode);
        D->SetZEnable(FZEnable);
        D->SetZWriteEnable(FZWriteEnable);
        D->SetNormalizeNormals(FNormalizeNormals);
        D->SetMultiSampleAntialias(FMultiSampleAntialias);
        D->SetConstantColor(FConstantColor);
    }
}

// Writes the fields directly instead of calling the setters, so the Changed test is skipped. The
// backend is unbound whenever this state drives it, whether or not Force is set. Each stage
// holding the texture is cleared, and so is the render target if it matches.
void TGDeviceState::ForgetTexture(const TGTexture* Texture) {
    for (int Stage = 0; Stage < CMaxTextureStages; ++Stage)
        if (FTextures[Stage] == Texture) {
            FTextures[Stage] = nullptr;
            if (FBackend && FAffect) FBackend->SetTexture(Stage, nullptr);
        }
    if (FRenderTarget == Texture) {
        FRenderTarget = nullptr;
        if (FBackend && FAffect) FBackend->SetRenderTarget(nullptr);
    }
}

// Clears every stage whose texture reports using Page; the render target is left alone here.
void TGDeviceState::ForgetTexturesUsingPage(const TGTexture* Page) {
    for (int Stage = 0; Stage < CMaxTextureStages; ++Stage)
        if (FTextures[Stage] && FTextures[Stage]->UsesPage(Page)) {
            FTextures[Stage] = nullptr;
            if (FBackend && FAffect) FBackend->SetTexture(Stage, nullptr);
        }
}

// The surface, vertex buffer and index buffer follow the same pattern: nothing happens unless the
// pointer matches.
void TGDeviceState::ForgetRenderTargetSurface(const TGRenderTargetSurface* Surface) {
    if (FRenderTargetSurface != Surface) return;
    FRenderTargetSurface = nullptr;
    if (FBackend && FAffect) FBackend->SetRenderTarget(nullptr);
}

void TGDeviceState::ForgetVertexBuffer(const TGVertexBuffer* Buffer) {
    if (FVertexBuffer != Buffer) return;
    FVertexBuffer = nullptr;
    if (FBackend && FAffect) FBackend->SetStreamSource(nullptr, 0);
}

void TGDeviceState::ForgetIndexBuffer(const TGIndexBuffer* Buffer) {
    if (FIndexBuffer != Buffer) return;
    FIndexBuffer = nullptr;
    if (FBackend && FAffect) FBackend->SetIndices(nullptr);
}

// Exposes Force and Affect to scripts as properties backed by their getters and setters.
TG_DEFINE_CLASS_DESC(TGBaseDeviceState,
                     B.Property("Force", &TGBaseDeviceState::GetForce, &TGBaseDeviceState::SetForce)
                         .Property("Affect", &TGBaseDeviceState::GetAffect, &TGBaseDeviceState::SetAffect))

// The pipeline values themselves are for drawing code: scripts see what every state offers.
TG_DEFINE_CLASS_DESC(TGDeviceState, B)
