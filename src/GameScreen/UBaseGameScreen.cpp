/*
 * Runs the game screen's frame work. After the fade window's own update, it keeps the state queue
 * non-empty around the queue's update, works out again where the mouse is and which object it is
 * over, and advances the flights. A press on a location object goes to the head state of the
 * active location's main flow channel, and its release goes to the same place. The screen
 * subscribes to the destroy notification of each object it points at, so its raw pointers are
 * cleared when scripts free those objects.
 */
#include "UBaseGameScreen.h"

#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlowState.h"
#include "UFlyingControl.h"
#include "UGApp.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameScreenStates.h"
#include "ULocation.h"

#include <cmath>

TBaseGameScreen::TBaseGameScreen(TGObject* AOwner)
    : TFadeWindow(AOwner), FStateQueue(new TGameScreenStateQueue(this)) {
    Initialize();
}

TBaseGameScreen::~TBaseGameScreen() = default;

TGPoint TBaseGameScreen::GetCursorPos() const {
    return App ? App->GetMousePos() : TGPoint{0, 0};
}

void TBaseGameScreen::Update(float Interval) {
    TFadeWindow::Update(Interval);
    // Seconds are rounded to whole milliseconds: 0.0166 s gives 17, while 0.0004 s gives 0, so a
    // very short frame passes 0 to the queue.
    const int Elapsed = int(std::lround(Interval * 1000));
    // The queue is filled before its update so that it has a state to run, and again after it
    // because the update may have finished the last state.
    if (FStateQueue->Empty()) PushCommonState();
    FStateQueue->Update(Elapsed);
    if (FStateQueue->Empty()) PushCommonState();
    RefreshMouse();
    if (FFlyingControl) FFlyingControl->Update(Interval);
}

void TBaseGameScreen::RefreshMouse() {
    FMouseDisposition = GetDispositionAt(GetCursorPos());
    UpdateMouseCapture();
}

void TBaseGameScreen::UpdateMouseCapture() {
    TGameObjectDispositionType Disposition = godtNone;
    TGameObject* Object = GetObjectAt(GetCursorPos(), Disposition);
    // While the same object stays under the mouse with the same disposition, nothing changes and
    // no handler runs.
    if (Object == FMouseCaptureObject && Disposition == FMouseCaptureObjectDisposition) return;
    TGameObject* Old = FMouseCaptureObject;
    const TGameObjectDispositionType OldDisposition = FMouseCaptureObjectDisposition;
    FMouseCaptureObject = Object;
    FMouseCaptureObjectDisposition = Disposition;
    // The new object is watched before any handler runs, so a script that frees it clears the
    // capture field.
    if (Object) Watch(Object);
    // The handlers may run scripts that free either object: each is looked at only while the
    // screen still holds it.
    if (Old && OldDisposition == godtLocation)
        if (TLocationGameObjectBehavior* Behavior = GetLocationBehavior(Old)) Behavior->MouseLeave(Old);
    // This comparison sees whether the leave handler freed Object (which nulls the field) or left
    // another object captured; in either case no enter is sent.
    if (FMouseCaptureObject == Object && Object && Disposition == godtLocation)
        if (TLocationGameObjectBehavior* Behavior = GetLocationBehavior(Object)) Behavior->MouseEnter(Object);
}

void TBaseGameScreen::GameObjectMouseDown(TGameObject* Object, TGMouseButton Button) {
    // The press is recorded even without an active location; the release always clears it.
    FMouseDownObject = Object;
    if (Object) Watch(Object);
    if (!FActiveLocation) return;
    TBaseFlowChannel* Main = FActiveLocation->GetFlowControl()->GetMainChannel();
    if (Main && !Main->Empty()) Main->PeekState()->GameObjectMouseDown(Object, Button);
}

void TBaseGameScreen::GameObjectMouseUp(TGMouseButton Button) {
    // Taking and clearing the object in one step delivers a release at most once per press. A
    // release with no press recorded, or whose object was freed, goes nowhere.
    TGameObject* Object = std::exchange(FMouseDownObject, nullptr);
    if (!Object || !FActiveLocation) return;
    TBaseFlowChannel* Main = FActiveLocation->GetFlowControl()->GetMainChannel();
    if (Main && !Main->Empty()) Main->PeekState()->GameObjectMouseUp(Object, Button);
}

void TBaseGameScreen::Watch(TGObject* Object) {
    const TGNotification Destroyed = TGNotification::Of(Object, &TGObject::NotifyDestroy);
    // Unsubscribing first keeps a single subscription per object, however often Watch is called
    // for it, for example when it is hovered and then pressed.
    UnSubscribe(Destroyed);
    Subscribe(Destroyed, TGNotifyEvent::Of(this, &TBaseGameScreen::OnReferencedObjectDestroyed));
}

// Sender may be destroyed down to its TGObject part: it is only compared.
void TBaseGameScreen::OnReferencedObjectDestroyed(TGObject* Sender) {
    // Each field is compared through its TGObject base, since Sender may be only that part. One
    // freed object can clear several fields.
    if (static_cast<TGObject*>(FMouseCaptureObject) == Sender) {
        FMouseCaptureObject = nullptr;
        FMouseCaptureObjectDisposition = godtNone;
    }
    if (static_cast<TGObject*>(FMouseDownObject) == Sender) FMouseDownObject = nullptr;
    if (static_cast<TGObject*>(static_cast<TBaseLocation*>(FActiveLocation)) == Sender)
        FActiveLocation = nullptr;
}
