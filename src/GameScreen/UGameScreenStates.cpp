/*
 * Implements the game screen's queue states, each of which reaches its screen through Screen().
 * Screen() throws when the queue's owner is not a TGameScreen. The common play state sends mouse
 * and key input to the head of the active location's main flow channel. TCommonGameScreenState
 * adds the hint, solve and speech-bubble buttons, a click filter, misclick counting and a
 * hint-selection mode. In that mode a book slot press sends the raven to an item instead of going
 * to the inventory helper. The other states wait for the raven, a fade or flights before
 * finishing, or load and switch a location and finish at once.
 */
#include "UGameScreenStates.h"

#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UFlowState.h"
#include "UFlowStates.h"
#include "UFlyingControl.h"
#include "UGApp.h"
#include "UGButton.h"
#include "UGError.h"
#include "UGFormat.h"
#include "UGUtils.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"
#include "UGameScreen.h"
#include "UGoalStack.h"
#include "UInventory.h"
#include "UInventoryHelper.h"
#include "ULocItemsDistribution.h"
#include "ULocItemsPage.h"
#include "ULocation.h"
#include "ULocationBehaviors.h"
#include "UPlayer.h"
#include "UScriptProcessor.h"
#include "USpeechBubbleDialog.h"

namespace {

// The head of the active location's main flow channel; null without a location or a state.
TBaseFlowState* TopFlowState(const TGameScreen& Screen) {
    TLocation* Location = Screen.GetActiveLocation();
    if (!Location || !Location->GetFlowControl()) return nullptr;
    TBaseFlowChannel* Main = Location->GetFlowControl()->GetMainChannel();
    return Main && !Main->Empty() ? Main->PeekState() : nullptr;
}

// False for a missing or hidden widget; otherwise true when the widget under the cursor passes
// ChildOf for it.
bool WidgetIsUnderMouse(TGameScreen& Screen, const char* Path) {
    const TGWidget* Widget = Screen.FindWidget(Path);
    if (!Widget || !Widget->GetVisible()) return false;
    const TGWidget* Hit = Screen.GetWidgetAt(Screen.GetCursorPos());
    return Hit && Hit->ChildOf(Widget);
}

// Strips only spaces and tabs at both ends; an all-blank string becomes empty.
std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    return Text;
}

} // namespace

// Throws instead of returning null, so every state method that calls this needs a queue owned by a
// game screen.
TGameScreen& TBaseGameScreenState::Screen() const {
    TStateQueue* Queue = GetStateQueue();
    auto* Owner = Queue ? dynamic_cast<TGameScreen*>(Queue->GetOwner()) : nullptr;
    if (!Owner) throw Error("Game screen state outside a game screen");
    return *Owner;
}

// --- Common play ----------------------------------------------------------------------------------------

void TBaseCommonGameScreenState::Update(int Elapsed) {
    if (TLocation* Location = Screen().GetActiveLocation()) Location->Update(Elapsed);
}

void TBaseCommonGameScreenState::MouseDown(TGMouseButton Button) {
    if (TBaseFlowState* Top = TopFlowState(Screen())) Top->WindowMouseDown(Button);
}

void TBaseCommonGameScreenState::MouseUp(TGMouseButton Button) {
    TGameScreen& S = Screen();
    if (TBaseFlowState* Top = TopFlowState(S)) Top->WindowMouseUp(Button);
    // The screen gets the release even when no flow state is waiting, so a captured object is
    // always let go.
    S.GameObjectMouseUp(Button);
}

void TBaseCommonGameScreenState::KeyDown(int Key) {
    if (TBaseFlowState* Top = TopFlowState(Screen())) Top->WindowKeyDown(Key);
}

void TCommonGameScreenState::Update(int Elapsed) {
    TBaseCommonGameScreenState::Update(Elapsed);
    // Counts up between presses; MouseDown sets it back to zero when a pickable object is
    // captured.
    FFastClickTimer += Elapsed;
    TClickCheckerAid& Checker = Screen().GetClickChecker();
    // When the checker has changed, a failed sequence makes the raven steal the lamp;
    // RegisterCheck then records that the change has been checked.
    if (Checker.HasChanged()) {
        if (!Checker.CheckSequence()) Screen().GetRaven().StealLamp();
        Checker.RegisterCheck();
    }
}

// Checks in order: a pickable object on the current book page, a location behaviour of exactly
// TCustomLocationBehavior with a non-empty OnLocationMouseDown, a hint, animation, twin or
// hot-spot behaviour, and finally a target named by any tool in the bag.
bool TCommonGameScreenState::AcceptsClicks(TGameObject* Object) const {
    if (!Object || !Object->GetAllowMouse()) return false;
    TLocationGameObjectBehavior* Behavior = GetLocationBehavior(Object);
    TLocation* Location = Screen().GetActiveLocation();
    if (dynamic_cast<TPickableLocationBehavior*>(Behavior) && Location) {
        const TLocItemsPage* Page = Location->GetItemsDistribution()->GetCurrentPage();
        if (Page && Page->IndexOf(Object->GetID()) >= 0) return true;
    }
    // typeid matches only the exact class, so subclasses of TCustomLocationBehavior do not pass
    // this test.
    if (Behavior && typeid(*Behavior) == typeid(TCustomLocationBehavior) &&
        !Object->GetStrAttr("OnLocationMouseDown").empty())
        return true;
    if (dynamic_cast<TPickableHintLocationBehavior*>(Behavior) ||
        dynamic_cast<TAnimationRunnerLocationBehavior*>(Behavior) ||
        dynamic_cast<TObjectTwinLocationBehavior*>(Behavior) ||
        dynamic_cast<THotSpotLocationBehavior*>(Behavior))
        return true;
    if (TInventory* Inventory = Screen().GetInventory())
        for (int G = 0; G < Inventory->GetTools()->GetCount(); ++G) {
            const TBaseItemArray* Group = Inventory->GetTools()->GetGroup(G);
            for (int I = 0; I < Group->GetCount(); ++I) {
                const std::string Targets = Group->GetItemByIndex(I)->GetStrAttr("BackPackTargetObject");
                // For example, a BackPackTargetObject of "Box, Door" splits into "Box" and "
                // Door", which trims to "Door" before SameText compares it with the ID.
                for (const std::string& Target : SplitString(Targets, ","))
                    if (SameText(Trimmed(Target), Object->GetID())) return true;
            }
        }
    return false;
}

void TCommonGameScreenState::MouseDown(TGMouseButton Button) {
    TGameScreen& S = Screen();
    TLocation* Location = S.GetActiveLocation();
    TBaseFlowState* Top = TopFlowState(S);
    // 1. Other buttons only reach a location in its plain play.
    if (Button != mbLeft && !dynamic_cast<TCommonGameState*>(Top)) return;
    if (Button == mbLeft) {
        // 2. The hint, the solve button and the speech bubble.
        if (WidgetIsUnderMouse(S, "GameInterface\\Hint\\BtnHint") ||
            WidgetIsUnderMouse(S, "GameInterface\\Hint\\Fire") || S.GetRaven().IsHit(S.GetCursorPos())) {
            // A press on the hint button, the fire or the raven is always consumed, even when
            // CanHint refuses.
            if (S.GetRaven().CanHint()) ProcessHintClick();
            return;
        }
        if (WidgetIsUnderMouse(S, "GameInterface\\Solve\\BtnSolve")) {
            if (Location && S.GetWindows().ConfirmSolve()) Location->SolvePuzzle();
            return;
        }
        if (S.IsSpeechBubbleVisible()) {
            // Any left press hides a visible bubble; the press goes on to the location only when
            // it landed outside the bubble.
            const bool OnBubble = S.GetSpeechBubble()->HitAbsolute(S.GetCursorPos(), true, false);
            S.HideSpeechBubble();
            if (OnBubble) return;
        }
    }
    // 3.
    LeaveHintSelection();
    // Any press that gets past step 2 has already ended hint selection.
    TGameObject* Captured = S.GetMouseCaptureObject();
    // 4. Over the location.
    if (S.GetMouseDisposition() == pdtLocation && Button == mbLeft) {
        if (Captured && dynamic_cast<TPickableLocationBehavior*>(GetLocationBehavior(Captured)))
            FFastClickTimer = 0;
        // An accepted object clears the misclick count, the raven's sparks and the lamp. Any other
        // location press plays the click sound only when the app is active and the checker is not
        // counting. It counts as a misclick only when the solve button is hidden.
        if (AcceptsClicks(Captured)) {
            S.GetClickChecker().Reset();
            S.GetRaven().KillSparks();
            S.GetLamp().SwitchOff();
        } else {
            if (App && App->GetAppActive() && !S.GetClickChecker().IsCounting())
                S.PlaySfx(TGameScreen::CClickSfx);
            if (!Location || !Location->GetIsSolveVisible()) S.GetClickChecker().RegisterIncorrectClick();
        }
    }
    // 5. An empty press on the book or the bag puts the held object back.
    if ((S.GetMouseDisposition() == pdtItems || S.GetMouseDisposition() == pdtTools) && Button == mbLeft &&
        !Captured) {
        S.ResetCursor(true);
        return;
    }
    // 6.
    if (Top) Top->WindowMouseDown(Button);
    // The flow state has already seen the press; the object itself gets it only for a left press
    // on a captured location object away from the interface.
    if (S.GetMouseDisposition() == pdtInterface || !Captured ||
        S.GetMouseCaptureObjectDisposition() != godtLocation)
        return;
    if (Button == mbLeft) S.GameObjectMouseDown(Captured, Button);
}

// With a lit lamp the raven flies straight to the lamp's object. Otherwise selection starts, and
// OnHintScript, after HintObject is reset, may veto it by returning false. Selection also ends
// when no items are left. When exactly one book group still has untaken items it is chosen at
// once: not-taken counts 0, 3, 0 give Open = 1 and BookItemMouseDown(1).
void TCommonGameScreenState::ProcessHintClick() {
    TGameScreen& S = Screen();
    TLocation* Location = S.GetActiveLocation();
    if (CurrentPlayer) {
        TGameObject* Lit = S.GetLamp().GetObject();
        CurrentPlayer->GetStatistics()->RegisterHintUse(Location ? Location->GetID() : std::string(), Lit);
    }
    if (TGameObject* Lit = S.GetLamp().GetObject()) {
        LeaveHintSelection();
        S.GetRaven().FlyTo(Lit);
        new TRavenHintGameScreenState(GetStateQueue());
        return;
    }
    EnterHintSelection();
    if (Location && !Location->OnHintScript.empty() && ScriptProcessor) {
        ScriptProcessor->Eval("HintObject = O.UndefinedObject", Location->GetID());
        if (!ScriptProcessor->Eval(Location->OnHintScript, Location->GetID()).AsBoolean()) {
            LeaveHintSelection();
            return;
        }
    }
    if (!Location || Location->GetItemsLeft() == 0) {
        LeaveHintSelection();
        return;
    }
    TInventory* Inventory = S.GetInventory();
    if (!Inventory) return;
    int Open = -1;
    int OpenCount = 0;
    for (int G = 0; G < Inventory->GetItems()->GetCount(); ++G)
        if (Inventory->GetItems()->GetGroup(G)->GetNotTakenCount() > 0) {
            Open = G;
            ++OpenCount;
        }
    if (OpenCount == 1) BookItemMouseDown(Open);
}

void TCommonGameScreenState::EnterHintSelection() {
    FHintSelecting = true;
    if (TLocation* Location = Screen().GetActiveLocation())
        Location->GetGoalStack()->SetGoal(CHintSelectGoalLevel, CHintSelectGoal);
}

// The goal is cleared only while it is still the hint goal, so a goal set at that level in the
// meantime survives.
void TCommonGameScreenState::LeaveHintSelection() {
    if (!FHintSelecting) return;
    FHintSelecting = false;
    if (TLocation* Location = Screen().GetActiveLocation())
        if (Location->GetGoalStack()->GetGoal(CHintSelectGoalLevel) == CHintSelectGoal)
            Location->GetGoalStack()->SetGoal(CHintSelectGoalLevel, "");
}

// Slots outside 0 to CInventorySlotCount - 1 throw. In selection mode the raven flies to the
// group's first filtered item, and selection ends whether or not such an item exists.
void TCommonGameScreenState::BookItemMouseDown(int Slot) {
    if (Slot < 0 || Slot >= CInventorySlotCount) throw Error(Format("Wrong book slot %d", Slot));
    TGameScreen& S = Screen();
    if (!FHintSelecting) {
        S.GetInventoryHelper()->BookItemMouseDown(Slot);
        return;
    }
    TInventory* Inventory = S.GetInventory();
    if (!Inventory || Slot >= Inventory->GetItems()->GetCount()) return;
    TGameObject* Target = Inventory->GetItems()->GetGroup(Slot)->FirstFiltered(false);
    LeaveHintSelection();
    if (!Target) return;
    S.GetRaven().FlyTo(Target);
    new TRavenHintGameScreenState(GetStateQueue());
}

void TCommonGameScreenState::ToolMouseDown(int Slot) {
    if (Slot < 0 || Slot >= CInventorySlotCount) throw Error(Format("Wrong tool slot %d", Slot));
    // Tool presses are ignored while a hint target is being chosen.
    if (!FHintSelecting) Screen().GetInventoryHelper()->ToolMouseDown(Slot);
}

// --- Waits, fades and switches
// ------------------------------------------------------------------------------

void TRavenHintGameScreenState::Update(int Elapsed) {
    TBaseCommonGameScreenState::Update(Elapsed);
    // Finishes when the raven is idle or away, which returns control to the state below.
    if (Screen().GetRaven().IsIdleOrAway()) SetStatus(ssFinished);
}

void TFadeGameScreenState::Update(int Elapsed) {
    (void)Elapsed;
    TGameScreen& S = Screen();
    // The location is updated with zero elapsed time, so it keeps running without time passing
    // while the fade plays.
    if (TLocation* Location = S.GetActiveLocation()) Location->Update(0);
    if (S.GetFadeState() == fwsNone) SetStatus(ssFinished);
}

void TFadeInGameScreenState::Initialize() {
    TFadeGameScreenState::Initialize();
    Screen().FadeIn(false, false, nullptr);
}

void TFadeOutGameScreenState::Initialize() {
    TFadeGameScreenState::Initialize();
    Screen().FadeOut(false, false, nullptr);
}

// Finishes at once. It loads "loc\\" plus the URL, for example "loc\\Cellar" for "Cellar", and
// then switches; the screen's active location changes only if the player's current location is a
// TLocation.
void TSwitchToLocationGameScreenState::Initialize() {
    TGameScreenState::Initialize();
    SetStatus(ssFinished);
    if (!CurrentPlayer) return;
    CurrentPlayer->LoadLocation("loc\\" + FLocationURL);
    CurrentPlayer->SwitchToLocation(FLocationURL);
    if (auto* Location = dynamic_cast<TLocation*>(CurrentPlayer->GetCurrentLocation()))
        Screen().SetActiveLocation(Location);
}

void TWaitFlyingObjectsGameScreenState::Update(int Elapsed) {
    (void)Elapsed;
    // Finishes once the flying control holds no objects.
    if (Screen().GetFlyingControl()->GetCount() == 0) SetStatus(ssFinished);
}

TGameScreenState* TGameScreenStateQueue::GetTop() const {
    // Null for an empty queue and for a head state that is not a TGameScreenState.
    return Empty() ? nullptr : dynamic_cast<TGameScreenState*>(Peek());
}
