// The first window of the program: the studio logo, then the extra logo pictures found beside the
// game data up to the first gap, each run to its end by a click or the switch "NoSplash"; Escape
// skips them; once hidden the sounds stop and the main menu follows, unless the program closes.
#include "USplashScreen.h"

#include "AppTestSupport.h"
#include "OfflineSoundGame.h"
#include "UApp.h"
#include "UGAnimation.h"
#include "UGAudioDevice.h"
#include "UGAudioState.h"
#include "UGImageCodecs.h"
#include "UGLivePicture.h"
#include "UGMixerOffline.h"
#include "UGMixerTestSupport.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UMainForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace {

// A picture of one colour, as a PNG file's bytes.
std::string Png(int Width, int Height) {
    std::vector<std::uint8_t> Bits(std::size_t(Width * Height * 4), 0xC0);
    return EncodePng(Bits.data(), Width, Height);
}

// A logo animation of 800 x 600 lasting 1 s: a backdrop channel, then the channel that shows the
// logo picture.
std::string LogoAni(const std::string& Picture) {
    return "<Animation OriginX=\"0\" OriginY=\"0\" Width=\"800\" Height=\"600\">"
           "<Channel ClassId=\"LivePicture\" Caption=\"Back\" Visible=\"True\">"
           "<GfxURL><Term T=\"0\" Value=\"Logos\\Back.png\"/></GfxURL>"
           "<X><Term T=\"0\" Value=\"0\"/><Term T=\"1000\" Value=\"0\"/></X></Channel>"
           "<Channel ClassId=\"LivePicture\" Caption=\"Logo\" Visible=\"True\">"
           "<GfxURL><Term T=\"0\" Value=\"" +
           Picture + "\"/></GfxURL></Channel></Animation>";
}

class SplashScreenTest : public ::testing::Test {
protected:
    // Starts the application over a splash whose template has the "Logos" picture (or not) and
    // with the extra logo files of the numbers given beside the data.
    void Start(const std::set<int>& ExtraLogos, bool WithLogosPicture = true) {
        AppIsClosing = false;
        AppCanUnclose = true;
        Env.Root.Put(
            "data/Resources/win/SplashScreen.win",
            "<Widget Name=\"SplashScreen\" ClassName=\"TGWindow\" Left=\"0\" Top=\"0\" Width=\"800\" "
            "Height=\"600\">" +
                std::string(WithLogosPicture ? "<Widget Name=\"Logos\" ClassName=\"TGPicture\" Left=\"0\" "
                                               "Top=\"0\" Width=\"10\" Height=\"10\"/>"
                                             : "") +
                "</Widget>");
        Env.Root.Put("data/Resources/gfx/Logos/Back.png", Png(4, 4));
        Env.Root.Put("data/Resources/gfx/Logos/Studio.png", Png(4, 4));
        Env.Root.Put("data/Resources/gfx/Logos/BrindleLogo.ani", LogoAni("Logos\\Studio.png"));
        Env.Root.Put("data/Resources/gfx/Logos/HarbourLogo.ani", LogoAni("Logos\\Studio.png"));
        for (int N : ExtraLogos)
            Env.Root.Put("data/logos/Logo0" + std::to_string(N) + ".png", Png(2 + N, 2));
        A.reset(new TOfflineSoundGame(Env.Params()));
        A->Initialize();
        Screen.reset(new TSplashScreen());
        Screen->ShowNext = [this] { ++NextShown; };
    }
    void TearDown() override {
        Screen.reset();
        if (A) A->Finalize();
        A.reset();
        AppIsClosing = false;
        AppCanUnclose = true;
    }
    // The picture the shown logo's second channel draws, or null.
    TGResource* ShownPicture() const {
        auto* Logo = dynamic_cast<TGAnimation*>(Screen->GetPicture("Logos")->GetPicture()->GetInstance());
        if (!Logo) return nullptr;
        auto* Channel = dynamic_cast<TGLivePicture*>(Logo->GetChannel(1));
        return Channel ? Channel->GetGfxURLSeq()->GetResValue(0) : nullptr;
    }
    // Runs every logo by clicks: the picture of each logo shown, in order, until the splash hides.
    std::vector<std::string> ClickThrough() {
        std::vector<std::string> Shown;
        for (int Step = 0; Step < 20 && NextShown == 0; ++Step) {
            const int Before = Screen->GetMode();
            Screen->UpdateTree(0.01f);
            if (Screen->GetMode() != Before && ShownPicture()) Shown.push_back(ShownPicture()->GetURL());
            Screen->GetPicture("Logos")->Click();
        }
        return Shown;
    }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    TGPtr<TSplashScreen> Screen;
    int NextShown = 0;
};

TEST_F(SplashScreenTest, ExtraLogosEndAtTheFirstMissingFile) {
    struct Case {
        std::set<int> Files;
        std::vector<std::string> Shown;
    };
    const Case Cases[] = {
        {{}, {"Logos\\Studio.png"}},
        {{1, 2, 4}, {"Logos\\Studio.png", "logos\\Logo01.png", "logos\\Logo02.png"}},
        {{2, 3}, {"Logos\\Studio.png"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Files.size());
        TearDown();
        NextShown = 0;
        for (const char* Name :
             {"logos/Logo01.png", "logos/Logo02.png", "logos/Logo03.png", "logos/Logo04.png"})
            std::filesystem::remove(Env.Data + "/" + Name);
        Start(C.Files);
        EXPECT_EQ(Screen->GetLogosCount(), int(C.Shown.size()) - 1);
        EXPECT_EQ(ClickThrough(), C.Shown);
        EXPECT_EQ(NextShown, 1);
    }
}

TEST_F(SplashScreenTest, TheLogoFillsTheScreenAndRunsItsTimeWithoutAClick) {
    Start({});
    Screen->UpdateTree(0.01f);
    TGPicture* Logos = Screen->GetPicture("Logos");
    EXPECT_EQ(Screen->GetMode(), 0);
    EXPECT_FLOAT_EQ(Logos->GetWidth(), 800);
    EXPECT_FLOAT_EQ(Logos->GetHeight(), 600);
    Screen->UpdateTree(0.5f);
    EXPECT_EQ(NextShown, 0);
    Screen->UpdateTree(0.6f);
    Screen->UpdateTree(0.01f);
    EXPECT_EQ(NextShown, 1);
}

TEST_F(SplashScreenTest, NoSplashPassesEveryLogoInConsecutiveUpdates) {
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path(Env.Root.Path());
    Env.Root.Put("configs/NoSplash.cnf", "");
    Start({1, 2});
    std::vector<int> Modes;
    for (int I = 0; I < 3; ++I) {
        Screen->UpdateTree(0.01f);
        Modes.push_back(Screen->GetMode());
    }
    EXPECT_EQ(Modes, (std::vector<int>{0, 1, 2}));
    // The update after the last logo starts the hide; the one after it ends it.
    Screen->UpdateTree(0.01f);
    Screen->UpdateTree(0.01f);
    std::filesystem::current_path(Previous);
    EXPECT_EQ(Screen->GetMode(), 2);
    EXPECT_EQ(NextShown, 1);
}

TEST_F(SplashScreenTest, EscapeGoesStraightOnAndStopsTheSounds) {
    Env.Root.Put("data/Resources/sfx/Chime.wav", mixertest::SineWav(440, 2));
    Start({1});
    Screen->UpdateTree(0.01f);
    TGAudioState* Chime = AD->PlaySfx("Chime.wav");
    ASSERT_FALSE(Chime->GetIsStopped());
    Screen->KeyDown(CVkEscape);
    Screen->UpdateTree(0.01f);
    Screen->UpdateTree(0.01f);
    EXPECT_EQ(NextShown, 1);
    EXPECT_EQ(Screen->GetMode(), 0);
    EXPECT_TRUE(Chime->GetIsStopped());
}

TEST_F(SplashScreenTest, ACloseRequestEndsTheProgramInsteadOfOpeningTheMenu) {
    Start({});
    AppIsClosing = true;
    Screen->UpdateTree(0.01f);
    Screen->UpdateTree(0.01f);
    EXPECT_EQ(NextShown, 0);
    EXPECT_FALSE(AppCanUnclose);
}

TEST_F(SplashScreenTest, WithoutALogoPictureTheSplashGoesStraightOn) {
    Start({1}, false);
    Screen->UpdateTree(0.01f);
    Screen->UpdateTree(0.01f);
    EXPECT_EQ(NextShown, 1);
}

} // namespace
