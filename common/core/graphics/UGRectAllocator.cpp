/*
 * Places rectangles on texture pages that a caller's factory makes, and records the pages, the
 * placed rectangles and the free pieces. Allocate gives a power-of-two image, or one over
 * CMaxSharedSide on a side, a page of its own. Any other image takes the smallest free piece that
 * fits, and Split cuts that piece up. When nothing fits, it asks the factory for a new page, adds
 * the page as a free piece and tries again. Split and InsertSorted together keep FFreeRects sorted
 * by area, largest first.
 */
#include "UGRectAllocator.h"

#include "UGError.h"

#include <algorithm>

// Doubling stops at 2^30, so the shift cannot overflow; values above 2^30 answer 2^30.
int NearestPow2(int Value) {
    int Result = 1;
    while (Result < Value && Result < (1 << 30))
        Result <<= 1;
    return Result;
}

namespace {

bool IsPow2(int Value) {
    return Value > 0 && (Value & (Value - 1)) == 0;
}

// This also drops the empty or negative pieces Split makes on an exact fit, where R.Width - Width
// - 1 is -1.
bool KeepPiece(const TGSurfaceRect& R) {
    return R.Width >= TGFastRectAllocator::CMinFreeSide && R.Height >= TGFastRectAllocator::CMinFreeSide;
}

} // namespace

// Moving only towards the end is enough, because every caller inserts a piece no larger than
// whatever stands before Index.
void TGFastRectAllocator::InsertSorted(int Index, const TGSurfaceRect& Rect) {
    FFreeRects.insert(FFreeRects.begin() + Index, Rect);
    for (std::size_t I = std::size_t(Index);
         I + 1 < FFreeRects.size() && FFreeRects[I].Square() < FFreeRects[I + 1].Square(); ++I)
        std::swap(FFreeRects[I], FFreeRects[I + 1]);
}

TGSurfaceRect TGFastRectAllocator::Split(int Index, int Width, int Height) {
    const TGSurfaceRect R = FFreeRects[std::size_t(Index)];
    const std::int64_t RW = R.Width, RH = R.Height;
    const std::int64_t DW = RW - Width, DH = RH - Height;
    // Each leftover starts one pixel past the image, which leaves a one-pixel gap between them.
    // Example: a 256 x 256 page and a 100 x 50 image give DW 156 and DH 206. 256*206 is not below
    // 256*156, so Right becomes 155 x 50 at (101, 0) and Bottom 256 x 205 at (0, 51).
    TGSurfaceRect Right{R.Surface, R.Left + Width + 1, R.Top, R.Width - Width - 1, 0};
    TGSurfaceRect Bottom{R.Surface, R.Left, R.Top + Height + 1, 0, R.Height - Height - 1};
    // Keep the larger piece as square as possible: cut across the shorter leftover.
    if (std::max(DW, RH) * std::min(RW, DH) < std::max(RW, DH) * std::min(DW, RH)) {
        Right.Height = R.Height;
        Bottom.Width = Width;
    } else {
        Right.Height = Height;
        Bottom.Width = R.Width;
    }
    FFreeRects.erase(FFreeRects.begin() + Index);
    if (KeepPiece(Right)) InsertSorted(Index, Right);
    if (KeepPiece(Bottom)) InsertSorted(Index, Bottom);
    return {R.Surface, R.Left, R.Top, Width, Height};
}

std::optional<TGSurfaceRect> TGFastRectAllocator::Allocate(int Width, int Height,
                                                           const TGNewSurfaceFunc& NewSurface, void* Data) {
    if (Width <= 0 || Height <= 0) throw Error(Format("Cannot allocate an area of %d x %d", Width, Height));
    if ((IsPow2(Width) && IsPow2(Height)) || Width > CMaxSharedSide || Height > CMaxSharedSide) {
        int PageWidth = NearestPow2(Width), PageHeight = NearestPow2(Height);
        void* Surface = NewSurface(Data, PageWidth, PageHeight);
        if (!Surface) return std::nullopt;
        FSurfaces.push_back({Surface, PageWidth, PageHeight});
        TGSurfaceRect Result{Surface, 0, 0, Width, Height};
        FAllocatedRects.push_back(Result);
        return Result;
    }
    // Backwards means from the smallest piece, so the first piece that fits is the smallest one
    // that fits.
    for (int I = int(FFreeRects.size()) - 1; I >= 0; --I) {
        const TGSurfaceRect& R = FFreeRects[std::size_t(I)];
        if (R.Width >= Width && R.Height >= Height) {
            TGSurfaceRect Result = Split(I, Width, Height);
            FAllocatedRects.push_back(Result);
            return Result;
        }
    }
    int PageWidth = std::max(CMinPageSide, NearestPow2(Width));
    int PageHeight = std::max(CMinPageSide, NearestPow2(Height));
    // The factory may change PageWidth and PageHeight, and the page is recorded at the size it
    // reports.
    void* Surface = NewSurface(Data, PageWidth, PageHeight);
    if (!Surface) return std::nullopt;
    FSurfaces.push_back({Surface, PageWidth, PageHeight});
    InsertSorted(0, {Surface, 0, 0, PageWidth, PageHeight});
    // A factory that made a smaller page than asked must not send us round in circles.
    if (PageWidth < Width || PageHeight < Height) return std::nullopt;
    return Allocate(Width, Height, NewSurface, Data);
}

// Only the records go; the page itself is not released here.
void TGFastRectAllocator::RemoveSurface(void* Surface) {
    std::erase_if(FFreeRects, [Surface](const TGSurfaceRect& R) { return R.Surface == Surface; });
    std::erase_if(FAllocatedRects, [Surface](const TGSurfaceRect& R) { return R.Surface == Surface; });
    std::erase_if(FSurfaces, [Surface](const TGSurfaceDesc& D) { return D.Surface == Surface; });
}

void TGFastRectAllocator::Clear() {
    FFreeRects.clear();
    FAllocatedRects.clear();
}
