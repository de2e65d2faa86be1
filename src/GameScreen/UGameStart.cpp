/*
 * Loads the current profile, its location and inventory, then builds the game screen; a profile
 * load this call made is undone if a later step raises.
 */
#include "UGameStart.h"

#include "UGError.h"
#include "UPlayer.h"

TGPtr<TGameScreen> StartGameScreen(TGameFlags Flags) {
    if (!CurrentPlayer) throw Error("There is no profile to play");
    const bool WasLoaded = CurrentPlayer->GetIsLoaded();
    if (!WasLoaded) CurrentPlayer->Load();
    try {
        std::string URL = CurrentPlayer->GetLocationURL();
        if (URL.empty()) URL = TPlayer::GetStartLocationURL();
        CurrentPlayer->LoadLocation("loc\\" + URL);
        CurrentPlayer->SwitchToLocation(URL);
        CurrentPlayer->LoadInventory();
        return TGPtr<TGameScreen>(new TGameScreen(nullptr, Flags));
    } catch (...) {
        // A profile that was loaded before the call stays loaded, and the error goes on unchanged.
        if (!WasLoaded && CurrentPlayer->GetIsLoaded()) CurrentPlayer->Unload();
        throw;
    }
}
