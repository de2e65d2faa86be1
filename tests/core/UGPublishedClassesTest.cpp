// The class descriptions of the device state, buffers, bitmaps, textures, meshes and the
// concrete widgets: what each publishes, that reading and writing through the description
// reaches the object, and the widget classes that documents name through their descriptions.
#include "UGAnimation.h"
#include "UGBitmap.h"
#include "UGButton.h"
#include "UGClassDesc.h"
#include "UGDeviceState.h"
#include "UGError.h"
#include "UGLabel.h"
#include "UGProgressBar.h"
#include "UGResourceLibrary.h"
#include "UGSymbol.h"
#include "UGTexture.h"
#include "UGTriMesh.h"
#include "UGVertexBuffer.h"
#include "UGWindow.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The bare message of the engine error that Action raises; "" when it raises none.
std::string ErrorOf(const std::function<void()>& Action) {
    // Catching the engine's Exception base turns any engine error, subclasses included, into its
    // bare message; exceptions of other types pass through and fail the test.
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "";
}

// Wraps a plain variant in the value type that getters, setters and methods exchange; object
// values are built with TGMemberValue::OfObject instead.
TGMemberValue Value(TGOleVariant Variant) {
    return TGMemberValue::Of(std::move(Variant));
}

TEST(PublishedClassesTest, EachClassPublishesItsMembersWithTheirTypes) {
    // For mkClass members VarType is varEmpty and ClassName holds the declared class; for every
    // other kind ClassName stays empty, which EXPECT_STREQ also compares.
    struct TMember {
        const char* Name;
        TGMemberKind Kind;
        TGOleVarType VarType;
        bool Writable;
        const char* ClassName = ""; // mkClass only
    };
    // Properties must list every member the class declares itself, because the count check after
    // the member loop adds the parent's total to this list's size. For example, TGDeviceState
    // declares none, so its total must equal TGBaseDeviceState's, which is 2 more than TGObject's.
    // A member added to a class but not to this table breaks that equality.
    const struct {
        const TGClassDesc* Desc;
        const char* Parent;
        std::vector<TMember> Properties; // its own
        std::vector<const char*> Methods;
        bool Factory;
    } Cases[] = {
        {&TGBaseDeviceState::StaticClassDesc(),
         "TGObject",
         {{"Force", mkBoolean, varBoolean, true}, {"Affect", mkBoolean, varBoolean, true}},
         {},
         true},
        {&TGDeviceState::StaticClassDesc(), "TGBaseDeviceState", {}, {}, true},
        {&TGVertexBuffer::StaticClassDesc(),
         "TGObject",
         {{"Length", mkInteger, varInteger, true},
          {"Stride", mkInteger, varInteger, true},
          {"Format", mkInteger, varLongWord, true},
          {"IsSysMem", mkBoolean, varBoolean, true}},
         {},
         true},
        {&TGIndexBuffer::StaticClassDesc(),
         "TGObject",
         {{"Length", mkInteger, varInteger, true}, {"IsSysMem", mkBoolean, varBoolean, true}},
         {},
         true},
        {&TGBitmap::StaticClassDesc(),
         "TGObject",
         {{"Width", mkInteger, varInteger, true},
          {"Height", mkInteger, varInteger, true},
          {"Compressed", mkBoolean, varBoolean, true},
          {"Bits", mkString, varOleStr, true}},
         {"GetPixel", "SetPixel"},
         true},
        {&TGTexture::StaticClassDesc(),
         "TGObject",
         {{"Width", mkInteger, varInteger, true},
          {"Height", mkInteger, varInteger, true},
          {"IsEmpty", mkBoolean, varBoolean, true}},
         {},
         false},
        {&TGSimpleTexture::StaticClassDesc(),
         "TGTexture",
         {{"RenderTarget", mkBoolean, varBoolean, true}, {"LastAccess", mkInteger, varInteger, true}},
         {},
         true},
        {&TGManagedTexture::StaticClassDesc(),
         "TGTexture",
         {{"Data", mkClass, varEmpty, false, "TGManagedTextureData"}},
         {},
         true},
        {&TGManagedTextureData::StaticClassDesc(),
         "TGObject",
         {{"Bitmap", mkClass, varEmpty, false, "TGBitmap"}},
         {},
         false},
        {&TGRenderTargetSurface::StaticClassDesc(),
         "TGObject",
         {{"Width", mkInteger, varInteger, false}, {"Height", mkInteger, varInteger, false}},
         {},
         true},
        {&TGTriMesh::StaticClassDesc(),
         "TGGraphic",
         {{"VertexCount", mkInteger, varInteger, true},
          {"Texture", mkClass, varEmpty, false, "TGTexture"},
          {"PrimitiveCount", mkInteger, varInteger, false}},
         {},
         true},
        {&TGButton::StaticClassDesc(),
         "TGWidget",
         {{"Caption", mkString, varOleStr, true},
          {"State", mkEnum, varInteger, false},
          {"Face", mkClass, varEmpty, false, "TGSymbol"},
          {"HitMask", mkClass, varEmpty, true, "TGGraphic"},
          {"Text", mkClass, varEmpty, false, "TGText"}},
         {"GetGfx", "SetGfx", "GetFont", "SetFont", "GetFontURL", "SetFontURL"},
         true},
        {&TGCheckBox::StaticClassDesc(),
         "TGWidget",
         {{"Checked", mkBoolean, varBoolean, true},
          {"State", mkEnum, varInteger, false},
          {"Face", mkClass, varEmpty, false, "TGSymbol"}},
         {"GetCheckedGfx", "SetCheckedGfx", "GetUncheckedGfx", "SetUncheckedGfx"},
         true},
        {&TGLabel::StaticClassDesc(),
         "TGWidget",
         {{"Text", mkClass, varEmpty, false, "TGText"},
          {"Font", mkClass, varEmpty, true, "TGFont"},
          {"FontURL", mkString, varOleStr, true},
          {"Data", mkString, varOleStr, true},
          {"Align", mkEnum, varInteger, true},
          {"VAlign", mkEnum, varInteger, true},
          {"LineSpacing", mkFloat, varSingle, true},
          {"Clipping", mkBoolean, varBoolean, true},
          {"DrawingPage", mkInteger, varInteger, true}},
         {},
         true},
        {&TGProgressBar::StaticClassDesc(),
         "TGWidget",
         {{"Animation", mkClass, varEmpty, true, "TGAnimation"},
          {"Picture", mkClass, varEmpty, false, "TGSymbol"},
          {"Position", mkFloat, varSingle, true},
          {"Min", mkFloat, varSingle, true},
          {"Max", mkFloat, varSingle, true}},
         {},
         true},
    };
    for (const auto& Case : Cases) {
        const TGClassDesc& Desc = *Case.Desc;
        SCOPED_TRACE(Desc.GetName());
        // Scripts and tools find the class by its name.
        EXPECT_EQ(FindClassDesc(Desc.GetName()), &Desc);
        // ASSERT ends the case here, because both the parent name check and the property count
        // dereference the parent.
        ASSERT_NE(Desc.GetParent(), nullptr);
        EXPECT_EQ(Desc.GetParent()->GetName(), Case.Parent);
        EXPECT_EQ(Desc.HasFactory(), Case.Factory);
        // The Owner check proves that the class declares the member itself, not merely that a
        // same-named ancestor member is reachable.
        for (const TMember& Member : Case.Properties) {
            const TGPropertyDesc* Prop = Desc.FindProperty(Member.Name);
            ASSERT_NE(Prop, nullptr) << Member.Name;
            EXPECT_EQ(Prop->Owner, &Desc) << Member.Name;
            EXPECT_EQ(Prop->Type.Kind, Member.Kind) << Member.Name;
            EXPECT_EQ(Prop->Type.VarType, Member.VarType) << Member.Name;
            EXPECT_STREQ(Prop->Type.ClassName, Member.ClassName) << Member.Name;
            // Read-only members such as PrimitiveCount have an empty Setter, which converts to
            // false.
            EXPECT_EQ(bool(Prop->Setter), Member.Writable) << Member.Name;
        }
        // Only presence and ownership are checked here; later tests call GetPixel, SetGfx and the
        // others with arguments.
        for (const char* Name : Case.Methods) {
            const TGMethodDesc* Method = Desc.FindMethod(Name);
            ASSERT_NE(Method, nullptr) << Name;
            EXPECT_EQ(Method->Owner, &Desc) << Name;
        }
        // The class publishes its own members first, then what its ancestors publish.
        EXPECT_EQ(Desc.GetProperties().size(),
                  Case.Properties.size() + Desc.GetParent()->GetProperties().size());
    }
    // A button's State is its face's state: it hides the widget's show/hide state.
    EXPECT_EQ(TGButton::StaticClassDesc().FindProperty("State")->Owner, &TGButton::StaticClassDesc());
    // A class without a description of its own answers its nearest described ancestor's.
    TGTriList List;
    EXPECT_EQ(ClassDescOf(&List), &TGTriMesh::StaticClassDesc());
}

// The tests below write and read through descriptions, not through the classes' own members.
TGMemberValue Get(TGObject* Object, const char* Name) {
    // ClassDescOf uses the object's runtime class, so a subclass without a description resolves
    // through the ancestor that has one. An unknown name raises an engine Error.
    const TGPropertyDesc* Prop = ClassDescOf(Object)->FindProperty(Name);
    if (!Prop) throw Error(Format("No property %s", Name));
    return Prop->Getter(Object);
}

// A missing property and a read-only one raise the same error here, so such writes never reach the
// object; refusals made by the object come from inside the Setter.
void Set(TGObject* Object, const char* Name, TGMemberValue NewValue) {
    const TGPropertyDesc* Prop = ClassDescOf(Object)->FindProperty(Name);
    if (!Prop || !Prop->Setter) throw Error(Format("No writable property %s", Name));
    Prop->Setter(Object, NewValue);
}

// Arguments go to Invoke as one contiguous array in parameter order, for example column, row and
// value for SetPixel.
TGMemberValue Call(TGObject* Object, const char* Name, std::vector<TGMemberValue> Args) {
    const TGMethodDesc* Method = ClassDescOf(Object)->FindMethod(Name);
    if (!Method) throw Error(Format("No method %s", Name));
    EXPECT_EQ(Method->Params.size(), Args.size()) << Name;
    return Method->Invoke(Object, Args.data());
}

TEST(PublishedClassesTest, WritesThroughTheDescriptionReachTheObject) {
    TGDeviceState State;
    TGVertexBuffer Vertices;
    TGIndexBuffer Indices;
    TGBitmap Bitmap;
    // A 2 x 2 start gives the width write pixels to resize. At 4 bytes a pixel, as the 16 bytes
    // checked in the refusal test show, 5 x 2 makes the expected 40.
    Bitmap.SetSize(2, 2);
    TGSimpleTexture Simple;
    TGTriList Mesh;
    TGButton Button;
    TGCheckBox Box;
    TGLabel Label;
    TGProgressBar Bar;
    // Written need not match the property's type: Length takes the string "600" and Max a double,
    // and the description converts them. Seen uses std::to_string, so a boolean shows as "1" and
    // the float 12.5 as "12.500000", while ReadBack comes from Variant.AsString and gives "True"
    // and "12.5".
    const struct {
        TGObject* Object;
        const char* Property;
        TGOleVariant Written;
        std::function<std::string()> Seen; // the object's state after the write, as text
        const char* Expected;
        const char* ReadBack; // the property read through the description, as text
    } Cases[] = {
        {&State, "Force", TGOleVariant::Boolean(true), [&] { return std::to_string(State.GetForce()); }, "1",
         "True"},
        {&State, "Affect", TGOleVariant::Boolean(true), [&] { return std::to_string(State.GetAffect()); },
         "1", "True"},
        // The format brings the stride of its vertices with it.
        {&Vertices, "Format", TGOleVariant::Integer(CFVFDiffuseTex, varLongWord),
         [&] { return std::to_string(Vertices.GetFormat()) + "/" + std::to_string(Vertices.GetStride()); },
         "322/24", "322"},
        {&Vertices, "Length", TGOleVariant::String("600"),
         [&] { return std::to_string(Vertices.GetLength()); }, "600", "600"},
        {&Indices, "Length", TGOleVariant::Integer(6), [&] { return std::to_string(Indices.GetLength()); },
         "6", "6"},
        {&Indices, "IsSysMem", TGOleVariant::Boolean(true),
         [&] { return std::to_string(Indices.GetIsSysMem()); }, "1", "True"},
        // A new width resizes the pixels.
        {&Bitmap, "Width", TGOleVariant::Integer(5),
         [&] { return std::to_string(Bitmap.GetWidth()) + "/" + std::to_string(Bitmap.GetBits().size()); },
         "5/40", "5"},
        {&Simple, "Height", TGOleVariant::Integer(48), [&] { return std::to_string(Simple.GetHeight()); },
         "48", "48"},
        {&Simple, "RenderTarget", TGOleVariant::Boolean(true),
         [&] { return std::to_string(Simple.GetRenderTarget()); }, "1", "True"},
        // Six vertices are two triangles of the list.
        {&Mesh, "VertexCount", TGOleVariant::Integer(6),
         [&] {
             return std::to_string(Mesh.GetVertexCount()) + "/" + std::to_string(Mesh.GetPrimitiveCount());
         },
         "6/2", "6"},
        {&Button, "Caption", TGOleVariant::String("Play"), [&] { return Button.GetText()->GetData(); },
         "Play", "Play"},
        {&Box, "Checked", TGOleVariant::Boolean(true), [&] { return std::to_string(Box.GetChecked()); }, "1",
         "True"},
        {&Label, "Data", TGOleVariant::String("Hello"), [&] { return Label.GetText()->GetData(); }, "Hello",
         "Hello"},
        {&Label, "Align", TGOleVariant::Integer(aRight),
         [&] { return std::to_string(Label.GetText()->GetAlign()); }, "1", "1"},
        {&Label, "DrawingPage", TGOleVariant::Integer(3),
         [&] { return std::to_string(Label.GetDrawingPage()); }, "3", "3"},
        {&Bar, "Max", TGOleVariant::Double(50), [&] { return std::to_string(int(Bar.GetMax())); }, "50",
         "50"},
        {&Bar, "Position", TGOleVariant::Double(12.5), [&] { return std::to_string(Bar.GetPosition()); },
         "12.500000", "12.5"},
    };
    // The cases share their objects and run in order, so each sees the writes of the cases before
    // it, such as Label's Data before its Align.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Object->ClassName()) + "." + Case.Property);
        // Each case writes, then checks the object through its own getter, then reads back through
        // the same description, so both directions are covered.
        Set(Case.Object, Case.Property, Value(Case.Written));
        EXPECT_EQ(Case.Seen(), Case.Expected);
        EXPECT_EQ(Get(Case.Object, Case.Property).Variant.AsString(), Case.ReadBack);
    }
}

TEST(PublishedClassesTest, ObjectsAndMethodsCrossTheDescription) {
    // A managed texture's data holds the bitmap it was loaded from.
    TGBitmap Source;
    // 3 x 2 keeps width and height apart, so the texture's Height of 2 below can only come from
    // the bitmap's rows.
    Source.SetSize(3, 2);
    TGManagedTexture Texture;
    Texture.Load(Source);
    // A class-valued property delivers its value in Object, not Variant, and it must be the very
    // data object the texture holds.
    TGObject* Data = Get(&Texture, "Data").Object;
    ASSERT_EQ(Data, Texture.GetData());
    auto* Bitmap = dynamic_cast<TGBitmap*>(Get(Data, "Bitmap").Object);
    ASSERT_NE(Bitmap, nullptr);
    EXPECT_EQ(Get(Bitmap, "Width").Variant.AsInteger(), 3);
    EXPECT_EQ(Get(&Texture, "Height").Variant.AsInteger(), 2);

    // Single pixels by column and row; outside the picture there is nothing to read or write.
    Call(Bitmap, "SetPixel",
         {Value(TGOleVariant::Integer(2)), Value(TGOleVariant::Integer(1)),
          Value(TGOleVariant::Integer(0x80102030, varLongWord))});
    // The colour travels as varLongWord so its top bit survives; AsInt64 must give the positive
    // 0x80102030, which a signed 32-bit integer cannot hold.
    EXPECT_EQ(Bitmap->GetPixel(2, 1).Value(), 0x80102030u);
    EXPECT_EQ(Call(Bitmap, "GetPixel", {Value(TGOleVariant::Integer(2)), Value(TGOleVariant::Integer(1))})
                  .Variant.AsInt64(),
              0x80102030);
    // Column 9 lies outside the 3 columns, and the read yields 0 instead of raising.
    EXPECT_EQ(Call(Bitmap, "GetPixel", {Value(TGOleVariant::Integer(9)), Value(TGOleVariant::Integer(0))})
                  .Variant.AsInt64(),
              0);
    // Bits are the raw pixels whether or not the bitmap keeps them compressed.
    const std::string Raw = Bitmap->GetBits();
    // Raw was taken before compressing, and Bits must still return exactly those uncompressed
    // bytes afterwards.
    Set(Bitmap, "Compressed", Value(TGOleVariant::Boolean(true)));
    EXPECT_TRUE(Bitmap->GetCompressed());
    EXPECT_EQ(Get(Bitmap, "Bits").Variant.AsString(), Raw);
    std::string Changed = Raw;
    // Changing one byte keeps the length at 3 x 2 x 4 = 24 bytes, which a Bits write needs; a
    // wrong length is refused, as the next test shows.
    Changed[0] = '\x7f';
    Set(Bitmap, "Bits", Value(TGOleVariant::String(Changed)));
    EXPECT_EQ(Bitmap->GetBits(), Changed);

    // The mesh makes its texture on the first read and keeps it.
    TGTriMesh Mesh;
    // Although the property's declared class is TGTexture, the object made by this read must be a
    // TGManagedTexture owned by the mesh.
    TGObject* MeshTexture = Get(&Mesh, "Texture").Object;
    ASSERT_NE(MeshTexture, nullptr);
    EXPECT_STREQ(MeshTexture->ClassName(), "TGManagedTexture");
    EXPECT_EQ(MeshTexture->GetOwner(), &Mesh);
    EXPECT_EQ(Get(&Mesh, "Texture").Object, MeshTexture);

    // The per-state faces and fonts of buttons and check boxes.
    TGGraphic Down, Checked;
    TGButton Button;
    // The state slot is addressed by an integer variant and the graphic by an object value; only
    // bsDown is filled, and the following checks confirm this from both sides.
    Call(&Button, "SetGfx", {Value(TGOleVariant::Integer(bsDown)), TGMemberValue::OfObject(&Down)});
    EXPECT_EQ(Button.GetGfx(bsDown), &Down);
    EXPECT_EQ(Button.GetGfx(bsUp), nullptr);
    EXPECT_EQ(Call(&Button, "GetGfx", {Value(TGOleVariant::Integer(bsDown))}).Object, &Down);
    Call(&Button, "SetFontURL",
         {Value(TGOleVariant::Integer(bsOver)), Value(TGOleVariant::String("fnt\\Big.fnt"))});
    EXPECT_EQ(Button.GetFontURL(bsOver), "fnt\\Big.fnt");
    TGCheckBox Box;
    // Checked and unchecked graphics are separate slots for the same state, so filling one leaves
    // the other null.
    Call(&Box, "SetCheckedGfx", {Value(TGOleVariant::Integer(bsUp)), TGMemberValue::OfObject(&Checked)});
    EXPECT_EQ(Box.GetCheckedGfx(bsUp), &Checked);
    EXPECT_EQ(Box.GetUncheckedGfx(bsUp), nullptr);
    // The stack graphics are detached before the scope ends, so the widgets hold no pointer to
    // them when they are destroyed; the same is done for the bar's animation below.
    Button.SetGfx(bsDown, nullptr);
    Box.SetCheckedGfx(bsUp, nullptr);

    // A progress bar shows the animation it is given.
    TGAnimation Animation;
    TGProgressBar Bar;
    // Animation is a writable class-valued property, so Set accepts an object value for it.
    Set(&Bar, "Animation", TGMemberValue::OfObject(&Animation));
    EXPECT_EQ(Bar.GetAnimation(), &Animation);
    auto* Picture = dynamic_cast<TGSymbol*>(Get(&Bar, "Picture").Object);
    ASSERT_NE(Picture, nullptr);
    EXPECT_EQ(Picture->GetGraphic(), &Animation);
    Bar.SetAnimation(nullptr);
}

TEST(PublishedClassesTest, RefusedWritesLeaveTheObjectAlone) {
    TGBitmap Bitmap;
    Bitmap.SetSize(2, 2);
    TGVertexBuffer Vertices;
    // TGTexture publishes Width as writable, so Set passes the write on and the managed texture
    // itself refuses it. Never loaded, its width stays 0.
    TGManagedTexture Texture;
    TGButton Button;
    TGCheckBox Box;
    // Each message carries the rejected numbers, such as 3 bytes against 2 x 2 for Bits, or -1 x 2
    // for the width, where 2 is the bitmap's current height.
    const struct {
        std::function<void()> Write;
        const char* Message;
    } Cases[] = {
        {[&] { Set(&Bitmap, "Bits", Value(TGOleVariant::String("abc"))); },
         "Wrong amount of pixel data: 3 bytes for 2 x 2"},
        {[&] { Set(&Bitmap, "Width", Value(TGOleVariant::Integer(-1))); }, "Invalid image size -1 x 2"},
        {[&] { Set(&Vertices, "Length", Value(TGOleVariant::Integer(-4))); },
         "Negative vertex buffer length"},
        {[&] { Set(&Texture, "Width", Value(TGOleVariant::Integer(8))); },
         "The size of a managed texture is its bitmap's"},
        // States come from scripts as numbers: one beyond the enumeration indexes nothing.
        {[&] {
             // The state is checked even when the graphic is null; in the last case a state of -1
             // is reported as 255.
             Call(&Button, "SetGfx", {Value(TGOleVariant::Integer(7)), TGMemberValue::OfObject(nullptr)});
         },
         "Button state out of range (7)"},
        {[&] { Call(&Button, "GetFontURL", {Value(TGOleVariant::Integer(4))}); },
         "Button state out of range (4)"},
        {[&] { Call(&Box, "GetUncheckedGfx", {Value(TGOleVariant::Integer(-1))}); },
         "Button state out of range (255)"},
    };
    // A write that raises nothing yields "" from ErrorOf and so fails its comparison.
    for (const auto& Case : Cases)
        EXPECT_EQ(ErrorOf(Case.Write), Case.Message);
    // Width 2, 16 bytes, length 0 and width 0 are the states before any write, so no refused write
    // changed its object.
    EXPECT_EQ(Bitmap.GetWidth(), 2);
    EXPECT_EQ(Bitmap.GetBits().size(), 16u);
    EXPECT_EQ(Vertices.GetLength(), 0);
    EXPECT_EQ(Texture.GetWidth(), 0);
    // The mesh owns the texture it is given, so scripts only read it.
    EXPECT_FALSE(TGTriMesh::StaticClassDesc().FindProperty("Texture")->Setter);
}

// --- Widget classes that documents name --------------------------------------------------------

// A widget class of a game, named in documents once registered.
class TPublishedTestGauge : public TGProgressBar {
    // It derives from TGProgressBar, so documents can set the inherited Max next to its own Lit.
    // It is registered only near the end of the last test, after the checks that it is not yet
    // found.
    TG_CLONABLE_CLASS(TPublishedTestGauge, TGProgressBar)
    TG_CLASS_DESC()
    using TGProgressBar::TGProgressBar;
    bool GetLit() const { return FLit; }
    void SetLit(bool Value) { FLit = Value; }

protected:
    // The base runs first so that the progress bar's attributes, such as Max, are read; Lit then
    // defaults to false when the element lacks it.
    void LoadClassItems(TGResourceLibrary* Resources, const TGXMLNode& XML) override {
        TGProgressBar::LoadClassItems(Resources, XML);
        FLit = XML.GetBoolAttrDef("Lit", false);
    }

private:
    bool FLit = false;
};

// Publishes Lit with getter and setter; registering a widget class without such a description is
// refused, as the class below shows.
TG_DEFINE_CLASS_DESC(TPublishedTestGauge,
                     B.Property("Lit", &TPublishedTestGauge::GetLit, &TPublishedTestGauge::SetLit))

// Without a description of its own it would answer its ancestor's.
class TPublishedTestUndescribed : public TGButton {
    TG_CLONABLE_CLASS(TPublishedTestUndescribed, TGButton)
    using TGButton::TGButton;
};

TEST(PublishedClassesTest, DocumentsNameWidgetClassesThroughTheirDescriptions) {
    // After this call the widget list must begin with these eight engine classes in this order;
    // ASSERT_GE allows further registered classes to follow.
    TGWindow::Register();
    std::vector<std::string> Names;
    for (const TGClassDesc* Class : WidgetClasses())
        Names.push_back(Class->GetName());
    const std::vector<std::string> Engine = {"TGWidget",   "TGWindow", "TGPicture",     "TGButton",
                                             "TGCheckBox", "TGLabel",  "TGProgressBar", "TGEditBox"};
    ASSERT_GE(Names.size(), Engine.size());
    EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + std::ptrdiff_t(Engine.size())), Engine);
    EXPECT_EQ(FindWidgetClass("TGLabel"), &TGLabel::StaticClassDesc());
    // Letter case counts, and described classes that are no registered widgets are not found.
    EXPECT_EQ(FindWidgetClass("tglabel"), nullptr);
    EXPECT_EQ(FindWidgetClass("TGBitmap"), nullptr);
    EXPECT_EQ(FindWidgetClass("TPublishedTestGauge"), nullptr);

    // A class outside the widget hierarchy is refused, with its name in the message.
    EXPECT_EQ(ErrorOf([] { RegisterWidgetClass(TGBitmap::StaticClassDesc()); }),
              "Class TGBitmap is no widget class");
    EXPECT_EQ(ErrorOf([] { RegisterWidgetClass<TPublishedTestUndescribed>(); }),
              "Class TPublishedTestUndescribed has no class description");
    EXPECT_EQ(FindWidgetClass("TGButton"), &TGButton::StaticClassDesc());

    // The window nests one gauge that sets the inherited Max and the gauge's own Lit.
    const char* Document =
        R"(<Widget Name="Main" ClassName="TGWindow" Left="0" Top="0" Width="800" Height="600">)"
        R"(<Widget Name="Gauge" ClassName="TPublishedTestGauge" Left="1" Top="2" Width="3" Height="4" Max="10" Lit="True"/>)"
        R"(</Widget>)";
    TGXMLNode XML;
    XML.LoadFromString(Document);
    TGResourceLibrary Library;
    TGPtr<TGWindow> Before(new TGWindow());
    // Before registration the nested class name is unknown, so loading the whole window fails with
    // that name.
    EXPECT_EQ(ErrorOf([&] { Before->LoadFromXML(&Library, XML); }),
              "Unknown widget class: TPublishedTestGauge");

    // A second registration must not add a second entry, as the count checks.
    RegisterWidgetClass<TPublishedTestGauge>();
    RegisterWidgetClass<TPublishedTestGauge>();
    EXPECT_EQ(
        std::count(WidgetClasses().begin(), WidgetClasses().end(), &TPublishedTestGauge::StaticClassDesc()),
        1);
    TGPtr<TGWindow> Window(new TGWindow());
    Window->LoadFromXML(&Library, XML);
    auto* Gauge = dynamic_cast<TPublishedTestGauge*>(Window->FindWidget("Gauge"));
    ASSERT_NE(Gauge, nullptr);
    EXPECT_EQ(Gauge->GetOwner(), Window.get());
    // Lit comes from the gauge's LoadClassItems, and Max from the progress bar's loader, which
    // that override calls first.
    EXPECT_TRUE(Gauge->GetLit());
    EXPECT_FLOAT_EQ(Gauge->GetMax(), 10);
    // The root element must name the class of the widget that loads it.
    TGXMLNode Root;
    Root.LoadFromString(R"(<Widget Name="G" ClassName="TGButton" Left="0" Top="0" Width="1" Height="1"/>)");
    // The refusal leaves the gauge's name unchanged, so the element's Name was never applied.
    EXPECT_THROW(Gauge->LoadFromXML(&Library, Root), Exception);
    EXPECT_EQ(Gauge->GetName(), "Gauge");
}

} // namespace
