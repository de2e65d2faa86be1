// Laid-out text: word splitting, wrapping, alignment, the markup tags and the font stack, the
// document form, and what reaches the sprite batch. Fonts are built in code with fixed metrics:
// the small font's letters are 10 pixels wide, space, comma and full stop 5, lines 20 high; the
// big font's letters are 20 wide and its lines 40 high.
#include "GraphicsTestSupport.h"

#include "UGBitmap.h"
#include "UGLangDictionary.h"
#include "UGResourceLibrary.h"
#include "UGText.h"
#include "UGVertexBuffer.h"

#include <string>
#include <vector>

namespace {

TGFont* NewFont(TGObject* Owner, float LetterWidth, float Height) {
    auto* Font = new TGFont(Owner);
    Font->SetHeight(Height);
    float X = 0;
    for (char16_t C = u'a'; C <= u'z'; ++C, X += LetterWidth)
        Font->AddCharacter({C, {X, 0, X + LetterWidth, Height}, {}});
    for (char16_t C : {u' ', u',', u'.'}) {
        Font->AddCharacter({C, {X, 0, X + LetterWidth / 2, Height}, {}});
        X += LetterWidth / 2;
    }
    return Font;
}

std::string Narrow(const std::u16string& S) {
    std::string Result;
    for (char16_t C : S)
        Result += C == u'\r' ? std::string("\\r") : C == u'\n' ? std::string("\\n") : std::string(1, char(C));
    return Result;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        Small = NewFont(Library.get(), 10, 20);
        Small->SetURL("Small.fnt");
        Library->Add(Small);
        Big = NewFont(Library.get(), 20, 40);
        Big->SetURL("Big.fnt");
        Library->Add(Big);
        Picture = new TGGraphic(Library.get());
        Picture->SetURL("Coin.png");
        Picture->SetExtent({30, 30, 0});
        Library->Add(Picture);
        Text.SetResources(Library.get());
        Text.SetFont(Small);
    }
    // The words of each line as "S@X,Y".
    std::vector<std::vector<std::string>> Lines(const TGFormattedText& Layout) {
        std::vector<std::vector<std::string>> Result;
        for (const TGLineOfWords& Line : Layout) {
            Result.emplace_back();
            for (const TGWord& Word : Line) {
                char Place[64];
                std::snprintf(Place, sizeof Place, "@%g,%g", Word.X, Word.Y);
                Result.back().push_back(Narrow(Word.S) + Place);
            }
        }
        return Result;
    }

    TGPtr<TGResourceLibrary> Library{new TGResourceLibrary()};
    TGFont* Small = nullptr;
    TGFont* Big = nullptr;
    TGGraphic* Picture = nullptr;
    TGText Text;
};

TEST_F(TextTest, WordsEndWithTheirSeparatorsAndTagsStandAlone) {
    struct Case {
        const char* Data;
        std::vector<std::string> Words; // tags marked with a leading '#'
    } Cases[] = {
        {"", {}},
        {"Hello, world.", {"Hello, ", "world."}},
        {"a,b;c:d", {"a,", "b;", "c:", "d"}},
        {"one-two  three", {"one-two  ", "three"}},
        {"a\r\nb", {"a", "\\r\\n", "b"}},
        {"\r\n\r\nb", {"\\r\\n", "\\r\\n", "b"}},
        // Separators after a tag move to the word before it.
        {"x <font src=\"F\"> y", {"x  ", "#<font src=\"F\">", "y"}},
        {"<b> a", {"#<b>", " ", "a"}},
        // Text right after a tag is a word of its own.
        {"<img src=\"I\">Hello", {"#<img src=\"I\">", "Hello"}},
        {"ab<x>cd", {"ab", "#<x>", "cd"}},
        // Separators inside a tag stay in it.
        {"a < b, c > d", {"a  ", "#< b, c >", "d"}},
        // A "<" that nothing closes is an ordinary character.
        {"a<b c", {"a<b ", "c"}},
        {"a <", {"a ", "<"}},
        {"<", {"<"}},
        {"a > b", {"a ", "> ", "b"}},
        {"<>", {"#<>"}},
    };
    for (const Case& C : Cases) {
        Text.SetData(C.Data);
        std::vector<TGWord> Words;
        Text.GenerateWordList(Words);
        std::vector<std::string> Got;
        for (const TGWord& Word : Words)
            Got.push_back((Word.IsTag ? "#" : "") + Narrow(Word.S));
        EXPECT_EQ(Got, C.Words) << '"' << C.Data << '"';
    }
}

TEST_F(TextTest, WordsWrapWithinThePageAndCarriageReturnsStartLines) {
    using L = std::vector<std::vector<std::string>>;
    struct Case {
        const char* Data;
        float PageWidth;
        float LineSpacing;
        L Expected;
    } Cases[] = {
        {"aaa bbb ccc", 80, 1, {{"aaa @0,0", "bbb @35,0"}, {"ccc@0,20"}}},
        // Exactly filling the page wraps (the test is "reaches the width").
        {"aaa bbb c", 80, 1, {{"aaa @0,0", "bbb @35,0"}, {"c@0,20"}}},
        {"aaa bbb c", 81, 1, {{"aaa @0,0", "bbb @35,0", "c@70,0"}}},
        // A first word wider than the page stays on line 0; wrapping starts after it.
        {"aaaaaaaaaa bb cc", 50, 1, {{"aaaaaaaaaa @0,0"}, {"bb @0,20", "cc@25,20"}}},
        // A wide word later on gets a line of its own, with no empty line before it.
        {"aa bbbbbbbbbb cc", 50, 1, {{"aa @0,0"}, {"bbbbbbbbbb @0,20"}, {"cc@0,40"}}},
        {"\r\nbbbbbbbbbb", 50, 1, {{}, {"\\r\\n@0,20", "bbbbbbbbbb@0,20"}}},
        // A carriage return starts a line even when the line is empty.
        {"\r\nab", 500, 1, {{}, {"\\r\\n@0,20", "ab@0,20"}}},
        {"a\r\n\r\nb", 500, 1, {{"a@0,0"}, {"\\r\\n@0,20"}, {"\\r\\n@0,40", "b@0,40"}}},
        {"a\r\nb", 500, 1.5f, {{"a@0,0"}, {"\\r\\n@0,30", "b@0,30"}}},
        // A taller word (the big font) makes its line taller.
        {"a <font src=\"Big.fnt\">b</font>\r\nc",
         500,
         1,
         {{"a @0,0", "<font src=\"Big.fnt\">@15,0", "b@15,0", "</font>@35,0"}, {"\\r\\n@0,40", "c@0,40"}}},
        // An inline picture is as wide and as high as its graphic.
        {"a <img src=\"Coin.png\"> b\r\nc",
         500,
         1,
         {{"a  @0,0", "<img src=\"Coin.png\">@20,0", "b@50,0"}, {"\\r\\n@0,30", "c@0,30"}}},
    };
    for (const Case& C : Cases) {
        Text.SetData(C.Data);
        Text.SetLineSpacing(C.LineSpacing);
        TGFormattedText Layout;
        Text.FormatText(C.PageWidth, 1000, aLeft, vaTop, Layout);
        EXPECT_EQ(Lines(Layout), C.Expected) << '"' << C.Data << "\" in " << C.PageWidth;
        Text.FreeTags(Layout);
    }
}

TEST_F(TextTest, LinesAlignHorizontallyAndTheParagraphVertically) {
    struct Case {
        const char* Data;
        TGAlign Align;
        TGVAlign VAlign;
        std::vector<std::vector<std::string>> Expected;
    } Cases[] = {
        {"aa bb", aLeft, vaTop, {{"aa @0,0", "bb@25,0"}}},
        {"aa bb", aRight, vaTop, {{"aa @55,0", "bb@80,0"}}},
        {"aa bb", aCenter, vaTop, {{"aa @27.5,0", "bb@52.5,0"}}},
        // 45 of 100 pixels: below 70 %, so not stretched.
        {"aa bb", aJustify, vaTop, {{"aa @0,0", "bb@25,0"}}},
        // 85 of 100: the 15 missing pixels go between the words.
        {"aaaa bbbb", aJustify, vaTop, {{"aaaa @0,0", "bbbb@60,0"}}},
        {"aa bb cccc", aJustify, vaTop, {{"aa @0,0", "bb @30,0", "cccc@60,0"}}},
        // A single word wider than the page is centred over it.
        {"aaaaaaaaaaaa", aJustify, vaTop, {{"aaaaaaaaaaaa@-10,0"}}},
        {"aaaaaaaaaaaa", aCenter, vaTop, {{"aaaaaaaaaaaa@-10,0"}}},
        // Two lines of 20 in a page 100 high.
        {"a\r\nb", aLeft, vaMiddle, {{"a@0,30"}, {"\\r\\n@0,50", "b@0,50"}}},
        {"a\r\nb", aLeft, vaBottom, {{"a@0,60"}, {"\\r\\n@0,80", "b@0,80"}}},
        {"\r\nb", aLeft, vaBottom, {{}, {"\\r\\n@0,80", "b@0,80"}}},
        {"a\r\nbb", aRight, vaTop, {{"a@90,0"}, {"\\r\\n@80,20", "bb@80,20"}}},
    };
    for (const Case& C : Cases) {
        Text.SetData(C.Data);
        TGFormattedText Layout;
        Text.FormatText(100, 100, C.Align, C.VAlign, Layout);
        EXPECT_EQ(Lines(Layout), C.Expected)
            << '"' << C.Data << "\" " << TGText::AlignName(C.Align) << " " << TGText::VAlignName(C.VAlign);
        Text.FreeTags(Layout);
    }
}

TEST_F(TextTest, TheCachedLayoutUsesTheExtentOrAWidePageAndSettersDropIt) {
    Text.SetData("aa bb");
    Text.SetAlign(aRight);
    Text.SetVAlign(vaBottom);
    using L = std::vector<std::vector<std::string>>;
    EXPECT_EQ(Lines(Text.GetFormattedText()), (L{{"aa @0,0", "bb@25,0"}})) << "0 x 0: left and top";
    Text.SetExtent({100, 0, 0});
    EXPECT_EQ(Lines(Text.GetFormattedText()), (L{{"aa @0,0", "bb@25,0"}})) << "one side below 1";
    Text.SetExtent({100, 50, 0});
    EXPECT_EQ(Lines(Text.GetFormattedText()), (L{{"aa @55,30", "bb@80,30"}}));
    Text.SetAlign(aLeft);
    EXPECT_EQ(Lines(Text.GetFormattedText()), (L{{"aa @0,30", "bb@25,30"}}));
    Text.SetVAlign(vaTop);
    Text.SetData("a b c");
    EXPECT_EQ(Lines(Text.GetFormattedText()), (L{{"a @0,0", "b @15,0", "c@30,0"}}));
    Text.SetFont(Big);
    EXPECT_EQ(Lines(Text.GetFormattedText()), (L{{"a @0,0", "b @30,0", "c@60,0"}}));
    Text.SetExtent({50, 50, 0});
    EXPECT_EQ(Lines(Text.GetFormattedText()), (L{{"a @0,0"}, {"b @0,40"}, {"c@0,80"}}));

    // Nothing is laid out without a font, without text or without a page.
    TGFormattedText Layout;
    Text.FormatText(0.5f, 100, aLeft, vaTop, Layout);
    EXPECT_TRUE(Layout.empty());
    Text.SetData("");
    Text.FormatText(100, 100, aLeft, vaTop, Layout);
    EXPECT_TRUE(Layout.empty());
    TGText NoFont;
    NoFont.SetData("abc");
    EXPECT_TRUE(NoFont.GetFormattedText().empty());
}

TEST_F(TextTest, DefaultExtentIsTheWidestLineAndTheLineCount) {
    struct Case {
        const char* Data;
        float MaxWidth;
        float Width, Height;
    } Cases[] = {
        {"aaa bbb ccc", 80, 71, 40},
        {"aaa bbb ccc", 1000, 101, 20},
        {"ab\r\nabcd", 1000, 41, 40},
        {"\r\nabc", 1000, 31, 40},
    };
    Text.SetExtent({500, 500, 0});
    Text.SetAlign(aCenter);
    for (const Case& C : Cases) {
        Text.SetData(C.Data);
        const std::size_t CachedLines = Text.GetFormattedText().size();
        float W = 0, H = 0;
        Text.GetDefaultExtent(W, H, C.MaxWidth);
        EXPECT_FLOAT_EQ(W, C.Width) << C.Data;
        EXPECT_FLOAT_EQ(H, C.Height) << C.Data;
        EXPECT_EQ(Text.GetFormattedText().size(), CachedLines) << "the cached layout stays";
        EXPECT_EQ(Text.GetWidth(), 500);
    }
    Text.SetLineSpacing(2);
    Text.SetData("a\r\nb");
    float W = 0, H = 0;
    Text.GetDefaultExtent(W, H, 100);
    EXPECT_FLOAT_EQ(H, 80);
    Text.SetData("");
    Text.GetDefaultExtent(W, H, 100);
    EXPECT_EQ(W, 100);
    EXPECT_EQ(H, 100);
}

TEST_F(TextTest, TagDataParsesIntoANameAndQuotedAttributes) {
    using P = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char16_t* Data;
        const char* Name;
        P Params;
    } Cases[] = {
        {u"font src=\"a.fnt\" color=\"0xFF00FF00\"", "font", {{"src", "a.fnt"}, {"color", "0xFF00FF00"}}},
        {u"IMG  S RC = \"x.png\"", "img", {{"src", "x.png"}}},
        {u"font", "font", {}},
        {u"/FONT", "/font", {}},
        {u"", "", {}},
        {u"x", "x", {}},
        {u"font src=\"a", "font", {{"src", "a"}}},         // unterminated quote: to the end
        {u"font src=", "font", {{"src", ""}}},             // no value
        {u"font src=abc x=\"1\"", "font", {{"src", "1"}}}, // unquoted: the next quoted value
        {u"font a=\"1\"b=\"2\" junk", "font", {{"a", "1"}, {"b", "2"}}},
        {u"font a=\"x=y\"", "font", {{"a", "x=y"}}},
        {u"font src", "font", {}},
    };
    for (const Case& C : Cases) {
        TGTextTag* Tag = new TGTextTag(&Text, C.Data);
        EXPECT_EQ(Tag->GetName(), C.Name) << Narrow(C.Data);
        for (const auto& [Key, Value] : C.Params) {
            EXPECT_TRUE(Tag->HasParam(Key)) << Narrow(C.Data) << " " << Key;
            EXPECT_EQ(Tag->GetParam(Key), Value) << Narrow(C.Data) << " " << Key;
        }
        EXPECT_EQ(Tag->GetWidth(), 0);
        TGObject::Free(Tag);
    }
}

TEST_F(TextTest, FontTagsSwitchFontsAndRecolourTheSharedFont) {
    // The markup is translated first: a "$" must be doubled, or the dictionary takes it for a key.
    struct Case {
        const char* Color; // the attribute, or null for none
        TGColor Expected;
    } Cases[] = {
        {"0xFF00FF00", TGColor(0xFF00FF00)},
        {"$$80FF0000", TGColor(0x80FF0000)},
        {"-16711936", TGColor(0xFF00FF00)},
        {"16711680", TGColor(0x00FF0000)},
        {"red", clWhite},
        {nullptr, clWhite},
        {"0x1FFFFFFFF", clWhite},
    };
    for (const Case& C : Cases) {
        Big->SetSelfColor(clWhite);
        std::string Data = "a <font src=\"Big.fnt\"";
        if (C.Color) Data += std::string(" color=\"") + C.Color + "\"";
        Data += ">bb</font> cc";
        Text.SetData(Data);
        TGFormattedText Layout;
        Text.FormatText(1000, 1000, aLeft, vaTop, Layout);
        EXPECT_EQ(Big->GetSelfColor(), C.Expected) << Data;
        ASSERT_EQ(Layout.size(), 1u);
        ASSERT_EQ(Layout[0].size(), 5u);
        EXPECT_EQ(Layout[0][2].Font, Big) << "measured with the font of the tag";
        EXPECT_EQ(Layout[0][2].Width, 50) << "\"bb \" in the big font";
        EXPECT_EQ(Layout[0][4].Font, Small) << "back after the closing tag";
        EXPECT_EQ(Text.GetFontStackSize(), 0);
        Text.FreeTags(Layout);
    }
    Big->SetSelfColor(clWhite);
}

TEST_F(TextTest, MalformedMarkupEndsCleanly) {
    // Each: the text of the plain words.
    struct Case {
        const char* Data;
        const char* Plain;
    } Cases[] = {
        {"<font src=\"", "<font src=\""},       // "<" never closed: plain text
        {"<font src=\"Big.fnt>abc", "abc"},     // the quote runs to the end of the tag
        {"<font src=\"Big.fnt>abc>d", "abc>d"}, // a tag ends at its first ">"
        {"<font src>abc", "abc"},
        {"<font src=>abc", "abc"},
        {"<font color=\"0xFF\">abc", "abc"}, // no source: the text's own font
        {"<font src=\"Nowhere.fnt\">abc", "abc"},
        {"<font src=\"Coin.png\">abc", "abc"}, // not a font
        {"<font src=\"?:*|\">abc", "abc"},
        {"<img src=\"Nowhere.png\">abc", "abc"},
        {"<img>abc", "abc"},
        {"<>abc", "abc"},
        {"<x>abc", "abc"},
        {"</font></font>abc", "abc"},
        {"<font src=\"Big.fnt\"><font src=\"Big.fnt\">abc", "abc"},
        {"<<<>>>", ">>"},
        {">>> <", ">>> <"},
    };
    for (const Case& C : Cases) {
        Text.SetData(C.Data);
        const TGFormattedText* Layout = nullptr;
        ASSERT_NO_THROW(Layout = &Text.GetFormattedText()) << C.Data;
        std::string Plain;
        for (const TGLineOfWords& Line : *Layout)
            for (const TGWord& Word : Line)
                if (!Word.IsTag) Plain += Narrow(Word.S);
        EXPECT_EQ(Plain, C.Plain) << C.Data;
        EXPECT_EQ(Text.GetFontStackSize(), 0) << C.Data;
        Text.Update(0.1f);
    }
    Big->SetSelfColor(clWhite);
}

TEST_F(TextTest, ShownTextAndFontURLPassThroughTheDictionary) {
    Text.SetData("$#GOAL#ab cd$");
    EXPECT_EQ(Text.GetData(), "$#GOAL#ab cd$");
    EXPECT_EQ(Narrow(Text.GetFormattedData()), "ab cd");
    Text.SetData("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text.GetFormattedData(), u"\u00E9t\u00E9");
    Text.SetFontURL("$Big.fnt$");
    EXPECT_EQ(Text.GetFont(), Big);
    EXPECT_EQ(Text.GetFontURL(), "$Big.fnt$");
    Text.SetFontURL("Nowhere.fnt");
    EXPECT_EQ(Text.GetFont(), Big) << "an unknown font leaves the font";
}

// A text keeps its untranslated data: when the language changes, a text already laid out shows
// the new translation the next time it is asked for, and copies follow as well. While nothing
// changes the layout stays the one made (its picture tags are the same objects).
TEST_F(TextTest, ALaidOutTextShowsTheNewLanguageAfterASwitch) {
    TGMemoryStream Table("Key;ENG;FRA\r\nGreeting;hello there;bonjour\r\nSign;sign;signe\r\n");
    LangDictionary().Load(Table);
    const std::string Before = LangDictionary().GetCurrentLanguage();
    LangDictionary().SetCurrentLanguage("ENG");
    // The same text as it reads in one language, laid out by a text of its own.
    auto LayoutOf = [this](const char* Data) {
        TGText Reference;
        Reference.SetResources(Library.get());
        Reference.SetFont(Small);
        Reference.SetData(Data);
        return Lines(Reference.GetFormattedText());
    };
    Text.SetData("$Greeting$ <img src=\"Coin.png\"> $Sign$");
    TGPtr<TGText> Copy(static_cast<TGText*>(Text.Clone(nullptr)));
    ASSERT_EQ(Lines(Text.GetFormattedText()), LayoutOf("hello there <img src=\"Coin.png\"> sign"));
    ASSERT_EQ(Text.GetFormattedText()[0][2].S, u"<img src=\"Coin.png\">");
    const TGTextTag* Tag = Text.GetFormattedText()[0][2].TagObj;
    ASSERT_NE(Tag, nullptr);
    LangDictionary().SetCurrentLanguage("ENG"); // the same language: no change
    EXPECT_EQ(Text.GetFormattedText()[0][2].TagObj, Tag) << "laid out once";

    LangDictionary().SetCurrentLanguage("FRA");
    EXPECT_EQ(Narrow(Text.GetFormattedData()), "bonjour <img src=\"Coin.png\"> signe");
    EXPECT_EQ(Lines(Text.GetFormattedText()), LayoutOf("bonjour <img src=\"Coin.png\"> signe"));
    EXPECT_EQ(Text.GetData(), "$Greeting$ <img src=\"Coin.png\"> $Sign$") << "the untranslated text stays";
    EXPECT_EQ(Narrow(Copy->GetFormattedData()), "bonjour <img src=\"Coin.png\"> signe");

    LangDictionary().SetCurrentLanguage("ENG");
    EXPECT_EQ(Lines(Text.GetFormattedText()), LayoutOf("hello there <img src=\"Coin.png\"> sign"));
    LangDictionary().Clear();
    LangDictionary().SetCurrentLanguage(Before);
}

TEST_F(TextTest, DocumentFormReadsDefaultsAndWritesBack) {
    TGXMLNode XML;
    XML.LoadFromString("<Text FontURL=\"Big.fnt\" LineSpacing=\"1.5\" X=\"0.4\" Y=\"-2\" Align=\"Justify\" "
                       "VAlign=\"Bottom\">one&amp;cr;&amp;lf;two &amp;amp; three</Text>");
    TGText Loaded;
    Loaded.LoadFromXML(Library.get(), XML);
    EXPECT_EQ(Loaded.GetFont(), Big);
    EXPECT_EQ(Loaded.GetData(), "one\r\ntwo & three");
    EXPECT_EQ(Loaded.GetLineSpacing(), 1.5f);
    EXPECT_EQ(Loaded.GetX(), 0.4f);
    EXPECT_EQ(Loaded.GetY(), -2);
    EXPECT_EQ(Loaded.GetAlign(), aJustify);
    EXPECT_EQ(Loaded.GetVAlign(), vaBottom);

    TGPtr<TGXMLNode> Saved = Loaded.SaveToXML();
    EXPECT_EQ(Saved->GetName(), "Text");
    EXPECT_FALSE(Saved->HasAttr("X")) << "0.4 rounds to 0";
    EXPECT_EQ(Saved->GetFloatAttr("Y"), -2);
    TGText Again;
    TGXMLNode Reread;
    Reread.LoadFromString(Saved->SaveToString());
    Again.LoadFromXML(Library.get(), Reread);
    EXPECT_EQ(Again.GetData(), Loaded.GetData());
    EXPECT_EQ(Again.GetFont(), Big);
    EXPECT_EQ(Again.GetAlign(), aJustify);
    EXPECT_EQ(Again.GetVAlign(), vaBottom);
    EXPECT_EQ(Again.GetLineSpacing(), 1.5f);

    TGXMLNode Bare;
    Bare.LoadFromString("<Text/>");
    TGText Defaults;
    Defaults.LoadFromXML(Library.get(), Bare);
    EXPECT_EQ(Defaults.GetAlign(), aLeft);
    EXPECT_EQ(Defaults.GetVAlign(), vaTop);
    EXPECT_EQ(Defaults.GetLineSpacing(), 1);
    EXPECT_EQ(Defaults.GetData(), "");
    Defaults.SetFont(Small);
    EXPECT_EQ(Defaults.SaveToXML()->GetStrAttr("FontURL"), "Small.fnt") << "the font's own URL";

    for (const char* Bad :
         {"<Text Align=\"left\"/>", "<Text Align=\"Middle\"/>", "<Text VAlign=\"Center\"/>"}) {
        TGXMLNode Node;
        Node.LoadFromString(Bad);
        TGText Broken;
        EXPECT_NE(ErrorOf([&] { Broken.LoadFromXML(Library.get(), Node); }), "") << Bad;
    }
}

TEST_F(TextTest, CopiesKeepTheFontTextSettingsAndColour) {
    Text.SetData("ab cd");
    Text.SetAlign(aCenter);
    Text.SetVAlign(vaMiddle);
    Text.SetLineSpacing(2);
    Text.SetX(3);
    Text.SetY(4);
    Text.SetColor(TGColor(0xFF102030));
    Text.SetExtent({100, 100, 0});
    TGPtr<TGText> Copy(static_cast<TGText*>(Text.Clone(nullptr)));
    EXPECT_EQ(Copy->GetFont(), Small);
    EXPECT_EQ(Copy->GetFormattedData(), Text.GetFormattedData());
    EXPECT_EQ(Copy->GetAlign(), aCenter);
    EXPECT_EQ(Copy->GetVAlign(), vaMiddle);
    EXPECT_EQ(Copy->GetLineSpacing(), 2);
    EXPECT_EQ(Copy->GetX(), 3);
    EXPECT_EQ(Copy->GetY(), 4);
    EXPECT_EQ(Copy->GetColor(), TGColor(0xFF102030));
    EXPECT_EQ(Lines(Copy->GetFormattedText()), Lines(Text.GetFormattedText()));
}

class TextDrawTest : public TGraphicsDeviceTest {
protected:
    void SetUp() override {
        TGraphicsDeviceTest::SetUp();
        Font = NewFont(&Owner, 10, 20);
        // Ink all over the page: blank parts of a picture are not drawn, and every glyph's quad
        // must be drawn whole here.
        TGBitmap Page;
        Page.SetSize(300, 20);
        Page.SetBits(std::string(300 * 20 * 4, '\xFF'));
        auto* Sprite = new TGSprite(&Owner);
        Sprite->LoadFromBitmap(Page);
        Font->SetSprite(Sprite);
        Text.SetFont(Font);
    }
    TGObject Owner;
    TGFont* Font = nullptr;
    TGText Text;
};

TEST_F(TextDrawTest, AParagraphIsOneBatchAtTruncatedPlacesPlusTheOffset) {
    Text.SetData("aa bb\r\nc");
    Text.SetExtent({100, 100, 0});
    Text.SetAlign(aCenter);
    Text.SetX(3);
    Text.SetY(1);
    Text.SetColor(TGColor(0x80FFFFFF));
    Text.Draw();
    EXPECT_EQ(Backend->CountCalls("DrawPrimitive("), 1) << Backend->GetLogText();
    EXPECT_EQ(GD->GetStateStackSize(), 0);
    // "aa " and "bb" centred: 27.5 and 52.5, truncated, plus 3; "c" at 45 + 3 on line 1.
    struct Glyph {
        float X, Y;
    } Expected[] = {{30, 1}, {40, 1}, {50, 1}, {55, 1}, {65, 1}, {48, 21}};
    IGBackendBuffer* Buffer = TGSprite::GetBatch()->GetVertexBuffer()->GetD3DVertexBuffer();
    const auto* V = static_cast<const TGDiffuseTexVertex*>(Buffer->Lock());
    for (std::size_t I = 0; I < std::size(Expected); ++I) {
        EXPECT_FLOAT_EQ(V[I * 6 + 2].X + 0.5f, Expected[I].X) << I;
        EXPECT_FLOAT_EQ(V[I * 6 + 2].Y + 0.5f, Expected[I].Y) << I;
        EXPECT_EQ(TGColor(V[I * 6 + 2].Color), TGColor(0x80FFFFFF)) << I;
    }
    Buffer->Unlock();
}

TEST_F(TextDrawTest, UnclosedFontTagsDoNotPileUpFromFrameToFrame) {
    Text.SetData("<font src=\"Nowhere.fnt\">a <font>b");
    for (int Frame = 0; Frame < 3; ++Frame) {
        Text.Draw();
        EXPECT_EQ(Text.GetFontStackSize(), 0);
    }
    TGText Empty;
    EXPECT_NO_THROW(Empty.Draw()) << "no font: nothing drawn";
    EXPECT_EQ(GD->GetStateStackSize(), 0);
}

} // namespace
