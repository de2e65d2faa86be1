/*
 * Turns game-object events into script runs, gives the base behaviours their default handlers,
 * runs the pickable behaviour's click chain, guards against objects freed mid-click, and keeps the
 * typed behaviour collections and their global registries. A pick click passes through a fixed
 * list of handlers built in the constructor. Any handler may set Stop, and the chain also ends
 * once the clicked object is freed. Scripts go through the global ScriptProcessor under a name of
 * the form ID.Event, and nothing runs when the script is empty or there is no processor.
 * CreateGlobalBehaviors must run once, after the application exists and before any behaviour
 * lookup.
 */
#include "UGameObjectBehavior.h"
#include "UBehaviorServices.h"
#include "UGApp.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UGameObject.h"
#include "UInventoryBehaviors.h"
#include "ULocationBehaviors.h"
#include "UScriptProcessor.h"

#include <cctype>
#include <utility>

// Null until CreateGlobalBehaviors fills them; the lookups at the end raise while they are null.
TLocationGameObjectBehaviorCollection* LocationBehaviors = nullptr;
TInventoryGameObjectBehaviorCollection* InventoryBehaviors = nullptr;

// --- Script helpers -----------------------------------------------------------------------------

namespace {
// True for an identifier that can follow "O." directly: not empty, no leading digit, and only
// letters, digits, '_' and '$'. "Key2" passes; "2Key" and "Old key" do not.
bool IsScriptName(std::string_view ID) {
    if (ID.empty() || std::isdigit(static_cast<unsigned char>(ID[0]))) return false;
    for (const char C : ID)
        if (!std::isalnum(static_cast<unsigned char>(C)) && C != '_' && C != '$') return false;
    return true;
}
} // namespace

// Builds a script expression for the object of that identifier: "Door_1" gives O.Door_1, while
// "Old door" gives O["Old door"], with quotes and backslashes escaped by a backslash.
std::string ScriptReferenceTo(std::string_view ID) {
    if (IsScriptName(ID)) return "O." + std::string(ID);
    std::string Quoted = "O[\"";
    for (const char C : ID) {
        if (C == '"' || C == '\\') Quoted += '\\';
        if (C == '\n' || C == '\r') continue; // an identifier never holds a line break
        Quoted += C;
    }
    return Quoted + "\"]";
}

// Object must not be null. For object Chest and event OnPick the run is named "Chest.OnPick".
void RunObjectScript(const TGameObject* Object, std::string_view Event, const std::string& Script) {
    if (Script.empty() || !ScriptProcessor) return;
    ScriptProcessor->Eval(Script, Object->GetID() + "." + std::string(Event));
}

// Runs an assignment such as "Sender = O.Chest" under the same ID.Event name, so the event script
// that follows can reach its object.
void SetSender(const TGameObject* Object, std::string_view Event) {
    RunObjectScript(Object, Event, "Sender = " + ScriptReferenceTo(Object->GetID()));
}

// Sets Sender even when the event attribute is empty, unlike MouseLeave, which checks first.
void RunObjectEvent(const TGameObject* Object, std::string_view Event) {
    SetSender(Object, Event);
    RunObjectScript(Object, Event, Object->GetStrAttr(std::string(Event)));
}

// Empty, null and object (dispatch) results count as false instead of raising; any other value
// goes through AsBoolean.
bool ScriptResultIsTrue(const TGOleVariant& Value) {
    if (Value.IsEmpty() || Value.IsNull() || Value.IsDispatch()) return false;
    try {
        return Value.AsBoolean();
    } catch (const EConvertError&) {
        return false; // a text that is no Boolean and no number
    }
}

// Strips every leading and trailing byte up to the space, control characters included: "\t Key \r"
// becomes "Key". An all-blank text gives an empty string.
std::string TrimBlanks(std::string_view Text) {
    const auto IsBlank = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return std::string(Text);
}

// Splits List at commas and compares each trimmed entry with ID exactly, letter case counting.
// "Key, Lamp" lists "Lamp". An empty list or a trailing comma yields an empty entry, which matches
// an empty ID. Start passes the list's size after the last entry, which ends the loop.
bool IdentifierListed(std::string_view List, std::string_view ID) {
    std::size_t Start = 0;
    while (Start <= List.size()) {
        std::size_t End = List.find(',', Start);
        if (End == std::string_view::npos) End = List.size();
        if (TrimBlanks(List.substr(Start, End - Start)) == ID) return true;
        Start = End + 1;
    }
    return false;
}

// --- Behaviours ---------------------------------------------------------------------------------

bool TGameObjectBehavior::ConditionsMet(TGameObject* Item, TGameObject* Target) {
    (void)Item;
    (void)Target;
    return false;
}

std::string TLocationGameObjectBehavior::FlyingConfigName(TGameObject* Object) {
    return Object->GetIsTool() ? "Tool" : "Default";
}

void TLocationGameObjectBehavior::AppearInItems(TGameObject* Object) {
    RunObjectEvent(Object, "OnAppearInItems");
}

// Does nothing; the pickable chain still calls it as its first handler.
void TLocationGameObjectBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    (void)Object;
    (void)Button;
}

void TLocationGameObjectBehavior::MouseEnter(TGameObject* Object) {
    RunObjectEvent(Object, "OnLocationMouseEnter");
}

// When the object has no leave script, nothing runs, not even the Sender assignment.
void TLocationGameObjectBehavior::MouseLeave(TGameObject* Object) {
    const std::string Script = Object->GetStrAttr("OnLocationMouseLeave");
    if (Script.empty()) return;
    SetSender(Object, "OnLocationMouseLeave");
    RunObjectScript(Object, "OnLocationMouseLeave", Script);
}

void TInventoryGameObjectBehavior::MouseDown(TGameObject* Item, TGMouseButton Button) {
    (void)Item;
    (void)Button;
}

void TInventoryGameObjectBehavior::Act(TGameObject* Item, TGameObject* Target) {
    (void)Item;
    (void)Target;
}

// --- Pickable base ------------------------------------------------------------------------------

TBasePickableLocationBehavior::TBasePickableLocationBehavior(TGObject* AOwner)
    : TLocationGameObjectBehavior(AOwner) {
    // The handlers run in the order they are added here, and any handler that sets Stop ends the
    // click.
    AddMouseDownHandler(
        [this](TPickClick& Click) { TLocationGameObjectBehavior::MouseDown(Click.Object, Click.Button); });
    AddMouseDownHandler([](TPickClick& Click) {
        // A click with an item in hand picks nothing.
        if (!IsEmptyHand(GetBehaviorServices().GetCursorObject())) Click.Stop = true;
    });
    AddMouseDownHandler([this](TPickClick& Click) { CheckIsPickable(Click); });
    AddMouseDownHandler([](TPickClick& Click) {
        // When present and a processor exists, the condition must yield true; a false, empty or
        // unconvertible result stops the pick.
        const std::string Condition = Click.Object->GetStrAttr("PickCondition");
        if (Condition.empty() || !ScriptProcessor) return;
        const TGOleVariant Result =
            ScriptProcessor->Eval(Condition, Click.Object->GetID() + ".PickCondition");
        if (!ScriptResultIsTrue(Result)) Click.Stop = true;
    });
    // Sender is set before the graphic change and the flight, so it is in place when
    // OnFirstTimePick and OnPick run.
    AddMouseDownHandler([](TPickClick& Click) { SetSender(Click.Object, "OnPick"); });
    AddMouseDownHandler([](TPickClick& Click) {
        TGameObject* Object = Click.Object;
        // On the first take only, an object with a non-blank taken graphic switches to it before
        // it flies; the URL is used untrimmed.
        if (Object->GetTakingCount() == 0 && !TrimBlanks(Object->GetTakenURL()).empty())
            Object->SetGfxURL(Object->GetTakenURL());
    });
    // A refused flight stops the chain, so no pick script runs.
    AddMouseDownHandler([this](TPickClick& Click) { FlyToInventory(Click); });
    AddMouseDownHandler([](TPickClick& Click) {
        // OnFirstTimePick may free the object; in that case OnPick is not run on it.
        TGameObjectGuard Guard(Click.Object);
        if (Click.FirstTime) {
            RunObjectScript(Click.Object, "OnFirstTimePick", Click.Object->GetStrAttr("OnFirstTimePick"));
            if (!Guard.IsAlive()) return;
        }
        RunObjectScript(Click.Object, "OnPick", Click.Object->GetStrAttr("OnPick"));
    });
}

void TBasePickableLocationBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    if (!Object) return;
    TGameObjectGuard Guard(Object);
    TPickClick Click;
    Click.Object = Object;
    Click.Button = Button;
    // Recorded before the flight, which raises TakingCount, so the last handler still knows this
    // was the first pick.
    Click.FirstTime = Object->GetTakingCount() == 0;
    // The handlers stay where they are while they run: behaviours are made once and never change
    // their list after construction.
    for (const THandler& Handler : FMouseDownHandlers) {
        Handler(Click);
        // Ending on a freed object keeps later handlers from touching it.
        if (Click.Stop || !Guard.IsAlive()) break;
    }
}

// The object must be listed on the current item page and not be hidden. With no current page,
// nothing can be picked.
void TBasePickableLocationBehavior::CheckIsPickable(TPickClick& Click) {
    TBehaviorServices& Services = GetBehaviorServices();
    if (!Services.HasCurrentItemPage() || !Services.IsOnCurrentItemPage(Click.Object) ||
        Click.Object->IsHidden())
        Click.Stop = true;
}

void TBasePickableLocationBehavior::FlyToInventory(TPickClick& Click) {
    if (!GetBehaviorServices().FlyToInventory(Click.Object, FlyingConfigName(Click.Object)))
        Click.Stop = true;
}

// --- Guard --------------------------------------------------------------------------------------

TGameObjectGuard::TGameObjectGuard(TGameObject* AObject) : FObject(AObject) {
    // Subscribes to the object's destroy notice, so the pointer is cleared when a script frees the
    // object.
    if (FObject)
        Subscribe(static_cast<TGObject*>(FObject), &TGObject::NotifyDestroy, this,
                  &TGameObjectGuard::OnObjectDestroyed);
}

void TGameObjectGuard::OnObjectDestroyed(TGObject* Sender) {
    // Only a notice from the watched object clears the pointer.
    if (Sender == static_cast<TGObject*>(FObject)) FObject = nullptr;
}

// --- Collections --------------------------------------------------------------------------------

namespace {
// Raises EInvalidCast unless Item is a T, naming Item's class (or nil) and the collection's class.
// This is how each collection refuses a behaviour of the wrong kind.
template <typename T> void CheckItem(const TGCollection* Collection, TGObject* Item) {
    if (!dynamic_cast<T*>(Item))
        throw EInvalidCast(Format("Invalid class typecast: %s in %s", Item ? Item->ClassName() : "nil",
                                  Collection->ClassName()));
}
} // namespace

TGameObjectBehavior* TGameObjectBehaviorCollection::GetByName(std::string_view Name) const {
    const int Index = IndexOf(Name);
    return Index < 0 ? nullptr : GetItem(Index);
}

// Returns the first behaviour whose name equals Name exactly, letter case counting, or -1 when
// none does.
int TGameObjectBehaviorCollection::IndexOf(std::string_view Name) const {
    for (int I = 0; I < GetCount(); ++I)
        if (GetItem(I)->GetName() == Name) return I;
    return -1;
}

// The type is checked before the base collection takes the item, so a wrong item is never added.
int TGameObjectBehaviorCollection::Add(TGObject* Item) {
    CheckItem<TGameObjectBehavior>(this, Item);
    return TGCollection::Add(Item);
}

void TGameObjectBehaviorCollection::Insert(int Index, TGObject* Item) {
    CheckItem<TGameObjectBehavior>(this, Item);
    TGCollection::Insert(Index, Item);
}

// Falls back to the behaviour named by the empty string, or null when there is none. Each unknown
// name is reported once per collection, with the first object that asked for it; later lookups of
// the same name stay silent.
TGameObjectBehavior* TGameObjectBehaviorCollection::Resolve(std::string_view Name,
                                                            std::string_view ObjectID) {
    if (TGameObjectBehavior* Found = GetByName(Name)) return Found;
    if (FReportedNames.insert(std::string(Name)).second) {
        std::string Message = Format("Unknown behaviour \"%.*s\"", int(Name.size()), Name.data());
        if (!ObjectID.empty()) Message += Format(" of object %.*s", int(ObjectID.size()), ObjectID.data());
        ReportDataError(Message);
    }
    return GetByName("");
}

// Each derived collection checks its own kind, then the base checks the general behaviour kind
// again.
int TLocationGameObjectBehaviorCollection::Add(TGObject* Item) {
    CheckItem<TLocationGameObjectBehavior>(this, Item);
    return TGameObjectBehaviorCollection::Add(Item);
}

void TLocationGameObjectBehaviorCollection::Insert(int Index, TGObject* Item) {
    CheckItem<TLocationGameObjectBehavior>(this, Item);
    TGameObjectBehaviorCollection::Insert(Index, Item);
}

int TInventoryGameObjectBehaviorCollection::Add(TGObject* Item) {
    CheckItem<TInventoryGameObjectBehavior>(this, Item);
    return TGameObjectBehaviorCollection::Add(Item);
}

void TInventoryGameObjectBehaviorCollection::Insert(int Index, TGObject* Item) {
    CheckItem<TInventoryGameObjectBehavior>(this, Item);
    TGameObjectBehaviorCollection::Insert(Index, Item);
}

// --- Registries ---------------------------------------------------------------------------------

TGPtr<TLocationGameObjectBehaviorCollection> MakeLocationBehaviors() {
    TGPtr<TLocationGameObjectBehaviorCollection> Collection(new TLocationGameObjectBehaviorCollection());
    FillLocationBehaviors(*Collection);
    return Collection;
}

TGPtr<TInventoryGameObjectBehaviorCollection> MakeInventoryBehaviors() {
    TGPtr<TInventoryGameObjectBehaviorCollection> Collection(new TInventoryGameObjectBehaviorCollection());
    FillInventoryBehaviors(*Collection);
    return Collection;
}

void CreateGlobalBehaviors() {
    // Raises without an application, or when either collection already exists.
    if (!App || LocationBehaviors || InventoryBehaviors) throw Error();
    // Both collections are made before either global is set, so a failure in making either leaves
    // both globals null.
    TGPtr<TLocationGameObjectBehaviorCollection> Location = MakeLocationBehaviors();
    TGPtr<TInventoryGameObjectBehaviorCollection> Inventory = MakeInventoryBehaviors();
    LocationBehaviors = Location.release();
    InventoryBehaviors = Inventory.release();
    // Registers the cleanup with the application's globals as "Behaviors". It frees both
    // collections and nulls the pointers, after which the lookups raise again.
    App->GetGlobals().Adopt("Behaviors", [] {
        TGObject::Free(std::exchange(LocationBehaviors, nullptr));
        TGObject::Free(std::exchange(InventoryBehaviors, nullptr));
    });
}

// An unknown behaviour name is reported with the object's identifier and falls back to the unnamed
// behaviour.
TLocationGameObjectBehavior* GetLocationBehavior(const TGameObject* Object) {
    if (!LocationBehaviors) throw Error("The behaviours are not made");
    return LocationBehaviors->Resolve(Object->GetLocationBehaviorName(), Object->GetID());
}

TInventoryGameObjectBehavior* GetInventoryBehavior(const TGameObject* Object) {
    if (!InventoryBehaviors) throw Error("The behaviours are not made");
    return InventoryBehaviors->Resolve(Object->GetInventoryBehaviorName(), Object->GetID());
}
