// The demo's start location, loc\Location_01_01.loc (the study), as the build writes it into the
// demo's archive: a document in the engine's layout whose objects read as game objects, lie in the
// 800 x 600 frame where the player can see them, ask for at least twelve finds that fit the item
// pages, name only pictures and sounds that the archive holds, behaviours that exist and
// attributes those behaviours read, and whose scripts compile and call only functions the
// location's script defines, with every shown text in the dictionary.
#include "UDynProperties.h"
#include "UGAnimation.h"
#include "UGBitmap.h"
#include "UGSFS.h"
#include "UGSprite.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UInventoryBehaviors.h"
#include "ULiveGameObject.h"
#include "ULocationBehaviors.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string LocationPath = "loc\\Location_01_01.loc";
constexpr int FrameWidth = 800, FrameHeight = 600;
// An item page holds this many finds (a group counts once).
constexpr int PageCapacity = 8;
constexpr int MinFinds = 12;
// What is drawn over an object hides it where it is at least this opaque.
constexpr int CoverAlpha = 128;
// Enough of an object to click must show past what is drawn over it for a player to make it out.
constexpr double MinClickableShare = 0.4;
// The location's event scripts (attributes of "Location").
const char* const LocationScripts[] = {
    "OnLoad", "OnActivate", "OnAfterFadeIn",   "OnUpdate",      "OnAfterObjectPick", "OnInteractionScript",
    "OnHint", "OnSolve",    "OnActivateMusic", "OnMusicHandler"};

std::string Lower(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char C) { return char(std::tolower(C)); });
    return Text;
}

std::vector<std::string> SplitList(const std::string& Text) {
    std::vector<std::string> Items;
    std::stringstream Stream(Text);
    for (std::string Item; std::getline(Stream, Item, ',');)
        if (!Item.empty()) Items.push_back(Item);
    return Items;
}

// The archive path of a resource URL: the folder of its kind, as the resource library finds it.
std::string ArchivePath(const std::string& URL) {
    const std::string Extension = Lower(std::filesystem::path(URL).extension().string());
    const bool Sound = Extension == ".ogg" || Extension == ".wav" || Extension == ".mp3";
    return (Sound ? "sfx\\" : "gfx\\") + URL;
}

// The picture of an object as it lands in the frame: scaled to its rectangle and turned clockwise
// by its angle about the rectangle's top-left corner.
struct TPlacement {
    double Left, Top, ScaleX, ScaleY, Cos, Sin;
    TPlacement(const TGameObject& Object, int PictureWidth, int PictureHeight)
        : Left(Object.GetLeft()), Top(Object.GetTop()), ScaleX(Object.GetWidth() / PictureWidth),
          ScaleY(Object.GetHeight() / PictureHeight), Cos(std::cos(Object.GetAngle() * M_PI / 180)),
          Sin(std::sin(Object.GetAngle() * M_PI / 180)) {}
    std::pair<double, double> ToPicture(double X, double Y) const {
        const double DX = X - Left, DY = Y - Top;
        return {(DX * Cos + DY * Sin) / ScaleX, (-DX * Sin + DY * Cos) / ScaleY};
    }
};

// The corners of an object's rectangle in the frame.
std::vector<std::pair<double, double>> Corners(const TGameObject& Object) {
    const double C = std::cos(Object.GetAngle() * M_PI / 180), S = std::sin(Object.GetAngle() * M_PI / 180);
    std::vector<std::pair<double, double>> Result;
    for (const auto& [U, V] : {std::pair<double, double>{0, 0},
                               {Object.GetWidth(), 0},
                               {0, Object.GetHeight()},
                               {Object.GetWidth(), Object.GetHeight()}})
        Result.push_back({Object.GetLeft() + U * C - V * S, Object.GetTop() + U * S + V * C});
    return Result;
}

class DemoLocationDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string File = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";
        ASSERT_TRUE(std::filesystem::exists(File)) << File << " is missing: build the demo data first";
        Archive = TGSFSArchive::Open(File);
        ASSERT_TRUE(Archive->Find(LocationPath)) << LocationPath << " is not in the archive";
        Bytes = Archive->ReadAll(LocationPath);
        ASSERT_NO_THROW(Document.LoadFromString(Bytes, LocationPath));
        for (TGXMLNode* Node : Document.GetChilds("Object")) {
            TGPtr<TGameObject> Object(new TGameObject(nullptr, ""));
            ASSERT_NO_THROW(Object->LoadFromXML(*Node)) << "object " << Node->GetStrAttrDef("ID", "?");
            Objects.push_back(std::move(Object));
        }
        ASSERT_FALSE(Objects.empty());
    }

    bool Exists(const std::string& URL) const { return Archive->Find(ArchivePath(URL)).has_value(); }

    TGameObject* ByID(const std::string& ID) const {
        for (const auto& Object : Objects)
            if (Lower(Object->GetID()) == Lower(ID)) return Object.get();
        return nullptr;
    }

    // Every script of the document with the name it runs under: the location's script, its event
    // scripts, and the objects' attributes that hold scripts.
    std::vector<std::pair<std::string, std::string>> EventScripts() const {
        std::vector<std::pair<std::string, std::string>> Result;
        for (const char* Name : LocationScripts)
            if (const std::string Code = Document.GetStrAttrDef(Name, ""); !Code.empty())
                Result.push_back({std::string("Location.") + Name, Code});
        for (const auto& Object : Objects) {
            const TDynProperties& Attrs = *Object->GetAttrs();
            for (int I = 0; I < Attrs.GetPropCount(); ++I) {
                const std::string Name = Attrs.GetPropName(I);
                const bool Script = Name.starts_with("On") || Name == "InventoryAction" ||
                                    Name == "InventoryManualHandler" || Name == "PickCondition";
                if (Script) Result.push_back({Object->GetID() + "." + Name, Attrs.GetProp(Name).AsString()});
            }
        }
        return Result;
    }

    std::string Script() const {
        std::string Code;
        for (TGXMLNode* Node : Document.GetChilds("Script"))
            Code += Node->GetText();
        return Code;
    }

    std::unique_ptr<TGSFSArchive> Archive;
    std::string Bytes;
    TGXMLNode Document;
    std::vector<TGPtr<TGameObject>> Objects;
};

TEST_F(DemoLocationDocumentTest, IsALocationInTheEngineLayout) {
    EXPECT_EQ(Document.GetName(), "Location");
    const std::string Class = Document.GetStrAttrDef("Class", "TLocation");
    EXPECT_TRUE(Class == "TLocation" || Class == "TLocationWithChars") << Class;
    // Without "ID" the location is named after its file, which the game starts with.
    EXPECT_EQ(Document.GetStrAttrDef("ID", "Location_01_01"), "Location_01_01");
    EXPECT_EQ(Document.GetIntAttrDef("ItemsPageCount", 2), 2);
    // Written as the engine writes documents: the same bytes come back (CR LF, two-space indent).
    EXPECT_EQ(Document.SaveToString(), Bytes);
}

TEST_F(DemoLocationDocumentTest, EveryResourceItNamesIsInTheArchive) {
    std::vector<std::string> URLs;
    for (const auto& Object : Objects)
        for (const std::string& URL :
             {Object->GetGfxURL(), Object->GetIconURL(), Object->GetTakenURL(), Object->GetCursorURL(),
              Object->GetPickingSfxURL(), Object->GetUsingSfxURL()})
            if (!URL.empty()) URLs.push_back(URL);
    const std::string Looped = Document.GetStrAttrDef("LoopedSfx", "");
    EXPECT_FALSE(Looped.empty()) << "the study has an ambient loop";
    URLs.push_back(Looped);
    int Tracks = 0;
    for (TGXMLNode* List : Document.GetChilds("Tracks"))
        for (TGXMLNode* Track : List->GetChilds("Track")) {
            URLs.push_back(Track->GetStrAttr("URL"));
            ++Tracks;
        }
    EXPECT_GT(Tracks, 0) << "the study has music";
    for (TGXMLNode* Events : Document.GetChilds("Events"))
        for (TGXMLNode* Event : Events->GetChilds("LocationEvent"))
            for (TGXMLNode* Step : Event->GetChilds("EventState"))
                for (const char* Name : {"SfxURL", "MusicURL"})
                    if (Step->HasAttr(Name)) URLs.push_back(Step->GetStrAttr(Name));
    for (const std::string& URL : URLs)
        EXPECT_TRUE(Exists(URL)) << URL << " (" << ArchivePath(URL) << ") is not in the archive";
    // The background comes first and covers the frame.
    EXPECT_EQ(Objects.front()->GetLeft(), 0);
    EXPECT_EQ(Objects.front()->GetTop(), 0);
    EXPECT_EQ(Objects.front()->GetWidth(), FrameWidth);
    EXPECT_EQ(Objects.front()->GetHeight(), FrameHeight);
    EXPECT_FALSE(Objects.front()->GetAllowMouse());
}

TEST_F(DemoLocationDocumentTest, IdentifiersAreUniqueAndReferencesResolve) {
    std::set<std::string> IDs;
    for (const auto& Object : Objects) {
        EXPECT_FALSE(Object->GetID().empty());
        EXPECT_TRUE(IDs.insert(Lower(Object->GetID())).second) << Object->GetID() << " twice";
    }
    for (const auto& Object : Objects) {
        SCOPED_TRACE(Object->GetID());
        std::vector<std::string> Named = SplitList(Object->GetHiddenBy());
        for (const char* Attr : {"InventoryTargetObject", "TwinObject", "ZoomToObject"})
            for (const std::string& ID : SplitList(Object->GetStrAttr(Attr)))
                Named.push_back(ID);
        for (const std::string& ID : Named)
            EXPECT_NE(ByID(ID), nullptr) << ID << " names no object of the location";
    }
    // The animations drive objects of the location, and load as animations.
    TLiveGameObject::Register();
    int Animations = 0;
    for (TGXMLNode* List : Document.GetChilds("Animations"))
        for (TGXMLNode* Node : List->GetChilds("Animation")) {
            SCOPED_TRACE(Node->GetStrAttrDef("ID", "?"));
            EXPECT_FALSE(Node->GetStrAttrDef("ID", "").empty());
            ++Animations;
            TGPtr<TGAnimation> Animation(new TGAnimation());
            ASSERT_NO_THROW(Animation->LoadFromXML(nullptr, *Node));
            EXPECT_GT(Animation->GetTotalTime(), 0);
            for (int I = 0; I < Animation->GetCount(); ++I)
                if (auto* Live = dynamic_cast<TLiveGameObject*>(Animation->GetChannel(I))) {
                    EXPECT_NE(ByID(Live->GetGameObjectId()), nullptr) << Live->GetGameObjectId();
                }
        }
    EXPECT_GT(Animations, 0);
}

TEST_F(DemoLocationDocumentTest, EveryObjectLiesInTheFrameAndShows) {
    // Which frame pixels are covered by what is drawn after: walk the objects from the top down.
    std::vector<bool> Covered(std::size_t(FrameWidth) * FrameHeight);
    for (auto It = Objects.rbegin(); It != Objects.rend(); ++It) {
        const TGameObject& Object = **It;
        SCOPED_TRACE(Object.GetID());
        for (const auto& [X, Y] : Corners(Object))
            EXPECT_TRUE(X >= -0.01 && Y >= -0.01 && X <= FrameWidth + 0.01 && Y <= FrameHeight + 0.01)
                << "corner at " << X << "," << Y;
        if (Object.GetGfxURL().empty()) {
            // Hit by its rectangle only, which needs ExtentHit to be clicked at all.
            if (Object.GetAllowMouse()) {
                EXPECT_TRUE(Object.GetExtentHit());
            }
            continue;
        }
        TGBitmap Picture;
        ASSERT_NO_THROW(Picture.LoadFromStream(*Archive->OpenStream(ArchivePath(Object.GetGfxURL()))));
        const TPlacement Place(Object, Picture.GetWidth(), Picture.GetHeight());
        // The picture stays in proportion.
        EXPECT_NEAR(Place.ScaleY / Place.ScaleX, 1.0, 0.03);
        double MinX = FrameWidth, MinY = FrameHeight, MaxX = 0, MaxY = 0;
        for (const auto& [X, Y] : Corners(Object)) {
            MinX = std::min(MinX, X), MinY = std::min(MinY, Y);
            MaxX = std::max(MaxX, X), MaxY = std::max(MaxY, Y);
        }
        long Hit = 0, Shown = 0;
        std::vector<std::size_t> Covers;
        for (int Y = std::max(0, int(MinY)); Y < std::min(FrameHeight, int(std::ceil(MaxY))); ++Y)
            for (int X = std::max(0, int(MinX)); X < std::min(FrameWidth, int(std::ceil(MaxX))); ++X) {
                const auto [U, V] = Place.ToPicture(X + 0.5, Y + 0.5);
                if (U < 0 || V < 0 || U >= Picture.GetWidth() || V >= Picture.GetHeight()) continue;
                const int Alpha = Picture.GetPixel(int(U), int(V)).A;
                const std::size_t At = std::size_t(Y) * FrameWidth + X;
                if (Alpha >= HitAlphaThreshold) {
                    ++Hit;
                    Shown += !Covered[At];
                }
                if (Alpha >= CoverAlpha) Covers.push_back(At);
            }
        // An object shown later (the opened cabinet) covers nothing while it is hidden.
        if (!Object.GetVisible()) continue;
        EXPECT_GT(Shown, 0) << "nothing of it shows";
        if (Object.GetAllowMouse()) {
            EXPECT_GE(double(Shown) / double(std::max(Hit, 1L)), MinClickableShare) << Shown << " of " << Hit;
        }
        for (std::size_t At : Covers)
            Covered[At] = true;
    }
}

TEST_F(DemoLocationDocumentTest, TwelveOrMoreFindsFitTheItemPages) {
    const int Pages = Document.GetIntAttrDef("ItemsPageCount", 2);
    int Finds = 0;
    std::map<std::string, std::vector<TGameObject*>> Groups;
    // Finds (a group once) that can go on no other page than each page.
    std::map<int, int> OnlyOn;
    int Free = 0;
    for (const auto& Object : Objects) {
        if (!Object->GetAddToHintList()) continue;
        SCOPED_TRACE(Object->GetID());
        ++Finds;
        EXPECT_EQ(Object->GetLocationBehaviorName(), "Pickable");
        EXPECT_TRUE(Object->GetAllowMouse());
        EXPECT_TRUE(Object->GetVisible());
        EXPECT_FALSE(Object->GetCaption().empty());
        EXPECT_FALSE(Object->GetIsTool());
        // Objects to uncover first would take a page of their own.
        EXPECT_TRUE(Object->GetHiddenBy().empty());
        const int First = std::max(1, Object->GetPageMin()), Last = std::min(Pages, Object->GetPageMax());
        EXPECT_GE(Object->GetPageMin(), 0);
        EXPECT_LE(First, Last) << "no page allowed";
        if (!Object->GetGroupID().empty()) {
            std::vector<TGameObject*>& Members = Groups[Object->GetGroupID()];
            Members.push_back(Object.get());
            if (Members.size() > 1) {
                EXPECT_EQ(Object->GetCaption(), Members.front()->GetCaption());
                continue;
            }
        }
        if (First == Last)
            ++OnlyOn[First];
        else
            ++Free;
    }
    EXPECT_GE(Finds, MinFinds);
    // Every find gets a place: no page is asked for more than it holds, nor all pages together.
    int Bound = 0;
    for (const auto& [Page, Count] : OnlyOn) {
        EXPECT_LE(Count, PageCapacity) << "page " << Page;
        Bound += Count;
    }
    EXPECT_LE(Bound + Free, PageCapacity * Pages);
    // The finds spread over the pages: some belong on each of them.
    for (int Page = 1; Page <= Pages; ++Page)
        EXPECT_GT(OnlyOn[Page], 0) << "page " << Page;
    // A group of two or three that counts as one find.
    bool SmallGroup = false;
    for (const auto& [Group, Members] : Groups)
        SmallGroup = SmallGroup || (Members.size() >= 2 && Members.size() <= 3);
    EXPECT_TRUE(SmallGroup);
}

TEST_F(DemoLocationDocumentTest, BehavioursExistAndReadTheAttributesGiven) {
    TLocationGameObjectBehaviorCollection LocationBehaviorList;
    TInventoryGameObjectBehaviorCollection InventoryBehaviorList;
    FillLocationBehaviors(LocationBehaviorList);
    FillInventoryBehaviors(InventoryBehaviorList);
    std::set<std::string> Seen;
    for (const auto& Object : Objects) {
        SCOPED_TRACE(Object->GetID());
        TGameObjectBehavior* Location = LocationBehaviorList.GetByName(Object->GetLocationBehaviorName());
        TGameObjectBehavior* Inventory = InventoryBehaviorList.GetByName(Object->GetInventoryBehaviorName());
        ASSERT_NE(Location, nullptr) << "no location behaviour " << Object->GetLocationBehaviorName();
        ASSERT_NE(Inventory, nullptr) << "no inventory behaviour " << Object->GetInventoryBehaviorName();
        Seen.insert(Object->GetLocationBehaviorName());
        Seen.insert(Object->GetInventoryBehaviorName());
        const std::vector<std::string> Read = SplitList(Location->GetAttrs() + "," + Inventory->GetAttrs());
        const TDynProperties& Attrs = *Object->GetAttrs();
        for (int I = 0; I < Attrs.GetPropCount(); ++I)
            EXPECT_TRUE(std::count(Read.begin(), Read.end(), Attrs.GetPropName(I)))
                << Attrs.GetPropName(I) << " is read by neither of its behaviours";
        // A clickable object does something when clicked.
        if (Object->GetAllowMouse() && Object->GetLocationBehaviorName().empty()) {
            EXPECT_FALSE(Object->GetStrAttr("OnLocationMouseDown").empty());
        }
    }
    // A tool, a hot spot that it is used on, and a character who speaks.
    for (const char* Name : {"Object twin", "Actable", "Hot spot", "Character"})
        EXPECT_TRUE(Seen.count(Name)) << Name;
    bool ToolFitsAHotSpot = false;
    for (const auto& Object : Objects)
        if (Object->GetIsTool())
            for (const std::string& ID : SplitList(Object->GetStrAttr("InventoryTargetObject")))
                if (TGameObject* Target = ByID(ID))
                    ToolFitsAHotSpot = ToolFitsAHotSpot || Target->GetLocationBehaviorName() == "Hot spot";
    EXPECT_TRUE(ToolFitsAHotSpot);
}

TEST_F(DemoLocationDocumentTest, ScriptsCompileAndCallWhatTheScriptDefines) {
    const std::string Code = Script();
    ASSERT_FALSE(Code.empty());
    TScriptProcessor Processor;
    // The location's script only declares functions: adding it runs nothing else.
    ASSERT_NO_THROW(Processor.AddCode(Code, "Location_01_01"));
    const std::regex Call(R"((^|[^.\w])([A-Za-z_]\w*)\s*\()");
    int Index = 0;
    for (const auto& [Name, Source] : EventScripts()) {
        SCOPED_TRACE(Name);
        // Compiled inside a function that is never called: a syntax check without running it.
        EXPECT_NO_THROW(Processor.AddCode(
            "function EventScriptCheck" + std::to_string(Index++) + "() {\n" + Source + "\n}", Name));
        for (std::sregex_iterator It(Source.begin(), Source.end(), Call), End; It != End; ++It) {
            const std::string Function = (*It)[2];
            EXPECT_EQ(Processor.Eval("typeof " + Function).AsString(), "function") << Function;
        }
    }
    EXPECT_GE(Index, 4) << "OnLoad, OnActivate, the character's and the tool's scripts at least";
    EXPECT_FALSE(Document.GetStrAttrDef("OnLoad", "").empty());
    EXPECT_FALSE(Document.GetStrAttrDef("OnActivate", "").empty());
    // The character speaks.
    EXPECT_NE(Code.find("Say("), std::string::npos);
}

TEST_F(DemoLocationDocumentTest, EveryShownTextIsInTheDictionary) {
    std::set<std::string> Keys;
    std::stringstream Dictionary(Archive->ReadAll("Dictionary.csv"));
    for (std::string Line; std::getline(Dictionary, Line);)
        Keys.insert(Line.substr(0, Line.find(';')));
    std::string Texts = Document.GetStrAttrDef("Name", "") + Script();
    for (const auto& Object : Objects)
        Texts += Object->GetCaption();
    const std::regex Key(R"(\$(#[A-Z]+#[^$]+)\$)");
    int Count = 0;
    for (std::sregex_iterator It(Texts.begin(), Texts.end(), Key), End; It != End; ++It, ++Count)
        EXPECT_TRUE(Keys.count((*It)[1])) << (*It)[1] << " is not in Dictionary.csv";
    EXPECT_GE(Count, MinFinds);
    for (const auto& Object : Objects)
        if (Object->GetAddToHintList()) {
            EXPECT_TRUE(std::regex_match(Object->GetCaption(), Key)) << Object->GetID();
        }
}

} // namespace
