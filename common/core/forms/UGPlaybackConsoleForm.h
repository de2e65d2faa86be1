#pragma once
// The playback console's model: the state of its controls and what they do to the player. It
// draws nothing, so that it runs and is tested without a display; a view (a small always-on-top
// window) shows these controls and calls the handlers when the user works them.

#include <array>
#include <cstdint>
#include <string>

class IGWindowHost;

// What the console drives; the recording player implements it.
class IGPlaybackConsolePlayer {
public:
    virtual ~IGPlaybackConsolePlayer() = default;
    // Milliseconds of the last frame or idle command taken, and of the last one in the file.
    virtual std::int64_t GetCurTime() const = 0;
    virtual std::int64_t GetEndTime() const = 0;
    // Playback pauses when the current time reaches it; 0: never.
    virtual void SetBreakTime(std::int64_t Value) = 0;
    // 1.0: real time.
    virtual void SetSpeed(float Value) = 0;
    virtual void SetStepByStep(bool Value) = 0;
    virtual bool GetPaused() const = 0;
    virtual void SetPaused(bool Value) = 0;
    // Ends playback and hands control back to live input.
    virtual void Terminate() = 0;
};

// One position of the speed track bar.
struct TGPlaybackSpeed {
    float Factor;
    const char* Name;
};

inline constexpr int MinSpeedPosition = 1;
inline constexpr int MaxSpeedPosition = 7;
inline constexpr int NormalSpeedPosition = 4;
// The track bar's speeds by position - 1.
extern const std::array<TGPlaybackSpeed, 7> Speeds;

// The "Play until" list, in order.
enum TGPlayUntil {
    puTheEnd,
    puTimeMarker,
    pu120SecBeforeEnd,
    pu90SecBeforeEnd,
    pu60SecBeforeEnd,
    pu30SecBeforeEnd,
    pu10SecBeforeEnd,
    pu5SecBeforeEnd
};
extern const std::array<const char*, 8> PlayUntilItems;

// A break time that is never reached: the end of the file ends playback instead.
inline constexpr std::int64_t NoBreakTime = 2147483647;

// Milliseconds as "HH:MM:SS.t" (tenths); hours are not wrapped.
std::string TicksToHHMMSSm(std::int64_t Ms);

// The marker "H:M:S" in milliseconds; false when a part is missing, extra or no integer, or the
// result is negative.
bool TimeMarkerToTicks(const std::string& Marker, std::int64_t& Ticks);

// The control that has the keyboard focus, where it matters: Space works a focused button or
// check box instead of toggling the pause.
enum TGConsoleFocus { cfNone, cfPlay, cfContinueGame, cfStepByStep };

class TGPlaybackConsoleForm {
public:
    static constexpr const char* Caption = " Playback console";
    static constexpr int ClientWidth = 232;
    static constexpr int ClientHeight = 284;

    // Host: where the time marker's message box goes; null takes the event pump's host.
    explicit TGPlaybackConsoleForm(IGWindowHost* Host = nullptr);

    // Remembers the player (it must outlive the console or be detached with null), shows the
    // file name without folder, applies the track bar's speed and refreshes.
    void Initialize(IGPlaybackConsolePlayer* Player, const std::string& FileName);
    // The times, the progress, the frame rate and the Play button's caption from the player.
    void Refresh();
    // Move the track bar by one position, within 1 to 7, as the user would.
    void SpeedUp();
    void SpeedDown();
    void ToggleStepByStep();
    void ToggleSounds();
    // Sets the list back to "The end" without firing its handler.
    void PlayUntilEnd();

    // The controls' handlers, called by the view (and by the toggles above) after the control
    // changed.
    void cbMuteSoundsClick();
    void cbStepByStepClick();
    void cbHideDialogClick();
    void cbPlayUntilChange();
    // Raises the generic error when the track bar is outside 1 to 7.
    void tbSpeedChange();
    void btPlayClick();
    void btContinueGameClick();
    // The console never closes by request: it goes away with playback.
    void FormCloseQuery(bool& CanClose) { CanClose = false; }

    bool GetVisible() const { return FVisible; }
    void Show() { FVisible = true; }
    void Hide() { FVisible = false; }
    TGConsoleFocus GetFocus() const { return FFocus; }
    void SetFocus(TGConsoleFocus Value) { FFocus = Value; }
    IGPlaybackConsolePlayer* GetPlayer() const { return FPlayer; }

    // Moves the track bar to Position kept within 1 to 7; fires tbSpeedChange when it moved.
    void SetSpeedPosition(int Position);

    // The controls' state, as the view shows it.
    std::string edFileName;
    std::string edElapsedTime;
    std::string edLeftTime;
    std::string edTotalTime;
    int pbProgress = 0; // 0 to 100
    bool cbMuteSounds = false;
    bool cbStepByStep = false;
    bool cbHideDialog = false;
    int cbPlayUntil = puTheEnd; // index into PlayUntilItems
    std::string edTimeMarker = "00:00:00";
    int tbSpeed = NormalSpeedPosition;
    std::string lbSpeed = "Speed: normal";
    std::string edFPS;
    std::string btPlay = "Play";
    std::string btContinueGame = "Continue Game (F8)";

private:
    IGWindowHost* Host() const;

    IGWindowHost* FHost;
    IGPlaybackConsolePlayer* FPlayer = nullptr;
    bool FVisible = false;
    TGConsoleFocus FFocus = cfNone;
};
