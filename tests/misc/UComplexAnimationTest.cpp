// Complex animations: loop sections chosen from the markup, left by clicks, loop limits and skips;
// scripts run once as the clock passes them; animations played on top inside a loop and side
// animations beside it; failing script lines; Reset and pausing; and the location's holder, which
// follows the active complex animation, keeps the loop of a scene restored mid-way, and never keeps
// a controller past its animation.
//
// The animations are real ".ani" documents read by the engine's loader from a library in memory;
// each test drives the clock by hand, frame by frame, the way an owner does: the main animation
// first, then the controller.
#include "UComplexAnimation.h"

#include "MemoryFileSystem.h"
#include "ResourceTestSupport.h"
#include "UGAnimation.h"
#include "UGError.h"
#include "UGLiveText.h"
#include "UGResourceLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Animations that note every drawing by URL.
class TCountingAnimation : public TGAnimation {
    // Registered for ".ani" in SetUp, so every animation the library loads, and each clone of one,
    // is of this class. Drawn is static and shared by all of them, so it is cleared before each
    // drawing check.
    TG_CLONABLE_CLASS(TCountingAnimation, TGAnimation)
    explicit TCountingAnimation(TGObject* AOwner = nullptr) : TGAnimation(AOwner) {}
    void Draw() override {
        Drawn.push_back(GetURL());
        TGAnimation::Draw();
    }
    static inline std::vector<std::string> Drawn;
};

// Notes which of the watched objects were freed.
class TWatcher : public TGObject {
    TG_CLASS(TWatcher, TGObject)
    void Watch(TGObject* Object) { Subscribe(Object, &TGObject::NotifyDestroy, this, &TWatcher::OnGone); }
    void OnGone(TGObject* Sender) { Gone.insert(Sender); }
    bool IsGone(TGObject* Object) const { return Gone.count(Object) > 0; }
    std::set<TGObject*> Gone;
};

// One key of a term: a time T in milliseconds and its text value.
struct TKey {
    int T;
    std::string Value;
};

// Makes text fit inside a double-quoted XML attribute. Line breaks become character references so
// script data keeps them through the reader, e.g. "a\r\nb" becomes "a&#13;&#10;b".
std::string Escape(const std::string& Text) {
    std::string Out;
    for (char C : Text) {
        if (C == '\n')
            Out += "&#10;";
        else if (C == '\r')
            Out += "&#13;";
        else if (C == '"')
            Out += "&quot;";
        else if (C == '<')
            Out += "&lt;";
        else if (C == '&')
            Out += "&amp;";
        else
            Out += C;
    }
    return Out;
}

std::string Terms(const char* Name, const std::vector<TKey>& Keys) {
    // No keys give no element at all, so the channel simply lacks that term.
    if (Keys.empty()) return {};
    std::string Out = std::string("<") + Name + ">";
    for (const TKey& Key : Keys)
        Out += "<Term T=\"" + std::to_string(Key.T) + "\" Value=\"" + Escape(Key.Value) + "\"/>";
    return Out + "</" + Name + ">";
}

// An ".ani" document of Total ms: a picture channel that only sets the length, the "Loops"
// channel (when it has keys) and the "ClickToContinue" channel (when it has keys).
struct TAniDoc {
    int Total = 6000;
    std::vector<TKey> Loops;
    std::vector<TKey> Scripts;
    std::vector<TKey> Clicks;
    // Lets a test give the loops channel a caption in another letter case.
    std::string LoopsCaption = "Loops";

    TAniDoc& WithLoops(std::vector<TKey> Keys) {
        Loops = std::move(Keys);
        return *this;
    }
    TAniDoc& WithScripts(std::vector<TKey> Keys) {
        Scripts = std::move(Keys);
        return *this;
    }
    TAniDoc& WithLoopsCaption(std::string Caption) {
        LoopsCaption = std::move(Caption);
        return *this;
    }
    TAniDoc& WithClicks(std::vector<TKey> Keys) {
        Clicks = std::move(Keys);
        return *this;
    }

    std::string Text() const {
        // The picture channel's X term runs from 0 to Total, which gives the document its length.
        std::string Out = "<Animation OriginX=\"0\" OriginY=\"0\" Width=\"100\" Height=\"100\">"
                          "<Channel ClassId=\"LivePicture\" Caption=\"Length\" Visible=\"True\">" +
                          Terms("X", {{0, "0"}, {Total, "1"}}) + "</Channel>";
        // Loop sections and scripts share one hidden channel: Alpha terms for the sections and
        // Data terms for the scripts. With scripts only, the channel has no Alpha term.
        if (!Loops.empty() || !Scripts.empty())
            Out += "<Channel ClassId=\"LiveText\" Caption=\"" + LoopsCaption + "\" Visible=\"False\">" +
                   Terms("Alpha", Loops) + Terms("Data", Scripts) + "</Channel>";
        if (!Clicks.empty())
            Out += "<Channel ClassId=\"LiveText\" Caption=\"ClickToContinue\" Visible=\"False\">" +
                   Terms("Alpha", Clicks) + "</Channel>";
        return Out + "</Animation>";
    }
};

// Ani(3000) is a bare 3000 ms document; the With... calls add the channels.
TAniDoc Ani(int Total) {
    TAniDoc Doc;
    Doc.Total = Total;
    return Doc;
}

// Two loop sections: 1000-2000 and 4000-5000.
const std::vector<TKey> CTwoSections = {{0, "0"},    {1000, "1"}, {2000, "1"}, {2500, "0"},
                                        {4000, "1"}, {5000, "1"}, {5500, "0"}};

class ComplexAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registrations made by other tests are dropped first, so only the two classes below are
        // known.
        UnregisterAllResources();
        RegisterResource<TCountingAnimation>("gfx", {".ani"});
        RegisterResource<TDoc>("win", {".doc"});
        TCountingAnimation::Drawn.clear();
        Files = new TMemoryFileSystem();
        // A document under "win", used to show what happens when a script names something that is
        // not an animation.
        Files->Put("win\\Note.doc", "<Doc Title=\"not an animation\"/>");
        Library.Load(Files, rdtCommon);
        Watcher.reset(new TWatcher());
    }
    void TearDown() override {
        // The controller goes before its main animation.
        Controller.reset();
        Main.reset();
        UnregisterAllResources();
    }

    void Put(const std::string& URL, const TAniDoc& Doc) { Files->Put("gfx\\" + URL, Doc.Text()); }

    // The owner's copy of Main.ani and a controller on it.
    void Start(const TAniDoc& Doc) {
        // A document of its own each time: the library keeps what it loaded.
        const std::string URL = "Main" + std::to_string(++FStarts) + ".ani";
        // E.g. the second Start in a test writes and plays "Main2.ani".
        Put(URL, Doc);
        // The test's own copy, with no owner and held by Main; the template stays in the library.
        Main.reset(static_cast<TGAnimation*>(Library.Get<TGAnimation>(URL)->Clone(nullptr)));
        // Main is replaced before Controller, so the previous controller briefly outlives its main
        // animation. The library lets the controller load the animations its scripts name.
        Controller.reset(new TComplexAnimation(nullptr, Main.get(), &Library));
    }

    // One frame of Ms milliseconds, as an owner runs it.
    void Frame(int Ms) {
        // Ms / 1000 seconds, so Frame(0) lets the controller act without moving any clock.
        Main->Update(float(Ms) / 1000);
        Controller->Update(float(Ms) / 1000);
    }
    // Frames of Step ms until Ms have passed; the main clock after each frame.
    std::vector<std::int32_t> Run(int Ms, int Step = 100) {
        std::vector<std::int32_t> Clock;
        // Rounds up to whole frames: Run(3000, 500) runs six frames, while Run(250) runs three and
        // moves the clock 300 ms.
        for (int Passed = 0; Passed < Ms; Passed += Step) {
            Frame(Step);
            Clock.push_back(Main->GetElapsedTime());
        }
        return Clock;
    }
    // The inner loop as (from, to), or (-1, -1) when it is off.
    static std::pair<int, int> Loop(const TGAnimation* Animation) {
        const TGAnimationInternalLoop& L = Animation->GetInternalLoop();
        // An inactive loop reports (-1, -1) whatever bounds it holds.
        return L.Active ? std::pair(L.TimeFrom, L.TimeTo) : std::pair(-1, -1);
    }

    TMemoryFileSystem* Files = nullptr;
    TGResourceLibrary Library;
    TGPtr<TWatcher> Watcher;
    TGPtr<TGAnimation> Main;
    TGPtr<TComplexAnimation> Controller;

private:
    int FStarts = 0;
};

TEST_F(ComplexAnimationTest, WithoutMarkupTheAnimationPlaysStraightThroughAndClicksDoNothing) {
    Start(Ani(3000));
    // An inactive loop set by the owner, which the controller must leave as it is.
    Main->SetInternalLoop(TGAnimationInternalLoop::Make(false, 100, 200));
    Controller->Click();
    const std::vector<std::int32_t> Clock = Run(3000, 500);
    EXPECT_EQ(Clock, (std::vector<std::int32_t>{500, 1000, 1500, 2000, 2500, 3000}));
    EXPECT_EQ(Main->GetInternalLoop(), TGAnimationInternalLoop::Make(false, 100, 200));
    // With no markup the main level counts as having its loop chosen already.
    EXPECT_TRUE(Controller->GetLoopSet(0));
    EXPECT_EQ(Controller->GetLevelCount(), 1);
    EXPECT_EQ(Controller->GetAdditionalCount(), 0);
}

TEST_F(ComplexAnimationTest, SectionsAreChosenOneAfterTheOtherAsLoopsAreLeft) {
    struct TCase {
        const char* Name;
        std::vector<TKey> Keys;
        std::pair<int, int> AtStart;
    };
    // Drops the {0, "0"} key, so the loops track starts at 1000 with the value 1.
    std::vector<TKey> WithoutFirst(CTwoSections.begin() + 1, CTwoSections.end());
    const std::vector<TCase> Cases = {
        {"a key below 1 before the first section", CTwoSections, {1000, 2000}},
        // Without it the first section counts as the one the clock stands in.
        {"no key before the first section", WithoutFirst, {4000, 5000}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Start(Ani(6000).WithLoops(Case.Keys).WithClicks({{0, "1"}}));
        // Update(0) chooses the section without moving the clock.
        Controller->Update(0);
        EXPECT_EQ(Loop(Main.get()), Case.AtStart);
    }

    Start(Ani(6000).WithLoops(CTwoSections).WithClicks({{0, "1"}}));
    Controller->Update(0);
    // Fifteen frames of 100 ms: the clock stands at 1500, inside the first section.
    Run(1500);
    ASSERT_EQ(Main->GetElapsedTime(), 1500);
    Controller->Click();
    EXPECT_EQ(Loop(Main.get()), std::pair(1000, 2000)) << "chosen at the next update, not at the click";
    Frame(0);
    EXPECT_EQ(Loop(Main.get()), std::pair(4000, 5000));
    // The loop is now 4000-5000, so the clock runs on from 1500 straight into it and stands at
    // 4500.
    Run(3000);
    ASSERT_EQ(Main->GetElapsedTime(), 4500);
    Controller->Click();
    Frame(0);
    EXPECT_EQ(Loop(Main.get()), std::pair(-1, -1));
    // From 4500 with no loop left, 1500 ms reach the 6000 ms end.
    Run(1500);
    EXPECT_TRUE(Main->IsFinished());
}

TEST_F(ComplexAnimationTest, AClickToContinueWaitsForTheClickSectionAndTheClickResumesTheAnimation) {
    // A click counts from 1500 to 1900 only (between 1000 and 1500 the value climbs towards 1).
    Start(Ani(3000)
              .WithLoops({{0, "0"}, {1000, "1"}, {2000, "1"}, {2500, "0"}})
              .WithClicks({{1000, "0"}, {1500, "1"}, {1900, "1"}, {2000, "0"}}));
    Controller->Update(0);
    // Held: ten seconds of frames and the clock never leaves the loop.
    std::vector<std::int32_t> Clock = Run(10000, 300);
    // The first four values (300, 600, 900, 1200) are skipped, three of them from before the
    // section; from then on every value must stay in 1000-2000.
    for (std::int32_t T : std::vector(Clock.begin() + 4, Clock.end())) {
        ASSERT_TRUE(T >= 1000 && T <= 2000) << T;
    }
    while (Main->GetElapsedTime() != 1200)
        Frame(100);
    // At 1200 the click section (1500-1900) has not begun, so the click is dropped.
    Controller->Click();
    Frame(100);
    EXPECT_EQ(Loop(Main.get()), std::pair(1000, 2000)) << "a click outside the click section";
    while (Main->GetElapsedTime() != 1600)
        Frame(100);
    Controller->Click();
    Frame(100);
    EXPECT_EQ(Loop(Main.get()), std::pair(-1, -1));
    // From 1700, thirteen frames of 100 ms end exactly at 3000.
    Clock = Run(1300);
    EXPECT_EQ(Clock.back(), 3000);
    EXPECT_TRUE(Main->IsFinished());
}

TEST_F(ComplexAnimationTest, MaxLoopsLeavesTheLoopAfterThatManyWrapsAndTheNextChoiceClearsTheLimit) {
    // The limit is set by a script at the start of the first section.
    Start(Ani(6000).WithLoops(CTwoSections).WithScripts({{1000, "MaxLoops:[3]"}}));
    Controller->Update(0);
    int Wraps = 0;
    std::int32_t Last = 0;
    while (Main->GetInternalLoop().TimeFrom == 1000 && Main->GetElapsedTime() < 6000) {
        Frame(250);
        // A wrap shows as the clock moving backwards, e.g. from 2000 back into the section.
        if (Main->GetElapsedTime() < Last) ++Wraps;
        Last = Main->GetElapsedTime();
        if (Wraps == 0 && Last >= 1000) {
            EXPECT_EQ(Controller->GetCurrentMaxLoops(), 3);
        }
        // Stops the while loop should the limit never take effect.
        ASSERT_LT(Wraps, 10);
    }
    // After the third wrap the controller leaves the section on its own, chooses the second
    // section and clears the limit to 0.
    EXPECT_EQ(Wraps, 3);
    EXPECT_EQ(Loop(Main.get()), std::pair(4000, 5000));
    EXPECT_EQ(Controller->GetCurrentMaxLoops(), 0);
    // The script ran once: the second section loops without a limit.
    Run(6000, 250);
    EXPECT_EQ(Loop(Main.get()), std::pair(4000, 5000));
    // At least three wraps in the second section without it being left, since no limit holds
    // there.
    EXPECT_GE(Main->GetInternalLoopCounter(), 3);
}

TEST_F(ComplexAnimationTest, ScriptsPassedWithinOneUpdateRunInKeyOrderAndNeverAgain) {
    Put("Anims\\A.ani", Ani(500));
    Put("Anims\\B.ani", Ani(500));
    Start(Ani(3000)
              .WithLoops({{0, "0"}, {100, "1"}, {400, "1"}, {450, "0"}})
              .WithScripts(
                  {{200, "Add:[second]Anims\\B.ani"}, {100, "Add:[first]Anims\\A.ani\r\nAdd:Anims\\B.ani"}}));
    Controller->Update(0);
    EXPECT_EQ(Controller->GetAdditionalCount(), 0);
    // One frame from 0 to 300 passes both keys, inside the 100-400 loop.
    Frame(300);
    ASSERT_EQ(Controller->GetAdditionalCount(), 3);
    EXPECT_EQ(Controller->GetAdditionalID(0), "first");
    EXPECT_EQ(Controller->GetAdditional(0)->GetURL(), "Anims\\A.ani");
    // An Add without brackets gives an empty identifier.
    EXPECT_EQ(Controller->GetAdditionalID(1), "");
    EXPECT_EQ(Controller->GetAdditionalID(2), "second");
    // The level's check time stands at the last key passed, 200.
    EXPECT_EQ(Controller->GetCheckTime(0), 200);
    // Every copy is the controller's own, not the library's template.
    EXPECT_NE(Controller->GetAdditional(0), Library.GetResource("Anims\\A.ani"));
    EXPECT_EQ(Controller->GetAdditional(0)->GetOwner(), Controller.get());
    // The loop brings the clock back over both keys many times.
    Run(3000);
    EXPECT_EQ(Controller->GetAdditionalCount(), 3);
}

TEST_F(ComplexAnimationTest, AnAnimationPlayedOnTopRunsInsideTheLoopAndReleasesItWhenItEnds) {
    Put("Anims\\Bird.ani", Ani(1500));
    Start(Ani(6000).WithLoops(CTwoSections).WithScripts({{1200, "Anims\\Bird.ani"}}));
    Controller->Update(0);
    // The twelfth frame reaches 1200, where the script pushes the bird as level 1 inside the first
    // section.
    Run(1200);
    ASSERT_EQ(Controller->GetLevelCount(), 2);
    TGAnimation* Bird = Controller->GetLevelAnimation(1);
    Watcher->Watch(Bird);
    EXPECT_EQ(Bird->GetURL(), "Anims\\Bird.ani");
    EXPECT_EQ(Bird->GetElapsedTime(), 100) << "advanced in the update that pushed it";
    Run(1000);
    // 100 ms from its first update plus ten frames of 100 ms.
    EXPECT_EQ(Bird->GetElapsedTime(), 1100);
    EXPECT_EQ(Loop(Main.get()), std::pair(1000, 2000)) << "the main animation keeps looping meanwhile";
    TCountingAnimation::Drawn.clear();
    Controller->Draw();
    // Controller->Draw leaves the main animation to its owner: only the level on top is drawn.
    EXPECT_EQ(TCountingAnimation::Drawn, std::vector<std::string>{"Anims\\Bird.ani"});
    // The bird reaches its 1500 ms end.
    Run(400);
    // Finished: taken off at the next update, which also leaves the main animation's loop.
    EXPECT_TRUE(Bird->IsFinished());
    Frame(100);
    EXPECT_TRUE(Watcher->IsGone(Bird));
    EXPECT_EQ(Controller->GetLevelCount(), 1);
    // Taking off the top level clears the level-0 loop choice, so the next frame chooses the
    // second section.
    EXPECT_FALSE(Controller->GetLoopSet(0));
    Frame(100);
    EXPECT_EQ(Loop(Main.get()), std::pair(4000, 5000));
}

TEST_F(ComplexAnimationTest, AnAnimationOnTopStandsStillAndIsNotDrawnWhileTheLevelBelowDoesNotLoop) {
    Put("Anims\\Bird.ani", Ani(1500));
    Start(Ani(6000).WithLoops(CTwoSections).WithScripts({{1200, "Anims\\Bird.ani"}}));
    Controller->Update(0);
    Run(1300);
    ASSERT_EQ(Controller->GetLevelCount(), 2);
    TGAnimation* Bird = Controller->GetLevelAnimation(1);
    const std::int32_t BirdClock = Bird->GetElapsedTime();
    // The owner turns off the main loop while the bird is on top.
    Main->SetInternalLoop(TGAnimationInternalLoop::Make(false, 0, 0));
    Run(500);
    // The bird's clock does not move over five frames.
    EXPECT_EQ(Bird->GetElapsedTime(), BirdClock);
    TCountingAnimation::Drawn.clear();
    Controller->Draw();
    EXPECT_TRUE(TCountingAnimation::Drawn.empty());
}

TEST_F(ComplexAnimationTest, ContinueLeavesTheLoopOfEverySideAnimationOfThatIdentifier) {
    // The side animation loops 500-800; its skip waits until it is inside the loop.
    // Markup captions are read whatever their letter case.
    Put("Anims\\Side.ani",
        Ani(2000).WithLoops({{0, "0"}, {500, "1"}, {800, "1"}, {1000, "0"}}).WithLoopsCaption("lOOPS"));
    Put("Anims\\Other.ani", Ani(2000).WithLoops({{0, "0"}, {500, "1"}, {800, "1"}, {1000, "0"}}));
    Start(Ani(6000).WithScripts(
        {{0, "Add:[Bird]Anims\\Side.ani\nAdd:[Cat]Anims\\Other.ani"}, {600, "Continue:[bIRD]"}}));
    // Frame(0) runs the script at key 0 and adds both side animations.
    Frame(0);
    ASSERT_EQ(Controller->GetAdditionalCount(), 2);
    TGAnimation* Side = Controller->GetAdditional(0);
    TGAnimation* Other = Controller->GetAdditional(1);
    // Each side animation gets a controller of its own, with the copy as its main animation.
    TComplexAnimation* SideController = Controller->GetAdditionalComplex(0);
    EXPECT_EQ(SideController->GetMainAnimation(), Side);
    Run(500);
    // The side clock is at 500, just inside its loop.
    EXPECT_EQ(Loop(Side), std::pair(500, 800));
    Run(100);
    // At 600 the skip was taken by the side, which was inside its loop: the loop is off and no
    // skip waits.
    EXPECT_EQ(Loop(Side), std::pair(-1, -1));
    EXPECT_EQ(SideController->GetLoopSkips(), 0);
    // The side runs on to its 2000 ms end.
    Run(1400);
    EXPECT_TRUE(Side->IsFinished());
    EXPECT_EQ(Loop(Side), std::pair(-1, -1));
    EXPECT_EQ(Loop(Other), std::pair(500, 800)) << "another identifier keeps looping";
    TCountingAnimation::Drawn.clear();
    Controller->Draw();
    // Both side animations are drawn, in the order they were added, even the one that has
    // finished.
    EXPECT_EQ(TCountingAnimation::Drawn, (std::vector<std::string>{"Anims\\Side.ani", "Anims\\Other.ani"}));
}

TEST_F(ComplexAnimationTest, FailingScriptLinesRaiseAndStopTheLinesAfterThem) {
    Put("Anims\\A.ani", Ani(500));
    struct TCase {
        std::string Line;
        std::string Message;
    };
    // Each bad line comes before a good Add line, so the error also shows that the lines after a
    // failing one never run.
    const std::vector<TCase> Cases = {
        {"Anims\\Nope.ani", "Resource \"Anims\\Nope.ani\" not found"},
        {"Add:[x]Anims\\Nope.ani", "Resource \"Anims\\Nope.ani\" not found"},
        // Nothing follows the prefix: a name, not a continue line.
        {"Continue:", "Resource \"Continue:\" not found"},
        {"Continue:[Ghost]", "SubAnimation \"Ghost\" is not registered"},
        {"continue:[A]", "Resource \"continue:[A]\" not found"},
        {"Note.doc", "Invalid class typecast: TDoc to TGAnimation"},
        {"MaxLoops:[three]", "'three' is not a valid integer value"},
        {"MaxLoops:[0x10]", "'0x10' is not a valid integer value"},
        {"Add:[x Anims\\A.ani", "Unclosed bracket in animation script line \"Add:[x Anims\\A.ani\""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Line);
        Start(Ani(1000));
        try {
            Controller->ProcessScript(Case.Line + "\nAdd:[after]Anims\\A.ani");
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), Case.Message);
        }
        // Nothing was added or pushed, not even the line marked [after].
        EXPECT_EQ(Controller->GetAdditionalCount(), 0);
        EXPECT_EQ(Controller->GetLevelCount(), 1);
    }
    Start(Ani(1000));
    // The errors also carry distinct exception classes.
    EXPECT_THROW(Controller->ProcessScript("Note.doc"), EInvalidCast);
    EXPECT_THROW(Controller->ProcessScript("MaxLoops:[1.5]"), EConvertError);
}

TEST_F(ComplexAnimationTest, ScriptLinesAreReadByTheirPrefixes) {
    Put("Anims\\A.ani", Ani(500));
    Start(Ani(1000));
    // Lines split at "\r\n", "\n" or "\r", and blank or space-only lines are skipped. Each
    // MaxLoops line overrides the one before, so the limit ends at 7, with "+7" accepted.
    Controller->ProcessScript("MaxLoops:[-2]\r\n\r\n  \rMaxLoops:[+7]");
    EXPECT_EQ(Controller->GetCurrentMaxLoops(), 7);
    Controller->ProcessScript("MaxLoops:7");
    EXPECT_EQ(Controller->GetCurrentMaxLoops(), 0) << "a count is read only in brackets";
    // "Add:[Two]" names no animation: it fails after the first line ran, before the third.
    EXPECT_THROW(Controller->ProcessScript("Add:[]Anims\\A.ani\nAdd:[Two]\nAnims\\A.ani\n"), Exception);
    // Nothing was pushed on top; only the first line's side animation exists.
    EXPECT_EQ(Controller->GetLevelCount(), 1);
    ASSERT_EQ(Controller->GetAdditionalCount(), 1);
    EXPECT_EQ(Controller->GetAdditionalID(0), "");
    // Both lines reach the side animation whose identifier is empty. It has no loop, so the two
    // skips stay pending.
    Controller->ProcessScript("Continue:[]\nContinue:ignored");
    EXPECT_EQ(Controller->GetAdditionalComplex(0)->GetLoopSkips(), 2);
}

TEST_F(ComplexAnimationTest, AFailingScriptDoesNotRunAgain) {
    Start(Ani(3000)
              .WithLoops({{0, "0"}, {100, "1"}, {400, "1"}, {450, "0"}})
              .WithScripts({{200, "Anims\\Nope.ani"}}));
    Controller->Update(0);
    // The clock reaches 100 inside the 100-400 loop.
    Frame(100);
    // The next frame passes the key at 200, and its missing resource raises out of Frame.
    EXPECT_THROW(Frame(100), Exception);
    // The check time moved past the key despite the failure.
    EXPECT_EQ(Controller->GetCheckTime(0), 200);
    // The loop carries the clock back over 200 many times without another error.
    EXPECT_NO_THROW(Run(1000));
}

TEST_F(ComplexAnimationTest, ASkipWaitsUntilTheTopLoops) {
    Put("Anims\\Bird.ani", Ani(1500));
    Start(Ani(6000).WithLoops(CTwoSections).WithScripts({{1100, "Anims\\Bird.ani"}}));
    Controller->Update(0);
    Run(1200);
    ASSERT_EQ(Controller->GetLevelCount(), 2);
    // The skip is asked for while the bird, which has no loop, is on top.
    Controller->SkipLoop();
    // The animation on top has no loop: the request waits, the main animation keeps looping.
    Run(500);
    EXPECT_EQ(Controller->GetLoopSkips(), 1);
    EXPECT_EQ(Loop(Main.get()), std::pair(1000, 2000));
    Run(1000);
    // After the bird ends and is taken off, no skip waits and the main animation is in its second
    // section.
    EXPECT_EQ(Controller->GetLevelCount(), 1);
    EXPECT_EQ(Controller->GetLoopSkips(), 0);
    EXPECT_EQ(Loop(Main.get()), std::pair(4000, 5000));
}

TEST_F(ComplexAnimationTest, DocumentsThatStartThemselvesAgainAreBounded) {
    // Each copy starts another copy as a side animation within the same update, and would go on
    // until the stack of calls ran out.
    Put("Anims\\Again.ani", Ani(1000).WithScripts({{0, "Add:Anims\\Again.ani"}}));
    // Every copy adds another copy at key 0, all within one update.
    Start(Ani(3000).WithScripts({{0, "Add:Anims\\Again.ani"}}));
    try {
        Controller->Update(0);
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Animation \"Anims\\Again.ani\" nests animations too deeply");
    }
    int Depth = 0;
    // Follows the first side animation down the chain, counting the controllers that have one.
    for (TComplexAnimation* C = Controller.get(); C->GetAdditionalCount() > 0; C = C->GetAdditionalComplex(0))
        ++Depth;
    EXPECT_EQ(Depth, TComplexAnimation::CMaxSideDepth);
    // The copies already made go on playing without raising again.
    EXPECT_NO_THROW(Run(500));

    // Each copy played on top plays another copy on top at the next update.
    Put("Anims\\Deeper.ani", Ani(1000).WithScripts({{0, "Anims\\Deeper.ani"}}));
    // Each copy pushes another copy on top at its key 0, one level per update.
    Start(Ani(3000).WithScripts({{0, "Anims\\Deeper.ani"}}));
    int Errors = 0;
    for (int I = 0; I < 2 * TComplexAnimation::CMaxLevels; ++I) {
        try {
            Controller->Update(0.1f);
        } catch (const Exception&) {
            ++Errors;
        }
    }
    EXPECT_EQ(Controller->GetLevelCount(), TComplexAnimation::CMaxLevels);
    // The level count stops at CMaxLevels, and the push that fails raises only once.
    EXPECT_EQ(Errors, 1);
}

TEST_F(ComplexAnimationTest, ResetFreesWhatPlaysOnTopAndLetsTheMainLoopBeChosenAgain) {
    Put("Anims\\Bird.ani", Ani(5000));
    // Two lines of one key push two birds, giving three levels.
    Start(Ani(6000).WithLoops(CTwoSections).WithScripts({{1100, "Anims\\Bird.ani\nAnims\\Bird.ani"}}));
    Controller->Update(0);
    Run(1200);
    ASSERT_EQ(Controller->GetLevelCount(), 3);
    TGAnimation* First = Controller->GetLevelAnimation(1);
    TGAnimation* Second = Controller->GetLevelAnimation(2);
    Watcher->Watch(First);
    Watcher->Watch(Second);
    // Reset frees both levels on top and clears the main loop choice, while the check time stays.
    Controller->Reset();
    EXPECT_TRUE(Watcher->IsGone(First));
    EXPECT_TRUE(Watcher->IsGone(Second));
    EXPECT_EQ(Controller->GetLevelCount(), 1);
    EXPECT_FALSE(Controller->GetLoopSet(0));
    EXPECT_EQ(Controller->GetCheckTime(0), 1100) << "scripts that ran stay run";
    // The owner moves the clock back: the loop is chosen anew and the script does not run again.
    Main->SetInternalLoop(TGAnimationInternalLoop::Make(false, 0, 0));
    Main->SetElapsedTime(0);
    // With the clock back at 0 the controller chooses the first section again.
    Controller->Update(0);
    EXPECT_EQ(Loop(Main.get()), std::pair(1000, 2000));
    Run(1500);
    EXPECT_EQ(Controller->GetLevelCount(), 1);
}

TEST_F(ComplexAnimationTest, WhilePausedNothingAdvancesButEverythingIsDrawn) {
    Put("Anims\\Side.ani", Ani(2000));
    Start(Ani(6000)
              .WithLoops(CTwoSections)
              .WithScripts({{0, "Add:Anims\\Side.ani"}, {500, "Add:Anims\\Side.ani"}})
              .WithClicks({{0, "1"}}));
    Controller->Update(0);
    ASSERT_EQ(Controller->GetAdditionalCount(), 1);
    TGAnimation* Side = Controller->GetAdditional(0);
    const std::int32_t SideClock = Side->GetElapsedTime();
    // Main keeps moving in each frame because the test updates it; only the controller stands
    // still.
    Controller->SetPausedControl(true);
    Run(1500);
    EXPECT_EQ(Controller->GetAdditionalCount(), 1) << "no script ran";
    EXPECT_EQ(Side->GetElapsedTime(), SideClock);
    Controller->Click();
    // The click is taken but not acted on while paused.
    EXPECT_EQ(Loop(Main.get()), std::pair(1000, 2000));
    TCountingAnimation::Drawn.clear();
    Controller->Draw();
    EXPECT_EQ(TCountingAnimation::Drawn, std::vector<std::string>{"Anims\\Side.ani"});
    Controller->SetPausedControl(false);
    Frame(100);
    // The first update after the pause runs the script at 500 that the clock passed meanwhile, and
    // acts on the click.
    EXPECT_EQ(Controller->GetAdditionalCount(), 2);
    EXPECT_EQ(Loop(Main.get()), std::pair(4000, 5000)) << "the click waited for the pause to end";
}

TEST_F(ComplexAnimationTest, AControllerWhoseMainAnimationIsFreedForgetsItAndWhatItAdded) {
    Put("Anims\\Bird.ani", Ani(5000));
    Start(Ani(6000).WithLoops(CTwoSections).WithScripts({{1100, "Anims\\Bird.ani\nAdd:Anims\\Bird.ani"}}));
    Controller->Update(0);
    Run(1200);
    ASSERT_EQ(Controller->GetLevelCount(), 2);
    Watcher->Watch(Controller->GetLevelAnimation(1));
    Watcher->Watch(Controller->GetAdditional(0));
    Watcher->Watch(Controller->GetAdditionalComplex(0));
    // Freeing the main animation frees the bird on top, the side copy and the side copy's
    // controller, three objects in all.
    Main.reset();
    EXPECT_EQ(Watcher->Gone.size(), 3u);
    EXPECT_EQ(Controller->GetMainAnimation(), nullptr);
    EXPECT_EQ(Controller->GetLevelCount(), 0);
    EXPECT_EQ(Controller->TopAnimation(), nullptr);
    // Each call after that must do nothing.
    Controller->Update(0.1f);
    Controller->Draw();
    Controller->Click();
    Controller->Reset();
}

TEST_F(ComplexAnimationTest, CopiesFreedFromOutsideLeaveTheController) {
    Put("Anims\\Bird.ani", Ani(5000));
    Start(Ani(6000).WithLoops(CTwoSections).WithScripts({{1100, "Anims\\Bird.ani\nAdd:[B]Anims\\Bird.ani"}}));
    Controller->Update(0);
    Run(1200);
    TComplexAnimation* SideController = Controller->GetAdditionalComplex(0);
    Watcher->Watch(SideController);
    // Freeing a side copy from outside frees its controller and removes it from the list.
    TGObject::Free(Controller->GetAdditional(0));
    EXPECT_TRUE(Watcher->IsGone(SideController));
    EXPECT_EQ(Controller->GetAdditionalCount(), 0);
    // Freeing the level on top removes it and clears the level-0 loop choice.
    TGObject::Free(Controller->GetLevelAnimation(1));
    EXPECT_EQ(Controller->GetLevelCount(), 1);
    EXPECT_FALSE(Controller->GetLoopSet(0));
    Run(300);
    Controller->Draw();
}

// --- The location's holder --------------------------------------------------------------------

// A location with its complex animations and the skip-all button of its game screen.
class TFakeSite : public TComplexAnimationSite {
public:
    // The holder asks for this at each update; tests change Active between updates.
    TGAnimation* GetActiveComplexAnimation() override { return Active; }
    bool IsSkipAllDisallowed() override { return Disallowed; }
    void SetSkipAllVisible(bool Visible) override { SkipAllVisible = Visible; }

    TGAnimation* Active = nullptr;
    bool Disallowed = false;
    bool SkipAllVisible = false;
};

class LocationComplexAnimationTest : public ComplexAnimationTest {
protected:
    void SetUp() override {
        ComplexAnimationTest::SetUp();
        // Scene loops in the two sections and takes a click anywhere; Other has one section,
        // 3000-3500, and no clicks.
        Put("Scene.ani", Ani(10000).WithLoops(CTwoSections).WithClicks({{0, "1"}}));
        Put("Other.ani", Ani(10000).WithLoops({{0, "0"}, {3000, "1"}, {3500, "1"}, {4000, "0"}}));
        // The holder owns the controllers it makes.
        Holder.reset(new TLocationComplexAnimation(nullptr, &Site, &Library));
    }
    void TearDown() override {
        Holder.reset();
        ComplexAnimationTest::TearDown();
    }
    // The location's playing copy of a template.
    TGAnimation* Play(const char* URL) {
        // A clone the caller owns, as a location owns what it plays.
        return static_cast<TGAnimation*>(Library.Get<TGAnimation>(URL)->Clone(nullptr));
    }
    void LocationFrame(TGAnimation* Playing, int Ms) {
        // The location's animation first, then the holder, the same order as Frame.
        Playing->Update(float(Ms) / 1000);
        Holder->Update(float(Ms) / 1000);
    }

    TFakeSite Site;
    TGPtr<TLocationComplexAnimation> Holder;
};

TEST_F(LocationComplexAnimationTest, TheControllerFollowsTheActiveAnimation) {
    TGPtr<TGAnimation> Scene(Play("Scene.ani"));
    TGPtr<TGAnimation> Other(Play("Other.ani"));
    // No active animation, so no controller is made.
    Holder->Update(0.1f);
    EXPECT_EQ(Holder->GetController(), nullptr);

    Site.Active = Scene.get();
    // Update(0) creates the controller and chooses the first section.
    Holder->Update(0);
    TComplexAnimation* First = Holder->GetController();
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->GetMainAnimation(), Scene.get());
    EXPECT_EQ(First->GetOwner(), Holder.get());
    Watcher->Watch(First);
    LocationFrame(Scene.get(), 100);
    EXPECT_EQ(Holder->GetController(), First) << "kept while the same animation is active";
    EXPECT_EQ(Loop(Scene.get()), std::pair(1000, 2000));

    Site.Active = Other.get();
    // Switching animations frees the old controller and makes one for Other, which chooses
    // 3000-3500.
    Holder->Update(0);
    EXPECT_TRUE(Watcher->IsGone(First));
    ASSERT_NE(Holder->GetController(), nullptr);
    EXPECT_EQ(Holder->GetController()->GetMainAnimation(), Other.get());
    EXPECT_EQ(Loop(Other.get()), std::pair(3000, 3500));

    Site.Active = nullptr;
    // No active animation: the holder keeps neither a controller nor an animation.
    Holder->Update(0);
    EXPECT_EQ(Holder->GetController(), nullptr);
    EXPECT_EQ(Holder->GetAnimation(), nullptr);
}

TEST_F(LocationComplexAnimationTest, AFreedAnimationTakesItsControllerWithItAtOnce) {
    Put("Anims\\Bird.ani", Ani(5000));
    Put("Busy.ani",
        Ani(6000).WithLoops(CTwoSections).WithScripts({{0, "Add:Anims\\Bird.ani"}}).WithClicks({{0, "1"}}));
    // A raw copy, freed by hand below while the holder still follows it.
    TGAnimation* Scene = Play("Busy.ani");
    Site.Active = Scene;
    // The first frame runs the script at key 0 and adds the bird as a side animation.
    LocationFrame(Scene, 100);
    TComplexAnimation* Controller = Holder->GetController();
    ASSERT_NE(Controller, nullptr);
    ASSERT_EQ(Controller->GetAdditionalCount(), 1);
    Watcher->Watch(Controller);
    Watcher->Watch(Controller->GetAdditional(0));

    // The location stops the animation between two frames; the holder is drawn and clicked before
    // its next update.
    TGObject::Free(Scene);
    Site.Active = nullptr;
    // The controller and its side copy are gone at once, before the holder's next update.
    EXPECT_TRUE(Watcher->IsGone(Controller));
    EXPECT_EQ(Watcher->Gone.size(), 2u);
    EXPECT_EQ(Holder->GetController(), nullptr);
    Holder->Draw();
    Holder->Click();
    Holder->SkipAll();
    // Draw, Click, SkipAll and Update with no controller must do nothing.
    Holder->Update(0.1f);
    EXPECT_EQ(Holder->GetController(), nullptr);

    // Played again (perhaps at the same address): a fresh controller.
    TGPtr<TGAnimation> Again(Play("Busy.ani"));
    Site.Active = Again.get();
    Holder->Update(0);
    ASSERT_NE(Holder->GetController(), nullptr);
    EXPECT_EQ(Holder->GetController()->GetMainAnimation(), Again.get());
    // The fresh controller runs the key-0 script again.
    EXPECT_EQ(Holder->GetController()->GetAdditionalCount(), 1);
}

TEST_F(LocationComplexAnimationTest, SkipAllIsOfferedOnlyAwayFromTheEndsOfTheScene) {
    TGPtr<TGAnimation> Scene(Play("Scene.ani"));
    Site.Active = Scene.get();
    struct TCase {
        std::int32_t Clock;
        bool Disallowed;
        bool Visible;
    };
    // In this 10000 ms scene the button shows from 1000 through 9000 and not outside that range,
    // and never when the site disallows it.
    const std::vector<TCase> Cases = {{0, false, false},     {999, false, false}, {1000, false, true},
                                      {5000, false, true},   {9000, false, true}, {9001, false, false},
                                      {10000, false, false}, {5000, true, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Clock);
        // The loop is turned off first, so the clock can be set anywhere.
        Scene->SetInternalLoop(TGAnimationInternalLoop::Make(false, 0, 0));
        Scene->SetElapsedTime(Case.Clock);
        Site.Disallowed = Case.Disallowed;
        // Set to the opposite of what is expected, so each case proves the holder wrote the value.
        Site.SkipAllVisible = !Case.Visible;
        Holder->Update(0);
        EXPECT_EQ(Site.SkipAllVisible, Case.Visible);
    }
    Site.SkipAllVisible = true;
    Site.Active = nullptr;
    // With nothing active the button is hidden.
    Holder->Update(0);
    EXPECT_FALSE(Site.SkipAllVisible);
}

TEST_F(LocationComplexAnimationTest, SkipAllPausesTheControllerAndRunsTheSceneToItsLastMoment) {
    TGPtr<TGAnimation> Scene(Play("Scene.ani"));
    Site.Active = Scene.get();
    Holder->Update(0);
    // Twenty frames bring the clock to 2000, held in the first section.
    for (int I = 0; I < 20; ++I)
        LocationFrame(Scene.get(), 100);
    ASSERT_EQ(Loop(Scene.get()), std::pair(1000, 2000));
    Holder->SkipAll();
    EXPECT_TRUE(Holder->GetController()->GetPausedControl());
    EXPECT_EQ(Loop(Scene.get()), std::pair(-1, -1));
    // SkipAll turns off the loop, pauses the controller and puts the clock 100 ms before the 10000
    // ms end.
    EXPECT_EQ(Scene->GetElapsedTime(), 9900);
    Holder->Click();
    // The paused controller chooses no loop, and one frame ends the scene.
    LocationFrame(Scene.get(), 100);
    EXPECT_EQ(Loop(Scene.get()), std::pair(-1, -1)) << "no loop is chosen any more";
    EXPECT_TRUE(Scene->IsFinished());
}

// A scene that was playing before the holder came to it, as a location restores one from a saved
// game: its clock and its inner loop as they were saved.
struct TRestoredCase {
    std::int32_t Clock;
    std::pair<int, int> SavedLoop; // (-1, -1): off
    std::pair<int, int> Loop;      // after the holder's first update
};

TEST_F(LocationComplexAnimationTest, ARestoredSceneHoldsInTheLoopItWasSavedIn) {
    const std::vector<TRestoredCase> Cases = {
        {1500, {1000, 2000}, {1000, 2000}}, // waiting for a click: waits again
        {500, {1000, 2000}, {1000, 2000}},  // on its way to the first section
        {1500, {-1, -1}, {4000, 5000}},     // the click came just before the save
        {2300, {-1, -1}, {4000, 5000}},     // between the sections
        {5200, {-1, -1}, {-1, -1}},         // past the last section
    };
    for (const TRestoredCase& Case : Cases) {
        SCOPED_TRACE(Case.Clock);
        TGPtr<TGAnimation> Scene(Play("Scene.ani"));
        // The saved loop is rebuilt: a negative start means off, and both bounds are kept at 0 or
        // above.
        Scene->SetInternalLoop(TGAnimationInternalLoop::Make(Case.SavedLoop.first >= 0,
                                                             std::max(Case.SavedLoop.first, 0),
                                                             std::max(Case.SavedLoop.second, 0)));
        Scene->SetElapsedTime(Case.Clock);
        Site.Active = Scene.get();
        Holder->Update(0);
        EXPECT_EQ(Loop(Scene.get()), Case.Loop);
        // Past the last section there is nothing to hold.
        if (Case.Loop.first < 0) continue;
        // Held there over many frames, until a click lets the scene go on to the next section.
        for (int I = 0; I < 40; ++I)
            LocationFrame(Scene.get(), 100);
        EXPECT_GE(Scene->GetElapsedTime(), Case.Loop.first);
        EXPECT_LE(Scene->GetElapsedTime(), Case.Loop.second);
        Holder->Click();
        LocationFrame(Scene.get(), 0);
        // A click in the first section leads to the second; a click in the second leads to no
        // loop.
        EXPECT_EQ(Loop(Scene.get()), Case.Loop.first == 1000 ? std::pair(4000, 5000) : std::pair(-1, -1));
        // The animation is dropped so the holder frees its controller before the next case.
        Site.Active = nullptr;
        Holder->Update(0);
    }
}

TEST_F(LocationComplexAnimationTest, ClicksAndDrawingReachTheController) {
    Put("Anims\\Bird.ani", Ani(5000));
    Put("Busy.ani",
        Ani(6000).WithLoops(CTwoSections).WithScripts({{0, "Add:Anims\\Bird.ani"}}).WithClicks({{0, "1"}}));
    TGPtr<TGAnimation> Scene(Play("Busy.ani"));
    Site.Active = Scene.get();
    Holder->Update(0);
    // Fifteen frames: the clock stands at 1500 in the first section, with the side bird added at
    // 0.
    for (int I = 0; I < 15; ++I)
        LocationFrame(Scene.get(), 100);
    TCountingAnimation::Drawn.clear();
    Holder->Draw();
    // Drawing through the holder draws the controller's side animation.
    EXPECT_EQ(TCountingAnimation::Drawn, std::vector<std::string>{"Anims\\Bird.ani"});
    Holder->Click();
    LocationFrame(Scene.get(), 0);
    EXPECT_EQ(Loop(Scene.get()), std::pair(4000, 5000));
    // Without a site the holder has nothing to follow.
    Holder->SetSite(nullptr);
    Holder->Update(0);
    EXPECT_EQ(Holder->GetController(), nullptr);
}

} // namespace
