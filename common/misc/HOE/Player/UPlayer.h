#pragma once
// A player's profile. Listed, it holds only its brief information; loaded, it is the running
// game: it owns the inventory, the pointer cursor and the loaded locations, holds the profile file
// open under an exclusive lock, and registers every game object and location with the script
// processor. Saving writes the whole profile anew (UProfileStore.h): on failure nothing on the
// disk changes, the changed marks stay, the player reads why, and the next save tries again.
//
// Main thread. The location lock guards the location list and the profile's entries, so that
// saving and looking locations up may meet loading; LoadLocation itself registers game objects in
// GameObjectCollector, which is the main thread's, so it runs there too until loader threads
// hand their objects over.

#include "UBriefPlayerInfo.h"
#include "UGClassDesc.h"
#include "UGObject.h"
#include "UInventory.h"
#include "UPlayList.h"
#include "UPlayerStatistics.h"
#include "UProfileStore.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TBaseLocation;
class TGameObject;
class TGAudioState;
class TGXMLNode;

class TPlayer : public TGObject, public TStatisticsHost, public TInventoryHost {
    TG_CLASS(TPlayer, TGObject)
    TG_CLASS_DESC()
    ~TPlayer() override;

    // A new profile of that name to be saved as FileName: brief information with sound volume 100,
    // music volume 40, the creation time now and the start location; IsBlank. Nothing is written.
    static TPlayer* CreateBlank(TGObject* AOwner, const std::string& PlayerName, const std::string& FileName,
                                TProfileStore& Store);
    // The profile of FileName with its brief information read. Raises when the file cannot be read
    // whole or has no brief information; a brief information that does not parse is reported and
    // the profile keeps the fields read before the fault.
    static TPlayer* CreateFromProfile(TGObject* AOwner, const std::string& FileName, TProfileStore& Store);

    static constexpr const char* CBriefEntry = "Brief.cfg";
    static constexpr const char* CPlayerEntry = "Player.cfg";
    static constexpr const char* CStartLocationURL = "Location_01_01.loc";
    static constexpr const char* CPointerID = "Pointer";
    static constexpr int CToolsCapacity = 8;

    // --- The brief information ------------------------------------------------------------

    TBriefPlayerInfo* GetBriefInfo() const { return FBriefInfo; }
    TPlayerStatistics* GetStatistics() const { return FBriefInfo->GetStatistics(); }
    const std::string& GetName() const { return FBriefInfo->PlayerName; }
    const std::string& GetProfileFileName() const { return FProfileFileName; }
    // Writes the brief information (nothing while it is locked): into the whole profile, which is
    // written anew. False when the write failed (the player has been told).
    bool SaveBriefInfo();
    bool GetIsBriefInfoLocked() const { return FIsBriefInfoLocked; }
    void SetIsBriefInfoLocked(bool Value) { FIsBriefInfoLocked = Value; }
    // The switch "StartLoc", else "Location_01_01.loc".
    static std::string GetStartLocationURL();
    // The switch "Cheats" is on, or the player's name is exactly "quibnet".
    bool GetCheats() const;

    // --- The running game -----------------------------------------------------------------

    // Turns the profile into the running game: inventory, pointer cursor, the profile file locked
    // and read, the saved game's objects, inventory and attributes, the common script and the
    // profile under "Player" for scripts. Locations are loaded afterwards (LoadLocation).
    void Load();
    bool GetIsLoaded() const { return FLoaded; }
    bool GetIsLoading() const { return FIsLoading; }
    bool GetIsBlank() const { return FIsBlank; }
    // Saves and tears the running game down (objects, scripts, locations, the lock).
    void Unload();
    // Writes the whole profile: the saved game, the brief information and every changed location.
    // Nothing happens in the start location. False when the write failed: the marks stay and the
    // player has been told.
    bool Save();

    // Loads "loc\<URL>" from the saved game, else from the resources, unless it is loaded.
    TBaseLocation* LoadLocation(const std::string& FileName);
    void LoadAllLocations();
    bool IsLocationLoaded(const std::string& URL) const;
    // The loaded location of URL ("There is no location with URL \"%s\"", "Location with URL
    // \"%s\" is unloaded"); GetLoc also marks it changed.
    TBaseLocation* GetLocReadOnly(const std::string& URL);
    TBaseLocation* GetLoc(const std::string& URL);
    int GetLocationCount() const;
    // Makes a loaded location current and saves ("Location URL %s not found" when not loaded).
    void SwitchToLocation(const std::string& URL);
    TBaseLocation* GetCurrentLocation();
    const std::string& GetLocationURL() const { return FBriefInfo->LocationURL; }
    // Builds the inventory from the element read with the saved game.
    void LoadInventory();
    TInventory* GetInventory() const { return FInventory; }
    // The music's play list while the profile is loaded (null otherwise); saved with it.
    TPlayList* GetPlayList() const { return FPlayList; }
    int GetToolsCount() const;
    TGameObject* GetCursor() const { return FCursor; }
    void SetCursor(TGameObject* Value) { FCursor = Value; }
    TGameObject* GetPointerCursor() const { return FPointerCursor; }
    // Registers a game object in GameObjectCollector (which takes it over) and for scripts.
    void AddGameObject(TGameObject* Obj);

    // The profile's own looped sound, across locations.
    void StartLoopedSfx(const std::string& URL);
    void StopLoopedSfx();

    // Removes the profile file and its backup ("Player must be unloaded before deletion" while
    // loaded).
    void DeleteProfileFile();

    bool HasLamp = false;
    int HintsCount = 1;
    bool LampStolenReported = false;
    bool OutOfHintsReported = false;
    int GetCoinsCount() const { return FCoinsCount; }
    void SetCoinsCount(int Value) { FCoinsCount = Value; }
    int GetScore() const { return FScore; }
    void SetScore(int Value) { FScore = Value; }
    bool GetDefaultProfile() const { return FDefaultProfile; }
    void SetDefaultProfile(bool Value) { FDefaultProfile = Value; }

    // --- For the statistics and the inventory ---------------------------------------------

    double GetPlayTime() override { return FBriefInfo->PlayTime; }
    TGameObject* GetCursorObject() override { return FCursor; }
    void SetPointerCursor() override { FCursor = FPointerCursor; }
    void GroupCollected(const std::string& GroupID) override;

private:
    TPlayer(TGObject* AOwner, TProfileStore& Store);

    // The saved game: the objects of no loaded location, the inventory, the attributes, the play
    // list as read.
    void LoadFromXML(const TGXMLNode& Node);
    TGPtr<TGXMLNode> SaveToXML();
    void InitGameScripts();
    // Writes Entries; on success they become the profile's, on failure the player is told.
    bool WriteEntries(const TProfileEntries& Entries);
    static std::string URLOfFileName(const std::string& FileName);
    void OnLoopedSfxDestroyed(TGObject* Sender);
    // Published forms.
    std::string GetNameForScript() const { return GetName(); }
    int GetHintsCountForScript() const { return HintsCount; }
    void SetHintsCountForScript(int Value) { HintsCount = Value; }
    bool GetHasLampForScript() const { return HasLamp; }
    void SetHasLampForScript(bool Value) { HasLamp = Value; }
    bool SaveForScript() { return Save(); }

    TProfileStore& FStore;
    bool FIsLoading = false;
    bool FLoaded = false;
    std::string FFullScript;
    TGameObject* FCursor = nullptr;
    bool FIsBlank = false;
    std::string FProfileFileName;
    TInventory* FInventory = nullptr;
    TGameObject* FPointerCursor = nullptr;
    bool FIsBriefInfoLocked = false;
    TGAudioState* FLoopedSfxState = nullptr;
    TBriefPlayerInfo* FBriefInfo;
    std::unique_ptr<TResourcePlayListHost> FPlayListHost;
    TPlayList* FPlayList = nullptr;
    int FCoinsCount = 0;
    int FScore = 0;
    bool FDefaultProfile = false;
    TGPtr<TGXMLNode> FInventoryXMLNode;
    std::unique_ptr<TProfileLock> FLock;
    // The profile's entries as last written (or read): a save starts from them.
    TProfileEntries FEntries;
    // Guards FLocations and FEntries.
    mutable std::recursive_mutex FLocationsLock;
    // URL (letter case ignored) -> location, owned by the profile.
    std::map<std::string, TBaseLocation*, TProfileEntryLess> FLocations;
};

// The profile being played or chosen; null when there is none. Set by the game data.
extern TPlayer* CurrentPlayer;
