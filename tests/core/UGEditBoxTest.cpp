// The edit box: wrapping into display lines, typing within the length and the box, the editing
// keys around line breaks and wraps.
#include "UGEditBox.h"
#include "GraphicsTestSupport.h"
#include "UGBitmap.h"
#include "UGFont.h"
#include "UGResourceLibrary.h"
#include "UGSprite.h"
#include "UGWindow.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every lower-case letter, digit and the space are 10 wide, 'W' is 40 wide; lines are 20 high.
void MakeFont(TGFont& Font) {
    Font.SetHeight(20);
    for (char C : std::string("abcdefghijklmnopqrstuvwxyz0123456789 "))
        Font.AddCharacter({char16_t(C), {0, 0, 10, 20}, {}});
    // 'W' is wider than the 30-wide boxes below, so it is a character that fits no line.
    Font.AddCharacter({u'W', {0, 0, 40, 20}, {}});
}

// "\n" in the tests' texts stands for the box's line break.
std::u16string Text(std::string_view S) {
    std::u16string Result;
    for (char C : S)
        Result += C == '\n' ? TGEditText::CR : char16_t(C);
    return Result;
}

std::string Narrow(std::u16string_view S) {
    std::string Result;
    // Reverses Text for display: the break becomes '^' and every other character is cut to its low
    // byte.
    for (char16_t C : S)
        Result += C == TGEditText::CR ? '^' : char(C);
    return Result;
}

// The display lines joined by "/", breaks shown as "^" and the cursor as "|".
std::string Show(const TGEditText& Edit) {
    std::string Result;
    const auto& Lines = Edit.GetLines();
    for (int Row = 0; Row < int(Lines.size()); ++Row) {
        if (Row > 0) Result += '/';
        std::string Line = Narrow(Lines[size_t(Row)]);
        // The cursor column is clamped to the line length, so a column past the end shows the
        // cursor at the line's end instead of making insert throw.
        if (Row == Edit.GetCursorRow())
            Line.insert(size_t(std::min(Edit.GetCursorCol(), int(Line.size()))), "|");
        Result += Line;
    }
    // With no display lines the result is only the cursor, which is how an empty box shows.
    if (Lines.empty()) Result = "|";
    return Result;
}

class EditTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeFont(Font);
        Edit.SetFont(&Font);
        Edit.SetWidth(30);  // three characters a line
        Edit.SetHeight(60); // three lines
    }
    void TypeAll(std::string_view S) {
        for (char16_t C : Text(S))
            Edit.Type(C);
    }

    TGFont Font;
    TGEditText Edit;
};

// Strip cuts any text using the box's font and width without changing the box's own text, so these
// cases run on the 30-wide fixture box.
TEST_F(EditTextTest, TextIsCutIntoLinesCharacterByCharacter) {
    struct TCase {
        const char* Text;
        std::vector<std::string> Lines;
    } Cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"abcd", {"abc", "d"}},
        {"ab cd", {"ab ", "cd"}}, // by character, not by word
        {"ab\nc", {"ab^", "c"}},  // the break stays on its line
        {"abc\n", {"abc^", ""}},  // a line for the cursor after a final break
        {"\n\n", {"^", "^", ""}},
        {"a#b", {"a#b"}},   // characters the font lacks take no room
        {"aW", {"a", "W"}}, // a character wider than the box gets a line...
        {"W", {"W"}},       // ...but no empty line before it
    };
    for (const TCase& Case : Cases) {
        std::vector<std::string> Lines;
        for (const auto& Line : Edit.Strip(Text(Case.Text)))
            Lines.push_back(Narrow(Line));
        EXPECT_EQ(Lines, Case.Lines) << Case.Text;
    }
    // The lines of the box's own text follow changes of text, font and width.
    Edit.SetData(Text("abcdef"));
    EXPECT_EQ(Edit.GetLineCount(), 2);
    Edit.SetWidth(60);
    EXPECT_EQ(Edit.GetLineCount(), 1);
    // Without a font every character fits, so "abcdefgh\nx" gives a first line of 9 (eight letters
    // and the break) and then "x".
    Edit.SetFont(nullptr);
    Edit.SetData(Text("abcdefgh\nx"));
    EXPECT_EQ(Edit.GetLineCount(), 2) << "without a font only breaks cut";
    EXPECT_EQ(Edit.GetLineLength(0), 9);
    // A row past the last line reports length 0 instead of throwing.
    EXPECT_EQ(Edit.GetLineLength(5), 0);
}

TEST_F(EditTextTest, TypingStopsAtTheLimitAndAtTheBoxSize) {
    struct TCase {
        const char* What;
        int MaxLength;
        const char* Typed;
        const char* Expected;
    } Cases[] = {
        {"wraps and follows", 100, "abcd", "abc/d|"},
        {"limit", 4, "abcdef", "abc/d|"},
        {"three lines", 100, "abcdefghijkl", "abc/def/ghi|"},
        {"breaks count as lines", 100, "a\n\n\nb", "a^/^/b|"},
        {"break at the end of a full line", 100, "abc\nd", "abc^/d|"},
        {"not in the font", 100, "a#W!b", "a/W/b|"},
        {"nothing allowed", 0, "ab", "|"},
    };
    // In "three lines" the 60-high box holds three 20-high lines, so everything after "ghi" is
    // refused. In "not in the font" the characters the font lacks are not stored at all, whereas
    // Strip keeps them at zero width.
    for (const TCase& Case : Cases) {
        // A fresh box for each case, so earlier typing does not count against MaxLength.
        TGEditText Box;
        Box.SetFont(&Font);
        Box.SetWidth(30);
        Box.SetHeight(60);
        Box.SetMaxLength(Case.MaxLength);
        for (char16_t C : Text(Case.Typed))
            Box.Type(C);
        EXPECT_EQ(Show(Box), Case.Expected) << Case.What;
    }
    // Typing inside the text shifts the rest and keeps the cursor after the new character.
    TypeAll("ace");
    // 37 is the Left key, as the keys test names it; two presses move the cursor from after "e" to
    // after "a", so b goes between a and c.
    Edit.KeyDown(37);
    Edit.KeyDown(37);
    // Type returns whether the character was taken.
    EXPECT_TRUE(Edit.Type(u'b'));
    EXPECT_EQ(Show(Edit), "ab|c/e");
    // A box without a usable font takes nothing, not even a break.
    TGEditText Bare;
    Bare.SetHeight(60);
    // With no font, and below with a font whose height was never set, Type refuses even the break
    // character.
    EXPECT_FALSE(Bare.Type(TGEditText::CR));
    TGFont Flat;
    Bare.SetFont(&Flat);
    EXPECT_FALSE(Bare.Type(TGEditText::CR)) << "a font of no height";
}

TEST_F(EditTextTest, EditingKeysAroundBreaksAndWraps) {
    constexpr std::uint8_t Back = 8, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Del = 46;
    struct TCase {
        const char* What;
        const char* Text;
        // Row and Col are positions in display lines. At a wrap one text offset has two places,
        // the end of the upper line or the start of the lower, and the cases fix which one each
        // key uses. In "abcd" Left from (1,0) goes to (0,3), while Backspace there deletes "c". Up
        // from (1,3) in "ab\nabc" stops before the break, at column 2.
        int Row, Col;
        std::vector<std::uint8_t> Keys;
        const char* Expected;
    } Cases[] = {
        {"backspace joins lines", "ab\ncd", 1, 0, {Back}, "ab|c/d"},
        {"backspace at a wrap", "abcd", 1, 0, {Back}, "ab|d"},
        {"backspace in a line", "abc", 0, 2, {Back}, "a|c"},
        {"backspace at the start", "abc", 0, 0, {Back}, "|abc"},
        {"backspace after a final break", "ab\n", 1, 0, {Back}, "ab|"},
        {"delete joins lines", "ab\ncd", 0, 2, {Del}, "ab|c/d"},
        {"delete at the end", "ab", 0, 2, {Del}, "ab|"},
        {"end stops before the break", "ab\ncd", 0, 0, {End}, "ab|^/cd"},
        {"end of the last line", "ab\ncd", 1, 0, {End}, "ab^/cd|"},
        {"end of a wrapped line", "abcde", 0, 1, {End}, "abc|/de"},
        {"home", "ab\ncd", 1, 2, {Home}, "ab^/|cd"},
        {"home on a wrapped line", "abcde", 1, 2, {Home}, "abc/|de"},
        {"right over a break", "ab\ncd", 0, 2, {Right}, "ab^/|cd"},
        {"left over a break", "ab\ncd", 1, 0, {Left}, "ab|^/cd"},
        {"left over a wrap keeps the offset", "abcd", 1, 0, {Left}, "abc|/d"},
        {"right at the end", "ab", 0, 2, {Right}, "ab|"},
        {"left at the start", "ab", 0, 0, {Left}, "|ab"},
        {"down to a shorter line", "abc\na", 0, 3, {Down}, "abc^/a|"},
        {"up keeps the column", "ab\nabc", 1, 1, {Up}, "a|b^/abc"},
        {"up never after a break", "ab\nabc", 1, 3, {Up}, "ab|^/abc"},
        {"down on the last line", "ab", 0, 1, {Down}, "a|b"},
        {"up on the first line", "ab", 0, 1, {Up}, "a|b"},
        {"other keys", "ab", 0, 1, {9, 13, 65}, "a|b"},
        {"empty box", "", 0, 0, {Back, Del, End, Home, Left, Right, Up, Down}, "|"},
    };
    for (const TCase& Case : Cases) {
        // SetData replaces the text and SetCursor places the cursor by row and column before the
        // keys run; every case uses the same 30-wide fixture box.
        Edit.SetData(Text(Case.Text));
        Edit.SetCursor(Case.Row, Case.Col);
        for (std::uint8_t Key : Case.Keys)
            Edit.KeyDown(Key);
        EXPECT_EQ(Show(Edit), Case.Expected) << Case.What;
    }
}

TEST_F(EditTextTest, TheCursorIsBroughtBackIntoAShorterText) {
    TypeAll("abcdefgh");
    // Eight characters make two full lines and "gh" on the third, so the cursor's text offset is
    // 8.
    EXPECT_EQ(Edit.GetCursorPos(), 8);
    Edit.SetData(Text("ab"));
    // ClampCursor pulls the cursor from offset 8 back to the end of "ab".
    Edit.ClampCursor();
    EXPECT_EQ(Show(Edit), "ab|");
    Edit.SetData({});
    Edit.ClampCursor();
    EXPECT_EQ(Edit.GetCursorRow(), 0);
    EXPECT_EQ(Edit.GetCursorCol(), 0);
    // Typing at a stale cursor lands at the end of the text, not beyond it.
    Edit.SetData(Text("ab"));
    // Row 2 does not exist in "ab", yet Type still succeeds and appends at the end of the text.
    Edit.SetCursor(2, 3);
    EXPECT_TRUE(Edit.Type(u'c'));
    EXPECT_EQ(Narrow(Edit.GetData()), "abc");
}

// --- The widget ---

class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGWindow::Register();
        TGEditBox::Register();
        Font = new TGFont(&Library);
        // Font and cursor are added to Library under these URLs, so documents naming FontURL and
        // TextCursorURL resolve to these same objects.
        Font->SetURL("Fonts\\Main.fnt");
        MakeFont(*Font);
        // The character the 0xE9 key press below maps to, given a width so typing it is accepted.
        Font->AddCharacter({u'\u00E9', {0, 0, 10, 20}, {}});
        Library.Add(Font);
        Cursor = new TGGraphic(&Library);
        Cursor->SetURL("Cursor.png");
        Library.Add(Cursor);
        Window.reset(new TGWindow());
        Box = NewBox(Window.get());
    }
    // Every box has the same size as the TGEditText fixture, three characters by three lines, and
    // shares the font and cursor picture.
    TGEditBox* NewBox(TGWidget* Parent) {
        auto* Result = new TGEditBox(Parent);
        Result->SetWidth(30);
        Result->SetHeight(60);
        Result->SetFont(Font);
        Result->SetTextCursor(Cursor);
        Parent->Add(Result);
        return Result;
    }
    void Press(std::string_view Keys) {
        for (char C : Keys)
            Box->KeyPress(std::uint8_t(C == '\n' ? 13 : C));
    }

    TGResourceLibrary Library;
    TGFont* Font = nullptr;
    TGGraphic* Cursor = nullptr;
    TGPtr<TGWindow> Window;
    TGEditBox* Box = nullptr;
};

TEST_F(EditBoxTest, TakesFocusAndMouseAndTypedCharactersAsUTF8) {
    EXPECT_TRUE(Box->GetAllowFocus());
    EXPECT_TRUE(Box->GetAllowMouse());
    Press("ab\n");
    Box->KeyPress(0xE9); // e acute of the 8-bit code page
    // GetData is UTF-8 with "\r" as the break, so the single 0xE9 key press is stored as two
    // bytes.
    EXPECT_EQ(Box->GetData(), "ab\r\xC3\xA9");
    EXPECT_EQ(Box->GetCursorRow(), 1);
    EXPECT_EQ(Box->GetCursorCol(), 1) << "the cursor counts characters, not bytes";
    // Backspace (8) removes the whole two-byte character.
    Box->KeyDown(8);
    EXPECT_EQ(Box->GetData(), "ab\r");
}

TEST_F(EditBoxTest, TheKeyPressHandlerMayChangeOrRefuseACharacter) {
    // The handler gets the character by reference and a permission flag: clearing Allowed drops
    // the character, assigning Key replaces it.
    Box->OnKeyPress = [](char16_t& Key, bool& Allowed) {
        if (Key == u'x') Allowed = false;
        if (Key == u'1') Key = u'a';
    };
    Press("x1b");
    EXPECT_EQ(Box->GetData(), "ab");
}

TEST_F(EditBoxTest, EditingKeysNeedAnEnabledBoxTypingDoesNot) {
    Press("abc");
    Box->SetEnabled(false);
    // Backspace and Home arrive through KeyDown and need the box and its parents enabled; typing
    // through KeyPress goes through either way.
    Box->KeyDown(8);
    EXPECT_EQ(Box->GetData(), "abc");
    Window->SetEnabled(false);
    Box->SetEnabled(true);
    Box->KeyDown(36);
    EXPECT_EQ(Box->GetCursorCol(), 3) << "a disabled parent disables the keys";
    Press("d");
    EXPECT_EQ(Box->GetData(), "abcd");
}

TEST_F(EditBoxTest, TheCursorBlinksOnlyInTheFocusedBoxOfAWindow) {
    TGEditBox* Other = NewBox(Window.get());
    TGPtr<TGWidget> Loose(new TGWidget());
    // Outside's parent is a plain widget, not a window, so no window can make it focused.
    TGEditBox* Outside = NewBox(Loose.get());
    Window->SetFocusedWidget(Box);
    struct TCase {
        float Clock;
        bool On;
    } Cases[] = {{0.1f, false}, {0.3f, true}, {0.55f, false}, {0.8f, true}};
    // Each box is advanced by the difference between samples, so all three see the same total
    // time. The expected phases go off, on, off, on.
    float Clock = 0;
    for (const TCase& Case : Cases) {
        const float Step = Case.Clock - Clock;
        Clock = Case.Clock;
        for (TGEditBox* Each : {Box, Other, Outside})
            Each->Update(Step);
        EXPECT_EQ(Box->CursorVisible(), Case.On) << Case.Clock;
        EXPECT_FALSE(Other->CursorVisible()) << "not focused, at " << Case.Clock;
        EXPECT_FALSE(Outside->CursorVisible()) << "not in a window, at " << Case.Clock;
    }
    ASSERT_TRUE(Box->CursorVisible());
    // Disabling hides the cursor at once, without another Update.
    Box->SetEnabled(false);
    EXPECT_FALSE(Box->CursorVisible()) << "disabled";
    Box->SetEnabled(true);
    Box->SetTextCursor(nullptr);
    EXPECT_FALSE(Box->CursorVisible()) << "no cursor picture";
}

TEST_F(EditBoxTest, UpdateBringsTheCursorBackIntoANewText) {
    // Seven characters leave the cursor on the third line at column 1.
    Press("abcdefg");
    Box->SetData("ab");
    Box->Update(0.01f);
    EXPECT_EQ(Box->GetCursorRow(), 0); // was on the third line
    // The row is pulled back to row 0, and column 1, which still fits "ab", is kept.
    EXPECT_EQ(Box->GetCursorCol(), 1);
    Box->SetData("");
    Box->Update(0.01f);
    EXPECT_EQ(Box->GetCursorCol(), 0);
    // Each Update adds its step to the blink clock: two steps of 0.01 make 0.02.
    EXPECT_FLOAT_EQ(Box->GetCursorClock(), 0.02f);
}

TEST_F(EditBoxTest, DocumentsAndCopiesKeepTextFontAndCursor) {
    TGXMLNode XML;
    XML.LoadFromString(
        "<Widget Name=\"Name\" ClassName=\"TGEditBox\" Left=\"5\" Top=\"6\" Width=\"30\" "
        "Height=\"60\" TextCursorURL=\"Cursor.png\" FontURL=\"Fonts\\Main.fnt\">ab\r\ncd\nef</Widget>");
    TGPtr<TGEditBox> Loaded(new TGEditBox());
    Loaded->LoadFromXML(&Library, XML);
    EXPECT_EQ(Loaded->GetData(), "ab\rcd\ref") << "file line ends become the box's breaks";
    EXPECT_EQ(Loaded->GetFont(), Font);
    EXPECT_EQ(Loaded->GetTextCursor(), Cursor);
    EXPECT_EQ(Loaded->GetLineCount(), 3);

    TGXMLNode Again;
    // Saving and reloading goes through the document text, so font and cursor must be written as
    // URLs that the library resolves again.
    Again.LoadFromString(Loaded->SaveToXML()->SaveToString());
    TGPtr<TGEditBox> Reloaded(new TGEditBox());
    Reloaded->LoadFromXML(&Library, Again);
    EXPECT_EQ(Reloaded->GetData(), Loaded->GetData());
    EXPECT_EQ(Reloaded->GetFont(), Font);
    EXPECT_EQ(Reloaded->GetTextCursor(), Cursor);

    TGPtr<TGEditBox> Copy(static_cast<TGEditBox*>(Loaded->Clone(nullptr)));
    EXPECT_EQ(Copy->GetData(), Loaded->GetData());
    EXPECT_EQ(Copy->GetFont(), Font);
    EXPECT_EQ(Copy->GetTextCursor(), Cursor);
    EXPECT_EQ(Copy->GetName(), "Name");
    EXPECT_EQ(Copy->GetLineCount(), 3) << "lines cut with the copy's own width";
}

TEST_F(EditBoxTest, AFontThatGoesLeavesABoxThatTakesNothing) {
    Press("ab");
    // Freeing the font clears the box's pointer to it, so later typing is refused because the box
    // has no font.
    TGObject::Free(Font);
    Font = nullptr;
    EXPECT_EQ(Box->GetFont(), nullptr);
    Press("c");
    EXPECT_EQ(Box->GetData(), "ab");
}

// A cursor picture that notes where it is drawn.
class TCursorProbe : public TGGraphic {
public:
    using TGGraphic::TGGraphic;
    // Records the x and y offsets of the world matrix at the moment of drawing, which is where the
    // box placed the cursor.
    void Draw() override {
        const TGMatrix& M = GD->GetMatrixByType(mWorld);
        Places.push_back({M.M[3][0], M.M[3][1]});
    }
    std::vector<std::pair<float, float>> Places;
};

class EditBoxDrawTest : public TGraphicsDeviceTest {
protected:
    void SetUp() override {
        TGraphicsDeviceTest::SetUp();
        TGBitmap Page;
        // A 40 by 20 bitmap serves as the font's sprite page, so the font has something to draw
        // with.
        Page.SetSize(40, 20);
        auto* Sprite = new TGSprite(&Owner);
        Sprite->LoadFromBitmap(Page);
        MakeFont(Font);
        Font.SetSprite(Sprite);
        Window.reset(new TGWindow());
        Box = new TGEditBox(Window.get());
        Window->Add(Box);
        Box->SetWidth(30);
        Box->SetHeight(40); // two lines
        Box->SetFont(&Font);
        Cursor = new TCursorProbe(&Owner);
        Box->SetTextCursor(Cursor);
        Window->SetFocusedWidget(Box);
        Box->Update(0.25f); // the blink's on phase
    }
    void TearDown() override {
        // The window is reset before the base TearDown, so it is gone before the device is torn
        // down.
        Window.reset();
        TGraphicsDeviceTest::TearDown();
    }

    TGObject Owner;
    TGFont Font;
    TGPtr<TGWindow> Window;
    TGEditBox* Box = nullptr;
    TCursorProbe* Cursor = nullptr;
};

TEST_F(EditBoxDrawTest, TheCursorIsDrawnOnceAtItsCharacter) {
    using TPlaces = std::vector<std::pair<float, float>>;
    struct TCase {
        const char* What;
        const char* Data;
        int Row, Col;
        TPlaces Places;
    } Cases[] = {
        {"in a line", "ab\rcd", 1, 1, {{10, 20}}},
        {"at a line's start", "ab\rcd", 1, 0, {{0, 20}}},
        {"empty box", "", 0, 0, {{0, 0}}},
        {"on a line below the box", "ab\rcd\ref", 2, 1, {}},
    };
    for (const TCase& Case : Cases) {
        Cursor->Places.clear();
        Box->SetData(Case.Data);
        Box->SetCursor(Case.Row, Case.Col);
        Box->Draw();
        EXPECT_EQ(Cursor->Places, Case.Places) << Case.What;
    }
    // Draw must pop every render state it pushes, including when it skips the cursor.
    EXPECT_EQ(GD->GetStateStackSize(), 0);
    // Off phase, or another widget focused: no cursor.
    Box->SetData("ab");
    Cursor->Places.clear();
    // Adding 0.25 to the 0.25 from SetUp moves the blink out of its on phase, so this Draw shows
    // no cursor.
    Box->Update(0.25f);
    Box->Draw();
    Box->Update(0.25f);
    Window->SetFocusedWidget(nullptr);
    // After another Update, no widget is focused, so again no cursor is drawn.
    Box->Draw();
    EXPECT_TRUE(Cursor->Places.empty());
}

} // namespace
