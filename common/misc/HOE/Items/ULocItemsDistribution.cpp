#include "ULocItemsDistribution.h"

#include "UGError.h"
#include "UGRandom.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UGameObject.h"

#include <algorithm>
#include <string>
#include <utility>

void TLocItemsDistribution::SetCurrentPageIndex(int Value) {
    if (FOnPageChange) FOnPageChange(this);
    FCurrentPageIndex = Value;
}

TLocItemsPage* TLocItemsDistribution::GetCurrentPage() const {
    if (FCurrentPageIndex < 0 || FCurrentPageIndex >= GetCount()) return nullptr;
    return GetItem(FCurrentPageIndex);
}

TLocItemsPage* TLocItemsDistribution::AddNew(int Capacity) {
    auto* Page = new TLocItemsPage(this, Capacity);
    Add(Page);
    return Page;
}

void TLocItemsDistribution::Clear() {
    TLocItemsPageCollection::Clear();
    SetCurrentPageIndex(0);
}

void TLocItemsDistribution::AssignTo(TGObject* Dest) const {
    AssignTarget<TLocItemsPageCollection>(Dest);
    if (Dest == this) return;
    TLocItemsPageCollection::AssignTo(Dest);
    if (auto* Target = dynamic_cast<TLocItemsDistribution*>(Dest)) {
        Target->SetCurrentPageIndex(FCurrentPageIndex);
        Target->FOnPageChange = FOnPageChange;
    }
}

void TLocItemsDistribution::LoadFromXML(const TGXMLNode& Node) {
    TLocItemsPageCollection::LoadFromXML(Node);
    SetCurrentPageIndex(Node.GetIntAttrDef("CurrentPageIndex", 0));
}

TGPtr<TGXMLNode> TLocItemsDistribution::SaveToXML() const {
    TGPtr<TGXMLNode> Node = TLocItemsPageCollection::SaveToXML();
    Node->SetIntAttrDef("CurrentPageIndex", 0, FCurrentPageIndex);
    return Node;
}

TG_DEFINE_CLASS_DESC(TLocItemsDistribution,
                     B.Property("CurrentPageIndex", &TLocItemsDistribution::GetCurrentPageIndex)
                         .Property("CurrentPage", &TLocItemsDistribution::GetCurrentPage))

// --- Filling the pages ----------------------------------------------------------------------------

namespace {

class TDistributionFiller {
public:
    TDistributionFiller(TLocItemsDistribution& ADistribution, int APageCount)
        : FDistribution(ADistribution), FPageCount(std::max(APageCount, 0)),
          FHoldsHidden(std::size_t(FPageCount), false), FBuckets(std::size_t(FPageCount) + 1) {
        for (int I = 0; I < FPageCount; ++I)
            FDistribution.AddNew(ItemsPageInitialCapacity);
    }

    // Hidden objects are placed at once; the others wait in their bucket.
    void Sort(TGameObject* Obj) {
        if (!Obj->GetHiddenBy().empty() && FPageCount > 0)
            PlaceHidden(Obj);
        else if (Obj->GetPageMin() == 0)
            FBuckets.back().push_back(Obj);
        else if (Obj->GetPageMin() <= LastPage(Obj))
            // The fewer pages an object may go on, the earlier its bucket is served.
            FBuckets[std::size_t(LastPage(Obj) - Obj->GetPageMin())].push_back(Obj);
        // Otherwise no page can take it; it stays on the hint list without a page, as a
        // constrained object that finds no room does.
    }

    void PlaceSimple(bool IsShuffleDisallowed) {
        for (std::vector<TGameObject*>& Bucket : FBuckets) {
            if (!IsShuffleDisallowed) Shuffle(Bucket);
            for (TGameObject* Obj : Bucket) {
                if (JoinGroup(Obj)) continue;
                bool Placed = false;
                for (int Page = FirstPage(Obj); Page <= LastPage(Obj) && !Placed; ++Page) {
                    TLocItemsPage* Target = PageAt(Page);
                    if (FHoldsHidden[std::size_t(Page - 1)] || Target->GetSpaceLeft() <= 0) continue;
                    Put(Obj, Target);
                    Placed = true;
                }
                if (!Placed && Obj->GetPageMin() == 0) Obj->SetAddToHintList(false);
            }
        }
    }

private:
    static int FirstPage(const TGameObject* Obj) { return Obj->GetPageMin() == 0 ? 1 : Obj->GetPageMin(); }
    int LastPage(const TGameObject* Obj) const { return std::min(FPageCount, Obj->GetPageMax()); }
    TLocItemsPage* PageAt(int Page) const { return FDistribution.GetItem(Page - 1); }

    void PlaceHidden(TGameObject* Obj) {
        if (JoinGroup(Obj)) return;
        for (int Page = LastPage(Obj); Page >= FirstPage(Obj); --Page) {
            TLocItemsPage* Target = PageAt(Page);
            if (Target->GetSpaceLeft() <= 0) continue;
            Put(Obj, Target);
            FHoldsHidden[std::size_t(Page - 1)] = true;
            return;
        }
        throw Error(
            Format("Failed to add game object %s - no spare page space found.", Obj->GetID().c_str()));
    }

    // A member of a group already placed goes on the group's page, which grows by one, so that
    // group members never take the room of other objects.
    bool JoinGroup(const TGameObject* Obj) {
        if (Obj->GetGroupID().empty()) return false;
        for (const auto& [Group, Page] : FGroups)
            if (SameText(Group, Obj->GetGroupID())) {
                ++Page->Capacity;
                Page->Add(Obj->GetID());
                return true;
            }
        return false;
    }

    void Put(const TGameObject* Obj, TLocItemsPage* Page) {
        Page->Add(Obj->GetID());
        if (!Obj->GetGroupID().empty()) FGroups.emplace_back(Obj->GetGroupID(), Page);
    }

    // Every object of a bucket of two or more ends at a position other than its own: each
    // position swaps with one of the positions after it.
    static void Shuffle(std::vector<TGameObject*>& Bucket) {
        const int Count = int(Bucket.size());
        for (int I = 0; I + 1 < Count; ++I) {
            const int J = I + 1 + Random(Count - I - 1);
            std::swap(Bucket[std::size_t(I)], Bucket[std::size_t(J)]);
        }
    }

    TLocItemsDistribution& FDistribution;
    int FPageCount;
    std::vector<bool> FHoldsHidden; // by page index
    // Bucket K holds the simple objects that may go on K + 1 pages; the last one those without
    // PageMin.
    std::vector<std::vector<TGameObject*>> FBuckets;
    std::vector<std::pair<std::string, TLocItemsPage*>> FGroups; // group identifier -> its page
};

void CheckPageRange(const TGameObject* Obj) {
    if (Obj->GetPageMin() < 0)
        throw Error(Format("Game object %s has negative (%d) PageMin value!", Obj->GetID().c_str(),
                           Obj->GetPageMin()));
    if (Obj->GetPageMax() < 0)
        throw Error(Format("Game object %s has negative (%d) PageMax value!", Obj->GetID().c_str(),
                           Obj->GetPageMax()));
}

} // namespace

void FillItemsDistribution(TLocItemsDistribution& Distribution, const std::vector<TGameObject*>& Objects,
                           int ItemsPageCount, bool IsShuffleDisallowed) {
    if (Distribution.GetCount() > 0) return;
    Distribution.Clear();
    TDistributionFiller Filler(Distribution, ItemsPageCount);
    for (TGameObject* Obj : Objects) {
        if (!Obj || Obj->GetTakingCount() != 0) continue;
        // Checked before the hint list: a negative PageMax would otherwise drop the object from
        // the list without a word.
        CheckPageRange(Obj);
        if (!Obj->GetAddToHintList()) continue;
        if (Obj->GetIconURL().empty()) Obj->SetIconURL(Obj->GetGfxURL());
        Filler.Sort(Obj);
    }
    Filler.PlaceSimple(IsShuffleDisallowed);
    Distribution.SetCurrentPageIndex(0);
}
