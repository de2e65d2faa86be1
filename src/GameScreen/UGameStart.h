#pragma once
// Starting play at once, without a loading screen (tests, benchmarks, tools): the current profile
// is loaded with the location it stands in and its inventory, and the game screen is made over
// it. Main thread only.

#include "UGameScreen.h"

// Loads the current profile (unless it is loaded), its current location (the start location for a
// new profile) and its inventory, and makes the game screen, not shown yet. Raises when there is
// no profile or the screen cannot be made; a profile it loaded is unloaded again then.
TGPtr<TGameScreen> StartGameScreen(TGameFlags Flags = 0);
