#pragma once
// The edit box: a multi-line text-entry field that wraps its text character by character to its
// width, shows a blinking text cursor while it has the keyboard focus, and takes typed
// characters, line breaks, Backspace, Delete and the arrow, Home and End keys.

#include "UGClassDesc.h"
#include "UGWidget.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class TGFont;

// The text of an edit box and its cursor: wrapping into display lines, cursor moves, the editing
// keys and typing. Kept apart from the widget so that it needs neither a device nor a window.
//
// The text is held as 16-bit characters, so that the cursor counts characters, never bytes of
// a multi-byte sequence; line breaks are carriage returns (13). Display lines keep their
// carriage return, so a line's length counts it.
class TGEditText {
public:
    static constexpr char16_t CR = u'\r';

    const std::u16string& GetData() const { return FData; }
    // The cursor is left where it was; it is brought back into the text by Update.
    void SetData(std::u16string_view Value);
    // The font measures the lines and says which characters can be typed. Without a font (or
    // with one of no height) nothing can be typed.
    TGFont* GetFont() const { return FFont; }
    void SetFont(TGFont* Value);
    // The font field itself, for an owner that counts its references to the font (and has the
    // field cleared when the font goes).
    TGFont*& FontField() { return FFont; }
    // The box's size: lines wrap at Width; no more lines than fit into Height are accepted.
    float GetWidth() const { return FWidth; }
    void SetWidth(float Value);
    float GetHeight() const { return FHeight; }
    void SetHeight(float Value) { FHeight = Value; }
    // The longest text typing may produce, in characters.
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value) { FMaxLength = Value; }

    int GetCursorCol() const { return FCursorCol; }
    int GetCursorRow() const { return FCursorRow; }
    void SetCursor(int Row, int Col) {
        FCursorRow = Row;
        FCursorCol = Col;
    }

    // Text cut into display lines: wrapped character by character where the next character
    // would pass Width, and after every carriage return (which stays on its line). A text that
    // ends with a carriage return gets an empty last line for the cursor; an empty text has no
    // lines.
    std::vector<std::u16string> Strip(std::u16string_view Text) const;
    // The display lines of the current text, kept until the text, font or width changes.
    const std::vector<std::u16string>& GetLines() const;
    int GetLineCount() const { return int(GetLines().size()); }
    // The line's length with its carriage return; 0 for a row that does not exist.
    int GetLineLength(int Row) const;
    // The cursor as an offset into the text.
    int GetCursorPos() const;

    // The moves never leave the cursor right after a line break: it stands before the break or
    // at the start of the next line.
    void CursorMoveLeft();
    void CursorMoveRight();
    void CursorMoveUp();
    void CursorMoveDown();

    // Backspace, Delete, Home, End and the arrows (virtual-key codes); other keys do nothing.
    void KeyDown(std::uint8_t Key);
    // Inserts Ch at the cursor when the font has it (a carriage return always qualifies), the
    // text is below MaxLength and the lines still fit the height; answers whether it was taken.
    bool Type(char16_t Ch);
    // Brings the cursor back into the text after outside changes.
    void ClampCursor();

private:
    void InvalidateLines() {
        FLinesValid = false;
        FLines.clear();
    }
    float CharsWidth(std::u16string_view Str) const;
    // The correction after every move: the cursor never stands right after a line break.
    void StepBeforeBreak();
    int MaxRows() const;

    int FCursorCol = 0;
    int FCursorRow = 0;
    std::u16string FData;
    mutable std::vector<std::u16string> FLines;
    mutable bool FLinesValid = false;
    TGFont* FFont = nullptr;
    float FWidth = 0;
    float FHeight = 0;
    int FMaxLength = std::numeric_limits<std::int32_t>::max();
};

// Asked before a typed character is taken: the handler may change the character or refuse it.
using TGEditKeyPressEvent = std::function<void(char16_t& Key, bool& Allowed)>;

class TGEditBox : public TGWidget {
    TG_CLONABLE_CLASS(TGEditBox, TGWidget)
    TG_CLASS_DESC()
    // Takes the focus and the mouse.
    explicit TGEditBox(TGObject* AOwner = nullptr);

    // Makes the class known to documents ("ClassName" TGEditBox).
    static void Register();

    // The text in UTF-8; line breaks are carriage returns. Setting it keeps the cursor where
    // it was until the next update brings it back into the text.
    std::string GetData() const;
    void SetData(std::string_view Value);
    TGFont* GetFont() const { return FText.GetFont(); }
    void SetFont(TGFont* Value);
    TGGraphic* GetTextCursor() const { return FTextCursor; }
    void SetTextCursor(TGGraphic* Value) { SetResource(FTextCursor, Value); }
    int GetMaxLength() const { return FText.GetMaxLength(); }
    void SetMaxLength(int Value) { FText.SetMaxLength(Value); }
    float GetCursorClock() const { return FCursorClock; }

    // The text and cursor model; see TGEditText.
    std::vector<std::u16string> Strip(std::u16string_view Text) const { return FText.Strip(Text); }
    int GetLineCount() const { return FText.GetLineCount(); }
    int GetLineLength(int Row) const { return FText.GetLineLength(Row); }
    int GetCursorPos() const { return FText.GetCursorPos(); }
    int GetCursorCol() const { return FText.GetCursorCol(); }
    int GetCursorRow() const { return FText.GetCursorRow(); }
    // Places the cursor; a place outside the text is corrected by the next update.
    void SetCursor(int Row, int Col) { FText.SetCursor(Row, Col); }
    void CursorMoveLeft() { FText.CursorMoveLeft(); }
    void CursorMoveRight() { FText.CursorMoveRight(); }
    void CursorMoveUp() { FText.CursorMoveUp(); }
    void CursorMoveDown() { FText.CursorMoveDown(); }
    const TGEditText& GetEditText() const { return FText; }

    // Whether the text cursor shows now: the box is enabled, has the focus of the window at
    // the top of its tree, has a cursor picture, and the blink (a quarter second on, a quarter
    // second off) is in its on phase.
    bool CursorVisible();

    void SetWidth(float Value) override;
    void SetHeight(float Value) override;
    void Draw() override;
    // Advances the blink and brings the cursor back into the text.
    void Update(float Interval) override;
    // The editing keys, while the box is enabled.
    void KeyDown(std::uint8_t Key) override;
    // Typing; the key is a character of the 8-bit code page, taken as the same code point.
    void KeyPress(std::uint8_t Key) override;
    // Dest must be an edit box: the widget part, then cursor picture, font and text.
    void AssignTo(TGObject* Dest) const override;

    // Replaces the widget's key event: asked before a typed character is taken.
    TGEditKeyPressEvent OnKeyPress;

protected:
    // "TextCursorURL", "FontURL" and the element's text as the data.
    void LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    void SaveClassItems(TGXMLNode& XML) const override;

private:
    TGEditText FText;
    TGGraphic* FTextCursor = nullptr;
    float FCursorClock = 0;
};
