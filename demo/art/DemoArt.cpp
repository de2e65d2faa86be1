// Draws the demo game's pictures from code: the build runs it to make the backgrounds, object
// sprites and tiles of the demo data, so that every picture has a source in this repository.
//
// Usage: gw-demo-art OUTDIR
// Writes OUTDIR/Backgrounds/*.jpg, OUTDIR/Objects/*.png, OUTDIR/UI/*.png and PNG sources for
// pictures that other tools convert (OUTDIR/Sources/*.png).
//
// Shapes are drawn by signed distance with a one-pixel soft edge, so sprites have the soft alpha
// borders that real game art has. Everything is deterministic: the same picture every build.

#include "UGBitmap.h"
#include "UGError.h"
#include "UGUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Straight (not premultiplied) colour with every channel in 0..1; the defaults make a fully
// transparent black pixel, which is what a new canvas holds.
struct TRGBA {
    float R = 0, G = 0, B = 0, A = 0;
};

// Splits 0xRRGGBB into channels divided by 255, so 0xFF8000 gives R 1, G 128/255 ≈ 0.502, B 0; the
// top byte of Hex is ignored.
TRGBA Rgb(std::uint32_t Hex, float Alpha = 1) {
    return {float((Hex >> 16) & 0xFF) / 255, float((Hex >> 8) & 0xFF) / 255, float(Hex & 0xFF) / 255, Alpha};
}

// Linear blend of all four channels: T 0 gives A, T 1 gives B. T is not clamped, so values outside
// 0..1 extrapolate and are only clamped later by ToByte.
TRGBA Mix(TRGBA A, TRGBA B, float T) {
    return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T};
}

// A straight-alpha canvas; shapes composite "over" what is there.
class TCanvas {
public:
    // Pixels are stored row by row, top row first, all transparent until something is drawn.
    TCanvas(int Width, int Height) : FWidth(Width), FHeight(Height), FPixels(std::size_t(Width) * Height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // Paints every pixel with Shade(x, y) (pixel centres at integer + 0.5).
    void Fill(const std::function<TRGBA(float X, float Y)>& Shade) {
        for (int Y = 0; Y < FHeight; ++Y)
            for (int X = 0; X < FWidth; ++X)
                Blend(X, Y, Shade(X + 0.5f, Y + 0.5f), 1);
    }

    // Covers the shape whose signed distance (negative inside, in pixels) is Distance, coloured
    // by Shade, within the bounding box (X0, Y0)-(X1, Y1).
    void Shape(float X0, float Y0, float X1, float Y1, const std::function<float(float, float)>& Distance,
               const std::function<TRGBA(float, float)>& Shade) {
        // The box grows by one pixel on each side so the soft edge outside the shape is still
        // visited, and it is clipped to the canvas so out-of-range coordinates are skipped.
        const int Left = std::max(0, int(std::floor(X0)) - 1), Top = std::max(0, int(std::floor(Y0)) - 1);
        const int Right = std::min(FWidth, int(std::ceil(X1)) + 1),
                  Bottom = std::min(FHeight, int(std::ceil(Y1)) + 1);
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = Left; X < Right; ++X) {
                const float PX = X + 0.5f, PY = Y + 0.5f;
                // A one-pixel ramp: distance -0.5 or less gives full coverage, 0 (the centre on
                // the edge) gives 0.5, and +0.5 or more gives none.
                const float Coverage = std::clamp(0.5f - Distance(PX, PY), 0.0f, 1.0f);
                if (Coverage > 0) Blend(X, Y, Shade(PX, PY), Coverage);
            }
    }

    void Circle(float CX, float CY, float Radius, TRGBA Color) {
        Shape(
            CX - Radius, CY - Radius, CX + Radius, CY + Radius,
            [=](float X, float Y) { return std::hypot(X - CX, Y - CY) - Radius; },
            [=](float, float) { return Color; });
    }

    void Ellipse(float CX, float CY, float RX, float RY, TRGBA Color) {
        Shape(
            CX - RX, CY - RY, CX + RX, CY + RY,
            [=](float X, float Y) {
                // Exact only when RX equals RY: the normalised radius is scaled by the smaller
                // radius, so the edge stays about a pixel wide along the short axis and spreads
                // wider along the long one.
                const float K = std::hypot((X - CX) / RX, (Y - CY) / RY);
                return (K - 1) * std::min(RX, RY);
            },
            [=](float, float) { return Color; });
    }

    void RoundRect(float X0, float Y0, float X1, float Y1, float Radius, TRGBA Color) {
        RoundRectShaded(X0, Y0, X1, Y1, Radius, [=](float, float) { return Color; });
    }

    void RoundRectShaded(float X0, float Y0, float X1, float Y1, float Radius,
                         const std::function<TRGBA(float, float)>& Shade) {
        // HX and HY are the half sizes of the inner rectangle whose corners are the centres of the
        // rounded corners.
        const float CX = (X0 + X1) / 2, CY = (Y0 + Y1) / 2, HX = (X1 - X0) / 2 - Radius,
                    HY = (Y1 - Y0) / 2 - Radius;
        Shape(
            X0, Y0, X1, Y1,
            [=](float X, float Y) {
                // Distance past the inner rectangle, per axis; zero inside it.
                const float DX = std::max(std::abs(X - CX) - HX, 0.0f),
                            DY = std::max(std::abs(Y - CY) - HY, 0.0f);
                const float Outside = std::hypot(DX, DY);
                // Negative only inside the inner rectangle, so points there rank by their nearest
                // side. For RoundRect(312, 298, 448, 390, 2) on the middle row, HX is 66: pixel
                // 447 (centre 447.5) gets -0.5 and full coverage, and pixel 448 gets +0.5 and
                // none, so the edge lands on X1.
                const float Inside = std::min(std::max(std::abs(X - CX) - HX, std::abs(Y - CY) - HY), 0.0f);
                return Outside + Inside - Radius;
            },
            Shade);
    }

    // A thick line with round ends.
    void Line(float AX, float AY, float BX, float BY, float Width, TRGBA Color) {
        const float R = Width / 2;
        Shape(
            std::min(AX, BX) - R, std::min(AY, BY) - R, std::max(AX, BX) + R, std::max(AY, BY) + R,
            [=](float X, float Y) {
                const float VX = BX - AX, VY = BY - AY;
                // Projects the point on the segment and clamps T, so beyond either end the
                // distance is taken to that end point, giving the round caps.
                const float T = std::clamp(((X - AX) * VX + (Y - AY) * VY) / (VX * VX + VY * VY), 0.0f, 1.0f);
                return std::hypot(X - AX - VX * T, Y - AY - VY * T) - R;
            },
            [=](float, float) { return Color; });
    }

    // A closed polygon (even-odd rule), edges anti-aliased.
    void Polygon(const std::vector<std::pair<float, float>>& Points, TRGBA Color) {
        // The bounding box comes from the points themselves; the one-pixel margin added by Shape
        // covers the soft outer edge.
        float X0 = 1e9f, Y0 = 1e9f, X1 = -1e9f, Y1 = -1e9f;
        for (auto [X, Y] : Points) {
            X0 = std::min(X0, X);
            Y0 = std::min(Y0, Y);
            X1 = std::max(X1, X);
            Y1 = std::max(Y1, Y);
        }
        Shape(
            X0, Y0, X1, Y1,
            [&Points](float X, float Y) {
                float Best = 1e9f;
                bool Inside = false;
                for (std::size_t I = 0, J = Points.size() - 1; I < Points.size(); J = I++) {
                    const auto [AX, AY] = Points[J];
                    const auto [BX, BY] = Points[I];
                    // Even-odd crossing test: the edge spans the row at Y and its crossing lies
                    // right of X, so each crossing flips Inside.
                    if ((BY > Y) != (AY > Y) && X < (AX - BX) * (Y - BY) / (AY - BY) + BX) Inside = !Inside;
                    const float VX = BX - AX, VY = BY - AY;
                    const float T =
                        std::clamp(((X - AX) * VX + (Y - AY) * VY) / (VX * VX + VY * VY), 0.0f, 1.0f);
                    Best = std::min(Best, std::hypot(X - AX - VX * T, Y - AY - VY * T));
                }
                // The unsigned distance to the nearest edge, made negative inside, feeds the same
                // coverage ramp as the other shapes.
                return Inside ? -Best : Best;
            },
            [=](float, float) { return Color; });
    }

    // Writes four bytes per pixel in blue, green, red, alpha order, straight alpha, rows in stored
    // order.
    void ToBitmap(TGBitmap& Bitmap) const {
        Bitmap.SetSize(FWidth, FHeight);
        std::uint8_t* Bits = Bitmap.GetRawBits();
        for (const TRGBA& P : FPixels) {
            *Bits++ = ToByte(P.B);
            *Bits++ = ToByte(P.G);
            *Bits++ = ToByte(P.R);
            *Bits++ = ToByte(P.A);
        }
    }

private:
    // Clamps and rounds, so 0.5 gives 127.5 and then 128.
    static std::uint8_t ToByte(float V) { return std::uint8_t(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); }

    // Straight-alpha "over": coverage scales the source alpha, and colours are weighted by their
    // effective alphas, then divided by the result alpha.
    void Blend(int X, int Y, TRGBA Src, float Coverage) {
        TRGBA& Dst = FPixels[std::size_t(Y) * FWidth + X];
        const float SA = Src.A * Coverage;
        const float OutA = SA + Dst.A * (1 - SA);
        // Both source and destination transparent: the pixel is reset instead of dividing by zero.
        if (OutA <= 0) {
            Dst = {};
            return;
        }
        // Dst is read by reference. It is replaced only after all four channels have been computed
        // from its old value.
        auto Channel = [&](float S, float D) { return (S * SA + D * Dst.A * (1 - SA)) / OutA; };
        // Example: source alpha 0.5 over transparent gives alpha 0.5 and the source colour
        // unchanged; over an opaque pixel it gives alpha 1 and the average of both colours.
        Dst = {Channel(Src.R, Dst.R), Channel(Src.G, Dst.G), Channel(Src.B, Dst.B), OutA};
    }

    int FWidth, FHeight;
    std::vector<TRGBA> FPixels;
};

// The demo's own small random generator, so that stars stay where they are.
struct TDice {
    std::uint32_t Seed;
    float Next() {
        // Linear congruential step; the product wraps modulo 2^32 as unsigned arithmetic.
        Seed = Seed * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give a float in [0, 1). Every call advances the state, so
        // adding or reordering draws moves every later random shape.
        return float(Seed >> 8) / float(1u << 24);
    }
};

void Save(const TCanvas& Canvas, const std::string& FileName) {
    // Creates missing folders of the output path first, so a fresh output directory works.
    std::filesystem::create_directories(std::filesystem::path(FileName).parent_path());
    TGBitmap Bitmap;
    Canvas.ToBitmap(Bitmap);
    Bitmap.SaveToFile(FileName, 92);
}

// A moonlit marsh village at dusk: the title screen's backdrop.
TCanvas DrawHollowmere() {
    TCanvas C(800, 600);
    // The exponent 1.4 keeps the upper sky dark longer: halfway down, at Y 300, the blend is
    // 0.5^1.4 ≈ 0.38.
    C.Fill([](float, float Y) { return Mix(Rgb(0x0B1030), Rgb(0x3A6E7A), std::pow(Y / 600, 1.4f)); });
    TDice Dice{20261212};
    for (int I = 0; I < 140; ++I) {
        // Four draws per star (X, Y, radius, alpha): stars stay in the top 330 rows with radius
        // 0.6 to 1.7.
        const float X = Dice.Next() * 800, Y = Dice.Next() * 330, R = 0.6f + Dice.Next() * 1.1f;
        C.Circle(X, Y, R, Rgb(0xFFF6D8, 0.5f + Dice.Next() * 0.5f));
    }
    // A faint wide halo, then the disc, then two darker spots, drawn in that order so each covers
    // the one before.
    C.Circle(610, 120, 58, Rgb(0xF4EBC4, 0.18f));
    C.Circle(610, 120, 44, Rgb(0xF6EFCF));
    C.Circle(592, 108, 9, Rgb(0xDCD2AE));
    C.Circle(628, 138, 6, Rgb(0xDCD2AE));
    // Samples a wave every 10 px from -10 to 810 and closes the polygon below the bottom edge at
    // 610, so the hill fills down past the canvas on both sides without gaps.
    auto Hills = [&C](float Base, float Amp, float Freq, float Phase, TRGBA Color) {
        std::vector<std::pair<float, float>> P;
        for (int X = -10; X <= 810; X += 10)
            P.push_back(
                {float(X), Base + Amp * std::sin(X * Freq + Phase) + Amp * 0.4f * std::sin(X * Freq * 2.7f)});
        P.push_back({810, 610});
        P.push_back({-10, 610});
        C.Polygon(P, Color);
    };
    Hills(390, 22, 0.011f, 0.7f, Rgb(0x1D3A45));
    Hills(440, 16, 0.017f, 2.1f, Rgb(0x16303A));
    // The house on the rise: walls, roof, chimney, two lit windows and the door.
    C.Polygon({{300, 300}, {380, 250}, {460, 300}}, Rgb(0x0F1E26));
    C.RoundRect(312, 298, 448, 390, 2, Rgb(0x12232C));
    C.RoundRect(420, 255, 436, 290, 1, Rgb(0x0F1E26));
    C.RoundRect(330, 318, 356, 342, 2, Rgb(0xF2C46B));
    C.RoundRect(404, 318, 430, 342, 2, Rgb(0xF2C46B));
    C.RoundRect(368, 340, 392, 390, 3, Rgb(0x0A141A));
    // Drawn after the house, as shapes are painted in order and later ones cover earlier ones.
    Hills(500, 12, 0.023f, 4.0f, Rgb(0x0F242C));
    // The marsh: water with the moon's reflection and reeds.
    C.Shape(
        0, 520, 800, 600, [](float, float Y) { return 520 - Y; },
        [](float, float Y) { return Mix(Rgb(0x20505C), Rgb(0x0B1A22), (Y - 520) / 80); });
    // Six stacked strokes 10 px apart: width shrinks from 30 to 10 and alpha from 0.5 to 0.15.
    for (int I = 0; I < 6; ++I)
        C.Ellipse(610, 540 + I * 10, 30 - I * 4, 2, Rgb(0xF6EFCF, 0.5f - I * 0.07f));
    // The reeds take their draws from the same generator after the stars, so changing the star
    // count moves the reeds too.
    for (int I = 0; I < 40; ++I) {
        // One reed per 20 px step with up to 12 px jitter, 30 to 70 px tall; its tip leans up to 5
        // px either way.
        const float X = 10 + I * 20 + Dice.Next() * 12, H = 30 + Dice.Next() * 40;
        C.Line(X, 600, X + Dice.Next() * 10 - 5, 600 - H, 2.5f, Rgb(0x08141A));
    }
    return C;
}

TCanvas DrawLantern() {
    TCanvas C(46, 70);
    // A faint glow first, so the frame and glass are painted over it.
    C.Circle(23, 40, 22, Rgb(0xF7C75A, 0.25f));
    C.Line(23, 2, 23, 10, 3, Rgb(0x3B2A1A));
    C.RoundRect(12, 8, 34, 14, 2, Rgb(0x4A3320));
    C.RoundRect(13, 14, 33, 56, 4, Rgb(0xF9D77E, 0.9f));
    C.Ellipse(23, 38, 5, 9, Rgb(0xFFF3C4));
    C.Line(13, 14, 13, 56, 2.5f, Rgb(0x4A3320));
    C.Line(33, 14, 33, 56, 2.5f, Rgb(0x4A3320));
    C.RoundRect(10, 56, 36, 64, 2, Rgb(0x4A3320));
    return C;
}

TCanvas DrawKey() {
    TCanvas C(62, 26);
    C.Circle(12, 13, 10, Rgb(0xC9A13B));
    // Alpha 0, so the source adds no coverage to the pixels under it.
    C.Circle(12, 13, 5, Rgb(0, 0));
    C.RoundRect(20, 10, 58, 16, 2, Rgb(0xC9A13B));
    C.RoundRect(46, 15, 51, 23, 1, Rgb(0xC9A13B));
    C.RoundRect(53, 15, 58, 21, 1, Rgb(0xC9A13B));
    C.Line(22, 11, 56, 11, 1, Rgb(0xF1D98A, 0.8f));
    return C;
}

TCanvas DrawFeather() {
    TCanvas C(30, 92);
    C.Shape(
        2, 2, 28, 90,
        [](float X, float Y) {
            // T runs from 0 at Y 4 to 1 at Y 86. The half width follows a sine that peaks at 11.5
            // px in the middle, and the shaft bends by 3·sin(2T).
            const float T = (Y - 4) / 82;
            const float Half = 11 * std::sin(std::clamp(T, 0.0f, 1.0f) * 3.14159f) + 0.5f;
            // The larger of the horizontal distance to the vane and the distance past either end
            // cap keeps only points inside both, so the vane is cut flat at Y 4 and 86.
            return std::max(std::abs(X - 15 - 3 * std::sin(T * 2)) - Half, std::max(4 - Y, Y - 86));
        },
        [](float X, float Y) { return Mix(Rgb(0xE8E4DA), Rgb(0x8C8577), std::abs(X - 15) / 12 + Y / 400); });
    C.Line(15, 10, 16, 90, 1.5f, Rgb(0x5E574B));
    return C;
}

TCanvas DrawCoin() {
    TCanvas C(40, 40);
    C.Circle(20, 20, 18, Rgb(0xA8812A));
    C.Circle(20, 20, 15, Rgb(0xD8B24A));
    C.Polygon({{20, 10}, {27, 20}, {20, 30}, {13, 20}}, Rgb(0xA8812A));
    return C;
}

TCanvas DrawTeacup() {
    TCanvas C(58, 44);
    C.Ellipse(29, 38, 27, 5, Rgb(0xDDE6EA));
    C.Shape(
        8, 6, 48, 38,
        [](float X, float Y) { return std::max(std::hypot((X - 28) / 20, (Y - 8) / 30) - 1, 8 - Y) * 20; },
        [](float X, float) { return Mix(Rgb(0xF4F7F8), Rgb(0xB9C6CC), X / 58); });
    C.Circle(49, 18, 7, Rgb(0xC9D4D9));
    C.Circle(49, 18, 4, Rgb(0, 0));
    C.Ellipse(28, 9, 19, 3, Rgb(0x6B3E1E));
    return C;
}

TCanvas DrawBook() {
    TCanvas C(72, 52);
    C.RoundRect(4, 6, 68, 48, 3, Rgb(0x6A1F24));
    C.RoundRect(8, 10, 64, 44, 2, Rgb(0x8B2C31));
    C.RoundRect(64, 10, 68, 46, 1, Rgb(0xEDE3C8));
    C.Line(20, 20, 52, 20, 2, Rgb(0xD6B25E));
    C.Line(24, 34, 48, 34, 2, Rgb(0xD6B25E));
    return C;
}

// A power-of-two stone tile that repeats seamlessly.
TCanvas DrawStoneTile() {
    TCanvas C(64, 64);
    C.Fill([](float X, float Y) {
        const float N =
            0.5f + 0.25f * std::sin(X * 0.39f) * std::cos(Y * 0.29f) + 0.15f * std::sin((X + Y) * 0.2f);
        return Mix(Rgb(0x4B4F55), Rgb(0x6E737A), N);
    });
    // Mortar lines at Y 0, 32 and 64. The ones at 0 and 64 lie half off the canvas, so two copies
    // placed one above the other join into one 2 px line.
    for (int I = 0; I <= 64; I += 32)
        C.Line(0, float(I), 64, float(I), 2, Rgb(0x2C2F33));
    // Vertical joints in the two rows are offset by half a tile (16 and 48), giving a brick bond.
    C.Line(16, 0, 16, 32, 2, Rgb(0x2C2F33));
    C.Line(48, 32, 48, 64, 2, Rgb(0x2C2F33));
    return C;
}

// A harvest moon with its halo: the JPEG 2000 picture, with transparency (converted by another tool from this
// source).
TCanvas DrawMoon() {
    TCanvas C(200, 200);
    C.Circle(100, 100, 92, Rgb(0xF4EBC4, 0.15f));
    C.Circle(100, 100, 70, Rgb(0xF3D9A0));
    C.Circle(80, 85, 14, Rgb(0xDDBF85));
    C.Circle(125, 120, 10, Rgb(0xDDBF85));
    C.Circle(110, 70, 6, Rgb(0xDDBF85));
    return C;
}

// The menu buttons' four faces: a slate plaque at rest, lit warm under the mouse, pressed in
// (darker, the highlight at the bottom), and faded grey when disabled.
TCanvas DrawButton(int State) {
    TCanvas C(260, 56);
    struct TFace {
        std::uint32_t Top, Bottom, Rim;
        float Alpha;
    };
    // Indexed by State 0 to 3 without a check; main passes only those values, in the order of its
    // ButtonNames.
    const TFace Faces[] = {{0x5A6472, 0x363D47, 0x9AA3AE, 1},
                           {0x8A7150, 0x4E3E2A, 0xF2C96B, 1},
                           {0x2B3038, 0x444C57, 0x6E7680, 1},
                           {0x6A6A6A, 0x555555, 0x7A7A7A, 0.55f}};
    const TFace F = Faces[State];
    // The rim is the full plaque; the face is drawn 3 px inside it, so only a rim band shows.
    C.RoundRect(1, 1, 259, 55, 12, Rgb(F.Rim, F.Alpha));
    // Top to bottom gradient over the face's 48 rows from Y 4; the state's alpha applies to both
    // ends.
    C.RoundRectShaded(4, 4, 256, 52, 10, [&](float, float Y) {
        return Mix(Rgb(F.Top, F.Alpha), Rgb(F.Bottom, F.Alpha), (Y - 4) / 48);
    });
    return C;
}

// A pointer with a glowing tip; Lit adds the spark that makes the animated cursor twinkle. Its
// tip is at (2, 2), the hot spot the cursor animation names as the picture's pivot.
TCanvas DrawCursor(bool Lit) {
    TCanvas C(32, 32);
    const std::vector<std::pair<float, float>> Arrow = {{2, 2},   {2, 24},  {8, 18}, {13, 29},
                                                        {17, 27}, {12, 17}, {20, 17}};
    C.Polygon(Arrow, Rgb(0x101418));
    // A smaller copy inside the dark arrow, so the dark one shows as an outline around it.
    const std::vector<std::pair<float, float>> Inner = {{4, 6},      {4, 20},  {8.5f, 15.5f}, {13.5f, 26},
                                                        {15, 25.3f}, {10, 15}, {16, 15}};
    C.Polygon(Inner, Rgb(0xF1E6C8));
    if (Lit) {
        // Centred near the tip at (2, 2), so the spark marks the hot spot.
        C.Circle(3, 3, 4, Rgb(0xFFD66B, 0.7f));
        C.Circle(3, 3, 2, Rgb(0xFFF6D0));
    }
    return C;
}

// The edit box's text cursor (a slim bar) and the dark field the box sits on.
TCanvas DrawTextCursor() {
    TCanvas C(2, 24);
    C.Fill([](float, float) { return Rgb(0xF4EBC4); });
    return C;
}

// The loading bar's fill: warm lantern light, brightest along its middle.
TCanvas DrawBarFill() {
    TCanvas C(288, 16);
    C.RoundRectShaded(0, 0, 288, 16, 7, [](float, float Y) {
        // 1 on the middle line, 0 at the top and bottom: the first row (centre 0.5) gets 0.0625
        // and the row at 7.5 gets 0.9375.
        const float Glow = 1 - std::abs(Y - 8) / 8;
        return Mix(Rgb(0x9A5B1E), Rgb(0xFFD98A), Glow);
    });
    return C;
}

TCanvas DrawEditField() {
    TCanvas C(300, 40);
    C.RoundRect(0, 0, 300, 40, 6, Rgb(0x9AA3AE, 0.8f));
    // Inset by 2 px and composited over the border, the field's alpha becomes 0.85 + 0.8 × 0.15 =
    // 0.97.
    C.RoundRect(2, 2, 298, 38, 5, Rgb(0x11151B, 0.85f));
    return C;
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument: anything else prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "Usage: gw-demo-art OUTDIR\n");
        return 2;
    }
    const std::string Out = argv[1];
    // Any std::exception from drawing or saving stops the run with exit code 1; files saved before
    // it stay on disk.
    try {
        Save(DrawHollowmere(), Out + "/Backgrounds/Hollowmere.jpg");
        Save(DrawLantern(), Out + "/Objects/Lantern.png");
        Save(DrawKey(), Out + "/Objects/Key.png");
        Save(DrawFeather(), Out + "/Objects/Feather.png");
        Save(DrawCoin(), Out + "/Objects/Coin.png");
        Save(DrawTeacup(), Out + "/Objects/Teacup.png");
        Save(DrawBook(), Out + "/Objects/Book.png");
        Save(DrawStoneTile(), Out + "/UI/StoneTile.png");
        const char* ButtonNames[] = {"Up", "Over", "Down", "Disabled"};
        // State and the name array share indices, so ButtonUp.png is state 0 and
        // ButtonDisabled.png is state 3.
        for (int State = 0; State < 4; ++State)
            Save(DrawButton(State), Out + "/UI/Button" + ButtonNames[State] + ".png");
        Save(DrawCursor(false), Out + "/UI/Cursor.png");
        Save(DrawCursor(true), Out + "/UI/CursorLit.png");
        Save(DrawTextCursor(), Out + "/UI/TextCursor.png");
        Save(DrawEditField(), Out + "/UI/EditField.png");
        Save(DrawBarFill(), Out + "/UI/BarFill.png");
        Save(DrawMoon(), Out + "/Sources/Moon.png");
    } catch (const std::exception& E) {
        std::fprintf(stderr, "gw-demo-art: %s\n", E.what());
        return 1;
    }
    return 0;
}
