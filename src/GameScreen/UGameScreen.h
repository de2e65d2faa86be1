#pragma once
// The game screen: the window in which the profile's locations are played. It shows the active
// location full-screen with the interface of "GameScreen.win" over it (the item book, the
// objectives, the tools bag, the hint and solve accessories, the menu, journal and watch buttons,
// the score), routes every press either to the interface or into the location, switches
// locations with fades, keeps the score of the challenge mode and drives every aid of play each
// frame. Exactly one exists while a profile is played: the global GameScreen, published to scripts
// as "GameScreen". While it exists it answers what the behaviours, locations, flows and the
// profile ask of the game (it installs their services) and the profile cannot change.
//
// The play aids (the raven, the lamp, the pocket watch, the click checker, the cursor, the tool
// hint, the particles and the windows over the screen) are seen through UPlayAids.h; each starts
// as its null implementation and is replaced with SetRaven, SetLamp, ... Main thread only.

#include "UBaseGameScreen.h"
#include "UFlyingControl.h"
#include "UGClassDesc.h"
#include "UInventoryHelper.h"
#include "UPlayAids.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TBookPageAnimator;
class TGLabel;
class TGWidget;
class TGameScreenServices;
class TInventoryHelper;
class TMusicManager;
class TScoresManager;
class TSpeechBubbleDialog;
class TSpeechPositionRegistry;
class TSpeechQueue;
class TVoiceoversManager;

// Frees a play aid: an engine object through its own protocol, any other with delete.
struct TPlayAidDeleter {
    template <typename T> void operator()(T* Aid) const {
        if (auto* Object = dynamic_cast<TGObject*>(Aid))
            TGObject::Free(Object);
        else
            delete Aid;
    }
};
template <typename T> using TPlayAidPtr = std::unique_ptr<T, TPlayAidDeleter>;

// The game's flags (a set of bits, GameFlag()).
enum TGameFlag : std::uint8_t {
    gfChallengeMode = 0,
    gfShowIntro = 1,
    gfIntroInProgress = 2,
    gfNewPlayerAfterGame = 3,
    gfShowMovie = 4,
};
using TGameFlags = std::uint32_t;
inline constexpr TGameFlags GameFlag(TGameFlag Flag) {
    return TGameFlags(1) << Flag;
}

class TGameScreen : public TBaseGameScreen, public TInventoryHelperHost, public TFlyingHost {
    TG_CLASS(TGameScreen, TBaseGameScreen)
    TG_CLASS_DESC()
    // Copies "GameScreen.win" (a data error names each widget the screen uses that it lacks),
    // becomes GameScreen, makes its helpers and installs the game's services. Needs the current
    // profile loaded (CurrentPlayer). Raises "GameScreen object already exists" when one exists.
    explicit TGameScreen(TGObject* AOwner = nullptr, TGameFlags Flags = 0);
    // Lands every flight, deactivates the active location, unloads the profile (which saves it),
    // puts the services back and clears GameScreen, before the window's children go.
    void BeforeDestruction() override;
    ~TGameScreen() override;

    static constexpr const char* CWindowURL = "GameScreen.win";
    static constexpr const char* CClickSfx = "UI\\GameScreen\\click.ogg";
    static constexpr const char* CPickupSfx = "UI\\GameScreen\\PickupObj.ogg";
    static constexpr const char* CCliffhangerURL = "Intro\\CliffHanger\\CliffHanger.ani";
    static constexpr const char* CCliffhangerLocation = "Location_02_05.loc";
    static constexpr double CCliffhangerSeconds = 3000;
    static constexpr double CCliffhangerTestSeconds = 15;
    static constexpr int CMaxHints = 99;

    // --- Every frame ----------------------------------------------------------------------

    void Update(float Interval) override;
    // The window's own picture, then the active location (under the interface).
    void Draw() override;
    // The window with the location and the interface, then the flights and the aids over both.
    void DrawTree() override;
    void MouseDown(TGMouseButton Button) override;
    void MouseUp(TGMouseButton Button) override;
    void KeyDown(std::uint8_t Key) override;
    void KeyUp(std::uint8_t Key) override;
    void ApplicationDeactivate() override;

    // --- Locations ------------------------------------------------------------------------

    // Switches to the location of URL ("Location_01_02.loc") with fades out and in.
    void FadeToLocation(const std::string& URL) { DoFadeToLocation(URL, false); }
    // Switches without fades.
    void MoveToLocation(const std::string& URL) { DoFadeToLocation(URL, true); }
    // Loads the location into the profile and queues the switch: a wait for the flights, the
    // fade-out and the fade-in (unless Immediately) around the switch itself.
    void DoFadeToLocation(const std::string& URL, bool Immediately);
    // Makes Location the active one (deactivating the one before); nothing when it is already.
    void SetActiveLocation(TLocation* Location);
    // Makes the profile's current location active when it is not.
    void MaintainActiveLocation();

    // --- The interface --------------------------------------------------------------------

    void ShowInterface();
    void HideInterface();
    void ShowHintAccessories();
    void ShowHintAccessoriesFast();
    void HideHintAccessories();
    void ShowSolveAccessories();
    void HideSolveAccessories();
    void HighlightTools();
    void PocketWatchBlink();
    void HighlightObject(TGameObject* Object);
    void RebuildLamp();
    bool GetSkipAllVisible() const;
    void SetSkipAllVisible(bool Value);
    bool GetIsPocketWatchVisible() const;
    void SetIsPocketWatchVisible(bool Value);
    // The profile's hints: one more than before counts for the score; kept within 0..99.
    int GetHintsCount() const;
    void SetHintsCount(int Value);
    // The profile's coins: one more than before counts for the score.
    int GetCoinsCount() const;
    void SetCoinsCount(int Value);
    bool GetIsUpdateBlocked() const { return FIsUpdateBlocked; }
    void SetIsUpdateBlocked(bool Value) { FIsUpdateBlocked = Value; }
    bool GetIsMouseDownBlockedForOneTime() const { return FIsMouseDownBlockedForOneTime; }
    void SetIsMouseDownBlockedForOneTime(bool Value) { FIsMouseDownBlockedForOneTime = Value; }
    // Called first on every press when set.
    std::function<void()> OnMouseDownWorksAlways;

    // --- Messages and other screens -------------------------------------------------------

    void NarratorTextMessage(const std::string& Text);
    void NarratorGraphicMessage(const std::string& PictureURL);
    // Not in the challenge mode.
    void TutorialTextMessage(const std::string& Text);
    void TutorialGraphicMessage(const std::string& PictureURL);
    void ShowCinematics(const std::string& URL, bool AutoHide, int UsefulTime, bool Transparent);
    void ShowPlayerStudy(int SceneIndex);
    // Only in the challenge mode.
    void ShowScores();
    // Plays URL as music through the audio device, looped when asked.
    void PlayMusic(const std::string& URL, bool Looped);
    // Marks that a new player is asked for after this game and hides the screen.
    void ExitGame();
    // A line for the debugger output.
    void ODS(const std::string& Text);

    // --- Picking up and the cursor --------------------------------------------------------

    // Starts Object's flight into the inventory and takes it out of the location. False when the
    // flight is refused (a tool beyond the bag's capacity, a flight that cannot be made): the
    // object stays where it is.
    // ConfigName: the flight configuration; empty: the object's own, else its behaviour's.
    bool FlyToInventory(TGameObject* Object, const std::string& ConfigName = {});
    // Puts Object into the inventory at once; answers the location's AfterObjectPick.
    void MoveToInventory(TGameObject* Object) override;
    void AssignToCursor(TGameObject* Object);
    // Empties the cursor (when the location allows it); the held object flies back to the tools
    // when ReturnToInventory and the location allows that too.
    void ResetCursor(bool ReturnToInventory);
    // Fills the item list from the location's current page (after advancing it, when asked).
    void UpdateCurrentItemsPage(bool AutoIncPageIndex, bool WaitEffect);
    TPointDispositionType GetDispositionAt(TGPoint P) override;
    TGameObject* GetObjectAt(TGPoint P, TGameObjectDispositionType& Disposition) override;
    // Objects to find in the active location, and how many of them are taken.
    int GetLocationItemCount() const;
    int GetLocationTakenCount() const;

    // --- For the states and services ------------------------------------------------------

    // The widget at Path; null, after a data error the first time, when the window lacks it.
    TGWidget* Widget(const std::string& Path) const;
    // Plays a sound effect once.
    void PlaySfx(const std::string& URL);
    // The book slot or tool slot the widget under P stands for (0..7); -1 when none. A slot
    // number beyond 0..7 is the generic error.
    int BookSlotAt(TGPoint P) const;
    int ToolSlotAt(TGPoint P) const;
    // Whether the mouse stays away from the location: the interface is hidden or moving, and the
    // location does not allow control without it.
    bool IsInterfaceBlockingInput() const;
    TSpeechQueue* GetSpeechQueue(const TBaseLocation* Location);
    TSpeechPositionRegistry* GetSpeechPositions(const TBaseLocation* Location);
    void HideSpeechBubble();
    bool IsSpeechBubbleVisible() const;
    TSpeechBubbleDialog* GetSpeechBubble() const { return FSpeechBubbleDialog; }
    TMusicManager* GetMusicManager() const { return FMusicManager; }
    TScoresManager* GetScoresManager() const { return FScoresManager; }
    TVoiceoversManager* GetVoiceoversManager() const { return FVoiceoversManager; }
    TInventoryHelper* GetInventoryHelper() const { return FInventoryHelper; }
    TGameFlags GameFlags = 0;
    bool HasFlag(TGameFlag Flag) const { return (GameFlags & GameFlag(Flag)) != 0; }
    bool IsChallengeMode() const { return HasFlag(gfChallengeMode); }
    bool IsCheatMode() const;

    // The play aids; never null. Set* takes the new aid over (null puts the null one back).
    TRavenAid& GetRaven() const { return *FRaven; }
    TLampAid& GetLamp() const { return *FLamp; }
    TPocketWatchAid& GetPocketWatch() const { return *FPocketWatch; }
    TClickCheckerAid& GetClickChecker() const { return *FClickChecker; }
    TScreenWindowsAid& GetWindows() const { return *FWindows; }
    void SetRaven(std::unique_ptr<TRavenAid> Aid);
    void SetLamp(std::unique_ptr<TLampAid> Aid);
    void SetPocketWatch(std::unique_ptr<TPocketWatchAid> Aid);
    void SetClickChecker(std::unique_ptr<TClickCheckerAid> Aid);
    void SetCursorAid(std::unique_ptr<TFrameAid> Aid);
    void SetToolHint(std::unique_ptr<TFrameAid> Aid);
    void SetParticles(std::unique_ptr<TFrameAid> Aid);
    void SetWindows(std::unique_ptr<TScreenWindowsAid> Aid);

    // --- The inventory helper's host ------------------------------------------------------

    using TBaseGameScreen::GetActiveLocation;
    TGWindow* GetScreenWindow() override { return this; }
    TLocation* GetActiveLocation() override { return FActiveLocation; }
    TInventory* GetInventory() override;
    bool GetToolsLanding() override;
    void SwitchLampTo(TGameObject* Object) override;
    void PlaySound(const std::string& URL) override { PlaySfx(URL); }
    TGGraphic* FindGraphic(const std::string& URL) override;
    TBookPageAnimator* GetBookPageAnimator() override { return FBookPageAnimator; }

    // --- The flying control's host --------------------------------------------------------

    TGResourceLibrary* GetResourceLibrary() override;
    TGameObject* GetCursorObject() override;
    TGFlatVector GetMousePos() override;
    void RemoveFromLocation(TGameObject* Object) override;

protected:
    void PushCommonState() override;

private:
    void TearDown();
    void BindButtons();
    void PrepareHitWidget(const std::string& Path);
    void UpdateCliffhanger(float Interval);
    // Frees the first resource of the game data's unload queue that nothing refers to any more.
    void UnloadOneResource();
    void UpdateInterface();
    void UpdateObjectives();
    void UpdateBook();
    void SetObjectivesText(TGWidget* Widget, const std::string& Text);
    void ShowWidget(const std::string& Path, bool Show);
    void WatchButtonClick();
    void SkipButtonClick();
    void SetWatchButtonVisible(bool Visible);
    bool IsSettled(const TGWidget* Widget) const;
    // Published forms.
    void ResetCursorForScript(bool ReturnToInventory) { ResetCursor(ReturnToInventory); }
    bool FlyToInventoryForScript(TGameObject* Object) { return FlyToInventory(Object); }
    void PlayMusicForScript(const std::string& URL, bool Looped) { PlayMusic(URL, Looped); }

    bool FTornDown = false;
    bool FShowInGameMenuImmideately = false;
    bool FLastUpdateFullScreen = false;
    bool FIsUpdateBlocked = false;
    bool FIsMouseDownBlockedForOneTime = false;
    bool FCtrlHeld = false;
    bool FShiftHeld = false;
    TMusicManager* FMusicManager = nullptr;
    TBookPageAnimator* FBookPageAnimator = nullptr;
    TInventoryHelper* FInventoryHelper = nullptr;
    TScoresManager* FScoresManager = nullptr;
    TVoiceoversManager* FVoiceoversManager = nullptr;
    TSpeechBubbleDialog* FSpeechBubbleDialog = nullptr;
    TPlayAidPtr<TRavenAid> FRaven;
    TPlayAidPtr<TLampAid> FLamp;
    TPlayAidPtr<TPocketWatchAid> FPocketWatch;
    TPlayAidPtr<TClickCheckerAid> FClickChecker;
    TPlayAidPtr<TFrameAid> FCursor;
    TPlayAidPtr<TFrameAid> FToolHint;
    TPlayAidPtr<TFrameAid> FParticles;
    TPlayAidPtr<TScreenWindowsAid> FWindows;
    // The speech of each location played: its queue and its speakers' places, kept by location
    // identifier.
    std::map<std::string, TSpeechQueue*> FSpeechQueues;
    std::map<std::string, TSpeechPositionRegistry*> FSpeechPositions;
    std::unique_ptr<TGameScreenServices> FServices;
    std::map<std::string, std::string> FObjectivesShown;
    std::deque<std::string> FUnloadQueue;
    mutable std::vector<std::string> FReportedMissing;
};

// The game screen while it exists; null otherwise.
extern TGameScreen* GameScreen;
