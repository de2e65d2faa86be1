/*
 * Drives the game screen's inventory panel from the player's inventory: the item book's eight
 * label and stroke slots, and the tools bag's three bag pictures plus eight tool buttons and
 * pictures. Each frame, TInventoryHelper::Update refills the book queue with a TStaticItemsState
 * whenever it is empty and updates both queues. It then weighs the active location's flags, a
 * landing tool and any hidden items against FToolsStatus and queues an opening or a closing. An
 * opening or a closing is three states: one that moves the bags and finishes in Initialize, one
 * that stores the new status, and one that stays and keeps the widgets right every frame. States
 * reach the panel through their queue's owner, and every widget lookup goes through
 * TScreenWidgetFinder, which reports each bad path once.
 */
#include "UInventoryHelper.h"

#include "UBookPageAnimator.h"
#include "UFlowChannel.h"
#include "UFlowControl.h"
#include "UGError.h"
#include "UGLabel.h"
#include "UGWindow.h"
#include "UGameObject.h"
#include "UInventory.h"
#include "ULocation.h"

#include <algorithm>

namespace {

const char* const CBagClosedPath = "GameInterface\\Tools\\Bag01";
const char* const CBagEmptyPath = "GameInterface\\Tools\\Bag02";
const char* const CBagToolsPath = "GameInterface\\Tools\\Bag03";
const char* const CBagSound = "UI\\GameScreen\\bagOpenClose.ogg";
const char* const CFontCommon = "ItemsDef.fnt";
const char* const CFontHidden = "ItemsHidd.fnt";
const char* const CFontTaken = "ItemsTaken.fnt";

// The path builders and both press handlers call this, so an index outside
// 0..CInventorySlotCount-1 raises before any widget name is formed from it.
void CheckSlot(int Slot) {
    if (Slot < 0 || Slot >= CInventorySlotCount) throw Error(Format("Wrong inventory slot index: %d", Slot));
}

// Null when the host has no inventory; callers then treat the book as empty.
TItemsCollection* ItemsOf(TInventoryHelperHost& Host) {
    TInventory* Inventory = Host.GetInventory();
    return Inventory ? Inventory->GetItems() : nullptr;
}

// Null without an inventory; the bag then shows no tools and ignores presses.
TToolsCollection* ToolsOf(TInventoryHelperHost& Host) {
    TInventory* Inventory = Host.GetInventory();
    return Inventory ? Inventory->GetTools() : nullptr;
}

// What book slot Slot shows for its group (null: an empty slot).
struct TSlotView {
    // The defaults stand for a missing or empty group: nothing is shown in the slot.
    TInventoryItemState State = iisInvisible;
    std::string Text;
};

// The caption comes from the group's first object. The count is added only when the group has more
// than one object and more than one of them is not taken: a group of 3 with 2 untaken shows "Key
// (2)", and with 1 untaken it shows just "Key".
TSlotView ViewOf(const TBaseItemArray* Group) {
    TSlotView View;
    if (!Group || Group->GetCount() == 0) return View;
    const TGameObject* First = Group->GetItemByIndex(0);
    const std::string Caption = First ? First->GetCaption() : std::string();
    const int NotTaken = Group->GetNotTakenCount();
    View.Text =
        Group->GetCount() > 1 && NotTaken > 1 ? Format("%s (%d)", Caption.c_str(), NotTaken) : Caption;
    // Taken wins over hidden: once every object is found, the line is struck through whatever else
    // holds.
    if (NotTaken == 0) {
        View.State = iisTaken;
        return View;
    }
    View.State = iisCommon;
    // An object counts as hidden only while it is not being taken (taking count 0 or less). One
    // such object marks the whole line as hidden.
    for (int I = 0; I < Group->GetCount(); ++I) {
        const TGameObject* Object = Group->GetItemByIndex(I);
        if (Object && Object->GetTakingCount() <= 0 && Object->IsHidden()) {
            View.State = iisHidden;
            break;
        }
    }
    return View;
}

// The setter runs only on a changed value, so an icon that is already in place is not touched
// every frame.
void SetFloat(TGWidget& Widget, void (TGWidget::*Setter)(float), float Current, float Value) {
    if (Current != Value) (Widget.*Setter)(Value);
}

} // namespace

// --- Widgets of the screen ----------------------------------------------------------------------

TGWidget* TScreenWidgetFinder::Find(std::string_view Path) {
    // Without a window the answer is null and nothing is reported. A missing widget is reported
    // once and then answers null on every later call.
    TGWindow* Window = FHost.GetScreenWindow();
    if (!Window) return nullptr;
    TGWidget* Widget = Window->FindWidget(Path);
    if (!Widget)
        ReportOnce(Path, Format("Widget \"%s\" not found in \"%s\"", std::string(Path).c_str(),
                                Window->GetName().c_str()));
    return Widget;
}

void TScreenWidgetFinder::ShowSettled(std::string_view Path) {
    TGWidget* Widget = Find(Path);
    if (Widget && !Widget->GetVisible() && Widget->GetState() == wsDefault) Widget->Show();
}

void TScreenWidgetFinder::HideSettled(std::string_view Path) {
    TGWidget* Widget = Find(Path);
    if (Widget && Widget->GetVisible() && Widget->GetState() == wsDefault) Widget->Hide();
}

void TScreenWidgetFinder::ReportOnce(std::string_view Path, const std::string& Message) {
    // The second element of insert's result is false for a path already in the set. Each path
    // therefore gives at most one data error for the finder's lifetime: a path first reported as
    // missing is not reported again for a wrong class.
    if (FReported.insert(std::string(Path)).second) ReportDataError(Message);
}

void TScreenWidgetFinder::ReportWrongClass(std::string_view Path, const char* ClassName) {
    TGWindow* Window = FHost.GetScreenWindow();
    // Without a window, the message names the window as an empty string.
    ReportOnce(Path, Format("Widget \"%s\" in \"%s\" is no %s", std::string(Path).c_str(),
                            Window ? Window->GetName().c_str() : "", ClassName));
}

// --- The book -----------------------------------------------------------------------------------

TItemsState::TItemsState(TItemsStateQueue* AQueue) : TState(AQueue) {}

TInventoryHelper& TItemsState::GetHelper() const {
    TStateQueue* Queue = GetStateQueue();
    // Both panel queues are made with the helper as their owner; a state placed in any other queue
    // raises here.
    auto* Helper = Queue ? dynamic_cast<TInventoryHelper*>(Queue->GetOwner()) : nullptr;
    if (!Helper) throw Error("Items state outside the inventory panel");
    return *Helper;
}

void TStaticItemsState::Update(int Elapsed) {
    (void)Elapsed;
    TInventoryHelper& Helper = GetHelper();
    TInventoryHelperHost& Host = Helper.GetHost();
    // While the page animator forbids it (pages turning), the slots keep their last look; without
    // an animator they refresh every frame.
    if (TBookPageAnimator* Animator = Host.GetBookPageAnimator();
        Animator && !Animator->IsBookItemsUpdateAllowed())
        return;
    TScreenWidgetFinder& Widgets = Helper.GetWidgets();
    const TItemsCollection* Items = ItemsOf(Host);
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        const TSlotView View = ViewOf(Items ? Items->GetGroup(Slot) : nullptr);
        // A label path that names a widget of another class is reported and treated as missing, so
        // only its stroke is handled.
        TGLabel* Label = Widgets.FindAs<TGLabel>(TInventoryHelper::BookLabelPath(Slot));
        TGWidget* Stroke = Widgets.Find(TInventoryHelper::BookStrokePath(Slot));
        // An empty slot drops its label and stroke at once, with no hide effect.
        if (View.State == iisInvisible) {
            if (Label) Label->SetVisible(false);
            if (Stroke) Stroke->SetVisible(false);
            continue;
        }
        if (Label) {
            Label->SetVisible(true);
            // Laying the text out again every frame would be wasted: only changes are applied.
            if (Label->GetData() != View.Text) Label->SetData(View.Text);
            // The font tells the slot's state: struck, hidden or still to be found. It is set only
            // when it differs.
            const char* Font = View.State == iisTaken    ? CFontTaken
                               : View.State == iisHidden ? CFontHidden
                                                         : CFontCommon;
            if (Label->GetFontURL() != Font) Label->SetFontURL(Font);
        }
        if (!Stroke) continue;
        if (View.State == iisTaken) {
            // The stroke is drawn through the line once, with its show effect.
            if (!Stroke->GetVisible() && Stroke->GetState() == wsDefault) Stroke->Show();
        } else {
            // A line that is no longer all taken loses its stroke at once, with no effect.
            Stroke->SetVisible(false);
        }
    }
}

void TStaticItemsState::ItemMouseDown(int Slot) {
    TInventoryHelper& Helper = GetHelper();
    TGWidget* Fire = Helper.GetWidgets().Find(TInventoryHelper::CLampFirePath);
    // A press matters only while the lamp burns, which the fire widget's visibility tells.
    if (!Fire || !Fire->GetVisible()) return;
    const TItemsCollection* Items = ItemsOf(Helper.GetHost());
    const TBaseItemArray* Group = Items ? Items->GetGroup(Slot) : nullptr;
    if (!Group) return;
    // The lamp is pointed at the object FirstFiltered(false) gives; a group giving none leaves the
    // press unused.
    if (TGameObject* Object = Group->FirstFiltered(false)) Helper.GetHost().SwitchLampTo(Object);
}

TItemsStateQueue::TItemsStateQueue(TInventoryHelper* AHelper) : TStateQueue(AHelper) {}

TItemsState* TItemsStateQueue::PeekState() const {
    // A head of another class raises. Callers refill the queue or check Empty() before peeking.
    auto* State = dynamic_cast<TItemsState*>(Peek());
    if (!State) throw Error("Items state queue holds a state of another class");
    return State;
}

// --- The tools bag ------------------------------------------------------------------------------

TToolsState::TToolsState(TToolsStateQueue* AQueue) : TState(AQueue) {}

TInventoryHelper& TToolsState::GetHelper() const {
    TStateQueue* Queue = GetStateQueue();
    auto* Helper = Queue ? dynamic_cast<TInventoryHelper*>(Queue->GetOwner()) : nullptr;
    if (!Helper) throw Error("Tools state outside the inventory panel");
    return *Helper;
}

// The bags change and the sound plays in a single step. Finishing at once lets the status state
// follow.
void TOpeneingToolsState::Initialize() {
    TToolsState::Initialize();
    TInventoryHelper& Helper = GetHelper();
    Helper.ApplyBags(true, FShowTools);
    Helper.GetHost().PlaySound(CBagSound);
    SetStatus(ssFinished);
}

// The status changes only when the queue reaches this state, so until then FToolsStatus still
// holds the previous position.
void TSetStatusToolsState::Initialize() {
    TToolsState::Initialize();
    GetHelper().SetToolsStatus(FStatus);
    SetStatus(ssFinished);
}

// A closed bag (FShowTools false) leaves the tool widgets as TClosingToolsState left them.
void TOpenedToolsState::Initialize() {
    TToolsState::Initialize();
    if (!FShowTools) return;
    TScreenWidgetFinder& Widgets = GetHelper().GetWidgets();
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        Widgets.ShowSettled(TInventoryHelper::ToolButtonPath(Slot));
        Widgets.ShowSettled(TInventoryHelper::ToolPicturePath(Slot));
    }
}

void TOpenedToolsState::Update(int Elapsed) {
    (void)Elapsed;
    TInventoryHelper& Helper = GetHelper();
    // A bag or tool still moving when the sequence ran is put right once it has settled.
    Helper.ApplyBags(true, FShowTools);
    if (!FShowTools) return;
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        Helper.GetWidgets().ShowSettled(TInventoryHelper::ToolButtonPath(Slot));
        Helper.GetWidgets().ShowSettled(TInventoryHelper::ToolPicturePath(Slot));
    }
    // Icons are refit every frame, so tools gained or lost while the bag is open show at once.
    Helper.RefreshToolPictures();
}

void TOpenedToolsState::ToolMouseDown(int Slot) {
    TInventoryHelper& Helper = GetHelper();
    const TToolsCollection* Tools = ToolsOf(Helper.GetHost());
    TGameObject* Tool = Tools ? Tools->GetItem(Slot) : nullptr;
    TLocation* Location = Helper.GetHost().GetActiveLocation();
    // The press goes on only when the slot holds a tool, a location is active and its flow control
    // has a non-empty main channel.
    if (!Tool || !Location) return;
    TFlowControl* Flow = Location->GetFlowControl();
    if (!Flow || !Flow->GetMainChannel() || Flow->GetMainChannel()->Empty()) return;
    Flow->GameObjectInventoryMouseDown(Tool, mbLeft);
}

// The tool widgets are hidden before tsClosed is stored. Widgets still in the middle of an effect
// are caught every frame by TClosedToolsState.
void TClosingToolsState::Initialize() {
    TToolsState::Initialize();
    TInventoryHelper& Helper = GetHelper();
    Helper.ApplyBags(false, false);
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        Helper.GetWidgets().HideSettled(TInventoryHelper::ToolButtonPath(Slot));
        Helper.GetWidgets().HideSettled(TInventoryHelper::ToolPicturePath(Slot));
    }
    SetStatus(ssFinished);
}

void TClosedToolsState::Update(int Elapsed) {
    (void)Elapsed;
    TInventoryHelper& Helper = GetHelper();
    // Showing only the closed bag, every frame, covers bags that were still moving when the
    // closing ran.
    Helper.ApplyBags(false, false);
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        Helper.GetWidgets().HideSettled(TInventoryHelper::ToolButtonPath(Slot));
        Helper.GetWidgets().HideSettled(TInventoryHelper::ToolPicturePath(Slot));
    }
}

TToolsStateQueue::TToolsStateQueue(TInventoryHelper* AHelper) : TStateQueue(AHelper) {}

TToolsState* TToolsStateQueue::PeekState() const {
    auto* State = dynamic_cast<TToolsState*>(Peek());
    if (!State) throw Error("Tools state queue holds a state of another class");
    return State;
}

// --- The panel ----------------------------------------------------------------------------------

TInventoryHelper::TInventoryHelper(TGObject* AOwner, TInventoryHelperHost& AHost)
    : TGObject(AOwner), FHost(AHost), FWidgets(AHost), FItemsStateQueue(new TItemsStateQueue(this)),
      FToolsStateQueue(new TToolsStateQueue(this)) {}

std::string TInventoryHelper::BookLabelPath(int Slot) {
    CheckSlot(Slot);
    // Slots 0..3 are items 01..04 of page 01, and slots 4..7 are items 01..04 of page 02: slot 5
    // gives Page02\LblItem02.
    return Format("GameInterface\\Book\\Page0%d\\LblItem0%d", Slot <= 3 ? 1 : 2,
                  Slot <= 3 ? Slot + 1 : Slot - 3);
}

std::string TInventoryHelper::BookStrokePath(int Slot) {
    CheckSlot(Slot);
    // Split across the pages in the same way as the labels.
    return Format("GameInterface\\Book\\Page0%d\\Stroke0%d", Slot <= 3 ? 1 : 2,
                  Slot <= 3 ? Slot + 1 : Slot - 3);
}

std::string TInventoryHelper::ToolButtonPath(int Slot) {
    CheckSlot(Slot);
    // Slot 0..7 gives Btn01..Btn08.
    return Format("GameInterface\\Tools\\Btn0%d", Slot + 1);
}

std::string TInventoryHelper::ToolPicturePath(int Slot) {
    CheckSlot(Slot);
    // The pictures are numbered like the buttons, 01..08, directly under Tools.
    return Format("GameInterface\\Tools\\0%d", Slot + 1);
}

// The tag lets the shared press handlers tell which slot was pressed. Widgets missing from the
// window are skipped.
void TInventoryHelper::Setup(const TGSignedMouseEvent& ToolPress, const TGSignedMouseEvent& BookPress) {
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        if (TGWidget* Label = FWidgets.Find(BookLabelPath(Slot))) {
            Label->SetTag(Slot);
            Label->SetAllowMouse(true);
            Label->OnMouseDownSigned = BookPress;
        }
        if (TGWidget* Button = FWidgets.Find(ToolButtonPath(Slot))) {
            Button->SetTag(Slot);
            Button->SetAllowMouse(true);
            Button->OnMouseDownSigned = ToolPress;
        }
    }
    // Closing last gives the bag queue a known sequence that ends in tsClosed.
    CloseTools();
}

void TInventoryHelper::RefillItems() {
    // The static state never finishes, so this acts only after something has emptied the queue.
    if (FItemsStateQueue->Empty()) new TStaticItemsState(FItemsStateQueue);
}

bool TInventoryHelper::AnyHiddenItem() const {
    const TItemsCollection* Items = ItemsOf(FHost);
    if (!Items) return false;
    // Every group is searched; a single object with a HiddenBy that is not being taken is enough.
    for (int G = 0; G < Items->GetCount(); ++G) {
        const TBaseItemArray* Group = Items->GetGroup(G);
        for (int I = 0; I < Group->GetCount(); ++I) {
            const TGameObject* Object = Group->GetItemByIndex(I);
            if (Object && !Object->GetHiddenBy().empty() && Object->GetTakingCount() <= 0) return true;
        }
    }
    return false;
}

void TInventoryHelper::Update(int Elapsed) {
    // Refilled before and after the book update, so a state dropped during it is replaced in the
    // same frame and the queue never ends a frame empty.
    RefillItems();
    FItemsStateQueue->Update(Elapsed);
    RefillItems();
    FToolsStateQueue->Update(Elapsed);

    const TLocation* Location = FHost.GetActiveLocation();
    const bool Opened = FToolsStatus == tsOpenedWithTools || FToolsStatus == tsOpenedWithoutTools;
    // The first matching rule decides: the location keeps the bag closed, the location keeps it
    // open with tools, a landing tool opens it, hidden items open it with tools, or else an open
    // bag closes. For example, a closed bag with a tool landing opens without tools. Once the tool
    // has landed and a hidden item remains, the status tsOpenedWithoutTools leads to
    // OpenTools(true).
    if (Location && Location->GetKeepToolsClosed()) {
        // Each rule acts only when the status differs from what it wants, because OpenTools and
        // CloseTools clear the queue and would restart the sequence every frame.
        if (Opened || FToolsStatus == tsOpening) CloseTools();
    } else if (Location && Location->GetKeepToolsOpened()) {
        if (FToolsStatus == tsClosed || FToolsStatus == tsOpenedWithoutTools) OpenTools(true);
    } else if (FHost.GetToolsLanding()) {
        // A bag that is already open, with or without tools, is left as it is while a tool lands.
        if (FToolsStatus == tsClosed) OpenTools(false);
    } else if (AnyHiddenItem()) {
        if (FToolsStatus == tsClosed || FToolsStatus == tsOpenedWithoutTools) OpenTools(true);
    } else if (Opened) {
        CloseTools();
    }
}

void TInventoryHelper::Draw() {
    // Only the head of the book queue draws; the bag states have no Draw.
    if (!FItemsStateQueue->Empty()) FItemsStateQueue->PeekState()->Draw();
}

void TInventoryHelper::BookItemMouseDown(int Slot) {
    CheckSlot(Slot);
    RefillItems();
    // The press may end up clearing the queue (a script closing the panel): the state stays alive
    // until its handler has returned.
    TStateQueue::THold Hold(FItemsStateQueue);
    FItemsStateQueue->PeekState()->ItemMouseDown(Slot);
}

void TInventoryHelper::ToolMouseDown(int Slot) {
    CheckSlot(Slot);
    const TToolsCollection* Tools = ToolsOf(FHost);
    // A slot beyond the tool count, or one with an empty group, is ignored before any state sees
    // it.
    if (!Tools || Slot >= Tools->GetCount() || Tools->GetGroup(Slot)->GetCount() == 0) return;
    // An empty queue has no state to take the press.
    if (FToolsStateQueue->Empty()) return;
    TStateQueue::THold Hold(FToolsStateQueue);
    FToolsStateQueue->PeekState()->ToolMouseDown(Slot);
}

void TInventoryHelper::OpenTools(bool AShowTools) {
    // Clearing drops any unfinished sequence, so the new opening starts from whatever the widgets
    // show now.
    FToolsStateQueue->Clear();
    new TOpeneingToolsState(FToolsStateQueue, AShowTools);
    new TSetStatusToolsState(FToolsStateQueue, AShowTools ? tsOpenedWithTools : tsOpenedWithoutTools);
    new TOpenedToolsState(FToolsStateQueue, AShowTools);
}

void TInventoryHelper::CloseTools() {
    // Any opening still running is dropped in favour of the closing.
    FToolsStateQueue->Clear();
    new TClosingToolsState(FToolsStateQueue);
    new TSetStatusToolsState(FToolsStateQueue, tsClosed);
    new TClosedToolsState(FToolsStateQueue);
}

void TInventoryHelper::ApplyBags(bool Opened, bool ShowTools) {
    // The settled show and hide only start an effect on a widget at rest; widgets still moving are
    // caught on later frames by the staying states.
    const auto Want = [this](const char* Path, bool Shown) {
        if (Shown)
            FWidgets.ShowSettled(Path);
        else
            FWidgets.HideSettled(Path);
    };
    // Exactly one of the three bag pictures is wanted at any time.
    Want(CBagClosedPath, !Opened);
    Want(CBagEmptyPath, Opened && !ShowTools);
    Want(CBagToolsPath, Opened && ShowTools);
}

void TInventoryHelper::RefreshToolPictures() {
    const TToolsCollection* Tools = ToolsOf(FHost);
    // Tools past the eighth have no slot.
    const int Count = Tools ? std::min(Tools->GetCount(), CInventorySlotCount) : 0;
    for (int Slot = 0; Slot < CInventorySlotCount; ++Slot) {
        TGPicture* Picture = FWidgets.FindAs<TGPicture>(ToolPicturePath(Slot));
        if (!Picture) continue;
        // A slot past the tool count, or whose icon names no graphic, gets no graphic and is
        // emptied below.
        TGGraphic* Gfx = Slot < Count ? FHost.FindGraphic(Tools->GetIconURL(Slot)) : nullptr;
        const TGWidget* Button = Gfx ? FWidgets.Find(ToolButtonPath(Slot)) : nullptr;
        const float GW = Gfx ? Gfx->GetWidth() : 0, GH = Gfx ? Gfx->GetHeight() : 0;
        const float BW = Button ? Button->GetWidth() : 0, BH = Button ? Button->GetHeight() : 0;
        // An icon or a button without area has no scale that fits one into the other: the slot
        // shows nothing rather than an icon of infinite or undefined size.
        if (!(GW > 0 && GH > 0 && BW > 0 && BH > 0)) {
            if (Picture->GetGfx()) Picture->SetGfx(nullptr);
            continue;
        }
        // The larger ratio fits the icon inside the button and keeps its proportions. A 64x32 icon
        // in a 48x48 button gives max(32/48, 64/48) = 1.333, so it is drawn at 48x24 and centred
        // 12 pixels down. A smaller icon is scaled up in the same way.
        const float Scale = std::max(GH / BH, GW / BW);
        const float Width = GW / Scale, Height = GH / Scale;
        // The picture's position is relative to its parent, which need not be the button's.
        const TGRectFloat ButtonRect = Button->GetScreenRect();
        const TGRectFloat PictureRect = Picture->GetScreenRect();
        // The parent's screen origin is the picture's screen position minus its own local
        // position.
        const float ParentX = PictureRect.Left - Picture->GetLeft();
        const float ParentY = PictureRect.Top - Picture->GetTop();
        // The picture is centred on the button in screen space, then moved back into the parent's
        // coordinates.
        SetFloat(*Picture, &TGWidget::SetLeft, Picture->GetLeft(),
                 ButtonRect.Left + (BW - Width) / 2 - ParentX);
        SetFloat(*Picture, &TGWidget::SetTop, Picture->GetTop(),
                 ButtonRect.Top + (BH - Height) / 2 - ParentY);
        SetFloat(*Picture, &TGWidget::SetWidth, Picture->GetWidth(), Width);
        SetFloat(*Picture, &TGWidget::SetHeight, Picture->GetHeight(), Height);
        // The graphic is swapped only when it differs.
        if (Picture->GetGfx() != Gfx) Picture->SetGfx(Gfx);
    }
}
