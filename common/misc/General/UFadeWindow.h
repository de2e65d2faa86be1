#pragma once
// Fade windows: the window class from which the game's screens and dialogs derive. A fade window
// fades in from black and out to black by drawing a full-screen black overlay (TFadeWidget)
// whose opacity follows the fade value; children placed after the overlay stay uncovered. The
// fade and the tree stand still while the application is inactive, and hooks tell the screen
// when a fade has finished.
//
// A fade-out ends with one completely black frame: the value reaches 0, the next update marks
// the last frame (LastUpdate), that frame is drawn (LastDraw), and the update after it ends the
// fade (AfterFadeOut, hidden when asked).

#include "UGClassDesc.h"
#include "UGWindow.h"

#include <cstdint>

enum TFadeWindowState : std::uint8_t {
    fwsNone = 0,
    fwsFadeIn = 1,
    fwsFadeOut = 2,
    // The screen drives the fade value itself; Update leaves it alone.
    fwsCustom = 3,
};

// The black overlay of a fade window: covers the whole device, whatever the placement of the
// window, with alpha 1 - AlphaValue / 255 (0 = black, 255 = transparent).
class TFadeWidget : public TGWidget {
    TG_CLONABLE_CLASS(TFadeWidget, TGWidget)
    explicit TFadeWidget(TGObject* AOwner = nullptr) : TGWidget(AOwner) {}

    std::uint8_t GetAlphaValue() const { return FAlphaVal; }
    void SetAlphaValue(std::uint8_t Value) { FAlphaVal = Value; }

    void DrawTree() override;
    // The overlay has no content that moves.
    void UpdateTree(float Interval) override { (void)Interval; }

private:
    std::uint8_t FAlphaVal = 0;
};

class TFadeWindow : public TGWindow {
    TG_CLONABLE_CLASS(TFadeWindow, TGWindow)
    TG_CLASS_DESC()
    // Starts black (fade value 0) and without fade; the overlay is made now, invisible, and
    // joins the children on the first faded frame.
    explicit TFadeWindow(TGObject* AOwner = nullptr);

    // Fade values move by this many units (of 0..255) per second.
    std::int32_t FadeSpeed = 800;

    // Starts a fade-in from the current value. LockUpdate: see IsFrozenByLock. With Show the
    // window is also shown. FadeAfterWidget: see SetLastFadedWidget.
    void FadeIn(bool LockUpdate, bool Show, TGWidget* FadeAfterWidget);
    // FadeIn, then ShowModal: returns once the window has been hidden. Needs the application.
    void FadeInModal(bool LockUpdate, TGWidget* FadeAfterWidget);
    // Starts a fade-out from the current value; does nothing at all while a fade-out runs (the
    // first call's hide flag and widget stay).
    void FadeOut(bool LockUpdate, bool HideAfterFadeOut, TGWidget* FadeAfterWidget);
    // The overlay is drawn right after Widget, so the children after it stay uncovered. Null
    // means the last child at the time of the call (the overlay itself aside); with no child, or
    // once that widget has left the children or been freed, the overlay goes last and covers
    // everything.
    void SetLastFadedWidget(TGWidget* Widget);
    TGWidget* GetLastFadedWidget() const { return FLastFadedWidget; }

    float GetFadeValue() const { return FFadeValue; }
    void SetFadeValue(float Value) { FFadeValue = Value; }
    TFadeWindowState GetFadeState() const { return FFadeState; }
    // Leaving a state forgets a pending last frame, so that the next fade-out runs its course.
    void SetFadeState(TFadeWindowState Value);
    bool GetPaused() const { return FPaused; }
    bool GetHideAfterFadeOut() const { return FHideAfterFadeOut; }
    bool GetLockUpdate() const { return FLockUpdate; }
    // The fade-out reached black and the window is in its last frame.
    bool GetLastUpdateFlag() const { return FLastUpdate; }
    // Null only between the overlay being freed with the children (a template copied in) and
    // the next faded frame, which makes a new one.
    TFadeWidget* GetFadeWidget() const { return FFadeWidget; }

    // LockUpdate freezes the window's content while a fade (in or out) runs: the tree advances
    // with interval 0 and the window's own update (picture, mouse) is skipped, but the fade value
    // still moves with the real interval, so a locked fade ends and its hooks run. Once the fade
    // has ended the lock has no effect.
    bool IsFrozenByLock() const;

    // Advances the window (unless frozen) and the fade; nothing of the fade while paused.
    void Update(float Interval) override;
    // With interval 0 while paused or frozen by the lock; normally otherwise.
    void UpdateTree(float Interval) override;
    // Places the overlay after the last faded widget during a fade, then the plain drawing.
    void DrawTree() override;
    void ApplicationActivate() override;
    void ApplicationDeactivate() override;
    // The window part only: fade state is run time, and the copied children never include an
    // overlay of the source.
    void AssignTo(TGObject* Dest) const override;
    // The window's document without the overlay, which is run time only: what is saved loads
    // back into any window.
    TGPtr<TGXMLNode> SaveToXML() const override;

    // Hooks for the screens, empty here. LastUpdate and LastDraw run in the completely black
    // last frame of a fade-out; AfterFadeOut runs in the update after it.
    virtual void LastUpdate(float Interval) { (void)Interval; }
    virtual void LastDraw() {}
    virtual void AfterFadeIn() {}
    virtual void AfterFadeOut() {}

private:
    bool FadeRuns() const { return FFadeState == fwsFadeIn || FFadeState == fwsFadeOut; }
    void AdvanceFade(float Interval);
    // Makes the overlay a child and moves it one step towards its place after the last faded
    // widget; a new overlay when the old one was freed.
    void PlaceOverlay();
    void OnLastFadedWidgetDestroy(TGObject* Sender);
    void OnFadeWidgetDestroy(TGObject* Sender);

    bool FLastUpdate = false;
    bool FPaused = false;
    TFadeWindowState FFadeState = fwsNone;
    float FFadeValue = 0;
    TFadeWidget* FFadeWidget = nullptr;
    TGWidget* FLastFadedWidget = nullptr;
    bool FLockUpdate = false;
    bool FHideAfterFadeOut = false;
    // Set while a tree pass frozen by the lock runs: Update then leaves the fade to UpdateTree,
    // which steps it with the real interval.
    bool FFadeDeferred = false;
};

// Creates a window of class T without owner, fades it in modally (the overlay over every child)
// and frees it once it has been hidden, also when showing fails.
template <typename T> void CreateFadeAndFree(bool LockUpdate) {
    TGPtr<T> Window(new T(nullptr));
    Window->FadeInModal(LockUpdate, nullptr);
}
