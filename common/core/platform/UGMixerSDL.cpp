#include "UGMixerSDL.h"

#include "UGError.h"
#include "UGMixerNull.h"

#include <SDL.h>
#include <atomic>
#include <dlfcn.h>

namespace {

// ALSA writes its own lines on stderr when SDL opens the default device of a machine without a
// sound card; the program's one line about playing silently says all that matters. SDL loads
// libasound itself when it chooses its ALSA driver, so it is only looked up, never loaded here.
class TQuietALSA {
public:
    TQuietALSA() {
        FLibrary = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (!FLibrary) return;
        FSetHandler = reinterpret_cast<TSetHandler>(dlsym(FLibrary, "snd_lib_error_set_handler"));
        if (FSetHandler) FSetHandler(&Silent);
    }
    ~TQuietALSA() {
        // Null restores ALSA's own handler: later faults of a working device still show.
        if (FSetHandler) FSetHandler(nullptr);
        if (FLibrary) dlclose(FLibrary);
    }
    TQuietALSA(const TQuietALSA&) = delete;
    TQuietALSA& operator=(const TQuietALSA&) = delete;

private:
    using THandler = void (*)(const char* File, int Line, const char* Function, int Error, const char* Fmt,
                              ...);
    using TSetHandler = int (*)(THandler Handler);
    static void Silent(const char*, int, const char*, int, const char*, ...) {}
    void* FLibrary = nullptr;
    TSetHandler FSetHandler = nullptr;
};

// Set once an attempt found no output: asking the drivers again would take as long and answer
// the same.
std::atomic<bool> NoOutputFound{false};

} // namespace

std::unique_ptr<TGMixerSDL> TGMixerSDL::Open(std::string* Why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (Why) *Why = SDL_GetError();
        return Fail(mxeDriver, std::unique_ptr<TGMixerSDL>());
    }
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
    {
        TQuietALSA Quiet;
        Mixer->FDevice = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
    }
    if (Mixer->FDevice == 0) {
        if (Why) *Why = SDL_GetError();
        // The audio subsystem stays initialised, idle, until the process ends: quitting it joins
        // SDL's device-watching thread, which with ALSA sleeps in steps of a tenth of a second,
        // so a start-up without sound card would wait that long for nothing.
        return Fail(mxeInit, std::unique_ptr<TGMixerSDL>());
    }
    SDL_PauseAudioDevice(Mixer->FDevice, 0);
    return Mixer;
}

TGMixerSDL::~TGMixerSDL() {
    // A mixer whose device never opened holds nothing (see Open).
    if (FDevice == 0) return;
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
    if (!NoSound && !NoOutputFound) {
        std::string Why;
        if (auto Mixer = TGMixerSDL::Open(&Why)) return Mixer;
        NoOutputFound = true;
        ODS(FormatReport(GetReportProgram(), Format("no sound output (%s): running silent", Why.c_str())));
    }
    return std::make_unique<TGMixerNull>();
}

void ForgetNoSoundOutput() {
    NoOutputFound = false;
}
