#include "UGMixerSDL.h"

#include "UGMixerNull.h"

#include <SDL.h>

std::unique_ptr<TGMixerSDL> TGMixerSDL::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(mxeDriver, std::unique_ptr<TGMixerSDL>());
    std::unique_ptr<TGMixerSDL> Mixer(new TGMixerSDL());
    SDL_AudioSpec Want{};
    Want.freq = MixerRate;
    Want.format = AUDIO_F32SYS;
    Want.channels = MixerChannels;
    Want.samples = 1024;
    Want.callback = &Callback;
    Want.userdata = Mixer.get();
    SDL_AudioSpec Have{};
    // No changes allowed: SDL converts, so the core always mixes its one format.
    Mixer->FDevice = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
    if (Mixer->FDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Fail(mxeInit, std::unique_ptr<TGMixerSDL>());
    }
    SDL_PauseAudioDevice(Mixer->FDevice, 0);
    return Mixer;
}

TGMixerSDL::~TGMixerSDL() {
    // Closing waits for the audio thread, so the callback never sees a half-destroyed core.
    SDL_CloseAudioDevice(FDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TGMixerSDL::Start() {
    TGMixerCore::Start();
    SDL_PauseAudioDevice(FDevice, 0);
    return true;
}

bool TGMixerSDL::Pause() {
    TGMixerCore::Pause();
    SDL_PauseAudioDevice(FDevice, 1);
    return true;
}

void TGMixerSDL::Callback(void* User, unsigned char* Stream, int Length) {
    static_cast<TGMixerSDL*>(User)->Mix(reinterpret_cast<float*>(Stream),
                                        Length / static_cast<int>(sizeof(float) * MixerChannels));
}

std::unique_ptr<TGMixer> OpenOutputMixer(bool NoSound) {
    if (!NoSound)
        if (auto Mixer = TGMixerSDL::Open()) return Mixer;
    return std::make_unique<TGMixerNull>();
}
