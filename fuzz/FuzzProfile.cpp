// Reads arbitrary bytes as a player's profile file, as the game does at start-up and when the
// profile is played: the profile list (with its repair of damaged files), the brief information,
// the saved game and every saved location. Anything may be refused with the engine's errors or
// reported as a damaged profile; nothing crashes. A profile that loads is saved again, and what it
// saves loads once more.
#include "FuzzSupport.h"
#include "UGError.h"
#include "UGameData.h"
#include "UGameObjectCollection.h"
#include "UPlayer.h"
#include "UPlayerServices.h"
#include "UProfileStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

// Profiles in memory; the lock files of played profiles in a folder of this process's own.
class TFuzzServices : public TDefaultPlayerServices {
public:
    TFuzzServices() {
        Folder = (std::filesystem::temp_directory_path() / ("gw-fuzz-profile-" + std::to_string(getpid())))
                     .string();
        std::filesystem::create_directories(Folder);
    }
    std::string Folder;
    std::string GetProfilesFolder() override { return Folder; }
    bool IsFullScreen() override { return false; }
    void SetWindowed() override {}
    void ApplyProfileOptions(const TBriefPlayerInfo&) override {}
    std::string ReadCommonScript() override { return {}; }
    TGResourceLibrary* GetResourceLibrary() override { return nullptr; }
    std::vector<std::string> ListLocationDocuments() override { return {}; }
    void ShowProfileProblem(const std::string&) override {}
    bool GetConfiguredFullScreen() override { return false; }
};

// Plays the current profile: loads it with every location its saved game holds, then saves and
// unloads it. False when it was refused.
bool Play(TGameData& Data, TProfileStore& Store) {
    TPlayer* Player = Data.GetCurrentPlayer();
    if (!Player) return false;
    try {
        Player->Load();
        for (const auto& [Path, Bytes] : Store.Read(Player->GetProfileFileName()))
            if (Path.size() > 4 && (Path.starts_with("loc\\") || Path.starts_with("LOC\\")))
                Player->LoadLocation(Path);
        Player->LoadInventory();
    } catch (const Exception&) {
        Player->Unload();
        return false;
    }
    Player->Save();
    Player->Unload();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TFuzzServices Services;
    static const bool Quiet = (SetDataErrorHook([](std::string_view) {}), SetPlayerServices(&Services), true);
    (void)Quiet;
    TMemoryProfileFileSystem Files;
    TProfileStore Store(Files);
    Files.WriteFileDurably(Services.Folder + "/Profile01.plr",
                           std::string(reinterpret_cast<const char*>(Data), Size));
    TGameObjectCollection* const Previous =
        std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true));
    {
        TGPtr<TGameData> Game(new TGameData(nullptr, &Store));
        Game->Initialize();
        Check(Game->GetCount() >= 1);
        Play(*Game, Store);
    }
    // What the game wrote reads again as a profile list.
    {
        TGPtr<TGameData> Game(new TGameData(nullptr, &Store));
        Game->Initialize();
        Check(Game->GetCount() >= 1);
    }
    TGObject::Free(std::exchange(GameObjectCollector, Previous));
    return 0;
}
