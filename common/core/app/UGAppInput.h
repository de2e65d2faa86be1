#pragma once
// The input plug-in: the first plug-in of a live chain. It hooks the main window's input and the
// application's activation and idle events on the event pump, forwards input down the chain, and
// turns idle time into paced frames: whenever its timer says a frame is due, the next plug-in
// draws one (or, when minimised or when drawing fails, only lets time pass).

#include "UGAppPlugin.h"
#include "UGInputTimer.h"

class IGWindowHost;

class TGAppInput : public TGAppPlugin {
    TG_CLASS(TGAppInput, TGAppPlugin)
    // Control: the window whose input this plug-in takes. Clock null: the process's clock.
    explicit TGAppInput(IGWindowHost* Control, IGClock* Clock = nullptr);

    // Forwards first, so the application exists fully before input can reach it; then hooks
    // the window and enables itself unless a player replays recorded input instead.
    void Initialize() override;
    // Forwards, then unhooks everything it hooked.
    void Finalize() override;

    // Enabled, it takes the activation and idle events; disabled, its handlers do nothing and
    // live input goes nowhere.
    void SetEnabled(bool Value);
    bool GetEnabled() const { return FEnabled; }
    // Window positions are multiplied by this before they go down the chain.
    float GetMouseScaling() const { return FMouseScaling; }
    void SetMouseScaling(float Value) { FMouseScaling = Value; }
    TGInputTimer& GetTimer() { return FTimer; }
    IGWindowHost* GetControl() const { return FControl; }
    bool GetAppActive() const { return FAppActive; }
    // The raw window position of the last mouse move.
    TGPoint GetMousePos() const { return FMousePos; }

    // The event handlers; public so that the recording player can hand control back.
    void OnActivate();
    void OnDeactivate();
    void OnIdle(bool& Done);
    void ControlKeyDown(std::uint8_t Key);
    void ControlKeyPress(char Key);
    void ControlKeyUp(std::uint8_t Key);
    void ControlMouseDown(TGMouseButton Button);
    void ControlMouseUp(TGMouseButton Button);
    void ControlMouseMove(TGPoint Pos);
    void ControlMouseWheelUp();
    void ControlMouseWheelDown();
    void ControlDblClick();
    void ControlClose();

private:
    bool FAppActive = false;
    IGWindowHost* FControl;
    bool FEnabled = false;
    TGPoint FMousePos;
    float FMouseScaling = 1.0f;
    TGInputTimer FTimer;
    bool FHooked = false;
};
