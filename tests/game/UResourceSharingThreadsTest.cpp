// Two loader threads loading documents that share one font and one picture: the shared
// resources' reference counts and subscriptions are changed by both at once. Run it under
// ThreadSanitizer to see that nothing races.
#include "MemoryFileSystem.h"
#include "UGFont.h"
#include "UGImageCodecs.h"
#include "UGSprite.h"
#include "UResourceLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

// A panel document refers to a font and a picture, <Panel FontURL="..." PictureURL="..."/>,
// through several fields each, as a window's widgets do: after the two look-ups the loader
// subscribes to the shared resources again and again without taking any of the library's locks.
class TPanel : public TGResource {
    TG_CLONABLE_CLASS(TPanel, TGResource)
    explicit TPanel(TGObject* AOwner = nullptr) : TGResource(AOwner) {}
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override {
        auto* Font = dynamic_cast<TGFont*>(XMLResource(Resources, XML, "FontURL"));
        auto* Picture = dynamic_cast<TGSprite*>(XMLResource(Resources, XML, "PictureURL"));
        for (std::size_t I = 0; I < CFields; ++I) {
            SetResource(Fonts[I], Font);
            SetResource(Pictures[I], Picture);
        }
    }
    static constexpr std::size_t CFields = 8;
    std::array<TGFont*, CFields> Fonts{};
    std::array<TGSprite*, CFields> Pictures{};
};

constexpr int CPanelsPerLoader = 100;

class ResourceSharingThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnregisterAllResources();
        TGSprite::Register();
        TGFont::Register();
        RegisterResource<TPanel>("win", {".pnl"});
        Files = new TMemoryFileSystem();
        const std::vector<std::uint8_t> White(4 * 4 * 4, 0xFF);
        Files->Put("gfx\\Shared.png", EncodePng(White.data(), 4, 4));
        // The font draws from the same picture.
        Files->Put("fnt\\Shared.fnt",
                   "<Font Height=\"12\" SpriteURL=\"Shared.png\"><Char X=\"0\" Y=\"0\" W=\"4\" "
                   "H=\"4\">A</Char></Font>");
        for (int I = 0; I < 2 * CPanelsPerLoader; ++I)
            Files->Put("win\\Panel" + std::to_string(I) + ".pnl",
                       "<Panel FontURL=\"Shared.fnt\" PictureURL=\"Shared.png\"/>");
        Library.Load(Files, rdtCommon);
    }
    void TearDown() override {
        Library.Clear();
        UnregisterAllResources();
    }

    TResourceLibrary Library;
    TMemoryFileSystem* Files = nullptr;
};

TEST_F(ResourceSharingThreadsTest, TwoLoadersCountAndSubscribeToTheSharedFontAndPicture) {
    // Both loaders start together, so that they also meet on the first load of the font and the
    // picture.
    std::latch Start(2);
    std::vector<std::vector<TPanel*>> Loaded(2);
    std::vector<std::thread> Loaders;
    for (int L = 0; L < 2; ++L)
        Loaders.emplace_back([&, L] {
            Start.arrive_and_wait();
            for (int I = L; I < 2 * CPanelsPerLoader; I += 2)
                Loaded[std::size_t(L)].push_back(
                    dynamic_cast<TPanel*>(Library.GetResource("Panel" + std::to_string(I) + ".pnl")));
        });
    for (auto& Loader : Loaders)
        Loader.join();

    auto* Font = Library.Get<TGFont>("Shared.fnt");
    auto* Picture = Library.Get<TGSprite>("Shared.png");
    for (const auto& Panels : Loaded)
        for (TPanel* Panel : Panels) {
            ASSERT_NE(Panel, nullptr);
            EXPECT_EQ(Panel->Fonts.back(), Font);
            EXPECT_EQ(Panel->Pictures.back(), Picture);
        }
    EXPECT_EQ(Library.GetCount(), 2 * CPanelsPerLoader + 2);
    const int Fields = int(TPanel::CFields);
    EXPECT_EQ(Font->GetRefCount(), 2 * CPanelsPerLoader * Fields);
    EXPECT_EQ(Picture->GetRefCount(), 2 * CPanelsPerLoader * Fields + 1) << "the panels and the font";
    EXPECT_EQ(Font->GetSprite(), Picture);

    // Unloading the panels from both threads at once releases every reference they hold.
    std::latch Unload(2);
    std::vector<std::thread> Unloaders;
    for (int L = 0; L < 2; ++L)
        Unloaders.emplace_back([&, L] {
            Unload.arrive_and_wait();
            for (int I = L; I < 2 * CPanelsPerLoader; I += 2)
                EXPECT_EQ(Library.RemoveByURL("Panel" + std::to_string(I) + ".pnl"), 0);
        });
    for (auto& Unloader : Unloaders)
        Unloader.join();
    EXPECT_EQ(Font->GetRefCount(), 0);
    EXPECT_EQ(Picture->GetRefCount(), 1);
    EXPECT_EQ(Library.RemoveByURL("Shared.png"), 2) << "the font still refers to it";
    EXPECT_EQ(Library.RemoveByURL("Shared.fnt"), 0);
    EXPECT_EQ(Library.RemoveByURL("Shared.png"), 0);
    EXPECT_EQ(Library.GetCount(), 0);
}

} // namespace
