// The demo's tool hints, played on the demo's archive as the game plays it: with the screwdriver in
// the bag and the mouse resting on its slot, the small label shows the tool's name (its caption
// through the dictionary) at once and the card with the longer tip after "BigDelay"; both texts
// fit their pictures whole. Every slot of the bag has its tip.
#include "UToolHint.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGAnimation.h"
#include "UGLiveText.h"
#include "UGSymbol.h"
#include "UGText.h"
#include "UGWidget.h"
#include "UGXMLNode.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreen.h"
#include "UGameStart.h"
#include "UInventory.h"
#include "UInventoryHelper.h"
#include "UPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const std::string DemoArchive = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";

std::string Utf8(const std::u16string& Text) {
    std::string Result;
    for (char16_t C : Text)
        Result += C < 0x80 ? char(C) : '?';
    return Result;
}

class DemoToolHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_regular_file(DemoArchive)) << DemoArchive;
        TGAppParams Params = Env.Params();
        Params.ResourcesLocation = DemoArchive; // an absolute archive: the demo's own data
        Game.Start(Params);
        // A hint of this test's own, to look into; the screen's is made the same way.
        auto Owned = std::make_unique<TToolHint>(Screen.get());
        Hint = Owned.get();
        Screen->SetToolHint(std::move(Owned));
        Screen->Show();
        A->Show(Screen.get());
        Screwdriver = GameObjectCollector->GetByID("Screwdriver");
        ASSERT_NE(Screwdriver, nullptr) << "the study's tool";
        ASSERT_TRUE(Screwdriver->GetIsTool());
        CurrentPlayer->GetInventory()->Add(Screwdriver, true);
        // The interface rises and the bag opens with its tools (the study hides items).
        Frames(40);
    }
    void TearDown() override { Game.Stop(); }
    void Frames(int Count) {
        for (int I = 0; I < Count; ++I)
            Screen->UpdateTree(FrameSeconds);
    }
    void MoveTo(int X, int Y) {
        A->SetMousePos(TGPoint{X, Y});
        Frames(1);
    }
    TGLiveText* TextChannel() const {
        auto* Animation = dynamic_cast<TGAnimation*>(Hint->GetSymbol()->GetInstance());
        return Animation ? dynamic_cast<TGLiveText*>(Animation->GetChannel(TToolHint::CTextChannel))
                         : nullptr;
    }
    // The text shown, as the player reads it (translated); empty when no hint is shown.
    std::string Shown() const {
        TGLiveText* Text = TextChannel();
        return Text ? Utf8(Text->GetText()->GetFormattedData()) : std::string();
    }
    // Every word of the shown text lies inside the text's box and the box inside the hint's
    // picture.
    void ExpectTextFits(const char* What) const {
        TGLiveText* Channel = TextChannel();
        ASSERT_NE(Channel, nullptr) << What;
        TGText* Text = Channel->GetText();
        std::u16string Laid;
        for (const TGLineOfWords& Line : Text->GetFormattedText())
            for (const TGWord& Word : Line) {
                Laid += Word.S;
                EXPECT_GE(Word.X, 0) << What;
                EXPECT_GE(Word.Y, 0) << What;
                EXPECT_LE(Word.X + Word.Width, Text->GetWidth() + 0.5f) << What << ": " << Utf8(Word.S);
                EXPECT_LE(Word.Y + Word.Height, Text->GetHeight() + 0.5f) << What << ": " << Utf8(Word.S);
            }
        std::u16string Whole = Text->GetFormattedData();
        std::erase(Whole, u' ');
        std::erase(Laid, u' ');
        EXPECT_EQ(Utf8(Laid), Utf8(Whole)) << What << ": every word is laid out";
        EXPECT_LE(Text->GetWidth(), Hint->GetSymbol()->GetWidth()) << What;
        EXPECT_LE(Text->GetHeight(), Hint->GetSymbol()->GetHeight()) << What;
    }
    template <typename T> bool StateIs() const { return dynamic_cast<T*>(Hint->GetState()) != nullptr; }

    static constexpr float FrameSeconds = 0.05f;
    TDataErrorCapture DataErrors;
    TAppEnvironment Env;
    TPlayedGame Game;
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    TToolHint* Hint = nullptr;
    TGameObject* Screwdriver = nullptr;
};

TEST_F(DemoToolHintTest, RestingOnTheToolsSlotShowsItsNameThenTheLongerTip) {
    ASSERT_NE(Hint->GetCfg(), nullptr) << "the demo's Misc.cfg has its tool tips";
    const float BigDelay = Hint->GetBigDelay();
    ASSERT_GT(BigDelay, Hint->GetShortDelay());
    const TGWidget* Slot = Screen->GetWidget(TInventoryHelper::ToolButtonPath(0));
    ASSERT_NE(Slot, nullptr);
    ASSERT_TRUE(Slot->GlobalVisible()) << "the bag is open with its tools";
    const TGRectFloat Rect = Slot->GetScreenRect();
    const int X = int(Rect.Left + Rect.Width() / 2), Y = int(Rect.Top + Rect.Height() / 2);

    MoveTo(400, 200);
    EXPECT_EQ(Shown(), "");
    MoveTo(X, Y);
    EXPECT_TRUE(StateIs<TTHSmallState>());
    EXPECT_EQ(TextChannel()->GetDataSeq()->GetWideStringValue(0), Screwdriver->GetCaption());
    EXPECT_EQ(Shown(), "Screwdriver") << "the caption through the dictionary";
    ExpectTextFits("the small hint");

    // Just before BigDelay the label is still there; then the card.
    Frames(int(std::floor((BigDelay - Hint->GetShortDelay()) / FrameSeconds)) - 1);
    EXPECT_TRUE(StateIs<TTHSmallState>());
    EXPECT_EQ(Shown(), "Screwdriver");
    Frames(3);
    EXPECT_TRUE(StateIs<TTHBigState>());
    EXPECT_EQ(Shown(), "Click the tool, then click where it should be used.");
    ExpectTextFits("the big hint");
    const TGVector At = TGVector{0, 0, 0} * Hint->GetSymbol()->GetMatrix();
    EXPECT_LE(At.X + Hint->GetSymbol()->GetWidth(), TToolHint::CScreenWidth) << "whole on the screen";
    // The demo's bag is at the bottom left: its hints stand just above it, clear of the panel.
    EXPECT_LT(At.X, 230);
    EXPECT_LE(At.Y + Hint->GetSymbol()->GetHeight(), 488);

    MoveTo(400, 200);
    EXPECT_EQ(Shown(), "");
    for (const std::string& Line : DataErrors.Lines)
        ADD_FAILURE() << "data error: " << Line;
}

TEST_F(DemoToolHintTest, EverySlotOfTheBagHasItsToolTip) {
    ASSERT_NE(Hint->GetCfg(), nullptr);
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        const std::string Path = TInventoryHelper::ToolButtonPath(Slot);
        int Tips = 0;
        for (const TGXMLNode* Tip : Hint->GetCfg()->GetChilds("Tip"))
            if (Tip->GetStrAttrDef("Widget", "") == Path) {
                ++Tips;
                EXPECT_EQ(Tip->GetStrAttrDef("SmallText", ""), TToolHint::CToolText) << Path;
            }
        EXPECT_EQ(Tips, 1) << Path;
    }
}

} // namespace
