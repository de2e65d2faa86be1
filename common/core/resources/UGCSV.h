#pragma once
// A small reader of semicolon-separated tables in UTF-8, as the content tools save them (the
// translations table Dictionary.csv is one).

#include "UGObject.h"
#include "UGStream.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One table. Row 0 is the header row; every row has ColCount cells.
class TGCSV : public TGObject {
    TG_CLASS(TGCSV, TGObject)
    explicit TGCSV(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Replaces the table with the one in the stream, read from the position to the end.
    //  - A leading UTF-8 byte-order mark is skipped; text that is not valid UTF-8 raises
    //    EConvertError naming the byte offset, and leaves the table empty.
    //  - Cells are separated by ";" and rows by CR, LF or any run of them (blank lines vanish).
    //  - A cell starting with a double quote runs to the next lone double quote and may hold
    //    separators and line ends; a doubled quote inside stands for one. Characters between the
    //    closing quote and the next separator or line end are dropped.
    //  - The header row's cell count is the table's column count: a shorter row is completed
    //    with empty cells, the cells beyond it in a longer row are ignored.
    void LoadFromStream(TGStream& Stream);
    void LoadFromString(std::string_view Text);
    void Clear() { FList.clear(); }

    int GetRowCount() const { return static_cast<int>(FList.size()); }
    // 0 for an empty table.
    int GetColCount() const { return FList.empty() ? 0 : static_cast<int>(FList[0].Values.size()) + 1; }
    // Column 0 is the row's first cell. Indices out of range raise the generic error.
    const std::string& GetCells(int Row, int Col) const;
    // The cells after the first of a row (the header's by default).
    const std::vector<std::string>& GetValuesList(int Row = 0) const;

private:
    struct TGRow {
        std::string First;
        std::vector<std::string> Values;
    };
    const TGRow& GetRow(int Row) const;

    std::vector<TGRow> FList;
};

// The byte offset of the first byte that does not belong to valid UTF-8 (overlong forms,
// surrogates and code points above U+10FFFF included); npos when the whole text is valid.
std::size_t FindInvalidUTF8(std::string_view Text);
