// The animation clock (looping, the inner loop and its counter, speed), the picture channel's
// restarts, and the ".ani" document form.
#include "GraphicsTestSupport.h"

#include "UGAnimation.h"
#include "UGFont.h"
#include "UGLivePicture.h"
#include "UGLiveText.h"

#include <cmath>
#include <limits>

namespace {

// An animation whose total time is Total: one picture channel with an X term at Total.
TGPtr<TGAnimation> NewAnimation(std::int32_t Total) {
    TGPtr<TGAnimation> Animation(new TGAnimation());
    auto* Channel = new TGLivePicture();
    Channel->GetXSeq()->SetRealValue(0, 0);
    Channel->GetXSeq()->SetRealValue(Total, 100);
    Animation->Add(Channel);
    return Animation;
}

// The text is parsed first and then loaded into an animation with no owner; a failure in either
// step comes out as an exception, which ErrorOf turns into its message.
TGPtr<TGAnimation> LoadAnimation(std::string_view Text) {
    TGXMLNode XML;
    XML.LoadFromString(Text);
    TGPtr<TGAnimation> Animation(new TGAnimation());
    Animation->LoadFromXML(nullptr, XML);
    return Animation;
}

// NewAnimation(1000) gives a total time of 1000, and the loop braces read From, To, Active.
// Looped, 0 to 2500 wraps to 500. Moving 700 to 1000 passes 800 and is pulled back by the loop
// length 600, landing on 400. Moving 100 to 1500 needs two pulls, first to 900 and then to 300. A
// jump to 2,000,000,000 lands on 800 after 3,333,332 turns. A loop from 500 to 500 has no length
// and holds the clock at 500.
TEST(AnimationClock, LoopsAndTheInnerLoopMoveTheClockAsTheyShould) {
    struct Case {
        const char* Name;
        bool Looped;
        TGAnimationInternalLoop Loop;
        std::int32_t From, To;
        std::int32_t Expected, ExpectedCounter;
    } Cases[] = {
        {"a looped clock wraps", true, {}, 0, 2500, 500, 0},
        {"a plain clock runs on", false, {}, 0, 2500, 2500, 0},
        {"the inner loop pulls back", false, {200, 800, true}, 700, 1000, 400, 1},
        {"past the inner loop nothing is pulled back", false, {200, 800, true}, 900, 1200, 1200, 0},
        {"a jump before the loop is pulled into it", false, {200, 800, true}, 100, 1500, 300, 2},
        {"an inactive inner loop does nothing", false, {200, 800, false}, 700, 1000, 1000, 0},
        {"a pinned loop holds the clock", false, {500, 500, true}, 400, 900, 500, 0},
        {"a huge jump takes one step", false, {200, 800, true}, 700, 2000000000, 800, 3333332},
        {"wrapping the whole loop leaves the inner one", true, {200, 800, true}, 700, 1100, 100, 0},
    };
    for (const Case& C : Cases) {
        TGPtr<TGAnimation> Animation = NewAnimation(1000);
        Animation->SetLooped(C.Looped);
        Animation->SetElapsedTime(C.From);
        // The loop is set only after the clock has reached From, so placing the clock at From is
        // never pulled back; only the move to To is.
        Animation->SetInternalLoop(C.Loop);
        Animation->SetElapsedTime(C.To);
        EXPECT_EQ(Animation->GetElapsedTime(), C.Expected) << C.Name;
        EXPECT_EQ(Animation->GetInternalLoopCounter(), C.ExpectedCounter) << C.Name;
        // The channel's own clock follows the animation's in every case, after any wrap or
        // pull-back.
        EXPECT_EQ(Animation->GetChannel(0)->GetElapsedTime(), Animation->GetElapsedTime()) << C.Name;
    }
}

// 700 plus 50 ms is 750, still inside 200..800. Each 0.6 s update then reaches 1350, is pulled
// back by 600 and lands on 750 again, adding one turn.
TEST(AnimationClock, TheInnerLoopCounterCountsTurnsUntilTheClockLeavesTheRange) {
    TGPtr<TGAnimation> Animation = NewAnimation(1000);
    Animation->SetInternalLoop(TGAnimationInternalLoop::Make(true, 200, 800));
    Animation->SetElapsedTime(700);
    Animation->Update(0.05f);
    EXPECT_EQ(Animation->GetInternalLoopCounter(), 0) << "inside the range without a turn";
    for (int Turn = 1; Turn <= 3; ++Turn) {
        Animation->Update(0.6f);
        EXPECT_EQ(Animation->GetElapsedTime(), 750);
        EXPECT_EQ(Animation->GetInternalLoopCounter(), Turn);
    }
    // Switching the loop off lets the clock run out (the outro); the counter starts again.
    Animation->SetInternalLoop(TGAnimationInternalLoop::Make(false, 200, 800));
    // With the loop inactive, 750 + 200 = 950 stays below the total of 1000. The next 50 ms
    // reaches 1000, which counts as finished.
    Animation->Update(0.2f);
    EXPECT_EQ(Animation->GetElapsedTime(), 950);
    EXPECT_EQ(Animation->GetInternalLoopCounter(), 0);
    EXPECT_FALSE(Animation->IsFinished());
    Animation->Update(0.05f);
    EXPECT_TRUE(Animation->IsFinished());
    Animation->SetLooped(true);
    EXPECT_FALSE(Animation->IsFinished()) << "a looped animation never finishes";
}

// The step is Interval x Speed in milliseconds: 2 x 0.0166 s is 33.2 ms, taken as 33, and 0.5 x
// 0.0166 s is 8.3 ms, taken as 8. A zero, NaN or infinite speed moves nothing. The total of 100000
// keeps every case far from the end.
TEST(AnimationClock, TheStepIsTheIntervalTimesTheSpeedRoundedToMilliseconds) {
    struct Case {
        float Speed;
        float Interval;
        std::int32_t Expected;
    } Cases[] = {
        {2, 0.0166f, 33},
        {1, 0.016f, 16},
        {0.5f, 0.0166f, 8},
        {0, 1, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0.02f, 0},
        {std::numeric_limits<float>::infinity(), 0.02f, 0},
    };
    for (const Case& C : Cases) {
        TGPtr<TGAnimation> Animation = NewAnimation(100000);
        Animation->SetElapsedTime(1000);
        Animation->SetSpeed(C.Speed);
        Animation->Update(C.Interval);
        EXPECT_EQ(Animation->GetElapsedTime(), 1000 + C.Expected) << C.Speed << " x " << C.Interval;
    }
}

// Speed 2 over 0.1 s is a base step of 200 ms, which the expression's value multiplies: 0.5 makes
// it 100, so 500 becomes 600. T is read at the clock before the step, in seconds, so From 250
// gives T = 0.25. An expression with no numeric result leaves the clock still. The unlooped clock
// may run past the total, so 1000 + 400 reaches 1400.
TEST(AnimationClock, TheSpeedExpressionScalesEveryStep) {
    struct Case {
        const char* Expression;
        std::int32_t From;
        std::int32_t Expected; // after 0.1 s at speed 2
    } Cases[] = {
        {"", 500, 700},
        {"0.5", 500, 600},
        {"Env[T, 0, 2]", 250, 350},   // T = 0.25: factor 0.5
        {"Env[T, 0, 2]", 1000, 1400}, // T = 1: factor 2
        {"1 + T", 0, 200},
        {"sqrt(-1)", 500, 500}, // no number: no step
    };
    for (const Case& C : Cases) {
        TGPtr<TGAnimation> Animation = NewAnimation(1000);
        Animation->SetSpeed(2);
        Animation->SetSpeedEnv(C.Expression);
        Animation->SetElapsedTime(C.From);
        Animation->Update(0.1f);
        EXPECT_EQ(Animation->GetElapsedTime(), C.Expected) << C.Expression;
    }
    // An unknown name such as X is accepted when the text is set and fails only when Update
    // evaluates it. A syntax error fails at once in SetSpeedEnv.
    TGPtr<TGAnimation> Animation = NewAnimation(1000);
    Animation->SetSpeedEnv("X * 2");
    EXPECT_EQ(ErrorOf([&] { Animation->Update(0.1f); }), "Unexpected script executor");
    EXPECT_NE(ErrorOf([&] { Animation->SetSpeedEnv("2 +"); }), "");
    EXPECT_EQ(Animation->GetSpeedEnv(), "X * 2") << "a failed text leaves the expression as it was";
    // Clone carries the expression text over to the copy.
    TGPtr<TGAnimation> Copy(static_cast<TGAnimation*>(Animation->Clone(nullptr)));
    EXPECT_EQ(Copy->GetSpeedEnv(), "X * 2");
}

// Speed 1e6 over 1000 s asks for 1e12 ms per update, far beyond the int32 range. The clock stops
// at its largest value instead of turning negative, and that value lies past the total of 1000.
TEST(AnimationClock, TheClockSaturatesInsteadOfWrappingAround) {
    TGPtr<TGAnimation> Animation = NewAnimation(1000);
    Animation->SetSpeed(1e6f);
    for (int I = 0; I < 100; ++I)
        Animation->Update(1000);
    EXPECT_EQ(Animation->GetElapsedTime(), std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(Animation->IsFinished());
}

// Make checks the bounds when the loop is built: To below From throws, while equal bounds are
// accepted, here on an inactive loop.
TEST(AnimationClock, AnInnerLoopEndingBeforeItStartsIsRefused) {
    EXPECT_EQ(ErrorOf([] { TGAnimationInternalLoop::Make(true, 800, 200); }), "TimeTo less than TimeFrom");
    EXPECT_EQ(ErrorOf([] { TGAnimationInternalLoop::Make(false, 5, 5); }), "");
}

// The graphic a picture channel shows: an animation of its own whose clock tells how far the
// channel advanced it.
class PictureChannelTest : public ::testing::Test {
protected:
    // The channel shows A from 0 ms, B from 2000 ms and A again from 5000 ms. Both graphics last
    // 100000 ms, so their clocks never end during a test. Animation, a plain member, takes the
    // channel.
    void SetUp() override {
        A = NewAnimation(100000);
        B = NewAnimation(100000);
        Channel = new TGLivePicture();
        Animation.Add(Channel);
        Channel->GetGfxURLSeq()->SetResValue(0, A.get());
        Channel->GetGfxURLSeq()->SetResValue(2000, B.get());
        Channel->GetGfxURLSeq()->SetResValue(5000, A.get());
    }
    // The instance shown, as an animation, or null.
    TGAnimation* Shown() const { return dynamic_cast<TGAnimation*>(Channel->GetInstance()); }

    // A and B are declared before Animation, so they are destroyed after it and outlive the
    // channel that refers to them.
    TGPtr<TGAnimation> A, B;
    TGAnimation Animation;
    TGLivePicture* Channel = nullptr;
};

// The instance's clock is the channel's time minus the start of its term, so at 2500, under B's
// term at 2000, it reads 500. A fresh instance is recognised by a tag that differs from the
// previous step's; the first step compares against 0.
TEST_F(PictureChannelTest, AGraphicStartsAtItsTermAndCatchesUpWhenReachedLate) {
    struct Step {
        std::int32_t Time;
        TGAnimation* Source;
        std::int32_t InstanceTime;
        bool Fresh;
    } Steps[] = {
        {100, A.get(), 100, true},   {300, A.get(), 300, false}, {2500, B.get(), 500, true},
        {2600, B.get(), 600, false}, {2100, B.get(), 100, true}, // time ran backwards: a restart
        {5100, A.get(), 100, true},                              // the same graphic as before, but a new term
        {5400, A.get(), 400, false},
    };
    std::int32_t Previous = 0;
    for (const Step& S : Steps) {
        Animation.SetElapsedTime(S.Time);
        ASSERT_NE(Shown(), nullptr) << S.Time;
        EXPECT_EQ(Channel->GetSymbol()->GetGraphic(), S.Source) << S.Time;
        EXPECT_EQ(Shown()->GetElapsedTime(), S.InstanceTime) << S.Time;
        EXPECT_EQ(Shown()->GetTag() != Previous, S.Fresh) << S.Time;
        Previous = Shown()->GetTag();
    }
}

// X goes from 10 to 30 over 1000 ms, so at 500 it is 20, seen as the translation in row 3 of the
// symbol's matrix. Alpha at 500 is 1.25, and the colour's own alpha byte of 00 is replaced by the
// sequence's value.
TEST_F(PictureChannelTest, ThePlacementAndTintFollowTheSequences) {
    Channel->GetXSeq()->SetRealValue(0, 10);
    Channel->GetXSeq()->SetRealValue(1000, 30);
    Channel->GetAlphaSeq()->SetRealValue(0, 0.5f);
    Channel->GetAlphaSeq()->SetRealValue(1000, 2.0f); // overshoot is limited
    Channel->GetColorSeq()->SetColorValue(0, TGColor(0x00FF8000));
    Animation.SetElapsedTime(500);
    EXPECT_FLOAT_EQ(Channel->GetSymbol()->GetMatrix().M[3][0], 20);
    EXPECT_EQ(Channel->GetSymbol()->GetColor().Value(), 0xFFFF8000u); // trunc(1.25 -> 1 * 255)
    Animation.SetElapsedTime(0);
    // At 0 the alpha is 0.5, and 0.5 x 255 = 127.5 is truncated to 0x7F.
    EXPECT_EQ(Channel->GetSymbol()->GetColor().Value(), 0x7FFF8000u);
}

// The document sets every animation property and two channels. The Movie element, though written
// second, becomes channel 0. The X terms end at 1000, which gives the total time.
TEST(AnimationDocument, LoadsSavesAndLoadsBackTheSame) {
    const char* Text =
        R"(<Animation OriginX="1" OriginY="2" Width="300" Height="200" Looped="True" Speed="1.5" SpeedEnv="1 + T"
        InternalLoopActive="True" InternalLoopFrom="100" InternalLoopTo="400">
      <Channel ClassId="LivePicture" Caption="Leaf" Visible="True" Locked="True">
        <X><Term T="0" Value="5"/><Term T="1000" Value="50"/></X>
        <Alpha><Term T="500" Value="0.25"/></Alpha>
      </Channel>
      <Movie ClassId="LivePicture" Caption="First" Visible="False" Mask="True"/>
    </Animation>)";
    TGPtr<TGAnimation> Animation = LoadAnimation(Text);
    ASSERT_EQ(Animation->GetCount(), 2);
    EXPECT_EQ(Animation->GetChannel(0)->GetCaption(), "First") << "movies come first";
    EXPECT_TRUE(Animation->GetChannel(0)->GetIsMask());
    EXPECT_FALSE(Animation->GetChannel(0)->GetVisible());
    EXPECT_TRUE(Animation->GetChannel(1)->GetLocked());
    EXPECT_EQ(Animation->GetTotalTime(), 1000);
    EXPECT_TRUE(Animation->GetLooped());
    EXPECT_FLOAT_EQ(Animation->GetSpeed(), 1.5f);
    EXPECT_EQ(Animation->GetSpeedEnv(), "1 + T");
    EXPECT_EQ(Animation->GetInternalLoop(), TGAnimationInternalLoop::Make(true, 100, 400));
    EXPECT_EQ(Animation->GetOrigin(), (TGVector{1, 2, 0}));
    EXPECT_EQ(Animation->GetExtent(), (TGVector{300, 200, 0}));

    // Saving, reading back and saving again must give the same text, so load keeps everything the
    // save writes.
    const std::string Saved = Animation->SaveToXML()->SaveToString();
    TGXMLNode Reread;
    Reread.LoadFromString(Saved);
    TGPtr<TGAnimation> Again(new TGAnimation());
    Again->LoadFromXML(nullptr, Reread);
    EXPECT_EQ(Again->SaveToXML()->SaveToString(), Saved);
    EXPECT_EQ(Again->GetChannel(1)->GetClassId(), "LivePicture");

    // A copy has the same content and its own channels.
    TGPtr<TGAnimation> Copy(static_cast<TGAnimation*>(Animation->Clone(nullptr)));
    EXPECT_EQ(Copy->SaveToXML()->SaveToString(), Saved);
    EXPECT_NE(Copy->GetChannel(0), Animation->GetChannel(0));
    // The copy's channels point back to the copy, not to the animation they were cloned from.
    EXPECT_EQ(Copy->GetChannel(0)->GetAnimation(), Copy.get());
}

// Each damaged text must fail with exactly this message: an unknown channel class, reversed inner
// loop bounds, a missing required attribute, or a speed expression that does not parse.
TEST(AnimationDocument, DamagedDocumentsAreRefusedWithAMessage) {
    struct Case {
        const char* Text;
        const char* Message;
    } Cases[] = {
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1"><Channel ClassId="Teapot" Visible="True"/></Animation>)",
         "Unknown movie class: Teapot"},
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1" InternalLoopActive="True" InternalLoopFrom="900" InternalLoopTo="100"/>)",
         "TimeTo less than TimeFrom"},
        {R"(<Animation OriginX="0" OriginY="0" Height="1"/>)", "Attribute \"Width\" not found"},
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1" SpeedEnv="(1"/>)",
         "Bracket character expected"},
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1"><Channel ClassId="LivePicture"/></Animation>)",
         "Attribute \"Visible\" not found"},
        {R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1"><Channel Visible="True"/></Animation>)",
         "Attribute \"ClassId\" not found"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ErrorOf([&] { LoadAnimation(C.Text); }), C.Message) << C.Text;
    // A term time that is not a number must fail too, though only some message is required, not a
    // fixed one.
    EXPECT_NE(ErrorOf([] {
                  LoadAnimation(R"(<Animation OriginX="0" OriginY="0" Width="1" Height="1">
                      <Channel ClassId="LivePicture" Visible="True"><X><Term T="x" Value="1"/></X></Channel></Animation>)");
              }),
              "");
}

// The 0.5 pivots centre the 100 x 50 picture on (200, 100), and the 90 degree turn makes it cover
// x 175..225 and y 50..150. (240, 100) lies inside the unturned shape but outside the turned one,
// and (200, 160) lies below it. GetExtent still reports the unturned size.
TEST(MovieChannel, HitTestsFollowTheTransformAndSkipLockedChannels) {
    TGPtr<TGAnimation> Owner = NewAnimation(0);
    auto* Movie = static_cast<TGLivePicture*>(Owner->GetChannel(0));
    TGPtr<TGAnimation> Picture = NewAnimation(10);
    Picture->SetExtent({100, 50, 0});
    Movie->GetGfxURLSeq()->SetResValue(0, Picture.get());
    // Clear drops the X terms NewAnimation put there, so 200 is the only X value.
    Movie->GetXSeq()->Clear();
    Movie->GetXSeq()->SetRealValue(0, 200);
    Movie->GetYSeq()->SetRealValue(0, 100);
    Movie->GetPivotXSeq()->SetRealValue(0, 0.5f);
    Movie->GetPivotYSeq()->SetRealValue(0, 0.5f);
    Movie->GetAngleSeq()->SetRealValue(0, 90);
    EXPECT_EQ(Movie->GetExtent(0), (TGVector{100, 50, 0}));
    struct Case {
        float X, Y;
        bool Hit;
    } Cases[] = {{200, 100, true}, {210, 140, true}, {240, 100, false}, {200, 160, false}};
    for (const Case& C : Cases)
        EXPECT_EQ(Movie->HitTest(0, C.X, C.Y), C.Hit) << C.X << "," << C.Y;
    // A locked channel reports no hit, even at its centre.
    Movie->SetLocked(true);
    EXPECT_FALSE(Movie->HitTest(0, 200, 100));
    Movie->SetLocked(false);
    // Move shifts X by 100, so the centre is now at (300, 100).
    Movie->Move(0, 100, 0);
    EXPECT_TRUE(Movie->HitTest(0, 300, 100));
}

// The font has 26 glyphs, each 10 wide and 20 tall. Before the font's term at 1000, and after the
// null font at 3000, the text is empty and the extent zero, even though a data term applies. In
// between, the text takes the data and alignment in force at that time, left until the alignment
// term at 2000.
TEST(TextChannel, TheTextTakesTheSequencesAtTheTimeAndEmptiesWithoutAFont) {
    TGPtr<TGFont> Font(new TGFont());
    Font->SetHeight(20);
    float X = 0;
    for (char16_t C = u'a'; C <= u'z'; ++C, X += 10)
        Font->AddCharacter({C, {X, 0, X + 10, 20}, {}});
    TGAnimation Animation;
    auto* Channel = new TGLiveText();
    Animation.Add(Channel);
    Channel->GetFontURLSeq()->SetResValue(1000, Font.get());
    Channel->GetFontURLSeq()->SetResValue(3000, nullptr);
    Channel->GetDataSeq()->SetWideStringValue(0, "dawn");
    Channel->GetDataSeq()->SetWideStringValue(2000, "dusk");
    Channel->GetWidthSeq()->SetValue(0, TGVariant(240.0f));
    Channel->GetAlignSeq()->SetValue(2000, TGVariant(std::int32_t(aCenter)));
    struct Step {
        std::int32_t Time;
        const char* Data;
        bool HasFont;
        TGAlign Align;
    } Steps[] = {{500, "", false, aLeft},
                 {1500, "dawn", true, aLeft},
                 {2500, "dusk", true, aCenter},
                 {3500, "", false, aCenter}};
    for (const Step& S : Steps) {
        Animation.SetElapsedTime(S.Time);
        EXPECT_EQ(Channel->GetText()->GetData(), S.Data) << S.Time;
        EXPECT_EQ(Channel->GetText()->GetFont() != nullptr, S.HasFont) << S.Time;
        EXPECT_EQ(Channel->GetExtent(S.Time), S.HasFont ? (TGVector{240, 100, 0}) : TGVector{}) << S.Time;
        if (S.HasFont) {
            EXPECT_EQ(Channel->GetText()->GetAlign(), S.Align) << S.Time;
            EXPECT_EQ(Channel->GetText()->GetExtent(), (TGVector{240, 100, 0})) << S.Time;
        }
    }
}

// Counts the drawing hooks.
class TCountingAnimation : public TGAnimation {
    TG_CLONABLE_CLASS(TCountingAnimation, TGAnimation)
    explicit TCountingAnimation(TGObject* AOwner = nullptr) : TGAnimation(AOwner) {}
    // Counts calls to the hooks the animation runs around a channel's draw.
    int Before = 0, After = 0;

protected:
    void BeforeChannelDraw(TGChannel*) override { ++Before; }
    void AfterChannelDraw(TGChannel*) override { ++After; }
};

class TBrokenChannel : public TGMovie {
    TG_CLONABLE_CLASS(TBrokenChannel, TGMovie)
    explicit TBrokenChannel(TGObject* AOwner = nullptr) : TGMovie(AOwner) {}
    // Always throws, to show that the after hook still runs when drawing fails.
    void Draw() override { throw Error("broken"); }
};

// Before and After both reach 1, and the error still comes out of Draw.
TEST(AnimationDrawing, TheAfterHookRunsAlsoWhenAChannelFailsToDraw) {
    TCountingAnimation Animation;
    Animation.Add(new TBrokenChannel());
    EXPECT_EQ(ErrorOf([&] { Animation.Draw(); }), "broken");
    EXPECT_EQ(Animation.Before, 1);
    EXPECT_EQ(Animation.After, 1);
    // A mask that follows no channel shows only its overlays, and none without the flags.
    Animation.GetChannel(0)->SetIsMask(true);
    EXPECT_EQ(ErrorOf([&] { Animation.Draw(); }), "");
    Animation.GetChannel(0)->SetFlags(ChannelFlag(mfDrawFrame));
    EXPECT_EQ(ErrorOf([&] { Animation.Draw(); }), "broken");
    // The overlay draw of a mask with no channel before it also runs the after hook, and
    // MaskRenderingStep is back to zero although Draw threw.
    EXPECT_EQ(Animation.After, 2);
    EXPECT_EQ(MaskRenderingStep, 0);
}

// The animation is 100 x 100, and each square is 10 x 10 at y 20. (25, 25) falls in the plain
// square, (55, 25) only in the mask, and (97, 25) only in the hidden square. (107, 25) falls in a
// square that starts at 105, outside the animation's rectangle. The hidden square hits at the same
// point once it is visible.
TEST(AnimationDrawing, HitsCountVisibleChannelsThatAreNoMasksInsideTheRectangle) {
    TGAnimation Animation;
    Animation.SetExtent({100, 100, 0});
    TGPtr<TGGraphic> Square(new TGGraphic());
    Square->SetExtent({10, 10, 0});
    const auto AddSquare = [&](float X, bool IsMask) {
        auto* Channel = new TGLivePicture();
        Channel->GetGfxURLSeq()->SetResValue(0, Square.get());
        Channel->GetXSeq()->SetRealValue(0, X);
        Channel->GetYSeq()->SetRealValue(0, 20);
        Channel->SetIsMask(IsMask);
        Animation.Add(Channel);
        return Channel;
    };
    AddSquare(20, false);
    AddSquare(50, true);
    TGLivePicture* Hidden = AddSquare(95, false);
    Hidden->SetVisible(false);
    AddSquare(105, false);
    Animation.SetElapsedTime(0);
    struct Case {
        float X, Y;
        bool Hit;
    } Cases[] = {{25, 25, true}, {35, 25, false}, {55, 25, false}, {97, 25, false}, {107, 25, false}};
    for (const Case& C : Cases)
        EXPECT_EQ(Animation.Hit(TGVector{C.X, C.Y, 0}), C.Hit) << C.X << "," << C.Y;
    Hidden->SetVisible(true);
    EXPECT_TRUE(Animation.Hit(TGVector{97, 25, 0}));
}

} // namespace
