// Speech positions: registering, replacing and looking up the places the speakers talk from, the
// script's form with its orientation number, the entries of a location that goes, and the speech
// services' answers about them.
#include "USpeechPositions.h"
#include "DataErrorCapture.h"
#include "USpeechQueue.h"
#include "USpeechServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Registering "Player" again, from Hall, overwrites the first entry's owner, position, orientation
// and avatar but keeps its index 0, so three registrations leave two entries.
TEST(SpeechPositionsTest, RegisteringAnIDAgainReplacesItsEntryInPlace) {
    TGObject Study, Hall;
    TSpeechPositionRegistry Registry;
    Registry.RegisterSpeechPosition(&Study, "Player", TGFlatVector{220, 492}, dN, "", "");
    Registry.RegisterSpeechPosition(&Study, "Cat", TGFlatVector{712, 132}, dNE, "Tibbs", "UI\\Cat.png");
    Registry.RegisterSpeechPosition(&Hall, "Player", TGFlatVector{100, 400}, dSW, "Ann", "UI\\Ann.png");
    ASSERT_EQ(Registry.GetCount(), 2);
    EXPECT_EQ(Registry.IndexOf("Player"), 0);
    EXPECT_EQ(Registry.IndexOf("Cat"), 1);
    const TSpeechPositionDesc Player = Registry.GetItem(0);
    EXPECT_EQ(Player.Owner, &Hall);
    EXPECT_EQ(Player.ID, "Player");
    EXPECT_EQ(Player.RootPosition, (TGFlatVector{100, 400}));
    EXPECT_EQ(Player.Orientation, dSW);
    EXPECT_EQ(Player.AvatarName, "Ann");
    EXPECT_EQ(Player.AvatarURL, "UI\\Ann.png");
    const TSpeechPositionDesc Cat = Registry.GetItem(1);
    EXPECT_EQ(Cat.Owner, &Study);
    EXPECT_EQ(Cat.RootPosition, (TGFlatVector{712, 132}));
    EXPECT_EQ(Cat.Orientation, dNE);
    // IDs compare exactly.
    EXPECT_EQ(Registry.IndexOf("player"), -1);
    EXPECT_EQ(Registry.IndexOf(""), -1);
    // Index 2 equals the count, one past the last entry, so GetItem throws std::out_of_range
    // rather than returning anything.
    EXPECT_THROW(Registry.GetItem(2), std::out_of_range);

    // After the replacement Hall owns "Player", so removing Hall's entries drops only that one and
    // "Cat" shifts down from index 1 to 0.
    Registry.RemoveOwner(&Hall);
    ASSERT_EQ(Registry.GetCount(), 1);
    EXPECT_EQ(Registry.IndexOf("Cat"), 0);
}

TEST(SpeechPositionsTest, AScriptsOrientationThatNamesNoDirectionIsReportedAndPointsUp) {
    TDataErrorCapture Capture;
    TSpeechPositionRegistry Registry;
    const struct {
        int Orientation;
        TGDirection Expected;
        bool Reported;
    } Cases[] = {{0, dN, false},  {1, dNE, false}, {4, dS, false},
                 {7, dNW, false}, {8, dN, true},   {-1, dN, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Orientation);
        // Clearing before each case makes the size check count only this registration's report.
        Capture.Lines.clear();
        // Every case registers "Cat" again, so the entry is replaced each time, which is why the
        // count at the end is still 1.
        Registry.RegisterSpeechPosition(nullptr, "Cat", 712, 132, Case.Orientation, "Tibbs", "");
        const TSpeechPositionDesc Cat = Registry.GetItem(Registry.IndexOf("Cat"));
        EXPECT_EQ(Cat.Orientation, Case.Expected);
        EXPECT_EQ(Cat.RootPosition, (TGFlatVector{712, 132}));
        EXPECT_EQ(Cat.AvatarName, "Tibbs");
        if (Case.Reported) {
            ASSERT_EQ(Capture.Lines.size(), 1u);
            // For -1 the expected text reads: Speech position "Cat": orientation -1 is not one of
            // 0..7.
            EXPECT_NE(Capture.Lines[0].find("Speech position \"Cat\": orientation " +
                                            std::to_string(Case.Orientation) + " is not one of 0..7"),
                      std::string::npos)
                << Capture.Lines[0];
        } else {
            EXPECT_TRUE(Capture.Lines.empty());
        }
    }
    EXPECT_EQ(Registry.GetCount(), 1);
}

TEST(SpeechPositionsTest, TheServicesKnowThePositionsAndCuesOfTheLocationTheyArePointedAt) {
    TSpeechPositionRegistry Study, Hall;
    TSpeechQueue StudyQueue;
    Study.RegisterSpeechPosition(nullptr, "Cat", TGFlatVector{712, 132}, dNE, "", "");
    Hall.RegisterSpeechPosition(nullptr, "Player", TGFlatVector{220, 492}, dN, "", "");
    TSpeechFlowServices Services;
    // Nothing to speak from and nothing to queue on yet.
    EXPECT_FALSE(Services.HasSpeechPosition("Cat"));
    EXPECT_FALSE(Services.AcceptSpeechCue("Cat", "$A$"));
    EXPECT_EQ(Services.PlayVoiceover("$A$"), nullptr);
    Services.RemoveSpeechCue("Cat", "$A$");

    Services.SetSpeechPositions(&Study);
    Services.SetSpeechQueue(&StudyQueue);
    EXPECT_TRUE(Services.HasSpeechPosition("Cat"));
    EXPECT_FALSE(Services.HasSpeechPosition("Player"));
    EXPECT_TRUE(Services.AcceptSpeechCue("Cat", "$A$"));
    // The identical cue is refused while the first is still queued; removing it then empties the
    // queue.
    EXPECT_FALSE(Services.AcceptSpeechCue("Cat", "$A$"));
    Services.RemoveSpeechCue("Cat", "$A$");
    EXPECT_TRUE(StudyQueue.IsEmpty());
    // No bubble window yet.
    EXPECT_FALSE(Services.ShowSpeechBubble("Cat", "Mrrow.", nullptr));

    // Lookups follow the registry set last: Hall knows "Player" but not "Cat".
    Services.SetSpeechPositions(&Hall);
    EXPECT_FALSE(Services.HasSpeechPosition("Cat"));
    EXPECT_TRUE(Services.HasSpeechPosition("Player"));
}

} // namespace
