#include "UVoiceoversManager.h"

#include "UFileConfigManager.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGConfig.h"
#include "UGError.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const char* const TableURL = "Voiceovers.cfg";

// Whether State is still one of the audio device's playbacks.
bool IsDeviceState(const TGAudioState* State) {
    return AD && AD->GetAudioStates()->IndexOf(State) >= 0;
}

} // namespace

TVoiceoversManager::TVoiceoversManager(TGObject* AOwner)
    : TGObject(AOwner), FVoiceoverRegistry(new TVoiceoverRegistry(this)) {
    try {
        if (!App) throw Error(Format("Resource \"%s\" not found", TableURL));
        FVoiceoverRegistry->LoadFromXML(App->GetCfg(TableURL)->GetXML());
    } catch (const std::exception& E) {
        TGDataDocumentScope Scope(TVoiceoverRegistry::DocumentName);
        ReportDataError(ReportText(E));
    }
}

TVoiceoversManager::~TVoiceoversManager() {
    Stop();
}

bool TVoiceoversManager::FindBySpeechText(std::string_view Text, std::string& URL) const {
    URL = FVoiceoverRegistry->GetBySpeechText(Text);
    return !URL.empty();
}

TGAudioState* TVoiceoversManager::AddEx(const std::string& URL) {
    if (FCM->GetBoolProp(NoVoiceoversSwitch) || !AD) return nullptr;
    TGAudioState* State = nullptr;
    try {
        // Started and held at once rather than created suspended: a playback that has not
        // started reads as stopped, and the device's sweep would free it before its turn.
        State = AD->PlaySfx(URL, false);
    } catch (const std::exception& E) {
        // A line without its recording is still said: the text alone carries it. Told once per
        // sound, however often the line is said.
        if (FUnplayable.insert(URL).second) {
            TGDataDocumentScope Scope(TVoiceoverRegistry::DocumentName);
            ReportDataError(ReportText(E));
        }
        return nullptr;
    }
    Subscribe(State, &TGObject::NotifyDestroy, this, &TVoiceoversManager::VoiceoverDestroy);
    State->SetPaused(true);
    FVoiceovers.push_back(State);
    FPlayed.push_back(false);
    return State;
}

TGAudioState* TVoiceoversManager::PlayEx(const std::string& URL) {
    Stop();
    return AddEx(URL);
}

void TVoiceoversManager::Stop() {
    // Forgotten before they are stopped: stopping may free a playback (and tell us) at once.
    const std::vector<TGAudioState*> Queued = std::exchange(FVoiceovers, {});
    FPlayed.clear();
    for (TGAudioState* State : Queued) {
        UnSubscribe(State);
        State->Stop();
    }
}

void TVoiceoversManager::Update(float Seconds) {
    (void)Seconds;
    while (!FVoiceovers.empty() && FPlayed.front()) {
        TGAudioState* Head = FVoiceovers.front();
        if (IsDeviceState(Head) && !Head->GetIsStopped()) return; // still speaking
        UnSubscribe(Head);
        RemoveAt(0);
    }
    // A held line is paused (AddEx); a silent one (the device's null playback) cannot pause, reads
    // as stopped and goes with the device's next sweep.
    if (!FVoiceovers.empty() && !FPlayed.front() && FVoiceovers.front()->GetPaused()) {
        FPlayed.front() = true;
        FVoiceovers.front()->SetPaused(false);
    }
}

void TVoiceoversManager::VoiceoverDestroy(TGObject* Sender) {
    const auto Found = std::find(FVoiceovers.begin(), FVoiceovers.end(), Sender);
    if (Found != FVoiceovers.end()) RemoveAt(std::size_t(Found - FVoiceovers.begin()));
}

void TVoiceoversManager::RemoveAt(std::size_t Index) {
    FVoiceovers.erase(FVoiceovers.begin() + std::ptrdiff_t(Index));
    FPlayed.erase(FPlayed.begin() + std::ptrdiff_t(Index));
}
