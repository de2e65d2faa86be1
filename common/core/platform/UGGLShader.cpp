/*
 * Turns a shader key into GLSL 3.30 vertex and fragment source, compiles and links the pair into a
 * program, and hashes keys so programs can be cached per key. The vertex shader converts the
 * classic conventions (half-pixel shift, y turned over, 0..1 depth) and, when the key asks, lights
 * each vertex. The fragment shader chains texture stages, adds specular and runs the alpha test.
 * TGGLShaderProgram builds both shaders from the same key, looks up every uniform location once
 * and ties sampler UTextureN to unit N. All of it needs an OpenGL context to be current.
 */
#include "UGGLShader.h"

#include "UGError.h"
#include "UGRenderBackend.h"

#include <cstring>
#include <type_traits>
#include <vector>

std::size_t TGGLShaderKeyHash::operator()(const TGGLShaderKey& Key) const {
    // The key holds only bytes, no padding: hash them as they are (FNV-1a).
    static_assert(std::is_trivially_copyable_v<TGGLShaderKey>);
    unsigned char Bytes[sizeof(TGGLShaderKey)];
    std::memcpy(Bytes, &Key, sizeof(Key));
    // The 64-bit FNV offset basis and prime; where size_t is 32 bits, the final cast keeps only
    // the low half of the hash.
    std::uint64_t Hash = 14695981039346656037ull;
    for (const unsigned char Byte : Bytes) {
        Hash ^= Byte;
        Hash *= 1099511628211ull;
    }
    return std::size_t(Hash);
}

namespace {

std::string Str(int Value) {
    return std::to_string(Value);
}

// The material colour a lighting term takes, by its source.
std::string MaterialColor(std::uint8_t Source, const char* Uniform) {
    // Colour 1 is the vertex's ADiffuse attribute; any source other than the two vertex colours
    // reads the material uniform passed in.
    switch (Source) {
    case msColor1:
        return "ADiffuse";
    case msColor2:
        return "vec4(0.0)"; // vertices carry no specular colour
    default:
        return Uniform;
    }
}

// Lighting works in view space. Without normals N is zero, so NL is never positive and only
// emissive plus the lights' ambient terms remain. Each light is unrolled in its own code, and a
// light whose type is 0 emits no code at all.
std::string LightingCode(const TGGLShaderKey& Key) {
    std::string S;
    S += "    vec3 V = (UWorldView * vec4(APosition, 1.0)).xyz;\n";
    if (Key.HasNormal) {
        S += "    vec3 N = UNormalMatrix * ANormal;\n";
        if (Key.NormalizeNormals) S += "    if (dot(N, N) > 0.0) N = normalize(N);\n";
    } else {
        S += "    vec3 N = vec3(0.0);\n";
    }
    S += "    vec4 MD = " + MaterialColor(Key.DiffuseSource, "UMatDiffuse") + ";\n";
    S += "    vec4 MA = " + MaterialColor(Key.AmbientSource, "UMatAmbient") + ";\n";
    S += "    vec4 MS = " + MaterialColor(Key.SpecularSource, "UMatSpecular") + ";\n";
    S += "    vec3 Amb = vec3(0.0), Dif = vec3(0.0), Spe = vec3(0.0);\n";
    S += "    vec3 L; float Att; float NL;\n";
    for (int I = 0; I < GLMaxLights; ++I) {
        const int Type = Key.LightTypes[I];
        if (!Type) continue;
        const std::string Ix = "[" + Str(I) + "]";
        if (Type == bltDirectional) {
            S += "    L = -ULightDirection" + Ix + "; Att = 1.0;\n";
        } else {
            // Point and spot light attenuation is 1/(A.x + A.y·d + A.z·d²), zero beyond the range
            // in A.w, and 1 when the denominator is not positive. Example: A = (1, 0.5, 0, 100)
            // and d = 2 give Den = 2 and Att = 0.5. A light exactly at the vertex falls back to L
            // = +z.
            S += "    { vec3 D = ULightPosition" + Ix + " - V; float Dist = length(D);\n";
            S += "      L = Dist > 0.0 ? D / Dist : vec3(0.0, 0.0, 1.0);\n";
            S += "      vec4 A = ULightAttenuation" + Ix + ";\n";
            S += "      float Den = A.x + A.y * Dist + A.z * Dist * Dist;\n";
            S += "      Att = Dist > A.w ? 0.0 : (Den > 0.0 ? 1.0 / Den : 1.0); }\n";
            if (Type == bltSpot) {
                // Full strength inside the inner cone, nothing outside the outer one, and the
                // falloff curve between them.
                S += "    { vec3 C = ULightSpot" + Ix + "; float Rho = dot(-L, ULightDirection" + Ix + ");\n";
                S += "      float F = Rho > C.x ? 1.0 : (Rho <= C.y ? 0.0 : ";
                S += "pow(clamp((Rho - C.y) / max(C.x - C.y, 1e-6), 0.0, 1.0), C.z));\n";
                S += "      Att *= F; }\n";
            }
        }
        // Ambient counts even for faces turned away from the light, because only diffuse and
        // specular sit inside the NL > 0 test.
        S += "    Amb += ULightAmbient" + Ix + ".rgb * Att;\n";
        S += "    NL = dot(N, L);\n";
        S += "    if (NL > 0.0) {\n";
        S += "        Dif += ULightDiffuse" + Ix + ".rgb * NL * Att;\n";
        if (Key.SpecularEnable) {
            // The viewer sits at the camera's position (a local viewer).
            S += "        vec3 H = normalize(normalize(-V) + L); float NH = dot(N, H);\n";
            S += "        if (NH > 0.0) Spe += ULightSpecular" + Ix + ".rgb * pow(NH, UMatPower) * Att;\n";
        }
        S += "    }\n";
    }
    // Alpha comes from the diffuse material source alone. Specular is kept in its own varying so
    // the fragment shader can add it after the texture stages.
    S += "    VDiffuse = clamp(vec4(UMatEmissive.rgb + MA.rgb * Amb + MD.rgb * Dif, MD.a), 0.0, 1.0);\n";
    S += "    VSpecular = clamp(vec4(MS.rgb * Spe, 0.0), 0.0, 1.0);\n";
    return S;
}

} // namespace

// Position, normal and diffuse sit at fixed locations 0 to 2 and are always declared, even when
// the vertex format lacks them. Texture coordinate sets follow from GLAttrTexCoord0 in order.
std::string GLVertexShaderSource(const TGGLShaderKey& Key) {
    // Both shaders build this qualifier from the same key, so the colour varyings are declared the
    // same way on both sides, giving flat shading when the key asks for it.
    const std::string Flat = Key.Flat ? "flat " : "";
    std::string S = "#version 330 core\n";
    S += "layout(location = 0) in vec3 APosition;\n";
    S += "layout(location = 1) in vec3 ANormal;\n";
    S += "layout(location = 2) in vec4 ADiffuse;\n";
    for (int I = 0; I < Key.TexCount; ++I)
        S += "layout(location = " + Str(int(GLAttrTexCoord0) + I) + ") in vec2 ATex" + Str(I) + ";\n";
    S += "uniform mat4 UWorldViewProj;\n";
    S += "uniform vec2 UPixelShift;\n";
    S += "uniform float UPointSize;\n";
    S += "uniform vec3 UTexU[6];\n";
    S += "uniform vec3 UTexV[6];\n";
    if (Key.Lighting) {
        S += "uniform mat4 UWorldView;\n";
        S += "uniform mat3 UNormalMatrix;\n";
        S += "uniform vec4 UMatDiffuse, UMatAmbient, UMatSpecular, UMatEmissive;\n";
        S += "uniform float UMatPower;\n";
        S += "uniform vec3 ULightPosition[8];\n";
        S += "uniform vec3 ULightDirection[8];\n";
        S += "uniform vec4 ULightDiffuse[8], ULightSpecular[8], ULightAmbient[8], ULightAttenuation[8];\n";
        S += "uniform vec3 ULightSpot[8];\n";
    }
    S += Flat + "out vec4 VDiffuse;\n";
    S += Flat + "out vec4 VSpecular;\n";
    for (int I = 0; I < GLMaxStages; ++I)
        if (Key.Stages[I].HasTexture) S += "out vec2 VTex" + Str(I) + ";\n";
    S += "void main() {\n";
    // The shift is multiplied by w so it stays a constant offset after the perspective divide.
    // Example: P.z = 0.5 with P.w = 1 becomes clip z 0.0.
    S += "    vec4 P = UWorldViewProj * vec4(APosition, 1.0);\n";
    // Pixel centres move by half a pixel, y turns over so that row 0 is the top row of every
    // framebuffer, and depth goes from 0..1 to -1..1.
    S += "    gl_Position = vec4(P.x + UPixelShift.x * P.w, -P.y + UPixelShift.y * P.w, 2.0 * P.z - P.w, "
         "P.w);\n";
    S += "    gl_PointSize = UPointSize;\n";
    if (Key.Lighting) {
        S += LightingCode(Key);
    } else {
        S += "    VDiffuse = ADiffuse;\n";
        S += "    VSpecular = vec4(0.0);\n";
    }
    for (int I = 0; I < GLMaxStages; ++I) {
        const auto& Stage = Key.Stages[I];
        if (!Stage.HasTexture) continue;
        // A TexCoord of 0xFF means no coordinate set and yields zero. With a transform, u' =
        // dot((u, v, 1), UTexU[I]). Example: UTexU = (2, 0, 0.5) gives u' = 2u + 0.5.
        const std::string T = Stage.TexCoord == 0xFF ? "vec2(0.0)" : "ATex" + Str(Stage.TexCoord);
        if (Stage.Transform)
            S += "    VTex" + Str(I) + " = vec2(dot(vec3(" + T + ", 1.0), UTexU[" + Str(I) + "]), dot(vec3(" +
                 T + ", 1.0), UTexV[" + Str(I) + "]));\n";
        else
            S += "    VTex" + Str(I) + " = " + T + ";\n";
    }
    S += "}\n";
    return S;
}

namespace {

// An unknown argument falls back to the current colour. T<Stage> is declared inside that stage's
// block and reads vec4(1.0) when the stage has no texture.
std::string Arg(std::uint8_t Arg, int Stage) {
    switch (Arg) {
    case tarDiffuse:
        return "VDiffuse";
    case tarCurrent:
        return "Current";
    case tarTexture:
        return "T" + Str(Stage);
    case tarTFactor:
        return "UTextureFactor";
    default:
        return "Current";
    }
}

// One stage's colour or alpha result from its operation and arguments (Swizzle ".rgb" or ".a").
std::string Combine(std::uint8_t Op, const std::string& A1, const std::string& A2, const char* Swizzle) {
    // Blend factor alpha gives X·a + Y·(1 − a), with a taken from UTextureFactor. Only Add is
    // clamped. An unknown operation passes the current value through.
    const std::string X = A1 + Swizzle, Y = A2 + Swizzle;
    switch (Op) {
    case topSelectArg1:
        return X;
    case topSelectArg2:
        return Y;
    case topModulate:
        return X + " * " + Y;
    case topAdd:
        return "clamp(" + X + " + " + Y + ", 0.0, 1.0)";
    case topBlendFactorAlpha:
        return "mix(" + Y + ", " + X + ", UTextureFactor.a)";
    default:
        return std::string("Current") + Swizzle;
    }
}

// Codes 1 to 7 map to never, less, equal, less-equal, greater, not-equal and greater-equal. Every
// other code passes. The comparison runs in integer units of 0 to 255 against UAlphaRef.
const char* AlphaCondition(std::uint8_t Func) {
    switch (Func) {
    case 1:
        return "false";
    case 2:
        return "A < UAlphaRef";
    case 3:
        return "A == UAlphaRef";
    case 4:
        return "A <= UAlphaRef";
    case 5:
        return "A > UAlphaRef";
    case 6:
        return "A != UAlphaRef";
    case 7:
        return "A >= UAlphaRef";
    default:
        return "true";
    }
}

} // namespace

// Stage 0 starts from the vertex diffuse colour. Stages are chained in order until the first one
// with colour operation 0; any stage after it is ignored. An alpha operation of 0 keeps the
// previous stage's alpha.
std::string GLFragmentShaderSource(const TGGLShaderKey& Key) {
    const std::string Flat = Key.Flat ? "flat " : "";
    std::string S = "#version 330 core\n";
    S += Flat + "in vec4 VDiffuse;\n";
    S += Flat + "in vec4 VSpecular;\n";
    for (int I = 0; I < GLMaxStages; ++I)
        if (Key.Stages[I].HasTexture) {
            S += "in vec2 VTex" + Str(I) + ";\n";
            S += "uniform sampler2D UTexture" + Str(I) + ";\n";
        }
    S += "uniform vec4 UTextureFactor;\n";
    S += "uniform int UAlphaRef;\n";
    S += "out vec4 FColor;\n";
    S += "void main() {\n";
    S += "    vec4 Current = VDiffuse;\n"; // what stage 0 reads as the current colour
    for (int I = 0; I < GLMaxStages; ++I) {
        const auto& Stage = Key.Stages[I];
        if (!Stage.ColorOp) break;
        const std::string T = "T" + Str(I);
        S += "    {\n";
        S += "        vec4 " + T + " = " +
             (Stage.HasTexture ? "texture(UTexture" + Str(I) + ", VTex" + Str(I) + ")" : "vec4(1.0)") + ";\n";
        S += "        vec3 C = " +
             Combine(Stage.ColorOp, Arg(Stage.ColorArg1, I), Arg(Stage.ColorArg2, I), ".rgb") + ";\n";
        S += "        float A = " +
             (Stage.AlphaOp ? Combine(Stage.AlphaOp, Arg(Stage.AlphaArg1, I), Arg(Stage.AlphaArg2, I), ".a")
                            : std::string("Current.a")) +
             ";\n";
        S += "        Current = vec4(C, A);\n";
        S += "    }\n";
    }
    // Specular is added only after all the stages, and only when lighting produced it.
    if (Key.SpecularEnable && Key.Lighting)
        S += "    Current.rgb = clamp(Current.rgb + VSpecular.rgb, 0.0, 1.0);\n";
    if (Key.AlphaFunc) {
        // Alpha is rounded to 0..255, so 0.5 becomes int(128.0) = 128. When the condition fails,
        // the fragment is discarded.
        S += "    int A = int(clamp(Current.a, 0.0, 1.0) * 255.0 + 0.5);\n";
        S += std::string("    if (!(") + AlphaCondition(Key.AlphaFunc) + ")) discard;\n";
    }
    S += "    FColor = Current;\n";
    S += "}\n";
    return S;
}

namespace {

// On failure, the log is read into a zero-filled buffer that is at least two bytes long, so it is
// always terminated. The shader is then deleted and an engine error is thrown with the log text.
GLuint Compile(GLenum Type, const std::string& Source) {
    const GLuint Shader = glCreateShader(Type);
    const char* Text = Source.c_str();
    glShaderSource(Shader, 1, &Text, nullptr);
    glCompileShader(Shader);
    GLint Ok = 0;
    glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
    if (!Ok) {
        GLint Length = 0;
        glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &Length);
        std::vector<char> Log(std::size_t(Length > 0 ? Length : 1) + 1, '\0');
        glGetShaderInfoLog(Shader, GLsizei(Log.size() - 1), nullptr, Log.data());
        glDeleteShader(Shader);
        throw Error(Format("Cannot compile the %s shader: %s",
                           Type == GL_VERTEX_SHADER ? "vertex" : "fragment", Log.data()));
    }
    return Shader;
}

} // namespace

// If the fragment shader fails to compile, the vertex shader is deleted before the error is passed
// on. Both shaders are deleted right after linking. On a link failure the program is deleted and
// an error is thrown; the log is cut at 1023 characters, and the destructor does not run.
TGGLShaderProgram::TGGLShaderProgram(const TGGLShaderKey& Key) : Lighting(Key.Lighting != 0) {
    const GLuint Vertex = Compile(GL_VERTEX_SHADER, GLVertexShaderSource(Key));
    GLuint Fragment = 0;
    try {
        Fragment = Compile(GL_FRAGMENT_SHADER, GLFragmentShaderSource(Key));
    } catch (...) {
        glDeleteShader(Vertex);
        throw;
    }
    FName = glCreateProgram();
    glAttachShader(FName, Vertex);
    glAttachShader(FName, Fragment);
    glLinkProgram(FName);
    glDeleteShader(Vertex);
    glDeleteShader(Fragment);
    GLint Ok = 0;
    glGetProgramiv(FName, GL_LINK_STATUS, &Ok);
    if (!Ok) {
        char Log[1024] = {};
        glGetProgramInfoLog(FName, sizeof(Log) - 1, nullptr, Log);
        glDeleteProgram(FName);
        throw Error(Format("Cannot link the shader program: %s", Log));
    }
    // A uniform that the generated source leaves out, or that OpenGL drops as unused, gets
    // location −1. OpenGL ignores uniform calls made with −1.
    const auto At = [this](const char* Name) { return glGetUniformLocation(FName, Name); };
    WorldViewProj = At("UWorldViewProj");
    WorldView = At("UWorldView");
    NormalMatrix = At("UNormalMatrix");
    PixelShift = At("UPixelShift");
    PointSize = At("UPointSize");
    TexU = At("UTexU");
    TexV = At("UTexV");
    TextureFactor = At("UTextureFactor");
    AlphaRef = At("UAlphaRef");
    MatDiffuse = At("UMatDiffuse");
    MatAmbient = At("UMatAmbient");
    MatSpecular = At("UMatSpecular");
    MatEmissive = At("UMatEmissive");
    MatPower = At("UMatPower");
    LightPosition = At("ULightPosition");
    LightDirection = At("ULightDirection");
    LightDiffuse = At("ULightDiffuse");
    LightSpecular = At("ULightSpecular");
    LightAmbient = At("ULightAmbient");
    LightAttenuation = At("ULightAttenuation");
    LightSpot = At("ULightSpot");
    // Stage N samples texture unit N, for good.
    glUseProgram(FName);
    for (int I = 0; I < GLMaxStages; ++I) {
        const std::string Name = "UTexture" + std::to_string(I);
        if (const GLint Location = At(Name.c_str()); Location >= 0) glUniform1i(Location, I);
    }
}

// Frees the program object in the context that is current.
TGGLShaderProgram::~TGGLShaderProgram() {
    glDeleteProgram(FName);
}
