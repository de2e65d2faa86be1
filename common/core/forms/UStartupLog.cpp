/*
 * Routes start-up reports to the progress form. Each report first lets the form decide whether to
 * show itself, then moves the bar, then pumps pending events when an event pump is set.
 */
#include "UStartupLog.h"

#include "UGEventPump.h"
#include "UGNumbers.h"

TStartupLog::TStartupLog(IGWindowHost* Host, bool NoPreload, bool NoCache, IGClock* Clock)
    : FNoPreload(NoPreload), FNoCache(NoCache), FStartupLogForm(Host, Clock) {}

void TStartupLog::SetCachingProgress(float Frac) {
    FDoCaching = true;
    FStartupLogForm.TryToShow();
    FStartupLogForm.SetPosition(std::int32_t(Round(double(Frac) * (FNoPreload ? 100.0 : 75.0))));
    ProcessMessages();
}

void TStartupLog::SetProgress(std::int32_t Percent) {
    FStartupLogForm.TryToShow();
    // For example, Percent 40 after a caching phase gives 40 / 4 + 75 = 85.
    if (!FNoCache && FDoCaching) Percent = Percent / 4 + 75;
    FStartupLogForm.SetPosition(Percent);
    ProcessMessages();
}

void TStartupLog::ProcessMessages() {
    if (EventPump) EventPump->ProcessMessages();
}
