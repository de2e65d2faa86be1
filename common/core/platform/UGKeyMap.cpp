/*
 * Translates SDL keys and UTF-8 text into the engine's Windows conventions. SDLKeyToVK tries its
 * rules in a fixed order: layout-dependent keycodes for letters and digits, then scancode ranges
 * for function keys, letters and digits, then a linear search of the scancode table. Utf8ToWin1252
 * decodes one UTF-8 sequence at a time and maps each code point through Win1252Of, dropping what
 * does not map.
 */
#include "UGKeyMap.h"

namespace {

struct TGScancodeVK {
    SDL_Scancode Scancode;
    std::uint8_t VK;
};

// Keys that are not letters or digits, by position. Both Ctrl, Shift and Alt keys give the
// generic codes, which are what the engine tests with Keys[VK_CONTROL] and the like.
const TGScancodeVK ScancodeTable[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_RETURN2, VK_RETURN},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

// Windows-1252 places 0x80..0x9F; 0 marks the five unassigned ones.
const char32_t Win1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The Windows-1252 byte of a code point; -1 when there is none.
int Win1252Of(char32_t Code) {
    // ASCII and 0xA0..0xFF are the same byte in Windows-1252, e.g. U+00E9 gives 0xE9. The code
    // points 0x80..0x9F are not in the table (its entries are all 0x152 or higher), so they return
    // -1.
    if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) return int(Code);
    // A linear search whose index gives the byte: a match at index 2 returns 0x82. The zero test
    // keeps the unassigned places from ever matching.
    for (int I = 0; I < 32; ++I)
        if (Win1252High[I] != 0 && Win1252High[I] == Code) return 0x80 + I;
    return -1;
}

} // namespace

// Keycodes come first, so a layout that moves letters yields the letter printed on the key; the
// scancode rules then cover keys whose keycode is not a Latin letter or digit.
std::uint8_t SDLKeyToVK(SDL_Scancode Scancode, SDL_Keycode Keycode) {
    if (Keycode >= SDLK_a && Keycode <= SDLK_z) return std::uint8_t('A' + (Keycode - SDLK_a));
    if (Keycode >= SDLK_0 && Keycode <= SDLK_9) return std::uint8_t('0' + (Keycode - SDLK_0));
    if (Scancode >= SDL_SCANCODE_F1 && Scancode <= SDL_SCANCODE_F12)
        return std::uint8_t(VK_F1 + (Scancode - SDL_SCANCODE_F1));
    // F13..F24 continue after F12: F13 gives VK_F1 + 12.
    if (Scancode >= SDL_SCANCODE_F13 && Scancode <= SDL_SCANCODE_F24)
        return std::uint8_t(VK_F1 + 12 + (Scancode - SDL_SCANCODE_F13));
    // Letters and digits of layouts whose keys SDL reports by position only.
    if (Scancode >= SDL_SCANCODE_A && Scancode <= SDL_SCANCODE_Z)
        return std::uint8_t('A' + (Scancode - SDL_SCANCODE_A));
    // SDL numbers the digit scancodes 1 through 9 and then 0, so 0 is handled on its own.
    if (Scancode >= SDL_SCANCODE_1 && Scancode <= SDL_SCANCODE_9)
        return std::uint8_t('1' + (Scancode - SDL_SCANCODE_1));
    if (Scancode == SDL_SCANCODE_0) return '0';
    // Unlisted scancodes give 0, which callers read as no code.
    for (const auto& Entry : ScancodeTable)
        if (Entry.Scancode == Scancode) return Entry.VK;
    return 0;
}

char KeyPressCharOf(std::uint8_t VK) {
    switch (VK) {
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return '\x1B';
    default:
        return 0;
    }
}

// The lead byte fixes the length and gives the top bits; each continuation byte adds six bits.
// Code points above 0xFFFF never map and are dropped.
std::string Utf8ToWin1252(std::string_view Text) {
    std::string Result;
    std::size_t I = 0;
    while (I < Text.size()) {
        const unsigned char Lead = static_cast<unsigned char>(Text[I]);
        int Length = 0;
        char32_t Code = 0;
        if (Lead < 0x80) {
            Length = 1;
            Code = Lead;
        } else if ((Lead & 0xE0) == 0xC0) {
            Length = 2;
            Code = Lead & 0x1F;
        } else if ((Lead & 0xF0) == 0xE0) {
            Length = 3;
            Code = Lead & 0x0F;
        } else if ((Lead & 0xF8) == 0xF0) {
            Length = 4;
            Code = Lead & 0x07;
        } else {
            ++I; // a stray continuation byte or an invalid lead
            continue;
        }
        // A sequence cut off by the end of the text is invalid.
        bool Valid = I + Length <= Text.size();
        for (int K = 1; Valid && K < Length; ++K) {
            const unsigned char Next = static_cast<unsigned char>(Text[I + K]);
            if ((Next & 0xC0) != 0x80)
                Valid = false;
            else
                Code = (Code << 6) | (Next & 0x3F);
        }
        // Skipping only the lead byte lets the next byte be read as a new lead, so "\xC3A" drops
        // 0xC3 but keeps 'A'.
        if (!Valid) {
            ++I;
            continue;
        }
        I += Length;
        // Only multi-byte forms of values below 0x80 are rejected here, e.g. C0 80 decoding to 0.
        if (Length > 1 && Code < 0x80) continue; // an overlong form, never produced honestly
        // For C3 A9: 0xC3 & 0x1F = 0x03, then (0x03 << 6) | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9,
        // which Win1252Of returns unchanged.
        if (const int Byte = Win1252Of(Code); Byte >= 0) Result += static_cast<char>(Byte);
    }
    return Result;
}
