#pragma once
// Where one of the framework's seams keeps its services: the implementation installed by whoever
// owns the real thing (the game screen, the profile), else the default. Main thread only.

#include <utility>

template <typename TInterface, typename TDefault> class TServiceSlot {
public:
    // The installed services, else the default.
    TInterface& Get() { return FInstalled ? *FInstalled : FDefault; }
    // Installs Services (not owned; null puts the default back) and answers the ones installed
    // before (null when it was the default).
    TInterface* Set(TInterface* Services) { return std::exchange(FInstalled, Services); }

private:
    TDefault FDefault;
    TInterface* FInstalled = nullptr;
};
