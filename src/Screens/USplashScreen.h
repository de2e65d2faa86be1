#pragma once
// The program's first window: the game data's "SplashScreen.win", faded in from black. Until the menus
// exist it is also the demo's start window: the title music plays, "Menu\BtnPlay" fills the
// "Loading" bar and, once it has stood full for a moment, plays the current profile on the game
// screen (back here when the game screen hides), "ChkMusic" turns the music on and off, the name typed into
// "NameField\NameBox" greets the player in "Welcome", and "Menu\BtnQuit" asks the program to close the way
// the window's close button does. Like every screen it runs the exit handling from its update, so that a
// close request hides it (with its hide effect) and hiding the bottom window ends the program.

#include "UFadeWindow.h"

class TGEditBox;
class TGLabel;
class TGProgressBar;

class TSplashScreen : public TFadeWindow {
    TG_CLASS(TSplashScreen, TFadeWindow)
    // Copies "SplashScreen.win"; raises "Resource \"SplashScreen.win\" not found" without it.
    explicit TSplashScreen(TGObject* AOwner = nullptr);

    void Update(float Interval) override;

    // How long "Menu\BtnPlay" takes to fill the bar, in seconds.
    static constexpr float FillSeconds = 3;
    // How long the full bar stands before play starts, in seconds.
    static constexpr float StartDelaySeconds = 0.5f;

private:
    void PlayMusic(bool On);
    void UpdateWelcome();

    bool FStarted = false;
    bool FFilling = false;
    float FStartIn = 0;
    TGProgressBar* FLoading = nullptr;
    TGEditBox* FNameBox = nullptr;
    TGLabel* FWelcome = nullptr;
    std::string FShownName;
};

// Asks the program to close exactly as the window's close button does: the close query decides,
// and the game's answers the request through the exit handling of the screens.
void RequestAppClose();
