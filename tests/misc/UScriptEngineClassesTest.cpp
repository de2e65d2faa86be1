// Scripts reaching the concrete widgets, bitmaps, buffers, textures and meshes through their
// class descriptions: reads, writes and calls that change the engine objects, and the writes
// that are refused.
#include "DataErrorCapture.h"
#include "UGBitmap.h"
#include "UGButton.h"
#include "UGDeviceState.h"
#include "UGError.h"
#include "UGLabel.h"
#include "UGProgressBar.h"
#include "UGTexture.h"
#include "UGTriMesh.h"
#include "UGVertexBuffer.h"
#include "UScriptProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptEngineClassesTest : public ::testing::Test {
protected:
    // The cases in a test share these objects, so a later case sees what an earlier one wrote.
    // Scripts reach each object as O.<Name>.
    void SetUp() override {
        Button->SetName("BtnPlay");
        Button->SetCaption("Play");
        Face->SetExtent({40, 20, 0});
        Bitmap->SetSize(2, 1);
        // 0xFF00FF80 is the pixel that the script cases read back in hex.
        Bitmap->SetPixel(0, 0, TGColor(0xFF00FF80u));
        Bitmap->SetPixel(1, 0, TGColor(0x00000000u));
        Add("Button", Button.get());
        Add("Box", Box.get());
        Add("Label", Label.get());
        Add("Bar", Bar.get());
        Add("Face", Face.get());
        Add("Bitmap", Bitmap.get());
        Add("Copy", Copy.get());
        Add("Vertices", Vertices.get());
        Add("State", State.get());
        Add("Mesh", Mesh.get());
    }
    // Clears the state-1 face that scripts may have set to Face, so the button keeps no face after
    // the test.
    void TearDown() override { Button->SetGfx(bsOver, nullptr); }
    void Add(const char* Name, TGObject* Object) { Processor.AddObject(Name, Object, false); }
    // A refused or failing script yields an empty value, whose string form is what Run returns.
    std::string Run(const std::string& Script) { return Processor.Eval(Script, "test").AsString(); }

    TScriptProcessor Processor;
    TGPtr<TGButton> Button{new TGButton()};
    TGPtr<TGCheckBox> Box{new TGCheckBox()};
    TGPtr<TGLabel> Label{new TGLabel()};
    TGPtr<TGProgressBar> Bar{new TGProgressBar()};
    TGPtr<TGGraphic> Face{new TGGraphic()};
    TGPtr<TGBitmap> Bitmap{new TGBitmap()};
    TGPtr<TGBitmap> Copy{new TGBitmap()};
    TGPtr<TGVertexBuffer> Vertices{new TGVertexBuffer()};
    TGPtr<TGDeviceState> State{new TGDeviceState()};
    TGPtr<TGTriList> Mesh{new TGTriList()};
};

// The SetPixel case must run before the copy case: Copy reads 7f010203 at (1, 0) only because of
// the earlier write. Setting Copy's width and height first gives Bits the right size to accept the
// 8 bytes.
TEST_F(ScriptEngineClassesTest, ScriptsReadAndWriteThePublishedMembers) {
    const struct {
        const char* Script;
        const char* Expected;
    } Cases[] = {
        // A button: its caption, its face's state (not the widget's) and a face per state.
        {"O.Button.Caption + '/' + O.Button.State + '/' + O.Button.Name + '/' + O.Button.Text.Data",
         "Play/0/BtnPlay/Play"},
        {"O.Button.SetGfx(1, O.Face); O.Button.GetGfx(1).Width + '/' + O.Button.GetGfx(0)", "40/null"},
        {"O.Box.Checked = true; O.Box.Checked + '/' + O.Box.State + '/' + O.Box.GetCheckedGfx(3)",
         "true/0/null"},
        {"O.Label.Data = 'Hello'; O.Label.Align = 2; O.Label.DrawingPage = 1; O.Label.Clipping = true; "
         "O.Label.Data + '/' + O.Label.Align + '/' + O.Label.Text.Align + '/' + O.Label.DrawingPage + '/' + "
         "O.Label.Clipping + '/' + O.Label.Font",
         "Hello/2/2/1/true/null"},
        {"O.Bar.Min = 10; O.Bar.Max = 20; O.Bar.Position = 15; "
         "O.Bar.Min + '/' + O.Bar.Max + '/' + O.Bar.Position + '/' + O.Bar.Animation + '/' + O.Bar.Left",
         "10/20/15/null/0"},
        // A bitmap: its size, single pixels and its raw pixels copied whole from another bitmap.
        {"O.Bitmap.SetPixel(1, 0, 0x7F010203); O.Bitmap.Width + 'x' + O.Bitmap.Height + '/' + "
         "O.Bitmap.GetPixel(0, 0).toString(16) + '/' + O.Bitmap.GetPixel(1, 0).toString(16)",
         "2x1/ff00ff80/7f010203"},
        {"O.Copy.Width = O.Bitmap.Width; O.Copy.Height = O.Bitmap.Height; O.Copy.Bits = O.Bitmap.Bits; "
         "O.Copy.Compressed + '/' + O.Copy.GetPixel(0, 0).toString(16) + '/' + O.Copy.GetPixel(1, "
         "0).toString(16)",
         "false/ff00ff80/7f010203"},
        // A vertex buffer's format brings its stride.
        {"O.Vertices.Format = 0x142; O.Vertices.Length = 4; O.Vertices.Stride + '/' + O.Vertices.Length + "
         "'/' + "
         "O.Vertices.IsSysMem",
         "24/4/false"},
        {"O.State.Force = true; O.State.Force + '/' + O.State.Affect", "true/false"},
        // A mesh: its texture is made on first read, a managed texture of no size.
        {"O.Mesh.VertexCount = 9; O.Mesh.VertexCount + '/' + O.Mesh.PrimitiveCount + '/' + "
         "O.Mesh.Texture.IsEmpty "
         "+ '/' + O.Mesh.Texture.Data.Bitmap.Width",
         "9/3/true/0"},
    };
    // The cases run in order on the same objects.
    for (const auto& Case : Cases)
        EXPECT_EQ(Run(Case.Script), Case.Expected) << Case.Script;
}

TEST_F(ScriptEngineClassesTest, ScriptWritesReachTheObjects) {
    // In C++ the script text carries '\\\\', which the script turns into a single backslash. State
    // 1 is bsOver and state 3 is bsDisabled, as the checks below confirm.
    Run("O.Button.Caption = 'Quit'; O.Button.SetGfx(1, O.Face); O.Button.SetFontURL(3, 'fnt\\\\Small.fnt'); "
        "O.Box.Checked = true; O.Label.Data = 'Score'; O.Bar.Position = 42; O.Bitmap.SetPixel(0, 0, "
        "0x11223344); "
        "O.Vertices.IsSysMem = true");
    EXPECT_EQ(Button->GetCaption(), "Quit");
    EXPECT_EQ(Button->GetGfx(bsOver), Face.get());
    EXPECT_EQ(Button->GetFontURL(bsDisabled), "fnt\\Small.fnt");
    EXPECT_TRUE(Box->GetChecked());
    EXPECT_EQ(Label->GetData(), "Score");
    EXPECT_FLOAT_EQ(Bar->GetPosition(), 42);
    EXPECT_EQ(Bitmap->GetPixel(0, 0).Value(), 0x11223344u);
    EXPECT_TRUE(Vertices->GetIsSysMem());
}

TEST_F(ScriptEngineClassesTest, RefusedWritesAreScriptErrorsThatLeaveTheObjectAlone) {
    TDataErrorCapture Errors;
    std::vector<std::string>& Reported = Errors.Lines;
    const struct {
        const char* Script;
        const char* Message; // part of the report
    } Cases[] = {
        {"O.Button.SetGfx(4, O.Face)", "Button state out of range (4)"},
        {"O.Button.State = 2", "Property \"State\" of \"Button\" is read-only"},
        {"O.Mesh.Texture = O.Mesh.Texture", "Property \"Texture\" of \"Mesh\" is read-only"},
        {"O.Bitmap.Bits = 'abc'", "Wrong amount of pixel data: 3 bytes for 2 x 1"},
        {"O.Bar.Animation = O.Face", "TGGraphic is not a TGAnimation"},
        {"O.Vertices.Length = -1", "Negative vertex buffer length"},
    };
    // Each refused write must evaluate to empty and report exactly one line, so the list is
    // cleared before each case.
    for (const auto& Case : Cases) {
        Reported.clear();
        EXPECT_TRUE(Processor.Eval(Case.Script, "test").IsEmpty()) << Case.Script;
        ASSERT_EQ(Reported.size(), 1u) << Case.Script;
        EXPECT_NE(Reported[0].find(Case.Message), std::string::npos) << Reported[0];
    }
    // After all the refusals, nothing has changed. The out-of-range SetGfx set no face, State is
    // still bsUp, and the bitmap still holds 2 × 1 pixels of 4 bytes each, which is 8 bytes rather
    // than the 3 offered.
    EXPECT_EQ(Button->GetGfx(bsUp), nullptr);
    EXPECT_EQ(Button->GetButtonState(), bsUp);
    EXPECT_EQ(Bitmap->GetBits().size(), 8u);
    EXPECT_EQ(Bar->GetAnimation(), nullptr);
    EXPECT_EQ(Vertices->GetLength(), 0);
}

} // namespace
