// Sprites and their batch, on the recording backend: what reaches the device, how sprites are
// merged into draw calls, hit tests on alpha, and the size limit of pictures.
#include "GraphicsTestSupport.h"

#include "UGBitmap.h"
#include "UGSprite.h"
#include "UGTexture.h"
#include "UGVertexBuffer.h"

#include <array>
#include <cstring>

namespace {

// A W x H picture whose pixel (X, Y) has alpha Alpha(X, Y) and some colour.
void MakeBitmap(TGBitmap& Bitmap, int W, int H, std::uint8_t Alpha = 255) {
    Bitmap.SetSize(W, H);
    std::uint8_t* Bits = Bitmap.GetRawBits();
    for (int I = 0; I < W * H; ++I) {
        Bits[I * 4 + 0] = std::uint8_t(I);
        Bits[I * 4 + 1] = 0x40;
        Bits[I * 4 + 2] = 0x80;
        Bits[I * 4 + 3] = Alpha;
    }
}

class SpriteTest : public TGraphicsDeviceTest {
protected:
    TGSprite* NewSprite(int W, int H, std::uint8_t Alpha = 255) {
        auto* Sprite = new TGSprite(&Owner);
        TGBitmap Bitmap;
        MakeBitmap(Bitmap, W, H, Alpha);
        Sprite->LoadFromBitmap(Bitmap);
        return Sprite;
    }
    int Draws() const { return Backend->CountCalls("DrawPrimitive("); }
    // The six corners (two triangles) of the first sprite of the last flush: the third is the
    // top left, the second the bottom right.
    std::array<TGDiffuseTexVertex, 6> FirstQuad() const {
        IGBackendBuffer* Buffer = TGSprite::GetBatch()->GetVertexBuffer()->GetD3DVertexBuffer();
        std::array<TGDiffuseTexVertex, 6> V;
        std::memcpy(V.data(), Buffer->Lock(), sizeof V);
        Buffer->Unlock();
        return V;
    }

    TGObject Owner;
};

TEST_F(SpriteTest, SpritesSharingTextureAndBlendingMergeIntoOneDrawUntilTheBatchIsFull) {
    TGSprite* Sprite = NewSprite(20, 10);
    struct Case {
        int Count;
        int ExpectedDraws;
    } Cases[] = {{1, 1}, {100, 1}, {101, 2}, {250, 3}};
    for (const Case& C : Cases) {
        Backend->ClearLog();
        TGSprite::BeginBatch();
        for (int I = 0; I < C.Count; ++I)
            Sprite->Draw();
        EXPECT_EQ(Draws(), C.Count > 100 ? C.ExpectedDraws - 1 : 0) << C.Count << " queued";
        TGSprite::EndBatch();
        EXPECT_EQ(Draws(), C.ExpectedDraws) << C.Count << " sprites";
        EXPECT_EQ(GD->GetStateStackSize(), 0);
    }
}

TEST_F(SpriteTest, ABlendingChangeOrAnotherPictureFlushesTheBatch) {
    TGSprite* A = NewSprite(20, 10);
    TGSprite* B = NewSprite(30, 10);
    TGSprite* SharedA = static_cast<TGSprite*>(A->Clone(&Owner));
    TGSprite::BeginBatch();
    A->Draw(MatIdentity(), bDefault, clWhite);
    SharedA->Draw(MatIdentity(), bDefault, clWhite); // same texture data: same batch
    A->Draw(MatIdentity(), bAdd, clWhite);           // blending changes
    B->Draw(MatIdentity(), bAdd, clWhite);           // another picture
    TGSprite::EndBatch();
    EXPECT_EQ(Draws(), 3);
    EXPECT_EQ(Backend->CountCalls("DrawPrimitive(4,0,4)"), 1) << Backend->GetLogText();
}

TEST_F(SpriteTest, OutsideABatchEverySpriteDrawsAtOnceWithModulatedTextureAndNoLighting) {
    TGSprite* Sprite = NewSprite(20, 10);
    GD->SetLighting(true);
    Backend->ClearLog();
    Sprite->Draw();
    EXPECT_EQ(Draws(), 1);
    EXPECT_TRUE(GD->GetLighting()) << "lighting comes back after the flush";
    EXPECT_EQ(GD->GetTextureState(0), tsTexture) << "the stage state is restored by the pop";
    EXPECT_EQ(GD->GetStateStackSize(), 0);
    EXPECT_EQ(Backend->GetTextureStageState(0, tssColorOp), std::uint32_t(topSelectArg1));
}

TEST_F(SpriteTest, FlushWritesHalfPixelShiftedCornersWithTheWholePictureAndTheTint) {
    TGSprite* Sprite = NewSprite(20, 10);
    TGMatrix Place = MatTranslation(100, 50, 0);
    Sprite->Draw(Place, bDefault, TGColor(0x80FF0000));
    EXPECT_EQ(GD->GetVertexBuffer(), nullptr) << "the vertex buffer group is popped";
    const auto V = FirstQuad();
    struct Corner {
        float X, Y, U, V;
    } Expected[6] = {{99.5f, 59.5f, 0, 1}, {119.5f, 59.5f, 1, 1}, {99.5f, 49.5f, 0, 0},
                     {99.5f, 49.5f, 0, 0}, {119.5f, 59.5f, 1, 1}, {119.5f, 49.5f, 1, 0}};
    for (int I = 0; I < 6; ++I) {
        EXPECT_FLOAT_EQ(V[I].X, Expected[I].X) << I;
        EXPECT_FLOAT_EQ(V[I].Y, Expected[I].Y) << I;
        EXPECT_FLOAT_EQ(V[I].TU, Expected[I].U) << I;
        EXPECT_FLOAT_EQ(V[I].TV, Expected[I].V) << I;
        EXPECT_EQ(V[I].Color, TGColor(0x80FF0000)) << I;
    }
}

TEST_F(SpriteTest, TheHalfPixelShiftIsInScreenPixelsWhateverTheSpritesMatrix) {
    // An 8 x 6 picture: the corners land on the matrix's image of (0, 0) and (8, 6), less half a
    // screen pixel, however far the matrix stretches or turns it.
    struct Case {
        const char* What;
        TGMatrix Matrix;
        float Left, Top, Right, Bottom; // before the shift
    } Cases[] = {
        {"stretched 50 times", MatScaling(50, 50, 1), 0, 0, 400, 300},
        {"stretched and moved", MatScaling(2, 3, 1) * MatTranslation(10, 20, 0), 10, 20, 26, 38},
        {"at scale 1", MatTranslation(7, 9, 0), 7, 9, 15, 15},
    };
    TGSprite* Sprite = NewSprite(8, 6);
    for (const Case& C : Cases) {
        Sprite->Draw(C.Matrix, bDefault, clWhite);
        const auto V = FirstQuad();
        EXPECT_FLOAT_EQ(V[2].X, C.Left - 0.5f) << C.What;
        EXPECT_FLOAT_EQ(V[2].Y, C.Top - 0.5f) << C.What;
        EXPECT_FLOAT_EQ(V[1].X, C.Right - 0.5f) << C.What;
        EXPECT_FLOAT_EQ(V[1].Y, C.Bottom - 0.5f) << C.What;
    }
}

TEST_F(SpriteTest, OnlyThePartHoldingSomethingIsDrawnWhereBlankPixelsLeaveTheScreenAlone) {
    // A 40 x 30 canvas, blank but for a 4 x 3 block at (10, 5), drawn at (100, 50) and at twice
    // the size: where blank pixels change nothing, the quad shrinks to the block and a pixel
    // around it (the filter blends across the edge), its texture coordinates with it.
    auto* Sprite = new TGSprite(&Owner);
    TGBitmap Bitmap;
    Bitmap.SetSize(40, 30);
    for (int Y = 5; Y < 8; ++Y)
        for (int X = 10; X < 14; ++X)
            Bitmap.SetPixel(X, Y, TGColor(0xFF336699));
    Sprite->LoadFromBitmap(Bitmap);
    struct Case {
        const char* What;
        TGBlending Blending;
        TGMatrix Matrix;
        float Left, Top, Right, Bottom; // before the half-pixel shift
        float U0, V0, U1, V1;
    } Cases[] = {
        {"alpha blending", bDefault, MatTranslation(100, 50, 0), 109, 54, 115, 59, 9 / 40.f, 4 / 30.f, 15 / 40.f,
         9 / 30.f},
        {"added, twice the size", bAdd, MatScaling(2, 2, 1) * MatTranslation(100, 50, 0), 118, 58, 130, 68,
         9 / 40.f, 4 / 30.f, 15 / 40.f, 9 / 30.f},
        {"no blending: blank pixels overwrite", bNone, MatTranslation(100, 50, 0), 100, 50, 140, 80, 0, 0, 1, 1},
        {"multiplied: blank pixels darken", bMul, MatTranslation(100, 50, 0), 100, 50, 140, 80, 0, 0, 1, 1},
    };
    for (const Case& C : Cases) {
        Backend->ClearLog();
        Sprite->Draw(C.Matrix, C.Blending, clWhite);
        ASSERT_EQ(Draws(), 1) << C.What;
        const auto V = FirstQuad();
        EXPECT_FLOAT_EQ(V[2].X, C.Left - 0.5f) << C.What;
        EXPECT_FLOAT_EQ(V[2].Y, C.Top - 0.5f) << C.What;
        EXPECT_FLOAT_EQ(V[1].X, C.Right - 0.5f) << C.What;
        EXPECT_FLOAT_EQ(V[1].Y, C.Bottom - 0.5f) << C.What;
        EXPECT_FLOAT_EQ(V[2].TU, C.U0) << C.What;
        EXPECT_FLOAT_EQ(V[2].TV, C.V0) << C.What;
        EXPECT_FLOAT_EQ(V[1].TU, C.U1) << C.What;
        EXPECT_FLOAT_EQ(V[1].TV, C.V1) << C.What;
    }
    // A picture with nothing in it draws nothing under alpha blending.
    auto* Blank = new TGSprite(&Owner);
    TGBitmap Nothing;
    Nothing.SetSize(16, 16);
    Blank->LoadFromBitmap(Nothing);
    Backend->ClearLog();
    Blank->Draw(MatIdentity(), bDefault, clWhite);
    EXPECT_EQ(Draws(), 0);
}

TEST_F(SpriteTest, HitNeedsTheAlphaThresholdAndStrictlyInsidePoints) {
    TGSprite* Sprite = new TGSprite(&Owner);
    TGBitmap Bitmap;
    MakeBitmap(Bitmap, 4, 4);
    std::uint8_t* Bits = Bitmap.GetRawBits();
    Bits[(1 * 4 + 1) * 4 + 3] = 9;  // pixel (1, 1)
    Bits[(1 * 4 + 2) * 4 + 3] = 10; // pixel (2, 1)
    Sprite->LoadFromBitmap(Bitmap);
    struct Case {
        float X, Y;
        bool Hit;
    } Cases[] = {
        {0.5f, 0.5f, false}, // rounds up to pixel (1, 1): alpha 9
        {1.5f, 0.5f, true},  // pixel (2, 1): alpha 10
        {2.5f, 2.5f, true},  // pixel (3, 3)
        {3.5f, 3.5f, false}, // rounds up to (4, 4), outside the picture
        {0, 1.5f, false},    // on the left edge
        {1.5f, 0, false},    // on the top edge
        {4, 1.5f, false},    // on the right edge
        {-1, 1, false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Sprite->Hit(TGVector{C.X, C.Y, 0}), C.Hit) << C.X << "," << C.Y;
}

TEST_F(SpriteTest, PicturesBeyond2048x1024AreLoadedAndThenRefused) {
    struct Case {
        int W, H;
        const char* Error;
    } Cases[] = {
        {2048, 1024, ""},
        {2049, 10, "Error: Objects\\Big.png size is larger than 2048x1024 (2049x10)"},
        {10, 1025, "Error: Objects\\Big.png size is larger than 2048x1024 (10x1025)"},
    };
    for (const Case& C : Cases) {
        TGPtr<TGSprite> Sprite(new TGSprite());
        Sprite->SetURL("Objects\\Big.png");
        TGBitmap Bitmap;
        Bitmap.SetSize(C.W, C.H);
        EXPECT_EQ(ErrorOf([&] { Sprite->LoadFromBitmap(Bitmap); }), C.Error);
        EXPECT_EQ(Sprite->GetWidth(), float(C.W)) << "the sprite keeps the picture";
    }
}

TEST_F(SpriteTest, AQueuedPictureThatGoesIsDrawnFirstNotLeftDangling) {
    TGSprite* Sprite = NewSprite(20, 10);
    TGSprite::BeginBatch();
    Sprite->Draw();
    TGObject::Free(Sprite);
    EXPECT_EQ(Draws(), 1);
    TGSprite::EndBatch();
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(GD->GetStateStackSize(), 0);
}

TEST_F(SpriteTest, GreyModeDrawsTheGreyCopyInABatchOfItsOwn) {
    TGSprite* Sprite = NewSprite(20, 10);
    TGSprite::BeginBatch();
    Sprite->Draw();
    GrayscaleMode = grayOn;
    Sprite->Draw();
    GrayscaleMode = grayOff;
    TGSprite::EndBatch();
    EXPECT_EQ(Draws(), 2);
    EXPECT_FALSE(Sprite->GetTexture()->GetApplyGrayscaled()) << "grey is applied only for the flush";
}

TEST_F(SpriteTest, ACopySharesThePixelsAndTheRectangle) {
    TGSprite* Sprite = NewSprite(20, 10);
    Sprite->SetRect({2, 3, 12, 8});
    TGPtr<TGSprite> Copy(static_cast<TGSprite*>(Sprite->Clone(nullptr)));
    EXPECT_TRUE(Copy->GetTexture()->SameTexture(Sprite->GetTexture()));
    EXPECT_EQ(Copy->GetRect(), Sprite->GetRect());
    EXPECT_EQ(Copy->GetExtent().X, 10);
    EXPECT_EQ(Copy->GetExtent().Y, 5);
}

} // namespace
