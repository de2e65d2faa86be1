#pragma once
// The game's start-up sink: moves the progress window's bar. A caching phase fills the first
// three quarters of the bar and the loading that follows the last quarter; without preloading the
// caching phase fills the whole bar.

#include "UGAppParams.h"
#include "UStartupLogForm.h"

class TStartupLog : public TGAbstractStartupLog {
public:
    // Host and Clock as for the form. NoPreload and NoCache are the resource library's flags,
    // which choose how the bar is shared.
    TStartupLog(IGWindowHost* Host, bool NoPreload, bool NoCache, IGClock* Clock = nullptr);

    // Frac of the caching phase, 0 to 1: the bar moves to Frac x 100 without preloading, else
    // to Frac x 75, rounded.
    void SetCachingProgress(float Frac) override;
    // Percent of loading: after a caching phase (with caching on) it maps into the last quarter
    // of the bar (Percent div 4 + 75).
    void SetProgress(std::int32_t Percent) override;

    TStartupLogForm& GetForm() { return FStartupLogForm; }
    bool GetDoCaching() const { return FDoCaching; }

private:
    // Lets the window repaint and input arrive while start-up is busy.
    static void ProcessMessages();

    bool FDoCaching = false;
    bool FNoPreload;
    bool FNoCache;
    TStartupLogForm FStartupLogForm;
};
