/*
 * Keeps the global PM pointing at the newest live particle manager, each manager putting back the
 * one it replaced. A dying system moves its particles into the heir on top of that manager's
 * stack. Drawing puts every particle in one sprite batch under the identity world matrix.
 */
#include "UGParticleSystem.h"

#include "UGSprite.h"

TGParticleManager* PM = nullptr;

TGParticleManager::TGParticleManager() : FPrevious(PM) {
    PM = this;
}

TGParticleManager::~TGParticleManager() {
    // Only the manager in charge puts back its predecessor; freeing an older manager first leaves
    // PM unchanged.
    if (PM == this) PM = FPrevious;
}

void TGParticleSystem::Draw() {
    if (GetCount() == 0) return;
    TGStateGuard Guard(GD, StateBit(bMatrix));
    GD->SetMatrixByType(mWorld, MatIdentity());
    TGSprite::BeginBatch();
    try {
        TGGraphicCollection::Draw();
    } catch (...) {
        // The batch is closed before the exception goes on, so a failed draw leaves no batch open.
        TGSprite::EndBatch();
        throw;
    }
    TGSprite::EndBatch();
}

bool TGParticleSystem::IsFinished() {
    for (int I = 0; I < GetCount(); ++I)
        if (!GetItem(I)->IsFinished()) return false;
    return true;
}

void TGParticleSystem::BeforeDestruction() {
    // A loader thread dropping a system it made (a failed load) never hands particles on: heirs
    // are the main thread's.
    TGParticleSystem* Heir = PM && IsMainThread() ? PM->GetParticleHeir() : nullptr;
    if (Heir && Heir != this) {
        for (int I = GetCount() - 1; I >= 0; --I) {
            TGGraphic* Particle = GetItem(I);
            Extract(Particle);
            if (Particle->GetOwner() == this) Particle->SetOwner(Heir);
            Heir->Add(Particle);
        }
    }
    TGGraphicCollection::BeforeDestruction();
}
