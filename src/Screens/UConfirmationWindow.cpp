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
    GetLabel("Win\\Text")->SetData(ConfirmText);
    GetLabel("Win\\Title")->SetData(ConfirmTitle);
    GetButton("Win\\BtnYes")->OnClick = [this](TGWidget*) { Answer(true); };
    GetButton("Win\\BtnNo")->OnClick = [this](TGWidget*) { Answer(false); };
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
