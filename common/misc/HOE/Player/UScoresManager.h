#pragma once
// The score keeper of the challenge mode. Each object the player finds is worth points, the more
// the sooner it is found after the previous find (or the start): the worth falls linearly from
// ItemScoreMax at once to ItemScoreMin after ItemScoreTime seconds and stays there. A find within
// ComboTime seconds of the previous one is a combo. The keeper also counts coins and hints for
// the score sheet, and keeps the game time of the challenge.
//
// It lives on the game screen, which owns it, updates it every frame, tells it of every object
// picked and of every coin and hint gained; it shows the score in the screen's label
// "GameInterface\Score\Label", and the panel "GameInterface\Score" only in the challenge mode.
// Main thread only.

#include "UGClassDesc.h"
#include "UGObject.h"

#include <cstdint>
#include <string>

class TGLabel;
class TGWindow;
class TGXMLNode;

// The tuning of the score: the "ScoreMode" element of "Misc.cfg".
struct TScoreMode {
    int ItemScoreMax = 0;     // points for an object found at once
    int ItemScoreMin = 0;     // points for an object found slowly
    double ItemScoreTime = 0; // seconds after which an object is worth ItemScoreMin
    double ComboTime = 0;     // seconds within which the next find is a combo

    // The four attributes of Element, all required. A missing one (or a missing Element) is a
    // data error of "cfg\Misc.cfg" naming it ("Attribute \"ComboTime\" not found", "Element
    // \"ScoreMode\" not found"); its value stays 0, so play goes on with a score that gives
    // nothing for it.
    static TScoreMode Read(const TGXMLNode* Element);
};

class TScoresManager : public TGObject {
    TG_CLASS(TScoresManager, TGObject)
    TG_CLASS_DESC()
    // Window is the game screen (not owned; it must outlive the keeper, as the owner it is in the
    // game), ChallengeMode whether the screen plays the challenge mode, ScoreMode the "ScoreMode"
    // element of "Misc.cfg" (null when the document has none), read once here (TScoreMode::Read).
    // Starts Reset and with the timer restarted; shows "GameInterface\Score" exactly in the
    // challenge mode. A window without that widget is a data error; a null Window shows nothing.
    TScoresManager(TGObject* AOwner, TGWindow* Window, bool ChallengeMode, const TGXMLNode* ScoreMode);

    // A new game: no score, combos, coins, hints or game time; the combo timer at 100 seconds,
    // so that the first find is no combo unless ComboTime exceeds that.
    void Reset();
    // The worth of the next find starts again from ItemScoreMax.
    void RestartTimer();
    // Advances the timers by Interval seconds, then writes the score, a CR and the worth of a find
    // now into the label "GameInterface\Score\Label" ("120\r85"). A window without that label is
    // a data error, reported once.
    void Update(float Interval);
    // Draws nothing: the window shows the label.
    void Draw() {}

    // The worth of a find now: ItemScoreMin + (ItemScoreMax - ItemScoreMin) * k, rounded to the
    // nearest integer (halves to even), where k falls from 1 at the last restart to 0 after
    // ItemScoreTime seconds. An ItemScoreTime of 0 or less gives ItemScoreMax only at the very
    // moment of the restart and ItemScoreMin after any time.
    int GetItemScore() const;
    // An object was found: a combo when it came less than ComboTime seconds after the previous
    // find, its worth is added to the score, and the combo timer and the worth start again.
    void ObjectPicked();
    // The profile gained one coin or one hint.
    void AddCoin() { ++FCoins; }
    void AddHint() { ++FHints; }

    int GetScore() const { return FScore; }
    int GetCombos() const { return FCombos; }
    int GetCoins() const { return FCoins; }
    int GetHints() const { return FHints; }
    // The time played since Reset as whole minutes, ":" and the remaining whole seconds with a
    // leading "0" below 10: "2:05" for 125.7 seconds.
    std::string GetGameTime() const;
    const TScoreMode& GetScoreMode() const { return FMode; }

private:
    // The label, or null after reporting (once) that the window lacks it.
    TGLabel* FindLabel();

    TGWindow* FWindow;
    TScoreMode FMode;
    // Seconds. Doubles, so that a long session neither stalls nor skews the clocks.
    double FGameTimer = 0;
    double FTimer = 0;
    double FComboTimer = 0;
    int FScore = 0;
    int FCombos = 0;
    int FCoins = 0;
    int FHints = 0;
    bool FLabelReported = false;
};
