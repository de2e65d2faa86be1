// The game's entry point: the program's own options, the window host, the single-instance
// guard, the engine's start-up through the main window, the message loop, and the way out.
#include "UApp.h"
#include "UGAppInfo.h"
#include "UGAppPlayer.h"
#include "UGAppRecorder.h"
#include "UGEventPump.h"
#include "UGHeadlessWindowHost.h"
#include "UGSDLWindowHost.h"
#include "UGXMLNode.h"
#include "UGameInstance.h"
#include "UGameMessages.h"
#include "UGameOptions.h"
#include "UMainForm.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// --version: read the version file only, without creating the data folders.
int PrintVersion() {
    const std::string VersionFile = TGAppInfo::GetBaseFolder() + "/VersionInfo.xml";
    if (!std::filesystem::exists(VersionFile))
        throw Exception(Format("File %s not found", VersionFile.c_str()));
    TGXMLNode Version;
    Version.LoadFromFile(VersionFile);
    std::printf("%s %s\n", Version.GetStrAttr("ProductName").c_str(),
                Version.GetStrAttr("ProductVersion").c_str());
    return 0;
}

// The message loop with the engine started; answers the exit code.
int RunGame(IGWindowHost& Host, const TGameOptions& Options) {
    TGEventPump Pump(Host);
    Pump.SetTitle(GameTitle);
    TMainForm Form(Host, Options.Switches);
    Form.FormCreate();
    if (Form.GetStartupFailed()) return 1;
    Host.Show();
    Pump.Run();
    if (!Options.Screenshot.empty() && App && App->GetFrameSink()) {
        try {
            App->GetFrameSink()->SaveLastFrame(Options.Screenshot);
        } catch (const std::exception& E) {
            Host.ShowMessage(mkError, GameTitle, E.what());
            return 1;
        }
    }
    return TGAppPlayer::GetPlaybackFailed() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    SetReportProgram("gloamwick");
    const auto Fail = [](std::string_view Message) {
        std::fprintf(stderr, "%s\n", FormatReport("gloamwick", Message).c_str());
    };
    TGameOptions Options;
    try {
        Options = ParseGameOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& E) {
        Fail(ReportText(E));
        std::fputs(GameShortUsage, stderr);
        return 2;
    }
    if (Options.Help) {
        std::fputs(GameUsage, stdout);
        return 0;
    }
    SetStrictDataErrors(Options.Strict);
    std::string DataFolder = Options.DataFolder;
    if (DataFolder.empty()) {
        const std::vector<std::string> Candidates = GameDataCandidates(TGAppInfo::GetBaseFolder());
        DataFolder = FindGameData(Candidates);
        if (DataFolder.empty()) {
            // The program knows its own version without any game data.
            if (Options.Version) {
                std::printf("gloamwick %s\n", GW_VERSION);
                return 0;
            }
            Fail(NoGameDataMessage(Candidates));
            return 1;
        }
    }
    TGAppInfo::SetBaseFolder(DataFolder);
    if (Options.Version) {
        try {
            return PrintVersion();
        } catch (const std::exception& E) {
            Fail(ReportText(E));
            return 1;
        }
    }
    TApp::SetFrameLimit(Options.Frames);
    // Without a display nobody watches a replay: it plays at once, fast, and ends the program.
    RegisterAppPlayer(
        {Options.Speed > 0 ? Options.Speed : (Options.Headless ? 100.0f : 0.0f), Options.Headless});
    TGEventPump::InstallSignalHandlers();
    RegisterAppRecorder();

    std::unique_ptr<IGWindowHost> Host;
    try {
        if (Options.Headless)
            Host = std::make_unique<TGHeadlessWindowHost>();
        else
            Host = std::make_unique<TGSDLWindowHost>(GameTitle);
    } catch (const std::exception& E) {
        Fail(ReportText(E) + " (--headless runs without a display)");
        return 1;
    }
    Host->SetTitle(GameTitle);
    if (!EnterGame(*Host)) return 0;
    const int ExitCode = RunGame(*Host, Options);
    LeaveGame();
    return ExitCode;
}
