// Feeds arbitrary bytes to the sound resources the way the resource loader creates them (class by
// extension, attributes, then the stream), then plays what loads through the audio device, with a
// loop, a seek and the sweep, so that a damaged sound file can only raise the designed error.
#include "UGAudioDevice.h"
#include "UGMixerOffline.h"
#include "UGResource.h"
#include "UGSound.h"
#include "UGStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// libsndfile loses libvorbis's header block when an Ogg Vorbis header is damaged; that leak is
// the libraries' own, so it does not stop the search for faults of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\n";
}

namespace {

TGMixerOffline* Mixer = nullptr;

void Setup() {
    if (AD) return;
    TGAudio::Register();
    auto Offline = std::make_unique<TGMixerOffline>();
    Mixer = Offline.get();
    new TGAudioDevice(nullptr, std::move(Offline)); // lives for the whole run, as AD
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Setup();
    if (Size < 1) return 0;
    // The first byte picks the file's extension and its attributes; the rest is the file.
    const char* const URLs[] = {"UI\\Click.wav",  "Game\\Ambience.ogg", "Voice.mp3",
                                "Music\\Tune.xm", "Music\\Tune.it",     "Music\\Tune.mo3"};
    const std::uint8_t Selector = Data[0];
    const std::string URL = URLs[Selector % std::size(URLs)];
    TGXMLNode Attributes("Audio");
    Attributes.SetBoolAttr("LoadAsSample", Selector & 0x10);
    Attributes.SetIntAttr("Polyphony", (Selector >> 5) * 2);
    Attributes.SetIntAttr("ReverbMix", Selector & 0x20 ? 40 : 0);
    const TGResourceClass* Class = ResourceClass(URL);
    if (!Class) std::abort();
    TGMemoryStream Stream(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1));
    TGResource* Resource = nullptr;
    try {
        Resource = CreateResourceFromStream(*Class, nullptr, URL, Stream, &Attributes);
    } catch (const Exception&) {
        return 0;
    }
    auto* Sound = dynamic_cast<TGAudio*>(Resource);
    if (!Sound) std::abort();
    TGAudioState* State = AD->PlaySfx(Sound);
    State->SetLooped(true);
    State->SetFreq(88200);
    Mixer->Render(2048);
    State->Restart(State->GetLength() / 2);
    Mixer->Render(2048);
    State->Stop();
    AD->OnTimer();
    TGObject::Free(Resource);
    if (AD->GetAudioStates()->GetCount() != 0) std::abort();
    return 0;
}
