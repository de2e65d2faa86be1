// The goal stack: keys by level, the goal shown (the first non-empty text in key order), timed
// goals running out, copies, the "GoalStack" element, and the members scripts reach.
#include "UGoalStack.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// This string is a level-60 goal without a time limit in several tests below.
const char* const FindGoal = "$#GOAL#Find all clues on the list.$";
const char* const ExitGoal = "$#GOAL#Exit to the next location$";

// Collects the keys in the stack's own index order, so tests can check both membership and
// ordering at once.
std::vector<std::string> Keys(const TGoalStack& Stack) {
    std::vector<std::string> Result;
    for (int I = 0; I < Stack.GetCount(); ++I)
        Result.push_back(Stack.GetKey(I));
    return Result;
}

// LevelKey pads to at least two digits, so -1 becomes "-01" and 100 stays "100".
TEST(GoalStackTest, LevelsAreKeyedAsTwoDigitTextAndOrderedAsText) {
    const struct {
        int Level;
        const char* Key;
    } Cases[] = {{0, "00"}, {5, "05"}, {9, "09"}, {10, "10"}, {60, "60"}, {100, "100"}, {-1, "-01"}};
    for (const auto& Case : Cases)
        EXPECT_EQ(TGoalStack::LevelKey(Case.Level), Case.Key) << Case.Level;

    // Keys compare as text, so "100" sorts before "40" because '1' < '4', and levels above 99 do
    // not sort by value.
    TGoalStack Stack;
    for (int Level : {60, 100, 5, 40, 99})
        Stack.SetGoal(Level, "L" + std::to_string(Level));
    // Up to 99 by value; 100 sorts by its text, before "40".
    EXPECT_EQ(Keys(Stack), (std::vector<std::string>{"05", "100", "40", "60", "99"}));
    // "05" is the first key, and its text is non-empty, so it is the one shown.
    EXPECT_EQ(Stack.GetText(), "L5");
}

TEST(GoalStackTest, SetGoalCreatesReplacesAndRemoves) {
    TGoalStack Stack;
    Stack.SetGoal(5, "first");
    EXPECT_EQ(Stack.GetGoal(5), "first");
    // A timed goal on an existing level replaces the same entry: the count stays 1 and only the
    // text and TimeLeft change.
    Stack.SetTimedGoal(5, "timed", 3000);
    EXPECT_EQ(Stack.GetGoal(5), "timed");
    ASSERT_EQ(Stack.GetCount(), 1);
    EXPECT_EQ(Stack.GetItem(0)->TimeLeft, 3000);
    // Setting the text again lifts the time limit.
    Stack.SetGoal(5, "again");
    // GoalNoTimeLimit is what an untimed goal carries. The saved form below writes it as
    // TimeLeft="-1".
    EXPECT_EQ(Stack.GetItem(0)->TimeLeft, GoalNoTimeLimit);
    EXPECT_EQ(Stack.GetGoal(6), "");

    // Empty text removes the level. For a level that is not there, it does nothing.
    Stack.SetGoal(6, ""); // nothing to remove
    EXPECT_EQ(Stack.GetCount(), 1);
    Stack.SetGoal(5, "");
    EXPECT_EQ(Stack.GetCount(), 0);
    EXPECT_EQ(Stack.GetGoal(5), "");
    EXPECT_EQ(Stack.GetText(), "");
}

TEST(GoalStackTest, TheLowestLevelWithTextIsShown) {
    TGoalStack Stack;
    Stack.SetGoal(60, FindGoal);
    EXPECT_EQ(Stack.GetText(), FindGoal);
    // The exit goal goes to level 40. Key "40" sorts before "60", so it hides the find goal until
    // it is cleared.
    Stack.SetExitGoal();
    EXPECT_EQ(Stack.GetGoal(40), ExitGoal);
    EXPECT_EQ(Stack.GetText(), ExitGoal);
    Stack.SetGoal(40, "");
    EXPECT_EQ(Stack.GetText(), FindGoal);
    // Key "20" sorts before "60", so the new timed goal is shown.
    Stack.SetTimedGoal(20, "Hurry", 500);
    EXPECT_EQ(Stack.GetText(), "Hurry");
    Stack.Clear();
    EXPECT_EQ(Stack.GetCount(), 0);
    EXPECT_EQ(Stack.GetText(), "");
}

// Each Update subtracts the elapsed milliseconds, and a goal goes once 100 or less is left. For
// example, 1000 - 899 = 101 stays, then 101 - 1 = 100 goes. A timeout of 50 is at or below the
// margin, so even Update(0) removes it. Timeouts of 0 and -1 are never counted away.
TEST(GoalStackTest, TimedGoalsGoWithAHundredMillisecondsOrLessLeft) {
    const struct {
        int Timeout;
        std::vector<int> Updates;
        int GoneAfter; // the update after which the goal is gone; -1: never
    } Cases[] = {
        {1000, {899, 1}, 1},        // 101 left, then 100
        {1000, {900}, 0},           //
        {1000, {500, 300, 99}, -1}, // 101 left
        {1000, {2000}, 0},          // overshooting
        {150, {49, 1}, 1},          //
        {50, {0}, 0},               // less than the margin from the start
        {0, {10000}, -1},           // no time left to count down: stays
        {-1, {10000}, -1},          // no time limit
    };
    for (const auto& Case : Cases) {
        TGoalStack Stack;
        Stack.SetGoal(60, FindGoal);
        Stack.SetTimedGoal(10, "timed", Case.Timeout);
        int GoneAfter = -1;
        for (std::size_t I = 0; I < Case.Updates.size(); ++I) {
            Stack.Update(Case.Updates[I]);
            // The index of the first update after which level 10 is empty is recorded, and later
            // updates do not move it.
            if (GoneAfter < 0 && Stack.GetGoal(10).empty()) GoneAfter = int(I);
        }
        EXPECT_EQ(GoneAfter, Case.GoneAfter) << Case.Timeout;
        // The goal without time limit is never counted down.
        EXPECT_EQ(Stack.GetGoal(60), FindGoal);
        // Key "60" sorts after "10", so the untimed goal is the last item, and its TimeLeft must
        // be untouched.
        EXPECT_EQ(Stack.GetItem(Stack.GetCount() - 1)->TimeLeft, GoalNoTimeLimit);
        EXPECT_EQ(Stack.GetText(), GoneAfter >= 0 ? FindGoal : "timed") << Case.Timeout;
    }
}

// After 100 ms, "a" has 100 left and "c" has 50, so both go in the same Update. "d" drops to 4900,
// and the untimed "b" stays.
TEST(GoalStackTest, ExpiringGoalsAreRemovedTogetherInOneUpdate) {
    TGoalStack Stack;
    Stack.SetTimedGoal(1, "a", 200);
    Stack.SetGoal(2, "b");
    Stack.SetTimedGoal(3, "c", 150);
    Stack.SetTimedGoal(4, "d", 5000);
    Stack.Update(100);
    EXPECT_EQ(Keys(Stack), (std::vector<std::string>{"02", "04"}));
    EXPECT_EQ(Stack.GetItem(1)->TimeLeft, 4900);
}

// Assign drops Dest's own level-10 goal and copies Source's goals with their TimeLeft. Later
// changes to Source leave the copy as it was.
TEST(GoalStackTest, AssignToCopiesEveryGoalInPlaceOfTheDestinations) {
    TGoalStack Source;
    Source.SetGoal(60, FindGoal);
    Source.SetTimedGoal(30, "timed", 700);
    TGoalStack Dest;
    Dest.SetGoal(10, "old");
    Dest.Assign(&Source);
    EXPECT_EQ(Keys(Dest), (std::vector<std::string>{"30", "60"}));
    EXPECT_EQ(Dest.GetItem(0)->TimeLeft, 700);
    EXPECT_EQ(Dest.GetGoal(60), FindGoal);
    // A copy, not shared goals.
    EXPECT_NE(Dest.GetItem(0), Source.GetItem(0));
    Source.SetGoal(30, "");
    EXPECT_EQ(Dest.GetGoal(30), "timed");
    // Copying onto itself keeps the goals.
    Dest.Assign(&Dest);
    EXPECT_EQ(Dest.GetCount(), 2);

    TGObject Other;
    // AssignTo onto an object of another class throws EInvalidCast rather than copying.
    EXPECT_THROW(Source.AssignTo(&Other), EInvalidCast);
}

TEST(GoalStackTest, SavedFormWritesEveryAttributeInKeyOrderAndLoadsBack) {
    TGoalStack Stack;
    Stack.SetGoal(60, FindGoal);
    Stack.SetTimedGoal(5, "A & \"B\"", 1200);
    TGPtr<TGXMLNode> Node = Stack.SaveToXML();
    // The expected text uses CRLF line ends and two-space indentation. It writes all three
    // attributes for every item, escapes & and " as entities, and writes an untimed goal as -1.
    EXPECT_EQ(Node->SaveToString(0),
              "<GoalStack>\r\n"
              "  <Item Level=\"05\" Text=\"A &amp; &quot;B&quot;\" TimeLeft=\"1200\"/>\r\n"
              "  <Item Level=\"60\" Text=\"$#GOAL#Find all clues on the list.$\" "
              "TimeLeft=\"-1\"/>\r\n"
              "</GoalStack>\r\n");

    TGXMLNode Parsed;
    // The round trip goes through text, so loading sees exactly what a saved file holds, with its
    // escapes.
    Parsed.LoadFromString(Node->SaveToString());
    TGoalStack Loaded;
    // This goal is gone after loading, which shows that LoadFromXML replaces the whole stack.
    Loaded.SetGoal(40, "cleared by loading");
    Loaded.LoadFromXML(Parsed);
    EXPECT_EQ(Keys(Loaded), (std::vector<std::string>{"05", "60"}));
    EXPECT_EQ(Loaded.GetGoal(5), "A & \"B\"");
    EXPECT_EQ(Loaded.GetItem(0)->TimeLeft, 1200);
    EXPECT_EQ(Loaded.GetItem(1)->TimeLeft, GoalNoTimeLimit);
    // Saving the loaded stack reproduces the original text byte for byte.
    EXPECT_EQ(Loaded.SaveToXML()->SaveToString(0), Node->SaveToString(0));
}

TEST(GoalStackTest, LoadingTakesDefaultsAndTheLevelTextAsItIs) {
    TGXMLNode Node;
    // An Item with no attributes becomes key "0" with empty text and no time limit. "7" is kept as
    // key "7". A repeated Level 42 keeps the later text. The level-60 item with empty text is kept
    // rather than dropped.
    Node.LoadFromString("<GoalStack>"
                        "<Item/>"
                        "<Item Level=\"7\" Text=\"seven\"/>"
                        "<Item Level=\"60\" Text=\"\" TimeLeft=\"300\"/>"
                        "<Item Level=\"42\" Text=\"first\"/>"
                        "<Item Level=\"42\" Text=\"second\"/>"
                        "</GoalStack>");
    TGoalStack Stack;
    Stack.LoadFromXML(Node);
    // "7" is kept as it is: after "60" as text, and not the key of level 7.
    EXPECT_EQ(Keys(Stack), (std::vector<std::string>{"0", "42", "60", "7"}));
    EXPECT_EQ(Stack.GetItem(0)->Text, "");
    EXPECT_EQ(Stack.GetItem(0)->TimeLeft, GoalNoTimeLimit);
    // GetGoal(7) looks up key "07", so it does not find the loaded key "7".
    EXPECT_EQ(Stack.GetGoal(7), "");
    EXPECT_EQ(Stack.GetGoal(42), "second");
    // Goals without text are kept but never shown.
    EXPECT_EQ(Stack.GetText(), "second");
    Stack.SetGoal(42, "");
    // After key "42" is removed, "60" has no text, so the next key, "7", is shown.
    EXPECT_EQ(Stack.GetText(), "seven");

    // An element with no children empties the stack.
    TGXMLNode Empty("GoalStack");
    Stack.LoadFromXML(Empty);
    EXPECT_EQ(Stack.GetCount(), 0);
}

TEST(GoalStackTest, AGoalFreedFromOutsideLeavesTheStack) {
    TGoalStack Stack;
    Stack.SetGoal(1, "a");
    Stack.SetGoal(2, "b");
    // Freeing an item directly removes it from the stack. Index 1 is then out of range, and
    // GetItem throws instead of returning null.
    TGObject::Free(Stack.GetItem(0));
    EXPECT_EQ(Keys(Stack), (std::vector<std::string>{"02"}));
    EXPECT_THROW(Stack.GetItem(1), Exception);
}

TEST(GoalStackTest, ScriptsReachThePublishedMembers) {
    // Scripts see the class under the name "TGoalStack". Text has a getter but no setter, so
    // scripts can only read it.
    const TGClassDesc* Desc = FindClassDesc("TGoalStack");
    ASSERT_NE(Desc, nullptr);
    for (const char* Method : {"SetGoal", "SetTimedGoal", "SetExitGoal", "GetGoal", "Clear", "Update"})
        EXPECT_NE(Desc->FindMethod(Method), nullptr) << Method;
    ASSERT_NE(Desc->FindProperty("Text"), nullptr);
    EXPECT_FALSE(Desc->FindProperty("Text")->Setter);

    TScriptProcessor Processor;
    TGoalStack Stack;
    Processor.AddObject("GoalStack", &Stack, true);
    // Trace of the script: goals 'find' at 60, the exit goal at 40 and 'soon' at 5 with 1000 ms.
    // Shown reads 'soon'. Update(900) leaves 100, so 'soon' goes and Text becomes the exit goal,
    // while level 60 still holds 'find'.
    EXPECT_EQ(Processor
                  .Eval("GoalStack.SetGoal(60, 'find'); GoalStack.SetExitGoal(); "
                        "GoalStack.SetTimedGoal(5, 'soon', 1000); var Shown = GoalStack.Text; "
                        "GoalStack.Update(900); Shown + '|' + GoalStack.Text + '|' + GoalStack.GetGoal(60)",
                        "test")
                  .AsString(),
              std::string("soon|") + ExitGoal + "|find");
    // Clear from the script empties the C++ Stack, so the script acts on this object, not a copy.
    Processor.Eval("GoalStack.Clear()", "test");
    EXPECT_EQ(Stack.GetCount(), 0);
}

} // namespace
