#include "LintLocation.h"

#include "LintAttributes.h"
#include "LintContext.h"
#include "LintLibrary.h"
#include "LintReport.h"
#include "LintScripts.h"
#include "UBaseLocation.h"
#include "UDynProperties.h"
#include "UGAnimation.h"
#include "UGError.h"
#include "UGFileSystem.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameObjectCollection.h"
#include "ULiveGameObject.h"
#include "ULocationClassRegistry.h"
#include "ULocationEvents.h"

#include <array>
#include <set>
#include <string_view>
#include <utility>

namespace {

// The location's attributes that hold scripts, evaluated on their events.
constexpr std::array<const char*, 10> EventScriptAttributes = {
    "OnLoad", "OnActivate", "OnAfterFadeIn",   "OnUpdate",      "OnAfterObjectPick", "OnInteractionScript",
    "OnHint", "OnSolve",    "OnActivateMusic", "OnMusicHandler"};

// The location's other attributes, with the kind of value the loader reads.
constexpr std::array<const char*, 3> TextAttributes = {"ID", "Name", "Class"};
constexpr std::array<const char*, 2> NumberAttributes = {"VisitCount", "ItemsPageCount"};
constexpr std::array<const char*, 10> BooleanAttributes = {
    "IsInterfaceVisible",      "KeepToolsOpened",     "KeepBookOpened",
    "ForceBookClosed",         "IsSolveVisible",      "IsInControlWithoutInterface",
    "IsResetCursorDisallowed", "IsShuffleDisallowed", "IsSkipAllDisallowed",
    "AllowPocketWatchClicking"};

// Elements of a saved game's form: an authored document has none, and the player reads them.
bool SavedGamePart(const TGXMLNode& Element) {
    const std::string& Name = Element.GetName();
    return Name == "ActiveAnimations" || Name == "ItemsDistribution" || Name == "FlowControl" ||
           Name == "GoalStack" || Name == "ActiveEvents";
}

// The object attributes that name resources.
constexpr std::array<const char*, 7> ObjectResourceAttributes = {
    "GfxURL", "IconURL", "TakenURL", "CursorURL", "BackPackCursorURL", "PickingSfx", "UsingSfx"};

// Game object identifiers compare ignoring letter case.
std::string UpperKey(std::string Text) {
    for (char& Ch : Text)
        if (Ch >= 'a' && Ch <= 'z') Ch = char(Ch - 'a' + 'A');
    return Text;
}

class TLocationLint {
public:
    TLocationLint(TLintContext& Context, const std::string& File) : C(Context), FFile(File) {}

    // Reads the document as the location's loader does; each fault is a data error of the
    // current document scope.
    void Load(const TGXMLNode& Root);
    void CheckScripts(const TGXMLNode& Root);
    // Elements whose loading failed part way: what follows the fault was not read.
    bool Failed(const TGXMLNode& Element) const { return FFailed.contains(&Element); }

private:
    // URL names a resource of the data: through the library, which reports a missing one at the
    // line of Element.
    void Reference(const TGXMLNode& Element, const std::string& URL) {
        if (URL.empty()) return;
        TGDataDocumentScope::NoteLine(Element.GetLine());
        try {
            C.Library.GetResourceEx(URL, false);
        } catch (const std::exception& E) {
            ReportDataError(ReportText(E));
        }
    }
    void LocationReference(const TGXMLNode& Element, const std::string& Name) {
        if (Name.empty()) return;
        TGDataDocumentScope::NoteLine(Element.GetLine());
        const std::string File = "loc\\" + FixURLSlashes(Name);
        if (!C.FileSystem.FileExists(File))
            ReportDataError(Format("Location \"%s\" not found", Name.c_str()));
    }
    void LoadObject(const TGXMLNode& Node);
    void LoadAnimation(const TGXMLNode& Node);

    TLintContext& C;
    std::string FFile;
    std::set<std::string> FObjectIDs; // upper case
    std::set<const TGXMLNode*> FFailed;
    TGPtr<TLocationGameObjectBehaviorCollection> FLocationBehaviors = MakeLocationBehaviors();
    TGPtr<TInventoryGameObjectBehaviorCollection> FInventoryBehaviors = MakeInventoryBehaviors();
};

// What the location's own loader does not check: the resources, locations and behaviours the
// document names, and the objects its animations play. Each fault is a data error of the current
// document scope.
void TLocationLint::Load(const TGXMLNode& Root) {
    if (Root.GetName() != "Location") {
        ReportDataError(Format("The document element is \"%s\", not \"Location\"", Root.GetName().c_str()));
        return;
    }
    for (const char* Name : TextAttributes)
        Root.GetStrAttrDef(Name, "");
    for (const char* Name : EventScriptAttributes)
        Root.GetStrAttrDef(Name, "");
    for (const char* Name : NumberAttributes)
        Root.GetIntAttrDef(Name, 0);
    for (const char* Name : BooleanAttributes)
        Root.GetBoolAttrDef(Name, false);
    Root.GetStrAttrDef("ComplexAnimations", "");
    Root.GetStrAttrDef("PocketWatchTime", "00:00");
    Reference(Root, Root.GetStrAttrDef("LoopedSfx", ""));
    TDynProperties Attributes;
    Attributes.LoadFromXML(Root);
    for (const TGXMLNode* Node : Root.GetChilds("Object"))
        LoadObject(*Node);
    for (const TGXMLNode* Animations : Root.GetChilds("Animations"))
        for (const TGXMLNode* Node : Animations->GetChilds("Animation"))
            LoadAnimation(*Node);
    for (const TGXMLNode* Tracks : Root.GetChilds("Tracks")) {
        Tracks->GetIntAttrDef("PauseBetweenTracks", 7000);
        for (const TGXMLNode* Track : Tracks->GetChilds("Track"))
            Reference(*Track, Track->GetStrAttr("URL"));
    }
    for (const TGXMLNode* Events : Root.GetChilds("Events")) {
        TLocationEvents Templates;
        Templates.LoadFromXML(Events);
        for (const TGXMLNode* Event : Events->GetChilds("LocationEvent"))
            for (const TGXMLNode* Step : Event->GetChilds("EventState"))
                for (const char* Name : {"SfxURL", "MusicURL"})
                    if (Step->HasAttr(Name)) Reference(*Step, Step->GetStrAttr(Name));
    }
    for (const char* Name : {"RequiredResource", "UnloadResource"})
        for (const TGXMLNode* Node : Root.GetChilds(Name))
            Reference(*Node, Node->GetStrAttr("Value"));
    for (const char* Name : {"RequiredLocation", "PreloadLocation", "UnloadLocation"})
        for (const TGXMLNode* Node : Root.GetChilds(Name))
            LocationReference(*Node, Node->GetStrAttr("Value"));
}

void TLocationLint::LoadObject(const TGXMLNode& Node) {
    TGameObject Object;
    try {
        Object.LoadFromXML(Node);
    } catch (const std::exception& E) {
        ReportDataError(ReportText(E));
        FFailed.insert(&Node);
        return;
    }
    FObjectIDs.insert(UpperKey(Object.GetID()));
    for (const char* Name : ObjectResourceAttributes)
        Reference(Node, Node.GetStrAttrDef(Name, ""));
    // The behaviour names choose what a click does: a name no behaviour has is the plain one.
    TGDataDocumentScope::NoteLine(Node.GetLine());
    const std::string& Location = Object.GetLocationBehaviorName();
    if (!FLocationBehaviors->GetByName(Location))
        ReportDataError(
            Format("Unknown behaviour \"%s\" of object %s", Location.c_str(), Object.GetID().c_str()));
    const std::string& Inventory = Object.GetInventoryBehaviorName();
    if (!FInventoryBehaviors->GetByName(Inventory))
        ReportDataError(
            Format("Unknown behaviour \"%s\" of object %s", Inventory.c_str(), Object.GetID().c_str()));
}

void TLocationLint::LoadAnimation(const TGXMLNode& Node) {
    const std::string& ID = Node.GetStrAttr("ID");
    TGAnimation Animation;
    try {
        Animation.LoadFromXML(&C.Library, Node);
    } catch (const std::exception& E) {
        ReportDataError(ReportText(E));
        FFailed.insert(&Node);
        return;
    }
    // A channel that plays a game object finds it by identifier among the location's objects.
    for (const TGXMLNode* Channel : Node.GetChilds("Channel")) {
        const std::string Object = Channel->GetStrAttrDef("GameObjectId", "");
        if (Object.empty() || FObjectIDs.contains(UpperKey(Object))) continue;
        TGDataDocumentScope::NoteLine(Channel->GetLine());
        ReportDataError(
            Format("Animation \"%s\" names no game object of the location: %s", ID.c_str(), Object.c_str()));
    }
}

void TLocationLint::CheckScripts(const TGXMLNode& Root) {
    std::vector<TLintScriptPiece> Code;
    for (const TGXMLNode* Script : Root.GetChilds("Script"))
        Code.push_back({Script->GetText(), Script->GetLine()});
    C.Scripts.Check(C.Report, FFile, "Script", Code, lskProgram);
    for (const char* Name : EventScriptAttributes)
        if (const int At = Root.FindAttr(Name); At >= 0)
            C.Scripts.Check(C.Report, FFile, Name, {{Root.GetAttribute(At).AsString, Root.GetLine()}},
                            lskEval);
    // Objects' event scripts are their attributes named "On...".
    for (const TGXMLNode* Object : Root.GetChilds("Object")) {
        const std::string ID = Object->GetStrAttrDef("ID", "");
        for (const TGXMLNode* Props : Object->GetChilds("DynProperties"))
            for (const TGXMLNode* Prop : Props->GetChilds("DynProperty")) {
                const std::string Name = Prop->GetStrAttrDef("Name", "");
                if (Name.size() > 2 && Name.starts_with("On") && Name[2] >= 'A' && Name[2] <= 'Z')
                    C.Scripts.Check(C.Report, FFile, ID + "." + Name,
                                    {{Prop->GetStrAttrDef("Value", ""), Prop->GetLine()}}, lskEval);
            }
    }
}

} // namespace

void LintLocation(TLintContext& Context, const std::string& File, const TGXMLNode& Root) {
    TLocationLint Lint(Context, File);
    {
        TGDataDocumentScope Document(File);
        TLiveGameObject::Register();
        // The location as the game builds it (its class, attributes, objects, animations, events
        // and lists), with a registry of its own, so that locations do not meet each other's objects.
        TGameObjectCollection* const Previous =
            std::exchange(GameObjectCollector, new TGameObjectCollection(nullptr, true));
        try {
            const std::string URL = File.substr(File.find_first_of("\\/") + 1);
            TGPtr<TBaseLocation> Location = CreateLocationFromXML(nullptr, nullptr, URL, Root);
            Location->LoadAnimations();
        } catch (const std::exception& E) {
            ReportDataError(ReportText(E));
        }
        TGObject::Free(std::exchange(GameObjectCollector, Previous));
        try {
            Lint.Load(Root);
        } catch (const std::exception& E) {
            ReportDataError(ReportText(E));
            return;
        }
    }
    ReportUnreadAttributes(Context.Report, Context.Reads, File, Root, [&](const TGXMLNode& Element) {
        return SavedGamePart(Element) || Lint.Failed(Element);
    });
    Lint.CheckScripts(Root);
}
