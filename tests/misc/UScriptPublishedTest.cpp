// The engine's published classes as scripts see them: each class's description and parent, and
// its published properties and methods read, written and called from a script.
#include "DataErrorCapture.h"
#include "UFadeWindow.h"
#include "UGAnimation.h"
#include "UGClassDesc.h"
#include "UGEditBox.h"
#include "UGEnvelope.h"
#include "UGFont.h"
#include "UGSound.h"
#include "UGSymbol.h"
#include "UGText.h"
#include "UGWindow.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// For each class, the description found by name must carry that name and a parent with the
// expected name. The listed member must be one of its properties or methods.
TEST(PublishedClassDescTest, EveryPublishedClassHasItsDescriptionBelowItsParent) {
    const struct {
        const char* Class;
        const char* Parent;
        const char* Member; // one of its own
    } Cases[] = {
        {"TGGraphic", "TGObject", "Width"},       {"TGGraphicCollection", "TGGraphic", "RemoveFinished"},
        {"TGSymbol", "TGGraphic", "Color"},       {"TGFont", "TGObject", "SelfColor"},
        {"TGText", "TGGraphic", "LineSpacing"},   {"TGTextTag", "TGObject", "Width"},
        {"TGVarSeq", "TGObject", "Name"},         {"TGRealEnv", "TGVarSeq", "CurvedByDefault"},
        {"TGIntegerEnv", "TGVarSeq", "Rounding"}, {"TGColorEnv", "TGVarSeq", "GetColorValue"},
        {"TGAnimation", "TGGraphic", "Looped"},   {"TGWidget", "TGObject", "Visible"},
        {"TGPicture", "TGWidget", "Gfx"},         {"TGWindow", "TGPicture", "FocusedWidget"},
        {"TGEditBox", "TGWidget", "MaxLength"},   {"TGAudio", "TGObject", "Volume"},
        {"TGSound", "TGAudio", "Volume"},         {"TFadeWindow", "TGWindow", "FadeValue"},
    };
    for (const auto& Case : Cases) {
        const TGClassDesc* Desc = FindClassDesc(Case.Class);
        ASSERT_NE(Desc, nullptr) << Case.Class;
        EXPECT_EQ(Desc->GetName(), Case.Class);
        ASSERT_NE(Desc->GetParent(), nullptr) << Case.Class;
        EXPECT_EQ(Desc->GetParent()->GetName(), Case.Parent) << Case.Class;
        EXPECT_TRUE(Desc->FindProperty(Case.Member) || Desc->FindMethod(Case.Member))
            << Case.Class << "." << Case.Member;
    }
    // A class without a description of its own is described by its nearest described ancestor.
    TGPtr<TGModMusic> Music(new TGModMusic());
    // TGModMusic resolves to TGSound's description.
    EXPECT_EQ(ClassDescOf(Music.get()), FindClassDesc("TGSound"));
}

class ScriptPublishedTest : public ::testing::Test {
protected:
    // SetUp gives the objects known starting values that the cases read back, then registers all
    // of them under O.
    void SetUp() override {
        Collection->SetWidth(64);
        // This colour reads back in a script as "ff102030" and must survive the refused writes in
        // a later test.
        Symbol->SetColor(TGColor(0xFF102030u));
        Symbol->SetBlending(bAdd);
        Font->SetHeight(12);
        // Kerning is set only for the pair A then V, so GetKernAmount(65, 86) gives -1.5 and the
        // reversed pair gives 0.
        Font->SetKernAmount(u'A', u'V', -1.5f);
        Window->SetName("Main");
        Window->SetWidth(800);
        Button->SetName("BtnOk");
        Add("Collection", Collection.get());
        Add("Symbol", Symbol.get());
        Add("Font", Font.get());
        Add("Text", Text.get());
        Add("Real", Real.get());
        Add("Int", Int.get());
        Add("Color", Color.get());
        Add("Anim", Anim.get());
        Add("Window", Window.get());
        Add("Button", Button.get());
        Add("Edit", Edit.get());
        Add("Sound", Sound.get());
        Add("Fade", Fade.get());
    }
    // Passing false registers the object under O, not as a script global.
    void Add(const char* Name, TGObject* Object) { Processor.AddObject(Name, Object, false); }
    // The script is named "test", so reported errors start "test:1:". The result comes back as a
    // string.
    std::string Run(const std::string& Script) { return Processor.Eval(Script, "test").AsString(); }

    TScriptProcessor Processor;
    TGPtr<TGGraphicCollection> Collection{new TGGraphicCollection()};
    TGPtr<TGSymbol> Symbol{new TGSymbol()};
    TGPtr<TGFont> Font{new TGFont()};
    TGPtr<TGText> Text{new TGText()};
    TGPtr<TGRealEnv> Real{new TGRealEnv()};
    TGPtr<TGIntegerEnv> Int{new TGIntegerEnv()};
    TGPtr<TGColorEnv> Color{new TGColorEnv()};
    TGPtr<TGAnimation> Anim{new TGAnimation()};
    TGPtr<TGWindow> Window{new TGWindow()};
    TGPtr<TGWidget> Button{new TGWidget()};
    TGPtr<TGEditBox> Edit{new TGEditBox()};
    TGPtr<TGSound> Sound{new TGSound()};
    TGPtr<TFadeWindow> Fade{new TFadeWindow()};
};

TEST_F(ScriptPublishedTest, ScriptsReachThePublishedMembers) {
    const struct {
        const char* Script;
        const char* Expected;
    } Cases[] = {
        // Graphics: the extent of every graphic, a collection's own, a symbol's tint and blending.
        {"String(O.Collection.Width) + '/' + O.Collection.Height + '/' + O.Collection.Count", "64/0/0"},
        {"O.Collection.Height = 48; O.Collection.RemoveFinished = false; "
         "O.Collection.Height + '/' + O.Collection.RemoveFinished",
         "48/false"},
        {"O.Symbol.Color.toString(16) + '/' + O.Symbol.Blending", "ff102030/3"},
        {"String(O.Symbol.Graphic === null && O.Symbol.Instance === null)", "true"},
        // Fonts and texts.
        {"String(O.Font.Height) + '/' + O.Font.GetKernAmount(65, 86) + '/' + O.Font.GetKernAmount(86, 65)",
         "12/-1.5/0"},
        {"O.Font.SystemFontSettings = 'Arial,12'; O.Font.SelfColor = 0x80FFFFFF; "
         "O.Font.SystemFontSettings + '/' + O.Font.SelfColor.toString(16)",
         "Arial,12/80ffffff"},
        {"O.Text.Data = 'Hello'; O.Text.Align = 2; O.Text.LineSpacing = 1.5; O.Text.X = 4; "
         "O.Text.Data + '/' + O.Text.Align + '/' + O.Text.LineSpacing + '/' + O.Text.X + '/' + O.Text.Font",
         "Hello/2/1.5/4/null"},
        // Value sequences.
        {"O.Real.SetRealValue(0, 1); O.Real.SetRealValue(100, 3); O.Real.Name = 'Alpha'; "
         "O.Real.GetRealValue(50) + '/' + O.Real.Count + '/' + O.Real.TotalTime() + '/' + O.Real.Name",
         "2/2/100/Alpha"},
        {"O.Int.SetIntValue(0, 10); O.Int.SetIntValue(10, 20); String(O.Int.GetIntValue(5))", "15"},
        // A colour sequence keys red, green and blue; alpha is not its business.
        {"O.Color.SetColorValue(0, 0xFF336699); O.Color.GetColorValue(0).toString(16)", "336699"},
        // Animations.
        {"O.Anim.Looped = true; O.Anim.Speed = 2; O.Anim.SpeedEnv = 'x'; "
         "O.Anim.Looped + '/' + O.Anim.Speed + '/' + O.Anim.Count + '/' + O.Anim.TotalTime + '/' + "
         "O.Anim.SpeedEnv",
         "true/2/0/0/x"},
        // Widgets and windows: their own members and a window's widget references.
        {"O.Button.Left = 10; O.Button.Top = 20; O.Button.Visible = false; O.Button.Color = 0xFF00FF00; "
         "O.Button.Left + '/' + O.Button.Top + '/' + O.Button.Visible + '/' + O.Button.Color.toString(16)",
         "10/20/false/ff00ff00"},
        {"O.Window.FocusedWidget + '/' + O.Window.Name + '/' + O.Window.Width + '/' + O.Window.Parent",
         "null/Main/800/null"},
        // Edit boxes.
        {"O.Edit.MaxLength = 5; O.Edit.Data = 'abc'; O.Edit.Data + '/' + O.Edit.MaxLength + '/' + "
         "O.Edit.LineCount",
         "abc/5/1"},
        // Sounds: the setter keeps the volume in range.
        {"O.Sound.Volume = 50; var Was = O.Sound.Volume; O.Sound.Volume = 150; Was + '/' + O.Sound.Volume",
         "50/100"},
        // Fade windows, with what every window offers.
        {"O.Fade.FadeValue = 0.5; O.Fade.LastFadedWidget = O.Button; O.Fade.FadeValue + '/' + O.Fade.Paused "
         "+ "
         "'/' + O.Fade.FadeState + '/' + O.Fade.LastFadedWidget.Name + '/' + O.Fade.Visible",
         "0.5/false/0/BtnOk/true"},
    };
    // Results are compared as strings. Null object references print as "null", booleans as true or
    // false, and colours as unsigned values shown with toString(16).
    for (const auto& Case : Cases)
        EXPECT_EQ(Run(Case.Script), Case.Expected) << Case.Script;
}

TEST_F(ScriptPublishedTest, ScriptWritesReachTheObjects) {
    Run("O.Symbol.Color = 0x80FFFFFF; O.Symbol.TextureFilter = 2; O.Fade.LastFadedWidget = O.Button; "
        "O.Edit.Data = 'Name'; O.Anim.ElapsedTime = 0; O.Fade.FadeValue = 0.25");
    // Writes from a single script land in the C++ objects. For example, TextureFilter 2 reads back
    // as tfPoint, and LastFadedWidget points to the registered button.
    EXPECT_EQ(Symbol->GetColor().Value(), 0x80FFFFFFu);
    EXPECT_EQ(Symbol->GetTextureFilter(), tfPoint);
    EXPECT_EQ(Fade->GetLastFadedWidget(), Button.get());
    EXPECT_EQ(Edit->GetData(), "Name");
    EXPECT_FLOAT_EQ(Fade->GetFadeValue(), 0.25f);
}

TEST_F(ScriptPublishedTest, WrongValuesAreScriptErrorsThatLeaveTheObjectAlone) {
    // Each bad write or call returns Empty and is reported once, with the script name and line.
    // None of them changes the object.
    TDataErrorCapture Errors;
    std::vector<std::string>& Reported = Errors.Lines;
    const struct {
        const char* Script;
        const char* Message; // part of the report
    } Cases[] = {
        {"O.Symbol.Color = -1", "test:1: Script error: Error: -1 is out of the range of LongWord"},
        {"O.Symbol.Color = 0x100000000", "4294967296 is out of the range of LongWord"},
        {"O.Fade.LastFadedWidget = O.Font", "TGFont is not a TGWidget"},
        // A window keeps only widgets of its own tree: scripts do not hand it others.
        {"O.Window.FocusedWidget = O.Button", "Property \"FocusedWidget\" of \"Window\" is read-only"},
        {"O.Font.Count = 3", "Property \"Count\" of \"Font\" is read-only"},
        {"O.Font.GetKernAmount(65)", "takes 2 arguments"},
    };
    for (const auto& Case : Cases) {
        // Clearing the capture before each case makes the count refer to that case alone.
        Reported.clear();
        EXPECT_TRUE(Processor.Eval(Case.Script, "test").IsEmpty()) << Case.Script;
        ASSERT_EQ(Reported.size(), 1u) << Case.Script;
        // The cases cover -1 and 0x100000000, both outside a colour's 32-bit unsigned range. They
        // also cover a font where a widget is required, two read-only properties, and a method
        // called with too few arguments.
        EXPECT_NE(Reported[0].find(Case.Message), std::string::npos) << Reported[0];
    }
    // The values from SetUp survive every refused write.
    EXPECT_EQ(Symbol->GetColor().Value(), 0xFF102030u);
    EXPECT_EQ(Fade->GetLastFadedWidget(), nullptr);
    EXPECT_EQ(Window->GetFocusedWidget(), nullptr);
    EXPECT_EQ(Font->GetCount(), 0);
}

} // namespace
