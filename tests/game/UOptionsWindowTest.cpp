// The options window over a headless application whose screen can change its mode, with real game
// data and its first profile: volumes and screen mode change live, OK makes them the profile's,
// Cancel puts back what was in force, and the pages turn once the turning page stands still.
#include "UOptionsWindow.h"

#include "AppTestSupport.h"
#include "DataErrorCapture.h"
#include "UApp.h"
#include "UBriefPlayerInfo.h"
#include "UGAppDevices.h"
#include "UGButton.h"
#include "UGLangDictionary.h"
#include "UGProgressBar.h"
#include "UGameData.h"
#include "UPlayer.h"
#include "UPlayerServices.h"
#include "UPlayerStatistics.h"
#include "UProfileStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// The game's application over a screen that switches modes without a display.
class TModeSwitchingApp : public TApp {
public:
    using TApp::TApp;

protected:
    // The override gives the application a frame sink that draws nowhere, so the tests need no
    // display while the device functions still set and report the screen mode.
    std::unique_ptr<IGFrameSink> CreateGraphicsDevice() override {
        return std::make_unique<TGNullFrameSink>();
    }
};

// Builds one widget element of the window document. Place is the attribute run from At, and Extra
// is appended straight after it, so each Extra passed here begins with a space, as "
// Visible=\"False\"" does. Inner holds the child elements, nested in the order given.
std::string Widget(const std::string& Name, const char* Class, const std::string& Place,
                   const std::string& Inner = "", const std::string& Extra = "") {
    return "<Widget Name=\"" + Name + "\" ClassName=\"" + Class + "\" " + Place + Extra + ">" + Inner +
           "</Widget>";
}

// Left and Top are relative to the parent widget, which is why a slider's screen x below adds the
// page's 400 and the group's 100.
std::string At(int Left, int Top, int Width, int Height) {
    return "Left=\"" + std::to_string(Left) + "\" Top=\"" + std::to_string(Top) + "\" Width=\"" +
           std::to_string(Width) + "\" Height=\"" + std::to_string(Height) + "\"";
}

// A hide effect of Ms milliseconds: the page turn.
std::string Turn(const std::string& Caption, int Ms) {
    // Alpha falls from 1 at time 0 to 0 at time Ms, so a 400 ms turn driven by updates of 0.01 s
    // lasts 40 updates. The channel's Caption names the page that fades.
    return "<HideEffect><Animation OriginX=\"0\" OriginY=\"0\" Width=\"300\" Height=\"500\"><Channel "
           "ClassId=\"LiveWidget\" Caption=\"" +
           Caption + "\" Visible=\"True\"><Alpha><Term T=\"0\" Value=\"1\"/><Term T=\"" + std::to_string(Ms) +
           "\" Value=\"0\"/></Alpha></Channel></Animation></HideEffect>";
}

// A volume group placed at (100, Top) of the right page: the bar from 20, 200 wide, the slider 20 wide.
std::string VolumeGroup(const char* Name, int Top) {
    // The children are placed relative to the group: the bar spans 20 to 220, the slider starts at
    // 0 over the bar's left end, the decrease button sits at -20 outside the group and the
    // increase button at 230, just right of the bar.
    return Widget(Name, "TGWidget", At(100, Top, 300, 40),
                  Widget("Fill", "TGProgressBar", At(20, 10, 200, 20), "", " Min=\"0\" Max=\"100\"") +
                      Widget("BtnSlider", "TGButton", At(0, 5, 20, 30)) +
                      Widget("BtnDec", "TGButton", At(-20, 10, 16, 16)) +
                      Widget("BtnInc", "TGButton", At(230, 10, 16, 16)));
}

// Only OptionsPageRight and CreditsPageLeft carry a page turn, both 400 ms. Both credits pages
// start hidden, and the captions $OK$ and $Language name$ are dictionary keys looked up in the
// language in force.
std::string OptionsWindowDocument() {
    // The left pages cover x 0 to 400 and the right pages 400 to 800 of the 800-wide window.
    const std::string Left = At(0, 0, 400, 600);
    const std::string Right = At(400, 0, 400, 600);
    return Widget(
        "OptionsWindow", "TGWindow", At(0, 0, 800, 600),
        Widget("OptionsPageLeft", "TGWidget", Left,
               Widget("BtnOk", "TGButton", At(50, 500, 100, 30), "", " Caption=\"$OK$\"") +
                   Widget("BtnCancel", "TGButton", At(200, 500, 100, 30))) +
            Widget("OptionsPageRight", "TGWidget", Right,
                   Turn("OptionsPageRight", 400) + Widget("CBFullScreen", "TGCheckBox", At(50, 100, 30, 30)) +
                       VolumeGroup("Sound", 200) + VolumeGroup("Music", 300) +
                       Widget("BtnLanguage", "TGButton", At(50, 400, 100, 30), "",
                              " Caption=\"$Language name$\"") +
                       Widget("BtnCredits", "TGButton", At(50, 500, 100, 30))) +
            Widget("CreditsPageLeft", "TGWidget", Left,
                   Turn("CreditsPageLeft", 400) + Widget("BtnDone", "TGButton", At(50, 500, 100, 30)),
                   " Visible=\"False\"") +
            Widget("CreditsPageRight", "TGWidget", Right, "", " Visible=\"False\""));
}

// Profiles save the screen mode of the application's screen, whichever device it is.
class TScreenModeServices : public TDefaultPlayerServices {
public:
    // Reading the mode from the device means OK saves whatever the check box last switched the
    // screen to.
    bool IsFullScreen() override { return GetDeviceFullScreen(); }
};

class OptionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the application and game data start, so every profile read and write in
        // a test goes through them; the ones in force before come back in TearDown.
        FPreviousServices = SetPlayerServices(&Services);
        // The files are put in Env's root before the application is created, so they are there
        // when the application and the window look for them.
        Env.Root.Put("data/Resources/win/OptionsWindow.win", OptionsWindowDocument());
        Env.Root.Put("data/Resources/Dictionary.csv",
                     "Key;ENG;FRA\nLanguage name;English;Fran\u00E7ais\nOK;OK;D'accord\n");
        A.reset(new TModeSwitchingApp(Env.Params()));
        A->Initialize();
        GameData = new TGameData(A.get());
        GameData->Initialize();
        // Game data must leave a current player after initializing; the tests read and save that
        // player's profile throughout.
        ASSERT_NE(CurrentPlayer, nullptr);
    }
    void TearDown() override {
        // The window goes before the application finalizes. The language is set back to ENG
        // because the dictionary outlives each test, and a test that left FRA in force would
        // change the captions the next test expects.
        Window.reset();
        GameData = nullptr;
        if (A) A->Finalize();
        SetPlayerServices(FPreviousServices);
        LangDictionary().SetCurrentLanguage("ENG");
    }
    // The window reads the device settings when it opens, so tests set volumes and mode before
    // calling this.
    void Open() { Window.reset(new TOptionsWindow()); }
    // Each call advances the whole window tree by Interval seconds: with the default 0.01 s, 10
    // updates are 100 ms of animation, and a held volume button steps once per update.
    void Updates(int Count, float Interval = 0.01f) {
        for (int I = 0; I < Count; ++I)
            Window->UpdateTree(Interval);
    }
    TGButton* Button(const char* Path) { return Window->GetButton(Path); }
    // What a button shows now.
    std::u16string Caption(const char* Path) { return Button(Path)->GetText()->GetFormattedData(); }
    // The cast is unchecked; the paths passed are Fill widgets, which the document declares as
    // TGProgressBar.
    TGProgressBar* Bar(const char* Path) { return static_cast<TGProgressBar*>(Window->GetWidget(Path)); }
    bool Visible(const char* Page) { return Window->GetWidget(Page)->GetVisible(); }
    // The brief information as the profile file holds it now.
    static TGPtr<TBriefPlayerInfo> SavedBrief() {
        // A fresh store reads the file on disk, so the result shows what OK actually saved rather
        // than what the player holds in memory; at throws if the profile has no brief entry.
        TProfileStore Store;
        TProfileEntries Entries = Store.Read(CurrentPlayer->GetProfileFileName());
        TGPtr<TBriefPlayerInfo> Brief(new TBriefPlayerInfo());
        Brief->LoadFromText(Entries.at(TPlayer::CBriefEntry), TPlayer::CBriefEntry);
        return Brief;
    }
    // The logged options change, without its play time.
    static std::string LastLogLine() {
        // The first ": " must end the play-time prefix, since the message itself holds another one
        // after OPTIONS CHANGED, which the expected lines keep.
        const std::string& Line = CurrentPlayer->GetStatistics()->GetLog().back();
        return Line.substr(Line.find(": ") + 2);
    }

    TAppEnvironment Env;
    TGPtr<TModeSwitchingApp> A;
    TGPtr<TOptionsWindow> Window;
    TScreenModeServices Services;
    // Holds the services in force before SetUp replaced them.
    TPlayerServices* FPreviousServices = nullptr;
};

// With the bar at 20, 200 wide, and a 20-wide slider, position 0 puts the slider's left at 15 and
// 100 at 209, so the slider travels a 194-unit track and 50 lands at 15 + 97 = 112.
TEST(OptionsWindowSliderTest, SliderPlacementSpansTheBarWithItsOverhang) {
    struct {
        float BarLeft, BarWidth, SliderWidth, Position, Left;
    } const Cases[] = {
        {20, 200, 20, 0, 15},     // 5 before the bar
        {20, 200, 20, 100, 209},  // right edge 9 beyond the bar's (20 + 200 + 9 - 20)
        {20, 200, 20, 50, 112},   // halfway along the 194 units of track
        {0, 86, 0, 25, 20},       // a slider without width
        {-10, 100, 114, 70, -15}, // a slider as wide as the track: it stays put
    };
    for (const auto& C : Cases)
        EXPECT_FLOAT_EQ(TOptionsWindow::SliderLeft(C.BarLeft, C.BarWidth, C.SliderWidth, C.Position), C.Left)
            << C.BarLeft << " " << C.BarWidth << " " << C.SliderWidth << " " << C.Position;
}

// The volume moves by Shift over the 194-unit track as a share of 100: 39 gives 39 / 194 × 100 ≈
// 20.1, so 50 becomes 70, while 40 gives ≈ 20.6 and 71. Results clamp to 0..100, and a slider
// wider than its bar leaves no track, so the volume stays as it was.
TEST(OptionsWindowSliderTest, DraggedVolumeRoundsAndStaysWithinRange) {
    struct {
        int Volume;
        float Shift;
        float BarWidth, SliderWidth;
        int Result;
    } const Cases[] = {
        {50, 97, 200, 20, 100},  // half the 194-unit track
        {50, 39, 200, 20, 70},   // 20.1 rounds down
        {50, 40, 200, 20, 71},   // 20.6 rounds up
        {50, -1000, 200, 20, 0}, // never below 0
        {90, 1000, 200, 20, 100},
        {30, 50, 20, 40, 30}, // no track at all: nothing moves, nothing divides by 0
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TOptionsWindow::DraggedVolume(C.Volume, C.Shift, C.BarWidth, C.SliderWidth), C.Result)
            << C.Volume << " " << C.Shift;
}

// One update after opening is enough for the check box, both bars and both sliders to show the
// device's settings.
TEST_F(OptionsWindowTest, OpeningShowsTheDevicesSettings) {
    SetDeviceSoundVolume(80);
    SetDeviceMusicVolume(25);
    SetDeviceFullScreen(true);
    Open();
    Updates(1);
    EXPECT_TRUE(Window->GetCheckBox("OptionsPageRight\\CBFullScreen")->GetChecked());
    EXPECT_FLOAT_EQ(Bar("OptionsPageRight\\Sound\\Fill")->GetPosition(), 80);
    EXPECT_FLOAT_EQ(Bar("OptionsPageRight\\Music\\Fill")->GetPosition(), 25);
    EXPECT_FLOAT_EQ(Button("OptionsPageRight\\Sound\\BtnSlider")->GetLeft(),
                    TOptionsWindow::SliderLeft(20, 200, 20, 80));
    EXPECT_FLOAT_EQ(Button("OptionsPageRight\\Music\\BtnSlider")->GetLeft(),
                    TOptionsWindow::SliderLeft(20, 200, 20, 25));
}

TEST_F(OptionsWindowTest, DraggingTheSoundSliderFollowsTheMouseAndStopsAt100) {
    SetDeviceSoundVolume(50);
    Open();
    Updates(1);
    TGButton* Slider = Button("OptionsPageRight\\Sound\\BtnSlider");
    // The slider's screen place: page 400 + group 100 + its own left.
    const int SliderX = 500 + int(Slider->GetLeft());
    // Both the application and the slider get the press, as a real click would give them, with the
    // cursor already over the slider.
    A->MouseMove({SliderX + 7, 215});
    A->MouseDown(mbLeft);
    Slider->MouseDown(mbLeft);
    // Drag state 1 marks the slider as held; it goes back to 0 on release.
    EXPECT_EQ(Window->GetDragState(), 1);

    // A move of 39 units is the DraggedVolume case that takes 50 to 70.
    A->MouseMove({SliderX + 7 + 39, 215});
    Updates(1);
    EXPECT_EQ(GetDeviceSoundVolume(), 70);
    EXPECT_FLOAT_EQ(Bar("OptionsPageRight\\Sound\\Fill")->GetPosition(), 70);
    // The slider has caught up with the mouse: holding still changes nothing.
    Updates(3);
    EXPECT_NEAR(GetDeviceSoundVolume(), 70, 1);

    // x 790 is well beyond the bar's right end, so the volume clamps at 100 and the slider stops
    // at its placement for 100.
    A->MouseMove({790, 215});
    Updates(3);
    EXPECT_EQ(GetDeviceSoundVolume(), 100);
    EXPECT_FLOAT_EQ(Slider->GetLeft(), TOptionsWindow::SliderLeft(20, 200, 20, 100));

    A->MouseUp(mbLeft);
    // After release, moving the mouse to the far left must not drag: the state is 0 and the volume
    // stays 100.
    A->MouseMove({0, 215});
    Updates(2);
    EXPECT_EQ(Window->GetDragState(), 0);
    EXPECT_EQ(GetDeviceSoundVolume(), 100);
}

TEST_F(OptionsWindowTest, HeldButtonsStepTheVolumeOncePerUpdate) {
    SetDeviceMusicVolume(40);
    SetDeviceSoundVolume(99);
    Open();
    // The press stays held across updates: ten updates take music from 40 to 30, one step each,
    // and releasing stops the stepping.
    Button("OptionsPageRight\\Music\\BtnDec")->MouseDown(mbLeft);
    Updates(10);
    EXPECT_EQ(GetDeviceMusicVolume(), 30);
    EXPECT_FLOAT_EQ(Bar("OptionsPageRight\\Music\\Fill")->GetPosition(), 30);
    Button("OptionsPageRight\\Music\\BtnDec")->MouseUp(mbLeft);
    Updates(3);
    EXPECT_EQ(GetDeviceMusicVolume(), 30);

    // Sound starts at 99, so five steps clamp at 100 rather than reaching 104.
    Button("OptionsPageRight\\Sound\\BtnInc")->MouseDown(mbLeft);
    Updates(5);
    EXPECT_EQ(GetDeviceSoundVolume(), 100);
}

TEST_F(OptionsWindowTest, CancelRestoresWhatWasInForceAfterLiveChanges) {
    SetDeviceSoundVolume(60);
    SetDeviceMusicVolume(35);
    Open();
    // The check box switches the screen mode at once; then five held updates take sound from 60 to
    // 55 and music from 35 to 40.
    Window->GetCheckBox("OptionsPageRight\\CBFullScreen")->Click();
    EXPECT_TRUE(GetDeviceFullScreen());
    Button("OptionsPageRight\\Sound\\BtnDec")->MouseDown(mbLeft);
    Button("OptionsPageRight\\Music\\BtnInc")->MouseDown(mbLeft);
    Updates(5);
    ASSERT_EQ(GetDeviceSoundVolume(), 55);
    ASSERT_EQ(GetDeviceMusicVolume(), 40);
    // The log count is taken before Cancel so the test can show Cancel writes no line.
    const int LogLines = CurrentPlayer->GetStatistics()->GetCount();

    Button("OptionsPageLeft\\BtnCancel")->OnClick(nullptr);
    EXPECT_FALSE(GetDeviceFullScreen());
    EXPECT_EQ(GetDeviceSoundVolume(), 60);
    EXPECT_EQ(GetDeviceMusicVolume(), 35);
    EXPECT_EQ(CurrentPlayer->GetStatistics()->GetCount(), LogLines);
    EXPECT_EQ(Window->GetState(), wsHiding);
}

TEST_F(OptionsWindowTest, OkWithUnchangedSettingsStillLogsAndSaves) {
    // Applying the profile's options first makes the device match the profile, so every value in
    // the logged line is unchanged.
    ApplyOptions();
    Open();
    const TBriefPlayerInfo* Brief = CurrentPlayer->GetBriefInfo();
    const std::string Sound = std::to_string(Brief->SoundVolume);
    const std::string Music = std::to_string(Brief->MusicVolume);
    const int LogLines = CurrentPlayer->GetStatistics()->GetCount();
    Button("OptionsPageLeft\\BtnOk")->OnClick(nullptr);
    ASSERT_EQ(CurrentPlayer->GetStatistics()->GetCount(), LogLines + 1);
    // Every setting is listed even when nothing changed; fullscreen reads False because the
    // applied profile has it off.
    EXPECT_EQ(LastLogLine(), "OPTIONS CHANGED: Fullscreen False->False, Sound volume " + Sound + "->" +
                                 Sound + ", Music volume " + Music + "->" + Music);
    // The line is in the profile file: the brief information was saved with it.
    const TGPtr<TBriefPlayerInfo> Saved = SavedBrief();
    // The saved brief carries the statistics, so matching logs show the new line reached the file.
    EXPECT_EQ(Saved->GetStatistics()->GetLog(), CurrentPlayer->GetStatistics()->GetLog());
    EXPECT_EQ(Window->GetState(), wsHiding);
}

TEST_F(OptionsWindowTest, OkMakesTheLiveSettingsTheProfiles) {
    SetDeviceSoundVolume(100);
    SetDeviceMusicVolume(40);
    Open();
    Window->GetCheckBox("OptionsPageRight\\CBFullScreen")->Click();
    Button("OptionsPageRight\\Sound\\BtnDec")->MouseDown(mbLeft);
    // Twenty held updates take sound from 100 to 80; music stays at 40.
    Updates(20);
    Button("OptionsPageLeft\\BtnOk")->OnClick(nullptr);
    const TGPtr<TBriefPlayerInfo> Saved = SavedBrief();
    EXPECT_EQ(Saved->SoundVolume, 80);
    EXPECT_EQ(Saved->MusicVolume, 40);
    EXPECT_TRUE(Saved->FullScreenMode);
    EXPECT_EQ(LastLogLine(),
              "OPTIONS CHANGED: Fullscreen False->True, Sound volume 100->80, Music volume 40->40");

    // Selecting the profile again applies them.
    SetDeviceSoundVolume(10);
    // The device is moved off the saved values so ApplyOptions visibly sets them back.
    SetDeviceFullScreen(false);
    ApplyOptions();
    EXPECT_EQ(GetDeviceSoundVolume(), 80);
    EXPECT_EQ(GetDeviceMusicVolume(), 40);
    EXPECT_TRUE(GetDeviceFullScreen());
}

// The language button steps through the dictionary's languages and every text on the window
// shows the new one at once; OK makes it the profile's (the start language stays no choice of
// its own), Cancel puts back the one in force when the window opened and saves nothing.
TEST_F(OptionsWindowTest, TheLanguageChangesAtOnceOkKeepsItAndCancelPutsItBack) {
    // The languages come from the dictionary's header columns, ENG then FRA.
    ASSERT_EQ(LangDictionary().GetLanguages(), (std::vector<std::string>{"ENG", "FRA"}));
    // The profile's language is empty here, so applying it leaves ENG, the start language, in
    // force.
    ApplyOptions();
    ASSERT_EQ(LangDictionary().GetCurrentLanguage(), "ENG");
    Open();
    Updates(1);
    EXPECT_EQ(Caption("OptionsPageRight\\BtnLanguage"), u"English");
    EXPECT_EQ(Caption("OptionsPageLeft\\BtnOk"), u"OK");
    // Each click moves to the next language and the texts are looked up again; the OK caption,
    // shown before the switch, becomes D'accord.
    Button("OptionsPageRight\\BtnLanguage")->OnClick(nullptr);
    Updates(1);
    EXPECT_EQ(LangDictionary().GetCurrentLanguage(), "FRA");
    EXPECT_EQ(Caption("OptionsPageRight\\BtnLanguage"), u"Fran\u00E7ais");
    EXPECT_EQ(Caption("OptionsPageLeft\\BtnOk"), u"D'accord") << "a text shown before the switch";
    Button("OptionsPageRight\\BtnLanguage")->OnClick(nullptr);
    EXPECT_EQ(LangDictionary().GetCurrentLanguage(), "ENG") << "after the last comes the first";
    // The third click sets FRA again, so Cancel has a change to undo.
    Button("OptionsPageRight\\BtnLanguage")->OnClick(nullptr);
    const std::vector<std::string> LogBefore = CurrentPlayer->GetStatistics()->GetLog();
    Button("OptionsPageLeft\\BtnCancel")->OnClick(nullptr);
    EXPECT_EQ(LangDictionary().GetCurrentLanguage(), "ENG");
    // An empty language in the brief means the profile has none of its own; Cancel left it so in
    // memory and in the file, and added nothing to the log.
    EXPECT_EQ(CurrentPlayer->GetBriefInfo()->Language, "");
    EXPECT_EQ(SavedBrief()->Language, "");
    EXPECT_EQ(CurrentPlayer->GetStatistics()->GetLog(), LogBefore);

    Open();
    // From ENG one click gives FRA, which OK stores both in memory and in the file.
    Button("OptionsPageRight\\BtnLanguage")->OnClick(nullptr);
    Button("OptionsPageLeft\\BtnOk")->OnClick(nullptr);
    EXPECT_EQ(LangDictionary().GetCurrentLanguage(), "FRA");
    EXPECT_EQ(SavedBrief()->Language, "FRA");
    // Applying the profile's options brings its language back.
    LangDictionary().SetCurrentLanguage("ENG");
    ApplyOptions();
    EXPECT_EQ(LangDictionary().GetCurrentLanguage(), "FRA");

    // Back to the language the game started in: the profile follows it again.
    Open();
    // From FRA one click wraps to ENG, the start language, and OK stores it as empty rather than
    // as ENG.
    Button("OptionsPageRight\\BtnLanguage")->OnClick(nullptr);
    Button("OptionsPageLeft\\BtnOk")->OnClick(nullptr);
    EXPECT_EQ(LangDictionary().GetCurrentLanguage(), "ENG");
    EXPECT_EQ(SavedBrief()->Language, "");
}

TEST_F(OptionsWindowTest, TheCheckBoxFollowsTheDevice) {
    Open();
    auto* Box = Window->GetCheckBox("OptionsPageRight\\CBFullScreen");
    SetDeviceFullScreen(true); // Alt+Enter while the window is open
    // One update is enough for the check box to pick up a mode changed outside the window.
    Updates(1);
    EXPECT_TRUE(Box->GetChecked());
    // Clicking switches the device back to windowed at once.
    Box->Click();
    EXPECT_FALSE(GetDeviceFullScreen());
    Updates(1);
    EXPECT_FALSE(Box->GetChecked());
}

TEST_F(OptionsWindowTest, PagesTurnOnceTheTurningPageHasFinished) {
    Open();
    Updates(1);
    // Sibling order decides which page is drawn on top; the left options page starts below the
    // right one.
    const int RightBefore = Window->IndexOf(Window->GetWidget("OptionsPageRight"));
    ASSERT_LT(Window->IndexOf(Window->GetWidget("OptionsPageLeft")), RightBefore);

    // The credits button starts the turn of OptionsPageRight; GetMovingTo names the destination
    // until the turn ends.
    Button("OptionsPageRight\\BtnCredits")->OnClick(nullptr);
    EXPECT_EQ(Window->GetMovingTo(), "Credits");
    Updates(10); // 100 of the turn's 400 ms
    // At 100 ms the turn is still running, so neither page pair has changed yet.
    EXPECT_TRUE(Visible("OptionsPageLeft"));
    EXPECT_FALSE(Visible("CreditsPageLeft"));
    EXPECT_EQ(Window->GetMovingTo(), "Credits");
    // Forty more updates bring the total to 500 ms, past the 400 ms turn: the options pages hide,
    // the credits pages show and the destination clears.
    Updates(40);
    EXPECT_FALSE(Visible("OptionsPageLeft"));
    EXPECT_FALSE(Visible("OptionsPageRight"));
    EXPECT_TRUE(Visible("CreditsPageLeft"));
    EXPECT_TRUE(Visible("CreditsPageRight"));
    EXPECT_EQ(Window->GetMovingTo(), "");

    // Back: the left credits page was below its neighbour, and turns on top of it.
    ASSERT_LT(Window->IndexOf(Window->GetWidget("CreditsPageLeft")),
              Window->IndexOf(Window->GetWidget("CreditsPageRight")));
    // Going back raises CreditsPageLeft above CreditsPageRight so its turn is drawn over its
    // neighbour.
    Button("CreditsPageLeft\\BtnDone")->OnClick(nullptr);
    EXPECT_GT(Window->IndexOf(Window->GetWidget("CreditsPageLeft")),
              Window->IndexOf(Window->GetWidget("CreditsPageRight")));
    // 500 ms again covers the whole 400 ms turn.
    Updates(50);
    EXPECT_TRUE(Visible("OptionsPageLeft"));
    EXPECT_TRUE(Visible("OptionsPageRight"));
    EXPECT_FALSE(Visible("CreditsPageLeft"));
    EXPECT_FALSE(Visible("CreditsPageRight"));
}

TEST_F(OptionsWindowTest, ClosingDropsThePageTurns) {
    Open();
    // Cancel comes while the credits turn is running; with every hide effect dropped, the window
    // hides within two updates instead of waiting on a page turn.
    Button("OptionsPageRight\\BtnCredits")->OnClick(nullptr);
    Button("OptionsPageLeft\\BtnCancel")->OnClick(nullptr);
    for (const char* Page : {"OptionsPageLeft", "OptionsPageRight", "CreditsPageLeft", "CreditsPageRight"})
        EXPECT_EQ(Window->GetWidget(Page)->GetHideEffect(), nullptr) << Page;
    Updates(2);
    EXPECT_FALSE(Window->GetVisible());
}

// A template without widgets the window works with names each once, with the document; the
// window still opens, updates, turns no page it lacks, and Escape cancels it.
TEST_F(OptionsWindowTest, ATemplateWithoutWidgetsIsADataErrorPerWidget) {
    // This document lacks OptionsPageRight and everything under it, and gives BtnCancel the wrong
    // class, so each missing or mistyped widget should be reported.
    Env.Root.Put("data/Resources/win/OptionsWindow.win",
                 Widget("OptionsWindow", "TGWindow", At(0, 0, 800, 600),
                        Widget("OptionsPageLeft", "TGWidget", At(0, 0, 400, 600),
                               Widget("BtnOk", "TGButton", At(50, 500, 100, 30)) +
                                   Widget("BtnCancel", "TGLabel", At(200, 500, 100, 30)))));
    // Errors gathers the data error lines from here on, so what is in it after Open is all that
    // opening reported.
    TDataErrorCapture Errors;
    SetDeviceMusicVolume(50);
    Open();
    // Each report names the window resource and the widget's path within the window.
    const std::string Prefix = "gloamwick: win\\OptionsWindow.win: Widget \"";
    ASSERT_FALSE(Errors.Lines.empty());
    // The missing page comes first; its children, such as Music\BtnInc, are each reported too, and
    // BtnLanguage exactly once.
    EXPECT_EQ(Errors.Lines[0], Prefix + "OptionsPageRight\" not found");
    EXPECT_NE(std::find(Errors.Lines.begin(), Errors.Lines.end(),
                        Prefix + "OptionsPageLeft\\BtnCancel\" is a TGLabel, not a TGButton"),
              Errors.Lines.end());
    EXPECT_NE(std::find(Errors.Lines.begin(), Errors.Lines.end(),
                        Prefix + "OptionsPageRight\\Music\\BtnInc\" not found"),
              Errors.Lines.end());
    EXPECT_EQ(std::count(Errors.Lines.begin(), Errors.Lines.end(),
                         Prefix + "OptionsPageRight\\BtnLanguage\" not found"),
              1);
    // Showing credits, updating and Escape below must add no reports; with no pages present, no
    // page turns.
    const std::size_t Reported = Errors.Lines.size();
    Window->ShowCredits();
    Updates(3);
    // This volume change comes after opening, so Escape must bring back the 50 that was in force
    // at Open.
    SetDeviceMusicVolume(70);
    Window->Activate();
    Window->KeyDown(CVkEscape);
    Window->KeyUp(CVkEscape);
    EXPECT_EQ(GetDeviceMusicVolume(), 50) << "Escape cancelled";
    Updates(2);
    EXPECT_FALSE(Window->GetVisible());
    EXPECT_EQ(Errors.Lines.size(), Reported) << "each reported once";
}

// Escape cancels from either page pair; the volume buttons step while Space holds them.
TEST_F(OptionsWindowTest, TheKeyboardStepsVolumesAndEscapeCancels) {
    SetDeviceSoundVolume(60);
    Open();
    Window->Activate();
    // Allowing focus lets Tab land on the decrease button, so Space reaches it.
    Button("OptionsPageRight\\Sound\\BtnDec")->SetAllowFocus(true);
    Window->KeyDown(CVkTab);
    ASSERT_EQ(Window->GetFocusedWidget(), Button("OptionsPageRight\\Sound\\BtnDec"));
    // Space held for five updates steps 60 to 55; the five updates after its release add nothing.
    Window->KeyDown(CVkSpace);
    Updates(5);
    Window->KeyUp(CVkSpace);
    Updates(5);
    EXPECT_EQ(GetDeviceSoundVolume(), 55) << "held for 5 updates";
    Window->ShowCredits();
    // 100 updates are one second, well past the 400 ms turn to the credits.
    Updates(100);
    ASSERT_TRUE(Visible("CreditsPageLeft"));
    // Escape on the credits pages still cancels, restoring 60.
    Window->KeyDown(CVkEscape);
    Window->KeyUp(CVkEscape);
    EXPECT_EQ(GetDeviceSoundVolume(), 60) << "cancelled from the credits pages";
    Updates(2);
    EXPECT_FALSE(Window->GetVisible());
}

// The demo's own window: every widget the window needs is there, the slider reaches 100 at the
// bar's right end, and its page turns end.
TEST(DemoOptionsWindowTest, TheDemosBookWorks) {
    // The test fails rather than skips when the demo archive is missing.
    const std::string Archive = std::string(GW_DEMO_DATA_DIR) + "/Resources.sfs";
    ASSERT_TRUE(std::filesystem::is_regular_file(Archive)) << Archive;
    TAppEnvironment Env;
    TGAppParams Params = Env.Params();
    Params.ResourcesLocation = Archive;
    TGPtr<TModeSwitchingApp> A(new TModeSwitchingApp(Params));
    A->Initialize();
    {
        // The block makes the window go before the application finalizes.
        SetDeviceSoundVolume(40);
        TGPtr<TOptionsWindow> Window(new TOptionsWindow());
        Window->UpdateTree(0.01f);
        TGButton* Slider = Window->GetButton("OptionsPageRight\\Sound\\BtnSlider");
        const TGRectFloat Rect = Slider->GetScreenRect();
        // The mouse is pressed 10 units inside the slider and dragged to x 799; two updates let
        // the slider follow, and the test holds its right edge to 800 or less.
        A->MouseMove({int(Rect.Left) + 10, int(Rect.Top) + 10});
        A->MouseDown(mbLeft);
        Slider->MouseDown(mbLeft);
        A->MouseMove({799, int(Rect.Top) + 10});
        Window->UpdateTree(0.01f);
        Window->UpdateTree(0.01f);
        A->MouseUp(mbLeft);
        EXPECT_EQ(GetDeviceSoundVolume(), 100);
        EXPECT_LE(Slider->GetScreenRect().Right, 800);

        Window->GetButton("OptionsPageRight\\BtnCredits")->OnClick(nullptr);
        // At most 200 updates, two seconds, so a turn that never ends fails the checks below
        // instead of looping forever.
        for (int I = 0; I < 200 && !Window->GetWidget("CreditsPageRight")->GetVisible(); ++I)
            Window->UpdateTree(0.01f);
        EXPECT_TRUE(Window->GetWidget("CreditsPageLeft")->GetVisible());
        EXPECT_FALSE(Window->GetWidget("OptionsPageRight")->GetVisible());
        EXPECT_EQ(Window->GetMovingTo(), "");
    }
    A->Finalize();
}

} // namespace
