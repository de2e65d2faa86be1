/*
 * Keeps the ordered list of player profiles found in the profiles folder and which one is current,
 * through a profile store that is either passed in or owned. Initialize builds the list at
 * start-up: it gathers profile names, lets the store repair interrupted saves, loads each profile,
 * keeps and shows every problem in FRecoveryMessages, then makes the latest-saved profile current.
 * FCurrentPlayerIndex and the CurrentPlayer pointer are changed together with the statistics host
 * by SetCurrentPlayerIndex, DeletePlayer and the destructor. The instance also holds a queue of
 * resource URLs without duplicates, which TakeResourcesToUnload hands over and empties.
 */
#include "UGameData.h"

#include "UBriefPlayerInfo.h"
#include "UFileConfigManager.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UPlayer.h"
#include "UPlayerServices.h"
#include "UPlayerStatistics.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

// Program-wide instance; the destructor resets it to null only if it names the instance being
// destroyed.
TGameData* GameData = nullptr;

// Registers the count, the current index and player, and GetPlayer in the class description;
// GetPlayer throws there as here on a bad index.
TG_DEFINE_CLASS_DESC(TGameData, B.Property("Count", &TGameData::GetCount)
                                    .Property("CurrentPlayerIndex", &TGameData::GetCurrentPlayerIndex)
                                    .Property("CurrentPlayer", &TGameData::GetCurrentPlayer)
                                    .Method("GetPlayer", &TGameData::GetPlayer))

namespace {

// "profile*.plr", letter case ignored.
bool IsProfileName(const std::string& Name) {
    // Lowercased once so both tests ignore case: "PROFILE01.PLR" passes, "Profile01.plr.bak" does
    // not, since it must end in ".plr".
    const std::string L = LowerAscii(Name);
    return L.starts_with("profile") && L.size() > 4 && L.ends_with(".plr");
}

} // namespace

// FOwnStore is declared before FStore, so it is built first and *FOwnStore is valid when FStore
// binds to it; a given Store is used as is and FOwnStore stays null.
TGameData::TGameData(TGObject* AOwner, TProfileStore* Store)
    : TGObject(AOwner), FOwnStore(Store ? nullptr : new TProfileStore()),
      FStore(Store ? *Store : *FOwnStore) {}

TGameData::~TGameData() {
    // The statistics host is detached and the current pointer cleared before the players are
    // freed, so neither is left naming a freed player.
    if (CurrentPlayer && std::find(FPlayers.begin(), FPlayers.end(), CurrentPlayer) != FPlayers.end()) {
        SetStatisticsHost(nullptr);
        CurrentPlayer = nullptr;
    }
    for (TPlayer* Player : FPlayers)
        TGObject::Free(Player);
    if (GameData == this) GameData = nullptr;
}

std::string TGameData::GetProfilesFolder() const {
    return GetPlayerServices().GetProfilesFolder();
}

TPlayer* TGameData::GetPlayer(int Index) const {
    ThrowIfOutOfBounds(Index);
    return FPlayers[std::size_t(Index)];
}

TPlayer* TGameData::GetCurrentPlayer() const {
    // Any index outside 0..Count-1, including -1 for no selection, yields null rather than
    // throwing.
    return FCurrentPlayerIndex >= 0 && FCurrentPlayerIndex < GetCount()
               ? FPlayers[std::size_t(FCurrentPlayerIndex)]
               : nullptr;
}

void TGameData::ThrowIfOutOfBounds(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error("Index out of bounds");
}

void TGameData::Initialize() {
    TPlayerServices& Services = GetPlayerServices();
    if (!FCM->GetBoolProp("NoLoadProfile")) {
        const std::string Folder = GetProfilesFolder();
        // The profiles, and those of which only a backup is left after an interrupted save.
        std::set<std::string> Names;
        // A backup or temporary file stands for its profile: the last 4 characters are cut, so
        // "Profile01.plr.bak" yields "Profile01.plr"; the set merges it with the profile itself
        // when both exist and orders names by byte value.
        for (const std::string& Name : FStore.GetFiles().List(Folder)) {
            if (IsProfileName(Name))
                Names.insert(Name);
            else if ((LowerAscii(Name).ends_with(".plr.bak") || LowerAscii(Name).ends_with(".plr.tmp")) &&
                     IsProfileName(Name.substr(0, Name.size() - 4)))
                Names.insert(Name.substr(0, Name.size() - 4));
        }
        for (const std::string& Name : Names) {
            const std::string File = Folder + "/" + Name;
            bool Told = false;
            try {
                // Recover returns a message only when it had something to report; the message is
                // kept and shown, and Told keeps a later read failure of the same file from being
                // reported a second time.
                if (const auto Message = FStore.Recover(File)) {
                    FRecoveryMessages.push_back(*Message);
                    Services.ShowProfileProblem(*Message);
                    Told = true;
                }
                // A profile whose first save was cut short has nothing to show.
                if (!FStore.GetFiles().Exists(File)) continue;
                FPlayers.push_back(TPlayer::CreateFromProfile(this, File, FStore));
                // The notes are moved out and the brief information's list left empty, so each is
                // reported once here, prefixed with the file name.
                for (const std::string& Note :
                     std::exchange(FPlayers.back()->GetBriefInfo()->LoadNotes, {})) {
                    const std::string Message = Format("Profile %s: %s", Name.c_str(), Note.c_str());
                    FRecoveryMessages.push_back(Message);
                    Services.ShowProfileProblem(Message);
                }
            } catch (const std::exception& E) {
                if (Told) continue;
                const std::string Message =
                    Format("Profile %s cannot be read: %s", Name.c_str(), ReportText(E).c_str());
                FRecoveryMessages.push_back(Message);
                Services.ShowProfileProblem(Message);
            }
        }
        // Stable, so profiles with equal creation times keep the name order the set gave them.
        std::stable_sort(FPlayers.begin(), FPlayers.end(), [](const TPlayer* A, const TPlayer* B) {
            return A->GetBriefInfo()->CreationTime < B->GetBriefInfo()->CreationTime;
        });
    }
    Services.StartBackgroundLoading();
    // With no profile (none found, all unreadable, or loading switched off) a default one is
    // created and flagged as the default profile.
    if (FPlayers.empty()) CreateNewPlayer(CDefaultPlayerName)->SetDefaultProfile(true);
    FSkipBriefUpdate = true;
    // Picks the largest SavingTime; the strict comparison keeps the earliest index among ties, so
    // times 5, 9, 9 pick index 1.
    int Latest = -1;
    for (int I = 0; I < GetCount(); ++I)
        if (Latest < 0 || FPlayers[std::size_t(I)]->GetBriefInfo()->SavingTime >
                              FPlayers[std::size_t(Latest)]->GetBriefInfo()->SavingTime)
            Latest = I;
    // Throws if a game screen already exists.
    if (Latest >= 0) SetCurrentPlayerIndex(Latest);
}

std::string TGameData::NextProfileFileName() const {
    const std::string Folder = GetProfilesFolder();
    std::set<std::string> Taken;
    // Names on disk and names of profiles in memory both count, lowercased, so a profile not yet
    // written, or a file differing only in case, still blocks its number.
    for (const std::string& Name : FStore.GetFiles().List(Folder))
        Taken.insert(LowerAscii(Name));
    for (const TPlayer* Player : FPlayers) {
        const std::string& File = Player->GetProfileFileName();
        // Only the part after the last '/'; without a '/', npos + 1 wraps to 0 and the whole name
        // is kept.
        Taken.insert(LowerAscii(File.substr(File.find_last_of('/') + 1)));
    }
    for (int N = 1;; ++N) {
        // %.2d pads to at least two digits: N = 1 gives "Profile01.plr", N = 123 gives
        // "Profile123.plr"; with only "profile01.plr.bak" present, number 1 is skipped and the
        // result ends in "Profile02.plr".
        const std::string Name = Format("Profile%.2d.plr", N);
        // A backup left alone still belongs to that profile: its number is not free.
        if (!Taken.contains(LowerAscii(Name)) && !Taken.contains(LowerAscii(Name) + ".bak"))
            return Folder + "/" + Name;
    }
}

TPlayer* TGameData::CreateNewPlayer(const std::string& Name) {
    if (Name.empty()) throw Error("Player must have a name");
    // Held by TGPtr and released into the list only after its brief information has been saved.
    TGPtr<TPlayer> Player(TPlayer::CreateBlank(this, Name, NextProfileFileName(), FStore));
    Player->SetDefaultProfile(false);
    Player->SaveBriefInfo();
    Player->GetBriefInfo()->FullScreenMode =
        !FCM->GetBoolProp("NoFullScreen") && GetPlayerServices().GetConfiguredFullScreen();
    FPlayers.push_back(Player.release());
    return FPlayers.back();
}

void TGameData::DeletePlayer(int Index) {
    ThrowIfOutOfBounds(Index);
    TPlayer* Player = FPlayers[std::size_t(Index)];
    // The file goes before the list changes; if deletion throws, the list and current index stay
    // as they were.
    Player->DeleteProfileFile();
    if (Index == FCurrentPlayerIndex) {
        FCurrentPlayerIndex = -1;
        CurrentPlayer = nullptr;
        SetStatisticsHost(nullptr);
    } else if (Index < FCurrentPlayerIndex) {
        --FCurrentPlayerIndex;
    }
    FPlayers.erase(FPlayers.begin() + Index);
    TGObject::Free(Player);
}

void TGameData::SelectPlayer(int Index) {
    ThrowIfOutOfBounds(Index);
    SetCurrentPlayerIndex(Index);
    // The profile saved last is the one the next start picks: the choice survives even a run
    // that never reaches its orderly exit.
    if (TPlayer* Player = GetCurrentPlayer()) Player->SaveBriefInfo();
}

void TGameData::SetCurrentPlayerIndex(int Index) {
    TPlayerServices& Services = GetPlayerServices();
    // Checked before anything changes, so a refused switch leaves index, pointer and statistics
    // host untouched.
    if (Services.GameScreenExists()) throw Error("GameScreen object must be freed");
    FCurrentPlayerIndex = Index;
    CurrentPlayer = GetCurrentPlayer();
    // The statistics host follows the current player and becomes null when Index names none.
    SetStatisticsHost(CurrentPlayer);
    if (CurrentPlayer) {
        Services.ApplyProfileOptions(*CurrentPlayer->GetBriefInfo());
        ApplyProfileLanguage(*CurrentPlayer->GetBriefInfo());
    }
}

void TGameData::OnGameExit() {
    TPlayer* Player = GetCurrentPlayer();
    if (!Player) return;
    TPlayerServices& Services = GetPlayerServices();
    // Records the screen mode in force now, before the window is restored at the end.
    Player->GetBriefInfo()->FullScreenMode = Services.IsFullScreen();
    // The last line of the log goes into the last save.
    Player->GetStatistics()->RegisterGameExit();
    Player->SaveBriefInfo();
    // Locked after the save so no later brief save overwrites this exit state.
    Player->SetIsBriefInfoLocked(true);
    Services.SetWindowed();
}

void TGameData::QueueResourcesToUnload(const std::vector<std::string>& URLs) {
    // Each URL is checked against the queue as it grows, so repeats within URLs are dropped too;
    // SameURL decides equality.
    for (const std::string& URL : URLs)
        if (std::none_of(FResourcesToUnload.begin(), FResourcesToUnload.end(),
                         [&URL](const std::string& Queued) { return SameURL(Queued, URL); }))
            FResourcesToUnload.push_back(URL);
}

std::vector<std::string> TGameData::TakeResourcesToUnload() {
    // Hands the queue over and leaves it empty, so each URL is taken once.
    return std::exchange(FResourcesToUnload, {});
}
