#pragma once
// Turns the item book's pages when the location moves on to another item page: both pages hide
// with their hide effect (the old lines stay while they turn away) and show again with their show
// effect once the book is at rest. Locations may turn pages without the animation, or lock the
// leafing altogether, around scripted page changes.
//
// Everything here runs on the main thread.

#include "UGObject.h"
#include "UInventoryHelper.h"

class TBookPageAnimator : public TGObject {
    TG_CLASS(TBookPageAnimator, TGObject)
    // Host is not owned and must outlive the animator.
    TBookPageAnimator(TGObject* AOwner, TInventoryHelperHost& AHost);

    static constexpr const char* CBookPath = "GameInterface\\Book";
    static constexpr const char* CPage1Path = "GameInterface\\Book\\Page01";
    static constexpr const char* CPage2Path = "GameInterface\\Book\\Page02";
    static constexpr const char* CPageSound = "UI\\Journal\\page.ogg";

    // The location's item page changed: nothing while leafing is locked; otherwise both pages
    // turn away with the page sound and their hide effect, or, while turns are to be skipped, go
    // invisible at once (using up one skip).
    void NextPage();
    // Every frame of the location: once the book is visible and at rest and both pages are
    // invisible and at rest, both pages show with their show effect.
    void UpdatePages();
    // Whether the book's lines may be refreshed: not while leafing is locked, nor while a page
    // is turning away.
    bool IsBookItemsUpdateAllowed();
    // The next Count page turns happen without animation (a negative count is 0).
    void SkipNextAnimation(int Count);
    int GetSkipNextAnimation() const { return FSkipNextAnimation; }
    bool GetLeafingLocked() const { return FLeafingLocked; }
    void SetLeafingLocked(bool Value) { FLeafingLocked = Value; }

private:
    TInventoryHelperHost& FHost;
    TScreenWidgetFinder FWidgets;
    int FSkipNextAnimation = 0;
    bool FLeafingLocked = false;
};
