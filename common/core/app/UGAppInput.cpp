/*
 * Hooks the event pump's window input and application events and passes them down the chain
 * through the inherited forwards. FEnabled gates every handler except the window close. FAppActive
 * keeps activation and deactivation from reaching the chain twice in a row. FTimer paces the
 * frames that OnIdle asks the next plug-in for.
 */
#include "UGAppInput.h"

#include "UGApp.h"
#include "UGAppFramework.h"
#include "UGEventPump.h"
#include "UGNumbers.h"

TGAppInput::TGAppInput(IGWindowHost* Control, IGClock* Clock) : FControl(Control), FTimer(Clock) {}

void TGAppInput::Initialize() {
    // Forwarded first, so the rest of the chain is initialised before any handler below can call
    // into it.
    inherited::Initialize();
    if (EventPump) {
        TGControlEvents& Control = EventPump->Control;
        Control.OnKeyDown = [this](std::uint8_t Key) { ControlKeyDown(Key); };
        Control.OnKeyPress = [this](char Key) { ControlKeyPress(Key); };
        Control.OnKeyUp = [this](std::uint8_t Key) { ControlKeyUp(Key); };
        Control.OnMouseWheelUp = [this] { ControlMouseWheelUp(); };
        Control.OnMouseWheelDown = [this] { ControlMouseWheelDown(); };
        Control.OnMouseMove = [this](TGPoint Pos) { ControlMouseMove(Pos); };
        Control.OnMouseDown = [this](TGMouseButton Button, TGPoint) { ControlMouseDown(Button); };
        Control.OnMouseUp = [this](TGMouseButton Button, TGPoint) { ControlMouseUp(Button); };
        Control.OnDblClick = [this] { ControlDblClick(); };
        Control.OnClose = [this] { ControlClose(); };
        FHooked = true;
    }
    // During playback the player feeds recorded input; live input stays off until it hands back.
    SetEnabled(!(AppFramework && AppFramework->GetWorkMode() == mPlayBack));
}

void TGAppInput::Finalize() {
    inherited::Finalize();
    FEnabled = false;
    if (EventPump && FHooked) {
        // Assigning an empty TGControlEvents drops every input handler at once, including any not
        // set in Initialize.
        EventPump->Control = TGControlEvents{};
        EventPump->OnActivate = nullptr;
        EventPump->OnRestore = nullptr;
        EventPump->OnDeactivate = nullptr;
        EventPump->OnMinimize = nullptr;
        EventPump->OnIdle = nullptr;
        FHooked = false;
    }
}

void TGAppInput::SetEnabled(bool Value) {
    FEnabled = Value;
    // Disabling leaves the handlers in place, and they return early on FEnabled. Enabling again,
    // as the player does to hand control back, re-hooks the activation and idle events.
    if (!Value || !EventPump) return;
    EventPump->OnActivate = [this] { OnActivate(); };
    EventPump->OnRestore = [this] { OnActivate(); };
    EventPump->OnDeactivate = [this] { OnDeactivate(); };
    EventPump->OnMinimize = [this] { OnDeactivate(); };
    EventPump->OnIdle = [this](bool& Done) { OnIdle(Done); };
    FHooked = true;
}

void TGAppInput::OnActivate() {
    // An activate followed by a restore reaches the chain only once.
    if (!FEnabled || FAppActive) return;
    if (EventPump && EventPump->IsMinimized()) return;
    FAppActive = true;
    inherited::AppActivate();
    // Time spent inactive without frames is not game time.
    FTimer.Reset();
}

void TGAppInput::OnDeactivate() {
    if (!FEnabled || !FAppActive) return;
    FAppActive = false;
    // A full-screen game is minimised by the application's OnBeforeDeactivate handler (the main
    // window's); the desktop's full-screen mode needs no hidden window besides.
    inherited::AppDeactivate();
}

void TGAppInput::OnIdle(bool& Done) {
    if (!FEnabled) return;
    TGAppPlugin* Next = GetNextPlugin();
    if (!Next) return;
    const bool Minimized = EventPump && EventPump->IsMinimized();
    if (FTimer.Wait(Minimized)) {
        IGAudioSink* Audio = App ? App->GetAudioSink() : nullptr;
        if (!Minimized) {
            if (Audio && App->GetAppActive()) Audio->Unpause();
            bool Success = false;
            Next->Draw(Success, FTimer.GetTickCount());
            // A frame that was not drawn is passed on as idle time, so game time still moves.
            if (!Success) Next->Idle(FTimer.GetTickCount());
        } else {
            if (Audio) Audio->Pause();
            Next->Idle(FTimer.GetTickCount());
        }
    }
    // Reached on every enabled pass that has a next plug-in, whether or not a frame was due.
    Done = false;
}

void TGAppInput::ControlKeyDown(std::uint8_t Key) {
    if (FEnabled) inherited::KeyDown(Key);
}

void TGAppInput::ControlKeyPress(char Key) {
    if (FEnabled) inherited::KeyPress(Key);
}

void TGAppInput::ControlKeyUp(std::uint8_t Key) {
    if (FEnabled) inherited::KeyUp(Key);
}

void TGAppInput::ControlMouseDown(TGMouseButton Button) {
    if (FEnabled) inherited::MouseDown(Button);
}

void TGAppInput::ControlMouseUp(TGMouseButton Button) {
    if (FEnabled) inherited::MouseUp(Button);
}

void TGAppInput::ControlMouseMove(TGPoint Pos) {
    // Stored raw and before the FEnabled check, so GetMousePos follows the real mouse even during
    // a replay. What goes down the chain is scaled and rounded: with FMouseScaling 1.5, window
    // position (100, 40) goes down as (150, 60).
    FMousePos = Pos;
    // Disabled means no live input at all, moves included: a replay must not be disturbed by
    // the real mouse.
    if (FEnabled)
        inherited::MouseMove(
            {int(Round(double(Pos.X) * FMouseScaling)), int(Round(double(Pos.Y) * FMouseScaling))});
}

void TGAppInput::ControlMouseWheelUp() {
    if (FEnabled) inherited::MouseWheelUp();
}

void TGAppInput::ControlMouseWheelDown() {
    if (FEnabled) inherited::MouseWheelDown();
}

void TGAppInput::ControlDblClick() {
    if (FEnabled) inherited::DblClick();
}

void TGAppInput::ControlClose() {
    // Not gated by FEnabled, so closing the window works during playback too. It only sets the
    // application's closing flag and does not pass AppClose down the chain.
    if (App) App->SetIsAppClosingFlag();
}
