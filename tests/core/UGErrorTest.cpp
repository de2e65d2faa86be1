// The one form of user messages and the reporting of data errors: where they say the fault is,
// how often they say it, and that strict data errors end the process.
#include "UGError.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// FormatReport puts the program name first, then the document, then ':' and the line when Line is
// above zero; an empty document drops the place even when a line is given, and each line break in
// the message, with a CRLF pair counting as one, becomes a single space.
TEST(ReportTest, OneLineNamingProgramDocumentAndLine) {
    struct Case {
        const char* Program;
        const char* Message;
        const char* Document;
        int Line;
        const char* Expected;
    };
    const Case Cases[] = {
        {"gloamwick", "no game data", "", 0, "gloamwick: no game data"},
        {"gloamwick", "Resource \"Title.fnt\" not found", "win\\Menu.win", 0,
         "gloamwick: win\\Menu.win: Resource \"Title.fnt\" not found"},
        {"gloamwick", "Resource \"Title.fnt\" not found", "win\\Menu.win", 12,
         "gloamwick: win\\Menu.win:12: Resource \"Title.fnt\" not found"},
        {"gloamwick-tool sfs", "File 'a.sfs' not found", "", 7, "gloamwick-tool sfs: File 'a.sfs' not found"},
        {"gloamwick", "Error: broken.\r\n\r\nError occured in X", "", 0,
         "gloamwick: Error: broken.  Error occured in X"},
        {"gloamwick", "one\ntwo\rthree", "d.xml", 2, "gloamwick: d.xml:2: one two three"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatReport(C.Program, C.Message, C.Document, C.Line), C.Expected);
}

// ReportText returns the exception's own message with no prefix; std::bad_alloc gets a fixed
// wording, and other standard exceptions give their what() text.
TEST(ReportTest, ReportTextIsTheBareMessage) {
    EXPECT_EQ(ReportText(Error("Attribute \"X\" not found")), "Attribute \"X\" not found");
    EXPECT_EQ(ReportText(Exception("plain")), "plain");
    EXPECT_EQ(ReportText(std::bad_alloc()), "out of memory");
    EXPECT_EQ(ReportText(std::runtime_error("other")), "other");
    // An engine error without a message still says something.
    EXPECT_NE(ReportText(Error()).find("An error occured"), std::string::npos);
}

// Sends every data-error report into Lines for the length of the test, then puts back whatever
// hook was set before.
class DataErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this, so the hook has to be replaced in TearDown before the fixture
        // goes away.
        FPrevious = SetDataErrorHook([this](std::string_view Line) { Lines.emplace_back(Line); });
    }
    void TearDown() override { SetDataErrorHook(FPrevious); }
    std::vector<std::string> Lines;

private:
    TGDataErrorHook FPrevious;
};

// A document scope sets the place that reports name. The line is where the element whose
// attributes were read last in that document begins, and leaving a nested scope brings back the
// outer one.
TEST_F(DataErrorTest, TheLineIsTheElementReadLastInTheInnermostDocument) {
    TGXMLNode Outer, Inner;
    Outer.LoadFromString("<?xml version=\"1.0\"?>\n<Window>\n  <Text\n    Align=\"Centre\"/>\n</Window>");
    Inner.LoadFromString("<Font>\r\n\r\n<Page/></Font>");
    ReportDataError("outside any document");
    {
        TGDataDocumentScope Window("win\\Menu.win");
        ReportDataError("before any element");
        Outer.GetStrAttrDef("Name", "");
        Outer.FindChild("Text")->GetStrAttrDef("Align", "Left");
        {
            TGDataDocumentScope Font("fnt\\Title.fnt");
            Inner.FindChild("Page")->GetIntAttrDef("Width", 0);
            ReportDataError("in the font");
        }
        // Reading the font moved only the font's line.
        ReportDataError("Unknown text alignment \"Centre\"");
        // Nodes made in code have no line: the place stays.
        TGXMLNode Made;
        Made.GetStrAttrDef("Name", "");
        ReportDataError("after a node made in code");
    }
    EXPECT_EQ(Lines, (std::vector<std::string>{
                         "gloamwick: outside any document",
                         "gloamwick: win\\Menu.win: before any element",
                         "gloamwick: fnt\\Title.fnt:3: in the font",
                         "gloamwick: win\\Menu.win:3: Unknown text alignment \"Centre\"",
                         "gloamwick: win\\Menu.win:3: after a node made in code",
                     }));
    // Every scope has been left, so this thread has no current document.
    EXPECT_EQ(TGDataDocumentScope::Current(), nullptr);
}

// Within one document scope a repeated message is printed once. A different message, the same
// message under another document, and messages outside any scope are each printed.
TEST_F(DataErrorTest, ADocumentSaysTheSameThingOnce) {
    {
        TGDataDocumentScope Window("win\\Menu.win");
        for (int I = 0; I < 3; ++I)
            ReportDataError("Resource \"Title.fnt\" not found");
        ReportDataError("Resource \"Text.fnt\" not found");
    }
    {
        // Another document that names the same font says so too.
        TGDataDocumentScope Other("win\\Options.win");
        ReportDataError("Resource \"Title.fnt\" not found");
    }
    // Outside documents nothing is merged.
    ReportDataError("script error");
    ReportDataError("script error");
    EXPECT_EQ(Lines, (std::vector<std::string>{
                         "gloamwick: win\\Menu.win: Resource \"Title.fnt\" not found",
                         "gloamwick: win\\Menu.win: Resource \"Text.fnt\" not found",
                         "gloamwick: win\\Options.win: Resource \"Title.fnt\" not found",
                         "gloamwick: script error",
                         "gloamwick: script error",
                     }));
}

// The current document belongs to each thread: a new thread starts with none, and its scope does
// not replace the main thread's scope.
TEST_F(DataErrorTest, EachThreadHasItsOwnDocument) {
    TGDataDocumentScope Main("win\\Main.win");
    std::thread Loader([] {
        EXPECT_EQ(TGDataDocumentScope::Current(), nullptr);
        TGDataDocumentScope Loaded("gfx\\Anims\\A.ani");
        ReportDataError("in the loader");
    });
    Loader.join();
    ReportDataError("on the main thread");
    EXPECT_EQ(Lines, (std::vector<std::string>{"gloamwick: gfx\\Anims\\A.ani: in the loader",
                                               "gloamwick: win\\Main.win: on the main thread"}));
}

// In strict mode ReportDataError prints its line and exits with DataErrorExitCode, so "went on"
// never reaches stderr; the threadsafe style runs each death test in a freshly started process.
TEST(DataErrorDeathTest, StrictDataErrorsEndTheProcessWithCode3AfterTheMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetStrictDataErrors(true);
            TGDataDocumentScope Window("win\\SplashScreen.win");
            ReportDataError("Creating stub for \"SplashScreen.win\" due to error \"x\"");
            std::fputs("went on\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(DataErrorExitCode),
        "^gloamwick: win\\\\SplashScreen.win: Creating stub for \"SplashScreen.win\" due to error \"x\"\n$");
    // Without strictness the same report goes on.
    EXPECT_EXIT(
        {
            ReportDataError("a fault");
            std::fputs("went on\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^gloamwick: a fault\nwent on\n$");
    // The strict setting made inside the child process did not reach this process.
    EXPECT_FALSE(GetStrictDataErrors());
}

} // namespace
