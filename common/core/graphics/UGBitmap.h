#pragma once
// The engine's in-memory picture: 32-bit pixels decoded from PNG, JPEG, JPEG 2000 or the engine's
// raw .spr form, optionally kept zlib-compressed while nobody reads them.

#include "UGClassDesc.h"
#include "UGMath.h"
#include "UGObject.h"
#include "UGStream.h"

#include <cstdint>
#include <string>
#include <string_view>

enum TGBitmapDataState : std::uint8_t {
    bdsNone = 0,      // raw, not marked compressed
    bdsFaked = 1,     // marked compressed, but stored raw because compression would not pay
    bdsCompressed = 2 // FBits holds the zlib-compressed pixels
};

// Width x Height pixels of 4 bytes in the order B, G, R, A (a TGColor, straight alpha), rows top
// to bottom with no padding. Every loader checks the sizes before allocating: a side above
// GetMaxSide is refused ("Image too large"), as is damaged data, with the generic error; the
// bitmap keeps its previous contents when a load fails.
class TGBitmap : public TGObject {
    TG_CLASS(TGBitmap, TGObject)
    TG_CLASS_DESC()
    explicit TGBitmap(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // A real change resizes the pixels (contents undefined; new bytes are zero) and clears the
    // compression state; the same size does nothing. Negative or too large sizes are refused.
    void SetSize(int Width, int Height);
    void SetWidth(int Width) { SetSize(Width, FHeight); }
    void SetHeight(int Height) { SetSize(FWidth, Height); }

    // True for bdsFaked and bdsCompressed.
    bool GetCompressed() const { return FDataState != bdsNone; }
    // True: bitmaps under 16 KiB and those that would not save 8 KiB and 5 % stay raw but report
    // compressed (bdsFaked); others keep their zlib form. False: back to raw pixels (bdsNone).
    void SetCompressed(bool Value);
    TGBitmapDataState GetDataState() const { return FDataState; }

    // The raw pixels, decompressed into a copy when the bitmap is compressed.
    std::string GetBits() const;
    // The pixels as stored: the zlib form for bdsCompressed.
    const std::string& GetStoredBits() const { return FBits; }
    // Replaces the pixels; Bits must hold Width * Height * 4 bytes. The compression state is
    // applied again.
    void SetBits(std::string Bits);
    // 0 outside the image. A compressed bitmap is decompressed for good first, since a reader of
    // single pixels usually reads many.
    TGColor GetPixel(int Col, int Row);
    void SetPixel(int Col, int Row, TGColor Color);
    // Raw pixels for writing in place; decompresses for good like GetPixel. Valid until the next
    // change of size or compression.
    std::uint8_t* GetRawBits();

    // Decodes by the first four bytes at the stream's position: FF D8 FF E0 JPEG, 00 00 00 0C
    // JPEG 2000, 89 50 4E 47 PNG, ".SPR" the raw form; anything else raises "Unknown format".
    // The compression state is applied again to the new pixels.
    void LoadFromStream(TGStream& Stream);
    // As LoadFromStream; decoding errors name the file.
    void LoadFromFile(const std::string& FileName);
    void LoadJpg(TGStream& Stream);
    void LoadPng(TGStream& Stream);
    void LoadJp2(TGStream& Stream);
    // Reads the raw form and checks it whole: the sizes, the data state and that the pixel data
    // is exactly Width * Height * 4 bytes (after decompression for state 2).
    void LoadSpr(TGStream& Stream);

    // The writer by extension, ignoring case: ".spr", ".png", ".jpg" or ".jpeg" (JpegQuality 1..100);
    // ".jp2" raises "Not implemented for class TGBitmap"; others "Unknown format: <ext>". The file
    // is replaced whole or not at all.
    void SaveToFile(const std::string& FileName, int JpegQuality = DefaultJpegQuality);
    void SaveToStream(TGStream& Stream, std::string_view Extension, int JpegQuality = DefaultJpegQuality);
    // ".SPR", then as tagged values the width, the height, the data state and the stored bits.
    void SaveSpr(TGStream& Stream) const;
    // 8-bit RGBA, alpha from every pixel's A byte.
    void SavePng(TGStream& Stream) const;
    // Alpha is dropped. Screenshots use quality 100.
    void SaveJpg(TGStream& Stream, int Quality = DefaultJpegQuality) const;
    [[noreturn]] void SaveJp2(TGStream& Stream) const;

    // True when some pixel is not fully opaque.
    bool HasTransparency() const;

    // Copies size, bits and state into another TGBitmap.
    void AssignTo(TGObject* Dest) const override;

    // libjpeg's own default.
    static constexpr int DefaultJpegQuality = 75;
    // The largest side any loader accepts (16384 unless changed; fuzzing lowers it).
    static int GetMaxSide();
    static void SetMaxSide(int Value);

private:
    // Takes freshly decoded raw pixels and re-applies the compression flag.
    void TakePixels(int Width, int Height, std::string Bits, bool WasCompressed);
    // Turns a bdsCompressed bitmap into raw pixels; keeps the flag as asked.
    void Decompress(TGBitmapDataState NewState);

    int FWidth = 0;
    int FHeight = 0;
    std::string FBits;
    TGBitmapDataState FDataState = bdsNone;
};
