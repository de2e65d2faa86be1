#pragma once
// The whole game stood up headless, as the program plays it: the application over a data folder,
// the game data with its first profile, and the game screen over the profile's current location.
#include "UApp.h"
#include "UGameData.h"
#include "UGameScreen.h"
#include "UGameStart.h"

// The score element the game screen reads from "Misc.cfg", for test data that plays a location.
inline const char* const PlayedGameScoreMode =
    "<ScoreMode HintScore=\"150\" ComboScore=\"80\" CoinScore=\"40\" ItemScoreMax=\"120\" "
    "ItemScoreMin=\"20\" ItemScoreTime=\"25\" ComboTime=\"3\"/>";

class TPlayedGame {
public:
    TPlayedGame() = default;
    TPlayedGame(const TPlayedGame&) = delete;
    TPlayedGame& operator=(const TPlayedGame&) = delete;
    ~TPlayedGame() { Stop(); }

    // Raises whatever starting the application or the game screen raises.
    void Start(const TGAppParams& Params) {
        A.reset(new TApp(Params));
        A->Initialize();
        GameData = new TGameData(A.get());
        GameData->Initialize();
        Screen = StartGameScreen();
    }
    // The game screen goes first (which saves the profile), then the application.
    void Stop() {
        Screen.reset();
        GameData = nullptr;
        if (A) A->Finalize();
        A.reset();
    }

    TGPtr<TApp> A;
    TGPtr<TGameScreen> Screen;
};
