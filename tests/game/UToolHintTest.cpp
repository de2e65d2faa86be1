// The tool hint on the game screen: resting the mouse on a tool slot shows the tool's name small
// at once, and big after "BigDelay" seconds (the demo's delays of "Misc.cfg"); moving the mouse
// takes the big hint away, leaving the slot hides it; slots that are hidden, of no size, beyond
// the player's tools or not tool slots show nothing; a hint whose tip is gone from under the
// mouse stands at the mouse, kept on the screen.
#include "UToolHint.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGAnimation.h"
#include "UGConfig.h"
#include "UGLiveText.h"
#include "UGSymbol.h"
#include "UGXMLNode.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameStart.h"
#include "UInventory.h"
#include "UPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The tools bag: slot 01 and 02 side by side, 03 hidden, 04 of no size; a slot in each corner of
// the screen for the placement near the edges; the book, whose tip is not a tool slot.
const char* const WindowXML =
    R"(<Widget Name="GameScreen" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="GameInterface" ClassName="TGWidget" Left="0" Top="0" Width="800" Height="600">
    <Widget Name="Tools" ClassName="TGWidget" Left="0" Top="500" Width="300" Height="100">
      <Widget Name="01" ClassName="TGWidget" Left="0" Top="0" Width="50" Height="50"/>
      <Widget Name="02" ClassName="TGWidget" Left="50" Top="0" Width="50" Height="50"/>
      <Widget Name="03" ClassName="TGWidget" Left="100" Top="0" Width="50" Height="50" Visible="False"/>
      <Widget Name="04" ClassName="TGWidget" Left="150" Top="0" Width="0" Height="0"/>
    </Widget>
    <Widget Name="Corners" ClassName="TGWidget" Left="0" Top="0" Width="800" Height="600">
      <Widget Name="01" ClassName="TGWidget" Left="780" Top="580" Width="20" Height="20"/>
      <Widget Name="02" ClassName="TGWidget" Left="0" Top="0" Width="20" Height="20"/>
    </Widget>
    <Widget Name="Book" ClassName="TGWidget" Left="300" Top="500" Width="200" Height="100"/>
  </Widget>
</Widget>)";

const char* const Tips = R"(
    <Tip Widget="GameInterface\Tools\01" SmallText="[TOOL]" BigText="Tools you carry"/>
    <Tip Widget="GameInterface\Tools\02" SmallText="[TOOL]" BigText=""/>
    <Tip Widget="GameInterface\Tools\03" SmallText="[TOOL]" BigText="Tools you carry"/>
    <Tip Widget="GameInterface\Tools\04" SmallText="[TOOL]" BigText="Tools you carry"/>
    <Tip Widget="GameInterface\Corners\01" SmallText="[TOOL]" BigText="Tools you carry"/>
    <Tip Widget="GameInterface\Corners\02" SmallText="[TOOL]" BigText="Tools you carry"/>
    <Tip Widget="GameInterface\Book" SmallText="The list of things to find" BigText="The book"/>
    <Tip Widget="GameInterface\Tools\09" SmallText="[TOOL]" BigText="Tools you carry"/>)";

// A hint: a backdrop channel and the text channel (index 1), with the hint's size.
std::string HintAni(int Width, int Height) {
    return "<Animation OriginX=\"0\" OriginY=\"0\" Width=\"" + std::to_string(Width) + "\" Height=\"" +
           std::to_string(Height) +
           "\">"
           "<Channel ClassId=\"LivePicture\" Caption=\"Back\" Visible=\"True\"/>"
           "<Channel ClassId=\"LiveText\" Caption=\"Text\" Visible=\"True\">"
           "<Data><Term T=\"0\" Value=\"placeholder\"/></Data></Channel></Animation>";
}

constexpr int SmallWidth = 120, SmallHeight = 30;

class ToolHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo's delays.
        TGConfig DemoMisc;
        DemoMisc.LoadFromFile(std::string(GW_DEMO_DATA_DIR) + "/Resources/cfg/Misc.cfg");
        const TGXMLNode* DemoTip = DemoMisc.GetXML().FindChild("ToolTip");
        ASSERT_NE(DemoTip, nullptr) << "the demo's Misc.cfg has a ToolTip element";
        ShortDelay = DemoTip->GetFloatAttr("ShortDelay");
        BigDelay = DemoTip->GetFloatAttr("BigDelay");
        ASSERT_GT(BigDelay, ShortDelay + 0.5f);

        Env.Root.Put("data/Resources/win/GameScreen.win", WindowXML);
        Env.Root.Put("data/Resources/cfg/Misc.cfg",
                     std::string("<Misc Fullscreen=\"False\">") + PlayedGameScoreMode +
                         "<ToolTip ShortDelay=\"" + DemoTip->GetStrAttr("ShortDelay") + "\" BigDelay=\"" +
                         DemoTip->GetStrAttr("BigDelay") + "\">" + Tips + "</ToolTip></Misc>");
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\n");
        Env.Root.Put("data/Resources/loc/Location_01_01.loc",
                     "<Location Class=\"TLocation\" Name=\"Location_01_01\" ItemsPageCount=\"1\"/>");
        Env.Root.Put("data/Resources/cfg/FlyingAni.cfg", "<Flying/>");
        Env.Root.Put("data/Resources/gfx/UI/ToolHint/SmallHint.ani", HintAni(SmallWidth, SmallHeight));
        Env.Root.Put("data/Resources/gfx/UI/ToolHint/BigHint.ani", HintAni(240, 60));

        Game.Start(Env.Params());
        auto Owned = std::make_unique<TToolHint>(Screen.get());
        Hint = Owned.get();
        Screen->SetToolHint(std::move(Owned));
        Screen->Show();
        A->Show(Screen.get()); // the bottom window: the top one while nothing covers it
        AddTool("Hammer");
    }
    void TearDown() override { Game.Stop(); }
    void AddTool(const std::string& ID) {
        auto* Tool = new TGameObject(GameObjectCollector, ID);
        Tool->SetCaption(ID);
        Tool->SetIsTool(true);
        Tool->SetTakingCount(1);
        GameObjectCollector->Add(Tool);
        CurrentPlayer->GetInventory()->Add(Tool, true);
    }
    // Frames of the screen, 50 ms each.
    void Frames(int Count) {
        for (int I = 0; I < Count; ++I)
            Screen->Update(FrameSeconds);
    }
    void MoveTo(int X, int Y) {
        A->SetMousePos(TGPoint{X, Y});
        Frames(1);
    }
    // The text the hint shows; empty when it shows nothing.
    std::string Shown() const {
        auto* Animation = dynamic_cast<TGAnimation*>(Hint->GetSymbol()->GetInstance());
        if (!Animation) return {};
        auto* Text = dynamic_cast<TGLiveText*>(Animation->GetChannel(1));
        return Text ? Text->GetDataSeq()->GetWideStringValue(0) : "<no text channel>";
    }
    float ShownWidth() const { return Hint->GetSymbol()->GetWidth(); }
    TGVector Where() const { return TGVector{0, 0, 0} * Hint->GetSymbol()->GetMatrix(); }
    bool Reported(const std::string& Part) const {
        for (const std::string& Line : DataErrors.Lines)
            if (Line.find(Part) != std::string::npos) return true;
        return false;
    }
    template <typename T> bool StateIs() const { return dynamic_cast<T*>(Hint->GetState()) != nullptr; }

    static constexpr float FrameSeconds = 0.05f;
    TDataErrorCapture DataErrors;
    float ShortDelay = 0;
    float BigDelay = 0;
    TAppEnvironment Env;
    TPlayedGame Game;
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    TToolHint* Hint = nullptr;
};

TEST_F(ToolHintTest, RestingOnAToolSlotShowsItsNameSmallAtOnceThenBig) {
    EXPECT_FLOAT_EQ(Hint->GetShortDelay(), ShortDelay);
    EXPECT_FLOAT_EQ(Hint->GetBigDelay(), BigDelay);
    MoveTo(400, 300);
    EXPECT_TRUE(StateIs<TTHHiddenState>());
    EXPECT_EQ(Shown(), "");

    MoveTo(20, 520);
    EXPECT_TRUE(StateIs<TTHSmallState>()) << "on the next frame";
    EXPECT_EQ(Shown(), "Hammer");
    EXPECT_FLOAT_EQ(ShownWidth(), float(SmallWidth));
    EXPECT_FLOAT_EQ(Where().X, 535);
    EXPECT_FLOAT_EQ(Where().Y, 452);

    // Still: the big hint comes once the mouse has rested BigDelay seconds (the small hint
    // counted as ShortDelay of them).
    const int Before = int(std::floor((BigDelay - ShortDelay) / FrameSeconds)) - 1;
    Frames(Before);
    EXPECT_TRUE(StateIs<TTHSmallState>()) << "after " << Before << " frames";
    Frames(3);
    EXPECT_TRUE(StateIs<TTHBigState>());
    EXPECT_EQ(Shown(), "Tools you carry");
    EXPECT_FLOAT_EQ(ShownWidth(), 240);
    EXPECT_FLOAT_EQ(Where().X, 535);

    // One pixel: the big hint goes; the mouse is still on the slot, so the small one is back.
    MoveTo(21, 520);
    EXPECT_TRUE(StateIs<TTHSmallState>());
    EXPECT_EQ(Shown(), "Hammer");

    // Off the slot: hidden.
    MoveTo(400, 300);
    EXPECT_TRUE(StateIs<TTHHiddenState>());
    EXPECT_EQ(Shown(), "");
}

TEST_F(ToolHintTest, ASlotWithoutABigTextKeepsTheSmallHint) {
    AddTool("Rope");
    MoveTo(70, 520);
    EXPECT_EQ(Shown(), "Rope");
    Frames(int(BigDelay / FrameSeconds) + 10);
    EXPECT_TRUE(StateIs<TTHSmallState>());
    EXPECT_EQ(Shown(), "Rope");
}

TEST_F(ToolHintTest, OnlyVisibleToolSlotsWithAToolShowAHint) {
    const struct {
        const char* What;
        int X, Y;
    } Cases[] = {
        {"a slot beyond the player's one tool", 70, 520},
        {"a hidden slot", 120, 520},
        {"a slot of no size", 150, 500},
        {"a tip that is no tool slot", 350, 550},
        {"the bag beside the slots", 250, 520},
    };
    for (const auto& Case : Cases) {
        MoveTo(400, 300);
        MoveTo(Case.X, Case.Y);
        EXPECT_EQ(Shown(), "") << Case.What;
        Frames(int(BigDelay / FrameSeconds) + 2);
        EXPECT_EQ(Shown(), "") << Case.What << ", after resting";
    }
    // The same slot shows its tool once the player has a second one.
    AddTool("Rope");
    MoveTo(400, 300);
    MoveTo(70, 520);
    EXPECT_EQ(Shown(), "Rope");
}

TEST_F(ToolHintTest, AHintWhoseTipIsGoneStandsAtTheMouseWithinTheScreen) {
    AddTool("Rope");
    const struct {
        const char* Slot;
        int X, Y;
        const char* Tool;
        float Left, Top;
    } Cases[] = {
        {"GameInterface\\Tools\\01", 10, 510, "Hammer", 10, 510 - SmallHeight},
        {"GameInterface\\Corners\\01", 790, 590, "Hammer", 800 - SmallWidth, 590 - SmallHeight},
        {"GameInterface\\Corners\\02", 10, 10, "Rope", 10, 0},
    };
    for (const auto& Case : Cases) {
        TGWidget* Slot = Screen->GetWidget(Case.Slot);
        MoveTo(400, 300);
        MoveTo(Case.X, Case.Y);
        ASSERT_EQ(Shown(), Case.Tool) << Case.Slot;
        EXPECT_FLOAT_EQ(Where().X, 535) << Case.Slot;
        // The slot goes while the mouse rests: the hint stays, at the mouse.
        Slot->SetVisible(false);
        Frames(1);
        EXPECT_EQ(Shown(), Case.Tool) << Case.Slot;
        EXPECT_FLOAT_EQ(Where().X, Case.Left) << Case.Slot;
        EXPECT_FLOAT_EQ(Where().Y, Case.Top) << Case.Slot;
        Slot->SetVisible(true);
    }
}

TEST_F(ToolHintTest, MissingHintAnimationsShowNothing) {
    std::filesystem::remove(Env.Data + "/Resources/gfx/UI/ToolHint/SmallHint.ani");
    MoveTo(20, 520);
    EXPECT_TRUE(StateIs<TTHSmallState>());
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(Reported("UI\\ToolHint\\SmallHint.ani"));
    Frames(int(BigDelay / FrameSeconds) + 2);
    EXPECT_TRUE(StateIs<TTHBigState>()) << "the big hint is there";
    EXPECT_EQ(Shown(), "Tools you carry");
}

TEST_F(ToolHintTest, TipsAreIgnoredWhileAnotherWindowIsOnTop) {
    MoveTo(20, 520);
    ASSERT_EQ(Shown(), "Hammer");
    // Another window takes the top of the stack (the screen is taken off, so that showing the
    // menu needs no modal loop).
    std::vector<std::string> Log;
    TFakeWindow Menu("Menu", &Log);
    A->ForgetWindow(Screen.get());
    A->Show(&Menu);
    ASSERT_EQ(A->GetTopWindow(), &Menu);
    for (int X : {21, 22, 23}) {
        MoveTo(X, 520);
        EXPECT_EQ(Shown(), "") << "the mouse moved on the slot under the menu";
    }
    A->ForgetWindow(&Menu);
    A->Show(Screen.get());
    Frames(1);
    EXPECT_EQ(Shown(), "Hammer") << "the game screen is on top again";
}

// A "ShortDelay" of 0 would let a moved mouse (whose timer starts again at 0) never fall short
// of it, and the hint would stay wherever the mouse went.
TEST_F(ToolHintTest, AZeroShortDelayStillHidesTheHintWhenTheMouseLeaves) {
    TGXMLNode* ToolTip = A->GetCfg("Misc.cfg")->GetXML().FindChild("ToolTip");
    ToolTip->SetStrAttr("ShortDelay", "0");
    ToolTip->SetStrAttr("BigDelay", "0");
    auto Owned = std::make_unique<TToolHint>(Screen.get());
    Hint = Owned.get();
    Screen->SetToolHint(std::move(Owned));
    MoveTo(20, 520);
    EXPECT_EQ(Shown(), "Tools you carry") << "no delay: the big hint at once";
    MoveTo(400, 300);
    EXPECT_TRUE(StateIs<TTHHiddenState>());
    EXPECT_EQ(Shown(), "");
}

TEST_F(ToolHintTest, ATipOnAWidgetTheScreenLacksIsADataError) {
    // The document and the line of the tip.
    EXPECT_TRUE(Reported("cfg\\Misc.cfg:9: Tool tip widget \"GameInterface\\Tools\\09\" not found"));
}

} // namespace
