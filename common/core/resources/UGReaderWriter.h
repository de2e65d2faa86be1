#pragma once
// The engine's tagged binary values, as raw pictures (.spr), binary models (.bx) and value
// sequences store them. Each value is a one-byte tag followed by its bytes; every number is
// little-endian whatever the machine. The fixed-layout records (longword, colour, point, vectors,
// quaternion, matrix) carry no tag.

#include "UGMath.h"
#include "UGStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum TGValueType : std::uint8_t {
    vaNull = 0,
    vaInt8 = 2,        // 1 signed byte
    vaInt16 = 3,       // 2 bytes
    vaInt32 = 4,       // 4 bytes
    vaSingle = 5,      // 4-byte IEEE single
    vaString = 6,      // 1-byte length, then the bytes
    vaFalse = 8,       // no bytes
    vaTrue = 9,        // no bytes
    vaBinary = 10,     // length as a tagged integer, then the bytes
    vaLString = 12,    // 4-byte length, then the bytes
    vaWString = 18,    // 4-byte length in 16-bit units, then UTF-16 text
    vaUTF8String = 20, // 4-byte length, then UTF-8 bytes
};

// Writes tagged values at the stream's position. The stream is not owned and must outlive the
// writer; nothing is buffered here, so the stream holds every value as soon as the call returns.
class TGWriter {
public:
    explicit TGWriter(TGStream& Stream) : FStream(Stream) {}

    TGStream& GetStream() { return FStream; }

    void WriteValue(TGValueType Value);
    // The smallest of vaInt8, vaInt16 and vaInt32 that holds the value.
    void WriteInteger(std::int32_t Value);
    void WriteSingle(float Value);
    void WriteBoolean(bool Value);
    // Strings are written as binary values (vaBinary), the bytes unchanged. Raises EWriteError
    // for more than 2^31 - 1 bytes, which the length cannot express.
    void WriteString(std::string_view Value) { WriteBinary(Value.data(), Value.size()); }
    void WriteBinary(std::string_view Bytes) { WriteBinary(Bytes.data(), Bytes.size()); }
    void WriteBinary(const void* Data, std::size_t Count);

    void WriteLongword(std::uint32_t Value);
    void WriteColor(TGColor Value) { WriteLongword(Value.Value()); }
    void WritePoint(TGPoint Value);
    void WriteVector(const TGVector& Value);
    void WriteFlatVector(TGFlatVector Value);
    void WriteQuaternion(const TGQuaternion& Value);
    void WriteMatrix(const TGMatrix& Value);

private:
    void WriteRawSingle(float Value);

    TGStream& FStream;
};

// Reads tagged values from the stream's position; the stream is not owned. The data is untrusted:
// reading past the end raises EReadError ("Stream read error"), also when a length names more
// bytes than the stream has left (checked before anything is allocated); a tag that is not the
// expected kind raises the generic error "Invalid value type %d in stream"; a negative length
// raises the generic error "Invalid length %d in stream".
class TGReader {
public:
    explicit TGReader(TGStream& Stream) : FStream(Stream) {}

    TGStream& GetStream() { return FStream; }

    // The next tag, consumed; NextValue looks at it without consuming it.
    TGValueType ReadValue();
    TGValueType NextValue();
    // True when no byte is left.
    bool EndOfStream();

    // Accepts vaInt8, vaInt16 and vaInt32.
    std::int32_t ReadInteger();
    // Accepts vaSingle, and an integer converted to a single.
    float ReadSingle();
    bool ReadBoolean();
    // Both accept vaBinary and, in its place, vaString, vaLString, vaUTF8String (bytes as they
    // are) and vaWString (converted to UTF-8; unpaired surrogates become U+FFFD).
    std::string ReadString() { return ReadBinary(); }
    std::string ReadBinary();

    std::uint32_t ReadLongword();
    TGColor ReadColor() { return TGColor(ReadLongword()); }
    TGPoint ReadPoint();
    TGVector ReadVector();
    TGFlatVector ReadFlatVector();
    TGQuaternion ReadQuaternion();
    TGMatrix ReadMatrix();

private:
    std::uint8_t ReadByte();
    std::int32_t ReadRawInt32() { return static_cast<std::int32_t>(ReadLongword()); }
    float ReadRawSingle();
    // Count bytes, refused before allocating when the stream has fewer left.
    std::string ReadBytes(std::int64_t Count);
    std::int32_t ReadIntegerAfter(std::uint8_t Tag);

    TGStream& FStream;
};
