#pragma once
// The game's locations: a base location with the play around it — the item pages and the goal
// shown to the player, the music and the looped ambient sound, the location events, the
// complex animations with their skip-all button, the interface flags the game screen follows,
// and the lists of resources and locations to load, preload and unload around it. What it asks
// of the game screen, the player and the music goes through the location services
// (ULocationServices.h). Main thread only, except loading (see TBaseLocation).

#include "UBaseLocation.h"
#include "UComplexAnimation.h"

#include <string>
#include <vector>

class TGoalStack;

// A flag of the location's interface, published under its name.
#define GW_LOCATION_FLAG(Name, Default)                                                                      \
public:                                                                                                      \
    bool Get##Name() const {                                                                                 \
        return F##Name;                                                                                      \
    }                                                                                                        \
    void Set##Name(bool Value) {                                                                             \
        F##Name = Value;                                                                                     \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    bool F##Name = Default;

class TLocationEvent;
class TLocationEvents;

class TLocation : public TBaseLocation, public TComplexAnimationSite {
    TG_CLONABLE_CLASS(TLocation, TBaseLocation)
    TG_CLASS_DESC()
    explicit TLocation(TGObject* AOwner = nullptr);
    ~TLocation() override;

    static constexpr const char* CFindAllGoal = "$#GOAL#Find all clues on the list.$";
    static constexpr const char* CUncoverGoal = "$#GOAL#Use tools to uncover hidden objects.$";
    static constexpr int CItemsGoalLevel = 60;
    // How often the preload queue is looked at, in milliseconds.
    static constexpr int CPreloadCheckInterval = 5000;
    static constexpr const char* CStartLocationURL = "Location_01_01.loc";

    // --- Life cycle -----------------------------------------------------------------------

    // Statistics; the background loader reset and this location's "PreloadLocation" entries
    // queued; the item book's page; the base's activation; the music (unless the intro or a movie
    // shows); the item pages; the hint raven outside the start location when the player has no
    // lamp; the speech position "Player".
    void Activate() override;
    // Unloads the "UnloadLocation" locations, stops the looped sounds, statistics, the base's.
    void Deactivate() override;
    // The base's, then hands "UnloadResource" to the game data's unload queue.
    void Unload() override;
    // The base's update, then the deferred music, preloading, the item book, the running events,
    // the goals, the complex animation and the goal of level 60.
    void Update(int Elapsed) override;
    // The base's drawing, then the complex animation's.
    void Draw() override;

    // --- The game's interface -------------------------------------------------------------

    virtual bool AllowReturnCursorToInventory() { return true; }
    virtual bool AllowResetCursor() { return true; }
    // Evaluates "OnSolve".
    virtual void SolvePuzzle();
    // Spreads the objects to find over the item pages (nothing when the pages exist), then
    // updates the hot spots and shows the current page.
    virtual void FillItemsDistribution();
    // Before the item book turns to another page; puzzle locations act on it.
    virtual void OnBeforeSwitchPage() {}
    // Clears the item pages and fills them again.
    void RefreshHintList();
    // Every object that a tool of the location, of the player's inventory or on the cursor names
    // in "InventoryTargetObject" becomes a hot spot.
    void UpdateHotSpots();

    // Music activation: deferred while the application is inactive; on the first visit fires
    // "FirstActivate"; "OnActivateMusic"; the looped sound; "OnMusicHandler"; the tracks.
    void ActivateMusic();
    void AddTrack(const std::string& URL) { Tracks.push_back(URL); }
    void ClearTracks() { Tracks.clear(); }
    void StartLoopedSfx();
    void StopLoopedSfx();
    void RestartLoopedSfx();
    // Starts a copy of the event template of that name (letter case ignored); null when none.
    TLocationEvent* FireEvent(const std::string& EventName);
    // Queues a speech step on the main channel.
    void Say(const std::string& PositionID, const std::string& Text);
    void RegisterSpeechPosition(const std::string& ID, int X, int Y, int Orientation,
                                const std::string& AvatarName, const std::string& AvatarURL);
    // The complex animation: a click, or the end of the scene.
    void Click();
    void SkipAll();
    // Keeps the preload queue going: every CPreloadCheckInterval ms, when the loader is idle, the
    // required resources and locations of each newly queued location are queued too.
    void MaintainPreload(int Elapsed);

    // --- Counts of the item pages ---------------------------------------------------------

    int GetItemsTotal() const;
    int GetItemsLeft() const;
    int GetSimpleItemsLeft() const;
    // Items of the current page not taken yet or still flying to the inventory.
    int GetPageItemsLeft() const;
    int GetCurrentPageIndex() const;

    // --- For the complex-animation holder ------------------------------------------------

    TGAnimation* GetActiveComplexAnimation() override;
    bool IsSkipAllDisallowed() override { return FIsSkipAllDisallowed; }
    void SetSkipAllVisible(bool Visible) override;

    // --- Properties -----------------------------------------------------------------------

    TGoalStack* GetGoalStack() const { return FGoalStack; }
    TLocationEvents* GetEvents() const { return FEvents; }
    TLocationEvents* GetActiveEvents() const { return FActiveEvents; }
    TLocationComplexAnimation* GetComplexAni() const { return FComplexAni; }
    const std::string& GetLoopedSfxURL() const { return FLoopedSfxURL; }
    void SetLoopedSfxURL(const std::string& Value) { FLoopedSfxURL = Value; }
    TGObject* GetLoopedSfx() const { return FLoopedSfx; }
    bool GetActivateMusicNeeded() const { return FActivateMusicNeeded; }
    const std::vector<std::string>& GetPreloadLocationQueue() const { return FPreloadLocationQueue; }
    int GetPreloadLocationQueueIndex() const { return FPreloadLocationQueueIndex; }
    int GetPreloadLocationsCount() const { return FPreloadLocationsCount; }

    // The arrangement: music tracks (URLs) and the pause between them (milliseconds).
    std::vector<std::string> Tracks;
    int PauseBetweenTracks = 7000;
    std::string MusicHandlerScript;
    int ItemsPageCount = 2;
    std::string PocketWatchTime = "00:00";
    // Comma-separated animation names.
    std::string ComplexAnimations;
    std::string OnHintScript;
    std::string OnSolveScript;
    std::string OnActivateMusicScript;

    // Interface flags the game screen follows.
    GW_LOCATION_FLAG(KeepToolsOpened, false)
    GW_LOCATION_FLAG(KeepToolsClosed, false)
    GW_LOCATION_FLAG(AllowPocketWatchClicking, false)
    GW_LOCATION_FLAG(IsInterfaceVisible, true)
    GW_LOCATION_FLAG(KeepBookOpened, false)
    GW_LOCATION_FLAG(IsSolveVisible, false)
    GW_LOCATION_FLAG(IsInControlWithoutInterface, false)
    GW_LOCATION_FLAG(IsResetCursorDisallowed, false)
    GW_LOCATION_FLAG(IsShuffleDisallowed, false)
    GW_LOCATION_FLAG(IsSkipAllDisallowed, false)
    GW_LOCATION_FLAG(ForceBookClosed, false)

public:
    // Resource and location files to load, unload and preload around this location; each
    // appears once (a repeated entry is ignored).
    std::vector<std::string> RequiredResourceList;
    std::vector<std::string> UnloadResourceList;
    std::vector<std::string> RequiredLocationList;
    std::vector<std::string> PreloadLocationList;
    std::vector<std::string> UnloadLocationList;

protected:
    void LoadOwnXML(const TGXMLNode& XML) override;
    void SaveOwnXML(TGXMLNode& XML, bool SavedGame) const override;

private:
    void OnLoopedSfxDestroyed(TGObject* Sender);
    bool AnyHiddenOnCurrentPage() const;
    // Published forms.
    void FireEventFromScript(const std::string& EventName) { FireEvent(EventName); }
    void FillItemsDistributionFromScript() { FillItemsDistribution(); }
    void SolvePuzzleFromScript() { SolvePuzzle(); }

    TLocationComplexAnimation* FComplexAni;
    bool FActivateMusicNeeded = false;
    TGoalStack* FGoalStack;
    TLocationEvents* FEvents;
    TLocationEvents* FActiveEvents;
    std::string FLoopedSfxURL;
    TGObject* FLoopedSfx = nullptr;
    std::vector<std::string> FPreloadLocationQueue;
    int FPreloadLocationQueueIndex = 0;
    int FPreloadCheckInterval = 0;
    int FPreloadLocationsCount = 0;
};
