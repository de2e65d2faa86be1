/*
 * Tests the UGMath value types and free functions: TGColor packing and channel arithmetic, angle
 * normalization, vector products and rounding, half-open rectangle hits and matrix construction.
 * Matrices treat vectors as rows, so a product applies its left operand first. Further tests cover
 * inversion, look-at, perspective and orthographic projection, screen-clockwise rotations and 2D
 * affine transforms. They also check conversions between angles, matrices and quaternions, slerp,
 * ray picking against triangles, boxes and spheres, vector text round trips and even-odd
 * point-in-polygon. Two helpers compare vectors and matrices element by element within a
 * tolerance, and two more reduce angle differences and project points.
 */
#include "UGMath.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float Pi = 3.14159265f;

// Compares each component separately so a failure shows which axis is off.
void ExpectVecNear(TGVector Actual, TGVector Expected, float Tolerance = 1e-4f) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// The message streams Row and Col directly after each other, so element 2, 3 prints as "element
// 23".
void ExpectMatNear(const TGMatrix& Actual, const TGMatrix& Expected, float Tolerance = 1e-4f) {
    for (int Row = 0; Row < 4; ++Row)
        for (int Col = 0; Col < 4; ++Col)
            EXPECT_NEAR(Actual.M[Row][Col], Expected.M[Row][Col], Tolerance) << "element " << Row << Col;
}

// The difference of two angles in degrees, folded into [0, 180].
float AngleDistance(float A, float B) {
    // The absolute difference is folded into [0, 360) and then measured the shorter way round: 350
    // and 10 differ by 340, reported as 20.
    const float D = std::fmod(std::fabs(A - B), 360.0f);
    return std::min(D, 360 - D);
}

// Clip coordinates after the divide by w.
TGVector Project(TGVector V, const TGMatrix& M) {
    // W is the fourth column applied to the row (V, 1). Dividing the transformed point by it gives
    // the coordinates after the perspective divide, which the projection tests compare.
    const float W = V.X * M.M[0][3] + V.Y * M.M[1][3] + V.Z * M.M[2][3] + M.M[3][3];
    return VecTransform(V, M) / W;
}

} // namespace

TEST(UGMathColor, CreateFromRealsTruncatesAndLimits) {
    const struct {
        float A, R, G, B;
        std::uint32_t Expected;
    } Cases[] = {
        {2.0f, 1.0f, 0.5f, 0.0f, 0xFFFF7F00},
        {1.0f, -0.5f, 0.999f, 0.004f, 0xFF00FE01},
        {std::numeric_limits<float>::quiet_NaN(), 0.2f, 1e30f, -1e30f, 0x0033FF00},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TGColor::Create(C.A, C.R, C.G, C.B).Value(), C.Expected) << C.A << " " << C.R;
}

// Create takes the low byte of the colour as red and the third byte as blue, swapping them into
// TGColor's order. The top byte 0xAA is discarded and alpha comes from the second argument.
TEST(UGMathColor, CreateFromFormColourSwapsRedAndBlue) {
    const TGColor C = TGColor::Create(0xAA332211u, 0x80);
    EXPECT_EQ(C.R, 0x11);
    EXPECT_EQ(C.G, 0x22);
    EXPECT_EQ(C.B, 0x33);
    EXPECT_EQ(C.Value(), 0x80112233u);
}

// Addition saturates each channel: 0xC8 + 0xC8 = 0x190 is limited to 0xFF, and 0xC8 + 0x01 gives
// 0xC9. Multiplication scales by 255, so 0x80 * 0x80 gives 0x40, and multiplying by white returns
// every checked value unchanged.
TEST(UGMathColor, AddSaturatesAndMultiplyModulates) {
    EXPECT_EQ((TGColor(0xC8C8C8C8u) + TGColor(0xC8010203u)).Value(), 0xFFC9CACBu);
    EXPECT_EQ((TGColor(0x80808080u) * TGColor(0x80808080u)).Value(), 0x40404040u);
    for (std::uint32_t Value : {0x00000000u, 0x12345678u, 0xFF808080u, 0xFFFFFFFFu})
        EXPECT_EQ((TGColor(Value) * clWhite).Value(), Value);
    // The bytes in memory are B, G, R, A: the layout the device takes.
    const TGColor C(0x11223344u);
    EXPECT_EQ(C.B, 0x44);
    EXPECT_EQ(C.A, 0x11);
}

// Each component is folded into [0, 360): -30 becomes 330 and 1085 becomes 5. A tiny negative
// angle must land on 0, never on 360. A huge angle, beyond float's integer precision, must still
// end within one turn.
TEST(UGMathAngles, NormalizeBringsEveryAngleIntoOneTurn) {
    const struct {
        float In, Out;
    } Cases[] = {{-30, 330}, {720, 0}, {360, 0}, {-720, 0}, {359.5f, 359.5f}, {0, 0}, {-1e-6f, 0}, {1085, 5}};
    for (const auto& C : Cases) {
        const TGAngles N = AnglesNormalize({C.In, C.In, C.In});
        EXPECT_FLOAT_EQ(N.Pitch, C.Out) << C.In;
        EXPECT_EQ(N.Pitch, N.Yaw);
        EXPECT_EQ(N.Pitch, N.Roll);
    }
    // A huge angle ends, inside the turn.
    const float Huge = AnglesNormalize({1e30f, 0, 0}).Pitch;
    EXPECT_TRUE(Huge >= 0 && Huge < 360) << Huge;
}

// VecNormalizeSafe returns zero for a vector as short as 0.0001, whereas VecNormalize still scales
// it to unit length and leaves only the zero vector as zero. The angle between nearly parallel
// vectors must stay accurate to 1e-7 radians.
TEST(UGMathVector, NormalizeAndProducts) {
    EXPECT_EQ(VecNormalizeSafe(Vec(0.0001f, 0, 0)), VecZero());
    EXPECT_EQ(VecNormalize(VecZero()), VecZero());
    ExpectVecNear(VecNormalizeSafe(Vec(3, 4, 0)), Vec(0.6f, 0.8f, 0), 1e-6f);
    ExpectVecNear(VecNormalize(Vec(0.0001f, 0, 0)), Vec(1, 0, 0), 1e-6f);
    EXPECT_EQ(VecCrossProduct(Vec(1, 0, 0), Vec(0, 1, 0)), Vec(0, 0, 1));
    EXPECT_FLOAT_EQ(VecDotProduct(Vec(1, 2, 3), Vec(4, -5, 6)), 12);
    EXPECT_FLOAT_EQ(VecLength(Vec(2, 3, 6)), 7);
    EXPECT_NEAR(VecAngleBetween(Vec(2, 0, 0), Vec(0, 0, -3)), Pi / 2, 1e-6f);
    EXPECT_NEAR(VecAngleBetween(Vec(1, 0, 0), Vec(1, 1e-4f, 0)), 1e-4f, 1e-7f);
    EXPECT_EQ(VecLerp(Vec(0, 10, 0), Vec(10, 20, 0), 0.25f), Vec(2.5f, 12.5f, 0));
}

// Rounding goes half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. VecTrunc keeps 1e20 as
// it is, so no integer conversion caps large components.
TEST(UGMathVector, FlatRoundingFunctions) {
    EXPECT_EQ(FlatVecRound({2.5f, 3.5f}), FlatVec(2, 4));
    EXPECT_EQ(FlatVecRound({-2.5f, -2.6f}), FlatVec(-2, -3));
    EXPECT_EQ(FlatVecTrunc({-1.7f, 1.7f}), FlatVec(-1, 1));
    EXPECT_EQ(FlatVecCeil({-1.7f, 1.2f}), FlatVec(-1, 2));
    EXPECT_EQ(FlatVecFloor({-1.2f, 1.7f}), FlatVec(-2, 1));
    EXPECT_EQ(VecTrunc({-1.7f, 2.9f, 1e20f}), Vec(-1, 2, 1e20f));
    EXPECT_EQ(FlatVec(2, 3) * FlatVec(4, 5), FlatVec(8, 15));
}

// Both the integer rect and the float rect include their left and top edges and exclude their
// right and bottom edges, so a 10-wide rect hits x from 0 up to, but not including, 10.
TEST(UGMathRect, HalfOpenHitTests) {
    const TGRect R = Rect(0, 0, 10, 10);
    EXPECT_TRUE(PointInRect(R, Point(0, 0)));
    EXPECT_TRUE(PointInRect(R, Point(9, 9)));
    EXPECT_FALSE(PointInRect(R, Point(10, 5)));
    EXPECT_FALSE(PointInRect(R, Point(5, 10)));
    const TGRectFloat F = RectFloat(0, 0, 10, 20);
    EXPECT_EQ(F.Center(), FlatVec(5, 10));
    EXPECT_TRUE(F.Hit({0, 0}));
    EXPECT_TRUE(F.Hit({9.99f, 19.99f}));
    EXPECT_FALSE(F.Hit({10, 0}));
    EXPECT_FALSE(F.Hit({-0.01f, 5}));
}

// Matrix components count rows and columns from 1, so (4, 1) is M[3][0], the X of the translation.
// Quaternion components count from 0, with 3 being W. Indices outside these ranges throw.
TEST(UGMathMatrix, ComponentsCountFromOne) {
    TGMatrix M = MatTranslation(7, 8, 9);
    EXPECT_EQ(M.GetComponent(4, 1), 7);
    EXPECT_EQ(M.GetOrigin(), Vec(7, 8, 9));
    M.SetComponent(1, 2, 5);
    EXPECT_EQ(M.M[0][1], 5);
    EXPECT_THROW(M.GetComponent(0, 1), Exception);
    EXPECT_THROW(M.SetComponent(1, 5, 0), Exception);
    TGQuaternion Q = Quat(1, 2, 3, 4);
    EXPECT_EQ(Q.GetComponent(3), 4);
    Q.SetComponent(0, 9);
    EXPECT_EQ(Q.X, 9);
    EXPECT_THROW(Q.GetComponent(4), Exception);
}

// Scaling by 2 first takes (1, 0, 0) to (2, 0, 0), and the translation then gives (3, 0, 0).
// Reversing the order gives (4, 0, 0).
TEST(UGMathMatrix, ProductAppliesLeftOperandFirst) {
    // Scale, then move: (1, 0, 0) -> (2, 0, 0) -> (3, 0, 0); the other order gives (4, 0, 0).
    EXPECT_EQ(Vec(1, 0, 0) * (MatScaling(2, 2, 2) * MatTranslation(1, 0, 0)), Vec(3, 0, 0));
    EXPECT_EQ(Vec(1, 0, 0) * (MatTranslation(1, 0, 0) * MatScaling(2, 2, 2)), Vec(4, 0, 0));
    // VecTransformNormal ignores the translation row, so directions are only turned and scaled.
    EXPECT_EQ(VecTransformNormal(Vec(1, 0, 0), MatTranslation(5, 5, 5)), Vec(1, 0, 0));
    EXPECT_EQ(MatIdentity() * MatRotationX(0.3f), MatRotationX(0.3f));
}

// The inverse must undo the composite from either side, and a perspective matrix must invert as
// well.
TEST(UGMathMatrix, InverseOfCompositeTransform) {
    const TGMatrix M = MatScaling(2, 0.5f, 3) * MatRotationX(0.7f) * MatRotationZ(-1.2f) *
                       MatRotationQuaternion(AnglesToQuaternion({10, 20, 30})) * MatTranslation(5, -7, 11);
    TGMatrix Inverse;
    ASSERT_TRUE(MatInverse(M, Inverse));
    ExpectMatNear(Inverse * M, MatIdentity());
    ExpectMatNear(M * Inverse, MatIdentity());
    const TGMatrix P = MatPerspective(-1, 1, 1, -1, 1, 100);
    ExpectMatNear(MatInverse(P) * P, MatIdentity());
}

// The two-argument MatInverse returns false for a singular matrix and leaves its output unchanged.
// The one-argument form returns identity instead, including for an all-zero matrix.
TEST(UGMathMatrix, SingularMatrixHasNoInverse) {
    const TGMatrix Flat = MatScaling(1, 0, 1) * MatTranslation(1, 2, 3);
    TGMatrix Result = MatTranslation(9, 9, 9);
    EXPECT_FALSE(MatInverse(Flat, Result));
    EXPECT_EQ(Result, MatTranslation(9, 9, 9));
    EXPECT_EQ(MatInverse(Flat), MatIdentity());
    EXPECT_EQ(MatInverse(TGMatrix{}), MatIdentity());
}

// The view matrix puts the eye at the origin and the target on +Z at its distance, |(3, 4, 0)| =
// 5, with the up vector mapped to +Y. ExtractVectorsFromViewMatrix recovers the unit forward (0.6,
// 0.8, 0), the up vector, right as up × forward, and the eye position.
TEST(UGMathMatrix, LookAtPutsEyeAtOriginAndTargetOnPlusZ) {
    const TGVector Eye = Vec(1, 2, 3), Target = Vec(4, 6, 3), Up = Vec(0, 0, 1);
    const TGMatrix View = MatLookAt(Eye, Target, Up);
    ExpectVecNear(VecTransform(Eye, View), VecZero());
    ExpectVecNear(VecTransform(Target, View), Vec(0, 0, 5));
    EXPECT_GT(VecTransform(Eye + Up, View).Y, 0.99f);

    TGVector Forward, Right, CameraUp, Position;
    ExtractVectorsFromViewMatrix(View, Forward, Right, CameraUp, Position);
    ExpectVecNear(Forward, Vec(0.6f, 0.8f, 0));
    ExpectVecNear(CameraUp, Up);
    ExpectVecNear(Right, VecCrossProduct(Up, Forward));
    ExpectVecNear(Position, Eye);

    // An up vector along the view direction still gives a proper view.
    const TGMatrix Straight = MatLookAt(VecZero(), Vec(0, 0, 10), Vec(0, 0, 1));
    ExpectVecNear(VecTransform(Vec(0, 0, 10), Straight), Vec(0, 0, 10));
    EXPECT_TRUE(std::isfinite(Straight.M[0][0]) && std::isfinite(Straight.M[1][1]));
}

// Judging by the projected corners, the arguments are left, top, right, bottom, near and far.
// Depth maps the near plane to 0 and the far plane to 1. At z = 100 the point (200, -100) lies at
// the far bottom-right corner, (1, -1, 1).
TEST(UGMathMatrix, ProjectionsMapVolumeToClipSpace) {
    const TGMatrix P = MatPerspective(-2, 1, 2, -1, 1, 100);
    ExpectVecNear(Project(Vec(0, 0, 1), P), Vec(0, 0, 0));
    ExpectVecNear(Project(Vec(0, 0, 100), P), Vec(0, 0, 1));
    ExpectVecNear(Project(Vec(-2, 1, 1), P), Vec(-1, 1, 0));
    ExpectVecNear(Project(Vec(200, -100, 100), P), Vec(1, -1, 1));
    // Screen-style volume: y grows downward, so top row 0 is y = +1.
    const TGMatrix O = MatOrtho(0, 0, 800, 600, 10, 20);
    ExpectVecNear(VecTransform(Vec(0, 0, 10), O), Vec(-1, 1, 0));
    ExpectVecNear(VecTransform(Vec(800, 600, 20), O), Vec(1, -1, 1));
}

// A positive MatRotationZ turns +X into +Y, which is clockwise on a screen whose y grows downward.
// RotatePoint takes degrees and must agree with the matrix within its rounding, here for the
// offset (30, -40) of P from the centre.
TEST(UGMathMatrix, RotationZTurnsClockwiseOnScreenLikeRotatePoint) {
    ExpectVecNear(VecTransform(Vec(1, 0, 0), MatRotationZ(Pi / 2)), Vec(0, 1, 0));
    EXPECT_EQ(RotatePoint(Point(1, 0), Point(0, 0), 90), Point(0, 1));
    const TGPoint Centre = Point(100, 50);
    for (float Degrees : {-135.0f, -30.0f, 17.0f, 90.0f, 180.0f, 300.0f}) {
        const TGPoint P = Point(130, 10);
        const TGVector Turned = VecTransform(Vec(30, -40, 0), MatRotationZ(Degrees * Pi / 180));
        const TGPoint R = RotatePoint(P, Centre, Degrees);
        EXPECT_NEAR(R.X, Centre.X + Turned.X, 0.5f) << Degrees;
        EXPECT_NEAR(R.Y, Centre.Y + Turned.Y, 0.5f) << Degrees;
    }
    ExpectVecNear(VecTransform(Vec(0, 1, 0), MatRotationX(Pi / 2)), Vec(0, 0, 1));
    ExpectVecNear(VecTransform(Vec(0, 0, 1), MatRotationY(Pi / 2)), Vec(1, 0, 0));
}

// (10, 0) turned by 30 degrees is (8.66, 5), which rounds to (9, 5). The offset (10, 0) turned by
// -90 degrees becomes (0, -10), so (13, 20) about (3, 20) goes to (3, 10). The last case spans the
// whole int32 range yet must come back exactly as (INT32_MIN, 0).
TEST(UGMathMatrix, RotatePointRoundsAndStaysInRange) {
    EXPECT_EQ(RotatePoint(Point(10, 0), Point(0, 0), 30), Point(9, 5));
    EXPECT_EQ(RotatePoint(Point(13, 20), Point(3, 20), -90), Point(3, 10));
    const TGPoint Far = RotatePoint(Point(INT32_MAX, 0), Point(INT32_MIN, 0), 180);
    EXPECT_EQ(Far, Point(INT32_MIN, 0));
}

// The arguments are the pivot, the scale, the position offset and the angle in degrees, with
// scaling done about the pivot: (11, 10) is one unit right of (10, 10) and lands two units right.
TEST(UGMathMatrix, AffineTransform2D) {
    const TGMatrix Scaled = MatAffineTransform2D({10, 10}, {2, 2}, {0, 0}, 0);
    EXPECT_EQ(VecTransform(Vec(10, 10, 0), Scaled), Vec(10, 10, 0));
    EXPECT_EQ(VecTransform(Vec(11, 10, 0), Scaled), Vec(12, 10, 0));
    // A quarter turn clockwise on screen about the pivot, then moved by the position.
    const TGMatrix Turned = MatAffineTransform2D({10, 10}, {1, 1}, {5, 0}, 90);
    ExpectVecNear(VecTransform(Vec(11, 10, 0), Turned), Vec(15, 11, 0));
    ExpectVecNear(VecTransform(Vec(10, 10, 0), Turned), Vec(15, 10, 0));
    // Below the threshold the rotation is left out entirely, so pixels stay exact.
    EXPECT_EQ(MatAffineTransform2D({3, 4}, {1.5f, 2}, {7, 8}, 0.0009f),
              MatAffineTransform2D({3, 4}, {1.5f, 2}, {7, 8}, 0));
    EXPECT_NE(MatAffineTransform2D({3, 4}, {1, 1}, {0, 0}, 0.002f),
              MatAffineTransform2D({3, 4}, {1, 1}, {0, 0}, 0));
}

// AnglesToMatrix of zero angles is identity. Positive yaw turns the forward vector from +X to -Y,
// with right following to -X, and positive pitch lifts forward to (cos 30°, 0, sin 30°). A roll of
// 90 degrees turns right to -Z.
TEST(UGMathAngles, MatrixRowsAreForwardLeftUp) {
    ExpectMatNear(AnglesToMatrix({0, 0, 0}), MatIdentity());
    TGVector Forward, Right, Up;
    AnglesToVectors({0, 90, 0}, Forward, Right, Up); // yaw turns right seen from above
    ExpectVecNear(Forward, Vec(0, -1, 0));
    ExpectVecNear(Right, Vec(-1, 0, 0));
    ExpectVecNear(Up, Vec(0, 0, 1));
    AnglesToVectors({30, 0, 0}, Forward, Right, Up); // pitch raises the view
    ExpectVecNear(Forward, Vec(std::sqrt(3.0f) / 2, 0, 0.5f));
    AnglesToVectors({0, 0, 90}, Forward, Right, Up);
    ExpectVecNear(Right, Vec(0, 0, -1));
}

// AnglesFromVector recovers pitch and yaw from a forward row scaled by 7, so the length does not
// matter. Yaw comes back in [0, 360) and roll is always 0. A vector straight up or down gives
// pitch ±90 with yaw 0, and the zero vector gives all zeros.
TEST(UGMathAngles, FromVectorInvertsForwardRow) {
    const TGAngles Cases[] = {{0, 0, 0},    {30, 45, 0},   {-60, 200, 0},
                              {89, 359, 0}, {-10, 180, 0}, {0, 270, 0}};
    for (const TGAngles& A : Cases) {
        const TGMatrix M = AnglesToMatrix(A);
        const TGAngles Back = AnglesFromVector(Vec(M.M[0][0], M.M[0][1], M.M[0][2]) * 7);
        EXPECT_NEAR(Back.Pitch, A.Pitch, 1e-3f) << A.Pitch << " " << A.Yaw;
        EXPECT_NEAR(AngleDistance(Back.Yaw, A.Yaw), 0, 1e-3f) << A.Pitch << " " << A.Yaw;
        EXPECT_TRUE(Back.Yaw >= 0 && Back.Yaw < 360) << Back.Yaw;
        EXPECT_EQ(Back.Roll, 0);
    }
    EXPECT_EQ(AnglesFromVector(Vec(0, 0, 5)), (TGAngles{90, 0, 0}));
    EXPECT_EQ(AnglesFromVector(Vec(0, 0, -0.1f)), (TGAngles{-90, 0, 0}));
    EXPECT_EQ(AnglesFromVector(VecZero()), (TGAngles{0, 0, 0}));
}

// Each quaternion must have unit length and must build the same matrix as the angles. Converting
// back must match each angle within 0.01 degree once folded by AngleDistance.
TEST(UGMathAngles, QuaternionRoundTrip) {
    const TGAngles Cases[] = {{0, 0, 0},          {10, 20, 30},  {-45, 135, -170}, {89, 1, 2},
                              {-89.5f, 359, 179}, {60, 250, 90}, {5, -30, 45},     {0, 180, 180}};
    for (const TGAngles& A : Cases) {
        const TGQuaternion Q = AnglesToQuaternion(A);
        EXPECT_NEAR(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W, 1, 1e-5f);
        ExpectMatNear(MatRotationQuaternion(Q), AnglesToMatrix(A), 1e-5f);
        const TGAngles Back = AnglesFromQuaternion(Q);
        EXPECT_NEAR(AngleDistance(Back.Pitch, A.Pitch), 0, 0.01f) << A.Pitch << " " << A.Yaw << " " << A.Roll;
        EXPECT_NEAR(AngleDistance(Back.Yaw, A.Yaw), 0, 0.01f) << A.Pitch << " " << A.Yaw << " " << A.Roll;
        EXPECT_NEAR(AngleDistance(Back.Roll, A.Roll), 0, 0.01f) << A.Pitch << " " << A.Yaw << " " << A.Roll;
    }
    // Straight up the roll cannot be told from the yaw: the rotation must still survive.
    const TGQuaternion Up = AnglesToQuaternion({90, 30, 20});
    ExpectMatNear(AnglesToMatrix(AnglesFromQuaternion(Up)), MatRotationQuaternion(Up), 1e-4f);
}

// Halfway from identity to a 90-degree yaw is 45 degrees, and it stays 45 for the negated quarter,
// which is the same rotation. For a 0.01-degree turn the result must stay unit length and give
// 0.005, and t = 0 must return identity exactly.
TEST(UGMathQuaternion, SlerpTakesShortestArc) {
    const TGQuaternion Quarter = AnglesToQuaternion({0, 90, 0});
    const TGQuaternion Half = QuatSlerp(QuatIdentity(), Quarter, 0.5f);
    EXPECT_NEAR(AnglesFromQuaternion(Half).Yaw, 45, 1e-3f);
    // -Quarter is the same rotation: the path must not go the long way round.
    const TGQuaternion Negated = Quat(-Quarter.X, -Quarter.Y, -Quarter.Z, -Quarter.W);
    EXPECT_NEAR(AnglesFromQuaternion(QuatSlerp(QuatIdentity(), Negated, 0.5f)).Yaw, 45, 1e-3f);
    const TGQuaternion Near = QuatSlerp(QuatIdentity(), AnglesToQuaternion({0, 0.01f, 0}), 0.5f);
    EXPECT_NEAR(Near.X * Near.X + Near.Y * Near.Y + Near.Z * Near.Z + Near.W * Near.W, 1, 1e-6f);
    EXPECT_NEAR(AnglesFromQuaternion(Near).Yaw, 0.005f, 1e-3f);
    EXPECT_EQ(QuatSlerp(QuatIdentity(), Quarter, 0), QuatIdentity());
}

// The triangle lies in the plane z = 5. Distance counts lengths of the direction vector, so from z
// = 10 with direction (0, 0, -2) it is 5 / 2 = 2.5. Edges and corners count as hits. A ray lying
// in the plane, a zero direction or one pointing away misses and leaves Distance at -1. The
// slanted ray reaches (-3, 1, 1) + 4 * (1, 0, 1) = (1, 1, 5).
TEST(UGMathPicking, RayTriangleIntersection) {
    const TGVector V0 = Vec(0, 0, 5), V1 = Vec(4, 0, 5), V2 = Vec(0, 4, 5);
    const struct {
        TGVector Origin, Direction;
        bool Hit;
        float Distance;
    } Cases[] = {
        {{1, 1, 0}, {0, 0, 1}, true, 5},      // through the inside
        {{1, 1, 10}, {0, 0, -2}, true, 2.5f}, // from the back face, distance in direction lengths
        {{2, 2, 0}, {0, 0, 1}, true, 5},      // on the long edge
        {{0, 0, 0}, {0, 0, 1}, true, 5},      // on a corner
        {{3, 3, 0}, {0, 0, 1}, false, 0},     // beside the long edge
        {{-0.1f, 1, 0}, {0, 0, 1}, false, 0}, // beside a short edge
        {{1, 1, 0}, {0, 0, -1}, false, 0},    // pointing away
        {{1, 1, 5}, {1, 0, 0}, false, 0},     // in the triangle's plane
        {{1, 1, 0}, {0, 0, 0}, false, 0},     // no direction
        {{-3, 1, 1}, {1, 0, 1}, true, 4},     // slanted
    };
    for (const auto& C : Cases) {
        float Distance = -1;
        EXPECT_EQ(RayTriangleIntersection(C.Origin, C.Direction, V0, V1, V2, Distance), C.Hit)
            << C.Origin.X << " " << C.Origin.Y << " " << C.Origin.Z;
        if (C.Hit) {
            EXPECT_NEAR(Distance, C.Distance, 1e-5f);
        } else {
            EXPECT_EQ(Distance, -1);
        }
    }
}

// Box sorts its two corners into Min and Max, whatever order they are given in. An origin inside
// the box hits at distance 0, and the diagonal ray meets the corner edge at (-1, -1) after 4
// lengths.
TEST(UGMathPicking, BoxTrace) {
    const TGBox B = Box(Vec(1, 1, 1), Vec(-1, -1, -1));
    EXPECT_EQ(B.Min, Vec(-1, -1, -1));
    const struct {
        TGVector Origin, Direction;
        bool Hit;
        float Distance;
    } Cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, 4},  {{-5, 0.5f, 0}, {1, 0, 0}, true, 4},
        {{-5, 2, 0}, {1, 0, 0}, false, 0}, {{-5, 0, 0}, {-1, 0, 0}, false, 0},
        {{0, 0, 0}, {0, 1, 0}, true, 0},   {{-5, -5, 0}, {1, 1, 0}, true, 4},
    };
    for (const auto& C : Cases) {
        float Distance = -1;
        EXPECT_EQ(BoxTrace(B, C.Origin, C.Direction, Distance), C.Hit) << C.Origin.X << " " << C.Origin.Y;
        if (C.Hit) {
            EXPECT_NEAR(Distance, C.Distance, 1e-5f);
        }
    }
}

// The sphere has radius 1 at the origin. At y = 0.6 the ray enters at x = -sqrt(1 - 0.36) = -0.8,
// which is 4.2 units from x = -5, or 2.1 lengths of the direction (2, 0, 0). An origin inside
// gives 0, and a zero direction misses.
TEST(UGMathPicking, RaySphereIntersection) {
    const struct {
        TGVector Origin, Direction;
        bool Hit;
        float Distance;
    } Cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, 4},
        {{-5, 0.6f, 0}, {2, 0, 0}, true, 2.1f}, // enters at x = -0.8; distance in direction lengths
        {{-5, 1.1f, 0}, {1, 0, 0}, false, 0},
        {{-5, 0, 0}, {-1, 0, 0}, false, 0},
        {{0, 0.5f, 0}, {0, 1, 0}, true, 0}, // starts inside
        {{5, 0, 0}, {0, 0, 0}, false, 0},
    };
    for (const auto& C : Cases) {
        float Distance = -1;
        EXPECT_EQ(RaySphereIntersection(C.Origin, C.Direction, VecZero(), 1, Distance), C.Hit)
            << C.Origin.X << " " << C.Origin.Y;
        if (C.Hit) {
            EXPECT_NEAR(Distance, C.Distance, 1e-5f);
        }
    }
}

// TryStrToVec needs exactly three numbers, each separated by a single space, with no leading or
// trailing blanks, and accepts a comma as the decimal sign. On failure it leaves V at its (7, 7,
// 7) sentinel.
TEST(UGMathText, TryStrToVec) {
    const struct {
        const char* Text;
        bool Ok;
        TGVector Value;
    } Cases[] = {
        {"1 2 3", true, {1, 2, 3}},
        {"-1.5 0.25 1e3", true, {-1.5f, 0.25f, 1000}},
        {"1,5 2 3", true, {1.5f, 2, 3}},
        {"1 2", false, {}},
        {"1  2 3", false, {}},
        {" 1 2 3", false, {}},
        {"1 2 3 ", false, {}},
        {"1 2 3 4", false, {}},
        {"", false, {}},
        {"a b c", false, {}},
        {"1 2 x", false, {}},
    };
    for (const auto& C : Cases) {
        TGVector V = Vec(7, 7, 7);
        EXPECT_EQ(TryStrToVec(C.Text, V), C.Ok) << '"' << C.Text << '"';
        EXPECT_EQ(V, C.Ok ? C.Value : Vec(7, 7, 7)) << '"' << C.Text << '"';
    }
}

// VecToStr writes the shortest form ("1 -0.5 250"). Parsing it back must give bit-identical
// floats, including the largest float, the smallest denormal and a value near the top of the float
// range.
TEST(UGMathText, VecToStrRoundTripsExactly) {
    EXPECT_EQ(VecToStr(Vec(1, -0.5f, 250)), "1 -0.5 250");
    const TGVector Cases[] = {{0.1f, 1.0f / 3, -1e-5f},
                              {3.4e38f, std::numeric_limits<float>::denorm_min(), 0},
                              {-123456.7f, 16777217.0f, 2.5e-38f}};
    for (const TGVector& V : Cases) {
        TGVector Back;
        ASSERT_TRUE(TryStrToVec(VecToStr(V), Back)) << VecToStr(V);
        EXPECT_EQ(Back, V) << VecToStr(V);
    }
}

// Inside means an odd number of edge crossings, so the two lobes of the bow tie are inside while
// the point below its crossing is not. As with rects, the left and top edges count as inside and
// the right and bottom edges as outside. Thus (15, 10) on the top of the U's bottom bar is outside
// while (15, 5) below it is inside.
TEST(UGMathGeometry, PointInPolyEvenOdd) {
    // A concave "U" and a self-crossing star-like bow tie.
    const std::vector<TGPoint> U = {{0, 0},   {30, 0},  {30, 30}, {20, 30},
                                    {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    const std::vector<TGPoint> Square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<TGPoint> Bow = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    const struct {
        const std::vector<TGPoint>* Poly;
        TGPoint P;
        bool Inside;
    } Cases[] = {
        {&U, {5, 20}, true},       {&U, {15, 20}, false},     {&U, {25, 20}, true},
        {&U, {15, 5}, true},       {&U, {35, 5}, false},      {&U, {15, 10}, false},
        {&U, {5, 10}, true},       {&Square, {0, 0}, true},   {&Square, {9, 9}, true},
        {&Square, {10, 5}, false}, {&Square, {5, 10}, false}, {&Square, {-1, 5}, false},
        {&Bow, {2, 5}, true},      {&Bow, {8, 5}, true},      {&Bow, {5, 2}, false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(PointInPoly(*C.Poly, C.P), C.Inside) << C.P.X << " " << C.P.Y;
    // Two points enclose no area, so no point is inside them.
    EXPECT_FALSE(PointInPoly(std::vector<TGPoint>{{0, 0}, {10, 10}}, {5, 5}));
    // The triangle's vertices sit at the int32 extremes, and its inside is where x exceeds y. The
    // test must get both sides right without the coordinate arithmetic overflowing.
    const std::vector<TGPoint> Huge = {
        {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}};
    EXPECT_TRUE(PointInPoly(Huge, {INT32_MAX - 1, 0}));
    EXPECT_FALSE(PointInPoly(Huge, {INT32_MIN + 1, 0}));
}

// GoodSinCos returns both values in doubles, accurate to 1e-7 at 30 degrees. AnglesToVec maps
// pitch, yaw and roll to X, Y and Z, and VecToAngles maps them back unchanged.
TEST(UGMathGeometry, SinCosAndAngleVectorConversion) {
    double S = 0, C = 0;
    GoodSinCos(Pi / 6.0, S, C);
    EXPECT_NEAR(S, 0.5, 1e-7);
    EXPECT_NEAR(C, std::sqrt(3.0) / 2, 1e-7);
    const TGAngles A = {1, 2, 3};
    EXPECT_EQ(AnglesToVec(A), Vec(1, 2, 3));
    EXPECT_EQ(VecToAngles(AnglesToVec(A)), A);
}
