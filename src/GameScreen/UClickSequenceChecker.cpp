/*
 * Implements the two criteria and the checker that combines them. IncorrectClick feeds both
 * criteria, unless counting mode turns the click into a plain count. Clearing the auditor list
 * begins a new sequence for every auditor.
 */
#include "UClickSequenceChecker.h"

#include "UGApp.h"
#include "UGClock.h"

#include <algorithm>

namespace {

std::int64_t TickCount() {
    // Without an application object, the process clock is read instead.
    return App ? App->GetTickCount() : GetClock().GetMilliseconds();
}

// Only the address of this constant is used, as the screen auditor's unique key.
const char ScreenAuditorKey = 0;

} // namespace

// --- TFastClicksChecker -----------------------------------------------------------------------

void TFastClicksChecker::Click() {
    if (FClickCount < CQueueSize) {
        // Fill phase: click counts 0 to 4 write slots 0 to 4 in turn.
        FClickQueue[std::size_t(FClickCount++)] = TickCount();
        return;
    }
    // Once the queue is full, it shifts left one slot so the oldest entry drops out and the newest
    // goes to the back; FClickCount stays 5.
    std::move(FClickQueue.begin() + 1, FClickQueue.end(), FClickQueue.begin());
    FClickQueue.back() = TickCount();
}

bool TFastClicksChecker::Check() const {
    // The span is measured to now, not to the fifth click. With clicks at 1000, 1500, 2000, 2500
    // and 3900 ms, Check fails at 3900 (2900 < 3000) and passes again from 4000 onward.
    return FClickCount < CQueueSize || TickCount() - FClickQueue.front() >= CMinSpan;
}

// --- TClickSequenceChecker --------------------------------------------------------------------

const void* const TClickSequenceChecker::CScreenAuditor = &ScreenAuditorKey;

TClickSequenceChecker::TClickSequenceChecker(TGObject* AOwner)
    : TGObject(AOwner), FFastClicksChecker(new TFastClicksChecker(this)),
      FIncorrectClicksChecker(new TIncorrectClicksChecker(this)) {}

void TClickSequenceChecker::IncorrectClick() {
    // A counted click reaches neither criterion and leaves the auditors as they are.
    if (FIsCounting) {
        ++FCounter;
        return;
    }
    // Clearing the list makes Changed true again for every key.
    FAuditors.clear();
    FFastClicksChecker->Click();
    FIncorrectClicksChecker->Click();
}

bool TClickSequenceChecker::Check() const {
    return FFastClicksChecker->Check() && FIncorrectClicksChecker->Check();
}

void TClickSequenceChecker::Reset() {
    FFastClicksChecker->Reset();
    FIncorrectClicksChecker->Reset();
}

void TClickSequenceChecker::RegisterCheck(const void* Key) {
    // A key that is already registered is not added twice.
    if (!Changed(Key)) return;
    FAuditors.push_back(Key);
}

bool TClickSequenceChecker::Changed(const void* Key) const {
    return std::find(FAuditors.begin(), FAuditors.end(), Key) == FAuditors.end();
}

void TClickSequenceChecker::StartCountClicks() {
    // A second start keeps the running count.
    if (FIsCounting) return;
    FIsCounting = true;
    FCounter = 0;
}

int TClickSequenceChecker::PopClickCounter() {
    FIsCounting = false;
    const int Result = FCounter;
    FCounter = 0;
    return Result;
}
