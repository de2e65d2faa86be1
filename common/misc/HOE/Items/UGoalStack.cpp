/*
 * Keeps a location's goals as level-keyed entries in one vector, sorted case-insensitively by key
 * text, and each entry owns its goal item. Every lookup goes through LowerBound with CompareKeys,
 * and every insertion goes through Ensure, so the vector stays sorted. Setting, removing,
 * expiring, copying and XML loading all change that one vector. The goal shown is the first entry
 * with text, so the order of keys decides which goal wins.
 */
#include "UGoalStack.h"

#include "UGError.h"
#include "UGXMLNode.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const ExitGoalText = "$#GOAL#Exit to the next location$";
constexpr int ExitGoalLevel = 40;
// A timed goal goes once no more than this is left of its time (milliseconds).
constexpr int GoalExpiryMargin = 100;

// Compares the texts character by character, ignoring case. When one text is a prefix of the
// other, the shorter one sorts first: "4" before "40", and "Ab" equals "aB". This is the one
// ordering both the vector and LowerBound use.
int CompareKeys(std::string_view A, std::string_view B) {
    const std::size_t Length = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < Length; ++I) {
        const int CA = std::tolower(static_cast<unsigned char>(A[I]));
        const int CB = std::tolower(static_cast<unsigned char>(B[I]));
        if (CA != CB) return CA < CB ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

} // namespace

std::string TGoalStack::LevelKey(int Level) {
    // Precision 2 pads to at least two digits: 5 gives "05", -1 gives "-01" and 100 gives "100".
    // This is why levels 0 to 99 sort by value.
    return Format("%.2d", Level);
}

// Binary search for the first entry whose key is not below Key. The caller still has to test the
// entry at that index for equality, because the index may hold a greater key or be the end.
std::size_t TGoalStack::LowerBound(std::string_view Key) const {
    const auto At =
        std::lower_bound(FList.begin(), FList.end(), Key, [](const auto& Entry, std::string_view K) {
            return CompareKeys(Entry.first, K) < 0;
        });
    return std::size_t(At - FList.begin());
}

// Returns the existing goal when the key is already there. Otherwise it inserts a new goal at the
// lower-bound position, which keeps the vector sorted; the new goal has no text and no time limit.
TGoalItem* TGoalStack::Ensure(const std::string& Key) {
    const std::size_t Index = LowerBound(Key);
    if (Index < FList.size() && CompareKeys(FList[Index].first, Key) == 0) return FList[Index].second;
    auto* Item = new TGoalItem(this);
    FList.insert(FList.begin() + std::ptrdiff_t(Index), {Key, Item});
    return Item;
}

void TGoalStack::RemoveAt(std::size_t Index) {
    // The entry leaves the vector before its item is freed, so the vector never holds a freed
    // pointer.
    TGoalItem* Item = FList[Index].second;
    FList.erase(FList.begin() + std::ptrdiff_t(Index));
    TGObject::Free(Item);
}

void TGoalStack::SetGoal(int Level, std::string_view Text) {
    SetTimedGoal(Level, Text, GoalNoTimeLimit);
}

void TGoalStack::SetTimedGoal(int Level, std::string_view Text, int Timeout) {
    const std::string Key = LevelKey(Level);
    // An empty text never creates an entry; removing a level that has no goal does nothing.
    if (Text.empty()) {
        const std::size_t Index = LowerBound(Key);
        if (Index < FList.size() && CompareKeys(FList[Index].first, Key) == 0) RemoveAt(Index);
        return;
    }
    TGoalItem* Item = Ensure(Key);
    Item->Text = Text;
    Item->TimeLeft = Timeout;
}

void TGoalStack::SetExitGoal() {
    SetGoal(ExitGoalLevel, ExitGoalText);
}

// Returns an empty string both for a missing level and for a goal loaded with no text.
std::string TGoalStack::GetGoal(int Level) const {
    const std::string Key = LevelKey(Level);
    const std::size_t Index = LowerBound(Key);
    if (Index < FList.size() && CompareKeys(FList[Index].first, Key) == 0) return FList[Index].second->Text;
    return {};
}

std::string TGoalStack::GetText() const {
    for (const auto& Entry : FList)
        if (!Entry.second->Text.empty()) return Entry.second->Text;
    return {};
}

void TGoalStack::Update(int Interval) {
    for (std::size_t I = FList.size(); I-- > 0;) {
        TGoalItem* Item = FList[I].second;
        if (Item->TimeLeft <= 0) continue;
        Item->TimeLeft -= Interval;
        if (Item->TimeLeft <= GoalExpiryMargin) RemoveAt(I);
    }
}

void TGoalStack::Clear() {
    // Removing from the back never shifts the remaining entries.
    while (!FList.empty())
        RemoveAt(FList.size() - 1);
}

const std::string& TGoalStack::GetKey(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FList[std::size_t(Index)].first;
}

TGoalItem* TGoalStack::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FList[std::size_t(Index)].second;
}

void TGoalStack::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGoalStack>(Dest);
    if (Target == this) return;
    Target->Clear();
    // The source is already sorted, so appending in its order keeps the target sorted. Each copy
    // is owned by the target.
    for (const auto& [Key, Item] : FList) {
        auto* Copy = new TGoalItem(Target);
        Copy->Text = Item->Text;
        Copy->TimeLeft = Item->TimeLeft;
        Target->FList.emplace_back(Key, Copy);
    }
}

void TGoalStack::LoadFromXML(const TGXMLNode& Node) {
    Clear();
    for (const TGXMLNode* ItemNode : Node.GetChilds("Item")) {
        // The key is stored as written, so GetGoal only finds a level written the way LevelKey
        // writes it ("05", not "5"). A repeated key reuses its entry through Ensure.
        TGoalItem* Item = Ensure(ItemNode->GetStrAttrDef("Level", "0"));
        Item->Text = ItemNode->GetStrAttrDef("Text", "");
        Item->TimeLeft = ItemNode->GetIntAttrDef("TimeLeft", GoalNoTimeLimit);
    }
}

TGPtr<TGXMLNode> TGoalStack::SaveToXML() const {
    TGPtr<TGXMLNode> Node(new TGXMLNode("GoalStack"));
    for (const auto& [Key, Item] : FList) {
        TGXMLNode* ItemNode = Node->AddChild("Item");
        // Writing the key itself lets LoadFromXML restore exactly the same keys and order.
        ItemNode->SetStrAttr("Level", Key);
        ItemNode->SetStrAttr("Text", Item->Text);
        ItemNode->SetIntAttr("TimeLeft", Item->TimeLeft);
    }
    return Node;
}

void TGoalStack::OwnedObjectDestroyed(TGObject* Object) {
    // A goal freed from outside leaves the list rather than dangling in it.
    std::erase_if(FList, [Object](const auto& Entry) { return Entry.second == Object; });
    TGObject::OwnedObjectDestroyed(Object);
}

// Exposes the setters, Update and Clear to scripts. Text and Count have getters only, so scripts
// can read them but not assign them.
TG_DEFINE_CLASS_DESC(TGoalStack, B.Method("SetGoal", &TGoalStack::SetGoal)
                                     .Method("SetTimedGoal", &TGoalStack::SetTimedGoal)
                                     .Method("SetExitGoal", &TGoalStack::SetExitGoal)
                                     .Method("GetGoal", &TGoalStack::GetGoal)
                                     .Method("Update", &TGoalStack::Update)
                                     .Method("Clear", &TGoalStack::Clear)
                                     .Property("Text", &TGoalStack::GetText)
                                     .Property("Count", &TGoalStack::GetCount))
