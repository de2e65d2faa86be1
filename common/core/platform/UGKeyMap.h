#pragma once
// The one translation from SDL keys to the engine's Windows virtual-key codes, and from typed
// text to the 8-bit Windows-1252 characters that KeyPress carries.

#include "UGVirtualKeys.h"

#include <SDL_keyboard.h>

#include <cstdint>
#include <string>
#include <string_view>

// The virtual-key code of a key; 0 for keys the engine has no code for. Letters and digits
// follow the keyboard layout (as virtual keys do), everything else the key's position.
std::uint8_t SDLKeyToVK(SDL_Scancode Scancode, SDL_Keycode Keycode);

// The character that a key delivers to KeyPress by itself, as Windows does for Enter (13),
// Backspace (8), Tab (9) and Escape (27); 0 for every other key (text arrives as text input).
char KeyPressCharOf(std::uint8_t VK);

// UTF-8 text as Windows-1252 bytes; characters that code page has no place for are dropped, and
// so are malformed sequences.
std::string Utf8ToWin1252(std::string_view Text);
