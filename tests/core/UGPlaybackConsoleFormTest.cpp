// The playback console's model: speeds, captions, times and the play-until arithmetic.
#include "UGPlaybackConsoleForm.h"
#include "UGError.h"
#include "UGHeadlessWindowHost.h"

#include <gtest/gtest.h>

namespace {

// Records whatever the form sets and reports the times the test chooses. EndTime starts at 45000
// ms, and BreakTime starts at -1 until the form sets it.
class TFakeConsolePlayer : public IGPlaybackConsolePlayer {
public:
    std::int64_t GetCurTime() const override { return CurTime; }
    std::int64_t GetEndTime() const override { return EndTime; }
    void SetBreakTime(std::int64_t Value) override { BreakTime = Value; }
    void SetSpeed(float Value) override { Speed = Value; }
    void SetStepByStep(bool Value) override { StepByStep = Value; }
    bool GetPaused() const override { return Paused; }
    void SetPaused(bool Value) override { Paused = Value; }
    void Terminate() override { ++Terminations; }

    std::int64_t CurTime = 0;
    std::int64_t EndTime = 45000;
    std::int64_t BreakTime = -1;
    float Speed = 0;
    bool StepByStep = false;
    bool Paused = true;
    int Terminations = 0;
};

class PlaybackConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host.SetQuiet(true);
        // Each test starts from a form initialized on this player; only the file name part of the
        // path is shown.
        Form.Initialize(&Player, "/home/someone/Recordings/2026-01-02 10.00.00.rec");
    }
    TGHeadlessWindowHost Host;
    TFakeConsolePlayer Player;
    // Declared after Host because members are built in declaration order and the form takes Host's
    // address.
    TGPlaybackConsoleForm Form{&Host};
};

// Tenths are cut, not rounded: 99 ms gives .0 and 59999 gives 59.9. Hours do not wrap at 24, so
// 90061234 ms is 25 h 1 min 1.234 s, shown as 25:01:01.2.
TEST(PlaybackConsoleTimeTest, TicksToHHMMSSmShowsTenthsAndUnwrappedHours) {
    const struct {
        std::int64_t Ms;
        const char* Text;
    } Cases[] = {
        {0, "00:00:00.0"},        {99, "00:00:00.0"},         {100, "00:00:00.1"},     {59999, "00:00:59.9"},
        {60000, "00:01:00.0"},    {3599999, "00:59:59.9"},    {3600000, "01:00:00.0"}, {45000, "00:00:45.0"},
        {90061234, "25:01:01.2"}, {360000000, "100:00:00.0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Ms);
        EXPECT_EQ(TicksToHHMMSSm(C.Ms), C.Text);
    }
}

// The three parts are summed with no range check: 00:-1:90 gives -60000 + 90000 = 30000. 00:00:-1
// is refused because the total is negative. On refusal Ticks keeps its -7.
TEST(PlaybackConsoleTimeTest, TimeMarkersNeedThreeIntegerPartsAndANonNegativeResult) {
    const struct {
        const char* Marker;
        bool Valid;
        std::int64_t Ticks;
    } Cases[] = {
        {"00:00:00", true, 0},
        {"00:01:30", true, 90000},
        {"1:2:3", true, 3723000},
        {"00:00:90", true, 90000},
        {"00:-1:90", true, 30000},
        {"1:30", false, 0},
        {"", false, 0},
        {"00:01:30:00", false, 0},
        {"00:01:", false, 0},
        {"aa:bb:cc", false, 0},
        {"00:00:-1", false, 0},
        {"00:01:30.5", false, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Marker);
        std::int64_t Ticks = -7;
        EXPECT_EQ(TimeMarkerToTicks(C.Marker, Ticks), C.Valid);
        EXPECT_EQ(Ticks, C.Valid ? C.Ticks : -7);
    }
}

TEST_F(PlaybackConsoleTest, InitializeShowsTheFileNameAndAppliesTheNormalSpeed) {
    EXPECT_EQ(Form.edFileName, "2026-01-02 10.00.00.rec");
    EXPECT_EQ(Form.lbSpeed, "Speed: normal");
    EXPECT_FLOAT_EQ(Player.Speed, 1.0f);
    EXPECT_EQ(Form.edTotalTime, "00:00:45.0");
    // The form starts hidden and refuses to be closed.
    EXPECT_FALSE(Form.GetVisible());
    bool CanClose = true;
    Form.FormCloseQuery(CanClose);
    EXPECT_FALSE(CanClose);
}

// Positions 1 to 7 each set one factor and label; 0 and 8 raise.
TEST_F(PlaybackConsoleTest, EachTrackBarPositionNamesAndSetsItsSpeed) {
    const struct {
        int Position;
        float Factor;
        const char* Label;
    } Cases[] = {
        {1, 0.1f, "Speed: slowest (x0.1)"},   {2, 0.25f, "Speed: very slow (x0.25)"},
        {3, 0.5f, "Speed: slow (x0.5)"},      {4, 1.0f, "Speed: normal"},
        {5, 2.0f, "Speed: fast (x2)"},        {6, 4.0f, "Speed: very fast (x4)"},
        {7, 100.0f, "Speed: fastest (x100)"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Position);
        Form.tbSpeed = C.Position;
        Form.tbSpeedChange();
        EXPECT_EQ(Form.lbSpeed, C.Label);
        EXPECT_FLOAT_EQ(Player.Speed, C.Factor);
    }
    for (const int Bad : {0, 8}) {
        Form.tbSpeed = Bad;
        EXPECT_THROW(Form.tbSpeedChange(), Exception);
    }
}

// Ten steps either way stop at position 7 or 1, and one step up from 1 gives position 2.
TEST_F(PlaybackConsoleTest, SpeedUpAndDownStayWithinTheTrackBar) {
    for (int I = 0; I < 10; ++I)
        Form.SpeedUp();
    EXPECT_EQ(Form.tbSpeed, 7);
    EXPECT_FLOAT_EQ(Player.Speed, 100.0f);
    for (int I = 0; I < 10; ++I)
        Form.SpeedDown();
    EXPECT_EQ(Form.tbSpeed, 1);
    EXPECT_FLOAT_EQ(Player.Speed, 0.1f);
    Form.SpeedUp();
    EXPECT_EQ(Form.lbSpeed, "Speed: very slow (x0.25)");
}

// Step mode decides the caption before pause is looked at.
TEST_F(PlaybackConsoleTest, ThePlayButtonsCaptionFollowsStepModeThenPause) {
    const struct {
        bool StepByStep;
        bool Paused;
        const char* Caption;
    } Cases[] = {
        {false, true, "Play (Space)"},
        {false, false, "Pause (Space)"},
        {true, true, "Step (Space)"},
        {true, false, "Step (Space)"},
    };
    for (const auto& C : Cases) {
        Form.cbStepByStep = C.StepByStep;
        Player.Paused = C.Paused;
        Form.Refresh();
        EXPECT_EQ(Form.btPlay, C.Caption) << C.StepByStep << C.Paused;
    }
}

TEST_F(PlaybackConsoleTest, RefreshShowsElapsedLeftAndProgress) {
    // 15000 of 45000 ms gives 30000 left and 15000 × 100 / 45000 = 33 percent, cut down from 33.3.
    Player.CurTime = 15000;
    Form.Refresh();
    EXPECT_EQ(Form.edElapsedTime, "00:00:15.0");
    EXPECT_EQ(Form.edLeftTime, "00:00:30.0");
    EXPECT_EQ(Form.pbProgress, 33);
    Player.EndTime = 0; // no division by an empty length
    Player.CurTime = 0;
    Form.Refresh();
    EXPECT_EQ(Form.pbProgress, 0);
}

TEST_F(PlaybackConsoleTest, PlayUntilSetsTheBreakTimeByItem) {
    Player.EndTime = 300000;
    const struct {
        int Item;
        std::int64_t BreakTime;
    } Cases[] = {
        {puTheEnd, NoBreakTime},    {pu120SecBeforeEnd, 180000}, {pu90SecBeforeEnd, 210000},
        {pu60SecBeforeEnd, 240000}, {pu30SecBeforeEnd, 270000},  {pu10SecBeforeEnd, 290000},
        {pu5SecBeforeEnd, 295000},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(PlayUntilItems[std::size_t(C.Item)]);
        Form.cbPlayUntil = C.Item;
        Form.cbPlayUntilChange();
        EXPECT_EQ(Player.BreakTime, C.BreakTime);
    }
    // Before the start of a short recording: no break at all.
    Player.EndTime = 45000;
    // 45000 − 60000 would be negative, so the break is put at 0 and no message is shown.
    Form.cbPlayUntil = pu60SecBeforeEnd;
    Form.cbPlayUntilChange();
    EXPECT_EQ(Player.BreakTime, 0);
    EXPECT_TRUE(Host.GetMessages().empty());
}

TEST_F(PlaybackConsoleTest, TimeMarkerBreaksAtTheMarkerOrComplainsAndFallsBackToTheEnd) {
    Form.cbPlayUntil = puTimeMarker;
    Form.edTimeMarker = "00:01:30";
    // A valid marker becomes the break time directly, and the list keeps its choice.
    Form.cbPlayUntilChange();
    EXPECT_EQ(Player.BreakTime, 90000);
    EXPECT_EQ(Form.cbPlayUntil, puTimeMarker);

    // An invalid marker turns the list back to puTheEnd, clears the break, and posts one error to
    // the host.
    Form.edTimeMarker = "1:30";
    Form.cbPlayUntilChange();
    EXPECT_EQ(Player.BreakTime, NoBreakTime);
    EXPECT_EQ(Form.cbPlayUntil, puTheEnd);
    ASSERT_EQ(Host.GetMessages().size(), 1u);
    EXPECT_EQ(Host.GetMessages()[0].Kind, mkError);
    EXPECT_EQ(Host.GetMessages()[0].Caption, " Playback console");
    EXPECT_EQ(Host.GetMessages()[0].Text, "Time marker format must be HH:MM:SS");
}

TEST_F(PlaybackConsoleTest, ButtonsAndTogglesDriveThePlayer) {
    // The play button flips the player between paused and playing.
    Form.btPlayClick();
    EXPECT_FALSE(Player.Paused);
    Form.btPlayClick();
    EXPECT_TRUE(Player.Paused);

    Form.Show();
    // Toggling step mode sets the player, moves focus to the play button and refreshes the
    // caption.
    Form.ToggleStepByStep();
    EXPECT_TRUE(Player.StepByStep);
    EXPECT_EQ(Form.GetFocus(), cfPlay);
    EXPECT_EQ(Form.btPlay, "Step (Space)"); // refreshed because visible
    Form.ToggleStepByStep();
    EXPECT_FALSE(Player.StepByStep);

    Form.cbPlayUntil = pu5SecBeforeEnd;
    // Only the list is reset; the change handler does not run, so BreakTime keeps the fake's
    // initial -1.
    Form.PlayUntilEnd();
    EXPECT_EQ(Form.cbPlayUntil, puTheEnd);
    EXPECT_EQ(Player.BreakTime, -1); // the list went back without firing

    Form.btContinueGameClick();
    EXPECT_EQ(Player.Terminations, 1);
}

TEST_F(PlaybackConsoleTest, HidingTheDialogWhenPlayingWaitsWhilePaused) {
    // The hide box hides a visible form only while the player is playing; when paused the form
    // stays shown.
    Form.Show();
    Form.cbHideDialog = true;
    Player.Paused = true;
    Form.cbHideDialogClick();
    EXPECT_TRUE(Form.GetVisible());
    Player.Paused = false;
    Form.cbHideDialogClick();
    EXPECT_FALSE(Form.GetVisible());
}

} // namespace
