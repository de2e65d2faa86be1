// The demo's preload list "cfg\GameScreenResources.cfg" is what a "ListResources" run records for
// a new profile's game screen, entry for entry and in order, so that the loading screen loads on
// its threads exactly what making the game screen would otherwise load on the main thread.
//
// After a change to the game screen's data the list is regenerated into the source tree with
//   GW_UPDATE_RESOURCE_LISTS=1 build/tests/gw_game_tests --gtest_filter='DemoResourceLists*'
#include "ULoadingScreen.h"

#include "AppTestSupport.h"
#include "UApp.h"
#include "UFileConfigManager.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UGameData.h"
#include "UResourceLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Committed =
    fs::path(GW_DEMO_SVG_DIR) / ".." / ".." / "data" / "Resources" / "cfg" / "GameScreenResources.cfg";

std::vector<std::string> ParseList(const std::string& XML, const std::string& Name) {
    TGXMLNode Root;
    Root.LoadFromString(XML, Name);
    std::vector<std::string> List;
    for (const TGXMLNode* Res : Root.GetChilds("Res"))
        List.push_back(Res->GetStrAttr("Value"));
    return List;
}

std::string Lines(const std::vector<std::string>& List) {
    std::string Text;
    for (const auto& URL : List)
        Text += "  " + URL + "\n";
    return Text;
}

class DemoResourceListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy of the demo's data: the run writes the lists into it.
        fs::copy(fs::path(GW_DEMO_DATA_DIR) / "Resources", fs::path(Env.Data) / "Resources",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Previous = fs::current_path();
        // The switch is a file of the working folder's "configs".
        fs::current_path(Env.Root.Path());
        fs::create_directories("configs");
        FCM->SetStrProp("ListResources", "");
        PreviousHook = SetDataErrorHook([this](std::string_view Line) { Errors.emplace_back(Line); });
    }
    void TearDown() override {
        if (GameScreen) TGObject::Free(GameScreen);
        GameData = nullptr;
        if (A) A->Finalize();
        A.reset();
        SetDataErrorHook(PreviousHook);
        fs::current_path(Previous);
    }

    TAppEnvironment Env;
    TGPtr<TApp> A;
    fs::path Previous;
    TGDataErrorHook PreviousHook;
    std::vector<std::string> Errors;
};

TEST_F(DemoResourceListsTest, TheGameScreensListIsWhatAListResourcesRunRecords) {
    ASSERT_TRUE(fs::exists(GW_DEMO_DATA_DIR "/Resources")) << "the demo data is built as a folder too";
    TGAppParams Params = Env.Params();
    // The folder, not the archive: the run writes the lists.
    Params.ResourcesLocation = "Resources";
    A.reset(new TApp(Params));
    A->Initialize();
    A->AppActivate();
    GameData = new TGameData(A.get());
    GameData->Initialize();
    TResourceLoader& Queue = static_cast<TResourceLibrary*>(A->GetResourceLibrary())->GetResourceLoader();
    Queue.ClearCustomHandlers();
    // A new profile's first play, worked through in queue order on this thread.
    EnqueueGameScreenResources(false);
    while (Queue.GetCount() > 0)
        Queue.Next();
    ASSERT_NE(GameScreen, nullptr);
    for (const auto& Line : Errors)
        ADD_FAILURE() << Line;

    const fs::path Recorded = fs::path(Env.Data) / "Resources" / "cfg" / "GameScreenResources.cfg";
    ASSERT_TRUE(fs::exists(Recorded)) << "the run recorded no list";
    const std::string RecordedXML = ReadFile(Recorded.string());
    const auto List = ParseList(RecordedXML, "GameScreenResources.cfg");
    // The game screen's window at least, or the recording itself is broken.
    EXPECT_NE(std::find(List.begin(), List.end(), "GameScreen.win"), List.end()) << Lines(List);

    if (std::getenv("GW_UPDATE_RESOURCE_LISTS")) {
        WriteFile(Committed.string(), RecordedXML);
        std::cout << "Wrote " << fs::weakly_canonical(Committed).string() << " (" << List.size()
                  << " entries)\n";
        return;
    }
    const std::string How = "regenerate it with GW_UPDATE_RESOURCE_LISTS=1 build/tests/gw_game_tests "
                            "--gtest_filter='DemoResourceLists*' and rebuild the demo data";
    ASSERT_TRUE(fs::exists(Committed))
        << "demo/data/Resources/cfg/GameScreenResources.cfg is missing: " << How;
    const auto Expected = ParseList(ReadFile(Committed.string()), "GameScreenResources.cfg");
    EXPECT_EQ(List, Expected) << "demo/data/Resources/cfg/GameScreenResources.cfg is stale: " << How
                              << "\nrecorded:\n"
                              << Lines(List) << "committed:\n"
                              << Lines(Expected);
}

} // namespace
