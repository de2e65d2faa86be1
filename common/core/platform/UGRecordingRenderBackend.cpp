/*
 * Each call appends its log line first, then asks Injected whether a failure is pending, and
 * changes the shadow state only when the answer is rrOK, so even failed calls show in the log.
 * Textures and buffers share a live counter with the backend through a shared_ptr: construction
 * adds one and destruction takes one away. Log lines name states and transforms through tables
 * indexed by their enum values, and name device objects through NameOf. Clear writes into the
 * current render-target texture or records the back-buffer colour, which ReadBackBuffer then
 * copies to every pixel.
 */
#include "UGRecordingRenderBackend.h"

#include "UGError.h"

#include <algorithm>
#include <cstring>

namespace {

// Indexed by TGRenderStateType value, so the order must follow the enum's; a new state needs its
// name here as well.
const char* const RenderStateNames[rsCount] = {
    "rsAlphaBlendEnable",
    "rsSrcBlend",
    "rsDestBlend",
    "rsAlphaTestEnable",
    "rsAlphaRef",
    "rsAlphaFunc",
    "rsZEnable",
    "rsZWriteEnable",
    "rsCullMode",
    "rsShadeMode",
    "rsFillMode",
    "rsLighting",
    "rsSpecularEnable",
    "rsNormalizeNormals",
    "rsMultiSampleAntialias",
    "rsPointSize",
    "rsTextureFactor",
    "rsDiffuseMaterialSource",
    "rsAmbientMaterialSource",
    "rsSpecularMaterialSource",
};

// Indexed by TGTextureStageStateType, in the enum's order.
const char* const StageStateNames[tssCount] = {
    "tssColorOp",
    "tssColorArg1",
    "tssColorArg2",
    "tssAlphaOp",
    "tssAlphaArg1",
    "tssAlphaArg2",
    "tssMinFilter",
    "tssMagFilter",
    "tssAddressU",
    "tssAddressV",
    "tssTextureTransformFlags",
};

// Indexed by TGTransformType; ttTexture0..ttTexture5 cover the six stages.
const char* const TransformNames[ttCount] = {"ttView",     "ttProjection", "ttWorld",
                                             "ttTexture0", "ttTexture1",   "ttTexture2",
                                             "ttTexture3", "ttTexture4",   "ttTexture5"};

// Formats with an alpha channel; for every other format (pfX8R8G8B8, pfR5G6B5, ...) Read reports
// alpha 255.
bool HasAlpha(TGPixelFormat Format) {
    return Format == pfA8R8G8B8 || Format == pfA1R5G5B5 || Format == pfA4R4G4B4 || Format == pfA8R3G3B2;
}

// Keeps 4 bytes per pixel whatever the format, so a 64 x 32 texture holds 8192 bytes.
class TGRecordedTexture : public IGBackendTexture {
public:
    TGRecordedTexture(std::string AName, int AWidth, int AHeight, TGPixelFormat AFormat, bool ARenderTarget,
                      std::shared_ptr<int> ALive)
        : Name(std::move(AName)), FWidth(AWidth), FHeight(AHeight), FFormat(AFormat),
          FRenderTarget(ARenderTarget), FLive(std::move(ALive)), Pixels(std::size_t(AWidth) * AHeight * 4) {
        // The counter is shared with the backend, which reads it through GetLiveTextures.
        ++*FLive;
    }
    ~TGRecordedTexture() override { --*FLive; }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    TGPixelFormat GetFormat() const override { return FFormat; }
    bool IsRenderTarget() const override { return FRenderTarget; }
    // Source rows lie Pitch bytes apart, stored rows FWidth * 4 apart; for Rect.Left 2, Rect.Top 1
    // in an 8-wide texture the first row lands at byte (1 * 8 + 2) * 4 = 40.
    void Update(const TGRect& Rect, const void* Bits, int Pitch) override {
        // Checked before any copy, so a bad rectangle throws with nothing written.
        CheckRect(Rect);
        for (int Y = 0; Y < Rect.Height(); ++Y)
            std::memcpy(&Pixels[(std::size_t(Rect.Top + Y) * FWidth + Rect.Left) * 4],
                        static_cast<const std::uint8_t*>(Bits) + std::ptrdiff_t(Y) * Pitch,
                        std::size_t(Rect.Width()) * 4);
    }
    void Read(const TGRect& Rect, void* Bits, int Pitch) override {
        CheckRect(Rect);
        for (int Y = 0; Y < Rect.Height(); ++Y) {
            auto* Row = static_cast<std::uint8_t*>(Bits) + std::ptrdiff_t(Y) * Pitch;
            std::memcpy(Row, &Pixels[(std::size_t(Rect.Top + Y) * FWidth + Rect.Left) * 4],
                        std::size_t(Rect.Width()) * 4);
            // Alpha is forced only in the caller's copy; the stored bytes keep what Update wrote.
            if (!HasAlpha(FFormat))
                for (int X = 0; X < Rect.Width(); ++X)
                    Row[X * 4 + 3] = 255;
        }
    }
    // Writes Color's 4 bytes to every pixel, the whole texture at once.
    void Fill(TGColor Color) {
        for (std::size_t I = 0; I < Pixels.size(); I += 4)
            std::memcpy(&Pixels[I], &Color, 4);
    }

    const std::string Name;

private:
    // An empty rectangle (width or height 0) passes and copies nothing; one reaching past the edge
    // or turned inside out throws.
    void CheckRect(const TGRect& Rect) const {
        if (Rect.Left < 0 || Rect.Top < 0 || Rect.Right > FWidth || Rect.Bottom > FHeight ||
            Rect.Width() < 0 || Rect.Height() < 0)
            throw Error(Format("Rectangle outside texture %s", Name.c_str()));
    }

    int FWidth, FHeight;
    TGPixelFormat FFormat;
    bool FRenderTarget;
    std::shared_ptr<int> FLive;

public:
    // Public so tests can look at uploads and clears directly.
    std::vector<std::uint8_t> Pixels;
};

class TGRecordedBuffer : public IGBackendBuffer {
public:
    TGRecordedBuffer(std::string AName, std::size_t Size, std::shared_ptr<int> ALive)
        : Name(std::move(AName)), FLive(std::move(ALive)), FBytes(Size) {
        ++*FLive;
    }
    ~TGRecordedBuffer() override { --*FLive; }
    std::size_t GetSize() const override { return FBytes.size(); }
    // A second Lock before Unlock throws; Unlock only clears the flag, so it may also be called
    // when not locked.
    void* Lock() override {
        if (FLocked) throw Error(Format("Buffer %s locked twice", Name.c_str()));
        FLocked = true;
        return FBytes.data();
    }
    void Unlock() override { FLocked = false; }

    const std::string Name;

private:
    std::shared_ptr<int> FLive;
    std::vector<std::uint8_t> FBytes;
    bool FLocked = false;
};

} // namespace

// Both counters start at 0 and are shared with every object created later.
TGRecordingRenderBackend::TGRecordingRenderBackend()
    : FLiveTextures(std::make_shared<int>(0)), FLiveBuffers(std::make_shared<int>(0)) {}

TGRecordingRenderBackend::~TGRecordingRenderBackend() = default;

// Lines are joined with no trailing newline; an empty log gives an empty text.
std::string TGRecordingRenderBackend::GetLogText() const {
    std::string Text;
    for (const std::string& Line : FLog) {
        if (!Text.empty()) Text += '\n';
        Text += Line;
    }
    return Text;
}

// Plain prefix match: "SetTexture(0" counts stage 0 only, "SetTexture(" counts every stage.
int TGRecordingRenderBackend::CountCalls(std::string_view Prefix) const {
    return int(std::count_if(FLog.begin(), FLog.end(),
                             [&](const std::string& Line) { return Line.starts_with(Prefix); }));
}

// Replaces any pending entry for Operation; Count 0 removes its effect.
void TGRecordingRenderBackend::FailNext(const std::string& Operation, int Count, TGRenderResult Result) {
    FFailures[Operation] = {Count, Result};
}

// Objects not made by a recording backend read as "?".
std::string TGRecordingRenderBackend::NameOf(const IGBackendTexture* Texture) {
    if (!Texture) return "nil";
    auto* Recorded = dynamic_cast<const TGRecordedTexture*>(Texture);
    return Recorded ? Recorded->Name : "?";
}

std::string TGRecordingRenderBackend::NameOf(const IGBackendBuffer* Buffer) {
    if (!Buffer) return "nil";
    auto* Recorded = dynamic_cast<const TGRecordedBuffer*>(Buffer);
    return Recorded ? Recorded->Name : "?";
}

void TGRecordingRenderBackend::Log(std::string Line) {
    FLog.push_back(std::move(Line));
}

// Absent or zero entries answer rrOK; a positive count drops by one per call; a negative count is
// never lowered, so it fails every call. FailNext("Present", 2, rrDeviceLost) makes two Present
// calls answer rrDeviceLost and the third rrOK.
TGRenderResult TGRecordingRenderBackend::Injected(const std::string& Operation) {
    auto It = FFailures.find(Operation);
    if (It == FFailures.end() || It->second.Count == 0) return rrOK;
    if (It->second.Count > 0) --It->second.Count;
    return It->second.Result;
}

TGRenderResult TGRecordingRenderBackend::Reset(const TGPresentParameters& Parameters) {
    Log(Format("Reset(%d,%d,%d)", Parameters.Width, Parameters.Height, int(Parameters.Windowed)));
    // rrOK is 0, so any injected failure returns here with the parameters, reset count and states
    // untouched.
    if (TGRenderResult Result = Injected("Reset")) return Result;
    FParameters = Parameters;
    ++FResetCount;
    // The cooperative level changes only after a reset that succeeds.
    if (FResetRestoresDevice) FCooperativeLevel = rrOK;
    // A reset returns every state to its default, as the interface promises.
    std::fill(std::begin(FRenderStates), std::end(FRenderStates), 0u);
    for (auto& Stage : FStageStates)
        std::fill(std::begin(Stage), std::end(Stage), 0u);
    // Texture bindings and the render target go back to none; the back-buffer colour of the last
    // Clear is left as it was.
    std::fill(std::begin(FTextures), std::end(FTextures), nullptr);
    for (TGMatrix& M : FTransforms)
        M = TGMatrix();
    FRenderTarget = nullptr;
    return rrOK;
}

// Neither logged nor open to FailNext; it answers only what SetCooperativeLevel set.
TGRenderResult TGRecordingRenderBackend::TestCooperativeLevel() {
    return FCooperativeLevel;
}

// Nothing besides the log line happens; the result is only what FailNext set, as for EndScene and
// Present.
TGRenderResult TGRecordingRenderBackend::BeginScene() {
    Log("BeginScene");
    return Injected("BeginScene");
}

TGRenderResult TGRecordingRenderBackend::EndScene() {
    Log("EndScene");
    return Injected("EndScene");
}

TGRenderResult TGRecordingRenderBackend::Present() {
    Log("Present");
    return Injected("Present");
}

// Z is only logged, and no viewport is kept, so the whole target takes the colour.
TGRenderResult TGRecordingRenderBackend::Clear(TGColor Color, float Z) {
    Log(Format("Clear(%08X,%g)", Color.Value(), double(Z)));
    if (TGRenderResult Result = Injected("Clear")) return Result;
    if (FRenderTarget)
        static_cast<TGRecordedTexture*>(FRenderTarget)->Fill(Color);
    else
        FBackBufferColor = Color;
    return rrOK;
}

// Bits must hold Height rows of Pitch bytes, Width and Height being those of the last successful
// Reset (800 x 600 before any).
TGRenderResult TGRecordingRenderBackend::ReadBackBuffer(void* Bits, int Pitch) {
    Log("ReadBackBuffer");
    if (TGRenderResult Result = Injected("ReadBackBuffer")) return Result;
    TGColor Opaque = FBackBufferColor;
    // Alpha is forced to 255 because the back buffer has no alpha channel.
    Opaque.A = 255;
    for (int Y = 0; Y < FParameters.Height; ++Y) {
        auto* Row = static_cast<std::uint8_t*>(Bits) + std::ptrdiff_t(Y) * Pitch;
        for (int X = 0; X < FParameters.Width; ++X)
            std::memcpy(Row + X * 4, &Opaque, 4);
    }
    return rrOK;
}

void TGRecordingRenderBackend::SetRenderState(TGRenderStateType State, std::uint32_t Value) {
    Log(Format("SetRenderState(%s,%u)", RenderStateNames[State], Value));
    // Read back by GetRenderState; Reset sets every entry to 0.
    FRenderStates[State] = Value;
}

void TGRecordingRenderBackend::SetTextureStageState(int Stage, TGTextureStageStateType State,
                                                    std::uint32_t Value) {
    Log(Format("SetTextureStageState(%d,%s,%u)", Stage, StageStateNames[State], Value));
    // Stage selects one of six rows.
    FStageStates[Stage][State] = Value;
}

void TGRecordingRenderBackend::SetTexture(int Stage, IGBackendTexture* Texture) {
    Log(Format("SetTexture(%d,%s)", Stage, NameOf(Texture).c_str()));
    // Only the pointer is kept; the backend owns nothing it is given.
    FTextures[Stage] = Texture;
}

void TGRecordingRenderBackend::SetTransform(TGTransformType Type, const TGMatrix& Matrix) {
    Log(Format("SetTransform(%s)", TransformNames[Type]));
    FTransforms[Type] = Matrix;
}

// Viewport, material, lights, stream, vertex format and indices are only logged: no getter reads
// them.
void TGRecordingRenderBackend::SetViewport(const TGBackendViewport& Viewport) {
    Log(Format("SetViewport(%d,%d,%d,%d)", Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height));
}

void TGRecordingRenderBackend::SetMaterial(const TGBackendMaterial& Material) {
    Log(Format("SetMaterial(%g,%g,%g,%g)", double(Material.Diffuse.R), double(Material.Diffuse.G),
               double(Material.Diffuse.B), double(Material.Diffuse.A)));
}

void TGRecordingRenderBackend::SetLight(int Index, const TGBackendLight& Light) {
    Log(Format("SetLight(%d,%d)", Index, int(Light.Type)));
}

void TGRecordingRenderBackend::LightEnable(int Index, bool Enable) {
    Log(Format("LightEnable(%d,%d)", Index, int(Enable)));
}

void TGRecordingRenderBackend::SetStreamSource(IGBackendBuffer* VertexBuffer, int Stride) {
    Log(Format("SetStreamSource(%s,%d)", NameOf(VertexBuffer).c_str(), Stride));
}

void TGRecordingRenderBackend::SetVertexShader(std::uint32_t FVF) {
    Log(Format("SetVertexShader(%u)", FVF));
}

void TGRecordingRenderBackend::SetIndices(IGBackendBuffer* IndexBuffer) {
    Log(Format("SetIndices(%s)", NameOf(IndexBuffer).c_str()));
}

TGRenderResult TGRecordingRenderBackend::SetRenderTarget(IGBackendTexture* Target) {
    Log(Format("SetRenderTarget(%s)", NameOf(Target).c_str()));
    if (TGRenderResult Result = Injected("SetRenderTarget")) return Result;
    // From here Clear fills this texture, or records the back-buffer colour when it is nil.
    FRenderTarget = Target;
    return rrOK;
}

TGRenderResult TGRecordingRenderBackend::DrawPrimitive(TGPrimitiveType Type, int StartVertex,
                                                       int PrimitiveCount) {
    Log(Format("DrawPrimitive(%d,%d,%d)", int(Type), StartVertex, PrimitiveCount));
    // Draws nothing: the result is only what FailNext set.
    return Injected("DrawPrimitive");
}

TGRenderResult TGRecordingRenderBackend::DrawIndexedPrimitive(TGPrimitiveType Type, int MinIndex,
                                                              int NumVertices, int StartIndex,
                                                              int PrimitiveCount) {
    Log(Format("DrawIndexedPrimitive(%d,%d,%d,%d,%d)", int(Type), MinIndex, NumVertices, StartIndex,
               PrimitiveCount));
    return Injected("DrawIndexedPrimitive");
}

TGRenderResult TGRecordingRenderBackend::CreateVertexBuffer(std::size_t Size, std::uint32_t FVF,
                                                            std::unique_ptr<IGBackendBuffer>& Buffer) {
    Log(Format("CreateVertexBuffer(%zu,%u)", Size, FVF));
    // Emptied first, so a failed call leaves nil, as the interface requires.
    Buffer.reset();
    if (TGRenderResult Result = Injected("CreateVertexBuffer")) return Result;
    // Vertex and index buffers share one numbering; FNextBuffer grows only on success, so a failed
    // creation uses up no name.
    Buffer = std::make_unique<TGRecordedBuffer>(Format("B%d", FNextBuffer++), Size, FLiveBuffers);
    return rrOK;
}

TGRenderResult TGRecordingRenderBackend::CreateIndexBuffer(std::size_t Size,
                                                           std::unique_ptr<IGBackendBuffer>& Buffer) {
    Log(Format("CreateIndexBuffer(%zu)", Size));
    Buffer.reset();
    if (TGRenderResult Result = Injected("CreateIndexBuffer")) return Result;
    Buffer = std::make_unique<TGRecordedBuffer>(Format("B%d", FNextBuffer++), Size, FLiveBuffers);
    return rrOK;
}

TGRenderResult TGRecordingRenderBackend::CreateTexture(int Width, int Height, TGPixelFormat Format,
                                                       bool RenderTarget,
                                                       std::unique_ptr<IGBackendTexture>& Texture) {
    // ::Format names the function, since the parameter Format hides it here.
    Log(::Format("CreateTexture(%d,%d,%u,%d)", Width, Height, unsigned(Format), int(RenderTarget)));
    Texture.reset();
    if (TGRenderResult Result = Injected("CreateTexture")) return Result;
    // Checked after injection: with the default limit, 5000 x 16 answers rrInvalidCall, as does a
    // width or height of 0, and uses up no name.
    if (Width <= 0 || Height <= 0 || Width > FMaxTextureSize.X || Height > FMaxTextureSize.Y)
        return rrInvalidCall;
    Texture = std::make_unique<TGRecordedTexture>(::Format("T%d", FNextTexture++), Width, Height, Format,
                                                  RenderTarget, FLiveTextures);
    return rrOK;
}
