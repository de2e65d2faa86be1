#pragma once
// What the game object behaviours ask of the rest of the game: the player's cursor, the game
// screen and its play aids (flights, the inventory, the score manager, the click checker, the hint
// raven), the active location and its item page, and the player's statistics. The behaviours
// reach all of it through this one interface, so that they need none of those classes and tests
// can watch every request.
//
// The game screen installs its implementation while a profile is played (SetBehaviorServices);
// until then, and whenever it is gone, the null implementation answers: it refuses what can be
// refused and does nothing else, so a behaviour never reaches a missing screen. Main thread only.

#include <functional>
#include <string>

class TGameObject;

class TBehaviorServices {
public:
    virtual ~TBehaviorServices() = default;

    // --- The player -----------------------------------------------------------------------------

    // The object on the player's cursor: null, or the pointer cursor (identifier "Pointer"), when
    // the hand is empty; otherwise the held item.
    virtual TGameObject* GetCursorObject() = 0;
    // Records a hint picked up in the current location in the player's statistics.
    virtual void RegisterHintPickup() = 0;

    // --- The game screen ------------------------------------------------------------------------

    // Plays a sound resource once (a sound effect, not music).
    virtual void PlaySound(const std::string& URL) = 0;
    // Draws the player's eye to the tools panel (a click on a hot spot with an empty hand).
    virtual void HighlightTools() = 0;
    // Starts Object's flight into the inventory with the flight configuration ConfigName, takes it
    // out of the location and counts it taken (its TakingCount grows by one). False when the
    // flight is refused (a tool that would open a tool group beyond the panel's capacity): then
    // nothing changed.
    virtual bool FlyToInventory(TGameObject* Object, const std::string& ConfigName) = 0;
    // Flies Object with the flight configuration ConfigName; OnFinished runs once when it lands
    // (never when the flight is dropped unfinished).
    virtual void FlyObject(TGameObject* Object, const std::string& ConfigName,
                           std::function<void()> OnFinished) = 0;
    // Takes Object out of its location and puts it into the inventory at once, without a flight.
    virtual void MoveToInventory(TGameObject* Object) = 0;
    // Puts Item, an object of the inventory, on the cursor (the player takes it in hand).
    virtual void PutItemOnCursor(TGameObject* Item) = 0;
    // Empties the cursor; the held item goes back to the inventory.
    virtual void ResetCursorAndReturnItem() = 0;
    // Tells the score manager that an object on the list was found.
    virtual void ObjectPicked() = 0;
    // Counts a click on a wrong place towards the click-sequence checker's penalty.
    virtual void ReportIncorrectClick() = 0;
    // Adds one to the game screen's coin count.
    virtual void AddCoin() = 0;

    // --- The active location --------------------------------------------------------------------

    // Whether the location shows its solve button (a puzzle the player may skip): clicks beside
    // the objects to find are not counted as wrong then.
    virtual bool IsSolveButtonVisible() = 0;
    // Whether the location's item distribution has a current item page.
    virtual bool HasCurrentItemPage() = 0;
    // Whether the current item page lists Object's identifier; false without a current page.
    virtual bool IsOnCurrentItemPage(TGameObject* Object) = 0;
    // The objects still to find in the location that no other object hides.
    virtual int SimpleItemsLeft() = 0;
    // Plays the location's animation of that name.
    virtual void PlayLocationAnimation(const std::string& Name) = 0;
    // Queues, on the location's main flow channel, a state that shows Object zoomed in until it is
    // taken.
    virtual void QueueZoomedObject(TGameObject* Object) = 0;
    // Whether the location is one with characters, which can make a character blink.
    virtual bool IsLocationWithChars() = 0;
    // Makes Object the blinking character of a location with characters; nothing elsewhere.
    virtual void StartBlinking(TGameObject* Object) = 0;
    // Stops Object blinking, if it is the blinking character; nothing elsewhere.
    virtual void StopBlinking(TGameObject* Object) = 0;

    // --- The hint raven -------------------------------------------------------------------------

    // Whether the raven can take one more hint now.
    virtual bool CanTakeHint() = 0;
    // Whether the raven holds at least one hint.
    virtual bool HasHints() = 0;
    // Gives the raven one hint.
    virtual void AddHint() = 0;
    // Tells the raven that a hint's flight towards it has ended.
    virtual void HintFinishedFlying() = 0;
};

// Refuses and does nothing: no cursor object, no flights (FlyToInventory answers false, FlyObject
// never lands), no item page, no items left, no location with characters, a raven that takes no
// hint; counts and sounds go nowhere. Test doubles derive from it and answer what they watch.
class TNullBehaviorServices : public TBehaviorServices {
public:
    TGameObject* GetCursorObject() override { return nullptr; }
    void RegisterHintPickup() override {}
    void PlaySound(const std::string&) override {}
    void HighlightTools() override {}
    bool FlyToInventory(TGameObject*, const std::string&) override { return false; }
    void FlyObject(TGameObject*, const std::string&, std::function<void()>) override {}
    void MoveToInventory(TGameObject*) override {}
    void PutItemOnCursor(TGameObject*) override {}
    void ResetCursorAndReturnItem() override {}
    void ObjectPicked() override {}
    void ReportIncorrectClick() override {}
    void AddCoin() override {}
    bool IsSolveButtonVisible() override { return false; }
    bool HasCurrentItemPage() override { return false; }
    bool IsOnCurrentItemPage(TGameObject*) override { return false; }
    int SimpleItemsLeft() override { return 0; }
    void PlayLocationAnimation(const std::string&) override {}
    void QueueZoomedObject(TGameObject*) override {}
    bool IsLocationWithChars() override { return false; }
    void StartBlinking(TGameObject*) override {}
    void StopBlinking(TGameObject*) override {}
    bool CanTakeHint() override { return false; }
    bool HasHints() override { return false; }
    void AddHint() override {}
    void HintFinishedFlying() override {}
};

// The services the behaviours use now: the installed ones, else the null implementation. Never
// dangling as long as whoever installs services uninstalls them before they go.
TBehaviorServices& GetBehaviorServices();
// Installs Services (not owned; null puts the null implementation back) and answers the ones
// installed before (null when it was the null implementation).
TBehaviorServices* SetBehaviorServices(TBehaviorServices* Services);

// Whether the player's hand is empty: no cursor object, or the pointer cursor (its identifier
// "Pointer", compared ignoring letter case).
bool IsEmptyHand(const TGameObject* CursorObject);
