/*
 * Tests the binary value stream. TGWriter puts integers, singles, booleans and strings behind a
 * one-byte type tag with little-endian payloads, while longwords, colours, points, vectors,
 * quaternions and matrices are bare fixed-size bytes; TGReader must read them back in the same
 * order. Short data must raise EReadError, and a wrong tag or negative length a plain engine
 * Exception. TGProbeStream shows that oversized lengths fail before any large read.
 */
#include "UGReaderWriter.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

using TGBytes = std::vector<std::uint8_t>;

TGBytes BytesOf(const std::string& Data) {
    return TGBytes(Data.begin(), Data.end());
}
std::string StringOf(const TGBytes& Bytes) {
    return std::string(Bytes.begin(), Bytes.end());
}

// Returns everything written to a fresh stream, so a case compares the complete output, not a
// prefix.
TGBytes Written(const std::function<void(TGWriter&)>& Write) {
    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    Write(Writer);
    return BytesOf(Stream.Data());
}

// Records the largest read asked of it: a reader that trusted a length would ask for all of it.
class TGProbeStream : public TGMemoryStream {
public:
    using TGMemoryStream::TGMemoryStream;
    // Records the size requested, not what the stream delivers, so a request for a whole claimed
    // length shows up even when the stream is shorter.
    std::size_t Read(void* Buffer, std::size_t Count) override {
        FLargestRead = std::max(FLargestRead, Count);
        return TGMemoryStream::Read(Buffer, Count);
    }
    std::size_t FLargestRead = 0;
};

} // namespace

TEST(TGWriterTest, IntegersTakeTheSmallestTagThatHoldsThem) {
    struct TGCase {
        std::int32_t Value;
        TGBytes Bytes;
    };
    // The narrowest tag must be used: 0x02 with one byte for -128..127, 0x03 with two for
    // -32768..32767, and 0x04 with four otherwise. For example, 128 misses the one-byte range and
    // becomes 0x80 0x00, and -129 is 0xFF7F, low byte first.
    const TGCase Cases[] = {
        {0, {0x02, 0x00}},
        {-1, {0x02, 0xFF}},
        {127, {0x02, 0x7F}},
        {-128, {0x02, 0x80}},
        {128, {0x03, 0x80, 0x00}},
        {-129, {0x03, 0x7F, 0xFF}},
        {32767, {0x03, 0xFF, 0x7F}},
        {-32768, {0x03, 0x00, 0x80}},
        {32768, {0x04, 0x00, 0x80, 0x00, 0x00}},
        {-32769, {0x04, 0xFF, 0x7F, 0xFF, 0xFF}},
        {INT32_MAX, {0x04, 0xFF, 0xFF, 0xFF, 0x7F}},
        {INT32_MIN, {0x04, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Value);
        EXPECT_EQ(Written([&](TGWriter& W) { W.WriteInteger(Case.Value); }), Case.Bytes);
        // Reading back must consume exactly the tag and payload, leaving the stream at its end.
        TGMemoryStream Stream(StringOf(Case.Bytes));
        TGReader Reader(Stream);
        EXPECT_EQ(Reader.ReadInteger(), Case.Value);
        EXPECT_TRUE(Reader.EndOfStream());
    }
}

TEST(TGWriterTest, OtherValuesHaveTheirFixedLayout) {
    struct TGCase {
        const char* Name;
        std::function<void(TGWriter&)> Write;
        TGBytes Bytes;
    };
    // The matrix is 16 little-endian floats, row by row. Cell (0,1) is the second float, bytes 4
    // to 7, and its 1.0 ends in 0x80 0x3F; cell (3,3) is the last float, and its -2.0 ends in
    // 0xC0.
    TGMatrix Matrix;
    Matrix.M[0][1] = 1.0f;
    Matrix.M[3][3] = -2.0f;
    TGBytes MatrixBytes(64, 0);
    MatrixBytes[6] = 0x80; // row 0, column 1: 1.0
    MatrixBytes[7] = 0x3F;
    MatrixBytes[63] = 0xC0; // row 3, column 3: -2.0
    // Strings and binary share tag 0x0A, and their length is itself a tagged integer, so 0x02 0x01
    // means one byte. Booleans are bare tags, and the point -2, 258 is written FE FF FF FF then 02
    // 01 00 00.
    const TGCase Cases[] = {
        {"string b", [](TGWriter& W) { W.WriteString("b"); }, {0x0A, 0x02, 0x01, 0x62}},
        {"empty string", [](TGWriter& W) { W.WriteString(""); }, {0x0A, 0x02, 0x00}},
        {"binary",
         [](TGWriter& W) { W.WriteBinary(std::string("\0\xFF", 2)); },
         {0x0A, 0x02, 0x02, 0x00, 0xFF}},
        {"single", [](TGWriter& W) { W.WriteSingle(1.0f); }, {0x05, 0x00, 0x00, 0x80, 0x3F}},
        {"true", [](TGWriter& W) { W.WriteBoolean(true); }, {0x09}},
        {"false", [](TGWriter& W) { W.WriteBoolean(false); }, {0x08}},
        {"longword", [](TGWriter& W) { W.WriteLongword(0x12345678u); }, {0x78, 0x56, 0x34, 0x12}},
        {"color", [](TGWriter& W) { W.WriteColor(TGColor(0x80FF4010u)); }, {0x10, 0x40, 0xFF, 0x80}},
        {"point",
         [](TGWriter& W) {
             W.WritePoint({-2, 258});
         },
         {0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x00, 0x00}},
        {"flat vector",
         [](TGWriter& W) {
             W.WriteFlatVector({1.0f, -2.0f});
         },
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
        {"vector",
         [](TGWriter& W) {
             // 0.5f ends the vector as 00 00 00 3F; the default-constructed quaternion that
             // follows writes three zero floats and then 1.0.
             W.WriteVector({0.0f, 1.0f, 0.5f});
         },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F}},
        {"quaternion",
         [](TGWriter& W) { W.WriteQuaternion({}); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        {"matrix", [&](TGWriter& W) { W.WriteMatrix(Matrix); }, MatrixBytes},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Written(Case.Write), Case.Bytes);
    }
}

TEST(TGReaderWriterTest, EveryKindOfValueRoundTrips) {
    // 70000 exceeds 16 bits, so the binary's length needs the four-byte integer form; multiplying
    // by 13 varies the bytes, zeros included.
    std::string Large(70000, '\0');
    for (std::size_t I = 0; I < Large.size(); ++I)
        Large[I] = static_cast<char>(I * 13);
    const std::string WithZero("a\0b", 3);
    TGMatrix Matrix;
    for (int I = 0; I < 16; ++I)
        Matrix.M[I / 4][I % 4] = static_cast<float>(I) * 0.25f - 1.5f;
    const float Tiny = std::numeric_limits<float>::denorm_min();

    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    // These values sit at the edges of the three integer tags, so every tag is round-tripped.
    for (std::int32_t Value : {0, -128, 127, -129, 32767, 32768, -32769, INT32_MIN, INT32_MAX})
        Writer.WriteInteger(Value);
    Writer.WriteSingle(-3.25f);
    Writer.WriteSingle(Tiny);
    Writer.WriteSingle(std::numeric_limits<float>::infinity());
    Writer.WriteBoolean(true);
    Writer.WriteBoolean(false);
    Writer.WriteString("Grüße");
    Writer.WriteString(WithZero);
    Writer.WriteBinary(Large);
    Writer.WriteLongword(0xDEADBEEFu);
    Writer.WriteColor(clWhite);
    Writer.WritePoint({INT32_MIN, -7});
    Writer.WriteVector({1.5f, -2.5f, 1e-30f});
    Writer.WriteFlatVector({3.0f, -4.0f});
    Writer.WriteQuaternion({0.5f, -0.5f, 0.25f, 0.75f});
    Writer.WriteMatrix(Matrix);

    // The reads must follow the order of the writes, because untagged values carry nothing that
    // tells them apart.
    Stream.SetPosition(0);
    TGReader Reader(Stream);
    for (std::int32_t Value : {0, -128, 127, -129, 32767, 32768, -32769, INT32_MIN, INT32_MAX})
        EXPECT_EQ(Reader.ReadInteger(), Value);
    // NextValue only peeks, and the tag stays for ReadSingle to consume.
    EXPECT_EQ(Reader.NextValue(), vaSingle);
    EXPECT_EQ(Reader.ReadSingle(), -3.25f);
    EXPECT_EQ(Reader.ReadSingle(), Tiny);
    EXPECT_TRUE(std::isinf(Reader.ReadSingle()));
    EXPECT_TRUE(Reader.ReadBoolean());
    EXPECT_FALSE(Reader.ReadBoolean());
    EXPECT_EQ(Reader.ReadString(), "Grüße");
    EXPECT_EQ(Reader.ReadString(), WithZero);
    EXPECT_EQ(Reader.NextValue(), vaBinary);
    EXPECT_EQ(Reader.ReadBinary(), Large);
    EXPECT_EQ(Reader.ReadLongword(), 0xDEADBEEFu);
    EXPECT_EQ(Reader.ReadColor(), clWhite);
    EXPECT_EQ(Reader.ReadPoint(), (TGPoint{INT32_MIN, -7}));
    EXPECT_EQ(Reader.ReadVector(), (TGVector{1.5f, -2.5f, 1e-30f}));
    EXPECT_EQ(Reader.ReadFlatVector(), (TGFlatVector{3.0f, -4.0f}));
    EXPECT_EQ(Reader.ReadQuaternion(), (TGQuaternion{0.5f, -0.5f, 0.25f, 0.75f}));
    EXPECT_FALSE(Reader.EndOfStream());
    EXPECT_EQ(Reader.ReadMatrix(), Matrix);
    EXPECT_TRUE(Reader.EndOfStream());
}

TEST(TGReaderTest, AcceptsTheOtherStringFormsInPlaceOfBinary) {
    struct TGCase {
        const char* Name;
        TGBytes Bytes;
        std::string Text;
    };
    // Tag 0x06 has one raw length byte, tags 0x0C and 0x14 a raw 32-bit byte count, and tag 0x12 a
    // 32-bit count of 16-bit units, so 2 means 4 bytes. A high unit 0xD800-0xDBFF followed by a
    // low unit 0xDC00-0xDFFF makes one four-byte UTF-8 sequence. Any unpaired unit becomes EF BF
    // BD, and the unit after it is decoded on its own.
    const TGCase Cases[] = {
        {"short string", {0x06, 0x03, 'a', 'b', 'c'}, "abc"},
        {"empty short string", {0x06, 0x00}, ""},
        {"long string", {0x0C, 0x02, 0x00, 0x00, 0x00, 'x', 0x00}, std::string("x\0", 2)},
        {"UTF-8 string", {0x14, 0x02, 0x00, 0x00, 0x00, 0xC3, 0xA9}, "\xC3\xA9"},
        {"UTF-16 text", {0x12, 0x02, 0x00, 0x00, 0x00, 'A', 0x00, 0xE9, 0x00}, "A\xC3\xA9"},
        {"UTF-16 three-byte", {0x12, 0x01, 0x00, 0x00, 0x00, 0xAC, 0x20}, "\xE2\x82\xAC"},
        {"UTF-16 surrogate pair", {0x12, 0x02, 0x00, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        {"UTF-16 lone high surrogate",
         {0x12, 0x02, 0x00, 0x00, 0x00, 0x3D, 0xD8, 'A', 0x00},
         "\xEF\xBF\xBD"
         "A"},
        {"UTF-16 high surrogate before U+E000",
         {0x12, 0x02, 0x00, 0x00, 0x00, 0x3D, 0xD8, 0x00, 0xE0},
         "\xEF\xBF\xBD\xEE\x80\x80"},
        {"UTF-16 high surrogate at the end", {0x12, 0x01, 0x00, 0x00, 0x00, 0x3D, 0xD8}, "\xEF\xBF\xBD"},
        {"UTF-16 lone low surrogate",
         {0x12, 0x02, 0x00, 0x00, 0x00, 0x00, 0xDE, 0x3D, 0xD8},
         "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The bytes appear twice so that one reader decodes them once with ReadString and once
        // with ReadBinary.
        TGMemoryStream Stream(StringOf(Case.Bytes) + StringOf(Case.Bytes));
        TGReader Reader(Stream);
        EXPECT_EQ(Reader.ReadString(), Case.Text);
        EXPECT_EQ(Reader.ReadBinary(), Case.Text);
        EXPECT_TRUE(Reader.EndOfStream());
    }
}

TEST(TGReaderTest, SingleAcceptsIntegers) {
    // One byte 0xF9 is -7, two bytes 00 01 are 256, and four bytes ending in 01 are 2^24; all
    // three are read as singles.
    TGMemoryStream Stream(StringOf({0x02, 0xF9, 0x03, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x01}));
    TGReader Reader(Stream);
    EXPECT_EQ(Reader.ReadSingle(), -7.0f);
    EXPECT_EQ(Reader.ReadSingle(), 256.0f);
    EXPECT_EQ(Reader.ReadSingle(), 16777216.0f);
}

TEST(TGReaderTest, DamagedDataRaisesTheRightError) {
    enum TGExpected { eRead, eGeneric };
    struct TGCase {
        const char* Name;
        TGBytes Bytes;
        std::function<void(TGReader&)> Read;
        TGExpected Expected;
        const char* Message;
    };
    const auto Integer = [](TGReader& R) { R.ReadInteger(); };
    const auto String = [](TGReader& R) { R.ReadString(); };
    // A length with a non-integer tag, such as 0x06, is an invalid type, and a one-byte length of
    // 0xFF is -1. Long and UTF-16 lengths are raw, so 00 00 00 80 is INT32_MIN.
    const TGCase Cases[] = {
        {"empty", {}, Integer, eRead, "Stream read error"},
        {"empty tag", {}, [](TGReader& R) { R.ReadValue(); }, eRead, "Stream read error"},
        {"empty peek", {}, [](TGReader& R) { R.NextValue(); }, eRead, "Stream read error"},
        {"int8 cut", {0x02}, Integer, eRead, "Stream read error"},
        {"int16 cut", {0x03, 0x01}, Integer, eRead, "Stream read error"},
        {"int32 cut", {0x04, 0x01, 0x02, 0x03}, Integer, eRead, "Stream read error"},
        {"single cut", {0x05, 0x00, 0x00}, [](TGReader& R) { R.ReadSingle(); }, eRead, "Stream read error"},
        {"binary cut", {0x0A, 0x02, 0x03, 'a', 'b'}, String, eRead, "Stream read error"},
        {"binary length cut", {0x0A, 0x03, 0x01}, String, eRead, "Stream read error"},
        {"short string cut", {0x06, 0x02, 'a'}, String, eRead, "Stream read error"},
        {"UTF-16 cut", {0x12, 0x02, 0x00, 0x00, 0x00, 'a', 0x00, 'b'}, String, eRead, "Stream read error"},
        {"matrix cut", TGBytes(63, 0), [](TGReader& R) { R.ReadMatrix(); }, eRead, "Stream read error"},
        {"point cut", TGBytes(7, 0), [](TGReader& R) { R.ReadPoint(); }, eRead, "Stream read error"},
        {"boolean for integer", {0x09}, Integer, eGeneric, "Invalid value type 9 in stream"},
        {"null for integer", {0x00}, Integer, eGeneric, "Invalid value type 0 in stream"},
        {"unknown tag", {0xFF}, Integer, eGeneric, "Invalid value type 255 in stream"},
        {"single for integer", {0x05, 0, 0, 0, 0}, Integer, eGeneric, "Invalid value type 5 in stream"},
        {"integer for boolean",
         {0x02, 0x01},
         [](TGReader& R) { R.ReadBoolean(); },
         eGeneric,
         "Invalid value type 2 in stream"},
        {"string for single",
         {0x06, 0x00},
         [](TGReader& R) { R.ReadSingle(); },
         eGeneric,
         "Invalid value type 6 in stream"},
        {"integer for string", {0x02, 0x01}, String, eGeneric, "Invalid value type 2 in stream"},
        {"tag 7 for string", {0x07, 0x00}, String, eGeneric, "Invalid value type 7 in stream"},
        {"binary with string length", {0x0A, 0x06, 0x00}, String, eGeneric, "Invalid value type 6 in stream"},
        {"negative binary length", {0x0A, 0x02, 0xFF, 'a'}, String, eGeneric, "Invalid length -1 in stream"},
        {"negative long string length",
         {0x0C, 0x00, 0x00, 0x00, 0x80},
         String,
         eGeneric,
         "Invalid length -2147483648 in stream"},
        {"negative UTF-16 length",
         {0x12, 0xFE, 0xFF, 0xFF, 0xFF},
         String,
         eGeneric,
         "Invalid length -2 in stream"},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGMemoryStream Stream(StringOf(Case.Bytes));
        TGReader Reader(Stream);
        try {
            Case.Read(Reader);
            ADD_FAILURE() << "no exception";
        } catch (const EReadError& E) {
            EXPECT_EQ(Case.Expected, eRead) << E.what();
            EXPECT_EQ(E.Message(), Case.Message);
        } catch (const EStreamError& E) {
            ADD_FAILURE() << "unexpected stream error " << E.what();
        } catch (const Exception& E) {
            EXPECT_EQ(Case.Expected, eGeneric) << E.what();
            EXPECT_EQ(E.Message(), Case.Message);
        }
    }
}

TEST(TGReaderTest, OversizedLengthsRaiseBeforeAnythingIsAllocated) {
    struct TGCase {
        const char* Name;
        TGBytes Bytes;
    };
    // Each claimed length exceeds the bytes present, for example 5 with only 4 behind it, or two
    // UTF-16 units needing 4 bytes but getting 3.
    const TGCase Cases[] = {
        {"binary", {0x0A, 0x04, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"binary one too many", {0x0A, 0x02, 0x05, 'a', 'b', 'c', 'd'}},
        {"long string", {0x0C, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"UTF-8 string", {0x14, 0x00, 0x00, 0x00, 0x40}},
        // 2^30 units are 2^31 bytes: a 32-bit doubling would wrap to a negative length.
        {"UTF-16 doubling past 2^31", {0x12, 0x00, 0x00, 0x00, 0x40}},
        {"UTF-16 one byte short", {0x12, 0x02, 0x00, 0x00, 0x00, 'a', 0x00, 'b'}},
    };
    for (const TGCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGProbeStream Stream(StringOf(Case.Bytes));
        TGReader Reader(Stream);
        EXPECT_THROW(Reader.ReadString(), EReadError);
        // No request may exceed 4 bytes, the size of a length field, so each claimed length must
        // be refused without the stream ever being asked for it.
        EXPECT_LE(Stream.FLargestRead, 4u);
    }
}
