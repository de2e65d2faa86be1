#include "ULoadingScreen.h"

#include "UFileConfigManager.h"
#include "UGAnimation.h"
#include "UGAppFramework.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGError.h"
#include "UGFileSystem.h"
#include "UGGraphicsDevice.h"
#include "UGProgressBar.h"
#include "UGStream.h"
#include "UGXMLNode.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "ULocation.h"
#include "UMainMenuScreen.h"
#include "UMainThreadQueue.h"
#include "UPlayer.h"
#include "UResourceLoader.h"
#include "UScriptProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const char* const CGeneralTemplateURL = "LoadingScreen\\General.win";
const char* const CBlankTemplateURL = "LoadingScreen\\Blank.win";
const char* const CGameScreenResources = "cfg\\GameScreenResources.cfg";
const char* const CIntroScreenResources = "cfg\\IntroScreenResources.cfg";
const char* const CTerminator = "Terminator";

// The watch animation's middle part repeats from here to CLoopEnd while loading goes on.
constexpr std::int32_t CLoopStart = 6000;
constexpr std::int32_t CLoopEnd = 12000;

TResourceLibrary& Library() {
    TResourceLibrary* Result = FindGameResourceLibrary();
    if (!Result) throw Error("The application has no loader queue");
    return *Result;
}

TResourceLoader& Loader() {
    return Library().GetResourceLoader();
}

TGFileSystem* CommonFileSystem() {
    TGResourceDepository* Depository = App ? App->GetResourceLibrary()->GetCommonDepository() : nullptr;
    return Depository ? Depository->GetFileSystem() : nullptr;
}

bool Switch(const char* Name) {
    return FCM && FCM->GetBoolProp(Name);
}

TPlayer& Player() {
    if (!CurrentPlayer) throw Error("There is no profile to play");
    return *CurrentPlayer;
}

bool IsLocationName(const std::string& Name) {
    const std::size_t Dot = Name.rfind('.');
    return Dot != std::string::npos && Name.compare(Dot, std::string::npos, ".loc") == 0;
}

// Entries that change what later entries build on (the profile, locations, the game screen, the
// switch and its terminator) keep their place in the queue among several loader threads; plain
// resources load side by side.
bool IsOrderedEntry(const std::string& URL) {
    return URL == CTerminator || (!URL.empty() && (URL[0] == '@' || URL[0] == '#')) || IsLocationName(URL);
}

void AddHandlers(std::initializer_list<TResourceLoader::THandler> Handlers) {
    TResourceLoader& Queue = Loader();
    Queue.SetOrderedEntries(IsOrderedEntry);
    for (const auto& Handler : Handlers)
        Queue.AddCustomHandler(Handler);
}

// With the switch "ListResources" on, what Load pulls into the library on this thread is saved as
// the resource list FileName.
void LoadAndList(const std::string& FileName, const std::function<void()>& Load) {
    if (!Switch("ListResources")) {
        Load();
        return;
    }
    std::vector<std::string> List;
    const auto Me = std::this_thread::get_id();
    Library().SetThreadLoadingLog(Me, &List);
    try {
        Load();
    } catch (...) {
        Library().SetThreadLoadingLog(Me, nullptr);
        throw;
    }
    Library().SetThreadLoadingLog(Me, nullptr);
    SaveResListToFile(FileName, List);
}

TBaseLocation* LoadLocationOfName(const std::string& Name) {
    return Player().LoadLocation("loc\\" + Name);
}

} // namespace

// --- Loading screens ----------------------------------------------------------------------------

namespace {

// The loader threads' share of the time while a loading screen shows.
constexpr float CThreadsShare = 0.8f;
// The longest frame the share is taken of, in seconds: a slow frame does not make the next
// one slower still.
constexpr float CLongestFrame = 1.0f / 60;

// The loading screen's main thread has little to draw: for the loader threads' share of the
// frame (or, with UntilDone, for as long as it takes) it works beside them, running what they
// hand over as soon as they do (rather than once a frame, so that a queue of many special entries
// is not held to one of them a frame) and taking the entries that need no waiting itself, so that
// both cores load. It stops early once the queue is done or nothing can go on before the next
// frame.
void ServeLoaderThreads(TResourceLoader& Queue, float Interval, bool UntilDone) {
    ProcessMainThreadQueue();
    TResourceLoaderThreads& Threads = Queue.GetThreads();
    if (Threads.GetCount() == 0) {
        // Execute took the frame's share here; the rest is taken here too, entry by entry.
        if (UntilDone)
            while (Queue.GetPending() > 0 && Threads.TakeEntryHere())
                ProcessMainThreadQueue();
        return;
    }
    const auto Share = std::chrono::duration<float>(std::min(Interval, CLongestFrame) * CThreadsShare);
    const auto Until = UntilDone ? std::chrono::steady_clock::time_point::max()
                                 : std::chrono::steady_clock::now() +
                                       std::chrono::duration_cast<std::chrono::microseconds>(Share);
    while (Queue.GetPending() > 0 && std::chrono::steady_clock::now() < Until) {
        if (Threads.TakeEntryHere()) {
            ProcessMainThreadQueue();
            continue;
        }
        // Nothing in hand: the threads take no entry before the next frame (suspended, or the
        // application in the background).
        if (!Threads.IsBusy() && !MainThreadWorkPending() &&
            !WaitForMainThreadWork(
                std::min(Until, std::chrono::steady_clock::now() + std::chrono::milliseconds(1))) &&
            !Threads.IsBusy())
            break;
        WaitForMainThreadWork(
            std::min(Until, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)));
        ProcessMainThreadQueue();
    }
}

} // namespace

TBaseLoadingScreen::TBaseLoadingScreen(TGObject* AOwner)
    : TGWindow(AOwner), FLoadsWhileUpdating(AppFramework && (AppFramework->GetWorkMode() == mRecord ||
                                                             AppFramework->GetWorkMode() == mPlayBack)) {
    // The loader threads start on the queue while the screen's own window loads; what they hand
    // over waits for the screen's first frame.
    TResourceLoader* Queue = FindGameResourceLoader();
    if (!Queue) return;
    TResourceLoaderThreads& Threads = Queue->GetThreads();
    if (Threads.GetCount() > 0) {
        // Making the window counts as a frame of the main thread's.
        Threads.ClearTimes();
        Threads.Execute(CLongestFrame, CThreadsShare);
    }
}

TBaseLoadingScreen::~TBaseLoadingScreen() = default;

void TBaseLoadingScreen::BeforeShow() {
    TGWindow::BeforeShow();
    FCount = Loader().GetPending();
    // Time the threads had in play does not count against the screen's share.
    Loader().GetThreads().ClearTimes();
}

void TBaseLoadingScreen::Update(float Interval) {
    TGWindow::Update(Interval);
    if (ScriptProcessor) ScriptProcessor->ProcessPendingCommand();
    ProcessMainThreadQueue();
    if (FHidding) {
        // A screen that finished loading while it was still appearing could not hide then (a
        // widget hides only from its resting state): it hides as soon as it stands.
        if (GetState() == wsDefault && GetVisible()) HideWhenLoaded();
        return;
    }
    TResourceLoader& Queue = Loader();
    Queue.GetThreads().Execute(Interval, CThreadsShare);
    ServeLoaderThreads(Queue, Interval, FLoadsWhileUpdating);
    const int Remaining = Queue.GetPending();
    FProgress = FCount > 0 ? 1.0f - float(Remaining) / float(FCount) : 0.0f;
    if (auto* Bar = dynamic_cast<TGProgressBar*>(FindWidget("Progress"))) {
        // An entry queued while loading may push the share below 0; NaN counts as 0 too.
        const float Shown = FProgress >= 0 ? std::min(FProgress, 1.0f) : 0.0f;
        Bar->SetPosition(Bar->GetMin() + Shown * (Bar->GetMax() - Bar->GetMin()));
    }
    if (Remaining == 0) AfterLoad();
}

void TBaseLoadingScreen::AfterLoad() {
    FHidding = true;
    // Play starts with fresh accounts of the threads' time.
    Loader().GetThreads().ClearTimes();
    if (GetState() == wsDefault) HideWhenLoaded();
}

void TBaseLoadingScreen::HideWhenLoaded() {
    Hide(HideOptionBit(hoWaitEffect) | HideOptionBit(hoDestroyAfterHide));
}

namespace {
void LoadTemplate(TGWindow* Window, const std::string& URL) {
    auto* Template = dynamic_cast<TGWindow*>(App->GetResource(URL));
    if (!Template) throw Error(Format("\"%s\" is not a window", URL.c_str()));
    Window->LoadFromTemplate(Template);
}
} // namespace

TGeneralLoadingScreen::TGeneralLoadingScreen(TGObject* AOwner, const std::string& TemplateURL)
    : TBaseLoadingScreen(AOwner), FTemplateURL(TemplateURL) {
    LoadTemplate(this, FTemplateURL.empty() ? CGeneralTemplateURL : FTemplateURL);
}

TGameScreenLoadingScreen::TGameScreenLoadingScreen(TGObject* AOwner) : TGeneralLoadingScreen(AOwner, "") {}

void TGameScreenLoadingScreen::AfterHide() {
    TGeneralLoadingScreen::AfterHide();
    if (!GameScreen) throw Error("The game screen was not made");
    GameScreen->GameFlags = GameFlags;
    ShowAndFreeGameScreen();
}

TMainMenuLoadingScreen::TMainMenuLoadingScreen(TGObject* AOwner, bool LoadIntro)
    : TBaseLoadingScreen(AOwner), FLoadIntro(LoadIntro) {
    LoadTemplate(this, LoadIntro ? CGeneralTemplateURL : CBlankTemplateURL);
}

void TMainMenuLoadingScreen::AfterHide() {
    TBaseLoadingScreen::AfterHide();
    CreateShowAndFree<TMainMenuScreen>();
}

TWatchLocationLoadingScreen::TWatchLocationLoadingScreen(TGObject* AOwner, TGAnimation* Animation)
    : TBaseLoadingScreen(AOwner) {
    LoadTemplate(this, CBlankTemplateURL);
    if (Animation) {
        Animation->CloneTo(nullptr, FAnimation);
        // The watch goes on seamlessly from where it stood.
        FAnimation->SetElapsedTime(Animation->GetElapsedTime());
    }
}

TWatchLocationLoadingScreen::~TWatchLocationLoadingScreen() {
    Free(FAnimation);
}

void TWatchLocationLoadingScreen::Draw() {
    TBaseLoadingScreen::Draw();
    if (FAnimation) FAnimation->Draw();
}

void TWatchLocationLoadingScreen::AfterLoad() {
    FLoaded = true;
}

void TWatchLocationLoadingScreen::Update(float Interval) {
    TBaseLoadingScreen::Update(Interval);
    if (!FAnimation) {
        if (FLoaded && !FHidding) TBaseLoadingScreen::AfterLoad();
        return;
    }
    FAnimation->Update(Interval);
    const bool LoopActive = FAnimation->GetInternalLoop().Active;
    if (!FLoaded && FAnimation->GetElapsedTime() > CLoopStart && !LoopActive) {
        FAnimation->SetInternalLoop(TGAnimationInternalLoop::Make(true, CLoopStart, CLoopEnd));
    } else if (FLoaded && (LoopActive || FAnimation->GetElapsedTime() < CLoopEnd)) {
        // The closing part plays over the new location.
        FCoversEntireScreen = false;
        SetGfx(nullptr);
        TGAnimationInternalLoop Loop = FAnimation->GetInternalLoop();
        Loop.Active = false;
        FAnimation->SetInternalLoop(Loop);
        FAnimation->SetElapsedTime(CLoopEnd);
    } else if (FAnimation->IsFinished() && !FHidding) {
        TBaseLoadingScreen::AfterLoad();
    }
}

// --- Showing the screens --------------------------------------------------------------------------

void LoadAndShowMainMenu() {
    // Preloaded at start-up, everything is in the library already.
    if (!App->GetParameters().NoPreload) {
        CreateShowAndFree<TMainMenuScreen>();
        return;
    }
    Loader().ClearCustomHandlers();
    EnqueueMainMenuResources();
    // The intro's resources load with the menu's only when the menu will start the intro.
    const bool ShowIntro =
        CurrentPlayer &&
        (CurrentPlayer->GetDefaultProfile() || !CurrentPlayer->GetBriefInfo()->IsIntroOver) &&
        !Switch("NoIntro") && IntroAvailable && IntroAvailable();
    if (ShowIntro) EnqueueGameScreenResources(true);
    TGPtr<TMainMenuLoadingScreen> Screen(new TMainMenuLoadingScreen(nullptr, ShowIntro));
    Screen->ShowModal();
}

void LoadAndShowGameScreen(TGameFlags GameFlags, bool ShowWithoutLoading) {
    if (ShowWithoutLoading) {
        // The main menu's loading screen may have made it through "@GameScreen" already.
        if (!GameScreen) new TGameScreen(nullptr);
        GameScreen->GameFlags = GameFlags;
        ShowAndFreeGameScreen();
        return;
    }
    Loader().ClearCustomHandlers();
    EnqueueGameScreenResources((GameFlags & GameFlag(gfShowIntro)) != 0);
    TGPtr<TGameScreenLoadingScreen> Screen(new TGameScreenLoadingScreen(nullptr));
    Screen->GameFlags = GameFlags;
    Screen->ShowModal();
}

void ShowAndFreeGameScreen() {
    if (!GameScreen) throw Error("There is no game screen to show");
    TGameFlags Flags = 0;
    {
        // Freed (which clears the global) also when showing fails.
        TGPtr<TGameScreen> Screen(GameScreen);
        Screen->ShowModal();
        Flags = Screen->GameFlags;
    }
    if (!(Flags & GameFlag(gfNewPlayerAfterGame)) || !GameData || !CurrentPlayer) return;
    // The game was finished: a fresh game under the same name and settings, without the intro.
    const std::string Name = CurrentPlayer->GetName();
    const int MusicVolume = AD ? AD->GetMusicVolume() : CurrentPlayer->GetBriefInfo()->MusicVolume;
    const int SoundVolume = AD ? AD->GetSoundVolume() : CurrentPlayer->GetBriefInfo()->SoundVolume;
    const bool FullScreen = GD ? GD->GetFullScreen() : CurrentPlayer->GetBriefInfo()->FullScreenMode;
    GameData->DeletePlayer(GameData->GetCurrentPlayerIndex());
    TPlayer* Player = GameData->CreateNewPlayer(Name);
    TBriefPlayerInfo* Brief = Player->GetBriefInfo();
    Brief->MusicVolume = MusicVolume;
    Brief->SoundVolume = SoundVolume;
    Brief->FullScreenMode = FullScreen;
    Brief->IsIntroOver = true;
    Player->SaveBriefInfo();
    for (int I = 0; I < GameData->GetCount(); ++I)
        if (GameData->GetPlayer(I) == Player) GameData->SelectPlayer(I);
}

void LoadLocationAndSwitchToIt(const std::string& URL, TGAnimation* Animation) {
    TResourceLoader& Queue = Loader();
    Queue.Clear();
    Queue.ClearCustomHandlers();
    LoadLocationOfName(URL);
    EnqueueLocationResources(URL);
    if (Animation) {
        TGPtr<TWatchLocationLoadingScreen> Screen(new TWatchLocationLoadingScreen(nullptr, Animation));
        Screen->ShowModal();
    } else {
        TGPtr<TGeneralLoadingScreen> Screen(new TGeneralLoadingScreen(nullptr, CBlankTemplateURL));
        Screen->ShowModal();
    }
}

// --- Filling the queue ----------------------------------------------------------------------------

void EnqueueMainMenuResources() {
    TResourceLoader& Queue = Loader();
    Queue.SetOrderedEntries(IsOrderedEntry);
    for (const char* URL : {"MainMenuScreen.win", "CinematicsScreen.win", "Stuff\\TurnToLoading.ani"})
        Queue.Add(URL);
}

void EnqueueGameScreenResources(bool Intro) {
    AddHandlers({LoadGameScreenHandler, LoadIntroScreenHandler, LoadPlayerHandler, LoadPlayerInventoryHandler,
                 LoadLocationHandler, LoadLocationFullHandler});
    if (!Player().GetIsLoaded()) Player().Load();
    // The preload lists first: plain resources that need nothing before them, which the loader
    // threads load while the main thread is still making the loading screen, and side by side
    // with the locations' work that only the main thread may do.
    EnqueueResourcesFromFile(CGameScreenResources);
    if (Intro) EnqueueResourcesFromFile(CIntroScreenResources);
    EnqueueLocations();
    TResourceLoader& Queue = Loader();
    std::string Current = Player().GetLocationURL();
    if (Current.empty()) Current = TPlayer::GetStartLocationURL();
    Queue.Add("@" + Current);
    Queue.Add("@PlayerInventory");
    if (Intro || Switch("ListResources")) Queue.Add("@IntroScreen");
    Queue.Add("@GameScreen");
    Queue.Add("InGameMenuWindow.win");
}

void EnqueueLocationResources(const std::string& URL) {
    auto* Location = dynamic_cast<TLocation*>(Player().GetLoc(URL));
    AddHandlers({TerminatorHandler, SwitchToLocationHandler, LoadLocationHandler});
    TResourceLoader& Queue = Loader();
    if (Location) {
        for (const std::string& Resource : Location->RequiredResourceList)
            Queue.Add(Resource);
        for (const std::string& Required : Location->RequiredLocationList)
            Queue.Add(Required);
    }
    Queue.Add("#" + URL);
    // Keeps the queue from emptying until the switch before it is done.
    Queue.Add(CTerminator);
}

void EnqueueLocations() {
    TGFileSystem* Files = CommonFileSystem();
    if (!Files) return;
    TResourceLoader& Queue = Loader();
    TGSearchRec Found;
    if (Files->FindFirst("loc\\*.loc", faReadOnly | faHidden | faSysFile, Found) != 0) return;
    do
        if (!(Found.Attr & faDirectory)) Queue.Add(Found.Name);
    while (Files->FindNext(Found) == 0);
    Files->FindClose(Found);
}

void EnqueueResourcesFromFile(const std::string& FileName) {
    // A run that records the lists must not read them.
    if (Switch("ListResources")) return;
    TResourceLoader& Queue = Loader();
    for (const std::string& URL : LoadResListFromFile(FileName))
        Queue.Add(URL);
}

std::vector<std::string> LoadResListFromFile(const std::string& FileName) {
    std::vector<std::string> List;
    TGFileSystem* Files = CommonFileSystem();
    if (!Files || !Files->FileExists(FileName)) return List;
    auto Stream = Files->CreateStream(FileName, fmOpenRead);
    TGXMLNode Root;
    Root.LoadFromStream(*Stream, FileName);
    for (const TGXMLNode* Res : Root.GetChilds("Res"))
        List.push_back(Res->GetStrAttr("Value"));
    return List;
}

void SaveResListToFile(const std::string& FileName, const std::vector<std::string>& List) {
    TGFileSystem* Files = CommonFileSystem();
    if (!Files) throw Error(Format("Cannot save \"%s\": there are no resources", FileName.c_str()));
    TGXMLNode Root("Resources");
    for (const std::string& URL : List)
        Root.AddChild("Res")->SetStrAttr("Value", URL);
    auto Stream = Files->CreateStream(FileName, fmCreate);
    Root.SaveToStream(*Stream);
}

// --- The special entries --------------------------------------------------------------------------

bool LoadGameScreenHandler(const std::string& URL) {
    if (URL != "@GameScreen") return false;
    RunOnMainThread([] {
        // The list is of what the main thread loads for the screen.
        LoadAndList(CGameScreenResources, [] {
            if (!GameScreen) new TGameScreen(nullptr);
        });
    });
    return true;
}

bool LoadIntroScreenHandler(const std::string& URL) {
    if (URL != "@IntroScreen") return false;
    // The intro screen is optional data.
    LoadAndList(CIntroScreenResources, [] { Library().GetResourceEx("IntroScreen.win", false); });
    return true;
}

bool LoadPlayerHandler(const std::string& URL) {
    if (URL != "@Player") return false;
    RunOnMainThread([] {
        if (!Player().GetIsLoaded()) Player().Load();
    });
    return true;
}

bool LoadPlayerInventoryHandler(const std::string& URL) {
    if (URL != "@PlayerInventory") return false;
    RunOnMainThread([] { Player().LoadInventory(); });
    return true;
}

bool LoadLocationHandler(const std::string& URL) {
    if (URL.empty() || URL[0] == '@' || !IsLocationName(URL)) return false;
    RunOnMainThread([&] { LoadLocationOfName(URL); });
    return true;
}

bool LoadLocationFullHandler(const std::string& URL) {
    if (URL.size() < 2 || URL[0] != '@' || !IsLocationName(URL)) return false;
    const std::string Name = URL.substr(1);
    std::vector<std::string> Resources, Locations;
    RunOnMainThread([&] {
        if (auto* Location = dynamic_cast<TLocation*>(LoadLocationOfName(Name))) {
            Resources = Location->RequiredResourceList;
            Locations = Location->RequiredLocationList;
        }
    });
    for (const std::string& Resource : Resources)
        Library().IndexOf(Resource);
    for (const std::string& Required : Locations)
        RunOnMainThread([&] { LoadLocationOfName(Required); });
    return true;
}

bool SwitchToLocationHandler(const std::string& URL) {
    if (URL.size() < 2 || URL[0] != '#' || !IsLocationName(URL)) return false;
    const std::string Name = URL.substr(1);
    RunOnMainThread([&] {
        TBaseLocation* Location = Player().GetLoc(Name);
        Location->LoadAnimations();
        TGameObjectCollection* Objects = Location->GetObjects();
        for (int I = 0; Objects && I < Objects->GetCount(); ++I)
            if (TGameObject* Object = Objects->GetItems(I)) Object->CreateGfxInstance();
        if (GameScreen) GameScreen->Update(0);
        Player().SwitchToLocation(Name);
    });
    return true;
}

bool TerminatorHandler(const std::string& URL) {
    return URL == CTerminator;
}
