#pragma once
// An application over the offline mixer for the tests of voice-overs and speech: its data folder
// holds the sounds and the "Voiceovers.cfg" a test puts there, and the test advances the sound by
// rendering mixed frames, so that a voice line ends exactly when its samples have been mixed.

#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace speechtest {

class TOfflineSoundApp : public TGApp {
public:
    using TGApp::TGApp;

protected:
    std::unique_ptr<IGAudioSink> CreateAudioDevice() override {
        return std::make_unique<TGAudioDevice>(nullptr, std::make_unique<TGMixerOffline>());
    }
};

// A sound of the data: sfx/NAME holds a 440 Hz tone of Seconds.
inline void PutTone(TAppEnvironment& Env, const std::string& Name, double Seconds) {
    Env.Root.Put("data/Resources/sfx/" + Name, mixertest::SineWav(440, Seconds));
}

inline void PutTable(TAppEnvironment& Env, const std::string& Items) {
    Env.Root.Put("data/Resources/cfg/Voiceovers.cfg",
                 "<?xml version=\"1.0\"?>\r\n<Voiceovers>\r\n" + Items + "</Voiceovers>\r\n");
}

inline std::string Item(const std::string& Text, const std::string& URL) {
    return "  <Item Text=\"" + Text + "\" URL=\"" + URL + "\"/>\r\n";
}

// The application, started on Env's data; Finalize before Env goes.
class TSoundApp {
public:
    explicit TSoundApp(TAppEnvironment& Env) : FApp(new TOfflineSoundApp(Env.Params())) {
        FApp->Initialize();
    }
    ~TSoundApp() { FApp->Finalize(); }
    TSoundApp(const TSoundApp&) = delete;
    TSoundApp& operator=(const TSoundApp&) = delete;

    // Mixes Milliseconds of sound, then lets the device collect the ends of playback and free
    // the finished playbacks, as a frame of the application does.
    static void Advance(int Milliseconds) {
        static_cast<TGMixerOffline&>(AD->GetMixer()).Render(Milliseconds * MixerRate / 1000);
        AD->OnTimer();
    }

private:
    TGPtr<TOfflineSoundApp> FApp;
};

} // namespace speechtest
