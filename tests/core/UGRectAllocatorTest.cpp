/*
 * Checks how TGFastRectAllocator places images on pages that it obtains through a callback, and
 * how it tracks the space left on them. A small image opens a shared page, and later images take
 * the smallest free piece that fits them; pieces too thin to keep are dropped. Powers of two and
 * large images get a page of their own, with sides rounded up to powers of two. TPageFactory hands
 * out numbered page handles and records each requested size, so each test can check both where a
 * rectangle lands and which pages were asked for.
 */
#include "UGRectAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Pages are numbered handles; the factory records the sizes it was asked for.
struct TPageFactory {
    // Each requested size, in call order. The list's length after a request is that page's handle,
    // so the first page is Page(1).
    std::vector<std::pair<int, int>> Asked;
    // When set, the callback answers nullptr and records nothing.
    bool Refuse = false;
    TGNewSurfaceFunc Func() {
        return [this](void*, int& Width, int& Height) -> void* {
            if (Refuse) return nullptr;
            Asked.emplace_back(Width, Height);
            return reinterpret_cast<void*>(std::uintptr_t(Asked.size()));
        };
    }
};

// The handle the factory gives its Nth page.
void* Page(int Number) {
    return reinterpret_cast<void*>(std::uintptr_t(Number));
}

TEST(TGFastRectAllocatorTest, TheFirstImageOpensASharedPageAndSplitsItAcross) {
    TGFastRectAllocator Allocator;
    TPageFactory Factory;
    auto Rect = Allocator.Allocate(100, 50, Factory.Func(), nullptr);
    ASSERT_TRUE(Rect);
    EXPECT_EQ(*Rect, (TGSurfaceRect{Page(1), 0, 0, 100, 50}));
    EXPECT_EQ(Factory.Asked, (std::vector<std::pair<int, int>>{{256, 256}}));
    // A one-pixel gap follows the image. The piece below starts at 50 + 1 = 51, spans the full
    // width and is 256 - 51 = 205 high. The piece to the right starts at 101, is 155 wide and only
    // 50 high. The larger piece comes first.
    EXPECT_EQ(Allocator.GetFreeRects(),
              (std::vector<TGSurfaceRect>{{Page(1), 0, 51, 256, 205}, {Page(1), 101, 0, 155, 50}}));

    // The next image goes into the smallest piece that holds it.
    auto Second = Allocator.Allocate(150, 40, Factory.Func(), nullptr);
    ASSERT_TRUE(Second);
    // A 150 x 40 image fits both pieces but goes to the smaller 155 x 50 one, at its top left, and
    // no new page is requested.
    EXPECT_EQ(*Second, (TGSurfaceRect{Page(1), 101, 0, 150, 40}));
    EXPECT_EQ(Factory.Asked.size(), 1u);
}

TEST(TGFastRectAllocatorTest, NarrowLeftoversAreDropped) {
    struct TCase {
        int Width, Height;
        std::vector<TGSurfaceRect> Free;
    };
    // On 256-pixel pages a 241-high image leaves 256 - 242 = 14 pixels below it, which are
    // dropped, while a 240-high one leaves 15, which stay. For these tall images the right piece
    // takes the page's full height.
    const TCase Cases[] = {
        // Cut down the page: the piece under the image is 14 pixels high and goes.
        {100, 241, {{Page(1), 101, 0, 155, 256}}},
        {100, 240, {{Page(1), 101, 0, 155, 256}, {Page(1), 0, 241, 100, 15}}},
        // The piece to the right is 14 pixels wide.
        {241, 100, {{Page(1), 0, 101, 256, 155}}},
        // Both leftovers are too thin: nothing stays free.
        {250, 250, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " x " << Case.Height);
        TGFastRectAllocator Allocator;
        TPageFactory Factory;
        ASSERT_TRUE(Allocator.Allocate(Case.Width, Case.Height, Factory.Func(), nullptr));
        EXPECT_EQ(Allocator.GetFreeRects(), Case.Free);
    }
}

TEST(TGFastRectAllocatorTest, PowersOfTwoAndLargeImagesGetPagesOfTheirOwn) {
    struct TCase {
        int Width, Height, PageWidth, PageHeight;
    };
    // Sides round up to powers of two, so 600 x 100 asks for 1024 x 128 and 100 x 513 asks for 128
    // x 1024; 64 x 64 and 256 x 8 get pages of exactly their size.
    const TCase Cases[] = {{64, 64, 64, 64}, {600, 100, 1024, 128}, {100, 513, 128, 1024}, {256, 8, 256, 8}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << " x " << Case.Height);
        TGFastRectAllocator Allocator;
        TPageFactory Factory;
        auto Rect = Allocator.Allocate(Case.Width, Case.Height, Factory.Func(), nullptr);
        ASSERT_TRUE(Rect);
        EXPECT_EQ(*Rect, (TGSurfaceRect{Page(1), 0, 0, Case.Width, Case.Height}));
        EXPECT_EQ(Factory.Asked, (std::vector<std::pair<int, int>>{{Case.PageWidth, Case.PageHeight}}));
        // No free rectangle is recorded even where the page is larger than the image.
        EXPECT_TRUE(Allocator.GetFreeRects().empty());
    }
}

TEST(TGFastRectAllocatorTest, NoPageMeansNoPlace) {
    TGFastRectAllocator Allocator;
    TPageFactory Factory;
    Factory.Refuse = true;
    EXPECT_FALSE(Allocator.Allocate(100, 50, Factory.Func(), nullptr));
    EXPECT_FALSE(Allocator.Allocate(64, 64, Factory.Func(), nullptr));
    EXPECT_TRUE(Allocator.GetSurfaces().empty());
    // A zero width raises instead of answering empty.
    EXPECT_ANY_THROW(Allocator.Allocate(0, 5, Factory.Func(), nullptr));
}

TEST(TGFastRectAllocatorTest, ManyImagesNeverOverlapAndTheFreeListStaysSorted) {
    TGFastRectAllocator Allocator;
    TPageFactory Factory;
    std::uint32_t Seed = 12345;
    // A linear congruential generator with a fixed seed, so every run places the same 300 images.
    // Next gives 1 to Limit, never the zero size that raises.
    auto Next = [&Seed](int Limit) {
        Seed = Seed * 1103515245u + 12345u;
        return 1 + int((Seed >> 8) % std::uint32_t(Limit));
    };
    for (int I = 0; I < 300; ++I)
        ASSERT_TRUE(Allocator.Allocate(Next(150), Next(150), Factory.Func(), nullptr));

    const auto& Free = Allocator.GetFreeRects();
    EXPECT_TRUE(std::is_sorted(Free.begin(), Free.end(), [](const TGSurfaceRect& A, const TGSurfaceRect& B) {
        return A.Square() > B.Square();
    }));
    std::map<void*, std::pair<int, int>> Pages;
    for (const TGSurfaceDesc& D : Allocator.GetSurfaces())
        Pages[D.Surface] = {D.Width, D.Height};
    std::vector<TGSurfaceRect> All = Allocator.GetAllocatedRects();
    All.insert(All.end(), Free.begin(), Free.end());
    // Each allocated or free rectangle must lie inside its page and apart from all others;
    // rectangles that only share an edge count as apart.
    for (std::size_t A = 0; A < All.size(); ++A) {
        const TGSurfaceRect& R = All[A];
        ASSERT_TRUE(Pages.count(R.Surface));
        EXPECT_TRUE(R.Left >= 0 && R.Top >= 0 && R.Left + R.Width <= Pages[R.Surface].first &&
                    R.Top + R.Height <= Pages[R.Surface].second);
        for (std::size_t B = A + 1; B < All.size(); ++B) {
            const TGSurfaceRect& S = All[B];
            const bool Apart = R.Surface != S.Surface || R.Left + R.Width <= S.Left ||
                               S.Left + S.Width <= R.Left || R.Top + R.Height <= S.Top ||
                               S.Top + S.Height <= R.Top;
            ASSERT_TRUE(Apart) << A << " overlaps " << B;
        }
    }

    Allocator.RemoveSurface(Page(1));
    for (const auto* List : {&Allocator.GetFreeRects(), &Allocator.GetAllocatedRects()})
        EXPECT_TRUE(std::none_of(List->begin(), List->end(),
                                 [](const TGSurfaceRect& R) { return R.Surface == Page(1); }));
    EXPECT_EQ(Allocator.GetSurfaces().size(), Pages.size() - 1);
}

TEST(TGFastRectAllocatorTest, NearestPowerOfTwo) {
    // 0 gives 1, and other values round up, 3 to 4 and 257 to 512, while exact powers stay.
    const std::pair<int, int> Cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {257, 512}};
    for (auto [Value, Expected] : Cases)
        EXPECT_EQ(NearestPow2(Value), Expected) << Value;
}

} // namespace
