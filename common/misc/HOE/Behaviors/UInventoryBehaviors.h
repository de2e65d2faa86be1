#pragma once
// The behaviours of items in the inventory, registered in InventoryBehaviors in this order:
// custom (empty name), "Actable".

#include "UGameObjectBehavior.h"

// The behaviour of an item whose inventory behaviour name is empty: a press runs its
// "OnInventoryMouseDown" (Sender is not set).
class TCustomInventoryBehavior : public TInventoryGameObjectBehavior {
    TG_CLASS(TCustomInventoryBehavior, TInventoryGameObjectBehavior)
    using TInventoryGameObjectBehavior::TInventoryGameObjectBehavior;

    std::string GetAttrs() const override { return "OnInventoryMouseDown"; }
    void MouseDown(TGameObject* Item, TGMouseButton Button) override;
};

// A tool the player takes in hand and uses on objects of the location:
//   "InventoryTargetObject"       the comma-separated identifiers of the objects it acts on (empty:
//                                 any object that takes the mouse);
//   "InventoryAction"             the script run on a listed target;
//   "InventoryManualHandler"      a script that, when present, decides alone what a use does;
//   "InventoryRefuseMsg", "InventoryRefuseMsgPosition"
//                                 a refusal text and where it would be said (listed for the editor;
//                                 a refused use only returns the item to the inventory).
class TActableInventoryBehavior : public TInventoryGameObjectBehavior {
    TG_CLASS(TActableInventoryBehavior, TInventoryGameObjectBehavior)
    using TInventoryGameObjectBehavior::TInventoryGameObjectBehavior;

    // The cursor picture of zoom spots, on which a refused use keeps the item in hand.
    static constexpr const char* ZoomCursorURL = "Cursors\\Zoom.ani";

    std::string GetName() const override { return "Actable"; }
    std::string GetAttrs() const override;
    // Whether Target is listed in Item's "InventoryTargetObject": false without a target or with
    // an empty list (the cursor shows no use then, though Act acts).
    bool ConditionsMet(TGameObject* Item, TGameObject* Target) override;
    // The item goes on the cursor; then "OnInventoryMouseDown" runs.
    void MouseDown(TGameObject* Item, TGMouseButton Button) override;
    // Sender becomes Item and Target the target. "InventoryManualHandler", when present, runs
    // alone. Otherwise the item's using sound plays; on a target that is listed (or any target
    // when the list is empty) and takes the mouse, "InventoryAction" runs; on any other target the
    // item returns to the inventory, except on zoom spots and characters. Nothing without both.
    void Act(TGameObject* Item, TGameObject* Target) override;
};

// Adds one of each, in registry order, to Collection (which owns them).
void FillInventoryBehaviors(TInventoryGameObjectBehaviorCollection& Collection);
