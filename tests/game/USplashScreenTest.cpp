// The first window of the program: built from the data's template, it wires the demo's widgets
// when the template has them and does without them when it does not.
#include "USplashScreen.h"

#include "AppTestSupport.h"
#include "UApp.h"
#include "UGButton.h"
#include "UGEditBox.h"
#include "UGLabel.h"
#include "UGProgressBar.h"
#include "UGText.h"

#include <gtest/gtest.h>

namespace {

class SplashScreenTest : public ::testing::Test {
protected:
    void Start(const std::string& Children) {
        Env.Root.Put(
            "data/Resources/win/SplashScreen.win",
            "<Widget Name=\"SplashScreen\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" "
            "Height=\"600\">" +
                Children + "</Widget>");
        Env.Root.Put("data/Resources/Dictionary.csv", "Key;ENG\nWelcome, %s!;Good evening, %s.\n");
        A.reset(new TGApp(Env.Params()));
        A->Initialize();
        Screen.reset(new TSplashScreen());
    }
    void TearDown() override {
        Screen.reset();
        if (A) A->Finalize();
    }
    static std::string Widget(const char* Name, const char* Class, const std::string& Inner = "") {
        return std::string("<Widget Name=\"") + Name + "\" ClassName=\"" + Class +
               "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\">" + Inner + "</Widget>";
    }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    TGPtr<TSplashScreen> Screen;
};

TEST_F(SplashScreenTest, ATypedNameIsGreetedWithoutItsMarkup) {
    Start(Widget("NameField", "TGPicture", Widget("NameBox", "TGEditBox")) + Widget("Welcome", "TGLabel"));
    auto* Box = static_cast<TGEditBox*>(Screen->GetWidget("NameField\\NameBox"));
    auto* Welcome = static_cast<TGLabel*>(Screen->GetWidget("Welcome"));
    Screen->Update(0.01f);
    EXPECT_EQ(Welcome->GetText()->GetData(), "");
    Box->SetData("<b>Wren");
    Screen->Update(0.01f);
    EXPECT_EQ(Welcome->GetText()->GetData(), "Good evening, bWren.");
}

TEST_F(SplashScreenTest, NewGameFillsTheBarInItsTime) {
    Start("<Widget Name=\"Menu\" ClassName=\"TGWidget\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"100\">" +
          Widget("BtnPlay", "TGButton") + "</Widget>" +
          "<Widget Name=\"Loading\" ClassName=\"TGProgressBar\" Left=\"0\" Top=\"0\" Width=\"100\" "
          "Height=\"20\" "
          "Min=\"0\" Max=\"100\" Position=\"70\"/>");
    auto* Bar = static_cast<TGProgressBar*>(Screen->GetWidget("Loading"));
    Screen->GetButton("Menu\\BtnPlay")->OnClick(nullptr);
    EXPECT_FLOAT_EQ(Bar->GetPosition(), 0);
    Screen->Update(TSplashScreen::FillSeconds / 2);
    EXPECT_NEAR(Bar->GetPosition(), 50, 0.01);
    Screen->Update(TSplashScreen::FillSeconds);
    EXPECT_FLOAT_EQ(Bar->GetPosition(), 100);
}

TEST_F(SplashScreenTest, ATemplateWithoutTheDemosWidgetsStillShows) {
    Start("");
    EXPECT_NO_THROW(Screen->Update(0.01f));
    EXPECT_EQ(Screen->GetCount(), 0);
}

} // namespace
