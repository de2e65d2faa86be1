#include "USelectProfileWindow.h"

#include "UBriefPlayerInfo.h"
#include "UConfirmationWindow.h"
#include "UEnterNameWindow.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGButton.h"
#include "UGGraphicsDevice.h"
#include "UGameData.h"
#include "UPlayer.h"

#include <cstdio>

namespace {

std::string PlayerButtonName(int Number) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "BtnPlayer%02d", Number);
    return Name;
}

} // namespace

TSelectProfileWindow::TSelectProfileWindow(TGObject* AOwner) : TFadeWindow(AOwner) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("SelectProfileWindow.win"));
    if (!Template) throw Error("\"SelectProfileWindow.win\" is not a window");
    LoadFromTemplate(Template);
    AskName = [this](std::string& Name) { return ShowEnterNameDialog(this, Name); };
    Confirm = [](const std::string& Title, const std::string& Text) {
        return CreateShowAndFreeConfirmationWindow(Title, Text);
    };
    FOk = RequireWidget<TGButton>("BtnOk");
    FNew = RequireWidget<TGButton>("BtnNew");
    FDelete = RequireWidget<TGButton>("BtnDelete");
    FOk->OnClick = [this](TGWidget*) { BtnOkClick(); };
    FNew->OnClick = [this](TGWidget*) { BtnNewClick(); };
    FDelete->OnClick = [this](TGWidget*) { BtnDeleteClick(); };
    for (int I = 1; I <= MaxProfiles; ++I) {
        TGButton* Button = RequireWidget<TGButton>(PlayerButtonName(I));
        Button->OnClick = [this](TGWidget* Sender) { PlayerClick(Sender); };
        FPlayers[std::size_t(I - 1)] = Button;
        // A missing button has been named already; its marker goes with it unreported.
        FSelectors[std::size_t(I - 1)] = IsStandIn(Button)
                                             ? new TGWidget(this)
                                             : RequireWidget<TGWidget>(PlayerButtonName(I) + "\\Selector");
    }
    // Escape closes the window as "Play" does.
    OnEscape = [this] {
        if (!PressWidget(FOk)) BtnOkClick();
    };
    // Enter plays the profile marked as current.
    if (FOk->GetAllowFocus() && !IsStandIn(FOk)) SetFocusedWidget(FOk);
    Refresh();
}

void TSelectProfileWindow::Refresh() {
    const int Count = GameData ? GameData->GetCount() : 0;
    FNew->SetEnabled(Count < MaxProfiles);
    FDelete->SetEnabled(true);
    const TPlayer* Current = GameData ? GameData->GetCurrentPlayer() : nullptr;
    for (int I = 1; I <= MaxProfiles; ++I) {
        TGButton* Button = FPlayers[std::size_t(I - 1)];
        Button->SetVisible(I <= Count);
        if (I > Count) continue;
        const TPlayer* Player = GameData->GetPlayer(I - 1);
        Button->SetCaption(Player->GetName());
        FSelectors[std::size_t(I - 1)]->SetVisible(Player == Current);
    }
}

void TSelectProfileWindow::PlayerClick(TGWidget* Sender) {
    const std::string& Name = Sender->GetName();
    if (Name.size() < 11 || Name.compare(0, 9, "BtnPlayer") != 0) return;
    const int Number = (Name[9] - '0') * 10 + (Name[10] - '0');
    // A button without a profile is hidden; one clicked anyway names none.
    if (!GameData || Number < 1 || Number > GameData->GetCount()) return;
    GameData->SelectPlayer(Number - 1);
    Refresh();
}

void TSelectProfileWindow::BtnNewClick() {
    std::string Name;
    if (!AskName(Name)) return;
    // The name window gives only new, non-empty names; a name from elsewhere that is not makes no
    // profile (an empty one would be refused with "Player must have a name").
    if (Name.empty() || TEnterNameWindow::NameExists(Name) || !GameData) return;
    TPlayer* Player = GameData->CreateNewPlayer(Name);
    for (int I = 0; I < GameData->GetCount(); ++I)
        if (GameData->GetPlayer(I) == Player) GameData->SelectPlayer(I);
    ShowIntro = true;
    Refresh();
    Hide();
}

void TSelectProfileWindow::BtnDeleteClick() {
    if (!Confirm("DELETE PROFILE", "$Delete this profile?$")) return;
    if (const int Index = GameData->GetCurrentPlayerIndex(); Index >= 0 && Index < GameData->GetCount())
        GameData->DeletePlayer(Index);
    if (GameData->GetCount() == 0) {
        BtnNewClick();
        // The name window closed without a name (the program closing): the game is never left
        // without a profile to play.
        if (GameData->GetCount() == 0) {
            GameData->CreateNewPlayer(TGameData::CDefaultPlayerName);
            GameData->SelectPlayer(0);
            Refresh();
        }
        return;
    }
    GameData->SelectPlayer(0);
    Refresh();
}

void TSelectProfileWindow::BtnOkClick() {
    if (const TPlayer* Player = GameData ? GameData->GetCurrentPlayer() : nullptr) {
        const TBriefPlayerInfo* Brief = Player->GetBriefInfo();
        if (AD) {
            AD->SetSoundVolume(Brief->SoundVolume);
            AD->SetMusicVolume(Brief->MusicVolume);
        }
        if (GD && GD->GetFullScreen() != Brief->FullScreenMode) GD->SetFullScreen(Brief->FullScreenMode);
    }
    Hide();
}

bool ShowSelectProfileWindow() {
    TGPtr<TSelectProfileWindow> Window(new TSelectProfileWindow(nullptr));
    Window->ShowModal();
    return Window->ShowIntro;
}
