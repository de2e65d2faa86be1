#pragma once
// The game's application over the offline mixer, for the tests of screens that play sounds and
// music (the splash, the main menu): what they start can be heard in the mixed frames.

#include "UApp.h"
#include "UGAudioDevice.h"
#include "UGMixerOffline.h"

#include <memory>

class TOfflineSoundGame : public TApp {
public:
    using TApp::TApp;

protected:
    std::unique_ptr<IGAudioSink> CreateAudioDevice() override {
        return std::make_unique<TGAudioDevice>(nullptr, std::make_unique<TGMixerOffline>());
    }
};
