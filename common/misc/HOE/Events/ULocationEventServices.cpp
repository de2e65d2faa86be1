#include "ULocationEventServices.h"

#include "UGAudioDevice.h"
#include "UGError.h"

#include <utility>

void TDefaultLocationEventServices::PlayEventMusic(const std::string& URL, int FadeTime) {
    (void)URL;
    (void)FadeTime;
}

void TDefaultLocationEventServices::PlaySound(const std::string& URL) {
    if (!AD) return;
    try {
        AD->PlaySfx(URL);
    } catch (const Exception& E) {
        ReportDataError(
            Format("Location event sound \"%s\" cannot be played: %s", URL.c_str(), ReportText(E).c_str()));
    }
}

namespace {

TDefaultLocationEventServices DefaultServices;
TLocationEventServices* InstalledServices = nullptr;

} // namespace

TLocationEventServices& GetLocationEventServices() {
    return InstalledServices ? *InstalledServices : DefaultServices;
}

TLocationEventServices* SetLocationEventServices(TLocationEventServices* Services) {
    return std::exchange(InstalledServices, Services);
}
