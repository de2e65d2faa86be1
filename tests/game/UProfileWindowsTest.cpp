// The profile windows over a headless application and real game data: the selection window
// follows the profile list, the name window enforces the name rules, the confirmation answers.
#include "AppTestSupport.h"
#include "BlockFontSupport.h"
#include "DataErrorCapture.h"
#include "UApp.h"
#include "UBriefPlayerInfo.h"
#include "UConfirmationWindow.h"
#include "UEnterNameWindow.h"
#include "UGAudioDevice.h"
#include "UGButton.h"
#include "UGEditBox.h"
#include "UGLabel.h"
#include "UGText.h"
#include "UGameData.h"
#include "UPlayer.h"
#include "USelectProfileWindow.h"

#include <gtest/gtest.h>

namespace {

// Builds one widget element at a fixed place and a 100 by 20 size; Inner nests child elements, and
// Extra is pasted straight into the opening tag, so it must begin with a space, as CFocus does.
std::string Widget(const std::string& Name, const char* Class, const std::string& Inner = "",
                   const char* Extra = "") {
    return "<Widget Name=\"" + Name + "\" ClassName=\"" + Class +
           "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\"" + Extra + ">" + Inner + "</Widget>";
}

// Buttons the keyboard reaches.
constexpr const char* CFocus = " AllowFocus=\"True\"";

// The top element of a window document: a TGWindow of 800 by 600 that holds the given children.
std::string Window(const char* Name, const std::string& Children) {
    return std::string("<Widget Name=\"") + Name +
           "\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" Height=\"600\">" + Children +
           "</Widget>";
}

// SetUp writes the three window documents, a font and a dictionary into the environment's file
// tree, then makes and initializes the application, and only after that makes the game data.
class ProfileWindowsTest : public ::testing::Test {
protected:
    // Shows the name window and lets it give its edit box the focus, as it does once it stands.
    static TGEditBox* ShowWithTheNameBoxFocused(TEnterNameWindow& E) {
        // The edit box sits inside Book, so its path names both widgets.
        auto* Box = static_cast<TGEditBox*>(E.GetWidget("Book\\EBName"));
        E.Show();
        // The focus may arrive only after a few updates, so up to three updates of 0.05 s are run;
        // the caller checks that it did arrive.
        for (int I = 0; I < 3 && E.GetFocusedWidget() != Box; ++I)
            E.UpdateTree(0.05f);
        return Box;
    }
    void SetUp() override {
        // Five name buttons, each holding a Selector picture that marks the current profile. Only
        // these and BtnOk take the focus, so Tab steps from OK to BtnPlayer01, then BtnPlayer02,
        // and so on.
        std::string Players;
        for (int I = 1; I <= 5; ++I)
            Players +=
                Widget("BtnPlayer0" + std::to_string(I), "TGButton", Widget("Selector", "TGPicture"), CFocus);
        Env.Root.Put("data/Resources/win/SelectProfileWindow.win",
                     Window("SelectProfileWindow", Widget("BtnOk", "TGButton", "", CFocus) +
                                                       Widget("BtnNew", "TGButton") +
                                                       Widget("BtnDelete", "TGButton") + Players));
        // All the name window's widgets sit inside Book; the edit box draws with the block font
        // put in place below.
        Env.Root.Put(
            "data/Resources/win/EnterNameWindow.win",
            Window(
                "EnterNameWindow",
                Widget("Book", "TGWidget",
                       "<Widget Name=\"EBName\" ClassName=\"TGEditBox\" Left=\"0\" Top=\"0\" Width=\"200\" "
                       "Height=\"20\" FontURL=\"Block.fnt\"/>" +
                           Widget("BtnOk", "TGButton") + Widget("BtnCancel", "TGButton") +
                           Widget("ProfileExists", "TGLabel"))));
        // Yes and No both take the focus, so Tab can move between the two answers.
        Env.Root.Put("data/Resources/win/Confirmation.win",
                     Window("Confirmation", Widget("Win", "TGWidget",
                                                   Widget("Title", "TGLabel") + Widget("Text", "TGLabel") +
                                                       Widget("BtnYes", "TGButton", "", CFocus) +
                                                       Widget("BtnNo", "TGButton", "", CFocus))));
        PutBlockFont(Env, "Block.fnt");
        // Semicolon-separated columns, the key and then ENG; the text "$Delete this profile?$" is
        // shown as "Forget this player?".
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\nDelete this profile?;Forget this player?\n");
        A.reset(new TApp(Env.Params()));
        A->Initialize();
        // The game data starts with a single profile named "Player", which is why the tests expect
        // one profile and the first name "Player".
        GameData = new TGameData(A.get());
        GameData->Initialize();
    }
    void TearDown() override {
        GameData = nullptr;
        if (A) A->Finalize();
    }
    // Adds profiles until there are Count, named "Guest2", "Guest3", ...
    static void FillTo(int Count) {
        // Counts on from the current number of profiles: with only "Player", FillTo(3) adds Guest2
        // and Guest3. A count already reached adds nothing.
        for (int I = GameData->GetCount() + 1; I <= Count; ++I)
            GameData->CreateNewPlayer("Guest" + std::to_string(I));
    }
    // The captions of the visible name buttons, in button order, with "*" after the one whose
    // Selector shows. Buttons without a profile are hidden, so two profiles give a list of two,
    // such as {"Player", "Guest2*"}.
    static std::vector<std::string> Shown(TSelectProfileWindow& W) {
        std::vector<std::string> Result;
        for (int I = 1; I <= 5; ++I) {
            TGButton* B = W.GetButton("BtnPlayer0" + std::to_string(I));
            if (!B->GetVisible()) continue;
            Result.push_back(B->GetCaption() + (B->GetWidget("Selector")->GetVisible() ? "*" : ""));
        }
        return Result;
    }

    // A key going down and up again, as the keyboard gives it to the top window.
    static void Key(TGWindow& W, std::uint8_t Code) {
        W.KeyDown(Code);
        W.KeyUp(Code);
    }
    static void EscapeKey(TGWindow& W) { Key(W, CVkEscape); }
    // Hidden, or on its way out.
    static bool Closing(const TGWindow& W) { return !W.GetVisible() || W.GetState() == wsHiding; }

    TAppEnvironment Env;
    TGPtr<TApp> A;
};

// Five profiles fill every name button, so New is disabled. Deleting the selected Guest3 frees a
// place, enables New again and moves the selection to "Player".
TEST_F(ProfileWindowsTest, FiveProfilesDisableNewAndDeletingOneEnablesIt) {
    FillTo(5);
    GameData->SelectPlayer(2);
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    EXPECT_FALSE(W->GetButton("BtnNew")->GetEnabled());
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Player", "Guest2", "Guest3*", "Guest4", "Guest5"}));
    std::string Asked;
    // Replacing Confirm records the question and answers yes, so no confirmation window has to be
    // shown.
    W->Confirm = [&](const std::string& Title, const std::string& Text) {
        Asked = Title + "|" + Text;
        return true;
    };
    W->BtnDeleteClick();
    // The text handed on is the dictionary key with its $ marks, not the translated wording.
    EXPECT_EQ(Asked, "DELETE PROFILE|$Delete this profile?$");
    EXPECT_TRUE(W->GetButton("BtnNew")->GetEnabled());
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Player*", "Guest2", "Guest4", "Guest5"}));
    // Deleting a profile while others remain does not start the intro.
    EXPECT_FALSE(W->ShowIntro);
}

// Answering no keeps both profiles.
TEST_F(ProfileWindowsTest, DeletingIsAskedFirst) {
    FillTo(2);
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->Confirm = [](const std::string&, const std::string&) { return false; };
    W->BtnDeleteClick();
    EXPECT_EQ(GameData->GetCount(), 2);
}

TEST_F(ProfileWindowsTest, AClickedNameBecomesCurrent) {
    FillTo(3);
    GameData->SelectPlayer(0);
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    // The third name button is clicked with itself as the sender; it belongs to Guest3, the
    // profile at index 2.
    W->GetButton("BtnPlayer03")->OnClick(W->GetButton("BtnPlayer03"));
    EXPECT_EQ(GameData->GetCurrentPlayerIndex(), 2);
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Player", "Guest2", "Guest3*"}));
}

// Deleting the last profile asks for a new name once. The name window is built over W with Cancel
// hidden, so a name must be given.
TEST_F(ProfileWindowsTest, DeletingTheOnlyProfileAsksANameWithoutCancel) {
    ASSERT_EQ(GameData->GetCount(), 1);
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->Confirm = [](const std::string&, const std::string&) { return true; };
    int Asked = 0;
    W->AskName = [&](std::string& Name) {
        ++Asked;
        TGPtr<TEnterNameWindow> E(new TEnterNameWindow(nullptr, W.get()));
        EXPECT_FALSE(E->GetButton("Book\\BtnCancel")->GetVisible());
        static_cast<TGEditBox*>(E->GetWidget("Book\\EBName"))->SetData("Wren");
        // The update lets the window judge the typed name and enable OK; Enter (13) then accepts
        // it.
        E->Update(0.01f);
        E->KeyDown(13);
        EXPECT_TRUE(E->GetResult());
        Name = E->GetPlayerName();
        return E->GetResult();
    };
    W->BtnDeleteClick();
    EXPECT_EQ(Asked, 1);
    ASSERT_EQ(GameData->GetCount(), 1);
    EXPECT_EQ(GameData->GetCurrentPlayer()->GetName(), "Wren");
    // A first profile made this way starts the intro, and the selection window is hidden.
    EXPECT_TRUE(W->ShowIntro);
    EXPECT_FALSE(W->GetVisible());
}

// Even when the name is refused, one profile still exists and is current, and the intro is not
// started.
TEST_F(ProfileWindowsTest, ANameRefusedAfterDeletingTheOnlyProfileStillLeavesOne) {
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->Confirm = [](const std::string&, const std::string&) { return true; };
    W->AskName = [](std::string&) { return false; };
    W->BtnDeleteClick();
    ASSERT_EQ(GameData->GetCount(), 1);
    EXPECT_NE(GameData->GetCurrentPlayer(), nullptr);
    EXPECT_FALSE(W->ShowIntro);
}

// A new profile is added after the others and becomes current; the "*" marks it.
TEST_F(ProfileWindowsTest, NewProfileIsMadeCurrentAndStartsTheIntro) {
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->AskName = [](std::string& Name) {
        Name = "Ada";
        return true;
    };
    W->BtnNewClick();
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Player", "Ada*"}));
    EXPECT_TRUE(W->ShowIntro);
}

// OK hands the current profile's sound and music volumes to the audio device AD.
TEST_F(ProfileWindowsTest, OkAppliesTheCurrentProfilesVolumes) {
    ASSERT_NE(AD, nullptr);
    TBriefPlayerInfo* Brief = GameData->GetCurrentPlayer()->GetBriefInfo();
    Brief->SoundVolume = 35;
    Brief->MusicVolume = 15;
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->GetButton("BtnOk")->OnClick(nullptr);
    EXPECT_EQ(AD->GetSoundVolume(), 35);
    EXPECT_EQ(AD->GetMusicVolume(), 15);
}

// Names hold at most 12 characters: "abcdefghijk" (11) takes "l", but "abcdefghijkl" (12) refuses
// "m". Space, punctuation and Enter are refused; digits and 0xE9 pass.
TEST_F(ProfileWindowsTest, NameKeysFollowTheRules) {
    struct Case {
        const char* Typed;
        char16_t Key;
        bool Accepted;
    } Cases[] = {
        {"", u'a', true},       {"abcdefghijk", u'l', true}, {"abcdefghijkl", u'm', false},
        {"Wren", u' ', false},  {"Wren", u'!', false},       {"Wren", u'`', false},
        {"Wren", u'_', false},  {"Wren", u'\\', false},      {"Wren", u'"', false},
        {"Wren", u'\r', false}, {"Wren", u'7', true},        {"Wren", 0xE9, true},
    };
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow());
    auto* Box = static_cast<TGEditBox*>(E->GetWidget("Book\\EBName"));
    for (const Case& C : Cases) {
        Box->SetData(C.Typed);
        char16_t Key = C.Key;
        bool Accept = true;
        // Key is passed by reference, and Accept goes in as true and comes back false for a
        // refused key.
        E->EBNameKeyPress(Key, Accept);
        EXPECT_EQ(Accept, C.Accepted) << C.Typed << " + " << int(C.Key);
    }
    int Refused = 0;
    // Among the 95 printable characters from 32 to 126, exactly 32 are refused.
    for (char16_t Ch = 32; Ch < 127; ++Ch)
        Refused += TEnterNameWindow::IsRefusedCharacter(Ch);
    EXPECT_EQ(Refused, 32);
}

TEST_F(ProfileWindowsTest, TypingIntoTheShownWindowKeepsTheNameRules) {
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow());
    TGEditBox* Box = ShowWithTheNameBoxFocused(*E);
    ASSERT_EQ(E->GetFocusedWidget(), Box);
    // Space and '!' are dropped as they are typed, so "Wren !Feathers" becomes "WrenFeathers",
    // which is exactly 12 characters.
    for (char C : std::string("Wren !Feathers"))
        E->KeyPress(std::uint8_t(C));
    EXPECT_EQ(Box->GetData(), "WrenFeathers");
    // OK is only enabled after an update has judged the name.
    E->UpdateTree(0.05f);
    EXPECT_TRUE(E->GetButton("Book\\BtnOk")->GetEnabled());
    E->KeyDown(13);
    EXPECT_TRUE(E->GetResult());
    EXPECT_EQ(E->GetPlayerName(), "WrenFeathers");
}

// A taken name is matched without regard to letter case: "pLAYER" and "PLAYER" meet "Player",
// while "Players" does not. An empty name disables OK without showing the note.
TEST_F(ProfileWindowsTest, ATakenNameInOtherCaseDisablesOk) {
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow());
    auto* Box = static_cast<TGEditBox*>(E->GetWidget("Book\\EBName"));
    TGButton* Ok = E->GetButton("Book\\BtnOk");
    TGWidget* Note = E->GetWidget("Book\\ProfileExists");
    EXPECT_TRUE(E->GetButton("Book\\BtnCancel")->GetVisible());
    struct Case {
        const char* Name;
        bool OkEnabled;
        bool NoteVisible;
    } Cases[] = {
        {"pLAYER", false, true}, {"Players", true, false}, {"", false, false}, {"PLAYER", false, true}};
    for (const Case& C : Cases) {
        Box->SetData(C.Name);
        E->Update(0.01f);
        EXPECT_EQ(Ok->GetEnabled(), C.OkEnabled) << C.Name;
        EXPECT_EQ(Note->GetVisible(), C.NoteVisible) << C.Name;
    }
    // The last case left "PLAYER" in the box, so OK does nothing; Escape then cancels, because
    // Cancel is visible.
    E->BtnOkClick();
    EXPECT_FALSE(E->GetResult());
    EscapeKey(*E);
    EXPECT_FALSE(E->GetResult());
    EXPECT_TRUE(Closing(*E)) << "Escape cancelled";
}

TEST_F(ProfileWindowsTest, EscapeIsIgnoredWhileCancelIsHidden) {
    // With no profile left the window shows no Cancel; enabling the button here still does not
    // make Escape cancel.
    GameData->DeletePlayer(0);
    TGPtr<TGWidget> Below(new TGWidget());
    Below->SetVisible(true);
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow(nullptr, Below.get()));
    E->GetButton("Book\\BtnCancel")->SetEnabled(true);
    auto* Box = static_cast<TGEditBox*>(E->GetWidget("Book\\EBName"));
    Box->SetData("Wren");
    E->Update(0.01f);
    EscapeKey(*E);
    EXPECT_TRUE(E->GetVisible());
    EXPECT_TRUE(Below->GetVisible());
    // Accepting the name hides the widget the window was opened over, which Escape left visible.
    E->KeyDown(13);
    EXPECT_TRUE(E->GetResult());
    EXPECT_FALSE(Below->GetVisible());
}

TEST_F(ProfileWindowsTest, ConfirmationShowsItsQuestionAndAnswers) {
    // The window reads these two values when it is made: the title is shown as it stands, and the
    // text is looked up in the dictionary.
    ConfirmTitle = "DELETE PROFILE";
    ConfirmText = "$Delete this profile?$";
    TGPtr<TConfirmationWindow> C(new TConfirmationWindow());
    EXPECT_EQ(C->GetLabel("Win\\Title")->GetText()->GetFormattedData(), u"DELETE PROFILE");
    EXPECT_EQ(C->GetLabel("Win\\Text")->GetText()->GetFormattedData(), u"Forget this player?");
    EXPECT_FALSE(C->CoversEntireScreen());
    // Yes sets IsYes and No clears it, whatever it held before.
    C->GetButton("Win\\BtnYes")->OnClick(nullptr);
    EXPECT_TRUE(IsYes);
    C->GetButton("Win\\BtnNo")->OnClick(nullptr);
    EXPECT_FALSE(IsYes);
}

// Deleting the current first profile makes the next one, Guest2, current.
TEST_F(ProfileWindowsTest, DeletingTheCurrentProfileSelectsAnother) {
    FillTo(3);
    GameData->SelectPlayer(0);
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->Confirm = [](const std::string&, const std::string&) { return true; };
    W->BtnDeleteClick();
    ASSERT_NE(GameData->GetCurrentPlayer(), nullptr);
    EXPECT_EQ(GameData->GetCurrentPlayer()->GetName(), "Guest2");
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Guest2*", "Guest3"}));
}

// The name window never hands on an empty name: OK stays disabled and Enter does nothing; and the
// selection window makes no profile of an empty name from elsewhere, which the game data would
// refuse with an error.
TEST_F(ProfileWindowsTest, AnEmptyNameIsRefused) {
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow());
    E->Update(0.01f);
    // An empty name leaves OK disabled; Enter and a click on OK both do nothing, and the window
    // stays open.
    EXPECT_FALSE(E->GetButton("Book\\BtnOk")->GetEnabled());
    E->KeyDown(CVkReturn);
    E->BtnOkClick();
    EXPECT_FALSE(E->GetResult());
    EXPECT_TRUE(E->GetVisible());

    // The game data throws on an empty name, so the window must stop an empty name before it gets
    // that far.
    EXPECT_THROW(GameData->CreateNewPlayer(""), Exception) << "what the window must never reach";
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    // AskName answers yes with an empty name; the window makes no profile, does not start the
    // intro and stays shown.
    W->AskName = [](std::string& Name) {
        Name.clear();
        return true;
    };
    W->BtnNewClick();
    EXPECT_EQ(GameData->GetCount(), 1);
    EXPECT_FALSE(W->ShowIntro);
    EXPECT_TRUE(W->GetVisible());
}

// From the keyboard: the question starts on "no", Tab and Enter answer "yes", Escape "no".
TEST_F(ProfileWindowsTest, TheConfirmationAnswersFromTheKeyboard) {
    for (const bool TabFirst : {false, true}) {
        SCOPED_TRACE(TabFirst);
        // IsYes starts opposite to the expected answer, so only the key can set it. Without Tab,
        // Enter presses the focused No (true becomes false); with Tab, Enter presses Yes (false
        // becomes true).
        IsYes = !TabFirst;
        TGPtr<TConfirmationWindow> C(new TConfirmationWindow());
        C->Activate();
        ASSERT_EQ(C->GetFocusedWidget(), C->GetButton("Win\\BtnNo"));
        if (TabFirst) {
            Key(*C, CVkTab);
            // The focused button shows as bsOver.
            EXPECT_EQ(C->GetButton("Win\\BtnYes")->GetButtonState(), bsOver) << "the focus shows";
        }
        Key(*C, CVkReturn);
        EXPECT_EQ(IsYes, TabFirst);
        EXPECT_TRUE(Closing(*C));
    }
    IsYes = true;
    TGPtr<TConfirmationWindow> C(new TConfirmationWindow());
    C->Activate();
    EscapeKey(*C);
    EXPECT_FALSE(IsYes);
    EXPECT_TRUE(Closing(*C));
}

TEST_F(ProfileWindowsTest, TheSelectionWindowStartsOnPlayAndEscapeClosesItAsPlay) {
    ASSERT_NE(AD, nullptr);
    FillTo(2);
    GameData->SelectPlayer(0);
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->Activate();
    // Focus starts on OK. Two Tabs pass BtnPlayer01 and reach BtnPlayer02, because New and Delete
    // take no focus.
    EXPECT_EQ(W->GetFocusedWidget(), W->GetButton("BtnOk")) << "Enter plays at once";
    Key(*W, CVkTab);
    Key(*W, CVkTab);
    ASSERT_EQ(W->GetFocusedWidget(), W->GetButton("BtnPlayer02"));
    Key(*W, CVkSpace);
    EXPECT_EQ(GameData->GetCurrentPlayer()->GetName(), "Guest2") << "Space pressed the focused name";
    // The volume is set after Space selected Guest2, so the device only gets 35 if Escape applies
    // the current profile's volumes as Play does.
    GameData->GetCurrentPlayer()->GetBriefInfo()->SoundVolume = 35;
    EscapeKey(*W);
    EXPECT_TRUE(Closing(*W));
    EXPECT_EQ(AD->GetSoundVolume(), 35) << "closed as Play";
}

// Typing a name, Space neither types (a refused character) nor presses a button; Enter there
// means OK, but on a focused button it presses that button.
TEST_F(ProfileWindowsTest, KeysInTheNameWindow) {
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow());
    TGEditBox* Box = ShowWithTheNameBoxFocused(*E);
    ASSERT_EQ(E->GetFocusedWidget(), Box);
    for (char C : std::string("Wren"))
        E->KeyPress(std::uint8_t(C));
    // Space as a key down, a typed character and a key up: none of the three adds a character or
    // closes the window.
    E->KeyDown(CVkSpace);
    E->KeyPress(std::uint8_t(' '));
    E->KeyUp(CVkSpace);
    E->UpdateTree(0.05f);
    EXPECT_EQ(Box->GetData(), "Wren");
    EXPECT_TRUE(E->GetVisible());
    EXPECT_FALSE(E->GetResult());

    // The document gives Cancel no focus, so it is allowed here, and Tab is pressed until Cancel
    // holds the focus.
    E->GetButton("Book\\BtnCancel")->SetAllowFocus(true);
    while (E->GetFocusedWidget() != E->GetButton("Book\\BtnCancel"))
        Key(*E, CVkTab);
    Key(*E, CVkReturn);
    EXPECT_FALSE(E->GetResult()) << "Enter pressed the focused Cancel, not OK";
    EXPECT_EQ(E->GetState(), wsHiding);
}

// A window document without a widget the window works with, or with one of another class there,
// is one data error naming the document and the widget; the window still opens and closes.
TEST_F(ProfileWindowsTest, BrokenDocumentsAreOneDataErrorEach) {
    struct Case {
        const char* File;
        std::string Document;
        const char* Line;
    };
    std::string Players;
    for (int I = 1; I <= 5; ++I)
        Players +=
            I == 3 ? Widget("BtnPlayer03", "TGLabel")
                   : Widget("BtnPlayer0" + std::to_string(I), "TGButton", Widget("Selector", "TGPicture"));
    // Each document lacks or mis-classes exactly one widget its window needs, and Line is the
    // message expected for it.
    const Case Cases[] = {
        {"Confirmation.win",
         Window("Confirmation", Widget("Win", "TGWidget",
                                       Widget("Title", "TGLabel") + Widget("Text", "TGLabel") +
                                           Widget("BtnYes", "TGButton"))),
         "Widget \"Win\\BtnNo\" not found"},
        {"SelectProfileWindow.win",
         Window("SelectProfileWindow", Widget("BtnOk", "TGButton") + Widget("BtnNew", "TGButton") +
                                           Widget("BtnDelete", "TGButton") + Players),
         "Widget \"BtnPlayer03\" is a TGLabel, not a TGButton"},
        {"EnterNameWindow.win",
         Window("EnterNameWindow", Widget("Book", "TGWidget",
                                          Widget("BtnOk", "TGButton") + Widget("BtnCancel", "TGButton") +
                                              Widget("ProfileExists", "TGLabel"))),
         "Widget \"Book\\EBName\" not found"},
    };
    // Three profiles, so the third name slot, the mis-classed one, has a profile to show.
    FillTo(3);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        // Every broken document is in place before any window is made.
        Env.Root.Put(std::string("data/Resources/win/") + C.File, C.Document);
    }
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        // The capture gathers only the data errors reported while this window lives.
        TDataErrorCapture Errors;
        TGPtr<TFadeWindow> W;
        const std::string File = C.File;
        if (File == "Confirmation.win") W.reset(new TConfirmationWindow());
        if (File == "SelectProfileWindow.win") W.reset(new TSelectProfileWindow());
        if (File == "EnterNameWindow.win") W.reset(new TEnterNameWindow());
        ASSERT_TRUE(W);
        EXPECT_EQ(Errors.Lines, std::vector<std::string>{"gloamwick: win\\" + File + ": " + C.Line});
        W->Activate();
        // Updates before and after Escape let the window show, fade out and end up hidden within
        // the three steps of 0.05 s.
        for (int I = 0; I < 3; ++I)
            W->UpdateTree(0.05f);
        EscapeKey(*W);
        for (int I = 0; I < 3; ++I)
            W->UpdateTree(0.05f);
        EXPECT_FALSE(W->GetVisible()) << "Escape closes it";
        // Opening, updating and closing the window add no second report.
        EXPECT_EQ(Errors.Lines.size(), 1u) << "reported once";
    }
}

} // namespace
