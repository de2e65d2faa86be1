#pragma once
// What a click on a game object does. Each object names one location behaviour (used while it lies
// in a location) and one inventory behaviour (used while it is in the inventory); a behaviour is a
// stateless singleton that receives the object and reacts: it picks the object up, plays an
// animation, runs the object's event scripts, counts a coin or a hint, or makes an item usable on
// another object. The scripts are attributes of the object with fixed names ("OnPick",
// "OnLocationMouseDown", ...); each behaviour lists the attribute names it uses (GetAttrs), so the
// editor knows what to offer.
//
// Behaviours reach the game screen, the location, the player and the raven only through
// GetBehaviorServices(), and run scripts through the global ScriptProcessor (nothing runs without
// one). An event script runs under the name "<ID>.<event>", so that its errors say where they are.
// Main thread only.

#include "UGObject.h"
#include "UGVariant.h"
#include "UGWindowHost.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TGameObject;

// The names shared by every location behaviour's attribute list.
inline constexpr const char* LocationBehaviorCommonAttrs =
    "OnLocationMouseEnter,OnLocationMouseLeave,OnAppearInItems";

class TGameObjectBehavior : public TGObject {
    TG_CLASS(TGameObjectBehavior, TGObject)
    explicit TGameObjectBehavior(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // The name objects use to refer to the behaviour (letter case counts); empty for the custom
    // behaviour of a registry.
    virtual std::string GetName() const { return {}; }
    // The comma-separated names of the object attributes the behaviour uses.
    virtual std::string GetAttrs() const { return {}; }
    // Whether Item, held on the cursor, can be used on Target (the cursor shows it). False here.
    virtual bool ConditionsMet(TGameObject* Item, TGameObject* Target);
};

class TLocationGameObjectBehavior : public TGameObjectBehavior {
    TG_CLASS(TLocationGameObjectBehavior, TGameObjectBehavior)
    using TGameObjectBehavior::TGameObjectBehavior;

    std::string GetAttrs() const override { return LocationBehaviorCommonAttrs; }
    // The flight configuration with which Object flies to the inventory: "Tool" for a tool,
    // "Default" otherwise.
    virtual std::string FlyingConfigName(TGameObject* Object);
    // Object was added to the list of objects to find: runs its "OnAppearInItems" with Sender set.
    virtual void AppearInItems(TGameObject* Object);
    // Object was pressed in the location (it takes the mouse). Nothing here.
    virtual void MouseDown(TGameObject* Object, TGMouseButton Button);
    // The pointer came onto Object: runs its "OnLocationMouseEnter" with Sender set.
    virtual void MouseEnter(TGameObject* Object);
    // The pointer left Object: runs its "OnLocationMouseLeave", if it has one, with Sender set.
    virtual void MouseLeave(TGameObject* Object);
};

class TInventoryGameObjectBehavior : public TGameObjectBehavior {
    TG_CLASS(TInventoryGameObjectBehavior, TGameObjectBehavior)
    using TGameObjectBehavior::TGameObjectBehavior;

    // Item was pressed in the inventory. Nothing here.
    virtual void MouseDown(TGameObject* Item, TGMouseButton Button);
    // The player, holding Item, pressed Target in the location. Nothing here.
    virtual void Act(TGameObject* Item, TGameObject* Target);
};

// One click on a pickable object as its handlers see it.
struct TPickClick {
    TGameObject* Object = nullptr;
    TGMouseButton Button = mbLeft;
    // Set by a handler to end the click there.
    bool Stop = false;
    // Whether the object had never been taken when the click began. The flight into the
    // inventory counts the object taken at once, so the handlers after it ask this instead of
    // TakingCount.
    bool FirstTime = false;
};

// A location behaviour that picks its object up through an ordered list of handlers, each of
// which may end the click. The list, in order:
//   1. the inherited MouseDown;
//   2. the cursor: ends the click when the player holds an item;
//   3. CheckIsPickable: ends it when the object is not on the current item page or is hidden;
//   4. the condition: ends it when "PickCondition" is not empty and does not yield true;
//   5. Sender becomes the object;
//   6. an object never taken with a "TakenURL" (not blank) shows that picture from now on;
//   7. FlyToInventory: ends the click when the flight is refused;
//   8. the scripts: "OnFirstTimePick" when the object had never been taken, then "OnPick".
// Subclasses append handlers (AddMouseDownHandler) in their constructors. A handler that frees the
// object (a script may) ends the click: no later handler sees a freed object.
class TBasePickableLocationBehavior : public TLocationGameObjectBehavior {
    TG_CLASS(TBasePickableLocationBehavior, TLocationGameObjectBehavior)
    explicit TBasePickableLocationBehavior(TGObject* AOwner = nullptr);

    using THandler = std::function<void(TPickClick& Click)>;

    // Runs the handlers in order until one stops the click or the object is gone.
    void MouseDown(TGameObject* Object, TGMouseButton Button) override;
    int GetMouseDownHandlerCount() const { return int(FMouseDownHandlers.size()); }

protected:
    void AddMouseDownHandler(THandler Handler) { FMouseDownHandlers.push_back(std::move(Handler)); }
    // Stops the click when the location has no current item page, the page does not list the
    // object, or the object is hidden by another.
    virtual void CheckIsPickable(TPickClick& Click);
    // Asks the game screen to fly the object to the inventory with FlyingConfigName; stops the
    // click when it refuses.
    virtual void FlyToInventory(TPickClick& Click);

private:
    std::vector<THandler> FMouseDownHandlers;
};

// Tells whether a game object still exists: it listens for the object's destruction. A script run
// by a behaviour may free the object it runs for; the behaviour checks the guard before it
// touches the object again.
class TGameObjectGuard : public TGObject {
    TG_CLASS(TGameObjectGuard, TGObject)
    explicit TGameObjectGuard(TGameObject* AObject);
    TGameObject* Get() const { return FObject; }
    bool IsAlive() const { return FObject != nullptr; }

private:
    void OnObjectDestroyed(TGObject* Sender);
    TGameObject* FObject;
};

// A list of behaviours. The registries own theirs.
class TGameObjectBehaviorCollection : public TGCollection {
    TG_CLASS(TGameObjectBehaviorCollection, TGCollection)
    using TGCollection::TGCollection;

    // The first behaviour of exactly that name (letter case counts); null when there is none.
    TGameObjectBehavior* GetByName(std::string_view Name) const;
    // Its index; -1 when there is none.
    int IndexOf(std::string_view Name) const;
    using TGCollection::IndexOf;
    TGameObjectBehavior* GetItem(int Index) const {
        return static_cast<TGameObjectBehavior*>(TGCollection::GetItem(Index));
    }
    // Items must be behaviours (EInvalidCast otherwise).
    int Add(TGObject* Item) override;
    void Insert(int Index, TGObject* Item) override;

    // The behaviour an object naming Name gets: GetByName, else the custom behaviour (the first
    // with an empty name) after a data error naming the unknown behaviour (once per name and
    // registry). Null only when the registry has neither.
    TGameObjectBehavior* Resolve(std::string_view Name, std::string_view ObjectID = {});

private:
    std::unordered_set<std::string> FReportedNames;
};

class TLocationGameObjectBehaviorCollection : public TGameObjectBehaviorCollection {
    TG_CLASS(TLocationGameObjectBehaviorCollection, TGameObjectBehaviorCollection)
    using TGameObjectBehaviorCollection::TGameObjectBehaviorCollection;

    TLocationGameObjectBehavior* GetByName(std::string_view Name) const {
        return static_cast<TLocationGameObjectBehavior*>(TGameObjectBehaviorCollection::GetByName(Name));
    }
    TLocationGameObjectBehavior* GetItem(int Index) const {
        return static_cast<TLocationGameObjectBehavior*>(TGameObjectBehaviorCollection::GetItem(Index));
    }
    TLocationGameObjectBehavior* Resolve(std::string_view Name, std::string_view ObjectID = {}) {
        return static_cast<TLocationGameObjectBehavior*>(
            TGameObjectBehaviorCollection::Resolve(Name, ObjectID));
    }
    // Items must be location behaviours (EInvalidCast otherwise).
    int Add(TGObject* Item) override;
    void Insert(int Index, TGObject* Item) override;
};

class TInventoryGameObjectBehaviorCollection : public TGameObjectBehaviorCollection {
    TG_CLASS(TInventoryGameObjectBehaviorCollection, TGameObjectBehaviorCollection)
    using TGameObjectBehaviorCollection::TGameObjectBehaviorCollection;

    TInventoryGameObjectBehavior* GetByName(std::string_view Name) const {
        return static_cast<TInventoryGameObjectBehavior*>(TGameObjectBehaviorCollection::GetByName(Name));
    }
    TInventoryGameObjectBehavior* GetItem(int Index) const {
        return static_cast<TInventoryGameObjectBehavior*>(TGameObjectBehaviorCollection::GetItem(Index));
    }
    TInventoryGameObjectBehavior* Resolve(std::string_view Name, std::string_view ObjectID = {}) {
        return static_cast<TInventoryGameObjectBehavior*>(
            TGameObjectBehaviorCollection::Resolve(Name, ObjectID));
    }
    // Items must be inventory behaviours (EInvalidCast otherwise).
    int Add(TGObject* Item) override;
    void Insert(int Index, TGObject* Item) override;
};

// The program's registries, one instance of every behaviour each; null until
// CreateGlobalBehaviors.
extern TLocationGameObjectBehaviorCollection* LocationBehaviors;
extern TInventoryGameObjectBehaviorCollection* InventoryBehaviors;

// New registries filled with every behaviour in registry order, owned by the caller (tests make
// them without App).
TGPtr<TLocationGameObjectBehaviorCollection> MakeLocationBehaviors();
TGPtr<TInventoryGameObjectBehaviorCollection> MakeInventoryBehaviors();

// Makes LocationBehaviors and InventoryBehaviors and hands them to App's globals owner, which
// frees them (and clears the globals) on App's Finalize. Raises the generic error without App or
// when they exist already.
void CreateGlobalBehaviors();

// The behaviours of Object in the program's registries (Resolve: an unknown name gets the custom
// behaviour). Raise the generic error before CreateGlobalBehaviors.
TLocationGameObjectBehavior* GetLocationBehavior(const TGameObject* Object);
TInventoryGameObjectBehavior* GetInventoryBehavior(const TGameObject* Object);

// --- For the behaviours ----------------------------------------------------------------------

// "O.<ID>", the script's reference to the game object of that identifier (O["<ID>"] for an
// identifier that is no script name).
std::string ScriptReferenceTo(std::string_view ID);
// Evaluates Script (nothing when it is empty or there is no script processor) under the name
// "<ID>.<Event>"; a failing script is reported and gives Empty.
void RunObjectScript(const TGameObject* Object, std::string_view Event, const std::string& Script);
// Evaluates "Sender = O.<ID>" before Object's script for Event.
void SetSender(const TGameObject* Object, std::string_view Event);
// Set Sender, then run the object's attribute of that name.
void RunObjectEvent(const TGameObject* Object, std::string_view Event);
// Whether a script's result counts as true: a Boolean true, a non-zero number, the text "true"
// (any letter case) or a number in text. Anything else, Empty included, is false.
bool ScriptResultIsTrue(const TGOleVariant& Value);
// Text with the blanks (and control characters) at both ends removed.
std::string TrimBlanks(std::string_view Text);
// Whether ID is one of the comma-separated identifiers of List (blanks around each ignored,
// letter case counting).
bool IdentifierListed(std::string_view List, std::string_view ID);
