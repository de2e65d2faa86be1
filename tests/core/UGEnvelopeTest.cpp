/*
 * Tests three keyed envelopes. The real-valued one interpolates linearly, or along a Catmull-Rom
 * curve that a boolean sequence or a default switches on. The integer one truncates or rounds its
 * result. The colour one mirrors each 32-bit term into red, green and blue sequences. The helpers
 * push a sequence through the binary writer and reader, or through XML text, so that loaded copies
 * can be checked against the original. Expected curve values come from a separate Catmull-Rom
 * formula rather than from the envelope itself.
 */
#include "UGEnvelope.h"
#include "UGStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Saves the sequence into an in-memory stream and returns the raw bytes, so tests can compare
// exact encodings.
std::string BinaryOf(const TGVarSeq& Seq) {
    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    Seq.SaveToBinary(Writer);
    return Stream.Data();
}

// Feeds Bytes to LoadFromBinary through a memory stream; any exception raised by a malformed
// encoding reaches the caller, which the non-finite key check relies on.
void LoadBinary(TGVarSeq& Seq, std::string Bytes) {
    TGMemoryStream Stream(std::move(Bytes));
    TGReader Reader(Stream);
    Seq.LoadFromBinary(nullptr, Reader);
}

// Writes the sequence to XML text and parses that text into a new node before loading, so the
// round trip goes through the text form and not only the node tree.
void XMLRoundTrip(const TGVarSeq& Seq, TGVarSeq& Into) {
    TGXMLNode Loaded;
    Loaded.LoadFromString(Seq.SaveToXML()->SaveToString());
    Into.LoadFromXML(nullptr, Loaded);
}

// The Catmull-Rom value between P1 and P2 at U, written out independently of the envelope.
double CatmullRom(double P0, double P1, double P2, double P3, double U) {
    // At U=0 this gives P1 and at U=1 it gives P2; for example CatmullRom(0,0,10,10,0.25) =
    // 0.5*(2.5 + 30*0.0625 - 20*0.015625) = 2.03125, where the line gives 2.5.
    return 0.5 * (2 * P1 + (P2 - P0) * U + (2 * P0 - 5 * P1 + 4 * P2 - P3) * U * U +
                  (-P0 + 3 * P1 - 3 * P2 + P3) * U * U * U);
}

// The same table runs with linear and with curved interpolation; before the first term (time -1)
// the default -1 comes back, and after the last term (INT_MAX) the last value holds.
TEST(RealEnvTest, LinearAndCurvedBetweenTwoTerms) {
    // With two terms the curve's outer points repeat the ends, so it meets the line at the middle.
    for (bool Curved : {false, true}) {
        // The last argument makes every segment curved without any switch sequence, which is
        // passed as null.
        TGRealEnv Env("X", -1.0f, nullptr, Curved);
        Env.SetRealValue(0, 0.0f);
        Env.SetRealValue(1000, 10.0f);
        const struct {
            std::int32_t Time;
            float Linear, Curve;
        } Cases[] = {
            {-1, -1.0f, -1.0f}, {0, 0.0f, 0.0f},      {250, 2.5f, float(CatmullRom(0, 0, 10, 10, 0.25))},
            {500, 5.0f, 5.0f},  {1000, 10.0f, 10.0f}, {INT_MAX, 10.0f, 10.0f},
        };
        for (const auto& Case : Cases)
            EXPECT_NEAR(Env.GetRealValue(Case.Time), Curved ? Case.Curve : Case.Linear, 1e-5)
                << (Curved ? "curved" : "linear") << " at " << Case.Time;
        // Interpolated values come back as single-precision variants.
        EXPECT_EQ(Env.GetValue(500).GetType(), vtSingle);
    }
}

// Smooth is true over [1000, 3000), so the queries at 1250 and 2500 follow the curve while those
// at 250 and 3500 stay linear.
TEST(RealEnvTest, TheCurveUsesTheNeighbouringTermsWhereTheSwitchIsOn) {
    TGBoolSeq Smooth("SmoothMove", false);
    Smooth.SetValue(1000, true);
    Smooth.SetValue(3000, false);
    TGRealEnv Env("X", 0.0f, &Smooth, false);
    // The keys alternate 0,10,0,10,4 at times 0 to 4000, so the curve differs clearly from the
    // line.
    const float Keys[] = {0, 10, 0, 10, 4};
    for (int I = 0; I < 5; ++I)
        Env.SetRealValue(1000 * I, Keys[I]);

    const struct {
        std::int32_t Time;
        double Expected;
    } Cases[] = {
        {250, 2.5},                             // switch off: linear
        {1250, CatmullRom(0, 10, 0, 10, 0.25)}, // 8.4375, where the line gives 7.5
        {2500, CatmullRom(10, 0, 10, 4, 0.5)},  // inner segment, all four neighbours
        {3500, 7.0},                            // switched off again
    };
    for (const auto& Case : Cases)
        EXPECT_NEAR(Env.GetRealValue(Case.Time), Case.Expected, 1e-5) << "at " << Case.Time;

    // Curved everywhere: the last segment repeats its end as the point after it.
    Env.SetCurvedByDefault(true);
    EXPECT_NEAR(Env.GetRealValue(3500), CatmullRom(0, 10, 4, 4, 0.5), 1e-5);
    // In the first segment there is no key before time 0, so P0 repeats the start value 0:
    // CatmullRom(0,0,10,0,0.5).
    EXPECT_NEAR(Env.GetRealValue(500), CatmullRom(0, 0, 10, 0, 0.5), 1e-5);
}

// The clone shares the same switch sequence object; freeing that sequence clears the pointer in
// both envelopes, and interpolation then falls back to linear, giving 0.5 halfway between 0 and 1.
TEST(RealEnvTest, ForgetsTheSwitchSequenceWhenItGoes) {
    auto* Smooth = new TGBoolSeq("SmoothMove", true);
    TGRealEnv Env("X", 0.0f, Smooth, false);
    TGPtr<TGRealEnv> Clone(static_cast<TGRealEnv*>(Env.Clone(nullptr)));
    EXPECT_EQ(Clone->GetCurved(), Smooth);
    TGObject::Free(Smooth);
    EXPECT_EQ(Env.GetCurved(), nullptr);
    EXPECT_EQ(Clone->GetCurved(), nullptr);
    Env.SetRealValue(0, 0.0f);
    Env.SetRealValue(100, 1.0f);
    Env.SetRealValue(200, 0.0f);
    EXPECT_NEAR(Env.GetRealValue(50), 0.5f, 1e-6); // linear now
}

// Checks the exact binary encoding of one key and that loading it restores the value.
TEST(RealEnvTest, BinaryFormStoresTaggedSingles) {
    TGRealEnv Env("Alpha", 1.0f);
    Env.SetRealValue(0, 0.25f);
    // Count 1, time 0, then tag 5 and the single 0.25 (0x3E800000).
    const std::string Expected("\x02\x01\x02\x00\x05\x00\x00\x80\x3E", 9);
    EXPECT_EQ(BinaryOf(Env), Expected);
    TGRealEnv Back("Alpha", 1.0f);
    LoadBinary(Back, Expected);
    EXPECT_EQ(Back.GetRealValue(0), 0.25f);

    // Keys that are not finite numbers are refused, so no interpolation turns into NaN.
    const std::string Infinite("\x02\x01\x02\x00\x05\x00\x00\x80\x7F", 9);
    // The encoding named Infinite differs only in its last byte; the load throws Exception instead
    // of storing the key.
    EXPECT_THROW(LoadBinary(Back, Infinite), Exception);
    // SetRealValue applies the same finiteness rule to NaN.
    EXPECT_THROW(Back.SetRealValue(0, std::numeric_limits<float>::quiet_NaN()), Exception);
}

// Optimize keeps all five keys because no three equal values occur in a row; OptimizeRough counts
// 0.005 as equal to 0 and drops one key, and IndexOfTerm(1) returning -1 shows it is the key at
// time 1.
TEST(RealEnvTest, RoughOptimizeTreatsNearValuesAsEqual) {
    const float Keys[] = {0.0f, 0.005f, 0.0f, 0.0f, 0.5f};
    TGRealEnv Exact("A", 0.0f), Rough("A", 0.0f);
    for (int I = 0; I < 5; ++I) {
        Exact.SetRealValue(I, Keys[I]);
        Rough.SetRealValue(I, Keys[I]);
    }
    Exact.Optimize();
    EXPECT_EQ(Exact.GetCount(), 5); // no three equal values in a row
    Rough.OptimizeRough();
    EXPECT_EQ(Rough.GetCount(), 4); // the 0.005 goes
    EXPECT_EQ(Rough.IndexOfTerm(1), -1);
}

// Each case runs once truncating and once rounding; truncation goes toward zero (-1.5 gives -1),
// while rounding goes half to even (1.5 gives 2, 2.5 gives 2, -1.5 gives -2).
TEST(IntegerEnvTest, RoundingAgainstTruncation) {
    const struct {
        std::int32_t From, To, Time;
        std::int32_t Truncated, Rounded;
    } Cases[] = {
        {0, 3, 500, 1, 2},    // 1.5
        {0, 5, 500, 2, 2},    // 2.5: half to even
        {0, 7, 500, 3, 4},    // 3.5
        {0, -3, 500, -1, -2}, // toward zero vs half to even
        {0, 3, 0, 0, 0},
        {0, 3, 1000, 3, 3},
        {0, 3, 5000, 3, 3},                         // after the last term
        {INT_MIN, INT_MAX, 1000, INT_MAX, INT_MAX}, // 2^31 as a single: limited
        {INT_MAX, INT_MIN, 1000, INT_MIN, INT_MIN},
    };
    for (const auto& Case : Cases)
        for (bool Rounding : {false, true}) {
            TGIntegerEnv Env("Volume", 100, Rounding);
            Env.SetIntValue(0, Case.From);
            Env.SetIntValue(1000, Case.To);
            EXPECT_EQ(Env.GetIntValue(Case.Time), Rounding ? Case.Rounded : Case.Truncated)
                << Case.From << ".." << Case.To << " at " << Case.Time
                << (Rounding ? " rounded" : " truncated");
            // Before the first key the constructor default of 100 comes back, whether or not
            // rounding is on.
            EXPECT_EQ(Env.GetIntValue(-1), 100);
        }

    // Keys at the ends of the clock do not overflow the time arithmetic.
    TGIntegerEnv Wide("Pan", 0, true);
    // Time 0 lies almost exactly halfway between INT_MIN and INT_MAX, so the value between -100
    // and 100 rounds to 0.
    Wide.SetIntValue(INT_MIN, -100);
    Wide.SetIntValue(INT_MAX, 100);
    EXPECT_EQ(Wide.GetIntValue(0), 0);
    TGPtr<TGIntegerEnv> Copy(static_cast<TGIntegerEnv*>(Wide.Clone(nullptr)));
    // Clone keeps the rounding flag.
    EXPECT_TRUE(Copy->GetRounding());
}

// Terms keep their full 32-bit value, but queried colours always have the top byte cleared; with
// no terms the result is white, 0x00FFFFFF.
TEST(ColorEnvTest, ChannelsInterpolateAndAlphaStaysZero) {
    TGColorEnv Env("Color");
    EXPECT_EQ(Env.GetColorValue(0).Value(), 0x00FFFFFFu); // white without terms
    Env.SetValue(0, 0xFF112233u);
    EXPECT_EQ(Env.GetColorValue(0).Value(), 0x00112233u);
    EXPECT_EQ(std::uint32_t(Env.GetTerm(0).Value.AsInteger()), 0xFF112233u); // the term keeps its top byte
    EXPECT_EQ(std::uint32_t(Env.GetValue(0).AsInteger()), 0x00112233u);

    Env.SetColorValue(1000, TGColor(0x80FFFFFFu));
    // Setting a value at an existing time replaces that term, so the count stays at two.
    Env.SetValue(0, 0x000000);
    // Halfway from 0x000000 to 0xFFFFFF each channel is 255*0.5 = 127.5, which comes out as 0x7F.
    const struct {
        std::int32_t Time;
        std::uint32_t Expected;
    } Cases[] = {{-5, 0x00FFFFFF}, {0, 0}, {500, 0x007F7F7F}, {1000, 0x00FFFFFF}, {9999, 0x00FFFFFF}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Env.GetColorValue(Case.Time).Value(), Case.Expected) << "at " << Case.Time;

    // The red, green and blue sequences follow every set, remove and clear done on the envelope's
    // terms.
    EXPECT_EQ(Env.GetRed().GetCount(), 2);
    Env.RemoveTerm(0);
    EXPECT_EQ(Env.GetBlue().GetCount(), 1);
    EXPECT_EQ(Env.GetColorValue(0).Value(), 0x00FFFFFFu);
    Env.Clear();
    EXPECT_EQ(Env.GetGreen().GetCount(), 0);
}

// The XML round trip, the binary round trip, Clone and Assign must each keep the top byte of term
// values and rebuild the channel sequences.
TEST(ColorEnvTest, CopiesAndDocumentsKeepEveryChannel) {
    TGColorEnv Env("Color");
    Env.SetValue(0, 0xFF0000FFu);
    Env.SetValue(100, 0x00FF00);

    TGColorEnv Back("Color");
    XMLRoundTrip(Env, Back);
    // The XML attribute holds the term as an unsigned decimal: 0xFF0000FF is 4278190335.
    EXPECT_EQ(Env.SaveToXML()->GetChilds("Term").GetItem(0)->GetStrAttr("Value"), "4278190335");
    TGColorEnv FromBinary("Color");
    LoadBinary(FromBinary, BinaryOf(Env));
    TGPtr<TGColorEnv> Clone(static_cast<TGColorEnv*>(Env.Clone(nullptr)));
    TGColorEnv Assigned("Other");
    Assigned.Assign(&Env);

    for (const TGColorEnv* Copy : {&Back, &FromBinary, Clone.get(), &Assigned}) {
        ASSERT_EQ(Copy->GetCount(), 2);
        EXPECT_EQ(std::uint32_t(Copy->GetTerm(0).Value.AsInteger()), 0xFF0000FFu);
        // At time 50, halfway from blue 0xFF to green 0xFF00, both changing channels come out at
        // 0x7F, giving 0x00007F7F.
        EXPECT_EQ(Copy->GetColorValue(50).Value(), 0x00007F7Fu);
        EXPECT_EQ(Copy->GetRed().GetCount(), 2);
    }

    // Colour documents written elsewhere as hexadecimal or negative numbers read the same.
    TGColorEnv Spellings("Color");
    TGXMLNode Node;
    // A $ prefix is read as hexadecimal and -1 as all bits set, which shows as white once the top
    // byte is cleared.
    Node.LoadFromString("<Color><Term T=\"0\" Value=\"$FF0000\"/><Term T=\"1\" Value=\"-1\"/></Color>");
    Spellings.LoadFromXML(nullptr, Node);
    EXPECT_EQ(Spellings.GetColorValue(0).Value(), 0x00FF0000u);
    EXPECT_EQ(Spellings.GetColorValue(1).Value(), 0x00FFFFFFu);
    Node.LoadFromString("<Color><Term T=\"0\" Value=\"red\"/></Color>");
    // A value that is not a number makes LoadFromXML throw.
    EXPECT_THROW(Spellings.LoadFromXML(nullptr, Node), Exception);
}

} // namespace
