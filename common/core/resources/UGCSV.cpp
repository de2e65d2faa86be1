/*
 * Loads a semicolon-separated UTF-8 table as rows of a first cell plus value cells. LoadFromString
 * validates the whole text before parsing and strips a byte-order mark. One TGCSVReader counts the
 * header row's cells, then a second one reads every row from the start, so the header becomes row
 * 0. TGCSVReader walks a string_view by position, one cell per ReadField call, and leaves line
 * ends to SkipLineEnds.
 */
#include "UGCSV.h"

#include "UGError.h"

namespace {

constexpr char Separator = ';';
constexpr char Quote = '"';

bool IsFieldEnd(char C) {
    return C == Separator || C == '\r' || C == '\n';
}

class TGCSVReader {
public:
    explicit TGCSVReader(std::string_view Text) : FText(Text) {}

    bool AtEnd() const { return FPos >= FText.size(); }

    // One cell; FollowedBySeparator tells whether a separator ended it (and was consumed). At a
    // line end or the end of the text the cell is empty and nothing is consumed.
    std::string ReadField(bool& FollowedBySeparator) {
        std::string Field;
        if (!AtEnd() && FText[FPos] == Quote) {
            ++FPos;
            while (!AtEnd()) {
                const std::size_t Next = FText.find(Quote, FPos);
                // An unclosed quote takes the rest of the text as the cell.
                if (Next == std::string_view::npos) {
                    Field.append(FText.substr(FPos));
                    FPos = FText.size();
                    break;
                }
                Field.append(FText.substr(FPos, Next - FPos));
                FPos = Next + 1;
                // A quote followed by another is an escaped quote: "a""b" gives a"b.
                if (AtEnd() || FText[FPos] != Quote) break;
                Field += Quote;
                ++FPos;
            }
        } else {
            const std::size_t Start = FPos;
            SkipToFieldEnd();
            Field.assign(FText.substr(Start, FPos - Start));
        }
        SkipToFieldEnd();
        // At a line end nothing is consumed and FollowedBySeparator is false, which ends the row's
        // trailing-cell loop.
        FollowedBySeparator = !AtEnd() && FText[FPos] == Separator;
        if (FollowedBySeparator) ++FPos;
        return Field;
    }

    void SkipLineEnds() {
        while (!AtEnd() && (FText[FPos] == '\r' || FText[FPos] == '\n'))
            ++FPos;
    }

private:
    void SkipToFieldEnd() {
        while (!AtEnd() && !IsFieldEnd(FText[FPos]))
            ++FPos;
    }

    std::string_view FText;
    std::size_t FPos = 0;
};

} // namespace

std::size_t FindInvalidUTF8(std::string_view Text) {
    const auto* Bytes = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t Size = Text.size();
    for (std::size_t I = 0; I < Size;) {
        const unsigned char Lead = Bytes[I];
        if (Lead < 0x80) {
            ++I;
            continue;
        }
        std::size_t Length;
        // Low and High bound only the second byte; later bytes need only the 10xxxxxx form.
        unsigned char Low = 0x80, High = 0xBF; // the range of the second byte
        if (Lead >= 0xC2 && Lead <= 0xDF) {
            Length = 2;
        } else if (Lead >= 0xE0 && Lead <= 0xEF) {
            Length = 3;
            if (Lead == 0xE0) Low = 0xA0;  // overlong
            if (Lead == 0xED) High = 0x9F; // surrogates
        } else if (Lead >= 0xF0 && Lead <= 0xF4) {
            Length = 4;
            if (Lead == 0xF0) Low = 0x90;  // overlong
            if (Lead == 0xF4) High = 0x8F; // above U+10FFFF
        } else {
            return I;
        }
        // A sequence cut short by the end of the text reports its lead byte. For example, E2 82 at
        // the end gives that E2's offset.
        if (Size - I < Length || Bytes[I + 1] < Low || Bytes[I + 1] > High) return I;
        for (std::size_t K = 2; K < Length; ++K)
            if ((Bytes[I + K] & 0xC0) != 0x80) return I;
        I += Length;
    }
    return std::string_view::npos;
}

void TGCSV::LoadFromStream(TGStream& Stream) {
    LoadFromString(Stream.ReadAll());
}

void TGCSV::LoadFromString(std::string_view Text) {
    Clear();
    // Validation runs before the byte-order mark is stripped, so the offset counts from the text's
    // first byte. Clear has already run, so the table stays empty on the throw.
    if (const std::size_t Bad = FindInvalidUTF8(Text); Bad != std::string_view::npos)
        throw EConvertError(Format("Invalid UTF-8 text at byte %zu", Bad));
    if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
    if (Text.empty()) return;

    std::size_t Columns = 0;
    {
        TGCSVReader Header(Text);
        // "a;b;c" reads three cells, so Columns is 3. A blank first line still counts 1, so
        // Columns - 1 below cannot wrap.
        for (bool More = true; More; ++Columns)
            Header.ReadField(More);
    }

    std::vector<TGRow> Rows;
    TGCSVReader Reader(Text);
    while (!Reader.AtEnd()) {
        TGRow Row;
        Row.Values.reserve(Columns - 1);
        bool More = false;
        Row.First = Reader.ReadField(More);
        // At a line end ReadField returns an empty cell and consumes nothing. With 3 columns, row
        // "x" gives First "x" and two empty values.
        for (std::size_t Column = 1; Column < Columns; ++Column)
            Row.Values.push_back(Reader.ReadField(More));
        // Cells beyond the header's count belong to no column.
        while (More)
            Reader.ReadField(More);
        Reader.SkipLineEnds();
        Rows.push_back(std::move(Row));
    }
    FList = std::move(Rows);
}

const TGCSV::TGRow& TGCSV::GetRow(int Row) const {
    if (Row < 0 || Row >= GetRowCount()) throw Error(Format("List index out of bounds (%d)", Row));
    return FList[static_cast<std::size_t>(Row)];
}

const std::string& TGCSV::GetCells(int Row, int Col) const {
    const TGRow& Cells = GetRow(Row);
    // Column k above 0 is Values[k - 1], so Col may equal Values.size() but not exceed it.
    if (Col == 0) return Cells.First;
    if (Col < 0 || Col > static_cast<int>(Cells.Values.size()))
        throw Error(Format("List index out of bounds (%d)", Col));
    return Cells.Values[static_cast<std::size_t>(Col - 1)];
}

const std::vector<std::string>& TGCSV::GetValuesList(int Row) const {
    return GetRow(Row).Values;
}
