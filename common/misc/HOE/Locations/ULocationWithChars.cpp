/*
 * Blinks one object at a time by swinging its alpha on a timer that Update advances. Clicking a
 * character queues a dialog on the main channel. Blink subscribes to the object's destruction so
 * the pointer is dropped if the object dies. Unblink, the destructor and StopCharactersBlinking
 * end the blinking and make the object opaque again.
 */
#include "ULocationWithChars.h"

#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UGameObject.h"

#include <cmath>
#include <numbers>

TG_DEFINE_CLASS_DESC(TLocationWithChars, B.Method("CharClick", &TLocationWithChars::CharClick)
                                             .Method("Blink", &TLocationWithChars::Blink)
                                             .Method("Unblink", &TLocationWithChars::UnblinkFromScript))

TLocationWithChars::~TLocationWithChars() {
    Unblink();
}

void TLocationWithChars::CharClick(TGameObject* CharObj, const std::string& AvatarURL,
                                   const std::string& Text) {
    GetFlowControl()->GetMainChannel()->AddDialog(CharObj, AvatarURL, Text);
}

void TLocationWithChars::Blink(TGameObject* Obj) {
    // Calling Blink again on the object already blinking returns without restarting the timer.
    if (!Obj || !Obj->GetAllowMouse() || Obj == FBlinkingObj) return;
    Unblink();
    FBlinkingObj = Obj;
    FBlinkTimer = 0;
    Subscribe(static_cast<TGObject*>(Obj), &TGObject::NotifyDestroy, this,
              &TLocationWithChars::OnBlinkingDestroyed);
}

void TLocationWithChars::Unblink() {
    if (!FBlinkingObj) return;
    TGameObject* Obj = FBlinkingObj;
    FBlinkingObj = nullptr;
    UnSubscribe(static_cast<TGObject*>(Obj));
    // Only the alpha byte is forced to full; the colour bits stay.
    Obj->SetColor(Obj->GetColor() | 0xFF000000u);
}

void TLocationWithChars::OnBlinkingDestroyed(TGObject* Sender) {
    if (Sender == FBlinkingObj) FBlinkingObj = nullptr;
}

void TLocationWithChars::Update(int Elapsed) {
    TLocation::Update(Elapsed);
    if (!FBlinkingObj) return;
    FBlinkTimer += float(Elapsed) / 1000;
    // |cos(πt)| repeats every second, so the factor runs from 1 to 0.85 and back. At t = 0.5 it is
    // 0.85, and the alpha is lround(216.75) = 217.
    const double Swing = std::abs(std::cos(double(FBlinkTimer) * std::numbers::pi)) * 0.15 + 0.85;
    const auto Alpha = std::uint32_t(std::lround(Swing * 255));
    FBlinkingObj->SetColor((FBlinkingObj->GetColor() & 0x00FFFFFFu) | Alpha << 24);
}
