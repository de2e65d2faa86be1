/*
 * Implements the two inventory behaviours. The custom one only runs the item's
 * "OnInventoryMouseDown" on a press. "Actable" puts the item on the cursor when it is pressed.
 * When the held item is then pressed on a location object, Act decides whether a manual handler
 * takes over, the action script runs, or the item goes back to the inventory. Scripts run through
 * RunObjectScript and cursor and sound effects through GetBehaviorServices().
 */
#include "UInventoryBehaviors.h"
#include "UBehaviorServices.h"
#include "UGameObject.h"
#include "ULocationBehaviors.h"

void TCustomInventoryBehavior::MouseDown(TGameObject* Item, TGMouseButton Button) {
    (void)Button;
    RunObjectScript(Item, "OnInventoryMouseDown", Item->GetStrAttr("OnInventoryMouseDown"));
}

std::string TActableInventoryBehavior::GetAttrs() const {
    return "OnInventoryMouseDown,InventoryTargetObject,InventoryRefuseMsg,InventoryRefuseMsgPosition,"
           "InventoryAction,InventoryManualHandler";
}

bool TActableInventoryBehavior::ConditionsMet(TGameObject* Item, TGameObject* Target) {
    if (!Item || !Target) return false;
    const std::string Targets = Item->GetStrAttr("InventoryTargetObject");
    return !Targets.empty() && IdentifierListed(Targets, Target->GetID());
}

void TActableInventoryBehavior::MouseDown(TGameObject* Item, TGMouseButton Button) {
    (void)Button;
    const std::string Script = Item->GetStrAttr("OnInventoryMouseDown");
    // The item is on the cursor before the script runs, so the script sees it already in hand.
    GetBehaviorServices().PutItemOnCursor(Item);
    RunObjectScript(Item, "OnInventoryMouseDown", Script);
}

void TActableInventoryBehavior::Act(TGameObject* Item, TGameObject* Target) {
    if (!Item || !Target) return;
    // Everything is read before a script runs: a script may free the item or the target.
    const std::string Manual = Item->GetStrAttr("InventoryManualHandler");
    const std::string Targets = Item->GetStrAttr("InventoryTargetObject");
    const std::string Action = Item->GetStrAttr("InventoryAction");
    const std::string UsingSfx = Item->GetUsingSfxURL();
    // An empty list matches any target. For example, "Door, Chest" matches the target "Chest" but
    // not "chest", because blanks are ignored and letter case counts.
    const bool Matches = Targets.empty() || IdentifierListed(Targets, Target->GetID());
    const bool TakesMouse = Target->GetAllowMouse();
    // Decides the refused case only: on a zoom spot or a character the item stays on the cursor
    // instead of returning.
    const bool KeepsItem = Target->GetCursorURL() == ZoomCursorURL ||
                           Target->GetLocationBehaviorName() == TCharacterLocationBehavior::BehaviorName;
    // Two separate evaluations set the script globals Sender and Target before any of the item's
    // own scripts, so both the manual handler and the action can use them.
    RunObjectScript(Item, "Act", "Sender = " + ScriptReferenceTo(Item->GetID()));
    RunObjectScript(Item, "Act", "Target = " + ScriptReferenceTo(Target->GetID()));
    // A manual handler replaces everything below: no using sound, no target check and no return of
    // the item.
    if (!Manual.empty()) {
        RunObjectScript(Item, "InventoryManualHandler", Manual);
        return;
    }
    TBehaviorServices& Services = GetBehaviorServices();
    if (!UsingSfx.empty()) Services.PlaySound(UsingSfx);
    // A listed target that does not take the mouse falls to the refused branch, like an unlisted
    // one.
    if (Matches && TakesMouse)
        RunObjectScript(Item, "InventoryAction", Action);
    else if (!KeepsItem)
        Services.ResetCursorAndReturnItem();
}

void FillInventoryBehaviors(TInventoryGameObjectBehaviorCollection& Collection) {
    Collection.Add(new TCustomInventoryBehavior(&Collection));
    Collection.Add(new TActableInventoryBehavior(&Collection));
}
