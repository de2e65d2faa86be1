// The platform layer's translations: keys to virtual-key codes, typed text to Windows-1252, and
// window pixels to back-buffer pixels.
#include "UGKeyMap.h"
#include "UGWindowHost.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyMapTest, KeysBecomeWindowsVirtualKeys) {
    struct Case {
        SDL_Scancode Scancode;
        SDL_Keycode Keycode;
        int VK;
    };
    const Case Cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 'A'},
        // A French keyboard's A key sits where Q is on a US one: letters follow the layout.
        {SDL_SCANCODE_Q, SDLK_a, 'A'},
        {SDL_SCANCODE_0, SDLK_0, '0'},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK_CONTROL},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL},
        {SDL_SCANCODE_RALT, SDLK_RALT, VK_MENU},
        {SDL_SCANCODE_F4, SDLK_F4, VK_F4},
        {SDL_SCANCODE_F5, SDLK_F5, VK_F5},
        {SDL_SCANCODE_F24, SDLK_F24, VK_F24},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, VK_ADD},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, VK_SUBTRACT},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, VK_MULTIPLY},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, VK_DIVIDE},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, VK_NUMPAD0 + 7},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, VK_OEM_1},
        {SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(SDL_GetScancodeName(C.Scancode));
        EXPECT_EQ(SDLKeyToVK(C.Scancode, C.Keycode), C.VK);
    }
}

TEST(KeyMapTest, OnlyEnterBackspaceTabAndEscapeTypeByThemselves) {
    EXPECT_EQ(KeyPressCharOf(VK_RETURN), '\r');
    EXPECT_EQ(KeyPressCharOf(VK_BACK), '\b');
    EXPECT_EQ(KeyPressCharOf(VK_TAB), '\t');
    EXPECT_EQ(KeyPressCharOf(VK_ESCAPE), '\x1B');
    EXPECT_EQ(KeyPressCharOf('A'), 0);
    EXPECT_EQ(KeyPressCharOf(VK_SPACE), 0); // arrives as text
}

TEST(KeyMapTest, TypedTextBecomesWindows1252) {
    struct Case {
        const char* Utf8;
        std::string Expected;
    };
    const Case Cases[] = {
        {"abc", "abc"},
        {"\xC3\xA9", "\xE9"},     // é
        {"\xE2\x82\xAC", "\x80"}, // € sits in the 0x80 row
        {"\xE2\x80\x9C"
         "x",
         "\x93x"},                  // “
        {"\xC5\x93", "\x9C"},       // œ
        {"\xE4\xB8\xAD", ""},       // no place in the code page
        {"\xF0\x9F\x98\x80!", "!"}, // neither has an emoji
        {"\xC3", ""},               // truncated
        {"\x80x", "x"},             // stray continuation byte
        {"\xC0\x80", ""},           // overlong NUL
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Utf8);
        EXPECT_EQ(Utf8ToWin1252(C.Utf8), C.Expected);
    }
}

TEST(LetterboxTest, WindowPixelsMapToBackBufferPixels) {
    const TGPoint Buffer{800, 600};
    struct Case {
        TGPoint Window;
        TGPoint WindowPos;
        TGPoint BufferPos;
    };
    const Case Cases[] = {
        {{800, 600}, {0, 0}, {0, 0}}, // the exact size maps one to one
        {{800, 600}, {799, 599}, {799, 599}},
        {{1600, 1200}, {1599, 1199}, {799, 599}}, // doubled
        {{1600, 1200}, {3, 3}, {1, 1}},
        {{1000, 600}, {100, 0}, {0, 0}},     // bars of 100 left and right
        {{1000, 600}, {99, 300}, {-1, 300}}, // on the bar: outside the buffer
        {{1000, 600}, {900, 300}, {800, 300}},
        {{800, 800}, {400, 100}, {400, 0}}, // bars of 100 above and below
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::Message()
                     << C.Window.X << "x" << C.Window.Y << " at " << C.WindowPos.X << "," << C.WindowPos.Y);
        EXPECT_EQ(WindowToBuffer(C.WindowPos, C.Window, Buffer), C.BufferPos);
    }
    EXPECT_EQ(LetterboxRect({1000, 600}, Buffer), (TGRect{100, 0, 900, 600}));
    // Warping the mouse to a buffer pixel lands on a window pixel that maps back to it (when the
    // window is not smaller than the buffer, where several buffer pixels share a window pixel).
    for (const TGPoint Window :
         {TGPoint{800, 600}, TGPoint{1024, 768}, TGPoint{1920, 1080}, TGPoint{1000, 601}})
        for (const TGPoint Pos : {TGPoint{0, 0}, TGPoint{400, 300}, TGPoint{799, 599}, TGPoint{123, 456}})
            EXPECT_EQ(WindowToBuffer(BufferToWindow(Pos, Window, Buffer), Window, Buffer), Pos)
                << Window.X << "x" << Window.Y << " " << Pos.X << "," << Pos.Y;
}

} // namespace
