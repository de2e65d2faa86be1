/*
 * Default answers to the location event steps' requests, and the one slot through which the
 * installed implementation, or else the default, is reached.
 */
#include "ULocationEventServices.h"
#include "UServiceSlot.h"

#include "UGAudioDevice.h"
#include "UGError.h"

#include <utility>

void TDefaultLocationEventServices::PlayEventMusic(const std::string& URL, int FadeTime) {
    (void)URL;
    (void)FadeTime;
}

void TDefaultLocationEventServices::PlaySound(const std::string& URL) {
    // Without AD nothing is played and nothing is reported.
    if (!AD) return;
    try {
        AD->PlaySfx(URL);
    } catch (const Exception& E) {
        // Reported and swallowed, so the sound step that asked still finishes.
        ReportDataError(
            Format("Location event sound \"%s\" cannot be played: %s", URL.c_str(), ReportText(E).c_str()));
    }
}

namespace {

TServiceSlot<TLocationEventServices, TDefaultLocationEventServices> Services;

} // namespace

TLocationEventServices& GetLocationEventServices() {
    return Services.Get();
}

TLocationEventServices* SetLocationEventServices(TLocationEventServices* Installed) {
    return Services.Set(Installed);
}
