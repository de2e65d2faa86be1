#pragma once
// The way back to the main menu while the game has no in-game menu of its own: the menu button,
// Escape and the return from the background ask whether to leave the game; yes fades the game
// screen out and hides it (which saves the game), no goes on playing. Main thread.

#include "UPlayAids.h"

class TFadeWindow;

class TLeaveGameAid : public TScreenWindowsAid {
public:
    // Screen: the game screen that owns the aid.
    explicit TLeaveGameAid(TFadeWindow& Screen) : FScreen(Screen) {}
    // Asks modally; a second request while the question shows is ignored.
    void ShowInGameMenu() override;

private:
    TFadeWindow& FScreen;
    bool FAsking = false;
};
