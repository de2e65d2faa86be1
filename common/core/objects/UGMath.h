#pragma once
// The engine's value types for geometry and colour. Matrices and vectors follow the Direct3D
// conventions: row vectors, matrices multiplied on the right, translation in the fourth row.
// The world of 3D scenes is Z-up with X forward.
//
// Units: functions named Mat... and Vec... take radians; TGAngles and the functions that take
// "degrees" in their contract use degrees. Stored values are single precision; trigonometry and
// inversions are computed in double precision and rounded once at the end.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// An integer point in back-buffer pixels.
struct TGPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend TGPoint operator+(TGPoint A, TGPoint B) { return {A.X + B.X, A.Y + B.Y}; }
    friend TGPoint operator-(TGPoint A, TGPoint B) { return {A.X - B.X, A.Y - B.Y}; }
    friend bool operator==(TGPoint A, TGPoint B) = default;
};

// Integer rectangle; Right and Bottom are exclusive.
struct TGRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TGRect& A, const TGRect& B) = default;
};

struct TGFlatVector {
    float X = 0;
    float Y = 0;
    friend bool operator==(TGFlatVector A, TGFlatVector B) = default;
    friend TGFlatVector operator+(TGFlatVector A, TGFlatVector B) { return {A.X + B.X, A.Y + B.Y}; }
    friend TGFlatVector operator-(TGFlatVector A, TGFlatVector B) { return {A.X - B.X, A.Y - B.Y}; }
    friend TGFlatVector operator*(TGFlatVector A, float S) { return {A.X * S, A.Y * S}; }
    friend TGFlatVector operator*(float S, TGFlatVector A) { return {A.X * S, A.Y * S}; }
    // Component-wise: scales X and Y independently.
    friend TGFlatVector operator*(TGFlatVector A, TGFlatVector B) { return {A.X * B.X, A.Y * B.Y}; }
};

struct TGRectFloat {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    TGFlatVector Center() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    // Half-open like TGRect: the left and top edges are inside, the right and bottom ones are not.
    bool Hit(TGFlatVector P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    friend bool operator==(const TGRectFloat& A, const TGRectFloat& B) = default;
};

struct TGMatrix;

struct TGVector {
    float X = 0;
    float Y = 0;
    float Z = 0;
    friend bool operator==(TGVector A, TGVector B) = default;
    friend TGVector operator+(TGVector A, TGVector B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
    friend TGVector operator-(TGVector A, TGVector B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
    friend TGVector operator-(TGVector A) { return {-A.X, -A.Y, -A.Z}; }
    friend TGVector operator*(TGVector A, float S) { return {A.X * S, A.Y * S, A.Z * S}; }
    friend TGVector operator*(float S, TGVector A) { return {A.X * S, A.Y * S, A.Z * S}; }
    friend TGVector operator/(TGVector A, float S) { return {A.X / S, A.Y / S, A.Z / S}; }
    // The point transformed with the translation (w = 1, no perspective divide): VecTransform.
    friend TGVector operator*(TGVector V, const TGMatrix& M);
};

struct TGQuaternion {
    float X = 0;
    float Y = 0;
    float Z = 0;
    float W = 1;
    friend bool operator==(TGQuaternion A, TGQuaternion B) = default;
    // Index 0..3 selects X, Y, Z, W; any other index raises the engine's generic error.
    float GetComponent(int Index) const;
    void SetComponent(int Index, float Value);
};

// Euler angles in degrees.
struct TGAngles {
    float Pitch = 0;
    float Yaw = 0;
    float Roll = 0;
    friend bool operator==(TGAngles A, TGAngles B) = default;
};

// 4x4 matrix, rows first: M[Row][Column], both counted from 0 here.
struct TGMatrix {
    float M[4][4] = {};
    friend bool operator==(const TGMatrix& A, const TGMatrix& B) = default;
    // Row and Column count from 1 (as the element names m11..m44 do); outside 1..4 they
    // raise the engine's generic error.
    float GetComponent(int Row, int Column) const;
    void SetComponent(int Row, int Column, float Value);
    // The translation: the fourth row as a vector.
    TGVector GetOrigin() const { return {M[3][0], M[3][1], M[3][2]}; }
    // Row-vector convention: V * (A * B) = (V * A) * B, so A is applied first.
    friend TGMatrix operator*(const TGMatrix& A, const TGMatrix& B);
};

// 32-bit colour; as one 32-bit value it reads 0xAARRGGBB (bytes B, G, R, A in memory).
struct TGColor {
    std::uint8_t B = 0;
    std::uint8_t G = 0;
    std::uint8_t R = 0;
    std::uint8_t A = 0;
    constexpr TGColor() = default;
    constexpr TGColor(std::uint32_t Value)
        : B(Value & 0xFF), G((Value >> 8) & 0xFF), R((Value >> 16) & 0xFF), A(Value >> 24) {}
    constexpr operator std::uint32_t() const {
        return std::uint32_t(B) | std::uint32_t(G) << 8 | std::uint32_t(R) << 16 | std::uint32_t(A) << 24;
    }
    constexpr std::uint32_t Value() const { return *this; }
    friend constexpr bool operator==(TGColor L, TGColor R) { return L.Value() == R.Value(); }

    // Channels as reals from 0 to 1, alpha first: each becomes value * 255 truncated toward zero
    // and limited to 0..255 (NaN counts as 0).
    static TGColor Create(float A, float R, float G, float B);
    // Rgb in the byte order of form colours: lowest byte red, then green, then blue; the top
    // byte is ignored.
    static TGColor Create(std::uint32_t Rgb, std::uint8_t Alpha);
    // Per channel, the sum limited to 255.
    friend TGColor operator+(TGColor L, TGColor R);
    // Modulation: per channel L * R / 255, truncated, so opaque white is neutral.
    friend TGColor operator*(TGColor L, TGColor R);
};

static_assert(sizeof(TGColor) == 4 && sizeof(TGVector) == 12 && sizeof(TGMatrix) == 64);

// Opaque white: the neutral tint.
inline constexpr TGColor clWhite = TGColor(0xFFFFFFFFu);

// An axis-aligned box in scene space.
struct TGBox {
    TGVector Min;
    TGVector Max;
    friend bool operator==(const TGBox& A, const TGBox& B) = default;
};

// Constructors.
inline TGPoint Point(std::int32_t X, std::int32_t Y) {
    return {X, Y};
}
inline TGFlatVector FlatVec(float X, float Y) {
    return {X, Y};
}
inline TGFlatVector FlatVec(TGPoint P) {
    return {float(P.X), float(P.Y)};
}
// The vector with each component cut to a whole number: toward zero, to the nearest (half to
// even), up, down.
TGFlatVector FlatVecTrunc(TGFlatVector V);
TGFlatVector FlatVecRound(TGFlatVector V);
TGFlatVector FlatVecCeil(TGFlatVector V);
TGFlatVector FlatVecFloor(TGFlatVector V);
inline TGVector Vec(float X, float Y, float Z) {
    return {X, Y, Z};
}
inline TGVector VecZero() {
    return {0, 0, 0};
}
// The unit X axis (1, 0, 0): the forward axis of the scene world.
inline TGVector VecUnit() {
    return {1, 0, 0};
}
// Each component truncated toward zero.
TGVector VecTrunc(TGVector V);
inline TGRect Rect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    return {Left, Top, Right, Bottom};
}
inline TGRectFloat RectFloat(float Left, float Top, float Right, float Bottom) {
    return {Left, Top, Right, Bottom};
}
// Half-open: Left <= X < Right and Top <= Y < Bottom.
inline bool PointInRect(const TGRect& R, TGPoint P) {
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
// Whether (X, Y) lies inside the quadrilateral (even-odd rule; points on an edge may go either
// way): the hit test of a turned and scaled rectangle.
bool PointInPolygon(const TGFlatVector (&Polygon)[4], float X, float Y);
// Explicit conversions between angles and vectors: pitch, yaw, roll <-> x, y, z.
inline TGVector AnglesToVec(TGAngles A) {
    return {A.Pitch, A.Yaw, A.Roll};
}
inline TGAngles VecToAngles(TGVector V) {
    return {V.X, V.Y, V.Z};
}

// Vectors.
inline float VecDotProduct(TGVector A, TGVector B) {
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
TGVector VecCrossProduct(TGVector A, TGVector B);
float VecLength(TGVector V);
// V scaled to length 1; the zero vector stays zero rather than turning into NaN.
TGVector VecNormalize(TGVector V);
// As VecNormalize, but a vector shorter than 0.001 becomes the zero vector.
TGVector VecNormalizeSafe(TGVector V);
// A point: V * M with w = 1, translation included, no perspective divide.
TGVector VecTransform(TGVector V, const TGMatrix& M);
// A direction: V * M without the translation row.
TGVector VecTransformNormal(TGVector V, const TGMatrix& M);
// A at T = 0, B at T = 1; T outside 0..1 extrapolates.
TGVector VecLerp(TGVector A, TGVector B, float T);
// The unsigned angle between the two directions in radians (0..pi); 0 when either is zero.
float VecAngleBetween(TGVector A, TGVector B);

// Matrices.
TGMatrix MatIdentity();
// The inverse of a general 4x4 matrix. A singular matrix (or one with non-finite elements) has
// none: the first form then answers the identity, the second answers false and leaves Result
// unchanged.
TGMatrix MatInverse(const TGMatrix& M);
bool MatInverse(const TGMatrix& M, TGMatrix& Result);
// The left-handed view matrix of a camera at Eye looking at Target: the eye goes to the origin,
// the target onto +Z and Up into the upper half of the Y-Z plane. When Up is parallel to the view
// direction another up axis is chosen; when Eye equals Target the view looks along +X.
TGMatrix MatLookAt(TGVector Eye, TGVector Target, TGVector Up);
// Left-handed off-centre projections of the view volume Left..Right, Top..Bottom, Near..Far:
// Left goes to x = -1, Right to +1, Top to y = +1, Bottom to -1, Near to depth 0 and Far to
// depth 1 (after the divide by w for the perspective). The volume must not be empty.
TGMatrix MatOrtho(float Left, float Top, float Right, float Bottom, float Near, float Far);
TGMatrix MatPerspective(float Left, float Top, float Right, float Bottom, float Near, float Far);
// Rotations about the axes, in radians, for a positive angle: X turns +Y toward +Z, Y turns +Z
// toward +X, Z turns +X toward +Y. On the screen (y down) MatRotationZ thus turns clockwise, the
// same way as RotatePoint.
TGMatrix MatRotationX(float Angle);
TGMatrix MatRotationY(float Angle);
TGMatrix MatRotationZ(float Angle);
// The rotation of Q; Q need not have length 1 (the zero quaternion gives the identity).
TGMatrix MatRotationQuaternion(TGQuaternion Q);
TGMatrix MatScaling(TGVector Scale);
inline TGMatrix MatScaling(float X, float Y, float Z) {
    return MatScaling(TGVector{X, Y, Z});
}
TGMatrix MatTranslation(TGVector Offset);
inline TGMatrix MatTranslation(float X, float Y, float Z) {
    return MatTranslation(TGVector{X, Y, Z});
}
// The placement of a flat graphic: scale about Pivot, turn about Pivot by Angle degrees
// (clockwise on the screen), then move by Position. The pivot itself ends at Pivot + Position.
// An angle within 0.001 of zero is no rotation at all, so unrotated graphics keep exact pixels.
TGMatrix MatAffineTransform2D(TGFlatVector Pivot, TGFlatVector Scale, TGFlatVector Position, float Angle);

// Quaternions.
inline TGQuaternion Quat(float X, float Y, float Z, float W) {
    return {X, Y, Z, W};
}
inline TGQuaternion QuatIdentity() {
    return {0, 0, 0, 1};
}
// Spherical interpolation from A (T = 0) to B (T = 1) along the shorter arc; nearly equal
// rotations are interpolated linearly and normalised. The result has length 1.
TGQuaternion QuatSlerp(TGQuaternion A, TGQuaternion B, float T);

// The camera's axes and position in world space, read from the inverted view matrix: right is
// its first row, up the second, forward the third and the position the fourth. A singular view
// matrix is read as the identity.
void ExtractVectorsFromViewMatrix(const TGMatrix& View, TGVector& Forward, TGVector& Right, TGVector& Up,
                                  TGVector& Position);

// Picking. A ray is Origin + Direction * t for t >= 0; Distance answers t of the nearest hit, which
// is the distance proper when Direction has length 1. Distance is only written on a hit.
// The box with the corners of A and B sorted per axis, so Min <= Max.
TGBox Box(TGVector A, TGVector B);
// A ray that starts inside the box (or the sphere) hits at distance 0.
bool BoxTrace(const TGBox& B, TGVector Origin, TGVector Direction, float& Distance);
// Both faces of the triangle count; its edges are inside. A ray in the triangle's plane misses.
bool RayTriangleIntersection(TGVector Origin, TGVector Direction, TGVector V0, TGVector V1, TGVector V2,
                             float& Distance);
bool RaySphereIntersection(TGVector Origin, TGVector Direction, TGVector Centre, float Radius,
                           float& Distance);

// Euler angles in degrees. The matrix rows are the forward (+X at zero angles), left (+Y) and up
// (+Z) axes; a positive yaw turns the forward axis toward -Y (to the right seen from above), a
// positive pitch raises it, a positive roll turns the left axis upward.
TGMatrix AnglesToMatrix(TGAngles A);
// Forward (row 1), right (row 2 negated) and up (row 3) of AnglesToMatrix.
void AnglesToVectors(TGAngles A, TGVector& Forward, TGVector& Right, TGVector& Up);
// Angles with roll 0 whose forward axis points along Direction: yaw in [0, 360), pitch in
// [-90, 90]; along the Z axis yaw 0 and pitch +-90; the zero vector gives zero angles.
TGAngles AnglesFromVector(TGVector Direction);
// MatRotationQuaternion(AnglesToQuaternion(A)) equals AnglesToMatrix(A).
TGQuaternion AnglesToQuaternion(TGAngles A);
// The inverse of AnglesToQuaternion for pitch in (-90, 90): pitch in [-90, 90], yaw in [0, 360)
// as AnglesFromVector gives it, roll in [-180, 180]. At pitch +-90 roll is 0 and yaw carries the
// whole turn about the vertical.
TGAngles AnglesFromQuaternion(TGQuaternion Q);
// Each angle brought into [0, 360): -30 -> 330, 720 -> 0. Non-finite angles become NaN.
TGAngles AnglesNormalize(TGAngles A);

// Text forms as documents store vectors: the shortest round-trip text of x, y and z separated by
// single blanks ("1 -0.5 250").
std::string VecToStr(TGVector V);
// True when Text is exactly three numbers separated by single blanks (no leading, trailing or
// doubled blanks), each read as SafeTryStrToFloat reads it ("." first, "," as the fallback).
// False leaves V unchanged.
bool TryStrToVec(std::string_view Text, TGVector& V);

// Even-odd (alternate) rule on the integer polygon; like PointInRect, points on a left or top edge
// are inside, on a right or bottom edge outside. Fewer than three points contain nothing.
bool PointInPoly(std::span<const TGPoint> Points, TGPoint P);
// P turned about Centre by Angle degrees, clockwise on the screen (y down) for a positive angle;
// each coordinate rounded half to even and limited to the 32-bit range.
TGPoint RotatePoint(TGPoint P, TGPoint Centre, double Angle);
// Sine and cosine of Angle (radians), computed in double precision.
void GoodSinCos(double Angle, double& Sin, double& Cos);
void GoodSinCos(float Angle, float& Sin, float& Cos);
