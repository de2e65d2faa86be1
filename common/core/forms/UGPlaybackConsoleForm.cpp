/*
 * Implements the playback console's model: the control state as plain fields, the handlers that
 * push that state to the player, and the time formatting and parsing behind them. Initialize
 * attaches the player and applies the speed. The view then calls a handler after a control
 * changes, and Refresh pulls the times and the Play caption back from the player. Every player
 * call is skipped when no player is attached, so the form also works detached.
 */
#include "UGPlaybackConsoleForm.h"

#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGError.h"
#include "UGEventPump.h"
#include "UGNumbers.h"

#include <algorithm>

// Indexed by track bar position minus MinSpeedPosition, so position 4 maps to index 3, "normal",
// with factor 1.0.
const std::array<TGPlaybackSpeed, 7> Speeds = {{
    {0.1f, "slowest (x0.1)"},
    {0.25f, "very slow (x0.25)"},
    {0.5f, "slow (x0.5)"},
    {1.0f, "normal"},
    {2.0f, "fast (x2)"},
    {4.0f, "very fast (x4)"},
    {100.0f, "fastest (x100)"},
}};

// The order must match TGPlayUntil, because cbPlayUntil is both an index into this list and a
// value of that enum.
const std::array<const char*, 8> PlayUntilItems = {
    "The end",
    "Time marker",
    "120 sec. before end",
    "90 sec. before end",
    "60 sec. before end",
    "30 sec. before end",
    "10 sec. before end",
    "5 sec. before end",
};

// 3725450 ms gives Hours 1, Minutes 62 % 60 = 2, Seconds 3725 % 60 = 5 and Tenths 4, so the result
// is "01:02:05.4"; hours are never wrapped.
std::string TicksToHHMMSSm(std::int64_t Ms) {
    const long long Hours = Ms / 3600000;
    const long long Minutes = Ms / 60000;
    const long long Seconds = Ms / 1000;
    const long long Tenths = (Ms / 100) % 10;
    return Format("%.2lld:%.2lld:%.2lld.%lld", Hours, Minutes % 60, Seconds % 60, Tenths);
}

bool TimeMarkerToTicks(const std::string& Marker, std::int64_t& Ticks) {
    std::int32_t Parts[3] = {};
    std::size_t Start = 0;
    // The marker is split at colons: the first two parts must end in a colon and the third must
    // not, so both "1:2" and "1:2:3:4" fail.
    for (int I = 0; I < 3; ++I) {
        const std::size_t Colon = Marker.find(':', Start);
        const bool Last = I == 2;
        // Exactly three parts: a fourth would be silently dropped otherwise.
        if (Last != (Colon == std::string::npos)) return false;
        const std::string_view Part =
            std::string_view(Marker).substr(Start, Last ? std::string::npos : Colon - Start);
        if (!TryStrToInt(Part, Parts[I])) return false;
        Start = Colon + 1;
    }
    // The parts are widened to 64 bits before multiplying, so "01:30:00" gives (3600 + 1800 + 0) *
    // 1000 = 5400000; negative parts pass as long as the total is not negative.
    const std::int64_t Result =
        (std::int64_t(Parts[0]) * 3600 + std::int64_t(Parts[1]) * 60 + Parts[2]) * 1000;
    if (Result < 0) return false;
    Ticks = Result;
    return true;
}

TGPlaybackConsoleForm::TGPlaybackConsoleForm(IGWindowHost* Host) : FHost(Host) {}

IGWindowHost* TGPlaybackConsoleForm::Host() const {
    // An explicit host wins; otherwise the event pump's host is used, or null, and with null the
    // message box is not shown.
    if (FHost) return FHost;
    return EventPump ? &EventPump->GetHost() : nullptr;
}

void TGPlaybackConsoleForm::Initialize(IGPlaybackConsolePlayer* Player, const std::string& FileName) {
    FPlayer = Player;
    const std::size_t Slash = FileName.find_last_of("/\\");
    // Both separators count, so "dir\sub/rec.dat" shows "rec.dat".
    edFileName = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
    // Pushes the current track bar speed to the new player before the first refresh.
    tbSpeedChange();
    Refresh();
}

void TGPlaybackConsoleForm::Refresh() {
    const std::int64_t Cur = FPlayer ? FPlayer->GetCurTime() : 0;
    const std::int64_t End = FPlayer ? FPlayer->GetEndTime() : 0;
    edElapsedTime = TicksToHHMMSSm(Cur);
    edLeftTime = TicksToHHMMSSm(End - Cur);
    edTotalTime = TicksToHHMMSSm(End);
    // An empty recording has no length to divide by.
    pbProgress = End > 0 ? int(std::clamp<std::int64_t>(Cur * 100 / End, 0, 100)) : 0;
    const IGFrameSink* Frames = App ? App->GetFrameSink() : nullptr;
    edFPS = Frames ? Format("%lld", static_cast<long long>(Round(Frames->GetFPS()))) : "";
    // In step mode the button advances one step, so that caption wins over the paused state.
    if (cbStepByStep)
        btPlay = "Step (Space)";
    else if (!FPlayer || FPlayer->GetPaused())
        btPlay = "Play (Space)";
    else
        btPlay = "Pause (Space)";
}

void TGPlaybackConsoleForm::SetSpeedPosition(int Position) {
    Position = std::clamp(Position, MinSpeedPosition, MaxSpeedPosition);
    // An unchanged position fires nothing, so SpeedUp at position 7 does nothing.
    if (Position == tbSpeed) return;
    tbSpeed = Position;
    tbSpeedChange();
}

void TGPlaybackConsoleForm::SpeedUp() {
    SetSpeedPosition(tbSpeed + 1);
}

void TGPlaybackConsoleForm::SpeedDown() {
    SetSpeedPosition(tbSpeed - 1);
}

void TGPlaybackConsoleForm::ToggleStepByStep() {
    cbStepByStep = !cbStepByStep;
    cbStepByStepClick();
}

void TGPlaybackConsoleForm::ToggleSounds() {
    cbMuteSounds = !cbMuteSounds;
    cbMuteSoundsClick();
}

void TGPlaybackConsoleForm::PlayUntilEnd() {
    cbPlayUntil = puTheEnd;
}

void TGPlaybackConsoleForm::cbMuteSoundsClick() {
    // Unmuting always sets the master volume to 100.
    if (AD) AD->SetMasterVolume(cbMuteSounds ? 0 : 100);
}

void TGPlaybackConsoleForm::cbStepByStepClick() {
    if (FPlayer) FPlayer->SetStepByStep(cbStepByStep);
    // Focus moves to Play, so a following Space works the Play button instead of the check box.
    FFocus = cfPlay;
    if (FVisible) Refresh();
}

void TGPlaybackConsoleForm::cbHideDialogClick() {
    // Hides only when the option is on and playback is not paused; with no player attached it
    // hides as well.
    if (cbHideDialog && !(FPlayer && FPlayer->GetPaused())) Hide();
}

void TGPlaybackConsoleForm::cbPlayUntilChange() {
    static constexpr std::int64_t BeforeEnd[] = {120000, 90000, 60000, 30000, 10000, 5000};
    const std::int64_t End = FPlayer ? FPlayer->GetEndTime() : 0;
    std::int64_t BreakTime = NoBreakTime;
    if (cbPlayUntil == puTimeMarker) {
        // An unreadable marker resets the list to "The end" and reports the expected format, and
        // the break time stays NoBreakTime.
        if (!TimeMarkerToTicks(edTimeMarker, BreakTime)) {
            cbPlayUntil = puTheEnd;
            BreakTime = NoBreakTime;
            if (IGWindowHost* H = Host())
                H->ShowMessage(mkError, Caption, "Time marker format must be HH:MM:SS");
        }
    } else if (cbPlayUntil >= pu120SecBeforeEnd && cbPlayUntil <= pu5SecBeforeEnd) {
        // The relative entries map onto BeforeEnd by their distance from pu120SecBeforeEnd, so "30
        // sec. before end" of a 100000 ms file breaks at 70000.
        BreakTime = std::max<std::int64_t>(End - BeforeEnd[cbPlayUntil - pu120SecBeforeEnd], 0);
    } else {
        // Any index outside the list falls back to "The end".
        cbPlayUntil = puTheEnd;
    }
    if (FPlayer) FPlayer->SetBreakTime(BreakTime);
}

void TGPlaybackConsoleForm::tbSpeedChange() {
    // Guards the array index below: a position outside 1..7 raises the generic Error.
    if (tbSpeed < MinSpeedPosition || tbSpeed > MaxSpeedPosition) throw Error();
    const TGPlaybackSpeed& Speed = Speeds[std::size_t(tbSpeed - MinSpeedPosition)];
    lbSpeed = std::string("Speed: ") + Speed.Name;
    if (FPlayer) FPlayer->SetSpeed(Speed.Factor);
}

void TGPlaybackConsoleForm::btPlayClick() {
    if (FPlayer) FPlayer->SetPaused(!FPlayer->GetPaused());
}

void TGPlaybackConsoleForm::btContinueGameClick() {
    if (FPlayer) FPlayer->Terminate();
}
