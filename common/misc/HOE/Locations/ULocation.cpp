/*
 * Implements TLocation on top of TBaseLocation: it reads and writes its settings, music, event
 * templates, goals and resource lists from its XML node, and runs its activation, per-frame update
 * and drawing. Anything that touches the game screen, the sound, the player or the loader goes
 * through GetLocationServices(). Firing an event copies a template from FEvents into
 * FActiveEvents, and Update advances those copies each frame. Update also rewrites the goal at
 * CItemsGoalLevel each frame, depending on whether the current item page holds hidden objects.
 * Activate queues the PreloadLocationList entries, and MaintainPreload later queues what those
 * locations need once the loader is idle.
 */
#include "ULocation.h"

#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"
#include "UGoalStack.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocationAnimation.h"
#include "ULocationEvents.h"
#include "ULocationServices.h"
#include "UScriptProcessor.h"

#include <algorithm>

namespace {

// Appends Value only when no entry already matches it by SameText, so the first spelling seen is
// kept and list order follows first appearance.
void AddUnique(std::vector<std::string>& List, const std::string& Value) {
    if (std::none_of(List.begin(), List.end(),
                     [&Value](const std::string& Item) { return SameText(Item, Value); }))
        List.push_back(Value);
}

// The "Value" of every child Name, each once.
void ReadList(const TGXMLNode& XML, const char* ChildName, std::vector<std::string>& List) {
    // Clearing first makes loading replace the list rather than extend it; a node with no such
    // children leaves the list empty.
    List.clear();
    for (const TGXMLNode* Child : XML.GetChilds(ChildName))
        AddUnique(List, Child->GetStrAttr("Value"));
}

// Writes one child per entry, in list order, with the entry in "Value", which is the shape
// ReadList reads back.
void WriteList(TGXMLNode& XML, const char* ChildName, const std::vector<std::string>& List) {
    for (const std::string& Value : List)
        XML.AddChild(ChildName)->SetStrAttr("Value", Value);
}

} // namespace

// Binds a published property to the Get/Set pair that GW_LOCATION_FLAG generates in the header for
// that flag.
#define GW_PUBLISH_FLAG(Name) .Property(#Name, &TLocation::Get##Name, &TLocation::Set##Name)

// FireEvent, FillItemsDistribution and SolvePuzzle are published through the private wrappers, so
// the script form of FireEvent returns nothing.
TG_DEFINE_CLASS_DESC(
    TLocation,
    B GW_PUBLISH_FLAG(KeepToolsOpened) GW_PUBLISH_FLAG(KeepToolsClosed)
        GW_PUBLISH_FLAG(AllowPocketWatchClicking) GW_PUBLISH_FLAG(IsInterfaceVisible)
            GW_PUBLISH_FLAG(KeepBookOpened) GW_PUBLISH_FLAG(IsSolveVisible)
                GW_PUBLISH_FLAG(IsInControlWithoutInterface) GW_PUBLISH_FLAG(IsResetCursorDisallowed)
                    GW_PUBLISH_FLAG(IsShuffleDisallowed) GW_PUBLISH_FLAG(IsSkipAllDisallowed)
                        GW_PUBLISH_FLAG(ForceBookClosed)
                            .Property("GoalStack", &TLocation::GetGoalStack)
                            .Property("Events", &TLocation::GetEvents)
                            .Property("LoopedSfxURL", &TLocation::GetLoopedSfxURL,
                                      &TLocation::SetLoopedSfxURL)
                            .Property("ItemsTotal", &TLocation::GetItemsTotal)
                            .Property("ItemsLeft", &TLocation::GetItemsLeft)
                            .Property("SimpleItemsLeft", &TLocation::GetSimpleItemsLeft)
                            .Property("CurrentPageIndex", &TLocation::GetCurrentPageIndex)
                            .Method("GetPageItemsLeft", &TLocation::GetPageItemsLeft)
                            .Method("Say", &TLocation::Say)
                            .Method("RegisterSpeechPosition", &TLocation::RegisterSpeechPosition)
                            .Method("FireEvent", &TLocation::FireEventFromScript)
                            .Method("ActivateMusic", &TLocation::ActivateMusic)
                            .Method("AddTrack", &TLocation::AddTrack)
                            .Method("ClearTracks", &TLocation::ClearTracks)
                            .Method("StartLoopedSfx", &TLocation::StartLoopedSfx)
                            .Method("StopLoopedSfx", &TLocation::StopLoopedSfx)
                            .Method("RestartLoopedSfx", &TLocation::RestartLoopedSfx)
                            .Method("RefreshHintList", &TLocation::RefreshHintList)
                            .Method("UpdateHotSpots", &TLocation::UpdateHotSpots)
                            .Method("FillItemsDistribution", &TLocation::FillItemsDistributionFromScript)
                            .Method("SolvePuzzle", &TLocation::SolvePuzzleFromScript)
                            .Method("SkipAll", &TLocation::SkipAll)
                            .Method("Click", &TLocation::Click))

TLocation::TLocation(TGObject* AOwner)
    : TBaseLocation(AOwner), FComplexAni(new TLocationComplexAnimation(this, this)),
      FGoalStack(new TGoalStack(this)), FEvents(new TLocationEvents(this)),
      FActiveEvents(new TLocationEvents(this)) {
    // The lambda captures nothing; every page change of the item distribution is passed on to the
    // location services with the distribution as Sender.
    GetItemsDistribution()->SetOnPageChange(
        [](TLocItemsDistribution* Sender) { GetLocationServices().ItemsPageChanging(Sender); });
}

TLocation::~TLocation() {
    if (FLoopedSfx) {
        // Unsubscribing before the fade stops the sound's destroy notice from reaching
        // OnLoopedSfxDestroyed on an object that is being destroyed.
        UnSubscribe(FLoopedSfx);
        GetLocationServices().FadeOutSfx(FLoopedSfx, 500);
        FLoopedSfx = nullptr;
    }
    // The controller follows the animations, which the base frees: it goes first.
    FComplexAni->SetSite(nullptr);
}

// --- The document ------------------------------------------------------------------------------------

void TLocation::LoadOwnXML(const TGXMLNode& XML) {
    // Notes the node's source line so that data errors reported while loading point at this node.
    TGDataDocumentScope::NoteLine(XML.GetLine());
    ComplexAnimations = XML.GetStrAttrDef("ComplexAnimations", "");
    OnHintScript = XML.GetStrAttrDef("OnHint", "");
    OnSolveScript = XML.GetStrAttrDef("OnSolve", "");
    OnActivateMusicScript = XML.GetStrAttrDef("OnActivateMusic", "");
    // These defaults are the same as the ones SaveOwnXML passes to its Set...AttrDef calls and the
    // same as the header's initializers.
    ItemsPageCount = XML.GetIntAttrDef("ItemsPageCount", 2);
    PocketWatchTime = XML.GetStrAttrDef("PocketWatchTime", "00:00");
    FLoopedSfxURL = XML.GetStrAttrDef("LoopedSfx", "");
    MusicHandlerScript = XML.GetStrAttrDef("OnMusicHandler", "");
    FIsInterfaceVisible = XML.GetBoolAttrDef("IsInterfaceVisible", true);
    FKeepToolsOpened = XML.GetBoolAttrDef("KeepToolsOpened", false);
    FKeepBookOpened = XML.GetBoolAttrDef("KeepBookOpened", false);
    FForceBookClosed = XML.GetBoolAttrDef("ForceBookClosed", false);
    FIsSolveVisible = XML.GetBoolAttrDef("IsSolveVisible", false);
    FIsInControlWithoutInterface = XML.GetBoolAttrDef("IsInControlWithoutInterface", false);
    FIsResetCursorDisallowed = XML.GetBoolAttrDef("IsResetCursorDisallowed", false);
    FIsShuffleDisallowed = XML.GetBoolAttrDef("IsShuffleDisallowed", false);
    FIsSkipAllDisallowed = XML.GetBoolAttrDef("IsSkipAllDisallowed", false);
    FAllowPocketWatchClicking = XML.GetBoolAttrDef("AllowPocketWatchClicking", false);

    // A complex animation that no template has can never play.
    if (!ComplexAnimations.empty()) {
        const TGXMLNode* Templates = XML.FindChild("Animations");
        for (const std::string& Item : SplitString(ComplexAnimations, ",")) {
            const std::string AniName = TrimBlanks(Item);
            bool Found = false;
            if (Templates)
                for (const TGXMLNode* Child : Templates->GetChilds("Animation"))
                    Found = Found || Child->GetStrAttrDef("ID", "") == AniName;
            if (AniName.empty() || Found) continue;
            TGDataDocumentScope::NoteLine(XML.GetLine());
            ReportDataError(Format("Location %s: complex animation \"%s\" has no template in \"Animations\"",
                                   GetID().c_str(), AniName.c_str()));
        }
    }

    // The tracks and the pause are reset before reading, so a node without "Tracks" ends up with
    // no tracks and a 7000 ms pause.
    Tracks.clear();
    PauseBetweenTracks = 7000;
    if (const TGXMLNode* Music = XML.FindChild("Tracks")) {
        PauseBetweenTracks = Music->GetIntAttrDef("PauseBetweenTracks", 7000);
        for (const TGXMLNode* Track : Music->GetChilds("Track"))
            Tracks.push_back(Track->GetStrAttr("URL"));
    }
    FEvents->Clear();
    FEvents->LoadFromXML(XML.FindChild("Events"));
    const TGXMLNode* Goals = XML.FindChild("GoalStack");
    if (Goals) FGoalStack->LoadFromXML(*Goals);
    // A missing "GoalStack", or one with no "Item" children, still gets the level-60 goal
    // CFindAllGoal; Update rewrites that level every frame anyway.
    if (!Goals || Goals->GetChilds("Item").GetCount() == 0)
        FGoalStack->SetGoal(CItemsGoalLevel, CFindAllGoal);
    // Running events come from an "Events" node wrapped in "ActiveEvents", which is the shape
    // SaveOwnXML writes for a saved game.
    FActiveEvents->Clear();
    if (const TGXMLNode* Running = XML.FindChild("ActiveEvents"))
        FActiveEvents->LoadFromXML(Running->FindChild("Events"));
    ReadList(XML, "RequiredResource", RequiredResourceList);
    ReadList(XML, "UnloadResource", UnloadResourceList);
    ReadList(XML, "RequiredLocation", RequiredLocationList);
    ReadList(XML, "PreloadLocation", PreloadLocationList);
    ReadList(XML, "UnloadLocation", UnloadLocationList);
}

void TLocation::SaveOwnXML(TGXMLNode& XML, bool SavedGame) const {
    XML.SetStrAttrDef("ComplexAnimations", "", ComplexAnimations);
    XML.SetStrAttrDef("OnHint", "", OnHintScript);
    XML.SetStrAttrDef("OnSolve", "", OnSolveScript);
    XML.SetStrAttrDef("OnActivateMusic", "", OnActivateMusicScript);
    XML.SetIntAttrDef("ItemsPageCount", 2, ItemsPageCount);
    XML.SetStrAttrDef("PocketWatchTime", "00:00", PocketWatchTime);
    XML.SetStrAttrDef("LoopedSfx", "", FLoopedSfxURL);
    XML.SetStrAttrDef("OnMusicHandler", "", MusicHandlerScript);
    XML.SetBoolAttrDef("IsInterfaceVisible", true, FIsInterfaceVisible);
    XML.SetBoolAttrDef("KeepToolsOpened", false, FKeepToolsOpened);
    XML.SetBoolAttrDef("KeepBookOpened", false, FKeepBookOpened);
    XML.SetBoolAttrDef("ForceBookClosed", false, FForceBookClosed);
    XML.SetBoolAttrDef("IsSolveVisible", false, FIsSolveVisible);
    XML.SetBoolAttrDef("IsInControlWithoutInterface", false, FIsInControlWithoutInterface);
    XML.SetBoolAttrDef("IsResetCursorDisallowed", false, FIsResetCursorDisallowed);
    XML.SetBoolAttrDef("IsShuffleDisallowed", false, FIsShuffleDisallowed);
    XML.SetBoolAttrDef("IsSkipAllDisallowed", false, FIsSkipAllDisallowed);
    XML.SetBoolAttrDef("AllowPocketWatchClicking", false, FAllowPocketWatchClicking);

    // "Tracks" is always written, together with its pause, even when there are no tracks.
    TGXMLNode* Music = XML.AddChild("Tracks");
    Music->SetIntAttr("PauseBetweenTracks", PauseBetweenTracks);
    for (const std::string& URL : Tracks)
        Music->AddChild("Track")->SetStrAttr("URL", URL);
    if (FEvents->GetCount() > 0) XML.AddNode(FEvents->SaveToXML());
    // The goal stack and the running events are written only into saved games; a plain save leaves
    // them out, so loading it falls back to the CFindAllGoal default.
    if (SavedGame) {
        XML.AddNode(FGoalStack->SaveToXML());
        if (FActiveEvents->GetCount() > 0) XML.AddChild("ActiveEvents")->AddNode(FActiveEvents->SaveToXML());
    }
    WriteList(XML, "RequiredResource", RequiredResourceList);
    WriteList(XML, "UnloadResource", UnloadResourceList);
    WriteList(XML, "RequiredLocation", RequiredLocationList);
    WriteList(XML, "PreloadLocation", PreloadLocationList);
    WriteList(XML, "UnloadLocation", UnloadLocationList);
}

// --- Life cycle ------------------------------------------------------------------------------------------

void TLocation::Activate() {
    TLocationServices& Services = GetLocationServices();
    // Clears any earlier deferred request; the ActivateMusic call below sets it again if the
    // application is inactive.
    FActivateMusicNeeded = false;
    Services.RegisterLocationActivation(GetID());
    Services.ResetBackgroundLoader();
    // Each URL goes to the freshly reset loader and onto FPreloadLocationQueue, which keeps
    // growing across activations; MaintainPreload's index marks how much of the queue it has
    // already handled.
    for (const std::string& URL : PreloadLocationList) {
        Services.QueueBackgroundLoad(URL);
        ++FPreloadLocationsCount;
        FPreloadLocationQueue.push_back(URL);
    }
    Services.ShowCurrentItemsPage(false);
    TBaseLocation::Activate();
    // While an intro or movie shows, the music is not started here and FActivateMusicNeeded stays
    // false.
    if (!Services.IsIntroOrMovieShowing()) ActivateMusic();
    FillItemsDistribution();
    if (!Services.PlayerHasLamp() && !SameURL(GetURL(), CStartLocationURL)) Services.ShowHintRaven();
    RegisterSpeechPosition("Player", 220, 492, 0, "", "");
}

void TLocation::Deactivate() {
    TLocationServices& Services = GetLocationServices();
    for (const std::string& URL : UnloadLocationList)
        Services.UnloadLocation(URL);
    // The field is cleared and the sound unsubscribed before fading, with 0 instead of
    // StopLoopedSfx's 500, so no destroy callback arrives later and a later StartLoopedSfx can
    // begin a new sound.
    if (FLoopedSfx) {
        TGObject* Sound = FLoopedSfx;
        UnSubscribe(Sound);
        FLoopedSfx = nullptr;
        Services.FadeOutSfx(Sound, 0);
    }
    Services.StopPlayerLoopedSfx();
    Services.RegisterLocationDeactivation(GetID());
    TBaseLocation::Deactivate();
}

void TLocation::Unload() {
    // A repeated Unload returns here, so the "UnloadResource" list is queued only once per load.
    if (GetUnloaded()) return;
    TBaseLocation::Unload();
    GetLocationServices().QueueResourcesToUnload(UnloadResourceList);
}

// --- Every frame ---------------------------------------------------------------------------------------

void TLocation::Update(int Elapsed) {
    TBaseLocation::Update(Elapsed);
    // When the location is unloaded after the base's update, none of the location's own updating
    // below runs.
    if (GetUnloaded()) return;
    TLocationServices& Services = GetLocationServices();
    // Retries music that ActivateMusic deferred while the application was inactive; it keeps
    // retrying every frame until the application is active.
    if (FActivateMusicNeeded) ActivateMusic();
    MaintainPreload(Elapsed);
    Services.UpdateItemsBook(Elapsed);
    FActiveEvents->Update(Elapsed);
    FGoalStack->Update(Elapsed);
    const bool Hidden = AnyHiddenOnCurrentPage();
    // Elapsed is in milliseconds and the complex animation takes seconds; for example, 16 ms
    // becomes 0.016.
    FComplexAni->Update(float(Elapsed) / 1000);
    // This overwrites whatever LoadOwnXML or a script put at level 60 each frame: CUncoverGoal
    // while any item on the current page is hidden, otherwise CFindAllGoal.
    FGoalStack->SetGoal(CItemsGoalLevel, Hidden ? CUncoverGoal : CFindAllGoal);
}

void TLocation::Draw() {
    TBaseLocation::Draw();
    // The complex animation is drawn over the base location, and not at all once the location is
    // unloaded.
    if (!GetUnloaded()) FComplexAni->Draw();
}

bool TLocation::AnyHiddenOnCurrentPage() const {
    const TLocItemsPage* Page = GetItemsDistribution()->GetCurrentPage();
    // No current page, or no object collector, counts as nothing hidden; item IDs the collector
    // cannot find are skipped.
    if (!Page || !GameObjectCollector) return false;
    for (const std::string& ID : Page->GetItems()) {
        const TGameObject* Obj = GameObjectCollector->GetByIDReadOnly(ID);
        if (Obj && Obj->IsHidden()) return true;
    }
    return false;
}

void TLocation::MaintainPreload(int Elapsed) {
    // Accumulates milliseconds and acts only once 5000 is reached, after which the counter
    // restarts at 0 and any excess is dropped. With 16 ms frames, the check runs on every 313th
    // frame.
    FPreloadCheckInterval += Elapsed;
    if (FPreloadCheckInterval < CPreloadCheckInterval) return;
    FPreloadCheckInterval = 0;
    TLocationServices& Services = GetLocationServices();
    // When the loader is busy the index is not advanced, so the same entries are tried again at
    // the next check, 5000 ms later.
    if (!Services.IsBackgroundLoaderIdle()) return;
    // Starts at the first entry not yet handled; a negative index is treated as 0.
    for (std::size_t I = std::size_t(std::max(FPreloadLocationQueueIndex, 0));
         I < FPreloadLocationQueue.size(); ++I) {
        // An entry that is not found loaded as a TLocation is passed over, and the index set below
        // still moves past it.
        auto* Preloaded = dynamic_cast<TLocation*>(Services.FindLoadedLocation(FPreloadLocationQueue[I]));
        if (!Preloaded) continue;
        for (const std::string& URL : Preloaded->RequiredResourceList)
            Services.QueueBackgroundLoad(URL);
        for (const std::string& URL : Preloaded->RequiredLocationList)
            Services.QueueBackgroundLoad(URL);
    }
    // Only here, where the entries were queued: a busy loader leaves them for the next check.
    FPreloadLocationQueueIndex = int(FPreloadLocationQueue.size());
}

// --- Music and sound ---------------------------------------------------------------------------------

void TLocation::ActivateMusic() {
    TLocationServices& Services = GetLocationServices();
    // While the application is inactive, the request is only recorded; Update calls this again
    // each frame until it can run.
    if (!Services.IsApplicationActive()) {
        FActivateMusicNeeded = true;
        return;
    }
    FActivateMusicNeeded = false;
    // This condition is also checked on a deferred retry, so "FirstActivate" still fires as long
    // as the visit count is 1.
    if (GetVisitCount() == 1) FireEvent("FirstActivate");
    // Both scripts run before SetMusicTracks, so any AddTrack or ClearTracks they call changes the
    // tracks handed over.
    RunScript(OnActivateMusicScript, "OnActivateMusic");
    StartLoopedSfx();
    RunScript(MusicHandlerScript, "OnMusicHandler");
    Services.SetMusicTracks(Tracks, PauseBetweenTracks);
}

void TLocation::StartLoopedSfx() {
    // Does nothing while a sound is already playing or when no URL is set, which is why
    // RestartLoopedSfx stops first.
    if (FLoopedSfx || FLoopedSfxURL.empty()) return;
    FLoopedSfx = GetLocationServices().PlayLoopedSfx(FLoopedSfxURL);
    // The destroy subscription lets OnLoopedSfxDestroyed clear the pointer if the sound is
    // destroyed elsewhere. When no sound is returned, the field stays null and the next call tries
    // again.
    if (FLoopedSfx) Subscribe(FLoopedSfx, &TGObject::NotifyDestroy, this, &TLocation::OnLoopedSfxDestroyed);
}

void TLocation::StopLoopedSfx() {
    if (!FLoopedSfx) return;
    TGObject* Sound = FLoopedSfx;
    // Unsubscribing and clearing the field before the 500 ms fade means the fading sound's
    // destruction never calls back into this object.
    UnSubscribe(Sound);
    FLoopedSfx = nullptr;
    GetLocationServices().FadeOutSfx(Sound, 500);
}

void TLocation::RestartLoopedSfx() {
    // Stopping and then starting picks up a changed FLoopedSfxURL; with an empty URL the sound is
    // simply stopped.
    StopLoopedSfx();
    StartLoopedSfx();
}

void TLocation::OnLoopedSfxDestroyed(TGObject* Sender) {
    // Comparing against the current sound keeps a late notice from an older sound from clearing a
    // newer one.
    if (Sender == FLoopedSfx) FLoopedSfx = nullptr;
}

TLocationEvent* TLocation::FireEvent(const std::string& EventName) {
    // The template stays in FEvents, and each firing adds a separate copy that Update advances. An
    // unknown name adds nothing and returns null.
    const TLocationEvent* Template = FEvents->FindEvent(EventName);
    return Template ? FActiveEvents->AddCopy(*Template) : nullptr;
}

// --- Speech and the complex animation -----------------------------------------------------------------

void TLocation::Say(const std::string& PositionID, const std::string& Text) {
    GetFlowControl()->GetMainChannel()->AddSpeech(PositionID, Text);
}

void TLocation::RegisterSpeechPosition(const std::string& ID, int X, int Y, int Orientation,
                                       const std::string& AvatarName, const std::string& AvatarURL) {
    GetLocationServices().RegisterSpeechPosition(ID, X, Y, Orientation, AvatarName, AvatarURL);
}

void TLocation::Click() {
    FComplexAni->Click();
}

void TLocation::SkipAll() {
    FComplexAni->SkipAll();
}

TGAnimation* TLocation::GetActiveComplexAnimation() {
    // Goes through every listed name, so when several are active the last one listed wins; for
    // example, with "Intro, Door" both playing, it returns Door's animation.
    if (ComplexAnimations.empty()) return nullptr;
    TGAnimation* Active = nullptr;
    for (const std::string& Item : SplitString(ComplexAnimations, ","))
        if (TLocationAnimation* Playing = FindActiveAnimation(TrimBlanks(Item))) Active = Playing;
    return Active;
}

void TLocation::SetSkipAllVisible(bool Visible) {
    GetLocationServices().SetSkipAllVisible(Visible);
}

// --- The item pages ----------------------------------------------------------------------------------

void TLocation::SolvePuzzle() {
    RunScript(OnSolveScript, "OnSolve");
}

void TLocation::FillItemsDistribution() {
    ::FillItemsDistribution(*GetItemsDistribution(), GameObjectsInOrder(), ItemsPageCount,
                            FIsShuffleDisallowed);
    // Hot spots are marked after the pages are filled, and then the current page is shown.
    UpdateHotSpots();
    GetLocationServices().ShowCurrentItemsPage(false);
}

void TLocation::RefreshHintList() {
    // Clearing first is what makes the following fill rebuild the pages.
    GetItemsDistribution()->Clear();
    FillItemsDistribution();
}

void TLocation::UpdateHotSpots() {
    TLocationServices& Services = GetLocationServices();
    // Tools come from three sources: the location's own objects flagged as tools, the inventory's
    // tools, and the object on the cursor. Null entries are skipped below.
    std::vector<TGameObject*> Tools;
    for (TGameObject* Obj : GameObjectsInOrder())
        if (Obj->GetIsTool()) Tools.push_back(Obj);
    for (TGameObject* Tool : Services.GetInventoryTools())
        Tools.push_back(Tool);
    if (TGameObject* Held = Services.GetCursorObject()) Tools.push_back(Held);
    for (const TGameObject* Tool : Tools) {
        if (!Tool) continue;
        // Names are trimmed and looked up in GetObjects(), and unknown names are ignored; for
        // example, "Door, Chest" marks both when present. Hot spots are only ever set here, never
        // cleared.
        for (const std::string& Item : SplitString(Tool->GetStrAttr("InventoryTargetObject"), ",")) {
            const int Index = GetObjects()->IndexOf(TrimBlanks(Item));
            if (Index >= 0) GetObjects()->GetItems(Index)->SetHotSpot(true);
        }
    }
}

// --- Counts ---------------------------------------------------------------------------------------------

namespace {

// Walks every page's item IDs and counts the objects that the collector finds and the predicate
// accepts; with no collector it returns 0.
template <typename F> int CountItems(const TLocItemsDistribution& Pages, F Counts) {
    int Count = 0;
    if (!GameObjectCollector) return 0;
    for (int P = 0; P < Pages.GetCount(); ++P)
        for (const std::string& ID : Pages.GetItem(P)->GetItems())
            if (const TGameObject* Obj = GameObjectCollector->GetByID(ID); Obj && Counts(*Obj)) ++Count;
    return Count;
}

} // namespace

int TLocation::GetItemsTotal() const {
    // Counts the objects on the pages that belong in the hint list.
    return CountItems(*GetItemsDistribution(), [](const TGameObject& Obj) { return Obj.GetAddToHintList(); });
}

int TLocation::GetItemsLeft() const {
    return CountItems(*GetItemsDistribution(), [](const TGameObject& Obj) {
        // Counts the hint-list objects that have not been taken yet, meaning their taking count is
        // 0.
        return Obj.GetAddToHintList() && Obj.GetTakingCount() == 0;
    });
}

int TLocation::GetSimpleItemsLeft() const {
    return CountItems(*GetItemsDistribution(), [](const TGameObject& Obj) {
        // Also requires an empty GetHiddenBy(), so objects that something else hides are left out.
        return Obj.GetAddToHintList() && Obj.GetTakingCount() == 0 && Obj.GetHiddenBy().empty();
    });
}

int TLocation::GetPageItemsLeft() const {
    const TLocItemsPage* Page = GetItemsDistribution()->GetCurrentPage();
    // No current page, or no collector, gives 0. Unlike the counts above, this one ignores
    // AddToHintList and still counts a taken object while the services report it as flying.
    if (!Page || !GameObjectCollector) return 0;
    TLocationServices& Services = GetLocationServices();
    int Count = 0;
    for (const std::string& ID : Page->GetItems())
        if (const TGameObject* Obj = GameObjectCollector->GetByID(ID);
            Obj && (Obj->GetTakingCount() == 0 || Services.IsFlying(Obj)))
            ++Count;
    return Count;
}

int TLocation::GetCurrentPageIndex() const {
    return GetItemsDistribution()->GetCurrentPageIndex();
}
