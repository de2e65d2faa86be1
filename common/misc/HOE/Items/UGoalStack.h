#pragma once
// The goal stack of a location: the short texts that tell the player what to do, by priority
// level, some of them for a limited time. The goal shown is the text of the lowest level (the
// exit goal at 40 wins over the location's "find the clues" goal at 60). Scripts reach it as the
// location's GoalStack. Main thread only.

#include "UGClassDesc.h"
#include "UGObject.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TGXMLNode;

// A goal without a time limit has TimeLeft -1.
inline constexpr int GoalNoTimeLimit = -1;

class TGoalItem : public TGObject {
    TG_CLASS(TGoalItem, TGObject)
    explicit TGoalItem(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    std::string Text;
    int TimeLeft = GoalNoTimeLimit; // milliseconds
};

class TGoalStack : public TGObject {
    TG_CLASS(TGoalStack, TGObject)
    TG_CLASS_DESC()
    explicit TGoalStack(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // The key of a level: its decimal text, with a leading "0" below 10 ("05", "60", "-01").
    // Keys are ordered as text ignoring letter case, so levels 0 to 99 are ordered by value, while
    // a level of 100 or more sorts by its text ("100" before "40").
    static std::string LevelKey(int Level);

    // A non-empty text creates the goal of that level or replaces its text, without time limit;
    // an empty text removes the goal of that level, if there is one.
    void SetGoal(int Level, std::string_view Text);
    // The same with a time limit of Timeout milliseconds (see Update).
    void SetTimedGoal(int Level, std::string_view Text, int Timeout);
    // The goal that tells the player to leave for the next location, at level 40.
    void SetExitGoal();
    // The text of that level; empty when there is no goal of that level.
    std::string GetGoal(int Level) const;
    // The text of the first goal in key order whose text is not empty: the goal shown to the
    // player. Empty when there is none.
    std::string GetText() const;
    // Counts down every goal with time left by Interval milliseconds; a goal with 100
    // milliseconds or less left is removed.
    void Update(int Interval);
    // Removes every goal.
    void Clear();

    // The goals in key order.
    int GetCount() const { return int(FList.size()); }
    // Index must be below Count (the generic error otherwise).
    const std::string& GetKey(int Index) const;
    TGoalItem* GetItem(int Index) const;

    // Dest must be a TGoalStack: it gets a copy of every goal (key, text, time left) in place of
    // its own.
    void AssignTo(TGObject* Dest) const override;

    // Clears the stack, then reads one goal per child "Item" of Node (a "GoalStack" element):
    // "Level" is taken unchanged as the key ("0" when absent), "Text" (empty when absent),
    // "TimeLeft" (-1 when absent). A key read twice keeps the later goal.
    void LoadFromXML(const TGXMLNode& Node);
    // A new "GoalStack" element with one "Item" per goal in key order, each with "Level" (the
    // key), "Text" and "TimeLeft".
    TGPtr<TGXMLNode> SaveToXML() const;

protected:
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    // The goal under Key, made (without text, without time limit) when there is none.
    TGoalItem* Ensure(const std::string& Key);
    void RemoveAt(std::size_t Index);
    // Where Key is or belongs.
    std::size_t LowerBound(std::string_view Key) const;

    // Sorted by key ignoring letter case; the goals are owned by the stack.
    std::vector<std::pair<std::string, TGoalItem*>> FList;
};
