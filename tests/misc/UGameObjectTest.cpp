// Game objects: their element in a location and in a saved game, placement and hit tests,
// hiding, positions, and the registry that owns them and hands them to scripts.
#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "UGApp.h"
#include "UGBitmap.h"
#include "UGError.h"
#include "UGRandom.h"
#include "UGSymbol.h"
#include "UGXMLNode.h"
#include "UGameObjectCollection.h"
#include "UGameScriptObjects.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// A registry of the test's own in place of the program's.
class TRegistryScope {
public:
    // Swaps a fresh registry into the global GameObjectCollector for the scope's lifetime and
    // keeps the old one. The true flag gives the sorted registry that GameObjectCollectionTest
    // checks. The false flag used for a location list keeps insertion order instead.
    TRegistryScope()
        : FPrevious(std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true))) {}
    // The global is pointed back at the previous registry first, and only then is the test's
    // registry passed to TGObject::Free. Objects registered during the test go with that registry.
    ~TRegistryScope() { TGObject::Free(std::exchange(GameObjectCollector, FPrevious)); }
    // Copying is deleted because two copies would both restore FPrevious and free the same
    // registry twice.
    TRegistryScope(const TRegistryScope&) = delete;
    TRegistryScope& operator=(const TRegistryScope&) = delete;

private:
    // The registry that was global before this scope, put back by the destructor.
    TGameObjectCollection* FPrevious;
};

// Returns an owning pointer, so callers can write *Parse(...) inline. The node then lives until
// the end of the full expression that uses it.
TGPtr<TGXMLNode> Parse(const std::string& Xml) {
    TGPtr<TGXMLNode> Node(new TGXMLNode());
    Node->LoadFromString(Xml);
    return Node;
}

// Keys the values by attribute name in a std::map. Two nodes then compare equal whatever order
// their attributes were written in.
std::map<std::string, std::string> AttributesOf(const TGXMLNode& Node) {
    std::map<std::string, std::string> Result;
    for (int I = 0; I < Node.GetAttributeCount(); ++I)
        Result[Node.GetAttribute(I).Name] = Node.GetStrAttr(Node.GetAttribute(I).Name);
    return Result;
}

// A registered object of the registry, loaded from Xml.
TGameObject* Register(const std::string& Xml) {
    // The object is loaded before Add so the registry already has its ID when it inserts it. The
    // registry uses the ID to sort and to refuse duplicates.
    auto* Obj = new TGameObject(GameObjectCollector);
    Obj->LoadFromXML(*Parse(Xml));
    GameObjectCollector->Add(Obj);
    return Obj;
}

// One element setting the attributes the round trip checks. It has two alternative positions, the
// second giving only Left, and two dynamic properties.
const char* const EveryAttribute =
    R"(<Object ID="Quill" GroupID="Writing" LocationBehaviorName="Pickable" InventoryBehaviorName="Actable")"
    R"( GfxURL="Objects\Quill.png" IconURL="Icons\Quill.png" TakenURL="Objects\QuillTaken.png")"
    R"( CursorURL="Cursors\Quill.png" FullCursor="True" Left="10.5" Top="20" Width="30" Height="40.25")"
    R"( Angle="12.5" Color="2164260863" HiddenBy="Book,Cup" Caption="$#ITEM#Quill$" TakingCount="2")"
    R"( Visible="False" IsTool="True" ExtentHit="True" AllowMouse="True" SavedElapsedTime="250")"
    R"( BackPackCursorURL="Cursors\Bag.png" PageMin="1" PageMax="2" PageSpace="3" DenyHint="True")"
    R"( HotSpot="True" PickingSfx="Sfx\Pick.ogg" UsingSfx="Sfx\Use.ogg" LockedInEditor="True">)"
    R"(<GameObjectPosition Left="1" Top="2" Width="3" Height="4" Angle="5" Color="16777215"/>)"
    R"(<GameObjectPosition Left="7"/>)"
    R"(<DynProperties><DynProperty Name="OnPick" Type="8" Value="Picked = 1"/>)"
    R"(<DynProperty Name="Count" Type="3" Value="7"/></DynProperties></Object>)";

// Loads, spot-checks parsed values, saves, and compares the written attributes with the source. It
// then reloads the save and requires a byte-identical second save, so load and save must undo each
// other for this data.
TEST(GameObjectXMLTest, EveryAttributeSurvivesASaveAndALoad) {
    TRegistryScope Registry;
    TGameObject Original(nullptr);
    Original.LoadFromXML(*Parse(EveryAttribute));
    EXPECT_EQ(Original.GetID(), "Quill");
    EXPECT_FLOAT_EQ(Original.GetWidth(), 30);
    EXPECT_FLOAT_EQ(Original.GetHeight(), 40.25f);
    EXPECT_EQ(Original.GetColor(), 2164260863u);
    EXPECT_EQ(Original.GetPositions()->GetCount(), 2);
    // The second position gives no Color, so this shows a missing Color loads as clWhite.
    EXPECT_EQ(Original.GetPositions()->GetPosition(1).Color, clWhite);
    // The property is declared as "Count" but is looked up as "count", so property lookup ignores
    // case.
    EXPECT_EQ(Original.GetAttrs()->GetProp("count").AsInt64(), 7);
    // A plain load does not mark the object as changed.
    EXPECT_FALSE(Original.GetChanged());

    const TGPtr<TGXMLNode> Saved = Original.SaveToXML();
    std::map<std::string, std::string> Expected = AttributesOf(*Parse(EveryAttribute));
    std::map<std::string, std::string> Written = AttributesOf(*Saved);
    // Numbers are written in their own form; compare them as numbers.
    for (const char* Name : {"Left", "Top", "Width", "Height", "Angle", "SavedElapsedTime"}) {
        // Each numeric pair is erased once compared. The map equality below then covers only the
        // text attributes, such as URLs, flags and "Book,Cup", which must come back exactly.
        EXPECT_FLOAT_EQ(std::stof(Written[Name]), std::stof(Expected[Name])) << Name;
        Written.erase(Name);
        Expected.erase(Name);
    }
    EXPECT_EQ(Written, Expected);
    // The position list and the attributes follow as children.
    ASSERT_EQ(Saved->GetChilds("GameObjectPosition").GetCount(), 2);
    // The position that gave only Left is written back with only Left, so defaults of a position
    // are not written.
    EXPECT_EQ(AttributesOf(*Saved->GetChilds("GameObjectPosition").GetItem(1)),
              (std::map<std::string, std::string>{{"Left", "7"}}));
    ASSERT_NE(Saved->FindChild("DynProperties"), nullptr);

    TGameObject Reloaded(nullptr);
    Reloaded.LoadFromXML(*Saved);
    const TGPtr<TGXMLNode> SavedAgain = Reloaded.SaveToXML();
    // Compares the whole document text, children included, so the order of children and attributes
    // must also be stable across a reload.
    EXPECT_EQ(SavedAgain->SaveToString(0), Saved->SaveToString(0));
}

// Only these nine attributes appear for an object that sets nothing. Any other attribute at its
// default, such as GfxURL or Angle, is left out.
TEST(GameObjectXMLTest, AFreshObjectWritesOnlyWhatTheFormatAlwaysWrites) {
    TGameObject Obj(nullptr, "Plain");
    const TGPtr<TGXMLNode> Saved = Obj.SaveToXML();
    std::set<std::string> Names;
    for (int I = 0; I < Saved->GetAttributeCount(); ++I)
        Names.insert(Saved->GetAttribute(I).Name);
    EXPECT_EQ(Names, (std::set<std::string>{"ID", "Left", "Top", "Width", "Height", "TakingCount", "Visible",
                                            "ExtentHit", "AllowMouse"}));
    // The attribute list is always written, even empty.
    EXPECT_NE(Saved->FindChild("DynProperties"), nullptr);
}

// Each row gives the shorthand attributes and the page range they must produce.
// AddToHintList="True" gives 0..99 unless PageMax is given, as in 0..3. Shuffle="False" forces
// PageMin to 1 even over PageMin="4". With only Shuffle="False", PageMax stays 0.
TEST(GameObjectXMLTest, ShorthandsOfTheDataSetThePageRange) {
    struct TCase {
        const char* Attributes;
        int PageMin;
        int PageMax;
    };
    const TCase Cases[] = {
        {R"(AddToHintList="True")", 0, 99},       {R"(AddToHintList="True" PageMax="3")", 0, 3},
        {R"(AddToHintList="False")", 0, 0},       {R"(Shuffle="False")", 1, 0},
        {R"(Shuffle="False" PageMin="4")", 1, 0}, {R"(AddToHintList="True" Shuffle="False")", 1, 99},
        {R"(PageMin="2" PageMax="5")", 2, 5},
    };
    for (const TCase& Case : Cases) {
        TGameObject Obj(nullptr);
        Obj.LoadFromXML(*Parse(std::string(R"(<Object ID="A" Left="0" Top="0" Width="1" Height="1" )") +
                               Case.Attributes + "/>"));
        EXPECT_EQ(Obj.GetPageMin(), Case.PageMin) << Case.Attributes;
        EXPECT_EQ(Obj.GetPageMax(), Case.PageMax) << Case.Attributes;
        // The hint-list flag follows the range: true exactly when PageMax > 0. For example, 0..99
        // gives true and 1..0 gives false.
        EXPECT_EQ(Obj.GetAddToHintList(), Case.PageMax > 0) << Case.Attributes;
        // The shorthands are never written back: the range is.
        const TGPtr<TGXMLNode> Saved = Obj.SaveToXML();
        EXPECT_FALSE(Saved->HasAttr("AddToHintList") || Saved->HasAttr("Shuffle")) << Case.Attributes;
    }
}

// When saving a tool with no IconURL, its GfxURL is written as IconURL. An object that is not a
// tool writes no IconURL at all.
TEST(GameObjectXMLTest, AToolWithoutIconIsSavedWithItsPictureAsIcon) {
    TGameObject Tool(nullptr, "Crowbar");
    Tool.SetIsTool(true);
    Tool.SetGfxURL("Objects\\Crowbar.png");
    EXPECT_EQ(Tool.SaveToXML()->GetStrAttr("IconURL"), "Objects\\Crowbar.png");
    TGameObject Item(nullptr, "Cup");
    Item.SetGfxURL("Objects\\Cup.png");
    EXPECT_FALSE(Item.SaveToXML()->HasAttr("IconURL"));
}

TEST(GameObjectXMLTest, ARequiredAttributeThatIsMissingIsRefusedByName) {
    // Each pass copies every attribute except one onto a new node, so exactly one required
    // attribute is missing per load.
    for (const char* Missing : {"ID", "Left", "Top", "Width", "Height"}) {
        TGPtr<TGXMLNode> Node = Parse(R"(<Object ID="A" Left="0" Top="0" Width="1" Height="1"/>)");
        TGXMLNode Stripped("Object");
        for (int I = 0; I < Node->GetAttributeCount(); ++I)
            if (Node->GetAttribute(I).Name != Missing)
                Stripped.SetStrAttr(Node->GetAttribute(I).Name, Node->GetStrAttr(Node->GetAttribute(I).Name));
        TGameObject Obj(nullptr);
        try {
            Obj.LoadFromXML(Stripped);
            ADD_FAILURE() << Missing << " was not required";
        } catch (const Exception& E) {
            // The message must contain the missing name in double quotes, for example "Width".
            // Matching the quoted form keeps "ID" from matching inside other text.
            EXPECT_NE(std::string(E.what()).find(std::string("\"") + Missing + "\""), std::string::npos)
                << E.what();
        }
    }
}

// A saved document drops control characters: "A\x10" would come back as "A" and meet "a".
TEST(GameObjectXMLTest, AnIdentifierHoldingAControlCharacterIsRefused) {
    // The node is built in memory rather than parsed, so the control character reaches LoadFromXML
    // unchanged.
    TGXMLNode Node("Object");
    for (const char* Attr : {"Left", "Top", "Width", "Height"}) Node.SetStrAttr(Attr, "1");
    Node.SetStrAttr("ID", "A\x10");
    TGameObject Obj(nullptr);
    EXPECT_THROW(Obj.LoadFromXML(Node), Exception);
    // The same object is loaded again after the refused load. A space is not a control character,
    // so "A b" passes.
    Node.SetStrAttr("ID", "A b");
    EXPECT_NO_THROW(Obj.LoadFromXML(Node));
}

// With ExtentHit set, the point is tested against the rectangle turned by Angle about its top-left
// corner. At 0 the plank covers x 100..140 and y 100..110, so (141,105) misses. At 90 it covers x
// 90..100 and y 100..140, so (95,120) hits. At 180 it covers x 60..100 and y 90..100, so (80,95)
// hits.
TEST(GameObjectTest, ExtentHitTurnsThePointAboutTheTopLeftCorner) {
    TGameObject Obj(nullptr, "Plank");
    Obj.LoadFromXML(
        *Parse(R"(<Object ID="Plank" Left="100" Top="100" Width="40" Height="10" ExtentHit="True"/>)"));
    struct TCase {
        float Angle;
        float X, Y;
        bool Hit;
    };
    // Turned by 90 degrees (clockwise on screen) about (100, 100), the plank runs down from the
    // corner and to its left.
    const TCase Cases[] = {
        {0, 120, 105, true}, {0, 139, 109, true},    {0, 141, 105, false},  {0, 120, 111, false},
        {90, 95, 120, true}, {90, 91, 139, true},    {90, 120, 105, false}, {90, 105, 120, false},
        {180, 80, 95, true}, {180, 120, 105, false},
    };
    for (const TCase& Case : Cases) {
        // The same object is reused for every row; only Angle changes between rows.
        Obj.SetAngle(Case.Angle);
        EXPECT_EQ(Obj.Hit({Case.X, Case.Y}), Case.Hit) << Case.Angle << " at " << Case.X << "," << Case.Y;
    }
    // The bounds of the turned plank.
    Obj.SetAngle(90);
    // The bounds are the axis-aligned box of the turned corners: 40 by 10 turned 90 degrees gives
    // 10 wide and 40 tall. EXPECT_NEAR allows for float error in the rotation.
    EXPECT_NEAR(Obj.GetBoundingRect().Left, 90, 1e-3);
    EXPECT_NEAR(Obj.GetBoundingRect().Right, 100, 1e-3);
    EXPECT_NEAR(Obj.GetBoundingRect().Top, 100, 1e-3);
    EXPECT_NEAR(Obj.GetBoundingRect().Bottom, 140, 1e-3);
}

// Left and Top move the rectangle and keep its size. Width moves only the right edge: Left 5 with
// Width 10 gives Right 15.
TEST(GameObjectTest, SettingTheRectangleKeepsSizeOrCorner) {
    TGameObject Obj(nullptr, "Box");
    Obj.SetWidth(30);
    Obj.SetHeight(20);
    Obj.SetLeft(5);
    Obj.SetTop(7);
    EXPECT_EQ(Obj.GetRect(), (TGRectFloat{5, 7, 35, 27}));
    Obj.SetWidth(10);
    EXPECT_EQ(Obj.GetRect(), (TGRectFloat{5, 7, 15, 27}));
    // At angle 0 the bounding rectangle equals the rectangle.
    EXPECT_EQ(Obj.GetBoundingRect(), (TGRectFloat{5, 7, 15, 27}));
}

TEST(GameObjectTest, RandomizePositionAppliesOneOfTheAlternatives) {
    TGameObject Obj(nullptr, "Moth");
    Obj.SetWidth(1);
    Obj.SetHeight(1);
    Obj.RandomizePosition(); // no alternatives: nothing changes
    EXPECT_EQ(Obj.GetRect(), (TGRectFloat{0, 0, 1, 1}));
    // With no alternatives the default colour 0xFFFFFFFF is left in place as well.
    EXPECT_EQ(Obj.GetColor(), 0xFFFFFFFFu);
    const TGameObjectPosition Positions[3] = {{10, 10, 5, 5, 0, clWhite},
                                              {20, 30, 6, 7, 45, TGColor(0x80FFFFFFu)},
                                              {300, 200, 8, 9, 90, TGColor(0xFF00FF00u)}};
    for (const TGameObjectPosition& Position : Positions)
        Obj.GetPositions()->Add(Position);
    std::set<float> Seen;
    // The fixed seed makes the sixty draws repeatable. Sixty draws over three alternatives are
    // enough to see each one.
    RandSeed = 1234;
    for (int I = 0; I < 60; ++I) {
        Obj.RandomizePosition();
        // All six fields must match a single alternative. Left taken from one entry and Angle from
        // another would fail the assert.
        const auto Chosen =
            std::find_if(std::begin(Positions), std::end(Positions), [&](const TGameObjectPosition& P) {
                return P.Left == Obj.GetLeft() && P.Top == Obj.GetTop() && P.Width == Obj.GetWidth() &&
                       P.Height == Obj.GetHeight() && P.Angle == Obj.GetAngle() &&
                       P.Color == TGColor(Obj.GetColor());
            });
        ASSERT_NE(Chosen, std::end(Positions)) << "a mixture of positions";
        Seen.insert(Chosen->Left);
    }
    EXPECT_EQ(Seen.size(), 3u);
    try {
        // Index 3 is one past the last of three positions, so the lookup throws.
        Obj.GetPositions()->GetPosition(3);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(ReportText(E), "Wrong position index");
    }
}

// HiddenBy lists "Cloth", " Box" with a leading space, and "Ghost", which is never registered. Box
// is registered as "box". The rows show that names are trimmed and matched ignoring case, and that
// Ghost never hides the ring. The ring is hidden while any listed cover is visible and has a
// TakingCount of 0.
TEST(GameObjectTest, HiddenWhileAnyCoverIsVisibleAndNotTaken) {
    TRegistryScope Registry;
    TGameObject* Ring =
        Register(R"(<Object ID="Ring" Left="0" Top="0" Width="1" Height="1" HiddenBy="Cloth, Box,Ghost"/>)");
    TGameObject* Cloth = Register(R"(<Object ID="Cloth" Left="0" Top="0" Width="1" Height="1"/>)");
    TGameObject* Box = Register(R"(<Object ID="box" Left="0" Top="0" Width="1" Height="1"/>)");
    struct TCase {
        bool ClothVisible;
        int ClothTaken;
        bool BoxVisible;
        int BoxTaken;
        bool Hidden;
    };
    const TCase Cases[] = {
        {true, 0, true, 0, true},    {false, 0, true, 0, true}, {true, 0, false, 0, true},
        {false, 0, false, 0, false}, {true, 1, true, 0, true},  {true, 1, true, 1, false},
        {true, 1, false, 0, false},
    };
    for (const TCase& Case : Cases) {
        Cloth->SetVisible(Case.ClothVisible);
        Cloth->SetTakingCount(Case.ClothTaken);
        Box->SetVisible(Case.BoxVisible);
        Box->SetTakingCount(Case.BoxTaken);
        EXPECT_EQ(Ring->IsHidden(), Case.Hidden)
            << Case.ClothVisible << Case.ClothTaken << Case.BoxVisible << Case.BoxTaken;
    }
}

// The registry orders by ID ignoring case, giving apple, Bell, Candle, pipe. IndexOf ignores case
// too.
TEST(GameObjectCollectionTest, TheRegistryIsSortedIgnoringCaseAndRefusesDuplicates) {
    TRegistryScope Registry;
    for (const char* ID : {"pipe", "Candle", "apple", "Bell"})
        GameObjectCollector->Add(new TGameObject(GameObjectCollector, ID));
    std::vector<std::string> Order;
    for (int I = 0; I < GameObjectCollector->GetCount(); ++I)
        Order.push_back(GameObjectCollector->GetItemsReadOnly(I)->GetID());
    EXPECT_EQ(Order, (std::vector<std::string>{"apple", "Bell", "Candle", "pipe"}));
    EXPECT_EQ(GameObjectCollector->IndexOf("BELL"), 1);
    // Twin is held by a TGPtr with no owner, so the test itself releases the refused object.
    TGPtr<TGameObject> Twin(new TGameObject(nullptr, "CANDLE"));
    EXPECT_THROW(GameObjectCollector->Add(Twin.get()), Exception);
    EXPECT_EQ(GameObjectCollector->GetCount(), 4);
    try {
        // Moving by index is refused in the sorted registry, with the message checked below.
        GameObjectCollector->Move(0, 1);
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(ReportText(E), "Move is not allowed in sorted mode");
    }
    // Renaming re-sorts; onto a taken identifier it is refused.
    GameObjectCollector->GetByIDReadOnly("apple")->SetID("Zither");
    EXPECT_EQ(GameObjectCollector->GetItemsReadOnly(3)->GetID(), "Zither");
    // "bell" clashes with Bell ignoring case, so the rename throws and the old ID is kept.
    EXPECT_THROW(GameObjectCollector->GetByIDReadOnly("pipe")->SetID("bell"), Exception);
    EXPECT_EQ(GameObjectCollector->GetByIDReadOnly("pipe")->GetID(), "pipe");
}

TEST(GameObjectCollectionTest, ALocationListKeepsDrawingOrderAndForgetsObjectsThatGo) {
    TRegistryScope Registry;
    // A location list with the false flag, which keeps file order and permits Move.
    TGameObjectCollection Location(nullptr, false);
    TGPtr<TGXMLNode> Node = Parse(R"(<Objects><Object ID="Back" Left="0" Top="0" Width="9" Height="9"/>)"
                                  R"(<Object ID="Front" Left="0" Top="0" Width="9" Height="9"/></Objects>)");
    int Changes = 0;
    // A local subscriber to NotifyChange that counts each notification through the Count pointer.
    struct TCounter : TGObject {
        int* Count = nullptr;
        void OnChange(TGObject*) { ++*Count; }
    } Counter;
    Counter.Count = &Changes;
    Counter.Subscribe(static_cast<TBaseGameObjectCollection*>(&Location),
                      &TBaseGameObjectCollection::NotifyChange, &Counter, &TCounter::OnChange);
    Location.LoadFromXML(*Node);
    // Loading the two objects here raises two change notifications.
    EXPECT_EQ(Changes, 2);
    ASSERT_EQ(Location.GetCount(), 2);
    EXPECT_EQ(Location.GetItemsReadOnly(0)->GetID(), "Back");
    // The registry owns what the location loaded.
    EXPECT_EQ(Location.GetItemsReadOnly(0)->GetOwner(), GameObjectCollector);
    EXPECT_EQ(GameObjectCollector->GetCount(), 2);
    Location.Move(1, 0);
    EXPECT_EQ(Location.GetItemsReadOnly(0)->GetID(), "Front");
    // Reading through Items or ByID marks the object; the read-only forms do not.
    EXPECT_FALSE(Location.GetByIDReadOnly("back")->GetChanged());
    EXPECT_TRUE(Location.GetByID("back")->GetChanged());
    // An object the registry frees leaves the location's list; removing from the location frees
    // nothing it does not own.
    GameObjectCollector->Remove("Front");
    ASSERT_EQ(Location.GetCount(), 1);
    // Removing from the location only drops it from that list; Back stays registered.
    Location.Remove("Back");
    EXPECT_EQ(Location.GetCount(), 0);
    EXPECT_NE(GameObjectCollector->GetByIDReadOnly("Back"), nullptr);
    // A second load of an identifier already registered is refused and leaves no trace.
    EXPECT_THROW(Location.LoadFromXML(*Parse(
                     R"(<Objects><Object ID="BACK" Left="0" Top="0" Width="1" Height="1"/></Objects>)")),
                 Exception);
    EXPECT_EQ(Location.GetCount(), 0);
    EXPECT_EQ(GameObjectCollector->GetCount(), 1);
}

// Scripts reach registered objects as members of O, matched ignoring case. Unknown names give one
// shared undefined object.
TEST(GameObjectScriptTest, ScriptsReachRegisteredObjectsUnderOAndTheUndefinedObjectOtherwise) {
    TRegistryScope Registry;
    TGameObject* Lamp = Register(
        R"(<Object ID="Lamp" Left="1" Top="2" Width="3" Height="4">)"
        R"(<DynProperties><DynProperty Name="Lit" Type="11" Value="False"/></DynProperties></Object>)");
    TScriptProcessor Processor(nullptr, new TGameScriptObjects());
    // "lamp" finds the object registered as "Lamp".
    EXPECT_EQ(Processor.Eval("O.lamp.Width").AsInt64(), 3);
    EXPECT_TRUE(Lamp->GetChanged()); // touched by a script: saved again
    // Both the dynamic property Lit and the built-in Left can be written from a script.
    Processor.Eval("O.Lamp.Lit = true; O.Lamp.Left = 50");
    EXPECT_TRUE(Lamp->GetAttrs()->GetProp("Lit").AsBoolean());
    EXPECT_FLOAT_EQ(Lamp->GetLeft(), 50);
    // Names differing only in case yield the same object, so the comparison is true.
    EXPECT_TRUE(Processor.Eval("Sender = O.Lamp; Sender == O.LAMP").AsBoolean());
    // A name no object has: the undefined object, whose writes are harmless.
    EXPECT_EQ(Processor.Eval("O.Nothing.ID").AsString(), "UndefinedObject");
    // Two different unknown names give the same undefined object.
    EXPECT_TRUE(Processor.Eval("O.Nothing == O.Other").AsBoolean());
    Processor.Eval("O.Nothing.Visible = false");
    EXPECT_TRUE(Lamp->GetVisible());
    // A gone object is never reached: a script holding it gets a script error, and its name
    // under O is free again, for the undefined object or an object registered since.
    TDataErrorCapture Errors;
    // Held keeps the object after it is removed from the registry.
    Processor.Eval("Held = O.Lamp");
    GameObjectCollector->Remove("Lamp");
    // Reading the removed object yields an empty value and reports exactly one error to the
    // capture.
    EXPECT_TRUE(Processor.Eval("Held.Width", "Test").IsEmpty());
    EXPECT_EQ(Errors.Lines.size(), 1u);
    EXPECT_EQ(Processor.Eval("O.Lamp.ID").AsString(), "UndefinedObject");
    // A new object registered as "LAMP" is reached under O.Lamp. The unchanged error count shows
    // the lookup needs no error.
    Register(R"(<Object ID="LAMP" Left="0" Top="0" Width="8" Height="4"/>)");
    EXPECT_EQ(Processor.Eval("O.Lamp.Width").AsInt64(), 8);
    EXPECT_EQ(Errors.Lines.size(), 1u);
}

// Pictures from the data folder: placement and hit tests by the picture's alpha.
class GameObjectPictureTest : public ::testing::Test {
protected:
    // Writes a 20 by 10 picture under Resources/gfx/Test in the data folder. It then starts the
    // app, so that a GfxURL of "Test\Half.png" resolves to the file.
    void SetUp() override {
        // 20 x 10: the left half opaque, the right half transparent.
        TGBitmap Bitmap;
        Bitmap.SetSize(20, 10);
        for (int Y = 0; Y < 10; ++Y)
            for (int X = 0; X < 20; ++X)
                Bitmap.SetPixel(X, Y, X < 10 ? TGColor(0xFF808080u) : TGColor(0u));
        std::filesystem::create_directories(Env.Data + "/Resources/gfx/Test");
        Bitmap.SaveToFile(Env.Data + "/Resources/gfx/Test/Half.png");
        A.reset(new TGApp(Env.Params()));
        A->Initialize();
    }
    // The app is finalized before the pointer releases it.
    void TearDown() override {
        A->Finalize();
        A.reset();
    }
    TAppEnvironment Env;
    TGPtr<TGApp> A;
};

// A 40 by 20 rectangle over the 20 by 10 picture scales it by 2. (117,67) maps to picture pixel
// (8.5, 8.5), which is opaque. (125,60) maps to pixel column 12.5, which is transparent.
TEST_F(GameObjectPictureTest, APictureIsScaledIntoTheRectangleAndHitByItsAlpha) {
    TGameObject Obj(nullptr, "Sign");
    Obj.LoadFromXML(
        *Parse(R"(<Object ID="Sign" GfxURL="Test\Half.png" Left="100" Top="50" Width="40" Height="20"/>)"));
    ASSERT_NE(Obj.GetGfx(), nullptr);
    ASSERT_NE(Obj.GetSymbol()->GetInstance(), nullptr);
    // Twice the picture's size: the opaque half spans x 100..120.
    EXPECT_TRUE(Obj.Hit({105, 60}));
    EXPECT_TRUE(Obj.Hit({117, 67}));
    EXPECT_FALSE(Obj.Hit({125, 60})); // transparent
    EXPECT_FALSE(Obj.Hit({95, 60}));  // outside
    EXPECT_EQ(Obj.GetBoundingRect(), (TGRectFloat{100, 50, 140, 70}));
    // The same point by rectangle hits the transparent half.
    Obj.SetExtentHit(true);
    EXPECT_TRUE(Obj.Hit({125, 60}));
    // AdjustExtent gives the picture's own size back.
    Obj.AdjustExtent();
    EXPECT_EQ(Obj.GetRect(), (TGRectFloat{100, 50, 120, 60}));
    // A picture of zero size on a zero rectangle draws and hits nothing, without infinities.
    Obj.SetExtentHit(false);
    // With Width 0 the point misses, and the bounding Right equals Left, 100.
    Obj.SetWidth(0);
    EXPECT_FALSE(Obj.Hit({100, 50}));
    EXPECT_EQ(Obj.GetBoundingRect().Right, 100);
}

// When the picture file is absent, GetGfx is null and no error is thrown. A pixel test then never
// hits, while an extent test still hits inside the rectangle.
TEST_F(GameObjectPictureTest, AMissingPictureIsNoErrorAndHitsOnlyByRectangle) {
    TGameObject Obj(nullptr, "Ghost");
    Obj.LoadFromXML(
        *Parse(R"(<Object ID="Ghost" GfxURL="Test\Nothing.png" Left="0" Top="0" Width="10" Height="10"/>)"));
    EXPECT_EQ(Obj.GetGfx(), nullptr);
    EXPECT_FALSE(Obj.Hit({5, 5}));
    Obj.SetExtentHit(true);
    EXPECT_TRUE(Obj.Hit({5, 5}));
    // Update and Draw still run with no picture and must not throw.
    Obj.Update(16);
    Obj.Draw(); // nothing to draw: no failure
}

} // namespace
