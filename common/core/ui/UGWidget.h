#pragma once
// Widgets: everything the player clicks is a rectangle in a tree of widgets. A widget has a
// name (used in backslash paths such as "Win\BtnYes"), a position relative to its parent, a
// size, a tint that multiplies down the tree, visibility and enabled flags, children in drawing
// order, show and hide effects, a cursor, click and hover sounds and extra graphics drawn over
// it. Pictures (TGPicture) draw a graphic stretched or fitted into the rectangle.
//
// Lifetime: children are owned by the widget that created them, so freeing a widget frees its
// subtree. A widget freed while a pass (an update, a drawing or an input event) walks the trees
// waits until the pass has ended, so a handler may remove the very widget it runs for.

#include "UGAppPlugin.h"
#include "UGClassDesc.h"
#include "UGGraphic.h"
#include "UGResource.h"
#include "UGSound.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TGFont;
class TGParticleSystem;
class TGSymbol;
class TGWidget;
class TGWidgetEffect;
class TGWindow;

enum TGWidgetState : std::uint8_t { wsShowing, wsDefault, wsHiding };
enum TGWidgetEffectKind : std::uint8_t { weShow, weHide };
enum TGShowOption : std::uint8_t { soWaitEffect };
enum TGHideOption : std::uint8_t { hoWaitEffect, hoDestroyAfterHide };
// Sets of the options above, one bit per option.
using TGShowOptions = std::uint8_t;
using TGHideOptions = std::uint8_t;
constexpr TGShowOptions ShowOptionBit(TGShowOption Option) {
    return TGShowOptions(1u << Option);
}
constexpr TGHideOptions HideOptionBit(TGHideOption Option) {
    return TGHideOptions(1u << Option);
}

// The virtual-key codes that widgets react to.
inline constexpr std::uint8_t CVkBackspace = 8;
inline constexpr std::uint8_t CVkTab = 9;
inline constexpr std::uint8_t CVkReturn = 13;
inline constexpr std::uint8_t CVkShift = 16;
inline constexpr std::uint8_t CVkEscape = 27;
inline constexpr std::uint8_t CVkSpace = 32;

// Handlers of widget events. (The object model's TGNotifyEvent is a subscription; widget
// handlers are plain callables so that screens can bind lambdas.)
using TGWidgetNotifyEvent = std::function<void(TGWidget* Sender)>;
using TGMouseEvent = std::function<void(TGMouseButton Button)>;
using TGSignedMouseEvent = std::function<void(TGWidget* Sender, TGMouseButton Button)>;
using TGKeyEvent = std::function<void(std::uint8_t Key)>;

// Set by editing tools: every visible widget can be hit, each widget gets a grey frame, cursors
// are off and effects draw the widget in its rest pose.
extern bool DesignMode;

// The widget classes that documents may name in "ClassName": class descriptions of TGWidget or
// a descendant, each with its factory, in registration order. The engine's own classes are there
// once TGWindow::Register has run.
const std::vector<const TGClassDesc*>& WidgetClasses();
// Appends a class; registering a class again changes nothing. A description of a class that is
// no widget, or that has no factory, raises "Class NAME is no widget class".
void RegisterWidgetClass(const TGClassDesc& Class);
// The registered class of that name, letter case counting, or null.
const TGClassDesc* FindWidgetClass(std::string_view ClassName);
// For a text of a widget document that names a font (URL, before translation) which Resources do
// not hold (Font null): reports the data error "Resource \"<URL>\" not found" at the element being
// read, once per document. The text then shows nothing. Does nothing without Resources, for an
// empty URL or a found font.
void CheckFontFound(const TGResourceLibrary* Resources, std::string_view URL, const TGFont* Font);

// Registers T through its own description; a class without one (which would answer its
// ancestor's) raises "Class NAME has no class description".
template <typename T> void RegisterWidgetClass() {
    const TGClassDesc& Desc = T::StaticClassDesc();
    if (Desc.GetName() != T::StaticClassName())
        throw Error(Format("Class %s has no class description", T::StaticClassName()));
    RegisterWidgetClass(Desc);
}

// Marks a pass over widget trees for its lifetime; widgets freed inside it are freed when the
// outermost pass ends.
class TGWidgetPass {
public:
    TGWidgetPass();
    ~TGWidgetPass();
    TGWidgetPass(const TGWidgetPass&) = delete;
    TGWidgetPass& operator=(const TGWidgetPass&) = delete;
    static bool Active();
};

class TGWidget : public TGResource {
    TG_CLONABLE_CLASS(TGWidget, TGResource)
    TG_CLASS_DESC()
    // Takes its size from GetDefaultExtent (100 x 100 for every engine widget, since no graphic
    // is set yet).
    explicit TGWidget(TGObject* AOwner = nullptr);
    // The children go first, while this widget is still whole, and every window forgets the
    // widget; it also leaves its parent's list.
    void BeforeDestruction() override;

    // Frees Widget now, or after the running pass; it leaves its parent and every window's
    // references at once. Safe on null.
    static void FreeWidget(TGWidget* Widget);

    // --- The tree ---
    // Appends Widget as a child (it stays owned by whoever created it).
    void Add(TGWidget* Widget);
    // Takes Widget out of the children; frees it when this widget is its parent.
    void Remove(TGWidget* Widget);
    // Frees every child.
    void Clear();
    int IndexOf(const TGWidget* Widget) const;
    void Move(int CurIndex, int NewIndex);
    TGWidget* GetItem(int Index) const { return FItems.at(std::size_t(Index)); }
    int GetCount() const { return int(FItems.size()); }
    const std::vector<TGWidget*>& GetItems() const { return FItems; }
    // True when Widget is this widget or one of its ancestors.
    bool ChildOf(const TGWidget* Widget) const;
    TGWidget* GetTopWidget();
    TGWidget* GetParent() const { return FParent; }

    // --- Paths: "Child\Grandchild", names compared ignoring case, from this widget down ---
    // Null for an empty path, a path ending in "\" or a name not found.
    TGWidget* FindWidget(std::string_view Path) const;
    // As FindWidget; raises "Widget \"%s\" not found in \"%s\"" instead of answering null.
    TGWidget* GetWidget(std::string_view Path) const;

    // --- Geometry and inherited flags ---
    TGRectFloat GetScreenRect() const;
    bool GlobalVisible() const;
    // Enabled up to the root, and no ancestor is showing or hiding.
    bool GlobalEnabled() const;

    // --- Hit testing (screen points unless said otherwise) ---
    // The topmost widget of the subtree that takes the mouse at P, or null.
    virtual TGWidget* GetWidgetAt(TGPoint P);
    // The exact test; P in the parent's coordinates.
    bool Hit(TGPoint P, bool Recursive, bool IgnoreVisibility);
    bool HitAbsolute(TGPoint P, bool Recursive, bool IgnoreVisibility);
    // Whether the widget's own content covers V (local coordinates); none for the base.
    virtual bool InternalHit(TGFlatVector V);
    // The cursor of the topmost widget at P that has one, or null.
    TGGraphic* GetCursorAt(TGPoint P);

    // --- Show and hide ---
    virtual void Show(TGShowOptions Options = 0);
    virtual void Hide(TGHideOptions Options = 0);
    virtual void BeforeShow() {}
    virtual void AfterHide() {}
    // Every window among this widget and its ancestors forgets this subtree.
    void Deactivate();

    // --- Drawing and advancing ---
    // This widget and its subtree at the current device state.
    virtual void DrawTree();
    // As DrawTree, without the running effect and the translation.
    void DrawHelper();
    // The widget's own content in local coordinates; nothing here.
    virtual void Draw() {}
    virtual void UpdateTree(float Interval);
    void UpdateHelper(float Interval);
    virtual void Update(float Interval) { (void)Interval; }

    // --- Input: each fires its event when the widget is GlobalEnabled ---
    virtual void MouseMove();
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseDrag();
    virtual void MouseWheelUp();
    virtual void MouseWheelDown();
    virtual void MouseDown(TGMouseButton Button);
    virtual void MouseUp(TGMouseButton Button);
    virtual void Click();
    virtual void DblClick();
    virtual void KeyDown(std::uint8_t Key);
    virtual void KeyPress(std::uint8_t Key);
    virtual void KeyUp(std::uint8_t Key);
    virtual void ApplicationActivate() {}
    virtual void ApplicationDeactivate() {}
    void ApplicationActivateHelper();
    void ApplicationDeactivateHelper();

    // --- Properties ---
    const std::string& GetName() const { return FName; }
    void SetName(std::string_view Value) { FName = Value; }
    float GetLeft() const { return FLeft; }
    virtual void SetLeft(float Value) { FLeft = Value; }
    float GetTop() const { return FTop; }
    virtual void SetTop(float Value) { FTop = Value; }
    float GetNear() const { return FNear; }
    void SetNear(float Value) { FNear = Value; }
    float GetWidth() const { return FWidth; }
    virtual void SetWidth(float Value) { FWidth = Value; }
    float GetHeight() const { return FHeight; }
    virtual void SetHeight(float Value) { FHeight = Value; }
    float GetDepth() const { return FDepth; }
    virtual void SetDepth(float Value) { FDepth = Value; }
    bool GetVisible() const { return FVisible; }
    // Stores the flag only: no effect plays, no window forgets anything.
    void SetVisible(bool Value) { FVisible = Value; }
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value) { FEnabled = Value; }
    bool GetAllowMouse() const { return FAllowMouse; }
    void SetAllowMouse(bool Value) { FAllowMouse = Value; }
    bool GetAllowDrag() const { return FAllowDrag; }
    void SetAllowDrag(bool Value) { FAllowDrag = Value; }
    bool GetAllowFocus() const { return FAllowFocus; }
    void SetAllowFocus(bool Value) { FAllowFocus = Value; }
    bool GetUpdateWhenInvisible() const { return FUpdateWhenInvisible; }
    void SetUpdateWhenInvisible(bool Value) { FUpdateWhenInvisible = Value; }
    bool GetCascadeEffect() const { return FCascadeEffect; }
    void SetCascadeEffect(bool Value) { FCascadeEffect = Value; }
    bool GetExpanded() const { return FExpanded; }
    void SetExpanded(bool Value) { FExpanded = Value; }
    bool GetClipChildren() const { return FClipChildren; }
    void SetClipChildren(bool Value) { FClipChildren = Value; }
    bool GetHitTestForCursor() const { return FHitTestForCursor; }
    void SetHitTestForCursor(bool Value) { FHitTestForCursor = Value; }
    TGColor GetColor() const { return FColor; }
    void SetColor(TGColor Value) { FColor = Value; }
    TGWidgetState GetState() const { return FState; }
    // A hide with hoDestroyAfterHide has finished and the particles are gone: the parent frees
    // the widget on its next update.
    bool IsDead() const;
    TGGraphic* GetCursor() const { return FCursor; }
    void SetCursor(TGGraphic* Value) { SetResource(FCursor, Value); }
    TGAudio* GetClickSfx() const { return FClickSfx; }
    void SetClickSfx(TGAudio* Value) { SetResource(FClickSfx, Value); }
    TGAudio* GetOverSfx() const { return FOverSfx; }
    void SetOverSfx(TGAudio* Value) { SetResource(FOverSfx, Value); }
    TGGraphicCollection* GetGraphics() const { return FGraphics; }
    TGSymbol* GetCurEffect() const { return FCurEffect; }
    TGParticleSystem* GetParticleSystem() const { return FParticleSystem; }
    // The animations that play the widget's transitions (UGWidgetEffect.h); the widget owns them.
    TGWidgetEffect* GetEffect(TGWidgetEffectKind Kind) const { return FEffects[Kind]; }
    TGWidgetEffect* GetShowEffect() const { return FEffects[weShow]; }
    TGWidgetEffect* GetHideEffect() const { return FEffects[weHide]; }
    // A plain store: the widget takes ownership; the previous effect is not freed.
    void SetEffect(TGWidgetEffectKind Kind, TGWidgetEffect* Effect) { FEffects[Kind] = Effect; }

    TGWidgetNotifyEvent OnBeforeDraw, OnAfterDraw, OnClick, OnDblClick, OnMouseMove, OnMouseDrag,
        OnMouseEnter, OnMouseLeave, OnMouseWheelUp, OnMouseWheelDown;
    TGKeyEvent OnKeyDown, OnKeyUp, OnKeyPress;
    TGMouseEvent OnMouseUp, OnMouseDown;
    TGSignedMouseEvent OnMouseDownSigned;

    // --- Persistence: the "Widget" element of .win documents ---
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    // Dest must be a widget of this class or a class derived from it (a screen filled from a
    // template): properties, effects, references and clones of the children.
    void AssignTo(TGObject* Dest) const override;
    // Whether this widget or any widget of its subtree refers to Resource.
    bool HasReferenceTo(const TGResource* Resource) const;

protected:
    // The size a new widget takes: 100 x 100 unless the class knows better.
    virtual void GetDefaultExtent(float& AWidth, float& AHeight);
    // The rectangle test shared by GetWidgetAt of the classes: the point is in the screen
    // rectangle.
    bool ScreenRectHit(TGPoint P) const;
    // Step 3 of GetWidgetAt: whether this widget itself takes the mouse at P.
    virtual bool TakesMouseAt(TGPoint P);
    // Class items of the document, after the widget's own.
    virtual void LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) {
        (void)Resources;
        (void)XML;
    }
    virtual void SaveClassItems(TGXMLNode& XML) const { (void)XML; }
    // Calls the handler with this widget when the widget is GlobalEnabled.
    void Fire(const TGWidgetNotifyEvent& Event);

private:
    void SetCurEffectCascade(TGWidgetEffectKind Kind);
    void FreeEffect(TGWidgetEffectKind Kind);
    // Advances the running effects of the subtree; true when all have finished.
    bool UpdateEffects(float Interval);
    void WaitWhile(TGWidgetState State);
    // Every window among the ancestors drops references into this subtree without telling
    // the widgets.
    void ForgetInWindows();
    void Detach(TGWidget* Widget);

    std::string FName;
    TGWidget* FParent = nullptr;
    bool FIsDead = false;
    float FLeft = 0;
    float FTop = 0;
    float FNear = 0;
    float FWidth = 0;
    float FHeight = 0;
    float FDepth = 0;
    bool FVisible = true;
    bool FAllowMouse = false;
    bool FAllowDrag = false;
    bool FEnabled = true;
    bool FAllowFocus = false;
    std::vector<TGWidget*> FItems;
    TGGraphic* FCursor = nullptr;
    TGAudio* FClickSfx = nullptr;
    TGAudio* FOverSfx = nullptr;
    TGSymbol* FCurEffect;
    bool FCascadeEffect = true;
    TGGraphicCollection* FGraphics;
    bool FDestroyAfterHide = false;
    TGWidgetState FState = wsDefault;
    std::array<TGWidgetEffect*, 2> FEffects{};
    TGParticleSystem* FParticleSystem;
    bool FClipChildren = false;
    TGColor FColor = clWhite;
    bool FUpdateWhenInvisible = true;
    bool FHitTestForCursor = false;

protected:
    bool FExpanded = false;
};

// A widget that shows a graphic stretched over its rectangle, or, with ProportionalScaling,
// shrunk uniformly until it fits and centred.
class TGPicture : public TGWidget {
    TG_CLONABLE_CLASS(TGPicture, TGWidget)
    TG_CLASS_DESC()
    explicit TGPicture(TGObject* AOwner = nullptr);

    TGGraphic* GetGfx() const { return FGfx; }
    void SetGfx(TGGraphic* Value);
    TGSymbol* GetPicture() const { return FPicture; }
    bool GetProportionalScaling() const { return FProportionalScaling; }
    void SetProportionalScaling(bool Value);
    // With HitTest the picture takes the mouse only where its graphic answers a hit.
    bool GetHitTest() const { return FHitTest; }
    void SetHitTest(bool Value) { FHitTest = Value; }
    // Places the graphic into the rectangle (see the class comment).
    void UpdateMatrix();

    void SetWidth(float Value) override;
    void SetHeight(float Value) override;
    void Draw() override;
    void Update(float Interval) override;
    bool InternalHit(TGFlatVector V) override;
    void AssignTo(TGObject* Dest) const override;

protected:
    void GetDefaultExtent(float& AWidth, float& AHeight) override;
    bool TakesMouseAt(TGPoint P) override;
    void LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    void SaveClassItems(TGXMLNode& XML) const override;

private:
    TGGraphic* FGfx = nullptr;
    TGSymbol* FPicture = nullptr;
    bool FUpdated = false;
    bool FProportionalScaling = false;
    bool FHitTest = false;
};
