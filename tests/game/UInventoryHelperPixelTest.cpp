// The item book on real pixels, on the demo's window, fonts and interface pictures with a location
// of this test's own: a taken group's line carries the strike and no other line does; a hidden
// item's line is written in the hidden font (its cool grey ink), a common one in the common
// font's brown, the same word; a group of two shows its count, which goes when one of them is taken.
// Regions of the frame are compared, not whole frames, so that the art may change in its details.
#include "../core/PixelTestSupport.h"
#include "AppTestSupport.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGLabel.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreen.h"
#include "UGameStart.h"
#include "UInventory.h"
#include "UInventoryHelper.h"
#include "UPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Four lines on the left page: two items of the same caption, a kettle and a pair of coins; and a
// box, which is no item.
const char* const LocationXML = R"(<Location Class="TLocation" Name="Book" ItemsPageCount="1">
  <Object ID="Box" Caption="Box" Left="600" Top="100" Width="80" Height="80" ExtentHit="True" AllowMouse="True"/>
  <Object ID="Lamp" LocationBehaviorName="Pickable" Caption="Lamp" Left="100" Top="100" Width="50" Height="50" PageMax="1" AllowMouse="True"/>
  <Object ID="Lamp2" LocationBehaviorName="Pickable" Caption="Lamp" Left="160" Top="100" Width="50" Height="50" PageMax="1" AllowMouse="True"/>
  <Object ID="Kettle" LocationBehaviorName="Pickable" Caption="Kettle" Left="200" Top="100" Width="50" Height="50" PageMax="1" AllowMouse="True"/>
  <Object ID="Coin1" GroupID="Coins" LocationBehaviorName="Pickable" Caption="Coin" Left="300" Top="100" Width="20" Height="20" PageMax="1" AllowMouse="True"/>
  <Object ID="Coin2" GroupID="Coins" LocationBehaviorName="Pickable" Caption="Coin" Left="340" Top="100" Width="20" Height="20" PageMax="1" AllowMouse="True"/>
</Location>)";

// What a region of the frame holds: ink of the strike (the red-brown stroke), dark ink of the
// common font (warm) and of the hidden font (cool), and the columns any dark ink spans.
struct TInk {
    int Strike = 0;
    int Warm = 0;
    int Cool = 0;
    int Left = 1 << 20, Right = -1;
    int Span() const { return Right >= Left ? Right - Left + 1 : 0; }
};

TInk InkIn(TGBitmap& Frame, const TGRectFloat& Rect) {
    TInk Ink;
    for (int Y = int(Rect.Top); Y < int(Rect.Bottom); ++Y)
        for (int X = int(Rect.Left); X < int(Rect.Right); ++X) {
            const TGColor P = Frame.GetPixel(X, Y);
            const int R = P.R, G = P.G, B = P.B;
            if (R - G > 60 && R - B > 60) {
                ++Ink.Strike;
                continue;
            }
            if (std::max({R, G, B}) >= 0x80) continue; // the page, or a glyph's soft edge
            if (B > R)
                ++Ink.Cool;
            else if (R > B + 8)
                ++Ink.Warm;
            Ink.Left = std::min(Ink.Left, X);
            Ink.Right = std::max(Ink.Right, X);
        }
    return Ink;
}

class InventoryHelperPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path Demo = GW_DEMO_DATA_DIR "/Resources";
        ASSERT_TRUE(std::filesystem::exists(Demo / "win/GameScreen.win")) << Demo;
        const std::filesystem::path Data = std::filesystem::path(Env.Data) / "Resources";
        std::filesystem::copy(Demo, Data,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(Data / "loc");
        Env.Root.Put("data/Resources/loc/Location_01_01.loc", LocationXML);

        Game.Start(Env.Params());
        Screen->Show();
        // The interface rises into place.
        Frames(30);
        const TItemsCollection* Items = CurrentPlayer->GetInventory()->GetItems();
        ASSERT_EQ(Items->GetCount(), 4) << "four lines";
        for (const char* ID : {"Lamp", "Lamp2", "Kettle", "Coin1"}) {
            const TBaseItemArray* Group = Items->FindGroupByObject(Object(ID));
            ASSERT_NE(Group, nullptr) << ID;
            for (int Slot = 0; Slot < Items->GetCount(); ++Slot)
                if (Items->GetGroup(Slot) == Group) Lines[ID] = Slot;
        }
    }
    void TearDown() override { Game.Stop(); }
    void Frames(int Count) {
        for (int I = 0; I < Count; ++I)
            Screen->UpdateTree(0.05f);
    }
    void Draw(TGBitmap& Frame) {
        ASSERT_TRUE(GD->BeginScene());
        GD->Erase(TGColor(0xFF000000));
        Screen->DrawTree();
        ReadFrame(*GD, Frame);
    }
    // The band of the book's line Slot on the screen.
    TGRectFloat Band(int Slot) {
        return Screen->GetWidget(TInventoryHelper::BookLabelPath(Slot))->GetScreenRect();
    }
    TGLabel* Label(int Slot) {
        return static_cast<TGLabel*>(Screen->GetWidget(TInventoryHelper::BookLabelPath(Slot)));
    }
    TGameObject* Object(const char* ID) { return GameObjectCollector->GetByID(ID); }

    TAppEnvironment Env;
    TPlayedGame Game;
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    std::map<std::string, int> Lines; // the book's slot of each object's line
};

TEST_F(InventoryHelperPixelTest, TheTakenGroupsLineAloneIsStruck) {
    TGBitmap Before;
    Draw(Before);
    for (const auto& [ID, Slot] : Lines) {
        const TInk Ink = InkIn(Before, Band(Slot));
        EXPECT_EQ(Ink.Strike, 0) << "nothing struck yet: " << ID;
        EXPECT_GT(Ink.Warm + Ink.Cool, 20) << "written: " << ID;
    }

    Object("Kettle")->SetTakingCount(1);
    Frames(12); // the strike is drawn from left to right
    TGBitmap After;
    Draw(After);
    for (const auto& [ID, Slot] : Lines) {
        const TInk Ink = InkIn(After, Band(Slot));
        if (ID == "Kettle") {
            EXPECT_GT(Ink.Strike, 200) << "the strike across the taken line";
        } else {
            EXPECT_EQ(Ink.Strike, 0) << "no strike across " << ID;
        }
    }
    // Drawn across the whole line, not just at its start.
    const TGRectFloat Struck = Band(Lines["Kettle"]);
    const float Mid = (Struck.Left + Struck.Right) / 2;
    EXPECT_GT(InkIn(After, {Struck.Left, Struck.Top, Mid, Struck.Bottom}).Strike, 50);
    EXPECT_GT(InkIn(After, {Mid, Struck.Top, Struck.Right, Struck.Bottom}).Strike, 50);
}

TEST_F(InventoryHelperPixelTest, AHiddenItemIsWrittenInTheHiddenFont) {
    // The distribution puts a hidden object on a page of its own; here the second lamp is hidden
    // under the box after the page was filled, so that the same word stands in both fonts.
    const int LampSlot = Lines["Lamp"], HiddenSlot = Lines["Lamp2"];
    Object("Lamp2")->SetHiddenBy("Box");
    Frames(2);
    ASSERT_EQ(Label(HiddenSlot)->GetData(), Label(LampSlot)->GetData());
    TGBitmap Frame;
    Draw(Frame);
    const TInk Lamp = InkIn(Frame, Band(LampSlot));
    const TInk Hidden = InkIn(Frame, Band(HiddenSlot));
    EXPECT_GT(Lamp.Warm, 20) << "brown ink";
    EXPECT_GT(Lamp.Warm, 5 * Lamp.Cool);
    EXPECT_GT(Hidden.Cool, 20) << "cool grey ink";
    EXPECT_GT(Hidden.Cool, 5 * Hidden.Warm);

    // The box goes: the lamp is no longer hidden, and its line turns to the common font.
    Object("Box")->SetVisible(false);
    Frames(2);
    TGBitmap Open;
    Draw(Open);
    const TInk Uncovered = InkIn(Open, Band(HiddenSlot));
    EXPECT_GT(Uncovered.Warm, 20);
    EXPECT_GT(Uncovered.Warm, 5 * Uncovered.Cool);
}

TEST_F(InventoryHelperPixelTest, AGroupShowsItsCountUntilOneIsLeft) {
    const int Slot = Lines["Coin1"];
    EXPECT_EQ(Label(Slot)->GetData(), "Coin (2)");
    TGBitmap Two;
    Draw(Two);
    const int WithCount = InkIn(Two, Band(Slot)).Span();

    Object("Coin1")->SetTakingCount(1);
    Frames(2);
    EXPECT_EQ(Label(Slot)->GetData(), "Coin");
    TGBitmap One;
    Draw(One);
    const TInk Ink = InkIn(One, Band(Slot));
    EXPECT_GT(Ink.Span(), 15) << "the caption is still written";
    EXPECT_GT(WithCount, Ink.Span() + 15) << "\" (2)\" was written after it";
    EXPECT_EQ(Ink.Strike, 0) << "one coin is still to be found";
}

} // namespace
