#pragma once
// The play aids of the game screen, seen through what the screen asks of each: the hint raven, the
// lamp, the pocket watch, the click-sequence checker, the cursor, the tool hint, the particles of
// play, and the windows the screen opens over itself (in-game menu, journal, messages, cinematics,
// the intro, the scores, confirmations, the location jumps). The screen owns one of each; every
// aid starts as its null implementation, which shows nothing and refuses what can be refused, and
// the real aid replaces it (TGameScreen::SetAids) without the screen's code changing. Main thread
// only.

#include "UGMath.h"

#include <string>

class TGameObject;

// The hint raven: flies to objects the player asks for, takes hints, steals the lamp.
class TRavenAid {
public:
    virtual ~TRavenAid() = default;
    // Whether a hint can be given now (the raven is free and holds a hint).
    virtual bool CanHint() { return false; }
    // Whether the raven's picture covers the screen point P.
    virtual bool IsHit(TGPoint P) {
        (void)P;
        return false;
    }
    // Sends the raven to Object (a hint, or a highlight asked for by a script).
    virtual void FlyTo(TGameObject* Object) { (void)Object; }
    // Whether the raven is back in its idle or away state (a hint is over).
    virtual bool IsIdleOrAway() { return true; }
    virtual void KillSparks() {}
    // A failed click sequence: the raven takes the lamp away.
    virtual void StealLamp() {}
    // Puts the raven on screen at once.
    virtual void ShowAtOnce() {}
    virtual bool CanTakeHint() { return false; }
    virtual bool HasHints() { return false; }
    virtual void AddHint() {}
    virtual void HintFinishedFlying() {}
    virtual void Update(int Elapsed) { (void)Elapsed; }
    virtual void Draw() {}
};

// The lamp: lights the object the raven is asked about.
class TLampAid {
public:
    virtual ~TLampAid() = default;
    // The object the lamp shows now; null when none.
    virtual TGameObject* GetObject() { return nullptr; }
    virtual void SwitchTo(TGameObject* Object) { (void)Object; }
    virtual void SwitchOff() {}
    // Forgets its object (the location is about to change).
    virtual void ForgetObject() {}
    // The screen mode changed: its pictures are made again.
    virtual void Rebuild() {}
    virtual void Update(int Elapsed) { (void)Elapsed; }
    virtual void Draw() {}
};

// The pocket watch and its window of location jumps.
class TPocketWatchAid {
public:
    virtual ~TPocketWatchAid() = default;
    // "HH:MM"; the watch shows it.
    virtual std::string GetTime() { return "00:00"; }
    virtual void SetTime(const std::string& Time) { (void)Time; }
    // The location set (1..4) the watch shows now; 0: none.
    virtual int GetCurrentLocationSet() { return 0; }
    // Whether the location of that identifier belongs to a set of the watch.
    virtual bool IsInLocationSet(const std::string& LocationID) {
        (void)LocationID;
        return false;
    }
    virtual void ShowWindow() {}
    virtual void ShowJumpWindow() {}
    virtual void Update(int Elapsed) { (void)Elapsed; }
};

// Catches quick or repeated wrong clicks.
class TClickCheckerAid {
public:
    virtual ~TClickCheckerAid() = default;
    virtual void Reset() {}
    // Whether the checker is counting the clicks of a sequence now.
    virtual bool IsCounting() { return false; }
    virtual void RegisterIncorrectClick() {}
    // Whether something changed since the last look; then CheckSequence tells whether the
    // sequence passed, and RegisterCheck closes the look.
    virtual bool HasChanged() { return false; }
    virtual bool CheckSequence() { return true; }
    virtual void RegisterCheck() {}
};

// The cursor, the tool hint and the particles of play: updated and drawn each frame.
class TFrameAid {
public:
    virtual ~TFrameAid() = default;
    virtual void Update(int Elapsed) { (void)Elapsed; }
    virtual void Draw() {}
};

// The windows the game screen opens over itself.
class TScreenWindowsAid {
public:
    virtual ~TScreenWindowsAid() = default;
    virtual void ShowInGameMenu() {}
    virtual void ShowJournal(int Page) { (void)Page; }
    // A message window ("NarratorWindow.win", "TutorialWindow.win") with a text or a picture.
    virtual void ShowMessage(const std::string& WindowURL, const std::string& Text,
                             const std::string& PictureURL) {
        (void)WindowURL, (void)Text, (void)PictureURL;
    }
    virtual void ShowCinematics(const std::string& URL, bool AutoHide, int UsefulTime, bool Transparent) {
        (void)URL, (void)AutoHide, (void)UsefulTime, (void)Transparent;
    }
    virtual void ShowPlayerStudy(int SceneIndex) { (void)SceneIndex; }
    virtual void ShowScores() {}
    virtual void ShowIntro() {}
    // Asks whether the puzzle should be solved for the player; false: no.
    virtual bool ConfirmSolve() { return false; }
};
