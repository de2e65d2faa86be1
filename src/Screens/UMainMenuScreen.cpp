#include "UMainMenuScreen.h"

#include "UBriefPlayerInfo.h"
#include "UFileConfigManager.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGButton.h"
#include "UGFont.h"
#include "UGLabel.h"
#include "UGLangDictionary.h"
#include "UGResourceLibrary.h"
#include "UGameData.h"
#include "ULoadingScreen.h"
#include "UMainForm.h"
#include "UOptionsWindow.h"
#include "UPlayer.h"
#include "USelectProfileWindow.h"

#include <algorithm>
#include <cstdlib>

std::function<bool()> IntroAvailable;
std::function<void()> ShowHelpScreen;
std::function<void(int Scene)> ShowPlayerStudyScreen;

namespace {

// A widget the menu cannot work without: "Widget ... not found" when the template lacks it,
// EInvalidCast when it is of another class.
template <typename T> T* Required(const TGWindow& Window, const char* Path) {
    TGWidget* Widget = Window.GetWidget(Path);
    if (auto* Typed = dynamic_cast<T*>(Widget)) return Typed;
    throw EInvalidCast(std::string("Invalid class typecast: ") + Widget->ClassName() + " to " +
                       T::StaticClassName());
}

constexpr int CVkP = 80;
// The fade of the title music when a new profile is about to see the intro, in milliseconds.
constexpr int CIntroMusicFadeMs = 200;

} // namespace

TMainMenuScreen::TMainMenuScreen(TGObject* AOwner) : TFadeWindow(AOwner) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("MainMenuScreen.win"));
    if (!Template) throw Error("\"MainMenuScreen.win\" is not a window");
    LoadFromTemplate(Template);
    PlayGame = [](TGameFlags Flags, bool ShowWithoutLoading) {
        LoadAndShowGameScreen(Flags, ShowWithoutLoading);
    };
    ShowOptions = [] { CreateShowAndFree<TOptionsWindow>(); };
    SelectProfile = [] { return ShowSelectProfileWindow(); };
    try {
        BindWidgets();
    } catch (...) {
        // The copied widgets go while the window is still whole: freed with a window already
        // taken apart, they would reach into it.
        Clear();
        throw;
    }
    FadeIn(false, false, nullptr);
}

void TMainMenuScreen::BindWidgets() {
    FUI = GetWidget("UI");
    FWelcome = Required<TGLabel>(*this, "UI\\GraveStone\\Welcome");
    Required<TGButton>(*this, "UI\\GraveStone\\PlayButton")->OnClick = [this](TGWidget*) { PlayClick(); };
    Required<TGButton>(*this, "PlayChallengeButton")->OnClick = [this](TGWidget*) { PlayChallengeClick(); };
    Required<TGButton>(*this, "UI\\BtnOptions")->OnClick = [this](TGWidget*) {
        if (ShowOptions) ShowOptions();
    };
    // A button that opens nothing would be a fault: it shows only when the game has a help screen.
    auto* Help = Required<TGButton>(*this, "UI\\BtnHelp");
    Help->SetVisible(bool(ShowHelpScreen));
    Help->OnClick = [](TGWidget*) {
        if (ShowHelpScreen) ShowHelpScreen();
    };
    Required<TGButton>(*this, "UI\\SelectProfileButton")->OnClick = [this](TGWidget*) {
        SelectProfileClick();
    };
    Required<TGButton>(*this, "UI\\QuitButton")->OnClick = [this](TGWidget*) { QuitClick(); };
}

bool TMainMenuScreen::IntroOn() {
    return IntroAvailable && IntroAvailable() && !FCM->GetBoolProp("NoIntro");
}

bool TMainMenuScreen::IntroDue() {
    if (!IntroOn()) return false;
    const TPlayer* Player = CurrentPlayer;
    return Player && (Player->GetDefaultProfile() || !Player->GetBriefInfo()->IsIntroOver);
}

void TMainMenuScreen::PlayClick() {
    FUI->Hide(HideOptionBit(hoWaitEffect));
    // The button stays under the mouse while the game plays: it is not to greet the player
    // highlighted when the menu comes back.
    DeactivateWidget(GetWidget("UI\\GraveStone\\PlayButton"));
    if (CurrentPlayer) {
        TBriefPlayerInfo* Brief = CurrentPlayer->GetBriefInfo();
        if (!Brief->PendingLocationURL.empty()) Brief->LocationURL = Brief->PendingLocationURL;
    }
    if (PlayGame) PlayGame(0, false);
    if (AppIsClosing) return;
    FUI->Show(ShowOptionBit(soWaitEffect));
    PlayTitleMusic();
}

void TMainMenuScreen::PlayChallengeClick() {
    if (PlayGame) PlayGame(GameFlag(gfChallengeMode), false);
    if (AppIsClosing) return;
    PlayTitleMusic();
}

void TMainMenuScreen::SelectProfileClick() {
    if (!SelectProfile || !SelectProfile()) return;
    // With no intro to show, a new profile simply stays in the menu.
    if (!IntroOn()) return;
    if (AD) {
        const int Crossfade = AD->GetCrossfadeTime();
        AD->SetCrossfadeTime(CIntroMusicFadeMs);
        AD->StopMusic();
        AD->SetCrossfadeTime(Crossfade);
    }
    FSavedCursor = GetCursor();
    if (FSavedCursor) FSavedCursor->AddRef();
    SetCursor(nullptr);
    FadeOut(false, false, nullptr);
    FShowIntro = true;
}

void TMainMenuScreen::QuitClick() {
    // The exit handling of a close request: the game data saves, full screen is left and every
    // window hides, which ends the program.
    AppIsClosing = true;
    HandleAppClosing();
}

void TMainMenuScreen::PlayTitleMusic() {
    if (!App || !App->GetAppActive()) {
        FNeedPlayTitleMusic = true;
        return;
    }
    if (!AD) return;
    // Another game's data may have no title music: then there is none.
    if (auto* Music = dynamic_cast<TGAudio*>(App->GetResourceLibrary()->GetResourceEx(CTitleMusicURL, false)))
        AD->PlayMusic(Music, true);
}

void TMainMenuScreen::UpdateWelcome() {
    const TPlayer* Player = CurrentPlayer;
    FWelcome->SetVisible(Player != nullptr);
    if (!Player) return;
    // Markup in a name would change fonts or pull in pictures: the name is shown as it reads,
    // less the tag brackets.
    std::string Name = Player->GetName();
    Name.erase(std::remove_if(Name.begin(), Name.end(), [](char C) { return C == '<' || C == '>'; }),
               Name.end());
    std::string Line = LangDictionary().GetString("$Welcome, %s!$");
    if (const std::size_t At = Line.find("%s"); At != std::string::npos) Line.replace(At, 2, Name);
    if (FWelcome->GetData() != Line) FWelcome->SetData(Line);
}

void TMainMenuScreen::Update(float Interval) {
    TFadeWindow::Update(Interval);
    // A window that is still showing ignores Hide: the exit handling waits until it stands.
    if (GetState() == wsDefault && HandleAppClosing()) return;
    if (AD && AD->GetCurrentMusicState() && AD->GetCurrentMusicState()->GetIsStopped()) PlayTitleMusic();
    UpdateWelcome();
    if (FNeedPlayTitleMusic) {
        FNeedPlayTitleMusic = false;
        PlayTitleMusic();
    }
    if (!FSplashShown) {
        FSplashShown = true;
        // The main-menu loading screen has loaded the game screen's resources in that case.
        if (IntroDue() && PlayGame) PlayGame(GameFlag(gfShowIntro), true);
        if (AppIsClosing) return;
        PlayTitleMusic();
    }
    if (FShowIntro && GetFadeState() == fwsNone) {
        FShowIntro = false;
        if (PlayGame) PlayGame(GameFlag(gfShowIntro), false);
        FadeIn(false, false, nullptr);
        SetCursor(FSavedCursor);
        if (FSavedCursor) FSavedCursor->Release();
        FSavedCursor = nullptr;
        if (!AppIsClosing) PlayTitleMusic();
    }
}

void TMainMenuScreen::DrawTree() {
    TFadeWindow::DrawTree();
    if (!App) return;
    auto* Font = dynamic_cast<TGFont*>(App->GetResourceLibrary()->GetResourceEx("BaseSm.fnt", false));
    // The line's bottom right corner sits just inside the 800 x 600 screen: a font whose line
    // ends at its descent would lose the lower half of its letters any lower.
    if (Font) Font->DrawString(795, 598, 1, 1, "Ver: " + App->GetInfo().GetProductVersion());
}

void TMainMenuScreen::KeyDown(std::uint8_t Key) {
    TFadeWindow::KeyDown(Key);
    if (Key != CVkP || !CurrentPlayer || !CurrentPlayer->GetCheats() || !ShowPlayerStudyScreen) return;
    const std::string Scene = FCM->GetStrPropDef("tobconfig", "1");
    ShowPlayerStudyScreen(std::atoi(Scene.c_str()));
}
