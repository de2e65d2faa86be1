// The cursor of play against a stand-in for the game screen: which cursor shows for what the
// player holds and what the mouse is over, which handlers SetHandler frees, where the held
// object's picture sits on the hand, and that the demo's cursor animations are usable as cursors.
#include "UCursorHelper.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UGAnimation.h"
#include "UGBitmap.h"
#include "UGLivePicture.h"
#include "UGResourceLibrary.h"
#include "UGSFS.h"
#include "UGSingleFileSystem.h"
#include "UGSprite.h"
#include "UGSymbol.h"
#include "UGWidget.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreen.h"
#include "UGameStart.h"
#include "UPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// A cursor animation: channel 0 the hand at (5, 7) with its pivot as the hot spot, and, for the
// cursors that carry an object, channel 1 for the object with the given pivot and scale.
std::string CursorAni(bool Carries, float HeldPivot = 0, float HeldScale = 1) {
    // The animation's rectangle starts at (0, 0) and is 32 x 32; the hand channel has a picture
    // and a position but no pivot or scale terms, and its position (5, 7) is the point the held
    // object's centre is later aligned to.
    std::string XML = R"(<Animation OriginX="0" OriginY="0" Width="32" Height="32" Looped="True">
  <Channel ClassId="LivePicture" Caption="Hand" Visible="True">
    <GfxURL><Term T="0" Value="Cursors\Hand.png"/></GfxURL>
    <X><Term T="0" Value="5"/></X><Y><Term T="0" Value="7"/></Y>
  </Channel>)";
    // Only carrying cursors get channel 1, and it has no GfxURL terms: its picture is left for the
    // handler to fill, which AMissingCursor's neighbour test checks on the library's copy;
    // std::to_string writes 0.5f as "0.500000" and 2 as "2.000000".
    if (Carries)
        XML += R"(<Channel ClassId="LivePicture" Caption="Object" Visible="True">
    <PivotX><Term T="0" Value=")" +
               std::to_string(HeldPivot) + R"("/></PivotX>
    <PivotY><Term T="0" Value=")" +
               std::to_string(HeldPivot) + R"("/></PivotY>
    <ScaleX><Term T="0" Value=")" +
               std::to_string(HeldScale) + R"("/></ScaleX>
    <ScaleY><Term T="0" Value=")" +
               std::to_string(HeldScale) + R"("/></ScaleY>
  </Channel>)";
    return XML + "</Animation>";
}

// What the cursor sees of the game screen, set by each test.
class TFakeCursorHost : public TCursorHost {
public:
    // The object the fake reports as held; null means an empty hand.
    TGameObject* Held = nullptr;
    // The object the fake reports under the mouse; Where is only reported together with it.
    TGameObject* Under = nullptr;
    TGameObjectDispositionType Where = godtNone;
    // The fake's answer to ConditionsMet, set per case.
    bool Met = false;
    // The last item and target the helper asked about, so a test can tell whether the question was
    // asked at all.
    std::pair<TGameObject*, TGameObject*> AskedAbout{nullptr, nullptr};
    // The widget that stands for the game area; the helper sets its cursor.
    TGWidget* Area = nullptr;

    TGameObject* GetHeldObject() override { return Held; }
    TGameObject* GetObjectUnderMouse(TGameObjectDispositionType& Disposition) override {
        // With nothing under the mouse the disposition is forced to godtNone, so a Where left from
        // an earlier case cannot leak into a case with no target.
        Disposition = Under ? Where : godtNone;
        return Under;
    }
    bool ConditionsMet(TGameObject* Item, TGameObject* Target) override {
        AskedAbout = {Item, Target};
        return Met;
    }
    TGGraphic* FindGraphic(const std::string& URL) override {
        // The tests compare cursors with the pointer this returns, so they and the helper must get
        // their graphics through this same lookup; a missing or non-graphic resource gives null.
        return dynamic_cast<TGGraphic*>(App->GetResourceLibrary()->GetResourceEx(URL, false));
    }
    TGWidget* GetGameArea() override { return Area; }
    // The cursor symbol the application draws; the tests check that its graphic matches the game
    // area's cursor.
    TGSymbol* GetAppCursor() override { return App->GetCursor(); }
};

// A 20 x 16 picture, transparent but for the 4 x 4 block at columns 10..13, rows 4..7: its opaque
// centre is (12, 6).
void PutBlockPicture(const std::string& File) {
    // 20 x 16 is the size used by the pivot arithmetic in TheHeldObjectsOpaqueCentreLiesOnTheHand:
    // a centred pivot is at (10, 8).
    TGBitmap Bitmap;
    Bitmap.SetSize(20, 16);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 20; ++X)
            Bitmap.SetPixel(X, Y, X >= 10 && X <= 13 && Y >= 4 && Y <= 7 ? TGColor(0xFFC08040) : TGColor(0));
    // Makes the Cursors or Objects folder before saving into it.
    std::filesystem::create_directories(std::filesystem::path(File).parent_path());
    Bitmap.SaveToFile(File);
}

class CursorHelperTest : public ::testing::Test {
protected:
    // Every file is put before the TApp is made and initialized, so the data is in place when the
    // app reads it.
    void SetUp() override {
        // The cursors that never carry an object: no channel 1.
        for (const char* Simple : {"Pointer", "ActBlue", "Zoom", "Magnifier"})
            Env.Root.Put(std::string("data/Resources/gfx/Cursors/") + Simple + ".ani", CursorAni(false));
        Env.Root.Put("data/Resources/gfx/Cursors/GameObject.ani", CursorAni(true));
        // The object's own placement counts: centred pivot, twice the size.
        Env.Root.Put("data/Resources/gfx/Cursors/GameObjectPulsating.ani", CursorAni(true, 0.5f, 2));
        // The remaining carrying cursors keep pivot 0 and scale 1, so only the pulsating one
        // changes where the object sits.
        Env.Root.Put("data/Resources/gfx/Cursors/GameObjectWrongPulsating.ani", CursorAni(true));
        Env.Root.Put("data/Resources/gfx/Cursors/GameObjectZoom.ani", CursorAni(true));
        PutBlockPicture(Env.Data + "/Resources/gfx/Cursors/Hand.png");
        PutBlockPicture(Env.Data + "/Resources/gfx/Objects/Item.png");
        PutBlockPicture(Env.Data + "/Resources/gfx/Objects/Other.png");
        // The app's resource library is what the fake host's FindGraphic searches, so it must
        // exist before any Update.
        A.reset(new TApp(Env.Params()));
        A->Initialize();
        // A bare picture widget stands in for the game area; the helper only sets and reads its
        // cursor here.
        Area.reset(new TGPicture());
        // The helper takes ownership of the host; Host keeps a raw pointer to steer it, valid for
        // as long as Helper lives.
        auto FakeHost = std::make_unique<TFakeCursorHost>();
        Host = FakeHost.get();
        Host->Area = Area.get();
        Helper = std::make_unique<TCursorHelper>(std::move(FakeHost));
    }
    // The helper goes first, since its host points at Area and its handlers may hold objects; the
    // app is finalized last, after everything that uses its graphics is gone.
    void TearDown() override {
        Helper.reset();
        Area.reset();
        Objects.clear();
        if (A) A->Finalize();
    }
    // Objects stay owned by the fixture until TearDown, so a pointer handed to the host stays
    // valid through every later case of a test.
    TGameObject* MakeObject(const std::string& ID, const std::function<void(TGameObject&)>& Setup = {}) {
        Objects.emplace_back(new TGameObject(nullptr, ID));
        if (Setup) Setup(*Objects.back());
        return Objects.back().get();
    }
    TGGraphic* Graphic(const std::string& URL) { return Host->FindGraphic(URL); }
    // Null when the channel is missing or is not a live picture, so callers either assert on it or
    // know the animation's layout.
    TGLivePicture* Channel(TGAnimation* Animation, int Index) {
        return dynamic_cast<TGLivePicture*>(Animation->GetChannel(Index));
    }

    TAppEnvironment Env;
    TGPtr<TApp> A;
    TGPtr<TGPicture> Area;
    TFakeCursorHost* Host = nullptr;
    std::unique_ptr<TCursorHelper> Helper;
    std::vector<TGPtr<TGameObject>> Objects;
};

// Until the first Update the helper has no handler; all seven built-in handlers are persistent and
// owned by the helper, which is what lets SetHandler keep them when replaced.
TEST_F(CursorHelperTest, StartsWithoutHandlerAndEveryOwnHandlerIsPersistent) {
    EXPECT_EQ(Helper->GetHandler(), nullptr);
    for (TCursorHandler* Handler : std::initializer_list<TCursorHandler*>{
             Helper->GetPointerHandler(), Helper->GetHotSpotCursorHandler(),
             Helper->GetOverGameObjectHandler(), Helper->GetAttachedGameObjectCursorHandler(),
             Helper->GetCorrectHotSpotCursorHandler(), Helper->GetWrongHotSpotCursorHandler(),
             Helper->GetPuzzleHotSpotCursorHandler()}) {
        ASSERT_NE(Handler, nullptr);
        EXPECT_TRUE(Handler->Persistent) << Handler->ClassName();
        EXPECT_EQ(Handler->GetOwner(), Helper.get()) << Handler->ClassName();
    }
}

// What the mouse is over.
enum TUnder { uNothing, uPlain, uOwnCursor, uHotSpot, uHotSpotOwnCursor, uZoomSpot, uZoomHotSpot };
// What the cursor should show: a picture of the library, the handler's copy of its animation with
// the held object, or the held object's own graphic.
enum TShows { sURL, sCarried, sObjectGfx };

// Each case sets the fake host, runs one Update and checks the chosen handler, what both cursors
// show and whether the helper asked about the item and target.
TEST_F(CursorHelperTest, ChoosesTheCursorForWhatIsHeldAndWhatIsUnderTheMouse) {
    // Item is an ordinary held object; Whole uses its own picture as the whole cursor instead of
    // riding on a cursor animation.
    TGameObject* Item = MakeObject("Item", [](TGameObject& O) { O.SetGfxURL("Objects\\Item.png"); });
    TGameObject* Whole = MakeObject("Whole", [](TGameObject& O) {
        O.SetGfxURL("Objects\\Other.png");
        O.SetFullCursor(true);
    });
    // Each call makes a fresh object named Target, so one case's flags never carry over to the
    // next; uNothing gives no object at all.
    const auto Target = [&](TUnder Kind) -> TGameObject* {
        if (Kind == uNothing) return nullptr;
        return MakeObject("Target", [Kind](TGameObject& O) {
            // Three kinds are hot spots; uHotSpotOwnCursor and uZoomHotSpot also carry a cursor
            // URL, which is how the table tests which rule wins.
            O.SetHotSpot(Kind == uHotSpot || Kind == uHotSpotOwnCursor || Kind == uZoomHotSpot);
            if (Kind == uOwnCursor || Kind == uHotSpotOwnCursor) O.SetCursorURL("Cursors\\Magnifier.ani");
            // Written as scripts may write it: letter case and slashes do not matter.
            if (Kind == uZoomSpot || Kind == uZoomHotSpot) O.SetCursorURL("cursors/ZOOM.ani");
        });
    };
    using TGetter = std::function<TCursorHandler*()>;
    // Getters rather than pointers: each row names a handler, and it is fetched from the helper
    // only when the case is checked.
    const TGetter Pointer = [&] { return Helper->GetPointerHandler(); };
    const TGetter Over = [&] { return Helper->GetOverGameObjectHandler(); };
    const TGetter HotSpot = [&] { return Helper->GetHotSpotCursorHandler(); };
    const TGetter Attached = [&] { return Helper->GetAttachedGameObjectCursorHandler(); };
    const TGetter Correct = [&] { return Helper->GetCorrectHotSpotCursorHandler(); };
    const TGetter Wrong = [&] { return Helper->GetWrongHotSpotCursorHandler(); };
    const TGetter Puzzle = [&] { return Helper->GetPuzzleHotSpotCursorHandler(); };
    // Read down the rows: with an empty hand an own cursor beats a hot spot, which beats the
    // pointer, and an object in the tools bag always gets the pointer; with something held a zoom
    // cursor beats a hot spot even when conditions are met, a hot spot chooses Correct or Wrong by
    // Met, anything else gets Attached, and a whole-cursor object shows its own graphic.
    const struct {
        const char* Name;
        TGameObject* Held;
        TUnder Under;
        TGameObjectDispositionType Where;
        bool Met;
        TGetter Expected;
        TShows Shows;
        const char* URL;
    } Cases[] = {
        {"empty hand over nothing", nullptr, uNothing, godtNone, false, Pointer, sURL,
         "Cursors\\Pointer.ani"},
        {"empty hand over a plain object", nullptr, uPlain, godtLocation, false, Pointer, sURL,
         "Cursors\\Pointer.ani"},
        {"empty hand over an object with its own cursor", nullptr, uOwnCursor, godtLocation, false, Over,
         sURL, "Cursors\\Magnifier.ani"},
        {"empty hand over a hot spot", nullptr, uHotSpot, godtLocation, false, HotSpot, sURL,
         "Cursors\\ActBlue.ani"},
        {"own cursor before hot spot", nullptr, uHotSpotOwnCursor, godtLocation, false, Over, sURL,
         "Cursors\\Magnifier.ani"},
        {"empty hand over a tool in the bag", nullptr, uHotSpotOwnCursor, godtTools, false, Pointer, sURL,
         "Cursors\\Pointer.ani"},
        {"held over nothing", Item, uNothing, godtNone, false, Attached, sCarried, nullptr},
        {"held over a plain object", Item, uPlain, godtLocation, false, Attached, sCarried, nullptr},
        {"held over an object with another cursor", Item, uOwnCursor, godtLocation, false, Attached, sCarried,
         nullptr},
        {"held over a hot spot it fits", Item, uHotSpot, godtLocation, true, Correct, sCarried, nullptr},
        {"held over a hot spot it does not fit", Item, uHotSpot, godtLocation, false, Wrong, sCarried,
         nullptr},
        {"held over a zoom spot", Item, uZoomSpot, godtLocation, false, Puzzle, sCarried, nullptr},
        {"zoom before hot spot", Item, uZoomHotSpot, godtLocation, true, Puzzle, sCarried, nullptr},
        {"a whole-cursor object", Whole, uHotSpot, godtLocation, true, Correct, sObjectGfx, nullptr},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Host->Held = Case.Held;
        Host->Under = Target(Case.Under);
        Host->Where = Case.Where;
        Host->Met = Case.Met;
        // Cleared before each Update so only a question asked in this case is seen at the checks
        // below.
        Host->AskedAbout = {nullptr, nullptr};
        Helper->Update(10);
        // Asserts, since the checks below take the current handler to be the expected one.
        ASSERT_EQ(Helper->GetHandler(), Case.Expected());
        TGGraphic* Expected = nullptr;
        switch (Case.Shows) {
        case sURL:
            Expected = Graphic(Case.URL);
            break;
        // Carrying handlers show their own copy of the animation, with the held object's picture
        // placed on channel 1.
        case sCarried: {
            auto* Handler = dynamic_cast<TBaseAttachedGameObjectCursorHandler*>(Helper->GetHandler());
            ASSERT_NE(Handler, nullptr);
            EXPECT_EQ(Handler->GameObject, Case.Held);
            Expected = Handler->GetCursorAnimation();
            ASSERT_NE(Expected, nullptr);
            EXPECT_EQ(Channel(Handler->GetCursorAnimation(), 1)->GetGfxURLSeq()->GetResValue(0),
                      Case.Held->GetGfx())
                << "the held object's picture rides on channel 1";
            break;
        }
        // A whole-cursor object is drawn with its own graphic, with no hand animation around it.
        case sObjectGfx:
            Expected = Case.Held->GetGfx();
            break;
        }
        ASSERT_NE(Expected, nullptr);
        // The game area and the application's drawn cursor must both show the same graphic.
        EXPECT_EQ(Area->GetCursor(), Expected) << "the game area's cursor";
        EXPECT_EQ(App->GetCursor()->GetGraphic(), Expected) << "the drawn cursor";
        // Only a held object over a hot spot is checked against the target; the zoom row shows the
        // question is skipped when the zoom cursor wins, even with Met true.
        const bool AsksBehaviour = Case.Held && (Case.Under == uHotSpot || Case.Under == uHotSpotOwnCursor);
        EXPECT_EQ(Host->AskedAbout.first, AsksBehaviour ? Case.Held : nullptr);
        EXPECT_EQ(Host->AskedAbout.second, AsksBehaviour ? Host->Under : nullptr);
        // The over-object handler keeps the object under the mouse whose cursor it shows.
        if (Case.Under == uOwnCursor && !Case.Held) {
            EXPECT_EQ(Helper->GetOverGameObjectHandler()->GameObject, Host->Under);
        }
    }
}

// Counts its destruction.
class TCountedHandler : public TCursorHandler {
public:
    // Freed is a reference to the test's counter, so the count survives the handler's destruction.
    TCountedHandler(TGObject* AOwner, TCursorHost& AHost, int& AFreed)
        : TCursorHandler(AOwner, AHost), Freed(AFreed) {}
    // Counts each destruction, so a test can see whether SetHandler deleted the handler it
    // replaced.
    ~TCountedHandler() override { ++Freed; }
    int& Freed;
};

// Four combinations of owner and persistence; only a handler owned by the helper and not
// persistent is deleted when it is replaced.
TEST_F(CursorHelperTest, SetHandlerFreesOnlyTheNonPersistentHandlersItOwns) {
    // A second owner, so a handler can belong to something other than the helper.
    TGPtr<TGObject> Elsewhere(new TGObject());
    const struct {
        const char* Name;
        bool OwnedByHelper;
        bool Persistent;
        bool Freed;
    } Cases[] = {
        {"owned, not persistent", true, false, true},
        {"owned, persistent", true, true, false},
        {"owned elsewhere, not persistent", false, false, false},
        {"owned elsewhere, persistent", false, true, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        int Freed = 0;
        auto* Handler =
            new TCountedHandler(Case.OwnedByHelper ? static_cast<TGObject*>(Helper.get()) : Elsewhere.get(),
                                Helper->GetHost(), Freed);
        Handler->Persistent = Case.Persistent;
        Helper->SetHandler(Handler);
        // Setting the handler that is already current must not delete it.
        Helper->SetHandler(Handler);
        EXPECT_EQ(Freed, 0) << "setting the current handler again keeps it";
        // Replacing it is the moment the helper decides whether to delete it.
        Helper->SetHandler(Helper->GetPointerHandler());
        EXPECT_EQ(Freed, Case.Freed ? 1 : 0);
        // Handlers the helper kept are freed here, so each case ends with its handler gone.
        if (!Case.Freed) TGObject::Free(Handler);
    }
    // With no handler, held object or object under the mouse, the next Update falls back to the
    // pointer handler.
    Helper->SetHandler(nullptr);
    Helper->Update(10);
    EXPECT_EQ(Helper->GetHandler(), Helper->GetPointerHandler()) << "own handlers survive being replaced";
}

TEST_F(CursorHelperTest, TheHeldObjectsOpaqueCentreLiesOnTheHand) {
    TGameObject* Item = MakeObject("Item", [](TGameObject& O) { O.SetGfxURL("Objects\\Item.png"); });
    TGameObject* Bare = MakeObject("Bare");
    TGameObject* BareWhole = MakeObject("BareWhole", [](TGameObject& O) { O.SetFullCursor(true); });
    TGameObject* Spot = MakeObject("Spot", [](TGameObject& O) { O.SetHotSpot(true); });
    // Where stays godtLocation for every case; only the second case has an object under the mouse.
    Host->Where = godtLocation;
    // Each case gives where channel 1 must stand so the block's centre (12, 6) of the held picture
    // lands on the hand at (5, 7); for the pulsating cursor, position P plus 2 * (2, -2) = (5, 7)
    // gives P = (1, 11), and without a picture the channel simply stands at the hand.
    const struct {
        const char* Name;
        TGameObject* Held;
        TGameObject* Under;
        bool Met;
        float X, Y; // where the held object's channel stands
    } Cases[] = {
        // Channel 1 has pivot 0 and scale 1: (5, 7) - (12, 6).
        {"plain placement", Item, nullptr, false, -7, 1},
        // Pivot (10, 8) of the 20 x 16 picture at the channel's position, twice the size: the centre
        // lies 2 * (2, -2) from it.
        {"the channel's own pivot and scale", Item, Spot, true, 1, 11},
        {"an object without picture", Bare, nullptr, false, 5, 7},
        {"a whole-cursor object without picture rides on the hand", BareWhole, nullptr, false, 5, 7},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Host->Held = Case.Held;
        Host->Under = Case.Under;
        Host->Met = Case.Met;
        Helper->Update(10);
        // Every case here, including the whole-cursor object without a picture, uses a handler
        // that carries the object on a cursor animation.
        auto* Handler = dynamic_cast<TBaseAttachedGameObjectCursorHandler*>(Helper->GetHandler());
        ASSERT_NE(Handler, nullptr);
        TGAnimation* Cursor = Handler->GetCursorAnimation();
        ASSERT_NE(Cursor, nullptr);
        TGLivePicture* Held = Channel(Cursor, 1);
        EXPECT_FLOAT_EQ(Held->GetX(0), Case.X);
        EXPECT_FLOAT_EQ(Held->GetY(0), Case.Y);
        // Only an object with a picture has an opaque centre to check.
        if (Case.Held->GetGfx()) {
            // Carrying the picture's point (12, 6) through the channel's transform at time 0 gives
            // where that point is drawn in the animation.
            const TGVector At = VecTransform({12, 6, 0}, Held->GetTransformMatrix(0));
            EXPECT_FLOAT_EQ(At.X, Channel(Cursor, 0)->GetX(0)) << "the opaque centre is on the hand";
            EXPECT_FLOAT_EQ(At.Y, Channel(Cursor, 0)->GetY(0));
        }
        // The drawn cursor shows the same copy of the placed object.
        auto* Drawn = dynamic_cast<TGAnimation*>(App->GetCursor()->GetInstance());
        ASSERT_NE(Drawn, nullptr);
        EXPECT_FLOAT_EQ(Channel(Drawn, 1)->GetX(0), Case.X);
        EXPECT_EQ(Channel(Drawn, 1)->GetGfxURLSeq()->GetResValue(0), Case.Held->GetGfx());
    }
}

// The opaque centre is cached for the held object and its picture: repeated updates reuse it, and
// a new object or a new picture triggers one new computation.
TEST_F(CursorHelperTest, TheOpaqueCentreIsFoundOncePerHeldObject) {
    TGameObject* Item = MakeObject("Item", [](TGameObject& O) { O.SetGfxURL("Objects\\Item.png"); });
    TGameObject* Other = MakeObject("Other", [](TGameObject& O) { O.SetGfxURL("Objects\\Other.png"); });
    TBaseAttachedGameObjectCursorHandler* Handler = Helper->GetAttachedGameObjectCursorHandler();
    Host->Held = Item;
    // Five frames with the same held object cost one computation.
    for (int I = 0; I < 5; ++I)
        Helper->Update(10);
    EXPECT_EQ(Handler->GetCentreComputations(), 1);
    // Another object is a new computation, however many frames follow.
    Host->Held = Other;
    Helper->Update(10);
    Helper->Update(10);
    EXPECT_EQ(Handler->GetCentreComputations(), 2);
    auto* Drawn = dynamic_cast<TGAnimation*>(App->GetCursor()->GetInstance());
    ASSERT_NE(Drawn, nullptr);
    EXPECT_EQ(Channel(Drawn, 1)->GetGfxURLSeq()->GetResValue(0), Other->GetGfx())
        << "the drawn copy follows the change of object";
    // The same object with another picture is made again.
    Other->SetGfxURL("Objects\\Item.png");
    Helper->Update(10);
    EXPECT_EQ(Handler->GetCentreComputations(), 3);
    // Other now shows Item.png, the same resource as Item's picture.
    EXPECT_EQ(Channel(Handler->GetCursorAnimation(), 1)->GetGfxURLSeq()->GetResValue(0), Item->GetGfx());
    // The library's animation stays as it was loaded: the handler changed its own copy.
    auto* Template = dynamic_cast<TGAnimation*>(Graphic("Cursors\\GameObject.ani"));
    ASSERT_NE(Template, nullptr);
    EXPECT_EQ(Channel(Template, 1)->GetGfxURLSeq()->GetCount(), 0);
}

// A cursor URL that names no resource leaves the game area without a cursor and reports one data
// error, not one per frame.
TEST_F(CursorHelperTest, AMissingCursorIsADataErrorToldOnce) {
    // Collects data error lines while it lives.
    TDataErrorCapture Errors;
    TGameObject* Spot = MakeObject("Spot", [](TGameObject& O) { O.SetCursorURL("Cursors\\Missing.ani"); });
    Host->Under = Spot;
    Host->Where = godtLocation;
    Helper->Update(10);
    Helper->Update(10);
    // Two updates, yet the error list below must hold a single line.
    EXPECT_EQ(Area->GetCursor(), nullptr);
    ASSERT_EQ(Errors.Lines.size(), 1u);
    EXPECT_NE(Errors.Lines[0].find("Cursors\\Missing.ani"), std::string::npos) << Errors.Lines[0];
}

// --- Over the real game screen ------------------------------------------------------------------

// A location with a hot spot (the door) and a key to use on it, and the screen's game area.
class GameScreenCursorTest : public ::testing::Test {
protected:
    // The screen's window holds only the game area; the location has a hot-spot door and a key,
    // both drawn with the block picture.
    void SetUp() override {
        Env.Root.Put(
            "data/Resources/win/GameScreen.win",
            R"(<Widget Name="GameScreen" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="GameArea" ClassName="TGPicture" Left="0" Top="0" Width="800" Height="600"/>
</Widget>)");
        Env.Root.Put("data/Resources/loc/Location_01_01.loc",
                     R"(<Location Class="TLocation" Name="Location_01_01" ItemsPageCount="1">
  <Object ID="Door" LocationBehaviorName="Hot spot" HotSpot="True" GfxURL="Objects\Item.png"
      Left="100" Top="100" Width="20" Height="16" AllowMouse="True"/>
  <Object ID="Key" InventoryBehaviorName="Actable" GfxURL="Objects\Item.png"
      Left="300" Top="300" Width="20" Height="16" AllowMouse="True"/>
</Location>)");
        // Only the cursors this screen test reaches are put.
        Env.Root.Put("data/Resources/gfx/Cursors/Pointer.ani", CursorAni(false));
        Env.Root.Put("data/Resources/gfx/Cursors/ActBlue.ani", CursorAni(false));
        for (const char* Carrying : {"GameObject", "GameObjectPulsating", "GameObjectWrongPulsating"})
            Env.Root.Put(std::string("data/Resources/gfx/Cursors/") + Carrying + ".ani", CursorAni(true));
        PutBlockPicture(Env.Data + "/Resources/gfx/Cursors/Hand.png");
        PutBlockPicture(Env.Data + "/Resources/gfx/Objects/Item.png");
        // Starting the game makes the app and game screen that A and Screen refer to.
        Game.Start(Env.Params());
        // The helper is built for the screen; a raw pointer is kept before ownership moves to the
        // screen.
        auto Cursor = MakeGameScreenCursor(*Screen);
        Helper = Cursor.get();
        Screen->SetCursorAid(std::move(Cursor));
        // One frame after showing the screen, so it is laid out before the first mouse position is
        // tried.
        Screen->Show();
        Screen->Update(0.02f);
    }
    void TearDown() override { Game.Stop(); }
    // The mouse at (X, Y) for a frame; the game area's cursor then.
    TGGraphic* CursorAt(int X, int Y) {
        // The mouse moves, two frames pass, and the game area's cursor is read afterwards.
        A->SetMousePos(TGPoint{X, Y});
        Screen->Update(0.02f);
        Screen->Update(0.02f);
        return Screen->FindWidget("GameArea")->GetCursor();
    }
    TGGraphic* Graphic(const char* URL) { return Screen->FindGraphic(URL); }

    // The window holds only the game area: the screen's reports of the rest are expected.
    TDataErrorCapture Errors;
    // Declared after Errors, so the capture is made before the game starts and destroyed after it
    // stops, covering both.
    TAppEnvironment Env;
    TPlayedGame Game;
    // References into Game, so the fixture reads whatever Game.Start set.
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    TCursorHelper* Helper = nullptr;
};

TEST_F(GameScreenCursorTest, FollowsTheMouseAndTheHeldKey) {
    // The door's opaque block lies at 110..113, 104..107 of the screen.
    EXPECT_EQ(CursorAt(600, 500), Graphic("Cursors\\Pointer.ani"));
    EXPECT_EQ(CursorAt(111, 105), Graphic("Cursors\\ActBlue.ani"));
    TGameObject* Key = GameObjectCollector->GetByID("Key");
    ASSERT_NE(Key, nullptr);
    // Holding the key makes it the player's cursor object.
    Screen->AssignToCursor(Key);
    ASSERT_EQ(CurrentPlayer->GetCursor(), Key);
    // Naming the door as the key's target makes the door a fit; naming something else makes it a
    // wrong target.
    const struct {
        const char* Name;
        const char* Targets;
        bool Fits;
    } Cases[] = {{"fits", "Door", true}, {"does not fit", "Window", false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Key->SetStrAttr("InventoryTargetObject", Case.Targets);
        auto* Shown = dynamic_cast<TGAnimation*>(CursorAt(111, 105));
        EXPECT_EQ(Helper->GetHandler(),
                  Case.Fits ? static_cast<TCursorHandler*>(Helper->GetCorrectHotSpotCursorHandler())
                            : Helper->GetWrongHotSpotCursorHandler());
        ASSERT_NE(Shown, nullptr);
        auto* Held = dynamic_cast<TGLivePicture*>(Shown->GetChannel(1));
        ASSERT_NE(Held, nullptr);
        EXPECT_EQ(Held->GetGfxURLSeq()->GetResValue(0), Key->GetGfx());
    }
    // Away from the door, still holding the key, the plain carrying cursor's copy is shown.
    TGGraphic* AwayFromTheDoor = CursorAt(600, 500);
    EXPECT_EQ(AwayFromTheDoor, Helper->GetAttachedGameObjectCursorHandler()->GetCursorAnimation());
    EXPECT_EQ(App->GetCursor()->GetGraphic(), Screen->FindWidget("GameArea")->GetCursor());
    // The screen reports widgets the window lacks; none of those reports may concern the cursor.
    for (const std::string& Line : Errors.Lines)
        EXPECT_EQ(Line.find("Cursor"), std::string::npos) << Line;
}

// --- The demo's cursors --------------------------------------------------------------------------

// The resource classes of pictures and animations while it lives, and none afterwards.
struct TPictureClasses {
    // Leaves only the sprite and animation resource classes registered, so the library loads the
    // packed cursors with just those.
    TPictureClasses() {
        UnregisterAllResources();
        TGSprite::Register();
        TGAnimation::Register();
    }
    // Unregisters everything again, so later tests start without these classes.
    ~TPictureClasses() { UnregisterAllResources(); }
    // Not copyable, so the unregistering in the destructor happens once.
    TPictureClasses(const TPictureClasses&) = delete;
    TPictureClasses& operator=(const TPictureClasses&) = delete;
};

// Each handler's cursor URL must load from the demo's packed resources as an animation whose hand
// channel puts the hot spot where the hand picture's pivot stands.
TEST(DemoCursorsTest, EveryCursorLoadsWithItsHotSpotOnTheFirstPicture) {
    TPictureClasses Classes;
    TGResourceLibrary Library;
    Library.Load(new TGSingleFileSystem(nullptr, std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs"),
                 rdtCommon);
    // The URLs come from the handlers themselves, so the check follows whatever each handler
    // loads.
    const struct {
        const char* URL;
        bool Carries;
    } Cursors[] = {
        {TPointerCursorHandler::CCursorURL, false},
        {THotSpotCursorHandler::CCursorURL, false},
        {TCursorHelper::CZoomCursorURL, false},
        {TAttachedGameObjectCursorHandler::CCursorURL, true},
        {TCorrectHotSpotCursorHandler::CCursorURL, true},
        {TWrongHotSpotCursorHandler::CCursorURL, true},
        {TPuzzleHotSpotCursorHandler::CCursorURL, true},
    };
    for (const auto& Cursor : Cursors) {
        SCOPED_TRACE(Cursor.URL);
        auto* Animation = dynamic_cast<TGAnimation*>(Library.GetResourceEx(Cursor.URL, false));
        ASSERT_NE(Animation, nullptr) << "packed and an animation";
        // A carrying cursor needs at least two channels: the hand and the held object.
        ASSERT_GE(Animation->GetCount(), Cursor.Carries ? 2 : 1);
        auto* Hand = dynamic_cast<TGLivePicture*>(Animation->GetChannel(0));
        ASSERT_NE(Hand, nullptr) << "channel 0 is the hand's picture";
        auto* Picture = dynamic_cast<TGGraphic*>(Hand->GetGfxURLSeq()->GetResValue(0));
        ASSERT_NE(Picture, nullptr) << "the hand's picture is packed";
        // The application draws the cursor with the first picture's pivot, as a fraction of the
        // animation's rectangle, on the mouse: that point must be where the picture's own pivot
        // stands, or the cursor would point beside the mouse.
        const TGVector Origin = Animation->GetOrigin(), Extent = Animation->GetExtent();
        // For example, origin 0, extent 32 and pivot 0.25 would require the hand at X = 8.
        EXPECT_FLOAT_EQ(Origin.X + Extent.X * Hand->GetPivotX(0), Hand->GetX(0));
        EXPECT_FLOAT_EQ(Origin.Y + Extent.Y * Hand->GetPivotY(0), Hand->GetY(0));
        if (Cursor.Carries) {
            auto* Held = dynamic_cast<TGLivePicture*>(Animation->GetChannel(1));
            ASSERT_NE(Held, nullptr) << "channel 1 takes the held object";
            // An empty sequence: the picture on channel 1 is filled in by the handler, not packed.
            EXPECT_EQ(Held->GetGfxURLSeq()->GetCount(), 0) << "the held object's picture comes from code";
        }
    }
}

} // namespace
