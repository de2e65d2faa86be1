#include "USplashScreen.h"

#include "UFileConfigManager.h"
#include "UGAnimation.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGEventPump.h"
#include "UGLivePicture.h"
#include "UGResourceLibrary.h"
#include "UGSprite.h"
#include "UGStream.h"
#include "UGSymbol.h"
#include "ULoadingScreen.h"
#include "UMainForm.h"

#include <cstdio>
#include <filesystem>

void RequestAppClose() {
    if (!EventPump) return;
    bool CanClose = true;
    if (EventPump->OnCloseQuery) EventPump->OnCloseQuery(CanClose);
    if (CanClose) EventPump->Terminate();
}

namespace {
constexpr const char* CStudioLogoURL = "Logos\\BrindleLogo.ani";
constexpr const char* CExtraLogoURL = "Logos\\HarbourLogo.ani";
// Long enough for any logo to reach its end in one step.
constexpr float CRunToEndSeconds = 60000;
} // namespace

std::string TSplashScreen::ExtraLogoURL(int N) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "logos\\Logo%02d.png", N);
    return Name;
}

TSplashScreen::TSplashScreen(TGObject* AOwner) : TFadeWindow(AOwner) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource("SplashScreen.win"));
    if (!Template) throw Error("\"SplashScreen.win\" is not a window");
    LoadFromTemplate(Template);
    ShowNext = [] { LoadAndShowMainMenu(); };
    LoadLogos();
    // Another game's splash may have no logo picture: it then goes straight on.
    FLogos = dynamic_cast<TGPicture*>(FindWidget("Logos"));
    if (FLogos) {
        FLogos->SetGfx(nullptr);
        FLogos->SetAllowMouse(true);
        FLogos->OnClick = [this](TGWidget*) { LogosClick(); };
    }
    // ShowModal shows the window; the fade covers every child.
    FadeIn(false, false, nullptr);
}

void TSplashScreen::LoadLogos() {
    FLogosCount = 0;
    TGResourceLibrary* Library = App->GetResourceLibrary();
    // The files lie beside the game data (the folder holding VersionInfo.xml and the resources),
    // not in the archive, so that a publisher adds a logo without rebuilding it.
    const std::filesystem::path Base = App->GetInfo().GetAppBaseFolder();
    for (int N = 1; N <= MaxExtraLogos; ++N) {
        const std::string URL = ExtraLogoURL(N);
        if (!Library->IsLoaded(URL)) {
            const std::filesystem::path File = Base / "logos" / URL.substr(URL.find('\\') + 1);
            std::error_code Ec;
            if (!std::filesystem::is_regular_file(File, Ec)) break;
            TGFileStream Stream(File.string(), fmOpenRead);
            TGPtr<TGSprite> Sprite(new TGSprite(Library));
            Sprite->SetURL(URL);
            Sprite->LoadFromStream(Stream, Library);
            Library->Add(Sprite.get());
            Sprite.release();
        }
        ++FLogosCount;
    }
}

void TSplashScreen::ShowLogo(int Mode) {
    TGResourceLibrary* Library = App->GetResourceLibrary();
    TGAnimation* Logo = nullptr;
    if (Mode == 0) {
        Logo = Library->Get<TGAnimation>(CStudioLogoURL);
    } else {
        Logo = Library->Get<TGAnimation>(CExtraLogoURL);
        auto* Picture = Logo->GetCount() > 1 ? dynamic_cast<TGLivePicture*>(Logo->GetChannel(1)) : nullptr;
        if (!Picture)
            throw Error(Format("\"%s\" needs a picture channel as its second channel", CExtraLogoURL));
        Picture->GetGfxURLSeq()->SetResValue(0, Library->GetResource(ExtraLogoURL(Mode)));
        Logo->SetElapsedTime(0);
    }
    // The picture copies its graphic when it is set: the same animation set again (the next
    // extra logo) must be a new copy.
    FLogos->SetGfx(nullptr);
    FLogos->SetGfx(Logo);
    FLogos->SetWidth(Logo->GetWidth());
    FLogos->SetHeight(Logo->GetHeight());
    FLogos->SetLeft(800 - FLogos->GetWidth());
    if (auto* Shown = dynamic_cast<TGAnimation*>(FLogos->GetPicture()->GetInstance()))
        Shown->SetElapsedTime(0);
}

void TSplashScreen::LogosClick() {
    if (FLogos) FLogos->UpdateTree(CRunToEndSeconds);
}

void TSplashScreen::HideSplash() {
    // A window that is still showing ignores Hide: the request waits for the next update with
    // the window standing.
    FHideRequested = true;
    if (GetState() != wsDefault || FHiding) return;
    FHiding = true;
    Hide(HideOptionBit(hoDestroyAfterHide));
}

void TSplashScreen::Update(float Interval) {
    TFadeWindow::Update(Interval);
    if (GetState() != wsDefault) return;
    if (HandleAppClosing()) return;
    if (FHideRequested) {
        HideSplash();
        return;
    }
    if (FCM->GetBoolProp("NoSplash")) LogosClick();
    if (FLogos && !FLogos->GetPicture()->IsFinished()) return;
    if (FLogos && FMode < FLogosCount) {
        ++FMode;
        ShowLogo(FMode);
    } else {
        HideSplash();
    }
}

void TSplashScreen::KeyDown(std::uint8_t Key) {
    TFadeWindow::KeyDown(Key);
    if (Key == CVkEscape) HideSplash();
}

void TSplashScreen::AfterHide() {
    TFadeWindow::AfterHide();
    if (AD) {
        TGAudioStateCollection* States = AD->GetAudioStates();
        for (int I = 0; I < States->GetCount(); ++I)
            States->GetState(I)->Stop();
    }
    // A close request hides every window: the program ends rather than going on to the menu.
    if (ShowNext && !AppIsClosing) ShowNext();
}
