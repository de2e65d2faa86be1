// The demo's game screen data as the game reads it from the archive: "GameScreen.win" holds every
// widget that the game screen and its helpers reach by path, of the class they use it as, shown or
// hidden as play starts; the pieces that only code names (the item fonts, the screen's sounds)
// are packed; the objectives' animations carry their text in channel 3; and every flight of
// "FlyingAni.cfg", fitted to an object, starts where the object lies and lands on the part of the
// interface it flies to.
#include "UFlyingConfig.h"
#include "UGAnimation.h"
#include "UGLivePicture.h"
#include "UGLiveText.h"
#include "UGResourceLibrary.h"
#include "UGSFS.h"
#include "UGSingleFileSystem.h"
#include "UGSprite.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string Archive = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";

// A widget of the window: its class, whether it is shown as the window loads, and its rectangle
// in the frame (the window stands at 0,0).
struct TWidgetInfo {
    std::string ClassName;
    bool Visible = true;
    float Left = 0, Top = 0, Width = 0, Height = 0;
    std::string GfxURL;
};

void Collect(const TGXMLNode& Node, const std::string& Prefix, float X, float Y,
             std::map<std::string, TWidgetInfo>& Widgets) {
    for (const TGXMLNode* Child : Node.GetChilds("Widget")) {
        TWidgetInfo Info;
        Info.ClassName = Child->GetStrAttr("ClassName");
        Info.Visible = Child->GetBoolAttrDef("Visible", true);
        Info.Left = X + Child->GetFloatAttr("Left");
        Info.Top = Y + Child->GetFloatAttr("Top");
        Info.Width = Child->GetFloatAttr("Width");
        Info.Height = Child->GetFloatAttr("Height");
        Info.GfxURL = Child->GetStrAttrDef("GfxURL", "");
        const std::string Path = Prefix + Child->GetStrAttr("Name");
        Widgets[Path] = Info;
        Collect(*Child, Path + "\\", Info.Left, Info.Top, Widgets);
    }
}

class DemoGameScreenDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterAllResources();
        TGSprite::Register();
        TGAnimation::Register();
        Library.Load(new TGSingleFileSystem(nullptr, Archive), rdtCommon);
        Files = TGSFSArchive::Open(Archive);
        TGXMLNode Window;
        Window.LoadFromString(Files->ReadAll("win\\GameScreen.win"), "GameScreen.win");
        Collect(Window, "", 0, 0, Widgets);
    }
    void TearDown() override { UnregisterAllResources(); }

    const TWidgetInfo& Widget(const std::string& Path) {
        static const TWidgetInfo None;
        const auto It = Widgets.find(Path);
        EXPECT_TRUE(It != Widgets.end()) << "no widget " << Path;
        return It == Widgets.end() ? None : It->second;
    }
    TGAnimation* Animation(const std::string& URL) {
        auto* Result = dynamic_cast<TGAnimation*>(Library.GetResource(URL));
        EXPECT_NE(Result, nullptr) << URL;
        return Result;
    }

    TGResourceLibrary Library;
    std::unique_ptr<TGSFSArchive> Files;
    std::map<std::string, TWidgetInfo> Widgets;
};

TEST_F(DemoGameScreenDataTest, HoldsEveryWidgetThatPlayReachesAsItStarts) {
    struct TCase {
        std::string Path;
        const char* ClassName;
        bool Visible;
    };
    std::vector<TCase> Cases = {
        {"GameArea", "TGPicture", true},
        {"GameInterface", "TGWidget", true},
        {"GameInterface\\BtnMenu", "TGButton", true},
        {"GameInterface\\BtnJournal", "TGButton", true},
        {"GameInterface\\BtnWatch", "TGButton", true},
        {"GameInterface\\BtnWatch\\ClickMe", "TGPicture", false},
        {"GameInterface\\BtnWatch\\Time", "TGPicture", true},
        {"BtnSkipAll", "TGButton", false},
        {"GameInterface\\Hint", "TGWidget", true},
        {"GameInterface\\Hint\\BtnHint", "TGButton", true},
        {"GameInterface\\Hint\\Fire", "TGPicture", false},
        {"GameInterface\\Hint\\Light", "TGPicture", false},
        {"GameInterface\\Solve", "TGWidget", false},
        {"GameInterface\\Solve\\BtnSolve", "TGButton", true},
        {"GameInterface\\Book", "TGPicture", true},
        {"GameInterface\\Book\\Page01", "TGWidget", true},
        {"GameInterface\\Book\\Page02", "TGWidget", true},
        {"GameInterface\\FoundItems", "TGPicture", true},
        {"GameInterface\\FoundItems\\Lbl", "TGLabel", true},
        {"GameInterface\\Objectives", "TGPicture", true},
        {"GameInterface\\ObjectivesClose", "TGPicture", false},
        {"GameInterface\\Tools", "TGWidget", true},
        {"GameInterface\\Tools\\Bag01", "TGPicture", true},
        {"GameInterface\\Tools\\Bag02", "TGPicture", false},
        {"GameInterface\\Tools\\Bag03", "TGPicture", false},
        {"GameInterface\\Tools\\TagHighlight", "TGPicture", false},
        {"GameInterface\\Score", "TGPicture", false},
        {"GameInterface\\Score\\Label", "TGLabel", true},
    };
    for (int N = 1; N <= 4; ++N) {
        const std::string D = "0" + std::to_string(N);
        Cases.push_back({"GameInterface\\BtnWatch\\Locations\\" + D, "TGPicture", false});
        for (const char* Page : {"Page01", "Page02"}) {
            Cases.push_back({std::string("GameInterface\\Book\\") + Page + "\\LblItem" + D, "TGLabel", true});
            Cases.push_back(
                {std::string("GameInterface\\Book\\") + Page + "\\Stroke" + D, "TGPicture", false});
        }
    }
    for (int N = 1; N <= 8; ++N) {
        const std::string D = "0" + std::to_string(N);
        Cases.push_back({"GameInterface\\Tools\\Btn" + D, "TGButton", false});
        Cases.push_back({"GameInterface\\Tools\\" + D, "TGPicture", false});
    }
    for (const TCase& Case : Cases) {
        const TWidgetInfo& Info = Widget(Case.Path);
        EXPECT_EQ(Info.ClassName, Case.ClassName) << Case.Path;
        EXPECT_EQ(Info.Visible, Case.Visible) << Case.Path;
    }
    // The play area takes the whole frame under the interface; the book's lines lie on the book.
    const TWidgetInfo& Area = Widget("GameArea");
    EXPECT_EQ(Area.Width, 800);
    EXPECT_EQ(Area.Height, 600);
    const TWidgetInfo& Book = Widget("GameInterface\\Book");
    for (const char* Page : {"Page01", "Page02"})
        for (int N = 1; N <= 4; ++N) {
            const TWidgetInfo& Line =
                Widget(std::string("GameInterface\\Book\\") + Page + "\\LblItem0" + std::to_string(N));
            EXPECT_GE(Line.Left, Book.Left);
            EXPECT_GE(Line.Top, Book.Top);
            EXPECT_LE(Line.Left + Line.Width, Book.Left + Book.Width) << Page << N;
            EXPECT_LE(Line.Top + Line.Height, Book.Top + Book.Height) << Page << N;
        }
}

TEST_F(DemoGameScreenDataTest, PacksWhatOnlyTheCodeNames) {
    for (const char* Entry :
         {"fnt\\ItemsDef.fnt", "fnt\\ItemsHidd.fnt", "fnt\\ItemsTaken.fnt", "sfx\\UI\\GameScreen\\click.ogg",
          "sfx\\UI\\GameScreen\\PickupObj.ogg", "sfx\\UI\\GameScreen\\bagOpenClose.ogg",
          "sfx\\UI\\Journal\\page.ogg", "cfg\\FlyingAni.cfg"}) {
        std::string Bytes;
        EXPECT_NO_THROW(Bytes = Files->ReadAll(Entry)) << Entry;
        EXPECT_FALSE(Bytes.empty()) << Entry;
    }
}

TEST_F(DemoGameScreenDataTest, TheObjectivesCarryTheirTextInChannelThree) {
    for (const char* Path : {"GameInterface\\Objectives", "GameInterface\\ObjectivesClose"}) {
        const TWidgetInfo& Info = Widget(Path);
        TGAnimation* Ani = Animation(Info.GfxURL);
        if (!Ani) continue;
        ASSERT_GE(Ani->GetCount(), 4) << Path;
        // The game writes into channel 3: the only text channel, so no other shows a stale goal.
        for (int I = 0; I < Ani->GetCount(); ++I)
            EXPECT_EQ(dynamic_cast<TGLiveText*>(Ani->GetChannel(I)) != nullptr, I == 3) << Path << " " << I;
    }
}

// A flight fitted to an object lying at Start starts there and lands inside the rectangle of the
// widget it flies to (or where it started, for a flight that stays), shrinking into a target.
TEST_F(DemoGameScreenDataTest, EveryFlightStartsAtTheObjectAndLandsOnItsTarget) {
    TFlyingConfigurations Configs;
    TGXMLNode Root;
    Root.LoadFromString(Files->ReadAll("cfg\\FlyingAni.cfg"), "FlyingAni.cfg");
    Configs.LoadFromXML(Root);
    struct TCase {
        const char* Name;
        const char* Target; // null: the flight ends where it started
    };
    const TCase Cases[] = {
        {"Default", "GameInterface\\Book"},      {"Museum", "GameInterface\\Book"},
        {"Tool", "GameInterface\\Tools\\Bag01"}, {"ResetCursor", "GameInterface\\Tools\\Bag01"},
        {"Coin", "GameInterface\\FoundItems"},   {"Hint01GetInto", "GameInterface\\Hint"},
        {"Hint01FlyOnPlace", nullptr},
    };
    const TGFlatVector Starts[] = {{120, 90}, {700, 300}, {40, 420}};
    for (const TCase& Case : Cases)
        for (const TGFlatVector Start : Starts) {
            SCOPED_TRACE(std::string(Case.Name) + " from " + std::to_string(Start.X) + "," +
                         std::to_string(Start.Y));
            const TFlyingConfig* Config = Configs.FindConfig(Case.Name);
            ASSERT_NE(Config, nullptr);
            EXPECT_TRUE(Config->GetCorrectPosition());
            TGPtr<TGAnimation> Flight(Config->StartAnimation(
                Library, nullptr, nullptr,
                FlyingConfigKeys(fcsStartPos) | FlyingConfigKeys(fcsScale) | FlyingConfigKeys(fcsAngle),
                Start, {1, 1}, 0xFFFFFFFFu, 0));
            const std::int32_t Total = Flight->GetTotalTime();
            EXPECT_GE(Total, 500);
            EXPECT_LE(Total, 1500);
            TGLivePicture* Object = nullptr;
            for (int I = 0; I < Flight->GetCount(); ++I)
                if (Flight->GetChannel(I)->GetCaption() == "GameObject")
                    Object = dynamic_cast<TGLivePicture*>(Flight->GetChannel(I));
            ASSERT_NE(Object, nullptr);
            EXPECT_FLOAT_EQ(Object->GetX(0), Start.X);
            EXPECT_FLOAT_EQ(Object->GetY(0), Start.Y);
            EXPECT_FLOAT_EQ(Object->GetScaleX(0), 1);
            const float EndX = Object->GetX(Total), EndY = Object->GetY(Total);
            if (!Case.Target) {
                EXPECT_FLOAT_EQ(EndX, Start.X);
                EXPECT_FLOAT_EQ(EndY, Start.Y);
                continue;
            }
            const TWidgetInfo& Target = Widget(Case.Target);
            EXPECT_GT(EndX, Target.Left);
            EXPECT_LT(EndX, Target.Left + Target.Width);
            EXPECT_GT(EndY, Target.Top);
            EXPECT_LT(EndY, Target.Top + Target.Height);
            EXPECT_LT(Object->GetScaleX(Total), 0.8f);
            EXPECT_LT(Object->GetScaleY(Total), 0.8f);
        }
}

} // namespace
