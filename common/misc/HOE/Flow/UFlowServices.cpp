/*
 * Keeps one shared null location, answered for any owner that is not a TFlowLocation (a null owner
 * included), and the service slot behind GetFlowServices and SetFlowServices.
 */
#include "UFlowServices.h"

#include "UGObject.h"
#include "UServiceSlot.h"

namespace {
TNullFlowLocation NullLocation;
TServiceSlot<TFlowServices, TNullFlowServices> Services;
} // namespace

TFlowLocation& FlowLocationOf(TGObject* Owner) {
    if (auto* Location = dynamic_cast<TFlowLocation*>(Owner)) return *Location;
    return NullLocation;
}

TFlowServices& GetFlowServices() {
    return Services.Get();
}

TFlowServices* SetFlowServices(TFlowServices* Installed) {
    return Services.Set(Installed);
}
