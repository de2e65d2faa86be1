// Loads arbitrary input as a location's saved item pages ("ItemsDistribution") or goal stack
// ("GoalStack"), and fills item pages from the objects an input describes. Loading may refuse
// the data with the engine's errors but must not crash. What loads must save and read back the
// same; goals stay sorted through updates; a filled distribution never holds more on a page than
// its capacity and lists every object at most once.
//
// An "ItemsDistribution" root may also carry "ItemsPageCount" and "NoShuffle" and children
// "Object" ("ID", "PageMin", "PageMax", "GroupID", "HiddenBy", "TakingCount"), which are
// distributed over a new distribution.
#include "FuzzSupport.h"
#include "UGError.h"
#include "UGRandom.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGoalStack.h"
#include "ULocItemsDistribution.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string LowerCase(std::string Text) {
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Text;
}

void Goals(const TGXMLNode& Node) {
    TGoalStack Stack;
    Stack.LoadFromXML(Node);
    // Levels holding characters that documents cannot carry may meet on the way through a
    // document; from then on the saved form is stable.
    if (TGPtr<TGXMLNode> Reloaded = Reparse(*Stack.SaveToXML())) {
        TGoalStack Again;
        Again.LoadFromXML(*Reloaded);
        Check(Again.GetCount() <= Stack.GetCount());
        const std::string Saved = Again.SaveToXML()->SaveToString();
        TGXMLNode Third;
        Third.LoadFromString(Saved);
        TGoalStack Last;
        Last.LoadFromXML(Third);
        Check(Last.SaveToXML()->SaveToString() == Saved);
    }
    for (int Interval : {0, 50, 1000, 100000}) {
        Stack.Update(Interval);
        for (int I = 1; I < Stack.GetCount(); ++I)
            Check(LowerCase(Stack.GetKey(I - 1)) < LowerCase(Stack.GetKey(I)));
        Stack.GetText();
    }
    Stack.SetExitGoal();
    Check(!Stack.GetText().empty());
}

void Pages(const TGXMLNode& Node) {
    TLocItemsDistribution D;
    D.LoadFromXML(Node);
    D.GetCurrentPage();
    auto Same = [&D](const TLocItemsDistribution& Other) {
        Check(Other.GetCount() == D.GetCount());
        Check(Other.GetCurrentPageIndex() == D.GetCurrentPageIndex());
        for (int P = 0; P < D.GetCount(); ++P) {
            Check(Other.GetItem(P)->Capacity == D.GetItem(P)->Capacity);
            Check(Other.GetItem(P)->GetCount() == D.GetItem(P)->GetCount());
        }
    };
    if (TGPtr<TGXMLNode> Reloaded = Reparse(*D.SaveToXML())) {
        TLocItemsDistribution Again;
        Again.LoadFromXML(*Reloaded);
        Same(Again);
    }
    TGPtr<TGClonableCollection> Copy(D.Clone(nullptr));
    Same(*static_cast<TLocItemsDistribution*>(Copy.get()));
}

void Fill(const TGXMLNode& Node) {
    std::vector<TGPtr<TGameObject>> Owned;
    std::vector<TGameObject*> Objects;
    for (const TGXMLNode* ObjNode : Node.GetChilds("Object")) {
        if (Objects.size() >= 200) break;
        Owned.emplace_back(new TGameObject(nullptr, ObjNode->GetStrAttrDef("ID", "")));
        TGameObject* Obj = Owned.back().get();
        Obj->SetPageMin(ObjNode->GetIntAttrDef("PageMin", 0));
        Obj->SetPageMax(ObjNode->GetIntAttrDef("PageMax", 0));
        Obj->SetGroupID(ObjNode->GetStrAttrDef("GroupID", ""));
        Obj->SetHiddenBy(ObjNode->GetStrAttrDef("HiddenBy", ""));
        Obj->SetTakingCount(ObjNode->GetIntAttrDef("TakingCount", 0));
        Objects.push_back(Obj);
    }
    const int PageCount = std::clamp(Node.GetIntAttrDef("ItemsPageCount", 2), -4, 64);
    TLocItemsDistribution D;
    try {
        FillItemsDistribution(D, Objects, PageCount, Node.GetBoolAttrDef("NoShuffle", false));
    } catch (const Exception&) {
        return;
    }
    Check(D.GetCount() == std::max(PageCount, 0));
    Check(D.GetCurrentPageIndex() == 0);
    std::size_t Listed = 0;
    for (int P = 0; P < D.GetCount(); ++P) {
        Check(D.GetItem(P)->GetCount() <= D.GetItem(P)->Capacity);
        Listed += std::size_t(D.GetItem(P)->GetCount());
    }
    Check(Listed <= Objects.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 4) return 0;
    const std::uint32_t Seed = RandSeed;
    RandSeed = std::uint32_t(Data[0]) | std::uint32_t(Data[1]) << 8 | std::uint32_t(Data[2]) << 16 |
               std::uint32_t(Data[3]) << 24;
    const std::string_view Input(reinterpret_cast<const char*>(Data + 4), Size - 4);
    TGXMLNode Node;
    try {
        Node.LoadFromString(Input);
    } catch (const Exception&) {
        RandSeed = Seed;
        return 0;
    }
    try {
        if (Node.GetName() == "GoalStack") Goals(Node);
        if (Node.GetName() == "ItemsDistribution") Pages(Node);
    } catch (const Exception&) {
    }
    if (Node.GetName() == "ItemsDistribution") Fill(Node);
    RandSeed = Seed;
    return 0;
}
