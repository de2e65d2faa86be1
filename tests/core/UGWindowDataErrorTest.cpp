// Faults in a window document that its authors must see: the fonts, pictures and sounds it names
// but the resources lack, and values that are not allowed, each reported once with the document
// and the line.
#include "MemoryFileSystem.h"
#include "UGButton.h"
#include "UGError.h"
#include "UGFont.h"
#include "UGLabel.h"
#include "UGResourceLibrary.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WindowDataErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterAllResources();
        TGWindow::Register();
        TGFont::Register();
        FPrevious = SetDataErrorHook([this](std::string_view Line) { Lines.emplace_back(Line); });
    }
    void TearDown() override {
        SetDataErrorHook(FPrevious);
        UnregisterAllResources();
    }
    // Loads win\Menu.win made of Body inside the window element (which is on line 2).
    TGWindow* LoadMenu(const std::string& Body) {
        auto* Files = new TMemoryFileSystem();
        Files->Put("win\\Menu.win", "<?xml version=\"1.0\"?>\n<Widget Name=\"Menu\" ClassName=\"TGWindow\" "
                                    "Left=\"0\" Top=\"0\" Width=\"800\" Height=\"600\">\n" +
                                        Body + "</Widget>\n");
        Library.Load(Files, rdtCommon);
        return Library.Get<TGWindow>("Menu.win");
    }

    TGResourceLibrary Library;
    std::vector<std::string> Lines;

private:
    TGDataErrorHook FPrevious;
};

TEST_F(WindowDataErrorTest, MissingFontsAreNamedOnceAndTheWindowStays) {
    TGWindow* Menu = LoadMenu(
        "  <Widget Name=\"Title\" ClassName=\"TGLabel\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\">\n"
        "    <Text FontURL=\"Title.fnt\" Align=\"Center\">Title</Text>\n"
        "  </Widget>\n"
        "  <Widget Name=\"Play\" ClassName=\"TGButton\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\"\n"
        "      UpFontURL=\"Title.fnt\" OverFontURL=\"Text.fnt\"/>\n"
        "  <Widget Name=\"Quit\" ClassName=\"TGButton\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\">\n"
        "    <Text FontURL=\"Text.fnt\"/>\n"
        "  </Widget>\n"
        "  <Widget Name=\"Plain\" ClassName=\"TGLabel\" Left=\"0\" Top=\"0\" Width=\"100\" "
        "Height=\"20\"/>\n");
    EXPECT_EQ(Lines, (std::vector<std::string>{
                         "gloamwick: win\\Menu.win:4: Resource \"Title.fnt\" not found",
                         "gloamwick: win\\Menu.win:6: Resource \"Text.fnt\" not found",
                     }));
    // Only the texts are without font: the window is the document's, not a stub.
    EXPECT_EQ(Menu->GetCount(), 4);
    EXPECT_NE(Menu->FindWidget("Play"), nullptr);
    EXPECT_NE(Menu->FindWidget("Plain"), nullptr);
}

TEST_F(WindowDataErrorTest, FaultsThatBreakTheWindowNameTheirElement) {
    struct Case {
        const char* Body;
        const char* Reason;
    };
    const Case Cases[] = {
        {"  <Widget Name=\"Title\" ClassName=\"TGLabel\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\">\n"
         "    <Text Align=\"Centre\">Title</Text>\n  </Widget>\n",
         ":4: Creating stub for \"Menu.win\" due to error \"Unknown text alignment \"Centre\"\""},
        {"\n  <Widget Name=\"Lake\" ClassName=\"TGPicture\" Left=\"0\" Top=\"0\" Width=\"100\" "
         "Height=\"20\"\n"
         "      GfxURL=\"Backgrounds\\Lake.png\"/>\n",
         ":4: Creating stub for \"Menu.win\" due to error \"Resource \"Backgrounds\\Lake.png\" not found\""},
        {"  <Widget Name=\"Play\" ClassName=\"TGButton\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" "
         "ClickSfxURL=\"UI\\Click.ogg\"/>\n",
         ":3: Creating stub for \"Menu.win\" due to error \"Resource \"UI\\Click.ogg\" not found\""},
        {"  <Widget Name=\"Play\" ClassNam=\"TGButton\" Left=\"0\" Top=\"0\"/>\n",
         ":3: Creating stub for \"Menu.win\" due to error \"Attribute \"ClassName\" not found\""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Body);
        Lines.clear();
        Library.Clear();
        TGWindow* Menu = LoadMenu(C.Body);
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_EQ(Lines[0], std::string("gloamwick: win\\Menu.win") + C.Reason);
        EXPECT_EQ(Menu->GetCount(), 0);
    }
}

// A window working with its document's widgets: each one missing, or of another class, is one
// data error naming the document and the path, and the window works on with a stand-in.
TEST_F(WindowDataErrorTest, RequiredWidgetsMissingOrOfAnotherClassAreNamedOnce) {
    TGWindow* Menu = LoadMenu(
        "  <Widget Name=\"Board\" ClassName=\"TGWidget\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\">\n"
        "    <Widget Name=\"BtnYes\" ClassName=\"TGButton\" Left=\"0\" Top=\"0\" Width=\"100\" "
        "Height=\"20\"/>\n"
        "    <Widget Name=\"BtnNo\" ClassName=\"TGLabel\" Left=\"0\" Top=\"0\" Width=\"100\" "
        "Height=\"20\"/>\n"
        "  </Widget>\n");
    ASSERT_TRUE(Lines.empty());
    TGPtr<TGWindow> Copy(new TGWindow());
    Copy->LoadFromTemplate(Menu);
    EXPECT_EQ(Copy->RequireWidget<TGButton>("board\\btnyes"), Copy->FindWidget("Board\\BtnYes"));
    TGButton* No = Copy->RequireWidget<TGButton>("Board\\BtnNo");
    TGLabel* Title = Copy->RequireWidget<TGLabel>("Board\\Title");
    EXPECT_EQ(Copy->RequireWidget<TGButton>("Board\\BtnNo"), No) << "the same stand-in again";
    EXPECT_EQ(Copy->RequireWidget<TGLabel>("board\\title"), Title);
    EXPECT_EQ(Lines, (std::vector<std::string>{
                         "gloamwick: win\\Menu.win: Widget \"Board\\BtnNo\" is a TGLabel, not a TGButton",
                         "gloamwick: win\\Menu.win: Widget \"Board\\Title\" not found",
                     }));
    // The stand-ins stay outside the tree: the document's label is still there, nothing else.
    EXPECT_TRUE(Copy->IsStandIn(No));
    EXPECT_FALSE(Copy->IsStandIn(Copy->FindWidget("Board\\BtnYes")));
    EXPECT_EQ(No->GetParent(), nullptr);
    EXPECT_EQ(Copy->FindWidget("Board\\BtnNo")->ClassName(), std::string("TGLabel"));
    EXPECT_EQ(Copy->FindWidget("Board")->GetCount(), 2);
    No->SetAllowFocus(true);
    std::vector<TGWidget*> Focusable;
    Copy->GetFocusableWidgetList(Focusable);
    EXPECT_TRUE(Focusable.empty());
    // A stand-in still answers its handlers, so a window keeps working through its keys.
    int Clicks = 0;
    No->OnClick = [&](TGWidget*) { ++Clicks; };
    EXPECT_TRUE(Copy->PressWidget(No));
    EXPECT_EQ(Clicks, 1);
}

} // namespace
