/*
 * Implements the location behaviours and fills their registry. The pickable ones extend the base
 * handler chain, either by appending a handler or by overriding a step of it. The others override
 * MouseDown and call the behaviour services for flights, sounds, animations, hints and coins.
 * Several methods read every attribute they need and take a TGameObjectGuard before anything that
 * may run a script, then check the guard before touching the object again. FillLocationBehaviors
 * fixes the registry order that Resolve relies on.
 */
#include "ULocationBehaviors.h"
#include "UBehaviorServices.h"
#include "UGError.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"

namespace {
// Own ends with a comma, so the join stays a valid list. For example, "OnPick," gives
// "OnPick,OnLocationMouseEnter,OnLocationMouseLeave,OnAppearInItems".
std::string WithCommonAttrs(const char* Own) {
    return std::string(Own) + LocationBehaviorCommonAttrs;
}

// The game object of that identifier, or null (told as a data error naming the object and the
// attribute that refers to it).
TGameObject* FindReferencedObject(const TGameObject* Object, const char* Attribute, const std::string& ID) {
    // Without a GameObjectCollector every lookup fails and is reported as a data error.
    TGameObject* Found = GameObjectCollector ? GameObjectCollector->GetByID(ID) : nullptr;
    // The error is reported on each failed lookup. Callers skip their step when the result is
    // null.
    if (!Found)
        ReportDataError(Format("%s of object %s names no game object: %s", Attribute, Object->GetID().c_str(),
                               ID.c_str()));
    return Found;
}
} // namespace

// --- Custom, character, hot spot ----------------------------------------------------------------

std::string TBaseCustomLocationBehavior::GetAttrs() const {
    return WithCommonAttrs("OnLocationMouseDown,");
}

void TBaseCustomLocationBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    (void)Button;
    const std::string Script = Object->GetStrAttr("OnLocationMouseDown");
    SetSender(Object, "OnLocationMouseDown");
    RunObjectScript(Object, "OnLocationMouseDown", Script);
}

void TCharacterLocationBehavior::MouseEnter(TGameObject* Object) {
    // Taken before the inherited script runs, because "OnLocationMouseEnter" may free the object.
    // StartBlinking is then skipped.
    TGameObjectGuard Guard(Object);
    inherited::MouseEnter(Object);
    TBehaviorServices& Services = GetBehaviorServices();
    // Outside a location with characters, this behaviour acts exactly as the custom one.
    if (Guard.IsAlive() && Services.IsLocationWithChars()) Services.StartBlinking(Object);
}

void TCharacterLocationBehavior::MouseLeave(TGameObject* Object) {
    TGameObjectGuard Guard(Object);
    inherited::MouseLeave(Object);
    TBehaviorServices& Services = GetBehaviorServices();
    if (Guard.IsAlive() && Services.IsLocationWithChars()) Services.StopBlinking(Object);
}

void THotSpotLocationBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    TBehaviorServices& Services = GetBehaviorServices();
    // The sound and the highlight need an empty hand, but the inherited script below runs either
    // way.
    if (IsEmptyHand(Services.GetCursorObject())) {
        Services.PlaySound("UI\\GameScreen\\Hidden.ogg");
        Services.HighlightTools();
    }
    // Sets Sender and runs "OnLocationMouseDown" through TBaseCustomLocationBehavior.
    inherited::MouseDown(Object, Button);
}

// --- Pickable, museum ---------------------------------------------------------------------------

TPickableLocationBehavior::TPickableLocationBehavior(TGObject* AOwner)
    : TBasePickableLocationBehavior(AOwner) {
    // Appended after the base handlers, so the find is counted only when no earlier handler
    // stopped the click and the object still exists.
    AddMouseDownHandler([](TPickClick&) { GetBehaviorServices().ObjectPicked(); });
}

std::string TPickableLocationBehavior::GetAttrs() const {
    return WithCommonAttrs("PickCondition,OnPick,OnFirstTimePick,");
}

void TPickableLocationBehavior::CheckIsPickable(TPickClick& Click) {
    // This runs as a handler only after the earlier handlers let the click through, so a Stop seen
    // afterwards comes from the base check.
    inherited::CheckIsPickable(Click);
    TBehaviorServices& Services = GetBehaviorServices();
    if (Click.Stop && !Services.IsSolveButtonVisible()) Services.ReportIncorrectClick();
}

std::string TMuseumLocationBehavior::FlyingConfigName(TGameObject* Object) {
    (void)Object;
    // Object is ignored: every museum object flies with the same configuration.
    return "Museum";
}

// --- Hint, coin ---------------------------------------------------------------------------------

std::string TPickableHintLocationBehavior::GetAttrs() const {
    return WithCommonAttrs("OnPick,");
}

void TPickableHintLocationBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    (void)Button;
    TBehaviorServices& Services = GetBehaviorServices();
    // When the raven cannot take a hint, the click does nothing at all.
    if (!Services.CanTakeHint()) return;
    const std::string Script = Object->GetStrAttr("OnPick");
    // The configuration is chosen before AddHint, so HasHints reflects the hints held before this
    // pick. For example, with none held it is "Hint01FlyOnPlace". The callback looks the services
    // up again when it runs.
    Services.FlyObject(Object, Services.HasHints() ? "Hint01GetInto" : "Hint01FlyOnPlace",
                       [] { GetBehaviorServices().HintFinishedFlying(); });
    Services.RegisterHintPickup();
    Services.AddHint();
    // The script was read before the flight and runs last, without Sender being set.
    RunObjectScript(Object, "OnPick", Script);
}

void TPickableCoinLocationBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    (void)Button;
    TBehaviorServices& Services = GetBehaviorServices();
    // At zero or fewer objects left, the coin stays where it is.
    if (Services.SimpleItemsLeft() <= 0) return;
    // The coin is counted in the flight callback, not at the click.
    Services.FlyObject(Object, "Coin", [] { GetBehaviorServices().AddCoin(); });
}

// --- Animation runner ---------------------------------------------------------------------------

std::string TAnimationRunnerLocationBehavior::GetAttrs() const {
    return WithCommonAttrs("Animation,OnPlayAnimation,ZoomToObject,");
}

void TAnimationRunnerLocationBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    (void)Button;
    // Read before anything runs: the animation or the script may free the object.
    const std::string Animation = Object->GetStrAttr("Animation");
    const std::string Script = Object->GetStrAttr("OnPlayAnimation");
    const std::string ZoomTo = Object->GetStrAttr("ZoomToObject");
    // Taken before the animation plays, so the script below is skipped if the animation frees the
    // object.
    TGameObjectGuard Guard(Object);
    GetBehaviorServices().PlayLocationAnimation(Animation);
    if (!Script.empty() && Guard.IsAlive()) {
        SetSender(Object, "OnPlayAnimation");
        RunObjectScript(Object, "OnPlayAnimation", Script);
    }
    if (ZoomTo.empty()) return;
    // A zoom state waits until its object is taken: one without an object would never end.
    if (TGameObject* Zoomed = FindReferencedObject(Object, "ZoomToObject", ZoomTo))
        GetBehaviorServices().QueueZoomedObject(Zoomed);
}

// --- Object twin --------------------------------------------------------------------------------

std::string TObjectTwinLocationBehavior::GetAttrs() const {
    return WithCommonAttrs("TwinObject,OnClick,");
}

void TObjectTwinLocationBehavior::MouseDown(TGameObject* Object, TGMouseButton Button) {
    (void)Button;
    const std::string TwinID = Object->GetStrAttr("TwinObject");
    const std::string Script = Object->GetStrAttr("OnClick");
    TGameObjectGuard Guard(Object);
    TBehaviorServices& Services = GetBehaviorServices();
    // A refused flight leaves the object where it was; its twin must not reach the inventory
    // alone (a second click would bring it again).
    if (!Services.FlyToInventory(Object, FlyingConfigName(Object))) return;
    // The twin moves only after the flight is accepted. An unknown twin is reported and skipped,
    // and the script below still runs.
    if (!TwinID.empty())
        if (TGameObject* Twin = FindReferencedObject(Object, "TwinObject", TwinID))
            Services.MoveToInventory(Twin);
    // Checked again because the object may no longer exist after the flight and the twin's move.
    if (!Script.empty() && Guard.IsAlive()) {
        SetSender(Object, "OnClick");
        RunObjectScript(Object, "OnClick", Script);
    }
}

// --- Registry -----------------------------------------------------------------------------------

void FillLocationBehaviors(TLocationGameObjectBehaviorCollection& Collection) {
    // The custom behaviour is the only one here with an empty name. Resolve gives it to objects
    // naming an unknown behaviour.
    Collection.Add(new TCustomLocationBehavior(&Collection));
    Collection.Add(new TPickableLocationBehavior(&Collection));
    Collection.Add(new TPickableHintLocationBehavior(&Collection));
    Collection.Add(new TPickableCoinLocationBehavior(&Collection));
    Collection.Add(new TMuseumLocationBehavior(&Collection));
    Collection.Add(new TAnimationRunnerLocationBehavior(&Collection));
    Collection.Add(new TObjectTwinLocationBehavior(&Collection));
    Collection.Add(new TCharacterLocationBehavior(&Collection));
    Collection.Add(new THotSpotLocationBehavior(&Collection));
}
