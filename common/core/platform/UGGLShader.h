#pragma once
// The fixed-function pipeline as GLSL: the vertex formats, per-vertex lighting, six texture
// stages, the alpha test and the backend's coordinate conventions. One program is generated for
// each combination of the states that change the code (the key) and cached by the backend; the
// values that only change numbers (matrices, colours, the alpha reference) are uniforms.

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int GLMaxStages = 6;
constexpr int GLMaxLights = 8;

// Everything that changes the generated code. Unused parts are zero, so that states which do
// not matter (the arguments of a disabled stage, the lights while lighting is off) never make a
// new program.
struct TGGLShaderKey {
    struct TGStage {
        std::uint8_t ColorOp = 0, ColorArg1 = 0, ColorArg2 = 0; // ColorOp 0: this and later stages off
        std::uint8_t AlphaOp = 0, AlphaArg1 = 0, AlphaArg2 = 0;
        std::uint8_t HasTexture = 0; // 0: the texture argument reads opaque white
        std::uint8_t Transform = 0;  // 1: the texture matrix transforms (u, v, 1)
        std::uint8_t TexCoord = 0;   // the coordinate pair the stage reads; 0xFF: none (0, 0)
        friend bool operator==(const TGStage&, const TGStage&) = default;
    };
    std::uint8_t HasNormal = 0, HasDiffuse = 0, TexCount = 0;
    std::uint8_t Flat = 0;
    std::uint8_t AlphaFunc = 0; // 0: no alpha test, else the comparison 1..8
    std::uint8_t SpecularEnable = 0;
    std::uint8_t Lighting = 0, NormalizeNormals = 0;
    std::uint8_t DiffuseSource = 0, AmbientSource = 0, SpecularSource = 0;
    std::uint8_t LightTypes[GLMaxLights] = {}; // 0: off, else the light type
    TGStage Stages[GLMaxStages];
    friend bool operator==(const TGGLShaderKey&, const TGGLShaderKey&) = default;
};

struct TGGLShaderKeyHash {
    std::size_t operator()(const TGGLShaderKey& Key) const;
};

// The sources for a key (exposed for diagnostics).
std::string GLVertexShaderSource(const TGGLShaderKey& Key);
std::string GLFragmentShaderSource(const TGGLShaderKey& Key);

// Vertex attribute locations.
constexpr GLuint GLAttrPosition = 0, GLAttrNormal = 1, GLAttrDiffuse = 2, GLAttrTexCoord0 = 3;

// A linked program and its uniform locations (-1 where the code does not use one). Needs the
// backend's context current for its whole life.
class TGGLShaderProgram {
public:
    // Raises the engine error with the compiler's log when the code does not compile, which is
    // a fault of this generator, never of the caller's states.
    explicit TGGLShaderProgram(const TGGLShaderKey& Key);
    ~TGGLShaderProgram();
    TGGLShaderProgram(const TGGLShaderProgram&) = delete;
    TGGLShaderProgram& operator=(const TGGLShaderProgram&) = delete;

    GLuint GetName() const { return FName; }

    GLint WorldViewProj = -1, WorldView = -1, NormalMatrix = -1, PixelShift = -1, PointSize = -1;
    GLint TexU = -1, TexV = -1, TextureFactor = -1, AlphaRef = -1;
    GLint MatDiffuse = -1, MatAmbient = -1, MatSpecular = -1, MatEmissive = -1, MatPower = -1;
    GLint LightPosition = -1, LightDirection = -1, LightDiffuse = -1, LightSpecular = -1, LightAmbient = -1;
    GLint LightAttenuation = -1, LightSpot = -1;
    bool Lighting = false; // whether the code lights vertices (uses the material and lights)
    // The backend's state generation last uploaded into this program's uniforms.
    std::uint64_t UploadedGeneration = 0;

private:
    GLuint FName = 0;
};
