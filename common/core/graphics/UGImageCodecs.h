#pragma once
// The image libraries behind TGBitmap: PNG (libpng), JPEG (libjpeg) and JPEG 2000 (OpenJPEG),
// decoding into and encoding from 32-bit pixels in the order B, G, R, A, rows top to bottom with
// no padding. The data is untrusted: every failure, damaged data included, raises the generic
// error with the library's reason; nothing is allocated for the pixels before the size is checked
// against MaxSide.

#include <cstdint>
#include <string>
#include <string_view>

struct TGDecodedImage {
    int Width = 0;
    int Height = 0;
    std::string Bits;      // Width * Height * 4 bytes
    bool HasAlpha = false; // the source had an alpha channel or a transparent colour
};

// Each one refuses an image wider or higher than MaxSide with "Image too large (W x H)".
// PNG: every colour type and bit depth, palettes with transparency, interlacing; 16-bit samples
// are rounded to 8 bits; no gamma correction. Without transparency alpha is 255.
TGDecodedImage DecodePng(std::string_view Data, int MaxSide);
// JPEG: greyscale and colour, widened to opaque pixels. CMYK is refused.
TGDecodedImage DecodeJpeg(std::string_view Data, int MaxSide);
// JPEG 2000: a .jp2 file or a bare codestream with 1 to 4 components (grey, grey + alpha, RGB,
// RGBA), scaled to 8 bits. Subsampled components are refused.
TGDecodedImage DecodeJp2(std::string_view Data, int MaxSide);

// Bits holds Width * Height * 4 bytes. PNG is written as 8-bit RGBA; JPEG as 8-bit YCbCr with
// alpha dropped, Quality 1..100.
std::string EncodePng(const std::uint8_t* Bits, int Width, int Height);
std::string EncodeJpeg(const std::uint8_t* Bits, int Width, int Height, int Quality);
