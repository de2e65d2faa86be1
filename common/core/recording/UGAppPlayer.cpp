/*
 * Replays a recording through the plug-in chain. Initialize checks the file and scans it once with
 * its own reader to find the last frame or idle tick, which is the end time. It then reopens the
 * file, restores the seed, unpacks the data snapshot, and installs a message hook and an idle
 * handler on the event pump. Each idle call runs ProcessCommand, which reads one command through
 * EatCommand and hands it to the next plug-in, pacing Draw and Idle with TGPlayerTimer. Terminate
 * and Fail end playback, and a file-scope flag keeps the failure for the whole process.
 */
#include "UGAppPlayer.h"

#include "UGApp.h"
#include "UGAppFramework.h"
#include "UGAppInfo.h"
#include "UGAppInput.h"
#include "UGDataSnapshot.h"
#include "UGError.h"
#include "UGEventPump.h"
#include "UGInputTimer.h"
#include "UGPlaybackCommand.h"
#include "UGPlaybackConsoleView.h"
#include "UGRandom.h"
#include "UGStream.h"
#include "UGVirtualKeys.h"

#include <climits>
#include <cmath>
#include <filesystem>

// Counter divided by frequency gives seconds; a counter of 3,000,000 at a frequency of 1,000,000
// gives 3.0. A non-positive frequency or a failed query clears FUsePC for good, so this call and
// every later one use milliseconds divided by 1000.
double TGPlayerTimer::Now() {
    if (FUsePC) {
        std::int64_t Counter = 0;
        const std::int64_t Frequency = Clock().GetCounterFrequency();
        if (Frequency > 0 && Clock().QueryCounter(Counter)) return double(Counter) / double(Frequency);
        FUsePC = false;
    }
    return double(Clock().GetMilliseconds()) / 1000.0;
}

void TGPlayerTimer::Wait(float Speed, std::int64_t TickCount) {
    if (TickCount <= FTickCount) return;
    if (!(Speed > 0)) Speed = 1.0f;
    // Now() may switch FUsePC off, so the branch below is chosen only after it has run.
    const double Target = Now() + double(TickCount - FTickCount) * 0.001 / double(Speed);
    if (FUsePC) {
        // One sleep to an absolute deadline, then the spin covers only the last SleepGain.
        const std::int64_t WakeAt =
            std::llround((Target - SleepGain) * double(Clock().GetCounterFrequency()));
        std::int64_t Counter = 0;
        // No sleep is taken when the counter cannot be read or the wake-up point has already
        // passed.
        if (Clock().QueryCounter(Counter) && Counter < WakeAt) Clock().SleepUntil(WakeAt);
    } else {
        // On the millisecond clock nothing spins afterwards, so up to SleepGain of the wait is
        // left out.
        while (Target - Now() > SleepGain)
            Clock().Sleep(1);
    }
    if (FUsePC) {
        const double Frequency = double(Clock().GetCounterFrequency());
        const std::int64_t Goal = std::llround(Target * Frequency);
        std::int64_t Counter = 0;
        // Spins in bursts of 96 pause hints until the counter reaches the goal; a failed read ends
        // the loop instead of spinning on.
        while (FUsePC && Clock().QueryCounter(Counter) && Counter < Goal)
            for (int I = 0; I < 96; ++I)
                Clock().SpinPause();
    }
    // Set even when the spin stopped early, so the next wait counts from this tick and not from
    // the earlier one.
    FTickCount = TickCount;
}

namespace {

// Shared by every player in the process. Fail sets it, and only ResetPlaybackFailed clears it.
bool PlaybackFailed = false;

// Each call gets its own stream, so the scan in ReadEndTime does not move the read position of
// FFile.
std::unique_ptr<TGRecordingReader> OpenRecording(const std::string& FileName) {
    return std::make_unique<TGRecordingReader>(std::make_unique<TGFileStream>(FileName, fmOpenRead));
}

} // namespace

bool TGAppPlayer::GetPlaybackFailed() {
    return PlaybackFailed;
}

void TGAppPlayer::ResetPlaybackFailed() {
    PlaybackFailed = false;
}

TGAppPlayer::TGAppPlayer(std::string FileName, TGPlayerOptions Options, IGClock* Clock)
    : FDemoFile(std::move(FileName)), FTimer(Clock), FOptions(Options), FClock(Clock) {}

TGAppPlayer::~TGAppPlayer() {
    Unhook();
}

void TGAppPlayer::UpdateView() {
    if (FView) FView->Update();
}

// Runs from Terminate, Finalize and the destructor. The id and the flag are cleared, so later
// calls leave the pump alone, and OnIdle is cleared only if this player set it.
void TGAppPlayer::Unhook() {
    if (!EventPump) return;
    if (FHookId) EventPump->RemoveMessageHook(FHookId);
    FHookId = 0;
    if (FIdleInstalled) EventPump->OnIdle = nullptr;
    FIdleInstalled = false;
}

bool TGAppPlayer::ReadCommand(TPlaybackCommand& Command) {
    return ReadCheckedPlaybackCommand(*FFile, Command);
}

std::int64_t TGAppPlayer::ReadEndTime() {
    const auto Reader = OpenRecording(FDemoFile);
    std::int64_t Result = 0;
    TPlaybackCommand Command;
    try {
        for (int Index = 0; ReadCheckedPlaybackCommand(*Reader, Command); ++Index) {
            // Header lines further down are damage that playback stops at.
            if (Index >= 2 && (Command.Cmd == "RandSeed" || Command.Cmd == "Data")) break;
            if (Command.Cmd == "Draw" || Command.Cmd == "Idle") Result = Command.P1;
        }
    } catch (const EDamagedRecording&) {
        // Playback stops at the damage with a message when it gets there; the time
        // up to it is what can be played.
    }
    // A recording without a frame has nothing to replay; the message names the file, where the
    // design's bare error would only say that something failed.
    if (Result == 0) throw Error(Format("The recording \"%s\" has no frames to play", FDemoFile.c_str()));
    return Result;
}

void TGAppPlayer::SetupEnvironment() {
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(FDemoFile, Ec))
        throw Error(Format("File \"%s\" doesn't exists", FDemoFile.c_str()));
    // Read before anything is unpacked, so a recording without frames fails with the data folder
    // untouched.
    FEndTime = ReadEndTime();
    FFile = OpenRecording(FDemoFile);
    FFileOpened = true;
    TPlaybackCommand Command;
    if (!ReadCheckedPlaybackCommand(*FFile, Command) || Command.Cmd != "RandSeed")
        throw Error(
            Format("The recording \"%s\" does not start with its \"RandSeed\" line", FDemoFile.c_str()));
    // The recorder writes the seed as a signed 32-bit number; this cast gives back the same bits.
    RandSeed = static_cast<std::uint32_t>(Command.P1);
    if (!ReadCheckedPlaybackCommand(*FFile, Command) || Command.Cmd != "Data" || Command.StrPar.empty())
        throw Error(Format("The recording \"%s\" has no \"Data\" line after its seed", FDemoFile.c_str()));
    TGAppInfo Info;
    Info.SetPlaybackMode(true);
    // The folder is asked for in playback mode and checked by name below before the unpack
    // overwrites it.
    const std::string Folder = Info.GetDataFolder();
    // Unpacking deletes the folder first: never let that reach the player's own
    // data.
    if (std::filesystem::path(Folder).filename() != "PlaybackData") throw Error();
    UnpackDataSnapshot(Command.StrPar, Folder);
}

void TGAppPlayer::Initialize() {
    inherited::Initialize();
    SetupEnvironment();
    FConsole.Initialize(this, FDemoFile);
    FSpeed = 1.0f;
    // Only a speed that equals a table factor exactly moves the console's track bar; any other
    // positive speed still plays at that factor.
    if (FOptions.Speed > 0) {
        FSpeed = FOptions.Speed;
        for (std::size_t I = 0; I < Speeds.size(); ++I)
            if (Speeds[I].Factor == FOptions.Speed) FConsole.SetSpeedPosition(int(I) + MinSpeedPosition);
    }
    // Built only when someone can watch. Its key presses become key-down events for the same hook
    // the game window uses.
    if (EventPump && !FOptions.Unattended && !EventPump->GetHost().IsHeadless()) {
        try {
            FView = std::make_unique<TGPlaybackConsoleView>(FConsole);
            FView->OnKeyDown = [this](std::uint8_t Key, bool AltHeld) {
                TGHostEvent Event;
                Event.Kind = heKeyDown;
                Event.Key = Key;
                Event.AltHeld = AltHeld;
                PluginWndHook(Event);
            };
        } catch (const std::exception& E) {
            // The replay still runs without it: the playback keys work in the game
            // window.
            ODSF("%s", E.what());
        }
    }
    if (EventPump) {
        FHookId = EventPump->AddMessageHook([this](TGHostEvent& Event) { return PluginWndHook(Event); });
        EventPump->OnIdle = [this](bool& Done) { OnPumpIdle(Done); };
        FIdleInstalled = true;
    }
    if (App) {
        const IGFrameSink* Frames = App->GetFrameSink();
        App->SetSystemCursorVisible(!(Frames && Frames->IsFullScreen()));
    }
    // A watched replay starts paused so the viewer starts it from the console, while an unattended
    // one plays at once.
    SetPaused(!FOptions.Unattended);
}

void TGAppPlayer::Finalize() {
    inherited::Finalize();
    FView.reset();
    FFile.reset();
    FFileOpened = false;
    Unhook();
}

// Done is set when no further step is due at once, because playback is paused, finished or at the
// end of the file.
void TGAppPlayer::OnPumpIdle(bool& Done) {
    // The main window hides the system cursor for the drawn one; a replay's
    // viewer needs it to work the console.
    if (App) {
        const IGFrameSink* Frames = App->GetFrameSink();
        App->SetSystemCursorVisible(!(Frames && Frames->IsFullScreen()));
    }
    try {
        Done = !ProcessCommand();
    } catch (const EDamagedRecording& E) {
        Fail(E.what());
    } catch (const std::exception& E) {
        // An error of the game while it replays: someone watching sees it and
        // playback goes on; an unattended replay must not pass for a good one.
        if (!FOptions.Unattended) throw;
        Fail(E.what());
    }
}

// The flag is set before the message is shown; when unattended, the pump is also terminated so the
// program ends.
void TGAppPlayer::Fail(const std::string& Message) {
    PlaybackFailed = true;
    if (EventPump) EventPump->GetHost().ShowMessage(mkError, EventPump->GetTitle(), Message);
    Terminate();
    if (FOptions.Unattended && EventPump) EventPump->Terminate();
}

bool TGAppPlayer::ProcessCommand() {
    UpdateMainFormCaption();
    FConsole.Refresh();
    UpdateView();
    // Pending messages are handled first, so a pause or F8 pressed during the last frame stops
    // playback before another command is read.
    if (EventPump) EventPump->ProcessMessages();
    if (FTerminated || FPaused) return false;
    bool DrawOrIdle = false;
    if (!EatCommand(DrawOrIdle)) {
        Terminate();
        if (FOptions.Unattended && EventPump) EventPump->Terminate();
        return false;
    }
    // Only frame and idle commands pause, so one step plays one frame with the input that came
    // before it.
    if (FStepByStep && DrawOrIdle) SetPaused(true);
    // FCurTime changes only on Draw and Idle. With a break at 5000, playback pauses at the first
    // of these whose tick is 5000 or more, and the break then clears so it fires once.
    if (FBreakTime > 0 && FCurTime >= FBreakTime) {
        FConsole.PlayUntilEnd();
        FBreakTime = 0;
        SetPaused(true);
    }
    return !FTerminated && !FPaused;
}

bool TGAppPlayer::EatCommand(bool& DrawOrIdle) {
    FIsInIdle = false;
    DrawOrIdle = false;
    if (!FFile) return false;
    TPlaybackCommand C;
    if (!ReadCommand(C)) return false;
    TGAppPlugin* Next = GetNextPlugin();
    // Without a next plug-in the command is read and dropped, and playback goes on.
    if (!Next) return true;
    const std::string& Cmd = C.Cmd;
    if (Cmd == "MouseMove") {
        // The pointer follows the replay, so that the drawn cursor shows where the recorded run
        // had it (the cursor is drawn only while the system's mouse is over the picture).
        if (App) App->SetMousePos({C.P1, C.P2});
        Next->MouseMove({C.P1, C.P2});
    } else if (Cmd == "Draw") {
        DrawOrIdle = true;
        // A retry waits no further, because the timer returns at once for a tick that is not above
        // its last one.
        for (;;) {
            FCurTime = C.P1;
            FTimer.Wait(FSpeed, FCurTime);
            bool Drawn = false;
            Next->Draw(Drawn, FCurTime);
            // A frame that cannot be drawn now (a lost device) is retried, until the
            // program or the playback ends.
            if (Drawn || FTerminated || (EventPump && EventPump->GetTerminated())) break;
            if (EventPump) EventPump->ProcessMessages();
            if (FTerminated || (EventPump && EventPump->GetTerminated())) break;
            Clock().Sleep(50);
        }
    } else if (Cmd == "Idle") {
        DrawOrIdle = true;
        FCurTime = C.P1;
        FTimer.Wait(FSpeed, FCurTime);
        Next->Idle(FCurTime);
        FIsInIdle = true;
    } else if (Cmd == "AppActivate") {
        Next->AppActivate();
    } else if (Cmd == "AppDeactivate") {
        Next->AppDeactivate();
    } else if (Cmd == "MouseWheelDown") {
        Next->MouseWheelDown();
    } else if (Cmd == "MouseWheelUp") {
        Next->MouseWheelUp();
    } else if (Cmd == "DblClick") {
        Next->DblClick();
    } else if (Cmd == "MouseUp") {
        Next->MouseUp(TGMouseButton(C.P1));
    } else if (Cmd == "MouseDown") {
        Next->MouseDown(TGMouseButton(C.P1));
    } else if (Cmd == "KeyUp") {
        Next->KeyUp(std::uint8_t(C.P1));
    } else if (Cmd == "KeyDown") {
        Next->KeyDown(std::uint8_t(C.P1));
    } else if (Cmd == "KeyPress") {
        Next->KeyPress(char(C.P1));
    } else if (Cmd == "AppClose") {
        Next->AppClose();
    } else {
        // "RandSeed" and "Data" belong to the header only.
        throw EDamagedRecording("Unknown command: " + Cmd);
    }
    return true;
}

// While playing with the hide check box set and step-by-step off, the console hides; pausing shows
// it again, except in full screen, after the end, or when unattended.
void TGAppPlayer::SetPaused(bool Value) {
    FPaused = Value;
    const IGFrameSink* Frames = App ? App->GetFrameSink() : nullptr;
    const bool FullScreen = Frames && Frames->IsFullScreen();
    // Finished playback keeps the console away; unattended playback never shows
    // it.
    if (FTerminated || FOptions.Unattended || FullScreen ||
        (!FStepByStep && FConsole.cbHideDialog && !FPaused))
        FConsole.Hide();
    else
        FConsole.Show();
    UpdateMainFormCaption();
    FConsole.Refresh();
    UpdateView();
}

void TGAppPlayer::UpdateMainFormCaption() {
    if (!EventPump) return;
    // Finished takes precedence over paused, and paused over idle.
    const char* Caption = FTerminated ? "Playback is finished"
                          : FPaused   ? "Playback (paused)"
                          : FIsInIdle ? "Playback (playing in idle)"
                                      : "Playback (playing)";
    EventPump->GetHost().SetTitle(Caption);
}

bool TGAppPlayer::PluginWndHook(TGHostEvent& Event) {
    // Returning false lets the event reach the game, so after termination every key goes to it.
    if (Event.Kind != heKeyDown || FTerminated) return false;
    IGFrameSink* Frames = App ? App->GetFrameSink() : nullptr;
    switch (Event.Key) {
    case VK_RETURN:
        if (!Event.AltHeld) return false;
        if (Frames) {
            // The console is hidden before switching to full screen, and after the switch it is
            // shown again only in a window.
            if (!Frames->IsFullScreen()) FConsole.Hide();
            Frames->SwitchDisplayModes();
            if (!Frames->IsFullScreen() && !FOptions.Unattended && !(FConsole.cbHideDialog && !FPaused))
                FConsole.Show();
        }
        return true;
    case VK_SPACE:
        // Space goes to the console's focused continue or step-by-step button rather than toggling
        // the pause twice.
        if (FConsole.GetFocus() == cfContinueGame || FConsole.GetFocus() == cfStepByStep) return false;
        SetPaused(!FPaused);
        return true;
    case 'M':
        FConsole.ToggleSounds();
        return true;
    case 'S':
        FConsole.ToggleStepByStep();
        return true;
    case VK_ADD:
        FConsole.SpeedUp();
        return true;
    case VK_SUBTRACT:
        FConsole.SpeedDown();
        return true;
    case VK_F8:
        Terminate();
        return true;
    default:
        return false;
    }
}

void TGAppPlayer::Terminate() {
    // FTerminated is set before anything else, so a second call does nothing and the caption
    // already says finished.
    if (FTerminated) return;
    FTerminated = true;
    UpdateMainFormCaption();
    Unhook();
    // If sounds were muted, clearing the check box and running its click handler turns them back
    // on.
    if (FConsole.cbMuteSounds) {
        FConsole.cbMuteSounds = false;
        FConsole.cbMuteSoundsClick();
    }
    FConsole.Hide();
    UpdateView();
    // The input plug-in is enabled and activated, so live input takes over from the replayed
    // state.
    if (AppFramework)
        if (TGAppInput* Input = AppFramework->FindPlugin<TGAppInput>()) {
            Input->SetEnabled(true);
            Input->OnActivate();
        }
}

void RegisterAppPlayer(TGPlayerOptions Options) {
    TGAppFramework::SetPlayerFactory(
        [Options](const std::string& FileName) { return new TGAppPlayer(FileName, Options); });
}
