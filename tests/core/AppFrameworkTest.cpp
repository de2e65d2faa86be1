// The framework: the command line, the plug-in chain per work mode, the parameter checks and the
// recording names.
#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGAppFramework.h"
#include "UGAppInput.h"
#include "UGError.h"
#include "UGRandom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

// Each row gives the arguments and what the parse must yield. Mode switches override one another,
// so "-r" then "-p" ends in playback, and "-P" then "-T" in play-test. A later "-file" replaces an
// earlier one. "-file" or "-url" with nothing after it leaves the field empty.
TEST(CommandLineTest, SwitchesAreMatchedIgnoringCaseAndTheLastModeWins) {
    struct Case {
        std::vector<std::string> Args;
        TGWorkMode Mode;
        bool NoSound;
        std::string FileName;
        std::string URL;
        // Defaults to empty so that only the row with unknown arguments has to spell it out.
        std::vector<std::string> Unknown = {};
    };
    const Case Cases[] = {
        {{}, mRun, false, "", ""},
        {{"-NOSOUND"}, mRun, true, "", ""},
        {{"-r"}, mRecord, false, "", ""},
        {{"-r", "-p"}, mPlayBack, false, "", ""},
        {{"-P", "-T"}, mPlayTest, false, "", ""},
        {{"-p", "-file", "Session.rec"}, mPlayBack, false, "Session.rec", ""},
        {{"-FILE", "A.rec", "-file", "B.rec"}, mRun, false, "B.rec", ""},
        {{"-p", "-file"}, mPlayBack, false, "", ""}, // nothing follows: ignored
        {{"-url", "scripts\\Test.js", "-t"}, mPlayTest, false, "", "scripts\\Test.js"},
        {{"-url"}, mRun, false, "", ""},
        {{"-file", "-r"}, mRun, false, "-r", ""}, // the next argument is the name, whatever it is
        // Anything else changes nothing, and is listed for the program to refuse.
        {{"--data", "x", "nosound", "-X", "-p"}, mPlayBack, false, "", "", {"--data", "x", "nosound", "-X"}},
    };
    for (const Case& C : Cases) {
        // Tags any failure with the row's arguments, since all rows share the same expectations.
        SCOPED_TRACE(::testing::PrintToString(C.Args));
        const TGCommandLine Line = ParseCommandLine(C.Args);
        EXPECT_EQ(Line.Mode, C.Mode);
        EXPECT_EQ(Line.NoSound, C.NoSound);
        EXPECT_EQ(Line.FileName, C.FileName);
        EXPECT_EQ(Line.PlaytestScriptURL, C.URL);
        EXPECT_EQ(Line.Unknown, C.Unknown);
    }
}

// A recorder or player that remembers which file it was made for.
class TFakeRecordingPlugin : public TGAppPlugin {
    // Kind lets Chain tell the recorder from the player, which are the same class here.
    TG_CLASS(TFakeRecordingPlugin, TGAppPlugin)
    TFakeRecordingPlugin(std::string AKind, std::string AFileName)
        : Kind(std::move(AKind)), FileName(std::move(AFileName)) {}
    std::string Kind;
    std::string FileName;
};

class FrameworkTest : public ::testing::Test {
protected:
    // The factories are static, so the fakes let the recording modes build a chain without the
    // real subsystem. TearDown sets them back to null so they do not outlive the fixture.
    void SetUp() override {
        TGAppFramework::SetRecorderFactory(
            [](const std::string& File) { return new TFakeRecordingPlugin("Recorder", File); });
        TGAppFramework::SetPlayerFactory(
            [](const std::string& File) { return new TFakeRecordingPlugin("Player", File); });
    }
    void TearDown() override {
        TGAppFramework::SetRecorderFactory(nullptr);
        TGAppFramework::SetPlayerFactory(nullptr);
    }
    // The chain's classes in order, recorder and player by kind.
    static std::vector<std::string> Chain(const TGAppFramework& Framework) {
        std::vector<std::string> Names;
        for (TGObject* Plugin : Framework.GetPlugins()) {
            // Fakes are listed by Kind and every other plug-in by its class name, so each row can
            // state the whole order.
            const auto* Fake = dynamic_cast<TFakeRecordingPlugin*>(Plugin);
            Names.push_back(Fake ? Fake->Kind : Plugin->ClassName());
        }
        return Names;
    }
    static std::string FileOf(const TGAppFramework& Framework) {
        const auto* Fake = Framework.FindPlugin<TFakeRecordingPlugin>();
        // Gives an empty name when the chain holds no fake at all.
        return Fake ? Fake->FileName : "";
    }
    TAppEnvironment Env;
};

// A recorder sits after the input plug-in and a player before it. The application is always last,
// with no next plug-in.
TEST_F(FrameworkTest, EachModeBuildsItsChainWithTheApplicationLast) {
    const std::string Recordings = Env.AppDataFolder() + "/Recordings";
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Chain;
        TGWorkMode Mode;
    };
    const Case Cases[] = {
        {{}, {"TGAppInput", "TGApp"}, mRun},
        {{"-r"}, {"TGAppInput", "Recorder", "TGApp"}, mRecord},
        {{"-p"}, {"Player", "TGAppInput", "TGApp"}, mPlayBack},
        {{"-t", "-url", "Test.js"}, {"TGAppInput", "TGApp"}, mPlayTest},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::PrintToString(C.Args));
        // Declared inside the loop, so each case's framework, with its application, is destroyed
        // before the next case starts.
        TGAppFramework Framework;
        Framework.InitFromCommandLine(Env.Params(), C.Args);
        EXPECT_EQ(Chain(Framework), C.Chain);
        EXPECT_EQ(Framework.GetWorkMode(), C.Mode);
        // InitFromCommandLine sets the global App pointer, which must be the chain's TGApp.
        ASSERT_NE(App, nullptr);
        EXPECT_EQ(Framework.FindPlugin<TGApp>(), App);
        EXPECT_EQ(App->GetNextPlugin(), nullptr);
        // Live input is off while a player replays recorded input.
        EXPECT_EQ(Framework.FindPlugin<TGAppInput>()->GetEnabled(), C.Mode != mPlayBack);
        if (C.Mode == mPlayTest) {
            EXPECT_EQ(App->GetParameters().PlaytestScriptURL, "Test.js");
        }
    }
    // Every framework has gone out of scope by now, so both globals must be null again.
    EXPECT_EQ(App, nullptr);
    EXPECT_EQ(AppFramework, nullptr);
}

// Recording with no "-file" names the file after the current date and time inside the recordings
// folder. A relative "-file" name is put under that folder.
TEST_F(FrameworkTest, RecordingNamesFollowTheModeAndThePath) {
    const std::string Recordings = Env.AppDataFolder() + "/Recordings";
    {
        TGAppFramework Framework;
        Framework.InitFromCommandLine(Env.Params(), {"-r"});
        EXPECT_TRUE(
            std::regex_match(FileOf(Framework),
                             std::regex(Recordings + "/\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.rec")))
            << FileOf(Framework);
    }
    {
        // With no recordings at all, playback gets an empty name (the player reports it).
        TGAppFramework Framework;
        Framework.InitFromCommandLine(Env.Params(), {"-p"});
        EXPECT_EQ(FileOf(Framework), "");
    }
    {
        TGAppFramework Framework;
        Framework.InitFromCommandLine(Env.Params(), {"-p", "-file", "Mine.rec"});
        EXPECT_EQ(FileOf(Framework), Recordings + "/Mine.rec");
    }
    {
        // An absolute name is kept as it is, not put under the recordings folder.
        TGAppFramework Framework;
        Framework.InitFromCommandLine(Env.Params(), {"-r", "-file", Env.Root.Path() + "/Elsewhere.rec"});
        EXPECT_EQ(FileOf(Framework), Env.Root.Path() + "/Elsewhere.rec");
    }
}

// Only files whose extension is .rec, in any case, are considered, and the newest modification
// time wins. With ages of 300, 10 and 100 seconds that is new.REC. The newer .txt file and the
// folder named folder.rec are both skipped.
TEST_F(FrameworkTest, LatestRecFileIsTheNewestRecording) {
    TGAppFramework Framework;
    EXPECT_EQ(Framework.LatestRecFile(), "");
    const std::string Folder = Framework.GetAppInfo().GetRecordingsFolder();
    const auto Make = [&](const std::string& Name, int AgeSeconds) {
        const std::string Path = Folder + "/" + Name;
        std::ofstream(Path) << "RandSeed 1\r\n";
        // Backdates each file so that the expected order does not depend on how fast the files are
        // written.
        std::filesystem::last_write_time(Path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(AgeSeconds));
        return Path;
    };
    Make("old.rec", 300);
    const std::string Newest = Make("new.REC", 10);
    Make("middle.rec", 100);
    Make("newer-but-not-a-recording.txt", 1);
    std::filesystem::create_directory(Folder + "/folder.rec");
    EXPECT_EQ(Framework.LatestRecFile(), Newest);
}

// InitRun checks Control, then ResourcesLocation, then StartupLog, and reports only the first
// missing one. Clearing all three and restoring them one at a time shows that order.
TEST_F(FrameworkTest, MissingParametersAreNamedInOrder) {
    TGAppFramework Framework;
    const auto MessageOf = [&](const TGAppParams& Params) {
        try {
            Framework.InitRun(Params);
        } catch (const Exception& E) {
            return E.Message();
        }
        return std::string("no error");
    };
    TGAppParams Params = Env.Params();
    Params.Control = nullptr;
    Params.ResourcesLocation.clear();
    Params.StartupLog = nullptr;
    EXPECT_EQ(MessageOf(Params), "AppParams.Control must be specified");
    Params.Control = &Env.Host;
    EXPECT_EQ(MessageOf(Params), "AppParams.ResourcesLocation must be specified");
    Params.ResourcesLocation = "Resources.sfs";
    EXPECT_EQ(MessageOf(Params), "AppParams.StartupLog must be specified");
    // A failed check leaves the chain without plug-ins.
    EXPECT_EQ(Framework.GetPlugins().GetCount(), 0);
}

// A second framework, or a second application while one exists, throws. So does asking a plug-in
// that belongs to no chain for its next one.
TEST_F(FrameworkTest, OneFrameworkAndOneApplicationPerProcess) {
    TGAppFramework Framework;
    EXPECT_THROW(TGAppFramework Second, Exception);
    Framework.InitRun(Env.Params());
    EXPECT_THROW(TGApp Second(Env.Params()), Exception);
    // A plug-in outside the chain has no place in it.
    TGAppPlugin Stray;
    EXPECT_THROW(Stray.GetNextPlugin(), Exception);
}

// Without factories, both recording modes throw during set-up and leave no plug-ins behind.
TEST_F(FrameworkTest, WithoutTheRecordingSubsystemRecordingModesFailAtStartUp) {
    TGAppFramework::SetRecorderFactory(nullptr);
    TGAppFramework::SetPlayerFactory(nullptr);
    TGAppFramework Framework;
    EXPECT_THROW(Framework.InitFromCommandLine(Env.Params(), {"-r"}), Exception);
    EXPECT_THROW(Framework.InitFromCommandLine(Env.Params(), {"-p"}), Exception);
    EXPECT_EQ(Framework.GetPlugins().GetCount(), 0);
}

TEST_F(FrameworkTest, SeedsTheRandomGeneratorFromTheClock) {
    Env.Clock.AdvanceMs(123456);
    TGAppFramework Framework;
    // The seed is the clock's milliseconds cut to the low 31 bits. Here 123456 is already below
    // that limit, so it passes through unchanged.
    EXPECT_EQ(RandSeed, std::uint32_t(Env.Clock.GetMilliseconds() & 0x7FFFFFFF));
}

TEST_F(FrameworkTest, AFailedStartLeavesNothingBehind) {
    {
        // The application fails in its initialisation: the framework still finalises and frees it.
        TGAppParams Params = Env.Params();
        Params.ResourcesLocation = "Nowhere.sfs";
        TGAppFramework Framework;
        try {
            Framework.InitRun(Params);
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            // The message names the resolved location under the data folder, without the .sfs
            // extension.
            EXPECT_EQ(E.Message(), "Invalid ResourcesLocation: " + Env.Data + "/Nowhere");
        }
    }
    EXPECT_EQ(App, nullptr);
    // The idle handler that the application installed on the message pump is removed again after
    // the failure.
    EXPECT_EQ(Env.Pump->OnIdle, nullptr);
    // A broken version file fails the framework itself.
    Env.Root.Put("data/VersionInfo.xml", "<VersionInfo/>");
    EXPECT_THROW(TGAppFramework Framework, Exception);
    EXPECT_EQ(AppFramework, nullptr);
}

} // namespace
