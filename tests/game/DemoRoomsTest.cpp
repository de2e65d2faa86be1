// The demo's rooms under the game screen's interface: the interface ("GameInterface" of
// win\GameScreen.win) is drawn over the bottom of every scene and takes the presses there, so in
// every location of the demo's archive each object that takes the mouse (a find, a door, a hot
// spot, a character) must lie wholly clear of every widget the interface shows, with a margin, or
// the player can neither see it whole nor click it.
#include "DataErrorCapture.h"
#include "UBaseLocation.h"
#include "UGAnimation.h"
#include "UGFont.h"
#include "UGResourceLibrary.h"
#include "UGSFS.h"
#include "UGSingleFileSystem.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGWindow.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "ULocationClassRegistry.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string Archive = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";
// Pixels of the frame that must stay free between an object and the interface.
constexpr float Margin = 2;

struct TBox {
    float Left, Top, Right, Bottom;
    bool Overlaps(const TBox& Other, float Gap) const {
        return Left < Other.Right + Gap && Other.Left < Right + Gap && Top < Other.Bottom + Gap &&
               Other.Top < Bottom + Gap;
    }
};

std::ostream& operator<<(std::ostream& Stream, const TBox& Box) {
    return Stream << "(" << Box.Left << ", " << Box.Top << ")-(" << Box.Right << ", " << Box.Bottom << ")";
}

// The frame's box around an object's rectangle as it takes the mouse: turned clockwise by its
// angle about its top-left corner.
TBox BoxOf(const TGameObject& Object) {
    const double C = std::cos(Object.GetAngle() * M_PI / 180), S = std::sin(Object.GetAngle() * M_PI / 180);
    TBox Box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& [U, V] : {std::pair<double, double>{0, 0},
                               {Object.GetWidth(), 0},
                               {0, Object.GetHeight()},
                               {Object.GetWidth(), Object.GetHeight()}}) {
        const float X = float(Object.GetLeft() + U * C - V * S), Y = float(Object.GetTop() + U * S + V * C);
        Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X), std::max(Box.Bottom, Y)};
    }
    return Box;
}

struct TShownWidget {
    std::string Path;
    TBox Box;
};

// Every widget below Widget that is shown, with its rectangle in the frame.
void CollectShown(const TGWidget& Widget, const std::string& Prefix, std::vector<TShownWidget>& Shown) {
    for (const TGWidget* Child : Widget.GetItems()) {
        if (!Child->GetVisible()) continue;
        const std::string Path = Prefix + Child->GetName();
        const TGRectFloat Rect = Child->GetScreenRect();
        Shown.push_back({Path, {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom}});
        CollectShown(*Child, Path + "\\", Shown);
    }
}

class DemoRoomsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterAllResources();
        TGSprite::Register();
        TGAudio::Register();
        TGAnimation::Register();
        TGFont::Register();
        TGWindow::Register();
        RegisterLocationResources();
        Library.Load(new TGSingleFileSystem(nullptr, Archive), rdtCommon);
        Files = TGSFSArchive::Open(Archive);
        TGObject::Free(std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true)));
        Processor.reset(new TScriptProcessor(nullptr, new TGameScriptObjects()));
        ScriptProcessor = Processor.get();
    }
    void TearDown() override {
        ScriptProcessor = nullptr;
        Processor.reset();
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
        UnregisterAllResources();
    }

    TGResourceLibrary Library;
    std::unique_ptr<TGSFSArchive> Files;
    TGPtr<TScriptProcessor> Processor;
};

TEST_F(DemoRoomsTest, NothingThatTakesTheMouseLiesUnderTheInterface) {
    TDataErrorCapture Errors;
    auto* Screen = dynamic_cast<TGWindow*>(Library.GetResource("GameScreen.win"));
    ASSERT_NE(Screen, nullptr) << "win\\GameScreen.win is no window";
    const TGWidget* Interface = Screen->FindWidget("GameInterface");
    ASSERT_NE(Interface, nullptr) << "GameScreen.win has no GameInterface";
    std::vector<TShownWidget> Shown;
    CollectShown(*Interface, "GameInterface\\", Shown);
    // The panel along the bottom is the least the interface shows.
    ASSERT_TRUE(std::any_of(Shown.begin(), Shown.end(),
                            [](const TShownWidget& W) { return W.Path == "GameInterface\\Panel"; }));

    std::vector<std::string> Rooms;
    for (const TGSFSEntryInfo& Entry : Files->List("loc"))
        if (!Entry.IsDirectory && Entry.Name.size() > 4 && Entry.Name.substr(Entry.Name.size() - 4) == ".loc")
            Rooms.push_back(Entry.Name);
    // The study, the hallway and the conservatory at least.
    ASSERT_GE(Rooms.size(), 3u);

    for (const std::string& Room : Rooms) {
        SCOPED_TRACE(Room);
        const std::string Path = "loc\\" + Room;
        TGXMLNode Root;
        Root.LoadFromString(Files->ReadAll(Path), Path);
        TGPtr<TBaseLocation> Location = CreateLocationFromXML(nullptr, &Library, Room, Root);
        ASSERT_NE(Location, nullptr);
        int Checked = 0;
        const TGameObjectCollection& Objects = *Location->GetObjects();
        for (int Index = 0; Index < Objects.GetCount(); ++Index) {
            const TGameObject* Object = Objects.GetItemsReadOnly(Index);
            if (!Object) continue;
            if (!Object->GetAllowMouse()) continue;
            ++Checked;
            const TBox Box = BoxOf(*Object);
            std::ostringstream Under;
            for (const TShownWidget& Widget : Shown)
                if (Box.Overlaps(Widget.Box, Margin)) Under << " " << Widget.Path << " " << Widget.Box;
            EXPECT_EQ(Under.str(), "")
                << Object->GetID() << " " << Box << " lies under widgets of the interface";
        }
        // Every room has its finds and its door.
        EXPECT_GE(Checked, 10) << "objects that take the mouse";
    }
    std::string Lines;
    for (const std::string& Line : Errors.Lines)
        Lines += Line + "\n";
    EXPECT_TRUE(Errors.Lines.empty()) << Lines;
}

} // namespace
