#include "ULeaveGameAid.h"

#include "UConfirmationWindow.h"
#include "UFadeWindow.h"

void TLeaveGameAid::ShowInGameMenu() {
    if (FAsking || !FScreen.GetVisible() || FScreen.GetFadeState() == fwsFadeOut) return;
    FAsking = true;
    bool Leave = false;
    try {
        Leave = CreateShowAndFreeConfirmationWindow("MAIN MENU", "$Leave the game for the main menu?$");
    } catch (...) {
        FAsking = false;
        throw;
    }
    FAsking = false;
    // The game is saved when the screen has gone (the screen's teardown).
    if (Leave) FScreen.FadeOut(true, true, nullptr);
}
