/*
 * A symbol draws a private clone of another graphic with its own matrix, tint, blending, texture
 * filter and grey mode. SetGraphic subscribes to the graphic's changes, and the clone is rebuilt
 * whenever the graphic changes. When FInheritParticles is set, FreeInstance hands the clone's
 * particles to the symbol's own particle system. Draw passes a sprite clone its state directly and
 * wraps any other clone in a device state guard. Hits are tested in the symbol's space through the
 * cached inverse matrix.
 */
#include "UGSymbol.h"

#include "UGParticleSystem.h"

namespace {
// Sets the sprites' grey mode for one drawing, unless the symbol leaves it to its parent.
class TGrayscaleOverride {
public:
    // grayParent leaves the global mode alone, and the destructor restores only what this object
    // changed.
    explicit TGrayscaleOverride(TGSpriteGrayscaleMode Mode)
        : FSaved(GrayscaleMode), FActive(Mode != grayParent) {
        if (FActive) GrayscaleMode = Mode;
    }
    ~TGrayscaleOverride() {
        if (FActive) GrayscaleMode = FSaved;
    }
    TGrayscaleOverride(const TGrayscaleOverride&) = delete;
    TGrayscaleOverride& operator=(const TGrayscaleOverride&) = delete;

private:
    TGSpriteGrayscaleMode FSaved;
    bool FActive;
};
} // namespace

TGSymbol::TGSymbol(TGObject* AOwner)
    : TGGraphic(AOwner), FParticleSystem(new TGParticleSystem(this)), FMatrix(MatIdentity()),
      FInvMatrix(MatIdentity()) {}

void TGSymbol::SetGraphic(TGGraphic* Value) {
    // Listeners are notified before the check, so they hear of the call even when Value is the
    // current graphic.
    NotifyChangeGraphic();
    if (Value == FGraphic) return;
    if (FGraphic)
        UnSubscribe(TGNotification::Of(static_cast<TGResource*>(FGraphic), &TGResource::NotifyChange));
    // The old clone goes before the resource changes, while its particles can still be inherited.
    FreeInstance();
    SetResource(FGraphic, Value);
    if (FGraphic) {
        Subscribe(static_cast<TGResource*>(FGraphic), &TGResource::NotifyChange, this,
                  &TGSymbol::OnChangeGraphic);
        // CloneTo fills FInstance with the new clone.
        FGraphic->CloneTo(this, FInstance);
        FOrigin = FGraphic->GetOrigin();
        SetExtent(FGraphic->GetExtent());
    } else {
        FOrigin = {};
        SetExtent({});
    }
}

void TGSymbol::FreeInstance() {
    if (!FInstance) return;
    // The instance's particles fly on in the symbol's own system.
    TGParticleHeirGuard Heir(FInheritParticles ? FParticleSystem : nullptr);
    // FInstance is cleared before the free, so during the free the symbol already reports no
    // instance.
    TGGraphic* Instance = FInstance;
    FInstance = nullptr;
    TGObject::Free(Instance);
}

void TGSymbol::OnChangeGraphic(TGObject* Sender) {
    (void)Sender;
    FreeInstance();
    // Origin and extent are left as they were; only the clone is rebuilt.
    if (FGraphic) FGraphic->CloneTo(this, FInstance);
}

void TGSymbol::SetMatrix(const TGMatrix& Value) {
    FMatrix = Value;
    // The inverse is kept for Hit, which maps points back into the clone's space.
    FInvMatrix = MatInverse(Value);
}

void TGSymbol::SetTransform(float X, float Y, float PivotX, float PivotY, float RotationZ, float ScalingX,
                            float ScalingY) {
    SetMatrix(PlacementMatrix(X, Y, PivotX, PivotY, RotationZ, ScalingX, ScalingY));
}

void TGSymbol::Draw() {
    if (auto* Sprite = dynamic_cast<TGSprite*>(FInstance)) {
        const TGBlending Blending = FBlending == bParent ? GD->GetBlending() : FBlending;
        const TGColor Tint = GD->GetMaterial().Diffuse * FColor;
        // The override lasts through the call, so the sprite sees this symbol's grey mode when it
        // is queued.
        TGrayscaleOverride Gray(FGrayscale);
        // The symbol's matrix comes before the world matrix, so it places the sprite inside the
        // parent's space.
        Sprite->Draw(FMatrix * GD->GetMatrixByType(mWorld), Blending, Tint);
    } else if (FInstance) {
        // Only the states this symbol actually changes are collected; when there are none, the
        // clone is drawn without a guard.
        TGDeviceStateMask Changes = 0;
        if (FColor != clWhite) Changes |= StateBit(bMaterial);
        if (FBlending != bParent) Changes |= StateBit(bBlending);
        if (!(FMatrix == MatIdentity())) Changes |= StateBit(bMatrix);
        if (FTextureFilter != tfParent) Changes |= StateBit(bTexture0);
        if (Changes) {
            TGStateGuard Guard(GD, StateBit(bMatrix) | StateBit(bMaterial) | StateBit(bTexture0) |
                                       StateBit(bBlending));
            if (Changes & StateBit(bMatrix))
                GD->SetMatrixByType(mWorld, FMatrix * GD->GetMatrixByType(mWorld));
            if (Changes & StateBit(bBlending)) GD->SetBlending(FBlending);
            if (Changes & StateBit(bMaterial)) GD->SetMaterialDiffuse(GD->GetMaterial().Diffuse * FColor);
            if (Changes & StateBit(bTexture0)) GD->SetTextureFilter(0, FTextureFilter);
            DrawInstance();
        } else {
            DrawInstance();
        }
    }
    // Inherited particles are drawn after the guard is gone, in the parent's state.
    if (FInheritParticles) FParticleSystem->Draw();
}

void TGSymbol::DrawInstance() {
    TGrayscaleOverride Gray(FGrayscale);
    FInstance->Draw();
}

void TGSymbol::Update(float Interval) {
    if (FInstance) FInstance->Update(Interval);
    if (FInheritParticles) FParticleSystem->Update(Interval);
}

bool TGSymbol::Hit(const TGVector& V) {
    // The point is mapped through the inverse matrix into the clone's own space; with no clone
    // there is never a hit.
    return FInstance && FInstance->Hit(VecTransform(V, FInvMatrix));
}

bool TGSymbol::IsFinished() {
    return !FInstance || FInstance->IsFinished();
}

void TGSymbol::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGSymbol>(Dest);
    TGGraphic::AssignTo(Dest);
    // SetGraphic builds a fresh clone for the target rather than copying this one's.
    Target->SetGraphic(FGraphic);
    Target->SetMatrix(FMatrix);
    Target->FColor = FColor;
    Target->FBlending = FBlending;
    Target->FTextureFilter = FTextureFilter;
    Target->FGrayscale = FGrayscale;
    Target->FInheritParticles = FInheritParticles;
}

TG_DEFINE_CLASS_DESC(TGSymbol,
                     B.Property("Graphic", &TGSymbol::GetGraphic, &TGSymbol::SetGraphic)
                         .Property("Instance", &TGSymbol::GetInstance)
                         .Property("Color", &TGSymbol::GetColor, &TGSymbol::SetColor)
                         .Property("Blending", &TGSymbol::GetBlending, &TGSymbol::SetBlending)
                         .Property("TextureFilter", &TGSymbol::GetTextureFilter, &TGSymbol::SetTextureFilter)
                         .Property("Grayscale", &TGSymbol::GetGrayscale, &TGSymbol::SetGrayscale)
                         .Property("InheritParticles", &TGSymbol::GetInheritParticles,
                                   &TGSymbol::SetInheritParticles)
                         .Property("ParticleSystem", &TGSymbol::GetParticleSystem))
