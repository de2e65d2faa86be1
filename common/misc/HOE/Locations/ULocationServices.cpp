/*
 * Answers location requests without a game screen from the current profile, the game data and the
 * audio device. Each method does nothing, or answers null, empty or a neutral value, when the
 * object it needs is absent. One slot holds the installed services. GetLocationServices answers
 * them, or the default implementation when none are installed, and SetLocationServices swaps them.
 */
#include "ULocationServices.h"
#include "UServiceSlot.h"

#include "UBaseLocation.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGError.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UInventory.h"
#include "UPlayer.h"

#include <utility>

void TDefaultLocationServices::RegisterLocationActivation(const std::string& LocationID) {
    if (CurrentPlayer) CurrentPlayer->GetStatistics()->RegisterLocationActivation(LocationID);
}

void TDefaultLocationServices::RegisterLocationDeactivation(const std::string& LocationID) {
    if (CurrentPlayer) CurrentPlayer->GetStatistics()->RegisterLocationDeactivation(LocationID);
}

bool TDefaultLocationServices::PlayerHasLamp() {
    // With no profile the lamp counts as found, so nothing waits for it.
    return !CurrentPlayer || CurrentPlayer->HasLamp;
}

void TDefaultLocationServices::StopPlayerLoopedSfx() {
    if (CurrentPlayer) CurrentPlayer->StopLoopedSfx();
}

void TDefaultLocationServices::UnloadLocation(const std::string& URL) {
    // GetLocReadOnly is reached only for a location the profile reports as loaded.
    if (!CurrentPlayer || !CurrentPlayer->IsLocationLoaded(URL)) return;
    CurrentPlayer->GetLocReadOnly(URL)->Unload();
}

void TDefaultLocationServices::QueueResourcesToUnload(const std::vector<std::string>& URLs) {
    if (GameData) GameData->QueueResourcesToUnload(URLs);
}

TBaseLocation* TDefaultLocationServices::FindLoadedLocation(const std::string& URL) {
    return CurrentPlayer && CurrentPlayer->IsLocationLoaded(URL) ? CurrentPlayer->GetLocReadOnly(URL)
                                                                 : nullptr;
}

std::vector<TGameObject*> TDefaultLocationServices::GetInventoryTools() {
    std::vector<TGameObject*> Tools;
    if (!CurrentPlayer || !CurrentPlayer->GetInventory()) return Tools;
    const TToolsCollection& Groups = *CurrentPlayer->GetInventory()->GetTools();
    // Flattens the tool groups in order, group by group. For example, groups of 2 and 3 tools give
    // 5 objects, starting with the first group's first tool.
    for (int G = 0; G < Groups.GetCount(); ++G)
        for (int I = 0; I < Groups.GetGroup(G)->GetCount(); ++I)
            Tools.push_back(Groups.GetGroup(G)->GetItemByIndex(I));
    return Tools;
}

TGameObject* TDefaultLocationServices::GetCursorObject() {
    return CurrentPlayer ? CurrentPlayer->GetCursor() : nullptr;
}

TGObject* TDefaultLocationServices::PlayLoopedSfx(const std::string& URL) {
    if (!AD) return nullptr;
    // A failure while playing is reported as a data error and answers null, just as a sound the
    // device does not return does.
    try {
        TGAudioState* Sound = AD->PlaySfx(URL);
        if (!Sound) return nullptr;
        Sound->SetVolume(AD->GetSoundVolume());
        Sound->SetLooped(true);
        return Sound;
    } catch (const Exception& E) {
        ReportDataError(
            Format("Looped sound \"%s\" cannot be played: %s", URL.c_str(), ReportText(E).c_str()));
    }
    return nullptr;
}

void TDefaultLocationServices::FadeOutSfx(TGObject* Sound, int Milliseconds) {
    // Anything that is not an audio state, null included, is ignored.
    if (auto* State = dynamic_cast<TGAudioState*>(Sound)) State->SlideVolumeAndStop(Milliseconds);
}

namespace {

TServiceSlot<TLocationServices, TDefaultLocationServices> Services;

} // namespace

TLocationServices& GetLocationServices() {
    return Services.Get();
}

TLocationServices* SetLocationServices(TLocationServices* Installed) {
    return Services.Set(Installed);
}
