#pragma once
// Random clicking in a scene is punished: every incorrect click of the player's (a press over the
// location that nothing accepts, or on an object that cannot be picked now) is reported to the
// game screen's click-sequence checker, which fails the sequence after five incorrect clicks
// within less than three seconds, or after seven since the last reset. A click that an object
// accepts resets it, and so does the raven when it brings the lamp back.
//
// Time stamps are the application's frame tick count (all clicks handled between two frames carry
// the same one); without an application object, the process's clock (GetClock), which tests
// step by hand. Main thread only.

#include "UGObject.h"
#include "UPlayAids.h"

#include <array>
#include <cstdint>
#include <vector>

// The fast-click criterion: the last five incorrect clicks must span at least three seconds.
class TFastClicksChecker : public TGObject {
    TG_CLASS(TFastClicksChecker, TGObject)
    explicit TFastClicksChecker(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    static constexpr int CQueueSize = 5;
    static constexpr std::int64_t CMinSpan = 3000; // ms from the first to the fifth click

    // Records the current tick count; once five are kept, the oldest drops out.
    void Click();
    // True while fewer than five clicks are kept, or the oldest of the five lies at least
    // CMinSpan ms before now.
    bool Check() const;
    void Reset() { FClickCount = 0; }
    int GetClickCount() const { return FClickCount; }

private:
    std::array<std::int64_t, CQueueSize> FClickQueue{}; // oldest first
    int FClickCount = 0;                                // valid entries of FClickQueue
};

// The count criterion: at most six incorrect clicks since the last reset.
class TIncorrectClicksChecker : public TGObject {
    TG_CLASS(TIncorrectClicksChecker, TGObject)
    explicit TIncorrectClicksChecker(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    static constexpr int CMaxClicks = 7; // the click that fails the check

    void Click() { ++FCount; }
    bool Check() const { return FCount < CMaxClicks; }
    void Reset() { FCount = 0; }
    int GetCount() const { return FCount; }

private:
    int FCount = 0;
};

// Both criteria, the auditors that judge each sequence once, and the counting mode of code that
// turns one press into several simulated ones. As the game screen's click checker it judges for
// one auditor of its own (HasChanged, CheckSequence, RegisterCheck).
class TClickSequenceChecker : public TGObject, public TClickCheckerAid {
    TG_CLASS(TClickSequenceChecker, TGObject)
    explicit TClickSequenceChecker(TGObject* AOwner = nullptr);

    // Reports one incorrect click. In counting mode only the counter goes up; otherwise a new
    // sequence begins for every auditor and both criteria see the click.
    void IncorrectClick();
    // Whether both criteria pass.
    bool Check() const;
    // Resets both criteria; counting mode and the auditors stay as they are.
    void Reset() override;
    // Marks Key as having judged the current sequence.
    void RegisterCheck(const void* Key);
    // Whether Key has not judged the current sequence yet.
    bool Changed(const void* Key) const;
    // Enters counting mode with the counter at 0; nothing when it is on already (the count runs
    // on).
    void StartCountClicks();
    // Leaves counting mode and answers the clicks counted (the counter goes back to 0).
    int PopClickCounter();
    bool GetIsCounting() const { return FIsCounting; }

    TFastClicksChecker* GetFastClicksChecker() const { return FFastClicksChecker; }
    TIncorrectClicksChecker* GetIncorrectClicksChecker() const { return FIncorrectClicksChecker; }

    // --- As the game screen's click checker (one auditor: CScreenAuditor) ---
    bool IsCounting() override { return FIsCounting; }
    void RegisterIncorrectClick() override { IncorrectClick(); }
    bool HasChanged() override { return Changed(CScreenAuditor); }
    bool CheckSequence() override { return Check(); }
    void RegisterCheck() override { RegisterCheck(CScreenAuditor); }
    static const void* const CScreenAuditor;

private:
    TFastClicksChecker* FFastClicksChecker;           // owned
    TIncorrectClicksChecker* FIncorrectClicksChecker; // owned
    std::vector<const void*> FAuditors;               // keys that judged the current sequence
    bool FIsCounting = false;
    int FCounter = 0;
};
