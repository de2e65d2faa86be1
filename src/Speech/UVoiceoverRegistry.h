#pragma once
// The table of recorded voice lines, "Voiceovers.cfg": which sound speaks which line. Its root
// element holds "Item" elements, each with "Text" (the line's text key exactly as the speech step
// receives it, "$#SPEECH#...$") and "URL" (the sound). Lines are looked up without regard to
// letter case; a line listed twice keeps its first sound. Main thread only.

#include "UGObject.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class TGXMLNode;

class TVoiceoverRegistry : public TGObject {
    TG_CLASS(TVoiceoverRegistry, TGObject)
    explicit TVoiceoverRegistry(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // The data's name of the table, as data errors name it.
    static constexpr const char* DocumentName = "cfg\\Voiceovers.cfg";

    // Replaces the table with the "Item" children of Root, in order. An item without "Text" or
    // "URL", or with an empty one, is left out and reported as a data error with the document
    // (Document) and the item's line; the others still load.
    void LoadFromXML(const TGXMLNode& Root, std::string_view Document = DocumentName);
    void Clear();

    // The sound of the line Text; empty when the line has none.
    std::string GetBySpeechText(std::string_view Text) const;
    // The number of distinct lines.
    int GetCount() const { return int(FKeys.size()); }

private:
    // ASCII letters compare without case; other bytes as they are.
    struct TCaseLess {
        using is_transparent = void;
        bool operator()(std::string_view A, std::string_view B) const;
    };

    std::map<std::string, int, TCaseLess> FKeys; // line -> index into FValues
    std::vector<std::string> FValues;            // every listed sound, in document order
};
