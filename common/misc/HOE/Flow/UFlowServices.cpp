#include "UFlowServices.h"

#include "UGObject.h"

namespace {
TNullFlowLocation NullLocation;
TNullFlowServices NullServices;
TFlowServices* Installed = nullptr;
} // namespace

TFlowLocation& FlowLocationOf(TGObject* Owner) {
    if (auto* Location = dynamic_cast<TFlowLocation*>(Owner)) return *Location;
    return NullLocation;
}

TFlowServices& GetFlowServices() {
    return Installed ? *Installed : NullServices;
}

TFlowServices* SetFlowServices(TFlowServices* Services) {
    TFlowServices* Previous = Installed;
    Installed = Services;
    return Previous;
}
