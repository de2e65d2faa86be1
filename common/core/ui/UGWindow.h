#pragma once
// Windows: the root of a widget tree, read from a ".win" document (a resource of folder "win")
// and kept on the application's window stack. A window routes the mouse to the widget under it,
// a left release only to the widget the press went down on (a click needs both on the same
// widget), keys to the focused widget, and Tab through the focusable widgets. Screens of the
// game are windows that copy a loaded template (LoadFromTemplate).
//
// Keyboard: Tab and Shift+Tab move the focus forwards and backwards through the focusable widgets,
// and Enter or Space presses a focused button or check box (its "down" face while the key is held,
// the click with its sound when the key comes up again). The focused one shows its "over" face
// while its window is active and the keyboard has been used there since the mouse was last pressed:
// a player who only uses the mouse sees no face that looks like hovering where the mouse is not,
// one who uses the keyboard sees where Enter goes. A window with an OnEscape handler runs it when
// Escape comes up. Presses and Escape act on the key's release, and only when this window saw the
// key go down: a key still held from another window, or the keyboard's auto-repeat, presses nothing
// twice.

#include "UGAppWindow.h"
#include "UGClassDesc.h"
#include "UGWidget.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TGButton;
class TGCheckBox;
class TGLabel;

class TGWindow : public TGPicture, public IGAppWindow {
    TG_CLONABLE_CLASS(TGWindow, TGPicture)
    TG_CLASS_DESC()
    explicit TGWindow(TGObject* AOwner = nullptr);
    // Leaves the application's window stack, so that nothing reaches a freed window.
    void BeforeDestruction() override;

    // Registers the ".win" resource class and the engine's widget classes.
    static void Register();
    static std::vector<std::string> GetExtensions() { return {".win"}; }
    int GetIconIndex() const override { return 1; }

    // Copies the template's whole tree into this window.
    void LoadFromTemplate(const TGWindow* Window) { Assign(Window); }
    // Shows the window on top of the application's stack; returns once it has been hidden,
    // unless it is the first window.
    void ShowModal();

    // Typed lookups: null for an unknown path, EInvalidCast for a widget of another class.
    TGButton* GetButton(std::string_view Path) const;
    TGCheckBox* GetCheckBox(std::string_view Path) const;
    TGLabel* GetLabel(std::string_view Path) const;
    TGPicture* GetPicture(std::string_view Path) const;

    // The widget at Path of class T, for windows that work with the widgets of their document.
    // When the document lacks it, or holds a widget of another class there, one data error names
    // the document (the window's URL) and the path, and a stand-in of class T answers instead: a
    // widget owned by the window but outside its tree, never drawn, hit or focused, so that the
    // window works on without it. The stand-in is named as the path's last part; asking again for
    // the same path answers the same stand-in.
    template <typename T> T* RequireWidget(std::string_view Path) {
        TGWidget* Found = FindWidget(Path);
        if (auto* Typed = dynamic_cast<T*>(Found)) return Typed;
        if (auto* Known = dynamic_cast<T*>(FindStandIn(Path))) return Known;
        ReportMissingWidget(Path, Found, T::StaticClassName());
        auto* StandIn = new T(this);
        StandIn->SetName(Path.substr(Path.rfind('\\') + 1));
        AddStandIn(Path, StandIn);
        return StandIn;
    }
    // Whether Widget is a stand-in made by RequireWidget.
    bool IsStandIn(const TGWidget* Widget) const;

    TGWidget* GetOverWidget() const { return FOverWidget; }
    TGWidget* GetFocusedWidget() const { return FFocusedWidget; }
    void SetFocusedWidget(TGWidget* Value) { FFocusedWidget = Value; }
    // Whether Widget shows that it has the keyboard focus: it is the focused widget, enabled up
    // to the root, the window is active (shown and not covered by another window), and the
    // keyboard moved the focus or pressed a widget since the last mouse press in the window.
    bool ShowsFocus(const TGWidget* Widget) const;
    // The button or check box held down by Enter or Space, or null.
    TGWidget* GetKeyPressedWidget() const { return FKeyPressedWidget; }
    // Presses Widget from the keyboard as a click of the mouse would, with its click sound, when it
    // is a button or a check box that is visible and enabled up to the root; answers whether it
    // was pressed.
    bool PressWidget(TGWidget* Widget);
    bool GetActive() const { return FActive; }
    TGWidget* GetPressedWidget() const { return FPressedWidget; }
    void SetPressedWidget(TGWidget* Widget);
    void OnPressedWidgetDestroy(TGObject* Sender);
    TGWindow* GetBackgroundWindow() const { return FBackgroundWindow; }

    // Moves the focus to the next focusable widget (the first when the focus is elsewhere; none
    // when there is none).
    void NextFocusedWidget();
    // As NextFocusedWidget, backwards (the last when the focus is elsewhere).
    void PreviousFocusedWidget();
    // Depth first, children in order: the visible, enabled widgets that take the focus; hidden
    // or disabled subtrees are skipped.
    void GetFocusableWidgetList(std::vector<TGWidget*>& List);
    // Forgets Widget's subtree: the over widget gets MouseLeave, the focus moves on or goes,
    // the press is dropped (its widget hears the mouse leave, so it does not stay down).
    void DeactivateWidget(TGWidget* Widget);
    // As DeactivateWidget, without telling anyone: for widgets that are being removed or freed.
    void ForgetWidget(TGWidget* Widget);
    // Hover, enter, leave and drag after the mouse moved.
    void UpdateMouse();

    TGWidgetNotifyEvent OnActivate, OnDeactivate;
    // Run when Escape comes up after it went down in this window (before the focused widget or
    // OnKeyDown hear of the key); dialogs close or answer "no" here. Unset, Escape is routed as
    // any other key.
    std::function<void()> OnEscape;

    void Show(TGShowOptions Options = 0) override;
    void Hide(TGHideOptions Options) override;
    void UpdateTree(float Interval) override;
    void Update(float Interval) override;
    void DrawTree() override { TGWidget::DrawTree(); }

    // IGAppWindow.
    TGObject* GetWindowObject() override { return this; }
    bool GetVisible() const override { return TGWidget::GetVisible(); }
    void Hide() override { Hide(TGHideOptions(0)); }
    bool CoversEntireScreen() const override;
    bool GetReadyToDraw() const override { return FReadyToDraw; }
    void Activate() override;
    void Deactivate() override;
    void ApplicationActivateHelper() override { TGWidget::ApplicationActivateHelper(); }
    void ApplicationDeactivateHelper() override { TGWidget::ApplicationDeactivateHelper(); }
    void KeyDown(std::uint8_t Key) override;
    void KeyUp(std::uint8_t Key) override;
    void KeyPress(char Key) override;
    void KeyPress(std::uint8_t Key) override;
    void MouseDown(TGMouseButton Button) override;
    void MouseUp(TGMouseButton Button) override;
    void MouseMove() override;
    void MouseWheelUp() override;
    void MouseWheelDown() override;
    void DblClick() override;

private:
    void ReportMissingWidget(std::string_view Path, const TGWidget* Found, const char* ClassName);
    TGWidget* FindStandIn(std::string_view Path) const;
    void AddStandIn(std::string_view Path, TGWidget* StandIn);
    // Whether Widget is a button or check box, which Enter and Space press.
    static bool PressableByKey(const TGWidget* Widget);
    // Forgets a key press under way (the face goes back, nothing is clicked).
    void DropKeyPress();
    // Ends the mouse press under way without a release (the release will go elsewhere): the
    // widget that holds it hears the mouse leave, unless it is AlreadyLeft, so that it does not
    // stay down. A press that came before the window noticed the mouse arrive has no other leave.
    void DropMousePress(TGWidget* AlreadyLeft);
    bool ShiftHeld() const;

    // The mouse position and held buttons come from the application; none without one.
    TGPoint MousePos() const;
    TGWidget* WidgetUnderMouse();

    TGWidget* FOverWidget = nullptr;
    TGWidget* FFocusedWidget = nullptr;
    TGWidget* FPressedWidget = nullptr;
    TGPoint FDragMouse;
    bool FMouseMoved = false;
    bool FReadyToDraw = false;
    TGWindow* FBackgroundWindow = nullptr;
    bool FActive = false;
    TGWidget* FKeyPressedWidget = nullptr;
    std::uint8_t FKeyPressedKey = 0;
    bool FEscapeDown = false;
    bool FKeyboardCues = false;
    // Shift as this window saw it, for windows without an application (tools, tests).
    bool FShiftHeld = false;
    std::vector<std::pair<std::string, TGWidget*>> FStandIns;
};

// Creates a window of class T without owner, shows it modally and frees it once it has been
// hidden (also when showing fails).
template <typename T> void CreateShowAndFree() {
    TGPtr<T> Window(new T(nullptr));
    Window->ShowModal();
}

// The mouse position the windows use when no application object exists (tools, tests).
void SetWindowMousePos(TGPoint Pos, TGMouseButtons Buttons);
