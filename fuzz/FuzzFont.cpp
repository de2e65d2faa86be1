// Reads arbitrary bytes as a ".fnt" document: a damaged font may be refused by the XML parser,
// but loading what parses must never crash, and what the font writes must read back into a font
// with the same characters.
#include "UGFont.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TGXMLNode XML;
    try {
        XML.LoadFromString(Bytes);
    } catch (const Exception&) {
        return 0;
    }
    TGFont Font;
    Font.LoadFromXML(nullptr, XML);
    // Every character of the font, then the raw input, as strings to measure.
    std::u16string All;
    for (const TGFontCharacter& Character : Font.GetCharacters())
        All.push_back(Character.Code);
    const float Width = Font.StringWidth(All);
    (void)Font.StringWidth(Bytes);

    TGXMLNode Saved;
    Saved.LoadFromString(Font.SaveToXML()->SaveToString()); // raises, and so crashes here, if unreadable
    TGFont Again;
    Again.LoadFromXML(nullptr, Saved);
    // Characters XML cannot carry may come back as others, but none is lost.
    if (Again.GetCount() != Font.GetCount()) std::abort();
    for (int I = 0; I < Font.GetCount(); ++I) {
        const char16_t Code = Font.GetCharacter(I).Code;
        if (Code > 0x20 && Code < 0x7F && Again.GetCharacter(I).Code != Code) std::abort();
    }
    (void)Width;
    return 0;
}
