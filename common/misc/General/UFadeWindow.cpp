#include "UFadeWindow.h"

#include "UGGraphicsDevice.h"
#include "UGNumbers.h"

#include <algorithm>

// --- TFadeWidget ------------------------------------------------------------------------------

void TFadeWidget::DrawTree() {
    if (!GD || !GlobalVisible()) return;
    // Fully transparent: nothing would change on screen.
    if (FAlphaVal == 255) return;
    TGStateGuard Guard(GD, StateBit(bMatrix));
    GD->SetMatrix(MatIdentity());
    GD->DrawRect(0, 0, float(GD->GetWidth()), float(GD->GetHeight()),
                 TGColor::Create(1 - float(FAlphaVal) / 255, 0, 0, 0));
}

// --- TFadeWindow ------------------------------------------------------------------------------

TFadeWindow::TFadeWindow(TGObject* AOwner) : TGWindow(AOwner) {
    FFadeWidget = new TFadeWidget(this);
    FFadeWidget->SetVisible(false);
    Subscribe(FFadeWidget, &TGObject::NotifyDestroy, this, &TFadeWindow::OnFadeWidgetDestroy);
}

bool TFadeWindow::IsFrozenByLock() const {
    return FLockUpdate && FadeRuns();
}

void TFadeWindow::SetFadeState(TFadeWindowState Value) {
    if (Value != FFadeState) FLastUpdate = false;
    FFadeState = Value;
}

void TFadeWindow::FadeIn(bool LockUpdate, bool Show, TGWidget* FadeAfterWidget) {
    // A last frame left pending by an interrupted fade-out would otherwise end the next
    // fade-out at once.
    FLastUpdate = false;
    FFadeState = fwsFadeIn;
    FLockUpdate = LockUpdate;
    SetLastFadedWidget(FadeAfterWidget);
    if (Show) this->Show(0);
}

void TFadeWindow::FadeInModal(bool LockUpdate, TGWidget* FadeAfterWidget) {
    FadeIn(LockUpdate, false, FadeAfterWidget);
    ShowModal();
}

void TFadeWindow::FadeOut(bool LockUpdate, bool HideAfterFadeOut, TGWidget* FadeAfterWidget) {
    if (FFadeState == fwsFadeOut) return;
    FFadeState = fwsFadeOut;
    FLockUpdate = LockUpdate;
    SetLastFadedWidget(FadeAfterWidget);
    FHideAfterFadeOut = HideAfterFadeOut;
}

void TFadeWindow::SetLastFadedWidget(TGWidget* Widget) {
    if (!Widget) {
        // The overlay of an earlier fade is not a widget to fade after.
        const std::vector<TGWidget*>& Items = GetItems();
        for (auto It = Items.rbegin(); It != Items.rend(); ++It)
            if (*It != FFadeWidget) {
                Widget = *It;
                break;
            }
    }
    if (Widget == FLastFadedWidget) return;
    if (FLastFadedWidget) UnSubscribe(TGNotification::Of(FLastFadedWidget, &TGObject::NotifyDestroy));
    FLastFadedWidget = Widget;
    // A freed widget must not be looked for in the children by its old address.
    if (Widget) Subscribe(Widget, &TGObject::NotifyDestroy, this, &TFadeWindow::OnLastFadedWidgetDestroy);
}

void TFadeWindow::OnLastFadedWidgetDestroy(TGObject* Sender) {
    if (Sender == FLastFadedWidget) FLastFadedWidget = nullptr;
}

void TFadeWindow::OnFadeWidgetDestroy(TGObject* Sender) {
    if (Sender == FFadeWidget) FFadeWidget = nullptr;
}

void TFadeWindow::Update(float Interval) {
    if (!FLockUpdate || (!FPaused && !FadeRuns())) TGWindow::Update(Interval);
    if (FFadeDeferred) return;
    AdvanceFade(Interval);
}

void TFadeWindow::AdvanceFade(float Interval) {
    if (FPaused) return;
    switch (FFadeState) {
    case fwsFadeIn:
        FFadeValue += Interval * float(FadeSpeed);
        if (FFadeValue > 255) {
            FFadeValue = 255;
            FFadeState = fwsNone;
            AfterFadeIn();
        }
        break;
    case fwsFadeOut:
        if (FLastUpdate) {
            FLastUpdate = false;
            FFadeValue = 0;
            FFadeState = fwsNone;
            AfterFadeOut();
            if (FHideAfterFadeOut) SetVisible(false);
        } else if (FFadeValue > 0) {
            FFadeValue -= Interval * float(FadeSpeed);
            if (FFadeValue < 5) FFadeValue = 0;
        } else {
            FLastUpdate = true;
            LastUpdate(Interval);
        }
        break;
    case fwsNone:
    case fwsCustom:
        break;
    }
}

void TFadeWindow::UpdateTree(float Interval) {
    if (FPaused) {
        TGWindow::UpdateTree(0);
        return;
    }
    if (!IsFrozenByLock()) {
        TGWindow::UpdateTree(Interval);
        return;
    }
    FFadeDeferred = true;
    try {
        TGWindow::UpdateTree(0);
    } catch (...) {
        FFadeDeferred = false;
        throw;
    }
    FFadeDeferred = false;
    AdvanceFade(Interval);
}

void TFadeWindow::PlaceOverlay() {
    if (!FFadeWidget) {
        // Freed with the children when a template was copied in.
        FFadeWidget = new TFadeWidget(this);
        Subscribe(FFadeWidget, &TGObject::NotifyDestroy, this, &TFadeWindow::OnFadeWidgetDestroy);
    }
    if (IndexOf(FFadeWidget) < 0) Add(FFadeWidget);
    const int Current = IndexOf(FFadeWidget);
    const int After = FLastFadedWidget ? IndexOf(FLastFadedWidget) : -1;
    if (After < 0 || FLastFadedWidget == FFadeWidget) {
        // No widget to fade after (none given, no child, or it left the children): the overlay
        // covers everything.
        if (Current != GetCount() - 1) Move(Current, GetCount() - 1);
        return;
    }
    // One list move per frame: from before the widget this lands right after it; from further
    // down it lands on the widget's place and settles after it on the next frame.
    if (Current != After + 1) Move(Current, After);
}

void TFadeWindow::DrawTree() {
    if (FFadeState != fwsNone) {
        PlaceOverlay();
        FFadeWidget->SetVisible(true);
    }
    // The overlay stays a child after a fade; its alpha keeps following the value, so a finished
    // fade-in leaves it fully transparent rather than at the last faded frame's alpha.
    if (FFadeWidget && IndexOf(FFadeWidget) >= 0)
        FFadeWidget->SetAlphaValue(std::uint8_t(std::clamp<std::int64_t>(Round(FFadeValue), 0, 255)));
    TGWindow::DrawTree();
    if (FFadeState != fwsNone && FLastUpdate) LastDraw();
}

void TFadeWindow::ApplicationActivate() {
    TGWindow::ApplicationActivate();
    FPaused = false;
}

void TFadeWindow::ApplicationDeactivate() {
    FPaused = true;
    TGWindow::ApplicationDeactivate();
}

TGPtr<TGXMLNode> TFadeWindow::SaveToXML() const {
    TGPtr<TGXMLNode> XML = TGWindow::SaveToXML();
    std::vector<TGXMLNode*> Children;
    for (TGXMLNode* Child : XML->GetChilds("Widget"))
        Children.push_back(Child);
    for (TGXMLNode* Child : Children)
        if (Child->GetStrAttr("ClassName") == TFadeWidget::StaticClassName()) TGObject::Free(Child);
    return XML;
}

void TFadeWindow::AssignTo(TGObject* Dest) const {
    TGWindow::AssignTo(Dest);
    auto* Target = AssignTarget<TFadeWindow>(Dest);
    // The source's overlay came along as a clone; the target draws only its own.
    for (int I = Target->GetCount() - 1; I >= 0; --I) {
        TGWidget* Child = Target->GetItem(I);
        if (dynamic_cast<TFadeWidget*>(Child) && Child != Target->FFadeWidget) Target->Remove(Child);
    }
}

TG_DEFINE_CLASS_DESC(TFadeWindow,
                     B.Property("FadeValue", &TFadeWindow::GetFadeValue, &TFadeWindow::SetFadeValue)
                         .Property("FadeState", &TFadeWindow::GetFadeState, &TFadeWindow::SetFadeState)
                         .Property("LastFadedWidget", &TFadeWindow::GetLastFadedWidget,
                                   &TFadeWindow::SetLastFadedWidget)
                         .Property("Paused", &TFadeWindow::GetPaused)
                         .Method("FadeIn", &TFadeWindow::FadeIn)
                         .Method("FadeOut", &TFadeWindow::FadeOut))
