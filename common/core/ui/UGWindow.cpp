#include "UGWindow.h"

#include "UGApp.h"
#include "UGButton.h"
#include "UGEditBox.h"
#include "UGLabel.h"
#include "UGNumbers.h"
#include "UGProgressBar.h"
#include "UGResource.h"
#include "UGWidgetEffect.h"

#include <cmath>

namespace {

TGPoint FallbackMousePos;
TGMouseButtons FallbackButtons = 0;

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
    if (GetState() != wsDefault) return;
    TGWidget::Show(Options);
    Activate();
}

void TGWindow::Hide(TGHideOptions Options) {
    if (GetState() != wsDefault) return;
    Deactivate();
    TGWidget::Hide(Options);
}

void TGWindow::Activate() {
    if (OnActivate) OnActivate(this);
    if (!FFocusedWidget) NextFocusedWidget();
}

void TGWindow::Deactivate() {
    TGWidgetPass Pass;
    if (FOverWidget) {
        TGWidget* Over = FOverWidget;
        FOverWidget = nullptr;
        Over->MouseLeave();
    }
    SetPressedWidget(nullptr);
    if (OnDeactivate) OnDeactivate(this);
}

bool TGWindow::CoversEntireScreen() const {
    int W = 800, H = 600;
    if (App) {
        W = App->GetParameters().Width;
        H = App->GetParameters().Height;
    }
    return std::fabs(GetWidth() - float(W)) <= 0.001f && std::fabs(GetHeight() - float(H)) <= 0.001f;
}

void TGWindow::SetPressedWidget(TGWidget* Widget) {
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
    if (It != List.end())
        FFocusedWidget = List[std::size_t((It - List.begin() + 1) % std::ptrdiff_t(List.size()))];
    else
        FFocusedWidget = List.empty() ? nullptr : List.front();
}

void TGWindow::DeactivateWidget(TGWidget* Widget) {
    if (FOverWidget && FOverWidget->ChildOf(Widget)) {
        TGWidget* Over = FOverWidget;
        FOverWidget = nullptr;
        Over->MouseLeave();
    }
    if (FFocusedWidget && FFocusedWidget->ChildOf(Widget)) {
        NextFocusedWidget();
        if (FFocusedWidget && FFocusedWidget->ChildOf(Widget)) FFocusedWidget = nullptr;
    }
    if (FPressedWidget && FPressedWidget->ChildOf(Widget)) SetPressedWidget(nullptr);
}

void TGWindow::ForgetWidget(TGWidget* Widget) {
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
    if (FPressedWidget && FPressedWidget->GetAllowDrag() && (HeldButtons() & MouseButtonBit(mbLeft))) {
        TGWidget* Pressed = FPressedWidget;
        Pressed->SetLeft(Pressed->GetLeft() + float(Mouse.X - FDragMouse.X));
        Pressed->SetTop(Pressed->GetTop() + float(Mouse.Y - FDragMouse.Y));
        FDragMouse = Mouse;
        Pressed->MouseDrag();
        return;
    }
    TGWidget* W = GetWidgetAt(Mouse);
    if (FPressedWidget && W != FPressedWidget) return;
    if (W != FOverWidget && FOverWidget) {
        TGWidget* Over = FOverWidget;
        FOverWidget = nullptr;
        Over->MouseLeave();
    }
    // A handler may have removed W meanwhile: it then left the tree and takes no hover.
    if (!W || !W->ChildOf(this)) return;
    if (W != FOverWidget) W->MouseEnter();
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
    if (FMouseMoved) {
        FMouseMoved = false;
        UpdateMouse();
    }
}

void TGWindow::MouseDown(TGMouseButton Button) {
    TGWidgetPass Pass;
    TGWidget* W = WidgetUnderMouse();
    if (!W) return;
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
    if (Key == CVkTab) {
        NextFocusedWidget();
    } else if (FFocusedWidget) {
        FFocusedWidget->KeyDown(Key);
    } else if (OnKeyDown) {
        OnKeyDown(Key);
    }
}

void TGWindow::KeyUp(std::uint8_t Key) {
    TGWidgetPass Pass;
    if (FFocusedWidget)
        FFocusedWidget->KeyUp(Key);
    else if (OnKeyUp)
        OnKeyUp(Key);
}

void TGWindow::KeyPress(std::uint8_t Key) {
    TGWidgetPass Pass;
    if (FFocusedWidget)
        FFocusedWidget->KeyPress(Key);
    else if (OnKeyPress)
        OnKeyPress(Key);
}

void TGWindow::KeyPress(char Key) {
    KeyPress(static_cast<std::uint8_t>(Key));
}

void TGWindow::MouseWheelUp() {
    TGWidgetPass Pass;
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
