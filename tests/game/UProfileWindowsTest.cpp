// The profile windows over a headless application and real game data: the selection window
// follows the profile list, the name window enforces the name rules, the confirmation answers.
#include "AppTestSupport.h"
#include "BlockFontSupport.h"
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

std::string Widget(const std::string& Name, const char* Class, const std::string& Inner = "") {
    return "<Widget Name=\"" + Name + "\" ClassName=\"" + Class +
           "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\">" + Inner + "</Widget>";
}

std::string Window(const char* Name, const std::string& Children) {
    return std::string("<Widget Name=\"") + Name +
           "\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" Height=\"600\">" + Children +
           "</Widget>";
}

class ProfileWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Players;
        for (int I = 1; I <= 5; ++I)
            Players += Widget("BtnPlayer0" + std::to_string(I), "TGButton", Widget("Selector", "TGPicture"));
        Env.Root.Put("data/Resources/win/SelectProfileWindow.win",
                     Window("SelectProfileWindow", Widget("BtnOk", "TGButton") +
                                                       Widget("BtnNew", "TGButton") +
                                                       Widget("BtnDelete", "TGButton") + Players));
        Env.Root.Put(
            "data/Resources/win/EnterNameWindow.win",
            Window(
                "EnterNameWindow",
                Widget("Book", "TGWidget",
                       "<Widget Name=\"EBName\" ClassName=\"TGEditBox\" Left=\"0\" Top=\"0\" Width=\"200\" "
                       "Height=\"20\" FontURL=\"Block.fnt\"/>" +
                           Widget("BtnOk", "TGButton") + Widget("BtnCancel", "TGButton") +
                           Widget("ProfileExists", "TGLabel"))));
        Env.Root.Put(
            "data/Resources/win/Confirmation.win",
            Window("Confirmation", Widget("Win", "TGWidget",
                                          Widget("Title", "TGLabel") + Widget("Text", "TGLabel") +
                                              Widget("BtnYes", "TGButton") + Widget("BtnNo", "TGButton"))));
        PutBlockFont(Env, "Block.fnt");
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\nDelete this profile?;Forget this player?\n");
        A.reset(new TApp(Env.Params()));
        A->Initialize();
        GameData = new TGameData(A.get());
        GameData->Initialize();
    }
    void TearDown() override {
        GameData = nullptr;
        if (A) A->Finalize();
    }
    // Adds profiles until there are Count, named "Guest2", "Guest3", ...
    static void FillTo(int Count) {
        for (int I = GameData->GetCount() + 1; I <= Count; ++I)
            GameData->CreateNewPlayer("Guest" + std::to_string(I));
    }
    static std::vector<std::string> Shown(TSelectProfileWindow& W) {
        std::vector<std::string> Result;
        for (int I = 1; I <= 5; ++I) {
            TGButton* B = W.GetButton("BtnPlayer0" + std::to_string(I));
            if (!B->GetVisible()) continue;
            Result.push_back(B->GetCaption() + (B->GetWidget("Selector")->GetVisible() ? "*" : ""));
        }
        return Result;
    }

    TAppEnvironment Env;
    TGPtr<TApp> A;
};

TEST_F(ProfileWindowsTest, FiveProfilesDisableNewAndDeletingOneEnablesIt) {
    FillTo(5);
    GameData->SelectPlayer(2);
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    EXPECT_FALSE(W->GetButton("BtnNew")->GetEnabled());
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Player", "Guest2", "Guest3*", "Guest4", "Guest5"}));
    std::string Asked;
    W->Confirm = [&](const std::string& Title, const std::string& Text) {
        Asked = Title + "|" + Text;
        return true;
    };
    W->BtnDeleteClick();
    EXPECT_EQ(Asked, "DELETE PROFILE|$Delete this profile?$");
    EXPECT_TRUE(W->GetButton("BtnNew")->GetEnabled());
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Player*", "Guest2", "Guest4", "Guest5"}));
    EXPECT_FALSE(W->ShowIntro);
}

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
    W->GetButton("BtnPlayer03")->OnClick(W->GetButton("BtnPlayer03"));
    EXPECT_EQ(GameData->GetCurrentPlayerIndex(), 2);
    EXPECT_EQ(Shown(*W), (std::vector<std::string>{"Player", "Guest2", "Guest3*"}));
}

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
    EXPECT_TRUE(W->ShowIntro);
    EXPECT_FALSE(W->GetVisible());
}

TEST_F(ProfileWindowsTest, ANameRefusedAfterDeletingTheOnlyProfileStillLeavesOne) {
    TGPtr<TSelectProfileWindow> W(new TSelectProfileWindow());
    W->Confirm = [](const std::string&, const std::string&) { return true; };
    W->AskName = [](std::string&) { return false; };
    W->BtnDeleteClick();
    ASSERT_EQ(GameData->GetCount(), 1);
    EXPECT_NE(GameData->GetCurrentPlayer(), nullptr);
    EXPECT_FALSE(W->ShowIntro);
}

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
        E->EBNameKeyPress(Key, Accept);
        EXPECT_EQ(Accept, C.Accepted) << C.Typed << " + " << int(C.Key);
    }
    int Refused = 0;
    for (char16_t Ch = 32; Ch < 127; ++Ch)
        Refused += TEnterNameWindow::IsRefusedCharacter(Ch);
    EXPECT_EQ(Refused, 32);
}

TEST_F(ProfileWindowsTest, TypingIntoTheShownWindowKeepsTheNameRules) {
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow());
    auto* Box = static_cast<TGEditBox*>(E->GetWidget("Book\\EBName"));
    E->Show();
    for (int I = 0; I < 3 && E->GetFocusedWidget() != Box; ++I)
        E->UpdateTree(0.05f);
    ASSERT_EQ(E->GetFocusedWidget(), Box);
    for (char C : std::string("Wren !Feathers"))
        E->KeyPress(std::uint8_t(C));
    EXPECT_EQ(Box->GetData(), "WrenFeathers");
    E->UpdateTree(0.05f);
    EXPECT_TRUE(E->GetButton("Book\\BtnOk")->GetEnabled());
    E->KeyDown(13);
    EXPECT_TRUE(E->GetResult());
    EXPECT_EQ(E->GetPlayerName(), "WrenFeathers");
}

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
    E->BtnOkClick();
    EXPECT_FALSE(E->GetResult());
    E->KeyDown(27);
    EXPECT_FALSE(E->GetResult());
}

TEST_F(ProfileWindowsTest, EscapeIsIgnoredWhileCancelIsHidden) {
    GameData->DeletePlayer(0);
    TGPtr<TGWidget> Below(new TGWidget());
    Below->SetVisible(true);
    TGPtr<TEnterNameWindow> E(new TEnterNameWindow(nullptr, Below.get()));
    E->GetButton("Book\\BtnCancel")->SetEnabled(true);
    auto* Box = static_cast<TGEditBox*>(E->GetWidget("Book\\EBName"));
    Box->SetData("Wren");
    E->Update(0.01f);
    E->KeyDown(27);
    EXPECT_TRUE(Below->GetVisible());
    E->KeyDown(13);
    EXPECT_TRUE(E->GetResult());
    EXPECT_FALSE(Below->GetVisible());
}

TEST_F(ProfileWindowsTest, ConfirmationShowsItsQuestionAndAnswers) {
    ConfirmTitle = "DELETE PROFILE";
    ConfirmText = "$Delete this profile?$";
    TGPtr<TConfirmationWindow> C(new TConfirmationWindow());
    EXPECT_EQ(C->GetLabel("Win\\Title")->GetText()->GetFormattedData(), u"DELETE PROFILE");
    EXPECT_EQ(C->GetLabel("Win\\Text")->GetText()->GetFormattedData(), u"Forget this player?");
    EXPECT_FALSE(C->CoversEntireScreen());
    C->GetButton("Win\\BtnYes")->OnClick(nullptr);
    EXPECT_TRUE(IsYes);
    C->GetButton("Win\\BtnNo")->OnClick(nullptr);
    EXPECT_FALSE(IsYes);
}

} // namespace
