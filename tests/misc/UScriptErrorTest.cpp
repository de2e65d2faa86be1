// The program's script processor as a global of the application, and what a failing script does
// to the game: a data error on stderr and the debug output, a notice line on the screen, and the
// end of the program under strict data errors.
#include "AppTestSupport.h"
#include "BlockFontSupport.h"
#include "UGApp.h"
#include "UGBitmap.h"
#include "UGError.h"
#include "UGGraphicsDevice.h"
#include "UGWindow.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const TGColor White(0xFFFFFFFF);
const TGColor Black(0xFF000000);

class ScriptErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        PutBlockFont(Env, "System.fnt");
        PreviousHook = SetDataErrorHook([this](std::string_view Line) { Reported.emplace_back(Line); });
        A.reset(new TGApp(Env.Params()));
        A->Initialize();
        A->AppActivate();
        A->SetShowDebugInfo(false);
    }
    void TearDown() override {
        Window.reset();
        if (A) A->Finalize();
        A.reset();
        SetDataErrorHook(PreviousHook);
    }
    void ShowWindow() {
        GD->SetDefaultClearColor(Black);
        Window.reset(new TGWindow());
        Window->SetWidth(800);
        Window->SetHeight(600);
        Window->Show();
        A->Show(Window.get());
        TGBitmap Unused;
        Frame(Unused);
    }
    void Frame(TGBitmap& Picture, std::int64_t Step = 10) {
        Tick += Step;
        bool Success = false;
        A->Draw(Success, Tick);
        ASSERT_TRUE(Success);
        const std::string File = (std::filesystem::temp_directory_path() /
                                  ("gw-script-error-" + std::to_string(getpid()) + ".png"))
                                     .string();
        GD->SaveLastFrame(File);
        Picture.LoadFromFile(File);
        std::filesystem::remove(File);
    }
    // The first x from the left of row Y that is not white, from x = 3 on.
    static int LineEnd(TGBitmap& Picture, int Y) {
        int X = 3;
        while (X < 800 && Picture.GetPixel(X, Y) == White)
            ++X;
        return X;
    }

    TAppEnvironment Env;
    TGPtr<TGApp> A;
    TGPtr<TGWindow> Window;
    std::int64_t Tick = 0;
    std::vector<std::string> Reported;
    TGDataErrorHook PreviousHook;
};

TEST_F(ScriptErrorTest, TheGlobalProcessorLivesWithTheApplicationAndGoesBeforeTheEngine) {
    ASSERT_EQ(ScriptProcessor, nullptr);
    CreateGlobalScriptProcessor();
    ASSERT_NE(ScriptProcessor, nullptr);
    EXPECT_TRUE(ScriptProcessor->IsMainThread());
    EXPECT_EQ(ScriptProcessor->Eval("1 + 2").AsInteger(), 3);
    EXPECT_THROW(CreateGlobalScriptProcessor(), Exception) << "one processor per program";
    const std::vector<std::string> Names = A->GetGlobals().GetNames();
    ASSERT_GE(Names.size(), 2u);
    EXPECT_EQ(Names[Names.size() - 2], "AnimationComplicationTester");
    EXPECT_EQ(Names.back(), "ScriptProcessor");

    // A global adopted later (the game screen) still reaches the processor when it goes; the
    // engine's globals are still there when the processor goes.
    bool ProcessorAliveForLater = false;
    A->GetGlobals().Adopt("GameScreen", [&] { ProcessorAliveForLater = ScriptProcessor != nullptr; });
    bool LibraryAliveForProcessor = false;
    A->GetGlobals().Adopt("Probe", [&] { LibraryAliveForProcessor = A->GetResourceLibrary() != nullptr; });
    A->Finalize();
    EXPECT_TRUE(ProcessorAliveForLater);
    EXPECT_TRUE(LibraryAliveForProcessor);
    EXPECT_EQ(ScriptProcessor, nullptr);
    A.reset();
}

TEST(ScriptProcessorGlobalTest, NeedsTheApplication) {
    ASSERT_EQ(App, nullptr);
    EXPECT_THROW(CreateGlobalScriptProcessor(), Exception);
    EXPECT_EQ(ScriptProcessor, nullptr);
}

TEST_F(ScriptErrorTest, AFailingScriptIsReportedAndShownAndPlayGoesOn) {
    CreateGlobalScriptProcessor();
    ShowWindow();
    TGBitmap Picture;
    Frame(Picture);
    const int Y = 600 - 2 - 10 + 5; // the bottom notice line
    EXPECT_EQ(LineEnd(Picture, Y), 3) << "no notice before the error";

    const struct {
        const char* Code;
        const char* Script;
        std::string Report; // the data-error line
        std::string Notice; // the line on the screen
    } Cases[] = {
        {"var a = 1;\nundefinedFunction();", "Door.OnClick",
         "gloamwick: Door.OnClick:2: Script error: ReferenceError: identifier 'undefinedFunction' undefined",
         "Script error: ReferenceError: identifier 'undefinedFunction' undefined (Door.OnClick, line 2)"},
        // A failure inside the engine names the line of the script that called it.
        {"var b = 2;\nO.Chest.Missing = 1;", "Chest.OnClick",
         "gloamwick: Chest.OnClick:2: Script error: Error: Object \"UndefinedObject\" has no property "
         "\"Missing\"",
         "Script error: Error: Object \"UndefinedObject\" has no property \"Missing\" (Chest.OnClick, line "
         "2)"},
        {"throw new Error('no key')", "Location_01.OnEnter",
         "gloamwick: Location_01.OnEnter:1: Script error: Error: no key",
         "Script error: Error: no key (Location_01.OnEnter, line 1)"},
    };
    for (const auto& Case : Cases) {
        Reported.clear();
        EXPECT_TRUE(ScriptProcessor->Eval(Case.Code, Case.Script).IsEmpty()) << Case.Script;
        ASSERT_EQ(Reported.size(), 1u) << Case.Script;
        EXPECT_EQ(Reported[0], Case.Report);
        ASSERT_FALSE(A->GetNotices().empty());
        EXPECT_EQ(A->GetNotices().back(), Case.Notice);
    }
    // Play goes on: the processor still runs scripts.
    EXPECT_EQ(ScriptProcessor->Eval("a + 1").AsInteger(), 2);

    // The newest notice at the bottom, the one before it above; one 6-pixel block per character
    // but spaces.
    Frame(Picture);
    auto Blocks = [](const std::string& Text) {
        int Count = 0;
        for (char C : Text)
            if (C > ' ' && C <= '~') ++Count;
        return Count;
    };
    EXPECT_EQ(LineEnd(Picture, Y), std::min(800, 3 + 6 * Blocks(Cases[2].Notice)));
    EXPECT_EQ(LineEnd(Picture, Y - 10), std::min(800, 3 + 6 * Blocks(Cases[1].Notice)));
    EXPECT_EQ(LineEnd(Picture, Y - 20), std::min(800, 3 + 6 * Blocks(Cases[0].Notice)));
    EXPECT_EQ(LineEnd(Picture, Y - 30), 3) << "three notices, three lines";
    EXPECT_EQ(Picture.GetPixel(2, Y), Black);

    // They stay a few seconds, then go.
    Frame(Picture, 3000);
    EXPECT_GT(LineEnd(Picture, Y), 3);
    Frame(Picture, 1500);
    EXPECT_EQ(LineEnd(Picture, Y), 3);
    EXPECT_EQ(LineEnd(Picture, Y - 20), 3);
    EXPECT_TRUE(A->GetNotices().empty());
}

TEST_F(ScriptErrorTest, ANoticeIsOneLine) {
    A->ShowNotice("Script error: SyntaxError: parse error\r\n(Door.OnClick, line 3)");
    ASSERT_EQ(A->GetNotices().size(), 1u);
    EXPECT_EQ(A->GetNotices()[0], "Script error: SyntaxError: parse error  (Door.OnClick, line 3)");
}

TEST_F(ScriptErrorTest, OnlyTheNewestNoticesAreKept) {
    for (int I = 0; I < TGApp::MaxNotices + 2; ++I)
        A->ShowNotice("Notice " + std::to_string(I));
    const std::vector<std::string> Notices = A->GetNotices();
    ASSERT_EQ(int(Notices.size()), TGApp::MaxNotices);
    EXPECT_EQ(Notices.front(), "Notice 2");
    EXPECT_EQ(Notices.back(), "Notice " + std::to_string(TGApp::MaxNotices + 1));
}

TEST(ScriptErrorDeathTest, UnderStrictDataErrorsAScriptErrorEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetStrictDataErrors(true);
            TScriptProcessor Processor;
            Processor.Eval("missing.member = 1", "Chest.OnClick");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(DataErrorExitCode), "Chest.OnClick:1: Script error: ");
}

} // namespace
