// The start-up log: how progress maps onto the bar, and the quarter second before the window
// shows.
#include "UGClock.h"
#include "UGHeadlessWindowHost.h"
#include "UStartupLog.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupLogTest, CachingAndLoadingShareTheBar) {
    struct Step {
        bool Caching; // SetCachingProgress(Value) or SetProgress(Value)
        double Value;
        int Position;
    };
    struct Case {
        bool NoPreload;
        bool NoCache;
        std::vector<Step> Steps;
    };
    const Case Cases[] = {
        // Caching fills three quarters, loading after it the last quarter.
        {false,
         false,
         {{true, 0.4, 30}, {true, 1.0, 75}, {false, 0, 75}, {false, 50, 87}, {false, 100, 100}}},
        // Without preloading caching fills the whole bar.
        {true, false, {{true, 0.4, 40}, {true, 0.125, 12}, {true, 0.135, 14}}},
        // Without caching, or before any caching, loading has the whole bar.
        {false, true, {{true, 0.4, 30}, {false, 60, 60}}},
        {false, false, {{false, 60, 60}, {false, 100, 100}}},
    };
    for (const Case& C : Cases) {
        TGFakeClock Clock;
        TGHeadlessWindowHost Host;
        TStartupLog Log(&Host, C.NoPreload, C.NoCache, &Clock);
        for (const Step& S : C.Steps) {
            SCOPED_TRACE(::testing::Message() << "NoPreload " << C.NoPreload << " NoCache " << C.NoCache
                                              << " " << (S.Caching ? "caching " : "progress ") << S.Value);
            if (S.Caching)
                Log.SetCachingProgress(float(S.Value));
            else
                Log.SetProgress(std::int32_t(S.Value));
            EXPECT_EQ(Log.GetForm().GetPosition(), S.Position);
            // The bar picture is 250 pixels wide: 2.5 pixels per percent, truncated.
            EXPECT_EQ(Host.GetProgress().BarWidth, int(S.Position * 2.5));
        }
    }
}

TEST(StartupLogTest, TheWindowShowsOnlyAfterAQuarterSecond) {
    TGFakeClock Clock;
    TGHeadlessWindowHost Host;
    {
        TStartupLog Log(&Host, true, true, &Clock);
        // A start that is over within 250 ms never shows the window.
        for (int Percent = 0; Percent <= 100; Percent += 20) {
            Log.SetProgress(Percent);
            Clock.AdvanceMs(49);
        }
        EXPECT_EQ(Host.GetProgress().ShowCount, 0);
        Log.SetProgress(100); // 294 ms after the first report

        EXPECT_TRUE(Host.GetProgress().Visible);
        Log.SetProgress(100);
        EXPECT_EQ(Host.GetProgress().ShowCount, 1);
    }
    // The window goes with the log.
    EXPECT_FALSE(Host.GetProgress().Visible);
}

TEST(StartupLogTest, TheFirstReportOnlyStartsTheWaitEvenAfterALongStart) {
    TGFakeClock Clock;
    Clock.AdvanceMs(5000);
    TGHeadlessWindowHost Host;
    TStartupLogForm Form(&Host, &Clock);
    Form.TryToShow();
    EXPECT_FALSE(Form.GetVisible());
    Clock.AdvanceMs(250);
    Form.TryToShow();
    EXPECT_TRUE(Form.GetVisible());
    EXPECT_FLOAT_EQ(Form.GetImageStep(), 2.5f);
    Form.SetPosition(33);
    EXPECT_EQ(Form.GetBarPixels(), 82);
}

} // namespace
