// Drawables: the placement transform, collections dropping finished items, symbols placing
// other graphics, and triangle meshes.
#include "GraphicsTestSupport.h"

#include "UGGraphic.h"
#include "UGParticleSystem.h"
#include "UGSprite.h"
#include "UGSymbol.h"
#include "UGTriMesh.h"

#include <cmath>

namespace {

// A graphic that writes down what happens to it.
class TProbe : public TGGraphic {
    // Clone is used on probes by the collection and symbol tests, so the probe has to be a
    // clonable type in its own right.
    TG_CLONABLE_CLASS(TProbe, TGGraphic)
    explicit TProbe(TGObject* AOwner = nullptr) : TGGraphic(AOwner) {}
    void Draw() override {
        ++Draws;
        // GD is set only under the device fixture. Plain tests therefore leave the value at -1.
        if (GD) StackAtDraw = GD->GetStateStackSize();
    }
    void Update(float Interval) override {
        Updated += Interval;
        // Probes can share one Log, so a test can count the updates and see their order across
        // items.
        if (Log) Log->push_back(this);
    }
    bool IsFinished() override { return Finished; }
    // Copying Finished means a cloned probe reports the source's finished state, which the copy
    // and symbol tests depend on.
    void AssignTo(TGObject* Dest) const override {
        TGGraphic::AssignTo(Dest);
        static_cast<TProbe*>(Dest)->Finished = Finished;
    }
    int Draws = 0;
    int StackAtDraw = -1;
    float Updated = 0;
    bool Finished = false;
    std::vector<TGGraphic*>* Log = nullptr;
};

// Example: the case with pivot 0.5,0.5 and scale 2,3 uses the local point (10+50, 20+25) = (60,
// 45), and the matrix must carry that point to 400,300. The expected pivot is truncated to whole
// units, and in every case here the product is already whole.
TEST(GraphicPlacement, ThePivotLandsOnTheGivenPointWhateverTheRotationAndScale) {
    TProbe G;
    G.SetOrigin({10, 20, 0});
    G.SetExtent({100, 50, 0});
    struct Case {
        float PivotX, PivotY, Rotation, SX, SY;
    } Cases[] = {{0, 0, 0, 1, 1},
                 {0.5f, 0.5f, 0, 2, 3},
                 {0.5f, 0.5f, 90, 1, 1},
                 {1, 0, 33, 0.5f, 2},
                 {0.25f, 1, -45, 1, 1}};
    for (const Case& C : Cases) {
        const TGMatrix M = G.PlacementMatrix(400, 300, C.PivotX, C.PivotY, C.Rotation, C.SX, C.SY);
        const TGVector Pivot{std::trunc(10 + 100 * C.PivotX), std::trunc(20 + 50 * C.PivotY), 0};
        const TGVector At = VecTransform(Pivot, M);
        EXPECT_NEAR(At.X, 400, 1e-3) << C.Rotation;
        EXPECT_NEAR(At.Y, 300, 1e-3) << C.Rotation;
    }
}

// At 0.0005 degrees, the off-diagonal terms must be exactly zero and the diagonal must be exactly
// the scale. A matrix built from cos and sin would miss these exact comparisons.
TEST(GraphicPlacement, TinyRotationsTakeTheRotationFreeFormAndPositiveAnglesTurnClockwise) {
    TProbe G;
    G.SetExtent({10, 10, 0});
    const TGMatrix Tiny = G.PlacementMatrix(0, 0, 0, 0, 0.0005f, 2, 3);
    EXPECT_EQ(Tiny.M[0][1], 0.0f);
    EXPECT_EQ(Tiny.M[1][0], 0.0f);
    EXPECT_EQ(Tiny.M[0][0], 2.0f);
    EXPECT_EQ(Tiny.M[1][1], 3.0f);
    // With y downwards, a point to the right of the pivot turned by +90 degrees goes down.
    const TGVector P = VecTransform(TGVector{1, 0, 0}, G.PlacementMatrix(0, 0, 0, 0, 90, 1, 1));
    EXPECT_NEAR(P.X, 0, 1e-5);
    EXPECT_NEAR(P.Y, 1, 1e-5);
}

// Both edges count as outside. With origin 10 and extent 20, x=10 and x=30 miss, while 11 and 29
// hit.
TEST(GraphicHit, BoundsAreStrict) {
    TProbe G;
    G.SetOrigin({10, 10, 0});
    G.SetExtent({20, 20, 0});
    struct Case {
        int X, Y;
        bool Hit;
    } Cases[] = {{11, 11, true}, {10, 15, false}, {15, 10, false}, {30, 15, false}, {29, 29, true}};
    for (const Case& C : Cases)
        EXPECT_EQ(G.Hit(TGPoint{C.X, C.Y}), C.Hit) << C.X << "," << C.Y;
}

// Items 1 and 3 and Foreign are finished. All five items must be updated before any is removed,
// and items 0 and 2 then remain in their original order.
TEST(GraphicCollection, UpdatesEveryItemThenDropsTheFinishedOnesFromTheEnd) {
    TGGraphicCollection Collection;
    std::vector<TGGraphic*> Updates;
    TProbe* Items[4];
    for (int I = 0; I < 4; ++I) {
        Items[I] = new TProbe(&Collection);
        Items[I]->Log = &Updates;
        Items[I]->Finished = I == 1 || I == 3;
        Collection.Add(Items[I]);
    }
    TProbe Foreign; // owned by nobody in the collection: taken out, not freed
    Foreign.Finished = true;
    Foreign.Log = &Updates;
    Collection.Add(&Foreign);
    Collection.Update(0.25f);
    ASSERT_EQ(Updates.size(), 5u) << "every item is updated before any is dropped";
    ASSERT_EQ(Collection.GetCount(), 2);
    EXPECT_EQ(Collection.GetItem(0), Items[0]);
    EXPECT_EQ(Collection.GetItem(1), Items[2]);
    EXPECT_FLOAT_EQ(Foreign.Updated, 0.25f);
}

// The item is owned by Elsewhere, so the collection does not own it. Freeing the item must take it
// out of the list, so the Draw that follows must not reach it.
TEST(GraphicCollection, AnItemOwnedElsewhereLeavesTheListWhenItGoes) {
    TGGraphicCollection Collection;
    TGObject Elsewhere;
    auto* Item = new TProbe(&Elsewhere);
    Collection.Add(Item);
    Collection.SetRemoveFinished(false);
    TGObject::Free(Item);
    EXPECT_EQ(Collection.GetCount(), 0);
    Collection.Draw();
}

// The clone has to be a distinct object owned by the copy, and through AssignTo it keeps Finished
// set.
TEST(GraphicCollection, CopiesCloneTheItems) {
    TGGraphicCollection Source;
    auto* Item = new TProbe(&Source);
    Item->Finished = true;
    Source.Add(Item);
    TGPtr<TGGraphicCollection> Copy(static_cast<TGGraphicCollection*>(Source.Clone(nullptr)));
    ASSERT_EQ(Copy->GetCount(), 1);
    EXPECT_NE(Copy->GetItem(0), Item);
    EXPECT_EQ(Copy->GetItem(0)->GetOwner(), Copy.get());
    EXPECT_TRUE(Copy->GetItem(0)->IsFinished());
}

// Uses the device fixture so that GD is set, and symbol and mesh draws reach the recording
// backend.
class SymbolTest : public TGraphicsDeviceTest {
protected:
};

// Neutral settings let the instance draw at stack depth 0. The tint makes the symbol push one
// state around the inner draw, and the diffuse colour is back to white afterwards.
TEST_F(SymbolTest, ASymbolWithNeutralSettingsDrawsItsInstanceWithoutSavingState) {
    TProbe Source;
    Source.SetExtent({40, 30, 0});
    TGSymbol Symbol;
    Symbol.SetGraphic(&Source);
    auto* Instance = static_cast<TProbe*>(Symbol.GetInstance());
    ASSERT_NE(Instance, nullptr);
    EXPECT_NE(Instance, &Source) << "the symbol draws a copy";
    EXPECT_EQ(Symbol.GetExtent().X, 40);
    Symbol.Draw();
    EXPECT_EQ(Instance->StackAtDraw, 0);
    Symbol.SetColor(TGColor(0x80FFFFFF));
    Symbol.Draw();
    EXPECT_EQ(Instance->StackAtDraw, 1);
    EXPECT_EQ(GD->GetStateStackSize(), 0);
    EXPECT_EQ(GD->GetMaterial().Diffuse, clWhite) << "the tint is restored";
}

// With a scale of 2 at 100,100, the point 115 maps back to (115-100)/2 = 7.5, which lies inside
// 0..10, while the point 5 maps to a negative value. Without an instance, nothing hits.
TEST_F(SymbolTest, HitTestsGoThroughTheInverseMatrix) {
    TProbe Source;
    Source.SetExtent({10, 10, 0});
    TGSymbol Symbol;
    Symbol.SetGraphic(&Source);
    Symbol.SetTransform(100, 100, 0, 0, 0, 2, 2); // the 10 x 10 graphic covers 100..120
    EXPECT_TRUE(Symbol.Hit(TGVector{115, 115, 0}));
    EXPECT_FALSE(Symbol.Hit(TGVector{5, 5, 0}));
    Symbol.SetGraphic(nullptr);
    EXPECT_FALSE(Symbol.Hit(TGVector{115, 115, 0}));
    EXPECT_TRUE(Symbol.IsFinished()) << "without instance a symbol has finished";
}

// One SetGraphic raises one change notification. After it, the source's reference count is 1.
TEST_F(SymbolTest, AChangedSourceIsClonedAgainAndAGoneSourceIsForgotten) {
    auto* Source = new TProbe();
    Source->SetExtent({10, 10, 0});
    TGSymbol Symbol;
    int Changes = 0;
    // Counts notifications through a pointer into the test's local variable.
    struct TCounter : TGObject {
        int* Count = nullptr;
        void OnChange(TGObject*) { ++*Count; }
    } Counter;
    Counter.Count = &Changes;
    Symbol.Subscribe(&Symbol, &TGSymbol::NotifyChangeGraphic, &Counter, &TCounter::OnChange);
    Symbol.SetGraphic(Source);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Source->GetRefCount(), 1);
    Source->Finished = true;
    // The change notification makes the symbol clone the source again, so the new instance carries
    // Finished set.
    Source->NotifyChange();
    EXPECT_TRUE(Symbol.IsFinished()) << "the new copy has the source's state";
    TGObject::Free(Source);
    EXPECT_EQ(Symbol.GetGraphic(), nullptr);
}

// The spark is owned by the instance's effect. When SetGraphic(nullptr) releases the instance, the
// spark must move into the symbol's own particle system.
TEST_F(SymbolTest, ParticlesOfAReleasedInstanceFlyOnInTheSymbolsSystem) {
    TGParticleManager Manager;
    TGParticleSystem Source;
    TGSymbol Symbol;
    Symbol.SetGraphic(&Source);
    auto* Effect = static_cast<TGParticleSystem*>(Symbol.GetInstance());
    auto* Spark = new TProbe(Effect);
    Effect->Add(Spark);
    Symbol.SetGraphic(nullptr);
    ASSERT_EQ(Symbol.GetParticleSystem()->GetCount(), 1);
    EXPECT_EQ(Symbol.GetParticleSystem()->GetItem(0), Spark);
    EXPECT_EQ(Spark->GetOwner(), Symbol.GetParticleSystem());
    // The manager's heir is set only while the instance is released, and it is null again
    // afterwards.
    EXPECT_EQ(Manager.GetParticleHeir(), nullptr) << "the heir is set only while the instance goes";
}

TEST_F(SymbolTest, AFailingInnerDrawLeavesNoSavedState) {
    struct TFailing : TProbe {
        using TProbe::TProbe;
        // Symbols draw a clone, so Create must return a TFailing; a plain TProbe clone would never
        // throw.
        TProbe* Create(TGObject* AOwner) const override { return new TFailing(AOwner); }
        void Draw() override { throw Error("broken"); }
    } Source;
    TGSymbol Symbol;
    Symbol.SetGraphic(&Source);
    Symbol.SetBlending(bAdd);
    EXPECT_EQ(ErrorOf([&] { Symbol.Draw(); }), "broken");
    // The direct placed draw throws too, and it must also unwind its pushed state and blending.
    EXPECT_EQ(ErrorOf([&] { Source.TGGraphic::Draw(1, 2, 0, 0, 0, 1, 1, clWhite, bAdd); }), "broken");
    EXPECT_EQ(GD->GetStateStackSize(), 0);
    EXPECT_EQ(GD->GetBlending(), bDefault);
}

// A default mesh reports origin 0. After SetVertexCount(0), the box keeps the scan's start values.
// Three vertices then give the minimum (-3,-2,1) and maximum (5,4,7), one primitive, a first
// normal with NZ -1, and an error for index 3.
TEST(TriMesh, TheBoxRunsFromTheLeastToTheGreatestCorner) {
    TGTriList Mesh;
    EXPECT_FLOAT_EQ(Mesh.GetOrigin().X, 0);
    Mesh.SetVertexCount(0);
    EXPECT_FLOAT_EQ(Mesh.GetOrigin().X, 3.4e38f) << "an empty mesh keeps the scan's start values";
    EXPECT_FLOAT_EQ(Mesh.GetExtent().X, -3.4e38f);
    Mesh.AddVertex({5, -2, 1}, 0, 0);
    Mesh.AddVertex({-3, 4, 2}, 1, 0);
    Mesh.AddVertex({1, 1, 7}, 1, 1);
    EXPECT_EQ(Mesh.GetOrigin(), (TGVector{-3, -2, 1}));
    EXPECT_EQ(Mesh.GetExtent(), (TGVector{5, 4, 7}));
    EXPECT_EQ(Mesh.GetPrimitiveCount(), 1);
    EXPECT_EQ(Mesh.GetVertex(0).NZ, -1);
    EXPECT_EQ(ErrorOf([&] { Mesh.GetVertex(3); }), "Vertex index out of bounds (3)");
}

// Seven vertices make two whole triangles; the seventh vertex is left over. The draw must leave no
// pushed state and no bound vertex buffer.
TEST_F(SymbolTest, ATriangleListDrawsItsTrianglesFromItsOwnBuffer) {
    TGTriList Mesh;
    for (int I = 0; I < 7; ++I)
        Mesh.AddVertex({float(I), 0, 0}, 0, 0);
    Mesh.Draw();
    EXPECT_EQ(Backend->CountCalls("DrawPrimitive(4,0,2)"), 1) << Backend->GetLogText();
    EXPECT_EQ(GD->GetStateStackSize(), 0);
    EXPECT_EQ(GD->GetVertexBuffer(), nullptr);
}

} // namespace
