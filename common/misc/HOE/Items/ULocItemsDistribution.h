#pragma once
// A location's item distribution: its item pages, which of them the item book shows, and the
// filling of the pages from the location's objects when the location is first activated. The
// pages are saved with the location, so that a reloaded game shows the same pages. Main thread
// only.

#include "ULocItemsPage.h"

#include <functional>
#include <vector>

class TGameObject;
class TLocItemsDistribution;

// Told before the current page changes, while the old index is still current.
using TLocItemsPageChangeEvent = std::function<void(TLocItemsDistribution* Sender)>;

class TLocItemsDistribution : public TLocItemsPageCollection {
    TG_CLONABLE_CLASS(TLocItemsDistribution, TLocItemsPageCollection)
    TG_CLASS_DESC()
    explicit TLocItemsDistribution(TGObject* AOwner = nullptr) : TLocItemsPageCollection(AOwner) {}

    int GetCurrentPageIndex() const { return FCurrentPageIndex; }
    // Every assignment, also of the same index, first calls OnPageChange (while the old index is
    // still current) and then stores Value. Any index may be stored; CurrentPage tells whether it
    // names a page.
    void SetCurrentPageIndex(int Value);
    // The page at CurrentPageIndex; null when the index names no page.
    TLocItemsPage* GetCurrentPage() const;

    // The location sets it to make the item book turn a page.
    const TLocItemsPageChangeEvent& GetOnPageChange() const { return FOnPageChange; }
    void SetOnPageChange(TLocItemsPageChangeEvent Value) { FOnPageChange = std::move(Value); }

    // Appends a new, empty page of that capacity, owned by the distribution.
    TLocItemsPage* AddNew(int Capacity);
    // Frees the pages, then assigns CurrentPageIndex 0 (OnPageChange is told).
    void Clear() override;

    // Dest must be a TLocItemsPageCollection (EInvalidCast otherwise). It gets copies of the
    // pages; a distribution then gets CurrentPageIndex through its assignment (its own
    // OnPageChange is told) and, after that, this distribution's OnPageChange.
    void AssignTo(TGObject* Dest) const override;

    // Appends the pages of Node to those present, then assigns "CurrentPageIndex" (0 when absent).
    void LoadFromXML(const TGXMLNode& Node) override;
    // Adds "CurrentPageIndex" (left out when 0) to the collection's element.
    TGPtr<TGXMLNode> SaveToXML() const override;

private:
    int FCurrentPageIndex = 0;
    TLocItemsPageChangeEvent FOnPageChange;
};

// Fills the item pages of a location whose distribution has no page yet (a distribution with
// pages, saved or made earlier, is left as it is). Objects are the location's objects in drawing
// order; ItemsPageCount the number of pages, each of capacity 8. With no page (ItemsPageCount 0
// or less) nothing is placed, hidden objects neither: they are treated as simple ones. Each
// untaken object on the hint list gets its GfxURL as IconURL when it has no icon and is placed:
// - an object hidden by others (HiddenBy) on the last page of its range with room, which then
//   takes no simple object; the generic error "Failed to add game object %s - no spare page
//   space found." when none has room;
// - the simple objects afterwards, the most constrained first, each group of equally constrained
//   objects shuffled with the process's random generator unless IsShuffleDisallowed, each on the
//   first page of its range that has room and holds no hidden object. One that finds none leaves
//   the hint list when it has no PageMin, and otherwise stays on it without a page (so does one
//   whose PageMin lies beyond its last allowed page);
// - members of a group after the first join the first member's page, whose capacity grows by one
//   for each, whatever their own range.
// An object's range is PageMin (1 when 0) to the smaller of ItemsPageCount and PageMax. An untaken
// object with a negative PageMin or PageMax raises the generic error "Game object %s has negative
// (%d) PageMin value!" (or PageMax); PageMin is checked first. Ends by assigning CurrentPageIndex 0.
// Showing the page and updating the location's hot spots are the caller's.
void FillItemsDistribution(TLocItemsDistribution& Distribution, const std::vector<TGameObject*>& Objects,
                           int ItemsPageCount, bool IsShuffleDisallowed);
