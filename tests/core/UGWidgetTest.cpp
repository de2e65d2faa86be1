// The widget tree: paths, geometry, hit tests, the window's input routing, show and hide, the
// concrete widgets' states and the ".win" document form.
#include "UGButton.h"
#include "UGEditBox.h"
#include "UGError.h"
#include "UGLabel.h"
#include "UGProgressBar.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UGWidgetEffect.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A fresh 800 x 600 window named "Main" for each test, with the mouse outside it.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        TGWindow::Register();
        Window.reset(new TGWindow());
        Window->SetName("Main");
        Window->SetWidth(800);
        Window->SetHeight(600);
        // The mouse starts at (-1, -1) with no buttons held, so the first MoveMouse is a real
        // arrival.
        SetWindowMousePos({-1, -1}, 0);
    }
    // The window is freed first, then the mouse position is reset for whatever runs next.
    void TearDown() override {
        Window.reset();
        SetWindowMousePos({0, 0}, 0);
    }

    // The type parameter is named T, so the top coordinate is named T0; Mouse sets AllowMouse,
    // which is on unless a test passes false.
    template <typename T = TGWidget>
    T* NewWidget(TGWidget* Parent, const char* Name, float L, float T0, float W, float H, bool Mouse = true) {
        auto* Widget = new T(Parent);
        Widget->SetName(Name);
        Widget->SetLeft(L);
        Widget->SetTop(T0);
        Widget->SetWidth(W);
        Widget->SetHeight(H);
        Widget->SetAllowMouse(Mouse);
        Parent->Add(Widget);
        return Widget;
    }
    // A graphic resource of the given extent; the test's library owns it.
    TGGraphic* NewGraphic(const char* URL, float W, float H) {
        // The graphic is added to Library under its URL, so documents that name that URL can find
        // it.
        auto* G = new TGGraphic(&Library);
        G->SetURL(URL);
        G->SetExtent({W, H, 1});
        Library.Add(G);
        return G;
    }
    // The update after the move is where the window notices the hover and sends enter and leave
    // events.
    void MoveMouse(int X, int Y, TGMouseButtons Buttons = 0) {
        SetWindowMousePos({X, Y}, Buttons);
        Window->MouseMove();
        Window->UpdateTree(0.01f);
    }
    // Press sets only this button's bit; no update follows, so the hover is whatever the last
    // update saw.
    void Press(int X, int Y, TGMouseButton Button = mbLeft) {
        SetWindowMousePos({X, Y}, MouseButtonBit(Button));
        Window->MouseDown(Button);
    }
    // Release clears every button bit, not only the one released.
    void Release(int X, int Y, TGMouseButton Button = mbLeft) {
        SetWindowMousePos({X, Y}, 0);
        Window->MouseUp(Button);
    }

    // Declared before Window, so it is destroyed after the window and its widgets.
    TGResourceLibrary Library;
    TGPtr<TGWindow> Window;
};

// Same contract as in the effect tests: "raised:" plus the message, or "none" when nothing is
// thrown.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        return "raised:" + E.Message();
    }
    return "none";
}

// Segments are joined by a backslash, names match without regard to case, and among siblings with
// the same name the first added wins.
TEST_F(WidgetTest, PathsResolveChildByChildIgnoringCaseAndFirstNameWins) {
    TGWidget* Win = NewWidget(Window.get(), "Win", 0, 0, 10, 10);
    TGWidget* Yes = NewWidget(Win, "BtnYes", 0, 0, 10, 10);
    TGWidget* Twin = NewWidget(Win, "btnyes", 0, 0, 10, 10);
    TGWidget* Direct = NewWidget(Window.get(), "BtnYes", 0, 0, 10, 10);
    // The window's own name, an empty segment at either end and a missing child all give null; the
    // search starts at the window's children.
    struct {
        const char* Path;
        TGWidget* Expected;
    } Cases[] = {
        {"", nullptr},        {"Win", Win},
        {"Win\\BtnYes", Yes}, {"WIN\\btnYES", Yes},
        {"Win\\", nullptr},   {"BtnYes", Direct},
        {"Main", nullptr},    {"Win\\Missing", nullptr},
        {"\\Win", nullptr},   {"Win\\BtnYes\\", nullptr},
    };
    // "BtnYes" alone finds the window's direct child, not the grandchild of the same name.
    for (const auto& Case : Cases)
        EXPECT_EQ(Window->FindWidget(Case.Path), Case.Expected) << Case.Path;
    EXPECT_NE(Twin, Yes);
    // GetWidget follows the same path rules but raises when nothing is found, naming the path and
    // the window.
    EXPECT_EQ(Window->GetWidget("win\\btnyes"), Yes);
    EXPECT_EQ(ErrorOf([&] { Window->GetWidget("Win\\No"); }),
              "raised:Widget \"Win\\No\" not found in \"Main\"");
}

TEST_F(WidgetTest, TreeEditingKeepsOneParentAndRefusesCycles) {
    TGWidget* A = NewWidget(Window.get(), "A", 0, 0, 10, 10);
    TGWidget* B = NewWidget(Window.get(), "B", 0, 0, 10, 10);
    TGWidget* C = NewWidget(A, "C", 0, 0, 10, 10);
    // Adding C under B takes it out of A.
    B->Add(C);
    EXPECT_EQ(A->GetCount(), 0) << "a widget has one parent";
    EXPECT_EQ(C->GetParent(), B);
    // Making an ancestor, or the widget itself, a child would close a cycle, so both raise.
    EXPECT_NE(ErrorOf([&] { C->Add(Window.get()); }), "none") << "an ancestor cannot become a child";
    EXPECT_NE(ErrorOf([&] { C->Add(C); }), "none");
    // Moving index 0 to 1 swaps A and B, so B comes first.
    Window->Move(0, 1);
    EXPECT_EQ(Window->GetItem(0), B);
    // There are only two children, so index 2 is out of range and the message carries the index.
    EXPECT_EQ(ErrorOf([&] { Window->Move(0, 2); }), "raised:List index out of bounds (2)");
    // Removing frees the child of the parent it lives under, whoever owns it.
    const int Owned = A->GetObjectsCount();
    // C was created with A as its owner, so removing it from B frees it and A owns one object
    // fewer.
    B->Remove(C);
    EXPECT_EQ(B->GetCount(), 0);
    EXPECT_EQ(A->GetObjectsCount(), Owned - 1);
    Window->Clear();
    EXPECT_EQ(Window->GetCount(), 0);
}

// Screen rectangles add every ancestor's Left and Top, while the enabled and visible flags only
// read the widget's own state.
TEST_F(WidgetTest, GeometryAndInheritedFlagsFollowTheAncestors) {
    Window->SetLeft(5);
    Window->SetTop(7);
    TGWidget* Panel = NewWidget(Window.get(), "Panel", 10, 20, 300, 200);
    TGWidget* Leaf = NewWidget(Panel, "Leaf", 1.5f, 2.5f, 30, 40);
    // 5 + 10 + 1.5 = 16.5 and 7 + 20 + 2.5 = 29.5; adding the 30 x 40 extent gives 46.5 and 69.5.
    EXPECT_EQ(Leaf->GetScreenRect(), RectFloat(16.5f, 29.5f, 46.5f, 69.5f));
    EXPECT_TRUE(Leaf->GlobalVisible());
    EXPECT_TRUE(Leaf->GlobalEnabled());
    // Disabling the panel leaves the leaf's own flag set, but the leaf is no longer enabled
    // globally.
    Panel->SetEnabled(false);
    EXPECT_TRUE(Leaf->GetEnabled());
    EXPECT_FALSE(Leaf->GlobalEnabled());
    Panel->SetEnabled(true);
    Panel->SetVisible(false);
    EXPECT_FALSE(Leaf->GlobalVisible());
    EXPECT_TRUE(Leaf->ChildOf(Window.get()));
    EXPECT_FALSE(Window->ChildOf(Leaf));
    EXPECT_EQ(Leaf->GetTopWidget(), Window.get());
}

TEST_F(WidgetTest, WidgetAtPicksTheTopmostChildThatTakesTheMouse) {
    TGWidget* Back = NewWidget(Window.get(), "Back", 100, 100, 100, 100);
    TGWidget* Front = NewWidget(Window.get(), "Front", 150, 150, 100, 100);
    TGWidget* Ghost = NewWidget(Window.get(), "Ghost", 100, 100, 50, 50, false);
    // Each case is a window point and the widget expected there, or null.
    struct {
        TGPoint P;
        TGWidget* Expected;
    } Cases[] = {
        {{120, 120}, Back},  // under the ghost, which takes no mouse
        {{160, 160}, Front}, // both: the later child is on top
        {{199, 199}, Front},   {{100, 100}, Back}, {{99, 100}, nullptr}, // left and top edges are inside
        {{250, 200}, nullptr},                                           // right edge is outside
        {{600, 500}, nullptr}, // the window itself does not take the mouse by default
    };
    // The rectangle is half-open: Back spans 100..199, so 199 hits and 200 misses, and Front's
    // right edge at 250 is outside.
    for (const auto& Case : Cases)
        EXPECT_EQ(Window->GetWidgetAt(Case.P), Case.Expected) << Case.P.X << "," << Case.P.Y;
    (void)Ghost;
    // A hidden widget is skipped, so Back below it is found.
    Front->SetVisible(false);
    EXPECT_EQ(Window->GetWidgetAt({160, 160}), Back);
    // DesignMode is global: in it a widget that takes no mouse is still found, and it must be
    // reset so later tests see the normal rules.
    DesignMode = true;
    EXPECT_EQ(Window->GetWidgetAt({120, 120}), Ghost);
    DesignMode = false;
}

// Hit takes the point in the parent's coordinates; HitAbsolute takes it in window coordinates.
TEST_F(WidgetTest, ExactHitTestsUseParentCoordinatesAndRecurse) {
    TGWidget* Panel = NewWidget(Window.get(), "Panel", 100, 50, 200, 200);
    // The label sits at (10, 10) in the panel, so in the window it covers 110..130 by 60..80.
    auto* Label = NewWidget<TGLabel>(Panel, "Label", 10, 10, 20, 20);
    // The plain widget has no content of its own; the label covers its closed rectangle.
    EXPECT_FALSE(Panel->Hit({150, 100}, false, false));
    // With the second argument true, the panel answers for its children, and the label's rectangle
    // is closed: 130 hits and 131 misses, unlike GetWidgetAt.
    EXPECT_TRUE(Panel->Hit({110, 60}, true, false));
    EXPECT_TRUE(Panel->Hit({130, 80}, true, false));
    EXPECT_FALSE(Panel->Hit({131, 80}, true, false));
    // 115, 65 lies inside the label; 95, 65 lies left of the panel itself.
    EXPECT_TRUE(Label->HitAbsolute({115, 65}, false, false));
    EXPECT_FALSE(Label->HitAbsolute({95, 65}, false, false));
    Label->SetVisible(false);
    EXPECT_FALSE(Label->HitAbsolute({115, 65}, false, false));
    // A hidden label misses unless the third argument is true.
    EXPECT_TRUE(Label->HitAbsolute({115, 65}, false, true));
}

TEST_F(WidgetTest, ButtonHitMaskLimitsWhereTheButtonTakesTheMouse) {
    auto* Button = NewWidget<TGButton>(Window.get(), "B", 100, 100, 100, 50);
    // A mask of half the size: its rectangle test is strict, so scaled points inside count.
    TGGraphic* Mask = NewGraphic("Mask.png", 50, 25);
    // The 50 x 25 mask is scaled to the 100 x 50 button, so window point (150, 120) is button
    // point (50, 20) and mask point (25, 10), inside the mask.
    Mask->SetOrigin({0, 0, 0});
    Button->SetHitMask(Mask);
    EXPECT_EQ(Window->GetWidgetAt({150, 120}), Button);
    // Window point (100, 100) is mask point (0, 0), on the edge, and the mask's test counts the
    // edge as outside.
    EXPECT_EQ(Window->GetWidgetAt({100, 100}), nullptr) << "on the mask's edge, which is outside";
    EXPECT_EQ(Window->GetWidgetAt({210, 120}), nullptr) << "outside the rectangle";
    // A mask of no extent covers nothing, so even a point inside the button misses; InternalHit
    // takes the button's own coordinates.
    Mask->SetExtent({0, 0, 0});
    EXPECT_FALSE(Button->InternalHit({10, 10}));
}

TEST_F(WidgetTest, CursorComesFromTheTopmostWidgetWithOne) {
    TGGraphic* Hand = NewGraphic("Hand.png", 16, 16);
    TGGraphic* Arrow = NewGraphic("Arrow.png", 16, 16);
    Window->SetCursor(Arrow);
    TGWidget* Button = NewWidget(Window.get(), "B", 10, 10, 20, 20);
    Button->SetCursor(Hand);
    // The button's cursor wins inside it, the window's own applies elsewhere, and outside the
    // 800-wide window there is none.
    EXPECT_EQ(Window->GetCursorAt({15, 15}), Hand);
    EXPECT_EQ(Window->GetCursorAt({50, 50}), Arrow);
    EXPECT_EQ(Window->GetCursorAt({900, 50}), nullptr);
    // The window refers to Hand only through its child; the child does not refer to its parent's
    // Arrow.
    EXPECT_TRUE(Window->HasReferenceTo(Hand)) << "through the child";
    EXPECT_FALSE(Button->HasReferenceTo(Arrow));
    // A referenced resource that goes leaves the widget without a dangling cursor.
    Library.Extract(Hand);
    // Hand is taken out of the library first, so this Free is the only release; the button's
    // cursor is cleared when the graphic goes.
    TGObject::Free(Hand);
    EXPECT_EQ(Button->GetCursor(), nullptr);
}

// --- Input routing ---

struct TEventLog {
    // Events are recorded in the order the handlers run, each written as the widget name, a dot
    // and the event.
    std::vector<std::string> Lines;
    // Each handler captures the widget's name at the time Watch runs, so a later rename does not
    // change the log.
    void Watch(TGWidget* W) {
        const std::string Name = W->GetName();
        W->OnClick = [this, Name](TGWidget*) { Lines.push_back(Name + ".Click"); };
        W->OnMouseEnter = [this, Name](TGWidget*) { Lines.push_back(Name + ".Enter"); };
        W->OnMouseLeave = [this, Name](TGWidget*) { Lines.push_back(Name + ".Leave"); };
        W->OnMouseDown = [this, Name](TGMouseButton) { Lines.push_back(Name + ".Down"); };
        W->OnMouseUp = [this, Name](TGMouseButton) { Lines.push_back(Name + ".Up"); };
        W->OnKeyDown = [this, Name](std::uint8_t Key) {
            Lines.push_back(Name + ".Key" + std::to_string(Key));
        };
    }
    // Lines are joined by single spaces, so an empty log gives an empty string.
    std::string Text() const {
        std::string Out;
        for (const std::string& L : Lines)
            Out += (Out.empty() ? "" : " ") + L;
        return Out;
    }
};

TEST_F(WidgetTest, ClickNeedsPressAndReleaseOnTheSameWidget) {
    auto* A = NewWidget<TGButton>(Window.get(), "A", 0, 0, 100, 100);
    auto* B = NewWidget<TGButton>(Window.get(), "B", 200, 0, 100, 100);
    TEventLog Log;
    Log.Watch(A);
    Log.Watch(B);

    // The press on A is held while the mouse moves to B.
    MoveMouse(50, 50);
    Press(50, 50);
    EXPECT_EQ(A->GetButtonState(), bsDown);
    // Dragging onto B while the press is held changes no hover.
    MoveMouse(250, 50, MouseButtonBit(mbLeft));
    // While a press is held, moving onto B gives B no hover.
    EXPECT_EQ(B->GetButtonState(), bsUp);
    // The release goes to A, the pressed widget, even though the mouse is over B, and A gets no
    // click.
    Release(250, 50);
    // The hover stays on A, since it did not change during the drag.
    EXPECT_EQ(Log.Text(), "A.Enter A.Down A.Up") << "neither clicked, B saw no enter";
    EXPECT_EQ(A->GetButtonState(), bsOver) << "A still believes the mouse is over it";
    EXPECT_EQ(Window->GetPressedWidget(), nullptr);

    Log.Lines.clear();
    // With nothing pressed, the move leaves A and enters B.
    MoveMouse(250, 50);
    Press(250, 50);
    // The release is at a different point but still inside B, so it counts as a click, and Click
    // is logged before Up.
    Release(260, 60);
    EXPECT_EQ(Log.Text(), "A.Leave B.Enter B.Down B.Click B.Up");
    EXPECT_EQ(B->GetButtonState(), bsOver);
}

TEST_F(WidgetTest, AButtonPressedAsTheMouseArrivesStaysDownUntilReleased) {
    // The press comes before the window's next update has seen the mouse arrive: the hover that
    // update then notices must not lift the held button (a volume button held down counts).
    auto* A = NewWidget<TGButton>(Window.get(), "A", 0, 0, 100, 100);
    // The check box follows the same rule as the button.
    auto* Box = NewWidget<TGCheckBox>(Window.get(), "Box", 200, 0, 100, 100);
    // Both widgets go through the same steps; each starts with the mouse away from it.
    for (TGWidget* W : {static_cast<TGWidget*>(A), static_cast<TGWidget*>(Box)}) {
        const int X = int(W->GetLeft()) + 50;
        // The move's event, then the press, in one frame.
        SetWindowMousePos({X, 50}, 0);
        // MouseMove is followed directly by the press, with no update between them, so the hover
        // is seen only in the next update.
        Window->MouseMove();
        Press(X, 50);
        // That update notices the mouse arriving; the held press must keep the state at bsDown.
        Window->UpdateTree(0.01f);
        const TGButtonState State = W == A ? A->GetButtonState() : Box->GetButtonState();
        EXPECT_EQ(State, bsDown) << W->GetName();
        Release(X, 50);
        EXPECT_EQ(W == A ? A->GetButtonState() : Box->GetButtonState(), bsOver) << W->GetName();
        // Moving far away clears the hover before the next widget's turn.
        MoveMouse(500, 500);
    }
}

TEST_F(WidgetTest, AClickThatOpensAnotherWindowLeavesTheButtonUp) {
    // The click's handler shows a window over this one (a game, a dialog), or the window lets go
    // of the button's part of it while the handler runs (as a menu hides its buttons while its
    // game plays); the press came in the frame the mouse arrived, so the
    // window never saw the mouse over the button. When the window is back with the mouse
    // elsewhere, the button must not be stuck down.
    auto* Panel = NewWidget(Window.get(), "Panel", 0, 0, 400, 100);
    // Both the button and the check box sit inside Panel, which the second way disables and lets
    // go of.
    auto* A = NewWidget<TGButton>(Panel, "A", 0, 0, 100, 100);
    auto* Box = NewWidget<TGCheckBox>(Panel, "Box", 200, 0, 100, 100);
    const auto State = [&](TGWidget* W) { return W == A ? A->GetButtonState() : Box->GetButtonState(); };
    // Each way takes the widget away when called with true and brings it back when called with
    // false.
    const std::pair<const char*, std::function<void(bool Away)>> Ways[] = {
        {"another window came over", [&](bool Away) { Away ? Window->Deactivate() : Window->Activate(); }},
        {"the window let go of the panel, disabled", [&](bool Away) {
             Panel->SetEnabled(!Away);
             if (Away) Window->DeactivateWidget(Panel);
         }},
    };
    // Every way is tried with both widgets.
    for (const auto& [Way, Go] : Ways)
        for (TGWidget* W : {static_cast<TGWidget*>(A), static_cast<TGWidget*>(Box)}) {
            SCOPED_TRACE(std::string(Way) + ", " + W->GetName());
            TEventLog Log;
            Log.Watch(W);
            // Starts as bsDisabled, so the check fails if the click handler never runs.
            TGButtonState WhileAway = bsDisabled;
            // This replaces the click handler set by Watch, so clicks are not logged; only the
            // other events reach Log.
            W->OnClick = [&](TGWidget*) {
                Go(true);
                WhileAway = State(W);
                Go(false);
            };
            const int X = int(W->GetLeft()) + 50;
            SetWindowMousePos({X, 50}, 0);
            Window->MouseMove();
            Press(X, 50);
            Release(X, 50);
            // While away, the widget already shows bsUp, not bsDown.
            EXPECT_EQ(WhileAway, bsUp);
            MoveMouse(500, 500);
            // After the window is back and the mouse has moved away, nothing is left pressed.
            EXPECT_EQ(State(W), bsUp);
            // The release happened while the widget was away, so no Up event reaches it.
            EXPECT_EQ(Log.Text().find(".Up"), std::string::npos) << "no release: " << Log.Text();
        }
}

TEST_F(WidgetTest, ButtonAndCheckBoxStateTables) {
    auto* Button = NewWidget<TGButton>(Window.get(), "Button", 0, 0, 100, 100);
    auto* Box = NewWidget<TGCheckBox>(Window.get(), "Box", 200, 0, 100, 100);
    // The state expected under a held press of each mouse button, for the button and for the check
    // box.
    struct {
        TGMouseButton Button;
        TGButtonState ButtonPressed, BoxPressed;
    } Cases[] = {{mbLeft, bsDown, bsDown}, {mbRight, bsOver, bsDown}};
    // The left button presses both widgets; the right button leaves the button in bsOver but still
    // presses the check box.
    for (const auto& Case : Cases) {
        MoveMouse(50, 50);
        Press(50, 50, Case.Button);
        // The mouse is at (50, 50), over the button; the check box is at x 200, so its turn moves
        // to (250, 50).
        EXPECT_EQ(Button->GetButtonState(), Case.ButtonPressed) << int(Case.Button);
        Release(50, 50, Case.Button);
        EXPECT_EQ(Button->GetButtonState(), bsOver);
        MoveMouse(250, 50);
        Press(250, 50, Case.Button);
        // The box shows bsDown under either mouse button.
        EXPECT_EQ(Box->GetButtonState(), Case.BoxPressed) << int(Case.Button);
        Release(250, 50, Case.Button);
        EXPECT_EQ(Box->GetButtonState(), bsOver);
    }
    // Two rounds click the box once with each button; it ends checked, so only the left click
    // changed it, starting from unchecked.
    EXPECT_TRUE(Box->GetChecked()) << "only the left click toggles";
    Box->SetEnabled(false);
    EXPECT_EQ(Box->GetButtonState(), bsDisabled);
    Box->Click();
    EXPECT_TRUE(Box->GetChecked()) << "a disabled box does not toggle";
    Box->SetEnabled(true);
    // Enabling again gives bsUp; no update has run since, so no hover is shown.
    EXPECT_EQ(Box->GetButtonState(), bsUp);
}

TEST_F(WidgetTest, DisabledParentSilencesEveryDescendant) {
    // The panel takes no mouse, so the hit goes to the button, whose disabled ancestor then stops
    // every event.
    TGWidget* Panel = NewWidget(Window.get(), "Panel", 0, 0, 400, 400, false);
    auto* Button = NewWidget<TGButton>(Panel, "Button", 10, 10, 100, 100);
    TEventLog Log;
    Log.Watch(Button);
    Panel->SetEnabled(false);
    MoveMouse(50, 50);
    Press(50, 50);
    Release(50, 50);
    // Even a key sent straight to the button is silenced.
    Button->KeyDown(65);
    EXPECT_EQ(Log.Text(), "");
    EXPECT_EQ(Button->GetButtonState(), bsUp);
    Panel->SetEnabled(true);
    // No move has happened since the panel was enabled again, so no Enter is logged; the press
    // still reaches the button.
    Press(50, 50);
    Release(50, 50);
    EXPECT_EQ(Log.Text(), "Button.Down Button.Click Button.Up");
}

TEST_F(WidgetTest, TabCyclesThroughVisibleEnabledFocusableWidgets) {
    // With nothing focusable, Tab leaves the focus empty.
    Window->KeyDown(CVkTab);
    EXPECT_EQ(Window->GetFocusedWidget(), nullptr) << "no focusable widget";
    TGWidget* Only = NewWidget(Window.get(), "Only", 0, 0, 10, 10);
    Only->SetAllowFocus(true);
    Window->KeyDown(CVkTab);
    EXPECT_EQ(Window->GetFocusedWidget(), Only);
    Window->KeyDown(CVkTab);
    EXPECT_EQ(Window->GetFocusedWidget(), Only) << "one focusable widget keeps the focus";

    // Inner can take the focus, but its parent is hidden, so Tab skips it.
    TGWidget* Hidden = NewWidget(Window.get(), "Hidden", 0, 0, 10, 10);
    TGWidget* Inner = NewWidget(Hidden, "Inner", 0, 0, 10, 10);
    Inner->SetAllowFocus(true);
    Hidden->SetVisible(false);
    TGWidget* Panel = NewWidget(Window.get(), "Panel", 0, 0, 10, 10);
    TGWidget* Deep = NewWidget(Panel, "Deep", 0, 0, 10, 10);
    Deep->SetAllowFocus(true);
    std::vector<TGWidget*> List;
    // The list follows the tree order and goes into children: Only, then Deep inside Panel.
    Window->GetFocusableWidgetList(List);
    EXPECT_EQ(List, (std::vector<TGWidget*>{Only, Deep}));
    // Tab moves from Only to Deep.
    Window->KeyDown(CVkTab);
    EXPECT_EQ(Window->GetFocusedWidget(), Deep);
    TEventLog Log;
    Log.Watch(Deep);
    Window->KeyDown(65);
    EXPECT_EQ(Log.Text(), "Deep.Key65");
    // From the last focusable widget, Tab wraps to the first.
    Window->KeyDown(CVkTab);
    EXPECT_EQ(Window->GetFocusedWidget(), Only);
}

// Tab and Shift+Tab walk the focusable widgets both ways, wrapping, skipping what is hidden or
// disabled; without a focus Shift+Tab starts from the last one.
TEST_F(WidgetTest, ShiftTabCyclesTheFocusBackwards) {
    // Off is disabled and Gone is hidden, so only A, B and C take part.
    auto* A = NewWidget<TGButton>(Window.get(), "A", 0, 0, 10, 10);
    auto* Off = NewWidget<TGButton>(Window.get(), "Off", 0, 0, 10, 10);
    auto* B = NewWidget<TGButton>(Window.get(), "B", 0, 0, 10, 10);
    auto* Gone = NewWidget<TGButton>(Window.get(), "Gone", 0, 0, 10, 10);
    auto* C = NewWidget<TGButton>(Window.get(), "C", 0, 0, 10, 10);
    for (TGWidget* W : {A, Off, B, Gone, C})
        W->SetAllowFocus(true);
    Off->SetEnabled(false);
    Gone->SetVisible(false);
    // Each step is whether Shift is held and the widget that must then have the focus.
    struct {
        bool Shift;
        TGWidget* Focus;
    } Steps[] = {{true, C}, {true, B}, {true, A}, {true, C}, {false, A}, {false, B}, {false, C}, {false, A}};
    // Shift is pressed around the Tab and released after it, as a user would type it.
    for (const auto& Step : Steps) {
        if (Step.Shift) Window->KeyDown(CVkShift);
        Window->KeyDown(CVkTab);
        Window->KeyUp(CVkTab);
        if (Step.Shift) Window->KeyUp(CVkShift);
        EXPECT_EQ(Window->GetFocusedWidget(), Step.Focus) << Step.Focus->GetName() << " shift " << Step.Shift;
    }
}

// Enter and Space press the focused button on their release, once however long the key was held;
// the face shows the focus while the window is active, and the press while the key is held.
TEST_F(WidgetTest, EnterAndSpacePressTheFocusedButtonOnRelease) {
    // The three widgets can all take the focus; the check box is last in tab order.
    auto* A = NewWidget<TGButton>(Window.get(), "A", 0, 0, 10, 10);
    auto* B = NewWidget<TGButton>(Window.get(), "B", 20, 0, 10, 10);
    auto* Box = NewWidget<TGCheckBox>(Window.get(), "Box", 40, 0, 10, 10);
    for (TGWidget* W : {(TGWidget*)A, (TGWidget*)B, (TGWidget*)Box})
        W->SetAllowFocus(true);
    TEventLog Log;
    Log.Watch(A);
    Log.Watch(B);
    Log.Watch(Box);
    // Activating the window gives the focus to the first focusable widget.
    Window->Activate();
    ASSERT_EQ(Window->GetFocusedWidget(), A);
    EXPECT_EQ(A->GetButtonState(), bsUp) << "no cue before the keyboard is used";
    // Tab to B and Shift+Tab back to A leave A focused with the keyboard now in use, so the focus
    // shows as bsOver.
    Window->KeyDown(CVkTab);
    Window->KeyDown(CVkShift);
    Window->KeyDown(CVkTab);
    Window->KeyUp(CVkShift);
    ASSERT_EQ(Window->GetFocusedWidget(), A);
    EXPECT_EQ(A->GetButtonState(), bsOver) << "the focus is seen";
    EXPECT_EQ(B->GetButtonState(), bsUp);
    // A press and release at (500, 500), over no widget, switches the cue off again.
    Press(500, 500);
    Release(500, 500);
    EXPECT_EQ(A->GetButtonState(), bsUp) << "a mouse press hides the cue";

    // Both keys behave the same; the log is cleared for each.
    for (std::uint8_t Key : {CVkReturn, CVkSpace}) {
        Log.Lines.clear();
        // Three downs stand for a held key repeating; the button stays down and no click comes
        // yet.
        for (int Repeat = 0; Repeat < 3; ++Repeat)
            Window->KeyDown(Key);
        EXPECT_EQ(A->GetButtonState(), bsDown) << int(Key);
        EXPECT_EQ(Log.Text(), "") << "nothing until the key comes up";
        Window->KeyUp(Key);
        EXPECT_EQ(Log.Text(), "A.Click") << int(Key);
        EXPECT_EQ(A->GetButtonState(), bsOver);
    }

    // Each case does something between the key going down and coming up that must cancel the
    // press.
    struct {
        const char* What;
        std::function<void()> Between;
    } Interrupted[] = {
        {"the focus moved on", [&] { Window->KeyDown(CVkTab); }},
        {"another window came over", [&] { Window->Deactivate(); }},
        {"the button was disabled", [&] { A->SetEnabled(false); }},
    };
    // Each case starts focused, enabled and active, since the cases before change those.
    for (const auto& Case : Interrupted) {
        // The focus is reset to A, since the first case moved it on.
        Window->SetFocusedWidget(A);
        // Re-enabled, since the third case disables A.
        A->SetEnabled(true);
        Window->Activate();
        Log.Lines.clear();
        Window->KeyDown(CVkReturn);
        Case.Between();
        Window->KeyUp(CVkReturn);
        EXPECT_EQ(Log.Text(), "") << Case.What;
    }
    A->SetEnabled(true);
    Window->Activate();

    // A key that went down elsewhere (in the window that opened this one) presses nothing.
    Window->SetFocusedWidget(A);
    // Only a key-up arrives here, with no down before it in this window.
    Log.Lines.clear();
    Window->KeyUp(CVkReturn);
    EXPECT_EQ(Log.Text(), "");

    // The check box is focused after the keyboard was used last, so its focus shows at once.
    Window->SetFocusedWidget(Box);
    EXPECT_EQ(Box->GetButtonState(), bsOver) << "the keyboard pressed last";
    Window->KeyDown(CVkSpace);
    Window->KeyUp(CVkSpace);
    EXPECT_TRUE(Box->GetChecked()) << "a check box is pressed too";
    // Deactivating hides the focus: the face goes back to bsUp.
    Window->Deactivate();
    EXPECT_EQ(Box->GetButtonState(), bsUp) << "an inactive window shows no focus";
}

// A focused edit box keeps Enter and Space: they reach the box (which may refuse them) and press
// no button; Tab still moves on.
TEST_F(WidgetTest, AFocusedEditBoxKeepsItsKeys) {
    // Only the button is made focusable here; the edit box takes the focus when the window
    // activates, as the assertion below requires.
    auto* Box = NewWidget<TGEditBox>(Window.get(), "Box", 0, 0, 100, 20);
    auto* Ok = NewWidget<TGButton>(Window.get(), "Ok", 0, 30, 100, 20);
    Ok->SetAllowFocus(true);
    TEventLog Log;
    Log.Watch(Ok);
    // Collects every character offered to the box, so the check below can see Space and Enter
    // arrived.
    std::u16string Offered;
    // Setting Allowed to false refuses the character, so the box's text does not change.
    Box->OnKeyPress = [&](char16_t& Key, bool& Allowed) {
        Offered += Key;
        Allowed = false;
    };
    // Activation gives the first focusable widget the focus, here the edit box.
    Window->Activate();
    ASSERT_EQ(Window->GetFocusedWidget(), Box);
    for (std::uint8_t Key : {CVkSpace, CVkReturn}) {
        Window->KeyDown(Key);
        Window->KeyPress(Key);
        Window->KeyUp(Key);
    }
    // Space arrives before Enter, since that is the order the loop sends them; Enter comes as a
    // carriage return.
    EXPECT_EQ(Offered, u" \r");
    EXPECT_EQ(Log.Text(), "");
    EXPECT_EQ(Ok->GetButtonState(), bsUp);
    Window->KeyDown(CVkTab);
    EXPECT_EQ(Window->GetFocusedWidget(), Ok);
}

// Escape runs the window's handler on its release after it went down here, before any widget
// hears it; without a handler it is routed as any key.
TEST_F(WidgetTest, EscapeRunsTheWindowsHandlerOnce) {
    // Focus is the only widget here, so it hears any key routed to the focus.
    TGWidget* Focus = NewWidget(Window.get(), "Focus", 0, 0, 10, 10);
    Focus->SetAllowFocus(true);
    TEventLog Log;
    Log.Watch(Focus);
    Window->Activate();
    // With no OnEscape set, Escape reaches the focused widget as key 27.
    Window->KeyDown(CVkEscape);
    EXPECT_EQ(Log.Text(), "Focus.Key27") << "no handler: the focused widget hears it";
    Log.Lines.clear();
    int Closed = 0;
    // The handler is set after that Escape went down, so the release that follows must not run it.
    Window->OnEscape = [&] { ++Closed; };
    Window->KeyUp(CVkEscape);
    EXPECT_EQ(Closed, 0) << "it went down before the window handled it";
    // Two downs and two ups, as a held key repeating, still run the handler once.
    Window->KeyDown(CVkEscape);
    Window->KeyDown(CVkEscape);
    EXPECT_EQ(Closed, 0);
    Window->KeyUp(CVkEscape);
    Window->KeyUp(CVkEscape);
    EXPECT_EQ(Closed, 1);
    // Here Escape goes down, the window is deactivated, then the key comes up.
    Window->KeyDown(CVkEscape);
    Window->Deactivate();
    Window->KeyUp(CVkEscape);
    EXPECT_EQ(Closed, 1) << "released while another window was on top";
    EXPECT_EQ(Log.Text(), "");
}

TEST_F(WidgetTest, HiddenRemovedOrFreedWidgetsLeaveTheWindowReferences) {
    // Each pass builds the same panel and child again, then takes the panel away in one of three
    // ways.
    enum TAction { aHide, aRemove, aFree };
    for (TAction Action : {aHide, aRemove, aFree}) {
        TGWidget* Panel = NewWidget(Window.get(), "Panel", 0, 0, 100, 100, false);
        TGWidget* Child = NewWidget(Panel, "Child", 0, 0, 100, 100);
        Child->SetAllowFocus(true);
        // The child is hovered, pressed and focused before it goes.
        MoveMouse(50, 50);
        Press(50, 50);
        ASSERT_EQ(Window->GetOverWidget(), Child);
        ASSERT_EQ(Window->GetFocusedWidget(), Child);
        ASSERT_EQ(Window->GetPressedWidget(), Child);
        // Any of the three takes the window's hover, focus and pressed references away at once,
        // before any update.
        if (Action == aHide) Panel->Hide();
        if (Action == aRemove) Window->Remove(Panel);
        if (Action == aFree) TGObject::Free(Panel);
        EXPECT_EQ(Window->GetOverWidget(), nullptr) << Action;
        EXPECT_EQ(Window->GetFocusedWidget(), nullptr) << Action;
        EXPECT_EQ(Window->GetPressedWidget(), nullptr) << Action;
        // The release finds no pressed widget, and the update ends the hide when the panel was
        // hidden.
        Release(50, 50);
        Window->UpdateTree(0.01f);
        // A hidden panel is still a child until it is removed; the other two ways leave the window
        // empty already.
        if (Action == aHide) Window->Remove(Panel);
        EXPECT_EQ(Window->GetCount(), 0);
    }
}

TEST_F(WidgetTest, WidgetFreedByItsOwnHandlerGoesAfterThePass) {
    auto* Button = NewWidget<TGButton>(Window.get(), "Quit", 0, 0, 100, 100);
    bool Freed = false;
    // The watcher lives on the stack and sets the flag when the button's destroy notification
    // arrives.
    struct TWatcher : TGObject {
        bool* Flag = nullptr;
        void OnGone(TGObject*) { *Flag = true; }
    } Watcher;
    Watcher.Flag = &Freed;
    // The watcher subscribes to the button's destroy notification.
    Watcher.Subscribe(Button, &TGObject::NotifyDestroy, &Watcher, &TWatcher::OnGone);
    // The handler removes its own sender while the window is still inside its mouse-up pass.
    Button->OnClick = [&](TGWidget* Sender) {
        Window->Remove(Sender);
        EXPECT_FALSE(Freed) << "still alive while its click runs";
        EXPECT_EQ(Window->GetCount(), 0) << "but already out of the tree";
    };
    MoveMouse(50, 50);
    Press(50, 50);
    Release(50, 50);
    // The button is freed by the end of the release, and no reference to it is left.
    EXPECT_TRUE(Freed);
    EXPECT_EQ(Window->GetPressedWidget(), nullptr);
    EXPECT_EQ(Window->GetOverWidget(), nullptr);
}

// --- Show and hide ---

TEST_F(WidgetTest, TransitionsWithoutEffectsEndOnTheNextUpdate) {
    // Child is index 0 and is used for the destroy-after-hide case at the end.
    TGWidget* Child = NewWidget(Window.get(), "Child", 0, 0, 10, 10);
    int AfterHide = 0;
    // Counts how many times AfterHide runs when a hide finishes.
    struct TCounting : TGWidget {
        using TGWidget::TGWidget;
        int* Count = nullptr;
        void AfterHide() override { ++*Count; }
    };
    auto* Counted = new TCounting(Window.get());
    Counted->Count = &AfterHide;
    Window->Add(Counted);

    // With no effects, the hide waits for the next update.
    Counted->Hide();
    EXPECT_EQ(Counted->GetState(), wsHiding);
    EXPECT_TRUE(Counted->GetVisible()) << "visible until the hide has finished";
    // A Show that comes during a hide does nothing.
    Counted->Show();
    EXPECT_EQ(Counted->GetState(), wsHiding) << "Show during a hide is ignored";
    // The next update finishes the hide: the widget goes invisible and AfterHide runs once.
    Window->UpdateTree(0.01f);
    EXPECT_EQ(Counted->GetState(), wsDefault);
    EXPECT_FALSE(Counted->GetVisible());
    EXPECT_EQ(AfterHide, 1);

    // Show makes the widget visible at once but keeps it from taking events until the next update.
    Counted->Show();
    EXPECT_TRUE(Counted->GetVisible());
    EXPECT_FALSE(Counted->GlobalEnabled()) << "no events while showing";
    Window->UpdateTree(0.01f);
    EXPECT_TRUE(Counted->GlobalEnabled());

    // The hide that ends in freeing the widget.
    Child->Hide(HideOptionBit(hoDestroyAfterHide));
    EXPECT_TRUE(Child->GetVisible());
    // Updating the child itself ends its hide and marks it dead, but the parent still holds it.
    Child->UpdateTree(0.01f);
    EXPECT_TRUE(Child->IsDead());
    EXPECT_FALSE(Child->GetVisible());
    EXPECT_EQ(Window->IndexOf(Child), 0) << "freed by the parent's next update";
    // The parent's update frees the dead child, leaving Counted alone at index 0.
    Window->UpdateTree(0.01f);
    EXPECT_EQ(Window->GetCount(), 1);
    EXPECT_EQ(Window->GetItem(0), Counted);
}

TEST_F(WidgetTest, EffectsHoldTheTransitionUntilTheyHaveFinished) {
    // Panel fades out over 100 ms and its button Inner over 200 ms, so the inner effect decides
    // when the panel's hide ends.
    TGXMLNode XML;
    XML.LoadFromString(R"(<Widget Name="Main" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="Panel" ClassName="TGWidget" Left="0" Top="0" Width="100" Height="100">
    <HideEffect><Animation OriginX="0" OriginY="0" Width="100" Height="100">
      <Channel ClassId="LiveWidget" Visible="True"><Alpha><Term T="0" Value="1"/><Term T="100" Value="0"/></Alpha></Channel>
    </Animation></HideEffect>
    <Widget Name="Inner" ClassName="TGButton" Left="0" Top="0" Width="10" Height="10">
      <HideEffect><Animation OriginX="0" OriginY="0" Width="10" Height="10">
        <Channel ClassId="LiveWidget" Visible="True"><Alpha><Term T="0" Value="1"/><Term T="200" Value="0"/></Alpha></Channel>
      </Animation></HideEffect>
    </Widget>
  </Widget>
</Widget>)");
    Window->LoadFromXML(&Library, XML);
    // The effects' terms appear in the saved text; the value prefix is matched, since the written
    // number has more digits.
    const std::string Saved = Window->SaveToXML()->SaveToString();
    EXPECT_NE(Saved.find(R"(<Term T="100" Value="0)"), std::string::npos) << "effects are written back";
    EXPECT_NE(Saved.find(R"(<Term T="200" Value="0)"), std::string::npos);

    TGWidget* Panel = Window->GetWidget("Panel");
    TGWidget* Inner = Window->GetWidget("Panel\\Inner");
    // Freed after hiding, so the final update must remove the panel from the window.
    Panel->Hide(HideOptionBit(hoDestroyAfterHide));
    for (TGWidget* W : {Panel, Inner}) {
        auto* Playing = dynamic_cast<TGWidgetEffect*>(W->GetCurEffect()->GetInstance());
        ASSERT_NE(Playing, nullptr) << W->GetName() << ": the effect cascades";
        // The instance played is a copy, not the template GetEffect returns.
        EXPECT_NE(Playing, W->GetEffect(weHide)) << "each transition plays a fresh copy";
        EXPECT_EQ(Playing->GetWidget(), W);
        EXPECT_EQ(Playing->GetKind(), weHide);
    }
    // 50 ms, then 150 ms in all: the panel's own 100 ms effect is over, but the inner 200 ms one
    // still runs, and the Show inside the loop must be ignored each time.
    for (float Step : {0.05f, 0.1f}) {
        Window->UpdateTree(Step);
        EXPECT_EQ(Panel->GetState(), wsHiding) << "the inner effect still runs";
        EXPECT_TRUE(Panel->GetVisible());
        EXPECT_FALSE(Inner->GlobalEnabled());
        Panel->Show();
    }
    // The panel's 100 ms effect ended within the second step.
    EXPECT_EQ(Panel->GetCurEffect()->GetInstance(), nullptr) << "the panel's own effect has ended";
    EXPECT_EQ(Panel->GetState(), wsHiding) << "Show during the hide was ignored";
    // 250 ms in total passes the inner 200 ms end, so the panel finishes hiding, is dead and is
    // freed in this update.
    Window->UpdateTree(0.1f);
    EXPECT_EQ(Window->GetCount(), 0) << "hidden, dead and freed by the parent's update";
}

TEST_F(WidgetTest, WindowActivationEventsAndScreenCoverage) {
    int Activated = 0, Deactivated = 0;
    Window->OnActivate = [&](TGWidget*) { ++Activated; };
    Window->OnDeactivate = [&](TGWidget*) { ++Deactivated; };
    // The hide with no effect ends in this update, so the Show that follows runs a real show.
    Window->Hide();
    Window->UpdateTree(0.01f);
    Window->Show();
    EXPECT_EQ(Activated, 1);
    EXPECT_EQ(Deactivated, 1);
    // Each case is a window size and whether it counts as covering the whole screen.
    struct {
        float W, H;
        bool Covers;
    } Cases[] = {{800, 600, true}, {800, 599.9995f, true}, {800, 599.99f, false}, {640, 480, false}};
    // 599.9995 still counts as 600 but 599.99 does not; Left is moved to 123 each time and does
    // not change the answer.
    for (const auto& Case : Cases) {
        Window->SetWidth(Case.W);
        Window->SetHeight(Case.H);
        Window->SetLeft(123);
        EXPECT_EQ(Window->CoversEntireScreen(), Case.Covers) << Case.W << "x" << Case.H;
    }
}

// --- Concrete widgets ---

TEST_F(WidgetTest, ProportionalScalingFitsWithoutEnlarging) {
    // Each case is the graphic's extent, the expected scale and the offsets that centre the result
    // in the 200 x 200 picture.
    struct {
        float GW, GH, Scale, OX, OY;
    } Cases[] = {{400, 200, 0.5f, 0, 50}, {100, 50, 1, 50, 75}, {200, 400, 0.5f, 50, 0}, {200, 200, 1, 0, 0}};
    // 400 x 200 scales by 0.5 to 200 x 100, centred 50 down; 100 x 50 is not enlarged and sits at
    // (50, 75), half of 200 - 100 and half of 200 - 50.
    for (const auto& Case : Cases) {
        auto* Picture = NewWidget<TGPicture>(Window.get(), "P", 0, 0, 200, 200);
        // Each case's URL differs, so each graphic is a separate entry in the library.
        const std::string URL =
            "G" + std::to_string(int(Case.GW)) + "x" + std::to_string(int(Case.GH)) + ".png";
        TGGraphic* G = NewGraphic(URL.c_str(), Case.GW, Case.GH);
        Picture->SetGfx(G);
        Picture->SetProportionalScaling(true);
        // The matrix is rebuilt here, so it reflects the graphic and the proportional flag just
        // set.
        Picture->UpdateMatrix();
        const TGMatrix& M = Picture->GetPicture()->GetMatrix();
        EXPECT_FLOAT_EQ(M.M[0][0], Case.Scale) << Case.GW << "x" << Case.GH;
        EXPECT_FLOAT_EQ(M.M[1][1], Case.Scale);
        EXPECT_FLOAT_EQ(M.M[3][0], Case.OX);
        EXPECT_FLOAT_EQ(M.M[3][1], Case.OY);
        Window->Remove(Picture);
    }
}

TEST_F(WidgetTest, ButtonStateWithoutFontShowsNoCaption) {
    auto* Button = NewWidget<TGButton>(Window.get(), "B", 0, 0, 120, 40);
    auto* Font = new TGFont(&Library);
    Font->SetURL("Main.fnt");
    Font->SetHeight(10);
    Library.Add(Font);
    // A font is given only for bsUp; other states have none.
    Button->SetFont(bsUp, Font);
    Button->SetCaption("Play");
    Button->UpdateTree(0);
    EXPECT_EQ(Button->GetText()->GetFont(), Font);
    EXPECT_FLOAT_EQ(Button->GetText()->GetWidth(), 120);
    // Disabled, the button draws with the disabled state's font, which is none, so the caption has
    // no font.
    Button->SetEnabled(false);
    Button->UpdateTree(0);
    EXPECT_EQ(Button->GetText()->GetFont(), nullptr);
}

TEST_F(WidgetTest, TypedLookupsAnswerNullOrRefuseOtherClasses) {
    auto* Button = NewWidget<TGButton>(Window.get(), "B", 0, 0, 10, 10);
    EXPECT_EQ(Window->GetButton("b"), Button);
    EXPECT_EQ(Window->GetButton("Nothing"), nullptr);
    // GetButton returns null for a missing name, but GetLabel on a widget of another class raises
    // a typecast message naming both classes.
    EXPECT_EQ(ErrorOf([&] { Window->GetLabel("B"); }), "raised:Invalid class typecast: TGButton to TGLabel");
}

TEST_F(WidgetTest, ProgressBarTimeStaysWithinTheAnimation) {
    // Each case is a position, a range, the animation's total time and the time expected.
    struct {
        float Position, Min, Max;
        std::int32_t Total, Expected;
    } Cases[] = {
        {50, 0, 100, 1000, 500},   {0, 0, 100, 1000, 0},
        {100, 0, 100, 1000, 1000}, {250, 0, 100, 1000, 1000},
        {-5, 0, 100, 1000, 0},     {7, 7, 7, 1000, 0}, // an empty range shows the first frame
        {3, 5, 5.0005f, 1000, 0},  {1e30f, 0, 1, 1000, 1000},
        {0.25f, 0, 1, 3, 1}, // 0.75 rounds to 1
        {50, 0, 100, 0, 0},
    };
    // The position is clamped to the range and scaled to Total: 50 of 0..100 gives 500 of 1000,
    // 250 gives 1000 and -5 gives 0; a zero Total gives 0.
    for (const auto& Case : Cases)
        EXPECT_EQ(TGProgressBar::ProgressTime(Case.Position, Case.Min, Case.Max, Case.Total), Case.Expected)
            << Case.Position << " in " << Case.Min << ".." << Case.Max;
    // A document with no Min or Max attribute.
    TGXMLNode XML;
    XML.LoadFromString(
        R"(<Widget Name="Bar" ClassName="TGProgressBar" Left="0" Top="0" Width="10" Height="2" Position="30"/>)");
    TGPtr<TGProgressBar> Bar(new TGProgressBar());
    Bar->LoadFromXML(&Library, XML);
    // No animation is named, so the bar has none.
    EXPECT_EQ(Bar->GetMax(), 100) << "documents default the maximum to 100";
    EXPECT_EQ(Bar->GetMin(), 0);
    EXPECT_EQ(Bar->GetPosition(), 30);
    EXPECT_EQ(Bar->GetAnimation(), nullptr);
}

// --- The document form ---

const char* const CDocument =
    R"(<Widget Name="Splash" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600" GfxURL="Back.jpg" Expanded="1">
  <ShowEffect><Animation OriginX="0" OriginY="0" Width="800" Height="600"><Channel ClassId="LiveWidget" Visible="True"><Alpha><Term T="0" Value="0"/><Term T="300" Value="1"/></Alpha></Channel></Animation></ShowEffect>
  <Widget Name="Play" ClassName="TGButton" Left="300.5" Top="400" Width="200" Height="50" Caption="$Play$" UpGfxURL="Up.png" OverGfxURL="Over.png" ClickSfxURL="" Color="4278255360"/>
  <Widget Name="Music" ClassName="TGCheckBox" Left="10" Top="10" Width="32" Height="32" Checked="1" Enabled="0" CheckedUpGfxURL="Up.png"/>
  <Widget Name="Panel" ClassName="TGWidget" Left="1" Top="2" Width="3" Height="4" Visible="0" AllowFocus="1">
    <Widget Name="Note" ClassName="TGLabel" Left="0" Top="0" Width="100" Height="20" Align="Center">Hello</Widget>
  </Widget>
</Widget>)";

TEST_F(WidgetTest, DocumentsLoadAndSaveTheSameTree) {
    // The graphics are in the library before loading, so the URLs in the document resolve.
    NewGraphic("Back.jpg", 800, 600);
    NewGraphic("Up.png", 200, 50);
    NewGraphic("Over.png", 200, 50);
    TGXMLNode XML;
    XML.LoadFromString(CDocument);
    TGPtr<TGWindow> Loaded(new TGWindow());
    // Loaded into its own window rather than the fixture's, so the copies below compare against a
    // tree built only from the document.
    Loaded->LoadFromXML(&Library, XML);

    auto* Play = Loaded->GetButton("Play");
    ASSERT_NE(Play, nullptr);
    EXPECT_FLOAT_EQ(Play->GetLeft(), 300.5f);
    EXPECT_EQ(Play->GetCaption(), "$Play$");
    EXPECT_EQ(Play->GetGfx(bsOver)->GetURL(), "Over.png");
    // The decimal Color attribute 4278255360 is 0xFF00FF00.
    EXPECT_EQ(Play->GetColor(), TGColor(0xFF00FF00));
    EXPECT_TRUE(Play->GetAllowMouse());
    auto* Music = Loaded->GetCheckBox("Music");
    EXPECT_TRUE(Music->GetChecked());
    // A check box loaded disabled shows bsDisabled, even though it is also checked.
    EXPECT_EQ(Music->GetButtonState(), bsDisabled);
    EXPECT_FALSE(Loaded->GetWidget("Panel")->GetVisible());
    EXPECT_EQ(Loaded->GetLabel("panel\\note")->GetData(), "Hello");
    EXPECT_EQ(Loaded->GetLabel("panel\\note")->GetAlign(), aCenter);

    // Saving and loading again must give the same text.
    const std::string Saved = Loaded->SaveToXML()->SaveToString();
    EXPECT_NE(Saved.find("<ShowEffect>"), std::string::npos) << "effects survive a round trip";
    TGXMLNode Again;
    Again.LoadFromString(Saved);
    TGPtr<TGWindow> Reloaded(new TGWindow());
    Reloaded->LoadFromXML(&Library, Again);
    // A second save of the reloaded tree matches the first exactly.
    EXPECT_EQ(Reloaded->SaveToXML()->SaveToString(), Saved);

    // A template copy is a deep, independent copy.
    TGPtr<TGWindow> Screen(new TGWindow());
    // The copy saves to the same text, but its buttons are new objects parented to the copy.
    Screen->LoadFromTemplate(Loaded.get());
    EXPECT_EQ(Screen->SaveToXML()->SaveToString(), Saved);
    EXPECT_NE(Screen->GetButton("Play"), Play);
    EXPECT_EQ(Screen->GetButton("Play")->GetParent(), Screen.get());
}

TEST_F(WidgetTest, BrokenDocumentsGiveTheirMessages) {
    // Each case is a broken document and the message its load must raise.
    struct {
        const char* Document;
        const char* Message;
    } Cases[] = {
        {R"(<Widget Name="W" ClassName="TGSlider" Left="0" Top="0" Width="1" Height="1"/>)",
         "raised:Unknown widget class: TGSlider"},
        {R"(<Widget Name="W" ClassName="TGButton" Left="0" Top="0" Width="1" Height="1"/>)", "raised:"},
        {R"(<Widget Name="W" ClassName="TGWindow" Left="0" Top="0" Width="1" Height="1"><Widget Name="C" ClassName="tgbutton" Left="0" Top="0" Width="1" Height="1"/></Widget>)",
         "raised:Unknown widget class: tgbutton"},
    };
    // The second case is a TGButton document loaded into a window and raises with an empty
    // message; in the third, class names match with case, unlike widget paths, so "tgbutton" is
    // unknown.
    for (const auto& Case : Cases) {
        TGXMLNode XML;
        XML.LoadFromString(Case.Document);
        TGPtr<TGWindow> W(new TGWindow());
        EXPECT_EQ(ErrorOf([&] { W->LoadFromXML(&Library, XML); }), Case.Message) << Case.Document;
    }
    // A widget with no Name attribute fails to load; only that it raises is checked, not its
    // message.
    TGXMLNode Missing;
    Missing.LoadFromString(R"(<Widget ClassName="TGWindow" Left="0" Top="0" Width="1" Height="1"/>)");
    TGPtr<TGWindow> W(new TGWindow());
    EXPECT_NE(ErrorOf([&] { W->LoadFromXML(&Library, Missing); }), "none");
}

} // namespace
