// The speech queue, and speech steps of a flow played through the speech services over the offline
// mixer: a line waits for its voice to end, a line without a voice (or with one that is missing,
// silent or broken) never holds the flow, and the queue refuses a line while it is being said.
#include "USpeechQueue.h"
#include "../misc/FlowTestDoubles.h"
#include "SpeechTestSupport.h"
#include "UFlowGameStates.h"
#include "USpeechPositions.h"
#include "USpeechServices.h"
#include "UVoiceoversManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace speechtest;

std::string Contents(const TSpeechQueue& Queue) {
    std::string Text;
    for (int I = 0; I < Queue.GetCount(); ++I)
        Text += (I ? " " : "") + Queue.GetItem(I).PositionID + ":" + Queue.GetItem(I).Text;
    return Text;
}

TEST(SpeechQueueTest, ALineIsRefusedWhileTheSameSpeakerHasItQueued) {
    TSpeechQueue Queue;
    EXPECT_TRUE(Queue.IsEmpty());
    const struct {
        const char* Position;
        const char* Text;
        bool Accepted;
    } Adds[] = {
        {"Player", "$A$", true}, {"Player", "$A$", false}, // the same line again
        {"Cat", "$A$", true},                              // the same line, another speaker
        {"Player", "$a$", true},                           // letter case counts
        {"player", "$A$", true},                           //
        {"Player", "$B$", true},
    };
    for (const auto& Add : Adds)
        EXPECT_EQ(Queue.AddCue(Add.Position, Add.Text), Add.Accepted) << Add.Position << " " << Add.Text;
    EXPECT_EQ(Contents(Queue), "Player:$A$ Cat:$A$ Player:$a$ player:$A$ Player:$B$");

    Queue.RemoveCue("Player", "$A$");
    Queue.RemoveCue("Nobody", "$A$"); // nothing to remove
    EXPECT_EQ(Contents(Queue), "Cat:$A$ Player:$a$ player:$A$ Player:$B$");
    EXPECT_TRUE(Queue.AddCue("Player", "$A$"));
    EXPECT_EQ(Contents(Queue), "Cat:$A$ Player:$a$ player:$A$ Player:$B$ Player:$A$");
    Queue.Clear();
    EXPECT_TRUE(Queue.IsEmpty());
    EXPECT_TRUE(Queue.AddCue("Player", "$A$"));
}

// A flow whose speech goes through the speech services, over an application with the offline
// mixer: the cues "$Long$" and "$Answer$" have voices of 500 ms, "$Missing$" names a sound the data lacks,
// "$Broken$" one that cannot be decoded, "$Silent$" one without any samples.
class SpeechFlowTest : public FlowTest::FlowFixture {
protected:
    void SetUp() override {
        PutTone(Env, "Voices/Long.wav", 0.5);
        PutTone(Env, "Voices/Answer.wav", 0.5);
        Env.Root.Put("data/Resources/sfx/Voices/Broken.wav", "RIFF....WAVEnot a sound at all");
        Env.Root.Put("data/Resources/sfx/Voices/Silent.wav", mixertest::SineWav(440, 0));
        PutTable(Env, Item("$Long$", "Voices\\Long.wav") + Item("$Missing$", "Voices\\Missing.wav") +
                          Item("$Broken$", "Voices\\Broken.wav") + Item("$Silent$", "Voices\\Silent.wav") +
                          Item("$Answer$", "Voices\\Answer.wav"));
        SoundApp = std::make_unique<TSoundApp>(Env);
        FlowFixture::SetUp();
        Voiceovers.reset(new TVoiceoversManager(nullptr));
        Positions.RegisterSpeechPosition(Location, "Player", TGFlatVector{220, 492}, dN, "", "");
        Positions.RegisterSpeechPosition(Location, "Cat", TGFlatVector{712, 132}, dNE, "", "");
        Speech = std::make_unique<TSpeechFlowServices>(Voiceovers.get(), &Queue, &Positions);
        SetFlowServices(Speech.get());
    }
    void TearDown() override {
        FlowFixture::TearDown();
        Speech.reset();
        Voiceovers.reset();
        SoundApp.reset();
    }
    // One frame of the game: the flow, the voice-overs, then the sound and the device's sweep.
    void Frame(int Milliseconds = 20) {
        Flow->Update(Milliseconds);
        Voiceovers->Update(float(Milliseconds) / 1000);
        TSoundApp::Advance(Milliseconds);
    }
    // Frames until the main channel is empty (at most 3 s); the milliseconds it took.
    int RunMain() {
        int Elapsed = 0;
        while (!Main()->Empty() && Elapsed < 3000) {
            Frame();
            Elapsed += 20;
        }
        return Elapsed;
    }

    TAppEnvironment Env;
    std::unique_ptr<TSoundApp> SoundApp;
    TGPtr<TVoiceoversManager> Voiceovers;
    TSpeechQueue Queue;
    TSpeechPositionRegistry Positions;
    std::unique_ptr<TSpeechFlowServices> Speech;
};

TEST_F(SpeechFlowTest, ALineWaitsForItsVoiceAndThenLeavesTheQueue) {
    ASSERT_TRUE(Main()->AddSpeech("Cat", "$Long$"));
    Main()->AddScript("Log.push('after')");
    // Said while queued: the same line is refused until its step is over.
    EXPECT_FALSE(Main()->AddSpeech("Cat", "$Long$"));
    EXPECT_EQ(Contents(Queue), "Cat:$Long$");
    Frame();
    ASSERT_EQ(Voiceovers->GetCount(), 1);
    const int Took = RunMain() + 20;
    // The step ends in the frame after the last of the voice's 500 ms has been mixed.
    EXPECT_GE(Took, 500);
    EXPECT_LE(Took, 560);
    EXPECT_EQ(Scripts(), "after");
    EXPECT_TRUE(Queue.IsEmpty());
    EXPECT_TRUE(Voiceovers->IsStill());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(SpeechFlowTest, ALineWithoutAVoiceThatWorksNeverHoldsTheFlow) {
    const struct {
        const char* Position;
        const char* Cue;
        bool Reported; // a data error names the sound
    } Cases[] = {
        {"Player", "$NoVoice$", false}, // the table has no sound for it
        {"Player", "$Missing$", true},  // the sound is not in the data
        {"Player", "$Broken$", false},  // the sound cannot be decoded
        {"Player", "$Silent$", false},  // the sound has no samples
        {"Nowhere", "$Long$", false},   // nobody speaks from there: nothing is said
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Cue);
        Errors.clear();
        ASSERT_TRUE(Main()->AddSpeech(Case.Position, Case.Cue));
        Main()->AddScript("Log.push('after')");
        EXPECT_LE(RunMain(), 60);
        EXPECT_EQ(Scripts(), "after");
        EXPECT_TRUE(Queue.IsEmpty());
        if (Case.Reported) {
            ASSERT_FALSE(Errors.empty());
            EXPECT_NE(Errors[0].find("Missing.wav"), std::string::npos) << Errors[0];
        }
        Frame();
        EXPECT_TRUE(Voiceovers->IsStill());
    }
}

TEST_F(SpeechFlowTest, ALineOfAnotherChannelInterruptsTheVoiceAndBothStepsEnd) {
    ASSERT_TRUE(Main()->AddSpeech("Cat", "$Long$"));
    Frame();
    Frame();
    ASSERT_FALSE(Main()->Empty());
    ASSERT_TRUE(Parallel()->AddSpeech("Player", "$Answer$"));
    Frame();
    Frame();
    // The cat's voice was stopped for the player's: its step is over, the player's still speaks.
    EXPECT_TRUE(Main()->Empty());
    EXPECT_FALSE(Parallel()->Empty());
    EXPECT_EQ(Contents(Queue), "Player:$Answer$");
    int Elapsed = 0;
    while (!Parallel()->Empty() && Elapsed < 3000) {
        Frame();
        Elapsed += 20;
    }
    EXPECT_GE(Elapsed, 400);
    EXPECT_LE(Elapsed, 560);
    EXPECT_TRUE(Queue.IsEmpty());
}

TEST_F(SpeechFlowTest, WithoutAQueueNothingIsSaidAndAFadedVoiceEndsItsLine) {
    // The services refuse what has no subject: without a queue no cue is accepted.
    Speech->SetSpeechQueue(nullptr);
    EXPECT_FALSE(Main()->AddSpeech("Cat", "$Long$"));
    EXPECT_TRUE(Main()->Empty());
    Speech->SetSpeechQueue(&Queue);
    ASSERT_TRUE(Main()->AddSpeech("Cat", "$Long$"));
    Frame();
    // A voice faded out (as a step that is cut short does) ends, and with it its step.
    TGAudioState* Voice = Voiceovers->GetVoiceover(0);
    Speech->FadeOutVoiceover(Voice, 40);
    int Elapsed = RunMain();
    EXPECT_LE(Elapsed, 120);
    Frame();
    EXPECT_TRUE(Voiceovers->IsStill());
    // A sound the device has freed already is left alone.
    Speech->FadeOutVoiceover(Voice, 40);
}

} // namespace
