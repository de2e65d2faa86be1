#include "UBehaviorServices.h"
#include "UGUtils.h"
#include "UGameObject.h"

namespace {
TNullBehaviorServices NullServices;
TBehaviorServices* Installed = nullptr;
} // namespace

TBehaviorServices& GetBehaviorServices() {
    return Installed ? *Installed : NullServices;
}

TBehaviorServices* SetBehaviorServices(TBehaviorServices* Services) {
    TBehaviorServices* Previous = Installed;
    Installed = Services;
    return Previous;
}

bool IsEmptyHand(const TGameObject* CursorObject) {
    return !CursorObject || SameText(CursorObject->GetID(), "Pointer");
}
