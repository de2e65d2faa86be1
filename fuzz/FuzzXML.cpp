// Parses arbitrary bytes as a document, then writes the tree and parses that again: a damaged
// document may be refused, but must never crash or hang, and what the engine writes must read
// back and write again unchanged. (The first writing may still differ in layout: characters
// that XML cannot carry are dropped, which can shorten a long element onto one line.)
#include "UGXMLNode.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TGXMLNode Node;
    try {
        Node.LoadFromString(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const Exception&) {
        return 0;
    }
    TGXMLNode Reloaded;
    Reloaded.LoadFromString(Node.SaveToString()); // raises, and so crashes here, if unreadable
    const std::string Saved = Reloaded.SaveToString();
    TGXMLNode Again;
    Again.LoadFromString(Saved);
    if (Again.SaveToString() != Saved) std::abort();
    return 0;
}
