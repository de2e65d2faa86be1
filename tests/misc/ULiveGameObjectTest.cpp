// Live game-object channels: the placement they give their object (pivot, scale, rotation), the
// defaults taken from the object (a channel without keys leaves it where it is), colour and
// alpha, a changed graphic, finding the object, drawing between the location's hooks, and the
// document form with its default values.
#include "ULiveGameObject.h"
#include "UGAnimation.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UGameObjectCollection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts updates and can fail to draw.
class TCountingObject : public TGameObject {
    TG_CLONABLE_CLASS(TCountingObject, TGameObject)
    explicit TCountingObject(TGObject* AOwner = nullptr, std::string_view AID = {})
        : TGameObject(AOwner, AID) {}
    // Records each interval before passing it on to the base update, so a test can tell whether
    // the channel asked its object to update: the graphic test expects exactly one call, with
    // interval 0, and only when the URL really changes.
    void Update(float Interval) override {
        Updates.push_back(Interval);
        TGameObject::Update(Interval);
    }
    // Throws before counting and before the base draw when FailDraw is set, which lets the drawing
    // test check that the location's after-hook still runs when the object's own drawing fails.
    void Draw() override {
        if (FailDraw) throw std::runtime_error("draw failed");
        ++Draws;
        TGameObject::Draw();
    }
    std::vector<float> Updates;
    int Draws = 0;
    bool FailDraw = false;
};

// The part of a location the channel sees: its objects and its drawing hooks.
class TFakeLocation : public TGObject, public TGameObjectSource, public TGameObjectDrawHooks {
    TG_CLASS(TFakeLocation, TGObject)
    explicit TFakeLocation(TGObject* AOwner = nullptr) : TGObject(AOwner) {}
    // Counts every call so the lookup test can show that the channel caches what it found. The
    // fixture stores the identifier "box" for an object named "Box", so the match through SameText
    // must ignore letter case for the channel to find it.
    TBaseGameObject* FindGameObject(std::string_view ID) override {
        ++Lookups;
        for (TBaseGameObject* Obj : Objects)
            if (SameText(Obj->GetID(), ID)) return Obj;
        return nullptr;
    }
    // Each hook logs its side and the object's identifier, which gives the drawing test the order
    // before, object, after.
    void BeforeObjectDraw(TBaseGameObject* Obj) override { Log.push_back("before " + Obj->GetID()); }
    void AfterObjectDraw(TBaseGameObject* Obj) override { Log.push_back("after " + Obj->GetID()); }

    std::vector<TBaseGameObject*> Objects;
    std::vector<std::string> Log;
    int Lookups = 0;
};

// The animation is created with the fake location as its owner and the channel is added to it, and
// the tests rely on the channel reaching FindGameObject and the draw hooks through that chain. The
// object is held by its own pointer, and Objects only lists it.
class LiveGameObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Location.reset(new TFakeLocation());
        Animation = new TGAnimation(Location.get());
        Obj.reset(new TCountingObject(nullptr, "Box"));
        // The object starts as an unturned 100 x 50 rectangle with its top-left at (10, 20); the
        // placement, hit, default and growth tests all compute from these numbers.
        Obj->SetLeft(10);
        Obj->SetTop(20);
        Obj->SetWidth(100);
        Obj->SetHeight(50);
        Location->Objects.push_back(Obj.get());
        Live = new TLiveGameObject();
        // Lower case against the object's "Box", so every test also goes through a lookup that
        // ignores letter case.
        Live->SetGameObjectId("box");
        Animation->Add(Live);
    }

    TGPtr<TFakeLocation> Location;
    TGAnimation* Animation = nullptr;
    TGPtr<TCountingObject> Obj;
    TLiveGameObject* Live = nullptr;
};

// Positions come from rotation and scaling and carry rounding error, so they are compared within
// 0.001, while angles, which the tests take straight from a key, use EXPECT_FLOAT_EQ.
constexpr float CTolerance = 1e-3f;

// Checks all fifteen sequences by index, with each name and default in this exact order, so
// inserting or reordering a sequence shows up here first.
TEST_F(LiveGameObjectTest, TheSequencesHaveTheirNamesAndDefaultsInOrder) {
    struct TCase {
        const char* Name;
        TGVariant Default;
    };
    const TCase Cases[] = {
        {"SmoothMove", false},
        {"X", 0.0f},
        {"Y", 0.0f},
        {"PivotX", 0.5f},
        {"PivotY", 0.5f},
        {"SmoothRotation", false},
        {"Angle", 0.0f},
        {"SmoothSizing", false},
        {"Width", 0.0f},
        {"Height", 0.0f},
        {"Visible", true},
        {"AllowMouse", true},
        {"GfxURL", ""},
        {"Alpha", 1.0f},
        {"Color", std::uint32_t(0xFFFFFF)},
    };
    // ASSERT rather than EXPECT: with a different count the loop below would read past Cases.
    ASSERT_EQ(Live->GetSeqCount(), int(std::size(Cases)));
    for (int I = 0; I < Live->GetSeqCount(); ++I) {
        SCOPED_TRACE(Cases[I].Name);
        EXPECT_EQ(Live->GetSeq(I)->GetName(), Cases[I].Name);
        EXPECT_EQ(Live->GetSeq(I)->GetDefValue(), Cases[I].Default);
    }
    // GetCurved ties each placement sequence to the boolean that smooths its group: position and
    // pivot to SmoothMove, angle to SmoothRotation, size to SmoothSizing. One member of each group
    // is checked.
    EXPECT_EQ(Live->GetXSeq()->GetCurved(), Live->GetSmoothMoveSeq());
    EXPECT_EQ(Live->GetPivotYSeq()->GetCurved(), Live->GetSmoothMoveSeq());
    EXPECT_EQ(Live->GetAngleSeq()->GetCurved(), Live->GetSmoothRotationSeq());
    EXPECT_EQ(Live->GetHeightSeq()->GetCurved(), Live->GetSmoothSizingSeq());
    EXPECT_EQ(Live->GetClassId(), "TLiveGameObject");
}

TEST_F(LiveGameObjectTest, ThePlacementScalesAndTurnsAboutThePivot) {
    // The object is 100 x 50 at (10, 20); the keys at 1000 ms give the pivot, the point it lands
    // on, the size and the angle. W0 and H0 (the size at time 0) are the object's own.
    struct TCase {
        float PivotX, PivotY, X, Y, Width, Height, Angle;
        float Left, Top;
    };
    // Worked numbers for the second case: the centre lands on (60, 45) and the object is 200 x
    // 100, so Left = 60 − 100 = −40 and Top = 45 − 50 = −5. For the last case the top-left corner
    // lies (−100, −50) from the bottom-right pivot, a half turn makes it (100, 50), so Left = 110
    // + 100 = 210 and Top = 70 + 50 = 120.
    const TCase Cases[] = {
        // Scaled about the top-left corner, which stays.
        {0, 0, 10, 20, 200, 100, 0, 10, 20},
        // Scaled about the centre: it grows to both sides.
        {0.5f, 0.5f, 60, 45, 200, 100, 0, -40, -5},
        // Twice as wide, turned a quarter clockwise about the centre, centre moved to (300, 200):
        // the corner (-100, -25) from the centre turns to (25, -100).
        {0.5f, 0.5f, 300, 200, 200, 50, 90, 325, 100},
        // Turned half about the bottom-right corner, which lands on (110, 70).
        {1, 1, 110, 70, 100, 50, 180, 210, 120},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "pivot " << C.PivotX << "," << C.PivotY << " angle " << C.Angle);
        // Taken on every pass, after the previous case's keys were cleared and the object put
        // back, so each case starts from the 100 x 50 rectangle at (10, 20).
        Live->TakeDefaultsFromObject();
        Live->GetPivotXSeq()->SetRealValue(1000, C.PivotX);
        Live->GetPivotYSeq()->SetRealValue(1000, C.PivotY);
        Live->GetXSeq()->SetRealValue(1000, C.X);
        Live->GetYSeq()->SetRealValue(1000, C.Y);
        Live->GetWidthSeq()->SetRealValue(1000, C.Width);
        Live->GetHeightSeq()->SetRealValue(1000, C.Height);
        Live->GetAngleSeq()->SetRealValue(1000, C.Angle);
        // Setting the time to the keys' 1000 ms makes the channel write the interpolated placement
        // into the object, where it is read back below.
        Animation->SetElapsedTime(1000);
        EXPECT_NEAR(Obj->GetLeft(), C.Left, CTolerance);
        EXPECT_NEAR(Obj->GetTop(), C.Top, CTolerance);
        EXPECT_NEAR(Obj->GetWidth(), C.Width, CTolerance);
        EXPECT_NEAR(Obj->GetHeight(), C.Height, CTolerance);
        EXPECT_FLOAT_EQ(Obj->GetAngle(), C.Angle);
        // Back to the start for the next case.
        for (int I = 0; I < Live->GetSeqCount(); ++I)
            Live->GetSeq(I)->Clear();
        Obj->SetAngle(0);
        Obj->SetWidth(100);
        Obj->SetHeight(50);
        Obj->SetLeft(10);
        Obj->SetTop(20);
    }
}

TEST_F(LiveGameObjectTest, HitTestsFollowTheTransformedRectangle) {
    // As the third placement case: the turned rectangle spans x 275..325 and y 100..300.
    Live->TakeDefaultsFromObject();
    // Only X, Y, Width and Angle are keyed. Height keeps the object's 50 as its default, and the
    // expected span needs the pivot at its default centre.
    Live->GetXSeq()->SetRealValue(1000, 300);
    Live->GetYSeq()->SetRealValue(1000, 200);
    Live->GetWidthSeq()->SetRealValue(1000, 200);
    Live->GetAngleSeq()->SetRealValue(1000, 90);
    struct TCase {
        float X, Y;
        bool Hit;
    };
    // (280, 110) lies inside, near a corner. (330, 200) and (300, 90) lie just beyond an edge.
    // (50, 40) is inside the object as it stands, so it misses at 1000 ms but hits at time 0
    // below.
    const TCase Cases[] = {{300, 200, true}, {280, 110, true}, {330, 200, false},
                           {300, 90, false}, {200, 45, false}, {50, 40, false}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.X << "," << C.Y);
        EXPECT_EQ(Live->HitTest(1000, C.X, C.Y), C.Hit);
    }
    // At time 0 it is the object itself.
    EXPECT_TRUE(Live->HitTest(0, 50, 40));
    // A locked channel answers no hit test, even at the centre that hit above.
    Live->SetLocked(true);
    EXPECT_FALSE(Live->HitTest(1000, 300, 200));
}

TEST_F(LiveGameObjectTest, AChannelWithoutKeysLeavesItsObjectAlone) {
    Obj->SetAngle(30);
    Obj->SetColor(0x80336699);
    Obj->SetGfxURL("gfx\\Box.png");
    Obj->SetAllowMouse(true);
    Live->TakeDefaultsFromObject();
    EXPECT_FALSE(Live->GetActive());
    // Taking defaults adds no keys, so the inactive channel writes nothing at 500 ms, and the
    // object keeps its place and colour.
    Animation->SetElapsedTime(500);
    EXPECT_FLOAT_EQ(Obj->GetLeft(), 10);
    EXPECT_FLOAT_EQ(Obj->GetTop(), 20);
    EXPECT_EQ(Obj->GetColor(), 0x80336699u);

    // A key that repeats the object's own state makes the channel write every value back: the
    // defaults taken from the object give the object again (its turned centre, its colour split
    // into colour and alpha).
    Live->GetAlphaSeq()->SetRealValue(0, float(0x80) / 255);
    // 0x80 / 255 is about 0.502, and 0.502 × 255 gives back 128 = 0x80, so together with the
    // colour part 0x336699 the object's 0x80336699 is rebuilt exactly.
    ASSERT_TRUE(Live->GetActive());
    Animation->SetElapsedTime(700);
    EXPECT_NEAR(Obj->GetLeft(), 10, CTolerance);
    EXPECT_NEAR(Obj->GetTop(), 20, CTolerance);
    EXPECT_NEAR(Obj->GetWidth(), 100, CTolerance);
    EXPECT_NEAR(Obj->GetHeight(), 50, CTolerance);
    EXPECT_FLOAT_EQ(Obj->GetAngle(), 30);
    EXPECT_EQ(Obj->GetColor(), 0x80336699u);
    EXPECT_EQ(Obj->GetGfxURL(), "gfx\\Box.png");
    EXPECT_TRUE(Obj->GetVisible());
    EXPECT_TRUE(Obj->GetAllowMouse());
    // No update was requested: the graphic written back equals the object's own, and the graphic
    // test shows an update only on a change.
    EXPECT_TRUE(Obj->Updates.empty());
}

TEST_F(LiveGameObjectTest, KeysOnVisibilityOrMouseAloneDoNotActivateTheChannel) {
    Live->TakeDefaultsFromObject();
    Live->GetVisibleSeq()->SetValue(0, false);
    Live->GetAllowMouseSeq()->SetValue(0, false);
    EXPECT_FALSE(Live->GetActive());
    // Set to true so that reading true at 100 ms shows the false key was not applied.
    Obj->SetAllowMouse(true);
    Animation->SetElapsedTime(100);
    EXPECT_TRUE(Obj->GetVisible());
    EXPECT_TRUE(Obj->GetAllowMouse());
    // A key on X activates the channel, which then writes every sequence, the earlier false keys
    // on Visible and AllowMouse included.
    Live->GetXSeq()->SetRealValue(0, 60);
    Animation->SetElapsedTime(200);
    EXPECT_FALSE(Obj->GetVisible());
    EXPECT_FALSE(Obj->GetAllowMouse());
}

TEST_F(LiveGameObjectTest, ColourAndAlphaAddUpPerChannelWithinLimits) {
    struct TCase {
        std::uint32_t Color;
        float Alpha;
        std::uint32_t Expected;
    };
    // Alpha is scaled by 255: 0.5 gives 127.5, which rounds half to even to 128 = 0x80; 2 is
    // limited to 1 (0xFF) and −1 to 0. The colour's own top byte is dropped, so 0xFF102030 with
    // alpha 0 gives 0x00102030.
    const TCase Cases[] = {
        {0x00FF0000, 1, 0xFFFF0000},  {0x000000FF, 0.5f, 0x800000FF}, // 127.5 rounds half to even
        {0xFF102030, 0, 0x00102030},                                  // a colour term carries no alpha
        {0x00FFFFFF, 2, 0xFFFFFFFF},                                  // alpha beyond 1 is limited
        {0x00FFFFFF, -1, 0x00FFFFFF},                                 // and below 0
    };
    Live->TakeDefaultsFromObject();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << C.Color << " alpha " << C.Alpha);
        // Each pass keys time 0 again and expects its new values to win; 10 ms lies after that
        // only key.
        Live->GetColorSeq()->SetValue(0, TGVariant(C.Color));
        Live->GetAlphaSeq()->SetRealValue(0, C.Alpha);
        Animation->SetElapsedTime(10);
        EXPECT_EQ(Obj->GetColor(), C.Expected);
    }
}

TEST_F(LiveGameObjectTest, AChangedGraphicIsGivenToTheObjectAndLetterCaseCounts) {
    struct TCase {
        const char* Key;
        bool Changes;
    };
    // The first key equals the object's graphic, the second differs only in letter case, the third
    // wholly. Only the last two must call Update, with interval 0 since the time set is 0.
    const TCase Cases[] = {{"gfx\\Box.png", false}, {"gfx\\box.png", true}, {"gfx\\Other.png", true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Key);
        // Reset for each case (the object's graphic, its update log and the graphic keys), so no
        // case leaves a changed URL behind.
        Obj->SetGfxURL("gfx\\Box.png");
        Obj->Updates.clear();
        Live->GetGfxURLSeq()->Clear();
        Live->GetGfxURLSeq()->SetStringValue(0, C.Key);
        Animation->SetElapsedTime(0);
        EXPECT_EQ(Obj->GetGfxURL(), C.Key);
        EXPECT_EQ(Obj->Updates, C.Changes ? std::vector<float>{0} : std::vector<float>{});
    }
}

TEST_F(LiveGameObjectTest, AnObjectOfNoSizeAtTimeZeroGrowsWithoutInfinities) {
    Obj->SetWidth(0);
    Obj->SetHeight(0);
    Live->TakeDefaultsFromObject();
    Live->GetWidthSeq()->SetRealValue(0, 0);
    Live->GetWidthSeq()->SetRealValue(1000, 80);
    Live->GetHeightSeq()->SetRealValue(0, 0);
    Live->GetHeightSeq()->SetRealValue(1000, 40);
    // Keys run from 0 to 80 and from 0 to 40 over 1000 ms, linearly with smoothing off: at 500 ms
    // W = 40 and H = 20, so Left = 10 − 20 = −10 and Top = 20 − 10 = 10.
    for (const std::int32_t T : {0, 500, 1000}) {
        SCOPED_TRACE(T);
        Animation->SetElapsedTime(T);
        const float W = float(T) / 1000 * 80, H = float(T) / 1000 * 40;
        // The centre (10, 20) stays the centre while it grows.
        EXPECT_NEAR(Obj->GetLeft(), 10 - W / 2, CTolerance);
        EXPECT_NEAR(Obj->GetTop(), 20 - H / 2, CTolerance);
        EXPECT_NEAR(Obj->GetWidth(), W, CTolerance);
        EXPECT_NEAR(Obj->GetHeight(), H, CTolerance);
        // The matrix is checked at time 0 too, where both sizes are 0; no entry may be infinite or
        // NaN.
        const TGMatrix M = Live->GetTransformMatrix(T);
        for (const auto& Row : M.M)
            for (const float V : Row)
                EXPECT_TRUE(std::isfinite(V));
    }
    // At 1000 ms (10, 20) is the centre of the 80 x 40 rectangle; at time 0 the rectangle has no
    // area, so nothing hits.
    EXPECT_TRUE(Live->HitTest(1000, 10, 20));
    EXPECT_FALSE(Live->HitTest(0, 10, 20));
}

TEST_F(LiveGameObjectTest, MoveShiftsTheKeysAtThatTime) {
    Live->GetXSeq()->SetRealValue(100, 5);
    // Move adds (3, −4) to the position at time 100: X's key 5 becomes 8, and Y, which had no key,
    // goes from its default 0 to −4.
    Live->Move(100, 3, -4);
    EXPECT_FLOAT_EQ(Live->GetX(100), 8);
    EXPECT_FLOAT_EQ(Live->GetY(100), -4);
}

TEST_F(LiveGameObjectTest, TheObjectIsFoundThroughTheLocationAndKeptUntilTheIdentifierChanges) {
    EXPECT_EQ(Live->GetGameObject(), Obj.get());
    EXPECT_EQ(Live->GetGameObject(), Obj.get());
    EXPECT_EQ(Location->Lookups, 1);
    TGPtr<TCountingObject> Other(new TCountingObject(nullptr, "Other"));
    Location->Objects.push_back(Other.get());
    Live->SetGameObjectId("box"); // the same identifier: kept
    EXPECT_EQ(Live->GetCachedGameObject(), Obj.get());
    // A different identifier drops the cache, and the next lookup matches "OTHER" to "Other"
    // ignoring case.
    Live->SetGameObjectId("OTHER");
    EXPECT_EQ(Live->GetCachedGameObject(), nullptr);
    EXPECT_EQ(Live->GetGameObject(), Other.get());
    // A freed object is forgotten, not kept dangling.
    Location->Objects.pop_back();
    // Freeing the object must clear the channel's cached pointer. The fresh lookup then finds
    // nothing because the object was also taken off the location's list.
    Other.reset();
    EXPECT_EQ(Live->GetCachedGameObject(), nullptr);
    EXPECT_EQ(Live->GetGameObject(), nullptr);
}

TEST(LiveGameObjectRegistry, WithoutALocationTheRegistryAnswers) {
    // There is no location here because the channel is in no animation, so the lookup goes to the
    // global GameObjectCollector, again ignoring letter case.
    GameObjectCollector = new TGameObjectCollection(nullptr, true);
    auto* Obj = new TGameObject(GameObjectCollector, "Lamp");
    GameObjectCollector->Add(Obj);
    TGPtr<TLiveGameObject> Live(new TLiveGameObject());
    Live->SetGameObjectId("LAMP");
    EXPECT_EQ(Live->GetGameObject(), Obj);
    EXPECT_TRUE(Obj->GetChanged());
    TGObject::Free(GameObjectCollector);
    // Reset so that no later test sees the freed collector. Freeing it freed the lamp, which the
    // channel must have forgotten.
    GameObjectCollector = nullptr;
    EXPECT_EQ(Live->GetCachedGameObject(), nullptr);
}

TEST_F(LiveGameObjectTest, DrawingDrawsTheObjectBetweenTheLocationsHooks) {
    Live->Draw();
    EXPECT_EQ(Location->Log, (std::vector<std::string>{"before Box", "after Box"}));
    EXPECT_EQ(Obj->Draws, 1);
    Location->Log.clear();
    // A draw that throws must still reach the after-hook, and the exception must still come out of
    // Live->Draw.
    Obj->FailDraw = true;
    EXPECT_THROW(Live->Draw(), std::runtime_error);
    EXPECT_EQ(Location->Log, (std::vector<std::string>{"before Box", "after Box"}));
}

TEST(LiveGameObjectDocument, TheDefaultsLoadSaveAndLoadBack) {
    TGXMLNode XML;
    // The first channel sets every default and one X key at 100 ms. The second gives only what is
    // required, to show what absent attributes default to.
    XML.LoadFromString(R"(<Animation OriginX="0" OriginY="0" Width="800" Height="600">
  <Channel ClassId="TLiveGameObject" Caption="Door" Visible="True" GameObjectId="Door"
      XDefValue="12.5" YDefValue="-3" WidthDefValue="64" HeightDefValue="32" AngleDefValue="45"
      PivotXDefValue="0.25" PivotYDefValue="1" GFXDefValue="gfx\Door.png" AlphaDefValue="0.75"
      ColorDefValue="4278255360" AllowMouseDefValue="False" VisibleDefValue="False">
    <X><Term T="100" Value="40"/></X>
  </Channel>
  <Channel ClassId="TLiveGameObject" Visible="True" GameObjectId="Bare"/>
</Animation>)");
    TGPtr<TGAnimation> Animation(new TGAnimation());
    Animation->LoadFromXML(nullptr, XML);
    ASSERT_EQ(Animation->GetCount(), 2);
    auto* Door = dynamic_cast<TLiveGameObject*>(Animation->GetChannel(0));
    auto* Bare = dynamic_cast<TLiveGameObject*>(Animation->GetChannel(1));
    ASSERT_TRUE(Door && Bare);
    EXPECT_EQ(Door->GetGameObjectId(), "Door");
    EXPECT_FLOAT_EQ(Door->GetX(0), 12.5f);
    EXPECT_FLOAT_EQ(Door->GetX(100), 40);
    EXPECT_FLOAT_EQ(Door->GetY(0), -3);
    EXPECT_FLOAT_EQ(Door->GetWidth(0), 64);
    EXPECT_FLOAT_EQ(Door->GetHeight(0), 32);
    EXPECT_FLOAT_EQ(Door->GetAngle(0), 45);
    EXPECT_FLOAT_EQ(Door->GetPivotX(0), 0.25f);
    EXPECT_FLOAT_EQ(Door->GetPivotY(0), 1);
    EXPECT_EQ(Door->GetGfxURL(0), "gfx\\Door.png");
    EXPECT_FLOAT_EQ(Door->GetAlpha(0), 0.75f);
    // 4278255360 is 0xFF00FF00. The default keeps all 32 bits, while GetColor gives the colour
    // without its top byte.
    EXPECT_EQ(Door->GetColorSeq()->GetDefValue(), TGVariant(std::uint32_t(0xFF00FF00)));
    EXPECT_EQ(Door->GetColor(0), TGColor(0x0000FF00));
    EXPECT_FALSE(Door->GetAllowMouse(0));
    EXPECT_FALSE(Door->GetVisibleAt(0));
    // Absent attributes: 0, with the pivot at the centre, opaque white, visible and clickable.
    EXPECT_FLOAT_EQ(Bare->GetX(0), 0);
    EXPECT_FLOAT_EQ(Bare->GetPivotX(0), 0.5f);
    EXPECT_FLOAT_EQ(Bare->GetAlpha(0), 1);
    EXPECT_EQ(Bare->GetColor(0), TGColor(0x00FFFFFF));
    EXPECT_TRUE(Bare->GetAllowMouse(0));
    EXPECT_TRUE(Bare->GetVisibleAt(0));
    EXPECT_EQ(Bare->GetGfxURL(0), "");

    // Saving writes AllowMouseDefValue when it is false but leaves it and VisibleDefValue out at
    // true, as the Bare checks show, yet it writes ColorDefValue and PivotYDefValue even at their
    // defaults.
    TGPtr<TGXMLNode> Saved = Door->SaveToXML();
    EXPECT_EQ(Saved->GetStrAttr("GameObjectId"), "Door");
    EXPECT_FALSE(Saved->GetBoolAttr("AllowMouseDefValue"));
    TGPtr<TGXMLNode> SavedBare = Bare->SaveToXML();
    EXPECT_FALSE(SavedBare->HasAttr("AllowMouseDefValue"));
    EXPECT_FALSE(SavedBare->HasAttr("VisibleDefValue"));
    EXPECT_EQ(SavedBare->GetLongwordAttr("ColorDefValue"), 0xFFFFFFu);
    EXPECT_FLOAT_EQ(SavedBare->GetFloatAttr("PivotYDefValue"), 0.5f);

    // Saved, loaded again and copied: the same document.
    const std::string Text = Animation->SaveToXML()->SaveToString();
    TGXMLNode Reread;
    Reread.LoadFromString(Text);
    TGPtr<TGAnimation> Again(new TGAnimation());
    Again->LoadFromXML(nullptr, Reread);
    EXPECT_EQ(Again->SaveToXML()->SaveToString(), Text);
    TGPtr<TGAnimation> Copy(static_cast<TGAnimation*>(Animation->Clone(nullptr)));
    EXPECT_EQ(Copy->SaveToXML()->SaveToString(), Text);
}

TEST(LiveGameObjectDocument, TheObjectIdentifierIsRequiredAndDamagedNumbersKeepTheirDefaults) {
    TGXMLNode XML;
    XML.LoadFromString(R"(<Channel ClassId="TLiveGameObject" Visible="True"/>)");
    TLiveGameObject Live;
    // Without GameObjectId the load throws the engine Exception.
    EXPECT_THROW(Live.LoadFromXML(nullptr, XML), Exception);
    // Documents read no infinities, but nodes made in memory (the editor, a copy) can hold them.
    TGXMLNode Damaged("Channel");
    Damaged.SetBoolAttr("Visible", true);
    Damaged.SetStrAttr("GameObjectId", "A");
    Damaged.SetFloatAttr("XDefValue", std::numeric_limits<float>::quiet_NaN());
    Damaged.SetFloatAttr("PivotXDefValue", std::numeric_limits<float>::infinity());
    // The NaN X default and the infinite pivot default are not taken, so the sequences keep 0 and
    // 0.5.
    Live.LoadFromXML(nullptr, Damaged);
    EXPECT_FLOAT_EQ(Live.GetX(0), 0);
    EXPECT_FLOAT_EQ(Live.GetPivotX(0), 0.5f);
}

} // namespace
