#include "USplashScreen.h"

#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGButton.h"
#include "UGEditBox.h"
#include "UGEventPump.h"
#include "UGLabel.h"
#include "UGLangDictionary.h"
#include "UGProgressBar.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGameStart.h"
#include "UMainForm.h"

#include <algorithm>

void RequestAppClose() {
    if (!EventPump) return;
    bool CanClose = true;
    if (EventPump->OnCloseQuery) EventPump->OnCloseQuery(CanClose);
    if (CanClose) EventPump->Terminate();
}

namespace {
// A widget of the template by path and class; null when the data has no such widget, so that
// another game's start window needs none of the demo's extras.
template <typename T> T* Optional(TGWindow* Window, const char* Path) {
    return dynamic_cast<T*>(Window->FindWidget(Path));
}
} // namespace

TSplashScreen::TSplashScreen(TGObject* AOwner) : TFadeWindow(AOwner) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("SplashScreen.win"));
    if (!Template) throw Error("\"SplashScreen.win\" is not a window");
    LoadFromTemplate(Template);
    if (auto* Quit = Optional<TGButton>(this, "Menu\\BtnQuit"))
        Quit->OnClick = [](TGWidget*) { RequestAppClose(); };
    FLoading = Optional<TGProgressBar>(this, "Loading");
    if (auto* Play = Optional<TGButton>(this, "Menu\\BtnPlay"))
        Play->OnClick = [this](TGWidget*) {
            if (!FLoading) return;
            FLoading->SetPosition(FLoading->GetMin());
            FFilling = true;
        };
    if (auto* Music = Optional<TGCheckBox>(this, "ChkMusic"))
        Music->OnClick = [this](TGWidget* Sender) {
            PlayMusic(static_cast<TGCheckBox*>(Sender)->GetChecked());
        };
    FNameBox = Optional<TGEditBox>(this, "NameField\\NameBox");
    FWelcome = Optional<TGLabel>(this, "Welcome");
    // ShowModal shows the window; the fade covers every child.
    FadeIn(false, false, nullptr);
}

void TSplashScreen::PlayMusic(bool On) {
    if (!AD) return;
    if (!On) {
        AD->StopMusic();
        return;
    }
    // Another game's data may have no title music: then there is none.
    TGResourceLibrary* Library = App->GetResourceLibrary();
    if (auto* Music = dynamic_cast<TGAudio*>(Library->GetResourceEx("Music\\TitleTrack.ogg", false)))
        AD->PlayMusic(Music, true);
}

void TSplashScreen::UpdateWelcome() {
    if (!FNameBox || !FWelcome) return;
    // Markup in a typed name would change fonts or pull in pictures: the name is shown as typed,
    // less the tag brackets.
    std::string Name = FNameBox->GetData();
    std::replace(Name.begin(), Name.end(), '\r', ' ');
    Name.erase(std::remove_if(Name.begin(), Name.end(), [](char C) { return C == '<' || C == '>'; }),
               Name.end());
    if (Name == FShownName) return;
    FShownName = Name;
    if (Name.empty()) {
        FWelcome->SetData("");
        return;
    }
    std::string Line = LangDictionary().GetString("$Welcome, %s!$");
    if (const std::size_t At = Line.find("%s"); At != std::string::npos) Line.replace(At, 2, Name);
    FWelcome->SetData(Line);
}

void TSplashScreen::Update(float Interval) {
    TFadeWindow::Update(Interval);
    if (!FStarted) {
        FStarted = true;
        auto* Music = Optional<TGCheckBox>(this, "ChkMusic");
        PlayMusic(!Music || Music->GetChecked());
    }
    if (FFilling && FLoading) {
        const float Step = (FLoading->GetMax() - FLoading->GetMin()) * Interval / FillSeconds;
        const float Next = std::min(FLoading->GetPosition() + Step, FLoading->GetMax());
        FLoading->SetPosition(Next);
        FFilling = Next < FLoading->GetMax();
        if (!FFilling) FStartIn = StartDelaySeconds;
    } else if (FStartIn > 0) {
        FStartIn -= Interval;
        if (FStartIn <= 0) {
            FStartIn = 0;
            PlayMusic(false);
            PlayCurrentProfile();
            if (auto* Music = Optional<TGCheckBox>(this, "ChkMusic"); !AppIsClosing)
                PlayMusic(!Music || Music->GetChecked());
        }
    }
    UpdateWelcome();
    // A window that is still showing ignores Hide: the exit handling waits until it stands.
    if (GetState() == wsDefault) HandleAppClosing();
}
