/*
 * Implements the vector, matrix, quaternion, angle, colour and hit-test helpers declared in
 * UGMath.h; no state is shared, so each function depends only on its arguments. Matrices follow
 * the row-vector convention: VecTransform multiplies a point as a row by the matrix, translation
 * sits in row 3, and in A * B the matrix A applies first. Euler angles and quaternions are both
 * turned into a double-precision TRotation before anything is narrowed to float, so angles,
 * quaternions and matrices share one row layout. Out-of-range component indices raise through
 * Error and Format.
 */
#include "UGMath.h"

#include "UGError.h"
#include "UGNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.1415926535897932385;
// Degree and radian factors: the angle functions here take degrees, while MatRotationX, Y and Z
// take radians.
constexpr double DegToRad = Pi / 180;
constexpr double RadToDeg = 180 / Pi;

// A 3x3 rotation in double precision, rows first, in the layout of TGMatrix's upper-left corner.
struct TRotation {
    double M[3][3];
};

// Starting from the identity keeps the fourth row and column at 0 0 0 1, so the result rotates
// without translating; this is where the double values are narrowed.
TGMatrix ToMatrix(const TRotation& R) {
    TGMatrix Result = MatIdentity();
    for (int Row = 0; Row < 3; ++Row)
        for (int Col = 0; Col < 3; ++Col)
            Result.M[Row][Col] = float(R.M[Row][Col]);
    return Result;
}

// The rows are forward, left and up, and at zero angles they form the identity. At yaw 90 with no
// pitch or roll, Y = -pi/2 gives row 0 = (0, -1, 0), so yaw turns forward from +X towards -Y. Yaw
// and pitch are negated and roll is not, which AnglesFromVector and AnglesFromQuaternion undo.
TRotation AnglesToRotation(TGAngles A) {
    const double Y = -double(A.Yaw) * DegToRad;
    const double P = -double(A.Pitch) * DegToRad;
    const double R = double(A.Roll) * DegToRad;
    const double CY = std::cos(Y), SY = std::sin(Y);
    const double CP = std::cos(P), SP = std::sin(P);
    const double CR = std::cos(R), SR = std::sin(R);
    return {{{CP * CY, CP * SY, -SP},
             {CY * SP * SR - SY * CR, SY * SP * SR + CY * CR, CP * SR},
             {CY * SP * CR + SY * SR, SY * SP * CR - CY * SR, CP * CR}}};
}

// The rotation of a quaternion in the layout of MatRotationQuaternion; scaled by 2 / |Q|^2 so that
// a quaternion of any non-zero length gives a pure rotation.
TRotation QuaternionToRotation(TGQuaternion Q) {
    const double X = Q.X, Y = Q.Y, Z = Q.Z, W = Q.W;
    const double Norm = X * X + Y * Y + Z * Z + W * W;
    // A zero, NaN or infinite norm cannot be scaled to a rotation, so it yields the identity
    // instead of being divided by.
    if (!(Norm > 0) || !std::isfinite(Norm)) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Example: Q = (0, 0, 1, 1) has Norm 2 and S = 1, giving rows (0, 1, 0), (-1, 0, 0), (0, 0,
    // 1), which is MatRotationZ of pi/2; Q = (0, 0, 0, 2) gives the identity.
    const double S = 2 / Norm;
    return {{{1 - S * (Y * Y + Z * Z), S * (X * Y + Z * W), S * (X * Z - Y * W)},
             {S * (X * Y - Z * W), 1 - S * (X * X + Z * Z), S * (Y * Z + X * W)},
             {S * (X * Z + Y * W), S * (Y * Z - X * W), 1 - S * (X * X + Y * Y)}}};
}

// The inverse of QuaternionToRotation for a pure rotation; the largest of the four candidates is
// taken from the diagonal so that no division by a small number occurs.
TGQuaternion RotationToQuaternion(const TRotation& R) {
    const auto& M = R.M;
    const double Trace = M[0][0] + M[1][1] + M[2][2];
    double X, Y, Z, W;
    // This branch is taken only when the trace is at least 0, because a negative trace is always
    // below its largest diagonal element, which is at least a third of it; so W is at least 1/2
    // here. Example: rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) have trace 1, giving W = Z = 0.7071 and
    // X = Y = 0.
    if (Trace >= M[0][0] && Trace >= M[1][1] && Trace >= M[2][2]) {
        // max(0, ...) stops rounding that pushes the sum just below zero from making sqrt return
        // NaN.
        W = std::sqrt(std::max(0.0, Trace + 1)) / 2;
        X = (M[1][2] - M[2][1]) / (4 * W);
        Y = (M[2][0] - M[0][2]) / (4 * W);
        Z = (M[0][1] - M[1][0]) / (4 * W);
    } else if (M[0][0] >= M[1][1] && M[0][0] >= M[2][2]) {
        X = std::sqrt(std::max(0.0, 1 + M[0][0] - M[1][1] - M[2][2])) / 2;
        W = (M[1][2] - M[2][1]) / (4 * X);
        Y = (M[0][1] + M[1][0]) / (4 * X);
        Z = (M[0][2] + M[2][0]) / (4 * X);
    } else if (M[1][1] >= M[2][2]) {
        Y = std::sqrt(std::max(0.0, 1 - M[0][0] + M[1][1] - M[2][2])) / 2;
        W = (M[2][0] - M[0][2]) / (4 * Y);
        X = (M[0][1] + M[1][0]) / (4 * Y);
        Z = (M[1][2] + M[2][1]) / (4 * Y);
    } else {
        Z = std::sqrt(std::max(0.0, 1 - M[0][0] - M[1][1] + M[2][2])) / 2;
        W = (M[0][1] - M[1][0]) / (4 * Z);
        X = (M[0][2] + M[2][0]) / (4 * Z);
        Y = (M[1][2] + M[2][1]) / (4 * Z);
    }
    // One sign for every rotation, so equal rotations compare equal.
    if (W < 0) {
        X = -X;
        Y = -Y;
        Z = -Z;
        W = -W;
    }
    return {float(X), float(Y), float(Z), float(W)};
}

// An angle in degrees brought into [0, 360). fmod is exact, so huge angles cannot loop forever or
// lose the turn they stand for; a tiny negative angle that would round up to 360 becomes 0.
float NormalizeDegrees(double Angle) {
    // fmod keeps the sign of Angle, so the result lies in (-360, 360) and one addition is enough:
    // -90 gives 270 and 720 gives 0. NaN and infinities come out as NaN.
    double Result = std::fmod(Angle, 360.0);
    if (Result < 0) Result += 360;
    const float Single = float(Result) + 0.0f; // + 0 turns -0 into 0
    return Single >= 360.0f ? 0.0f : Single;
}

// Degrees from atan2 results, normalised; -0 becomes 0.
float YawDegrees(double Radians) {
    // atan2 returns values in [-pi, pi], so -pi/2 becomes -90 and then 270.
    return NormalizeDegrees(Radians * RadToDeg);
}

double Dot(TGVector A, TGVector B) {
    // Each float-by-float product is exact in double, so only the two additions round.
    return double(A.X) * B.X + double(A.Y) * B.Y + double(A.Z) * B.Z;
}

float RoundToWhole(float Value) {
    // Every float of at least 2^23 in magnitude is whole already (and NaN stays NaN).
    if (!(std::fabs(Value) < 8388608.0f)) return Value;
    // The + 0.0f turns any -0 from the rounding into 0, so FlatVecRound never yields -0.
    return float(Round(Value)) + 0.0f;
}

std::int32_t ToInt32(double Value) {
    // Saturates instead of overflowing: NaN gives 0, anything at or below the int32 minimum
    // (including -infinity) gives the minimum, anything at or above the maximum gives the maximum.
    // Example: 3e9 gives 2147483647 and -3e9 gives -2147483648.
    if (!(Value > std::numeric_limits<std::int32_t>::min()))
        return std::isnan(Value) ? 0 : std::numeric_limits<std::int32_t>::min();
    if (Value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(Round(Value));
}

} // namespace

// Components are numbered from 0 in X, Y, Z, W order; any other index falls out of the switch and
// raises.
float TGQuaternion::GetComponent(int Index) const {
    switch (Index) {
    case 0:
        return X;
    case 1:
        return Y;
    case 2:
        return Z;
    case 3:
        return W;
    }
    throw Error(Format("Quaternion component index %d out of bounds", Index));
}

void TGQuaternion::SetComponent(int Index, float Value) {
    switch (Index) {
    case 0:
        X = Value;
        return;
    case 1:
        Y = Value;
        return;
    case 2:
        Z = Value;
        return;
    case 3:
        W = Value;
        return;
    }
    throw Error(Format("Quaternion component index %d out of bounds", Index));
}

// Rows and columns count from 1 here, unlike the 0-based quaternion components, and map to M[Row -
// 1][Column - 1].
float TGMatrix::GetComponent(int Row, int Column) const {
    if (Row < 1 || Row > 4 || Column < 1 || Column > 4)
        throw Error(Format("Matrix component (%d, %d) out of bounds", Row, Column));
    return M[Row - 1][Column - 1];
}

void TGMatrix::SetComponent(int Row, int Column, float Value) {
    if (Row < 1 || Row > 4 || Column < 1 || Column > 4)
        throw Error(Format("Matrix component (%d, %d) out of bounds", Row, Column));
    M[Row - 1][Column - 1] = Value;
}

TGMatrix operator*(const TGMatrix& A, const TGMatrix& B) {
    TGMatrix Result;
    // Row times column: with row vectors, V * (A * B) equals (V * A) * B for affine matrices, so A
    // is applied before B.
    for (int Row = 0; Row < 4; ++Row)
        for (int Col = 0; Col < 4; ++Col)
            Result.M[Row][Col] = A.M[Row][0] * B.M[0][Col] + A.M[Row][1] * B.M[1][Col] +
                                 A.M[Row][2] * B.M[2][Col] + A.M[Row][3] * B.M[3][Col];
    return Result;
}

TGVector operator*(TGVector V, const TGMatrix& M) {
    // VecTransform treats V as (X, Y, Z, 1) and never reads column 3, so there is no division by
    // w.
    return VecTransform(V, M);
}

TGColor TGColor::Create(float A, float R, float G, float B) {
    const auto Channel = [](float Value) -> std::uint8_t {
        // Channels run over 0..1, are scaled to 0..255 and truncated rather than rounded: 0.5
        // gives 127, 1.2 gives 255 and -0.1 gives 0.
        const double Scaled = double(Value) * 255;
        if (!(Scaled > 0)) // also NaN
            return 0;
        if (Scaled >= 255) return 255;
        return std::uint8_t(Scaled);
    };
    TGColor Result;
    Result.A = Channel(A);
    Result.R = Channel(R);
    Result.G = Channel(G);
    Result.B = Channel(B);
    return Result;
}

// Red sits in the low byte and blue in bits 16 to 23: 0x123456 gives R = 0x56, G = 0x34, B = 0x12.
// The top byte of Rgb is ignored and alpha comes from Alpha.
TGColor TGColor::Create(std::uint32_t Rgb, std::uint8_t Alpha) {
    TGColor Result;
    Result.R = Rgb & 0xFF;
    Result.G = (Rgb >> 8) & 0xFF;
    Result.B = (Rgb >> 16) & 0xFF;
    Result.A = Alpha;
    return Result;
}

TGColor operator+(TGColor L, TGColor R) {
    // Each channel adds with saturation: 200 + 100 gives 255, not the wrapped 44.
    const auto Add = [](int X, int Y) { return std::uint8_t(std::min(X + Y, 255)); };
    TGColor Result;
    Result.B = Add(L.B, R.B);
    Result.G = Add(L.G, R.G);
    Result.R = Add(L.R, R.R);
    Result.A = Add(L.A, R.A);
    return Result;
}

TGColor operator*(TGColor L, TGColor R) {
    // Channels multiply as fractions of 255 and truncate: 255 keeps the other value, 128 with 128
    // gives 64, and 0 gives 0. The largest product, 65025, fits in int.
    const auto Mul = [](int X, int Y) { return std::uint8_t(X * Y / 255); };
    TGColor Result;
    Result.B = Mul(L.B, R.B);
    Result.G = Mul(L.G, R.G);
    Result.R = Mul(L.R, R.R);
    Result.A = Mul(L.A, R.A);
    return Result;
}

TGFlatVector FlatVecTrunc(TGFlatVector V) {
    return {std::trunc(V.X), std::trunc(V.Y)};
}
TGFlatVector FlatVecRound(TGFlatVector V) {
    // RoundToWhole leaves values of 2^23 and above alone and strips -0; the other three use the
    // standard functions directly.
    return {RoundToWhole(V.X), RoundToWhole(V.Y)};
}
TGFlatVector FlatVecCeil(TGFlatVector V) {
    return {std::ceil(V.X), std::ceil(V.Y)};
}
TGFlatVector FlatVecFloor(TGFlatVector V) {
    return {std::floor(V.X), std::floor(V.Y)};
}
TGVector VecTrunc(TGVector V) {
    return {std::trunc(V.X), std::trunc(V.Y), std::trunc(V.Z)};
}

TGVector VecCrossProduct(TGVector A, TGVector B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

float VecLength(TGVector V) {
    return float(std::sqrt(Dot(V, V)));
}

TGVector VecNormalize(TGVector V) {
    const double Length = std::sqrt(Dot(V, V));
    // A zero or NaN length yields the zero vector rather than being divided by; the division runs
    // in double before narrowing.
    if (!(Length > 0)) return VecZero();
    return {float(V.X / Length), float(V.Y / Length), float(V.Z / Length)};
}

TGVector VecNormalizeSafe(TGVector V) {
    // Lengths under 0.001 count as no direction: (0.0005, 0, 0) becomes zero here, where
    // VecNormalize would return (1, 0, 0).
    if (!(std::sqrt(Dot(V, V)) >= 0.001)) return VecZero();
    return VecNormalize(V);
}

bool PointInPolygon(const TGFlatVector (&Polygon)[4], float X, float Y) {
    bool Inside = false;
    // Even-odd ray casting over exactly four corners in float; J starts at 3, so the first edge is
    // the closing one from corner 3 to corner 0.
    for (int I = 0, J = 3; I < 4; J = I++) {
        const TGFlatVector A = Polygon[I], B = Polygon[J];
        // The division is reached only after the && has checked that A.Y and B.Y lie on opposite
        // sides of Y, so B.Y - A.Y is never zero there.
        if ((A.Y > Y) != (B.Y > Y) && X < (B.X - A.X) * (Y - A.Y) / (B.Y - A.Y) + A.X) Inside = !Inside;
    }
    return Inside;
}

TGVector VecTransform(TGVector V, const TGMatrix& M) {
    // Treats V as the row (X, Y, Z, 1): row 3 adds the translation, and column 3 is never read, so
    // no perspective divide happens.
    return {V.X * M.M[0][0] + V.Y * M.M[1][0] + V.Z * M.M[2][0] + M.M[3][0],
            V.X * M.M[0][1] + V.Y * M.M[1][1] + V.Z * M.M[2][1] + M.M[3][1],
            V.X * M.M[0][2] + V.Y * M.M[1][2] + V.Z * M.M[2][2] + M.M[3][2]};
}

TGVector VecTransformNormal(TGVector V, const TGMatrix& M) {
    // The same with w = 0: translation is skipped, as directions and normals need.
    return {V.X * M.M[0][0] + V.Y * M.M[1][0] + V.Z * M.M[2][0],
            V.X * M.M[0][1] + V.Y * M.M[1][1] + V.Z * M.M[2][1],
            V.X * M.M[0][2] + V.Y * M.M[1][2] + V.Z * M.M[2][2]};
}

TGVector VecLerp(TGVector A, TGVector B, float T) {
    // T is not clamped, so values outside 0..1 extrapolate along the line.
    return A + (B - A) * T;
}

float VecAngleBetween(TGVector A, TGVector B) {
    // atan2 of the sine and cosine stays accurate for nearly parallel vectors, where acos does not.
    const double CX = double(A.Y) * B.Z - double(A.Z) * B.Y;
    const double CY = double(A.Z) * B.X - double(A.X) * B.Z;
    const double CZ = double(A.X) * B.Y - double(A.Y) * B.X;
    // The result is in radians, from 0 to pi: (1, 0, 0) and (0, 1, 0) give a cross length of 1 and
    // a dot of 0, hence pi/2. A zero vector gives atan2(0, 0), which is 0.
    return float(std::atan2(std::sqrt(CX * CX + CY * CY + CZ * CZ), Dot(A, B)));
}

TGMatrix MatIdentity() {
    TGMatrix Result;
    for (int I = 0; I < 4; ++I)
        Result.M[I][I] = 1;
    return Result;
}

bool MatInverse(const TGMatrix& Source, TGMatrix& Result) {
    double M[16], Inv[16];
    // Flattened row by row, so element (Row, Col) is M[4 * Row + Col]; Inv uses the same layout.
    for (int I = 0; I < 16; ++I)
        M[I] = Source.M[I / 4][I % 4];
    // Cofactors; the transpose of the cofactor matrix divided by the determinant is the inverse.
    Inv[0] = M[5] * M[10] * M[15] - M[5] * M[11] * M[14] - M[9] * M[6] * M[15] + M[9] * M[7] * M[14] +
             M[13] * M[6] * M[11] - M[13] * M[7] * M[10];
    Inv[4] = -M[4] * M[10] * M[15] + M[4] * M[11] * M[14] + M[8] * M[6] * M[15] - M[8] * M[7] * M[14] -
             M[12] * M[6] * M[11] + M[12] * M[7] * M[10];
    Inv[8] = M[4] * M[9] * M[15] - M[4] * M[11] * M[13] - M[8] * M[5] * M[15] + M[8] * M[7] * M[13] +
             M[12] * M[5] * M[11] - M[12] * M[7] * M[9];
    Inv[12] = -M[4] * M[9] * M[14] + M[4] * M[10] * M[13] + M[8] * M[5] * M[14] - M[8] * M[6] * M[13] -
              M[12] * M[5] * M[10] + M[12] * M[6] * M[9];
    Inv[1] = -M[1] * M[10] * M[15] + M[1] * M[11] * M[14] + M[9] * M[2] * M[15] - M[9] * M[3] * M[14] -
             M[13] * M[2] * M[11] + M[13] * M[3] * M[10];
    Inv[5] = M[0] * M[10] * M[15] - M[0] * M[11] * M[14] - M[8] * M[2] * M[15] + M[8] * M[3] * M[14] +
             M[12] * M[2] * M[11] - M[12] * M[3] * M[10];
    Inv[9] = -M[0] * M[9] * M[15] + M[0] * M[11] * M[13] + M[8] * M[1] * M[15] - M[8] * M[3] * M[13] -
             M[12] * M[1] * M[11] + M[12] * M[3] * M[9];
    Inv[13] = M[0] * M[9] * M[14] - M[0] * M[10] * M[13] - M[8] * M[1] * M[14] + M[8] * M[2] * M[13] +
              M[12] * M[1] * M[10] - M[12] * M[2] * M[9];
    Inv[2] = M[1] * M[6] * M[15] - M[1] * M[7] * M[14] - M[5] * M[2] * M[15] + M[5] * M[3] * M[14] +
             M[13] * M[2] * M[7] - M[13] * M[3] * M[6];
    Inv[6] = -M[0] * M[6] * M[15] + M[0] * M[7] * M[14] + M[4] * M[2] * M[15] - M[4] * M[3] * M[14] -
             M[12] * M[2] * M[7] + M[12] * M[3] * M[6];
    Inv[10] = M[0] * M[5] * M[15] - M[0] * M[7] * M[13] - M[4] * M[1] * M[15] + M[4] * M[3] * M[13] +
              M[12] * M[1] * M[7] - M[12] * M[3] * M[5];
    Inv[14] = -M[0] * M[5] * M[14] + M[0] * M[6] * M[13] + M[4] * M[1] * M[14] - M[4] * M[2] * M[13] -
              M[12] * M[1] * M[6] + M[12] * M[2] * M[5];
    Inv[3] = -M[1] * M[6] * M[11] + M[1] * M[7] * M[10] + M[5] * M[2] * M[11] - M[5] * M[3] * M[10] -
             M[9] * M[2] * M[7] + M[9] * M[3] * M[6];
    Inv[7] = M[0] * M[6] * M[11] - M[0] * M[7] * M[10] - M[4] * M[2] * M[11] + M[4] * M[3] * M[10] +
             M[8] * M[2] * M[7] - M[8] * M[3] * M[6];
    Inv[11] = -M[0] * M[5] * M[11] + M[0] * M[7] * M[9] + M[4] * M[1] * M[11] - M[4] * M[3] * M[9] -
              M[8] * M[1] * M[7] + M[8] * M[3] * M[5];
    Inv[15] = M[0] * M[5] * M[10] - M[0] * M[6] * M[9] - M[4] * M[1] * M[10] + M[4] * M[2] * M[9] +
              M[8] * M[1] * M[6] - M[8] * M[2] * M[5];
    // Expansion along row 0: because Inv is already transposed, Inv[0], Inv[4], Inv[8] and Inv[12]
    // are the cofactors of M[0] to M[3].
    const double Det = M[0] * Inv[0] + M[1] * Inv[4] + M[2] * Inv[8] + M[3] * Inv[12];
    // Only an exact zero is rejected; a nearly singular matrix goes on and is caught below if any
    // element overflows float. On every false return Result is left untouched.
    if (Det == 0 || !std::isfinite(Det)) return false;
    TGMatrix Inverse;
    for (int I = 0; I < 16; ++I) {
        const float Element = float(Inv[I] / Det);
        if (!std::isfinite(Element)) return false;
        Inverse.M[I / 4][I % 4] = Element;
    }
    Result = Inverse;
    return true;
}

TGMatrix MatInverse(const TGMatrix& M) {
    // Starting from the identity means a matrix that cannot be inverted comes back as the
    // identity.
    TGMatrix Result = MatIdentity();
    MatInverse(M, Result);
    return Result;
}

TGMatrix MatLookAt(TGVector Eye, TGVector Target, TGVector Up) {
    // Z points from Eye to Target; when they coincide, the zero vector is replaced by VecUnit so
    // the basis below can still be built.
    TGVector ZAxis = VecNormalize(Target - Eye);
    if (ZAxis == VecZero()) ZAxis = VecUnit();
    TGVector XAxis = VecCrossProduct(Up, ZAxis);
    // Up is rejected when it is zero or nearly parallel to the view direction, that is when the
    // cross product is under a millionth of Up's length.
    if (VecLength(XAxis) < 1e-6f * VecLength(Up) || VecLength(Up) == 0) {
        // Up gives no direction across the view: take the world axis least aligned with it.
        const float AX = std::fabs(ZAxis.X), AY = std::fabs(ZAxis.Y), AZ = std::fabs(ZAxis.Z);
        // Example: ZAxis = (0, 0, 1) with Up = (0, 0, 1) picks Other = (0, 1, 0), giving XAxis =
        // (1, 0, 0) and then YAxis = (0, 1, 0).
        const TGVector Other = AZ <= AX && AZ <= AY ? Vec(0, 0, 1) : (AY <= AX ? Vec(0, 1, 0) : Vec(1, 0, 0));
        XAxis = VecCrossProduct(Other, ZAxis);
    }
    XAxis = VecNormalize(XAxis);
    const TGVector YAxis = VecCrossProduct(ZAxis, XAxis);
    TGMatrix Result = MatIdentity();
    const TGVector Axes[3] = {XAxis, YAxis, ZAxis};
    // The axes go into columns and row 3 holds minus their dot with Eye, so VecTransform maps Eye
    // to the origin and Target onto +Z; ExtractVectorsFromViewMatrix reads them back as rows of
    // the inverse.
    for (int Col = 0; Col < 3; ++Col) {
        Result.M[0][Col] = Axes[Col].X;
        Result.M[1][Col] = Axes[Col].Y;
        Result.M[2][Col] = Axes[Col].Z;
        Result.M[3][Col] = float(-Dot(Axes[Col], Eye));
    }
    return Result;
}

TGMatrix MatOrtho(float Left, float Top, float Right, float Bottom, float Near, float Far) {
    TGMatrix Result = MatIdentity();
    // Maps x from Left..Right and y from Bottom..Top to -1..1, and z from Near..Far to 0..1.
    // Example: with Left 0 and Right 800, x = 400 gives 400 * 2 / 800 - 1 = 0.
    Result.M[0][0] = 2 / (Right - Left);
    Result.M[1][1] = 2 / (Top - Bottom);
    Result.M[2][2] = 1 / (Far - Near);
    Result.M[3][0] = (Left + Right) / (Left - Right);
    Result.M[3][1] = (Top + Bottom) / (Bottom - Top);
    Result.M[3][2] = Near / (Near - Far);
    return Result;
}

TGMatrix MatPerspective(float Left, float Top, float Right, float Bottom, float Near, float Far) {
    TGMatrix Result;
    // Left, Top, Right and Bottom are bounds on the near plane: after the divide by w, x = Right
    // at depth Near lands on 1.
    Result.M[0][0] = 2 * Near / (Right - Left);
    Result.M[1][1] = 2 * Near / (Top - Bottom);
    Result.M[2][0] = (Left + Right) / (Left - Right);
    Result.M[2][1] = (Top + Bottom) / (Bottom - Top);
    Result.M[2][2] = Far / (Far - Near);
    // Copies z into w for the perspective divide; z' = z * Far / (Far - Near) + Near * Far / (Near
    // - Far), which over w = z gives 0 at depth Near and 1 at depth Far.
    Result.M[2][3] = 1;
    Result.M[3][2] = Near * Far / (Near - Far);
    return Result;
}

TGMatrix MatRotationX(float Angle) {
    // Evaluated in double and narrowed; with row vectors a quarter turn maps (0, 1, 0) to (0, 0,
    // 1).
    const float C = float(std::cos(double(Angle))), S = float(std::sin(double(Angle)));
    TGMatrix Result = MatIdentity();
    Result.M[1][1] = C;
    Result.M[1][2] = S;
    Result.M[2][1] = -S;
    Result.M[2][2] = C;
    return Result;
}

TGMatrix MatRotationY(float Angle) {
    // A quarter turn maps (0, 0, 1) to (1, 0, 0) and (1, 0, 0) to (0, 0, -1).
    const float C = float(std::cos(double(Angle))), S = float(std::sin(double(Angle)));
    TGMatrix Result = MatIdentity();
    Result.M[0][0] = C;
    Result.M[0][2] = -S;
    Result.M[2][0] = S;
    Result.M[2][2] = C;
    return Result;
}

TGMatrix MatRotationZ(float Angle) {
    // A quarter turn maps (1, 0, 0) to (0, 1, 0), the same matrix as the quaternion (0, 0, 0.7071,
    // 0.7071).
    const float C = float(std::cos(double(Angle))), S = float(std::sin(double(Angle)));
    TGMatrix Result = MatIdentity();
    Result.M[0][0] = C;
    Result.M[0][1] = S;
    Result.M[1][0] = -S;
    Result.M[1][1] = C;
    return Result;
}

TGMatrix MatRotationQuaternion(TGQuaternion Q) {
    return ToMatrix(QuaternionToRotation(Q));
}

TGMatrix MatScaling(TGVector Scale) {
    TGMatrix Result = MatIdentity();
    Result.M[0][0] = Scale.X;
    Result.M[1][1] = Scale.Y;
    Result.M[2][2] = Scale.Z;
    return Result;
}

TGMatrix MatTranslation(TGVector Offset) {
    TGMatrix Result = MatIdentity();
    // Translation lives in row 3 because points are row vectors.
    Result.M[3][0] = Offset.X;
    Result.M[3][1] = Offset.Y;
    Result.M[3][2] = Offset.Z;
    return Result;
}

TGMatrix MatAffineTransform2D(TGFlatVector Pivot, TGFlatVector Scale, TGFlatVector Position, float Angle) {
    double C = 1, S = 0;
    // Angle is in degrees and negated; below a thousandth of a degree the rotation part stays
    // exactly the identity instead of carrying tiny sine values.
    if (std::fabs(Angle) >= 0.001f) {
        C = std::cos(-double(Angle) * DegToRad);
        S = std::sin(-double(Angle) * DegToRad);
    }
    TGMatrix Result = MatIdentity();
    Result.M[0][0] = float(Scale.X * C);
    Result.M[0][1] = float(-Scale.X * S);
    Result.M[1][0] = float(Scale.Y * S);
    Result.M[1][1] = float(Scale.Y * C);
    const auto& M = Result.M;
    // These offsets make Pivot land on Pivot + Position, since VecTransform of Pivot adds Pivot.X
    // * M[0][0] + Pivot.Y * M[1][0] to this term; so the shape scales and turns about Pivot and
    // then moves by Position.
    Result.M[3][0] = Position.X + Pivot.X - Pivot.X * M[0][0] - Pivot.Y * M[1][0];
    Result.M[3][1] = Position.Y + Pivot.Y - Pivot.X * M[0][1] - Pivot.Y * M[1][1];
    return Result;
}

TGQuaternion QuatSlerp(TGQuaternion A, TGQuaternion B, float T) {
    double AX = A.X, AY = A.Y, AZ = A.Z, AW = A.W;
    double BX = B.X, BY = B.Y, BZ = B.Z, BW = B.W;
    double Cos = AX * BX + AY * BY + AZ * BZ + AW * BW;
    if (Cos < 0) { // q and -q are the same rotation: take the shorter arc
        BX = -BX;
        BY = -BY;
        BZ = -BZ;
        BW = -BW;
        Cos = -Cos;
    }
    double WA, WB;
    const double LengthProduct =
        std::sqrt((AX * AX + AY * AY + AZ * AZ + AW * AW) * (BX * BX + BY * BY + BZ * BZ + BW * BW));
    // The ratio is the cosine between the normalised quaternions; from 0.9995 up, about 0.032
    // radians apart, sin(Theta) is too small to divide by, so plain linear weights are used, as
    // they are for a zero-length input.
    if (LengthProduct > 0 && Cos / LengthProduct < 0.9995) {
        const double Theta = std::acos(Cos / LengthProduct);
        const double Sin = std::sin(Theta);
        // Example: A = (0, 0, 0, 1), B = (0, 0, 1, 0) and T = 0.5 give Theta = pi/2 and both
        // weights 0.7071, so the result is (0, 0, 0.7071, 0.7071).
        WA = std::sin((1 - T) * Theta) / Sin;
        WB = std::sin(T * Theta) / Sin;
    } else {
        WA = 1 - T;
        WB = T;
    }
    const double X = WA * AX + WB * BX, Y = WA * AY + WB * BY, Z = WA * AZ + WB * BZ, W = WA * AW + WB * BW;
    const double Length = std::sqrt(X * X + Y * Y + Z * Z + W * W);
    // T is not clamped; the result is renormalised, and a zero or non-finite sum falls back to the
    // identity.
    if (!(Length > 0) || !std::isfinite(Length)) return QuatIdentity();
    return {float(X / Length), float(Y / Length), float(Z / Length), float(W / Length)};
}

void ExtractVectorsFromViewMatrix(const TGMatrix& View, TGVector& Forward, TGVector& Right, TGVector& Up,
                                  TGVector& Position) {
    // A View that cannot be inverted leaves Camera as the identity, whose rows then become the
    // vectors.
    const TGMatrix Camera = MatInverse(View);
    Right = {Camera.M[0][0], Camera.M[0][1], Camera.M[0][2]};
    Up = {Camera.M[1][0], Camera.M[1][1], Camera.M[1][2]};
    Forward = {Camera.M[2][0], Camera.M[2][1], Camera.M[2][2]};
    Position = Camera.GetOrigin();
}

TGBox Box(TGVector A, TGVector B) {
    // Sorting each axis lets the two corners come in any order.
    return {{std::min(A.X, B.X), std::min(A.Y, B.Y), std::min(A.Z, B.Z)},
            {std::max(A.X, B.X), std::max(A.Y, B.Y), std::max(A.Z, B.Z)}};
}

bool BoxTrace(const TGBox& B, TGVector Origin, TGVector Direction, float& Distance) {
    const float Min[3] = {B.Min.X, B.Min.Y, B.Min.Z};
    const float Max[3] = {B.Max.X, B.Max.Y, B.Max.Z};
    const float O[3] = {Origin.X, Origin.Y, Origin.Z};
    const float D[3] = {Direction.X, Direction.Y, Direction.Z};
    double Near = 0; // hits behind the origin do not count
    double Far = std::numeric_limits<double>::infinity();
    for (int Axis = 0; Axis < 3; ++Axis) {
        // A ray parallel to a slab hits only if its origin already lies between that slab's faces.
        if (D[Axis] == 0) {
            if (O[Axis] < Min[Axis] || O[Axis] > Max[Axis]) return false;
            continue;
        }
        // Example: a box of 0..1 on each axis, Origin (-1, 0.5, 0.5) and Direction (1, 0, 0): X
        // gives T1 = 1 and T2 = 2, the other axes are parallel and inside, so Distance is 1.
        double T1 = (double(Min[Axis]) - O[Axis]) / D[Axis];
        double T2 = (double(Max[Axis]) - O[Axis]) / D[Axis];
        if (T1 > T2) std::swap(T1, T2);
        Near = std::max(Near, T1);
        Far = std::min(Far, T2);
        if (!(Near <= Far)) // also NaN from a box with NaN corners
            return false;
    }
    // Distance is in multiples of Direction, which need not be unit length; an origin inside the
    // box gives 0.
    Distance = float(Near);
    return true;
}

bool RayTriangleIntersection(TGVector Origin, TGVector Direction, TGVector V0, TGVector V1, TGVector V2,
                             float& Distance) {
    // Möller–Trumbore in double precision.
    const double E1[3] = {double(V1.X) - V0.X, double(V1.Y) - V0.Y, double(V1.Z) - V0.Z};
    const double E2[3] = {double(V2.X) - V0.X, double(V2.Y) - V0.Y, double(V2.Z) - V0.Z};
    const double D[3] = {Direction.X, Direction.Y, Direction.Z};
    const auto Cross = [](const double* A, const double* B, double* R) {
        R[0] = A[1] * B[2] - A[2] * B[1];
        R[1] = A[2] * B[0] - A[0] * B[2];
        R[2] = A[0] * B[1] - A[1] * B[0];
    };
    const auto DotD = [](const double* A, const double* B) {
        return A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
    };
    double P[3];
    Cross(D, E2, P);
    const double Det = DotD(E1, P);
    // Parallel to the plane (relative to the sizes involved), or a degenerate triangle.
    const double Scale = std::sqrt(DotD(E1, E1) * DotD(E2, E2) * DotD(D, D));
    // Det is a triple product bounded by the product of the three lengths, so the test is relative
    // rather than absolute. The absolute value is used, so either face of the triangle can be hit.
    if (!(std::fabs(Det) > 1e-12 * Scale)) return false;
    const double S[3] = {double(Origin.X) - V0.X, double(Origin.Y) - V0.Y, double(Origin.Z) - V0.Z};
    const double U = DotD(S, P) / Det;
    // U and V are the barycentric weights of V1 and V2; the bounds are inclusive, so edges and
    // corners count as hits.
    if (U < 0 || U > 1) return false;
    double Q[3];
    Cross(S, E1, Q);
    const double V = DotD(D, Q) / Det;
    if (V < 0 || U + V > 1) return false;
    const double T = DotD(E2, Q) / Det;
    // Hits behind the origin, and NaN, are rejected; T is in multiples of Direction.
    if (!(T >= 0)) return false;
    Distance = float(T);
    return true;
}

bool RaySphereIntersection(TGVector Origin, TGVector Direction, TGVector Centre, float Radius,
                           float& Distance) {
    const TGVector Offset = Origin - Centre;
    const double C = Dot(Offset, Offset) - double(Radius) * Radius;
    // C is the squared distance from the centre minus the squared radius, so an origin inside or
    // on the sphere reports a hit at 0.
    if (C <= 0) {
        Distance = 0;
        return true;
    }
    const double A = Dot(Direction, Direction);
    const double B = Dot(Offset, Direction);
    if (!(A > 0) || B >= 0) // no direction, or pointing away from a sphere it is outside of
        return false;
    // B is half the usual linear coefficient, so the nearer root is (-B - sqrt(B * B - A * C)) /
    // A. Example: Origin (-5, 0, 0), Direction (1, 0, 0), Centre at the origin and Radius 1 give C
    // = 24, B = -5, Discriminant 1 and Distance 4.
    const double Discriminant = B * B - A * C;
    if (Discriminant < 0) return false;
    Distance = float((-B - std::sqrt(Discriminant)) / A);
    return true;
}

TGMatrix AnglesToMatrix(TGAngles A) {
    return ToMatrix(AnglesToRotation(A));
}

void AnglesToVectors(TGAngles A, TGVector& Forward, TGVector& Right, TGVector& Up) {
    const TGMatrix M = AnglesToMatrix(A);
    Forward = {M.M[0][0], M.M[0][1], M.M[0][2]};
    // Row 1 of the rotation points left, so Right is its negation; at zero angles Forward = (1, 0,
    // 0), Right = (0, -1, 0) and Up = (0, 0, 1).
    Right = {-M.M[1][0], -M.M[1][1], -M.M[1][2]};
    Up = {M.M[2][0], M.M[2][1], M.M[2][2]};
}

TGAngles AnglesFromVector(TGVector Direction) {
    const double X = Direction.X, Y = Direction.Y, Z = Direction.Z;
    const double Flat = std::sqrt(X * X + Y * Y);
    TGAngles Result;
    // Straight up or down the yaw is undefined and is not written, and Roll is written on no path;
    // a zero vector gives pitch 0.
    if (Flat == 0) {
        Result.Pitch = Z > 0 ? 90.0f : (Z < 0 ? -90.0f : 0.0f);
        return Result;
    }
    // Example: (0, -1, 0) gives atan2(1, 0), a yaw of 90 and pitch 0, the inverse of
    // AnglesToRotation at yaw 90.
    Result.Yaw = YawDegrees(std::atan2(-Y, X));
    Result.Pitch = float(std::atan2(Z, Flat) * RadToDeg);
    return Result;
}

TGQuaternion AnglesToQuaternion(TGAngles A) {
    return RotationToQuaternion(AnglesToRotation(A));
}

TGAngles AnglesFromQuaternion(TGQuaternion Q) {
    // Row 1 of AnglesToMatrix = (cos p cos y, -cos p sin y, sin p).
    const TRotation Rotation = QuaternionToRotation(Q);
    const auto& M = Rotation.M;
    const double SinPitch = std::clamp(M[0][2], -1.0, 1.0);
    const double CosPitch = std::sqrt(M[0][0] * M[0][0] + M[0][1] * M[0][1]);
    const double Pitch = std::atan2(SinPitch, CosPitch);
    // Looking (nearly) straight up or down, yaw and roll turn about the same axis and row 1 holds
    // only rounding noise: the yaw is read from row 2 as if the roll were 0.
    const double Yaw = CosPitch > 1e-6 ? std::atan2(-M[0][1], M[0][0]) : std::atan2(M[1][0], M[1][1]);
    // Row 2 = cos r * L + sin r * U, with L and U the left and up rows for this yaw and pitch at
    // roll 0. Reading the roll against them keeps the rotation exact even where the yaw is noisy.
    const double CY = std::cos(-Yaw), SY = std::sin(-Yaw), CP = std::cos(-Pitch), SP = std::sin(-Pitch);
    const double AlongLeft = -SY * M[1][0] + CY * M[1][1];
    const double AlongUp = CY * SP * M[1][0] + SY * SP * M[1][1] + CP * M[1][2];
    TGAngles Result;
    // CosPitch is never negative, so the pitch stays within -90..90; the roll comes straight from
    // atan2 within -180..180, and only the yaw is brought into 0..360.
    Result.Pitch = float(Pitch * RadToDeg) + 0.0f;
    Result.Yaw = YawDegrees(Yaw);
    Result.Roll = float(std::atan2(AlongUp, AlongLeft) * RadToDeg) + 0.0f;
    return Result;
}

TGAngles AnglesNormalize(TGAngles A) {
    // Each angle goes into [0, 360) on its own: a pitch of -90 becomes 270.
    return {NormalizeDegrees(A.Pitch), NormalizeDegrees(A.Yaw), NormalizeDegrees(A.Roll)};
}

std::string VecToStr(TGVector V) {
    // Three numbers joined by single spaces, the form TryStrToVec reads back.
    return FloatToStr(V.X) + ' ' + FloatToStr(V.Y) + ' ' + FloatToStr(V.Z);
}

bool TryStrToVec(std::string_view Text, TGVector& V) {
    float Values[3];
    for (int I = 0; I < 3; ++I) {
        const std::size_t Blank = Text.find(' ');
        const bool Last = I == 2;
        // Example: "1 2" fails at the second number because no blank follows it although it is not
        // the last, "1 2 3 4" fails because a blank follows the third, and a doubled or leading
        // space gives an empty piece. V is written only on success.
        if (Last != (Blank == std::string_view::npos)) return false; // too few or too many numbers
        const std::string_view Piece = Text.substr(0, Blank);
        if (Piece.empty() || !SafeTryStrToFloat(Piece, Values[I])) return false;
        if (!Last) Text.remove_prefix(Blank + 1);
    }
    V = {Values[0], Values[1], Values[2]};
    return true;
}

bool PointInPoly(std::span<const TGPoint> Points, TGPoint P) {
    if (Points.size() < 3) return false;
    bool Inside = false;
    // A horizontal ray to the right of P: count the edges it crosses. An edge counts at its upper
    // (smaller y) end point but not its lower one, so a vertex on the ray is counted once or not at all.
    for (std::size_t I = 0, J = Points.size() - 1; I < Points.size(); J = I++) {
        const TGPoint A = Points[I], B = Points[J];
        if ((A.Y > P.Y) == (B.Y > P.Y)) continue;
        // P lies left of the crossing when (P.X - A.X) * DY < (B.X - A.X) * (P.Y - A.Y) for a
        // downward edge (DY > 0), reversed otherwise; 128 bits keep the products exact.
        const __int128 DY = std::int64_t(B.Y) - A.Y;
        const __int128 Lhs = __int128(std::int64_t(P.X) - A.X) * DY;
        const __int128 Rhs = __int128(std::int64_t(B.X) - A.X) * (std::int64_t(P.Y) - A.Y);
        if (DY > 0 ? Lhs < Rhs : Lhs > Rhs) Inside = !Inside;
    }
    return Inside;
}

TGPoint RotatePoint(TGPoint P, TGPoint Centre, double Angle) {
    const double Radians = Angle * 3.1415926535897932385 / 180;
    const double C = std::cos(Radians), S = std::sin(Radians);
    const double DX = double(P.X) - Centre.X, DY = double(P.Y) - Centre.Y;
    // Degrees, counter-clockwise with y up; ToInt32 rounds and saturates each coordinate. Example:
    // (10, 0) about (0, 0) by 90 gives (0, 10).
    return {ToInt32(Centre.X + (DX * C - DY * S)), ToInt32(Centre.Y + (DX * S + DY * C))};
}

void GoodSinCos(double Angle, double& Sin, double& Cos) {
    Sin = std::sin(Angle);
    Cos = std::cos(Angle);
}

void GoodSinCos(float Angle, float& Sin, float& Cos) {
    // The float overload evaluates in double and narrows each result.
    Sin = float(std::sin(double(Angle)));
    Cos = float(std::cos(double(Angle)));
}
