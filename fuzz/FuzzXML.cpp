// Parses arbitrary bytes as a document, then writes the tree and parses that again: a damaged
// document may be refused, but must never crash, hang or write text that cannot be read back.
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
    const std::string Saved = Node.SaveToString();
    TGXMLNode Reloaded;
    Reloaded.LoadFromString(Saved); // what the engine writes must always read back
    if (Reloaded.SaveToString() != Saved) std::abort();
    return 0;
}
