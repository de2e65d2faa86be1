#include "UConfirmationWindow.h"

#include "UGApp.h"
#include "UGButton.h"
#include "UGLabel.h"

std::string ConfirmText;
std::string ConfirmTitle;
bool IsYes = false;

TConfirmationWindow::TConfirmationWindow(TGObject* AOwner) : TFadeWindow(AOwner) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("Confirmation.win"));
    if (!Template) throw Error("\"Confirmation.win\" is not a window");
    LoadFromTemplate(Template);
    RequireWidget<TGLabel>("Win\\Text")->SetData(ConfirmText);
    RequireWidget<TGLabel>("Win\\Title")->SetData(ConfirmTitle);
    RequireWidget<TGButton>("Win\\BtnYes")->OnClick = [this](TGWidget*) { Answer(true); };
    TGButton* No = RequireWidget<TGButton>("Win\\BtnNo");
    No->OnClick = [this](TGWidget*) { Answer(false); };
    OnEscape = [this, No] {
        if (!PressWidget(No)) Answer(false);
    };
    // The questions asked here may cost the player something (a profile, the game played so far):
    // the keyboard starts on the answer that keeps it.
    if (No->GetAllowFocus() && !IsStandIn(No)) SetFocusedWidget(No);
}

void TConfirmationWindow::Answer(bool Yes) {
    IsYes = Yes;
    Hide();
}

bool CreateShowAndFreeConfirmationWindow(const std::string& Title, const std::string& Text) {
    ConfirmTitle = Title;
    ConfirmText = Text;
    // A window closed without an answer (the program closing) has said no.
    IsYes = false;
    CreateShowAndFree<TConfirmationWindow>();
    return IsYes;
}
