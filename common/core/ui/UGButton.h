#pragma once
// Push buttons and check boxes: a face picture per state (up, over, down, disabled) stretched
// over the rectangle. A button also shows a caption through the font of its state (a state
// without font shows no caption) and may take the mouse only where its hit mask does.

#include "UGText.h"
#include "UGWidget.h"

#include <array>
#include <string>

enum TGButtonState : std::uint8_t { bsUp, bsOver, bsDown, bsDisabled };
// State as an index of the per-state arrays. A value outside the enumeration (scripts hand states
// over as numbers) raises "Button state out of range (N)".
std::size_t ButtonStateIndex(TGButtonState State);

// Which face a button-like widget shows, from what the mouse did to it (only for an enabled
// widget: the callers check).
struct TGButtonMouseState {
    TGButtonState State = bsUp;
    bool MouseOver = false;

    void SetEnabled(bool Value) {
        if (!Value) MouseOver = false;
        State = Value ? bsUp : bsDisabled;
    }
    // A button pressed before the mouse's arrival was noticed (both in one frame) stays down.
    void Enter() {
        MouseOver = true;
        if (State != bsDown) State = bsOver;
    }
    void Leave() {
        MouseOver = false;
        State = bsUp;
    }
    void Down() { State = bsDown; }
    void Up() { State = MouseOver ? bsOver : bsUp; }
};

class TGButton : public TGWidget {
    TG_CLONABLE_CLASS(TGButton, TGWidget)
    TG_CLASS_DESC()
    explicit TGButton(TGObject* AOwner = nullptr);

    TGGraphic* GetGfx(TGButtonState State) const { return FGfx[ButtonStateIndex(State)]; }
    void SetGfx(TGButtonState State, TGGraphic* Graphic) {
        SetResource(FGfx[ButtonStateIndex(State)], Graphic);
    }
    TGFont* GetFont(TGButtonState State) const { return FFont[ButtonStateIndex(State)]; }
    void SetFont(TGButtonState State, TGFont* Font) { SetResource(FFont[ButtonStateIndex(State)], Font); }
    const std::string& GetFontURL(TGButtonState State) const { return FFontURL[ButtonStateIndex(State)]; }
    // Stores URL; when its translation names a font of the library, that font becomes the
    // state's, otherwise the state's font stays.
    void SetFontURL(TGButtonState State, std::string_view URL);
    TGGraphic* GetHitMask() const { return FHitMask; }
    void SetHitMask(TGGraphic* Graphic) { SetResource(FHitMask, Graphic); }
    std::string GetCaption() const { return FText->GetData(); }
    void SetCaption(std::string_view Text) { FText->SetData(Text); }
    // The face shown: the mouse's state, made "down" while Enter or Space holds the button and
    // "over" (instead of "up") while it shows its window's keyboard focus (TGWindow).
    TGButtonState GetButtonState() const;
    TGSymbol* GetFace() const { return FFace; }
    TGText* GetText() const { return FText; }

    void SetEnabled(bool Value) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(TGMouseButton Button) override;
    void MouseUp(TGMouseButton Button) override;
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
    // Whether the hit mask covers the local point V, scaled from the widget to the mask.
    bool MaskHit(TGFlatVector V);

    std::array<TGGraphic*, 4> FGfx{};
    std::array<TGFont*, 4> FFont{};
    std::array<std::string, 4> FFontURL;
    TGGraphic* FHitMask = nullptr;
    TGButtonMouseState FMouse;
    TGSymbol* FFace;
    TGText* FText;
};

// A box that toggles on every click, with a face per state for each of checked and unchecked.
class TGCheckBox : public TGWidget {
    TG_CLONABLE_CLASS(TGCheckBox, TGWidget)
    TG_CLASS_DESC()
    explicit TGCheckBox(TGObject* AOwner = nullptr);

    TGGraphic* GetCheckedGfx(TGButtonState State) const { return FCheckedGfx[ButtonStateIndex(State)]; }
    void SetCheckedGfx(TGButtonState State, TGGraphic* Graphic) {
        SetResource(FCheckedGfx[ButtonStateIndex(State)], Graphic);
    }
    TGGraphic* GetUncheckedGfx(TGButtonState State) const { return FUncheckedGfx[ButtonStateIndex(State)]; }
    void SetUncheckedGfx(TGButtonState State, TGGraphic* Graphic) {
        SetResource(FUncheckedGfx[ButtonStateIndex(State)], Graphic);
    }
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    // The face shown, as for a button.
    TGButtonState GetButtonState() const;
    TGSymbol* GetFace() const { return FFace; }

    void SetEnabled(bool Value) override;
    void MouseEnter() override;
    void MouseLeave() override;
    // Any button presses a check box.
    void MouseDown(TGMouseButton Button) override;
    void MouseUp(TGMouseButton Button) override;
    void Click() override;
    void Draw() override;
    void Update(float Interval) override;
    void AssignTo(TGObject* Dest) const override;

protected:
    void GetDefaultExtent(float& AWidth, float& AHeight) override;
    void LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    void SaveClassItems(TGXMLNode& XML) const override;

private:
    std::array<TGGraphic*, 4> FUncheckedGfx{};
    std::array<TGGraphic*, 4> FCheckedGfx{};
    bool FChecked = false;
    TGButtonMouseState FMouse;
    TGSymbol* FFace;
};
