// The demo's object art as the game reads it: every drawing under demo/art/svg/objects (the
// study's, and each other room's in its subfolder), and the icon of each tool among them
// (demo/art/svg/icons), is packed into the demo's archive as a picture that works as a hidden
// object: a solid silhouette on a transparent ground, whole (nothing cut off at the picture's edge),
// in one piece and ringed by a darker outline, so that pixel hit tests and the lamp's silhouette
// see its true shape. Each room's scene (demo/art/svg/scenes), drawn at 1024 x 768, is packed at
// the frame's size (800 x 600), its objects and the study's figures (demo/art/svg/figures) at the
// same scale, and its placement, written in the drawing's coordinates, puts every object inside
// the frame where enough of it shows.
#include "UGBitmap.h"
#include "UGSFS.h"
#include "UGSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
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
const std::string FigureFolder = "gfx\\Figures\\Study\\";

// A room of the demo: its drawings (objects under demo/art/svg/objects, the scene and its
// placement under demo/art/svg/scenes, in the room's subfolder unless it is the study) and the
// archive's folders of their pictures, gfx\Objects\NAME and gfx\Locations\NAME. Only the study
// has figures.
struct TRoom {
    std::string Name, Subfolder;
    std::string Objects() const { return "objects" + Subfolder; }
    std::string Scenes() const { return "scenes" + Subfolder; }
    std::string Placement() const { return Scenes() + "/" + Name + ".placement"; }
    std::string ObjectFolder() const { return "gfx\\Objects\\" + Name + "\\"; }
    std::string SceneFolder() const { return "gfx\\Locations\\" + Name + "\\"; }
    bool HasFigures() const { return Name == "Study"; }
};
const TRoom Rooms[] = {{"Study", ""}, {"Hallway", "/Hallway"}, {"Conservatory", "/Conservatory"}};
void PrintTo(const TRoom& Room, std::ostream* Stream) {
    *Stream << Room.Name;
}
// The scene is drawn at 1024 x 768 and shown in the 800 x 600 frame: every picture of it is
// rasterised at FrameScale, and placements (in the drawing's coordinates) are scaled by it.
constexpr int SceneWidth = 800, SceneHeight = 600;
constexpr double FrameScale = 800.0 / 1024.0;
// A placed object is drawn at its own size or scaled a little, keeping its proportions.
constexpr double MinScale = 0.5, MaxScale = 1.25, MaxAspectChange = 0.03;
// Enough of an object to find must show past what is drawn over it for a player to make it out.
constexpr double MinVisibleShare = 0.4;
// What is drawn over an object hides it where it is at least this opaque; a soft shadow does not.
constexpr int CoverAlpha = 128;
// A scene where nothing is partly hidden asks no looking: at least this many objects are.
constexpr int MinPartlyHidden = 3;
constexpr double PartlyHiddenShare = 0.95;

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

// The tools of a room other than the study: the drawings of its icons folder (icons/ROOM), if any.
std::vector<std::string> RoomTools(const TRoom& Room) {
    if (!std::filesystem::is_directory(std::string(GW_DEMO_SVG_DIR) + "/icons" + Room.Subfolder)) return {};
    return Drawings("icons" + Room.Subfolder);
}

// The "width" and "height" of a drawing's svg element (demo/art/svg/PATH), in its own units.
std::pair<double, double> SvgSize(const std::string& Path) {
    std::ifstream Stream(std::string(GW_DEMO_SVG_DIR) + "/" + Path);
    std::stringstream Text;
    Text << Stream.rdbuf();
    const std::string Svg = Text.str();
    const std::size_t At = Svg.find("<svg");
    auto Attr = [&](const std::string& Name) {
        const std::size_t From = Svg.find(" " + Name + "=\"", At);
        EXPECT_NE(From, std::string::npos) << Path << " has no " << Name;
        return From == std::string::npos ? 0.0 : std::stod(Svg.substr(From + Name.size() + 3));
    };
    EXPECT_NE(At, std::string::npos) << Path << " is no drawing";
    return {Attr("width"), Attr("height")};
}

// The alpha of a picture, row by row; 0 outside it.
struct TAlpha {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Values;
    explicit TAlpha(TGBitmap& Picture) : Width(Picture.GetWidth()), Height(Picture.GetHeight()) {
        Values.reserve(std::size_t(Width) * Height);
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                Values.push_back(Picture.GetPixel(X, Y).A);
    }
    int At(int X, int Y) const {
        return X < 0 || Y < 0 || X >= Width || Y >= Height ? 0 : Values[std::size_t(Y) * Width + X];
    }
    // The pixel under a point of the picture's plane; 0 off the picture (or for no point at all).
    int Under(double X, double Y) const {
        return X >= 0 && Y >= 0 && X < Width && Y < Height ? At(int(X), int(Y)) : 0;
    }
};

// One line of a placement file: an object's or a figure's rectangle, or a foreground piece of the
// scene drawn whole at 0,0.
struct TPlaced {
    std::string Name;
    bool Occluder = false;
    bool Figure = false;
    double Left = 0, Top = 0, Width = 0, Height = 0, Angle = 0;
    int Line = 0;
};

// Reads a placement file ("NAME LEFT TOP WIDTH HEIGHT ANGLE", "FIGURE NAME LEFT TOP WIDTH HEIGHT ANGLE"
// or "OCCLUDER NAME" a line, "#" comments), with the rectangles scaled to the frame; a malformed
// line is a test failure naming it.
std::vector<TPlaced> ReadPlacement(const std::string& File) {
    std::ifstream Stream(File);
    EXPECT_TRUE(Stream.good()) << File << " cannot be read";
    std::vector<TPlaced> Result;
    std::string Text;
    for (int Line = 1; std::getline(Stream, Text); ++Line) {
        std::istringstream Words(Text);
        TPlaced Item;
        Item.Line = Line;
        if (!(Words >> Item.Name) || Item.Name[0] == '#') continue;
        if (Item.Name == "OCCLUDER") {
            Item.Occluder = true;
            Words >> Item.Name;
        } else {
            if (Item.Name == "FIGURE") {
                Item.Figure = true;
                Words >> Item.Name;
            }
            Words >> Item.Left >> Item.Top >> Item.Width >> Item.Height >> Item.Angle;
            Item.Left *= FrameScale;
            Item.Top *= FrameScale;
            Item.Width *= FrameScale;
            Item.Height *= FrameScale;
        }
        std::string Rest;
        if (Words.fail() || Words >> Rest) {
            ADD_FAILURE() << File << ":" << Line << ": malformed line: " << Text;
            continue;
        }
        Result.push_back(Item);
    }
    return Result;
}

// Where a placed object's picture lands in the scene: scaled to its rectangle, turned clockwise by
// its angle about the rectangle's top-left corner (as game objects are drawn), and back.
struct TPlacement {
    double Left, Top, ScaleX, ScaleY, Cos, Sin;
    TPlacement(const TPlaced& Item, const TAlpha& Picture)
        : Left(Item.Left), Top(Item.Top), ScaleX(Item.Width / Picture.Width),
          ScaleY(Item.Height / Picture.Height), Cos(std::cos(Item.Angle * M_PI / 180)),
          Sin(std::sin(Item.Angle * M_PI / 180)) {}
    std::pair<double, double> ToScene(double U, double V) const {
        const double X = U * ScaleX, Y = V * ScaleY;
        return {Left + X * Cos - Y * Sin, Top + X * Sin + Y * Cos};
    }
    std::pair<double, double> ToPicture(double X, double Y) const {
        const double DX = X - Left, DY = Y - Top;
        return {(DX * Cos + DY * Sin) / ScaleX, (-DX * Sin + DY * Cos) / ScaleY};
    }
};

class DemoObjectArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string File = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";
        ASSERT_TRUE(std::filesystem::exists(File)) << File << " is missing: build the demo data first";
        Archive = TGSFSArchive::Open(File);
    }

    // Loads a picture (of the study's objects unless Folder says otherwise) from the archive through the
    // engine's own decoder.
    void Load(const std::string& FileName, TGBitmap& Picture, const std::string& Folder = StudyFolder) {
        Picture.LoadFromStream(*Archive->OpenStream(Folder + FileName));
    }

    std::unique_ptr<TGSFSArchive> Archive;
};

// The checks made of every room's drawings.
class DemoRoomArtTest : public DemoObjectArtTest, public ::testing::WithParamInterface<TRoom> {};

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

    // The scene's figures beside them, each at the frame's scale.
    std::set<std::string> Figures, PackedFigures;
    for (const std::string& Name : Drawings("figures")) {
        SCOPED_TRACE(Name);
        Figures.insert(Name + ".png");
        TGBitmap Picture;
        ASSERT_NO_THROW(Load(Name + ".png", Picture, FigureFolder));
        const auto [Width, Height] = SvgSize("figures/" + Name + ".svg");
        EXPECT_NEAR(Picture.GetWidth(), Width * FrameScale, 1.0);
        EXPECT_NEAR(Picture.GetHeight(), Height * FrameScale, 1.0);
    }
    EXPECT_FALSE(Figures.empty());
    for (const TGSFSEntryInfo& Entry : Archive->List(FigureFolder))
        PackedFigures.insert(Entry.Name);
    EXPECT_EQ(PackedFigures, Figures);

    // The other rooms' folders hold their drawings, and the icons of the tools among them
    // (icons/ROOM).
    for (const TRoom& Room : Rooms) {
        if (Room.Name == "Study") continue;
        SCOPED_TRACE(Room.Name);
        std::set<std::string> RoomExpected, RoomPacked;
        const std::vector<std::string> RoomNames = Drawings(Room.Objects());
        for (const std::string& Name : RoomNames)
            RoomExpected.insert(Name + ".png");
        for (const std::string& Tool : RoomTools(Room)) {
            EXPECT_TRUE(std::count(RoomNames.begin(), RoomNames.end(), Tool))
                << Room.Objects() << "/" << Tool;
            RoomExpected.insert(Tool + "Icon.png");
        }
        EXPECT_GE(RoomExpected.size(), 8u);
        for (const TGSFSEntryInfo& Entry : Archive->List(Room.ObjectFolder()))
            RoomPacked.insert(Entry.Name);
        EXPECT_EQ(RoomPacked, RoomExpected);
    }
}

TEST_P(DemoRoomArtTest, EveryPictureIsAWholeSolidSilhouette) {
    const TRoom& Room = GetParam();
    const std::vector<std::string> Names = Drawings(Room.Objects());
    ASSERT_FALSE(Names.empty());
    for (const std::string& Name : Names) {
        SCOPED_TRACE(Name);
        TGBitmap Picture;
        ASSERT_NO_THROW(Load(Name + ".png", Picture, Room.ObjectFolder()));
        // 1:1 with the scene: between a small and a large object of a 1024 x 768 drawing, at the
        // frame's scale.
        const int LongSide = std::max(Picture.GetWidth(), Picture.GetHeight());
        EXPECT_GE(LongSide, std::lround(64 * FrameScale));
        EXPECT_LE(LongSide, std::lround(160 * FrameScale));
        EXPECT_EQ(Join(SilhouetteFaults(Picture)), "");
    }
}

TEST_F(DemoObjectArtTest, ToolIconsFillTheirSquare) {
    // Each icon with the folder of its tool: the study's, and each other room's.
    std::vector<std::pair<std::string, std::string>> Tools;
    for (const std::string& Tool : Drawings("icons"))
        Tools.emplace_back(Tool, StudyFolder);
    for (const TRoom& Room : Rooms)
        if (Room.Name != "Study")
            for (const std::string& Tool : RoomTools(Room))
                Tools.emplace_back(Tool, Room.ObjectFolder());
    ASSERT_FALSE(Tools.empty());
    for (const auto& [Tool, Folder] : Tools) {
        SCOPED_TRACE(Tool);
        TGBitmap Icon;
        ASSERT_NO_THROW(Load(Tool + "Icon.png", Icon, Folder));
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

TEST_P(DemoRoomArtTest, ScenePicturesArePackedAtTheSceneSize) {
    const TRoom& Room = GetParam();
    const std::vector<std::string> Names = Drawings(Room.Scenes());
    std::set<std::string> Expected, Packed;
    for (const std::string& Name : Names)
        Expected.insert(Name + ".png");
    for (const TGSFSEntryInfo& Entry : Archive->List(Room.SceneFolder()))
        Packed.insert(Entry.Name);
    EXPECT_EQ(Packed, Expected);
    ASSERT_TRUE(Expected.count(Room.Name + ".png")) << Room.Scenes() << "/" << Room.Name << ".svg is missing";
    for (const std::string& Name : Names) {
        SCOPED_TRACE(Name);
        TGBitmap Picture;
        ASSERT_NO_THROW(Load(Name + ".png", Picture, Room.SceneFolder()));
        ASSERT_EQ(Picture.GetWidth(), SceneWidth);
        ASSERT_EQ(Picture.GetHeight(), SceneHeight);
        const TAlpha Alpha(Picture);
        const long Clear = std::count(Alpha.Values.begin(), Alpha.Values.end(), 0);
        const long Total = long(Alpha.Values.size());
        if (Name == Room.Name) {
            // The background covers the whole scene.
            EXPECT_EQ(std::count(Alpha.Values.begin(), Alpha.Values.end(), 255), Total);
        } else {
            // A piece laid over the scene shows only itself: most of the canvas is clear.
            EXPECT_GT(Clear, Total / 2);
            EXPECT_LT(Clear, Total);
        }
    }
}

TEST_P(DemoRoomArtTest, PlacementShowsEveryObjectInTheScene) {
    const TRoom& Room = GetParam();
    const std::vector<std::string> Objects = Drawings(Room.Objects()), Scenes = Drawings(Room.Scenes()),
                                   Figures =
                                       Room.HasFigures() ? Drawings("figures") : std::vector<std::string>();
    const std::vector<TPlaced> Items = ReadPlacement(std::string(GW_DEMO_SVG_DIR) + "/" + Room.Placement());
    // Every object, the tool among them, lies in the scene: once, or a few times as the members of
    // a group (the coins); every figure once.
    std::map<std::string, int> Placed, PlacedFigures;
    for (const TPlaced& Item : Items)
        if (Item.Figure)
            ++PlacedFigures[Item.Name];
        else if (!Item.Occluder)
            ++Placed[Item.Name];
    std::set<std::string> PlacedNames;
    for (const auto& [Name, Count] : Placed) {
        PlacedNames.insert(Name);
        EXPECT_LE(Count, 3) << Name;
    }
    EXPECT_EQ(PlacedNames, std::set<std::string>(Objects.begin(), Objects.end()));
    std::map<std::string, int> ExpectedFigures;
    for (const std::string& Name : Figures)
        ExpectedFigures[Name] = 1;
    EXPECT_EQ(PlacedFigures, ExpectedFigures);

    // The pictures' alpha, read once: objects by name, foreground pieces by name.
    std::map<std::string, TAlpha> Pictures;
    for (const TPlaced& Item : Items) {
        SCOPED_TRACE("line " + std::to_string(Item.Line) + ": " + Item.Name);
        if (Pictures.count(Item.Name)) continue;
        const std::vector<std::string>& Drawn = Item.Occluder ? Scenes : Item.Figure ? Figures : Objects;
        const bool Known = std::count(Drawn.begin(), Drawn.end(), Item.Name) > 0;
        ASSERT_TRUE(Known && Item.Name != Room.Name) << "no such drawing";
        TGBitmap Picture;
        ASSERT_NO_THROW(Load(Item.Name + ".png", Picture,
                             Item.Occluder ? Room.SceneFolder()
                             : Item.Figure ? FigureFolder
                                           : Room.ObjectFolder()));
        Pictures.emplace(Item.Name, TAlpha(Picture));
    }

    int PartlyHidden = 0;
    for (std::size_t I = 0; I < Items.size(); ++I) {
        const TPlaced& Item = Items[I];
        if (Item.Occluder) continue;
        SCOPED_TRACE("line " + std::to_string(Item.Line) + ": " + Item.Name);
        const TAlpha& Picture = Pictures.at(Item.Name);
        const TPlacement Place(Item, Picture);
        EXPECT_GE(Place.ScaleX, MinScale);
        EXPECT_LE(Place.ScaleX, MaxScale);
        EXPECT_NEAR(Place.ScaleY / Place.ScaleX, 1.0, MaxAspectChange);
        const std::pair<int, int> Corners[] = {
            {0, 0}, {Picture.Width, 0}, {0, Picture.Height}, {Picture.Width, Picture.Height}};
        for (const auto& [U, V] : Corners) {
            const auto [X, Y] = Place.ToScene(U, V);
            EXPECT_TRUE(X >= 0 && Y >= 0 && X <= SceneWidth && Y <= SceneHeight)
                << "corner at " << X << "," << Y;
        }
        // How much of the object shows: its pixels that hit, less those that something drawn after it
        // covers.
        long Shown = 0, Hit = 0;
        for (int V = 0; V < Picture.Height; ++V)
            for (int U = 0; U < Picture.Width; ++U) {
                if (Picture.At(U, V) < HitAlphaThreshold) continue;
                ++Hit;
                const auto [X, Y] = Place.ToScene(U + 0.5, V + 0.5);
                bool Covered = false;
                for (std::size_t J = I + 1; J < Items.size() && !Covered; ++J) {
                    const TAlpha& Over = Pictures.at(Items[J].Name);
                    if (Items[J].Occluder) {
                        Covered = Over.Under(X, Y) >= CoverAlpha;
                    } else {
                        const auto [OU, OV] = TPlacement(Items[J], Over).ToPicture(X, Y);
                        Covered = Over.Under(OU, OV) >= CoverAlpha;
                    }
                }
                Shown += !Covered;
            }
        ASSERT_GT(Hit, 0);
        const double Share = double(Shown) / double(Hit);
        EXPECT_GE(Share, MinVisibleShare);
        PartlyHidden += Share < PartlyHiddenShare;
    }
    EXPECT_GE(PartlyHidden, MinPartlyHidden);
}

INSTANTIATE_TEST_SUITE_P(EveryRoom, DemoRoomArtTest, ::testing::ValuesIn(Rooms),
                         [](const ::testing::TestParamInfo<TRoom>& Info) { return Info.param.Name; });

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
