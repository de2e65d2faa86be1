// Reads arbitrary bytes as a translations table, then writes the cells back with every cell
// quoted and reads that again: the cells must come back unchanged, and every row must have the
// header's number of cells. The table is also loaded into a dictionary, twice to merge, and the
// input itself translated, so that keys from any table are safe to look up.
#include "UGCSV.h"
#include "UGError.h"
#include "UGLangDictionary.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Quoted(const TGCSV& Table) {
    std::string Text;
    for (int Row = 0; Row < Table.GetRowCount(); ++Row) {
        for (int Col = 0; Col < Table.GetColCount(); ++Col) {
            if (Col > 0) Text += ';';
            Text += '"';
            for (const char C : Table.GetCells(Row, Col)) {
                if (C == '"') Text += '"';
                Text += C;
            }
            Text += '"';
        }
        Text += "\r\n";
    }
    return Text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    TGCSV Table;
    try {
        Table.LoadFromString(Input);
    } catch (const EConvertError&) {
        return 0; // not UTF-8
    }
    for (int Row = 0; Row < Table.GetRowCount(); ++Row)
        if (static_cast<int>(Table.GetValuesList(Row).size()) + 1 != Table.GetColCount()) std::abort();

    TGCSV Again;
    Again.LoadFromString(Quoted(Table));
    if (Again.GetRowCount() != Table.GetRowCount() || Again.GetColCount() != Table.GetColCount())
        std::abort();
    for (int Row = 0; Row < Table.GetRowCount(); ++Row)
        for (int Col = 0; Col < Table.GetColCount(); ++Col)
            if (Again.GetCells(Row, Col) != Table.GetCells(Row, Col)) std::abort();

    TGLangDictionary Dictionary;
    for (int Pass = 0; Pass < 2; ++Pass) {
        TGMemoryStream Stream{std::string(Input)};
        Dictionary.Load(Stream);
    }
    const auto Languages = Dictionary.GetLanguages();
    Dictionary.SetCurrentLanguage(Languages.empty() ? std::string() : Languages.back());
    Dictionary.GetString(Input);
    return 0;
}
