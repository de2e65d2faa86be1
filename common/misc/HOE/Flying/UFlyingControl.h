#pragma once
// The flying control: the game screen's owner of every flight in progress. It starts flights
// (refusing a tool that would need a tool slot the bag does not have), updates and draws them
// above the location, and, when a flight lands, hands its object on: to the flight's finish
// procedure when it has one, otherwise back into the inventory through the host (the object's
// TakingCount, raised by whoever started the flight, is lowered again first).
//
// A flight is built before its object leaves the location: when its configuration or animation
// cannot be found, nothing changes and the object stays where it is.
//
// Landing may start new flights or end all of them (a finish procedure may do either); the
// control stays consistent, and a flight started while others land waits for the next update.
// Main thread only.

#include "UFlyingConfig.h"
#include "UFlyingObject.h"
#include "UGMath.h"
#include "UGObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TGResourceLibrary;
class TGameObject;
class TInventory;

// What the flying control needs from the game around it. The game screen installs its own;
// without one the control uses the default host, which answers from the application (App) and
// the current profile (CurrentPlayer).
class TFlyingHost {
public:
    virtual ~TFlyingHost() = default;
    // Where flight configurations, flight animations and the objects' pictures come from; null
    // when there is none (no flight can start then).
    virtual TGResourceLibrary* GetResourceLibrary() = 0;
    // The inventory whose tool slots limit the flights of tools; null: no limit.
    virtual TInventory* GetInventory() = 0;
    // The object on the player's cursor (PushCursor flies it back); null for none.
    virtual TGameObject* GetCursorObject() = 0;
    // The mouse position in back-buffer pixels.
    virtual TGFlatVector GetMousePos() = 0;
    // Takes Object out of the location being played (nothing when it is not there).
    virtual void RemoveFromLocation(TGameObject* Object) = 0;
    // The default landing: Object goes into the inventory (the game screen's MoveToInventory,
    // which counts it taken again).
    virtual void MoveToInventory(TGameObject* Object) = 0;
};

// App's resource library and mouse position; CurrentPlayer's inventory, cursor and current
// location. Its landing counts the object taken, takes it out of the current location and puts
// it into the profile's inventory (the game screen's own landing also tells the location).
class TDefaultFlyingHost : public TFlyingHost {
public:
    TGResourceLibrary* GetResourceLibrary() override;
    TInventory* GetInventory() override;
    TGameObject* GetCursorObject() override;
    TGFlatVector GetMousePos() override;
    void RemoveFromLocation(TGameObject* Object) override;
    void MoveToInventory(TGameObject* Object) override;
};

// Makes the flight of one object for a control: the class of flight Push starts (the hint
// raven passes a flight class of its own).
using TFlyingObjectClass =
    std::function<TBaseFlyingObject*(TBaseFlyingControl* Control, TGameObject* Object,
                                     TFlyingFinishProc OnFinish, std::string_view ConfigName)>;

template <typename T> TFlyingObjectClass FlyingObjectClassOf() {
    return [](TBaseFlyingControl* Control, TGameObject* Object, TFlyingFinishProc OnFinish,
              std::string_view ConfigName) -> TBaseFlyingObject* {
        return new T(Control, Object, std::move(OnFinish), ConfigName);
    };
}

class TBaseFlyingControl : public TGObject {
    TG_CLASS(TBaseFlyingControl, TGObject)
    // Loads the flight configurations from the host's resources. AHost is not owned and must
    // outlive the control; null uses the default host.
    explicit TBaseFlyingControl(TGObject* AOwner = nullptr, TFlyingHost* AHost = nullptr);
    ~TBaseFlyingControl() override;

    TFlyingHost& GetHost() const { return *FHost; }
    TFlyingConfigurations* GetConfigs() const { return FConfigs; }

    // Advances every flight that was in progress when the update began, in start order; each
    // that has landed is popped (landed) at once, so flights landing in the same update land in
    // start order.
    virtual void Update(float Interval);
    // Starts a flight of Obj (a TFlyingObject here) with the configuration ConfigName (empty: the
    // object's own, else its location behaviour's). False, with nothing changed, when Obj is null,
    // when the tool rule refuses it (CanStart), or when the flight cannot be built: an unknown
    // configuration or a missing animation is reported as a data error against
    // "cfg\FlyingAni.cfg". Once the flight exists
    // the object leaves the location. OnFinish, when set, receives the object at landing instead
    // of the default landing.
    virtual bool Push(TGameObject* Obj, TFlyingFinishProc OnFinish = {}, std::string_view ConfigName = {});
    // The same with the flight class to start.
    virtual bool Push(TGameObject* Obj, const TFlyingObjectClass& FlyingObjectClass,
                      TFlyingFinishProc OnFinish = {}, std::string_view ConfigName = {});
    // Flies the host's cursor object from the mouse position with the configuration
    // "ResetCursor" and the default landing. False as Push (and without a cursor object).
    bool PushCursor();
    // Draws every flight's animation, in start order.
    void Draw();
    // Whether a flight of Obj is in progress.
    bool IsFlying(const TGameObject* Obj) const;
    // Lands every flight at once, the last started first, each handing its object on as at
    // landing; flights started by those landings land too.
    void FinishAll();

    // The tool rule: any object may start, except a tool that needs a tool group the inventory
    // does not have yet; that one starts only while the inventory's tool groups plus the new tool
    // groups already in flight stay below the inventory's ToolsCapacity. A tool joining a new
    // group that another flight is bringing needs no slot of its own.
    bool CanStart(const TGameObject* Obj) const;

    int GetCount() const { return int(FItems.size()); }
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TBaseFlyingObject* GetItem(int Index) const;

    static constexpr const char* CResetCursorConfig = "ResetCursor";

protected:
    // Ends Flight: takes it out and frees it, then hands its object on (OnFinish, else lowers
    // TakingCount by one and lands it through the host). A flight whose object is gone just ends.
    void Pop(TBaseFlyingObject* Flight);
    void OwnedObjectDestroyed(TGObject* Object) override;
    // The flights in progress now, to walk while landings change the list.
    struct TFlightRef {
        TBaseFlyingObject* Flight;
        std::uint64_t Serial;
    };
    std::vector<TFlightRef> Snapshot() const;
    // Whether Ref still names a flight in progress.
    bool IsAlive(const TFlightRef& Ref) const;

private:
    friend class TBaseFlyingObject;
    // Builds, starts and appends a flight; the object leaves the location once it flies.
    bool Start(TGameObject* Obj, const TFlyingObjectClass& FlyingObjectClass, TFlyingFinishProc OnFinish,
               std::string_view ConfigName, const TGFlatVector* StartPos);

    TFlyingHost* FHost;
    TFlyingConfigurations* FConfigs;
    std::vector<TBaseFlyingObject*> FItems;
    std::uint64_t FNextSerial = 1;
};

class TFlyingControl : public TBaseFlyingControl {
    TG_CLASS(TFlyingControl, TBaseFlyingControl)
    using TBaseFlyingControl::TBaseFlyingControl;

    // Then notes whether a tool's flight is landing.
    void Update(float Interval) override;
    // A tool flies as a TToolFlyingObject, anything else as a TFlyingObject.
    bool Push(TGameObject* Obj, TFlyingFinishProc OnFinish = {}, std::string_view ConfigName = {}) override;
    using TBaseFlyingControl::Push;

    // Whether, at the last update, a tool's flight was in its last 500 ms (the tool bag opens).
    bool GetToolsLanding() const { return FToolsLanding; }

private:
    bool FToolsLanding = false;
};
