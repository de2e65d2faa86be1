// The story clock: reading "H:M", the two-digit text form, comparison by total minutes and the
// never negative difference.
#include "UGameTime.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Each row gives the hour and minute FromString must return. Spaces around the numbers, hours past
// 24, minutes past 59, a leading minus and the "$A" and "0x1F" forms (read as 10 and 31) are all
// accepted. Range is not checked at this point.
TEST(GameTimeTest, ReadsHoursBeforeAndMinutesAfterTheFirstColon) {
    const struct {
        const char* Text;
        int Hour;
        int Minute;
    } Cases[] = {
        {"7:5", 7, 5},         {"07:05", 7, 5},     {"24:00", 24, 0},  {"0:0", 0, 0},
        {" 12 : 30 ", 12, 30}, {"100:75", 100, 75}, {"-1:30", -1, 30}, {"$A:0x1F", 10, 31},
    };
    // Case.Text is streamed with each expectation so that a failing row names its input.
    for (const auto& Case : Cases) {
        const TGameTime Time = TGameTime::FromString(Case.Text);
        EXPECT_EQ(Time.Hour, Case.Hour) << Case.Text;
        EXPECT_EQ(Time.Minute, Case.Minute) << Case.Text;
    }
}

// Each text lacks a side of the colon, has a second colon, has a side that is no whole number, or
// has an hour too large to read. The message always quotes the whole text in single quotes, so the
// empty text gives "'' is not a valid game time".
TEST(GameTimeTest, ATextThatIsNoTimeRaisesTheGenericErrorNamingIt) {
    for (const char* Text :
         {"", "7", "0700", ":", "7:", ":5", "7:5:0", "seven:five", "7.5:0", "1:2x", "99999999999:0"}) {
        try {
            TGameTime::FromString(Text);
            // This line is reached only when FromString returned. ADD_FAILURE records the failure
            // without leaving the loop, so the remaining texts are still tried.
            ADD_FAILURE() << "no error for '" << Text << "'";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "'" + std::string(Text) + "' is not a valid game time");
        }
    }
}

// Fields below ten get a leading zero. Longer hours are written in full, as 123 gives "123:59".
TEST(GameTimeTest, PrintsHoursAndMinutesWithTwoDigitsBelowTen) {
    const struct {
        TGameTime Time;
        const char* Text;
    } Cases[] = {{{7, 5}, "07:05"},  {{24, 0}, "24:00"},    {{0, 0}, "00:00"},
                 {{10, 9}, "10:09"}, {{123, 59}, "123:59"}, {{9, 10}, "09:10"}};
    for (const auto& Case : Cases) {
        EXPECT_EQ(Case.Time.AsString(), Case.Text);
        // What it prints reads back as the same time.
        EXPECT_EQ(TGameTime::FromString(Case.Time.AsString()), Case.Time) << Case.Text;
    }
}

// Comparison works on TotalMinutes, Hour * 60 + Minute, so fields outside a clock's range still
// order consistently.
TEST(GameTimeTest, ComparesByTotalMinutes) {
    const TGameTime Nine{9, 0};
    EXPECT_GT(TGameTime({9, 1}), Nine);
    EXPECT_FALSE(Nine > Nine);
    EXPECT_FALSE(TGameTime({8, 59}) > Nine);
    // Minutes past 59 count as hours.
    EXPECT_GT(TGameTime({8, 61}), Nine);
    // Equality also goes by the total: 8 * 60 + 60 = 540 = 9 * 60, so {8, 60} equals {9, 0}
    // although the fields differ.
    EXPECT_EQ(TGameTime({8, 60}), Nine);
    EXPECT_EQ(TGameTime({8, 60}).TotalMinutes(), 540);
    // 23 * 60 + 59 = 1439, which is less than 24 * 60 = 1440.
    EXPECT_LT(TGameTime({23, 59}), TGameTime({24, 0}));
}

// The difference of the totals is split back into hours and minutes. For 10:15 - 7:40 that is 615
// - 460 = 155 = 2:35, and for {3, 0} - {0, -30} it is 180 + 30 = 210 = 3:30. A negative difference
// gives 0:00.
TEST(GameTimeTest, SubtractionGivesTheNonNegativeDifferenceInHoursAndMinutes) {
    const struct {
        TGameTime A, B;
        int Hour, Minute;
    } Cases[] = {
        {{24, 0}, {23, 30}, 0, 30}, // the edge case of the watch
        {{1, 0}, {2, 0}, 0, 0},     // never negative
        {{10, 15}, {7, 40}, 2, 35}, {{5, 5}, {5, 5}, 0, 0},
        {{0, 130}, {0, 0}, 2, 10},  {{3, 0}, {0, -30}, 3, 30},
    };
    for (const auto& Case : Cases) {
        const TGameTime D = Case.A - Case.B;
        EXPECT_EQ(D.Hour, Case.Hour) << Case.A.AsString() << " - " << Case.B.AsString();
        EXPECT_EQ(D.Minute, Case.Minute) << Case.A.AsString() << " - " << Case.B.AsString();
    }
}

// The fields are extreme values of std::int32_t. A total of Max * 61 only fits in 64 bits.
TEST(GameTimeTest, ExtremeFieldsNeitherOverflowNorWrap) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    const TGameTime Latest{Max, Max}, Earliest{Min, Min};
    EXPECT_GT(Latest, Earliest);
    EXPECT_EQ(Latest.TotalMinutes(), std::int64_t(Max) * 61);
    // The true difference, 61 * (Max - Min) minutes, has an hour count far beyond int32. The test
    // expects the hour to stop at Max rather than wrap, with the minute still in 0..59.
    const TGameTime D = Latest - Earliest;
    EXPECT_EQ(D.Hour, Max);
    EXPECT_GE(D.Minute, 0);
    EXPECT_LT(D.Minute, 60);
    // The negative difference collapses to the default-constructed time, as in the "never
    // negative" row above.
    EXPECT_EQ(Earliest - Latest, TGameTime());
}

} // namespace
