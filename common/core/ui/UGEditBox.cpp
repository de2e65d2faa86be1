/*
 * Implements the text model TGEditText and the edit-box widget built on it. TGEditText keeps the
 * text in FData and builds display lines from it only when they are needed: every change of text,
 * font or width drops the cached lines, and the next GetLines call cuts them again with Strip. The
 * cursor is a row and column into those lines. Because lines keep their carriage returns, adding
 * up line lengths gives the offset into the text, which the editing steps use. TGEditBox passes
 * keys and typed characters to the model, keeps the model's size equal to its own, blinks and
 * draws the cursor, and reads and writes the text in documents.
 */
#include "UGEditBox.h"

#include "UGFont.h"
#include "UGNumbers.h"
#include "UGWindow.h"
#include "UGXMLNode.h"

#include <algorithm>
#include <limits>

namespace {

// The virtual-key codes of the editing keys.
constexpr std::uint8_t VkBack = 8;
constexpr std::uint8_t VkEnd = 35;
constexpr std::uint8_t VkHome = 36;
constexpr std::uint8_t VkLeft = 37;
constexpr std::uint8_t VkUp = 38;
constexpr std::uint8_t VkRight = 39;
constexpr std::uint8_t VkDown = 40;
constexpr std::uint8_t VkDelete = 46;

} // namespace

// --- TGEditText -----------------------------------------------------------------------------

void TGEditText::SetData(std::u16string_view Value) {
    FData = Value;
    InvalidateLines();
}

void TGEditText::SetFont(TGFont* Value) {
    FFont = Value;
    InvalidateLines();
}

void TGEditText::SetWidth(float Value) {
    if (Value == FWidth) return;
    FWidth = Value;
    InvalidateLines();
}

// Without a font every width is 0, so with a width of 0 or more Strip then breaks lines only at
// carriage returns.
float TGEditText::CharsWidth(std::u16string_view Str) const {
    return FFont ? FFont->StringWidth(Str) : 0.0f;
}

// Example: with Width 10 and every character 4 wide, "abc" gives "ab" (4+4=8 fits) and "c" (8+4=12
// passes); "a" followed by CR gives "a" CR and then an empty line.
std::vector<std::u16string> TGEditText::Strip(std::u16string_view Text) const {
    std::vector<std::u16string> Lines;
    std::u16string Line;
    float W = 0;
    for (const char16_t C : Text) {
        // A character wider than the whole box starts no empty line of its own: it takes a line
        // by itself rather than leaving a line the cursor could stand in without a character.
        if (C == CR || (!Line.empty() && W + CharsWidth(std::u16string_view(&C, 1)) > FWidth)) {
            if (C == CR) Line += C;
            Lines.push_back(std::move(Line));
            Line.clear();
            W = 0;
        }
        if (C != CR) {
            Line += C;
            // W is measured over the whole line rather than summed per character, so the font's
            // own measure of the line decides the next wrap.
            W = CharsWidth(Line);
        }
    }
    if (!Line.empty() || (!Text.empty() && Text.back() == CR)) Lines.push_back(std::move(Line));
    return Lines;
}

// The cache is mutable so that const readers can rebuild it; the contents behind the returned
// reference change at the next invalidation.
const std::vector<std::u16string>& TGEditText::GetLines() const {
    if (!FLinesValid) {
        FLines = Strip(FData);
        FLinesValid = true;
    }
    return FLines;
}

int TGEditText::GetLineLength(int Row) const {
    const auto& Lines = GetLines();
    if (Row < 0 || Row >= int(Lines.size())) return 0;
    return int(Lines[size_t(Row)].size());
}

// Rows past the last line add nothing, and the column is not held to its line's length, so an
// unclamped cursor can give an offset past the text; the callers check offsets against FData's
// size.
int TGEditText::GetCursorPos() const {
    const auto& Lines = GetLines();
    int Pos = 0;
    for (int Row = 0; Row < FCursorRow && Row < int(Lines.size()); ++Row)
        Pos += int(Lines[size_t(Row)].size());
    return Pos + FCursorCol;
}

// Example: on the line "ab" CR, column 3 gives offset 3, and the character before it is the break,
// so the column becomes 2.
void TGEditText::StepBeforeBreak() {
    if (FCursorCol <= 0) return;
    const int Pos = GetCursorPos();
    if (Pos > 0 && Pos <= int(FData.size()) && FData[size_t(Pos - 1)] == CR) --FCursorCol;
}

// At offset 0 only the column is reset. At the start of any later row the cursor goes to the end
// of the row above, and StepBeforeBreak then pulls it in front of that row's break, if it has one.
void TGEditText::CursorMoveLeft() {
    if (GetCursorPos() <= 0) {
        FCursorCol = 0;
    } else if (FCursorCol > 0) {
        --FCursorCol;
    } else {
        CursorMoveUp();
        FCursorCol = GetLineLength(FCursorRow);
    }
    StepBeforeBreak();
}

// Going past a line's end leads to column 0 of the next row. Landing just after a break also moves
// on to the next row, so a break is passed in one step: on "ab" CR, column 2 goes straight to the
// next row.
void TGEditText::CursorMoveRight() {
    const int Pos = GetCursorPos();
    if (Pos >= int(FData.size())) return;
    if (FCursorCol >= GetLineLength(FCursorRow)) {
        CursorMoveDown();
        FCursorCol = 0;
    } else {
        ++FCursorCol;
    }
    const int NewPos = GetCursorPos();
    if (FCursorCol > 0 && NewPos > 0 && NewPos <= int(FData.size()) && FData[size_t(NewPos - 1)] == CR) {
        CursorMoveDown();
        FCursorCol = 0;
    }
}

void TGEditText::CursorMoveUp() {
    // The column is clamped to the new row's length so that it stays inside the text when the row
    // above is shorter.
    FCursorRow = std::max(FCursorRow - 1, 0);
    FCursorCol = std::min(FCursorCol, GetLineLength(FCursorRow));
    StepBeforeBreak();
}

void TGEditText::CursorMoveDown() {
    const int Count = GetLineCount();
    // Nothing happens when the row is already past the lines, which includes an empty text; on the
    // last row the row stays the same and only the column is corrected.
    if (FCursorRow >= Count) return;
    FCursorRow = std::min(FCursorRow + 1, Count - 1);
    FCursorCol = std::min(FCursorCol, GetLineLength(FCursorRow));
    StepBeforeBreak();
}

void TGEditText::KeyDown(std::uint8_t Key) {
    switch (Key) {
    case VkBack: {
        const int Pos = GetCursorPos();
        // Inside a line, or on the first row, the character before the cursor is erased, and the
        // cursor then steps left over the newly cut lines.
        if (FCursorCol > 0 || FCursorRow == 0) {
            if (Pos > 0 && Pos <= int(FData.size())) {
                FData.erase(size_t(Pos - 1), 1);
                InvalidateLines();
            }
            CursorMoveLeft();
        } else {
            // At the start of a later line: the end of the line above goes, joining the two.
            const int Above = GetLineLength(FCursorRow - 1);
            if (Pos > 0 && Pos <= int(FData.size())) {
                FData.erase(size_t(Pos - 1), 1);
                InvalidateLines();
            }
            --FCursorRow;
            // Example: with rows "ab" CR and "cd" and the cursor at row 1, column 0 (offset 3),
            // the break is erased to give "abcd", and the cursor lands at row 0, column 2, between
            // b and c.
            FCursorCol = std::max(Above - 1, 0);
        }
        break;
    }
    case VkEnd:
        // End moves right one step at a time so that each step's corrections apply, and it stops
        // in front of a break or at the end of the text.
        while (FCursorCol < GetLineLength(FCursorRow)) {
            const int Pos = GetCursorPos();
            if (Pos >= int(FData.size()) || FData[size_t(Pos)] == CR) break;
            CursorMoveRight();
            if (GetCursorPos() == Pos) break; // cannot move on: never loop forever
        }
        break;
    case VkHome:
        // While the column is above 0, each CursorMoveLeft lowers it by at least one without
        // changing the row, so this loop ends.
        while (FCursorCol > 0)
            CursorMoveLeft();
        break;
    case VkLeft:
        CursorMoveLeft();
        break;
    case VkUp:
        CursorMoveUp();
        break;
    case VkRight:
        CursorMoveRight();
        break;
    case VkDown:
        CursorMoveDown();
        break;
    case VkDelete: {
        const int Pos = GetCursorPos();
        if (Pos >= 0 && Pos < int(FData.size())) {
            // Delete leaves the cursor where it is; the character after it moves up into its
            // place.
            FData.erase(size_t(Pos), 1);
            InvalidateLines();
        }
        break;
    }
    default:
        break;
    }
}

// Called only from Type, after Type has checked that a font exists and has a positive height.
// Example: height 50 and font height 16 give 3.125, cut to 3 rows. A NaN or non-positive quotient
// gives 0, and a quotient beyond int's range gives int's maximum.
int TGEditText::MaxRows() const {
    const double Rows = double(FHeight) / double(FFont->GetHeight());
    if (!(Rows > 0)) return 0;
    if (!(Rows < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    return int(Rows);
}

bool TGEditText::Type(char16_t Ch) {
    if (!FFont || FFont->GetHeight() <= 0) return false;
    if (!FFont->HaveChar(Ch) && Ch != CR) return false;
    if (int(FData.size()) >= FMaxLength) return false;
    // After SetData or SetCursor the cursor may stand outside the text; clamping it first gives a
    // valid insert offset.
    ClampCursor();
    const int Pos = std::clamp(GetCursorPos(), 0, int(FData.size()));
    // The old text is kept so that an insert producing more lines than fit the height can be
    // undone in full.
    std::u16string Old = FData;
    FData.insert(size_t(Pos), 1, Ch);
    InvalidateLines();
    if (GetLineCount() > MaxRows()) {
        FData = std::move(Old);
        InvalidateLines();
        return false;
    }
    CursorMoveRight();
    // Example of a wrap: row "ab" is full and the cursor is at column 2. Typing c gives rows "ab"
    // and "c"; the first move puts the cursor at row 1, column 0, before c, and the second puts it
    // after c.
    if (Ch == CR)
        FCursorCol = 0;
    else if (FCursorCol == 0)
        CursorMoveRight(); // the character wrapped to the next line: the cursor follows it
    return true;
}

void TGEditText::ClampCursor() {
    // With no lines the only place is row 0, column 0. Otherwise the row is clamped first, so that
    // the column is clamped to a row that exists.
    const int Count = GetLineCount();
    if (Count == 0) {
        FCursorRow = 0;
        FCursorCol = 0;
        return;
    }
    FCursorRow = std::clamp(FCursorRow, 0, Count - 1);
    FCursorCol = std::clamp(FCursorCol, 0, GetLineLength(FCursorRow));
}

// --- TGEditBox ------------------------------------------------------------------------------

TGEditBox::TGEditBox(TGObject* AOwner) : TGWidget(AOwner) {
    // The model starts with the widget's initial size; the SetWidth and SetHeight overrides keep
    // the two equal afterwards.
    SetAllowFocus(true);
    SetAllowMouse(true);
    FText.SetWidth(GetWidth());
    FText.SetHeight(GetHeight());
}

void TGEditBox::Register() {
    RegisterWidgetClass<TGEditBox>();
}

std::string TGEditBox::GetData() const {
    return WideToUTF8(FText.GetData());
}

void TGEditBox::SetData(std::string_view Value) {
    FText.SetData(UTF8ToWide(Value));
}

void TGEditBox::SetFont(TGFont* Value) {
    SetResource(FText.FontField(), Value);
    // The lines were cut with the old font's widths.
    FText.SetFont(FText.GetFont());
}

void TGEditBox::SetWidth(float Value) {
    TGWidget::SetWidth(Value);
    FText.SetWidth(Value);
}

void TGEditBox::SetHeight(float Value) {
    TGWidget::SetHeight(Value);
    FText.SetHeight(Value);
}

bool TGEditBox::CursorVisible() {
    if (!FTextCursor || !GlobalEnabled()) return false;
    // Only the window at the top of the widget tree knows the focus, so a box that is not inside a
    // window never shows its cursor.
    const auto* Window = dynamic_cast<TGWindow*>(GetTopWidget());
    if (!Window || Window->GetFocusedWidget() != this) return false;
    // Example of the blink: a clock of 0.3 gives 1.2, rounded to 1, which is odd, so the cursor
    // shows; 0.55 gives 2.2, rounded to 2, so the cursor hides.
    return Round(double(FCursorClock) * 4) % 2 != 0;
}

void TGEditBox::Draw() {
    TGFont* Font = FText.GetFont();
    if (!Font) return;
    const bool ShowCursor = CursorVisible();
    const float LineHeight = Font->GetHeight();
    const int Row = FText.GetCursorRow();
    const int Col = FText.GetCursorCol();
    bool CursorDrawn = false;
    float Y = 0;
    const auto& Lines = FText.GetLines();
    for (int I = 0; I < int(Lines.size()); ++I) {
        // A line that would not fit whole below the ones before it is not drawn, and neither is
        // any line after it.
        if (Y + LineHeight > GetHeight()) break;
        const std::u16string& Line = Lines[size_t(I)];
        Font->DrawString(0, Y, 0, 0, std::u16string_view(Line));
        if (I == Row && ShowCursor) {
            // The cursor's x is the width of the line's characters before the column, with the
            // column clamped to the line's length.
            const size_t Before = size_t(std::clamp(Col, 0, int(Line.size())));
            FTextCursor->Draw(Font->StringWidth(std::u16string_view(Line).substr(0, Before)), Y, 0, 0, 0, 1,
                              1);
            CursorDrawn = true;
        }
        Y += LineHeight;
    }
    // An empty box, or a cursor on the line after a final break, still shows the cursor; once
    // is enough where the loop drew it already.
    if (Col == 0 && ShowCursor && !CursorDrawn) FTextCursor->Draw(0, float(Row) * LineHeight, 0, 0, 0, 1, 1);
}

void TGEditBox::Update(float Interval) {
    FCursorClock += Interval;
    // Clamping on every update is what brings the cursor back into the text after SetData or
    // SetCursor.
    FText.ClampCursor();
}

void TGEditBox::KeyDown(std::uint8_t Key) {
    if (!GlobalEnabled()) return;
    FText.KeyDown(Key);
}

void TGEditBox::KeyPress(std::uint8_t Key) {
    char16_t Ch = char16_t(Key);
    bool Allowed = true;
    // The handler may rewrite Ch in place or clear Allowed; when Type refuses a character, that
    // result goes no further.
    if (OnKeyPress) OnKeyPress(Ch, Allowed);
    if (Allowed) FText.Type(Ch);
}

void TGEditBox::AssignTo(TGObject* Dest) const {
    TGWidget::AssignTo(Dest);
    // The cast presumes that Dest is an edit box; assigning a box to itself stops after the widget
    // part. The font goes through SetFont, so the target holds its own reference to it.
    auto* Target = static_cast<TGEditBox*>(Dest);
    if (Target == this) return;
    Target->SetTextCursor(FTextCursor);
    Target->SetFont(FText.GetFont());
    Target->FText.SetData(FText.GetData());
}

namespace {

// Documents read from files carry CR LF or LF line ends in their text; the box breaks lines
// at carriage returns only.
std::string BreaksToCR(std::string_view Text) {
    std::string Result;
    Result.reserve(Text.size());
    // Example: "a" CR LF "b" LF "c" becomes "a" CR "b" CR "c". The CR of each pair is dropped and
    // each LF becomes a CR; a lone CR stays as it is.
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;
        Result += Text[I] == '\n' ? '\r' : Text[I];
    }
    return Result;
}

} // namespace

void TGEditBox::LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    // A resource of another type becomes null through the cast, which leaves the box without a
    // cursor picture or font.
    SetTextCursor(dynamic_cast<TGGraphic*>(XMLResource(Resources, XML, "TextCursorURL")));
    SetFont(dynamic_cast<TGFont*>(XMLResource(Resources, XML, "FontURL")));
    SetData(BreaksToCR(XML.GetText()));
}

void TGEditBox::SaveClassItems(TGXMLNode& XML) const {
    XML.SetStrAttr("TextCursorURL", SafeGetURL(FTextCursor));
    XML.SetStrAttr("FontURL", SafeGetURL(FText.GetFont()));
    // The text is written with carriage-return breaks, which BreaksToCR leaves unchanged on
    // loading.
    XML.SetText(GetData());
}

// LineCount and CursorPos are given no setter, so they are read-only properties.
TG_DEFINE_CLASS_DESC(TGEditBox,
                     B.Property("Data", &TGEditBox::GetData, &TGEditBox::SetData)
                         .Property("Font", &TGEditBox::GetFont, &TGEditBox::SetFont)
                         .Property("TextCursor", &TGEditBox::GetTextCursor, &TGEditBox::SetTextCursor)
                         .Property("MaxLength", &TGEditBox::GetMaxLength, &TGEditBox::SetMaxLength)
                         .Property("LineCount", &TGEditBox::GetLineCount)
                         .Property("CursorPos", &TGEditBox::GetCursorPos))
