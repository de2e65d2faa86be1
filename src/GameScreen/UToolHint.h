#pragma once
// The tool hint: when the mouse rests on a tool slot of the game interface, the tool's name shows
// at once as a small label, and as a larger text if the mouse stays longer. The slots and texts
// come from the "ToolTip" element of "Misc.cfg":
//   <ToolTip ShortDelay="0.6" BigDelay="2.5">            seconds
//     <Tip Widget="GameInterface\Tools\01" SmallText="[TOOL]" BigText="..."/>
// A "SmallText" of "[TOOL]" marks a tool slot: the text shown is the caption of the player's tool
// in the slot numbered by the last two characters of the widget path. Tips of other kinds are not
// offered. The hints are the animations "UI\ToolHint\SmallHint.ani" and "UI\ToolHint\BigHint.ani",
// whose channel 1 is a text channel that receives the text.
//
// The game screen owns it, updates it once per frame and draws it over the interface. Main
// thread only.

#include "UGObject.h"
#include "UPlayAids.h"
#include "UState.h"

#include <string>

class TGSymbol;
class TGWidget;
class TGXMLNode;
class TToolHint;

// The hint's states; the queue holds exactly one at a time after its first update.
class TTHState : public TState {
    TG_CLASS(TTHState, TState)
    explicit TTHState(TStateQueue* AQueue) : TState(AQueue) {}
    // The owning hint (the queue's owner).
    TToolHint* ToolHint() const;
};

// Nothing is shown; a tool tip under the mouse brings the small hint at once.
class TTHHiddenState : public TTHState {
    TG_CLASS(TTHHiddenState, TTHState)
    explicit TTHHiddenState(TStateQueue* AQueue) : TTHState(AQueue) {}
    void Initialize() override;
    void Update(int Elapsed) override;
};

// The small hint of a tip; the big one once the mouse has rested "BigDelay" seconds (when the tip
// has a "BigText"); hidden again when the mouse moves.
class TTHSmallState : public TTHState {
    TG_CLASS(TTHSmallState, TTHState)
    TTHSmallState(TStateQueue* AQueue, const TGXMLNode* ATipNode) : TTHState(AQueue), FTipNode(ATipNode) {}
    void Initialize() override;
    void Update(int Elapsed) override;
    const TGXMLNode* GetTipNode() const { return FTipNode; }

private:
    const TGXMLNode* FTipNode; // a "Tip" of the configuration
};

// The big hint of a tip; hidden when the mouse moves.
class TTHBigState : public TTHState {
    TG_CLASS(TTHBigState, TTHState)
    TTHBigState(TStateQueue* AQueue, const TGXMLNode* ATipNode) : TTHState(AQueue), FTipNode(ATipNode) {}
    void Initialize() override;
    void Update(int Elapsed) override;
    const TGXMLNode* GetTipNode() const { return FTipNode; }

private:
    const TGXMLNode* FTipNode;
};

class TToolHint : public TGObject, public TFrameAid {
    TG_CLASS(TToolHint, TGObject)
    // AGameScreen: the window whose widgets the tips name; it must outlive the hint. Reads the
    // "ToolTip" element of "Misc.cfg" (none, or no application: no tip is ever offered).
    explicit TToolHint(TGWidget* AGameScreen, TGObject* AOwner = nullptr);
    ~TToolHint() override;

    static constexpr const char* CSmallHintURL = "UI\\ToolHint\\SmallHint.ani";
    static constexpr const char* CBigHintURL = "UI\\ToolHint\\BigHint.ani";
    static constexpr const char* CToolText = "[TOOL]";
    static constexpr int CTextChannel = 1;
    // Where a hint of a tool slot stands, unless "ToolTip" names its "X" and "Y".
    static constexpr float CToolHintX = 535;
    static constexpr float CToolHintY = 452;
    static constexpr float CScreenWidth = 800;
    static constexpr float CScreenHeight = 600;

    // One frame of Interval seconds: the mouse timer, the states, the hint's animation and its
    // place (at the tool hint's place over a tool slot, else with its bottom left corner at
    // the mouse), kept on the screen.
    void Update(float Interval);
    // As Update, in milliseconds (the game screen's frame).
    void Update(int Elapsed) override { Update(float(Elapsed) / 1000.0f); }
    // Draws the hint shown, if any.
    void Draw() override;

    // The "Tip" of a tool slot under the mouse, or null. The last tip whose widget is visible
    // (with all its parents) and holds the mouse counts, and only while the game screen is the
    // top window; a tip that is not a tool slot gives null.
    const TGXMLNode* GetTipNode() const;
    // The text a tip shows small: its "SmallText", or for a tool slot the caption of the
    // player's tool in that slot, empty when the player has fewer tools.
    std::string GetSmallText(const TGXMLNode& Tip) const;
    // Shows the hint animation URL with Text in its text channel; nothing for an empty text or
    // an animation that cannot be shown (a data error names it).
    void ShowHint(const char* URL, const std::string& Text);
    void HideHint();

    float GetMouseTimer() const { return FMouseTimer; }
    void SetMouseTimer(float Value) { FMouseTimer = Value; }
    // "ShortDelay" and "BigDelay" in seconds.
    float GetShortDelay() const { return FShortDelay; }
    float GetBigDelay() const { return FBigDelay; }
    const TGXMLNode* GetCfg() const { return FCfg; }
    TGSymbol* GetSymbol() const { return FSymbol; }
    TStateQueue* GetStateQueue() const { return FStateQueue; }
    // The state shown now (null before the first update).
    TTHState* GetState() const;

private:
    TGPoint MousePos() const;
    void Place();

    TGPoint FLastMousePos;
    TGWidget* FGameScreen;
    TStateQueue* FStateQueue; // owned
    float FMouseTimer = 0;
    TGPtr<TGXMLNode> FCfgCopy;
    const TGXMLNode* FCfg = nullptr; // the "ToolTip" element, or null
    float FShortDelay = 0;
    float FBigDelay = 0;
    float FToolHintX = CToolHintX;
    float FToolHintY = CToolHintY;
    TGSymbol* FSymbol; // owned
};
