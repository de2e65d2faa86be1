/*
 * Turns a listed profile, which holds only its brief information, into the running game and writes
 * it back. CreateBlank and CreateFromProfile build the listed form; Load locks and reads the
 * profile file, builds the play list, inventory and pointer cursor, reads the saved "Player.cfg"
 * entry and registers the profile for scripts. Locations follow through LoadLocation, from the
 * profile's "loc\<URL>" entry when one exists, else from the resources, and are kept in FLocations
 * under FLocationsLock. Save starts from FEntries, replaces the player, brief and changed location
 * entries and writes the whole set; only a successful write clears the change marks and replaces
 * FEntries.
 */
#include "UPlayer.h"

#include "UBaseLocation.h"
#include "UFileConfigManager.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGError.h"
#include "UGLangDictionary.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "ULocationClassRegistry.h"
#include "UPlayerServices.h"
#include "UScriptProcessor.h"

#include <set>
#include <vector>

TPlayer* CurrentPlayer = nullptr;

// Publishes the profile to scripts: Name, Cheats, Inventory and ToolsCount are read-only, and
// HasLamp and HintsCount go through wrapper accessors because they are plain fields.
TG_DEFINE_CLASS_DESC(TPlayer,
                     B.Property("Name", &TPlayer::GetNameForScript)
                         .Property("HasLamp", &TPlayer::GetHasLampForScript, &TPlayer::SetHasLampForScript)
                         .Property("HintsCount", &TPlayer::GetHintsCountForScript,
                                   &TPlayer::SetHintsCountForScript)
                         .Property("CoinsCount", &TPlayer::GetCoinsCount, &TPlayer::SetCoinsCount)
                         .Property("Score", &TPlayer::GetScore, &TPlayer::SetScore)
                         .Property("Cheats", &TPlayer::GetCheats)
                         .Property("Inventory", &TPlayer::GetInventory)
                         .Property("ToolsCount", &TPlayer::GetToolsCount)
                         .Method("Save", &TPlayer::SaveForScript)
                         .Method("StartLoopedSfx", &TPlayer::StartLoopedSfx)
                         .Method("StopLoopedSfx", &TPlayer::StopLoopedSfx))

TPlayer::TPlayer(TGObject* AOwner, TProfileStore& Store)
    : TGObject(AOwner), FStore(Store), FBriefInfo(new TBriefPlayerInfo(this)) {
    // StrToIntDef falls back to 0 when the switch is not a number, so "abc" gives page 0.
    FBriefInfo->RecapScreenPage = StrToIntDef(FCM->GetStrPropDef("recappage", "0"), 0);
}

TPlayer::~TPlayer() {
    // Cleared only when it points at this profile, so freeing another listed profile leaves the
    // current one in place.
    if (CurrentPlayer == this) CurrentPlayer = nullptr;
    StopLoopedSfx();
    // The comparison casts this to the TStatisticsHost base, whose address is the one that was
    // registered as the host.
    if (&GetStatisticsHost() == static_cast<TStatisticsHost*>(this)) SetStatisticsHost(nullptr);
    // Locations are owned and freed with the profile; their objects stay with the registry.
}

TPlayer* TPlayer::CreateBlank(TGObject* AOwner, const std::string& PlayerName, const std::string& FileName,
                              TProfileStore& Store) {
    // The guard frees the player if anything below raises; release hands ownership to the caller.
    TGPtr<TPlayer> Player(new TPlayer(AOwner, Store));
    TBriefPlayerInfo& Brief = *Player->FBriefInfo;
    Brief.SoundVolume = 100;
    Brief.MusicVolume = 40;
    Brief.PlayerName = PlayerName;
    Brief.CreationTime = NowAsDayCount();
    Brief.LocationURL = GetStartLocationURL();
    Player->FIsBlank = true;
    Player->FProfileFileName = FileName;
    return Player.release();
}

TPlayer* TPlayer::CreateFromProfile(TGObject* AOwner, const std::string& FileName, TProfileStore& Store) {
    TGPtr<TPlayer> Player(new TPlayer(AOwner, Store));
    Player->FProfileFileName = FileName;
    // A file that cannot be read raises here, and the guard frees the half-built player.
    TProfileEntries Entries = Store.Read(FileName);
    const auto Brief = Entries.find(CBriefEntry);
    if (Brief == Entries.end())
        throw Error(Format("Profile %s has no \"%s\"", FileName.c_str(), CBriefEntry));
    // A brief that does not parse is reported rather than raised, so the profile still comes back.
    try {
        Player->FBriefInfo->LoadFromText(Brief->second, FileName + ":" + CBriefEntry);
    } catch (const std::exception& E) {
        // The profile stays on the list with what could be read.
        ReportDataError(Format("Profile %s: %s", FileName.c_str(), ReportText(E).c_str()));
    }
    return Player.release();
}

std::string TPlayer::GetStartLocationURL() {
    return FCM->GetStrPropDef("StartLoc", CStartLocationURL);
}

bool TPlayer::GetCheats() const {
    return FCM->GetBoolProp("Cheats") || GetName() == "quibnet";
}

// --- Writing ------------------------------------------------------------------------------------------

bool TPlayer::WriteEntries(const TProfileEntries& Entries) {
    try {
        // On failure FEntries keeps the last written set, so the next save starts from what is on
        // the disk.
        FStore.Write(FProfileFileName, Entries);
    } catch (const std::exception& E) {
        const std::string Message =
            LangDictionary().GetString("$#SYSTEM#The game could not be saved:$") + " " + ReportText(E);
        GetPlayerServices().ShowProfileProblem(Message);
        return false;
    }
    // Reached only after a successful write, so FEntries always mirrors the file.
    FEntries = Entries;
    return true;
}

bool TPlayer::SaveBriefInfo() {
    // A locked brief counts as saved, so callers do not report a failure.
    if (FIsBriefInfoLocked) return true;
    const std::lock_guard Guard(FLocationsLock);
    TProfileEntries Entries;
    // Loaded, FEntries is current; unloaded, the file is read so its player and location entries
    // survive the rewrite; with no file, the brief alone is written.
    if (FLoaded) {
        Entries = FEntries;
    } else if (FStore.GetFiles().Exists(FProfileFileName)) {
        try {
            Entries = FStore.Read(FProfileFileName);
        } catch (const std::exception& E) {
            // A profile that cannot be read is not overwritten with its brief information alone.
            GetPlayerServices().ShowProfileProblem(
                LangDictionary().GetString("$#SYSTEM#The game could not be saved:$") + " " + ReportText(E));
            return false;
        }
    }
    FBriefInfo->SavingTime = NowAsDayCount();
    // The screen mode written is the one the player sees now.
    const bool Stored = FBriefInfo->FullScreenMode;
    // The real screen mode is swapped in only for SaveToText and restored at once, so saving never
    // changes the in-memory setting.
    FBriefInfo->FullScreenMode = GetPlayerServices().IsFullScreen();
    Entries[CBriefEntry] = FBriefInfo->SaveToText();
    FBriefInfo->FullScreenMode = Stored;
    return WriteEntries(Entries);
}

// --- Loading the game ---------------------------------------------------------------------------------

void TPlayer::Load() {
    // A second Load does nothing.
    if (FLoaded) return;
    if (!GameObjectCollector) throw Error("A profile is loaded without a game object registry");
    // The lock first: a profile another copy of the game plays is not touched at all.
    auto Lock = std::make_unique<TProfileLock>(FProfileFileName);
    TProfileEntries Entries;
    // A missing file, as for a blank profile, leaves the entries empty.
    if (FStore.GetFiles().Exists(FProfileFileName)) Entries = FStore.Read(FProfileFileName);

    FIsLoading = true;
    // The host is created before the play list that keeps a reference to it; Unload frees them in
    // the reverse order.
    FPlayListHost = std::make_unique<TResourcePlayListHost>(GetPlayerServices().GetResourceLibrary());
    FPlayList = new TPlayList(this, *FPlayListHost, FCM->GetBoolProp("NoMusic"));
    FInventory = new TInventory(this);
    FInventory->SetHost(this);
    FPointerCursor = new TGameObject(GameObjectCollector, CPointerID);
    GameObjectCollector->Add(FPointerCursor);
    // The cursor starts as the pointer; SetPointerCursor returns to it later.
    FCursor = FPointerCursor;
    // The undefined object is registered only when the registry lacks it, since Add would
    // otherwise see its ID twice.
    if (ScriptProcessor)
        if (auto* Undefined = dynamic_cast<TGameObject*>(ScriptProcessor->GetUndefinedGameObject()))
            if (!GameObjectCollector->GetByIDReadOnly(Undefined->GetID()))
                GameObjectCollector->Add(Undefined);
    // The lock and the entries become the profile's only after the steps that can raise; until
    // then the local unique_ptr still owns the lock.
    FLock = std::move(Lock);
    FEntries = std::move(Entries);
    FFullScript = GetPlayerServices().ReadCommonScript();
    FLoaded = true;
    if (const auto Saved = FEntries.find(CPlayerEntry); Saved != FEntries.end()) {
        const std::string Document = FProfileFileName + ":" + CPlayerEntry;
        TGXMLNode Root;
        Root.LoadFromString(InflateProfileEntry(Saved->second, Document), Document);
        const TGDataDocumentScope Scope(Document);
        LoadFromXML(Root);
    }
    // Clears FIsLoading, which stays set if anything above raised.
    InitGameScripts();
    FInventory->SetToolsCapacity(CToolsCapacity);
}

void TPlayer::LoadFromXML(const TGXMLNode& Node) {
    // An object whose ID is already registered, such as the pointer, is skipped; the guard frees a
    // new object whose XML fails to load.
    for (const TGXMLNode* Child : Node.GetChilds("Object")) {
        const std::string ID = Child->GetStrAttr("ID");
        if (GameObjectCollector->GetByIDReadOnly(ID)) continue;
        TGPtr<TGameObject> Obj(new TGameObject(GameObjectCollector));
        Obj->LoadFromXML(*Child);
        GameObjectCollector->Add(Obj.get());
        Obj.release();
    }
    if (const TGXMLNode* Inventory = Node.FindChild("Inventory"))
        FInventoryXMLNode.reset(static_cast<TGXMLNode*>(Inventory->Clone(nullptr)));
    HasLamp = Node.GetBoolAttrDef("HasLamp", false);
    // Each default here matches the one SaveToXML passes, so an attribute left out on saving reads
    // back the same value.
    HintsCount = Node.GetIntAttrDef("HintsCount", 1);
    LampStolenReported = Node.GetBoolAttrDef("LampStolenReported", false);
    OutOfHintsReported = Node.GetBoolAttrDef("OutOfHintsReported", false);
    FCoinsCount = Node.GetIntAttrDef("CoinsCount", 0);
    FScore = Node.GetIntAttrDef("Score", 0);
    if (const TGXMLNode* PlayList = Node.FindChild("PlayList")) FPlayList->LoadFromXML(*PlayList);
}

void TPlayer::InitGameScripts() {
    FIsLoading = false;
    if (!ScriptProcessor) return;
    if (!FFullScript.empty()) ScriptProcessor->AddCode(FFullScript, "CommonScript.cfg");
    ScriptProcessor->AddObject("Player", this, true);
}

void TPlayer::LoadInventory() {
    if (!FInventoryXMLNode || !FInventory) return;
    // Moved out of the field, so the inventory is built once and a second call returns at the
    // check above.
    const TGPtr<TGXMLNode> Node = std::move(FInventoryXMLNode);
    FInventory->LoadFromXML(*Node);
}

int TPlayer::GetToolsCount() const {
    if (!FInventory) return 0;
    int Count = 0;
    // Sums the items of every tool group: groups of 2 and 3 give 5.
    for (int I = 0; I < FInventory->GetTools()->GetCount(); ++I)
        Count += FInventory->GetTools()->GetGroup(I)->GetCount();
    return Count;
}

void TPlayer::AddGameObject(TGameObject* Obj) {
    Obj->SetOwner(GameObjectCollector);
    GameObjectCollector->Add(Obj);
    if (ScriptProcessor) ScriptProcessor->AddObject(Obj->GetID(), Obj, false, Obj->GetAttrs());
}

// --- Locations ---------------------------------------------------------------------------------------

std::string TPlayer::URLOfFileName(const std::string& FileName) {
    // Strips everything up to the first slash or backslash: "loc\A.loc" gives "A.loc", "A.loc"
    // stays, "a/b/c" gives "b/c".
    const std::size_t Slash = FileName.find_first_of("\\/");
    return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

TBaseLocation* TPlayer::LoadLocation(const std::string& FileName) {
    const std::string URL = URLOfFileName(FileName);
    TGPtr<TGXMLNode> Root;
    {
        const std::lock_guard Guard(FLocationsLock);
        // FLocations ignores letter case, so "location_01_01.loc" finds "Location_01_01.loc" and
        // the same object comes back.
        if (const auto Found = FLocations.find(URL); Found != FLocations.end()) return Found->second;
        // A saved copy of the location wins over the one in the resources.
        if (const auto Saved = FEntries.find("loc\\" + URL); Saved != FEntries.end()) {
            const std::string Document = FProfileFileName + ":loc\\" + URL;
            Root.reset(new TGXMLNode());
            Root->LoadFromString(InflateProfileEntry(Saved->second, Document), Document);
        }
    }
    if (!Root) Root = GetPlayerServices().ReadLocationDocument(URL);
    // Every ID is checked before the location is built, so a duplicate raises before any of its
    // objects exists; a missing ID is checked as "".
    for (const TGXMLNode* Child : Root->GetChilds("Object")) {
        const std::string ID = Child->GetStrAttrDef("ID", "");
        if (GameObjectCollector->GetByIDReadOnly(ID))
            throw Error(Format("Game object with ID \"%s\" is already registered", ID.c_str()));
    }
    // FLocations owns the location from here on; Unload frees it.
    TBaseLocation* Location =
        CreateLocationFromXML(this, GetPlayerServices().GetResourceLibrary(), URL, *Root).release();
    {
        const std::lock_guard Guard(FLocationsLock);
        FLocations[URL] = Location;
    }
    // Outside the lock: a script may ask for other locations.
    if (ScriptProcessor) {
        try {
            // A registration failure is only logged; the location stays loaded and listed.
            ScriptProcessor->AddObject(Location->GetID(), Location, true, Location->GetDynProps());
            if (!Location->Script.empty()) ScriptProcessor->AddCode(Location->Script, Location->GetID());
        } catch (const std::exception& E) {
            ODS(Format("Location %s was not registered for scripts: %s", URL.c_str(), ReportText(E).c_str()));
        }
    }
    return Location;
}

void TPlayer::LoadAllLocations() {
    for (const std::string& Name : GetPlayerServices().ListLocationDocuments())
        LoadLocation("loc\\" + Name);
}

bool TPlayer::IsLocationLoaded(const std::string& URL) const {
    const std::lock_guard Guard(FLocationsLock);
    return FLocations.contains(URL);
}

int TPlayer::GetLocationCount() const {
    const std::lock_guard Guard(FLocationsLock);
    return int(FLocations.size());
}

TBaseLocation* TPlayer::GetLocReadOnly(const std::string& URL) {
    TBaseLocation* Location = nullptr;
    {
        const std::lock_guard Guard(FLocationsLock);
        // Looked up under the lock; loading happens outside it, since LoadLocation takes the lock
        // itself.
        if (const auto Found = FLocations.find(URL); Found != FLocations.end()) Location = Found->second;
    }
    if (!Location) {
        try {
            Location = LoadLocation("loc\\" + URL);
        } catch (const Exception&) {
            // Any failure while loading, not only a missing document, surfaces as this message.
            throw Error(Format("There is no location with URL \"%s\"", URL.c_str()));
        }
    }
    // An unloaded location raises even though it is still listed.
    if (Location->GetUnloaded()) throw Error(Format("Location with URL \"%s\" is unloaded", URL.c_str()));
    return Location;
}

TBaseLocation* TPlayer::GetLoc(const std::string& URL) {
    TBaseLocation* Location = GetLocReadOnly(URL);
    // The mark makes the next Save write this location's entry.
    Location->SetChanged(true);
    return Location;
}

TBaseLocation* TPlayer::GetCurrentLocation() {
    const std::lock_guard Guard(FLocationsLock);
    const auto Found = FLocations.find(FBriefInfo->LocationURL);
    // Null when the current location's URL has not been loaded.
    return Found == FLocations.end() ? nullptr : Found->second;
}

void TPlayer::SwitchToLocation(const std::string& URL) {
    // Cleared first, so the pending URL is dropped even when the switch raises.
    FBriefInfo->PendingLocationURL.clear();
    TBaseLocation* Location = nullptr;
    {
        const std::lock_guard Guard(FLocationsLock);
        const auto Found = FLocations.find(URL);
        if (Found == FLocations.end()) throw Error(Format("Location URL %s not found", URL.c_str()));
        Location = Found->second;
        // Flying objects land before the URL changes, so they finish in the location they belong
        // to.
        GetPlayerServices().FinishFlyingObjects();
        FBriefInfo->LocationURL = URL;
    }
    // Saves with the new location current; in the start location Save writes nothing.
    Save();
    // A location with "DisableMusic" true fades the play list out over 1.5 seconds.
    if (StrToBoolDef(Location->Attr("DisableMusic"), false)) GetPlayerServices().StopPlayList(1500);
}

void TPlayer::GroupCollected(const std::string& GroupID) {
    if (TBaseLocation* Location = GetCurrentLocation()) Location->GroupCollected(GroupID);
}

// --- Saving and unloading -----------------------------------------------------------------------------

TGPtr<TGXMLNode> TPlayer::SaveToXML() {
    // The objects of the loaded locations are saved with them: a changed one marks its location.
    std::set<std::string, TProfileEntryLess> InLocations = {CPointerID, "UndefinedObject"};
    // Reads FLocations without taking the lock; Save calls this while holding it. A changed
    // object's mark moves to its location, which Save then writes.
    for (const auto& [URL, Location] : FLocations) {
        TGameObjectCollection* Objects = Location->GetObjects();
        for (int I = 0; I < Objects->GetCount(); ++I) {
            TGameObject* Obj = Objects->GetItemsReadOnly(I);
            if (Obj->GetChanged()) {
                Location->SetChanged(true);
                Obj->SetChanged(false);
            }
            InLocations.insert(Obj->GetID());
        }
    }
    TGPtr<TGXMLNode> Node(new TGXMLNode("Player"));
    for (int I = 0; I < GameObjectCollector->GetCount(); ++I) {
        const TGameObject* Obj = GameObjectCollector->GetItemsReadOnly(I);
        // Only objects outside every loaded location, the pointer and "UndefinedObject" go into
        // the player element.
        if (!InLocations.contains(Obj->GetID())) Node->AddNode(Obj->SaveToXML());
    }
    // FInventory and FPlayList exist only between Load and Unload, so this runs only on a loaded
    // profile.
    Node->AddNode(FInventory->SaveToXML());
    Node->SetBoolAttrDef("HasLamp", false, HasLamp);
    Node->SetIntAttrDef("HintsCount", 1, HintsCount);
    Node->SetBoolAttrDef("LampStolenReported", false, LampStolenReported);
    Node->SetBoolAttrDef("OutOfHintsReported", false, OutOfHintsReported);
    Node->SetIntAttrDef("CoinsCount", 0, FCoinsCount);
    Node->SetIntAttrDef("Score", 0, FScore);
    FPlayList->SaveToXML(*Node->AddChild("PlayList"));
    return Node;
}

bool TPlayer::Save() {
    // An unloaded profile writes only its brief information.
    if (!FLoaded) return SaveBriefInfo();
    // In the start location nothing is written and the call still succeeds.
    if (SameURL(FBriefInfo->LocationURL, CStartLocationURL)) return true;
    const std::lock_guard Guard(FLocationsLock);
    GetPlayerServices().FinishFlyingObjects();
    // A copy, so a failed write leaves FEntries as the last written set.
    TProfileEntries Entries = FEntries;
    Entries[CPlayerEntry] = DeflateProfileEntry(SaveToXML()->SaveToString());
    FBriefInfo->SavingTime = NowAsDayCount();
    const bool Stored = FBriefInfo->FullScreenMode;
    FBriefInfo->FullScreenMode = GetPlayerServices().IsFullScreen();
    Entries[CBriefEntry] = FBriefInfo->SaveToText();
    FBriefInfo->FullScreenMode = Stored;
    std::vector<TBaseLocation*> Changed;
    for (const auto& [URL, Location] : FLocations) {
        if (!Location->GetChanged()) continue;
        Entries["loc\\" + URL] = DeflateProfileEntry(Location->SafeSaveToXML()->SaveToString());
        Changed.push_back(Location);
    }
    // A failed write keeps every location's changed mark for the next attempt.
    if (!WriteEntries(Entries)) return false;
    // Only now that the new profile is on the disk.
    for (TBaseLocation* Location : Changed)
        Location->SetChanged(false);
    return true;
}

void TPlayer::Unload() {
    if (!FLoaded) return;
    // The result is not checked: the teardown goes on even when the save failed.
    Save();
    GetPlayerServices().StopPlayList(1500);
    StopLoopedSfx();
    if (FInventory) FInventory->Clear(ifsAll);
    // Objects and scripts go before the locations are freed below.
    if (GameObjectCollector) GameObjectCollector->Clear();
    FPointerCursor = nullptr;
    FCursor = nullptr;
    if (ScriptProcessor) ScriptProcessor->Clear();
    {
        const std::lock_guard Guard(FLocationsLock);
        for (auto& [URL, Location] : FLocations)
            TGObject::Free(Location);
        FLocations.clear();
        FEntries.clear();
    }
    // The fields are nulled, so GetInventory and GetPlayList answer null once unloaded.
    TGObject::Free(std::exchange(FInventory, nullptr));
    FInventoryXMLNode.reset();
    // The play list is freed before the host it refers to.
    TGObject::Free(std::exchange(FPlayList, nullptr));
    FPlayListHost.reset();
    // The file lock is released last, after the final save.
    FLock.reset();
    FLoaded = false;
    FIsBlank = false;
}

void TPlayer::DeleteProfileFile() {
    // Deleting a loaded profile would remove the file under its own lock.
    if (FLoaded) throw Error("Player must be unloaded before deletion");
    FStore.Delete(FProfileFileName);
}

// --- The profile's looped sound ------------------------------------------------------------------------

void TPlayer::StartLoopedSfx(const std::string& URL) {
    // Starting a sound stops the previous one first; an empty URL, or no audio device, only stops.
    StopLoopedSfx();
    if (!AD || URL.empty()) return;
    try {
        FLoopedSfxState = AD->PlaySfx(URL);
    } catch (const Exception& E) {
        // A sound that cannot be played is reported and nothing loops.
        ReportDataError(
            Format("Looped sound \"%s\" cannot be played: %s", URL.c_str(), ReportText(E).c_str()));
        return;
    }
    // PlaySfx may answer null, and then there is nothing to loop or watch.
    if (!FLoopedSfxState) return;
    FLoopedSfxState->SetLooped(true);
    // The destruction notice nulls the field if the audio device frees the state first.
    Subscribe(static_cast<TGObject*>(FLoopedSfxState), &TGObject::NotifyDestroy, this,
              &TPlayer::OnLoopedSfxDestroyed);
}

void TPlayer::StopLoopedSfx() {
    if (!FLoopedSfxState) return;
    TGAudioState* State = std::exchange(FLoopedSfxState, nullptr);
    // Unsubscribed before Stop, so a destruction during Stop no longer reaches
    // OnLoopedSfxDestroyed.
    UnSubscribe(static_cast<TGObject*>(State));
    State->Stop();
}

void TPlayer::OnLoopedSfxDestroyed(TGObject* Sender) {
    // A notice from any other state leaves the current one alone.
    if (Sender == FLoopedSfxState) FLoopedSfxState = nullptr;
}
