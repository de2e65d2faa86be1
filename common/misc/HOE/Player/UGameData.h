#pragma once
// The game data: the list of player profiles in the profiles folder and the one being played.
// Starting the program reads the list (repairing what a crash left: a stale temporary file goes,
// a damaged profile comes back from its backup) and picks the profile saved last; a new player
// gets the next free "Profile%.2d.plr". Main thread only.

#include "UGClassDesc.h"
#include "UGObject.h"
#include "UProfileStore.h"

#include <memory>
#include <string>
#include <vector>

class TPlayer;

class TGameData : public TGObject {
    TG_CLASS(TGameData, TGObject)
    TG_CLASS_DESC()
    // Store: where profiles are read and written (not owned; null: the disk).
    explicit TGameData(TGObject* AOwner = nullptr, TProfileStore* Store = nullptr);
    ~TGameData() override;

    static constexpr const char* CDefaultPlayerName = "Player";

    // Reads the profile list (unless the switch "NoLoadProfile" is on): every "profile*.plr" of the
    // profiles folder (letter case ignored), repaired first where a save was cut short; a file
    // that cannot be read is reported and left out; a repaired brief information is reported. Sorted by
    // creation time. Starts the background loading. Without any profile one named "Player" is made
    // (DefaultProfile). The profile saved last becomes current (the first of equal times).
    void Initialize();

    // A new profile, saved at once and added to the list ("Player must have a name" for an empty
    // name). Its screen mode is "Misc.cfg"'s unless the switch "NoFullScreen" is on.
    TPlayer* CreateNewPlayer(const std::string& Name);
    // Deletes the profile file and the profile ("Index out of bounds"). Deleting the current one
    // leaves no current profile; one before it moves the current index down by one.
    void DeletePlayer(int Index);
    // "Index out of bounds", else SetCurrentPlayerIndex; the chosen profile's brief information
    // is saved, so that the next start picks it again.
    void SelectPlayer(int Index);
    // "GameScreen object must be freed" while a game screen exists; otherwise makes the profile at
    // Index current (CurrentPlayer, the statistics' play time) and applies its options and its
    // language (ApplyProfileLanguage).
    void SetCurrentPlayerIndex(int Index);
    int GetCurrentPlayerIndex() const { return FCurrentPlayerIndex; }
    // Null when the index names no profile.
    TPlayer* GetCurrentPlayer() const;
    int GetCount() const { return int(FPlayers.size()); }
    TPlayer* GetPlayer(int Index) const;
    std::string GetProfilesFolder() const;
    // What the start-up repair did, for the player to read.
    const std::vector<std::string>& GetRecoveryMessages() const { return FRecoveryMessages; }

    // When the program ends: the current profile's screen mode and "EXIT GAME" go into its brief
    // information, which is saved and then locked (no later brief save), and the screen goes
    // back to a window.
    void OnGameExit();

    // Resources that locations no longer need, unloaded one per frame by the game screen.
    void QueueResourcesToUnload(const std::vector<std::string>& URLs);
    std::vector<std::string> TakeResourcesToUnload();

    bool InGameEditor = false;
    bool GetSkipBriefUpdate() const { return FSkipBriefUpdate; }

private:
    std::string NextProfileFileName() const;
    void ThrowIfOutOfBounds(int Index) const;
    std::string GetProfilesFolderForScript() const { return GetProfilesFolder(); }

    std::unique_ptr<TProfileStore> FOwnStore;
    TProfileStore& FStore;
    std::vector<TPlayer*> FPlayers;
    int FCurrentPlayerIndex = -1;
    bool FSkipBriefUpdate = false;
    std::vector<std::string> FRecoveryMessages;
    std::vector<std::string> FResourcesToUnload;
};

// The program's game data; null before it is made.
extern TGameData* GameData;
