// The inventory panel of the game screen over a small window with the book's and the bag's widgets
// and a recording host: the book's lines (counts, fonts, strokes, empty slots), when the bag opens
// and closes, how tool icons are fitted into their buttons, presses on tools and book lines, the
// window's missing widgets, and the page turns of the book.
#include "UInventoryHelper.h"
#include "../core/DataErrorCapture.h"
#include "UBookPageAnimator.h"
#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlowState.h"
#include "UGError.h"
#include "UGLabel.h"
#include "UGWindow.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"
#include "UInventory.h"
#include "ULocation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// Adds nothing of its own when an object joins the list (no scripts run here).
class TQuietLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TQuietLocationBehavior, TLocationGameObjectBehavior)
    using TLocationGameObjectBehavior::TLocationGameObjectBehavior;
    // Leaves out what the base does when an object joins the item list.
    void AppearInItems(TGameObject* Object) override { (void)Object; }
};

// The head of the location's main channel: writes the inventory presses it gets into Log.
class TRecordingFlowState : public TFlowState {
    TG_CLASS(TRecordingFlowState, TFlowState)
    TRecordingFlowState(TBaseFlowChannel* AChannel, TLog& ALog) : TFlowState(AChannel), FLog(ALog) {}
    // Logs the object's ID and the button as a number. The tests show a right press arriving as 0,
    // so the panel always sends the primary button.
    void GameObjectInventoryMouseDown(TGameObject* Object, TGMouseButton Button) override {
        FLog.push_back("Inventory(" + Object->GetID() + "," + std::to_string(int(Button)) + ")");
        // OnPress runs after the entry is logged, so a handler that closes the bag finds the press
        // already written down.
        if (OnPress) OnPress();
    }

    // Runs after the press is written down (a script of the location acting on it).
    std::function<void()> OnPress;

private:
    // A reference to the fixture's log, shared with the host, so both write into one list in the
    // order of the calls.
    TLog& FLog;
};

// Hands the panel the window, location, inventory, animator and landing flag that the test sets in
// its fields, and logs lamp switches and sounds into the shared log.
class TRecordingHost : public TInventoryHelperHost {
public:
    explicit TRecordingHost(TLog& ALog) : FLog(ALog) {}
    TGWindow* GetScreenWindow() override { return Window; }
    TLocation* GetActiveLocation() override { return Location; }
    TInventory* GetInventory() override { return Inventory; }
    bool GetToolsLanding() override { return ToolsLanding; }
    void SwitchLampTo(TGameObject* Object) override { FLog.push_back("Lamp(" + Object->GetID() + ")"); }
    void PlaySound(const std::string& URL) override { FLog.push_back("Sound(" + URL + ")"); }
    // A URL never added with AddGraphic gives null, as for "Missing.png".
    TGGraphic* FindGraphic(const std::string& URL) override {
        const auto Found = Graphics.find(URL);
        return Found == Graphics.end() ? nullptr : Found->second.get();
    }
    TBookPageAnimator* GetBookPageAnimator() override { return Animator; }

    TGWindow* Window = nullptr;
    TLocation* Location = nullptr;
    TInventory* Inventory = nullptr;
    TBookPageAnimator* Animator = nullptr;
    bool ToolsLanding = false;
    std::map<std::string, TGPtr<TGGraphic>> Graphics;

private:
    TLog& FLog;
};

// Nests Children inside one widget element. std::to_string writes floats with six decimals, as
// "380.000000".
std::string Widget(const std::string& Name, const std::string& Class, float Left, float Top, float Width,
                   float Height, const std::string& Children = "") {
    return "<Widget Name=\"" + Name + "\" ClassName=\"" + Class + "\" Left=\"" + std::to_string(Left) +
           "\" Top=\"" + std::to_string(Top) + "\" Width=\"" + std::to_string(Width) + "\" Height=\"" +
           std::to_string(Height) + "\">" + Children + "</Widget>";
}

// Four rows of a label and a stroke over each other, LblItem01 to LblItem04 and Stroke01 to
// Stroke04, at y 30, 60, 90 and 120, each 140 x 20, in a 150 x 150 page.
std::string Page(const std::string& Name, float Left) {
    std::string Children;
    for (int D = 1; D <= 4; ++D) {
        Children += Widget("LblItem0" + std::to_string(D), "TGLabel", 0, float(D * 30), 140, 20);
        Children += Widget("Stroke0" + std::to_string(D), "TGPicture", 0, float(D * 30), 140, 20);
    }
    return Widget(Name, "TGWidget", Left, 0, 150, 150, Children);
}

// The game screen's window as far as the panel uses it, without the widgets named in Leave. The
// tool buttons are 40 x 40 in a row 50 pixels apart; the tool pictures start at the panel's corner.
std::string ScreenXML(const std::vector<std::string>& Leave = {}) {
    // Only the bags are checked against Leave, so only Bag01 to Bag03 can be left out.
    const auto Keep = [&Leave](const std::string& Name) {
        for (const auto& Left : Leave)
            if (Left == Name) return false;
        return true;
    };
    std::string Buttons, Pictures;
    // Buttons Btn01 to Btn08 at x 0, 50, ..., 350; pictures "01" to "08" all start at (0, 0), and
    // where they end up on the screen is what the panel sets.
    for (int D = 1; D <= 8; ++D) {
        Buttons += Widget("Btn0" + std::to_string(D), "TGButton", float((D - 1) * 50), 0, 40, 40);
        Pictures += Widget("0" + std::to_string(D), "TGPicture", 0, 0, 40, 40);
    }
    std::string Bags;
    for (const char* Bag : {"Bag01", "Bag02", "Bag03"})
        if (Keep(Bag)) Bags += Widget(Bag, "TGPicture", 0, 0, 400, 60);
    // The panel sits at (380, 500) inside a GameInterface at (0, 0), so slot s's button is at
    // screen x 380 + 50 s, y 500.
    const std::string Tools = Widget("Tools", "TGWidget", 380, 500, 400, 60, Bags + Buttons + Pictures);
    const std::string Book =
        Widget("Book", "TGWidget", 20, 420, 300, 170, Page("Page01", 0) + Page("Page02", 150));
    const std::string Hint =
        Widget("Hint", "TGWidget", 700, 0, 100, 100, Widget("Fire", "TGPicture", 0, 0, 50, 50));
    // The root window is named "GameScreen", which is the name the missing-widget report gives.
    return Widget("GameScreen", "TGWindow", 0, 0, 800, 600,
                  Widget("GameInterface", "TGWidget", 0, 0, 800, 600, Hint + Book + Tools));
}

class InventoryHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The globals must be empty at the start; TearDown frees them and sets them back to null
        // so the next test passes these checks.
        ASSERT_EQ(GameObjectCollector, nullptr);
        ASSERT_EQ(LocationBehaviors, nullptr);
        TGWindow::Register();
        GameObjectCollector = new TGameObjectCollection(nullptr, true);
        LocationBehaviors = new TLocationGameObjectBehaviorCollection();
        // A single behavior, the quiet one, so listing an object does nothing beyond the list
        // itself.
        LocationBehaviors->Add(new TQuietLocationBehavior(LocationBehaviors));
        Host.Inventory = &Inv;
    }
    void TearDown() override {
        // Released in the reverse of their creation in Start, then the inventory is cleared, and
        // the globals the objects were made in go last.
        Helper.reset();
        Animator.reset();
        Window.reset();
        Location.reset();
        Inv.Clear(ifsAll);
        // std::exchange hands the object to Free and leaves the global null in one step.
        TGObject::Free(std::exchange(LocationBehaviors, nullptr));
        TGObject::Free(std::exchange(GameObjectCollector, nullptr));
    }

    // The window, the panel set up on it with handlers that press by tag, and the page animator.
    void Start(const std::vector<std::string>& Leave = {}) {
        TGXMLNode XML;
        // The XML is loaded first so that the window exists and is set on the host before the
        // animator and the panel are made with that host.
        XML.LoadFromString(ScreenXML(Leave));
        Window.reset(new TGWindow());
        Window->LoadFromXML(nullptr, XML);
        Host.Window = Window.get();
        Animator.reset(new TBookPageAnimator(nullptr, Host));
        Host.Animator = Animator.get();
        Helper.reset(new TInventoryHelper(nullptr, Host));
        // Both handlers pass on the pressed widget's tag; Setup tags each line and button with its
        // slot 0 to 7, so a press reaches the panel by slot.
        Helper->Setup(
            [this](TGWidget* Sender, TGMouseButton) { Helper->ToolMouseDown(Sender->GetTag()); },
            [this](TGWidget* Sender, TGMouseButton) { Helper->BookItemMouseDown(Sender->GetTag()); });
    }
    // A location with its flags, active on the screen, whose main channel records presses.
    TLocation* ActivateLocation() {
        Location.reset(new TLocation(nullptr));
        // The recording state is made on the location's main channel and kept in FlowHead, so a
        // test can set its OnPress.
        FlowHead = new TRecordingFlowState(Location->GetFlowControl()->GetMainChannel(), Log);
        Host.Location = Location.get();
        return Location.get();
    }
    // A frame of the screen: the panel, then the window (which lets every effect finish).
    void Frame(int Count = 1) {
        for (int I = 0; I < Count; ++I) {
            // The panel goes first, so the show and hide effects it starts are run by the window's
            // update in the same frame.
            Helper->Update(10);
            Window->UpdateTree(0.01f);
        }
    }
    TGameObject* Make(const std::string& ID, const std::string& Caption, const std::string& GroupID = "") {
        // The object is in the collection but not in the inventory: it can hide another object
        // without having a line of its own.
        auto* Object = new TGameObject(GameObjectCollector, ID);
        Object->SetCaption(Caption);
        Object->SetGroupID(GroupID);
        GameObjectCollector->Add(Object);
        return Object;
    }
    TGameObject* Listed(const std::string& ID, const std::string& Caption, const std::string& GroupID = "") {
        TGameObject* Object = Make(ID, Caption, GroupID);
        // Added with false, as an item to find; Tool adds with true.
        Inv.Add(Object, false);
        return Object;
    }
    // A tool is made taken at once (taking count 1), with its caption equal to its ID.
    TGameObject* Tool(const std::string& ID, const std::string& IconURL, const std::string& GroupID = "") {
        TGameObject* Object = Make(ID, ID, GroupID);
        Object->SetIsTool(true);
        Object->SetIconURL(IconURL);
        Object->SetTakingCount(1);
        Inv.Add(Object, true);
        return Object;
    }
    void AddGraphic(const std::string& URL, float Width, float Height) {
        // A graphic with only an extent, Width x Height and no depth, which is all the fitting of
        // icons reads.
        TGPtr<TGGraphic> Gfx(new TGGraphic());
        Gfx->SetExtent({Width, Height, 0});
        Host.Graphics[URL] = std::move(Gfx);
    }
    TGWidget* W(const std::string& Path) const {
        TGWidget* Found = Window->FindWidget(Path);
        // A non-fatal expectation that names the path when it fails; the widget or null is still
        // returned.
        EXPECT_NE(Found, nullptr) << Path;
        return Found;
    }
    TGLabel* Label(int Slot) const {
        // Null if the widget at that path is not a label.
        return dynamic_cast<TGLabel*>(W(TInventoryHelper::BookLabelPath(Slot)));
    }
    bool StrokeShown(int Slot) const { return W(TInventoryHelper::BookStrokePath(Slot))->GetVisible(); }
    // Which bags show: "1", "2", "3" for Bag01 to Bag03.
    std::string Bags() const {
        // Collects the digits of the bags that show, so Bag03 alone gives "3", and a bag left out
        // of the window, like a hidden one, adds nothing.
        std::string Shown;
        for (const char* Bag : {"1", "2", "3"})
            if (const TGWidget* Found = Window->FindWidget(std::string("GameInterface\\Tools\\Bag0") + Bag);
                Found && Found->GetVisible())
                Shown += Bag;
        return Shown;
    }
    int ToolButtonsShown() const {
        int Count = 0;
        // Counts the visible tool buttons among all slots; 8 means every button shows.
        for (int Slot = 0; Slot < CInventorySlotCount; ++Slot)
            Count += W(TInventoryHelper::ToolButtonPath(Slot))->GetVisible() ? 1 : 0;
        return Count;
    }
    // What the host and the flow heard since the last call, space-separated.
    std::string Calls() {
        std::string Text;
        // Takes the log and leaves it empty, so each call reports only what came since the last
        // one, for example "Lamp(Cup2)", or "" for nothing.
        for (const auto& Item : std::exchange(Log, {}))
            Text += (Text.empty() ? "" : " ") + Item;
        return Text;
    }

    // Log is declared before Host, which binds a reference to it as it is built; members are made
    // in the order they are declared.
    TLog Log;
    TRecordingHost Host{Log};
    TInventory Inv;
    TGPtr<TGWindow> Window;
    TGPtr<TBookPageAnimator> Animator;
    TGPtr<TInventoryHelper> Helper;
    TGPtr<TLocation> Location;
    TRecordingFlowState* FlowHead = nullptr;
    // Collects the data errors reported during the test into Lines.
    TDataErrorCapture Errors;
};

// --- The book -----------------------------------------------------------------------------------

TEST_F(InventoryHelperTest, AGroupShowsHowManyAreLeftUntilOneIsLeftAndIsStruckWhenAllAreFound) {
    // Three coins of one group make one line in slot 0.
    Start();
    TGameObject* Coins[] = {Listed("Coin1", "Coin", "Coins"), Listed("Coin2", "Coin", "Coins"),
                            Listed("Coin3", "Coin", "Coins")};
    // With n of 3 taken, 3 - n are left: 3 left gives "Coin (3)", 2 gives "Coin (2)", 1 gives
    // "Coin" without a count, and 0 left gives the taken font and the stroke.
    const struct {
        int Taken;
        const char* Text;
        const char* Font;
        bool Struck;
    } Cases[] = {
        {0, "Coin (3)", "ItemsDef.fnt", false},
        {1, "Coin (2)", "ItemsDef.fnt", false},
        {2, "Coin", "ItemsDef.fnt", false},
        {3, "Coin", "ItemsTaken.fnt", true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Taken);
        // Each case sets all three counts from scratch: the first Taken coins are taken and the
        // rest are not.
        for (int I = 0; I < 3; ++I)
            Coins[I]->SetTakingCount(I < Case.Taken ? 1 : 0);
        Frame(2);
        EXPECT_TRUE(Label(0)->GetVisible());
        EXPECT_EQ(Label(0)->GetData(), Case.Text);
        EXPECT_EQ(Label(0)->GetFontURL(), Case.Font);
        EXPECT_EQ(StrokeShown(0), Case.Struck);
    }
    // A line found again (a group refilled by the location) loses its stroke.
    Coins[0]->SetTakingCount(0);
    Frame();
    EXPECT_FALSE(StrokeShown(0));
    EXPECT_EQ(Label(0)->GetFontURL(), "ItemsDef.fnt");
}

TEST_F(InventoryHelperTest, TheStrokeIsDrawnWithItsShowEffectOnlyOnceTheStrokeIsAtRest) {
    Start();
    TGameObject* Key = Listed("Key", "Key");
    Frame();
    TGWidget* Stroke = W(TInventoryHelper::BookStrokePath(0));
    ASSERT_FALSE(Stroke->GetVisible());
    Key->SetTakingCount(1);
    // A single panel update without the window's update starts the show effect but cannot finish
    // it.
    Helper->Update(10);
    // The show effect has started and is not over before the window's next update.
    EXPECT_TRUE(Stroke->GetVisible());
    EXPECT_EQ(Stroke->GetState(), wsShowing);
    Window->UpdateTree(0.01f);
    EXPECT_EQ(Stroke->GetState(), wsDefault);
    // Visible and settled: no second show.
    Helper->Update(10);
    EXPECT_EQ(Stroke->GetState(), wsDefault);
}

TEST_F(InventoryHelperTest, AnObjectHiddenBehindAVisibleObjectIsListedInTheHiddenFont) {
    Start();
    // The cloth is only in the collection; it is visible and has no line.
    Make("Cloth", "Cloth");
    TGameObject* Book = Listed("Book", "Book");
    Book->SetHiddenBy("Cloth");
    Frame();
    EXPECT_EQ(Label(0)->GetFontURL(), "ItemsHidd.fnt");
    EXPECT_FALSE(StrokeShown(0));
    // Once the cloth is gone the book is an ordinary line.
    GameObjectCollector->GetByID("Cloth")->SetVisible(false);
    Frame();
    EXPECT_EQ(Label(0)->GetFontURL(), "ItemsDef.fnt");
}

TEST_F(InventoryHelperTest, FiveGroupsFillTheFirstPageAndTheFirstSlotOfTheSecond) {
    Start();
    // Five groups: slots 0 to 3 on the first page and slot 4 as the first line of the second.
    const char* Names[] = {"Apple", "Bell", "Candle", "Dice", "Egg"};
    for (const char* Name : Names)
        Listed(Name, Name);
    Frame();
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        SCOPED_TRACE(Slot);
        EXPECT_EQ(Label(Slot)->GetVisible(), Slot < 5);
        EXPECT_FALSE(StrokeShown(Slot));
        if (Slot < 5) {
            EXPECT_EQ(Label(Slot)->GetData(), Names[Slot]);
        }
    }
    EXPECT_EQ(W("GameInterface\\Book\\Page02\\LblItem01")->GetVisible(), true);
    EXPECT_EQ(dynamic_cast<TGLabel*>(W("GameInterface\\Book\\Page02\\LblItem01"))->GetData(), "Egg");
    EXPECT_FALSE(W("GameInterface\\Book\\Page02\\LblItem02")->GetVisible());
    // A taken empty slot stays empty: the list shrinks to one group.
    Inv.Clear(InventoryFlags(ifItems));
    Listed("Fan", "Fan")->SetTakingCount(1);
    Frame();
    EXPECT_TRUE(Label(0)->GetVisible());
    EXPECT_TRUE(StrokeShown(0));
    for (int Slot = 1; Slot < CInventorySlotCount; ++Slot) {
        EXPECT_FALSE(Label(Slot)->GetVisible()) << Slot;
        EXPECT_FALSE(StrokeShown(Slot)) << Slot;
    }
}

TEST_F(InventoryHelperTest, SlotsMapToTheTwoPages) {
    const struct {
        int Slot;
        const char* Label;
        const char* Stroke;
        const char* Button;
        const char* Picture;
    } Cases[] = {
        {0, "GameInterface\\Book\\Page01\\LblItem01", "GameInterface\\Book\\Page01\\Stroke01",
         "GameInterface\\Tools\\Btn01", "GameInterface\\Tools\\01"},
        {3, "GameInterface\\Book\\Page01\\LblItem04", "GameInterface\\Book\\Page01\\Stroke04",
         "GameInterface\\Tools\\Btn04", "GameInterface\\Tools\\04"},
        {4, "GameInterface\\Book\\Page02\\LblItem01", "GameInterface\\Book\\Page02\\Stroke01",
         "GameInterface\\Tools\\Btn05", "GameInterface\\Tools\\05"},
        {7, "GameInterface\\Book\\Page02\\LblItem04", "GameInterface\\Book\\Page02\\Stroke04",
         "GameInterface\\Tools\\Btn08", "GameInterface\\Tools\\08"},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(TInventoryHelper::BookLabelPath(Case.Slot), Case.Label);
        EXPECT_EQ(TInventoryHelper::BookStrokePath(Case.Slot), Case.Stroke);
        EXPECT_EQ(TInventoryHelper::ToolButtonPath(Case.Slot), Case.Button);
        EXPECT_EQ(TInventoryHelper::ToolPicturePath(Case.Slot), Case.Picture);
    }
    // Only slots 0 to 7 exist; -1 and 8 throw.
    for (int Slot : {-1, 8})
        EXPECT_THROW(TInventoryHelper::BookLabelPath(Slot), Exception) << Slot;
}

TEST_F(InventoryHelperTest, SetupTagsTheSlotsAndPressesReachThePanelBySlot) {
    Start();
    // A visible lamp fire means the lamp is lit, so a press on a line switches the lamp.
    W(TInventoryHelper::CLampFirePath)->SetVisible(true);
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        const std::string Name = "Thing" + std::to_string(Slot);
        Listed(Name, Name);
    }
    Frame();
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        TGWidget* Line = W(TInventoryHelper::BookLabelPath(Slot));
        EXPECT_EQ(Line->GetTag(), Slot);
        EXPECT_TRUE(Line->GetAllowMouse());
        EXPECT_EQ(W(TInventoryHelper::ToolButtonPath(Slot))->GetTag(), Slot);
        EXPECT_TRUE(W(TInventoryHelper::ToolButtonPath(Slot))->GetAllowMouse());
    }
    W(TInventoryHelper::BookLabelPath(6))->MouseDown(mbLeft);
    EXPECT_EQ(Calls(), "Lamp(Thing6)");
}

TEST_F(InventoryHelperTest, ABookPressWithTheLampLitSwitchesTheLampToTheFirstObjectLeft) {
    Start();
    // Slot 0 is the cups, with Cup1 taken and Cup2 not; slot 1 is the ring, taken; slot 2 is
    // empty.
    TGameObject* Cup1 = Listed("Cup1", "Cup", "Cups");
    Listed("Cup2", "Cup", "Cups");
    Listed("Ring", "Ring")->SetTakingCount(1);
    Cup1->SetTakingCount(1);
    Frame();
    TGWidget* Fire = W(TInventoryHelper::CLampFirePath);
    const struct {
        bool Lit;
        int Slot;
        const char* Calls;
    } Cases[] = {
        {true, 0, "Lamp(Cup2)"}, // the first object of the group not taken yet
        {true, 1, ""},           // every object of the line is found
        {true, 2, ""},           // an empty slot
        {false, 0, ""},          // without the lamp nothing happens
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Slot);
        Fire->SetVisible(Case.Lit);
        // Every case starts from the same inventory; only the fire's visibility and the slot
        // change.
        Helper->BookItemMouseDown(Case.Slot);
        EXPECT_EQ(Calls(), Case.Calls);
    }
    // Out-of-range slots throw whether or not the lamp is lit.
    for (int Slot : {-1, 8})
        EXPECT_THROW(Helper->BookItemMouseDown(Slot), Exception) << Slot;
}

// --- The tools bag ------------------------------------------------------------------------------

TEST_F(InventoryHelperTest, TheBagStartsClosedWithItsToolsHidden) {
    Start();
    Frame();
    EXPECT_EQ(Helper->GetToolsStatus(), tsClosed);
    EXPECT_EQ(Bags(), "1");
    EXPECT_EQ(ToolButtonsShown(), 0);
    // Starting closed plays no bag sound.
    EXPECT_EQ(Calls(), "");
}

TEST_F(InventoryHelperTest, AHiddenListedObjectOpensTheBagWithToolsAndPickingItClosesItAgain) {
    Start();
    Make("Cloth", "Cloth");
    Listed("Key", "Key");
    TGameObject* Book = Listed("Book", "Book");
    Book->SetHiddenBy("Cloth");
    // Three frames give the bag's queued states time to run through.
    Frame(3);
    EXPECT_EQ(Helper->GetToolsStatus(), tsOpenedWithTools);
    EXPECT_EQ(Bags(), "3");
    EXPECT_EQ(ToolButtonsShown(), 8);
    // A single open, so a single sound.
    EXPECT_EQ(Calls(), "Sound(UI\\GameScreen\\bagOpenClose.ogg)");
    // Picking the hidden object leaves only the key, which is not hidden, so the bag closes.
    Book->SetTakingCount(1);
    Frame(3);
    EXPECT_EQ(Helper->GetToolsStatus(), tsClosed);
    EXPECT_EQ(Bags(), "1");
    EXPECT_EQ(ToolButtonsShown(), 0);
}

TEST_F(InventoryHelperTest, AToolLandingInTheClosedBagOpensItWithoutTools) {
    Start();
    Frame();
    // A landing tool with nothing hidden to find opens the bag to Bag02, without tool buttons.
    Host.ToolsLanding = true;
    Frame(3);
    EXPECT_EQ(Helper->GetToolsStatus(), tsOpenedWithoutTools);
    EXPECT_EQ(Bags(), "2");
    EXPECT_EQ(ToolButtonsShown(), 0);
    EXPECT_EQ(Calls(), "Sound(UI\\GameScreen\\bagOpenClose.ogg)");
    // A hidden object to find while the tool lands: the landing decides.
    Make("Cloth", "Cloth");
    Listed("Book", "Book")->SetHiddenBy("Cloth");
    // While the tool lands, the hidden book does not change the bag to the tools.
    Frame(2);
    EXPECT_EQ(Helper->GetToolsStatus(), tsOpenedWithoutTools);
    // Once it has landed, the hidden object opens the tools.
    Host.ToolsLanding = false;
    Frame(3);
    EXPECT_EQ(Helper->GetToolsStatus(), tsOpenedWithTools);
    EXPECT_EQ(Bags(), "3");
}

TEST_F(InventoryHelperTest, TheBagClosesWhenTheToolHasLanded) {
    Start();
    Host.ToolsLanding = true;
    Frame(3);
    ASSERT_EQ(Helper->GetToolsStatus(), tsOpenedWithoutTools);
    Host.ToolsLanding = false;
    Frame(3);
    EXPECT_EQ(Helper->GetToolsStatus(), tsClosed);
    EXPECT_EQ(Bags(), "1");
}

TEST_F(InventoryHelperTest, TheLocationsFlagsKeepTheBagOpenOrClosedBeforeAnythingElse) {
    Start();
    Make("Cloth", "Cloth");
    TGameObject* Hidden = Listed("Book", "Book");
    TLocation* Place = ActivateLocation();
    // The cases run in order on one bag, each starting from the status the case before left.
    // Keeping closed beats every other flag, keeping open comes next, and then a hidden item opens
    // with tools.
    const struct {
        bool KeepOpened, KeepClosed, Landing, HiddenItem;
        TToolsStatus Status;
        const char* Bags;
    } Cases[] = {
        {true, false, false, false, tsOpenedWithTools, "3"},
        {true, false, true, false, tsOpenedWithTools, "3"},
        {false, true, false, true, tsClosed, "1"},
        {true, true, true, true, tsClosed, "1"}, // closed wins over open
        {false, false, false, true, tsOpenedWithTools, "3"},
        {false, false, true, true, tsOpenedWithTools, "3"}, // a landing leaves an open bag as it is
        {false, false, false, false, tsClosed, "1"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(&Case - Cases);
        Place->SetKeepToolsOpened(Case.KeepOpened);
        Place->SetKeepToolsClosed(Case.KeepClosed);
        Host.ToolsLanding = Case.Landing;
        Hidden->SetHiddenBy(Case.HiddenItem ? "Cloth" : "");
        Frame(3);
        EXPECT_EQ(Helper->GetToolsStatus(), Case.Status);
        EXPECT_EQ(Bags(), Case.Bags);
    }
}

TEST_F(InventoryHelperTest, OpeningReplacesAClosingThatHasNotRunYet) {
    Start();
    Frame();
    // Neither call has run yet: both wait in the queue.
    Helper->CloseTools();
    Helper->OpenTools(false);
    EXPECT_EQ(Helper->GetToolsStateQueue()->GetCount(), 3);
    // The second opening replaces the first queued work, so a single update reaches the opened
    // status with tools and leaves one entry.
    Helper->OpenTools(true);
    Helper->GetToolsStateQueue()->Update(10);
    EXPECT_EQ(Helper->GetToolsStatus(), tsOpenedWithTools);
    EXPECT_EQ(Helper->GetToolsStateQueue()->GetCount(), 1);
}

TEST_F(InventoryHelperTest, ABagStillMovingWhenTheBagTurnsIsPutRightOnceItHasSettled) {
    Start();
    Host.ToolsLanding = true;
    Frame(3);
    ASSERT_EQ(Bags(), "2");
    // Close and open again within one frame of the window: Bag02 is still hiding when the
    // opening wants it shown.
    Host.ToolsLanding = false;
    // Two panel updates with no landing start the closing; two more with the landing again start
    // an opening while the window, not updated, still has Bag02 hiding.
    Helper->Update(10);
    Helper->Update(10);
    Host.ToolsLanding = true;
    Helper->Update(10);
    Helper->Update(10);
    ASSERT_EQ(Helper->GetToolsStatus(), tsOpenedWithoutTools);
    // Once the window has run its effects, Bag02 is shown again instead of being left hidden.
    Frame(3);
    EXPECT_EQ(Bags(), "2");
}

// --- Tool pictures and presses ------------------------------------------------------------------

TEST_F(InventoryHelperTest, ToolIconsAreFittedIntoTheirButtonsKeepingTheirShapeAndCentred) {
    Start();
    // Keeping the tools open lets the bag show its pictures with no hidden object to find.
    ActivateLocation()->SetKeepToolsOpened(true);
    // Buttons are 40 x 40 at x = 380 + 50 * slot, y = 500.
    const struct {
        const char* Icon;
        float Width, Height;     // of the icon
        float Left, Top, PW, PH; // the picture on the screen
    } Cases[] = {
        {"Wide.png", 80, 40, 380, 510, 40, 20},   // twice as wide as the button: half size, centred
        {"Tall.png", 20, 80, 445, 500, 10, 40},   // twice as tall
        {"Small.png", 10, 5, 480, 510, 40, 20},   // smaller icons grow to fit
        {"Square.png", 40, 40, 530, 500, 40, 40}, // fits exactly
    };
    TGameObject* Wide = nullptr;
    for (const auto& Case : Cases) {
        AddGraphic(Case.Icon, Case.Width, Case.Height);
        TGameObject* Made = Tool(std::string("Tool") + Case.Icon, Case.Icon);
        // The first tool made, the wide one, is kept to be removed later.
        if (!Wide) Wide = Made;
    }
    Frame(3);
    for (int Slot = 0; Slot < 4; ++Slot) {
        const auto& Case = Cases[Slot];
        SCOPED_TRACE(Case.Icon);
        auto* Picture = dynamic_cast<TGPicture*>(W(TInventoryHelper::ToolPicturePath(Slot)));
        ASSERT_NE(Picture, nullptr);
        EXPECT_EQ(Picture->GetGfx(), Host.FindGraphic(Case.Icon));
        EXPECT_TRUE(Picture->GetVisible());
        const TGRectFloat R = Picture->GetScreenRect();
        EXPECT_FLOAT_EQ(R.Left, Case.Left);
        EXPECT_FLOAT_EQ(R.Top, Case.Top);
        EXPECT_FLOAT_EQ(R.Width(), Case.PW);
        EXPECT_FLOAT_EQ(R.Height(), Case.PH);
    }
    // Slots 4 to 7 have no tool, so no graphic.
    for (int Slot = 4; Slot < CInventorySlotCount; ++Slot)
        EXPECT_EQ(dynamic_cast<TGPicture*>(W(TInventoryHelper::ToolPicturePath(Slot)))->GetGfx(), nullptr);
    // A tool that leaves the bag empties its slot; the others move up.
    Inv.Remove(Wide);
    Frame();
    EXPECT_EQ(dynamic_cast<TGPicture*>(W(TInventoryHelper::ToolPicturePath(0)))->GetGfx(),
              Host.FindGraphic("Tall.png"));
    EXPECT_EQ(dynamic_cast<TGPicture*>(W(TInventoryHelper::ToolPicturePath(3)))->GetGfx(), nullptr);
}

TEST_F(InventoryHelperTest, AnIconOrAButtonWithoutAreaShowsNothing) {
    Start();
    ActivateLocation()->SetKeepToolsOpened(true);
    // A graphic of zero height has no area to fit.
    AddGraphic("Flat.png", 30, 0);
    AddGraphic("Fine.png", 20, 20);
    Tool("Flat", "Flat.png");
    Tool("Fine", "Fine.png");
    // "Missing.png" was never added, so FindGraphic gives null.
    Tool("Missing", "Missing.png");
    // A button of zero width leaves no room even for the fine icon in slot 1.
    W(TInventoryHelper::ToolButtonPath(1))->SetWidth(0);
    Frame(3);
    for (int Slot = 0; Slot < 3; ++Slot) {
        SCOPED_TRACE(Slot);
        auto* Picture = dynamic_cast<TGPicture*>(W(TInventoryHelper::ToolPicturePath(Slot)));
        EXPECT_EQ(Picture->GetGfx(), nullptr);
    }
    // With the width back, the fine icon is fitted on the next frame.
    W(TInventoryHelper::ToolButtonPath(1))->SetWidth(40);
    Frame();
    EXPECT_EQ(dynamic_cast<TGPicture*>(W(TInventoryHelper::ToolPicturePath(1)))->GetGfx(),
              Host.FindGraphic("Fine.png"));
}

TEST_F(InventoryHelperTest, AToolPressReachesTheMainChannelsTopStateAsAnInventoryPress) {
    Start();
    ActivateLocation()->SetKeepToolsOpened(true);
    Tool("Hammer", "");
    Tool("Nail1", "", "Nails");
    Tool("Nail2", "", "Nails");
    Frame(3);
    // Drops what was logged while the bag opened.
    Calls();
    W(TInventoryHelper::ToolButtonPath(0))->MouseDown(mbLeft);
    EXPECT_EQ(Calls(), "Inventory(Hammer,0)");
    // The group's first object, always with the primary button.
    W(TInventoryHelper::ToolButtonPath(1))->MouseDown(mbRight);
    EXPECT_EQ(Calls(), "Inventory(Nail1,0)");
    // A slot without a tool group.
    Helper->ToolMouseDown(2);
    EXPECT_EQ(Calls(), "");
    for (int Slot : {-1, 8})
        EXPECT_THROW(Helper->ToolMouseDown(Slot), Exception) << Slot;
    // An empty main channel hears nothing; neither does a screen without location.
    Location->GetFlowControl()->GetMainChannel()->Clear();
    Helper->ToolMouseDown(0);
    Host.Location = nullptr;
    Helper->ToolMouseDown(0);
    EXPECT_EQ(Calls(), "");
}

TEST_F(InventoryHelperTest, AToolPressOnAClosedBagGoesNowhere) {
    Start();
    ActivateLocation();
    Tool("Hammer", "");
    Frame(3);
    ASSERT_EQ(Helper->GetToolsStatus(), tsClosed);
    // The tool is listed but the bag is closed, so the press is dropped.
    Helper->ToolMouseDown(0);
    EXPECT_EQ(Calls(), "");
}

TEST_F(InventoryHelperTest, AToolPressWhoseHandlerClosesTheBagLeavesTheBagClosing) {
    Start();
    ActivateLocation()->SetKeepToolsOpened(true);
    Tool("Hammer", "");
    Frame(3);
    ASSERT_EQ(Helper->GetToolsStatus(), tsOpenedWithTools);
    Calls();
    // The state handling the press is dropped from the queue while its handler runs.
    FlowHead->OnPress = [this] {
        Location->SetKeepToolsOpened(false);
        Helper->CloseTools();
    };
    Helper->ToolMouseDown(0);
    EXPECT_EQ(Calls(), "Inventory(Hammer,0)");
    Frame(3);
    EXPECT_EQ(Helper->GetToolsStatus(), tsClosed);
    EXPECT_EQ(Bags(), "1");
}

// --- Missing widgets ----------------------------------------------------------------------------

TEST_F(InventoryHelperTest, AMissingWidgetIsReportedOnceWithTheWindowAndPlayGoesOn) {
    // Bag02 is left out of the window, and the landing opens, closes and opens the bag, looking
    // for Bag02 on each open.
    Start({"Bag02"});
    Host.ToolsLanding = true;
    Frame(5);
    Host.ToolsLanding = false;
    Frame(5);
    Host.ToolsLanding = true;
    Frame(5);
    // A single report, naming both the path and the window, for all three looks.
    EXPECT_EQ(Errors.Lines,
              (std::vector<std::string>{
                  "gloamwick: Widget \"GameInterface\\Tools\\Bag02\" not found in \"GameScreen\""}));
    EXPECT_EQ(Helper->GetToolsStatus(), tsOpenedWithoutTools);
    // The status goes on as if Bag02 were there, but no bag shows: Bag02 is missing and the others
    // are hidden.
    EXPECT_EQ(Bags(), "");
}

// --- Page turns ---------------------------------------------------------------------------------

class BookPageAnimatorTest : public InventoryHelperTest {
protected:
    // Looks the pages up by the animator's own paths.
    TGWidget* Page1() const { return W(TBookPageAnimator::CPage1Path); }
    TGWidget* Page2() const { return W(TBookPageAnimator::CPage2Path); }
};

TEST_F(BookPageAnimatorTest, APageTurnHidesBothPagesWithTheSoundAndShowsThemOnceTheyAreGone) {
    Start();
    Listed("Key", "Key");
    Frame();
    Calls();
    // A turn plays the page sound and starts hiding both pages.
    Animator->NextPage();
    EXPECT_EQ(Calls(), "Sound(UI\\Journal\\page.ogg)");
    EXPECT_EQ(Page1()->GetState(), wsHiding);
    EXPECT_EQ(Page2()->GetState(), wsHiding);
    // While the old page turns away its lines stay.
    EXPECT_FALSE(Animator->IsBookItemsUpdateAllowed());
    // The inventory changes while the pages hide, but the panel's update keeps the old line.
    Inv.Clear(InventoryFlags(ifItems));
    Listed("Lamp", "Lamp");
    Helper->Update(10);
    EXPECT_EQ(Label(0)->GetData(), "Key");
    // Not shown again until both are hidden and at rest.
    Animator->UpdatePages();
    EXPECT_EQ(Page1()->GetState(), wsHiding);
    // The window's update finishes the hide: both pages are at rest and hidden, and the lines may
    // be written again.
    Window->UpdateTree(0.01f);
    EXPECT_FALSE(Page1()->GetVisible());
    EXPECT_FALSE(Page2()->GetVisible());
    EXPECT_TRUE(Animator->IsBookItemsUpdateAllowed());
    Helper->Update(10);
    EXPECT_EQ(Label(0)->GetData(), "Lamp");
    // With the lines rewritten, the pages come back with their show effect.
    Animator->UpdatePages();
    EXPECT_TRUE(Page1()->GetVisible());
    EXPECT_TRUE(Page2()->GetVisible());
    EXPECT_EQ(Page1()->GetState(), wsShowing);
}

TEST_F(BookPageAnimatorTest, PagesStayHiddenWhileTheBookIsHiddenOrMoving) {
    Start();
    Animator->NextPage();
    Window->UpdateTree(0.01f);
    TGWidget* Book = W(TBookPageAnimator::CBookPath);
    // A hidden book keeps the pages hidden.
    Book->SetVisible(false);
    Animator->UpdatePages();
    EXPECT_FALSE(Page1()->GetVisible());
    // The book is shown, but its show effect is still running, so the pages wait until the
    // window's next update.
    Book->Show();
    Animator->UpdatePages();
    EXPECT_FALSE(Page1()->GetVisible());
    Window->UpdateTree(0.01f);
    Animator->UpdatePages();
    EXPECT_TRUE(Page1()->GetVisible());
    EXPECT_TRUE(Page2()->GetVisible());
}

TEST_F(BookPageAnimatorTest, SkippedTurnsHideThePagesAtOnceWithoutSoundAndAreCountedDown) {
    Start();
    // The next two turns are skipped, counted down 2 to 1 to 0; the third turn plays.
    Animator->SkipNextAnimation(2);
    const struct {
        int SkipsLeft;
        const char* Calls;
        TGWidgetState State;
    } Turns[] = {
        {1, "", wsDefault},
        {0, "", wsDefault},
        {0, "Sound(UI\\Journal\\page.ogg)", wsHiding},
    };
    for (const auto& Turn : Turns) {
        SCOPED_TRACE(&Turn - Turns);
        Animator->NextPage();
        EXPECT_EQ(Animator->GetSkipNextAnimation(), Turn.SkipsLeft);
        EXPECT_EQ(Calls(), Turn.Calls);
        EXPECT_EQ(Page1()->GetState(), Turn.State);
        // A skipped turn hides the pages at once, with no effect, so they are invisible and at
        // rest.
        if (Turn.State == wsDefault) {
            EXPECT_FALSE(Page1()->GetVisible());
            EXPECT_FALSE(Page2()->GetVisible());
        }
        // After every turn the pages are brought back before the next one, so each turn starts
        // from visible pages.
        Window->UpdateTree(0.01f);
        Animator->UpdatePages();
        Window->UpdateTree(0.01f);
        ASSERT_TRUE(Page1()->GetVisible());
    }
    // A negative count leaves no skips: the count stays at 0.
    Animator->SkipNextAnimation(-4);
    EXPECT_EQ(Animator->GetSkipNextAnimation(), 0);
}

TEST_F(BookPageAnimatorTest, LockedLeafingNeitherTurnsPagesNorRefreshesTheBook) {
    Start();
    Listed("Key", "Key");
    Frame();
    Calls();
    // With leafing locked the turn does nothing: no sound, pages at rest, and the skip count stays
    // 1.
    Animator->SetLeafingLocked(true);
    Animator->SkipNextAnimation(1);
    Animator->NextPage();
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(Page1()->GetVisible());
    EXPECT_EQ(Page1()->GetState(), wsDefault);
    EXPECT_EQ(Animator->GetSkipNextAnimation(), 1);
    EXPECT_FALSE(Animator->IsBookItemsUpdateAllowed());
    // The cleared inventory does not reach the book while leafing is locked, so the key's line
    // still shows.
    Inv.Clear(InventoryFlags(ifItems));
    Frame();
    EXPECT_TRUE(Label(0)->GetVisible());
    // Unlocking lets the panel write the book again, and the empty inventory hides the line.
    Animator->SetLeafingLocked(false);
    Frame();
    EXPECT_FALSE(Label(0)->GetVisible());
}

} // namespace
