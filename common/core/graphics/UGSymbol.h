#pragma once
// A symbol places another graphic: it draws its own copy (the instance) of a source graphic
// with its own matrix, tint, blending, filter and grey mode, and carries a particle system for
// the particles that outlive the effects it shows. Widgets, game objects and animation layers
// hold their pictures through symbols.

#include "UGClassDesc.h"
#include "UGGraphic.h"
#include "UGSprite.h"

class TGParticleSystem;

class TGSymbol : public TGGraphic {
    TG_CLONABLE_CLASS(TGSymbol, TGGraphic)
    TG_CLASS_DESC()
    explicit TGSymbol(TGObject* AOwner = nullptr);

    TGGraphic* GetGraphic() const { return FGraphic; }
    // Tells NotifyChangeGraphic first; a new source is counted, watched for changes and cloned
    // into the instance, whose origin and extent the symbol takes.
    void SetGraphic(TGGraphic* Value);
    TGGraphic* GetInstance() const { return FInstance; }
    TGColor GetColor() const { return FColor; }
    void SetColor(TGColor Value) { FColor = Value; }
    TGBlending GetBlending() const { return FBlending; }
    void SetBlending(TGBlending Value) { FBlending = Value; }
    TGTextureFilter GetTextureFilter() const { return FTextureFilter; }
    void SetTextureFilter(TGTextureFilter Value) { FTextureFilter = Value; }
    TGSpriteGrayscaleMode GetGrayscale() const { return FGrayscale; }
    void SetGrayscale(TGSpriteGrayscaleMode Value) { FGrayscale = Value; }
    const TGMatrix& GetMatrix() const { return FMatrix; }
    // Keeps the inverse for hit tests.
    void SetMatrix(const TGMatrix& Value);
    // The placement matrix of the symbol's own origin and extent (see TGGraphic::Draw).
    void SetTransform(float X, float Y, float PivotX, float PivotY, float RotationZ, float ScalingX,
                      float ScalingY);
    bool GetInheritParticles() const { return FInheritParticles; }
    void SetInheritParticles(bool Value) { FInheritParticles = Value; }
    TGParticleSystem* GetParticleSystem() const { return FParticleSystem; }

    // Raised before the source changes.
    void NotifyChangeGraphic() { Notify(&TGSymbol::NotifyChangeGraphic); }
    // The source was reloaded or edited: the instance is cloned again.
    void OnChangeGraphic(TGObject* Sender);

    void Draw() override;
    using TGGraphic::Draw;
    void Update(float Interval) override;
    bool Hit(const TGVector& V) override;
    using TGGraphic::Hit;
    bool IsFinished() override;
    void AssignTo(TGObject* Dest) const override;

private:
    void FreeInstance();
    void DrawInstance();

    bool FInheritParticles = true;
    TGParticleSystem* FParticleSystem;
    TGMatrix FMatrix;
    TGMatrix FInvMatrix;
    TGColor FColor = clWhite;
    TGTextureFilter FTextureFilter = tfParent;
    TGBlending FBlending = bParent;
    TGGraphic* FInstance = nullptr;
    TGGraphic* FGraphic = nullptr;
    TGSpriteGrayscaleMode FGrayscale = grayParent;
};
