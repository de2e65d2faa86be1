// Widget effects: show and hide transitions played by animations whose LiveWidget channels draw
// the widget, their cascade down the tree, the placement fix of the widget channel and the
// ".win" form of the effects.
#include "UGWidgetEffect.h"
#include "UGButton.h"
#include "UGError.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UGWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An effect document: one LiveWidget channel whose Alpha runs from From to To over Ms
// milliseconds, plus Extra channel markup.
std::string EffectDocument(int Ms, float From = 0, float To = 1, const std::string& Extra = "") {
    // std::to_string writes a float with six decimals, so EffectDocument(400) yields
    // Value="0.000000" at T="0" and Value="1.000000" at T="400"; Ms is an int, so the end term's
    // time stays a whole number of milliseconds.
    return R"(<Animation OriginX="0" OriginY="0" Width="100" Height="100"><Channel ClassId="LiveWidget" Visible="True"><Alpha><Term T="0" Value=")" +
           std::to_string(From) + R"("/><Term T=")" + std::to_string(Ms) + R"(" Value=")" +
           std::to_string(To) + R"("/></Alpha></Channel>)" + Extra + "</Animation>";
}

// Only Exception is caught; any other thrown type propagates out of the test. An exception with an
// empty message gives "raised:" alone, which several expectations compare against.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        return "raised:" + E.Message();
    }
    return "none";
}

class WidgetEffectTest : public ::testing::Test {
protected:
    // TGWindow::Register runs before any widget or channel is built, so class ids such as
    // "LiveWidget" and widget class names can be resolved while documents load.
    void SetUp() override {
        TGWindow::Register();
        Window.reset(new TGWindow());
        Window->SetName("Main");
        Window->SetWidth(800);
        Window->SetHeight(600);
        // The mouse starts at (-1, -1) with no buttons, outside every widget, so no hover state
        // carries into a test.
        SetWindowMousePos({-1, -1}, 0);
    }
    void TearDown() override { Window.reset(); }

    // A child of Parent loaded from a "Widget" element with the given inner markup.
    TGWidget* LoadChild(TGWidget* Parent, const std::string& Name, const std::string& Inner,
                        const std::string& Attributes = "") {
        // Every child loaded here sits at Left 10, Top 20 with a 100 x 50 extent; Attributes land
        // inside the opening tag and Inner becomes the element's content, such as a ShowEffect or
        // HideEffect element.
        TGXMLNode XML;
        XML.LoadFromString(R"(<Widget Name=")" + Name +
                           R"(" ClassName="TGWidget" Left="10" Top="20" Width="100" Height="50" )" +
                           Attributes + ">" + Inner + "</Widget>");
        // The widget is created with Parent as its owner and is then added, so it is both owned by
        // and placed under Parent.
        auto* Widget = new TGWidget(Parent);
        Widget->LoadFromXML(&Library, XML);
        Parent->Add(Widget);
        return Widget;
    }
    // Returns the instance the widget is playing now, or null when none plays or the instance is
    // not a TGWidgetEffect.
    static TGWidgetEffect* Playing(TGWidget* Widget) {
        return dynamic_cast<TGWidgetEffect*>(Widget->GetCurEffect()->GetInstance());
    }

    // Declared before Window, so the library outlives the window when the fixture is destroyed;
    // TearDown frees the window even earlier.
    TGResourceLibrary Library;
    TGPtr<TGWindow> Window;
};

TEST_F(WidgetEffectTest, AShowEffectPlaysToItsEndBeforeTheWidgetTakesEvents) {
    // The show effect fades Alpha from 0 to 1 over 400 ms; each UpdateTree step is in seconds, so
    // two steps of 0.2 reach its end exactly.
    TGWidget* Panel =
        LoadChild(Window.get(), "Panel", "<ShowEffect>" + EffectDocument(400) + "</ShowEffect>");
    // Hidden first, so Show has a transition to run.
    Panel->SetVisible(false);
    Panel->Show();
    EXPECT_TRUE(Panel->GetVisible()) << "visible at once";
    ASSERT_NE(Playing(Panel), nullptr);
    EXPECT_EQ(Playing(Panel)->GetWidget(), Panel);
    EXPECT_EQ(Playing(Panel)->GetKind(), weShow);
    EXPECT_FALSE(Playing(Panel)->GetLooped());
    // The widget keeps the effect as a template and plays a copy bound to itself, so only the copy
    // names the widget.
    EXPECT_EQ(Panel->GetShowEffect()->GetWidget(), nullptr) << "the template draws no widget";
    Window->UpdateTree(0.2f);
    EXPECT_EQ(Panel->GetState(), wsShowing);
    EXPECT_FALSE(Panel->GlobalEnabled());
    ASSERT_NE(Playing(Panel), nullptr);
    // 0.2 s of update is 200 ms of elapsed effect time.
    EXPECT_EQ(Playing(Panel)->GetElapsedTime(), 200);
    // At 400 ms the effect ends, the state goes back to wsDefault and the widget takes events
    // again.
    Window->UpdateTree(0.2f);
    EXPECT_EQ(Panel->GetState(), wsDefault);
    EXPECT_TRUE(Panel->GlobalEnabled());
    EXPECT_EQ(Panel->GetCurEffect()->GetInstance(), nullptr) << "the finished instance is dropped";

    // A looped template still plays once.
    Panel->GetShowEffect()->SetLooped(true);
    // With no hide effect, the hide ends in the next update of 0.01 s; the following show runs 0.5
    // s, past the 400 ms end, and finishes even though the template loops, because the copy it
    // plays is not looped.
    Panel->Hide();
    Window->UpdateTree(0.01f);
    Panel->Show();
    Window->UpdateTree(0.5f);
    EXPECT_EQ(Panel->GetState(), wsDefault);
}

TEST_F(WidgetEffectTest, AHideEffectKeepsTheWidgetVisibleUntilItEnds) {
    struct {
        TGHideOptions Options;
        bool Freed;
    } Cases[] = {{0, false}, {HideOptionBit(hoDestroyAfterHide), true}};
    for (const auto& Case : Cases) {
        TGWidget* Panel =
            LoadChild(Window.get(), "Panel", "<HideEffect>" + EffectDocument(300, 1, 0) + "</HideEffect>");
        Panel->Hide(Case.Options);
        ASSERT_NE(Playing(Panel), nullptr);
        EXPECT_EQ(Playing(Panel)->GetKind(), weHide);
        Window->UpdateTree(0.25f);
        EXPECT_TRUE(Panel->GetVisible()) << "still fading out";
        EXPECT_EQ(Panel->GetState(), wsHiding);
        // This brings the elapsed time to 300 ms, the effect's last term.
        Window->UpdateTree(0.05f);
        // A dead child leaves in the same update of its parent, once its particles are gone.
        if (Case.Freed) {
            // With hoDestroyAfterHide the panel is gone from the window after the same update that
            // ended its effect.
            EXPECT_EQ(Window->GetCount(), 0);
        } else {
            ASSERT_EQ(Window->IndexOf(Panel), 0);
            EXPECT_FALSE(Panel->GetVisible());
            EXPECT_EQ(Panel->GetState(), wsDefault);
            EXPECT_FALSE(Panel->IsDead());
        }
        // Clearing between cases keeps each case's panel at index 0.
        Window->Clear();
    }
}

TEST_F(WidgetEffectTest, EffectsCascadeToVisibleChildrenThatAskForIt) {
    const std::string Effect = "<HideEffect>" + EffectDocument(100, 1, 0) + "</HideEffect>";
    TGWidget* Panel = LoadChild(Window.get(), "Panel", Effect);
    // Along plays 300 ms against the panel's 100 ms; the other three children each fail one rule
    // for joining the cascade.
    TGWidget* Along = LoadChild(Panel, "Along", "<HideEffect>" + EffectDocument(300, 1, 0) + "</HideEffect>");
    TGWidget* Apart = LoadChild(Panel, "Apart", Effect, R"(CascadeEffect="False")");
    TGWidget* Hidden = LoadChild(Panel, "Hidden", Effect, R"(Visible="False")");
    TGWidget* Plain = LoadChild(Panel, "Plain", "");
    Panel->Hide();
    EXPECT_NE(Playing(Panel), nullptr);
    EXPECT_NE(Playing(Along), nullptr);
    EXPECT_EQ(Playing(Apart), nullptr) << "CascadeEffect off";
    EXPECT_EQ(Playing(Hidden), nullptr) << "not visible";
    EXPECT_EQ(Playing(Plain), nullptr) << "no effect of its own";
    // At 200 ms the panel's own 100 ms effect is over and dropped, but Along still runs, so the
    // panel stays in wsHiding.
    Window->UpdateTree(0.2f);
    EXPECT_EQ(Panel->GetState(), wsHiding) << "the child's longer effect holds the transition";
    EXPECT_EQ(Playing(Panel), nullptr);
    // 300 ms in total reaches Along's end, and only then does the panel finish hiding.
    Window->UpdateTree(0.1f);
    EXPECT_EQ(Panel->GetState(), wsDefault);
    EXPECT_FALSE(Panel->GetVisible());
}

TEST_F(WidgetEffectTest, TheWidgetChannelsPivotOffsetAtTimeZeroIsTakenOutOfEveryMovie) {
    // DX and DY are the widget's top-left at time zero, X0 - PivotX * Width * ScaleX; the last
    // case gives 10 - 1 * 40 * 2 = -70 and 0 - 1 * 80 * 0.5 = -40, and a zero scale puts the
    // pivot's share at nothing, so DX is X0 itself.
    struct {
        float X0, X1, PivotX, ScaleX, Width;
        float Y0, PivotY, ScaleY, Height;
        float DX, DY;
    } Cases[] = {
        {0, 100, 0, 1, 100, 0, 0, 1, 50, 0, 0},              // nothing to fix
        {50, 150, 0, 1, 100, 30, 0, 1, 50, 50, 30},          // a plain offset
        {50, 50, 0.5f, 1, 100, 25, 0.5f, 1, 50, 0, 0},       // pivot in the centre, at its place
        {50, 50, 0.5f, 0, 100, 25, 0.5f, 0, 50, 50, 25},     // scaled from nothing
        {10, 20, 1, 2, 40, 0, 1, 0.5f, 80, 10 - 80, 0 - 40}, // scale and far pivot
    };
    for (const auto& Case : Cases) {
        // X has terms at 0 and 200 ms; Y, the pivots and the scales have only a term at time zero,
        // which is the time the fix reads.
        const std::string Live = R"(<Channel ClassId="LiveWidget" Visible="True"><X><Term T="0" Value=")" +
                                 std::to_string(Case.X0) + R"("/><Term T="200" Value=")" +
                                 std::to_string(Case.X1) + R"("/></X><Y><Term T="0" Value=")" +
                                 std::to_string(Case.Y0) + R"("/></Y><PivotX><Term T="0" Value=")" +
                                 std::to_string(Case.PivotX) + R"("/></PivotX><PivotY><Term T="0" Value=")" +
                                 std::to_string(Case.PivotY) + R"("/></PivotY><ScaleX><Term T="0" Value=")" +
                                 std::to_string(Case.ScaleX) + R"("/></ScaleX><ScaleY><Term T="0" Value=")" +
                                 std::to_string(Case.ScaleY) + R"("/></ScaleY></Channel>)";
        // A picture channel before the widget channel moves by the same amount.
        const std::string Picture =
            R"(<Channel ClassId="LivePicture" Visible="True"><X><Term T="100" Value="5"/></X><Y><Term T="100" Value="7"/></Y></Channel>)";
        // The widget's Width and Height come from the case, because the pivot's share of the
        // offset scales with them; the animation's own 1 x 1 extent plays no part in the expected
        // numbers.
        TGXMLNode XML;
        XML.LoadFromString(R"(<Widget Name="W" ClassName="TGWidget" Left="0" Top="0" Width=")" +
                           std::to_string(Case.Width) + R"(" Height=")" + std::to_string(Case.Height) +
                           R"("><ShowEffect><Animation OriginX="0" OriginY="0" Width="1" Height="1">)" +
                           Picture + Live + "</Animation></ShowEffect></Widget>");
        auto* W = new TGWidget(Window.get());
        W->LoadFromXML(&Library, XML);
        Window->Add(W);
        // Hide with no hide effect finishes in UpdateTree(0), so the Show that follows starts from
        // a hidden widget and plays the show effect.
        W->Hide();
        Window->UpdateTree(0);
        W->Show();
        TGWidgetEffect* Effect = Playing(W);
        ASSERT_NE(Effect, nullptr);
        // The channels keep their document order: the picture channel at 0, the widget channel at
        // 1.
        auto* PictureChannel = dynamic_cast<TGMovie*>(Effect->GetChannel(0));
        auto* LiveChannel = dynamic_cast<TGLiveWidget*>(Effect->GetChannel(1));
        ASSERT_NE(LiveChannel, nullptr);
        const std::string What = "case X0=" + std::to_string(Case.X0) + " DX=" + std::to_string(Case.DX);
        // Both of the widget channel's X terms move by the same DX, so the motion keeps its
        // length, as from 0 to 100 in the first case.
        EXPECT_NEAR(LiveChannel->GetX(0), Case.X0 - Case.DX, 1e-3) << What;
        EXPECT_NEAR(LiveChannel->GetX(200), Case.X1 - Case.DX, 1e-3) << What;
        EXPECT_NEAR(LiveChannel->GetY(0), Case.Y0 - Case.DY, 1e-3) << What;
        // The picture channel's one term at 100 ms shifts by the same offset as the widget
        // channel.
        EXPECT_NEAR(PictureChannel->GetX(100), 5 - Case.DX, 1e-3) << What;
        EXPECT_NEAR(PictureChannel->GetY(100), 7 - Case.DY, 1e-3) << What;
        // The shift changes the existing term's value; it does not add a term at time zero.
        EXPECT_EQ(PictureChannel->GetXSeq()->GetCount(), 1) << "no term is added";
        auto* Template = dynamic_cast<TGLiveWidget*>(W->GetShowEffect()->GetChannel(1));
        // Only the playing copy is shifted; the template loaded from the document keeps its
        // values, so every later show starts from the same terms.
        EXPECT_NEAR(Template->GetX(0), Case.X0, 1e-3) << "the template keeps its terms";
        Window->Clear();
    }
}

TEST_F(WidgetEffectTest, WidgetChannelsAreGivenTheirWidgetAndCannotDrawWithoutOne) {
    // The effect is built by hand here, not loaded, to check how channels get their widget.
    TGPtr<TGWidgetEffect> Effect(new TGWidgetEffect());
    TGWidget* Panel = LoadChild(Window.get(), "Panel", "");
    auto* Before = new TGLiveWidget(Effect.get());
    Effect->Add(Before);
    // Setting the widget reaches the channel added before it.
    Effect->SetWidget(Panel);
    auto* After = new TGLiveWidget(Effect.get());
    Effect->Add(After);
    EXPECT_EQ(Before->GetWidget(), Panel);
    EXPECT_EQ(After->GetWidget(), Panel) << "a channel added later gets the widget too";
    // The widget channel's extent is the widget's own 100 x 50 from LoadChild.
    EXPECT_EQ(After->GetExtent(0).X, 100);
    EXPECT_EQ(After->GetExtent(0).Y, 50);
    // Clone(nullptr) gives a copy with no owner; it keeps the widget, and so do its channels.
    TGPtr<TGWidgetEffect> Copy(static_cast<TGWidgetEffect*>(Effect->Clone(nullptr)));
    EXPECT_EQ(Copy->GetWidget(), Panel);
    EXPECT_EQ(dynamic_cast<TGLiveWidget*>(Copy->GetChannel(1))->GetWidget(), Panel);

    TGPtr<TGLiveWidget> Orphan(new TGLiveWidget());
    // A channel with no widget raises on drawing and on asking its extent, each with an empty
    // message.
    EXPECT_EQ(ErrorOf([&] { Orphan->Draw(); }), "raised:");
    EXPECT_EQ(ErrorOf([&] { (void)Orphan->GetExtent(0); }), "raised:");
    // Advancing time does not touch the widget, so Update succeeds without one.
    EXPECT_EQ(ErrorOf([&] { Orphan->Update(); }), "none") << "advancing needs no widget";
    EXPECT_EQ(Orphan->GetClassId(), "LiveWidget");
    // The class is found by its id and a new channel of that class is made; TGPtr takes it over.
    TGPtr<TGChannel> Made(TGChannel::GetClass("LiveWidget", nullptr));
    EXPECT_NE(dynamic_cast<TGLiveWidget*>(Made.get()), nullptr) << "registered with the windows";
}

// The window's show effect slides X from -40 to 0 while fading in over 250 ms; its hide effect
// fades out over 300 ms at Speed 2; the Ok button has only a show effect, a ScaleX from 0 to 1.
const char* const CDocument =
    R"(<Widget Name="Win" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <ShowEffect><Animation OriginX="0" OriginY="0" Width="800" Height="600"><Channel ClassId="LiveWidget" Visible="True"><X><Term T="0" Value="-40"/><Term T="250" Value="0"/></X><Alpha><Term T="0" Value="0"/><Term T="250" Value="1"/></Alpha></Channel></Animation></ShowEffect>
  <HideEffect><Animation OriginX="0" OriginY="0" Width="800" Height="600" Speed="2"><Channel ClassId="LiveWidget" Visible="True"><Alpha><Term T="0" Value="1"/><Term T="300" Value="0"/></Alpha></Channel></Animation></HideEffect>
  <Widget Name="Ok" ClassName="TGButton" Left="10" Top="10" Width="100" Height="30" Caption="Ok">
    <ShowEffect><Animation OriginX="0" OriginY="0" Width="100" Height="30"><Channel ClassId="LiveWidget" Visible="True"><ScaleX><Term T="0" Value="0"/><Term T="200" Value="1"/></ScaleX></Channel></Animation></ShowEffect>
  </Widget>
</Widget>)";

// Covers loading from a document, a save that reloads to the same text, a template copy, and a
// reload that replaces effects.
TEST_F(WidgetEffectTest, EffectsSurviveSavingLoadingAndCopying) {
    TGXMLNode XML;
    XML.LoadFromString(CDocument);
    Window->LoadFromXML(&Library, XML);
    ASSERT_NE(Window->GetShowEffect(), nullptr);
    ASSERT_NE(Window->GetHideEffect(), nullptr);
    EXPECT_EQ(Window->GetHideEffect()->GetKind(), weHide);
    // The Speed attribute is read into the effect.
    EXPECT_EQ(Window->GetHideEffect()->GetSpeed(), 2);
    EXPECT_EQ(Window->GetShowEffect()->GetOwner(), Window.get()) << "the widget owns its effects";
    ASSERT_NE(Window->GetWidget("Ok")->GetShowEffect(), nullptr);
    EXPECT_EQ(Window->GetWidget("Ok")->GetHideEffect(), nullptr);

    // The saved text is the reference for both round trips below.
    const std::string Saved = Window->SaveToXML()->SaveToString();
    TGXMLNode Again;
    Again.LoadFromString(Saved);
    ASSERT_NE(Again.FindChild("ShowEffect"), nullptr);
    EXPECT_NE(Again.FindChild("ShowEffect")->FindChild("Animation"), nullptr);
    TGPtr<TGWindow> Reloaded(new TGWindow());
    Reloaded->LoadFromXML(&Library, Again);
    // Loading what was saved and saving again gives the same text, so no attribute of an effect is
    // lost or added along the way.
    EXPECT_EQ(Reloaded->SaveToXML()->SaveToString(), Saved);

    TGPtr<TGWindow> Screen(new TGWindow());
    // A template copy saves to the same text but owns its own effect objects.
    Screen->LoadFromTemplate(Window.get());
    EXPECT_EQ(Screen->SaveToXML()->SaveToString(), Saved);
    EXPECT_NE(Screen->GetShowEffect(), Window->GetShowEffect()) << "a copy has effects of its own";
    EXPECT_EQ(Screen->GetShowEffect()->GetOwner(), Screen.get());

    // Loading again replaces the effects; an element without an animation holds none.
    TGXMLNode Bare;
    // An empty ShowEffect element and a missing HideEffect element both leave the widget with no
    // effect, replacing the ones loaded earlier.
    Bare.LoadFromString(
        R"(<Widget Name="Win" ClassName="TGWindow" Left="0" Top="0" Width="8" Height="6"><ShowEffect/></Widget>)");
    Screen->LoadFromXML(&Library, Bare);
    // The hide effect is cleared too, although the bare document does not name it.
    EXPECT_EQ(Screen->GetShowEffect(), nullptr);
    EXPECT_EQ(Screen->GetHideEffect(), nullptr);
    EXPECT_EQ(Screen->SaveToXML()->SaveToString().find("<ShowEffect"), std::string::npos);
}

TEST_F(WidgetEffectTest, BrokenEffectsGiveTheAnimationsMessages) {
    // Each broken animation's own message reaches the caller unchanged through the widget's load.
    struct {
        const char* Effect;
        const char* Message;
    } Cases[] = {
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1"><Channel ClassId="LiveWidgets" Visible="True"/></Animation>)",
         "raised:Unknown movie class: LiveWidgets"},
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1" InternalLoopActive="True" InternalLoopFrom="9" InternalLoopTo="1"/>)",
         "raised:TimeTo less than TimeFrom"},
    };
    for (const auto& Case : Cases) {
        TGXMLNode XML;
        XML.LoadFromString(
            std::string(
                R"(<Widget Name="W" ClassName="TGWidget" Left="0" Top="0" Width="1" Height="1"><HideEffect>)") +
            Case.Effect + "</HideEffect></Widget>");
        TGPtr<TGWidget> W(new TGWidget());
        // The first case names an unknown channel class; the second has an internal loop whose end
        // comes before its start.
        EXPECT_EQ(ErrorOf([&] { W->LoadFromXML(&Library, XML); }), Case.Message) << Case.Effect;
        // A load that fails leaves no half-built hide effect behind.
        EXPECT_EQ(W->GetHideEffect(), nullptr);
    }
}

} // namespace
