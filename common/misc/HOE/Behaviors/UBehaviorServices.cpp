/*
 * Keeps one service slot for the behaviours, which answers the installed services or else the null
 * implementation, and tells an empty hand from a held item.
 */
#include "UBehaviorServices.h"
#include "UGUtils.h"
#include "UGameObject.h"
#include "UServiceSlot.h"

namespace {
TServiceSlot<TBehaviorServices, TNullBehaviorServices> Services;
} // namespace

TBehaviorServices& GetBehaviorServices() {
    return Services.Get();
}

TBehaviorServices* SetBehaviorServices(TBehaviorServices* Installed) {
    return Services.Set(Installed);
}

bool IsEmptyHand(const TGameObject* CursorObject) {
    return !CursorObject || SameText(CursorObject->GetID(), "Pointer");
}
