// The demo's object art as the game reads it: every drawing under demo/art/svg/objects, and the
// icon of each tool among them (demo/art/svg/icons), is packed into the demo's archive as a picture
// that works as a hidden object: a solid silhouette on a transparent ground, whole (nothing cut off
// at the picture's edge), in one piece and ringed by a darker outline, so that pixel hit tests and
// the lamp's silhouette see its true shape.
#include "UGBitmap.h"
#include "UGSFS.h"
#include "UGSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The size of a tool's inventory icon (NAMEIcon.png, drawn as icons/NAME.svg).
constexpr int IconSize = 64;
// No pixel closer than this to the picture's edge may be drawn at all: drawings keep a margin,
// so that their outline is never clipped.
constexpr int Margin = 2;
// A pixel this far from anything that does not hit is inside the silhouette, away from its soft
// edge, and must be opaque: at least MinInnerAlpha (where shapes meet, the rasteriser leaves a
// pixel a shade short of full now and then, which no one sees).
constexpr int Inner = 2;
constexpr int MinInnerAlpha = 224;
// The outline's mean brightness is at most this share of the inside's.
constexpr double MaxOutlineBrightness = 0.6;

const std::string StudyFolder = "gfx\\Objects\\Study\\";

// What is wrong with a picture as a hidden object's silhouette; empty when nothing is.
std::vector<std::string> SilhouetteFaults(TGBitmap& Picture) {
    const int Width = Picture.GetWidth(), Height = Picture.GetHeight();
    auto Alpha = [&](int X, int Y) -> int {
        return X < 0 || Y < 0 || X >= Width || Y >= Height ? 0 : Picture.GetPixel(X, Y).A;
    };
    auto Hits = [&](int X, int Y) { return Alpha(X, Y) >= HitAlphaThreshold; };
    std::vector<std::string> Faults;

    bool TouchesEdge = false;
    long HitCount = 0, SeeThrough = 0;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const bool NearEdge = X < Margin || Y < Margin || X >= Width - Margin || Y >= Height - Margin;
            if (NearEdge && Alpha(X, Y) > 0) TouchesEdge = true;
            HitCount += Hits(X, Y);
            if (Alpha(X, Y) >= MinInnerAlpha) continue;
            bool Inside = true;
            for (int DY = -Inner; DY <= Inner && Inside; ++DY)
                for (int DX = -Inner; DX <= Inner && Inside; ++DX)
                    Inside = Hits(X + DX, Y + DY);
            SeeThrough += Inside;
        }
    if (TouchesEdge) Faults.push_back("drawn up to the edge");
    if (HitCount == 0) {
        Faults.push_back("empty");
        return Faults;
    }
    if (SeeThrough > 0) Faults.push_back(std::to_string(SeeThrough) + " see-through pixels inside");

    // Pieces: 8-connected regions of pixels that hit.
    std::vector<bool> Seen(std::size_t(Width) * Height);
    int Pieces = 0;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            if (!Hits(X, Y) || Seen[std::size_t(Y) * Width + X]) continue;
            ++Pieces;
            std::vector<std::pair<int, int>> Stack{{X, Y}};
            Seen[std::size_t(Y) * Width + X] = true;
            while (!Stack.empty()) {
                const auto [PX, PY] = Stack.back();
                Stack.pop_back();
                for (int DY = -1; DY <= 1; ++DY)
                    for (int DX = -1; DX <= 1; ++DX) {
                        const int NX = PX + DX, NY = PY + DY;
                        if (!Hits(NX, NY) || Seen[std::size_t(NY) * Width + NX]) continue;
                        Seen[std::size_t(NY) * Width + NX] = true;
                        Stack.push_back({NX, NY});
                    }
            }
        }
    if (Pieces > 1) Faults.push_back("in " + std::to_string(Pieces) + " pieces");

    // The outline: mostly covered pixels beside a mostly uncovered one, against the opaque rest.
    auto Brightness = [&](int X, int Y) {
        const TGColor C = Picture.GetPixel(X, Y);
        return 0.299 * C.R + 0.587 * C.G + 0.114 * C.B;
    };
    double Outline = 0, Inside = 0;
    long OutlineCount = 0, InsideCount = 0;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            if (Alpha(X, Y) < 128) continue;
            const bool Rim = Alpha(X - 1, Y) < 128 || Alpha(X + 1, Y) < 128 || Alpha(X, Y - 1) < 128 ||
                             Alpha(X, Y + 1) < 128;
            if (Rim) {
                Outline += Brightness(X, Y);
                ++OutlineCount;
            } else if (Alpha(X, Y) == 255) {
                Inside += Brightness(X, Y);
                ++InsideCount;
            }
        }
    if (OutlineCount == 0 || InsideCount == 0 ||
        Outline / double(OutlineCount) > MaxOutlineBrightness * Inside / double(InsideCount))
        Faults.push_back("outline not darker");
    return Faults;
}

std::string Join(const std::vector<std::string>& Items) {
    std::string Text;
    for (const std::string& Item : Items)
        Text += (Text.empty() ? "" : ", ") + Item;
    return Text;
}

// The names of the drawings in a folder of demo/art/svg (file names without ".svg"), sorted.
std::vector<std::string> Drawings(const std::string& Folder) {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(std::string(GW_DEMO_SVG_DIR) + "/" + Folder))
        if (Entry.path().extension() == ".svg") Names.push_back(Entry.path().stem().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

class DemoObjectArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string File = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";
        ASSERT_TRUE(std::filesystem::exists(File)) << File << " is missing: build the demo data first";
        Archive = TGSFSArchive::Open(File);
    }

    // Loads a picture of the study from the archive through the engine's own decoder.
    void Load(const std::string& FileName, TGBitmap& Picture) {
        Picture.LoadFromStream(*Archive->OpenStream(StudyFolder + FileName));
    }

    std::unique_ptr<TGSFSArchive> Archive;
};

TEST_F(DemoObjectArtTest, EveryDrawingIsPackedAndNothingElse) {
    const std::vector<std::string> Names = Drawings("objects"), Tools = Drawings("icons");
    std::set<std::string> Expected;
    for (const std::string& Name : Names)
        Expected.insert(Name + ".png");
    // The study holds a tool, and an icon is always a tool's, drawn beside the tool itself.
    EXPECT_FALSE(Tools.empty());
    for (const std::string& Tool : Tools) {
        EXPECT_TRUE(std::count(Names.begin(), Names.end(), Tool)) << "objects/" << Tool << ".svg is missing";
        Expected.insert(Tool + "Icon.png");
    }
    // A hidden-object scene asks for twelve to twenty finds over its item pages.
    const std::size_t ToFind = Names.size() - Tools.size();
    EXPECT_GE(ToFind, 12u);
    EXPECT_LE(ToFind, 20u);

    std::set<std::string> Packed;
    for (const TGSFSEntryInfo& Entry : Archive->List(StudyFolder))
        Packed.insert(Entry.Name);
    EXPECT_EQ(Packed, Expected);
}

TEST_F(DemoObjectArtTest, EveryPictureIsAWholeSolidSilhouette) {
    const std::vector<std::string> Names = Drawings("objects");
    ASSERT_FALSE(Names.empty());
    for (const std::string& Name : Names) {
        SCOPED_TRACE(Name);
        TGBitmap Picture;
        ASSERT_NO_THROW(Load(Name + ".png", Picture));
        // 1:1 with the scene: between a small and a large object of a 1024 x 768 picture.
        const int LongSide = std::max(Picture.GetWidth(), Picture.GetHeight());
        EXPECT_GE(LongSide, 64);
        EXPECT_LE(LongSide, 160);
        EXPECT_EQ(Join(SilhouetteFaults(Picture)), "");
    }
}

TEST_F(DemoObjectArtTest, ToolIconsFillTheirSquare) {
    const std::vector<std::string> Tools = Drawings("icons");
    ASSERT_FALSE(Tools.empty());
    for (const std::string& Tool : Tools) {
        SCOPED_TRACE(Tool);
        TGBitmap Icon;
        ASSERT_NO_THROW(Load(Tool + "Icon.png", Icon));
        EXPECT_EQ(Icon.GetWidth(), IconSize);
        EXPECT_EQ(Icon.GetHeight(), IconSize);
        EXPECT_EQ(Join(SilhouetteFaults(Icon)), "");
        // The drawing is fitted, not shrunk: its silhouette spans most of the square.
        int Left = IconSize, Top = IconSize, Right = -1, Bottom = -1;
        for (int Y = 0; Y < IconSize; ++Y)
            for (int X = 0; X < IconSize; ++X)
                if (Icon.GetPixel(X, Y).A >= HitAlphaThreshold) {
                    Left = std::min(Left, X);
                    Right = std::max(Right, X);
                    Top = std::min(Top, Y);
                    Bottom = std::max(Bottom, Y);
                }
        EXPECT_GE(std::max(Right - Left, Bottom - Top) + 1, IconSize * 3 / 4);
    }
}

// The checks themselves tell each fault apart.
TEST(DemoObjectArtCheckTest, NamesWhatIsWrongWithAPicture) {
    constexpr std::uint32_t Ink = 0xFF1C130C, Paper = 0xFFE6D8B5;
    struct TCase {
        const char* What;
        std::function<void(TGBitmap&)> Paint;
        const char* Faults;
    };
    // A square of Fill ringed with Rim, on a transparent ground.
    auto Square = [&](TGBitmap& B, int From, int To, std::uint32_t Rim, std::uint32_t Fill) {
        for (int Y = From; Y < To; ++Y)
            for (int X = From; X < To; ++X)
                B.SetPixel(X, Y, X == From || Y == From || X == To - 1 || Y == To - 1 ? Rim : Fill);
    };
    const TCase Cases[] = {
        {"clean", [&](TGBitmap& B) { Square(B, 4, 28, Ink, Paper); }, ""},
        {"clipped", [&](TGBitmap& B) { Square(B, 1, 28, Ink, Paper); }, "drawn up to the edge"},
        {"empty", [](TGBitmap&) {}, "empty"},
        {"two pieces",
         [&](TGBitmap& B) {
             Square(B, 4, 14, Ink, Paper);
             Square(B, 18, 28, Ink, Paper);
         },
         "in 2 pieces"},
        {"haze",
         [&](TGBitmap& B) {
             Square(B, 4, 28, Ink, Paper);
             for (int Y = 8; Y < 24; ++Y)
                 for (int X = 5; X < 27; ++X)
                     B.SetPixel(X, Y, 0xC0E6D8B5);
         },
         "320 see-through pixels inside"},
        {"light outline", [&](TGBitmap& B) { Square(B, 4, 28, Paper, Ink); }, "outline not darker"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TGBitmap Picture;
        Picture.SetSize(32, 32);
        Case.Paint(Picture);
        EXPECT_EQ(Join(SilhouetteFaults(Picture)), Case.Faults);
    }
}

} // namespace
