/*
 * Implements two widgets driven by the mouse and the keyboard, a push button with a caption and a
 * check box, each keeping one graphic per face state and showing the one for the current state.
 * Mouse events feed each widget's FMouse state, and GetButtonState combines it with the window's
 * keyboard focus and key press through KeyboardFace. Update, called with each frame's interval,
 * swaps the face graphic (and the button's caption font) to match before Draw stretches the face
 * over the widget. Load and Save map each state to attributes named from CStateNames, in the
 * documents' state order, and AssignTo copies every per-state setting to another widget of the
 * same class.
 */
#include "UGButton.h"

#include "UGError.h"
#include "UGLangDictionary.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UGWindow.h"

#include <cmath>

namespace {

// Indexed by the state value itself, so its order must follow TGButtonState's values; attribute
// names such as "OverGfxURL" are built from it.
const char* const CStateNames[4] = {"Up", "Over", "Down", "Disabled"};
// The order in which documents list the states.
const TGButtonState CDocumentOrder[4] = {bsUp, bsDown, bsOver, bsDisabled};

// Draws Face stretched over a Width x Height rectangle at the origin; a face of no extent draws
// nothing.
void DrawFace(TGSymbol* Face, float Width, float Height) {
    const TGGraphic* G = Face->GetGraphic();
    if (!G || !(Face->GetWidth() > 0) || !(Face->GetHeight() > 0)) return;
    // The two ratios passed are the widget's extent over the face's own: a 32x16 face on a 64x64
    // button gives 2 and 4.
    Face->TGGraphic::Draw(0, 0, 0, 0, 0, Width / Face->GetWidth(), Height / Face->GetHeight());
}

// The face of a button-like widget whose mouse state is MouseState, with what the keyboard does
// to it: a press by Enter or Space shows "down", the keyboard focus "over" where the mouse left
// it "up". A disabled face stays.
TGButtonState KeyboardFace(const TGWidget* Widget, TGButtonState MouseState) {
    // A disabled face and a face held down by the mouse win over anything the keyboard does.
    if (MouseState == bsDisabled || MouseState == bsDown) return MouseState;
    // Only a widget inside a window, and not the window itself, can hold the keyboard focus or a
    // key press.
    const auto* Window = dynamic_cast<const TGWindow*>(const_cast<TGWidget*>(Widget)->GetTopWidget());
    if (!Window || Window == Widget) return MouseState;
    // A key press shows down only while GlobalEnabled holds; otherwise the focus check below still
    // applies.
    if (Window->GetKeyPressedWidget() == Widget && Widget->GlobalEnabled()) return bsDown;
    if (MouseState == bsUp && Window->ShowsFocus(Widget)) return bsOver;
    return MouseState;
}

} // namespace

std::size_t ButtonStateIndex(TGButtonState State) {
    // Guards every per-state array index: any value past bsDisabled raises before an array is
    // touched.
    if (State > bsDisabled) throw Error(Format("Button state out of range (%d)", int(State)));
    return State;
}

// --- TGButton ---------------------------------------------------------------------------------

TGButton::TGButton(TGObject* AOwner) : TGWidget(AOwner) {
    FFace = new TGSymbol(this);
    FText = new TGText(this);
    FText->SetAlign(aCenter);
    FText->SetVAlign(vaMiddle);
    SetAllowMouse(true);
}

void TGButton::GetDefaultExtent(float& AWidth, float& AHeight) {
    // The up face's size is the default extent; without an up face, the widget's own default
    // applies.
    if (FGfx[bsUp]) {
        AWidth = FGfx[bsUp]->GetWidth();
        AHeight = FGfx[bsUp]->GetHeight();
    } else {
        TGWidget::GetDefaultExtent(AWidth, AHeight);
    }
}

void TGButton::SetFontURL(TGButtonState State, std::string_view URL) {
    // The URL is kept even when no font is found, so saving writes back what was loaded.
    FFontURL[ButtonStateIndex(State)] = URL;
    // The URL goes through the language dictionary first, so each language can name its own font;
    // an empty translation leaves the state's font as it was.
    const std::string Translated = LangDictionary().GetString(URL);
    if (Translated.empty()) return;
    TGResourceLibrary* Library = FText->GetResources();
    if (!Library) return;
    try {
        // A name the library does not list leaves the state's font as it was, and a listed
        // resource that is not a TGFont is ignored too.
        if (Library->IndexOf(Translated) < 0) return;
        if (auto* Font = dynamic_cast<TGFont*>(Library->GetResourceEx(Translated, false)))
            SetFont(State, Font);
    } catch (const Exception&) {
        // A name that is no valid URL names no font; the state keeps its font.
    }
}

TGButtonState TGButton::GetButtonState() const {
    return KeyboardFace(this, FMouse.State);
}

void TGButton::SetEnabled(bool Value) {
    TGWidget::SetEnabled(Value);
    FMouse.SetEnabled(Value);
}

void TGButton::MouseEnter() {
    TGWidget::MouseEnter();
    // Entering while disabled leaves the mouse state as it was.
    if (GlobalEnabled()) FMouse.Enter();
}

void TGButton::MouseLeave() {
    TGWidget::MouseLeave();
    // The mouse leaves a part of the window that was just hidden or disabled too, and a press
    // held there must not stay down for when it comes back.
    if (FMouse.State != bsDisabled) FMouse.Leave();
}

void TGButton::MouseDown(TGMouseButton Button) {
    TGWidget::MouseDown(Button);
    // Only the left mouse button presses a button; other buttons reach the base class alone.
    if (GlobalEnabled() && Button == mbLeft) FMouse.Down();
}

void TGButton::MouseUp(TGMouseButton Button) {
    TGWidget::MouseUp(Button);
    if (GlobalEnabled() && Button == mbLeft) FMouse.Up();
}

void TGButton::Draw() {
    DrawFace(FFace, GetWidth(), GetHeight());
    FText->TGGraphic::Draw(0, 0, 0, 0, 0, 1, 1, clWhite, bParent, tfLinear);
}

void TGButton::Update(float Interval) {
    const TGButtonState State = GetButtonState();
    // The graphic is set only when it differs from the one shown, that is, on a change of state or
    // of that state's graphic.
    if (FFace->GetGraphic() != FGfx[State]) FFace->SetGraphic(FGfx[State]);
    FFace->Update(Interval);
    if (FText->GetFont() != FFont[State]) FText->SetFont(FFont[State]);
    // The caption fills the whole button; the 0.001 tolerance skips resizing for float noise, so a
    // width of 100.0004 against 100 stays.
    if (std::fabs(FText->GetWidth() - GetWidth()) > 0.001f) FText->SetWidth(GetWidth());
    if (std::fabs(FText->GetHeight() - GetHeight()) > 0.001f) FText->SetHeight(GetHeight());
    FText->Update(Interval);
}

bool TGButton::MaskHit(TGFlatVector V) {
    // A widget of no extent has no inside to scale the mask into.
    if (!(GetWidth() > 0) || !(GetHeight() > 0)) return false;
    // Maps the widget-local point into the mask's pixels: a 200x100 button over a 100x50 mask
    // turns (50, 20) into (25, 10).
    const TGFlatVector Scaled{V.X * FHitMask->GetWidth() / GetWidth(),
                              V.Y * FHitMask->GetHeight() / GetHeight()};
    // The hit is tested at the middle of the mask's depth.
    return FHitMask->Hit(TGVector{Scaled.X, Scaled.Y, FHitMask->GetOrigin().Z + FHitMask->GetDepth() / 2});
}

bool TGButton::InternalHit(TGFlatVector V) {
    // Without a mask, the whole rectangle, edges included, counts as inside.
    if (!FHitMask) return V.X >= 0 && V.X <= GetWidth() && V.Y >= 0 && V.Y <= GetHeight();
    return MaskHit(V);
}

bool TGButton::TakesMouseAt(TGPoint P) {
    // In design mode, a widget that takes no mouse can still be picked.
    if (!DesignMode && !GetAllowMouse()) return false;
    if (!ScreenRectHit(P)) return false;
    if (!FHitMask) return true;
    const TGRectFloat R = GetScreenRect();
    // The screen point is made relative to the widget's top left before the mask test.
    return MaskHit({float(P.X) - R.Left, float(P.Y) - R.Top});
}

void TGButton::LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    FText->SetResources(Resources);
    if (const TGXMLNode* Text = XML.FindChild("Text")) {
        FText->LoadFromXML(Resources, *Text);
        CheckFontFound(FText->GetResources(), FText->GetFontURL(), FText->GetFont());
    } else {
        // Without a Text node, the caption is laid out centred at the origin and takes its text
        // from the Caption attribute; SaveClassItems writes no Text node for exactly this layout.
        FText->SetAlign(aCenter);
        FText->SetVAlign(vaMiddle);
        FText->SetX(0);
        FText->SetY(0);
        FText->SetData(XML.GetStrAttrDef("Caption", ""));
    }
    // Faces load before fonts, and each state reads its own attribute, such as "DownGfxURL".
    for (TGButtonState State : CDocumentOrder)
        SetGfx(State, dynamic_cast<TGGraphic*>(
                          XMLResource(Resources, XML, std::string(CStateNames[State]) + "GfxURL")));
    for (TGButtonState State : CDocumentOrder) {
        SetFontURL(State, XML.GetStrAttrDef(std::string(CStateNames[State]) + "FontURL", ""));
        CheckFontFound(FText->GetResources(), FFontURL[State], FFont[State]);
    }
    SetHitMask(dynamic_cast<TGGraphic*>(XMLResource(Resources, XML, "HitMaskGfxURL")));
}

void TGButton::SaveClassItems(TGXMLNode& XML) const {
    XML.SetStrAttr("Caption", FText->GetData());
    // Positions are compared rounded, so a caption at x 0.4 still counts as at the origin and is
    // saved through the Caption attribute only.
    if (FText->GetAlign() != aCenter || FText->GetVAlign() != vaMiddle || std::lround(FText->GetX()) != 0 ||
        std::lround(FText->GetY()) != 0)
        XML.AddNode(FText->SaveToXML());
    for (TGButtonState State : CDocumentOrder)
        XML.SetStrAttr(std::string(CStateNames[State]) + "GfxURL", SafeGetURL(FGfx[State]));
    for (TGButtonState State : CDocumentOrder)
        XML.SetStrAttr(std::string(CStateNames[State]) + "FontURL", FFontURL[State]);
    XML.SetStrAttr("HitMaskGfxURL", SafeGetURL(FHitMask));
}

void TGButton::AssignTo(TGObject* Dest) const {
    TGWidget::AssignTo(Dest);
    auto* Target = static_cast<TGButton*>(Dest);
    // Once the base part has run, assigning a button to itself needs nothing more.
    if (Target == this) return;
    Target->FText->Assign(FText);
    for (TGButtonState State : {bsUp, bsDown, bsOver, bsDisabled}) {
        Target->SetGfx(State, FGfx[State]);
        Target->SetFont(State, FFont[State]);
    }
    // Font URLs go in after the fonts, because SetFontURL may replace a copied font with the one
    // its URL resolves to in the target's library.
    for (TGButtonState State : {bsUp, bsDown, bsOver, bsDisabled})
        Target->SetFontURL(State, FFontURL[State]);
    Target->SetHitMask(FHitMask);
}

// --- TGCheckBox -------------------------------------------------------------------------------

TGCheckBox::TGCheckBox(TGObject* AOwner) : TGWidget(AOwner) {
    FFace = new TGSymbol(this);
    SetAllowMouse(true);
}

void TGCheckBox::GetDefaultExtent(float& AWidth, float& AHeight) {
    if (FUncheckedGfx[bsUp]) {
        AWidth = FUncheckedGfx[bsUp]->GetWidth();
        AHeight = FUncheckedGfx[bsUp]->GetHeight();
    } else {
        TGWidget::GetDefaultExtent(AWidth, AHeight);
    }
}

TGButtonState TGCheckBox::GetButtonState() const {
    return KeyboardFace(this, FMouse.State);
}

void TGCheckBox::SetEnabled(bool Value) {
    TGWidget::SetEnabled(Value);
    FMouse.SetEnabled(Value);
}

void TGCheckBox::MouseEnter() {
    TGWidget::MouseEnter();
    if (GlobalEnabled()) FMouse.Enter();
}

void TGCheckBox::MouseLeave() {
    TGWidget::MouseLeave();
    // As a button's: a hidden or disabled part of the window lets go of its press.
    if (FMouse.State != bsDisabled) FMouse.Leave();
}

void TGCheckBox::MouseDown(TGMouseButton Button) {
    TGWidget::MouseDown(Button);
    // Unlike the button, any mouse button presses the check box.
    if (GlobalEnabled()) FMouse.Down();
}

void TGCheckBox::MouseUp(TGMouseButton Button) {
    TGWidget::MouseUp(Button);
    if (GlobalEnabled()) FMouse.Up();
}

void TGCheckBox::Click() {
    // A disabled check box keeps its checked state but still passes the click to the base class.
    if (GlobalEnabled()) FChecked = !FChecked;
    TGWidget::Click();
}

void TGCheckBox::Draw() {
    DrawFace(FFace, GetWidth(), GetHeight());
}

void TGCheckBox::Update(float Interval) {
    const TGButtonState State = GetButtonState();
    // Checked picks the set of faces, and the state picks the face within it.
    TGGraphic* Wanted = FChecked ? FCheckedGfx[State] : FUncheckedGfx[State];
    if (FFace->GetGraphic() != Wanted) FFace->SetGraphic(Wanted);
    FFace->Update(Interval);
}

void TGCheckBox::LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    for (TGButtonState State : CDocumentOrder)
        SetCheckedGfx(State, dynamic_cast<TGGraphic*>(XMLResource(
                                 Resources, XML, std::string("Checked") + CStateNames[State] + "GfxURL")));
    for (TGButtonState State : CDocumentOrder)
        SetUncheckedGfx(State,
                        dynamic_cast<TGGraphic*>(XMLResource(
                            Resources, XML, std::string("Unchecked") + CStateNames[State] + "GfxURL")));
    // A missing Checked attribute loads as unchecked.
    FChecked = XML.GetBoolAttrDef("Checked", false);
}

void TGCheckBox::SaveClassItems(TGXMLNode& XML) const {
    for (TGButtonState State : CDocumentOrder)
        XML.SetStrAttr(std::string("Checked") + CStateNames[State] + "GfxURL",
                       SafeGetURL(FCheckedGfx[State]));
    for (TGButtonState State : CDocumentOrder)
        XML.SetStrAttr(std::string("Unchecked") + CStateNames[State] + "GfxURL",
                       SafeGetURL(FUncheckedGfx[State]));
    XML.SetBoolAttr("Checked", FChecked);
}

void TGCheckBox::AssignTo(TGObject* Dest) const {
    TGWidget::AssignTo(Dest);
    auto* Target = static_cast<TGCheckBox*>(Dest);
    if (Target == this) return;
    // Walks the states by value from bsUp to bsDisabled, the range ButtonStateIndex accepts.
    for (int State = bsUp; State <= bsDisabled; ++State) {
        Target->SetUncheckedGfx(TGButtonState(State), FUncheckedGfx[std::size_t(State)]);
        Target->SetCheckedGfx(TGButtonState(State), FCheckedGfx[std::size_t(State)]);
    }
    // Checked is written directly, not through SetChecked.
    Target->FChecked = FChecked;
}

// A button's State is its face's state, which hides the widget's show/hide state for scripts;
// the per-state faces and fonts are methods taking the state.
TG_DEFINE_CLASS_DESC(TGButton, B.Property("Caption", &TGButton::GetCaption, &TGButton::SetCaption)
                                   .Property("State", &TGButton::GetButtonState)
                                   .Property("Face", &TGButton::GetFace)
                                   .Property("HitMask", &TGButton::GetHitMask, &TGButton::SetHitMask)
                                   .Property("Text", &TGButton::GetText)
                                   .Method("GetGfx", &TGButton::GetGfx)
                                   .Method("SetGfx", &TGButton::SetGfx)
                                   .Method("GetFont", &TGButton::GetFont)
                                   .Method("SetFont", &TGButton::SetFont)
                                   .Method("GetFontURL", &TGButton::GetFontURL)
                                   .Method("SetFontURL", &TGButton::SetFontURL))

TG_DEFINE_CLASS_DESC(TGCheckBox, B.Property("Checked", &TGCheckBox::GetChecked, &TGCheckBox::SetChecked)
                                     .Property("State", &TGCheckBox::GetButtonState)
                                     .Property("Face", &TGCheckBox::GetFace)
                                     .Method("GetCheckedGfx", &TGCheckBox::GetCheckedGfx)
                                     .Method("SetCheckedGfx", &TGCheckBox::SetCheckedGfx)
                                     .Method("GetUncheckedGfx", &TGCheckBox::GetUncheckedGfx)
                                     .Method("SetUncheckedGfx", &TGCheckBox::SetUncheckedGfx))
