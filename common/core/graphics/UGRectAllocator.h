#pragma once
// Packs images into shared texture pages (atlas pages). Free space is a list of rectangles kept
// sorted by area, largest first, so that one backward scan finds the smallest piece that fits.
// Powers of two and images above 512 pixels on a side get a page of their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The smallest power of two not below Value (1 for values below 1).
int NearestPow2(int Value);

struct TGSurfaceRect {
    void* Surface = nullptr;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int64_t Square() const { return std::int64_t(Width) * Height; }
    friend bool operator==(const TGSurfaceRect&, const TGSurfaceRect&) = default;
};

struct TGSurfaceDesc {
    void* Surface = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// Makes a new page of about Width x Height pixels; it may change the size it was given to the
// size it made. Answers null when no page can be made.
using TGNewSurfaceFunc = std::function<void*(void* Data, int& Width, int& Height)>;

class TGFastRectAllocator {
public:
    // Free pieces smaller than this on either side are dropped.
    static constexpr int CMinFreeSide = 15;
    // Images larger than this on either side get a page of their own.
    static constexpr int CMaxSharedSide = 512;
    static constexpr int CMinPageSide = 256;

    // Places a Width x Height image and answers where; none when NewSurface could not make the
    // page it needed. Sizes must be positive.
    std::optional<TGSurfaceRect> Allocate(int Width, int Height, const TGNewSurfaceFunc& NewSurface,
                                          void* Data);
    // Forgets everything on Surface.
    void RemoveSurface(void* Surface);
    // Forgets the free and allocated rectangles; the page records stay.
    void Clear();

    const std::vector<TGSurfaceRect>& GetFreeRects() const { return FFreeRects; }
    const std::vector<TGSurfaceRect>& GetAllocatedRects() const { return FAllocatedRects; }
    const std::vector<TGSurfaceDesc>& GetSurfaces() const { return FSurfaces; }

private:
    // Puts Rect at Index, then moves it towards the end while it is smaller than its successor.
    void InsertSorted(int Index, const TGSurfaceRect& Rect);
    TGSurfaceRect Split(int Index, int Width, int Height);

    std::vector<TGSurfaceRect> FFreeRects;
    std::vector<TGSurfaceRect> FAllocatedRects;
    std::vector<TGSurfaceDesc> FSurfaces;
};
