#pragma once
// Particle systems: the collections that hold live particles (sparks, dust, trails) in screen
// space, and the manager that names an heir for the particles of a system that goes away, so
// that they fly out instead of vanishing.

#include "UGGraphic.h"

#include <vector>

class TGParticleSystem : public TGGraphicCollection {
    TG_CLONABLE_CLASS(TGParticleSystem, TGGraphicCollection)
    explicit TGParticleSystem(TGObject* AOwner = nullptr) : TGGraphicCollection(AOwner) {}

    // Particles are in screen space: drawn with the identity world matrix, in one sprite batch.
    void Draw() override;
    // True when every particle has finished (and when there is none).
    bool IsFinished() override;
    // Hands the particles to the manager's heir, when there is one.
    void BeforeDestruction() override;
};

// The heir stack. The application's manager is made and freed with the engine's other globals
// (TGEngineGlobals); a manager made on the stack (tests, tools) stands in while it lives. Heirs
// are for the main thread, which releases the graphics that hand their particles on.
class TGParticleManager {
public:
    // Becomes PM until it is freed (managers nest: the previous one comes back).
    TGParticleManager();
    ~TGParticleManager();
    TGParticleManager(const TGParticleManager&) = delete;
    TGParticleManager& operator=(const TGParticleManager&) = delete;

    // Pairs: the system set up receives the particles of every system destroyed until the
    // matching restore.
    void SetupParticleHeir(TGParticleSystem* System) { FParticleHeirs.push_back(System); }
    void RestoreParticleHeir() {
        if (!FParticleHeirs.empty()) FParticleHeirs.pop_back();
    }
    TGParticleSystem* GetParticleHeir() const {
        return FParticleHeirs.empty() ? nullptr : FParticleHeirs.back();
    }

private:
    std::vector<TGParticleSystem*> FParticleHeirs;
    TGParticleManager* FPrevious;
};

// The manager in charge; null when there is none (then no system has an heir).
extern TGParticleManager* PM;

// Sets System up as heir for the life of the guard (nothing without a manager).
class TGParticleHeirGuard {
public:
    explicit TGParticleHeirGuard(TGParticleSystem* System) : FManager(System ? PM : nullptr) {
        if (FManager) FManager->SetupParticleHeir(System);
    }
    ~TGParticleHeirGuard() {
        if (FManager) FManager->RestoreParticleHeir();
    }
    TGParticleHeirGuard(const TGParticleHeirGuard&) = delete;
    TGParticleHeirGuard& operator=(const TGParticleHeirGuard&) = delete;

private:
    TGParticleManager* FManager;
};
