#pragma once
// The inventory panel of the game screen: the item book, which lists the objects still to be found
// on two facing pages of four slots and strikes found ones through, and the tools bag, which opens
// and closes on its own and shows up to eight tools. Both turn the player's inventory into the
// widgets of the game screen's window and hand the player's presses on them on: a book press to
// the lamp, a tool press to the location's main flow channel.
//
// The book and the bag each run a state queue: the book one state that refreshes the slots every
// frame, the bag a short sequence per opening or closing that ends in a state which stays while
// the bag is open or closed.
//
// Everything here runs on the main thread.

#include "UGWidget.h"
#include "UState.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

class TBookPageAnimator;
class TGameObject;
class TGGraphic;
class TGWindow;
class TInventory;
class TInventoryHelper;
class TLocation;

// A slot of the book.
enum TInventoryItemState : std::uint8_t {
    iisCommon = 0,   // to be found
    iisHidden = 1,   // to be found, but hidden behind something
    iisTaken = 2,    // found: struck through
    iisInvisible = 3 // no group for the slot: empty
};

// Where the tools bag is. Only the first three are ever set; the queue's sequences stand for the
// movements in between.
enum TToolsStatus : std::uint8_t {
    tsClosed = 0,
    tsOpenedWithTools = 1,
    tsOpenedWithoutTools = 2,
    tsClosing = 3,
    tsOpening = 4
};

// The book and tool slots: 0..CInventorySlotCount-1.
inline constexpr int CInventorySlotCount = 8;

// What the panel needs of the game screen; the screen implements it and outlives the panel.
class TInventoryHelperHost {
public:
    virtual ~TInventoryHelperHost() = default;
    // The window whose widgets the panel drives ("GameScreen.win"); null: nothing to drive.
    virtual TGWindow* GetScreenWindow() = 0;
    // The location being played; null between locations.
    virtual TLocation* GetActiveLocation() = 0;
    // The player's inventory; null without a profile.
    virtual TInventory* GetInventory() = 0;
    // Whether a flying tool is on its way into the bag.
    virtual bool GetToolsLanding() = 0;
    // The lamp shows Object (the player pressed its line in the book while the lamp burns).
    virtual void SwitchLampTo(TGameObject* Object) = 0;
    // Plays the interface sound of that URL ("UI\..." under sfx) once.
    virtual void PlaySound(const std::string& URL) = 0;
    // The graphic of URL in the resources; null for an empty URL or one that names no graphic.
    virtual TGGraphic* FindGraphic(const std::string& URL) = 0;
    // The page animator of the book; null: the book is refreshed every frame.
    virtual TBookPageAnimator* GetBookPageAnimator() = 0;
};

// Finds widgets of the host's window by path ("GameInterface\Book"). A path that the window lacks,
// or that names a widget of another class than asked for, is reported once as a data error naming
// the window and the path, and answers null: the panel then leaves that widget out.
class TScreenWidgetFinder {
public:
    explicit TScreenWidgetFinder(TInventoryHelperHost& Host) : FHost(Host) {}

    TGWidget* Find(std::string_view Path);
    template <typename T> T* FindAs(std::string_view Path) {
        TGWidget* Widget = Find(Path);
        if (!Widget) return nullptr;
        if (auto* Typed = dynamic_cast<T*>(Widget)) return Typed;
        ReportWrongClass(Path, T::StaticClassName());
        return nullptr;
    }
    // Starts the widget's show effect unless it is visible or in the middle of an effect: a
    // widget that is hiding finishes and is shown on a later call.
    void ShowSettled(std::string_view Path);
    // The reverse of ShowSettled.
    void HideSettled(std::string_view Path);

    TInventoryHelperHost& GetHost() const { return FHost; }

private:
    void ReportOnce(std::string_view Path, const std::string& Message);
    void ReportWrongClass(std::string_view Path, const char* ClassName);

    TInventoryHelperHost& FHost;
    std::set<std::string, std::less<>> FReported;
};

// --- The book -----------------------------------------------------------------------------------

class TItemsStateQueue;

class TItemsState : public TState {
    TG_CLASS(TItemsState, TState)
    explicit TItemsState(TItemsStateQueue* AQueue);

    TInventoryHelper& GetHelper() const;
    virtual void Draw() {}
    // A press on book slot Slot (0..7).
    virtual void ItemMouseDown(int Slot) { (void)Slot; }
};

// Refreshes the book's slots every frame (while the page animator allows) and sends a press on a
// slot to the lamp when it burns. Never finishes.
class TStaticItemsState : public TItemsState {
    TG_CLASS(TStaticItemsState, TItemsState)
    using TItemsState::TItemsState;

    void Update(int Elapsed) override;
    void ItemMouseDown(int Slot) override;
};

class TItemsStateQueue : public TStateQueue {
    TG_CLASS(TItemsStateQueue, TStateQueue)
    // Owned by the panel.
    explicit TItemsStateQueue(TInventoryHelper* AHelper);

    // The head; the generic error on an empty queue.
    TItemsState* PeekState() const;
};

// --- The tools bag ------------------------------------------------------------------------------

class TToolsStateQueue;

class TToolsState : public TState {
    TG_CLASS(TToolsState, TState)
    explicit TToolsState(TToolsStateQueue* AQueue);

    TInventoryHelper& GetHelper() const;
    // A press on tool slot Slot, which holds a tool group.
    virtual void ToolMouseDown(int Slot) { (void)Slot; }
};

// Opens the bag: the open bag with its tools (ShowTools) or the empty open bag; finishes at once.
class TOpeneingToolsState : public TToolsState {
    TG_CLASS(TOpeneingToolsState, TToolsState)
    TOpeneingToolsState(TToolsStateQueue* AQueue, bool AShowTools)
        : TToolsState(AQueue), FShowTools(AShowTools) {}
    void Initialize() override;

private:
    bool FShowTools;
};

// Stores Status as the panel's tools status; finishes at once.
class TSetStatusToolsState : public TToolsState {
    TG_CLASS(TSetStatusToolsState, TToolsState)
    TSetStatusToolsState(TToolsStateQueue* AQueue, TToolsStatus AStatus)
        : TToolsState(AQueue), FStatus(AStatus) {}
    void Initialize() override;

private:
    TToolsStatus FStatus;
};

// The open bag. With ShowTools it shows the tool buttons and pictures, fits the tools' icons into
// them every frame and hands a press on a tool to the location's main flow channel. Never
// finishes.
class TOpenedToolsState : public TToolsState {
    TG_CLASS(TOpenedToolsState, TToolsState)
    TOpenedToolsState(TToolsStateQueue* AQueue, bool AShowTools)
        : TToolsState(AQueue), FShowTools(AShowTools) {}
    void Initialize() override;
    void Update(int Elapsed) override;
    void ToolMouseDown(int Slot) override;

private:
    bool FShowTools;
};

// Closes the bag and hides the tools; finishes at once.
class TClosingToolsState : public TToolsState {
    TG_CLASS(TClosingToolsState, TToolsState)
    using TToolsState::TToolsState;
    void Initialize() override;
};

// The closed bag. Never finishes; keeps the closed bag on show (a bag still moving when the
// sequence ran ends up right).
class TClosedToolsState : public TToolsState {
    TG_CLASS(TClosedToolsState, TToolsState)
    using TToolsState::TToolsState;
    void Update(int Elapsed) override;
};

class TToolsStateQueue : public TStateQueue {
    TG_CLASS(TToolsStateQueue, TStateQueue)
    // Owned by the panel.
    explicit TToolsStateQueue(TInventoryHelper* AHelper);

    // The head; the generic error on an empty queue.
    TToolsState* PeekState() const;
};

// --- The panel ----------------------------------------------------------------------------------

class TInventoryHelper : public TGObject {
    TG_CLASS(TInventoryHelper, TGObject)
    // Host is not owned and must outlive the panel.
    TInventoryHelper(TGObject* AOwner, TInventoryHelperHost& AHost);

    // Gives book label N and tool button N the tag N, lets them take the mouse and installs the
    // screen's press handlers on them; then closes the bag.
    void Setup(const TGSignedMouseEvent& ToolPress, const TGSignedMouseEvent& BookPress);
    // One frame of Elapsed milliseconds: the book's and the bag's queues, then whether the bag
    // opens or closes.
    void Update(int Elapsed);
    void Draw();

    // Presses from the screen's normal play; a slot outside 0..7 raises the generic error.
    void BookItemMouseDown(int Slot);
    // Only a slot that holds a tool group reaches the bag's current state.
    void ToolMouseDown(int Slot);

    // Replaces what the bag is doing with an opening: with its tools (AShowTools) or without.
    void OpenTools(bool AShowTools);
    // Replaces what the bag is doing with a closing.
    void CloseTools();

    TToolsStatus GetToolsStatus() const { return FToolsStatus; }
    void SetToolsStatus(TToolsStatus Value) { FToolsStatus = Value; }
    TItemsStateQueue* GetItemsStateQueue() const { return FItemsStateQueue; }
    TToolsStateQueue* GetToolsStateQueue() const { return FToolsStateQueue; }
    TScreenWidgetFinder& GetWidgets() { return FWidgets; }
    TInventoryHelperHost& GetHost() const { return FHost; }

    // Where the slots are in "GameScreen.win"; a slot outside 0..7 raises the generic error.
    static std::string BookLabelPath(int Slot);
    static std::string BookStrokePath(int Slot);
    static std::string ToolButtonPath(int Slot);
    static std::string ToolPicturePath(int Slot);
    // The widget whose visibility tells that the lamp burns.
    static constexpr const char* CLampFirePath = "GameInterface\\Hint\\Fire";

    // Shows the three bags as the bag's state wants them: closed, open and empty, or open with
    // the tools.
    void ApplyBags(bool Opened, bool ShowTools);
    // Fits the icon of each tool group into its slot's button and empties the other slots.
    void RefreshToolPictures();

private:
    void RefillItems();
    // Whether the item list holds an object hidden behind another (HiddenBy set) and not taken.
    bool AnyHiddenItem() const;

    TInventoryHelperHost& FHost;
    TScreenWidgetFinder FWidgets;
    TItemsStateQueue* FItemsStateQueue;
    TToolsStateQueue* FToolsStateQueue;
    TToolsStatus FToolsStatus = tsClosed;
};
