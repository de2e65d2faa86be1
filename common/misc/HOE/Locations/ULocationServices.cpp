#include "ULocationServices.h"

#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGError.h"

#include <utility>

TGObject* TDefaultLocationServices::PlayLoopedSfx(const std::string& URL) {
    if (!AD) return nullptr;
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
    if (auto* State = dynamic_cast<TGAudioState*>(Sound)) State->SlideVolumeAndStop(Milliseconds);
}

namespace {

TDefaultLocationServices DefaultServices;
TLocationServices* InstalledServices = nullptr;

} // namespace

TLocationServices& GetLocationServices() {
    return InstalledServices ? *InstalledServices : DefaultServices;
}

TLocationServices* SetLocationServices(TLocationServices* Services) {
    return std::exchange(InstalledServices, Services);
}
