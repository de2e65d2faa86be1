// Voice-overs: the table "Voiceovers.cfg" (look-ups, duplicates, faulty items reported with the
// document and line), and the manager's queue over the offline mixer: lines play one after
// another, PlayEx interrupts, a line freed before its turn leaves the queue, a missing or broken
// recording gives no stuck line, and the switch "NoVoiceovers" silences everything.
#include "DataErrorCapture.h"
#include "SpeechTestSupport.h"
#include "UGAudioState.h"
#include "UGSound.h"
#include "UGStream.h"
#include "UGXMLNode.h"
#include "URaven.h"
#include "UVoiceoversManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace speechtest;

TGPtr<TGXMLNode> Parse(const std::string& Text) {
    TGPtr<TGXMLNode> Node(new TGXMLNode());
    Node->LoadFromString(Text);
    return Node;
}

TEST(VoiceoverRegistryTest, LinesAreFoundIgnoringCaseAndAListedLineKeepsItsFirstSound) {
    TVoiceoverRegistry Registry;
    Registry.LoadFromXML(*Parse("<Voiceovers>"
                                "<Item Text=\"$#SPEECH#Mrrow.$\" URL=\"Voices\\Cat1.ogg\"/>"
                                "<Other Text=\"$Ignored$\" URL=\"Voices\\No.ogg\"/>"
                                "<Item Text=\"$#speech#MRROW.$\" URL=\"Voices\\Cat2.ogg\"/>"
                                "<Item Text=\"$#SPEECH#Purr.$\" URL=\"Voices\\Cat3.ogg\"/>"
                                "</Voiceovers>"));
    const struct {
        const char* Text;
        const char* URL;
    } Cases[] = {
        {"$#SPEECH#Mrrow.$", "Voices\\Cat1.ogg"},
        {"$#Speech#mrrow.$", "Voices\\Cat1.ogg"},
        {"$#SPEECH#Purr.$", "Voices\\Cat3.ogg"},
        {"$#SPEECH#Purr$", ""},
        {"$Ignored$", ""},
        {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Registry.GetBySpeechText(Case.Text), Case.URL) << Case.Text;
    EXPECT_EQ(Registry.GetCount(), 2);

    // Loading again replaces the table.
    Registry.LoadFromXML(*Parse("<Voiceovers><Item Text=\"$A$\" URL=\"A.ogg\"/></Voiceovers>"));
    EXPECT_EQ(Registry.GetBySpeechText("$#SPEECH#Mrrow.$"), "");
    EXPECT_EQ(Registry.GetBySpeechText("$a$"), "A.ogg");
}

TEST(VoiceoverRegistryTest, AFaultyItemIsReportedWithTheDocumentAndLineAndTheOthersLoad) {
    TDataErrorCapture Capture;
    TVoiceoverRegistry Registry;
    Registry.LoadFromXML(*Parse("<Voiceovers>\r\n"
                                "  <Item Text=\"$A$\" URL=\"A.ogg\"/>\r\n"
                                "  <Item URL=\"B.ogg\"/>\r\n"
                                "  <Item Text=\"$C$\"/>\r\n"
                                "  <Item Text=\"$D$\" URL=\"\"/>\r\n"
                                "  <Item Text=\"$E$\" URL=\"E.ogg\"/>\r\n"
                                "</Voiceovers>\r\n"));
    EXPECT_EQ(Registry.GetCount(), 2);
    EXPECT_EQ(Registry.GetBySpeechText("$A$"), "A.ogg");
    EXPECT_EQ(Registry.GetBySpeechText("$E$"), "E.ogg");
    EXPECT_EQ(Registry.GetBySpeechText("$C$"), "");
    EXPECT_EQ(Registry.GetBySpeechText("$D$"), "");
    const std::vector<std::string> Expected = {
        "gloamwick: cfg\\Voiceovers.cfg:3: Attribute \"Text\" not found",
        "gloamwick: cfg\\Voiceovers.cfg:4: Attribute \"URL\" not found",
        "gloamwick: cfg\\Voiceovers.cfg:5: Attribute \"URL\" is empty",
    };
    EXPECT_EQ(Capture.Lines, Expected);
}

class VoiceoversManagerTest : public ::testing::Test {
protected:
    void Start(const std::string& Items) {
        PutTone(Env, "Voices/Short.wav", 0.2);
        PutTone(Env, "Voices/Long.wav", 0.5);
        PutTable(Env, Items);
        App = std::make_unique<TSoundApp>(Env);
        Manager.reset(new TVoiceoversManager(nullptr));
    }
    void TearDown() override {
        Manager.reset();
        App.reset();
    }
    // One frame: the manager, then Milliseconds of sound and the device's sweep.
    void Frame(int Milliseconds = 20) {
        Manager->Update(float(Milliseconds) / 1000);
        TSoundApp::Advance(Milliseconds);
    }
    // Frames until the manager is still, at most Limit milliseconds; the milliseconds it took.
    int RunUntilStill(int Limit = 3000) {
        int Elapsed = 0;
        while (!Manager->IsStill() && Elapsed < Limit) {
            Frame();
            Elapsed += 20;
        }
        return Elapsed;
    }
    static bool Speaking(TGAudioState* State) { return !State->GetPaused() && !State->GetIsStopped(); }

    TDataErrorCapture Capture;
    TAppEnvironment Env;
    std::unique_ptr<TSoundApp> App;
    TGPtr<TVoiceoversManager> Manager;
};

TEST_F(VoiceoversManagerTest, TheTableIsReadFromTheData) {
    Start(Item("$#SPEECH#Hello.$", "Voices\\Long.wav"));
    std::string URL;
    EXPECT_TRUE(Manager->FindBySpeechText("$#speech#HELLO.$", URL));
    EXPECT_EQ(URL, "Voices\\Long.wav");
    EXPECT_FALSE(Manager->FindBySpeechText("$#SPEECH#Bye.$", URL));
    EXPECT_EQ(URL, "");
    EXPECT_TRUE(Capture.Lines.empty());
}

TEST_F(VoiceoversManagerTest, AMissingTableIsReportedAndNoLineHasAVoice) {
    App = std::make_unique<TSoundApp>(Env);
    Manager.reset(new TVoiceoversManager(nullptr));
    EXPECT_EQ(Manager->GetVoiceoverRegistry()->GetCount(), 0);
    ASSERT_EQ(Capture.Lines.size(), 1u);
    EXPECT_NE(Capture.Lines[0].find("Voiceovers.cfg"), std::string::npos) << Capture.Lines[0];
}

TEST_F(VoiceoversManagerTest, LinesPlayOneAfterAnotherAndPlayExInterruptsThem) {
    Start("");
    TGAudioState* First = Manager->Add("Voices\\Short.wav");
    TGAudioState* Second = Manager->Add("Voices\\Short.wav");
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    EXPECT_TRUE(First->GetPaused());
    EXPECT_TRUE(Second->GetPaused());
    Frame();
    EXPECT_TRUE(Speaking(First));
    EXPECT_TRUE(Second->GetPaused());
    EXPECT_FALSE(Manager->GetPlayed(1));
    // The first line is 200 ms long: the second is held until it has ended.
    for (int Elapsed = 20; Elapsed < 160; Elapsed += 20)
        Frame();
    ASSERT_EQ(Manager->GetCount(), 2);
    EXPECT_TRUE(Second->GetPaused());
    const int Took = RunUntilStill() + 160;
    // Two lines of 200 ms, one after the other, each starting in the frame after the other ended.
    EXPECT_GE(Took, 400);
    EXPECT_LE(Took, 480);

    TGAudioState* A = Manager->Add("Voices\\Long.wav");
    TGAudioState* B = Manager->Add("Voices\\Long.wav");
    Frame();
    ASSERT_TRUE(Speaking(A));
    TGAudioState* C = Manager->PlayEx("Voices\\Short.wav");
    EXPECT_TRUE(A->GetIsStopped());
    EXPECT_TRUE(B->GetIsStopped());
    ASSERT_EQ(Manager->GetCount(), 1);
    EXPECT_EQ(Manager->GetVoiceover(0), C);
    Frame();
    EXPECT_TRUE(Speaking(C));
    EXPECT_LE(RunUntilStill(), 240);
}

TEST_F(VoiceoversManagerTest, ALineFreedBeforeItsTurnLeavesTheQueue) {
    Start("");
    TGAudioState* First = Manager->Add("Voices\\Long.wav");
    TGAudioState* Second = Manager->Add("Voices\\Short.wav");
    TGAudioState* Third = Manager->Add("Voices\\Short.wav");
    Frame();
    AD->GetAudioStates()->Remove(Second);
    ASSERT_EQ(Manager->GetCount(), 2);
    EXPECT_EQ(Manager->GetVoiceover(0), First);
    EXPECT_EQ(Manager->GetVoiceover(1), Third);
    // Freeing the one that speaks lets the next one start on the next frame.
    AD->GetAudioStates()->Remove(First);
    Frame();
    EXPECT_TRUE(Speaking(Third));
}

TEST_F(VoiceoversManagerTest, AMissingOrUndecodableRecordingNeverHoldsTheQueue) {
    Env.Root.Put("data/Resources/sfx/Voices/Broken.wav", "RIFF....WAVEnot a sound at all");
    Start("");
    EXPECT_EQ(Manager->Add("Voices\\Missing.wav"), nullptr);
    EXPECT_EQ(Manager->PlayEx("Voices\\Missing.wav"), nullptr); // told once
    ASSERT_EQ(Capture.Lines.size(), 1u);
    EXPECT_NE(Capture.Lines[0].find("Voices\\Missing.wav"), std::string::npos) << Capture.Lines[0];
    EXPECT_TRUE(Manager->IsStill());

    // Whatever the device makes of a broken file, the line is over within a frame or two and the
    // line behind it speaks.
    Manager->Add("Voices\\Broken.wav");
    TGAudioState* Next = Manager->Add("Voices\\Long.wav");
    ASSERT_NE(Next, nullptr);
    Frame();
    Frame();
    Frame();
    EXPECT_TRUE(Speaking(Next));
}

TEST_F(VoiceoversManagerTest, TheSwitchNoVoiceoversSilencesEveryLine) {
    Start(Item("$#SPEECH#Hello.$", "Voices\\Long.wav"));
    TTempFolder Folder;
    Folder.Put("configs/NoVoiceovers.cnf", "");
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder.Path());
    const int Before = AD->GetAudioStates()->GetCount();
    TGAudioState* Added = Manager->Add("Voices\\Long.wav");
    TGAudioState* Played = Manager->PlayEx("Voices\\Long.wav");
    std::filesystem::current_path(Previous);
    EXPECT_EQ(Added, nullptr);
    EXPECT_EQ(Played, nullptr);
    EXPECT_EQ(AD->GetAudioStates()->GetCount(), Before);
    EXPECT_TRUE(Manager->IsStill());
    // Without the switch the same line plays.
    EXPECT_NE(Manager->Add("Voices\\Long.wav"), nullptr);
}

TEST_F(VoiceoversManagerTest, StoppingAndFreeingTheManagerStopsItsLines) {
    Start("");
    TGAudioState* A = Manager->Add("Voices\\Long.wav");
    Frame();
    Manager->Stop();
    EXPECT_TRUE(Manager->IsStill());
    EXPECT_TRUE(A->GetIsStopped());
    TGAudioState* B = Manager->Add("Voices\\Long.wav");
    Frame();
    ASSERT_TRUE(Speaking(B));
    Manager.reset();
    EXPECT_TRUE(B->GetIsStopped());
}

// The demo: every line the three rooms' scripts say, and each remark of the player's about the hint
// raven, has a recording in the demo data, and each one is a sound of a few seconds.
TEST(DemoVoiceoversTest, EveryLineOfTheRoomsIsSpoken) {
    std::string Script;
    for (const char* Room : {"Study", "Hallway", "Conservatory"})
        Script += ReadFile(std::string(GW_DEMO_SVG_DIR) + "/../../locations/" + Room + ".js");
    const std::string Resources = std::string(GW_DEMO_DATA_DIR) + "/Resources";
    TVoiceoverRegistry Registry;
    {
        TDataErrorCapture Capture;
        Registry.LoadFromXML(*Parse(ReadFile(Resources + "/cfg/Voiceovers.cfg")));
        EXPECT_TRUE(Capture.Lines.empty());
    }
    TGPtr<TGAudioDevice> Device(new TGAudioDevice(nullptr, std::make_unique<TGMixerOffline>()));
    std::vector<std::string> Lines;
    for (std::size_t At = Script.find("\"$#SPEECH#"); At != std::string::npos;
         At = Script.find("\"$#SPEECH#", At + 1))
        Lines.push_back(Script.substr(At + 1, Script.find('"', At + 1) - At - 1));
    EXPECT_EQ(Lines.size(), 14u);
    // The player's remarks about the hint raven and the cat, in any room.
    Lines.insert(Lines.end(), {TRaven::COutOfHintsLine, TRaven::CCatLine});
    EXPECT_EQ(Registry.GetCount(), int(Lines.size()));
    for (const std::string& Line : Lines) {
        SCOPED_TRACE(Line);
        const std::string URL = Registry.GetBySpeechText(Line);
        ASSERT_NE(URL, "");
        std::string File = Resources + "/sfx/" + URL;
        std::replace(File.begin(), File.end(), '\\', '/');
        TGPtr<TGSound> Sound(new TGSound());
        TGMemoryStream Stream(ReadFile(File));
        Sound->LoadFromStream(Stream, nullptr);
        TGAudioState* State = Device->PlaySfx(Sound.get());
        EXPECT_GT(State->GetLength(), 1.5f);
        EXPECT_LT(State->GetLength(), 10.0f);
        State->Stop();
    }
}

} // namespace
