/*
 * Routes mouse and keyboard input from the window to the widgets of its tree, and tracks which
 * widget is hovered, pressed, key-pressed and focused. Each input handler opens a TGWidgetPass, so
 * widgets freed by handlers are kept until routing ends; since a handler can still detach a
 * widget, ChildOf is checked again after calls out. DeactivateWidget releases those references
 * with events when a subtree is hidden; ForgetWidget clears them silently when it is freed.
 * SetPressedWidget also watches the pressed widget's destruction. Without an application, mouse
 * position, buttons and Shift come from SetWindowMousePos and the window's own key tracking.
 */
#include "UGWindow.h"

#include "UGApp.h"
#include "UGButton.h"
#include "UGEditBox.h"
#include "UGError.h"
#include "UGLabel.h"
#include "UGNumbers.h"
#include "UGProgressBar.h"
#include "UGResource.h"
#include "UGUtils.h"
#include "UGWidgetEffect.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Mouse state used only when App is null; SetWindowMousePos fills it.
TGPoint FallbackMousePos;
TGMouseButtons FallbackButtons = 0;

// Answers null when nothing lies at Path, but a widget of another class raises EInvalidCast, so a
// wrong class is not mistaken for a missing widget.
template <typename T> T* TypedWidget(const TGWindow& Window, std::string_view Path) {
    TGWidget* W = Window.FindWidget(Path);
    if (!W) return nullptr;
    auto* Typed = dynamic_cast<T*>(W);
    if (!Typed)
        throw EInvalidCast(Format("Invalid class typecast: %s to %s", W->ClassName(), T::StaticClassName()));
    return Typed;
}

TGMouseButtons HeldButtons() {
    return App ? App->GetButtons() : FallbackButtons;
}

} // namespace

void SetWindowMousePos(TGPoint Pos, TGMouseButtons Buttons) {
    FallbackMousePos = Pos;
    FallbackButtons = Buttons;
}

TGWindow::TGWindow(TGObject* AOwner) : TGPicture(AOwner) {
    FExpanded = true;
}

void TGWindow::BeforeDestruction() {
    if (App) App->ForgetWindow(this);
    SetPressedWidget(nullptr);
    TGPicture::BeforeDestruction();
}

void TGWindow::Register() {
    // The resource class is registered once; repeated widget class registrations change nothing.
    if (!ResourceClass("x.win")) RegisterResource<TGWindow>("win", GetExtensions());
    RegisterWidgetClass<TGWidget>();
    RegisterWidgetClass<TGWindow>();
    RegisterWidgetClass<TGPicture>();
    RegisterWidgetClass<TGButton>();
    RegisterWidgetClass<TGCheckBox>();
    RegisterWidgetClass<TGLabel>();
    RegisterWidgetClass<TGProgressBar>();
    TGEditBox::Register();
    TGLiveWidget::Register();
}

void TGWindow::ShowModal() {
    if (!App) throw Error("No application to show the window");
    // The window below is remembered only while the application runs this one, and the reference
    // is cleared on a normal return and when App->Show throws.
    FBackgroundWindow = dynamic_cast<TGWindow*>(App->GetTopWindow());
    Show(0);
    try {
        App->Show(this);
    } catch (...) {
        FBackgroundWindow = nullptr;
        throw;
    }
    FBackgroundWindow = nullptr;
}

TGButton* TGWindow::GetButton(std::string_view Path) const {
    return TypedWidget<TGButton>(*this, Path);
}
TGCheckBox* TGWindow::GetCheckBox(std::string_view Path) const {
    return TypedWidget<TGCheckBox>(*this, Path);
}
TGLabel* TGWindow::GetLabel(std::string_view Path) const {
    return TypedWidget<TGLabel>(*this, Path);
}
TGPicture* TGWindow::GetPicture(std::string_view Path) const {
    return TypedWidget<TGPicture>(*this, Path);
}

void TGWindow::Show(TGShowOptions Options) {
    // Only a window at rest shows; a call during a running transition is ignored.
    if (GetState() != wsDefault) return;
    TGWidget::Show(Options);
    Activate();
}

void TGWindow::Hide(TGHideOptions Options) {
    if (GetState() != wsDefault) return;
    // Hover and press are released before the hide effect starts.
    Deactivate();
    TGWidget::Hide(Options);
}

void TGWindow::Activate() {
    FActive = true;
    if (OnActivate) OnActivate(this);
    // A window without focus takes the first focusable widget in tab order.
    if (!FFocusedWidget) NextFocusedWidget();
}

void TGWindow::Deactivate() {
    TGWidgetPass Pass;
    FActive = false;
    // Keys that go up while another window is on top belong to that window.
    DropKeyPress();
    FEscapeDown = false;
    FShiftHeld = false;
    // The hover is cleared before MouseLeave runs, and DropMousePress skips that widget, so it
    // gets one MouseLeave and not two.
    TGWidget* Over = std::exchange(FOverWidget, nullptr);
    if (Over) Over->MouseLeave();
    // The release goes to the window on top.
    DropMousePress(Over);
    if (OnDeactivate) OnDeactivate(this);
}

bool TGWindow::CoversEntireScreen() const {
    // 800 x 600 is assumed without an application; the sizes match within 0.001.
    int W = 800, H = 600;
    if (App) {
        W = App->GetParameters().Width;
        H = App->GetParameters().Height;
    }
    return std::fabs(GetWidth() - float(W)) <= 0.001f && std::fabs(GetHeight() - float(H)) <= 0.001f;
}

bool TGWindow::IsStandIn(const TGWidget* Widget) const {
    return Widget && std::any_of(FStandIns.begin(), FStandIns.end(),
                                 [Widget](const auto& Entry) { return Entry.second == Widget; });
}

TGWidget* TGWindow::FindStandIn(std::string_view Path) const {
    for (const auto& [Known, Widget] : FStandIns)
        if (SameText(Known, Path)) return Widget;
    return nullptr;
}

void TGWindow::AddStandIn(std::string_view Path, TGWidget* StandIn) {
    // A stand-in is looked up as its path again, also after a lookup of another class there.
    FStandIns.erase(std::remove_if(FStandIns.begin(), FStandIns.end(),
                                   [Path](const auto& Entry) { return SameText(Entry.first, Path); }),
                    FStandIns.end());
    FStandIns.emplace_back(std::string(Path), StandIn);
}

void TGWindow::ReportMissingWidget(std::string_view Path, const TGWidget* Found, const char* ClassName) {
    // The report names the document the window was read from (a copied template keeps its URL).
    std::string Document = GetName();
    // Without a URL the window's name is used; a URL that maps to no file name is reported as
    // written.
    if (!GetURL().empty()) {
        try {
            Document = URLToFileName(GetURL());
        } catch (const Exception&) {
            Document = GetURL();
        }
    }
    TGDataDocumentScope Scope(Document);
    const std::string PathText(Path);
    if (!Found)
        ReportDataError(Format("Widget \"%s\" not found", PathText.c_str()));
    else
        ReportDataError(
            Format("Widget \"%s\" is a %s, not a %s", PathText.c_str(), Found->ClassName(), ClassName));
}

bool TGWindow::PressableByKey(const TGWidget* Widget) {
    return dynamic_cast<const TGButton*>(Widget) || dynamic_cast<const TGCheckBox*>(Widget);
}

bool TGWindow::ShowsFocus(const TGWidget* Widget) const {
    return Widget && Widget == FFocusedWidget && FActive && FKeyboardCues && Widget->GlobalEnabled();
}

bool TGWindow::PressWidget(TGWidget* Widget) {
    // Only buttons and check boxes that are visible and enabled up to the root are clicked; false
    // means nothing happened.
    if (!PressableByKey(Widget) || !Widget->GlobalVisible() || !Widget->GlobalEnabled()) return false;
    TGWidgetPass Pass;
    Widget->Click();
    return true;
}

void TGWindow::DropKeyPress() {
    FKeyPressedWidget = nullptr;
    FKeyPressedKey = 0;
}

bool TGWindow::ShiftHeld() const {
    return App ? App->GetKey(CVkShift) : FShiftHeld;
}

void TGWindow::SetPressedWidget(TGWidget* Widget) {
    // The old subscription ends before the new one starts, so at most one pressed widget is
    // watched; OnPressedWidgetDestroy nulls the reference if that widget dies first.
    if (FPressedWidget) UnSubscribe(TGNotification::Of(FPressedWidget, &TGObject::NotifyDestroy));
    FPressedWidget = Widget;
    if (Widget) Subscribe(Widget, &TGObject::NotifyDestroy, this, &TGWindow::OnPressedWidgetDestroy);
}

void TGWindow::OnPressedWidgetDestroy(TGObject* Sender) {
    if (Sender == FPressedWidget) FPressedWidget = nullptr;
}

void TGWindow::GetFocusableWidgetList(std::vector<TGWidget*>& List) {
    // Depth first without recursion into hidden or disabled subtrees.
    struct TVisit {
        static void Walk(TGWidget* W, std::vector<TGWidget*>& Out) {
            // Each focusable child comes before its own descendants, e.g. Panel, then Panel\Edit,
            // then Panel's next sibling.
            for (TGWidget* Child : W->GetItems()) {
                if (!Child->GlobalVisible() || !Child->GlobalEnabled()) continue;
                if (Child->GetAllowFocus()) Out.push_back(Child);
                Walk(Child, Out);
            }
        }
    };
    TVisit::Walk(this, List);
}

void TGWindow::NextFocusedWidget() {
    std::vector<TGWidget*> List;
    GetFocusableWidgetList(List);
    auto It = std::find(List.begin(), List.end(), FFocusedWidget);
    // Wraps around: from the last of three entries, (2 + 1) % 3 = 0 picks the first. A focus not
    // in the list, or none, starts again at the first.
    if (It != List.end())
        FFocusedWidget = List[std::size_t((It - List.begin() + 1) % std::ptrdiff_t(List.size()))];
    else
        FFocusedWidget = List.empty() ? nullptr : List.front();
}

void TGWindow::PreviousFocusedWidget() {
    std::vector<TGWidget*> List;
    GetFocusableWidgetList(List);
    auto It = std::find(List.begin(), List.end(), FFocusedWidget);
    // Stepping back from the first entry wraps to the last; a focus not in the list starts from
    // the last.
    if (It != List.end())
        FFocusedWidget = It == List.begin() ? List.back() : *(It - 1);
    else
        FFocusedWidget = List.empty() ? nullptr : List.back();
}

void TGWindow::DropMousePress(TGWidget* AlreadyLeft) {
    TGWidget* Pressed = FPressedWidget;
    if (!Pressed) return;
    SetPressedWidget(nullptr);
    // The window itself never gets MouseLeave, and AlreadyLeft has had one from the caller.
    if (Pressed != this && Pressed != AlreadyLeft) Pressed->MouseLeave();
}

void TGWindow::DeactivateWidget(TGWidget* Widget) {
    TGWidget* Over = nullptr;
    // ChildOf also matches Widget itself, so references to Widget are released along with those to
    // its descendants.
    if (FOverWidget && FOverWidget->ChildOf(Widget)) {
        Over = std::exchange(FOverWidget, nullptr);
        Over->MouseLeave();
    }
    if (FFocusedWidget && FFocusedWidget->ChildOf(Widget)) {
        // Focus tries the next widget in tab order; if that still lies in the subtree, no widget
        // keeps the focus.
        NextFocusedWidget();
        if (FFocusedWidget && FFocusedWidget->ChildOf(Widget)) FFocusedWidget = nullptr;
    }
    // A hidden or disabled widget takes no release.
    if (FPressedWidget && FPressedWidget->ChildOf(Widget)) DropMousePress(Over);
    if (FKeyPressedWidget && FKeyPressedWidget->ChildOf(Widget)) DropKeyPress();
}

void TGWindow::ForgetWidget(TGWidget* Widget) {
    if (FKeyPressedWidget && FKeyPressedWidget->ChildOf(Widget)) DropKeyPress();
    for (auto& Entry : FStandIns)
        if (Entry.second == Widget) Entry.second = nullptr;
    if (FOverWidget && FOverWidget->ChildOf(Widget)) FOverWidget = nullptr;
    if (FFocusedWidget && FFocusedWidget->ChildOf(Widget)) FFocusedWidget = nullptr;
    if (FPressedWidget && FPressedWidget->ChildOf(Widget)) SetPressedWidget(nullptr);
    if (FBackgroundWindow == Widget) FBackgroundWindow = nullptr;
}

TGPoint TGWindow::MousePos() const {
    return App ? App->GetMousePos() : FallbackMousePos;
}

TGWidget* TGWindow::WidgetUnderMouse() {
    return GetWidgetAt(MousePos());
}

void TGWindow::UpdateMouse() {
    TGWidgetPass Pass;
    const TGPoint Mouse = MousePos();
    // Dragging: while the left button is held on a pressed widget that allows drag, it moves by
    // the mouse delta. FDragMouse (100, 50) and mouse (104, 47) move it by +4 and -3; hover is not
    // updated meanwhile.
    if (FPressedWidget && FPressedWidget->GetAllowDrag() && (HeldButtons() & MouseButtonBit(mbLeft))) {
        TGWidget* Pressed = FPressedWidget;
        Pressed->SetLeft(Pressed->GetLeft() + float(Mouse.X - FDragMouse.X));
        Pressed->SetTop(Pressed->GetTop() + float(Mouse.Y - FDragMouse.Y));
        FDragMouse = Mouse;
        Pressed->MouseDrag();
        return;
    }
    TGWidget* W = GetWidgetAt(Mouse);
    // While a press is held, hover changes only over the pressed widget.
    if (FPressedWidget && W != FPressedWidget) return;
    if (W != FOverWidget && FOverWidget) {
        TGWidget* Over = FOverWidget;
        FOverWidget = nullptr;
        Over->MouseLeave();
    }
    // A handler may have removed W meanwhile: it then left the tree and takes no hover.
    if (!W || !W->ChildOf(this)) return;
    if (W != FOverWidget) W->MouseEnter();
    // MouseEnter or MouseMove may detach W, so membership is checked again before W is stored as
    // hovered.
    if (!W->ChildOf(this)) return;
    if (W != this) W->MouseMove();
    if (W->ChildOf(this)) FOverWidget = W;
}

void TGWindow::UpdateTree(float Interval) {
    TGPicture::UpdateTree(Interval);
    FReadyToDraw = true;
}

void TGWindow::Update(float Interval) {
    TGPicture::Update(Interval);
    // MouseMove only sets a flag; hover and drag are worked out once per update.
    if (FMouseMoved) {
        FMouseMoved = false;
        UpdateMouse();
    }
}

void TGWindow::MouseDown(TGMouseButton Button) {
    TGWidgetPass Pass;
    // A mouse press hides the keyboard focus cue until Tab, Return or Space brings it back.
    FKeyboardCues = false;
    TGWidget* W = WidgetUnderMouse();
    if (!W) return;
    // Only the left button sets the pressed widget, the focus and the drag origin.
    if (Button == mbLeft) SetPressedWidget(W);
    if (W != this) W->MouseDown(Button);
    if (Button == mbLeft) {
        // The handler may have removed the widget: it must not take the focus then.
        if (W->GetAllowFocus() && W->ChildOf(this)) FFocusedWidget = W;
        FDragMouse = MousePos();
    }
}

void TGWindow::MouseUp(TGMouseButton Button) {
    TGWidgetPass Pass;
    TGWidget* W = WidgetUnderMouse();
    if (Button == mbLeft && FPressedWidget) {
        // A click needs press and release on the same widget; Click may free the widget or release
        // the press, so FPressedWidget is tested again before MouseUp.
        if (W == FPressedWidget) FPressedWidget->Click();
        if (FPressedWidget && FPressedWidget != this) FPressedWidget->MouseUp(Button);
        SetPressedWidget(nullptr);
    } else if (Button == mbRight) {
        if (W && W != this) W->MouseUp(Button);
    }
}

void TGWindow::MouseMove() {
    TGWidgetPass Pass;
    TGWidget::MouseMove();
    FMouseMoved = true;
}

void TGWindow::DblClick() {
    TGWidgetPass Pass;
    TGWidget* W = WidgetUnderMouse();
    if (W && W != this) W->DblClick();
}

void TGWindow::KeyDown(std::uint8_t Key) {
    TGWidgetPass Pass;
    // Shift is tracked here for use without an application.
    if (Key == CVkShift) FShiftHeld = true;
    if (Key == CVkTab) {
        // The press under way stays with the widget it began on: moving on releases it unpressed.
        DropKeyPress();
        FKeyboardCues = true;
        if (ShiftHeld())
            PreviousFocusedWidget();
        else
            NextFocusedWidget();
    } else if (Key == CVkEscape && OnEscape) {
        // Escape only arms OnEscape here; it fires on the matching KeyUp, and Deactivate disarms
        // it, so Escape pressed in another window does not fire it.
        FEscapeDown = true;
    } else if ((Key == CVkReturn || Key == CVkSpace) && PressableByKey(FFocusedWidget) &&
               FFocusedWidget->GlobalEnabled()) {
        // Auto-repeat only holds the press.
        FKeyboardCues = true;
        // Return or Space on a focused button or check box only records the press; the click comes
        // when the same key goes up.
        FKeyPressedWidget = FFocusedWidget;
        FKeyPressedKey = Key;
    } else if (FFocusedWidget) {
        FFocusedWidget->KeyDown(Key);
    } else if (OnKeyDown) {
        OnKeyDown(Key);
    }
}

void TGWindow::KeyUp(std::uint8_t Key) {
    TGWidgetPass Pass;
    if (Key == CVkShift) FShiftHeld = false;
    if (Key == CVkEscape && OnEscape) {
        // Escape is consumed whenever OnEscape is set, even without a matching KeyDown.
        if (std::exchange(FEscapeDown, false)) OnEscape();
        return;
    }
    if (FKeyPressedWidget && Key == FKeyPressedKey) {
        TGWidget* Pressed = FKeyPressedWidget;
        DropKeyPress();
        // The focus may have moved by the mouse meanwhile: then nothing is pressed.
        if (Pressed == FFocusedWidget) PressWidget(Pressed);
        return;
    }
    if (FFocusedWidget)
        FFocusedWidget->KeyUp(Key);
    else if (OnKeyUp)
        OnKeyUp(Key);
}

void TGWindow::KeyPress(std::uint8_t Key) {
    TGWidgetPass Pass;
    // Characters go to the focused widget, or to the window's own handler when nothing is focused.
    if (FFocusedWidget)
        FFocusedWidget->KeyPress(Key);
    else if (OnKeyPress)
        OnKeyPress(Key);
}

void TGWindow::KeyPress(char Key) {
    // A negative char wraps modulo 256, e.g. -23 becomes 233.
    KeyPress(static_cast<std::uint8_t>(Key));
}

void TGWindow::MouseWheelUp() {
    TGWidgetPass Pass;
    // The window's own wheel handler fires first, then the focused widget takes the wheel.
    TGWidget::MouseWheelUp();
    if (FFocusedWidget) FFocusedWidget->MouseWheelUp();
}

void TGWindow::MouseWheelDown() {
    TGWidgetPass Pass;
    TGWidget::MouseWheelDown();
    if (FFocusedWidget) FFocusedWidget->MouseWheelDown();
}

// The widget references are read-only for scripts: the window forgets only the widgets of its
// own tree as they go, so a widget from elsewhere would be left dangling there.
TG_DEFINE_CLASS_DESC(TGWindow, B.Property("FocusedWidget", &TGWindow::GetFocusedWidget)
                                   .Property("OverWidget", &TGWindow::GetOverWidget)
                                   .Property("PressedWidget", &TGWindow::GetPressedWidget)
                                   .Property("BackgroundWindow", &TGWindow::GetBackgroundWindow)
                                   .Method("ShowModal", &TGWindow::ShowModal))
