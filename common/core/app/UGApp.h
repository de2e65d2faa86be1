#pragma once
// The application object: the last plug-in of the chain. It owns the window stack and runs one
// frame per Draw: derives the frame's game time from the tick count, draws the stack from the
// lowest window that covers the screen upwards, presents, then advances the same windows. It
// routes input to the top window, keeps the held keys and buttons, and creates the devices and
// the resources through seams that their subsystems fill in.

#include "UGAppDevices.h"
#include "UGAppInfo.h"
#include "UGAppParams.h"
#include "UGAppPlugin.h"
#include "UGAppWindow.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TGAnimationComplicationTester;
class TGConfig;
class TGCPUMeter;
class TGFileSystem;
class TGFont;
class TGGraphic;
class TGParticleManager;
class TGResource;
class TGResourceLibrary;
class TGSymbol;

// Game speed factors, indexed by SpeedAdjustment from MinSpeedAdjustment to MaxSpeedAdjustment;
// 0 is normal speed.
inline constexpr int MinSpeedAdjustment = -6;
inline constexpr int MaxSpeedAdjustment = 10;
extern const std::array<float, 17> CSpeedAdjustment;
inline float SpeedFactor(int Adjustment) {
    return CSpeedAdjustment[std::size_t(Adjustment - MinSpeedAdjustment)];
}

// The per-frame game time never exceeds this many milliseconds, whatever the real delay, so a
// stall (loading, dragging the window) never makes animations jump.
inline constexpr std::int64_t MaxFrameMilliseconds = 50;

using TGAppNotifyEvent = std::function<void(TGObject* Sender)>;

// The one owner of the engine's globals. The application object App is made and freed by the
// framework; every other global is made by App's Initialize and handed to App's globals owner
// (GetGlobals), which frees them, on Finalize or when App goes, in the reverse of this order:
//   1. AD                   the audio device (CreateAudioDevice)
//   2. GD                   the graphics device (CreateGraphicsDevice)
//   3. PM                   the particle manager with the particle pool (CreateParticlePool)
//   4. the resource library (CreateResourceLibrary; GetResourceLibrary)
//   5. AnimationComplicationTester
// The upper layers adopt theirs after these, in this order, as they come to exist:
//   6. ScriptProcessor      the script processor
//   7. GameObjectCollector  the game objects
//   8. GameData             the game data with the profiles
//   9. GameScreen           the game screen, while a profile is played
// So nothing is freed while a global made after it may still reach it: the game screen goes
// first, the resources before the graphics device whose textures they hold, the audio device
// last. No engine object whose destructor reaches other engine objects lives at namespace scope.
class TGEngineGlobals {
public:
    // Records the calling thread as the main thread.
    TGEngineGlobals();
    // Frees whatever is still adopted.
    ~TGEngineGlobals();
    TGEngineGlobals(const TGEngineGlobals&) = delete;
    TGEngineGlobals& operator=(const TGEngineGlobals&) = delete;

    // Takes charge of the global Name, just made: Free frees it (and clears its global) before
    // every global adopted earlier.
    void Adopt(std::string Name, std::function<void()> Free);
    // Frees every adopted global, the last adopted first. A global whose Free fails is reported
    // to the debug log and the others are freed all the same.
    void FreeAll();
    // The adopted globals, in the order they were adopted.
    std::vector<std::string> GetNames() const;

private:
    std::vector<std::pair<std::string, std::function<void()>>> FGlobals;
};

class TGApp : public TGAppPlugin {
    TG_CLASS(TGApp, TGAppPlugin)
    // Becomes App. Raises the generic error when an application object exists already; raises
    // what TGAppInfo raises for a missing or broken VersionInfo.xml.
    explicit TGApp(const TGAppParams& Params);
    ~TGApp() override;

    // Resizes and centres the window, creates the devices and the resources, then forwards.
    void Initialize() override;
    // Forwards, then frees the stacked windows, the resources and the devices.
    void Finalize() override;
    void AppActivate() override;
    void AppDeactivate() override;
    void KeyDown(std::uint8_t Key) override;
    void KeyPress(char Key) override;
    void KeyUp(std::uint8_t Key) override;
    void MouseWheelUp() override;
    void MouseWheelDown() override;
    void MouseMove(TGPoint Pos) override;
    void MouseDown(TGMouseButton Button) override;
    void MouseUp(TGMouseButton Button) override;
    void DblClick() override;
    void Draw(bool& Success, std::int64_t TickCount) override;
    void Idle(std::int64_t TickCount) override;

    // Pushes Window. The first window returns at once and becomes the bottom window, which the
    // main loop drives; any other runs a nested loop and returns when it has been hidden, or
    // when the program terminates (it is popped either way). Raises "Showing modal windows is
    // not allowed in \"Draw\"" from inside drawing.
    void Show(IGAppWindow* Window);
    // Hides every window above Window, from the top down; null hides every window, which ends
    // the program on the next frame.
    void CloseWindows(IGAppWindow* Window = nullptr);
    IGAppWindow* GetTopWindow() const { return FWindowStack.empty() ? nullptr : FWindowStack.back(); }
    int GetWindowCount() const { return int(FWindowStack.size()); }
    IGAppWindow* GetWindow(int Index) const { return FWindowStack.at(std::size_t(Index)); }
    // Takes a window that is being freed off the stack, so that nothing reaches it afterwards.
    void ForgetWindow(IGAppWindow* Window);

    // Adds the game data at PathOrFileName (relative to the data folder unless absolute): the
    // archive PathOrFileName + ".sfs" when it exists, else the folder. Raises
    // "Invalid ResourcesLocation: <path>" when there is neither. Current: the data of the
    // selected language, which takes the place of the common data.
    void LoadDepository(const std::string& PathOrFileName, bool Current);

    // Derives Interval from the tick count: the milliseconds since the previous frame, clamped
    // to 1..50, smoothed with SoftUpdate, scaled by the speed setting.
    void UpdateInterval(std::int64_t TickCount);
    // Presents the frame when one was drawn, then takes a pending screenshot into
    // GetScreenshotsFolder; the next frames tell where it went (a failure is told there too).
    void PresentLastFrame();
    // Shows Text as a notice line at the bottom left of the screen, in the system font, for
    // Milliseconds of game time counted from the first frame that draws it; the newest notice
    // stands at the bottom, older ones above it, at most MaxNotices at a time (a new one pushes
    // out the oldest); line breaks become blanks. It tells of a screenshot taken or a script
    // that failed.
    // Thread-safe.
    void ShowNotice(std::string_view Text, std::int64_t Milliseconds = NoticeMilliseconds);
    // The notices still to be shown, oldest first.
    std::vector<std::string> GetNotices() const;
    static constexpr std::int64_t NoticeMilliseconds = 4000;
    static constexpr int MaxNotices = 5;
    // "Screenshots" in the per-user data folder, created when asked for: never the current
    // folder, which is wherever the program happened to be started.
    std::string GetScreenshotsFolder() const;
    // Leaves full screen (errors swallowed), so that an error message shows over a normal window.
    void RestoreWindowedMode();
    void SetIsAppClosingFlag() { FIsAppClosing = true; }
    // The start-up log dies after start-up; the copy of the parameters must not keep it.
    void ForgetStartupLog() { FParameters.StartupLog = nullptr; }

    // The owner of the globals; the upper layers adopt theirs here (see TGEngineGlobals).
    TGEngineGlobals& GetGlobals() { return FGlobals; }

    // The library of every loaded resource; null before Initialize and after Finalize.
    TGResourceLibrary* GetResourceLibrary() const { return FResourceLib; }
    // A resource of the game data by URL, loaded on first use; raises "Resource \"%s\" not
    // found" when no depository holds it.
    TGResource* GetResource(std::string_view URL);
    // A configuration document ("Misc.cfg" is the file cfg/Misc.cfg of the data).
    TGConfig* GetCfg(std::string_view URL);

    void SetSystemCursorVisible(bool Value);
    bool GetSystemCursorVisible() const { return FSystemCursorVisible; }
    // Moves the system cursor to a back-buffer point and remembers it as the mouse position.
    void SetMousePos(TGPoint Point);
    // The drawn cursor. Each frame it shows the cursor of the topmost window under the mouse,
    // unless code set its graphic during the frame (that choice holds for the frame).
    TGSymbol* GetCursor() const { return FCursor; }

    bool GetKey(std::uint8_t Key) const { return FKeys[Key]; }
    TGMouseButtons GetButtons() const { return FButtons; }
    TGPoint GetMousePos() const { return FMousePos; }
    float GetInterval() const { return FInterval; }
    std::int64_t GetTickCount() const { return FTickCount; }
    float GetAverageFPS() const { return FAverageFPS; }
    bool GetAppActive() const { return FAppActive; }
    bool GetIsClosing() const { return FIsAppClosing; }
    int GetSpeedAdjustment() const { return FSpeedAdjustment; }
    void SetSpeedAdjustment(int Value);
    bool GetShowDebugInfo() const { return FShowDebugInfo; }
    void SetShowDebugInfo(bool Value) { FShowDebugInfo = Value; }
    bool GetAllowAltEnter() const { return FAllowAltEnter; }
    void SetAllowAltEnter(bool Value) { FAllowAltEnter = Value; }
    const TGAppParams& GetParameters() const { return FParameters; }
    TGAppInfo& GetInfo() const { return *FInfo; }
    IGFrameSink* GetFrameSink() const { return FFrameSink.get(); }
    IGAudioSink* GetAudioSink() const { return FAudioSink.get(); }
    // The language whose localised data is loaded ("ENG" unless localization/loc.cfg says).
    const std::string& GetLanguage() const { return FLanguage; }
    // Frames drawn since creation.
    std::int64_t GetDrawnFrames() const { return FDrawnFrames; }

    TGAppNotifyEvent OnActivate;
    TGAppNotifyEvent OnBeforeDeactivate;
    TGAppNotifyEvent OnDeactivate;

protected:
    // Seams for the subsystems that come later; each does the least that keeps the program
    // running. The devices default to the null devices.
    virtual std::unique_ptr<IGAudioSink> CreateAudioDevice();
    virtual std::unique_ptr<IGFrameSink> CreateGraphicsDevice();
    virtual void CreateParticlePool(int Size) { (void)Size; }
    virtual void FreeParticlePool() {}
    // Registers the resource classes and creates the library (of GetResourceLibraryClass).
    virtual void CreateResourceLibrary();
    virtual void FreeResourceLibrary();
    // The classes the application uses for its resources; the game installs thread-safe ones.
    virtual TGResourceLibrary* GetResourceLibraryClass();
    virtual TGFileSystem* GetSingleFileSystemClass(const std::string& FileName);
    // Hands the found archive or folder to the resource library as its common or current data.
    virtual void MountDepository(const std::string& Path, bool IsArchive, bool Current);
    // Makes Lang the dictionary's current language.
    virtual void SelectLanguage(const std::string& Lang);
    // "System.fnt", else the first font of the library, else null (no overlay).
    virtual TGFont* FindSystemFont();
    // Picks, advances and draws the cursor graphic at the mouse position, its hot spot on the
    // mouse: an animated cursor's hot spot is the pivot of its first picture channel.
    virtual void DrawCursor();
    // The debug overlay: DebugInfoLines and the version line, one DrawDebugLine each.
    virtual void DrawDebugInfo(TGFont* Font);
    // Draws Text as line Line of the overlay (at x = 3, y = 2 + Line * font height).
    virtual void DrawDebugLine(TGFont* Font, int Line, const std::string& Text);
    // Live particles of the shared pool, for the overlay.
    virtual int GetLiveParticleCount() const { return 0; }
    // The resource-usage report of ResourceStatistics runs: ResourcesUsage.txt beside the data.
    virtual void WriteResourcesUsage();

    // The overlay's lines (without the version line).
    std::vector<std::string> DebugInfoLines();
    // Stacks Window on top without a modal loop, deactivating the window below: the part of Show
    // that every window goes through.
    void PushWindow(IGAppWindow* Window);

private:
    // Runs Action; on an exception leaves full screen first and lets the exception go on.
    template <typename F> void Guarded(F&& Action);
    void DrawFrame();
    void OnCursorChangeGraphic(TGObject* Sender);
    // The cursor of the topmost window whose rectangle holds the mouse, or null.
    TGGraphic* CursorUnderMouse();
    int LowestDrawnWindow() const;
    // The notice lines (ShowNotice), the newest at the bottom left; drops the expired ones.
    void DrawNotices();
    void ReadLanguageSelection();

    TGFont* FFont = nullptr;
    TGAppParams FParameters;
    std::unique_ptr<TGAppInfo> FInfo;
    bool FAllowAltEnter = true;
    bool FShowDebugInfo = true;
    bool FSystemCursorVisible = true;
    bool FCursorChanged = false;
    TGSymbol* FCursor = nullptr;
    std::vector<IGAppWindow*> FWindowStack;
    bool FScreenShotPending = false;
    struct TNotice {
        std::string Text;
        std::int64_t Milliseconds = 0;
        std::int64_t Until = -1; // tick count; -1 until first drawn
    };
    mutable std::mutex FNoticeLock; // guards FNotices
    std::vector<TNotice> FNotices;
    int FSpeedAdjustment = 0;
    bool FAppActive = false;
    bool FInDrawing = false;
    bool FFrameIsDrawn = false;
    float FAverageFPS = 90.0f;
    float FInterval = 0;
    std::int64_t FTickCount = 0;
    TGPoint FMousePos;
    TGPoint FInactiveMousePos;
    bool FIsAppClosing = false;
    TGMouseButtons FButtons = 0;
    std::array<bool, 256> FKeys{};

    std::unique_ptr<IGAudioSink> FAudioSink;
    std::unique_ptr<IGFrameSink> FFrameSink;
    std::string FLanguage = "ENG";
    TGResourceLibrary* FResourceLib = nullptr; // owned
    std::unique_ptr<TGParticleManager> FParticleManager;
    std::unique_ptr<TGAnimationComplicationTester> FAnimationComplicationTester;
    // Last, so that its destructor runs first.
    TGEngineGlobals FGlobals;
    std::int64_t FDrawnFrames = 0;
    std::unique_ptr<TGCPUMeter> FCPUMeter;
};

// The application object while one exists; null otherwise.
extern TGApp* App;
