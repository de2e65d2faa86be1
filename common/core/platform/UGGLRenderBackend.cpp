/*
 * Runs a classic fixed-function device's state model on an OpenGL 3.3 core context. State setters
 * record each value in the backend's arrays and then either apply it to OpenGL at once, call
 * Changed, or set FProgramDirty or FLayoutDirty. PrepareDraw, which both draw methods call,
 * bounds-checks the vertex range, re-points the vertex attributes, picks a generated program from
 * a cache keyed by MakeKey, and uploads uniforms when the program's generation is stale. Buffers
 * and textures register in the backend's live sets and call Forget when destroyed, and a backend
 * destroyed first detaches them. Drawing goes into an offscreen back buffer or a render-target
 * texture, and Present scales the back buffer into the window when the context is on screen.
 */
#include "UGGLRenderBackend.h"

#include "UGError.h"
#include "UGWindowHost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace {

// Uploads go through this unit, so that the units of the six stages keep their textures.
constexpr GLenum ScratchUnit = GL_TEXTURE0 + GLMaxStages;

// Clears every queued error flag, so that a following OutOfMemory sees only errors from the calls
// in between.
void DrainErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Whether a call since the last DrainErrors ran out of memory.
bool OutOfMemory() {
    // Reads until the queue is empty, so no flag is left over to be blamed on a later call; error
    // codes other than out-of-memory are dropped.
    bool Result = false;
    for (GLenum Code = glGetError(); Code != GL_NO_ERROR; Code = glGetError())
        Result = Result || Code == GL_OUT_OF_MEMORY;
    return Result;
}

// Maps the classic blend factors; any other value, bfOne included, gives GL_ONE.
GLenum BlendFactor(std::uint32_t Factor) {
    switch (Factor) {
    case bfZero:
        return GL_ZERO;
    case bfSrcColor:
        return GL_SRC_COLOR;
    case bfInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case bfSrcAlpha:
        return GL_SRC_ALPHA;
    case bfInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case bfDestAlpha:
        return GL_DST_ALPHA;
    case bfInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case bfDestColor:
        return GL_DST_COLOR;
    case bfInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// An unknown type falls back to triangles, but the draw methods reject unknown types earlier
// through VertexCountOf.
GLenum PrimitiveMode(TGPrimitiveType Type) {
    switch (Type) {
    case ptPointList:
        return GL_POINTS;
    case ptLineList:
        return GL_LINES;
    case ptLineStrip:
        return GL_LINE_STRIP;
    case ptTriangleList:
        return GL_TRIANGLES;
    case ptTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case ptTriangleFan:
        return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Vertices (or indices) that PrimitiveCount primitives of Type take; -1 for an unknown type.
long long VertexCountOf(TGPrimitiveType Type, long long PrimitiveCount) {
    // Strips and fans share vertices: 10 list triangles take 30 vertices, 10 strip triangles take
    // 12, and 10 line-strip segments take 11.
    switch (Type) {
    case ptPointList:
        return PrimitiveCount;
    case ptLineList:
        return PrimitiveCount * 2;
    case ptLineStrip:
        return PrimitiveCount + 1;
    case ptTriangleList:
        return PrimitiveCount * 3;
    case ptTriangleStrip:
    case ptTriangleFan:
        return PrimitiveCount + 2;
    }
    return -1;
}

// Position 12 bytes, an optional normal 12, diffuse 4, then 8 for each 2D coordinate set, in the
// order PrepareDraw lays them out: position, diffuse and two sets give 12 + 4 + 16 = 32 bytes.
int VertexSizeOf(std::uint32_t FVF) {
    return 12 + ((FVF & fvfNormal) ? 12 : 0) + ((FVF & fvfDiffuse) ? 4 : 0) +
           8 * int((FVF & fvfTexCountMask) >> fvfTexCountShift);
}

// Only these formats carry alpha; the others get alpha swizzled to one in TGGLTexture and forced
// to 255 by Read.
bool HasAlpha(TGPixelFormat Format) {
    return Format == pfA8R8G8B8 || Format == pfA1R5G5B5 || Format == pfA4R4G4B4 || Format == pfA8R3G3B2;
}

// The formats CreateTexture accepts; whichever one is given, storage is RGBA8.
bool KnownFormat(TGPixelFormat Format) {
    switch (Format) {
    case pfR8G8B8:
    case pfA8R8G8B8:
    case pfX8R8G8B8:
    case pfR5G6B5:
    case pfX1R5G5B5:
    case pfA1R5G5B5:
    case pfA4R4G4B4:
    case pfR3G3B2:
    case pfA8R3G3B2:
    case pfX4R4G4B4:
        return true;
    default:
        return false;
    }
}

// The colour and alpha operations a stage may use; any other value ends the stage cascade in
// MakeKey.
bool KnownOp(std::uint32_t Op) {
    return Op == topSelectArg1 || Op == topSelectArg2 || Op == topModulate || Op == topAdd ||
           Op == topBlendFactorAlpha;
}

// Byte channels map to 0..1: 255 gives 1.0 and 128 about 0.502.
void ColorToFloats(TGColor Color, float* Out) {
    Out[0] = Color.R / 255.0f;
    Out[1] = Color.G / 255.0f;
    Out[2] = Color.B / 255.0f;
    Out[3] = Color.A / 255.0f;
}

// Clips Rect to a Width x Height image; false when nothing is left or the pitch cannot hold a row.
bool ClipRect(const TGRect& Rect, int Width, int Height, const void* Bits, int Pitch, TGRect& Clipped) {
    // Rect may reach outside the image: Left -2, Right 10 on an image 8 wide clips to 0..8. The
    // pitch test uses the unclipped width, because Bits is laid out for all of Rect.
    Clipped = {std::max(Rect.Left, 0), std::max(Rect.Top, 0), std::min(Rect.Right, Width),
               std::min(Rect.Bottom, Height)};
    return Bits && Clipped.Width() > 0 && Clipped.Height() > 0 && Pitch >= Rect.Width() * 4;
}

// Reads Rect of the colour attachment of the bound read framebuffer into Bits, row 0 first.
void ReadPixels(const TGRect& Rect, void* Bits, int Pitch, const TGRect& Source, bool OpaqueAlpha) {
    // Reads into a tightly packed scratch copy first and then copies each row at the caller's
    // pitch, so any pitch of at least Width * 4 works.
    std::vector<std::uint8_t> Rows(std::size_t(Source.Width()) * Source.Height() * 4);
    // Alignment 1 and row length 0 put the rows exactly Width * 4 bytes apart, matching RowBytes
    // below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(Source.Left, Source.Top, Source.Width(), Source.Height(), GL_BGRA, GL_UNSIGNED_BYTE,
                 Rows.data());
    // Clipping moved the start: the first clipped pixel lies (Source.Top - Rect.Top) rows and
    // (Source.Left - Rect.Left) pixels into the caller's buffer.
    auto* Out = static_cast<std::uint8_t*>(Bits) + std::ptrdiff_t(Source.Top - Rect.Top) * Pitch +
                std::ptrdiff_t(Source.Left - Rect.Left) * 4;
    const std::size_t RowBytes = std::size_t(Source.Width()) * 4;
    for (int Y = 0; Y < Source.Height(); ++Y) {
        std::uint8_t* Row = Out + std::ptrdiff_t(Y) * Pitch;
        std::memcpy(Row, Rows.data() + RowBytes * std::size_t(Y), RowBytes);
        // In BGRA order the alpha bytes are every fourth byte from offset 3.
        if (OpaqueAlpha)
            for (std::size_t X = 3; X < RowBytes; X += 4)
                Row[X] = 255;
    }
}

} // namespace

// A vertex or index buffer: the memory copy that Lock hands out, and the OpenGL buffer that
// Unlock fills from it.
class TGGLBuffer final : public IGBackendBuffer {
public:
    // Uploads the zeroed copy at once, so the OpenGL buffer has its full size before any Lock.
    // GL_COPY_WRITE_BUFFER leaves the array and element bindings used for drawing untouched.
    // Registering with the backend lets the backend detach the buffer if the backend goes first.
    TGGLBuffer(TGGLRenderBackend* Backend, std::size_t Size) : FBackend(Backend), FData(Size) {
        glGenBuffers(1, &FName);
        glBindBuffer(GL_COPY_WRITE_BUFFER, FName);
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(Size), FData.data(), GL_DYNAMIC_DRAW);
        FBackend->FBuffers.insert(this);
    }
    ~TGGLBuffer() override {
        // A detached buffer has no backend and its name is already gone, so there is nothing to
        // delete.
        if (!FBackend) return;
        // Forgotten before the name is deleted, so the backend drops it as stream or index buffer
        // first.
        FBackend->Forget(this);
        glDeleteBuffers(1, &FName);
    }
    TGGLBuffer(const TGGLBuffer&) = delete;
    TGGLBuffer& operator=(const TGGLBuffer&) = delete;

    std::size_t GetSize() const override { return FData.size(); }
    // Hands out the memory copy. Nothing reaches OpenGL until Unlock, and the copy also serves the
    // bounds checks in PrepareDraw and DrawIndexedPrimitive.
    void* Lock() override {
        FLocked = true;
        return FData.data();
    }
    void Unlock() override {
        // Unlock without Lock does nothing; each Unlock sends the whole copy again, whatever part
        // was written.
        if (!FLocked) return;
        FLocked = false;
        if (!FBackend) return;
        glBindBuffer(GL_COPY_WRITE_BUFFER, FName);
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(FData.size()), FData.data());
    }
    // The backend goes first: drop the OpenGL buffer while its context is still current.
    void Detach(bool Current) {
        // Current is false when the backend could not make its context current; then only the name
        // is dropped.
        if (Current) glDeleteBuffers(1, &FName);
        FName = 0;
        FBackend = nullptr;
    }

    TGGLRenderBackend* FBackend;
    GLuint FName = 0;
    std::vector<std::uint8_t> FData;
    bool FLocked = false;
};

// A texture stored as RGBA8 whatever its format; formats without alpha sample alpha 1.
class TGGLTexture final : public IGBackendTexture {
public:
    TGGLTexture(TGGLRenderBackend* Backend, int Width, int Height, TGPixelFormat Format, bool RenderTarget)
        : FBackend(Backend), FWidth(Width), FHeight(Height), FFormat(Format), FRenderTarget(RenderTarget) {
        // Allocates storage without data; CreateTexture then clears it before handing the texture
        // out.
        glGenTextures(1, &FName);
        glActiveTexture(ScratchUnit);
        glBindTexture(GL_TEXTURE_2D, FName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        // A single level, so the texture is complete whatever minification filter a stage's
        // sampler asks for.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The stored alpha stays as uploaded; only sampling reads 1 for formats without alpha.
        if (!HasAlpha(Format)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        FBackend->FTextureObjects.insert(this);
    }
    ~TGGLTexture() override {
        if (!FBackend) return;
        FBackend->Forget(this);
        glDeleteTextures(1, &FName);
    }
    TGGLTexture(const TGGLTexture&) = delete;
    TGGLTexture& operator=(const TGGLTexture&) = delete;

    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    TGPixelFormat GetFormat() const override { return FFormat; }
    bool IsRenderTarget() const override { return FRenderTarget; }

    void Update(const TGRect& Rect, const void* Bits, int Pitch) override {
        TGRect Part;
        if (!FBackend || !ClipRect(Rect, FWidth, FHeight, Bits, Pitch, Part)) return;
        // Points at the first clipped pixel in the caller's buffer, shifted by whole rows and
        // pixels as in ReadPixels.
        const auto* First = static_cast<const std::uint8_t*>(Bits) +
                            std::ptrdiff_t(Part.Top - Rect.Top) * Pitch +
                            std::ptrdiff_t(Part.Left - Rect.Left) * 4;
        std::vector<std::uint8_t> Packed;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A pitch of 1024 bytes lets OpenGL step 256 pixels per row straight over the caller's
        // memory, with no copy.
        if (Pitch % 4 == 0) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, Pitch / 4);
        } else {
            // A pitch that is no whole number of pixels: OpenGL cannot step it, copy the rows.
            const std::size_t RowBytes = std::size_t(Part.Width()) * 4;
            Packed.resize(RowBytes * std::size_t(Part.Height()));
            for (int Y = 0; Y < Part.Height(); ++Y)
                std::memcpy(Packed.data() + RowBytes * std::size_t(Y), First + std::ptrdiff_t(Y) * Pitch,
                            RowBytes);
            First = Packed.data();
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        glActiveTexture(ScratchUnit);
        glBindTexture(GL_TEXTURE_2D, FName);
        glTexSubImage2D(GL_TEXTURE_2D, 0, Part.Left, Part.Top, Part.Width(), Part.Height(), GL_BGRA,
                        GL_UNSIGNED_BYTE, First);
        // Reset so that later uploads of tightly packed data are not stepped by this pitch.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }

    void Read(const TGRect& Rect, void* Bits, int Pitch) override {
        TGRect Part;
        if (!FBackend || !ClipRect(Rect, FWidth, FHeight, Bits, Pitch, Part)) return;
        // The texture is attached to the backend's read framebuffer only for this read and
        // detached again afterwards.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FBackend->FReadFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FName, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Rect is passed along with Part, so ReadPixels can place the clipped rows where they
        // belong in Bits.
        ReadPixels(Rect, Bits, Pitch, Part, !HasAlpha(FFormat));
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }

    void Detach(bool Current) {
        if (Current) glDeleteTextures(1, &FName);
        FName = 0;
        FBackend = nullptr;
    }

    TGGLRenderBackend* FBackend;
    GLuint FName = 0;
    int FWidth, FHeight;
    TGPixelFormat FFormat;
    bool FRenderTarget;
};

TGGLRenderBackend::TGGLRenderBackend(std::shared_ptr<IGGLContext> Context) : FContext(std::move(Context)) {
    FContext->MakeCurrent();
    // epoxy gives the version times ten, so 3.3 is 33; an OpenGL ES context is refused too.
    // Nothing has been created yet when this throws.
    if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl())
        throw Error(Format("OpenGL 3.3 is not available: the context offers version %d.%d",
                           epoxy_gl_version() / 10, epoxy_gl_version() % 10));
    // One vertex array serves the backend's whole life: a core context needs one bound to draw,
    // and PrepareDraw re-points its attributes.
    glGenVertexArrays(1, &FVertexArray);
    glBindVertexArray(FVertexArray);
    // Each stage's sampler stays bound to its unit, so ApplySampler can change filtering and
    // addressing without touching the textures.
    glGenSamplers(GLMaxStages, FSamplers);
    for (int I = 0; I < GLMaxStages; ++I)
        glBindSampler(GLuint(I), FSamplers[I]);
    // FTargetFramebuffer carries render-target textures; FReadFramebuffer serves texture reads and
    // the clear of new textures.
    glGenFramebuffers(1, &FTargetFramebuffer);
    glGenFramebuffers(1, &FReadFramebuffer);
    // Flat shading takes the colour of a triangle's first vertex, as the classic pipeline does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Point size then comes from the shader program, which receives rsPointSize as a uniform.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // LEQUAL lets a second pass over the same geometry at equal depth still pass.
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    // The scratch unit stays active between calls; SetTexture switches units and returns to it.
    glActiveTexture(ScratchUnit);
    // Default present parameters give the first back buffer its size until Reset.
    const TGPresentParameters Defaults;
    CreateBackBuffer(Defaults.Width, Defaults.Height);
    RestoreDefaults();
}

TGGLRenderBackend::~TGGLRenderBackend() {
    bool Current = true;
    try {
        FContext->MakeCurrent();
    } catch (const Exception& E) {
        // The context went first (its window is gone): its objects went with it.
        ODSF("Render backend: %s", E.what());
        Current = false;
    }
    // Buffers and textures that outlive the backend are detached, so their later Unlock or
    // destruction no longer calls into OpenGL.
    for (TGGLBuffer* Buffer : FBuffers)
        Buffer->Detach(Current);
    for (TGGLTexture* Texture : FTextureObjects)
        Texture->Detach(Current);
    if (!Current) {
        // Programs delete their names when destroyed: keep them from calling into no context.
        for (auto& Entry : FPrograms)
            static_cast<void>(Entry.second.release());
        return;
    }
    // Programs go first while the context is current, then the back buffer, the shared target
    // depth buffer, the framebuffers, samplers and vertex array.
    FPrograms.clear();
    DeleteBackBuffer();
    glDeleteRenderbuffers(1, &FTargetDepth);
    glDeleteFramebuffers(1, &FTargetFramebuffer);
    glDeleteFramebuffers(1, &FReadFramebuffer);
    glDeleteSamplers(GLMaxStages, FSamplers);
    glDeleteVertexArrays(1, &FVertexArray);
}

// Deleting first makes this a resize. Reset calls it a second time to return to the old size when
// the new one runs out of memory.
void TGGLRenderBackend::CreateBackBuffer(int Width, int Height) {
    DeleteBackBuffer();
    glGenFramebuffers(1, &FBackFramebuffer);
    glGenRenderbuffers(1, &FBackColor);
    glGenRenderbuffers(1, &FBackDepth);
    // RGB only: blending with destination alpha must see 1.
    glBindRenderbuffer(GL_RENDERBUFFER, FBackColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, Width, Height);
    glBindRenderbuffer(GL_RENDERBUFFER, FBackDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, Width, Height);
    // Leaves the new back buffer bound for drawing, whatever the current target; RestoreDefaults
    // or BindTarget rebinds the right one afterwards.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FBackFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FBackColor);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, FBackDepth);
    FBackSize = {Width, Height};
}

// OpenGL ignores name 0, so this may run before the first back buffer exists and again right after
// itself without effect.
void TGGLRenderBackend::DeleteBackBuffer() {
    glDeleteFramebuffers(1, &FBackFramebuffer);
    glDeleteRenderbuffers(1, &FBackColor);
    glDeleteRenderbuffers(1, &FBackDepth);
    FBackFramebuffer = FBackColor = FBackDepth = 0;
}

// Brings back the classic device's starting states through the ordinary setters, so OpenGL state,
// recorded values and dirty flags agree. Also drops any render target, restores a full viewport
// and resets transforms, material and lights. Runs at construction and after each successful
// Reset.
void TGGLRenderBackend::RestoreDefaults() {
    FRenderTarget = nullptr;
    BindTarget();
    FViewport = {0, 0, FBackSize.X, FBackSize.Y, 0, 1};
    ApplyViewport();
    // The classic device's initial states.
    const float One = 1;
    // rsPointSize holds a float's bits in a uint32: 1.0f is copied bitwise here and read back the
    // same way in UploadUniforms.
    std::uint32_t OneBits = 0;
    std::memcpy(&OneBits, &One, sizeof(OneBits));
    const std::pair<TGRenderStateType, std::uint32_t> States[] = {
        {rsAlphaBlendEnable, 0},
        {rsSrcBlend, bfOne},
        {rsDestBlend, bfZero},
        {rsAlphaTestEnable, 0},
        {rsAlphaRef, 0},
        {rsAlphaFunc, 8}, // always
        {rsZEnable, 1},
        {rsZWriteEnable, 1},
        {rsCullMode, 3}, // counter-clockwise faces
        {rsShadeMode, 2},
        {rsFillMode, 3},
        {rsLighting, 1},
        {rsSpecularEnable, 0},
        {rsNormalizeNormals, 0},
        {rsMultiSampleAntialias, 1},
        {rsPointSize, OneBits},
        {rsTextureFactor, 0xFFFFFFFFu},
        {rsDiffuseMaterialSource, msColor1},
        {rsAmbientMaterialSource, msMaterial},
        {rsSpecularMaterialSource, msColor2},
    };
    // The table must have exactly rsCount entries.
    static_assert(std::size(States) == rsCount);
    for (const auto& [State, Value] : States)
        SetRenderState(State, Value);
    // Stage 0 modulates texture by the current colour and takes texture alpha; all other stages
    // are disabled. Every stage gets point filtering, wrap addressing, a zero last state value and
    // no texture.
    for (int Stage = 0; Stage < GLMaxStages; ++Stage) {
        const std::uint32_t Values[tssCount] = {Stage == 0 ? topModulate : topDisable,
                                                tarTexture,
                                                tarCurrent,
                                                Stage == 0 ? topSelectArg1 : topDisable,
                                                tarTexture,
                                                tarCurrent,
                                                tftPoint,
                                                tftPoint,
                                                tadWrap,
                                                tadWrap,
                                                0};
        for (int I = 0; I < tssCount; ++I)
            SetTextureStageState(Stage, TGTextureStageStateType(I), Values[I]);
        SetTexture(Stage, nullptr);
    }
    for (auto& Transform : FTransforms)
        Transform = MatIdentity();
    FMaterial = {};
    // Each light starts as white diffuse pointing along +z and disabled.
    for (int I = 0; I < GLMaxLights; ++I) {
        FLights[I] = {};
        FLights[I].Diffuse = {1, 1, 1, 0};
        FLights[I].Direction = {0, 0, 1};
        FLightEnabled[I] = false;
    }
    // Stream, indices and FVF are dropped, and both dirty flags are set so the next draw rebuilds
    // the layout and picks a program.
    FStream = nullptr;
    FStride = 0;
    FFVF = 0;
    FIndices = nullptr;
    FLayoutDirty = true;
    FProgramDirty = true;
    Changed();
}

// Refuses a size that is not positive or beyond the renderbuffer limit before anything changes;
// the swap interval follows VSync only after that check.
TGRenderResult TGGLRenderBackend::Reset(const TGPresentParameters& Parameters) {
    FContext->MakeCurrent();
    GLint MaxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &MaxSize);
    if (Parameters.Width <= 0 || Parameters.Height <= 0 || Parameters.Width > MaxSize ||
        Parameters.Height > MaxSize)
        return rrInvalidCall;
    FContext->SetSwapInterval(Parameters.VSync ? 1 : 0);
    // Flushes old errors so that OutOfMemory judges only the new allocation.
    DrainErrors();
    CreateBackBuffer(Parameters.Width, Parameters.Height);
    if (OutOfMemory()) {
        // Recreates the old size, so a failed Reset still leaves a back buffer to draw into; the
        // defaults are not restored on this path.
        CreateBackBuffer(FBackSize.X, FBackSize.Y);
        return rrOutOfVideoMemory;
    }
    RestoreDefaults();
    return rrOK;
}

TGPoint TGGLRenderBackend::GetMaxTextureSize() const {
    GLint Size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &Size);
    return {Size, Size};
}

// Counts every present, offscreen ones too. An offscreen context has nothing to show, so the frame
// simply stays in the back buffer for ReadBackBuffer.
TGRenderResult TGGLRenderBackend::Present() {
    ++FPresentCount;
    if (!FContext->IsOnScreen()) return rrOK;
    const TGPoint Size = FContext->GetDrawableSize();
    // The whole window is cleared black, so the area outside Shown stays black.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, Size.X, Size.Y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The back buffer's row 0 is its top row, the window's is its bottom row: the blit turns it
    // over while scaling.
    const TGRect Shown = LetterboxRect(Size, FBackSize);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FBackFramebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Destination y is mirrored: for a 1280 x 720 window with Shown from Top 0 to Bottom 720, the
    // blit's destination runs from y 720 down to y 0.
    glBlitFramebuffer(0, 0, FBackSize.X, FBackSize.Y, Shown.Left, Size.Y - Shown.Top, Shown.Right,
                      Size.Y - Shown.Bottom, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    FContext->SwapBuffers();
    // The blit changed the draw framebuffer and viewport; restoring both lets drawing go on into
    // the current target.
    BindTarget();
    ApplyViewport();
    return rrOK;
}

// glClear ignores the viewport, so the scissor confines the clear to it.
TGRenderResult TGGLRenderBackend::Clear(TGColor Color, float Z) {
    float Rgba[4];
    ColorToFloats(Color, Rgba);
    glEnable(GL_SCISSOR_TEST);
    glScissor(FViewport.X, FViewport.Y, std::max(FViewport.Width, 0), std::max(FViewport.Height, 0));
    glClearColor(Rgba[0], Rgba[1], Rgba[2], Rgba[3]);
    // Depth is clamped to 0..1, the range a depth buffer can hold.
    glClearDepth(std::clamp(double(Z), 0.0, 1.0));
    // Depth writes must be on for glClear to clear depth; the recorded rsZWriteEnable is put back
    // after the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(FRenderStates[rsZWriteEnable] ? GL_TRUE : GL_FALSE);
    glDisable(GL_SCISSOR_TEST);
    return rrOK;
}

// Always reads the whole back buffer. Null Bits or a pitch below Width * 4 gives rrInvalidCall.
TGRenderResult TGGLRenderBackend::ReadBackBuffer(void* Bits, int Pitch) {
    const TGRect All{0, 0, FBackSize.X, FBackSize.Y};
    TGRect Part;
    if (!ClipRect(All, FBackSize.X, FBackSize.Y, Bits, Pitch, Part)) return rrInvalidCall;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FBackFramebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    ReadPixels(All, Bits, Pitch, Part, true);
    return rrOK;
}

// With no render target, drawing goes to the back buffer. Otherwise it goes to the shared target
// framebuffer, with the target texture attached as colour.
void TGGLRenderBackend::BindTarget() {
    if (!FRenderTarget) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FBackFramebuffer);
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FTargetFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FRenderTarget->FName, 0);
    // One depth buffer serves every render target: it grows to the largest one drawn into.
    if (!FTargetDepth || FTargetDepthSize.X < FRenderTarget->FWidth ||
        FTargetDepthSize.Y < FRenderTarget->FHeight) {
        // A 256 x 64 target after a 128 x 128 one makes the depth buffer 256 x 128; a later
        // smaller target reuses it without reallocation.
        FTargetDepthSize = {std::max(FTargetDepthSize.X, FRenderTarget->FWidth),
                            std::max(FTargetDepthSize.Y, FRenderTarget->FHeight)};
        if (!FTargetDepth) glGenRenderbuffers(1, &FTargetDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, FTargetDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, FTargetDepthSize.X, FTargetDepthSize.Y);
    }
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, FTargetDepth);
}

// Negative sizes become 0 and the depth range is clamped to 0..1.
void TGGLRenderBackend::ApplyViewport() {
    glViewport(FViewport.X, FViewport.Y, std::max(FViewport.Width, 0), std::max(FViewport.Height, 0));
    glDepthRange(std::clamp(double(FViewport.MinZ), 0.0, 1.0), std::clamp(double(FViewport.MaxZ), 0.0, 1.0));
    // Called because UploadUniforms derives the pixel shift from the viewport size.
    Changed();
}

void TGGLRenderBackend::ApplyCullMode() {
    // Clip-space y turns over and every target keeps row 0 on top, so window coordinates run as
    // on the classic device (y down): its clockwise triangles have a positive area, which is
    // OpenGL's counter-clockwise (front, with glFrontFace(GL_CCW)).
    switch (FRenderStates[rsCullMode]) {
    // Value 2 culls the classic clockwise faces, which are OpenGL fronts as noted above; 3 culls
    // the counter-clockwise ones; any other value culls nothing.
    case 2:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case 3:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
}

void TGGLRenderBackend::ApplyBlendFunc() {
    glBlendFunc(BlendFactor(FRenderStates[rsSrcBlend]), BlendFactor(FRenderStates[rsDestBlend]));
}

// Only tftLinear filters linearly; any other filter value gives nearest. Any address value other
// than clamp or mirror wraps.
void TGGLRenderBackend::ApplySampler(int Stage) {
    const auto* Values = FStageStates[Stage];
    const auto Filter = [](std::uint32_t Value) { return Value == tftLinear ? GL_LINEAR : GL_NEAREST; };
    const auto Address = [](std::uint32_t Value) {
        return Value == tadClamp ? GL_CLAMP_TO_EDGE : Value == tadMirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    const GLuint Sampler = FSamplers[Stage];
    glSamplerParameteri(Sampler, GL_TEXTURE_MIN_FILTER, Filter(Values[tssMinFilter]));
    glSamplerParameteri(Sampler, GL_TEXTURE_MAG_FILTER, Filter(Values[tssMagFilter]));
    glSamplerParameteri(Sampler, GL_TEXTURE_WRAP_S, Address(Values[tssAddressU]));
    glSamplerParameteri(Sampler, GL_TEXTURE_WRAP_T, Address(Values[tssAddressV]));
}

// Records every in-range value, then applies the states that map straight onto OpenGL. States that
// only feed uniforms call Changed, and the rest shape the generated shader, so they mark the
// program dirty.
void TGGLRenderBackend::SetRenderState(TGRenderStateType State, std::uint32_t Value) {
    if (State >= rsCount) return;
    FRenderStates[State] = Value;
    switch (State) {
    case rsAlphaBlendEnable:
        if (Value)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        break;
    case rsSrcBlend:
    case rsDestBlend:
        ApplyBlendFunc();
        break;
    case rsZEnable:
        if (Value)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        break;
    case rsZWriteEnable:
        glDepthMask(Value ? GL_TRUE : GL_FALSE);
        break;
    case rsCullMode:
        ApplyCullMode();
        break;
    case rsFillMode:
        // 1 draws points, 2 lines, anything else filled polygons.
        glPolygonMode(GL_FRONT_AND_BACK, Value == 1 ? GL_POINT : Value == 2 ? GL_LINE : GL_FILL);
        break;
    case rsAlphaRef:
    case rsPointSize:
    case rsTextureFactor:
        Changed();
        break;
    case rsMultiSampleAntialias:
        break; // the back buffer has a single sample
    default:
        FProgramDirty = true;
        break;
    }
}

// Filter and address states go straight into the stage's sampler; all the other stage states shape
// the shader.
void TGGLRenderBackend::SetTextureStageState(int Stage, TGTextureStageStateType State, std::uint32_t Value) {
    if (Stage < 0 || Stage >= GLMaxStages || State >= tssCount) return;
    FStageStates[Stage][State] = Value;
    switch (State) {
    case tssMinFilter:
    case tssMagFilter:
    case tssAddressU:
    case tssAddressV:
        ApplySampler(Stage);
        break;
    default:
        FProgramDirty = true;
        break;
    }
}

// The program is marked dirty only when a stage gains or loses a texture, because the key records
// only whether a texture is set; swapping one texture for another just rebinds.
void TGGLRenderBackend::SetTexture(int Stage, IGBackendTexture* Texture) {
    if (Stage < 0 || Stage >= GLMaxStages) return;
    auto* Ours = dynamic_cast<TGGLTexture*>(Texture);
    if (Ours && Ours->FBackend != this) Ours = nullptr; // another backend's texture cannot be drawn here
    if ((FTextures[Stage] == nullptr) != (Ours == nullptr)) FProgramDirty = true;
    FTextures[Stage] = Ours;
    glActiveTexture(GL_TEXTURE0 + GLenum(Stage));
    glBindTexture(GL_TEXTURE_2D, Ours ? Ours->FName : 0);
    glActiveTexture(ScratchUnit);
}

void TGGLRenderBackend::SetTransform(TGTransformType Type, const TGMatrix& Matrix) {
    if (Type >= ttCount) return;
    FTransforms[Type] = Matrix;
    Changed();
}

void TGGLRenderBackend::SetViewport(const TGBackendViewport& Viewport) {
    FViewport = Viewport;
    ApplyViewport();
}

void TGGLRenderBackend::SetMaterial(const TGBackendMaterial& Material) {
    FMaterial = Material;
    Changed();
}

// A change of type rebuilds the program because the key records light types; all other light
// values are uniforms.
void TGGLRenderBackend::SetLight(int Index, const TGBackendLight& Light) {
    if (Index < 0 || Index >= GLMaxLights) return;
    if (Light.Type != FLights[Index].Type) FProgramDirty = true;
    FLights[Index] = Light;
    Changed();
}

void TGGLRenderBackend::LightEnable(int Index, bool Enable) {
    if (Index < 0 || Index >= GLMaxLights) return;
    // Always marks the program dirty, since the key includes only enabled lights.
    FLightEnabled[Index] = Enable;
    FProgramDirty = true;
}

void TGGLRenderBackend::SetStreamSource(IGBackendBuffer* VertexBuffer, int Stride) {
    auto* Ours = dynamic_cast<TGGLBuffer*>(VertexBuffer);
    // A null or foreign buffer leaves no stream, so draws fail in PrepareDraw until a buffer of
    // this backend is set.
    FStream = Ours && Ours->FBackend == this ? Ours : nullptr;
    FStride = Stride;
    FLayoutDirty = true;
}

void TGGLRenderBackend::SetVertexShader(std::uint32_t FVF) {
    FFVF = FVF;
    FLayoutDirty = true;
    FProgramDirty = true;
}

void TGGLRenderBackend::SetIndices(IGBackendBuffer* IndexBuffer) {
    auto* Ours = dynamic_cast<TGGLBuffer*>(IndexBuffer);
    FIndices = Ours && Ours->FBackend == this ? Ours : nullptr;
}

TGRenderResult TGGLRenderBackend::SetRenderTarget(IGBackendTexture* Target) {
    auto* Ours = dynamic_cast<TGGLTexture*>(Target);
    // Only this backend's textures created as render targets qualify; null returns drawing to the
    // back buffer.
    if (Target && (!Ours || Ours->FBackend != this || !Ours->FRenderTarget)) return rrInvalidCall;
    FRenderTarget = Ours;
    BindTarget();
    // As on the classic device, a new target brings a viewport over all of it.
    FViewport = {0, 0, Ours ? Ours->FWidth : FBackSize.X, Ours ? Ours->FHeight : FBackSize.Y, 0, 1};
    ApplyViewport();
    return rrOK;
}

// Builds the cache key from the states that change the generated code; values that only feed
// uniforms stay out of it, so programs are shared across them.
TGGLShaderKey TGGLRenderBackend::MakeKey() const {
    TGGLShaderKey Key;
    Key.HasNormal = (FFVF & fvfNormal) ? 1 : 0;
    Key.HasDiffuse = (FFVF & fvfDiffuse) ? 1 : 0;
    // More than six coordinate sets in the FVF count as six.
    Key.TexCount = std::uint8_t(std::min<std::uint32_t>((FFVF & fvfTexCountMask) >> fvfTexCountShift, 6));
    Key.Flat = FRenderStates[rsShadeMode] == 1 ? 1 : 0;
    if (FRenderStates[rsAlphaTestEnable]) {
        const std::uint32_t Func = FRenderStates[rsAlphaFunc];
        // A function value outside 1..8 falls back to 8.
        Key.AlphaFunc = std::uint8_t(Func >= 1 && Func <= 8 ? Func : 8);
        if (Key.AlphaFunc == 8) Key.AlphaFunc = 0; // always passes: no test at all
    }
    if (FRenderStates[rsLighting]) {
        Key.Lighting = 1;
        Key.NormalizeNormals = FRenderStates[rsNormalizeNormals] ? 1 : 0;
        Key.SpecularEnable = FRenderStates[rsSpecularEnable] ? 1 : 0;
        const auto Source = [](std::uint32_t Value) {
            // A source value above msColor2 falls back to msMaterial.
            return std::uint8_t(Value <= msColor2 ? Value : msMaterial);
        };
        Key.DiffuseSource = Source(FRenderStates[rsDiffuseMaterialSource]);
        Key.AmbientSource = Source(FRenderStates[rsAmbientMaterialSource]);
        Key.SpecularSource = Source(FRenderStates[rsSpecularMaterialSource]);
        for (int I = 0; I < GLMaxLights; ++I) {
            const auto Type = FLights[I].Type;
            // Only enabled lights whose type lies from bltPoint to bltDirectional enter the key.
            if (FLightEnabled[I] && Type >= bltPoint && Type <= bltDirectional) Key.LightTypes[I] = Type;
        }
    }
    for (int S = 0; S < GLMaxStages; ++S) {
        const auto* Values = FStageStates[S];
        if (!KnownOp(Values[tssColorOp])) break; // DISABLE ends the cascade
        auto& Stage = Key.Stages[S];
        Stage.ColorOp = std::uint8_t(Values[tssColorOp]);
        Stage.ColorArg1 = std::uint8_t(std::min<std::uint32_t>(Values[tssColorArg1], 0xFF));
        Stage.ColorArg2 = std::uint8_t(std::min<std::uint32_t>(Values[tssColorArg2], 0xFF));
        // A stage samples only when one of its arguments names tarTexture and a texture is set;
        // with no such argument it samples nothing, even with a texture bound.
        bool UsesTexture = Stage.ColorArg1 == tarTexture || Stage.ColorArg2 == tarTexture;
        if (KnownOp(Values[tssAlphaOp])) {
            Stage.AlphaOp = std::uint8_t(Values[tssAlphaOp]);
            Stage.AlphaArg1 = std::uint8_t(std::min<std::uint32_t>(Values[tssAlphaArg1], 0xFF));
            Stage.AlphaArg2 = std::uint8_t(std::min<std::uint32_t>(Values[tssAlphaArg2], 0xFF));
            UsesTexture = UsesTexture || Stage.AlphaArg1 == tarTexture || Stage.AlphaArg2 == tarTexture;
        }
        if (UsesTexture && FTextures[S]) {
            Stage.HasTexture = 1;
            // Flag value 2 turns on the stage's texture transform; any other value leaves the
            // coordinates as they are.
            Stage.Transform = Values[tssTextureTransformFlags] == 2 ? 1 : 0;
            // Stage S uses coordinate set S when the vertex has it and set 0 otherwise; 0xFF marks
            // a vertex without any set. With 2 sets, stage 3 reads set 0.
            Stage.TexCoord = Key.TexCount == 0 ? 0xFF : std::uint8_t(S < Key.TexCount ? S : 0);
        }
    }
    return Key;
}

void TGGLRenderBackend::UploadUniforms(TGGLShaderProgram& Program) {
    // The generation is stored before the upload, and a program that already holds the current
    // generation is skipped.
    if (Program.UploadedGeneration == FGeneration) return;
    Program.UploadedGeneration = FGeneration;
    const TGMatrix& World = FTransforms[ttWorld];
    const TGMatrix& View = FTransforms[ttView];
    // Row vectors: a vertex goes through v * World * View * Projection, so the products run left
    // to right.
    const TGMatrix WorldView = World * View;
    const TGMatrix WorldViewProj = WorldView * FTransforms[ttProjection];
    // OpenGL reads the rows of a row-vector matrix as columns: M * v in GLSL is v * M here.
    glUniformMatrix4fv(Program.WorldViewProj, 1, GL_FALSE, &WorldViewProj.M[0][0]);
    // One over the viewport size per axis, for example 1/640 for a width of 640; an empty viewport
    // gives 0 rather than a division by zero.
    const float ShiftX = FViewport.Width > 0 ? 1.0f / float(FViewport.Width) : 0.0f;
    const float ShiftY = FViewport.Height > 0 ? 1.0f / float(FViewport.Height) : 0.0f;
    glUniform2f(Program.PixelShift, ShiftX, ShiftY);
    float PointSize = 1;
    std::memcpy(&PointSize, &FRenderStates[rsPointSize], sizeof(PointSize));
    if (!(PointSize >= 1)) PointSize = 1; // also NaN
    // Sizes above 256 are capped at 256.
    glUniform1f(Program.PointSize, std::min(PointSize, 256.0f));
    // Only the first three rows of the first two columns of each texture matrix are sent, packed
    // three floats per stage.
    float TexU[GLMaxStages * 3], TexV[GLMaxStages * 3];
    for (int S = 0; S < GLMaxStages; ++S) {
        const TGMatrix& M = FTransforms[ttTexture0 + S];
        for (int R = 0; R < 3; ++R) {
            TexU[S * 3 + R] = M.M[R][0];
            TexV[S * 3 + R] = M.M[R][1];
        }
    }
    glUniform3fv(Program.TexU, GLMaxStages, TexU);
    glUniform3fv(Program.TexV, GLMaxStages, TexV);
    float Factor[4];
    ColorToFloats(TGColor(FRenderStates[rsTextureFactor]), Factor);
    glUniform4fv(Program.TextureFactor, 1, Factor);
    // The alpha reference is capped at 255 and sent as an integer.
    glUniform1i(Program.AlphaRef, GLint(std::min<std::uint32_t>(FRenderStates[rsAlphaRef], 255)));
    // The uniforms below are uploaded only for programs built with lighting.
    if (!Program.Lighting) return;
    glUniformMatrix4fv(Program.WorldView, 1, GL_FALSE, &WorldView.M[0][0]);
    // Normals go through the inverse transpose, so that scaling does not tilt them.
    TGMatrix Inverse;
    // A world-view matrix that cannot be inverted falls back to identity for the normals.
    if (!MatInverse(WorldView, Inverse)) Inverse = MatIdentity();
    float Normal[9];
    for (int R = 0; R < 3; ++R)
        for (int C = 0; C < 3; ++C)
            Normal[R * 3 + C] = Inverse.M[C][R];
    glUniformMatrix3fv(Program.NormalMatrix, 1, GL_FALSE, Normal);
    const auto Color4 = [](const TGColorValue& V) { return std::array<float, 4>{V.R, V.G, V.B, V.A}; };
    glUniform4fv(Program.MatDiffuse, 1, Color4(FMaterial.Diffuse).data());
    glUniform4fv(Program.MatAmbient, 1, Color4(FMaterial.Ambient).data());
    glUniform4fv(Program.MatSpecular, 1, Color4(FMaterial.Specular).data());
    glUniform4fv(Program.MatEmissive, 1, Color4(FMaterial.Emissive).data());
    glUniform1f(Program.MatPower, FMaterial.Power);
    float Position[GLMaxLights * 3], Direction[GLMaxLights * 3], Spot[GLMaxLights * 3];
    float Diffuse[GLMaxLights * 4], Specular[GLMaxLights * 4], Ambient[GLMaxLights * 4],
        Attenuation[GLMaxLights * 4];
    for (int I = 0; I < GLMaxLights; ++I) {
        const TGBackendLight& Light = FLights[I];
        // Lighting runs in camera space: the lights go there once per change, not per vertex.
        const TGVector P = VecTransform(Light.Position, View);
        const TGVector D = VecNormalizeSafe(VecTransformNormal(Light.Direction, View));
        const float Vectors[2][3] = {{P.X, P.Y, P.Z}, {D.X, D.Y, D.Z}};
        std::memcpy(Position + I * 3, Vectors[0], sizeof(Vectors[0]));
        std::memcpy(Direction + I * 3, Vectors[1], sizeof(Vectors[1]));
        std::memcpy(Diffuse + I * 4, Color4(Light.Diffuse).data(), 16);
        std::memcpy(Specular + I * 4, Color4(Light.Specular).data(), 16);
        std::memcpy(Ambient + I * 4, Color4(Light.Ambient).data(), 16);
        // Three attenuation factors and the range are packed into one vec4 per light.
        const float Att[4] = {Light.Attenuation0, Light.Attenuation1, Light.Attenuation2, Light.Range};
        std::memcpy(Attenuation + I * 4, Att, sizeof(Att));
        // Cosines of half the inner and outer cone angles, plus the falloff: Theta pi/3 stores
        // cos(pi/6), about 0.866.
        Spot[I * 3] = std::cos(Light.Theta / 2);
        Spot[I * 3 + 1] = std::cos(Light.Phi / 2);
        Spot[I * 3 + 2] = Light.Falloff;
    }
    glUniform3fv(Program.LightPosition, GLMaxLights, Position);
    glUniform3fv(Program.LightDirection, GLMaxLights, Direction);
    glUniform3fv(Program.LightSpot, GLMaxLights, Spot);
    glUniform4fv(Program.LightDiffuse, GLMaxLights, Diffuse);
    glUniform4fv(Program.LightSpecular, GLMaxLights, Specular);
    glUniform4fv(Program.LightAmbient, GLMaxLights, Ambient);
    glUniform4fv(Program.LightAttenuation, GLMaxLights, Attenuation);
}

// Checks the stream and the vertex range, then brings the layout and program up to date and
// uploads stale uniforms. False means the draw must not run.
bool TGGLRenderBackend::PrepareDraw(int VertexCount, int FirstVertex) {
    // Vertices must have exactly an untransformed xyz position as the FVF's position kind; other
    // position kinds are refused.
    if (!FStream || (FFVF & 0x00E) != fvfXYZ) return false;
    const int VertexSize = VertexSizeOf(FFVF);
    if (FStride < VertexSize || FirstVertex < 0 || VertexCount <= 0) return false;
    // Every vertex read must lie inside the buffer: OpenGL does not check.
    const long long End = (static_cast<long long>(FirstVertex) + VertexCount - 1) * FStride + VertexSize;
    if (End > static_cast<long long>(FStream->FData.size())) return false;
    // The layout is rebuilt only after the stream, stride or FVF changed.
    if (FLayoutDirty) {
        FLayoutDirty = false;
        glBindBuffer(GL_ARRAY_BUFFER, FStream->FName);
        const auto At = [](std::size_t Offset) { return reinterpret_cast<const void*>(Offset); };
        std::size_t Offset = 0;
        glEnableVertexAttribArray(GLAttrPosition);
        glVertexAttribPointer(GLAttrPosition, 3, GL_FLOAT, GL_FALSE, FStride, At(Offset));
        Offset += 12;
        if (FFVF & fvfNormal) {
            glEnableVertexAttribArray(GLAttrNormal);
            glVertexAttribPointer(GLAttrNormal, 3, GL_FLOAT, GL_FALSE, FStride, At(Offset));
            Offset += 12;
        } else {
            glDisableVertexAttribArray(GLAttrNormal);
            // A disabled array reads this constant value instead, here a zero normal.
            glVertexAttrib3f(GLAttrNormal, 0, 0, 0);
        }
        if (FFVF & fvfDiffuse) {
            // Bytes B, G, R, A in memory: GL_BGRA as the size swizzles them into rgba.
            glEnableVertexAttribArray(GLAttrDiffuse);
            glVertexAttribPointer(GLAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, FStride, At(Offset));
            Offset += 4;
        } else {
            glDisableVertexAttribArray(GLAttrDiffuse);
            glVertexAttrib4f(GLAttrDiffuse, 1, 1, 1, 1); // no colour: opaque white
        }
        // Coordinate sets beyond the stage count get no attribute; the enabled sets follow the
        // diffuse colour in the vertex.
        const int TexCount = int((FFVF & fvfTexCountMask) >> fvfTexCountShift);
        for (int I = 0; I < GLMaxStages; ++I) {
            const GLuint Location = GLAttrTexCoord0 + GLuint(I);
            if (I < TexCount) {
                glEnableVertexAttribArray(Location);
                glVertexAttribPointer(Location, 2, GL_FLOAT, GL_FALSE, FStride, At(Offset));
                Offset += 8;
            } else {
                glDisableVertexAttribArray(Location);
            }
        }
    }
    // Programs are cached per key for the backend's lifetime, so a state combination seen before
    // reuses its compiled program.
    if (FProgramDirty || !FProgram) {
        FProgramDirty = false;
        const TGGLShaderKey Key = MakeKey();
        auto& Slot = FPrograms[Key];
        if (!Slot) Slot = std::make_unique<TGGLShaderProgram>(Key);
        FProgram = Slot.get();
        glUseProgram(FProgram->GetName());
    }
    // Uniforms are checked on every draw, because a cached program may hold values from an older
    // generation.
    UploadUniforms(*FProgram);
    return true;
}

TGRenderResult TGGLRenderBackend::DrawPrimitive(TGPrimitiveType Type, int StartVertex, int PrimitiveCount) {
    // Zero primitives draw nothing and succeed before any other check.
    if (PrimitiveCount == 0) return rrOK;
    const long long Count = VertexCountOf(Type, PrimitiveCount);
    // Negative counts, unknown types and counts beyond GLsizei's range all give rrInvalidCall.
    if (PrimitiveCount < 0 || Count <= 0 || Count > 0x7FFFFFFF) return rrInvalidCall;
    if (!PrepareDraw(int(Count), StartVertex)) return rrInvalidCall;
    glDrawArrays(PrimitiveMode(Type), StartVertex, GLsizei(Count));
    return rrOK;
}

TGRenderResult TGGLRenderBackend::DrawIndexedPrimitive(TGPrimitiveType Type, int MinIndex, int NumVertices,
                                                       int StartIndex, int PrimitiveCount) {
    // The range hints are not needed: the indices themselves are checked below.
    (void)MinIndex;
    (void)NumVertices;
    if (PrimitiveCount == 0) return rrOK;
    const long long Count = VertexCountOf(Type, PrimitiveCount);
    if (PrimitiveCount < 0 || Count <= 0 || !FIndices || StartIndex < 0) return rrInvalidCall;
    // Indices are 16-bit: StartIndex 10 with 30 indices needs (10 + 30) * 2 = 80 bytes.
    if ((StartIndex + Count) * 2 > static_cast<long long>(FIndices->FData.size())) return rrInvalidCall;
    // An index past the vertex buffer would make OpenGL read outside it.
    std::uint16_t MaxIndex = 0;
    const std::uint8_t* Bytes = FIndices->FData.data() + std::size_t(StartIndex) * 2;
    for (long long I = 0; I < Count; ++I) {
        std::uint16_t Index;
        std::memcpy(&Index, Bytes + I * 2, 2);
        MaxIndex = std::max(MaxIndex, Index);
    }
    // The stream is checked for vertices 0..MaxIndex: a largest index of 99 needs room for 100
    // vertices.
    if (!PrepareDraw(MaxIndex + 1, 0)) return rrInvalidCall;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FIndices->FName);
    // The offset is in bytes into the index buffer, StartIndex times 2.
    glDrawElements(PrimitiveMode(Type), GLsizei(Count), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(std::size_t(StartIndex) * 2));
    return rrOK;
}

TGRenderResult TGGLRenderBackend::CreateVertexBuffer(std::size_t Size, std::uint32_t FVF,
                                                     std::unique_ptr<IGBackendBuffer>& Buffer) {
    (void)FVF; // the layout comes from SetVertexShader at draw time
    return CreateIndexBuffer(Size, Buffer);
}

TGRenderResult TGGLRenderBackend::CreateIndexBuffer(std::size_t Size,
                                                    std::unique_ptr<IGBackendBuffer>& Buffer) {
    // Emptied first, so on any failure the caller holds no buffer.
    Buffer.reset();
    // The limit keeps the size within a 32-bit GLsizeiptr.
    if (Size == 0 || Size > std::size_t(0x7FFFFFFF)) return rrInvalidCall;
    DrainErrors();
    std::unique_ptr<TGGLBuffer> Made;
    try {
        Made = std::make_unique<TGGLBuffer>(this, Size);
    } catch (const std::bad_alloc&) {
        return rrOutOfMemory;
    }
    // On this path Made still destroys the buffer when it goes out of scope, which forgets it and
    // deletes its name.
    if (OutOfMemory()) return rrOutOfVideoMemory;
    Buffer = std::move(Made);
    return rrOK;
}

TGRenderResult TGGLRenderBackend::CreateTexture(int Width, int Height, TGPixelFormat Format,
                                                bool RenderTarget,
                                                std::unique_ptr<IGBackendTexture>& Texture) {
    Texture.reset();
    // Unknown formats fail before any size check.
    if (!KnownFormat(Format)) return rrWrongTextureFormat;
    const TGPoint Max = GetMaxTextureSize();
    if (Width <= 0 || Height <= 0 || Width > Max.X || Height > Max.Y) return rrInvalidCall;
    DrainErrors();
    auto Made = std::make_unique<TGGLTexture>(this, Width, Height, Format, RenderTarget);
    // As with buffers, a failed allocation destroys Made, which forgets the texture.
    if (OutOfMemory()) return rrOutOfVideoMemory;
    // New textures start transparent black, never with stale memory.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FReadFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Made->FName, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    BindTarget();
    Texture = std::move(Made);
    return rrOK;
}

// Called by a buffer's destructor: the buffer leaves the live set and the stream and index slots,
// so no draw uses its deleted name.
void TGGLRenderBackend::Forget(TGGLBuffer* Buffer) {
    FBuffers.erase(Buffer);
    if (FStream == Buffer) {
        FStream = nullptr;
        FLayoutDirty = true;
    }
    if (FIndices == Buffer) FIndices = nullptr;
}

// Goes through SetTexture and SetRenderTarget, so the OpenGL bindings and the dirty flags follow
// as well as the recorded pointers. A forgotten render target sends drawing back to the back
// buffer with a full viewport.
void TGGLRenderBackend::Forget(TGGLTexture* Texture) {
    FTextureObjects.erase(Texture);
    for (int S = 0; S < GLMaxStages; ++S)
        if (FTextures[S] == Texture) SetTexture(S, nullptr);
    if (FRenderTarget == Texture) SetRenderTarget(nullptr);
}
