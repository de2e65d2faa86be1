#pragma once
// Base64 (alphabet A-Z, a-z, 0-9, "+", "/", "=" padding) for binary data carried in text files,
// such as the data snapshot inside an input recording.

#include <string>
#include <string_view>

// Encodes Bytes in one line without breaks; empty input gives an empty text.
std::string StrToBase64(std::string_view Bytes);

// Decodes a text written by StrToBase64. Raises the generic error "Illegal input length" when the
// text is not longer than 3 characters or its length is no multiple of 4, and "Illegal Base64
// character" for a character outside the alphabet or a "=" anywhere but the last two places, so
// that damaged text is refused instead of decoding into garbage.
std::string Base64ToStr(std::string_view Text);
