/*
 * Shows a hint over the game screen while the mouse rests on a tool slot, using a state queue of
 * hidden, small and big states that drives one symbol. Each frame, Update first advances the mouse
 * rest timer, then runs the queue, animates the symbol and places it. The hidden state asks
 * GetTipNode for a tool tip under the mouse and passes it to the small state. The small state
 * moves to the big one after a longer rest, and any mouse move drops back to hidden. The
 * configuration is copied and its tips checked once, at construction.
 */
#include "UToolHint.h"

#include "UGAnimation.h"
#include "UGApp.h"
#include "UGAppWindow.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGLiveText.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UGWidget.h"
#include "UGXMLNode.h"
#include "UGameObject.h"
#include "UInventory.h"
#include "UPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The document name that data errors found while reading the configuration are reported against.
const char* const CfgDocument = "cfg\\Misc.cfg";

// A "ShortDelay" of 0 (or less) would never fall short of the mouse timer after a move, and the
// hint would stay forever: the timer is 0 right after a move, so the delay is kept above that.
constexpr float CMinShortDelay = 0.001f;

// The slot number of a tool tip: the last two characters of the widget path as a number; 0 when
// they are not digits.
int SlotOfPath(const std::string& Path) {
    // Worked cases: "GameInterface\Tools\01" gives 1, "...\12" gives 12, "...\x1" gives 0, and a
    // one-character path gives 0.
    if (Path.size() < 2) return 0;
    const unsigned char Tens = static_cast<unsigned char>(Path[Path.size() - 2]);
    const unsigned char Ones = static_cast<unsigned char>(Path[Path.size() - 1]);
    if (!std::isdigit(Tens) || !std::isdigit(Ones)) return 0;
    return (Tens - '0') * 10 + (Ones - '0');
}

} // namespace

// --- States ----------------------------------------------------------------------------------

TToolHint* TTHState::ToolHint() const {
    // Null when the state belongs to no queue; callers here use the result without checking.
    TStateQueue* Queue = GetStateQueue();
    return Queue ? static_cast<TToolHint*>(Queue->GetOwner()) : nullptr;
}

void TTHHiddenState::Initialize() {
    TTHState::Initialize();
    ToolHint()->HideHint();
}

void TTHHiddenState::Update(int Elapsed) {
    (void)Elapsed;
    TToolHint* Hint = ToolHint();
    if (const TGXMLNode* Tip = Hint->GetTipNode()) {
        // The small hint comes at once: the mouse counts as having rested long enough.
        Hint->SetMouseTimer(Hint->GetShortDelay());
        SetStatus(ssFinished);
        new TTHSmallState(GetStateQueue(), Tip);
    }
}

void TTHSmallState::Initialize() {
    TTHState::Initialize();
    TToolHint* Hint = ToolHint();
    Hint->ShowHint(TToolHint::CSmallHintURL, Hint->GetSmallText(*FTipNode));
}

void TTHSmallState::Update(int Elapsed) {
    (void)Elapsed;
    TToolHint* Hint = ToolHint();
    if (Hint->GetMouseTimer() >= Hint->GetShortDelay()) {
        if (Hint->GetMouseTimer() >= Hint->GetBigDelay() && !FTipNode->GetStrAttrDef("BigText", "").empty()) {
            SetStatus(ssFinished);
            new TTHBigState(GetStateQueue(), FTipNode);
        }
    } else {
        SetStatus(ssFinished);
        new TTHHiddenState(GetStateQueue());
    }
}

void TTHBigState::Initialize() {
    TTHState::Initialize();
    ToolHint()->ShowHint(TToolHint::CBigHintURL, FTipNode->GetStrAttrDef("BigText", ""));
}

void TTHBigState::Update(int Elapsed) {
    (void)Elapsed;
    TToolHint* Hint = ToolHint();
    if (Hint->GetMouseTimer() < Hint->GetShortDelay()) {
        SetStatus(ssFinished);
        new TTHHiddenState(GetStateQueue());
    }
}

// --- TToolHint --------------------------------------------------------------------------------

TToolHint::TToolHint(TGWidget* AGameScreen, TGObject* AOwner)
    : TGObject(AOwner), FGameScreen(AGameScreen), FStateQueue(new TStateQueue(this)),
      FSymbol(new TGSymbol(this)) {
    // Queued before the configuration is read, so the queue has a state even when the early return
    // below leaves FCfg null; GetTipNode then always gives null and the hint stays hidden.
    new TTHHiddenState(FStateQueue);
    TGConfig* Misc = App ? App->GetCfg("Misc.cfg") : nullptr;
    const TGXMLNode* ToolTip = Misc ? Misc->GetXML().FindChild("ToolTip") : nullptr;
    if (!ToolTip) return;
    // A copy: the configuration resource may be reloaded while the hint lives.
    FCfgCopy.reset(static_cast<TGXMLNode*>(ToolTip->Clone(nullptr)));
    FCfg = FCfgCopy.get();
    TGDataDocumentScope Scope(CfgDocument);
    // Errors reported after this are tied to the "ToolTip" element's line.
    TGDataDocumentScope::NoteLine(FCfg->GetLine());
    // A missing delay is reported, but reading goes on with the default 0 below.
    for (const char* Name : {"ShortDelay", "BigDelay"})
        if (!FCfg->HasAttr(Name)) ReportDataError(Format("Attribute \"%s\" not found", Name));
    // Worked case: ShortDelay="0" becomes 0.001, so the zero timer right after a move falls below
    // it.
    FShortDelay = std::max(FCfg->GetFloatAttrDef("ShortDelay", 0), CMinShortDelay);
    // Not clamped: a BigDelay at or below ShortDelay lets the big hint follow at the small state's
    // first update, since the timer already equals ShortDelay then.
    FBigDelay = FCfg->GetFloatAttrDef("BigDelay", 0);
    // Where a tool slot's hint stands: the game's place unless the data names its own (a tools bag
    // elsewhere on the screen).
    FToolHintX = FCfg->GetFloatAttrDef("X", CToolHintX);
    FToolHintY = FCfg->GetFloatAttrDef("Y", CToolHintY);
    // A tip whose widget is missing is reported but kept; GetTipNode skips it because FindWidget
    // gives null.
    for (const TGXMLNode* Tip : FCfg->GetChilds("Tip")) {
        TGDataDocumentScope::NoteLine(Tip->GetLine());
        const std::string Path = Tip->GetStrAttrDef("Widget", "");
        if (!FGameScreen || !FGameScreen->FindWidget(Path))
            ReportDataError(Format("Tool tip widget \"%s\" not found", Path.c_str()));
    }
}

TToolHint::~TToolHint() = default;

TTHState* TToolHint::GetState() const {
    return FStateQueue->Empty() ? nullptr : static_cast<TTHState*>(FStateQueue->Peek());
}

TGPoint TToolHint::MousePos() const {
    return App ? App->GetMousePos() : TGPoint{};
}

const TGXMLNode* TToolHint::GetTipNode() const {
    // Without a configuration, a screen or the application, no tip is ever offered.
    if (!FCfg || !FGameScreen || !App) return nullptr;
    IGAppWindow* Top = App->GetTopWindow();
    // Any window on top of the game screen, such as a confirmation, suppresses hints.
    if (!Top || Top->GetWindowObject() != FGameScreen) return nullptr;
    const TGPoint Mouse = MousePos();
    const TGXMLNode* Found = nullptr;
    // No break: when widgets overlap, the tip that comes last in the configuration wins.
    for (const TGXMLNode* Tip : FCfg->GetChilds("Tip")) {
        const TGWidget* Widget = FGameScreen->FindWidget(Tip->GetStrAttrDef("Widget", ""));
        // A widget of no size holds no point (the rectangle is half-open), so it is never hit.
        if (Widget && Widget->GlobalVisible() &&
            Widget->GetScreenRect().Hit({float(Mouse.X), float(Mouse.Y)}))
            Found = Tip;
    }
    // Only the last hit is tested, so a non-tool tip hit after a tool tip hides both.
    if (!Found || Found->GetStrAttrDef("SmallText", "") != CToolText) return nullptr;
    return Found;
}

std::string TToolHint::GetSmallText(const TGXMLNode& Tip) const {
    const std::string Small = Tip.GetStrAttrDef("SmallText", "");
    if (Small != CToolText) return Small;
    // Slots count from 1 while the tools list counts from 0. Slot 0, from a path without two
    // trailing digits, or a slot past the count, gives empty text, and ShowHint then shows
    // nothing.
    const int Slot = SlotOfPath(Tip.GetStrAttrDef("Widget", ""));
    const TInventory* Inventory = CurrentPlayer ? CurrentPlayer->GetInventory() : nullptr;
    if (!Inventory || Slot < 1 || Slot > Inventory->GetTools()->GetCount()) return {};
    const TGameObject* Tool = Inventory->GetTools()->GetItem(Slot - 1);
    return Tool ? Tool->GetCaption() : std::string();
}

void TToolHint::ShowHint(const char* URL, const std::string& Text) {
    // Hiding first means every early return below leaves nothing on screen.
    HideHint();
    if (Text.empty() || !App || !App->GetResourceLibrary()) return;
    TGResource* Resource = App->GetResourceLibrary()->GetResourceEx(URL, false);
    auto* Template = dynamic_cast<TGAnimation*>(Resource);
    if (!Template) {
        ReportDataError(Format("Resource \"%s\" not found", URL));
        return;
    }
    // The index is checked against the channel count before GetChannel is called.
    auto* Channel = Template->GetCount() > CTextChannel
                        ? dynamic_cast<TGLiveText*>(Template->GetChannel(CTextChannel))
                        : nullptr;
    if (!Channel) {
        ReportDataError(Format("The hint \"%s\" has no text channel %d", URL, CTextChannel));
        return;
    }
    FSymbol->SetGraphic(Template);
    auto* Shown = dynamic_cast<TGAnimation*>(FSymbol->GetInstance());
    if (!Shown) {
        HideHint();
        return;
    }
    // The text goes into the shown instance, not the template. The static_cast leans on the
    // TGLiveText check made on the template's channel.
    TGWideStringSeq* Data = static_cast<TGLiveText*>(Shown->GetChannel(CTextChannel))->GetDataSeq();
    // The text is written at the time of the sequence's first term, or at 0 when it has none.
    Data->SetWideStringValue(Data->GetCount() > 0 ? Data->GetTerm(0).Time : 0, Text);
    // Restarts the animation for each new text.
    Shown->SetElapsedTime(0);
}

void TToolHint::HideHint() {
    FSymbol->SetGraphic(nullptr);
}

void TToolHint::Update(float Interval) {
    const TGPoint Mouse = MousePos();
    // Any move, even by one pixel, resets the timer. Since this runs before the queue, the states
    // see this frame's move.
    if (Mouse == FLastMousePos)
        FMouseTimer += Interval;
    else
        FMouseTimer = 0;
    FLastMousePos = Mouse;
    // Seconds become rounded milliseconds for the queue: 0.0166 s gives 17.
    FStateQueue->Update(int(std::lround(Interval * 1000)));
    FSymbol->Update(Interval);
    Place();
}

void TToolHint::Place() {
    if (!FSymbol->GetInstance()) return;
    const float Width = FSymbol->GetWidth();
    const float Height = FSymbol->GetHeight();
    float X, Y;
    // Over a tool slot the hint stands at the configured place; otherwise its bottom-left corner
    // sits at the mouse.
    if (GetTipNode()) {
        X = FToolHintX;
        Y = FToolHintY;
    } else {
        const TGPoint Mouse = MousePos();
        X = float(Mouse.X);
        Y = float(Mouse.Y) - Height;
    }
    // Worked case: a width of 200 with the mouse at X 700 clamps to 600. With a width of 900, the
    // max keeps the upper bound at 0, so X becomes 0 rather than an invalid clamp range.
    X = std::clamp(X, 0.0f, std::max(0.0f, CScreenWidth - Width));
    Y = std::clamp(Y, 0.0f, std::max(0.0f, CScreenHeight - Height));
    FSymbol->SetTransform(X, Y, 0, 0, 0, 1, 1);
}

void TToolHint::Draw() {
    if (FSymbol->GetInstance()) FSymbol->Draw();
}
