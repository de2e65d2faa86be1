/*
 * Converts bytes to standard Base64 text with "=" padding, and back. Encoding packs each 3 bytes
 * into a 24-bit value and cuts it into four 6-bit indices into Alphabet. Decoding looks each data
 * character up in DecodeTable, which is built at compile time. It feeds the bits 6 at a time into
 * an accumulator that yields a byte whenever 8 bits are pending.
 */
#include "UGBase64.h"

#include "UGError.h"

#include <array>
#include <cstdint>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Character -> 6-bit value; -1 for characters outside the alphabet (the padding included).
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    // Every entry starts at -1, so "=" and any byte outside the alphabet stay invalid for
    // Base64ToStr.
    std::array<std::int8_t, 256> Table{};
    for (auto& Entry : Table)
        Entry = -1;
    for (int I = 0; I < 64; ++I)
        Table[static_cast<unsigned char>(Alphabet[I])] = static_cast<std::int8_t>(I);
    return Table;
}
constexpr std::array<std::int8_t, 256> DecodeTable = MakeDecodeTable();

} // namespace

std::string StrToBase64(std::string_view Bytes) {
    std::string Result;
    // Rounds up to whole groups: 4 bytes give 2 groups, so 8 characters.
    Result.reserve((Bytes.size() + 2) / 3 * 4);
    std::size_t I = 0;
    for (; I + 3 <= Bytes.size(); I += 3) {
        const std::uint32_t V = std::uint32_t(std::uint8_t(Bytes[I])) << 16 |
                                std::uint32_t(std::uint8_t(Bytes[I + 1])) << 8 | std::uint8_t(Bytes[I + 2]);
        Result += Alphabet[V >> 18];
        Result += Alphabet[(V >> 12) & 63];
        Result += Alphabet[(V >> 6) & 63];
        Result += Alphabet[V & 63];
    }
    const std::size_t Left = Bytes.size() - I;
    // One leftover byte gives two characters and "=="; two give three characters and "=". For "M"
    // (0x4D), V is 0x4D0000 with indices 19 and 16, so the result is "TQ==".
    if (Left > 0) {
        std::uint32_t V = std::uint32_t(std::uint8_t(Bytes[I])) << 16;
        if (Left == 2) V |= std::uint32_t(std::uint8_t(Bytes[I + 1])) << 8;
        Result += Alphabet[V >> 18];
        Result += Alphabet[(V >> 12) & 63];
        Result += Left == 2 ? Alphabet[(V >> 6) & 63] : '=';
        Result += '=';
    }
    return Result;
}

std::string Base64ToStr(std::string_view Text) {
    if (Text.size() <= 3 || Text.size() % 4 != 0) throw Error("Illegal input length");
    std::size_t Padding = 0;
    if (Text.back() == '=') ++Padding;
    if (Text[Text.size() - 2] == '=') {
        // "x=" with a data character after the padding is no padding.
        if (Padding == 0) throw Error("Illegal Base64 character");
        ++Padding;
    }
    std::string Result;
    Result.reserve(Text.size() / 4 * 3);
    // The padding characters never reach the lookup. A "=" earlier in the text maps to -1 and is
    // refused below.
    const std::size_t DataChars = Text.size() - Padding;
    std::uint32_t Acc = 0;
    int Bits = 0;
    for (std::size_t I = 0; I < DataChars; ++I) {
        const std::int8_t V = DecodeTable[static_cast<unsigned char>(Text[I])];
        if (V < 0) throw Error("Illegal Base64 character");
        Acc = (Acc << 6) | std::uint32_t(V);
        Bits += 6;
        // Bits peaks at 12, and bits left over before the padding are dropped. For "TQ", Acc =
        // 19*64+16 = 1232 with 12 bits, which yields 1232 >> 4 = 77 ("M") and leaves 4 bits
        // unused.
        if (Bits >= 8) {
            Bits -= 8;
            Result += static_cast<char>((Acc >> Bits) & 0xFF);
        }
    }
    return Result;
}
