#pragma once
// The SDL output: SDL's audio thread pulls the mix from the core. SDL_AUDIODRIVER picks the
// driver ("disk" writes the output to a file, "dummy" discards it), so tests never need a sound card.

#include "UGMixerCore.h"

#include <memory>

class TGMixerSDL : public TGMixerCore {
public:
    // Opens the default output device; null with GetLastError set (mxeDriver, mxeInit) when SDL
    // has no audio output.
    static std::unique_ptr<TGMixerSDL> Open();
    ~TGMixerSDL() override;
    bool Start() override;
    bool Pause() override;

private:
    TGMixerSDL() = default;
    static void Callback(void* User, unsigned char* Stream, int Length);
    std::uint32_t FDevice = 0;
};

// The output the application uses: the no-sound device when NoSound is set or SDL has no audio
// output, SDL otherwise.
std::unique_ptr<TGMixer> OpenOutputMixer(bool NoSound);
