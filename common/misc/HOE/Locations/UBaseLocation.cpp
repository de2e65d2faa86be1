/*
 * Holds one location: its attributes and event scripts, its game objects in drawing order, its
 * animation templates and playing animations, its flow control, its item pages and its dynamic
 * properties. LoadFromXML reads the document but only keeps the animation elements; LoadAnimations
 * builds them on first need, normally on Activate. Each frame Update advances animations, objects
 * and the flow, and Draw hands the drawing to the draw helper and the flow. Unload saves the
 * document before discarding the animations. After that, Update and Draw do nothing, CheckLoaded
 * raises, and SafeSaveToXML returns the saved copy. Changes to the objects or animations rebuild
 * the draw helper's animation lists through RefreshAnimations.
 */
#include "UBaseLocation.h"

#include "ULocationServices.h"

#include "UDrawHelper.h"
#include "UDynProperties.h"
#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlowStates.h"
#include "UGError.h"
#include "UGResourceLibrary.h"
#include "UGUtils.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"
#include "ULocItemsDistribution.h"
#include "ULocationAnimation.h"
#include "UScriptProcessor.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The location's script name when its document names none: the file name without extension.
std::string DefaultLocationID(std::string_view URL) {
    // Both separators count, and only the last dot ends the name: "levels/hall.v2.xml" gives
    // "hall.v2". A dot in a directory is dropped together with the directory.
    std::string_view Name = URL;
    if (const std::size_t Slash = Name.find_last_of("\\/"); Slash != std::string_view::npos)
        Name.remove_prefix(Slash + 1);
    if (const std::size_t Dot = Name.find_last_of('.'); Dot != std::string_view::npos)
        Name = Name.substr(0, Dot);
    return std::string(Name);
}

bool IsBlank(std::string_view Text) {
    // An empty text counts as blank.
    return std::all_of(Text.begin(), Text.end(),
                       [](char C) { return std::isspace(static_cast<unsigned char>(C)); });
}

// Script code as character data: a "]]>" inside it splits the section, so that any code reads
// back unchanged.
std::string AsCharacterData(std::string_view Code) {
    // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>". The first section ends after "a]]" and the
    // second starts with ">", so a reader gets "a]]>b" back. The I += 2, together with the loop's
    // step, moves past all three characters.
    std::string Out = "<![CDATA[";
    for (std::size_t I = 0; I < Code.size(); ++I) {
        if (Code.compare(I, 3, "]]>") == 0) {
            Out += "]]]]><![CDATA[>";
            I += 2;
        } else {
            Out += Code[I];
        }
    }
    return Out + "]]>";
}

bool ResourceExists(TGResourceLibrary* Resources, const std::string& URL) {
    try {
        // An already loaded resource counts. Otherwise the current depository is asked, then the
        // common one, and a missing depository is skipped.
        if (Resources->IsLoaded(URL)) return true;
        for (const TGResourceDepository* Depository :
             {Resources->GetCurrentDepository(), Resources->GetCommonDepository()})
            if (Depository && Depository->HasResource(URL)) return true;
    } catch (const Exception&) {
        // A URL that names no kind of resource names nothing the data can hold.
    }
    return false;
}

} // namespace

TG_DEFINE_CLASS_DESC(TBaseLocation,
                     B.Property("ID", &TBaseLocation::GetIDForScript)
                         .Property("VisitCount", &TBaseLocation::GetVisitCount, &TBaseLocation::SetVisitCount)
                         .Property("Changed", &TBaseLocation::GetChanged, &TBaseLocation::SetChanged)
                         .Property("Unloaded", &TBaseLocation::GetUnloaded)
                         .Property("Objects", &TBaseLocation::GetObjects)
                         .Property("Animations", &TBaseLocation::GetAnimations)
                         .Property("FlowControl", &TBaseLocation::GetFlowControl)
                         .Property("FC", &TBaseLocation::GetFlowControl)
                         .Property("DynProps", &TBaseLocation::GetDynProps)
                         .Property("ItemsDistribution", &TBaseLocation::GetItemsDistribution)
                         .Method("Attr", &TBaseLocation::Attr)
                         .Method("PlayAnimation", &TBaseLocation::PlayAnimationFromScript)
                         .Method("StopAnimation", &TBaseLocation::StopAnimation)
                         .Method("StopAllAnimations", &TBaseLocation::StopAllAnimations)
                         .Method("LoadAnimations", &TBaseLocation::LoadAnimations)
                         .Method("RunScriptForEachObject", &TBaseLocation::RunScriptForEachObject)
                         .Method("AddGameObject", &TBaseLocation::AddGameObject)
                         .Method("InsertGameObject", &TBaseLocation::InsertGameObject)
                         .Method("RemoveGameObject", &TBaseLocation::RemoveGameObject)
                         .Method("BringToFront", &TBaseLocation::BringToFront)
                         .Method("SendToBack", &TBaseLocation::SendToBack)
                         .Method("IndexOf", &TBaseLocation::IndexOf))

TBaseLocation::TBaseLocation(TGObject* AOwner)
    : TGResource(AOwner), FDrawHelper(new TDrawHelper(this)), FDynProps(new TDynProperties(this)),
      FObjects(new TGameObjectCollection(this, false)), FAnimations(new TLocationAnimationCollection(this)),
      FFlowControl(new TFlowControl(this)), FItemsDistribution(new TLocItemsDistribution(this)) {
    FFlowControl->RegisterChannel("Parallel");
}

// The entry is popped before the animation is freed and detached from the location, so the playing
// list never holds a freed pointer. Setting AniRefreshLocked keeps StartActive from passing
// anything to the draw helper while the location is taken apart.
TBaseLocation::~TBaseLocation() {
    // The playing animations go while the location is whole: their destruction is heard by
    // flow steps, and their channels leave the drawing order.
    FUnloaded = true;
    AniRefreshLocked = true;
    while (!FActiveAnimations.empty()) {
        TLocationAnimation* Animation = FActiveAnimations.back().second;
        FActiveAnimations.pop_back();
        Animation->SetLocation(nullptr);
        TGObject::Free(Animation);
    }
}

std::string TBaseLocation::Attr(const std::string& AttrName) const {
    // A missing property gives an empty string rather than an error.
    if (!FDynProps->IsPropExists(AttrName)) return {};
    return FDynProps->GetProp(AttrName).AsString();
}

void TBaseLocation::CheckLoaded() const {
    if (FUnloaded) throw Error(Format("Location %s is unloaded", FID.c_str()));
}

// --- The document ----------------------------------------------------------------------------------

void TBaseLocation::LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    // FIsLoading is true for the whole load and is cleared on every exit, exceptions included.
    // While it is set, StartActive and RefreshAnimations leave the draw helper alone.
    struct TLoading {
        bool& Flag;
        explicit TLoading(bool& AFlag) : Flag(AFlag) { Flag = true; }
        ~TLoading() { Flag = false; }
    } Loading(FIsLoading);
    std::optional<TGDataDocumentScope> Scope;
    // A scope is opened only when none is current, so a location read inside another document
    // reports its lines under that document.
    if (!TGDataDocumentScope::Current()) Scope.emplace(GetURL());
    TGDataDocumentScope::NoteLine(XML.GetLine());

    FID = XML.GetStrAttrDef("ID", DefaultLocationID(GetURL()));
    Name = XML.GetStrAttrDef("Name", "");
    LocationClassName = XML.GetStrAttrDef("Class", "TLocation");
    OnLoadScript = XML.GetStrAttrDef("OnLoad", "");
    OnActivateScript = XML.GetStrAttrDef("OnActivate", "");
    OnAfterFadeInScript = XML.GetStrAttrDef("OnAfterFadeIn", "");
    OnUpdateScript = XML.GetStrAttrDef("OnUpdate", "");
    OnAfterObjectPickScript = XML.GetStrAttrDef("OnAfterObjectPick", "");
    OnInteractionScript = XML.GetStrAttrDef("OnInteractionScript", "");
    FVisitCount = XML.GetIntAttrDef("VisitCount", 0);

    // The code of every "Script" child is joined in document order, replacing the old code.
    Script.clear();
    for (const TGXMLNode* Child : XML.GetChilds("Script"))
        Script += Child->GetText();
    FDynProps->LoadFromXML(XML);

    // Copies the element, because the animations are built from it later, after XML is gone.
    auto Keep = [&XML](const char* ChildName) -> TGPtr<TGXMLNode> {
        const TGXMLNode* Child = XML.FindChild(ChildName);
        return Child ? TGPtr<TGXMLNode>(static_cast<TGXMLNode*>(Child->Clone(nullptr))) : nullptr;
    };
    FAnimationsNode = Keep("Animations");
    FActiveAnimationsNode = Keep("ActiveAnimations");
    // The next LoadAnimations builds from the copies just kept, using the library kept here.
    FAnimationsLoaded = false;
    FLoadingResLib = Resources;

    // The pages are appended, so a saved game's pages are already present when
    // FillItemsDistribution runs, and it then leaves them as they are.
    if (const TGXMLNode* Pages = XML.FindChild("ItemsDistribution")) FItemsDistribution->LoadFromXML(*Pages);
    // Only the objects read from this document are registered with the draw helper, and only they
    // are freed if the load fails.
    const int Before = FObjects->GetCount();
    try {
        FObjects->LoadFromXML(XML);
        for (int I = Before; I < FObjects->GetCount(); ++I)
            FDrawHelper->AddObject(FObjects->GetItemsReadOnly(I));
        if (Resources) ReportMissingResources(Resources, XML);
        // The flow of a saved game refers to the objects, which are registered by now.
        if (const TGXMLNode* Flow = XML.FindChild("FlowControl")) FFlowControl->LoadFromXML(*Flow);
        // The hook for a derived location's own elements runs last, once objects and flow are in
        // place; an exception from it undoes the load as well.
        LoadOwnXML(XML);
    } catch (...) {
        // A location that fails to load leaves no object of its own registered, so that loading
        // it again does not meet them as duplicates.
        FFlowControl->Clear(true);
        while (FObjects->GetCount() > Before)
            TGObject::Free(FObjects->GetItemsReadOnly(FObjects->GetCount() - 1));
        throw;
    }
    // A freshly loaded location counts as unchanged.
    FChanged = false;
}

void TBaseLocation::ReportMissingResources(TGResourceLibrary* Resources, const TGXMLNode& XML) const {
    for (const TGXMLNode* Child : XML.GetChilds("Object")) {
        const std::string ID = Child->GetStrAttrDef("ID", "");
        // A report is made for each missing URL, so an object lacking both graphics gives two
        // reports.
        for (const char* Attribute : {"GfxURL", "IconURL"}) {
            const std::string URL = Child->GetStrAttrDef(Attribute, "");
            if (!URL.empty() && !ResourceExists(Resources, URL))
                ReportDataError(Format("Location %s: object \"%s\" names %s \"%s\", which the resources lack",
                                       FID.c_str(), ID.c_str(), Attribute, URL.c_str()));
        }
    }
}

TGPtr<TGXMLNode> TBaseLocation::SaveToXML() const {
    // A plain save is a saved-game save, with playing animations, item pages and flow.
    return SaveDocument(true);
}

// Each attribute is written against the default its reader uses, so a value equal to the default
// reads back the same. Without SavedGame only the location's design is written: attributes,
// script, properties, animation templates and objects.
TGPtr<TGXMLNode> TBaseLocation::SaveDocument(bool SavedGame) const {
    CheckLoaded();
    TGPtr<TGXMLNode> Node(new TGXMLNode("Location"));
    Node->SetStrAttrDef("ID", DefaultLocationID(GetURL()), FID);
    Node->SetStrAttrDef("Name", "", Name);
    Node->SetStrAttrDef("Class", "TLocation", LocationClassName);
    Node->SetStrAttrDef("OnLoad", "", OnLoadScript);
    Node->SetStrAttrDef("OnActivate", "", OnActivateScript);
    Node->SetStrAttrDef("OnAfterFadeIn", "", OnAfterFadeInScript);
    Node->SetStrAttrDef("OnUpdate", "", OnUpdateScript);
    Node->SetStrAttrDef("OnAfterObjectPick", "", OnAfterObjectPickScript);
    Node->SetStrAttrDef("OnInteractionScript", "", OnInteractionScript);
    Node->SetIntAttrDef("VisitCount", 0, FVisitCount);

    if (!IsBlank(Script)) {
        TGXMLNode* Code = Node->AddChild("Script");
        // Quoting is turned off so that the CDATA markup is written as it is.
        Code->SetQuoteText(false);
        Code->SetText(AsCharacterData(Script));
    }
    FDynProps->SaveToXML(*Node);

    // The animations as built, or as read when they have not been built yet.
    if (FAnimationsLoaded) {
        if (FAnimations->GetCount() > 0) {
            TGXMLNode* Templates = Node->AddChild("Animations");
            for (int I = 0; I < FAnimations->GetCount(); ++I) {
                TGPtr<TGXMLNode> Item = FAnimations->GetItems(I)->SaveToXML();
                Item->SetName("Animation");
                Item->SetStrAttr("ID", FAnimations->GetItems(I)->GetID());
                Templates->AddNode(std::move(Item));
            }
        }
    } else if (FAnimationsNode) {
        Node->AddNode(TGPtr<TGXMLNode>(static_cast<TGXMLNode*>(FAnimationsNode->Clone(nullptr))));
    }
    if (SavedGame) {
        if (FAnimationsLoaded) {
            if (!FActiveAnimations.empty()) {
                TGXMLNode* Playing = Node->AddChild("ActiveAnimations");
                for (const auto& [AniName, Animation] : FActiveAnimations) {
                    TGPtr<TGXMLNode> Item = Animation->SaveToXML();
                    Item->SetName("Animation");
                    Item->SetStrAttr("ID", AniName);
                    // The elapsed time is stored so that BuildAnimations can resume the animation
                    // where it was.
                    Item->SetIntAttr("ElapsedTime", Animation->GetElapsedTime());
                    Playing->AddNode(std::move(Item));
                }
            }
        } else if (FActiveAnimationsNode) {
            Node->AddNode(TGPtr<TGXMLNode>(static_cast<TGXMLNode*>(FActiveAnimationsNode->Clone(nullptr))));
        }
        Node->AddNode(FItemsDistribution->SaveToXML());
        Node->AddNode(FFlowControl->SaveToXML());
    }
    FObjects->SaveToXML(*Node);
    // The hook for a derived location goes last, after the objects.
    SaveOwnXML(*Node, SavedGame);
    return Node;
}

TGPtr<TGXMLNode> TBaseLocation::SafeSaveToXML() {
    if (FUnloaded) {
        // An unloaded location can only return the copy made at unload; it raises when there is
        // none.
        if (!FUnloadedXML) throw Error(Format("Location %s is unloaded", FID.c_str()));
        return TGPtr<TGXMLNode>(static_cast<TGXMLNode*>(FUnloadedXML->Clone(nullptr)));
    }
    TGPtr<TGXMLNode> Result = SaveToXML();
    // A copy of every save is kept, so the latest document survives the location.
    FUnloadedXML.reset(static_cast<TGXMLNode*>(Result->Clone(nullptr)));
    return Result;
}

// --- Life cycle --------------------------------------------------------------------------------------

void TBaseLocation::RunScript(const std::string& Code, std::string_view Event) const {
    // Nothing runs for blank code or when there is no script processor. Errors are reported under
    // a place such as "hall.OnLoad" instead of propagating; only std::exception is caught.
    if (IsBlank(Code) || !ScriptProcessor) return;
    const std::string Where = FID + "." + std::string(Event);
    try {
        ScriptProcessor->Eval(Code, Where);
    } catch (const std::exception& E) {
        ReportScriptError(Where, 0, ReportText(E));
    }
}

void TBaseLocation::Activate() {
    CheckLoaded();
    // The order matters: the animations are built and CurrentLocation is set before any script
    // runs. OnLoad runs only on the first activation. The graphics instances exist before
    // OnActivate runs.
    LoadAnimations();
    RunScript("CurrentLocation = " + FID, "Activate");
    if (!FLoaded) {
        FLoaded = true;
        RunScript(OnLoadScript, "OnLoad");
    }
    ++FVisitCount;
    FChanged = true;
    for (TGameObject* Obj : GameObjectsInOrder())
        Obj->CreateGfxInstance();
    RunScript(OnActivateScript, "OnActivate");
}

void TBaseLocation::Deactivate() {
    for (TGameObject* Obj : GameObjectsInOrder())
        Obj->ReleaseGfxInstance();
}

void TBaseLocation::AfterFadeIn() {
    RunScript(OnAfterFadeInScript, "OnAfterFadeIn");
}

void TBaseLocation::Unload() {
    if (FUnloaded) return;
    // The document is saved while everything is still present; the flag is set last, because
    // SaveToXML raises on an unloaded location.
    FUnloadedXML = SaveToXML();
    StopAllAnimations();
    FAnimations->Clear();
    FAnimationsNode.reset();
    FActiveAnimationsNode.reset();
    FAnimationsLoaded = false;
    FUnloaded = true;
}

void TBaseLocation::AfterObjectPick(const std::string& ID, int ItemsLeft) {
    TLocationServices& Services = GetLocationServices();
    const TLocItemsDistribution& Pages = *FItemsDistribution;
    // Turns only when the current page is empty, another page follows and no turn is already under
    // way. With 3 pages, index 1 gives 2 < 3 and the page turns; index 2 gives 3 < 3 and it does
    // not.
    if (ItemsLeft == 0 && Pages.GetCurrentPageIndex() + 1 < Pages.GetCount() &&
        !Services.IsTurningItemsPage())
        Services.TurnToNextItemsPage();
    if (OnAfterObjectPickScript.empty()) return;
    // Both runs are skipped when there is no script. Sender is set only for a named object.
    if (!ID.empty()) RunScript("Sender = O." + ID, "OnAfterObjectPick");
    RunScript(OnAfterObjectPickScript, "OnAfterObjectPick");
}

// --- Every frame ---------------------------------------------------------------------------------------

void TBaseLocation::FillMainChannel() {
    // Called whenever the main channel is empty, so the flow always has a state to run.
    new TCommonGameState(FFlowControl->GetMainChannel());
}

void TBaseLocation::Update(int Elapsed) {
    if (FUnloaded) return;
    // TPass ends the pass on every exit, including the early return after the flow update and any
    // exception.
    FDrawHelper->BeginPass();
    struct TPass {
        TDrawHelper* Helper;
        ~TPass() { Helper->EndPass(); }
    } Pass{FDrawHelper};

    // A copy: an animation's scripts may start or stop others.
    std::vector<TLocationAnimation*> Playing;
    for (const auto& Entry : FActiveAnimations)
        Playing.push_back(Entry.second);
    // Animations get seconds, so 40 ms is 0.04. An animation that an earlier one stopped or
    // replaced no longer matches its entry and is skipped.
    for (TLocationAnimation* Animation : Playing)
        if (FindActiveAnimation(Animation->GetID()) == Animation) Animation->Update(float(Elapsed) / 1000);
    // Finished animations are stopped only after every animation has been updated in this frame.
    for (TLocationAnimation* Animation : Playing)
        if (FindActiveAnimation(Animation->GetID()) == Animation && Animation->IsFinished())
            StopAnimation(Animation->GetID());

    // Objects get the interval in milliseconds, unlike the animations.
    for (TGameObject* Obj : GameObjectsInOrder())
        Obj->Update(float(Elapsed));

    if (FFlowControl->GetMainChannel()->Empty()) FillMainChannel();
    FFlowControl->Update(Elapsed);
    // A script of the flow may have unloaded the location.
    if (FUnloaded) return;
    // The flow may have emptied the main channel during its update, so it is refilled again.
    if (FFlowControl->GetMainChannel()->Empty()) FillMainChannel();
    if (!IsBlank(OnUpdateScript)) {
        // UpdateInterval is in milliseconds and is set before each run of OnUpdate.
        RunScript(Format("UpdateInterval = %d", Elapsed), "OnUpdate");
        RunScript(OnUpdateScript, "OnUpdate");
    }
}

void TBaseLocation::Draw() {
    if (FUnloaded) return;
    FDrawHelper->Draw();
    FFlowControl->Draw();
}

void TBaseLocation::BeforeObjectDraw(TBaseGameObject* Obj) {
    if (auto* Game = dynamic_cast<TGameObject*>(Obj)) FFlowControl->GameObjectBeforeDraw(Game);
}

void TBaseLocation::AfterObjectDraw(TBaseGameObject* Obj) {
    if (auto* Game = dynamic_cast<TGameObject*>(Obj)) FFlowControl->GameObjectAfterDraw(Game);
}

TGameObject* TBaseLocation::GetObjectAt(TGFlatVector P, TGameObjectDispositionType& Disposition) {
    // Searches from the last-drawn object down, so the topmost object under P wins. An object must
    // be visible, accept the mouse and be hit.
    for (int I = FObjects->GetCount() - 1; I >= 0; --I) {
        TGameObject* Obj = FObjects->GetItemsReadOnly(I);
        if (Obj->GetVisible() && Obj->GetAllowMouse() && Obj->Hit(P)) {
            Disposition = godtLocation;
            return Obj;
        }
    }
    Disposition = godtNone;
    return nullptr;
}

// --- Animations ----------------------------------------------------------------------------------------

void TBaseLocation::LoadAnimations() {
    // Builds only once, and never after unload.
    if (FAnimationsLoaded || FUnloaded) return;
    BuildAnimations();
}

void TBaseLocation::BuildAnimations() {
    std::optional<TGDataDocumentScope> Scope;
    if (!TGDataDocumentScope::Current()) Scope.emplace(GetURL());
    // The flag is set first, so a LoadAnimations call made during the build returns at once. The
    // kept elements are moved out, so later saves write the built animations instead.
    FAnimationsLoaded = true;
    FAnimations->Clear();
    TGPtr<TGXMLNode> Templates = std::move(FAnimationsNode), Playing = std::move(FActiveAnimationsNode);
    if (Templates)
        for (const TGXMLNode* Child : Templates->GetChilds("Animation")) {
            TGPtr<TLocationAnimation> Animation(new TLocationAnimation(nullptr));
            Animation->SetID(Child->GetStrAttr("ID"));
            Animation->LoadFromXML(FLoadingResLib, *Child);
            // The templates get no owner at creation and belong to the collection once added.
            FAnimations->Add(Animation.release());
        }
    if (Playing) {
        // The refresh lock makes StartActive skip the draw helper for each animation; TUnlock
        // clears it on every exit, and one RefreshAnimations then hands them all over.
        AniRefreshLocked = true;
        struct TUnlock {
            TBaseLocation* Location;
            ~TUnlock() { Location->AniRefreshLocked = false; }
        } Unlock{this};
        for (const TGXMLNode* Child : Playing->GetChilds("Animation")) {
            const std::string AniName = Child->GetStrAttr("ID");
            // A name already playing is kept, and the later element is ignored.
            if (FindActiveAnimation(AniName)) continue;
            TGPtr<TLocationAnimation> Animation(new TLocationAnimation(nullptr));
            Animation->SetID(AniName);
            Animation->LoadFromXML(FLoadingResLib, *Child);
            Animation->SetOwner(this);
            Animation->SetElapsedTime(Child->GetIntAttrDef("ElapsedTime", 0));
            StartActive(AniName, Animation.release());
        }
    }
    RefreshAnimations();
}

TLocationAnimation* TBaseLocation::FindActiveAnimation(std::string_view AniName) const {
    // Linear and case-sensitive, unlike the object lookup.
    for (const auto& [Key, Animation] : FActiveAnimations)
        if (Key == AniName) return Animation;
    return nullptr;
}

TLocationAnimation* TBaseLocation::GetActiveAnimation(int Index) const {
    if (Index < 0 || Index >= GetActiveAnimationCount())
        throw Error(Format("List index out of bounds (%d)", Index));
    return FActiveAnimations[std::size_t(Index)].second;
}

TLocationAnimation* TBaseLocation::PlayAnimation(const std::string& AniName) {
    CheckLoaded();
    // An animation already playing is returned as it is, without being restarted.
    if (TLocationAnimation* Playing = FindActiveAnimation(AniName)) return Playing;
    LoadAnimations();
    TLocationAnimation* Template = FAnimations->ByName(AniName);
    if (!Template) throw Error(Format("Animation doesn't found: %s", AniName.c_str()));
    // The objects stay as they are until a key moves them. The copy writes its values into the
    // objects as soon as it is made (it is set to its clock), so the template takes the objects'
    // present state first: else an object would be moved to the template's empty defaults (the
    // frame's corner, no size) by every sequence without keys, and the copy would take those.
    const auto TakeDefaults = [](TLocationAnimation* Animation) {
        for (int I = 0; I < Animation->GetCount(); ++I)
            if (auto* Live = dynamic_cast<TLiveGameObject*>(Animation->GetChannel(I)))
                Live->TakeDefaultsFromObject();
    };
    TakeDefaults(Template);
    // The copy is owned by the location; the template stays in the collection for later plays.
    auto* Copy = static_cast<TLocationAnimation*>(Template->Clone(this));
    TakeDefaults(Copy);
    StartActive(AniName, Copy);
    return Copy;
}

void TBaseLocation::StartActive(const std::string& AniName, TLocationAnimation* Animation) {
    Animation->SetID(AniName);
    FActiveAnimations.emplace_back(AniName, Animation);
    Animation->SetLocation(this);
    // While loading or locked, the draw helper gets the animation later through RefreshAnimations.
    if (!AniRefreshLocked && !FIsLoading) FDrawHelper->StartAnimation(Animation);
}

void TBaseLocation::StopAnimation(const std::string& AniName) {
    const auto At = std::find_if(FActiveAnimations.begin(), FActiveAnimations.end(),
                                 [&AniName](const auto& Entry) { return Entry.first == AniName; });
    // An unknown name does nothing.
    if (At == FActiveAnimations.end()) return;
    TLocationAnimation* Animation = At->second;
    // The entry leaves the list and the draw helper before the animation is detached and freed.
    FActiveAnimations.erase(At);
    FDrawHelper->StopAnimation(Animation);
    Animation->SetLocation(nullptr);
    TGObject::Free(Animation);
}

void TBaseLocation::StopAllAnimations() {
    while (!FActiveAnimations.empty())
        StopAnimation(FActiveAnimations.back().first);
}

void TBaseLocation::RefreshAnimations() {
    if (FIsLoading || AniRefreshLocked) return;
    // Rebuilds the draw helper's lists from scratch, in the order the animations started.
    FDrawHelper->ClearLists();
    for (const auto& Entry : FActiveAnimations)
        FDrawHelper->StartAnimation(Entry.second);
}

void TBaseLocation::OwnedObjectDestroyed(TGObject* Object) {
    // An animation freed by someone else leaves the playing list.
    std::erase_if(FActiveAnimations, [Object](const auto& Entry) { return Entry.second == Object; });
    TGResource::OwnedObjectDestroyed(Object);
}

TGObject* TBaseLocation::PlayFlowAnimation(const std::string& AniName) {
    LoadAnimations();
    // Gives null instead of PlayAnimation's error when the name is neither playing nor a template.
    if (!FindActiveAnimation(AniName) && !FAnimations->ByName(AniName)) return nullptr;
    return PlayAnimation(AniName);
}

TGObject* TBaseLocation::FindFlowAnimation(const std::string& AniName) {
    return FindActiveAnimation(AniName);
}

// --- Objects ---------------------------------------------------------------------------------------------

std::vector<TGameObject*> TBaseLocation::GameObjectsInOrder() const {
    // A snapshot, so that updates or scripts that add, remove or move objects do not disturb the
    // loop.
    std::vector<TGameObject*> Objects;
    Objects.reserve(std::size_t(FObjects->GetCount()));
    for (int I = 0; I < FObjects->GetCount(); ++I)
        Objects.push_back(FObjects->GetItemsReadOnly(I));
    return Objects;
}

TBaseGameObject* TBaseLocation::FindGameObject(std::string_view ID) {
    const int Index = FObjects->IndexOf(ID);
    return Index < 0 ? nullptr : FObjects->GetItems(Index);
}

int TBaseLocation::IndexOf(const std::string& ID) const {
    return FObjects->IndexOf(ID);
}

void TBaseLocation::AddGameObject(TGameObject* Obj) {
    InsertGameObject(FObjects->GetCount(), Obj);
}

void TBaseLocation::InsertGameObject(int Index, TGameObject* Obj) {
    // A null object and an object already present both raise. The collection and the draw helper
    // get the same index, so their orders stay parallel.
    if (!Obj) throw Error("No game object to add");
    if (FObjects->IndexOf(Obj) >= 0)
        throw Error(Format("Game object %s is in the location already", Obj->GetID().c_str()));
    FObjects->Insert(Index, Obj);
    FDrawHelper->InsertObject(Index, Obj);
    FChanged = true;
    RefreshAnimations();
}

// Counts nested removals; the destructor undoes the count on every exit, including an exception.
struct TBaseLocation::TRemovingObject {
    TBaseLocation* Location;
    explicit TRemovingObject(TBaseLocation* ALocation) : Location(ALocation) { ++Location->FRemovingObject; }
    ~TRemovingObject() { --Location->FRemovingObject; }
};

void TBaseLocation::RemoveGameObject(TGameObject* Obj) {
    const int Index = FObjects->IndexOf(Obj);
    if (Index < 0) return;
    {
        const TRemovingObject Removing(this);
        // The object leaves the draw helper and every animation channel, playing or template,
        // before it leaves the collection.
        const int HelperIndex = FDrawHelper->IndexOfObject(Obj);
        if (HelperIndex >= 0) FDrawHelper->RemoveObject(HelperIndex);
        for (const auto& Entry : FActiveAnimations)
            Entry.second->RemoveGameObjectChannels(Obj);
        FAnimations->RemoveGameObjectChannels(Obj);
        FObjects->Remove(Index);
    }
    FChanged = true;
    RefreshAnimations();
}

void TBaseLocation::BringToFront(TGameObject* Obj) {
    const int Index = FObjects->IndexOf(Obj);
    if (Index < 0) return;
    // The object is moved to the end of both lists, which makes it the last drawn and the first
    // hit.
    FObjects->Move(Index, FObjects->GetCount() - 1);
    FDrawHelper->MoveObject(FDrawHelper->IndexOfObject(Obj), FDrawHelper->GetCount() - 1);
    FChanged = true;
    RefreshAnimations();
}

void TBaseLocation::SendToBack(TGameObject* Obj) {
    const int Index = FObjects->IndexOf(Obj);
    if (Index < 0) return;
    // The object is moved to the start of both lists, so it is drawn first, beneath all others.
    FObjects->Move(Index, 0);
    FDrawHelper->MoveObject(FDrawHelper->IndexOfObject(Obj), 0);
    FChanged = true;
    RefreshAnimations();
}

void TBaseLocation::RunScriptForEachObject(const std::string& Code) {
    for (TGameObject* Obj : GameObjectsInOrder()) {
        // Sender names each object in turn before the code runs, in drawing order.
        RunScript("Sender = " + ScriptReferenceTo(Obj->GetID()), "RunScriptForEachObject");
        RunScript(Code, "RunScriptForEachObject");
    }
}
