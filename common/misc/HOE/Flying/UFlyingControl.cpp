/*
 * Implements the default host and the control that owns flights in progress. Start builds a flight
 * through the given class function and starts it, turning any exception into a data error. Only
 * after that does it append the flight and take the object out of the location. Update, Draw and
 * FinishAll walk a snapshot of pointer and serial pairs and skip entries IsAlive rejects, because
 * Pop and finish procedures change FItems while the walk runs. Pop frees the flight before handing
 * its object on. TFlyingControl picks the flight class by whether the object is a tool, and
 * records whether a tool's flight is landing.
 */
#include "UFlyingControl.h"

#include "UBaseLocation.h"
#include "UGApp.h"
#include "UGError.h"
#include "UGResource.h"
#include "UGameObject.h"
#include "UInventory.h"
#include "UPlayer.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

// --- TDefaultFlyingHost ---------------------------------------------------------------------

TGResourceLibrary* TDefaultFlyingHost::GetResourceLibrary() {
    // Without App there is no library, so the configuration list stays empty and every Push fails.
    return App ? App->GetResourceLibrary() : nullptr;
}

TInventory* TDefaultFlyingHost::GetInventory() {
    return CurrentPlayer ? CurrentPlayer->GetInventory() : nullptr;
}

TGameObject* TDefaultFlyingHost::GetCursorObject() {
    return CurrentPlayer ? CurrentPlayer->GetCursor() : nullptr;
}

TGFlatVector TDefaultFlyingHost::GetMousePos() {
    // Without App the position is the origin.
    if (!App) return {};
    const TGPoint Mouse = App->GetMousePos();
    return {float(Mouse.X), float(Mouse.Y)};
}

void TDefaultFlyingHost::RemoveFromLocation(TGameObject* Object) {
    if (!CurrentPlayer) return;
    if (TBaseLocation* Location = CurrentPlayer->GetCurrentLocation()) Location->RemoveGameObject(Object);
}

void TDefaultFlyingHost::MoveToInventory(TGameObject* Object) {
    // Pop lowers TakingCount by one before calling this, so on the default landing the count ends
    // where it was when the flight started, e.g. 1 → 0 → 1.
    Object->SetTakingCount(Object->GetTakingCount() + 1);
    RemoveFromLocation(Object);
    if (TInventory* Inventory = GetInventory()) {
        // Removing first keeps an object that is already listed from being added a second time.
        Inventory->Remove(Object);
        Inventory->Add(Object, true);
    }
}

namespace {

// One shared host for every control that was built without one.
TDefaultFlyingHost DefaultFlyingHost;

} // namespace

// --- TBaseFlyingControl ---------------------------------------------------------------------

TBaseFlyingControl::TBaseFlyingControl(TGObject* AOwner, TFlyingHost* AHost)
    : TGObject(AOwner), FHost(AHost ? AHost : &DefaultFlyingHost), FConfigs(new TFlyingConfigurations(this)) {
    // The configurations are read once; later changes to the library are not seen.
    FConfigs->Load(FHost->GetResourceLibrary());
}

TBaseFlyingControl::~TBaseFlyingControl() {
    // The flights go first, while the configurations they were made from still exist.
    const std::vector<TBaseFlyingObject*> Flights = std::exchange(FItems, {});
    // std::exchange has already emptied FItems, so OwnedObjectDestroyed finds nothing to erase
    // during these frees. Flights are freed last-started first.
    for (auto It = Flights.rbegin(); It != Flights.rend(); ++It)
        TGObject::Free(*It);
}

TBaseFlyingObject* TBaseFlyingControl::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return FItems[std::size_t(Index)];
}

std::vector<TBaseFlyingControl::TFlightRef> TBaseFlyingControl::Snapshot() const {
    std::vector<TFlightRef> Result;
    Result.reserve(FItems.size());
    for (TBaseFlyingObject* Flight : FItems)
        Result.push_back({Flight, Flight->GetSerial()});
    return Result;
}

bool TBaseFlyingControl::IsAlive(const TFlightRef& Ref) const {
    const auto Found = std::find(FItems.begin(), FItems.end(), Ref.Flight);
    // The serial check keeps a new flight, allocated at a freed flight's address, from passing for
    // the old one.
    return Found != FItems.end() && (*Found)->GetSerial() == Ref.Serial;
}

void TBaseFlyingControl::OwnedObjectDestroyed(TGObject* Object) {
    const auto Found = std::find(FItems.begin(), FItems.end(), Object);
    if (Found != FItems.end()) FItems.erase(Found);
}

bool TBaseFlyingControl::CanStart(const TGameObject* Obj) const {
    // Null objects and non-tools are never limited by the tool rule.
    if (!Obj || !Obj->GetIsTool()) return true;
    const TInventory* Inventory = FHost->GetInventory();
    if (!Inventory) return true;
    const TToolsCollection* Tools = Inventory->GetTools();
    if (!Tools->NeedsNewGroup(Obj)) return true;

    // The new tool groups that flights in progress will open: one per group ID, one per tool
    // without a group.
    std::set<std::string> NewGroups;
    int Ungrouped = 0;
    for (const TBaseFlyingObject* Flight : FItems) {
        const TGameObject* Flying = Flight->GetGameObject();
        // The object itself is skipped so it is not counted against its own slot.
        if (!Flying || Flying == Obj || !Flying->GetIsTool() || !Tools->NeedsNewGroup(Flying)) continue;
        if (Flying->GetGroupID().empty())
            ++Ungrouped;
        else
            NewGroups.insert(Flying->GetGroupID());
    }
    if (!Obj->GetGroupID().empty() && NewGroups.count(Obj->GetGroupID()) > 0) return true;
    // Example: 3 tool groups, capacity 5, and flights bringing group "A" plus one ungrouped tool
    // give 3+1+1 = 5, which is not below 5, so the tool is refused. A tool of group "A" is already
    // let through by the check above.
    return Tools->GetCount() + int(NewGroups.size()) + Ungrouped < Inventory->GetToolsCapacity();
}

bool TBaseFlyingControl::Push(TGameObject* Obj, TFlyingFinishProc OnFinish, std::string_view ConfigName) {
    return Push(Obj, FlyingObjectClassOf<TFlyingObject>(), std::move(OnFinish), ConfigName);
}

bool TBaseFlyingControl::Push(TGameObject* Obj, const TFlyingObjectClass& FlyingObjectClass,
                              TFlyingFinishProc OnFinish, std::string_view ConfigName) {
    // Only Push applies the tool rule; PushCursor goes straight to Start.
    if (!Obj || !CanStart(Obj)) return false;
    return Start(Obj, FlyingObjectClass, std::move(OnFinish), ConfigName, nullptr);
}

bool TBaseFlyingControl::PushCursor() {
    TGameObject* Cursor = FHost->GetCursorObject();
    if (!Cursor) return false;
    const TGFlatVector Mouse = FHost->GetMousePos();
    // The empty finish procedure gives the cursor object the default landing through the host.
    return Start(Cursor, FlyingObjectClassOf<TFlyingObject>(), {}, CResetCursorConfig, &Mouse);
}

bool TBaseFlyingControl::Start(TGameObject* Obj, const TFlyingObjectClass& FlyingObjectClass,
                               TFlyingFinishProc OnFinish, std::string_view ConfigName,
                               const TGFlatVector* StartPos) {
    TGPtr<TBaseFlyingObject> Flight(FlyingObjectClass(this, Obj, std::move(OnFinish), ConfigName));
    // A class function that returns null refuses the flight with nothing changed.
    if (!Flight) return false;
    try {
        if (StartPos)
            Flight->Start(*StartPos);
        else
            Flight->Start();
    } catch (const std::exception& E) {
        // Broken data (a configuration "FlyingAni.cfg" lacks, an animation the resources lack):
        // the object stays where it is, and the fault is told against the configurations.
        const TGDataDocumentScope Document(URLToFileName(TFlyingConfigurations::CDocumentURL));
        ReportDataError(Format("Object %s cannot fly: %s", Obj->GetID().c_str(), ReportText(E).c_str()));
        return false;
    }
    // Appending and taking the object out of the location happen only after a successful start, so
    // a failed start leaves everything as it was.
    FItems.push_back(Flight.release());
    FHost->RemoveFromLocation(Obj);
    return true;
}

void TBaseFlyingControl::Update(float Interval) {
    // Flights pushed during landings are not in this snapshot, so they are first updated in the
    // next call.
    for (const TFlightRef& Ref : Snapshot()) {
        // A landing before this one may have ended it (FinishAll).
        if (!IsAlive(Ref)) continue;
        if (Ref.Flight->GetGameObject()) Ref.Flight->Update(Interval);
        // A flight whose object has gone is popped too; Pop then only frees it.
        if (!Ref.Flight->GetGameObject() || Ref.Flight->GetLanded()) Pop(Ref.Flight);
    }
}

void TBaseFlyingControl::Pop(TBaseFlyingObject* Flight) {
    // Both values are read before Free, because the flight is gone afterwards.
    TGameObject* Obj = Flight->GetGameObject();
    TFlyingFinishProc OnFinish = Flight->GetFinishProc();
    const auto Found = std::find(FItems.begin(), FItems.end(), Flight);
    if (Found != FItems.end()) FItems.erase(Found);
    TGObject::Free(Flight);
    // Without an object, neither the finish procedure nor the host is called.
    if (!Obj) return;
    if (OnFinish) {
        OnFinish(Obj);
    } else {
        Obj->SetTakingCount(Obj->GetTakingCount() - 1);
        FHost->MoveToInventory(Obj);
    }
}

void TBaseFlyingControl::Draw() {
    for (const TFlightRef& Ref : Snapshot())
        if (IsAlive(Ref)) Ref.Flight->Draw();
}

bool TBaseFlyingControl::IsFlying(const TGameObject* Obj) const {
    return Obj && std::any_of(FItems.begin(), FItems.end(), [Obj](const TBaseFlyingObject* Flight) {
               return Flight->GetGameObject() == Obj;
           });
}

void TBaseFlyingControl::FinishAll() {
    // Landings may start flights again (a finish procedure that flies on); those land in the next
    // round. The bound keeps a procedure that always starts another flight from spinning forever;
    // what is left then lands in later updates.
    constexpr int CMaxRounds = 16;
    // Each round lands the snapshot taken at its start, last-started first. Flights started by
    // those landings wait for the next round.
    for (int Round = 0; Round < CMaxRounds && !FItems.empty(); ++Round) {
        const std::vector<TFlightRef> Flights = Snapshot();
        for (auto It = Flights.rbegin(); It != Flights.rend(); ++It)
            if (IsAlive(*It)) Pop(It->Flight);
    }
}

// --- TFlyingControl -------------------------------------------------------------------------

void TFlyingControl::Update(float Interval) {
    TBaseFlyingControl::Update(Interval);
    // Reset on each update, so the flag reflects only the flights left after this update's
    // landings.
    FToolsLanding = false;
    // The loop stops at the first tool flight that is landing.
    for (int I = 0; I < GetCount() && !FToolsLanding; ++I)
        if (const auto* Tool = dynamic_cast<const TToolFlyingObject*>(GetItem(I)))
            FToolsLanding = Tool->GetIsLanding();
}

bool TFlyingControl::Push(TGameObject* Obj, TFlyingFinishProc OnFinish, std::string_view ConfigName) {
    // A null Obj goes to the base Push, which returns false.
    if (Obj && Obj->GetIsTool())
        return TBaseFlyingControl::Push(Obj, FlyingObjectClassOf<TToolFlyingObject>(), std::move(OnFinish),
                                        ConfigName);
    return TBaseFlyingControl::Push(Obj, FlyingObjectClassOf<TFlyingObject>(), std::move(OnFinish),
                                    ConfigName);
}
