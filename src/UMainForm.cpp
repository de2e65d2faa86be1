#include "UMainForm.h"

#include "UApp.h"
#include "UFileConfigManager.h"
#include "UGEventPump.h"
#include "UGVirtualKeys.h"
#include "UGameData.h"
#include "UGameMessages.h"
#include "UPlayer.h"
#include "USplashScreen.h"
#include "UStartupLog.h"

#include <utility>

bool AppIsClosing = false;
bool AppCanUnclose = true;
TMainForm* MainForm = nullptr;

bool HandleAppClosing() {
    if (!AppIsClosing || !AppCanUnclose) return false;
    AppCanUnclose = false;
    // The current profile keeps its screen mode and the end of its statistics; leaving full
    // screen is the application's.
    if (GameData) GameData->OnGameExit();
    if (App) {
        App->RestoreWindowedMode();
        App->CloseWindows(nullptr);
    }
    return true;
}

TMainForm::TMainForm(IGWindowHost& Host, std::vector<std::string> Switches)
    : FHost(Host), FSwitches(std::move(Switches)) {
    MainForm = this;
    if (EventPump) {
        FHookId = EventPump->AddMessageHook([this](TGHostEvent& Event) { return WndProc(Event); });
        EventPump->OnCloseQuery = [this](bool& CanClose) { CanClose = FormCloseQuery(); };
    }
}

TMainForm::~TMainForm() {
    // The engine goes first: its plug-ins still reach the pump while they finalise.
    FFramework.reset();
    if (EventPump) {
        EventPump->RemoveMessageHook(FHookId);
        EventPump->OnCloseQuery = nullptr;
    }
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FormCreate() {
    try {
        TGAppParams Params;
        Params.Control = &FHost;
        Params.Width = 800;
        Params.Height = 600;
        Params.ResourcesLocation = "Resources.sfs";
        Params.NoPreload = true;
        Params.NoCache = true;
        Params.MultiThreaded = true;
        Params.AppClass = CreateAppOf<TApp>;
        {
            // The log lives only while the framework starts the application.
            TStartupLog StartupLog(&FHost, Params.NoPreload, Params.NoCache);
            Params.StartupLog = &StartupLog;
            try {
                FFramework = std::make_unique<TGAppFramework>();
                FFramework->InitFromCommandLine(Params, FSwitches);
            } catch (...) {
                if (App) App->ForgetStartupLog();
                throw;
            }
            App->ForgetStartupLog();
        }
        App->OnBeforeDeactivate = [this](TGObject* Sender) { MinimizeApp(Sender); };
        App->SetSystemCursorVisible(false);
        App->SetShowDebugInfo(false);
        FCaption = EventPump ? EventPump->GetTitle() : FHost.GetTitle();
        FHost.SetTitle(FCaption);
        // The graphics device's clear colour and memory limit and the dictionary's language join
        // here with their subsystems. The game's globals (the game data, and later the game
        // screen) are handed to App->GetGlobals() as they are made, so that they go before the
        // engine's, in the order TGEngineGlobals documents.
        GameData = new TGameData();
        App->GetGlobals().Adopt("GameData", [] { TGObject::Free(std::exchange(GameData, nullptr)); });
        // Choosing the profile at start shows the game in the profile's language.
        GameData->Initialize();
        if (IGAudioSink* Audio = App->GetAudioSink()) {
            if (CurrentPlayer) {
                Audio->SetMusicVolume(CurrentPlayer->GetBriefInfo()->MusicVolume);
                Audio->SetSoundVolume(CurrentPlayer->GetBriefInfo()->SoundVolume);
            }
            if (FCM->GetBoolProp("NoMusic")) Audio->SetMusicVolume(0);
            if (FCM->GetBoolProp("NoSound")) Audio->SetSoundVolume(0);
        }
        // The first window returns at once and becomes the bottom window; the application
        // frees it with its stack.
        TGPtr<TSplashScreen> Splash(new TSplashScreen());
        Splash->ShowModal();
        Splash.release();
    } catch (const std::exception& E) {
        FStartupFailed = true;
        // The program ends after this message: it must not wait for a reader who is not there.
        ShowExitMessage(FHost, mkError, E.what(), 1, FCaption);
        FHost.Minimize();
        if (EventPump) EventPump->Terminate();
    }
}

bool TMainForm::FormCloseQuery() {
    AppIsClosing = true;
    return false;
}

bool TMainForm::WndProc(TGHostEvent& Event) {
    if (Event.Kind == heKeyDown && Event.AltHeld && Event.Key != VK_F4 && Event.Key != VK_RETURN) return true;
    return false;
}

void TMainForm::MinimizeApp(TGObject* Sender) {
    (void)Sender;
    // The game screen's lamp is rebuilt here once the game screen exists.
    if (App && App->GetFrameSink() && App->GetFrameSink()->IsFullScreen()) FHost.Minimize();
}
