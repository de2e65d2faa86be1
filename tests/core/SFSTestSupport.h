#pragma once
// Content for archive tests: text that compresses like the game's documents.

#include <random>
#include <string>

// Size bytes of document-like text, the same for the same Seed.
inline std::string Text(std::size_t Size, unsigned Seed) {
    static const char* const Words[] = {"lamp ", "raven ", "<Item Name=\"", "\"/>\r\n", "watch ", "1234 "};
    std::mt19937 Random(Seed);
    std::string Result;
    while (Result.size() < Size)
        Result += Words[Random() % 6];
    Result.resize(Size);
    return Result;
}
