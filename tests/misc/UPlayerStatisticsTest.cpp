// The player's statistics: the play-time stamp from the current profile, the registrations' lines,
// formatting, and the "Statistics" element's lines through a whole document.
#include "UPlayerStatistics.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UGameObject.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// A profile whose play time the test sets; installed while it lives.
class TTestStatisticsHost final : public TStatisticsHost {
public:
    // Installing a host returns the one that was in place. It is kept in FPrevious so the
    // destructor can put it back, which makes hosts nest like a stack.
    TTestStatisticsHost() : FPrevious(SetStatisticsHost(this)) {}
    ~TTestStatisticsHost() override { SetStatisticsHost(FPrevious); }
    double GetPlayTime() override { return PlayTime; }
    // GetPlayTime returns this value unchanged, so a test can feed negative, NaN or infinite
    // seconds to see how the formatting copes.
    double PlayTime = 0;

private:
    TStatisticsHost* FPrevious;
};

// Seconds are rounded half to even before the split into minutes and seconds. 65.5 becomes 66
// (01:06) but 64.5 becomes 64 (01:04), and 59.5 becomes 60, which carries into a minute (01:00).
// Minutes are not wrapped into hours, so 6599.5 rounds to 6600 and reads 110:00. Negative, NaN and
// infinite times all show 00:00, including -0.6, which would round to -1.
TEST(PlayerStatisticsTest, PlayTimeIsRoundedHalfToEvenAsMinutesAndSeconds) {
    TTestStatisticsHost Host;
    const struct {
        double Seconds;
        const char* Text;
    } Cases[] = {
        {0, "00:00"},
        {65.5, "01:06"},
        {64.5, "01:04"},
        {0.5, "00:00"},
        {1.5, "00:02"},
        {59.5, "01:00"},
        {59.49, "00:59"},
        {425, "07:05"},
        {6000, "100:00"},
        {6599.5, "110:00"},
        {-3, "00:00"},
        {-0.6, "00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
    };
    for (const auto& Case : Cases) {
        Host.PlayTime = Case.Seconds;
        // The seconds are streamed into the failure message so that a failing case can be told
        // apart.
        EXPECT_EQ(TPlayerStatistics::GetPlayTime(), Case.Text) << Case.Seconds;
    }
}

// The first check holds only when no host is installed. Every test here relies on each
// TTestStatisticsHost restoring the previous host when it goes out of scope.
TEST(PlayerStatisticsTest, WithoutAProfileThePlayTimeIsZeroAndHostsNest) {
    EXPECT_EQ(TPlayerStatistics::GetPlayTime(), "00:00");
    {
        TTestStatisticsHost Outer;
        Outer.PlayTime = 125;
        {
            TTestStatisticsHost Inner;
            Inner.PlayTime = 5;
            // The newest host is the one reported, and its 5 seconds win over the outer 125.
            EXPECT_EQ(&GetStatisticsHost(), &Inner);
            EXPECT_EQ(TPlayerStatistics::GetPlayTime(), "00:05");
        }
        // Once Inner is destroyed the outer host is back, and its 125 seconds show as 02:05.
        EXPECT_EQ(TPlayerStatistics::GetPlayTime(), "02:05");
    }
    // Installing nullptr returns what was installed, so nullptr here proves both hosts are gone.
    // It also leaves no host for the last check.
    EXPECT_EQ(SetStatisticsHost(nullptr), nullptr);
    EXPECT_EQ(TPlayerStatistics::GetPlayTime(), "00:00");
}

TEST(PlayerStatisticsTest, EachRegistrationAddsItsLineStampedWithThePlayTime) {
    TTestStatisticsHost Host;
    // 65.5 seconds round to 66, so every expected line carries the stamp 01:06.
    Host.PlayTime = 65.5;
    TGPtr<TGameObject> Key(new TGameObject(nullptr, "Key01"));
    TPlayerStatistics Stats;
    Stats.RegisterGameExit();
    Stats.RegisterHintPickup("Library");
    Stats.RegisterHintUse("Library", Key.get());
    // A use that found no object is written with the object shown as [none].
    Stats.RegisterHintUse("Library", nullptr); // the lamp showed nothing
    Stats.RegisterLocationActivation("Hall");
    Stats.RegisterLocationDeactivation("Hall");
    // The six values are the old and new full-screen flags, then the old and new sound volume,
    // then the old and new music volume, as the expected line shows. Unchanged values such as
    // Sound volume 0->0 in the next call are still written.
    Stats.RegisterOptionsChange(true, false, 100, 80, 40, 0);
    Stats.RegisterOptionsChange(false, true, 0, 0, 0, 100);
    // Only eight lines are expected, so a location change adds no line.
    Stats.RegisterLocationChange("Hall", "Library"); // writes nothing
    EXPECT_EQ(Stats.GetLog(), (TLines{
                                  "01:06: EXIT GAME",
                                  "01:06: Library: Raven picked",
                                  "01:06: Library: Raven used to find object [Key01]",
                                  "01:06: Library: Raven used to find object [none]",
                                  "01:06: Hall: ACTIVATE",
                                  "01:06: Hall: DEACTIVATE",
                                  "01:06: OPTIONS CHANGED: Fullscreen True->False, Sound volume 100->80, "
                                  "Music volume 40->0",
                                  "01:06: OPTIONS CHANGED: Fullscreen False->True, Sound volume 0->0, "
                                  "Music volume 0->100",
                              }));
}

TEST(PlayerStatisticsTest, AddFormatsWithTheEngineFormatAndKeepsEachEntryOnOneLine) {
    // No host is installed in this test, so every entry is stamped 00:00.
    TPlayerStatistics Stats;
    Stats.Add("plain");
    // Arguments of different types go in one braced list and are matched to the conversions in
    // order; %% gives a literal percent sign.
    Stats.Add("%s found %d of %d (%.1f%%)", {"Ann", 3, 4, 75.0});
    // A text with line breaks (an identifier from data) must not split the entry in the saved form.
    Stats.Add("%s: ACTIVATE", {"Hall\r\nB\rC\nD"});
    // A format that does not fit its arguments adds nothing.
    EXPECT_THROW(Stats.Add("%d", {"text"}), EConvertError);
    // A type mismatch and too few arguments both throw EConvertError. The expected log has only
    // three lines, so neither failed call left an entry.
    EXPECT_THROW(Stats.Add("%s and %s", {"one"}), EConvertError);
    // In the third entry each CR and each LF became one space, so the CRLF pair became two spaces.
    EXPECT_EQ(Stats.GetLog(),
              (TLines{"00:00: plain", "00:00: Ann found 3 of 4 (75.0%)", "00:00: Hall  B C D: ACTIVATE"}));

    TGXMLNode Copy;
    // The log goes out as XML text and comes back in. The spaces written in place of line breaks
    // keep each entry on one line after loading.
    Copy.LoadFromString(Stats.SaveToXML()->SaveToString());
    TPlayerStatistics Loaded;
    Loaded.LoadFromXML(Copy);
    EXPECT_EQ(Loaded.GetLog(), Stats.GetLog());
}

// An empty log still saves a Statistics element, with empty text. Every line ends in CRLF, the
// last one included, and the element has no attributes or children.
TEST(PlayerStatisticsTest, SavedFormIsEveryLineFollowedByCRLF) {
    TPlayerStatistics Stats;
    EXPECT_EQ(Stats.SaveToXML()->GetName(), "Statistics");
    EXPECT_EQ(Stats.SaveToXML()->GetText(), "");
    Stats.Add("a");
    Stats.Add("b");
    const TGPtr<TGXMLNode> Node = Stats.SaveToXML();
    EXPECT_EQ(Node->GetName(), "Statistics");
    EXPECT_EQ(Node->GetText(), "00:00: a\r\n00:00: b\r\n");
    EXPECT_EQ(Node->GetAttributeCount(), 0);
    EXPECT_EQ(Node->GetChildsCount(), 0);
}

// A CRLF pair, a lone LF and a lone CR each end a line. A break at the very end adds no empty
// line, but a blank line between two breaks is kept, and spaces around the text stay as written.
TEST(PlayerStatisticsTest, LoadingSplitsTheTextIntoLines) {
    const struct {
        const char* Text;
        TLines Lines;
    } Cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\n", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\rthree", {"one", "two", "three"}},
        {"one\r\n\r\ntwo\r\n", {"one", "", "two"}},
        {"\r\n", {""}},
        {"one\n\r", {"one", ""}}, // LF then a lone CR: two breaks
        {" padded \r\n", {" padded "}},
    };
    for (const auto& Case : Cases) {
        TGXMLNode Node("Statistics");
        Node.SetText(Case.Text);
        TPlayerStatistics Stats;
        // This entry is missing from every expected list, which shows that loading replaces the
        // log rather than adding to it.
        Stats.Add("replaced by loading");
        Stats.LoadFromXML(Node);
        EXPECT_EQ(Stats.GetLog(), Case.Lines) << Case.Text;
    }
}

TEST(PlayerStatisticsTest, TheLogSurvivesTheBriefDocument) {
    TTestStatisticsHost Host;
    TPlayerStatistics Stats;
    // 3600.4 seconds round down to 3600, which shows as 60:00.
    for (double Time : {0.0, 61.0, 3600.4}) {
        Host.PlayTime = Time;
        // The identifier holds the characters XML must escape, so the round trip below checks that
        // they come back as written.
        Stats.RegisterLocationActivation("Location <&\"'> 01");
    }
    // Inside the brief information's element, as the profile writes it, and read back from text.
    TGXMLNode Brief("BriefPlayerInfo");
    Brief.SetStrAttr("PlayerName", "Ann");
    Brief.AddNode(Stats.SaveToXML());
    TGXMLNode Read;
    Read.LoadFromString(Brief.SaveToString(), "Brief.cfg");
    // The statistics element is found as a child of the brief information's element, after the
    // whole document was written as text and read again.
    const TGXMLNode* Element = Read.FindChild("Statistics");
    ASSERT_NE(Element, nullptr);
    TPlayerStatistics Loaded;
    Loaded.LoadFromXML(*Element);
    EXPECT_EQ(Loaded.GetLog(),
              (TLines{"00:00: Location <&\"'> 01: ACTIVATE", "01:01: Location <&\"'> 01: ACTIVATE",
                      "60:00: Location <&\"'> 01: ACTIVATE"}));
    // Saving the loaded log gives the same text as saving the original.
    EXPECT_EQ(Loaded.SaveToXML()->GetText(), Stats.SaveToXML()->GetText());
}

} // namespace
