#pragma once
// The recording player: the first plug-in of a playback chain. It restores the
// recorded run's random seed and data snapshot, then feeds the recording's
// events with their tick counts down the chain, paced at a chosen speed, until
// the file ends or the user takes over (F8); then it hands control back to live
// input and the game goes on from the replayed state.

#include "UGAppPlugin.h"
#include "UGClock.h"
#include "UGPlaybackConsoleForm.h"

#include <cstdint>
#include <memory>
#include <string>

class TGPlaybackConsoleView;
class TGRecordingReader;
struct TPlaybackCommand;

// Paces recorded frames in real time: each wait lasts the tick counts'
// difference to the previous wait, divided by the speed. The wait runs from the
// moment it is asked for, so the time spent drawing a frame adds to the
// replay's duration; the first wait lasts its full tick count, since the timer
// starts at 0.
class TGPlayerTimer {
public:
    // Clock null: the process's clock (GetClock) at each use.
    explicit TGPlayerTimer(IGClock* Clock = nullptr) : FClock(Clock) {}

    // Waits (TickCount - the last wait's tick count) milliseconds divided by
    // Speed; returns at once when TickCount is not above the last one. Sleeps to
    // SleepGain before the end and spins on the counter for the rest (1 ms sleeps
    // on the millisecond clock). A speed that is not positive counts as real time.
    void Wait(float Speed, std::int64_t TickCount);

    // The tick count of the last wait; 0 before the first.
    std::int64_t GetTickCount() const { return FTickCount; }
    // Whether the high-resolution counter is in use; a failed read switches to
    // the millisecond clock for good.
    bool GetUsePC() const { return FUsePC; }

private:
    IGClock& Clock() const { return FClock ? *FClock : GetClock(); }
    // Seconds on the current clock.
    double Now();

    IGClock* FClock;
    std::int64_t FTickCount = 0;
    bool FUsePC = true;
};

// How a replay is run.
struct TGPlayerOptions {
    // The playback speed factor at the start; 0 takes the console's track bar
    // (normal speed).
    float Speed = 0;
    // Nobody watches (no display): playback starts playing at once instead of
    // paused, without console, and when it ends the program ends too; a damaged
    // recording or an error while playing ends the program with the message, and
    // GetPlaybackFailed answers true.
    bool Unattended = false;
};

class TGAppPlayer : public TGAppPlugin, public IGPlaybackConsolePlayer {
    TG_CLASS(TGAppPlayer, TGAppPlugin)
    // FileName: the recording. Clock null: the process's clock, for the pacing
    // and the frame retry.
    explicit TGAppPlayer(std::string FileName, TGPlayerOptions Options = {}, IGClock* Clock = nullptr);
    ~TGAppPlayer() override;

    // Forwards first (the input plug-in and the application object initialise),
    // then restores the recording's seed and data snapshot into the playback data
    // folder and installs itself as the event pump's idle handler and message
    // hook. Raises "File \"%s\" doesn't exists" for a missing recording, and the
    // generic error for a recording that does not start with "RandSeed" and a
    // non-empty "Data" line or has no "Draw" or "Idle" line before its first
    // damaged line; the snapshot's own errors pass through.
    void Initialize() override;
    // Forwards, then closes the recording and unhooks.
    void Finalize() override;

    // Ends playback (once): the caption says so, the console goes, and the input
    // plug-in takes over live input, activated, with its timer restarted.
    void Terminate() override;
    bool GetPaused() const override { return FPaused; }
    // Shows or hides the console as the pause and its check boxes say, refreshes
    // the caption and the console; the pump takes commands again from the next
    // idle call when playing.
    void SetPaused(bool Value) override;

    // One step of the pump: refreshes the caption and console and, unless
    // finished or paused, takes one command. Answers whether the next step is due
    // at once (playing).
    bool ProcessCommand();
    // Takes the next command and sends it down the chain; DrawOrIdle tells
    // whether it was a frame or idle command. False at the end of the file. A
    // damaged line (unknown command, missing or bad numbers, values out of range)
    // raises the generic error naming it.
    bool EatCommand(bool& DrawOrIdle);
    // The pump's message hook: the playback keys (Space, M, S, keypad + and -,
    // F8, Alt+Enter). Answers whether the event was handled.
    bool PluginWndHook(TGHostEvent& Event);
    // The main window's title from the player's state.
    void UpdateMainFormCaption();

    const std::string& GetDemoFile() const { return FDemoFile; }
    std::int64_t GetCurTime() const override { return FCurTime; }
    std::int64_t GetEndTime() const override { return FEndTime; }
    std::int64_t GetBreakTime() const { return FBreakTime; }
    void SetBreakTime(std::int64_t Value) override { FBreakTime = Value; }
    bool GetStepByStep() const { return FStepByStep; }
    void SetStepByStep(bool Value) override { FStepByStep = Value; }
    float GetSpeed() const { return FSpeed; }
    void SetSpeed(float Value) override { FSpeed = Value; }
    bool GetTerminated() const { return FTerminated; }
    bool GetIsInIdle() const { return FIsInIdle; }
    TGPlaybackConsoleForm& GetConsole() { return FConsole; }
    TGPlayerTimer& GetTimer() { return FTimer; }

    // Whether a replay in this process ended on a damaged recording or an error
    // (the exit code of an unattended replay).
    static bool GetPlaybackFailed();
    static void ResetPlaybackFailed();

private:
    void SetupEnvironment();
    std::int64_t ReadEndTime();
    // The next command, checked against the command table; false at the end of
    // the file.
    bool ReadCommand(TPlaybackCommand& Command);
    void OnPumpIdle(bool& Done);
    // Ends playback on a damaged recording or an error: the message, then live
    // input (or, when unattended, the end of the program).
    void Fail(const std::string& Message);
    void Unhook();
    // Shows the console's window as the model says.
    void UpdateView();
    IGClock& Clock() const { return FClock ? *FClock : GetClock(); }

    std::string FDemoFile;
    TGPlayerTimer FTimer;
    std::unique_ptr<TGRecordingReader> FFile;
    bool FFileOpened = false;
    std::int64_t FCurTime = 0;
    std::int64_t FEndTime = 0;
    std::int64_t FBreakTime = 0;
    bool FStepByStep = false;
    bool FPaused = false;
    bool FTerminated = false;
    bool FIsInIdle = false;
    float FSpeed = 1.0f;

    TGPlayerOptions FOptions;
    IGClock* FClock;
    TGPlaybackConsoleForm FConsole;
    // The console's window; null without display, when unattended, or when it
    // cannot be made.
    std::unique_ptr<TGPlaybackConsoleView> FView;
    int FHookId = 0;
    bool FIdleInstalled = false;
};

// Makes the framework's "-p" build a TGAppPlayer with Options.
void RegisterAppPlayer(TGPlayerOptions Options = {});
