#pragma once
// What a location asks of the rest of the game: the player's profile (statistics, the lamp, the
// looped sound, unloading other locations), the background loader, the game screen (the item
// book, the skip-all button, the hint raven, the game flags), the music manager and the speech
// positions. Locations reach all of it through this one interface, so that they need none of
// the classes behind it and tests can watch every request.
//
// The game screen installs its implementation while a profile is played (SetLocationServices);
// until then the default implementation answers: nothing is shown, loaded or logged, sounds play
// through the audio device. Main thread only.

#include <string>
#include <vector>

class TBaseLocation;
class TGameObject;
class TGObject;
class TLocItemsDistribution;

class TLocationServices {
public:
    virtual ~TLocationServices() = default;

    // --- The player's profile -------------------------------------------------------------

    // Lines of the player's statistics.
    virtual void RegisterLocationActivation(const std::string& LocationID) = 0;
    virtual void RegisterLocationDeactivation(const std::string& LocationID) = 0;
    // Whether the player has found the lamp (the hint raven waits for it).
    virtual bool PlayerHasLamp() = 0;
    // Stops the looped sound the player's profile keeps playing across locations.
    virtual void StopPlayerLoopedSfx() = 0;
    // Unloads the location of that file, when it is loaded.
    virtual void UnloadLocation(const std::string& URL) = 0;
    // Hands resources to the game data's queue of resources to unload.
    virtual void QueueResourcesToUnload(const std::vector<std::string>& URLs) = 0;
    // The loaded location of that file; null when it is not loaded.
    virtual TBaseLocation* FindLoadedLocation(const std::string& URL) = 0;
    // The objects of the player's inventory tools and the object on the cursor (null: none).
    virtual std::vector<TGameObject*> GetInventoryTools() = 0;
    virtual TGameObject* GetCursorObject() = 0;

    // --- The background loader ------------------------------------------------------------

    // Drops what the loader still has queued and makes the loading screen follow this location.
    virtual void ResetBackgroundLoader() = 0;
    virtual bool IsBackgroundLoaderIdle() = 0;
    // Queues a resource or a location file for loading in the background.
    virtual void QueueBackgroundLoad(const std::string& URL) = 0;

    // --- The game screen ------------------------------------------------------------------

    // Whether the intro or a movie is showing (gfShowIntro, gfShowMovie): music waits then.
    virtual bool IsIntroOrMovieShowing() = 0;
    // The item book shows the current page of the active location, turning to it or not.
    virtual void ShowCurrentItemsPage(bool Turn) = 0;
    // The item book turns a page: Distribution's current page is about to change.
    virtual void ItemsPageChanging(TLocItemsDistribution* Distribution) = 0;
    // The item book's page animations advance.
    virtual void UpdateItemsBook(int Elapsed) = 0;
    // Whether the item book is turning a page now.
    virtual bool IsTurningItemsPage() = 0;
    // Every object of the current item page has been found: the book turns to the next page.
    virtual void TurnToNextItemsPage() = 0;
    virtual void SetSkipAllVisible(bool Visible) = 0;
    // Puts the hint raven on screen at once.
    virtual void ShowHintRaven() = 0;
    // Whether the object is flying to the inventory now.
    virtual bool IsFlying(const TGameObject* Object) = 0;
    // Whether the application has the input focus (music waits while it has not).
    virtual bool IsApplicationActive() = 0;

    // --- Music and sound ------------------------------------------------------------------

    // The music manager plays Tracks in order with PauseBetweenTracks milliseconds between them,
    // dropping what it had.
    virtual void SetMusicTracks(const std::vector<std::string>& Tracks, int PauseBetweenTracks) = 0;
    // Plays URL as a looping sound effect at the sound volume and answers the playing sound,
    // whose destruction tells that it has gone; null when it cannot be played.
    virtual TGObject* PlayLoopedSfx(const std::string& URL) = 0;
    // Fades a sound that PlayLoopedSfx answered out over Milliseconds and stops it.
    virtual void FadeOutSfx(TGObject* Sound, int Milliseconds) = 0;

    // --- Speech ---------------------------------------------------------------------------

    // Registers (or replaces) the place from which the speaker ID talks.
    virtual void RegisterSpeechPosition(const std::string& ID, int X, int Y, int Orientation,
                                        const std::string& AvatarName, const std::string& AvatarURL) = 0;
};

// Without a game screen: the current profile (CurrentPlayer) answers what a profile knows — its
// statistics, its lamp, its looped sound, its locations, its inventory and cursor; the game data
// takes the resources to unload. Nothing is shown or loaded in the background; the application
// is active and nothing flies. Looped sounds play through the audio device AD (nothing without
// one); a sound that cannot be played is a data error and nothing more.
class TDefaultLocationServices : public TLocationServices {
public:
    void RegisterLocationActivation(const std::string& LocationID) override;
    void RegisterLocationDeactivation(const std::string& LocationID) override;
    bool PlayerHasLamp() override;
    void StopPlayerLoopedSfx() override;
    void UnloadLocation(const std::string& URL) override;
    void QueueResourcesToUnload(const std::vector<std::string>& URLs) override;
    TBaseLocation* FindLoadedLocation(const std::string& URL) override;
    std::vector<TGameObject*> GetInventoryTools() override;
    TGameObject* GetCursorObject() override;
    void ResetBackgroundLoader() override {}
    bool IsBackgroundLoaderIdle() override { return true; }
    void QueueBackgroundLoad(const std::string&) override {}
    bool IsIntroOrMovieShowing() override { return false; }
    void ShowCurrentItemsPage(bool) override {}
    void ItemsPageChanging(TLocItemsDistribution*) override {}
    void UpdateItemsBook(int) override {}
    bool IsTurningItemsPage() override { return false; }
    void TurnToNextItemsPage() override {}
    void SetSkipAllVisible(bool) override {}
    void ShowHintRaven() override {}
    bool IsFlying(const TGameObject*) override { return false; }
    bool IsApplicationActive() override { return true; }
    void SetMusicTracks(const std::vector<std::string>&, int) override {}
    TGObject* PlayLoopedSfx(const std::string& URL) override;
    void FadeOutSfx(TGObject* Sound, int Milliseconds) override;
    void RegisterSpeechPosition(const std::string&, int, int, int, const std::string&,
                                const std::string&) override {}
};

// The services locations use now: the installed ones, else the default implementation.
TLocationServices& GetLocationServices();
// Installs Services (not owned; null puts the default back) and answers the ones installed
// before (null when it was the default).
TLocationServices* SetLocationServices(TLocationServices* Services);
