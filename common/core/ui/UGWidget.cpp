/*
 * Keeps a tree of widgets, each owning the children in FItems, which point back through FParent.
 * The tree is walked to draw, to advance time, to hit-test, to find cursors and to pass on input.
 * Show and Hide play a clone of a show or hide effect on the widget and its cascading children,
 * and UpdateTree finishes the state change once every effect in the subtree has ended. Widgets
 * freed while a TGWidgetPass is alive are cut from the tree at once but destroyed only when the
 * outermost pass ends. Registered classes let LoadFromXML create children by class name, and
 * TGPicture draws a graphic fitted into its rectangle.
 */
#include "UGWidget.h"

#include "UGAudioDevice.h"
#include "UGError.h"
#include "UGGraphicsDevice.h"
#include "UGLangDictionary.h"
#include "UGParticleSystem.h"
#include "UGSound.h"
#include "UGSymbol.h"
#include "UGUtils.h"
#include "UGWidgetEffect.h"
#include "UGWindow.h"
#include "platform/UGEventPump.h"

#include <algorithm>
#include <cmath>

// When set, every widget takes the mouse whatever its AllowMouse, visible widgets get a frame, and
// GetCursorAt finds no cursor.
bool DesignMode = false;

namespace {

// A function-local static exists whenever a registration runs, whatever order the static
// initialisers of the files run in.
std::vector<const TGClassDesc*>& ClassList() {
    static std::vector<const TGClassDesc*> List;
    return List;
}

// Counts the TGWidgetPass objects alive at once. A nonzero value means a tree walk is in progress.
int PassDepth = 0;
// Widgets freed during a pass; they have left their owners and wait for the pass to end.
std::vector<TGWidget*> PendingFree;

// Compares without regard to case: "OK" matches "ok". Lengths must be equal first, so "OK" never
// matches "OKAY".
bool SameName(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) ==
                      std::tolower(static_cast<unsigned char>(Y));
           });
}

} // namespace

const std::vector<const TGClassDesc*>& WidgetClasses() {
    return ClassList();
}

// LoadFromXML creates children through the class factory and casts the result to a widget, so only
// widget classes with factories are taken. Registering the same descriptor twice changes nothing.
void RegisterWidgetClass(const TGClassDesc& Class) {
    if (!Class.InheritsFrom(&TGWidget::StaticClassDesc()) || !Class.HasFactory())
        throw Error(Format("Class %s is no widget class", Class.GetName().c_str()));
    for (const TGClassDesc* Known : ClassList())
        if (Known == &Class) return;
    ClassList().push_back(&Class);
}

// Unlike child paths, class names match exactly, case included. An unknown name gives null.
const TGClassDesc* FindWidgetClass(std::string_view ClassName) {
    for (const TGClassDesc* Known : ClassList())
        if (Known->GetName() == ClassName) return Known;
    return nullptr;
}

TGWidgetPass::TGWidgetPass() {
    ++PassDepth;
}

TGWidgetPass::~TGWidgetPass() {
    // Only the outermost pass frees. Nested passes just step the count down.
    if (--PassDepth > 0) return;
    // Freeing may start nothing new, but a destructor could free further widgets: drain.
    while (!PendingFree.empty()) {
        TGWidget* Widget = PendingFree.back();
        PendingFree.pop_back();
        TGObject::Free(Widget);
    }
}

bool TGWidgetPass::Active() {
    return PassDepth > 0;
}

// --- TGWidget ---------------------------------------------------------------------------------

TGWidget::TGWidget(TGObject* AOwner) : TGResource(AOwner) {
    FParticleSystem = new TGParticleSystem(this);
    FCurEffect = new TGSymbol(this);
    FCurEffect->SetInheritParticles(false);
    FGraphics = new TGGraphicCollection(this);
    // Virtual calls in a constructor reach only this class: subclasses take their extent
    // again when their graphic is set.
    GetDefaultExtent(FWidth, FHeight);
}

void TGWidget::BeforeDestruction() {
    // The children go while this widget is whole, so that each can still find its windows.
    Clear();
    ForgetInWindows();
    if (FParent) FParent->Detach(this);
    FParent = nullptr;
    for (int Kind = weShow; Kind <= weHide; ++Kind)
        FreeEffect(TGWidgetEffectKind(Kind));
    inherited::BeforeDestruction();
}

// Outside a pass the widget is freed at once. Inside a pass a widget already queued is skipped, so
// it is freed once. A new one leaves its windows, its parent's list and its owner, so no walk
// reaches it and PendingFree is its only holder.
void TGWidget::FreeWidget(TGWidget* Widget) {
    if (!Widget) return;
    if (!TGWidgetPass::Active()) {
        TGObject::Free(Widget);
        return;
    }
    if (std::find(PendingFree.begin(), PendingFree.end(), Widget) != PendingFree.end()) return;
    Widget->ForgetInWindows();
    if (Widget->FParent) Widget->FParent->Detach(Widget);
    Widget->FParent = nullptr;
    Widget->SetOwner(nullptr);
    PendingFree.push_back(Widget);
}

// Only takes the pointer out of the list. FParent is untouched and nothing is freed.
void TGWidget::Detach(TGWidget* Widget) {
    auto It = std::find(FItems.begin(), FItems.end(), Widget);
    if (It != FItems.end()) FItems.erase(It);
}

void TGWidget::Add(TGWidget* Widget) {
    // Rejects null, the widget itself and any of its ancestors, any of which would make a cycle.
    // ChildOf walks this widget's own parent chain.
    if (!Widget || Widget == this || ChildOf(Widget)) throw Error("Invalid widget");
    if (Widget->FParent) Widget->FParent->Detach(Widget);
    Widget->FParent = this;
    // Appended last, so it is drawn on top and is tested first by the reverse hit walks.
    FItems.push_back(Widget);
}

void TGWidget::Remove(TGWidget* Widget) {
    // Widgets not in the list are ignored. A child that names this widget as parent is freed. A
    // listed widget whose FParent points elsewhere is only unlisted.
    if (IndexOf(Widget) < 0) return;
    if (Widget->FParent == this) {
        FreeWidget(Widget);
        return;
    }
    Widget->ForgetInWindows();
    Detach(Widget);
}

void TGWidget::Clear() {
    while (!FItems.empty()) {
        TGWidget* Last = FItems.back();
        if (Last->FParent == this)
            FreeWidget(Last);
        else
            Detach(Last);
        // FreeWidget always takes the child out of the list, so the loop ends.
    }
}

// Gives -1 when the widget is not a direct child.
int TGWidget::IndexOf(const TGWidget* Widget) const {
    auto It = std::find(FItems.begin(), FItems.end(), Widget);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

void TGWidget::Move(int CurIndex, int NewIndex) {
    const int Count = GetCount();
    // Both indices must lie in 0..Count-1, and the error names the first bad one. Example: A,B,C,D
    // with Move(0,2) becomes B,C,D after the erase, then B,C,A,D.
    if (CurIndex < 0 || CurIndex >= Count || NewIndex < 0 || NewIndex >= Count)
        throw Error(
            Format("List index out of bounds (%d)", CurIndex < 0 || CurIndex >= Count ? CurIndex : NewIndex));
    TGWidget* Item = FItems[std::size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, Item);
}

bool TGWidget::ChildOf(const TGWidget* Widget) const {
    // The walk starts at this widget, so a widget counts as a child of itself. That is what lets
    // Add reject itself as well.
    for (const TGWidget* W = this; W; W = W->FParent)
        if (W == Widget) return true;
    return false;
}

TGWidget* TGWidget::GetTopWidget() {
    TGWidget* W = this;
    while (W->FParent)
        W = W->FParent;
    return W;
}

// Paths are backslash-separated names, each matched against direct children with SameName; the
// first match wins. "Panel\OK" finds child Panel, then Panel's child OK. An empty path, or an
// empty remainder such as after "Panel\", gives null.
TGWidget* TGWidget::FindWidget(std::string_view Path) const {
    const TGWidget* W = this;
    while (true) {
        if (Path.empty()) return nullptr;
        const auto Separator = Path.find('\\');
        const std::string_view Head = Path.substr(0, Separator);
        TGWidget* Found = nullptr;
        for (TGWidget* Child : W->FItems)
            if (SameName(Child->FName, Head)) {
                Found = Child;
                break;
            }
        if (!Found || Separator == std::string_view::npos) return Found;
        W = Found;
        Path.remove_prefix(Separator + 1);
    }
}

TGWidget* TGWidget::GetWidget(std::string_view Path) const {
    TGWidget* W = FindWidget(Path);
    // The message names the path and the widget it was searched from.
    if (!W)
        throw Error(Format("Widget \"%s\" not found in \"%s\"", std::string(Path).c_str(), FName.c_str()));
    return W;
}

TGRectFloat TGWidget::GetScreenRect() const {
    // Adds the Left and Top of this widget and of every ancestor, but the size is this widget's
    // own. A parent at 10,20 with a child at 5,5 sized 30x40 gives 15,25 to 45,65.
    float X = 0, Y = 0;
    for (const TGWidget* W = this; W; W = W->FParent) {
        X += W->FLeft;
        Y += W->FTop;
    }
    return {X, Y, X + FWidth, Y + FHeight};
}

bool TGWidget::GlobalVisible() const {
    for (const TGWidget* W = this; W; W = W->FParent)
        if (!W->FVisible) return false;
    return true;
}

bool TGWidget::GlobalEnabled() const {
    for (const TGWidget* W = this; W; W = W->FParent)
        if (!W->FEnabled || W->FState != wsDefault) return false;
    return true;
}

bool TGWidget::IsDead() const {
    // A widget marked dead is kept until its particles finish, so UpdateTree removes it only then.
    return FIsDead && FParticleSystem->IsFinished();
}

bool TGWidget::ScreenRectHit(TGPoint P) const {
    return GetScreenRect().Hit({float(P.X), float(P.Y)});
}

bool TGWidget::TakesMouseAt(TGPoint P) {
    return (DesignMode || FAllowMouse) && ScreenRectHit(P);
}

TGWidget* TGWidget::GetWidgetAt(TGPoint P) {
    if (!GlobalVisible()) return nullptr;
    // Children are tried from last to first, topmost first. A hidden widget answers for neither
    // itself nor its children.
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
        if (TGWidget* Found = (*It)->GetWidgetAt(P)) return Found;
    return TakesMouseAt(P) ? this : nullptr;
}

bool TGWidget::Hit(TGPoint P, bool Recursive, bool IgnoreVisibility) {
    if (!GlobalVisible() && !IgnoreVisibility) return false;
    // P is in parent coordinates. InternalHit gets the exact offset from this widget's corner, and
    // children get it rounded: FLeft 10.6 with P.X 20 gives 9.4 here and 9 for the children.
    if (InternalHit({float(P.X) - FLeft, float(P.Y) - FTop})) return true;
    if (!Recursive) return false;
    const TGPoint Pt{P.X - std::int32_t(std::lround(FLeft)), P.Y - std::int32_t(std::lround(FTop))};
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
        if ((*It)->Hit(Pt, true, IgnoreVisibility)) return true;
    return false;
}

bool TGWidget::HitAbsolute(TGPoint P, bool Recursive, bool IgnoreVisibility) {
    if (FParent) {
        const TGRectFloat R = FParent->GetScreenRect();
        // Turns a screen point into parent coordinates by subtracting the parent's screen corner.
        P = {std::int32_t(std::lround(float(P.X) - R.Left)), std::int32_t(std::lround(float(P.Y) - R.Top))};
    }
    return Hit(P, Recursive, IgnoreVisibility);
}

bool TGWidget::InternalHit(TGFlatVector V) {
    (void)V;
    // A plain widget is never hit itself, only through its children.
    return false;
}

TGGraphic* TGWidget::GetCursorAt(TGPoint P) {
    if (!GlobalVisible()) return nullptr;
    for (auto It = FItems.rbegin(); It != FItems.rend(); ++It)
        if (TGGraphic* Found = (*It)->GetCursorAt(P)) return Found;
    // The topmost child with a cursor wins. Whether this widget is over P is decided by the
    // precise hit test or by its rectangle, depending on FHitTestForCursor.
    if (DesignMode) return nullptr;
    const bool Over = FHitTestForCursor ? Hit(P, true, false) : ScreenRectHit(P);
    return Over ? FCursor : nullptr;
}

// --- Show and hide ----------------------------------------------------------------------------

void TGWidget::Show(TGShowOptions Options) {
    // Ignored while a show or hide is running. FVisible is set before the effect starts, so this
    // widget's children pass the GlobalVisible test for the cascade.
    if (FState != wsDefault) return;
    FState = wsShowing;
    BeforeShow();
    FVisible = true;
    SetCurEffectCascade(weShow);
    if (Options & ShowOptionBit(soWaitEffect)) WaitWhile(wsShowing);
}

void TGWidget::Hide(TGHideOptions Options) {
    // FVisible stays true here. UpdateTree clears it once the hide effect has ended.
    if (FState != wsDefault) return;
    FState = wsHiding;
    FDestroyAfterHide = (Options & HideOptionBit(hoDestroyAfterHide)) != 0;
    Deactivate();
    SetCurEffectCascade(weHide);
    if (Options & HideOptionBit(hoWaitEffect)) WaitWhile(wsHiding);
}

void TGWidget::WaitWhile(TGWidgetState State) {
    // Frames go on through the application's idle handler while the loop waits.
    while (FState == State && EventPump && !EventPump->GetTerminated())
        EventPump->HandleMessage();
}

void TGWidget::SetCurEffectCascade(TGWidgetEffectKind Kind) {
    FCurEffect->SetGraphic(nullptr);
    // The symbol's instance is a fresh clone of the template: every transition starts at 0.
    FCurEffect->SetGraphic(FEffects[Kind]);
    FixPositionsInEffect(this, FCurEffect);
    // With no effect of this kind there is no instance. UpdateEffects then reports finished, and
    // the state change ends on the next UpdateTree.
    if (auto* Effect = dynamic_cast<TGWidgetEffect*>(FCurEffect->GetInstance())) {
        Effect->SetWidget(this);
        Effect->SetKind(Kind);
        Effect->SetLooped(false);
    }
    // Only children that are visible and have CascadeEffect set get the effect. The rest keep
    // whatever they had.
    for (TGWidget* Child : FItems)
        if (Child->GlobalVisible() && Child->FCascadeEffect) Child->SetCurEffectCascade(Kind);
}

void TGWidget::FreeEffect(TGWidgetEffectKind Kind) {
    TGWidgetEffect*& Effect = FEffects[Kind];
    if (!Effect) return;
    // A transition that plays a clone of it stops first: the symbol refers to its template.
    if (FCurEffect->GetGraphic() == Effect) FCurEffect->SetGraphic(nullptr);
    TGObject::Free(Effect);
    Effect = nullptr;
}

bool TGWidget::UpdateEffects(float Interval) {
    FCurEffect->Update(Interval);
    // No instance counts as finished.
    bool Finished = !FCurEffect->GetInstance() || FCurEffect->IsFinished();
    if (Finished && FCurEffect->GetInstance()) {
        // The particles of the finished instance move on into this widget's own system.
        TGParticleHeirGuard Heir(FParticleSystem);
        FCurEffect->SetGraphic(nullptr);
    }
    // Every child is advanced even after one is unfinished. The subtree is finished only when all
    // of it is.
    for (TGWidget* Child : FItems)
        if (!Child->UpdateEffects(Interval)) Finished = false;
    return Finished;
}

void TGWidget::Deactivate() {
    // Tells each window among this widget and its ancestors, so nested windows all drop it.
    for (TGWidget* W = this; W; W = W->FParent)
        if (auto* Window = dynamic_cast<TGWindow*>(W)) Window->DeactivateWidget(this);
}

void TGWidget::ForgetInWindows() {
    for (TGWidget* W = this; W; W = W->FParent)
        if (auto* Window = dynamic_cast<TGWindow*>(W)) Window->ForgetWidget(this);
}

// --- Drawing and advancing --------------------------------------------------------------------

void TGWidget::DrawTree() {
    if (!GD) return;
    // Frees made during drawing or its handlers are deferred until the walk is done.
    TGWidgetPass Pass;
    if (DesignMode && GlobalVisible()) {
        TGStateGuard Guard(GD, StateBit(bMatrix));
        GD->MultiplyLeft(MatTranslation(FLeft, FTop, FNear));
        GD->DrawFrame(0, 0, FWidth, FHeight, TGColor(0xFF808080));
    }
    // The translation stays in force for the children, so their Left and Top are relative to this
    // widget.
    TGStateGuard Guard(GD, StateBit(bMatrix) | StateBit(bMaterial));
    GD->MultiplyLeft(MatTranslation(FLeft, FTop, FNear));
    // While a transition plays, its instance is drawn in place of DrawHelper. Particles are drawn
    // either way.
    if (GlobalVisible() && FCurEffect->GetInstance() && !FCurEffect->IsFinished())
        FCurEffect->Draw();
    else
        DrawHelper();
    FParticleSystem->Draw();
}

void TGWidget::DrawHelper() {
    if (!GD) return;
    TGStateGuard Guard(GD, StateBit(bMaterial));
    // The guard restores the material afterwards, but children draw inside it, so tints multiply
    // down the tree.
    GD->SetMaterialDiffuse(GD->GetMaterial().Diffuse * FColor);
    const bool Shown = GlobalVisible();
    if (Shown) {
        if (OnBeforeDraw) OnBeforeDraw(this);
        Draw();
    }
    // Draw or handlers may change the children, so the loop walks a copy and skips any child that
    // has left.
    const std::vector<TGWidget*> Items = FItems;
    if (FClipChildren) {
        const TGRectFloat R = GetScreenRect();
        // Nothing of the children can show through an empty rectangle.
        if (R.Width() > 0 && R.Height() > 0) {
            TGStateGuard Clip(GD, StateBit(bViewport) | StateBit(bMatrices));
            TGViewport Viewport = static_cast<const TGDeviceState*>(GD)->GetViewport();
            // The viewport is the screen rectangle rounded: Left 10.4 and Right 100.6 become 10
            // and 101. The orthographic projection over the same rectangle keeps children in
            // screen coordinates.
            Viewport.Left = std::int32_t(std::lround(R.Left));
            Viewport.Top = std::int32_t(std::lround(R.Top));
            Viewport.Right = std::int32_t(std::lround(R.Right));
            Viewport.Bottom = std::int32_t(std::lround(R.Bottom));
            // Rounding can collapse a thin rectangle: Left 10.2 and Right 10.4 both give 10, and
            // then nothing is drawn.
            if (Viewport.Right > Viewport.Left && Viewport.Bottom > Viewport.Top) {
                GD->SetViewport(Viewport);
                GD->SetMatrixType(mProjection);
                GD->SetMatrix(MatOrtho(R.Left, R.Top, R.Right, R.Bottom, 0, 1));
                GD->SetMatrixType(mView);
                GD->SetMatrix(MatIdentity());
                for (TGWidget* Child : Items)
                    if (Child->FParent == this) Child->DrawTree();
            }
        }
    } else {
        for (TGWidget* Child : Items)
            if (Child->FParent == this) Child->DrawTree();
    }
    if (Shown) {
        if (OnAfterDraw) OnAfterDraw(this);
        FGraphics->Draw();
    }
}

void TGWidget::UpdateTree(float Interval) {
    // A hidden widget skips its children and particles too, unless UpdateWhenInvisible is set.
    if (!FVisible && !FUpdateWhenInvisible) return;
    TGWidgetPass Pass;
    // Handlers may add or free children meanwhile: walk a copy and skip those that left.
    const std::vector<TGWidget*> Items = FItems;
    for (TGWidget* Child : Items)
        if (Child->FParent == this) Child->UpdateTree(Interval);
    for (int I = GetCount() - 1; I >= 0; --I) {
        // The index is pulled back into range each step in case the list shrank by more than one
        // entry.
        I = std::min(I, GetCount() - 1);
        if (I < 0) break;
        if (FItems[std::size_t(I)]->IsDead()) Remove(FItems[std::size_t(I)]);
    }
    // In the default state the widget updates normally. While it shows or hides it is held at
    // interval 0 and only the effects advance. When the whole subtree is done, a hide makes it
    // invisible, calls AfterHide and marks it dead if asked to, and both return to the default
    // state.
    if (FState == wsDefault) {
        UpdateHelper(Interval);
    } else {
        UpdateHelper(0);
        if (UpdateEffects(Interval)) {
            if (FState == wsHiding) {
                FVisible = false;
                AfterHide();
                if (FDestroyAfterHide) FIsDead = true;
            }
            FState = wsDefault;
        }
    }
    FParticleSystem->Update(Interval);
}

void TGWidget::UpdateHelper(float Interval) {
    Update(Interval);
    FGraphics->Update(Interval);
}

// --- Input ------------------------------------------------------------------------------------

void TGWidget::Fire(const TGWidgetNotifyEvent& Event) {
    // Events without a handler, or on a disabled widget, are dropped.
    if (Event && GlobalEnabled()) Event(this);
}

void TGWidget::MouseMove() {
    Fire(OnMouseMove);
}
void TGWidget::MouseDrag() {
    Fire(OnMouseDrag);
}
void TGWidget::MouseLeave() {
    Fire(OnMouseLeave);
}
void TGWidget::MouseWheelUp() {
    Fire(OnMouseWheelUp);
}
void TGWidget::MouseWheelDown() {
    Fire(OnMouseWheelDown);
}
void TGWidget::DblClick() {
    Fire(OnDblClick);
}

void TGWidget::MouseEnter() {
    if (!GlobalEnabled()) return;
    // The sound plays only when an audio device exists.
    if (FOverSfx && AD) AD->PlaySfx(FOverSfx, false);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TGWidget::Click() {
    if (!GlobalEnabled()) return;
    if (FClickSfx && AD) AD->PlaySfx(FClickSfx, false);
    if (OnClick) OnClick(this);
}

void TGWidget::MouseDown(TGMouseButton Button) {
    if (!GlobalEnabled()) return;
    if (OnMouseDown) OnMouseDown(Button);
    // Enablement is checked again because the first handler may have disabled the widget or an
    // ancestor.
    if (OnMouseDownSigned && GlobalEnabled()) OnMouseDownSigned(this, Button);
}

void TGWidget::MouseUp(TGMouseButton Button) {
    if (OnMouseUp && GlobalEnabled()) OnMouseUp(Button);
}

void TGWidget::KeyDown(std::uint8_t Key) {
    if (OnKeyDown && GlobalEnabled()) OnKeyDown(Key);
}
void TGWidget::KeyPress(std::uint8_t Key) {
    if (OnKeyPress && GlobalEnabled()) OnKeyPress(Key);
}
void TGWidget::KeyUp(std::uint8_t Key) {
    if (OnKeyUp && GlobalEnabled()) OnKeyUp(Key);
}

void TGWidget::ApplicationActivateHelper() {
    ApplicationActivate();
    // A copy of the list, with the parent check, keeps the walk valid if handlers change the
    // children.
    const std::vector<TGWidget*> Items = FItems;
    for (TGWidget* Child : Items)
        if (Child->FParent == this) Child->ApplicationActivateHelper();
}

void TGWidget::ApplicationDeactivateHelper() {
    ApplicationDeactivate();
    const std::vector<TGWidget*> Items = FItems;
    for (TGWidget* Child : Items)
        if (Child->FParent == this) Child->ApplicationDeactivateHelper();
}

void TGWidget::GetDefaultExtent(float& AWidth, float& AHeight) {
    AWidth = 100;
    AHeight = 100;
}

// --- Persistence ------------------------------------------------------------------------------

namespace {
// Indexed by effect kind, in the order used by the loops from weShow to weHide.
const char* const CEffectElement[2] = {"ShowEffect", "HideEffect"};
}

void TGWidget::LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    const std::string& ClassName = XML.GetStrAttr("ClassName");
    // The class must be registered, and this object must be an instance of it; otherwise loading
    // throws before anything changes.
    const TGClassDesc* Class = FindWidgetClass(ClassName);
    if (!Class) throw Error(Format("Unknown widget class: %s", ClassName.c_str()));
    if (!Class->IsInstance(this)) throw Error();
    FName = XML.GetStrAttr("Name");
    // Geometry goes through the setters so that subclass overrides, such as TGPicture marking its
    // matrix stale, run.
    SetLeft(XML.GetFloatAttr("Left"));
    SetTop(XML.GetFloatAttr("Top"));
    SetWidth(XML.GetFloatAttr("Width"));
    SetHeight(XML.GetFloatAttr("Height"));
    FVisible = XML.GetBoolAttrDef("Visible", true);
    SetEnabled(XML.GetBoolAttrDef("Enabled", true));
    FColor = XML.GetLongwordAttrDef("Color", 0xFFFFFFFFu);
    // A missing attribute keeps the current value for these flags. Visible, Enabled and
    // CascadeEffect reset to true instead.
    FAllowFocus = XML.GetBoolAttrDef("AllowFocus", FAllowFocus);
    FAllowMouse = XML.GetBoolAttrDef("AllowMouse", FAllowMouse);
    FAllowDrag = XML.GetBoolAttrDef("AllowDrag", FAllowDrag);
    FCascadeEffect = XML.GetBoolAttrDef("CascadeEffect", true);
    FExpanded = XML.GetBoolAttrDef("Expanded", FExpanded);
    for (int Kind = weShow; Kind <= weHide; ++Kind) {
        const auto K = std::size_t(Kind);
        // The old effect is freed even when the XML has none, so loading replaces effects rather
        // than merging them.
        FreeEffect(TGWidgetEffectKind(Kind));
        const TGXMLNode* Node = XML.FindChild(CEffectElement[Kind]);
        // An effect element without an animation holds no effect.
        const TGXMLNode* Animation = Node ? Node->FindChild("Animation") : nullptr;
        if (!Animation) continue;
        TGLiveWidget::Register();
        auto* Effect = new TGWidgetEffect(this);
        try {
            Effect->LoadFromXML(Resources, *Animation);
        } catch (...) {
            TGObject::Free(Effect);
            throw;
        }
        Effect->SetKind(TGWidgetEffectKind(Kind));
        FEffects[K] = Effect;
    }
    SetCursor(dynamic_cast<TGGraphic*>(XMLResource(Resources, XML, "CursorURL")));
    SetClickSfx(dynamic_cast<TGAudio*>(XMLResource(Resources, XML, "ClickSfxURL")));
    SetOverSfx(dynamic_cast<TGAudio*>(XMLResource(Resources, XML, "OverSfxURL")));
    LoadClassItems(Resources, XML);
    // Children are replaced, not merged. A child that fails to load is freed before Add; the
    // children added before it stay.
    Clear();
    for (const TGXMLNode* Node : XML.GetChilds("Widget")) {
        const std::string& ChildClass = Node->GetStrAttr("ClassName");
        const TGClassDesc* Found = FindWidgetClass(ChildClass);
        if (!Found) throw Error(Format("Unknown widget class: %s", ChildClass.c_str()));
        // Registration checked that the class is a widget class with a factory.
        TGWidget* Child = static_cast<TGWidget*>(Found->Create(this));
        try {
            Child->LoadFromXML(Resources, *Node);
        } catch (...) {
            TGObject::Free(Child);
            throw;
        }
        Add(Child);
    }
}

TGPtr<TGXMLNode> TGWidget::SaveToXML() const {
    // Children are written in list order, so reloading keeps their drawing order.
    TGPtr<TGXMLNode> XML(new TGXMLNode("Widget"));
    XML->SetStrAttr("Name", FName);
    XML->SetStrAttr("ClassName", ClassName());
    XML->SetFloatAttr("Left", FLeft);
    XML->SetFloatAttr("Top", FTop);
    XML->SetFloatAttr("Width", FWidth);
    XML->SetFloatAttr("Height", FHeight);
    XML->SetBoolAttr("Visible", FVisible);
    XML->SetBoolAttr("Enabled", FEnabled);
    XML->SetLongwordAttr("Color", FColor);
    XML->SetBoolAttr("AllowFocus", FAllowFocus);
    XML->SetBoolAttr("AllowMouse", FAllowMouse);
    XML->SetBoolAttr("AllowDrag", FAllowDrag);
    XML->SetStrAttr("CursorURL", SafeGetURL(FCursor));
    XML->SetStrAttr("ClickSfxURL", SafeGetURL(FClickSfx));
    XML->SetStrAttr("OverSfxURL", SafeGetURL(FOverSfx));
    XML->SetBoolAttr("CascadeEffect", FCascadeEffect);
    XML->SetBoolAttr("Expanded", FExpanded);
    SaveClassItems(*XML);
    for (int Kind = weShow; Kind <= weHide; ++Kind) {
        const auto K = std::size_t(Kind);
        if (FEffects[K]) XML->AddChild(CEffectElement[Kind])->AddNode(FEffects[K]->SaveToXML());
    }
    for (const TGWidget* Child : FItems)
        XML->AddNode(Child->SaveToXML());
    return XML;
}

void TGWidget::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGWidget>(Dest);
    // Copying into itself stops here, before anything is freed.
    if (Target == this) return;
    // Each class copies into its own kind (AssignTarget), so a screen class derived from the
    // window can copy a loaded template.
    inherited::AssignTo(Target);
    Target->FName = FName;
    Target->SetLeft(FLeft);
    Target->SetTop(FTop);
    Target->FNear = FNear;
    Target->SetWidth(FWidth);
    Target->SetHeight(FHeight);
    Target->SetDepth(FDepth);
    Target->SetEnabled(FEnabled);
    Target->FVisible = FVisible;
    Target->FUpdateWhenInvisible = FUpdateWhenInvisible;
    Target->FColor = FColor;
    Target->FAllowFocus = FAllowFocus;
    Target->FAllowMouse = FAllowMouse;
    Target->FAllowDrag = FAllowDrag;
    Target->FExpanded = FExpanded;
    Target->FCascadeEffect = FCascadeEffect;
    for (std::size_t Kind = 0; Kind < 2; ++Kind) {
        // The target's own effect is freed before the clone is put in its slot.
        Target->FreeEffect(TGWidgetEffectKind(Kind));
        if (FEffects[Kind]) FEffects[Kind]->CloneTo(Target, Target->FEffects[Kind]);
    }
    Target->SetCursor(FCursor);
    Target->SetClickSfx(FClickSfx);
    Target->SetOverSfx(FOverSfx);
    // The target's children are replaced by clones owned by the target.
    Target->Clear();
    for (const TGWidget* Child : FItems) {
        auto* Copy = static_cast<TGWidget*>(Child->Clone(Target));
        Target->Add(Copy);
    }
}

bool TGWidget::HasReferenceTo(const TGResource* Resource) const {
    // Looks through the whole subtree.
    if (TGResource::HasReferenceTo(Resource)) return true;
    for (const TGWidget* Child : FItems)
        if (Child->HasReferenceTo(Resource)) return true;
    return false;
}

// --- TGPicture --------------------------------------------------------------------------------

TGPicture::TGPicture(TGObject* AOwner) : TGWidget(AOwner) {
    FPicture = new TGSymbol(this);
}

// A picture with a graphic defaults to the graphic's size.
void TGPicture::GetDefaultExtent(float& AWidth, float& AHeight) {
    if (FGfx) {
        AWidth = FGfx->GetWidth();
        AHeight = FGfx->GetHeight();
    } else {
        TGWidget::GetDefaultExtent(AWidth, AHeight);
    }
}

void TGPicture::SetGfx(TGGraphic* Value) {
    SetResource(FGfx, Value);
    FPicture->SetGraphic(Value);
    // Changes to the graphic, size or scaling mark the matrix stale. Draw and InternalHit rebuild
    // it lazily, and Update rebuilds it every frame.
    FUpdated = false;
}

void TGPicture::SetProportionalScaling(bool Value) {
    FProportionalScaling = Value;
    FUpdated = false;
}

void TGPicture::SetWidth(float Value) {
    TGWidget::SetWidth(Value);
    FUpdated = false;
}

void TGPicture::SetHeight(float Value) {
    TGWidget::SetHeight(Value);
    FUpdated = false;
}

void TGPicture::UpdateMatrix() {
    const TGGraphic* G = FPicture->GetGraphic();
    if (!G) return;
    const TGVector E = G->GetExtent();
    // A graphic of no extent cannot be placed; it draws nothing rather than at infinite scale.
    if (!(E.X > 0) || !(E.Y > 0)) {
        FPicture->SetMatrix(MatScaling(0, 0, 0));
        return;
    }
    // By default each axis is stretched on its own. Proportional scaling keeps scale 1 when the
    // graphic fits, otherwise shrinks by the axis with the larger overflow, and centres the
    // result. A 200x50 graphic in 100x50 gives S 0.5, offset 0,12.5; a 40x20 graphic gives S 1,
    // offset 30,15.
    float Sx = GetWidth() / E.X, Sy = GetHeight() / E.Y;
    TGFlatVector Offset;
    if (FProportionalScaling) {
        const float Ox = E.X > GetWidth() ? E.X - GetWidth() : 0;
        const float Oy = E.Y > GetHeight() ? E.Y - GetHeight() : 0;
        float S = 1;
        if (Ox != 0 || Oy != 0) S = Ox > Oy ? GetWidth() / E.X : GetHeight() / E.Y;
        Sx = Sy = S;
        Offset = {(GetWidth() - E.X * S) / 2, (GetHeight() - E.Y * S) / 2};
    }
    const TGFlatVector Origin{G->GetOrigin().X, G->GetOrigin().Y};
    FPicture->SetMatrix(MatAffineTransform2D(Origin, {Sx, Sy}, Offset - Origin, 0));
}

void TGPicture::Draw() {
    if (!FGfx) return;
    // This builds the matrix only when Update has not done so since the last change.
    if (!FUpdated) {
        UpdateMatrix();
        FPicture->Update(0);
        FUpdated = true;
    }
    FPicture->Draw();
}

void TGPicture::Update(float Interval) {
    UpdateMatrix();
    FPicture->Update(Interval);
    FUpdated = true;
}

bool TGPicture::InternalHit(TGFlatVector V) {
    // Without an instance nothing is hit. V is already relative to the widget's corner.
    if (!FPicture->GetInstance()) return false;
    if (!FUpdated) {
        UpdateMatrix();
        FUpdated = true;
    }
    return FPicture->Hit(TGVector{V.X, V.Y, 0});
}

bool TGPicture::TakesMouseAt(TGPoint P) {
    if (!DesignMode && !GetAllowMouse()) return false;
    // Without HitTest the rectangle decides. With it, the precise hit test of the picture and its
    // children does.
    if (!FHitTest) return ScreenRectHit(P);
    const TGRectFloat R = GetScreenRect();
    const TGPoint Local{P.X - std::int32_t(std::trunc(R.Left)) + std::int32_t(std::trunc(GetLeft())),
                        P.Y - std::int32_t(std::trunc(R.Top)) + std::int32_t(std::trunc(GetTop()))};
    return Hit(Local, true, false);
}

void TGPicture::LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    SetGfx(dynamic_cast<TGGraphic*>(XMLResource(Resources, XML, "GfxURL")));
}

void TGPicture::SaveClassItems(TGXMLNode& XML) const {
    XML.SetStrAttr("GfxURL", SafeGetURL(FGfx));
}

void TGPicture::AssignTo(TGObject* Dest) const {
    TGWidget::AssignTo(Dest);
    auto* Target = static_cast<TGPicture*>(Dest);
    if (Target != this) Target->SetGfx(FGfx);
}

void CheckFontFound(const TGResourceLibrary* Resources, std::string_view URL, const TGFont* Font) {
    // Reports only when resources are given, no font was found and a URL was named. The URL is
    // looked up in the language dictionary and its slashes are normalised for the message, and an
    // empty result reports nothing.
    if (!Resources || Font || URL.empty()) return;
    const std::string Name = FixURLSlashes(LangDictionary().GetString(URL));
    if (!Name.empty()) ReportDataError(Format("Resource \"%s\" not found", Name.c_str()));
}

TG_DEFINE_CLASS_DESC(TGWidget,
                     B.Property("Name", &TGWidget::GetName, &TGWidget::SetName)
                         .Property("Left", &TGWidget::GetLeft, &TGWidget::SetLeft)
                         .Property("Top", &TGWidget::GetTop, &TGWidget::SetTop)
                         .Property("Near", &TGWidget::GetNear, &TGWidget::SetNear)
                         .Property("Width", &TGWidget::GetWidth, &TGWidget::SetWidth)
                         .Property("Height", &TGWidget::GetHeight, &TGWidget::SetHeight)
                         .Property("Depth", &TGWidget::GetDepth, &TGWidget::SetDepth)
                         .Property("Visible", &TGWidget::GetVisible, &TGWidget::SetVisible)
                         .Property("Enabled", &TGWidget::GetEnabled, &TGWidget::SetEnabled)
                         .Property("AllowMouse", &TGWidget::GetAllowMouse, &TGWidget::SetAllowMouse)
                         .Property("AllowDrag", &TGWidget::GetAllowDrag, &TGWidget::SetAllowDrag)
                         .Property("AllowFocus", &TGWidget::GetAllowFocus, &TGWidget::SetAllowFocus)
                         .Property("UpdateWhenInvisible", &TGWidget::GetUpdateWhenInvisible,
                                   &TGWidget::SetUpdateWhenInvisible)
                         .Property("CascadeEffect", &TGWidget::GetCascadeEffect, &TGWidget::SetCascadeEffect)
                         .Property("Expanded", &TGWidget::GetExpanded, &TGWidget::SetExpanded)
                         .Property("ClipChildren", &TGWidget::GetClipChildren, &TGWidget::SetClipChildren)
                         .Property("HitTestForCursor", &TGWidget::GetHitTestForCursor,
                                   &TGWidget::SetHitTestForCursor)
                         .Property("Color", &TGWidget::GetColor, &TGWidget::SetColor)
                         .Property("State", &TGWidget::GetState)
                         .Property("Cursor", &TGWidget::GetCursor, &TGWidget::SetCursor)
                         .Property("ClickSfx", &TGWidget::GetClickSfx, &TGWidget::SetClickSfx)
                         .Property("OverSfx", &TGWidget::GetOverSfx, &TGWidget::SetOverSfx)
                         .Property("Graphics", &TGWidget::GetGraphics)
                         .Property("Parent", &TGWidget::GetParent)
                         .Property("Count", &TGWidget::GetCount)
                         .Method("Show", &TGWidget::Show)
                         .Method("Hide", &TGWidget::Hide))

TG_DEFINE_CLASS_DESC(TGPicture, B.Property("Gfx", &TGPicture::GetGfx, &TGPicture::SetGfx)
                                    .Property("Picture", &TGPicture::GetPicture)
                                    .Property("ProportionalScaling", &TGPicture::GetProportionalScaling,
                                              &TGPicture::SetProportionalScaling)
                                    .Property("HitTest", &TGPicture::GetHitTest, &TGPicture::SetHitTest))
