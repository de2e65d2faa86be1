// The demo's texts in every language it offers: each key of the source Dictionary.csv has a
// French cell, with the same placeholders as its English one, so that a new English row without
// its translation fails here with the key named.
#include "UGCSV.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Source = fs::path(GW_DEMO_SVG_DIR) / ".." / ".." / "data" / "Resources" / "Dictionary.csv";

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The printf placeholders of a text, in order.
std::vector<std::string> Placeholders(const std::string& Text) {
    static const std::regex Placeholder("%[-+ 0#]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
    std::vector<std::string> Found;
    for (std::sregex_iterator It(Text.begin(), Text.end(), Placeholder), End; It != End; ++It)
        Found.push_back(It->str());
    return Found;
}

TEST(DemoDictionaryTest, EveryKeyHasAFrenchTextWithTheEnglishPlaceholders) {
    const std::string Bytes = ReadFile(Source);
    ASSERT_FALSE(Bytes.empty()) << Source;
    EXPECT_EQ(Bytes.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with its byte-order mark";
    TGCSV Table;
    Table.LoadFromString(Bytes);
    ASSERT_GT(Table.GetRowCount(), 1);
    ASSERT_EQ(Table.GetValuesList(0), (std::vector<std::string>{"ENG", "FRA"}));
    for (int Row = 1; Row < Table.GetRowCount(); ++Row) {
        const std::string& Key = Table.GetCells(Row, 0);
        const std::string& English = Table.GetCells(Row, 1);
        const std::string& French = Table.GetCells(Row, 2);
        EXPECT_FALSE(French.empty()) << "\"" << Key << "\" has no French text";
        EXPECT_EQ(Placeholders(French), Placeholders(English.empty() ? Key : English)) << Key;
    }
}

// The options window's language button names each language in that language.
TEST(DemoDictionaryTest, EachLanguageIsNamedInItself) {
    TGCSV Table;
    Table.LoadFromString(ReadFile(Source));
    bool Found = false;
    for (int Row = 1; Row < Table.GetRowCount(); ++Row)
        if (Table.GetCells(Row, 0) == "Language name") {
            Found = true;
            EXPECT_EQ(Table.GetCells(Row, 1), "English");
            EXPECT_EQ(Table.GetCells(Row, 2), "Fran\u00E7ais");
        }
    EXPECT_TRUE(Found);
}

} // namespace
