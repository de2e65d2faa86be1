#pragma once
// The body shared by the image decoders' fuzz targets: feeds untrusted bytes to one decoder of
// TGBitmap. Damaged data must raise the engine's error and never crash, hang or read out of
// bounds; a picture that loads must survive being written in the engine's raw form and read
// again unchanged.

#include "UGBitmap.h"
#include "UGError.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline void FuzzCheck(bool Condition) {
    if (!Condition) __builtin_trap();
}

// Load is the decoder under test, e.g. &TGBitmap::LoadPng.
inline int FuzzImageDecoder(const std::uint8_t* Data, std::size_t Size, void (TGBitmap::*Load)(TGStream&)) {
    // Large but valid pictures only cost time; the size checks themselves are what matters.
    static const bool Limited = (TGBitmap::SetMaxSide(1024), true);
    (void)Limited;
    TGBitmap Bitmap;
    try {
        TGMemoryStream Stream(std::string(reinterpret_cast<const char*>(Data), Size));
        (Bitmap.*Load)(Stream);
    } catch (const Exception&) {
        return 0;
    }
    const std::string Bits = Bitmap.GetBits();
    FuzzCheck(Bits.size() == static_cast<std::size_t>(Bitmap.GetWidth()) * Bitmap.GetHeight() * 4);
    TGMemoryStream Saved;
    Bitmap.SaveSpr(Saved);
    Saved.SetPosition(0);
    TGBitmap Again;
    Again.LoadSpr(Saved);
    FuzzCheck(Again.GetWidth() == Bitmap.GetWidth() && Again.GetHeight() == Bitmap.GetHeight());
    FuzzCheck(Again.GetBits() == Bits);
    return 0;
}
