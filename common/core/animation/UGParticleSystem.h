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

class TGParticleManager {
public:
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
};

// The one manager.
extern TGParticleManager PM;

// Sets System up as heir for the life of the guard.
class TGParticleHeirGuard {
public:
    explicit TGParticleHeirGuard(TGParticleSystem* System) : FActive(System != nullptr) {
        if (FActive) PM.SetupParticleHeir(System);
    }
    ~TGParticleHeirGuard() {
        if (FActive) PM.RestoreParticleHeir();
    }
    TGParticleHeirGuard(const TGParticleHeirGuard&) = delete;
    TGParticleHeirGuard& operator=(const TGParticleHeirGuard&) = delete;

private:
    bool FActive;
};
