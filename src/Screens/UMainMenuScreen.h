#pragma once
// The main menu ("MainMenuScreen.win"): play, challenge play, options, help, the profile window
// and quit; the welcome line for the current profile, the version text and the looping title
// music. A profile that has not seen the intro starts with it (once an intro screen exists).
//
// Main thread. Shown modally by the main-menu loading screen; it returns to the loading
// screen's AfterHide once hidden.

#include "UFadeWindow.h"
#include "UGameScreen.h"

#include <functional>

class TGLabel;

// Whether the game has an intro screen to start a new profile with. Until one is installed here
// the main menu behaves as with the switch "NoIntro".
extern std::function<bool()> IntroAvailable;
// The help screen, shown modally from the menu's help button. Unset: there is no help screen and
// the button is hidden.
extern std::function<void()> ShowHelpScreen;
// The player-study screen for a scene number (a cheat, P in the menu). Unset: P does nothing.
extern std::function<void(int Scene)> ShowPlayerStudyScreen;

class TMainMenuScreen : public TFadeWindow {
    TG_CLASS(TMainMenuScreen, TFadeWindow)
    // Copies "MainMenuScreen.win" (raises "Resource \"MainMenuScreen.win\" not found" without
    // it) and binds its buttons; raises "Widget ... not found" when one is missing.
    explicit TMainMenuScreen(TGObject* AOwner = nullptr);

    static constexpr const char* CTitleMusicURL = "Music\\TitleTrack.ogg";

    // Hides "UI", plays the current profile (at its pending location when it has one), then
    // shows "UI" again and the title music.
    void PlayClick();
    void PlayChallengeClick();
    // The profile window; a new profile fades the menu out and, once black, starts the game
    // with the intro (see Update).
    void SelectProfileClick();
    // Ends the game: the exit handling saves and hides every window.
    void QuitClick();
    // The title music, looped; while the application is inactive it waits for the next update
    // with the application active.
    void PlayTitleMusic();

    void Update(float Interval) override;
    // The window, then "Ver: " and the product version at the bottom right corner.
    void DrawTree() override;
    void KeyDown(std::uint8_t Key) override;

    bool GetNeedPlayTitleMusic() const { return FNeedPlayTitleMusic; }
    bool GetShowIntro() const { return FShowIntro; }

    // What the buttons start, replaceable (the defaults: LoadAndShowGameScreen, the options
    // window shown modally, ShowSelectProfileWindow).
    std::function<void(TGameFlags Flags, bool ShowWithoutLoading)> PlayGame;
    std::function<void()> ShowOptions;
    std::function<bool()> SelectProfile;

private:
    void BindWidgets();
    void UpdateWelcome();
    // The game has an intro screen and the switch "NoIntro" is off.
    static bool IntroOn();
    // IntroOn, and the current profile has not seen the intro (or is the default profile).
    static bool IntroDue();

    bool FNeedPlayTitleMusic = false;
    TGGraphic* FSavedCursor = nullptr;
    bool FSplashShown = false;
    bool FShowIntro = false;
    TGWidget* FUI = nullptr;
    TGLabel* FWelcome = nullptr;
};
