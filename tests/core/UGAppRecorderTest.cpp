// The recorder plug-in: the lines a scripted session writes, through the real chain over the
// headless host and the fake clock, and its failures.
#include "UGAppRecorder.h"
#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGAppFramework.h"
#include "UGAppInput.h"
#include "UGDataSnapshot.h"
#include "UGError.h"
#include "UGRandom.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The application over the null device, which a test can make lose frames.
class TRecordedApp : public TGApp {
    // Returns a null frame sink from CreateGraphicsDevice, so the test can reach the device and
    // mark frames as lost.
    TG_CLASS(TRecordedApp, TGApp)
    using TGApp::TGApp;

protected:
    std::unique_ptr<IGFrameSink> CreateGraphicsDevice() override {
        return std::make_unique<TGNullFrameSink>();
    }
};

// Splits text on CR LF. A trailing piece without CR LF is left out of the result, and the
// expectation reports it. Empty text gives no lines.
std::vector<std::string> SplitCRLF(const std::string& Text) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
        Lines.push_back(Text.substr(Start, End - Start));
    EXPECT_EQ(Start, Text.size()) << "the last line ends with CR LF";
    return Lines;
}

// Runs the action and returns the message of a thrown Exception. Other exception types pass
// through. If nothing is thrown it returns "(no error)", so an equality check against a message
// fails visibly.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(no error)";
}

class AppRecorderTest : public ::testing::Test {
protected:
    TAppEnvironment Env;
    std::vector<std::string> Log;
};

TEST_F(AppRecorderTest, AScriptedSessionGivesTheExpectedLines) {
    // The data folder is read before the plug-ins start, because the second recorded line packs
    // the folder as it was when recording began.
    const std::string DataFolder = TGAppInfo().GetDataFolder();
    Env.Root.Put("home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/Data/Profiles/Profile01.plr", "saved");
    const std::string File = Env.Root.Path() + "/Session.rec";
    TGAppFramework Framework;
    Framework.AddPlugin(new TGAppInput(&Env.Host));
    Framework.AddPlugin(new TGAppRecorder(File));
    Framework.AddPlugin(new TRecordedApp(Env.Params()));
    // The seed is set before InitializePlugins because the recorder writes its header when it
    // starts. It is written as a signed 32-bit number: 0xDEADBEEF is 3735928559, and 3735928559 -
    // 2^32 gives -559038737.
    RandSeed = 0xDEADBEEF;
    Framework.InitializePlugins();
    // Halves the host's mouse coordinates before they are recorded, so the move to {100, 50} is
    // expected as "MouseMove 50 25".
    Framework.FindPlugin<TGAppInput>()->SetMouseScaling(0.5f);
    // The static_cast holds only because TRecordedApp creates a TGNullFrameSink as its device.
    auto& Device = *static_cast<TGNullFrameSink*>(App->GetFrameSink());

    auto* Bottom = new TFakeWindow("Bottom", &Log);
    App->Show(Bottom);
    // Events pushed during the first update are recorded after "Draw 11" and before "Draw 22". The
    // key press byte '\xE9' is expected as 233, its unsigned value. The right button is expected
    // as 1.
    Bottom->OnUpdate = [&] {
        if (Bottom->Updates == 1) {
            Env.Host.PushMouseMove({100, 50});
            Env.Host.PushKeyDown(13);
            Env.Host.PushEvent({heKeyPress, 0, '\xE9', mbLeft, {0, 0}, false});
            Env.Host.PushKeyUp(13);
            Env.Host.PushEvent({heMouseDown, 0, 0, mbRight, {100, 50}, false});
            Env.Host.PushEvent({heMouseUp, 0, 0, mbRight, {100, 50}, false});
            Env.Host.PushEvent(heMouseWheelUp);
            Env.Host.PushEvent(heMouseWheelDown);
            Env.Host.PushEvent(heDblClick);
        }
        // The lost frame is expected in the recording as "Idle 33" rather than as a Draw line.
        if (Bottom->Updates == 2) Device.SetLost(true); // the third frame cannot be drawn
        if (Bottom->Updates == 3) {
            Device.SetLost(false);
            Env.Host.PushEvent(heDeactivate);
            Env.Host.PushEvent(heActivate);
        }
    };
    Bottom->HideAfterUpdates = 5;
    Env.Host.Show();
    Env.Pump->Run();

    const std::vector<std::string> Lines = SplitCRLF(ReadFile(File));
    // The first two lines are the header: the seed, then the data snapshot. Only the lines after
    // them are compared as events.
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_EQ(Lines[0], "RandSeed -559038737");
    // The snapshot holds the data folder as it was when recording started.
    EXPECT_EQ(Lines[1], "Data " + PackDataSnapshot(DataFolder));
    const std::vector<std::string> Expected{
        "AppActivate", "Draw 11",       "MouseMove 50 25", "KeyDown 13",     "KeyPress 233", "KeyUp 13",
        "MouseDown 1", "MouseUp 1",     "MouseWheelUp",    "MouseWheelDown", "DblClick",     "Draw 22",
        "Idle 33",     "AppDeactivate", "AppActivate",     "Draw 44",        "Draw 56",
        "Draw 67", // the frame that finds the bottom window hidden ends the program: drawn
    };
    EXPECT_EQ(std::vector<std::string>(Lines.begin() + 2, Lines.end()), Expected);
}

// The close button, Alt+F4 and SIGTERM all reach the pump as a close request, which is recorded
// where it came and then answered by the close query. The game's query refuses and starts the exit
// itself (here: the window hides two frames later); without a query the window closes at once.
void RecordClosedSession(TAppEnvironment& Env, std::vector<std::string>& Log, bool GameQuery,
                         const std::vector<std::string>& Expected) {
    const std::string File = Env.Root.Path() + "/Closed.rec";
    TGAppFramework Framework;
    Framework.AddPlugin(new TGAppInput(&Env.Host));
    Framework.AddPlugin(new TGAppRecorder(File));
    Framework.AddPlugin(new TRecordedApp(Env.Params()));
    Framework.InitializePlugins();
    auto* Bottom = new TFakeWindow("Bottom", &Log);
    App->Show(Bottom);
    // Counts the close queries, so the test can show that one close request is answered exactly
    // once.
    int Queries = 0;
    Env.Pump->OnCloseQuery = [&](bool& CanClose) {
        ++Queries;
        CanClose = !GameQuery;
        // Refusing the close and hiding the window two updates later leaves three more frames
        // after "AppClose": Draw 22, 33 and 44.
        if (GameQuery) Bottom->HideAfterUpdates = Bottom->Updates + 2;
    };
    Bottom->OnUpdate = [&] {
        if (Bottom->Updates == 1) Env.Host.PushEvent(heClose);
    };
    Env.Host.Show();
    Env.Pump->Run();
    // Cleared before returning, because the handler captures locals by reference that go out of
    // scope when this function ends.
    Env.Pump->OnCloseQuery = nullptr;
    EXPECT_EQ(Queries, 1);
    const std::vector<std::string> Lines = SplitCRLF(ReadFile(File));
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(Lines.begin() + 2, Lines.end()), Expected);
    // The app is closing only when the query let the close through.
    EXPECT_EQ(App->GetIsClosing(), !GameQuery); // the input plug-in's close handler ran
}

TEST_F(AppRecorderTest, ACloseRequestThatTheGameAnswersIsRecordedBeforeTheFramesOfItsExit) {
    RecordClosedSession(Env, Log, true,
                        {"AppActivate", "Draw 11", "AppClose", "Draw 22", "Draw 33", "Draw 44"});
}

TEST_F(AppRecorderTest, ACloseRequestWithoutCloseQueryIsRecordedAsTheLastLine) {
    RecordClosedSession(Env, Log, false, {"AppActivate", "Draw 11", "AppClose"});
}

TEST_F(AppRecorderTest, EachLineReachesTheFileAtOnce) {
    const std::string File = Env.Root.Path() + "/Live.rec";
    // The old file's content is replaced: right after start the file holds only the two header
    // lines.
    Env.Root.Put("Live.rec", "an older recording that is replaced");
    TGAppFramework Framework;
    Framework.AddPlugin(new TGAppRecorder(File));
    Framework.AddPlugin(new TRecordedApp(Env.Params()));
    Framework.InitializePlugins();
    auto* Recorder = Framework.FindPlugin<TGAppRecorder>();
    EXPECT_EQ(SplitCRLF(ReadFile(File)).size(), 2u);
    // rfind with position 0 tests whether the text starts with "RandSeed ".
    EXPECT_EQ(ReadFile(File).rfind("RandSeed ", 0), 0u);
    Recorder->KeyDown(65);
    // 2147483647 is the largest 32-bit signed value, and it is still written.
    Recorder->Idle(2147483647);
    const auto Lines = SplitCRLF(ReadFile(File));
    ASSERT_EQ(Lines.size(), 4u);
    EXPECT_EQ(Lines[2], "KeyDown 65");
    EXPECT_EQ(Lines[3], "Idle 2147483647");
    // Tick counts the recording cannot hold are refused, before the frame is played.
    bool Success = false;
    // 1 << 31 is 2147483648, one past the 32-bit maximum. It is refused, and the drawn-frame count
    // of 0 shows the refusal came before the frame was played.
    EXPECT_NE(ErrorOf([&] { Recorder->Draw(Success, std::int64_t(1) << 31); }).find("Range check error"),
              std::string::npos);
    EXPECT_EQ(App->GetDrawnFrames(), 0);
    // -(2^31) - 1 is one below the 32-bit minimum, so it is refused the same way.
    EXPECT_NE(ErrorOf([&] { Recorder->Idle(-(std::int64_t(1) << 31) - 1); }).find("Range check error"),
              std::string::npos);
    // Refused calls write no line, so the file still holds four lines.
    EXPECT_EQ(SplitCRLF(ReadFile(File)).size(), 4u);
    Framework.FinalizePlugins();
    // After FinalizePlugins the recorder can no longer write, and any further call raises the save
    // error.
    EXPECT_EQ(ErrorOf([&] { Recorder->KeyDown(1); }), "Cannot save data to .rec file");
}

TEST_F(AppRecorderTest, FailuresToCreateOrWriteTheFileStopTheStart) {
    // Both failures surface from InitializePlugins, because the header is written there. A missing
    // folder fails at creation. /dev/full lets the file be created, but every write to it fails.
    const struct {
        std::string File;
        std::string Message;
    } Cases[] = {
        {Env.Root.Path() + "/missing/folder/x.rec",
         "Cannot create file " + Env.Root.Path() + "/missing/folder/x.rec"},
        {"/dev/full", "Cannot save data to .rec file"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.File);
        TGAppFramework Framework;
        Framework.AddPlugin(new TGAppRecorder(Case.File));
        Framework.AddPlugin(new TRecordedApp(Env.Params()));
        EXPECT_EQ(ErrorOf([&] { Framework.InitializePlugins(); }), Case.Message);
    }
}

TEST_F(AppRecorderTest, TheRegisteredFactoryMakesTheFrameworkRecord) {
    // Installs the recorder factory, so the command line's "-r" makes the framework add a
    // recorder. A bare "-file" name is placed under the app data folder's Recordings directory.
    RegisterAppRecorder();
    {
        TGAppFramework Framework;
        Framework.InitFromCommandLine(Env.Params(), {"-r", "-file", "Mine.rec"});
        ASSERT_NE(Framework.FindPlugin<TGAppRecorder>(), nullptr);
        EXPECT_EQ(Framework.FindPlugin<TGAppRecorder>()->GetFileName(),
                  Env.AppDataFolder() + "/Recordings/Mine.rec");
    }
    EXPECT_EQ(ReadFile(Env.AppDataFolder() + "/Recordings/Mine.rec").rfind("RandSeed ", 0), 0u);
    // Removes the factory again so that later frameworks in the same process do not record.
    TGAppFramework::SetRecorderFactory(nullptr);
}

} // namespace
