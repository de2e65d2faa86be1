#pragma once
// The loading screens and the loader queue they show the progress of: the main menu's resources,
// the game screen's (with the profile, its locations and inventory), a location to switch to.
// The loader threads work through the queue while a loading screen shows; the entries that make
// or change the main thread's objects (the game screen, the profile, locations) are handed to
// the main thread, which runs them between frames.
//
// Main thread, unless a declaration says otherwise.

#include "UGWindow.h"
#include "UGameScreen.h"

#include <string>
#include <vector>

class TGAnimation;

class TBaseLoadingScreen : public TGWindow {
    TG_CLASS(TBaseLoadingScreen, TGWindow)
    // Sets the loader threads (if any) to work on what is queued already, so that they load
    // while the screen makes its window.
    explicit TBaseLoadingScreen(TGObject* AOwner = nullptr);
    ~TBaseLoadingScreen() override;

    // 1 - remaining / the queue's length when the screen was shown; 0 for an empty queue.
    float GetProgress() const { return FProgress; }

    // A run that is recorded or replayed must reach play in the same frame both times, whatever
    // the machine's speed and load: then each update loads until the queue is done (or cannot go
    // on before the next frame) instead of for a share of the frame's time. On by default while
    // the process records or replays its input.
    bool GetLoadsWhileUpdating() const { return FLoadsWhileUpdating; }
    void SetLoadsWhileUpdating(bool Value) { FLoadsWhileUpdating = Value; }

    void BeforeShow() override;
    // Runs handed-over work, lets the loader threads work, moves the "Progress" bar (Progress
    // limited to 0..1, spread over the bar's Min..Max), and calls AfterLoad once every entry
    // queued has been done (taken and finished, not only taken).
    void Update(float Interval) override;
    bool CoversEntireScreen() const override { return FCoversEntireScreen; }

protected:
    // The queue is empty: hides the screen (waiting for its effect) and frees it; a screen still
    // appearing hides once it stands.
    virtual void AfterLoad();
    void HideWhenLoaded();

    int FCount = 0;
    float FProgress = 0;
    bool FHidding = false;
    bool FCoversEntireScreen = true;
    bool FLoadsWhileUpdating = false;
};

class TGeneralLoadingScreen : public TBaseLoadingScreen {
    TG_CLASS(TGeneralLoadingScreen, TBaseLoadingScreen)
    // TemplateURL: the window document; empty means "LoadingScreen\General.win".
    TGeneralLoadingScreen(TGObject* AOwner, const std::string& TemplateURL);

private:
    std::string FTemplateURL;
};

class TGameScreenLoadingScreen : public TGeneralLoadingScreen {
    TG_CLASS(TGameScreenLoadingScreen, TGeneralLoadingScreen)
    explicit TGameScreenLoadingScreen(TGObject* AOwner = nullptr);
    // Gives the loaded game screen GameFlags and shows it (ShowAndFreeGameScreen).
    void AfterHide() override;

    TGameFlags GameFlags = 0;
};

class TMainMenuLoadingScreen : public TBaseLoadingScreen {
    TG_CLASS(TMainMenuLoadingScreen, TBaseLoadingScreen)
    // LoadIntro: the game screen's resources are queued too (the intro is due): the general
    // template with its bar, else the blank one.
    TMainMenuLoadingScreen(TGObject* AOwner, bool LoadIntro);
    // Makes the main menu and shows it modally.
    void AfterHide() override;

private:
    bool FLoadIntro;
};

class TWatchLocationLoadingScreen : public TBaseLoadingScreen {
    TG_CLASS(TWatchLocationLoadingScreen, TBaseLoadingScreen)
    // Plays a copy of Animation on from where Animation stands.
    TWatchLocationLoadingScreen(TGObject* AOwner, TGAnimation* Animation);
    ~TWatchLocationLoadingScreen() override;
    void Draw() override;
    void Update(float Interval) override;

protected:
    void AfterLoad() override;

private:
    TGAnimation* FAnimation = nullptr;
    bool FLoaded = false;
};

// Called by the splash screen once it has hidden: the main menu. Its resources (and the game
// screen's, when the intro is due) load behind a loading screen first, unless the library was
// preloaded at start-up (the application's NoPreload parameter off).
void LoadAndShowMainMenu();
// Play from the main menu: the game screen's resources, the profile and its locations are loaded
// behind a loading screen, then the game screen shows until it hides. With ShowWithoutLoading
// (everything is loaded already) the game screen is shown at once; a game screen made by an
// earlier "@GameScreen" entry is used rather than a second one.
void LoadAndShowGameScreen(TGameFlags GameFlags, bool ShowWithoutLoading);
// Shows the game screen modally, then frees it (also when showing fails). A finished game
// (gfNewPlayerAfterGame) starts a new profile of the same name and settings.
void ShowAndFreeGameScreen();
// A location switch inside the game: the location and its resources load behind a blank
// loading screen (or, with Animation, behind the pocket watch's animation), then play switches
// to it.
void LoadLocationAndSwitchToIt(const std::string& URL, TGAnimation* Animation);

// Filling the loader queue.
void EnqueueMainMenuResources();
// The preload lists (the game screen's, and the intro's with Intro) first, then every location,
// the current one in full, the inventory, "@IntroScreen" (with Intro or "ListResources"),
// "@GameScreen" and the in-game menu. The profile loads on the calling thread.
void EnqueueGameScreenResources(bool Intro);
void EnqueueLocationResources(const std::string& URL);
void EnqueueLocations();
void EnqueueResourcesFromFile(const std::string& FileName);
// A resource list: the "Value" of every "Res" child of "Resources", in order; a missing file
// gives an empty list.
std::vector<std::string> LoadResListFromFile(const std::string& FileName);
void SaveResListToFile(const std::string& FileName, const std::vector<std::string>& List);

// The special entries of the loader queue. Each answers whether URL was its own; they run on a
// loader thread (or on the main thread, when it takes the entry itself).
bool LoadGameScreenHandler(const std::string& URL);
bool LoadIntroScreenHandler(const std::string& URL);
bool LoadPlayerHandler(const std::string& URL);
bool LoadPlayerInventoryHandler(const std::string& URL);
bool LoadLocationHandler(const std::string& URL);
bool LoadLocationFullHandler(const std::string& URL);
bool SwitchToLocationHandler(const std::string& URL);
bool TerminatorHandler(const std::string& URL);
