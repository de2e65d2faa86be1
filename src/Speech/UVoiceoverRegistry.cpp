/*
 * Builds a case-insensitive map from line text to an index into a vector of sounds. LoadFromXML
 * fills both in document order, and Clear empties both together, so every index stays valid.
 */
#include "UVoiceoverRegistry.h"

#include "UGError.h"
#include "UGXMLNode.h"

#include <algorithm>

namespace {

unsigned char FoldCase(char C) {
    const auto U = static_cast<unsigned char>(C);
    // Only A to Z are folded, so 'Q' becomes 'q', while bytes above 127 stay as they are.
    return U >= 'A' && U <= 'Z' ? static_cast<unsigned char>(U - 'A' + 'a') : U;
}

} // namespace

bool TVoiceoverRegistry::TCaseLess::operator()(std::string_view A, std::string_view B) const {
    // "ab" and "AB" are neither less than the other, so they are one key; "a" sorts before "AB" as
    // a shorter prefix.
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(),
                                        [](char X, char Y) { return FoldCase(X) < FoldCase(Y); });
}

void TVoiceoverRegistry::Clear() {
    FKeys.clear();
    FValues.clear();
}

void TVoiceoverRegistry::LoadFromXML(const TGXMLNode& Root, std::string_view Document) {
    TGDataDocumentScope Scope{std::string(Document)};
    // A reload replaces the table instead of adding to it.
    Clear();
    for (const TGXMLNode* Node : Root.GetChilds("Item")) {
        const TGXMLNode& Item = *Node;
        bool Usable = true;
        // Each attribute is checked on its own, so an item with neither gives two errors.
        for (const char* Name : {"Text", "URL"}) {
            if (!Item.HasAttr(Name))
                ReportDataError(Format("Attribute \"%s\" not found", Name));
            else if (Item.GetStrAttr(Name).empty())
                ReportDataError(Format("Attribute \"%s\" is empty", Name));
            else
                continue;
            Usable = false;
        }
        if (!Usable) continue;
        FValues.push_back(Item.GetStrAttr("URL"));
        // emplace keeps an existing key, so text already listed, in any case, keeps its first
        // index, while its URL still joins FValues.
        FKeys.emplace(Item.GetStrAttr("Text"), int(FValues.size()) - 1);
    }
}

std::string TVoiceoverRegistry::GetBySpeechText(std::string_view Text) const {
    const auto Found = FKeys.find(Text);
    // An unknown line gives an empty string.
    return Found == FKeys.end() ? std::string() : FValues[std::size_t(Found->second)];
}
