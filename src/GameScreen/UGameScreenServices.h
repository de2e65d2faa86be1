#pragma once
// What the game screen answers for the rest of the game while it exists: the behaviours'
// services (flights, the cursor, the raven, the score), the locations' services (the item book,
// the music, the skip button, the speech positions), the flow's services (speech through the
// active location's queue and the screen's bubble and voice-overs; the raven and the cheats) and
// the profile's services (a game screen exists; its flights land before a save). Made by the
// screen after its helpers, they install themselves and put back what was installed before when
// they go. Main thread only.

#include <memory>

class TGameScreen;
class TLocation;

class TGameScreenServices {
public:
    explicit TGameScreenServices(TGameScreen& Screen);
    ~TGameScreenServices();
    TGameScreenServices(const TGameScreenServices&) = delete;
    TGameScreenServices& operator=(const TGameScreenServices&) = delete;

    // The speech services follow the active location's queue and positions.
    void LocationChanged(TLocation* Location);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
