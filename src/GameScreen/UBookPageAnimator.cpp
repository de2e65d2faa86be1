/*
 * Drives the item book's two pages through the widget finder. NextPage hides them, either with
 * sound and effect or at once while skips remain. UpdatePages is called each frame and shows them
 * again once the book and both pages are at rest.
 */
#include "UBookPageAnimator.h"

#include <algorithm>

TBookPageAnimator::TBookPageAnimator(TGObject* AOwner, TInventoryHelperHost& AHost)
    : TGObject(AOwner), FHost(AHost), FWidgets(AHost) {}

void TBookPageAnimator::NextPage() {
    if (FLeafingLocked) return;
    TGWidget* Pages[] = {FWidgets.Find(CPage1Path), FWidgets.Find(CPage2Path)};
    // A skip count of 0 animates. Each skipped turn uses one up, so after SkipNextAnimation(2) two
    // turns are instant and the third is animated.
    if (FSkipNextAnimation <= 0) {
        FHost.PlaySound(CPageSound);
        for (TGWidget* Page : Pages)
            if (Page) Page->Hide();
        return;
    }
    --FSkipNextAnimation;
    for (TGWidget* Page : Pages)
        if (Page) Page->SetVisible(false);
}

void TBookPageAnimator::UpdatePages() {
    const TGWidget* Book = FWidgets.Find(CBookPath);
    TGWidget* Pages[] = {FWidgets.Find(CPage1Path), FWidgets.Find(CPage2Path)};
    // If any of the three widgets is missing, the pages are left as they are.
    if (!Book || !Pages[0] || !Pages[1]) return;
    if (!Book->GetVisible() || Book->GetState() != wsDefault) return;
    for (const TGWidget* Page : Pages)
        if (Page->GetVisible() || Page->GetState() != wsDefault) return;
    for (TGWidget* Page : Pages)
        Page->Show();
}

bool TBookPageAnimator::IsBookItemsUpdateAllowed() {
    if (FLeafingLocked) return false;
    for (const char* Path : {CPage1Path, CPage2Path})
        if (const TGWidget* Page = FWidgets.Find(Path); Page && Page->GetState() == wsHiding) return false;
    return true;
}

void TBookPageAnimator::SkipNextAnimation(int Count) {
    // A negative count is clamped to 0.
    FSkipNextAnimation = std::max(Count, 0);
}
