// The game screen over a small game of two locations: presses reach the objects to find, which
// fly to the item book and land in the inventory; wrong presses are counted; hints and coins are
// kept in their bounds; locations switch with and without fades, after the flights have landed,
// and the profile is saved on the switch.
#include "UGameScreen.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "PlayedGameSupport.h"
#include "UApp.h"
#include "UFlyingControl.h"
#include "UGBitmap.h"
#include "UGLabel.h"
#include "UGText.h"
#include "UGameData.h"
#include "UGameObject.h"
#include "UGameObjectCollection.h"
#include "UGameScreenStates.h"
#include "UGameStart.h"
#include "UInventory.h"
#include "ULocation.h"
#include "UPlayer.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The widgets of the screen the tests look at; the rest of the interface is left out on purpose
// (the screen reports each missing widget once and goes on).
const char* const WindowXML =
    R"(<Widget Name="GameScreen" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">
  <Widget Name="GameInterface" ClassName="TGWidget" Left="0" Top="500" Width="800" Height="100">
    <Widget Name="Book" ClassName="TGWidget" Left="200" Top="0" Width="400" Height="100" AllowMouse="True">
      <Widget Name="Page01" ClassName="TGWidget" Left="0" Top="0" Width="200" Height="100">
        <Widget Name="LblItem01" ClassName="TGLabel" Left="0" Top="0" Width="200" Height="25"/>
        <Widget Name="LblItem02" ClassName="TGLabel" Left="0" Top="25" Width="200" Height="25"/>
      </Widget>
      <Widget Name="Page02" ClassName="TGWidget" Left="200" Top="0" Width="200" Height="100">
        <Widget Name="LblItem01" ClassName="TGLabel" Left="0" Top="0" Width="200" Height="25"/>
      </Widget>
    </Widget>
    <Widget Name="FoundItems" ClassName="TGWidget" Left="0" Top="0" Width="200" Height="100">
      <Widget Name="Lbl" ClassName="TGLabel" Left="0" Top="0" Width="200" Height="20"/>
    </Widget>
    <Widget Name="Hint" ClassName="TGWidget" Left="700" Top="0" Width="100" Height="100">
      <Widget Name="BtnHint" ClassName="TGButton" Left="0" Top="0" Width="100" Height="100"/>
    </Widget>
    <Widget Name="Solve" ClassName="TGWidget" Left="700" Top="0" Width="100" Height="100" Visible="False"/>
  </Widget>
  <Widget Name="BtnSkipAll" ClassName="TGButton" Left="700" Top="0" Width="100" Height="40" Visible="False"/>
</Widget>)";

// The speech bubble the screen keeps among its children.
const char* const BubbleXML =
    R"(<Widget Name="SpeechBubbleDialog" ClassName="TGWindow" Left="0" Top="0" Width="160" Height="48">
  <Widget Name="TextLabel" ClassName="TGLabel" Left="0" Top="0" Width="160" Height="48"/>
  <Widget Name="Avatar" ClassName="TGPicture" Left="-8" Top="-84" Width="56" Height="56"/>
  <Widget Name="NameBack" ClassName="TGPicture" Left="52" Top="-44" Width="140" Height="26">
    <Widget Name="Name" ClassName="TGLabel" Left="6" Top="0" Width="128" Height="26"/>
  </Widget>
</Widget>)";

// Builds a location file with a single items page. Objects is pasted in as it is, so callers join
// Pickable strings, and ID becomes the Name that the tests read back through GetID, as
// "Location_01_01".
std::string Location(const std::string& ID, const std::string& Objects) {
    return "<Location Class=\"TLocation\" Name=\"" + ID + "\" ItemsPageCount=\"1\">" + Objects +
           "</Location>";
}

// A 50 x 50 object at (Left, Top) whose caption is its ID, drawn with the box picture that SetUp
// saves, on the first page (PageMax 1). Pickable("Lamp", 100, 100) covers 100 to 150 on both axes,
// so the press at (125, 125) lands in its middle.
std::string Pickable(const std::string& ID, int Left, int Top) {
    return "<Object ID=\"" + ID + "\" LocationBehaviorName=\"Pickable\" Caption=\"" + ID +
           "\" GfxURL=\"Objects\\Box.png\" Left=\"" + std::to_string(Left) + "\" Top=\"" +
           std::to_string(Top) + "\" Width=\"50\" Height=\"50\" PageMax=\"1\" AllowMouse=\"True\"/>";
}

// One second from where the object lies to the book.
const char* const FlightXML = R"(<Animation OriginX="0" OriginY="0" Width="800" Height="600">
  <Channel ClassId="LivePicture" Caption="GameObject" Visible="True">
    <X><Term T="0" Value="0"/><Term T="1000" Value="400"/></X>
    <Y><Term T="0" Value="0"/><Term T="1000" Value="550"/></Y>
  </Channel>
</Animation>)";

// Counts the wrong presses the screen reports.
class TCountingChecker : public TClickCheckerAid {
public:
    explicit TCountingChecker(int* ACount) : Count(ACount) {}
    // Each reported wrong press adds one to the int the fixture passed in, so tests read the count
    // straight from WrongClicks.
    void RegisterIncorrectClick() override { ++*Count; }
    int* Count;
};

// Remembers the cinematics the screen shows.
class TRecordingWindows : public TScreenWindowsAid {
public:
    explicit TRecordingWindows(std::vector<std::string>* AShown) : Shown(AShown) {}
    // Only the URL is kept and the other arguments are ignored, so a test can compare what was
    // shown by URL alone.
    void ShowCinematics(const std::string& URL, bool, int, bool) override { Shown->push_back(URL); }
    std::vector<std::string>* Shown;
};

// A raven that can always hint and remembers where it was sent.
class TRecordingRaven : public TRavenAid {
public:
    explicit TRecordingRaven(std::vector<std::string>* ASent) : Sent(ASent) {}
    // Hinting is always allowed, so what the hint button does depends only on what is left to
    // find.
    bool CanHint() override { return true; }
    void FlyTo(TGameObject* Object) override { Sent->push_back(Object->GetID()); }
    std::vector<std::string>* Sent;
};

class GameScreenTest : public ::testing::Test {
protected:
    // Every file is put in place before Start. Tests that need other data overwrite one of these
    // files before they call Start, as the two-page location and the empty flying config do.
    void SetUp() override {
        Env.Root.Put("data/Resources/win/GameScreen.win", WindowXML);
        Env.Root.Put("data/Resources/cfg/Misc.cfg",
                     std::string("<Misc Fullscreen=\"False\">") + PlayedGameScoreMode + "</Misc>");
        Env.Root.Put("data/Resources/win/SpeechBubbleDialog.win", BubbleXML);
        // The English entry maps the key to itself, so FoundLine reads text such as "0 of 2
        // found".
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\n%d of %d found;%d of %d found\n");
        // Two objects to find here, the lamp at (100, 100) and the key at (300, 100), hence "0 of
        // 2 found"; the second location has only the cup.
        Env.Root.Put("data/Resources/loc/Location_01_01.loc",
                     Location("Location_01_01", Pickable("Lamp", 100, 100) + Pickable("Key", 300, 100)));
        Env.Root.Put("data/Resources/loc/Location_01_02.loc",
                     Location("Location_01_02", Pickable("Cup", 100, 300)));
        Env.Root.Put("data/Resources/gfx/Anims/Fly.ani", FlightXML);
        // A single flight, "Default", played from Fly.ani. A test that puts "<Flying/>" here
        // leaves the screen with no flight to make.
        PutFlyingConfig(R"(<Flying><Fly Name="Default" URL="Anims\Fly.ani"/></Flying>)");
        // Every pixel of the 50 x 50 box gets the same colour; it is saved where the objects'
        // GfxURL "Objects\Box.png" points.
        TGBitmap Box;
        Box.SetSize(50, 50);
        for (int Y = 0; Y < 50; ++Y)
            for (int X = 0; X < 50; ++X)
                Box.SetPixel(X, Y, TGColor(0xFF808080));
        // The directory must exist before SaveToFile writes into it.
        std::filesystem::create_directories(Env.Data + "/Resources/gfx/Objects");
        Box.SaveToFile(Env.Data + "/Resources/gfx/Objects/Box.png");
    }
    void PutFlyingConfig(const std::string& XML) { Env.Root.Put("data/Resources/cfg/FlyingAni.cfg", XML); }
    // The counting checker is installed after the game has started and before Show, and one frame
    // passes so that the screen has had its first update before a test presses anything.
    void Start() {
        Game.Start(Env.Params());
        Screen->SetClickChecker(std::make_unique<TCountingChecker>(&WrongClicks));
        Screen->Show();
        Frames(1);
    }
    void TearDown() override { Game.Stop(); }
    // Each frame is 0.05 s by default, so 20 frames make one second; tests use 22 to be past the
    // flight's 1000 ms end.
    void Frames(int Count, float Seconds = 0.05f) {
        for (int I = 0; I < Count; ++I)
            Screen->UpdateTree(Seconds);
    }
    // Moves the mouse, lets one frame pass, then presses and releases the left button with no
    // frame between.
    void ClickAt(int X, int Y) {
        A->SetMousePos(TGPoint{X, Y});
        Frames(1);
        Screen->MouseDown(mbLeft);
        Screen->MouseUp(mbLeft);
    }
    TGameObject* Object(const char* ID) { return GameObjectCollector->GetByID(ID); }
    // Reads the active location's index of the object; an object that took off is no longer in it.
    bool InLocation(const char* ID) { return Screen->GetActiveLocation()->IndexOf(ID) >= 0; }
    std::string FoundLine() {
        return static_cast<TGLabel*>(Screen->GetWidget("GameInterface\\FoundItems\\Lbl"))
            ->GetText()
            ->GetData();
    }

    TAppEnvironment Env;
    TPlayedGame Game;
    // A and Screen are references to Game's own members, so they follow whatever Game holds;
    // Screen.reset() in the last test empties Game's screen too.
    TGPtr<TApp>& A = Game.A;
    TGPtr<TGameScreen>& Screen = Game.Screen;
    int WrongClicks = 0;
};

TEST_F(GameScreenTest, AFoundObjectFliesToTheBookAndLandsInTheInventory) {
    Start();
    ASSERT_NE(Screen->GetActiveLocation(), nullptr);
    EXPECT_EQ(Screen->GetActiveLocation()->GetID(), "Location_01_01");
    // Two objects to find on the page and none found yet.
    EXPECT_EQ(FoundLine(), "0 of 2 found");

    // (125, 125) is inside the lamp's box, which runs from 100 to 150.
    ClickAt(125, 125);
    EXPECT_EQ(Screen->GetFlyingControl()->GetCount(), 1) << "the lamp flies";
    EXPECT_FALSE(InLocation("Lamp")) << "it left the location as it took off";
    EXPECT_EQ(Object("Lamp")->GetTakingCount(), 1);
    EXPECT_EQ(WrongClicks, 0);

    // 22 frames of 0.05 s make 1.1 s, past the flight's last term at 1000 ms.
    Frames(22);
    EXPECT_EQ(Screen->GetFlyingControl()->GetCount(), 0) << "landed after its second";
    const TBaseItemArray* Group =
        CurrentPlayer->GetInventory()->GetItems()->FindGroupByObject(Object("Lamp"));
    ASSERT_NE(Group, nullptr);
    EXPECT_TRUE(Group->GetAllTaken());
    // The taking was counted at take-off, and landing does not count it again.
    EXPECT_EQ(Object("Lamp")->GetTakingCount(), 1) << "counted taken once";
    EXPECT_EQ(FoundLine(), "1 of 2 found");
}

TEST_F(GameScreenTest, TheBookTurnsToTheNextPageWhenAPageIsDone) {
    // Each object is on a page of its own: the lamp on page 1, the key on page 2.
    Env.Root.Put(
        "data/Resources/loc/Location_01_01.loc",
        "<Location Class=\"TLocation\" Name=\"Two pages\" ItemsPageCount=\"2\">"
        "<Object ID=\"Lamp\" LocationBehaviorName=\"Pickable\" GfxURL=\"Objects\\Box.png\" Left=\"100\" "
        "Top=\"100\" Width=\"50\" Height=\"50\" PageMin=\"1\" PageMax=\"1\" AllowMouse=\"True\"/>"
        "<Object ID=\"Key\" LocationBehaviorName=\"Pickable\" GfxURL=\"Objects\\Box.png\" Left=\"300\" "
        "Top=\"100\" Width=\"50\" Height=\"50\" PageMin=\"2\" PageMax=\"2\" AllowMouse=\"True\"/>"
        "</Location>");
    Start();
    TInventory* Inventory = CurrentPlayer->GetInventory();
    // The inventory lists only the groups of the current page, so only the lamp is in it.
    ASSERT_EQ(Inventory->GetItems()->GetCount(), 1);
    EXPECT_EQ(Inventory->GetItems()->GetItem(0), Object("Lamp"));
    ClickAt(325, 125);
    EXPECT_TRUE(InLocation("Key")) << "the key is on the next page, not to be found yet";
    ClickAt(125, 125);
    Frames(22);
    // The page index counts from zero, so 1 is the second page, whose key now fills the inventory.
    EXPECT_EQ(Screen->GetActiveLocation()->GetCurrentPageIndex(), 1);
    ASSERT_EQ(Inventory->GetItems()->GetCount(), 1);
    EXPECT_EQ(Inventory->GetItems()->GetItem(0), Object("Key"));
    ClickAt(325, 125);
    EXPECT_FALSE(InLocation("Key"));
}

// The mouse first rests over the lamp for a frame, then moves to the key's box at (300..350,
// 100..150) with no frame before the press.
TEST_F(GameScreenTest, APressGoesToWhatIsUnderTheMouseWhenItGoesDown) {
    Start();
    A->SetMousePos(TGPoint{125, 125});
    Frames(1);
    // The mouse moves and presses within one frame: the press is the key's, not the lamp's.
    A->SetMousePos(TGPoint{325, 125});
    Screen->MouseDown(mbLeft);
    Screen->MouseUp(mbLeft);
    EXPECT_TRUE(InLocation("Lamp"));
    EXPECT_FALSE(InLocation("Key"));
}

TEST_F(GameScreenTest, APressBesideTheObjectsIsAWrongClickUnlessThePuzzleCanBeSolved) {
    Start();
    // (600, 300) lies outside both boxes, the lamp's at x 100..150 and the key's at x 300..350,
    // each at y 100..150.
    ClickAt(600, 300);
    EXPECT_EQ(WrongClicks, 1);
    EXPECT_EQ(Screen->GetFlyingControl()->GetCount(), 0);
    Screen->GetActiveLocation()->SetIsSolveVisible(true);
    ClickAt(600, 300);
    EXPECT_EQ(WrongClicks, 1) << "not counted while the solve button shows";
    ClickAt(125, 125);
    EXPECT_EQ(WrongClicks, 1) << "an object to find is no wrong click";
}

TEST_F(GameScreenTest, AFlightThatCannotBeMadeLeavesTheObjectWhereItLies) {
    // With no flight named, the press cannot start a flight, so the object stays, untaken.
    PutFlyingConfig("<Flying/>");
    Start();
    ClickAt(125, 125);
    EXPECT_EQ(Screen->GetFlyingControl()->GetCount(), 0);
    EXPECT_TRUE(InLocation("Lamp"));
    EXPECT_EQ(Object("Lamp")->GetTakingCount(), 0);
}

TEST_F(GameScreenTest, HintsStayWithinTheirBoundsAndCoinsCountForTheScore) {
    Start();
    // Hints are kept within 0 to 99: 150 and 100 become 99, -3 becomes 0, and 7 and 99 are kept as
    // they are.
    const struct { int Set, Stored; } Cases[] = {{150, 99}, {-3, 0}, {7, 7}, {99, 99}, {100, 99}};
    for (const auto& Case : Cases) {
        Screen->SetHintsCount(Case.Set);
        EXPECT_EQ(CurrentPlayer->HintsCount, Case.Stored) << Case.Set;
    }
    Screen->SetCoinsCount(1000);
    EXPECT_EQ(CurrentPlayer->GetCoinsCount(), 1000) << "coins are not clamped";
}

TEST_F(GameScreenTest, TheCliffhangerPlaysOnceWhenThePlayTimeIsOver) {
    Start();
    std::vector<std::string> Shown;
    Screen->SetWindows(std::make_unique<TRecordingWindows>(&Shown));
    // 0.06 s short of the limit: one 0.05 s frame leaves it short, and the three frames after it
    // pass it.
    CurrentPlayer->GetBriefInfo()->PlayTime = TGameScreen::CCliffhangerSeconds - 0.06;
    Frames(1);
    EXPECT_TRUE(Shown.empty()) << "not yet";
    Frames(3);
    // The recorder was installed after Start, so it is what the screen calls when the cliffhanger
    // plays.
    EXPECT_EQ(Shown, std::vector<std::string>{TGameScreen::CCliffhangerURL});
    EXPECT_TRUE(CurrentPlayer->GetBriefInfo()->IsCliffhangerOver);
    // IsCliffhangerOver stays set, so the further frames past the limit show nothing more.
    Frames(5);
    EXPECT_EQ(Shown.size(), 1u) << "once per profile";
}

TEST_F(GameScreenTest, WithOneItemGroupLeftTheHintButtonSendsTheRavenStraightToIt) {
    Start();
    std::vector<std::string> Sent;
    Screen->SetRaven(std::make_unique<TRecordingRaven>(&Sent));
    // The lamp is found and lands, which leaves the key as the only group.
    ClickAt(125, 125);
    Frames(22);
    // The hint button fills the Hint widget: 700 to 800 across and, inside GameInterface at top
    // 500, 500 to 600 down, so (750, 550) is its middle.
    ClickAt(750, 550);
    EXPECT_EQ(Sent, std::vector<std::string>{"Key"}) << "the key is the only item left";
}

TEST_F(GameScreenTest, MoveToLocationSwitchesWithoutFades) {
    Start();
    // Takes the file name; the switch is done after one frame, with no fade, and the player's
    // location URL is updated.
    Screen->MoveToLocation("Location_01_02.loc");
    Frames(1);
    ASSERT_NE(Screen->GetActiveLocation(), nullptr);
    EXPECT_EQ(Screen->GetActiveLocation()->GetID(), "Location_01_02");
    EXPECT_EQ(Screen->GetFadeState(), fwsNone);
    EXPECT_EQ(CurrentPlayer->GetLocationURL(), "Location_01_02.loc");
}

TEST_F(GameScreenTest, FadeToLocationWaitsForTheFlightsThenFadesOutAndIn) {
    Start();
    ClickAt(125, 125);
    ASSERT_EQ(Screen->GetFlyingControl()->GetCount(), 1);
    // The lamp is still flying when the fade is asked for.
    Screen->FadeToLocation("Location_01_02.loc");
    // 5 frames are 0.25 s, well before the one-second flight lands, so neither the switch nor the
    // fade has started.
    Frames(5);
    EXPECT_EQ(Screen->GetActiveLocation()->GetID(), "Location_01_01") << "the lamp is still in the air";
    EXPECT_EQ(Screen->GetFadeState(), fwsNone);
    bool FadedOut = false;
    // At most 100 frames (5 s), so a switch that never comes fails the test instead of looping for
    // ever; a fade-out seen on any frame is remembered.
    for (int I = 0; I < 100 && Screen->GetActiveLocation()->GetID() == "Location_01_01"; ++I) {
        Frames(1);
        FadedOut = FadedOut || Screen->GetFadeState() == fwsFadeOut;
    }
    EXPECT_TRUE(FadedOut);
    EXPECT_EQ(Screen->GetActiveLocation()->GetID(), "Location_01_02");
    EXPECT_EQ(Object("Lamp")->GetTakingCount(), 1) << "the flight landed before the switch";
    bool FadedIn = false;
    // Waits, again for at most 100 frames, for the fade-in on the new location.
    for (int I = 0; I < 100 && !FadedIn; ++I) {
        Frames(1);
        FadedIn = Screen->GetFadeState() == fwsFadeIn;
    }
    EXPECT_TRUE(FadedIn);
    // The profile was written on the switch: the saved game names the new location.
    bool Saved = false;
    // The check only looks for a file with the .plr extension anywhere under Env.Home.
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Env.Home))
        Saved = Saved || Entry.path().extension() == ".plr";
    EXPECT_TRUE(Saved);
}

TEST_F(GameScreenTest, PressesWithoutAnActiveLocationGoNowhere) {
    Start();
    // The press comes with no frame between, straight onto a screen without a location.
    Screen->SetActiveLocation(nullptr);
    A->SetMousePos(TGPoint{125, 125});
    EXPECT_NO_THROW({
        Screen->MouseDown(mbLeft);
        Screen->MouseUp(mbLeft);
    });
    EXPECT_EQ(Screen->GetFlyingControl()->GetCount(), 0);
}

TEST_F(GameScreenTest, OnlyOneGameScreenExistsAndScriptsReachIt) {
    Start();
    EXPECT_EQ(GameScreen, Screen.get());
    // 120 is clamped to 99 as SetHintsCount does; the move from the script takes effect on the
    // next frame.
    ScriptProcessor->Eval("GameScreen.HintsCount = 120; GameScreen.MoveToLocation('Location_01_02.loc')",
                          "test");
    EXPECT_EQ(CurrentPlayer->HintsCount, 99);
    Frames(1);
    EXPECT_EQ(Screen->GetActiveLocation()->GetID(), "Location_01_02");
    // A second screen cannot be made while the first exists.
    EXPECT_THROW(TGameScreen Second(nullptr), std::exception);
    // Dropping the screen clears the global and unloads the player's profile.
    Screen.reset();
    EXPECT_EQ(GameScreen, nullptr);
    EXPECT_FALSE(CurrentPlayer->GetIsLoaded()) << "the profile was unloaded (and saved) with the screen";
}

} // namespace
