/*
 * Encodes and decodes the tagged value format byte by byte, so the output is the same on any host.
 * TGWriter picks the narrowest integer tag and writes the fixed-layout records as raw
 * little-endian longwords. TGReader mirrors this: each typed read consumes a tag, checks it
 * against the kinds it accepts, then reads the payload. Lengths are checked against the bytes
 * remaining before anything is allocated. Wide strings are converted from UTF-16 to UTF-8 on
 * reading, so callers only see UTF-8 or raw bytes.
 */
#include "UGReaderWriter.h"

#include "UGError.h"

#include <bit>
#include <limits>

namespace {

// The least significant byte comes first: 0x12345678 is stored as 78 56 34 12.
void PutLE32(std::uint8_t* Bytes, std::uint32_t Value) {
    for (int I = 0; I < 4; ++I)
        Bytes[I] = static_cast<std::uint8_t>(Value >> (8 * I));
}

std::uint32_t GetLE32(const std::uint8_t* Bytes) {
    return std::uint32_t(Bytes[0]) | std::uint32_t(Bytes[1]) << 8 | std::uint32_t(Bytes[2]) << 16 |
           std::uint32_t(Bytes[3]) << 24;
}

// The tag is printed as a number, so a corrupt stream reports, for example, "Invalid value type 7
// in stream".
[[noreturn]] void RaiseInvalidValue(std::uint8_t Tag) {
    throw Error(Format("Invalid value type %d in stream", static_cast<int>(Tag)));
}

// The byte count follows the code point: below 0x80 one byte, below 0x800 two, below 0x10000
// three, otherwise four; U+20AC becomes E2 82 AC.
void AppendUTF8(std::string& Text, std::uint32_t CodePoint) {
    if (CodePoint < 0x80) {
        Text += static_cast<char>(CodePoint);
    } else if (CodePoint < 0x800) {
        Text += static_cast<char>(0xC0 | CodePoint >> 6);
        Text += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        Text += static_cast<char>(0xE0 | CodePoint >> 12);
        Text += static_cast<char>(0x80 | (CodePoint >> 6 & 0x3F));
        Text += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else {
        Text += static_cast<char>(0xF0 | CodePoint >> 18);
        Text += static_cast<char>(0x80 | (CodePoint >> 12 & 0x3F));
        Text += static_cast<char>(0x80 | (CodePoint >> 6 & 0x3F));
        Text += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
}

// UTF-16LE bytes (an even count) to UTF-8.
std::string UTF16ToUTF8(const std::string& Bytes) {
    // A trailing odd byte is ignored.
    const std::size_t Units = Bytes.size() / 2;
    auto Unit = [&](std::size_t I) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(Bytes[2 * I]) |
                                          static_cast<std::uint8_t>(Bytes[2 * I + 1]) << 8);
    };
    std::string Text;
    // Every unit yields at least one byte, so this is a lower bound on the result's size.
    Text.reserve(Units);
    for (std::size_t I = 0; I < Units; ++I) {
        const std::uint32_t First = Unit(I);
        // A high surrogate followed by a low one forms a pair: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600, written as four UTF-8 bytes.
        if (First >= 0xD800 && First <= 0xDBFF && I + 1 < Units) {
            const std::uint32_t Second = Unit(I + 1);
            if (Second >= 0xDC00 && Second <= 0xDFFF) {
                AppendUTF8(Text, 0x10000 + ((First - 0xD800) << 10) + (Second - 0xDC00));
                ++I;
                continue;
            }
        }
        // A lone surrogate, high or low, becomes U+FFFD; the unit after an unpaired high surrogate
        // is then read on its own.
        AppendUTF8(Text, First >= 0xD800 && First <= 0xDFFF ? 0xFFFD : First);
    }
    return Text;
}

} // namespace

// TGWriter

void TGWriter::WriteValue(TGValueType Value) {
    const std::uint8_t Tag = Value;
    FStream.WriteBuffer(&Tag, 1);
}

void TGWriter::WriteInteger(std::int32_t Value) {
    std::uint8_t Bytes[5];
    std::size_t Count;
    // Shifting the unsigned copy keeps the two's-complement bytes: -1 is written as 02 FF and 200
    // as 03 C8 00.
    const auto Raw = static_cast<std::uint32_t>(Value);
    if (Value >= -128 && Value <= 127) {
        Bytes[0] = vaInt8;
        Count = 2;
    } else if (Value >= -32768 && Value <= 32767) {
        Bytes[0] = vaInt16;
        Count = 3;
    } else {
        Bytes[0] = vaInt32;
        Count = 5;
    }
    for (std::size_t I = 1; I < Count; ++I)
        Bytes[I] = static_cast<std::uint8_t>(Raw >> (8 * (I - 1)));
    FStream.WriteBuffer(Bytes, Count);
}

void TGWriter::WriteSingle(float Value) {
    WriteValue(vaSingle);
    WriteRawSingle(Value);
}

void TGWriter::WriteBoolean(bool Value) {
    WriteValue(Value ? vaTrue : vaFalse);
}

void TGWriter::WriteBinary(const void* Data, std::size_t Count) {
    // The length goes through WriteInteger, whose int32 cannot hold a larger count.
    if (Count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EWriteError("Stream write error");
    WriteValue(vaBinary);
    WriteInteger(static_cast<std::int32_t>(Count));
    FStream.WriteBuffer(Data, Count);
}

void TGWriter::WriteLongword(std::uint32_t Value) {
    std::uint8_t Bytes[4];
    PutLE32(Bytes, Value);
    FStream.WriteBuffer(Bytes, sizeof Bytes);
}

void TGWriter::WriteRawSingle(float Value) {
    WriteLongword(std::bit_cast<std::uint32_t>(Value));
}

void TGWriter::WritePoint(TGPoint Value) {
    // The signed coordinates are stored as their two's-complement bits, and ReadPoint turns them
    // back with ReadRawInt32.
    WriteLongword(static_cast<std::uint32_t>(Value.X));
    WriteLongword(static_cast<std::uint32_t>(Value.Y));
}

void TGWriter::WriteVector(const TGVector& Value) {
    WriteRawSingle(Value.X);
    WriteRawSingle(Value.Y);
    WriteRawSingle(Value.Z);
}

void TGWriter::WriteFlatVector(TGFlatVector Value) {
    WriteRawSingle(Value.X);
    WriteRawSingle(Value.Y);
}

void TGWriter::WriteQuaternion(const TGQuaternion& Value) {
    WriteRawSingle(Value.X);
    WriteRawSingle(Value.Y);
    WriteRawSingle(Value.Z);
    WriteRawSingle(Value.W);
}

void TGWriter::WriteMatrix(const TGMatrix& Value) {
    // One buffer instead of sixteen calls: models write a matrix per frame and bone.
    std::uint8_t Bytes[64];
    // The layout is row-major, 16 bytes per row, each element a little-endian IEEE single;
    // ReadMatrix reads the same layout.
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 4; ++Column)
            PutLE32(Bytes + 16 * Row + 4 * Column, std::bit_cast<std::uint32_t>(Value.M[Row][Column]));
    FStream.WriteBuffer(Bytes, sizeof Bytes);
}

// TGReader

std::uint8_t TGReader::ReadByte() {
    std::uint8_t Byte = 0;
    FStream.ReadBuffer(&Byte, 1);
    return Byte;
}

TGValueType TGReader::ReadValue() {
    return static_cast<TGValueType>(ReadByte());
}

TGValueType TGReader::NextValue() {
    const TGValueType Value = ReadValue();
    // Steps back over the tag just read, which relies on the stream seeking backwards by one byte.
    FStream.Seek(-1, soFromCurrent);
    return Value;
}

bool TGReader::EndOfStream() {
    return FStream.GetRemaining() == 0;
}

// The caller has already consumed the tag, which lets ReadSingle reuse this integer decoding after
// checking for vaSingle.
std::int32_t TGReader::ReadIntegerAfter(std::uint8_t Tag) {
    switch (Tag) {
    case vaInt8:
        // The casts sign-extend: byte FF gives -1, bytes C8 00 give 200, and bytes 38 FF give
        // -200.
        return static_cast<std::int8_t>(ReadByte());
    case vaInt16: {
        std::uint8_t Bytes[2];
        FStream.ReadBuffer(Bytes, sizeof Bytes);
        return static_cast<std::int16_t>(Bytes[0] | Bytes[1] << 8);
    }
    case vaInt32:
        return ReadRawInt32();
    default:
        // No return follows, because RaiseInvalidValue never returns.
        RaiseInvalidValue(Tag);
    }
}

std::int32_t TGReader::ReadInteger() {
    return ReadIntegerAfter(ReadByte());
}

float TGReader::ReadSingle() {
    const std::uint8_t Tag = ReadByte();
    if (Tag == vaSingle) return ReadRawSingle();
    // Any integer tag is accepted here, so a value written with WriteInteger reads back as a
    // float: 03 C8 00 gives 200.0.
    return static_cast<float>(ReadIntegerAfter(Tag));
}

bool TGReader::ReadBoolean() {
    const std::uint8_t Tag = ReadByte();
    if (Tag == vaTrue) return true;
    if (Tag == vaFalse) return false;
    RaiseInvalidValue(Tag);
}

std::string TGReader::ReadBytes(std::int64_t Count) {
    // The count is 64-bit so that both a negative 32-bit length and twice a wide-string length fit
    // without wrapping.
    if (Count < 0) throw Error(Format("Invalid length %lld in stream", static_cast<long long>(Count)));
    // The check comes before the string is allocated, so a corrupt length cannot cause a huge
    // allocation.
    if (Count > FStream.GetRemaining()) throw EReadError("Stream read error");
    std::string Bytes(static_cast<std::size_t>(Count), '\0');
    FStream.ReadBuffer(Bytes.data(), Bytes.size());
    return Bytes;
}

std::string TGReader::ReadBinary() {
    const std::uint8_t Tag = ReadByte();
    switch (Tag) {
    case vaBinary:
        // The length of a vaBinary value is itself a tagged integer, as WriteBinary writes it.
        return ReadBytes(ReadInteger());
    case vaString:
        // The length of a vaString value is one unsigned byte, from 0 to 255.
        return ReadBytes(ReadByte());
    case vaLString:
    case vaUTF8String:
        // Both kinds take a raw 32-bit length, and the bytes are returned as they are, without
        // checking the UTF-8.
        return ReadBytes(ReadRawInt32());
    case vaWString: {
        // Twice the count in 64 bits: a count near 2^31 must not wrap into a small length.
        const std::int32_t Units = ReadRawInt32();
        // A negative count is passed through unchanged so that ReadBytes reports it as an invalid
        // length; 3 units ask for 6 bytes.
        return UTF16ToUTF8(ReadBytes(Units < 0 ? Units : 2 * std::int64_t(Units)));
    }
    default:
        RaiseInvalidValue(Tag);
    }
}

std::uint32_t TGReader::ReadLongword() {
    std::uint8_t Bytes[4];
    FStream.ReadBuffer(Bytes, sizeof Bytes);
    return GetLE32(Bytes);
}

float TGReader::ReadRawSingle() {
    // Reinterprets the bits rather than converting the integer's value.
    return std::bit_cast<float>(ReadLongword());
}

TGPoint TGReader::ReadPoint() {
    TGPoint Point;
    // Reads back the layout WritePoint produces: X then Y, each a raw 32-bit little-endian value.
    Point.X = ReadRawInt32();
    Point.Y = ReadRawInt32();
    return Point;
}

TGVector TGReader::ReadVector() {
    TGVector Vector;
    Vector.X = ReadRawSingle();
    Vector.Y = ReadRawSingle();
    Vector.Z = ReadRawSingle();
    return Vector;
}

TGFlatVector TGReader::ReadFlatVector() {
    TGFlatVector Vector;
    Vector.X = ReadRawSingle();
    Vector.Y = ReadRawSingle();
    return Vector;
}

TGQuaternion TGReader::ReadQuaternion() {
    TGQuaternion Quaternion;
    Quaternion.X = ReadRawSingle();
    Quaternion.Y = ReadRawSingle();
    Quaternion.Z = ReadRawSingle();
    Quaternion.W = ReadRawSingle();
    return Quaternion;
}

TGMatrix TGReader::ReadMatrix() {
    std::uint8_t Bytes[64];
    FStream.ReadBuffer(Bytes, sizeof Bytes);
    TGMatrix Matrix;
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 4; ++Column)
            Matrix.M[Row][Column] = std::bit_cast<float>(GetLE32(Bytes + 16 * Row + 4 * Column));
    return Matrix;
}
