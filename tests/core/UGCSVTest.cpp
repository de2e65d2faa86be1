/*
 * Checks how TGCSV reads semicolon-separated tables. Each case text is loaded through a
 * TGMemoryStream or a string, and Cells flattens the result into a grid of rows and columns to
 * compare with the expected table. The header row sets the column count: shorter rows are padded
 * with empty cells and extra cells are dropped. FindInvalidUTF8 reports the byte offset of invalid
 * UTF-8, and loading such text throws EConvertError and leaves the table empty, even one that held
 * rows before.
 */
#include "UGCSV.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TGTable = std::vector<std::vector<std::string>>;

// Reads every cell through GetCells, so zero rows give an empty outer vector and N rows by M
// columns give N inner vectors of M strings. It also calls GetCells at every valid index pair.
TGTable Cells(const TGCSV& CSV) {
    TGTable Table;
    for (int Row = 0; Row < CSV.GetRowCount(); ++Row) {
        Table.emplace_back();
        for (int Col = 0; Col < CSV.GetColCount(); ++Col)
            Table.back().push_back(CSV.GetCells(Row, Col));
    }
    return Table;
}

// One table-driven case; Name is streamed into the failure message so a mismatch says which case
// failed.
struct TGCSVCase {
    const char* Name;
    std::string Text;
    TGTable Expected;
};

} // namespace

TEST(TGCSVTest, ReadsTablesAsTheContentToolsWriteThem) {
    // The expected tables encode the padding rules. In "H;A;B\nk;1" the header has three cells, so
    // row k gets one empty cell to reach three columns. In "H;A;\nk;1;2" the trailing separator
    // makes an empty third header cell, and that gives the table a third column.
    const TGCSVCase Cases[] = {
        {"plain CR LF",
         "Key;ENG;DEU\r\nyes;Yes;Ja\r\nno;No;Nein\r\n",
         {{"Key", "ENG", "DEU"}, {"yes", "Yes", "Ja"}, {"no", "No", "Nein"}}},
        {"byte-order mark skipped", "\xEF\xBB\xBFKey;ENG\nk;v", {{"Key", "ENG"}, {"k", "v"}}},
        {"no byte-order mark: first character kept", "Key;ENG\nk;v", {{"Key", "ENG"}, {"k", "v"}}},
        {"quoted semicolon and doubled quote",
         "K;E\n\"a;b\";\"say \"\"hi\"\"\"\n",
         {{"K", "E"}, {"a;b", "say \"hi\""}}},
        {"quoted line ends", "K;E\n\"two\r\nlines\";x\n", {{"K", "E"}, {"two\r\nlines", "x"}}},
        {"characters after the closing quote dropped", "K;E\n\"a\"junk;b\n", {{"K", "E"}, {"a", "b"}}},
        {"unterminated quote runs to the end", "K;E\nk;\"abc;\ndef", {{"K", "E"}, {"k", "abc;\ndef"}}},
        {"short last line completed", "H;A;B\nk;1", {{"H", "A", "B"}, {"k", "1", ""}}},
        {"short middle row completed",
         "H;A;B\nk\nm;1;2\n",
         {{"H", "A", "B"}, {"k", "", ""}, {"m", "1", "2"}}},
        {"cells beyond the header ignored",
         "H;A\nk;1;extra;\"more;\nstill\"\nm;2\n",
         {{"H", "A"}, {"k", "1"}, {"m", "2"}}},
        {"blank lines vanish", "H;A\r\n\r\n\r\nk;1\r\n\r\n\n", {{"H", "A"}, {"k", "1"}}},
        {"empty cells", "H;A;B\n;;\nk;;x", {{"H", "A", "B"}, {"", "", ""}, {"k", "", "x"}}},
        {"trailing separator in the header adds a column", "H;A;\nk;1;2", {{"H", "A", ""}, {"k", "1", "2"}}},
        {"one column", "H\na\nb", {{"H"}, {"a"}, {"b"}}},
        {"UTF-8 kept",
         "K;FRA\nyes;Oui \xE2\x82\xAC \xF0\x9D\x84\x9E",
         {{"K", "FRA"}, {"yes", "Oui \xE2\x82\xAC \xF0\x9D\x84\x9E"}}},
        {"empty text", "", {}},
        {"byte-order mark only", "\xEF\xBB\xBF", {}},
    };
    for (const TGCSVCase& Case : Cases) {
        // A fresh table for each case, so rows left from the previous case cannot reach the
        // comparison.
        TGCSV CSV;
        TGMemoryStream Stream(Case.Text);
        CSV.LoadFromStream(Stream);
        EXPECT_EQ(Cells(CSV), Case.Expected) << Case.Name;
    }
}

TEST(TGCSVTest, PropertiesAndIndexChecks) {
    TGCSV CSV;
    EXPECT_EQ(CSV.GetColCount(), 0);
    CSV.LoadFromString("Key;ENG;DEU\nyes;Yes;Ja\n");
    EXPECT_EQ(CSV.GetRowCount(), 2);
    EXPECT_EQ(CSV.GetColCount(), 3);
    // With no argument GetValuesList returns row 0 without its first, key cell; with an index it
    // returns that row after the first cell, so row 1 gives Yes and Ja.
    EXPECT_EQ(CSV.GetValuesList(), (std::vector<std::string>{"ENG", "DEU"}));
    EXPECT_EQ(CSV.GetValuesList(1), (std::vector<std::string>{"Yes", "Ja"}));
    // Row 2 and column 3 are each one past the end of this 2 by 3 table, and -1 is below zero;
    // each of them must throw rather than read.
    EXPECT_THROW(CSV.GetCells(2, 0), Exception);
    EXPECT_THROW(CSV.GetCells(0, 3), Exception);
    EXPECT_THROW(CSV.GetCells(-1, 0), Exception);
    EXPECT_THROW(CSV.GetValuesList(5), Exception);
    CSV.Clear();
    EXPECT_EQ(CSV.GetRowCount(), 0);
}

TEST(TGCSVTest, InvalidUTF8RaisesAndLeavesTheTableEmpty) {
    const struct {
        std::string Text;
        // Each offset is the index of the first rejected byte: in "K;E\n\x80" the four bytes K,
        // the separator, E and the line feed pass, so the check stops at 4.
        std::size_t Offset;
    } Cases[] = {
        {"K;E\n\x80", 4},                // a lone continuation byte
        {"K;E\nab\xC0\xAF", 6},          // an overlong "/"
        {"K;\xED\xA0\x80", 2},           // a surrogate
        {"\xF4\x90\x80\x80", 0},         // above U+10FFFF
        {"K;caf\xC3", 5},                // cut short
        {"K;Windows-1252 caf\xE9;", 18}, // not UTF-8 at all
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(FindInvalidUTF8(Case.Text), Case.Offset) << Case.Text;
        TGCSV CSV;
        // A valid table is loaded first, so the row count check after the failed load shows that
        // earlier rows are cleared, not just that none were added.
        CSV.LoadFromString("H;A\nk;v");
        try {
            CSV.LoadFromString(Case.Text);
            ADD_FAILURE() << "no exception: " << Case.Text;
        } catch (const EConvertError& E) {
            EXPECT_EQ(std::string(E.what()), "Invalid UTF-8 text at byte " + std::to_string(Case.Offset));
        }
        EXPECT_EQ(CSV.GetRowCount(), 0);
    }
    // The three bytes the loader skips at the start as a byte-order mark are accepted in the
    // middle of the text too, and valid text gives npos.
    EXPECT_EQ(FindInvalidUTF8("\xE2\x82\xAC \xF0\x9D\x84\x9E \xEF\xBB\xBF"), std::string_view::npos);
}
