#pragma once
// Text keys: every "$KEY$" in a document's attribute values and texts (scripts included) goes
// through the language dictionary, so each key must be a row of the data's Dictionary.csv.

#include "UGLangDictionary.h"

#include <string>
#include <string_view>
#include <vector>

class TGFileSystem;
class TGXMLNode;
class TLintReport;

// The keys of Text as the dictionary reads them: a key runs from a single "$" to the next single
// "$" (or the end), "$$" stands for one "$"; each with its offset in Text.
struct TLintTextKey {
    std::string Key;
    std::size_t Offset = 0;
};
std::vector<TLintTextKey> TextKeys(std::string_view Text);

class TLintDictionary {
public:
    // Reads "Dictionary.csv" of FileSystem with the dictionary's own reader; a table that cannot
    // be read is a problem of that file (and then every key counts as known). A data without the
    // file has no keys. Answers false when the table cannot be read.
    bool Load(TGFileSystem& FileSystem, TLintReport& Report);
    bool Has(std::string_view Key) const { return !FLoaded || FKeys.contains(Key); }

    // Reports each key used in Root's tree (the document File) that the dictionary lacks, at the
    // line of the element (for a text spanning lines, the line of the key).
    void CheckDocument(TLintReport& Report, const std::string& File, const TGXMLNode& Root) const;

private:
    void CheckText(TLintReport& Report, const std::string& File, int Line, std::string_view Text) const;
    TGDictionaryKeys FKeys;
    bool FLoaded = false;
};
