#pragma once
// The SDL output: SDL's audio thread pulls the mix from the core. SDL_AUDIODRIVER picks the
// driver ("disk" writes the output to a file, "dummy" discards it), so tests never need a sound card.

#include "UGMixerCore.h"

#include <memory>
#include <string>

class TGMixerSDL : public TGMixerCore {
public:
    // Opens the default output device; null with GetLastError set (mxeDriver, mxeInit) and SDL's
    // reason in Why (when given) when SDL has no audio output.
    static std::unique_ptr<TGMixerSDL> Open(std::string* Why = nullptr);
    ~TGMixerSDL() override;
    bool Start() override;
    bool Pause() override;

private:
    TGMixerSDL() = default;
    static void Callback(void* User, unsigned char* Stream, int Length);
    std::uint32_t FDevice = 0;
};

// The output the application uses: the no-sound device when NoSound is set or SDL has no audio
// output, SDL otherwise. Finding no output says so in one line through ODS ("<program>: no sound
// output (<SDL's reason>): running silent") and is remembered: later calls answer the no-sound
// device at once, without asking the drivers again.
std::unique_ptr<TGMixer> OpenOutputMixer(bool NoSound);
// Forgets that no output was found, so that the next OpenOutputMixer asks the drivers (tests).
void ForgetNoSoundOutput();
