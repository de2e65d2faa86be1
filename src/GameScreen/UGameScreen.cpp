/*
 * The play screen: it loads its widgets from a window template, makes itself the one global
 * GameScreen and gives scripts the methods and properties registered below. Each frame Update
 * feeds loading and unloading of resources, keeps the active location in step with the profile's
 * current location, advances music, cursor and the other aids, then brings the interface widgets
 * (objectives, found-items label, book, hint and solve) into line with that location. Input goes
 * first to the active location and then, unless the interface blocks it, to the base window and
 * the top state of FStateQueue. A change of location is queued as states (wait for flights, fade
 * out, switch, fade in). The aids sit in slots that Replace never leaves empty, and TearDown, run
 * once from BeforeDestruction or the destructor, finishes flights, deactivates the location,
 * unloads the profile and clears GameScreen.
 */
#include "UGameScreen.h"

#include "ULeaveGameAid.h"

#include "UBookPageAnimator.h"
#include "UClickSequenceChecker.h"
#include "UCursorHelper.h"
#include "UFileConfigManager.h"
#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlyingControl.h"
#include "UGAnimation.h"
#include "UGApp.h"
#include "UGAudioDevice.h"
#include "UGButton.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGFormat.h"
#include "UGLabel.h"
#include "UGLangDictionary.h"
#include "UGLiveText.h"
#include "UGResourceLibrary.h"
#include "UGSound.h"
#include "UGSymbol.h"
#include "UGUtils.h"
#include "UGVirtualKeys.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreenServices.h"
#include "UGameScreenStates.h"
#include "UGoalStack.h"
#include "UInventory.h"
#include "UInventoryHelper.h"
#include "ULeaveGameAid.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocation.h"
#include "UMainForm.h"
#include "UMusicManager.h"
#include "UNotificationManager.h"
#include "UPlayer.h"
#include "URaven.h"
#include "UResourceLoader.h"
#include "UScoresManager.h"
#include "UScriptProcessor.h"
#include "USpeechBubbleDialog.h"
#include "USpeechPositions.h"
#include "USpeechQueue.h"
#include "UToolHint.h"
#include "UVoiceoversManager.h"

#include <algorithm>
#include <cmath>

// The one live screen: set by the constructor, cleared by TearDown or by a failed construction;
// the mouse handlers given to the inventory helper reach the screen only through it.
TGameScreen* GameScreen = nullptr;

// Script names map onto methods and properties; a few go to script variants (PlayMusic to
// PlayMusicForScript, FlyToInventory to FlyToInventoryForScript, ResetCursor to
// ResetCursorForScript). The constructor adds the screen to the script processor as "GameScreen".
TG_DEFINE_CLASS_DESC(
    TGameScreen,
    B.Method("FadeToLocation", &TGameScreen::FadeToLocation)
        .Method("MoveToLocation", &TGameScreen::MoveToLocation)
        .Method("ShowInterface", &TGameScreen::ShowInterface)
        .Method("HideInterface", &TGameScreen::HideInterface)
        .Method("ShowHintAccessories", &TGameScreen::ShowHintAccessories)
        .Method("ShowHintAccessoriesFast", &TGameScreen::ShowHintAccessoriesFast)
        .Method("HideHintAccessories", &TGameScreen::HideHintAccessories)
        .Method("ShowSolveAccessories", &TGameScreen::ShowSolveAccessories)
        .Method("HideSolveAccessories", &TGameScreen::HideSolveAccessories)
        .Method("HighlightTools", &TGameScreen::HighlightTools)
        .Method("PocketWatchBlink", &TGameScreen::PocketWatchBlink)
        .Method("HighlightObject", &TGameScreen::HighlightObject)
        .Method("RebuildLamp", &TGameScreen::RebuildLamp)
        .Property("HintsCount", &TGameScreen::GetHintsCount, &TGameScreen::SetHintsCount)
        .Property("CoinsCount", &TGameScreen::GetCoinsCount, &TGameScreen::SetCoinsCount)
        .Property("SkipAllVisible", &TGameScreen::GetSkipAllVisible, &TGameScreen::SetSkipAllVisible)
        .Property("IsPocketWatchVisible", &TGameScreen::GetIsPocketWatchVisible,
                  &TGameScreen::SetIsPocketWatchVisible)
        .Property("IsUpdateBlocked", &TGameScreen::GetIsUpdateBlocked, &TGameScreen::SetIsUpdateBlocked)
        .Property("IsMouseDownBlockedForOneTime", &TGameScreen::GetIsMouseDownBlockedForOneTime,
                  &TGameScreen::SetIsMouseDownBlockedForOneTime)
        .Method("NarratorTextMessage", &TGameScreen::NarratorTextMessage)
        .Method("NarratorGraphicMessage", &TGameScreen::NarratorGraphicMessage)
        .Method("TutorialTextMessage", &TGameScreen::TutorialTextMessage)
        .Method("TutorialGraphicMessage", &TGameScreen::TutorialGraphicMessage)
        .Method("ShowCinematics", &TGameScreen::ShowCinematics)
        .Method("ShowPlayerStudy", &TGameScreen::ShowPlayerStudy)
        .Method("ShowScores", &TGameScreen::ShowScores)
        .Method("PlayMusic", &TGameScreen::PlayMusicForScript)
        .Method("ExitGame", &TGameScreen::ExitGame)
        .Method("ODS", &TGameScreen::ODS)
        .Method("FlyToInventory", &TGameScreen::FlyToInventoryForScript)
        .Method("MoveToInventory", &TGameScreen::MoveToInventory)
        .Method("AssignToCursor", &TGameScreen::AssignToCursor)
        .Method("ResetCursor", &TGameScreen::ResetCursorForScript)
        .Method("UpdateCurrentItemsPage", &TGameScreen::UpdateCurrentItemsPage)
        .Method("SetActiveLocation", &TGameScreen::SetActiveLocation)
        .Method("MaintainActiveLocation", &TGameScreen::MaintainActiveLocation)
        .Property("LocationItemCount", &TGameScreen::GetLocationItemCount)
        .Property("LocationTakenCount", &TGameScreen::GetLocationTakenCount)
        .Property("CursorX", &TGameScreen::GetCursorX)
        .Property("CursorY", &TGameScreen::GetCursorY))

namespace {

// Paths of widgets inside the window; Widget reports a path that finds nothing once, FindWidget
// stays silent.
const char* const InterfacePath = "GameInterface";
const char* const BookPath = "GameInterface\\Book";
const char* const ToolsPath = "GameInterface\\Tools";
const char* const BagWithToolsPath = "GameInterface\\Tools\\Bag03";
const char* const ObjectivesPath = "GameInterface\\Objectives";
const char* const ObjectivesClosePath = "GameInterface\\ObjectivesClose";
const char* const FoundItemsPath = "GameInterface\\FoundItems";
const char* const FoundItemsLabelPath = "GameInterface\\FoundItems\\Lbl";
const char* const HintPath = "GameInterface\\Hint";
const char* const HintFirePath = "GameInterface\\Hint\\Fire";
const char* const HintLightPath = "GameInterface\\Hint\\Light";
const char* const SolvePath = "GameInterface\\Solve";
const char* const WatchButtonPath = "GameInterface\\BtnWatch";
const char* const WatchClickMePath = "GameInterface\\BtnWatch\\ClickMe";
// The skip button lies outside GameInterface, so MouseDown and MouseUp let presses on it through
// even while the interface blocks input.
const char* const SkipAllPath = "BtnSkipAll";
const char* const TagHighlightPath = "GameInterface\\Tools\\TagHighlight";
// The objectives text is the text channel of the objectives' animations.
constexpr int ObjectivesTextChannel = 3;

// The widget's tag name: the digits its name ends with, as a slot number 1..8.
int SlotOfWidgetName(const std::string& Name) {
    // Walks back over trailing digits: for "Btn03" Digits stops at 3 and the tail "03" gives 3.
    std::size_t Digits = Name.size();
    while (Digits > 0 && Name[Digits - 1] >= '0' && Name[Digits - 1] <= '9')
        --Digits;
    // A name without trailing digits gives -1, which SlotAt treats as no slot.
    if (Digits == Name.size()) return -1;
    return std::stoi(Name.substr(Digits));
}

// The slot of the widget at P inside Root: the child of Root (or of its pages) the widget is or is
// in, named with a number; -1 when none.
int SlotAt(TGWidget* Root, TGPoint P, bool TwoPages) {
    if (!Root) return -1;
    // Climbs from the hit widget up to Root, excluding Root, so the nearest numbered ancestor
    // decides, e.g. a label inside a numbered button.
    TGWidget* Hit = Root->GetWidgetAt(P);
    for (TGWidget* W = Hit; W && W != Root; W = W->GetParent()) {
        const int Number = SlotOfWidgetName(W->GetName());
        if (Number < 0) continue;
        const std::string Name = LowerAscii(W->GetName());
        // In the book only names starting with "lblitem" or "stroke" count, and slots on "page02"
        // continue the first page: "LblItem2" on page02 gives 2 + 3 = 5, on the first page 2 - 1 =
        // 1.
        if (TwoPages) {
            if (Name.rfind("lblitem", 0) != 0 && Name.rfind("stroke", 0) != 0) continue;
            const TGWidget* Page = W->GetParent();
            const bool SecondPage = Page && LowerAscii(Page->GetName()) == "page02";
            const int Slot = SecondPage ? Number + 3 : Number - 1;
            if (Slot < 0 || Slot >= CInventorySlotCount) throw Error(Format("Wrong book slot %d", Slot));
            return Slot;
        }
        // For the tools a name starting with "btn" counts, and so does any name of two characters:
        // "Btn3" gives slot 2.
        if (Name.rfind("btn", 0) != 0 && Name.size() != 2) continue;
        const int Slot = Number - 1;
        if (Slot < 0 || Slot >= CInventorySlotCount) throw Error(Format("Wrong tool slot %d", Slot));
        return Slot;
    }
    return -1;
}

} // namespace

// The aids start as do-nothing defaults so that Update and DrawTree can call them before the real
// ones are set below; FWindows is a TLeaveGameAid over this screen.
TGameScreen::TGameScreen(TGObject* AOwner, TGameFlags Flags)
    : TBaseGameScreen(AOwner), GameFlags(Flags), FRaven(new TRavenAid()), FLamp(new TLampAid()),
      FPocketWatch(new TPocketWatchAid()), FClickChecker(new TClickCheckerAid()), FCursor(new TFrameAid()),
      FToolHint(new TFrameAid()), FParticles(new TFrameAid()), FWindows(new TLeaveGameAid(*this)) {
    // Checked before anything is built, so a second screen never overwrites GameScreen.
    if (GameScreen) throw Error("GameScreen object already exists");
    if (!CurrentPlayer || !CurrentPlayer->GetIsLoaded())
        throw Error("The game screen needs a loaded profile");
    // Without App the template is null too, so from here on App is known to be non-null.
    auto* Template = dynamic_cast<TGWindow*>(App ? App->GetResource(CWindowURL) : nullptr);
    if (!Template) throw Error(Format("\"%s\" is not a window", CWindowURL));
    LoadFromTemplate(Template);
    FFlyingControl = new TFlyingControl(this, this);
    BindButtons();
    // The hint fire, the tools bag, the book and the objectives take presses with per-pixel hit
    // testing; the hint fire and light then start hidden.
    for (const char* Path : {HintFirePath, BagWithToolsPath, BookPath, ObjectivesPath})
        PrepareHitWidget(Path);
    ShowWidget(HintFirePath, false);
    ShowWidget(HintLightPath, false);

    // From here the screen is reachable as GameScreen, which the inventory helper's handlers below
    // rely on.
    GameScreen = this;
    // A screen that cannot be made leaves no GameScreen behind.
    try {
        FMusicManager = new TMusicManager(this, CurrentPlayer->GetPlayList());
        if (ScriptProcessor) ScriptProcessor->AddObject("GameScreen", this, true);
        FBookPageAnimator = new TBookPageAnimator(this, *this);
        FInventoryHelper = new TInventoryHelper(this, *this);
        // The first handler serves tool buttons, the second book items; they do nothing without a
        // screen or with an empty state queue.
        FInventoryHelper->Setup(
            [](TGWidget* Sender, TGMouseButton Button) {
                (void)Button;
                if (GameScreen && Sender)
                    if (TGameScreenState* Top = GameScreen->GetStateQueue()->GetTop())
                        Top->ToolMouseDown(SlotOfWidgetName(Sender->GetName()) - 1);
            },
            [](TGWidget* Sender, TGMouseButton Button) {
                (void)Button;
                if (GameScreen && Sender)
                    if (TGameScreenState* Top = GameScreen->GetStateQueue()->GetTop()) {
                        // Numbered as in SlotAt's book case: on page02 the number plus 3,
                        // otherwise minus 1.
                        const TGWidget* Page = Sender->GetParent();
                        const int Number = SlotOfWidgetName(Sender->GetName());
                        const bool Second = Page && LowerAscii(Page->GetName()) == "page02";
                        Top->BookItemMouseDown(Second ? Number + 3 : Number - 1);
                    }
            });
        // ScoreMode stays null when Misc.cfg is absent or has no such child; the scores manager is
        // made either way.
        const TGXMLNode* ScoreMode = nullptr;
        if (TGConfig* Misc = App->GetCfg("Misc.cfg")) ScoreMode = Misc->GetXML().FindChild("ScoreMode");
        FScoresManager = new TScoresManager(this, this, IsChallengeMode(), ScoreMode);
        FVoiceoversManager = new TVoiceoversManager(this);
        // Without its bubble the game still plays: lines are carried by their voices.
        try {
            FSpeechBubbleDialog = new TSpeechBubbleDialog(this);
            FSpeechBubbleDialog->SetVisible(false);
            Add(FSpeechBubbleDialog);
        } catch (const std::exception& E) {
            ReportDataError(ReportText(E));
        }
        // A new game has the raven from its first location on: no scene of the game brings it.
        SetRaven(std::make_unique<TRaven>(*this));
        // A profile without the lamp shows the raven at once.
        if (!CurrentPlayer->HasLamp) GetRaven().ShowAtOnce();
        SetClickChecker(std::make_unique<TClickSequenceChecker>());
        // The cursor helper over this screen; Update drives it only outside the intro and while
        // this window is on top.
        SetCursorAid(MakeGameScreenCursor(*this));
        SetToolHint(std::make_unique<TToolHint>(this));
        // Setting the count to itself passes it through SetHintsCount's clamp without counting a
        // hint, since the value is not one more than the count.
        SetHintsCount(GetHintsCount());
        FServices = std::make_unique<TGameScreenServices>(*this);
    } catch (...) {
        // Undone in reverse: services first, then the global, then the widgets.
        FServices.reset();
        GameScreen = nullptr;
        // The copied widgets go while the window is still whole.
        Clear();
        throw;
    }
}

// Before the window frees its children (the speech bubble among them): the services that point at
// them go first.
void TGameScreen::BeforeDestruction() {
    TearDown();
    TBaseGameScreen::BeforeDestruction();
}

TGameScreen::~TGameScreen() {
    // A second call after BeforeDestruction returns at once through FTornDown.
    TearDown();
}

void TGameScreen::TearDown() {
    // Runs once however often it is called.
    if (FTornDown) return;
    FTornDown = true;
    // FIsUnloading stops MaintainActiveLocation from activating a location again while the profile
    // unloads.
    FIsUnloading = true;
    // Everything that lands goes into the inventory before the profile is saved.
    if (FFlyingControl) FFlyingControl->FinishAll();
    // FActiveLocation is cleared before Deactivate, so nothing reached from Deactivate sees the
    // location as active.
    if (TLocation* Location = std::exchange(FActiveLocation, nullptr)) Location->Deactivate();
    if (CurrentPlayer && CurrentPlayer->GetIsLoaded()) {
        try {
            // A failed unload is logged, not thrown, since TearDown runs from the destructor.
            CurrentPlayer->Unload();
        } catch (const std::exception& E) {
            ODS(Format("The profile was not unloaded: %s", ReportText(E).c_str()));
        }
    }
    FServices.reset();
    // The cursor and tool hint aids go back to do-nothing defaults, dropping the cursor helper
    // whose host refers to this screen.
    FCursor.reset(new TFrameAid());
    FToolHint.reset(new TFrameAid());
    // Only clears the global while it still points here.
    if (GameScreen == this) GameScreen = nullptr;
}

void TGameScreen::PushCommonState() {
    // No pointer is kept: the state is given FStateQueue at construction, as the states in
    // DoFadeToLocation are.
    new TCommonGameScreenState(FStateQueue);
}

bool TGameScreen::IsCheatMode() const {
    // Without a profile there are no cheat keys and no cheat speed-up.
    return CurrentPlayer && CurrentPlayer->GetCheats();
}

// --- Widgets -----------------------------------------------------------------------------------------

TGWidget* TGameScreen::Widget(const std::string& Path) const {
    // Misses are remembered in FReportedMissing (a linear search), so each missing path is
    // reported once however often it is asked for.
    if (TGWidget* Found = FindWidget(Path)) return Found;
    if (std::find(FReportedMissing.begin(), FReportedMissing.end(), Path) == FReportedMissing.end()) {
        FReportedMissing.push_back(Path);
        ReportDataError(Format("%s: widget \"%s\" not found", CWindowURL, Path.c_str()));
    }
    return nullptr;
}

void TGameScreen::PrepareHitWidget(const std::string& Path) {
    TGWidget* W = Widget(Path);
    if (!W) return;
    // A widget that is not a picture only takes mouse input, without per-pixel hit testing.
    W->SetAllowMouse(true);
    // Presses on the transparent parts of these pictures reach the location below.
    if (auto* Picture = dynamic_cast<TGPicture*>(W)) Picture->SetHitTest(true);
}

void TGameScreen::ShowWidget(const std::string& Path, bool Show) {
    TGWidget* W = Widget(Path);
    if (!W) return;
    // Show and Hide are used here; ShowHintAccessoriesFast, HideSolveAccessories and
    // SetSkipAllVisible call SetVisible directly instead.
    if (Show)
        W->Show();
    else
        W->Hide();
}

bool TGameScreen::IsSettled(const TGWidget* W) const {
    // Code that shows or hides a widget waits until it is settled in wsDefault before changing it
    // again.
    return W && W->GetState() == wsDefault;
}

void TGameScreen::BindButtons() {
    // A button that is missing or of another class stays unbound; Widget has already reported a
    // missing one.
    if (auto* Menu = dynamic_cast<TGButton*>(Widget("GameInterface\\BtnMenu")))
        Menu->OnClick = [this](TGWidget*) { FWindows->ShowInGameMenu(); };
    if (auto* Journal = dynamic_cast<TGButton*>(Widget("GameInterface\\BtnJournal")))
        Journal->OnClick = [this](TGWidget*) {
            // The journal opens at the profile's RecapScreenPage; 0, or no profile, opens page 1.
            const int Page = CurrentPlayer ? CurrentPlayer->GetBriefInfo()->RecapScreenPage : 0;
            FWindows->ShowJournal(Page == 0 ? 1 : Page);
        };
    if (auto* Watch = dynamic_cast<TGButton*>(Widget(WatchButtonPath)))
        Watch->OnClick = [this](TGWidget*) { WatchButtonClick(); };
    if (auto* Skip = dynamic_cast<TGButton*>(Widget(SkipAllPath)))
        Skip->OnClick = [this](TGWidget*) { SkipButtonClick(); };
}

void TGameScreen::WatchButtonClick() {
    if (!FActiveLocation) return;
    // When the location allows it the button hides and the watch window opens; otherwise the
    // player speaks only in a location of one of the watch's sets, and elsewhere the click does
    // nothing.
    if (FActiveLocation->GetAllowPocketWatchClicking()) {
        SetWatchButtonVisible(false);
        FPocketWatch->ShowWindow();
        return;
    }
    if (FPocketWatch->IsInLocationSet(FActiveLocation->GetID()))
        FActiveLocation->Say("Player",
                             "$#SPEECH#I need to collect all the objects and talk to everyone to be able to "
                             "go further.$");
}

void TGameScreen::SkipButtonClick() {
    if (NotificationManager) NotificationManager->SendNotification("SkipAll");
    if (FActiveLocation) FActiveLocation->SkipAll();
}

void TGameScreen::SetWatchButtonVisible(bool Visible) {
    TGWidget* Button = Widget(WatchButtonPath);
    // Nothing happens while the button is missing or still changing state.
    if (!Button || !IsSettled(Button)) return;
    if (Visible) {
        Button->Show();
        // The watch is set to its own time again as the button shows.
        FPocketWatch->SetTime(FPocketWatch->GetTime());
    } else {
        Button->Hide();
        // Hiding the button also hides the ClickMe blink that PocketWatchBlink shows.
        ShowWidget(WatchClickMePath, false);
    }
}

// --- Every frame ---------------------------------------------------------------------------------------

void TGameScreen::Update(float Interval) {
    // Without a frame sink the screen counts as windowed; the lamp is rebuilt only when the mode
    // changes from the last frame.
    const bool FullScreen = App && App->GetFrameSink() && App->GetFrameSink()->IsFullScreen();
    if (FullScreen != FLastUpdateFullScreen) {
        FLastUpdateFullScreen = FullScreen;
        FLamp->Rebuild();
    }
    // What the active location loads in the background gets a small share of the frame.
    if (TResourceLoader* Loader = FindGameResourceLoader()) Loader->GetThreads().Execute(Interval, 0.01f);
    // At most one resource is unloaded per frame.
    UnloadOneResource();
    if (AppIsClosing) {
        // While the application closes only the closing handling and the fade run;
        // HandleAppClosing waits for wsDefault.
        if (GetState() == wsDefault) HandleAppClosing();
        TFadeWindow::Update(Interval);
        return;
    }
    // A blocked screen skips all play below, while loading and unloading above go on.
    if (FIsUpdateBlocked) return;
    // The speed-ups multiply: FastUpdate gives 3, Ctrl+Shift in cheat mode 5, both together 15
    // times the interval.
    if (FCM && FCM->GetBoolProp("FastUpdate")) Interval *= 3;
    if (IsCheatMode() && FCtrlHeld && FShiftHeld) Interval *= 5;
    UpdateCliffhanger(Interval);
    FMusicManager->Update(Interval);
    MaintainActiveLocation();
    if (CurrentPlayer && CurrentPlayer->GetPlayList()) CurrentPlayer->GetPlayList()->Update(Interval);
    // Aids take whole milliseconds: an interval of 0.016 s gives 16, 0.0167 s gives lround(16.7) =
    // 17.
    const int Elapsed = int(std::lround(Interval * 1000));
    if (!HasFlag(gfShowIntro)) {
        IGAppWindow* Top = App ? App->GetTopWindow() : nullptr;
        // With another window on top the game cursor is not updated, so that window keeps its own.
        if (!Top || Top->GetWindowObject() == this) FCursor->Update(Elapsed);
    }
    TBaseGameScreen::Update(Interval);
    FPocketWatch->Update(Elapsed);
    FLamp->Update(Elapsed);
    FRaven->Update(Elapsed);
    FParticles->Update(Elapsed);
    FInventoryHelper->Update(Elapsed);
    FToolHint->Update(Elapsed);
    FScoresManager->Update(Interval);
    FVoiceoversManager->Update(Interval);
    // Runs after the location and aids have moved, so the widgets show this frame's state.
    UpdateInterface();
    // The intro runs once: gfIntroInProgress is set around ShowIntro and both flags are cleared
    // after, so later frames skip this and the cursor updates again.
    if (HasFlag(gfShowIntro) && !HasFlag(gfIntroInProgress)) {
        GameFlags |= GameFlag(gfIntroInProgress);
        FWindows->ShowIntro();
        if (FActiveLocation) FActiveLocation->ActivateMusic();
        GameFlags &= ~(GameFlag(gfShowIntro) | GameFlag(gfIntroInProgress));
    }
    // Set by ApplicationDeactivate; the menu opens on the first frame that gets past the closing
    // and blocking checks.
    if (FShowInGameMenuImmideately) {
        FShowInGameMenuImmideately = false;
        FWindows->ShowInGameMenu();
    }
}

void TGameScreen::UpdateCliffhanger(float Interval) {
    if (!CurrentPlayer) return;
    TBriefPlayerInfo& Brief = *CurrentPlayer->GetBriefInfo();
    // Play time grows by the interval after the speed-ups, so fast updates bring the cliffhanger
    // sooner.
    Brief.PlayTime += Interval;
    const bool Test = (FCM && FCM->GetBoolProp("CliffhangerTest")) ||
                      (FActiveLocation && SameText(FActiveLocation->GetID() + ".loc", CCliffhangerLocation));
    const double Limit = Test ? CCliffhangerTestSeconds : CCliffhangerSeconds;
    // Fires once, the first time play time passes the limit; IsCliffhangerOver keeps it from
    // firing again.
    if (Brief.PlayTime <= Limit || Brief.IsCliffhangerOver) return;
    IGAppWindow* Top = App ? App->GetTopWindow() : nullptr;
    // With another window on top it waits; the check repeats every frame as play time keeps
    // growing.
    if (Top && Top->GetWindowObject() != this) return;
    Brief.IsCliffhangerOver = true;
    // Looped sounds are stopped before the cinematics are shown and started again after the call.
    if (FActiveLocation) FActiveLocation->StopLoopedSfx();
    FWindows->ShowCinematics(CCliffhangerURL, true, 49000, false);
    if (CurrentPlayer->GetPlayList()) CurrentPlayer->GetPlayList()->Stop(1500);
    if (FActiveLocation) FActiveLocation->StartLoopedSfx();
}

void TGameScreen::Draw() {
    TBaseGameScreen::Draw();
    // The location draws over the window's own drawing.
    if (FActiveLocation) FActiveLocation->Draw();
}

void TGameScreen::DrawTree() {
    TBaseGameScreen::DrawTree();
    // A hidden screen draws no overlays; otherwise they follow in this order, so the cursor ends
    // up on top of everything.
    if (!GetVisible()) return;
    FFlyingControl->Draw();
    FLamp->Draw();
    FRaven->Draw();
    FParticles->Draw();
    if (TGameScreenState* Top = FStateQueue->GetTop()) Top->Draw();
    FToolHint->Draw();
    FCursor->Draw();
}

void TGameScreen::UnloadOneResource() {
    // Every URL GameData hands over is queued each frame, but only the front one is handled.
    if (GameData)
        for (std::string& URL : GameData->TakeResourcesToUnload())
            FUnloadQueue.push_back(std::move(URL));
    if (FUnloadQueue.empty() || !App) return;
    const std::string URL = std::move(FUnloadQueue.front());
    FUnloadQueue.pop_front();
    TGResourceLibrary* Library = App->GetResourceLibrary();
    // A URL no longer loaded, or one still referred to, is dropped from the queue, not queued
    // again.
    if (!Library->IsLoaded(URL)) return;
    // A resource something still refers to stays; the next location may need it again.
    TGResource* Resource = Library->GetResourceEx(URL, false);
    if (!Resource || Resource->GetRefCount() > 0) return;
    // The resource is taken out of the library before it is freed, so the library keeps no pointer
    // to it.
    Library->Extract(Resource);
    TGObject::Free(Resource);
}

// --- Input ---------------------------------------------------------------------------------------------

bool TGameScreen::IsInterfaceBlockingInput() const {
    // A location that takes control without the interface never blocks; otherwise input is blocked
    // when the interface is missing, hidden or between states.
    if (FActiveLocation && FActiveLocation->GetIsInControlWithoutInterface()) return false;
    const TGWidget* Interface = FindWidget(InterfacePath);
    return !Interface || !Interface->GetVisible() || Interface->GetState() != wsDefault;
}

void TGameScreen::MouseDown(TGMouseButton Button) {
    // The mouse may have moved since the last frame: the press goes to what is under it now.
    RefreshMouse();
    // This handler runs on every press, before any blocking.
    if (OnMouseDownWorksAlways) OnMouseDownWorksAlways();
    // The location gets the click and the press even when the interface blocks the rest.
    if (FActiveLocation) {
        FActiveLocation->Click();
        FActiveLocation->MouseDown(Button);
    }
    // A one-time block eats a single press after the location has seen it; the base window and the
    // states do not get it.
    if (FIsMouseDownBlockedForOneTime) {
        FIsMouseDownBlockedForOneTime = false;
        return;
    }
    TGWidget* Skip = FindWidget(SkipAllPath);
    const bool OnSkip = Skip && Skip->GetVisible() && Skip->HitAbsolute(GetCursorPos(), true, false);
    if (!OnSkip && IsInterfaceBlockingInput()) return;
    TBaseGameScreen::MouseDown(Button);
    if (TGameScreenState* Top = FStateQueue->GetTop()) Top->MouseDown(Button);
}

void TGameScreen::MouseUp(TGMouseButton Button) {
    RefreshMouse();
    if (FActiveLocation) FActiveLocation->MouseUp(Button);
    TGWidget* Skip = FindWidget(SkipAllPath);
    const bool OnSkip = Skip && Skip->GetVisible() && Skip->HitAbsolute(GetCursorPos(), true, false);
    if (!OnSkip && IsInterfaceBlockingInput()) {
        // The press that went down still comes up, so that no flow state waits for it.
        GameObjectMouseUp(Button);
        return;
    }
    TBaseGameScreen::MouseUp(Button);
    if (TGameScreenState* Top = FStateQueue->GetTop()) Top->MouseUp(Button);
}

void TGameScreen::KeyDown(std::uint8_t Key) {
    // Ctrl and Shift are tracked for the cheat speed-up and for F5.
    if (Key == VK_CONTROL) FCtrlHeld = true;
    if (Key == VK_SHIFT) FShiftHeld = true;
    TBaseGameScreen::KeyDown(Key);
    // Escape opens the menu in any mode. In cheat mode Q hides the screen and returns before the
    // top state sees the key; F3 rebuilds the lamp, F4 keeps the tools open, and F5 without Ctrl
    // opens the jump window.
    if (Key == VK_ESCAPE) {
        FWindows->ShowInGameMenu();
    } else if (IsCheatMode()) {
        if (Key == 'Q') {
            Hide();
            return;
        }
        if (Key == VK_F3) FLamp->Rebuild();
        if (Key == VK_F4 && FActiveLocation) FActiveLocation->SetKeepToolsOpened(true);
        if (Key == VK_F5 && !FCtrlHeld) FPocketWatch->ShowJumpWindow();
    }
    if (TGameScreenState* Top = FStateQueue->GetTop()) Top->KeyDown(Key);
}

void TGameScreen::KeyUp(std::uint8_t Key) {
    if (Key == VK_CONTROL) FCtrlHeld = false;
    if (Key == VK_SHIFT) FShiftHeld = false;
    TBaseGameScreen::KeyUp(Key);
}

void TGameScreen::ApplicationDeactivate() {
    TBaseGameScreen::ApplicationDeactivate();
    // Key-ups can be missed while the application is inactive, so both flags are cleared.
    FCtrlHeld = FShiftHeld = false;
    IGAppWindow* Top = App ? App->GetTopWindow() : nullptr;
    // Only when this screen is on top and NoPauseOnDeactivate is off: the held object flies back
    // and the menu opens on the next Update.
    if (Top && Top->GetWindowObject() != this) return;
    if (FCM && FCM->GetBoolProp("NoPauseOnDeactivate")) return;
    ResetCursor(true);
    FShowInGameMenuImmideately = true;
}

// --- Dispositions ----------------------------------------------------------------------------------------

TPointDispositionType TGameScreen::GetDispositionAt(TGPoint P) {
    // The hint light is hidden during the hit tests so that it cannot catch the point, then given
    // back its former visibility.
    TGWidget* Light = FindWidget(HintLightPath);
    const bool LightVisible = Light && Light->GetVisible();
    if (Light) Light->SetVisible(false);
    TPointDispositionType Result = pdtLocation;
    TGWidget* Interface = FindWidget(InterfacePath);
    // Outside the interface the point is the location's. On the bag it is tools; on the book but
    // not on the objectives it is items; anything else inside the interface is interface.
    if (Interface && Interface->GetVisible() && Interface->HitAbsolute(P, true, false)) {
        TGWidget* Bag = FindWidget(BagWithToolsPath);
        TGWidget* Book = FindWidget(BookPath);
        TGWidget* Objectives = FindWidget(ObjectivesPath);
        if (Bag && Bag->GetVisible() && Bag->HitAbsolute(P, true, false))
            Result = pdtTools;
        else if (!Book || !Book->GetVisible() || !Book->HitAbsolute(P, true, false) ||
                 (Objectives && Objectives->GetVisible() && Objectives->HitAbsolute(P, true, false)))
            Result = pdtInterface;
        else
            Result = pdtItems;
    }
    if (Light) Light->SetVisible(LightVisible);
    return Result;
}

int TGameScreen::BookSlotAt(TGPoint P) const {
    return SlotAt(FindWidget(BookPath), P, true);
}

int TGameScreen::ToolSlotAt(TGPoint P) const {
    return SlotAt(FindWidget(ToolsPath), P, false);
}

TGameObject* TGameScreen::GetObjectAt(TGPoint P, TGameObjectDispositionType& Disposition) {
    // Each early return here leaves godtNone.
    Disposition = godtNone;
    TInventory* Inventory = GetInventory();
    switch (GetDispositionAt(P)) {
    case pdtLocation:
        if (!FActiveLocation) return nullptr;
        return FActiveLocation->GetObjectAt(TGFlatVector{float(P.X), float(P.Y)}, Disposition);
    case pdtItems: {
        const int Slot = BookSlotAt(P);
        if (Slot < 0 || !Inventory) return nullptr;
        TBaseItemArray* Group = Inventory->GetItems()->GetGroup(Slot);
        // A book slot holds a group; the first object that passes FirstFiltered(false) stands for
        // it.
        TGameObject* Object = Group ? Group->FirstFiltered(false) : nullptr;
        if (Object) Disposition = godtItems;
        return Object;
    }
    case pdtTools: {
        const int Slot = ToolSlotAt(P);
        if (Slot < 0 || !Inventory) return nullptr;
        TGameObject* Object = Inventory->GetTools()->GetItem(Slot);
        if (Object) Disposition = godtTools;
        return Object;
    }
    case pdtInterface:
        break;
    }
    return nullptr;
}

// --- Locations -------------------------------------------------------------------------------------------

void TGameScreen::DoFadeToLocation(const std::string& URL, bool Immediately) {
    if (!CurrentPlayer) return;
    // The location is made first: a location that cannot be loaded leaves play where it is.
    TBaseLocation* Location = CurrentPlayer->LoadLocation("loc\\" + URL);
    Location->SetChanged(true);
    FLamp->ForgetObject();
    CurrentPlayer->GetBriefInfo()->PendingLocationURL = URL;
    // With a location active the queue becomes wait for flights, fade out, switch, fade in (for
    // example, four states when not Immediately); for the first location only switch and fade in.
    if (FActiveLocation) {
        if (TSpeechQueue* Queue = GetSpeechQueue(FActiveLocation)) Queue->Clear();
        HideSpeechBubble();
        FStateQueue->Clear();
        new TWaitFlyingObjectsGameScreenState(FStateQueue);
        if (!Immediately) new TFadeOutGameScreenState(FStateQueue);
    }
    new TSwitchToLocationGameScreenState(FStateQueue, URL);
    if (!Immediately) new TFadeInGameScreenState(FStateQueue);
}

void TGameScreen::SetActiveLocation(TLocation* Location) {
    // Setting the active location again does nothing, so it is not reactivated.
    if (Location == FActiveLocation) return;
    TLocation* Old = FActiveLocation;
    if (Old)
        if (TSpeechQueue* Queue = GetSpeechQueue(Old)) Queue->Clear();
    HideSpeechBubble();
    FRaven->KillSparks();
    // The location is cleared while the old one deactivates, as in TearDown.
    FActiveLocation = nullptr;
    if (Old) Old->Deactivate();
    FActiveLocation = Location;
    if (Location) {
        Watch(Location);
        FServices->LocationChanged(Location);
        Location->Activate();
        // The watch time only moves forward: a location time of 5 over a watch at 3 sets 5, a time
        // of 2 leaves 3.
        if (Location->PocketWatchTime > FPocketWatch->GetTime())
            FPocketWatch->SetTime(Location->PocketWatchTime);
    }
    // Every switch shows the hint at once and hides the solve at once.
    HideSolveAccessories();
    ShowHintAccessoriesFast();
}

void TGameScreen::MaintainActiveLocation() {
    if (!CurrentPlayer || FIsUnloading) return;
    // Only a TLocation counts; a null or other current location keeps the active one.
    auto* Current = dynamic_cast<TLocation*>(CurrentPlayer->GetCurrentLocation());
    if (Current && Current != FActiveLocation) SetActiveLocation(Current);
}

int TGameScreen::GetLocationItemCount() const {
    return FActiveLocation ? FActiveLocation->GetItemsTotal() : 0;
}

int TGameScreen::GetLocationTakenCount() const {
    // Found items are total minus left: 12 total with 4 left gives 8.
    return FActiveLocation ? FActiveLocation->GetItemsTotal() - FActiveLocation->GetItemsLeft() : 0;
}

// --- The interface ---------------------------------------------------------------------------------------

void TGameScreen::ShowInterface() {
    ShowWidget(InterfacePath, true);
}

void TGameScreen::HideInterface() {
    ShowWidget(InterfacePath, false);
}

void TGameScreen::ShowHintAccessories() {
    ShowWidget(HintPath, true);
}

void TGameScreen::ShowHintAccessoriesFast() {
    if (TGWidget* Hint = Widget(HintPath)) Hint->SetVisible(true);
}

void TGameScreen::HideHintAccessories() {
    ShowWidget(HintPath, false);
}

void TGameScreen::ShowSolveAccessories() {
    ShowWidget(SolvePath, true);
}

void TGameScreen::HideSolveAccessories() {
    if (TGWidget* Solve = Widget(SolvePath)) Solve->SetVisible(false);
}

void TGameScreen::HighlightTools() {
    TGWidget* Tag = Widget(TagHighlightPath);
    if (!Tag) return;
    Tag->Show();
    // Each highlight restarts the tag's animation from its first frame.
    if (auto* Picture = dynamic_cast<TGPicture*>(Tag))
        if (auto* Animation = dynamic_cast<TGAnimation*>(Picture->GetGfx())) Animation->SetElapsedTime(0);
}

void TGameScreen::PocketWatchBlink() {
    ShowWidget(WatchClickMePath, true);
}

void TGameScreen::HighlightObject(TGameObject* Object) {
    // A null object is ignored.
    if (Object) FRaven->FlyTo(Object);
}

void TGameScreen::RebuildLamp() {
    FLamp->Rebuild();
}

bool TGameScreen::GetSkipAllVisible() const {
    TGWidget* Skip = FindWidget(SkipAllPath);
    return Skip && Skip->GetVisible();
}

void TGameScreen::SetSkipAllVisible(bool Value) {
    if (TGWidget* Skip = Widget(SkipAllPath)) Skip->SetVisible(Value);
}

bool TGameScreen::GetIsPocketWatchVisible() const {
    const TGWidget* Button = FindWidget(WatchButtonPath);
    return Button && Button->GetVisible();
}

void TGameScreen::SetIsPocketWatchVisible(bool Value) {
    SetWatchButtonVisible(Value);
}

int TGameScreen::GetHintsCount() const {
    return CurrentPlayer ? CurrentPlayer->HintsCount : 0;
}

void TGameScreen::SetHintsCount(int Value) {
    if (!CurrentPlayer) return;
    // A hint counts for scores only when the new value is exactly one more: 3 to 4 counts, 3 to 5
    // or 4 to 3 does not. The stored value is clamped to 0..CMaxHints.
    if (Value == CurrentPlayer->HintsCount + 1 && FScoresManager) FScoresManager->AddHint();
    CurrentPlayer->HintsCount = std::clamp(Value, 0, CMaxHints);
}

int TGameScreen::GetCoinsCount() const {
    return CurrentPlayer ? CurrentPlayer->GetCoinsCount() : 0;
}

void TGameScreen::SetCoinsCount(int Value) {
    if (!CurrentPlayer) return;
    // Coins follow the same one-more rule.
    if (Value == CurrentPlayer->GetCoinsCount() + 1 && FScoresManager) FScoresManager->AddCoin();
    CurrentPlayer->SetCoinsCount(Value);
}

void TGameScreen::UpdateInterface() {
    // Without an active location the interface is left as it is.
    if (!FActiveLocation) return;
    UpdateObjectives();
    UpdateBook();
    if (auto* Label = dynamic_cast<TGLabel*>(Widget(FoundItemsLabelPath))) {
        const std::string Line = Format(LangDictionary().GetString("$%d of %d found$").c_str(),
                                        GetLocationTakenCount(), GetLocationItemCount());
        // The label is set only when its text changes.
        if (Label->GetData() != Line) Label->SetData(Line);
    }
    // The interface follows the location's wish, but only once settled, so a running show or hide
    // is not interrupted.
    if (TGWidget* Interface = Widget(InterfacePath); Interface && IsSettled(Interface)) {
        const bool Wanted = FActiveLocation->GetIsInterfaceVisible();
        if (Wanted && !Interface->GetVisible()) Interface->Show();
        if (!Wanted && Interface->GetVisible()) Interface->Hide();
    }
    const int Set = FPocketWatch->GetCurrentLocationSet();
    // The markers "Locations\01" to "Locations\04" show only the current set; a set outside 1..4
    // hides them all.
    for (int I = 1; I <= 4; ++I)
        if (TGWidget* Marker = FindWidget(Format("GameInterface\\BtnWatch\\Locations\\%.2d", I)))
            Marker->SetVisible(I == Set);
    const TGWidget* Hint = FindWidget(HintPath);
    const TGWidget* Solve = FindWidget(SolvePath);
    // Hint and solve swap only from the opposite state, so repeated frames do not restart the
    // swap.
    if (FActiveLocation->GetIsSolveVisible()) {
        if (Hint && Hint->GetVisible()) {
            HideHintAccessories();
            ShowSolveAccessories();
        }
    } else if (Solve && Solve->GetVisible()) {
        HideSolveAccessories();
        ShowHintAccessories();
    }
}

void TGameScreen::SetObjectivesText(TGWidget* W, const std::string& Text) {
    auto* Picture = dynamic_cast<TGPicture*>(W);
    // The picture draws its symbol's own copy of the animation, not the resource it was given.
    auto* Animation = Picture ? dynamic_cast<TGAnimation*>(Picture->GetPicture()->GetInstance()) : nullptr;
    // Animations with fewer channels than the text channel, or without live text there, are left
    // untouched.
    if (!Animation || Animation->GetCount() <= ObjectivesTextChannel) return;
    auto* Channel = dynamic_cast<TGLiveText*>(Animation->GetChannel(ObjectivesTextChannel));
    if (!Channel) return;
    // Shown text is kept per widget name, so the same text is not written again and the animation
    // is not restarted every frame; new text restarts it from 0.
    std::string& Shown = FObjectivesShown[W->GetName()];
    if (Shown == Text) return;
    Shown = Text;
    Channel->GetDataSeq()->SetWideStringValue(0, Text);
    Animation->SetElapsedTime(0);
}

void TGameScreen::UpdateObjectives() {
    // Both objectives widgets get the same translated goal text.
    const std::string Goal = LangDictionary().GetString(FActiveLocation->GetGoalStack()->GetText());
    for (const char* Path : {ObjectivesPath, ObjectivesClosePath})
        if (TGWidget* W = FindWidget(Path)) SetObjectivesText(W, Goal);
}

void TGameScreen::UpdateBook() {
    TGWidget* Closed = FindWidget(ObjectivesClosePath);
    TGWidget* Found = FindWidget(FoundItemsPath);
    if (!Closed || !Found) return;
    // The book closes when forced, or when no items are left unless it is kept open.
    const bool BookClosed = FActiveLocation->GetForceBookClosed() ||
                            (!FActiveLocation->GetKeepBookOpened() && FActiveLocation->GetItemsLeft() == 0);
    TSpeechQueue* Queue = GetSpeechQueue(FActiveLocation);
    // Closing waits for quiet (no queued speech, no bubble); opening does not.
    const bool Quiet = (!Queue || Queue->GetCount() == 0) && !IsSpeechBubbleVisible();
    if (BookClosed) {
        if (Quiet && !Closed->GetVisible() && IsSettled(Closed)) {
            Closed->Show();
            Found->Hide();
        }
    } else if (Closed->GetVisible() && IsSettled(Closed)) {
        Closed->Hide();
        Found->Show();
    } else if (!Closed->GetVisible() && IsSettled(Closed) && !Found->GetVisible() && IsSettled(Found)) {
        Found->Show();
    }
}

// --- Messages and screens -----------------------------------------------------------------------------

void TGameScreen::NarratorTextMessage(const std::string& Text) {
    FWindows->ShowMessage("NarratorWindow.win", Text, "");
}

void TGameScreen::NarratorGraphicMessage(const std::string& PictureURL) {
    FWindows->ShowMessage("NarratorWindow.win", "", PictureURL);
}

void TGameScreen::TutorialTextMessage(const std::string& Text) {
    // Tutorials are not shown in challenge mode; scores are shown only in it.
    if (!IsChallengeMode()) FWindows->ShowMessage("TutorialWindow.win", Text, "");
}

void TGameScreen::TutorialGraphicMessage(const std::string& PictureURL) {
    if (!IsChallengeMode()) FWindows->ShowMessage("TutorialWindow.win", "", PictureURL);
}

void TGameScreen::ShowCinematics(const std::string& URL, bool AutoHide, int UsefulTime, bool Transparent) {
    FWindows->ShowCinematics(URL, AutoHide, UsefulTime, Transparent);
}

void TGameScreen::ShowPlayerStudy(int SceneIndex) {
    FWindows->ShowPlayerStudy(SceneIndex);
}

void TGameScreen::ShowScores() {
    if (IsChallengeMode()) FWindows->ShowScores();
}

void TGameScreen::PlayMusic(const std::string& URL, bool Looped) {
    if (!AD || !App) return;
    // A missing or non-audio resource is reported; without an audio device or App nothing plays
    // and nothing is reported.
    if (auto* Music = dynamic_cast<TGAudio*>(App->GetResourceLibrary()->GetResourceEx(URL, false)))
        AD->PlayMusic(Music, Looped);
    else
        ReportDataError(Format("Music \"%s\" not found", URL.c_str()));
}

void TGameScreen::ExitGame() {
    // The flag is set before Hide so it is in place when the screen closes.
    GameFlags |= GameFlag(gfNewPlayerAfterGame);
    Hide();
}

void TGameScreen::ODS(const std::string& Text) {
    ::ODS(Text);
}

void TGameScreen::PlaySfx(const std::string& URL) {
    // An empty URL stays silent, without a report.
    if (!AD || !App || URL.empty()) return;
    if (auto* Sound = dynamic_cast<TGAudio*>(App->GetResourceLibrary()->GetResourceEx(URL, false)))
        AD->PlaySfx(Sound);
    else
        ReportDataError(Format("Sound \"%s\" not found", URL.c_str()));
}

// --- Picking up and the cursor ----------------------------------------------------------------------------

TInventory* TGameScreen::GetInventory() {
    return CurrentPlayer ? CurrentPlayer->GetInventory() : nullptr;
}

bool TGameScreen::GetToolsLanding() {
    return FFlyingControl && FFlyingControl->GetToolsLanding();
}

void TGameScreen::SwitchLampTo(TGameObject* Object) {
    FLamp->SwitchTo(Object);
}

TGResourceLibrary* TGameScreen::GetResourceLibrary() {
    return App ? App->GetResourceLibrary() : nullptr;
}

TGameObject* TGameScreen::GetCursorObject() {
    return CurrentPlayer ? CurrentPlayer->GetCursor() : nullptr;
}

TGFlatVector TGameScreen::GetMousePos() {
    const TGPoint P = GetCursorPos();
    return TGFlatVector{float(P.X), float(P.Y)};
}

void TGameScreen::RemoveFromLocation(TGameObject* Object) {
    // Only an object the location holds by ID is removed.
    if (FActiveLocation && Object && FActiveLocation->IndexOf(Object->GetID()) >= 0)
        FActiveLocation->RemoveGameObject(Object);
}

TGGraphic* TGameScreen::FindGraphic(const std::string& URL) {
    // Null for an empty URL, without App, or when the resource is not a graphic.
    if (URL.empty() || !App) return nullptr;
    return dynamic_cast<TGGraphic*>(App->GetResourceLibrary()->GetResourceEx(URL, false));
}

bool TGameScreen::FlyToInventory(TGameObject* Object, const std::string& ConfigName) {
    if (!Object) return false;
    // The sound and BeforeObjectPick happen even when the push fails; the taking count grows only
    // on success.
    PlaySfx(CPickupSfx);
    if (FActiveLocation) FActiveLocation->BeforeObjectPick(Object->GetID());
    // The flight takes the object out of the location once it is made.
    if (!FFlyingControl->Push(Object, {}, ConfigName)) return false;
    Object->SetTakingCount(Object->GetTakingCount() + 1);
    return true;
}

void TGameScreen::MoveToInventory(TGameObject* Object) {
    if (!Object || !CurrentPlayer) return;
    // Unlike FlyToInventory there is no flight: the object leaves the location and goes straight
    // in; removing it first keeps it from being in the inventory twice.
    Object->SetTakingCount(Object->GetTakingCount() + 1);
    if (FActiveLocation) {
        FActiveLocation->BeforeObjectPick(Object->GetID());
        FActiveLocation->RemoveGameObject(Object);
    }
    TInventory* Inventory = CurrentPlayer->GetInventory();
    Inventory->Remove(Object);
    Inventory->Add(Object, true);
    if (FActiveLocation)
        FActiveLocation->AfterObjectPick(Object->GetID(), FActiveLocation->GetPageItemsLeft());
}

void TGameScreen::AssignToCursor(TGameObject* Object) {
    if (!Object || !CurrentPlayer) return;
    // Whatever was held is sent back first; the object then leaves the location and the inventory
    // and becomes the cursor.
    ResetCursor(true);
    if (FActiveLocation) FActiveLocation->RemoveGameObject(Object);
    CurrentPlayer->GetInventory()->Remove(Object);
    CurrentPlayer->SetCursor(Object);
}

void TGameScreen::ResetCursor(bool ReturnToInventory) {
    if (!CurrentPlayer) return;
    // The location can veto the reset altogether.
    if (FActiveLocation && !FActiveLocation->AllowResetCursor()) return;
    TGameObject* Held = CurrentPlayer->GetCursor();
    // The profile's pointer cursor counts as an empty hand, so it is never flown back.
    const bool Holding = Held && Held != CurrentPlayer->GetPointerCursor();
    if (Holding && ReturnToInventory && (!FActiveLocation || FActiveLocation->AllowReturnCursorToInventory()))
        FFlyingControl->PushCursor();
    CurrentPlayer->SetPointerCursor();
}

void TGameScreen::UpdateCurrentItemsPage(bool AutoIncPageIndex, bool WaitEffect) {
    (void)WaitEffect;
    if (!FActiveLocation || !CurrentPlayer) return;
    TLocItemsDistribution* Pages = FActiveLocation->GetItemsDistribution();
    // The page index moves on by one after OnBeforeSwitchPage.
    if (AutoIncPageIndex) {
        FActiveLocation->OnBeforeSwitchPage();
        Pages->SetCurrentPageIndex(Pages->GetCurrentPageIndex() + 1);
    }
    TInventory* Inventory = CurrentPlayer->GetInventory();
    // The items are rebuilt from the current page; IDs the collector does not know are skipped,
    // and hidden objects are added but not made clickable.
    Inventory->Clear(InventoryFlags(ifItems));
    TLocItemsPage* Page = Pages->GetCurrentPage();
    if (!Page) return;
    for (int I = 0; I < Page->GetCount(); ++I) {
        TGameObject* Object = GameObjectCollector ? GameObjectCollector->GetByID(Page->GetItem(I)) : nullptr;
        if (!Object) continue;
        if (!Object->IsHidden()) Object->SetAllowMouse(true);
        Inventory->Add(Object, false);
    }
}

// --- Speech -----------------------------------------------------------------------------------------------

TSpeechQueue* TGameScreen::GetSpeechQueue(const TBaseLocation* Location) {
    if (!Location) return nullptr;
    // Keyed by the lowercased ID, so "Hall" and "hall" share one queue; each is made on first
    // request with this screen as its owner and kept.
    TSpeechQueue*& Queue = FSpeechQueues[LowerAscii(Location->GetID())];
    if (!Queue) Queue = new TSpeechQueue(this);
    return Queue;
}

TSpeechPositionRegistry* TGameScreen::GetSpeechPositions(const TBaseLocation* Location) {
    if (!Location) return nullptr;
    // Kept like the speech queues, one per lowercased ID.
    TSpeechPositionRegistry*& Positions = FSpeechPositions[LowerAscii(Location->GetID())];
    if (!Positions) Positions = new TSpeechPositionRegistry(this);
    return Positions;
}

void TGameScreen::HideSpeechBubble() {
    // Nothing happens when the bubble failed to be made or is already hidden.
    if (FSpeechBubbleDialog && FSpeechBubbleDialog->GetVisible()) FSpeechBubbleDialog->Hide();
}

bool TGameScreen::IsSpeechBubbleVisible() const {
    return FSpeechBubbleDialog && FSpeechBubbleDialog->GetVisible();
}

// --- The aids
// -----------------------------------------------------------------------------------------------

template <typename T> static void Replace(TPlayAidPtr<T>& Slot, std::unique_ptr<T> Aid) {
    // A null aid is replaced by a default T, so the slots are never empty and callers need no null
    // checks.
    Slot.reset(Aid ? Aid.release() : new T());
}

void TGameScreen::SetRaven(std::unique_ptr<TRavenAid> Aid) {
    Replace(FRaven, std::move(Aid));
}
void TGameScreen::SetLamp(std::unique_ptr<TLampAid> Aid) {
    Replace(FLamp, std::move(Aid));
}
void TGameScreen::SetPocketWatch(std::unique_ptr<TPocketWatchAid> Aid) {
    Replace(FPocketWatch, std::move(Aid));
}
void TGameScreen::SetClickChecker(std::unique_ptr<TClickCheckerAid> Aid) {
    Replace(FClickChecker, std::move(Aid));
}
void TGameScreen::SetCursorAid(std::unique_ptr<TFrameAid> Aid) {
    // The constructor puts the cursor helper here; TearDown puts a default back.
    Replace(FCursor, std::move(Aid));
}
void TGameScreen::SetToolHint(std::unique_ptr<TFrameAid> Aid) {
    Replace(FToolHint, std::move(Aid));
}
void TGameScreen::SetParticles(std::unique_ptr<TFrameAid> Aid) {
    Replace(FParticles, std::move(Aid));
}
void TGameScreen::SetWindows(std::unique_ptr<TScreenWindowsAid> Aid) {
    Replace(FWindows, std::move(Aid));
}
