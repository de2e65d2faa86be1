/*
 * Implements the bitmap's pixel storage, its optional zlib compression, and its loading and saving
 * by format. FDataState decides what FBits holds: raw pixels for bdsNone and bdsFaked, zlib bytes
 * for bdsCompressed. Readers that need raw bytes either inflate a copy (GetBits) or decompress in
 * place for good (GetRawBits). The decoding loaders go through TakePixels, so a compression mark
 * set earlier is applied again to the fresh pixels. Loading picks a decoder by the stream's first
 * four bytes, saving picks an encoder by extension, and files are encoded into memory before
 * anything is written.
 */
#include "UGBitmap.h"

#include "UGError.h"
#include "UGImageCodecs.h"
#include "UGReaderWriter.h"
#include "UGZlib.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <limits>

namespace {

// The limit is shared by all loaders and is atomic, so a change and a concurrent load do not race.
std::atomic<int> MaxSide{16384};

constexpr char SprSignature[4] = {'.', 'S', 'P', 'R'};
// Raw pixel strings up to this size are never compressed: the saving could not matter.
constexpr std::size_t MinCompressedSize = 16383;
// Compression must save at least this much and bring the size to 95 % or less.
constexpr std::size_t MinSaving = 8192;

// The sides are widened before multiplying, so 16384 x 16384 x 4 = 1 GiB cannot overflow int.
std::size_t PixelBytes(int Width, int Height) {
    return static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4;
}

void CheckSides(int Width, int Height) {
    // A zero side passes and yields zero pixel bytes.
    if (Width < 0 || Height < 0) throw Error(Format("Invalid image size %d x %d", Width, Height));
    if (Width > MaxSide.load() || Height > MaxSide.load())
        throw Error(Format("Image too large (%d x %d)", Width, Height));
}

// Inflates exactly Expected bytes; anything else is damaged data.
std::string Inflate(const std::string& Compressed, std::size_t Expected) {
    std::string Raw(Expected, '\0');
    // When Expected is 0 but Compressed is not empty, the data still goes through uncompress and
    // must inflate to exactly zero bytes.
    if (Expected == 0 && Compressed.empty()) return Raw;
    uLongf Length = static_cast<uLongf>(Expected);
    // One spare byte shows data that inflates to more than expected.
    Raw.resize(Expected + 1);
    Length = static_cast<uLongf>(Raw.size());
    // uncompress sets Length to the bytes it produced. With Expected + 1 bytes of room, output
    // that is too long either fills the spare byte or returns a buffer error, so both short and
    // long data fail the check below.
    const int Result =
        uncompress(reinterpret_cast<Bytef*>(Raw.data()), &Length,
                   reinterpret_cast<const Bytef*>(Compressed.data()), static_cast<uLong>(Compressed.size()));
    if (Result != Z_OK || Length != Expected)
        throw Error(Format("Damaged compressed pixel data (%zu bytes expected)", Expected));
    Raw.resize(Expected);
    return Raw;
}

std::string LowerExtension(std::string_view Extension) {
    std::string Result(Extension);
    // Both "PNG" and ".Png" become ".png".
    if (!Result.empty() && Result[0] != '.') Result.insert(Result.begin(), '.');
    for (char& C : Result)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Result;
}

// The bytes from the stream's position to its end, which the decoders need whole. A memory
// stream's own bytes are used in place (its position moves to the end); others are read into Copy.
std::string_view RemainingBytes(TGStream& Stream, std::string& Copy) {
    if (auto* Memory = dynamic_cast<TGMemoryStream*>(&Stream)) {
        // The position is clamped so that one past the end gives an empty view instead of a
        // throwing substr.
        const std::int64_t Position = std::min(Memory->GetPosition(), Memory->GetSize());
        Memory->Seek(0, soFromEnd);
        // The view points into the memory stream's own buffer, so it is valid only while that
        // stream is unchanged.
        return std::string_view(Memory->Data()).substr(static_cast<std::size_t>(Position));
    }
    Copy = Stream.ReadAll();
    return Copy;
}

} // namespace

int TGBitmap::GetMaxSide() {
    return MaxSide.load();
}

void TGBitmap::SetMaxSide(int Value) {
    // For example, 0 becomes 1 and 100000 becomes 65535.
    MaxSide.store(std::clamp(Value, 1, 65535));
}

void TGBitmap::SetSize(int Width, int Height) {
    // An unchanged size returns early, so the data state, including compression, survives.
    if (Width == FWidth && Height == FHeight) return;
    CheckSides(Width, Height);
    // Compressed bytes are not pixels, so they are dropped; raw bytes keep their prefix through
    // resize.
    if (FDataState == bdsCompressed) FBits.clear();
    FBits.resize(PixelBytes(Width, Height));
    FWidth = Width;
    FHeight = Height;
    FDataState = bdsNone;
}

void TGBitmap::SetCompressed(bool Value) {
    if (!Value) {
        // A bdsFaked bitmap only loses the mark, because its bytes are already raw.
        if (FDataState == bdsCompressed) Decompress(bdsNone);
        FDataState = bdsNone;
        return;
    }
    // Only a bdsNone bitmap is compressed; a faked or compressed one keeps its state.
    if (FDataState != bdsNone) return;
    // For example, 64 x 64 x 4 = 16384 bytes is tried, while 63 x 64 x 4 = 16128 bytes is only
    // faked.
    if (FBits.size() <= MinCompressedSize) {
        FDataState = bdsFaked;
        return;
    }
    std::string Compressed = ZlibCompress(FBits, Z_BEST_SPEED, "Cannot compress the pixels");
    const std::size_t Length = Compressed.size();
    // The min keeps the unsigned subtraction from wrapping when compression grows the data. For
    // example, 100000 raw bytes compressing to 93000 save only 7000, so the bitmap is faked;
    // compressing to 90000 saves 10000 at a ratio of 0.9, so the zlib form is kept.
    if (FBits.size() - std::min<std::size_t>(Length, FBits.size()) < MinSaving ||
        static_cast<double>(Length) / static_cast<double>(FBits.size()) > 0.95) {
        FDataState = bdsFaked;
        return;
    }
    Compressed.shrink_to_fit();
    FBits = std::move(Compressed);
    FDataState = bdsCompressed;
}

void TGBitmap::Decompress(TGBitmapDataState NewState) {
    // If Inflate throws, FBits and the state are left untouched.
    if (FDataState == bdsCompressed) FBits = Inflate(FBits, PixelBytes(FWidth, FHeight));
    FDataState = NewState;
}

std::string TGBitmap::GetBits() const {
    // Every call inflates again; callers reading often pay that cost each time.
    if (FDataState == bdsCompressed) return Inflate(FBits, PixelBytes(FWidth, FHeight));
    return FBits;
}

void TGBitmap::SetBits(std::string Bits) {
    // The size is checked against the current sides before anything changes.
    if (Bits.size() != PixelBytes(FWidth, FHeight))
        throw Error(
            Format("Wrong amount of pixel data: %zu bytes for %d x %d", Bits.size(), FWidth, FHeight));
    TakePixels(FWidth, FHeight, std::move(Bits), GetCompressed());
}

std::uint8_t* TGBitmap::GetRawBits() {
    // The compression mark is lost here; SetCompressed(true) must be called again to get it back.
    if (FDataState == bdsCompressed) Decompress(bdsNone);
    return reinterpret_cast<std::uint8_t*>(FBits.data());
}

TGColor TGBitmap::GetPixel(int Col, int Row) {
    // Out-of-range reads return a default TGColor without decompressing.
    if (Col < 0 || Row < 0 || Col >= FWidth || Row >= FHeight) return TGColor();
    const std::uint8_t* P = GetRawBits() + (static_cast<std::size_t>(Row) * FWidth + Col) * 4;
    // Byte 0 (B) becomes the lowest byte of the value and byte 3 (A) the highest.
    return TGColor(std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 |
                   std::uint32_t(P[3]) << 24);
}

void TGBitmap::SetPixel(int Col, int Row, TGColor Color) {
    // Writes outside the image are ignored without an error.
    if (Col < 0 || Row < 0 || Col >= FWidth || Row >= FHeight) return;
    std::uint8_t* P = GetRawBits() + (static_cast<std::size_t>(Row) * FWidth + Col) * 4;
    P[0] = Color.B;
    P[1] = Color.G;
    P[2] = Color.R;
    P[3] = Color.A;
}

void TGBitmap::TakePixels(int Width, int Height, std::string Bits, bool WasCompressed) {
    FWidth = Width;
    FHeight = Height;
    FBits = std::move(Bits);
    // The state is reset first because SetCompressed(true) acts only on bdsNone bitmaps.
    FDataState = bdsNone;
    if (WasCompressed) SetCompressed(true);
}

bool TGBitmap::HasTransparency() const {
    // Working on a copy keeps a compressed bitmap compressed. Index 3 is the first pixel's A byte,
    // then every fourth byte after it.
    const std::string Bits = GetBits();
    for (std::size_t Index = 3; Index < Bits.size(); Index += 4)
        if (static_cast<std::uint8_t>(Bits[Index]) != 0xFF) return true;
    return false;
}

void TGBitmap::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGBitmap>(Dest);
    // The stored bits are copied as they are, compressed or not, together with their state.
    if (Target == this) return;
    Target->FWidth = FWidth;
    Target->FHeight = FHeight;
    Target->FBits = FBits;
    Target->FDataState = FDataState;
}

void TGBitmap::LoadFromStream(TGStream& Stream) {
    const std::int64_t Start = Stream.GetPosition();
    std::uint8_t Head[4] = {};
    const std::size_t Got = Stream.Read(Head, sizeof Head);
    // The head is only peeked, so each loader starts at the same position.
    Stream.SetPosition(Start);
    // A stream with fewer than four bytes matches no case and is an unknown format.
    const std::uint32_t Signature = Got < 4 ? 0
                                            : std::uint32_t(Head[0]) | std::uint32_t(Head[1]) << 8 |
                                                  std::uint32_t(Head[2]) << 16 | std::uint32_t(Head[3]) << 24;
    // The bytes are read little-endian; for example, 89 50 4E 47 gives 0x474E5089.
    switch (Signature) {
    case 0xE0FFD8FF:
        LoadJpg(Stream);
        break;
    case 0x0C000000:
        LoadJp2(Stream);
        break;
    case 0x474E5089:
        LoadPng(Stream);
        break;
    case 0x5250532E:
        LoadSpr(Stream);
        break;
    default:
        throw Error("Unknown format");
    }
}

void TGBitmap::LoadFromFile(const std::string& FileName) {
    // ReadFile sits outside the try, so its errors pass through without the file name added.
    TGMemoryStream Stream(ReadFile(FileName));
    try {
        LoadFromStream(Stream);
    } catch (const Exception& E) {
        throw Error(Format("%s: %s", FileName.c_str(), E.Message().c_str()));
    }
}

void TGBitmap::LoadJpg(TGStream& Stream) {
    std::string Copy;
    // Copy must outlive the decode, since for non-memory streams the view points into it.
    TGDecodedImage Image = DecodeJpeg(RemainingBytes(Stream, Copy), GetMaxSide());
    // GetCompressed is read before TakePixels, so the old mark carries over to the new pixels.
    TakePixels(Image.Width, Image.Height, std::move(Image.Bits), GetCompressed());
}

void TGBitmap::LoadPng(TGStream& Stream) {
    std::string Copy;
    TGDecodedImage Image = DecodePng(RemainingBytes(Stream, Copy), GetMaxSide());
    TakePixels(Image.Width, Image.Height, std::move(Image.Bits), GetCompressed());
}

void TGBitmap::LoadJp2(TGStream& Stream) {
    std::string Copy;
    TGDecodedImage Image = DecodeJp2(RemainingBytes(Stream, Copy), GetMaxSide());
    TakePixels(Image.Width, Image.Height, std::move(Image.Bits), GetCompressed());
}

void TGBitmap::LoadSpr(TGStream& Stream) {
    char Head[4] = {};
    // LoadSpr checks the signature itself, so it also works when called directly.
    if (Stream.Read(Head, sizeof Head) != sizeof Head || std::memcmp(Head, SprSignature, sizeof Head) != 0)
        throw Error("Not a .spr image");
    TGReader Reader(Stream);
    const std::int32_t Width = Reader.ReadInteger();
    const std::int32_t Height = Reader.ReadInteger();
    const std::int32_t State = Reader.ReadInteger();
    CheckSides(Width, Height);
    // Sides and state are validated before any pixel data is read.
    if (State < bdsNone || State > bdsCompressed) throw Error(Format("Invalid .spr data state %d", State));
    std::string Bits = Reader.ReadBinary();
    const std::size_t Expected = PixelBytes(Width, Height);
    if (State == bdsCompressed) {
        // Checked whole now, so that a damaged file fails here and not at the first draw.
        Inflate(Bits, Expected);
    } else if (Bits.size() != Expected) {
        throw Error(
            Format("Wrong amount of .spr pixel data: %zu bytes for %d x %d", Bits.size(), Width, Height));
    }
    // Fields are assigned only after every check has passed.
    FWidth = Width;
    FHeight = Height;
    FBits = std::move(Bits);
    FDataState = static_cast<TGBitmapDataState>(State);
}

void TGBitmap::SaveToFile(const std::string& FileName, int JpegQuality) {
    const std::size_t Dot = FileName.find_last_of('.');
    const std::size_t Slash = FileName.find_last_of("/\\");
    // A dot before the last slash belongs to a directory, so "dir.v2/file" has no extension and
    // SaveToStream raises "Unknown format".
    const std::string Extension =
        Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash) ? "" : FileName.substr(Dot);
    // Encoded first, so that an unknown extension or a failure never touches the file.
    TGMemoryStream Stream;
    SaveToStream(Stream, Extension, JpegQuality);
    WriteFileAtomic(FileName, Stream.Data());
}

void TGBitmap::SaveToStream(TGStream& Stream, std::string_view Extension, int JpegQuality) {
    const std::string Lower = LowerExtension(Extension);
    if (Lower == ".spr")
        SaveSpr(Stream);
    else if (Lower == ".png")
        SavePng(Stream);
    else if (Lower == ".jpg" || Lower == ".jpeg")
        SaveJpg(Stream, JpegQuality);
    else if (Lower == ".jp2")
        SaveJp2(Stream);
    else
        throw Error(Format("Unknown format: %s", std::string(Extension).c_str()));
}

void TGBitmap::SaveSpr(TGStream& Stream) const {
    TGMemoryStream Buffer;
    // The signature is written raw, and the rest goes through TGWriter in the order LoadSpr's
    // TGReader expects.
    Buffer.WriteBuffer(SprSignature, sizeof SprSignature);
    TGWriter Writer(Buffer);
    Writer.WriteInteger(FWidth);
    Writer.WriteInteger(FHeight);
    Writer.WriteInteger(FDataState);
    // A compressed bitmap saves its zlib form, which LoadSpr restores without recompressing.
    Writer.WriteBinary(FBits);
    // The record is built in a buffer and written to the stream in one go.
    Stream.WriteBuffer(Buffer.Data());
}

void TGBitmap::SavePng(TGStream& Stream) const {
    // The encoders need raw pixels, so a compressed bitmap is inflated into a copy first.
    const std::string Bits = GetBits();
    Stream.WriteBuffer(EncodePng(reinterpret_cast<const std::uint8_t*>(Bits.data()), FWidth, FHeight));
}

void TGBitmap::SaveJpg(TGStream& Stream, int Quality) const {
    const std::string Bits = GetBits();
    Stream.WriteBuffer(
        EncodeJpeg(reinterpret_cast<const std::uint8_t*>(Bits.data()), FWidth, FHeight, Quality));
}

void TGBitmap::SaveJp2(TGStream& Stream) const {
    (void)Stream;
    NotImplementedError();
}

// Bits are the raw pixels whatever the compression; single pixels are methods, by column and row.
TG_DEFINE_CLASS_DESC(TGBitmap, B.Property("Width", &TGBitmap::GetWidth, &TGBitmap::SetWidth)
                                   .Property("Height", &TGBitmap::GetHeight, &TGBitmap::SetHeight)
                                   .Property("Compressed", &TGBitmap::GetCompressed, &TGBitmap::SetCompressed)
                                   .Property("Bits", &TGBitmap::GetBits, &TGBitmap::SetBits)
                                   .Method("GetPixel", &TGBitmap::GetPixel)
                                   .Method("SetPixel", &TGBitmap::SetPixel))
