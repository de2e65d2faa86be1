#include "UGWindowHost.h"

#include <cmath>
#include <cstdio>

TGRect LetterboxRect(TGPoint WindowSize, TGPoint BufferSize) {
    if (WindowSize.X <= 0 || WindowSize.Y <= 0 || BufferSize.X <= 0 || BufferSize.Y <= 0)
        return {0, 0, BufferSize.X, BufferSize.Y};
    // Compare the aspect ratios in integers so that an exact fit never loses a pixel to rounding.
    int Width = WindowSize.X;
    int Height = WindowSize.Y;
    if (std::int64_t(WindowSize.X) * BufferSize.Y > std::int64_t(WindowSize.Y) * BufferSize.X)
        Width = int(std::int64_t(WindowSize.Y) * BufferSize.X / BufferSize.Y); // bars left and right
    else
        Height = int(std::int64_t(WindowSize.X) * BufferSize.Y / BufferSize.X); // bars above and below
    const int Left = (WindowSize.X - Width) / 2;
    const int Top = (WindowSize.Y - Height) / 2;
    return {Left, Top, Left + Width, Top + Height};
}

TGPoint WindowToBuffer(TGPoint WindowPos, TGPoint WindowSize, TGPoint BufferSize) {
    const TGRect R = LetterboxRect(WindowSize, BufferSize);
    if (R.Width() <= 0 || R.Height() <= 0) return WindowPos;
    // By pixel centres, so that BufferToWindow and this agree; floor, not truncation, so that the
    // pixels left of the picture map to negative positions.
    const auto Map = [](int Pos, int Start, int Extent, int Buffer) {
        return int(std::floor((double(Pos - Start) + 0.5) * Buffer / Extent));
    };
    return {Map(WindowPos.X, R.Left, R.Width(), BufferSize.X),
            Map(WindowPos.Y, R.Top, R.Height(), BufferSize.Y)};
}

TGPoint BufferToWindow(TGPoint BufferPos, TGPoint WindowSize, TGPoint BufferSize) {
    const TGRect R = LetterboxRect(WindowSize, BufferSize);
    if (BufferSize.X <= 0 || BufferSize.Y <= 0) return BufferPos;
    // The centre of the buffer pixel, so that mapping back lands on the same pixel.
    const auto Map = [](int Pos, int Start, int Extent, int Buffer) {
        return Start + int(std::floor((Pos + 0.5) * Extent / Buffer));
    };
    return {Map(BufferPos.X, R.Left, R.Width(), BufferSize.X),
            Map(BufferPos.Y, R.Top, R.Height(), BufferSize.Y)};
}

void WriteMessageToStderr(const std::string& Caption, const std::string& Text) {
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
    std::fflush(stderr);
}
