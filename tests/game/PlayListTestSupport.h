#pragma once
// What the music tests share: a play list host whose tracks are tones made in memory.

#include "UGMixerTestSupport.h"
#include "UGSound.h"
#include "UGStream.h"
#include "UGUtils.h"
#include "UPlayList.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Each URL a tone of its own pitch and length. Listed tracks are the resources' music; the others
// are loadable sounds that the list does not know.
class TFakePlayListHost : public IPlayListHost {
public:
    void AddSound(const std::string& URL, double Seconds, double Hz, bool Listed = true) {
        TGPtr<TGSound> Sound(new TGSound());
        TGMemoryStream Stream(mixertest::SineWav(Hz, Seconds));
        Sound->LoadFromStream(Stream, nullptr);
        Sounds[URL] = std::move(Sound);
        if (Listed) URLs.push_back(URL);
    }
    std::vector<std::string> FindTracks() override { return URLs; }
    TGAudio* LoadTrack(std::string_view URL) override {
        ++Loads;
        for (auto& [Key, Sound] : Sounds)
            if (SameText(Key, URL)) return Sound.get();
        return nullptr;
    }
    bool IsAppActive() override { return Active; }

    std::vector<std::string> URLs;
    std::map<std::string, TGPtr<TGSound>> Sounds;
    int Loads = 0;
    bool Active = true;
};
