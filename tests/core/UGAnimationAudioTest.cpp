// Sound channels on the offline mixer: sounds start only when their term is reached on time,
// follow the channel's volume and pan (limited to their ranges), play music, stop when hidden,
// and fade out or play on when the animation goes.
#include "UGAnimation.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGLiveAudio.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGStream.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a 2 s, 440 Hz sine sound and a channel whose AudioURL terms are empty at
// 0, the sound at 1000 and empty again at 3000.
class AudioChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device.reset(new TGAudioDevice(nullptr, std::make_unique<TGMixerOffline>()));
        Sound.reset(new TGSound());
        TGMemoryStream Stream(mixertest::SineWav(440, 2.0));
        Sound->LoadFromStream(Stream, nullptr);
        Animation.reset(new TGAnimation());
        Channel = new TGLiveAudio();
        Animation->Add(Channel);
        Channel->GetAudioURLSeq()->SetResValue(0, nullptr);
        Channel->GetAudioURLSeq()->SetResValue(1000, Sound.get());
        Channel->GetAudioURLSeq()->SetResValue(3000, nullptr);
    }
    // Teardown runs in the reverse order of SetUp: the animation with its channel goes first, then
    // the sound, and the device last.
    void TearDown() override {
        Animation.reset();
        Sound.reset();
        Device.reset();
    }

    TGPtr<TGAudioDevice> Device;
    TGPtr<TGSound> Sound;
    TGPtr<TGAnimation> Animation;
    TGLiveAudio* Channel = nullptr;
};

TEST_F(AudioChannelTest, ASoundStartsOnlyWhenItsTermIsReachedOnTime) {
    struct Case {
        std::int32_t ReachedAt;
        bool Starts;
    } Cases[] = {{1000, true}, {1100, true}, {1249, true}, {1250, false}, {1300, false}, {2900, false}};
    for (const Case& C : Cases) {
        // Going back to 500, where nothing plays, makes each case reach the term at 1000 afresh.
        Animation->SetElapsedTime(500);
        EXPECT_EQ(Channel->GetCurrentSoundState(), nullptr);
        Animation->SetElapsedTime(C.ReachedAt);
        TGAudioState* State = Channel->GetCurrentSoundState();
        EXPECT_EQ(State != nullptr, C.Starts) << C.ReachedAt;
        if (State) {
            EXPECT_FALSE(State->GetIsStopped()) << C.ReachedAt;
        }
        // Later updates do not start a sound that was skipped.
        Animation->SetElapsedTime(C.ReachedAt + 10);
        EXPECT_EQ(Channel->GetCurrentSoundState() != nullptr, C.Starts) << C.ReachedAt;
    }
    // The empty term at 3000 clears the current sound as well as its state.
    Animation->SetElapsedTime(3000);
    EXPECT_EQ(Channel->GetCurrentSoundState(), nullptr) << "an empty term stops the sound";
    EXPECT_EQ(Channel->GetCurrentSound(), nullptr);
}

TEST_F(AudioChannelTest, VolumeAndPanFollowTheEnvelopesWithinTheirRanges) {
    struct Case {
        std::int32_t Volume, Pan;
        int ExpectedVolume, ExpectedPan;
    } Cases[] = {{40, -30, 40, -30}, {250, 400, 100, 100}, {-20, -1000, 0, -100}};
    for (const Case& C : Cases) {
        Channel->GetVolumeSeq()->Clear();
        Channel->GetPanSeq()->Clear();
        Channel->GetVolumeSeq()->SetIntValue(0, C.Volume);
        Channel->GetPanSeq()->SetIntValue(0, C.Pan);
        // Rewinding to 0 and then jumping to 1010 reaches the sound's term 10 ms late, inside the
        // start window, so a new state is made with the envelopes' current values.
        Animation->SetElapsedTime(0);
        Animation->SetElapsedTime(1010);
        ASSERT_NE(Channel->GetCurrentSoundState(), nullptr);
        EXPECT_EQ(Channel->GetCurrentSoundState()->GetVolume(), C.ExpectedVolume) << C.Volume;
        EXPECT_EQ(Channel->GetCurrentSoundState()->GetPan(), C.ExpectedPan) << C.Pan;
    }
    // While it plays, the state follows the envelope.
    Channel->GetVolumeSeq()->SetIntValue(2000, 0);
    // With 100 at 1000 and 0 at 2000, the halfway time 1500 gives a volume of 50.
    Channel->GetVolumeSeq()->SetIntValue(1000, 100);
    Animation->SetElapsedTime(1500);
    EXPECT_EQ(Channel->GetCurrentSoundState()->GetVolume(), 50);
}

TEST_F(AudioChannelTest, HiddenOrSilencedChannelsStopTheirSound) {
    // Way 0 hides the channel and Way 1 sets mfDisableSounds. Each pass first restores visibility
    // and flags and rewinds, so that the sound starts again at 1000.
    for (int Way = 0; Way < 2; ++Way) {
        Animation->SetElapsedTime(0);
        Channel->SetVisible(true);
        Channel->SetFlags(0);
        Animation->SetElapsedTime(1000);
        ASSERT_NE(Channel->GetCurrentSoundState(), nullptr);
        if (Way == 0)
            Channel->SetVisible(false);
        else
            Channel->SetFlags(ChannelFlag(mfDisableSounds));
        Animation->SetElapsedTime(1100);
        EXPECT_EQ(Channel->GetCurrentSoundState(), nullptr) << Way;
        // The device keeps no state either, so the sound has been stopped on the device and not
        // only dropped by the channel.
        EXPECT_EQ(Device->GetAudioStates()->GetCount(), 0) << Way;
    }
}

TEST_F(AudioChannelTest, MusicTermsPlayThroughTheDevicesMusicSlot) {
    Channel->GetIsMusicSeq()->SetValue(0, TGVariant(true));
    Channel->GetIsLoopedSeq()->SetValue(0, TGVariant(true));
    // Here the term is reached 800 ms late, well past the 250 ms that stops a plain sound from
    // starting.
    Animation->SetElapsedTime(1800); // music starts however late its term is reached
    EXPECT_EQ(Device->GetCurrentMusic(), Sound.get());
    EXPECT_EQ(Channel->GetCurrentSoundState(), Device->GetCurrentMusicState());
    // The empty term at 3000 also empties the device's music slot.
    Animation->SetElapsedTime(3100);
    EXPECT_EQ(Channel->GetCurrentSound(), nullptr);
    EXPECT_EQ(Device->GetCurrentMusic(), nullptr);
}

// Each pass builds a fresh animation that plays the sound from 0 and then destroys it. The state
// the device still holds slides its volume to stop only when the sound is not unbound. In both
// cases the state has not stopped yet.
TEST_F(AudioChannelTest, AGoingChannelFadesItsSoundOutUnlessUnbound) {
    for (const bool Unbind : {false, true}) {
        Animation.reset(new TGAnimation());
        Channel = new TGLiveAudio();
        Animation->Add(Channel);
        Channel->GetAudioURLSeq()->SetResValue(0, Sound.get());
        Channel->GetUnbindSoundSeq()->SetValue(0, TGVariant(Unbind));
        Animation->SetElapsedTime(10);
        TGAudioState* State = Channel->GetCurrentSoundState();
        ASSERT_NE(State, nullptr);
        Animation.reset();
        auto* Playing = dynamic_cast<TGSoundState*>(State);
        ASSERT_NE(Playing, nullptr);
        EXPECT_EQ(Playing->GetSlidingVolumeToStop(), !Unbind) << Unbind;
        EXPECT_FALSE(Playing->GetIsStopped()) << Unbind;
        // The state is stopped and the device gets a timer tick, so that the next pass does not
        // start with this state still playing.
        Playing->Stop();
        Device->OnTimer();
    }
}

// The XML's Value names the URL given to Tick, so the loaded channel refers to Tick. Only the
// clone sounds, and stopping its channel leaves the device with no state.
TEST_F(AudioChannelTest, ALoadedTemplateStaysSilentAndItsCopiesSound) {
    TGPtr<TGResourceLibrary> Library(new TGResourceLibrary());
    auto* Tick = new TGSound(Library.get());
    TGMemoryStream Stream(mixertest::SineWav(880, 0.5));
    Tick->LoadFromStream(Stream, nullptr);
    Tick->SetURL("UI\\Tick.wav");
    Library->Add(Tick);
    TGXMLNode XML;
    XML.LoadFromString(R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1">
        <Channel ClassId="LiveAudio" Visible="True"><AudioURL><Term T="0" Value="UI\Tick.wav"/></AudioURL></Channel>
      </Animation>)");
    TGAnimation Template;
    Template.LoadFromXML(Library.get(), XML);
    EXPECT_EQ(Device->GetAudioStates()->GetCount(), 0) << "loading plays nothing";
    TGPtr<TGAnimation> Copy(static_cast<TGAnimation*>(Template.Clone(nullptr)));
    auto* Sounding = static_cast<TGLiveAudio*>(Copy->GetChannel(0));
    ASSERT_NE(Sounding->GetCurrentSoundState(), nullptr) << "a copy starts at its clock";
    EXPECT_EQ(Sounding->GetCurrentSound(), Tick);
    Sounding->Stop();
    EXPECT_EQ(Device->GetAudioStates()->GetCount(), 0);
}

} // namespace
