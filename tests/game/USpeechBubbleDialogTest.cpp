// The speech bubble over a headless application: where it stands for each orientation and at the
// screen's edges (on real pixels: inside, border, turned corners and the tail at the speaker),
// how long it stays, the listener told once when it hides, and a flow that waits for a line while
// its bubble is shown.
#include "USpeechBubbleDialog.h"
#include "../core/PixelTestSupport.h"
#include "../misc/FlowTestDoubles.h"
#include "SpeechTestSupport.h"
#include "UFlowGameStates.h"
#include "UGBitmap.h"
#include "UGGraphicsDevice.h"
#include "UGLabel.h"
#include "USpeechPositions.h"
#include "USpeechQueue.h"
#include "USpeechServices.h"
#include "UVoiceoversManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace speechtest;

const TGColor CBackground(0xFF000000);
const TGColor CMiddle(0xFF3060A0);
const TGColor CCornerOuter(0xFF20E020); // the corner picture's top-left quarter
const TGColor CCornerInner(0xFF206020);
const TGColor CSideRoot(0xFFE02020);
const TGColor CCornerRoot(0xFFE0E020);

// A picture of Color, with its top-left W/2 x H/2 quarter in Quarter.
void PutPicture(TAppEnvironment& Env, const std::string& Name, int W, int H, TGColor Color, TGColor Quarter) {
    TGBitmap Bitmap;
    Bitmap.SetSize(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Bitmap.SetPixel(X, Y, X < W / 2 && Y < H / 2 ? Quarter : Color);
    const std::string File = Env.Root.Put("data/Resources/gfx/UI/Dialogs/" + Name, "");
    Bitmap.SaveToFile(File);
}

// "TextLabel" without font takes 100 x 100 for any text: a bubble of 7 x 7 cells (112 pixels).
const char* CPlainWindow =
    "<Widget Name=\"SpeechBubbleDialog\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"10\" "
    "Height=\"10\">"
    "<Widget Name=\"TextLabel\" ClassName=\"TGLabel\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>"
    "<Widget Name=\"Avatar\" ClassName=\"TGPicture\" Left=\"0\" Top=\"-70\" Width=\"40\" Height=\"60\"/>"
    "<Widget Name=\"NameBack\" ClassName=\"TGWidget\" Left=\"0\" Top=\"-20\" Width=\"40\" Height=\"20\">"
    "<Widget Name=\"Name\" ClassName=\"TGLabel\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"20\"/></Widget>"
    "</Widget>";

// The bubble's data: the template, the pieces (solid colours, the corner with a marked quarter),
// and the times of "Misc.cfg".
void PutBubbleData(TAppEnvironment& Env, int SecondsPerLine, int MaxSeconds,
                   const std::string& Window = CPlainWindow) {
    Env.Root.Put("data/Resources/cfg/Misc.cfg",
                 "<Misc Fullscreen=\"False\" HintRefillTime=\"1000\" SecondsPerSpeechLine=\"" +
                     std::to_string(SecondsPerLine) + "\" SpeechTimeInSecondsMin=\"" +
                     std::to_string(MaxSeconds) + "\"/>");
    Env.Root.Put("data/Resources/win/SpeechBubbleDialog.win", Window);
    PutPicture(Env, "Middle.png", 16, 16, CMiddle, CMiddle);
    PutPicture(Env, "Corner.png", 16, 16, CCornerInner, CCornerOuter);
    PutPicture(Env, "SideRoot.png", 36, 17, CSideRoot, CSideRoot);
    PutPicture(Env, "CornerRoot.png", 36, 17, CCornerRoot, CCornerRoot);
    Env.Root.Put("data/Resources/gfx/Avatars/Owl.png", "");
    TGBitmap Owl;
    Owl.SetSize(20, 40);
    Owl.SaveToFile(Env.Root.Path() + "/data/Resources/gfx/Avatars/Owl.png");
}

class SpeechBubbleTest : public ::testing::Test {
protected:
    void Start(int SecondsPerLine = 2, int MaxSeconds = 5, const std::string& Window = CPlainWindow) {
        PutBubbleData(Env, SecondsPerLine, MaxSeconds, Window);
        SoundApp = std::make_unique<TSoundApp>(Env);
        Bubble.reset(new TSpeechBubbleDialog(nullptr));
    }
    void TearDown() override {
        Bubble.reset();
        SoundApp.reset();
    }
    // Shows the bubble at Root and lets it fade in completely.
    void ShowAt(TGFlatVector Root, TGDirection Orientation) {
        Bubble->SetRootPosition(Root);
        Bubble->SetOrientation(Orientation);
        Bubble->SetText("Who goes there?");
        Bubble->Show();
        Bubble->UpdateTree(0.3f);
        ASSERT_EQ(Bubble->GetCurrentAlpha(), 255);
    }
    void DrawFrame(TGBitmap& Frame) {
        ASSERT_TRUE(GD->BeginScene());
        GD->Erase(CBackground);
        Bubble->DrawTree();
        ReadFrame(*GD, Frame);
    }

    TAppEnvironment Env;
    std::unique_ptr<TSoundApp> SoundApp;
    TGPtr<TSpeechBubbleDialog> Bubble;
};

TEST_F(SpeechBubbleTest, EachOrientationPlacesTheBubbleWithItsTailAtTheSpeaker) {
    Start();
    const TGFlatVector Root{400, 300};
    const struct {
        TGDirection Orientation;
        float Left, Top;
        int TipX, TipY;   // a pixel of the tail just beside the root point, towards the bubble
        int AwayX, AwayY; // a pixel just beside the root point on the other side
        TGColor Tail;
    } Cases[] = {
        {dN, 344, 155, 400, 297, 400, 303, CSideRoot}, {dNE, 392, 155, 412, 297, 412, 303, CCornerRoot},
        {dE, 436, 244, 406, 300, 394, 300, CSideRoot}, {dSE, 392, 333, 412, 303, 412, 297, CCornerRoot},
        {dS, 344, 333, 400, 303, 400, 297, CSideRoot}, {dSW, 320, 333, 412, 303, 412, 297, CCornerRoot},
        {dW, 252, 244, 394, 300, 406, 300, CSideRoot}, {dNW, 320, 155, 412, 297, 412, 303, CCornerRoot},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(int(Case.Orientation));
        ShowAt(Root, Case.Orientation);
        EXPECT_EQ(Bubble->GetXSegs(), 7);
        EXPECT_EQ(Bubble->GetYSegs(), 7);
        EXPECT_FLOAT_EQ(Bubble->GetWidth(), 112);
        EXPECT_FLOAT_EQ(Bubble->GetHeight(), 112);
        EXPECT_FLOAT_EQ(Bubble->GetLeft(), Case.Left);
        EXPECT_FLOAT_EQ(Bubble->GetTop(), Case.Top);
        TGBitmap Frame;
        DrawFrame(Frame);
        ExpectColor(Frame, int(Case.Left) + 56, int(Case.Top) + 56, CMiddle, "the inside");
        ExpectColor(Frame, Case.TipX, Case.TipY, Case.Tail, "the tail at the speaker");
        ExpectColor(Frame, Case.AwayX, Case.AwayY, CBackground, "beyond the speaker");
    }
}

TEST_F(SpeechBubbleTest, TheBorderSurroundsTheInsideWithACornerTurnedToEachCorner) {
    Start();
    ShowAt({400, 300}, dS); // the window at 344, 333, 112 x 112
    TGBitmap Frame;
    DrawFrame(Frame);
    const int L = 344, T = 333, R = L + 112, B = T + 112;
    const struct {
        int X, Y;
        TGColor Color;
        const char* What;
    } Pixels[] = {
        {L, T + 40, CMiddle, "the inside's first column"},
        {L - 1, T + 40, CMiddle, "the left strip"},
        {L - 16, T + 40, CMiddle, "the left strip's outer column"},
        {L - 17, T + 40, CBackground, "left of the border"},
        {R + 15, T + 40, CMiddle, "the right strip's outer column"},
        {R + 16, T + 40, CBackground, "right of the border"},
        {L + 40, B + 15, CMiddle, "the bottom strip"},
        {L + 40, B + 16, CBackground, "below the border"},
        // The marked quarter of the corner picture lies at each outer corner.
        {L - 14, T - 14, CCornerOuter, "top-left corner, outside"},
        {L - 2, T - 2, CCornerInner, "top-left corner, inside"},
        {R + 13, T - 14, CCornerOuter, "top-right corner, outside"},
        {R + 1, T - 2, CCornerInner, "top-right corner, inside"},
        {R + 13, B + 13, CCornerOuter, "bottom-right corner, outside"},
        {R + 1, B + 1, CCornerInner, "bottom-right corner, inside"},
        {L - 14, B + 13, CCornerOuter, "bottom-left corner, outside"},
        {L - 2, B + 1, CCornerInner, "bottom-left corner, inside"},
    };
    for (const auto& P : Pixels)
        ExpectColor(Frame, P.X, P.Y, P.Color, P.What);
}

TEST_F(SpeechBubbleTest, HalfwayThroughTheFadeInTheBubbleIsHalfSeeThrough) {
    Start();
    Bubble->SetRootPosition({400, 300});
    Bubble->SetOrientation(dS);
    Bubble->Show();
    Bubble->UpdateTree(0.128f);
    ASSERT_EQ(Bubble->GetCurrentAlpha(), 128);
    TGBitmap Frame;
    DrawFrame(Frame);
    ExpectColor(Frame, 400, 389, TGColor(0xFF183050), "the inside");
    ExpectColor(Frame, 400, 305, TGColor(0xFF701010), "the tail");
    ExpectColor(Frame, 329, 318, TGColor(0xFF107010), "a corner");
}

TEST(SpeechBubbleArtTest, TheDemosPiecesFitTheBubblesCellsAndTail) {
    const std::string Folder = GW_DEMO_DATA_DIR "/Resources/gfx/UI/Dialogs/";
    const int TW = TSpeechBubbleDialog::CCornerSize.X, TH = TSpeechBubbleDialog::CCornerSize.Y;
    // Where each piece is opaque: the cell everywhere, so that it tiles without seams; the corner
    // inside its rounding only; a tail along its top row (which joins the border) and at its tip.
    const struct {
        const char* Name;
        int W, H;
        struct {
            int X, Y;
            bool Opaque;
        } Pixels[3];
    } Pieces[] = {
        {"Middle.png", 16, 16, {{0, 0, true}, {15, 0, true}, {15, 15, true}}},
        {"Corner.png", 16, 16, {{0, 0, false}, {15, 15, true}, {8, 8, true}}},
        {"SideRoot.png", TW, TH, {{0, 0, true}, {TW - 1, 0, true}, {0, TH - 1, false}}},
        {"CornerRoot.png", TW, TH, {{0, 0, true}, {TW - 1, 0, true}, {0, TH - 1, false}}},
    };
    for (const auto& Piece : Pieces) {
        SCOPED_TRACE(Piece.Name);
        ASSERT_TRUE(std::filesystem::exists(Folder + Piece.Name));
        TGBitmap Bitmap;
        Bitmap.LoadFromFile(Folder + Piece.Name);
        EXPECT_EQ(Bitmap.GetWidth(), Piece.W);
        EXPECT_EQ(Bitmap.GetHeight(), Piece.H);
        for (const auto& P : Piece.Pixels)
            EXPECT_EQ(Bitmap.GetPixel(P.X, P.Y).A, P.Opaque ? 255 : 0) << P.X << "," << P.Y;
    }
}

TEST_F(SpeechBubbleTest, ASpeakerAtTheScreensEdgeKeepsTheWholeBubbleOnTheScreen) {
    Start();
    const struct {
        TGFlatVector Root;
        TGDirection Orientation;
    } Cases[] = {
        {{4, 4}, dNW},  {{796, 4}, dNE}, {{4, 596}, dSW},  {{796, 596}, dSE},
        {{400, 2}, dN}, {{2, 300}, dW},  {{798, 300}, dE}, {{400, 598}, dS},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(int(Case.Orientation));
        ShowAt(Case.Root, Case.Orientation);
        const float L = Bubble->GetLeft(), T = Bubble->GetTop();
        EXPECT_GE(L - 16, 0);
        EXPECT_GE(T - 16, 0);
        EXPECT_LE(L + 112 + 16, 800);
        EXPECT_LE(T + 112 + 16, 600);
        TGBitmap Frame;
        DrawFrame(Frame);
        // The border's outer pixels are on the frame (away from where any tail may lie).
        ExpectColor(Frame, int(L) - 16, int(T) + 104, CMiddle, "the left border");
        ExpectColor(Frame, int(L) + 127, int(T) + 104, CMiddle, "the right border");
        ExpectColor(Frame, int(L) + 104, int(T) - 16, CMiddle, "the top border");
        ExpectColor(Frame, int(L) + 104, int(T) + 127, CMiddle, "the bottom border");
    }
    // Away from the edges nothing moves.
    ShowAt({300, 200}, dNE);
    EXPECT_FLOAT_EQ(Bubble->GetLeft(), 292);
}

TEST_F(SpeechBubbleTest, TheBubbleFadesInStaysItsTimeFadesOutAndHidesOnce) {
    Start(2, 5);
    int Hidden = 0;
    Bubble->OnHide = [&Hidden](TGWidget*) { ++Hidden; };
    ShowAt({400, 300}, dN);
    EXPECT_EQ(Bubble->GetWinState(), gwsShowing); // the full opacity is noticed on the next update
    Bubble->UpdateTree(0.01f);
    EXPECT_EQ(Bubble->GetWinState(), gwsNone);
    // No font lays out no line: the text still stays for one line's time.
    EXPECT_EQ(Bubble->GetDisappearTime(), 2);
    int Steps = 0;
    while (Bubble->GetVisible() && Steps < 1000) {
        Bubble->UpdateTree(0.01f);
        ++Steps;
    }
    // 2 s shown, then about 255 ms of fading out.
    EXPECT_GE(Steps, 225);
    EXPECT_LE(Steps, 230);
    EXPECT_EQ(Hidden, 1);
    EXPECT_EQ(Bubble->GetCurrentAlpha(), 0);
    for (int I = 0; I < 400; ++I)
        Bubble->UpdateTree(0.01f);
    EXPECT_EQ(Hidden, 1);
    EXPECT_FALSE(Bubble->GetVisible());
}

TEST_F(SpeechBubbleTest, TheTimeGrowsWithTheLinesUpToTheLimit) {
    // The demo's text font measures the lines.
    const std::filesystem::path Demo = GW_DEMO_DATA_DIR "/Resources";
    for (const char* File : {"fnt/Text.fnt", "gfx/Fonts/Text.png"}) {
        ASSERT_TRUE(std::filesystem::exists(Demo / File)) << File;
        std::filesystem::create_directories(
            (std::filesystem::path(Env.Data) / "Resources" / File).parent_path());
        std::filesystem::copy_file(Demo / File, std::filesystem::path(Env.Data) / "Resources" / File,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Start(2, 5,
          "<Widget Name=\"B\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\">"
          "<Widget Name=\"TextLabel\" ClassName=\"TGLabel\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\">"
          "<Text FontURL=\"Text.fnt\"/></Widget></Widget>");
    const struct {
        const char* Text;
        int Seconds;
    } Cases[] = {
        {"Hush.", 2}, {"Hush.\r\nListen.", 4}, {"Hush.\r\nListen.\r\nThe clock.", 5}, // the limit
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        Bubble->SetText(Case.Text);
        EXPECT_EQ(Bubble->GetDisappearTime(), Case.Seconds);
    }
    // The label's width stays within 250 pixels and the window takes whole cells around it.
    Bubble->SetText(
        "The clock in the hall has stopped at a quarter past nine, and nobody here will say why.");
    EXPECT_LE(Bubble->GetWidth(), 256);
    EXPECT_GE(Bubble->GetYSegs(), 2);
    EXPECT_EQ(int(Bubble->GetWidth()) % 16, 0);
    EXPECT_EQ(int(Bubble->GetHeight()) % 16, 0);
}

TEST_F(SpeechBubbleTest, TheAvatarKeepsItsPicturesProportionsAndTheNameShowsOnlyWithOne) {
    Start();
    auto* Avatar = Bubble->GetPicture("Avatar"); // 40 x 60 at top -70: bottom at -10
    Bubble->SetAvatarURL("Avatars\\Owl.png");    // 20 x 40
    EXPECT_NE(Avatar->GetGfx(), nullptr);
    EXPECT_FLOAT_EQ(Avatar->GetHeight(), 80);
    EXPECT_FLOAT_EQ(Avatar->GetTop(), -90);
    EXPECT_FALSE(Bubble->GetWidget("NameBack")->GetVisible());
    Bubble->SetAvatarName("Owl");
    EXPECT_TRUE(Bubble->GetWidget("NameBack")->GetVisible());
    EXPECT_EQ(Bubble->GetLabel("NameBack\\Name")->GetData(), "Owl");
    Bubble->SetAvatarURL("");
    EXPECT_EQ(Avatar->GetGfx(), nullptr);
    // A picture the data lacks is reported, and the speaker is shown without one.
    std::vector<std::string> Errors;
    const TGDataErrorHook Previous =
        SetDataErrorHook([&Errors](std::string_view Line) { Errors.emplace_back(Line); });
    Bubble->SetAvatarURL("Avatars\\Nobody.png");
    SetDataErrorHook(Previous);
    EXPECT_EQ(Avatar->GetGfx(), nullptr);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Nobody.png"), std::string::npos) << Errors[0];
}

TEST_F(SpeechBubbleTest, OnlyTheInsideTakesTheMouse) {
    Start();
    ShowAt({400, 300}, dS);
    const struct {
        TGFlatVector V;
        bool Hit;
    } Cases[] = {
        {{0, 0}, true}, {{112, 112}, true}, {{56, 56}, true}, {{-1, 5}, false}, {{5, 112.5f}, false}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Bubble->InternalHit(Case.V), Case.Hit) << Case.V.X << "," << Case.V.Y;
}

TEST_F(SpeechBubbleTest, TheDemosBubbleShowsItsTextOnTheSlateFace) {
    // The demo's window, pieces and fonts over this test's data.
    const std::filesystem::path Demo = GW_DEMO_DATA_DIR "/Resources";
    const std::filesystem::path Data = std::filesystem::path(Env.Data) / "Resources";
    for (const char* File :
         {"win/SpeechBubbleDialog.win", "fnt/Text.fnt", "fnt/System.fnt", "gfx/Fonts/Text.png",
          "gfx/Fonts/System.png", "gfx/UI/Dialogs/Middle.png", "gfx/UI/Dialogs/Corner.png",
          "gfx/UI/Dialogs/SideRoot.png", "gfx/UI/Dialogs/CornerRoot.png"}) {
        SCOPED_TRACE(File);
        ASSERT_TRUE(std::filesystem::exists(Demo / File));
    }
    PutBubbleData(Env, 4, 3);
    for (const char* Folder : {"win", "fnt", "gfx/Fonts", "gfx/UI/Dialogs"})
        std::filesystem::copy(Demo / Folder, Data / Folder,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    SoundApp = std::make_unique<TSoundApp>(Env);
    Bubble.reset(new TSpeechBubbleDialog(nullptr));
    Bubble->SetAvatarName("Wren");
    ShowAt({400, 300}, dN);
    // One line of the demo's text font, in whole cells.
    EXPECT_EQ(Bubble->GetYSegs(), 2);
    EXPECT_GT(Bubble->GetXSegs(), 4);
    EXPECT_EQ(Bubble->GetDisappearTime(), 3);
    TGBitmap Frame;
    DrawFrame(Frame);
    const int L = int(Bubble->GetLeft()), T = int(Bubble->GetTop());
    const int W = int(Bubble->GetWidth()), H = int(Bubble->GetHeight());
    ExpectColor(Frame, L - 8, T + H / 2, TGColor(0xFF2E343D), "the border");
    ExpectColor(Frame, 400, 297, TGColor(0xFF2E343D), "the tail");
    // The text: light glyphs on the face.
    int Light = 0;
    for (int Y = T; Y < T + H; ++Y)
        for (int X = L; X < L + W; ++X)
            Light += Frame.GetPixel(X, Y).G > 0x90;
    EXPECT_GT(Light, 50);
}

// The listener of the flow's seam, counting.
struct TCountingListener : TSpeechBubbleListener {
    int Told = 0;
    void SpeechBubbleHidden() override { ++Told; }
};

TEST_F(SpeechBubbleTest, TheServicesTellEachListenerOnceAndOnlyTheCurrentOne) {
    Start();
    TSpeechPositionRegistry Positions;
    Positions.RegisterSpeechPosition(nullptr, "Owl", TGFlatVector{600, 400}, dNW, "Owl", "Avatars\\Owl.png");
    TSpeechFlowServices Services(nullptr, nullptr, &Positions);
    TCountingListener First, Second, Third;
    EXPECT_FALSE(Services.ShowSpeechBubble("Owl", "Hoo.", &First)); // no bubble yet
    Services.SetSpeechBubble(Bubble.get());
    EXPECT_FALSE(Services.ShowSpeechBubble("Nobody", "Hoo.", &First));
    EXPECT_FALSE(Bubble->GetVisible());

    ASSERT_TRUE(Services.ShowSpeechBubble("Owl", "Hoo.", &First));
    EXPECT_TRUE(Bubble->GetVisible());
    EXPECT_EQ(Bubble->GetText(), "Hoo.");
    EXPECT_EQ(Bubble->GetOrientation(), dNW);
    EXPECT_EQ(Bubble->GetAvatarName(), "Owl");
    // A second line takes the bubble over: the first line's bubble has ended.
    ASSERT_TRUE(Services.ShowSpeechBubble("Owl", "Hoo hoo.", &Second));
    EXPECT_EQ(First.Told, 1);
    EXPECT_EQ(Second.Told, 0);
    EXPECT_TRUE(Bubble->GetVisible());
    Services.DetachSpeechBubble(&First); // no longer the bubble's: changes nothing
    Bubble->Hide();                      // a press
    EXPECT_EQ(Second.Told, 1);
    Bubble->Hide();
    EXPECT_EQ(Second.Told, 1);

    ASSERT_TRUE(Services.ShowSpeechBubble("Owl", "Hoo.", &Third));
    Services.DetachSpeechBubble(&Third);
    Bubble->Hide();
    EXPECT_EQ(Third.Told, 0);
    EXPECT_EQ(First.Told, 1);

    // The services leave the bubble's event when they go.
    Services.SetSpeechBubble(nullptr);
    EXPECT_FALSE(Bubble->OnHide);
}

// A flow whose lines are shown in the bubble, without voices.
class SpeechBubbleFlowTest : public FlowTest::FlowFixture {
protected:
    void Start(int SecondsPerLine, int MaxSeconds) {
        PutBubbleData(Env, SecondsPerLine, MaxSeconds);
        PutTable(Env, "");
        SoundApp = std::make_unique<TSoundApp>(Env);
        FlowFixture::SetUp();
        Voiceovers.reset(new TVoiceoversManager(nullptr));
        Bubble.reset(new TSpeechBubbleDialog(nullptr));
        Positions.RegisterSpeechPosition(Location, "Player", TGFlatVector{220, 492}, dN, "", "");
        Speech = std::make_unique<TSpeechFlowServices>(Voiceovers.get(), &Queue, &Positions);
        Speech->SetSpeechBubble(Bubble.get());
        SetFlowServices(Speech.get());
    }
    void SetUp() override {}
    void TearDown() override {
        FlowFixture::TearDown();
        Speech.reset();
        Bubble.reset();
        Voiceovers.reset();
        SoundApp.reset();
    }
    void Frame(int Milliseconds = 10) {
        Flow->Update(Milliseconds);
        Bubble->UpdateTree(float(Milliseconds) / 1000);
        Voiceovers->Update(float(Milliseconds) / 1000);
        TSoundApp::Advance(Milliseconds);
    }
    int RunMain(int Limit = 10000) {
        int Elapsed = 0;
        while (!Main()->Empty() && Elapsed < Limit) {
            Frame();
            Elapsed += 10;
        }
        return Elapsed;
    }

    TAppEnvironment Env;
    std::unique_ptr<TSoundApp> SoundApp;
    TGPtr<TVoiceoversManager> Voiceovers;
    TGPtr<TSpeechBubbleDialog> Bubble;
    TSpeechQueue Queue;
    TSpeechPositionRegistry Positions;
    std::unique_ptr<TSpeechFlowServices> Speech;
};

TEST_F(SpeechBubbleFlowTest, ALineWaitsWhileItsBubbleIsShownAndEndsWhenItHides) {
    Start(1, 1); // shown 1 s: the bubble hides before the text's reading time is over
    ASSERT_TRUE(Main()->AddSpeech("Player", "Who goes there?"));
    Main()->AddScript("Log.push('after')");
    Frame();
    EXPECT_TRUE(Bubble->GetVisible());
    EXPECT_EQ(Bubble->GetText(), "Who goes there?");
    EXPECT_EQ(Scripts(), "");
    const int Took = RunMain() + 10;
    // About 255 ms in, 1 s shown, 255 ms out.
    EXPECT_GE(Took, 1450);
    EXPECT_LE(Took, 1600);
    EXPECT_FALSE(Bubble->GetVisible());
    EXPECT_EQ(Scripts(), "after");
    EXPECT_TRUE(Queue.IsEmpty());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(SpeechBubbleFlowTest, AReadLineEndsWhileTheBubbleStaysAndAPressEndsALineAtOnce) {
    Start(10, 10);
    ASSERT_TRUE(Main()->AddSpeech("Player", "Who goes there?"));
    const int Took = RunMain();
    // The reading time of the text, not the bubble's ten seconds.
    EXPECT_NEAR(Took, TSpeechCueState::SpeechTextTime("Who goes there?"), 20);
    EXPECT_TRUE(Bubble->GetVisible());
    // The step is over: its end is told to nobody.
    Bubble->Hide();

    ASSERT_TRUE(Main()->AddSpeech("Player", "Stand still."));
    Frame();
    Frame();
    ASSERT_FALSE(Main()->Empty());
    Bubble->Hide(); // the player's press
    Frame();
    EXPECT_TRUE(Main()->Empty());
    EXPECT_TRUE(Queue.IsEmpty());
}

} // namespace
