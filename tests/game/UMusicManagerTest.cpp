// The location's music manager over the offline mixer: its tracks in turn with the pause between
// them, event music that interrupts them, stopping and killing the music, the play list going
// away, and the members scripts reach.
#include "UMusicManager.h"
#include "PlayListTestSupport.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGClassDesc.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"
#include "UGRandom.h"
#include "UGSound.h"
#include "UGStream.h"
#include "UGUtils.h"
#include "UPlayList.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// At 0.05 s per frame there are 20 frames a second; for example, Run(1.2) runs 24 frames.
constexpr double Frame = 0.05; // seconds per simulated frame

class MusicManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto Offline = std::make_unique<TGMixerOffline>();
        // The raw pointer is kept before ownership moves to the device; it stays usable while
        // Device lives, which is why TearDown releases Device last.
        Mixer = Offline.get();
        Device.reset(new TGAudioDevice(nullptr, std::move(Offline)));
        Device->SetMusicVolume(100);
        // The second argument is the track's length in seconds: A, B and Event last one second
        // each, and Long lasts three.
        Host.AddSound("Music\\A.ogg", 1.0, 300, true);
        Host.AddSound("Music\\B.ogg", 1.0, 500, true);
        Host.AddSound("Music\\Long.ogg", 3.0, 400, true);
        Host.AddSound("Music\\Event.ogg", 1.0, 800, false);
        // A fixed seed makes any random choice repeat from run to run.
        RandSeed = 7;
        List.reset(new TPlayList(nullptr, Host, false));
        // The manager is made over the list; the first test checks that the list does not switch
        // tracks by itself.
        Manager.reset(new TMusicManager(nullptr, List.get()));
    }
    void TearDown() override {
        // The members are released in the reverse order of their creation: manager, list, then
        // device.
        Manager.reset();
        List.reset();
        Device.reset();
    }
    // Simulated frames as the game screen runs them; every piece that starts after silence or
    // another piece is logged with its time, and the level of each frame's mix is kept.
    void Run(double Seconds) {
        // The 1e-9 margin keeps rounding in the sum of 0.05 steps from adding a frame; Run(0.1)
        // runs exactly two frames.
        for (double T = 0; T < Seconds - 1e-9; T += Frame) {
            // Each frame's samples are mixed before the clock moves and the device, list and
            // manager update.
            const std::vector<float> Mix = Mixer->Render(int(Frame * MixerRate));
            Clock += Frame;
            Device->OnTimer();
            // Some tests reset the list; then only the manager is updated.
            if (List) List->Update(float(Frame));
            Manager->Update(float(Frame));
            const std::string Now = Current();
            // A start is logged when the playing URL differs from the last frame's, including
            // after silence, so a track that comes back after the pause is logged again.
            if (!Now.empty() && Now != LastPlaying) Started.emplace_back(Clock, Now);
            LastPlaying = Now;
            // Each frame's level is the RMS of channel 0 of the mix.
            Levels.emplace_back(Clock, mixertest::Rms(Mix, 0));
        }
    }
    // The host's sounds are searched for the device's current music; its URL is returned only
    // while its state exists and is not stopped, and an empty string otherwise.
    std::string Current() {
        for (auto& [URL, Sound] : Host.Sounds)
            if (Device->GetCurrentMusic() == Sound.get() && Device->GetCurrentMusicState() &&
                !Device->GetCurrentMusicState()->GetIsStopped())
                return URL;
        return "";
    }
    // The loudest frame's level between two moments.
    double Loudest(double From, double To) const {
        double Peak = 0;
        for (const auto& [Time, Level] : Levels)
            if (Time > From && Time <= To) Peak = std::max(Peak, Level);
        return Peak;
    }

    TGMixerOffline* Mixer = nullptr;
    TGPtr<TGAudioDevice> Device;
    TFakePlayListHost Host;
    TGPtr<TPlayList> List;
    TGPtr<TMusicManager> Manager;
    double Clock = 0;
    std::string LastPlaying;
    std::vector<std::pair<double, std::string>> Started;
    std::vector<std::pair<double, double>> Levels;
};

} // namespace

TEST_F(MusicManagerTest, TracksPlayInTurnWithThePauseBetweenThem) {
    EXPECT_FALSE(List->GetAutoSwitching()) << "the manager decides what follows";
    EXPECT_EQ(Manager->GetState(), mmsStopped);
    Manager->Add("Music\\A.ogg");
    Manager->Add("Music\\B.ogg");
    // The pause is given in milliseconds: 5000 is five seconds.
    Manager->SetPauseBetweenTracks(5000);
    Run(0.1);
    EXPECT_EQ(Manager->GetState(), mmsPlayingTrack);
    EXPECT_EQ(Current(), "Music\\A.ogg");
    // At 1.3 s, the one-second track A has ended, so the manager is pausing with B already chosen
    // as the next track.
    Run(1.2);
    EXPECT_EQ(Manager->GetState(), mmsPauseBetweenTracks);
    EXPECT_EQ(Manager->GetCurrTrackURL(), "Music\\B.ogg");
    Run(12.0);
    ASSERT_EQ(Started.size(), 3u);
    const char* Expected[] = {"Music\\A.ogg", "Music\\B.ogg", "Music\\A.ogg"};
    for (std::size_t I = 0; I < 3; ++I)
        EXPECT_EQ(Started[I].second, Expected[I]) << I;
    // Each one-second track is followed by five seconds of silence.
    EXPECT_NEAR(Started[1].first - Started[0].first, 6.0, 0.2);
    EXPECT_NEAR(Started[2].first - Started[1].first, 6.0, 0.2);
    // Halfway through A the mix is loud, and between A's end and B's start it is silent.
    EXPECT_GT(Loudest(Started[0].first + 0.3, Started[0].first + 0.8), 0.05);
    EXPECT_LT(Loudest(Started[0].first + 1.2, Started[1].first - 0.1), 1e-4) << "the pause is silent";
    // The list lets nothing else play between the manager's tracks.
    EXPECT_TRUE(List->IsDisallowed("Music\\Long.ogg"));
}

TEST_F(MusicManagerTest, EventMusicInterruptsAndTheListGoesOnWithTheNextTrack) {
    // Long lasts 3 s, so it is still playing at 0.5 s when the event interrupts it.
    Manager->Add("Music\\Long.ogg");
    Manager->Add("Music\\A.ogg");
    Manager->SetPauseBetweenTracks(5000);
    Manager->Play();
    Run(0.5);
    EXPECT_EQ(Current(), "Music\\Long.ogg");
    Manager->PlayEventMusic("Music\\Event.ogg", 500);
    EXPECT_EQ(Manager->GetState(), mmsPlayingEvent);
    EXPECT_EQ(Current(), "Music\\Event.ogg");
    EXPECT_GE(List->IndexOf("Music\\Event.ogg"), 0) << "the event's track joins the list";
    // It fades in over 500 ms.
    TGChannelAttributes Attributes;
    auto Channel = [&] {
        return dynamic_cast<TGSoundState*>(Device->GetCurrentMusicState())->GetBassHandle();
    };
    Run(0.25);
    ASSERT_TRUE(Mixer->ChannelGetAttributes(Channel(), Attributes));
    // At 0.25 s into a 500 ms fade the volume is about 50 of 100; the tolerance allows for the
    // frame steps.
    EXPECT_NEAR(Attributes.Volume, 50, 6);
    Run(0.3);
    ASSERT_TRUE(Mixer->ChannelGetAttributes(Channel(), Attributes));
    EXPECT_EQ(Attributes.Volume, 100);
    // When it ends, the next track follows at once.
    Run(0.6);
    EXPECT_EQ(Manager->GetState(), mmsPlayingTrack);
    EXPECT_EQ(Current(), "Music\\A.ogg");
    EXPECT_EQ(Manager->GetCurrTrack(), 1);
    // Play while a track of the list plays changes nothing.
    const TGAudioState* Playing = Device->GetCurrentMusicState();
    // The same state object is still current, so the track was not restarted.
    Manager->Play();
    EXPECT_EQ(Device->GetCurrentMusicState(), Playing);
    EXPECT_EQ(Current(), "Music\\A.ogg");
}

TEST_F(MusicManagerTest, EventMusicWithoutTracksPlaysOnceAndStops) {
    // With no tracks and no fade, the event plays once; after it ends the state is stopped and
    // nothing else starts.
    Manager->PlayEventMusic("Music\\Event.ogg", 0);
    Run(1.2);
    EXPECT_EQ(Manager->GetState(), mmsStopped);
    EXPECT_EQ(Current(), "");
    Run(1.0);
    EXPECT_EQ(Started.size(), 1u);
}

TEST_F(MusicManagerTest, KillingTheMusicFadesItOutForGood) {
    Manager->Add("Music\\Long.ogg");
    Manager->Play();
    Run(0.5);
    // The fade is 300 ms, but the state, the emptied track list and the disallowed list tracks
    // change at once; by 0.4 s the music is silent and stays silent.
    Manager->KillMusicEx(300);
    EXPECT_EQ(Manager->GetState(), mmsStopped);
    EXPECT_EQ(Manager->GetCount(), 0);
    EXPECT_TRUE(List->GetStopped());
    EXPECT_EQ(List->GetDisallowed().size(), std::size_t(List->GetCount())) << "every track is disallowed";
    Run(0.4);
    EXPECT_EQ(Current(), "");
    Run(2.0);
    EXPECT_EQ(Current(), "") << "nothing starts again";
    EXPECT_LT(Loudest(Clock - 2.0, Clock), 1e-4);
}

TEST_F(MusicManagerTest, AManagerOutlivingItsPlayListPlaysNothing) {
    Manager->Add("Music\\A.ogg");
    // Once the list is gone, GetPlayList returns null, and Play and Stop start nothing.
    List.reset();
    EXPECT_EQ(Manager->GetPlayList(), nullptr);
    Manager->Play();
    Manager->Stop();
    Run(0.2);
    EXPECT_EQ(Current(), "");
    EXPECT_EQ(Manager->GetState(), mmsStopped);
}

TEST_F(MusicManagerTest, ScriptsReachTheManagerAndThePlayList) {
    const TGClassDesc* Desc = ClassDescOf(Manager.get());
    ASSERT_NE(Desc, nullptr);
    const TGMethodDesc* Add = Desc->FindMethod("Add");
    const TGMethodDesc* PlayEvent = Desc->FindMethod("PlayEventMusic");
    const TGPropertyDesc* Pause = Desc->FindProperty("PauseBetweenTracks");
    ASSERT_TRUE(Add && PlayEvent && Pause && Pause->Setter);
    const TGMemberValue Track = TGMemberValue::Of(TGOleVariant::String("Music\\B.ogg"));
    // A method with one argument gets a pointer to a single value.
    Add->Invoke(Manager.get(), &Track);
    Pause->Setter(Manager.get(), TGMemberValue::Of(TGOleVariant::Integer(2500)));
    const TGMemberValue EventArgs[] = {TGMemberValue::Of(TGOleVariant::String("Music\\Event.ogg")),
                                       TGMemberValue::Of(TGOleVariant::Integer(0))};
    // PlayEventMusic takes the URL and a 0 ms fade, so its track plays at once and the State
    // property reads mmsPlayingEvent.
    PlayEvent->Invoke(Manager.get(), EventArgs);
    EXPECT_EQ(Manager->GetCount(), 1);
    EXPECT_EQ(Manager->GetPauseBetweenTracks(), 2500);
    EXPECT_EQ(Desc->FindProperty("State")->Getter(Manager.get()).Variant.AsInteger(), int(mmsPlayingEvent));
    EXPECT_EQ(Current(), "Music\\Event.ogg");

    const TGClassDesc* ListDesc = ClassDescOf(List.get());
    ASSERT_NE(ListDesc, nullptr);
    const TGPropertyDesc* Volume = ListDesc->FindProperty("Volume");
    ASSERT_TRUE(Volume && Volume->Setter);
    // The list's volume setter also reaches the state of the music playing now, 30 in both places.
    Volume->Setter(List.get(), TGMemberValue::Of(TGOleVariant::Integer(30)));
    EXPECT_EQ(List->GetVolume(), 30);
    EXPECT_EQ(Device->GetCurrentMusicState()->GetVolume(), 30);
    for (const char* Name : {"AddTrack", "DisallowAllTracks", "PlaySequence", "PlayExclusively",
                             "ForceSequence", "SetVolume", "SetShuffled", "Next", "Prev", "Stop"})
        EXPECT_NE(ListDesc->FindMethod(Name), nullptr) << Name;
}
