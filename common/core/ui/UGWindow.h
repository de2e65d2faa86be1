#pragma once
// Windows: the root of a widget tree, read from a ".win" document (a resource of folder "win")
// and kept on the application's window stack. A window routes the mouse to the widget under it,
// a left release only to the widget the press went down on (a click needs both on the same
// widget), keys to the focused widget, and Tab through the focusable widgets. Screens of the
// game are windows that copy a loaded template (LoadFromTemplate).

#include "UGAppWindow.h"
#include "UGClassDesc.h"
#include "UGWidget.h"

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

    TGWidget* GetOverWidget() const { return FOverWidget; }
    TGWidget* GetFocusedWidget() const { return FFocusedWidget; }
    void SetFocusedWidget(TGWidget* Value) { FFocusedWidget = Value; }
    TGWidget* GetPressedWidget() const { return FPressedWidget; }
    void SetPressedWidget(TGWidget* Widget);
    void OnPressedWidgetDestroy(TGObject* Sender);
    TGWindow* GetBackgroundWindow() const { return FBackgroundWindow; }

    // Moves the focus to the next focusable widget (the first when the focus is elsewhere; none
    // when there is none).
    void NextFocusedWidget();
    // Depth first, children in order: the visible, enabled widgets that take the focus; hidden
    // or disabled subtrees are skipped.
    void GetFocusableWidgetList(std::vector<TGWidget*>& List);
    // Forgets Widget's subtree: the over widget gets MouseLeave, the focus moves on or goes,
    // the press is dropped.
    void DeactivateWidget(TGWidget* Widget);
    // As DeactivateWidget, without telling anyone: for widgets that are being removed or freed.
    void ForgetWidget(TGWidget* Widget);
    // Hover, enter, leave and drag after the mouse moved.
    void UpdateMouse();

    TGWidgetNotifyEvent OnActivate, OnDeactivate;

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
};

// Creates a window of class T without owner, shows it modally and frees it once it has been
// hidden (also when showing fails).
template <typename T> void CreateShowAndFree() {
    TGPtr<T> Window(new T(nullptr));
    Window->ShowModal();
}

// The mouse position the windows use when no application object exists (tools, tests).
void SetWindowMousePos(TGPoint Pos, TGMouseButtons Buttons);
