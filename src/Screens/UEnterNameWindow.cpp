#include "UEnterNameWindow.h"

#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGButton.h"
#include "UGEditBox.h"
#include "UGFont.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGameData.h"
#include "UPlayer.h"

#include <algorithm>

namespace {

// Names are typed in the 8-bit code page; letter case is folded in its Latin-1 part too, so that
// "Élise" and "élise" are one name.
char16_t FoldCase(char16_t Ch) {
    if (Ch >= u'A' && Ch <= u'Z') return char16_t(Ch + 32);
    if (Ch >= 0xC0 && Ch <= 0xDE && Ch != 0xD7) return char16_t(Ch + 32);
    return Ch;
}

bool SameName(std::string_view A, std::string_view B) {
    const std::u16string WA = UTF8ToWide(A), WB = UTF8ToWide(B);
    return std::equal(WA.begin(), WA.end(), WB.begin(), WB.end(),
                      [](char16_t X, char16_t Y) { return FoldCase(X) == FoldCase(Y); });
}

// A sound of the interface; data without it stays silent.
void PlayInterfaceSound(const char* URL) {
    if (!AD || !App) return;
    if (auto* Sound = dynamic_cast<TGAudio*>(App->GetResourceLibrary()->GetResourceEx(URL, false)))
        AD->PlaySfx(Sound);
}

} // namespace

bool TEnterNameWindow::IsRefusedCharacter(char16_t Ch) {
    static constexpr std::u16string_view Refused = u"!@#$%^&*()-=_+\\|~[]{};:\",./<>?` ";
    return Ch < 32 || Ch == 127 || Refused.find(Ch) != std::u16string_view::npos;
}

bool TEnterNameWindow::NameExists(std::string_view Name) {
    if (!GameData) return false;
    for (int I = 0; I < GameData->GetCount(); ++I)
        if (SameName(GameData->GetPlayer(I)->GetName(), Name)) return true;
    return false;
}

TEnterNameWindow::TEnterNameWindow(TGObject* AOwner, TGWidget* ASelectProfileWindow)
    : TFadeWindow(AOwner), FSelectProfileWindow(ASelectProfileWindow) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("EnterNameWindow.win"));
    if (!Template) throw Error("\"EnterNameWindow.win\" is not a window");
    LoadFromTemplate(Template);
    FOk = RequireWidget<TGButton>("Book\\BtnOk");
    FCancel = RequireWidget<TGButton>("Book\\BtnCancel");
    FProfileExists = RequireWidget<TGWidget>("Book\\ProfileExists");
    FName = RequireWidget<TGEditBox>("Book\\EBName");
    FOk->OnClick = [this](TGWidget*) { BtnOkClick(); };
    FCancel->OnClick = [this](TGWidget*) { BtnCancelClick(); };
    FCancel->SetVisible(GameData && GameData->GetCount() > 0);
    FProfileExists->SetVisible(false);
    FName->SetData("");
    FName->OnKeyPress = [this](char16_t& Key, bool& Accept) { EBNameKeyPress(Key, Accept); };
    // Cancel as it stands: hidden while no profile exists, and then Escape does nothing.
    OnEscape = [this] { PressWidget(FCancel); };
    RefreshOk();
}

std::string TEnterNameWindow::GetPlayerName() const {
    return FName->GetData();
}

void TEnterNameWindow::EBNameKeyPress(char16_t& Key, bool& Accept) {
    Accept = int(FName->GetEditText().GetData().size()) < MaxNameLength && !IsRefusedCharacter(Key);
    if (Accept) PlayInterfaceSound("UI\\GameScreen\\Typing.ogg");
}

void TEnterNameWindow::RefreshOk() {
    const std::string Name = GetPlayerName();
    const bool Exists = NameExists(Name);
    // Both follow the name at every update: a note left from a taken name would otherwise stay
    // up after the box was emptied.
    FOk->SetEnabled(!Name.empty() && !Exists);
    FProfileExists->SetVisible(Exists);
}

void TEnterNameWindow::Update(float Interval) {
    TFadeWindow::Update(Interval);
    RefreshOk();
    if (!FInitialized && GetState() == wsDefault) {
        FInitialized = true;
        if (!IsStandIn(FName)) SetFocusedWidget(FName);
    }
}

void TEnterNameWindow::BtnOkClick() {
    const std::string Name = GetPlayerName();
    if (Name.empty() || NameExists(Name)) return;
    FResult = true;
    if (FSelectProfileWindow) FSelectProfileWindow->SetVisible(false);
    PlayInterfaceSound("UI\\GameScreen\\TypingEnter.ogg");
    Hide();
}

void TEnterNameWindow::BtnCancelClick() {
    FResult = false;
    Hide();
}

void TEnterNameWindow::KeyDown(std::uint8_t Key) {
    // On a focused button Enter presses that button (the window's keyboard handling); typing in
    // the name box it means OK.
    const TGWidget* Focused = GetFocusedWidget();
    if (Key == CVkReturn && !dynamic_cast<const TGButton*>(Focused) &&
        !dynamic_cast<const TGCheckBox*>(Focused))
        PressWidget(FOk);
    else
        TFadeWindow::KeyDown(Key);
}

bool ShowEnterNameDialog(TGWidget* SelectProfileWindow, std::string& Name) {
    TGPtr<TEnterNameWindow> Window(new TEnterNameWindow(nullptr, SelectProfileWindow));
    Window->ShowModal();
    if (!Window->GetResult()) return false;
    Name = Window->GetPlayerName();
    return true;
}
