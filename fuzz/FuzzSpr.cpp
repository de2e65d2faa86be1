// The raw .spr decoder of TGBitmap under untrusted bytes (see FuzzImage.h).
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    return FuzzImageDecoder(Data, Size, &TGBitmap::LoadSpr);
}
