/*
 * Tests the class-description system. TG_CLASS_DESC and TG_DEFINE_CLASS_DESC register a list of
 * properties and methods for each class, built with the builder B, which deduces member types from
 * the member pointers. The tests read these descriptions back through StaticClassDesc,
 * FindClassDesc and ClassDescOf, then call the stored Getter, Setter and Invoke callables on live
 * objects. Those callables convert TGMemberValue arguments and throw on a wrong class or a value
 * that does not convert. Each derived description chains to its parent, so lookups reach ancestor
 * members, and a derived member with the same name is found first.
 */
#include "UGClassDesc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three values, so setting Mode from integer 2 lands on dtmAuto and shows that enums travel as
// their ordinal.
enum TDescTestMode { dtmOff, dtmOn, dtmAuto };

class TDescTestBase : public TGObject {
    TG_CLASS(TDescTestBase, TGObject)
    TG_CLASS_DESC()
    explicit TDescTestBase(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    int GetCount() const { return FCount; }
    void SetCount(int Value) { FCount = Value; }
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TDescTestMode GetMode() const { return FMode; }
    void SetMode(TDescTestMode Value) { FMode = Value; }
    TDescTestBase* GetLink() const { return FLink; }
    void SetLink(TDescTestBase* Value) { FLink = Value; }
    // The result depends on both arguments, so a call through Invoke shows both arrived in order.
    // With FCount 12, Factor 0.5 and Unit "cm" it returns 6 + 2 = 8.0.
    double Scale(double Factor, std::string_view Unit) const { return FCount * Factor + double(Unit.size()); }
    void Reset() { FCount = 0; }

    int FCount = 0;
    std::string FCaption;
    TDescTestMode FMode = dtmOff;
    TDescTestBase* FLink = nullptr;
};

// Every property here gets both a getter and a setter, so each Setter checked in
// TypesAreDeducedFromTheMembers is non-empty.
TG_DEFINE_CLASS_DESC(TDescTestBase,
                     B.Property("Count", &TDescTestBase::GetCount, &TDescTestBase::SetCount)
                         .Property("Caption", &TDescTestBase::GetCaption, &TDescTestBase::SetCaption)
                         .Property("Mode", &TDescTestBase::GetMode, &TDescTestBase::SetMode)
                         .Property("Link", &TDescTestBase::GetLink, &TDescTestBase::SetLink)
                         .Method("Scale", &TDescTestBase::Scale)
                         .Method("Reset", &TDescTestBase::Reset))

class TDescTestDerived : public TDescTestBase {
    TG_CLASS(TDescTestDerived, TDescTestBase)
    TG_CLASS_DESC()
    explicit TDescTestDerived(TGObject* AOwner = nullptr) : TDescTestBase(AOwner) {}
    // Getter only, registered below as Level, so the description has a read-only property with an
    // empty Setter and byte variant type.
    std::uint8_t GetLevel() const { return 7; }
    // Hides the ancestor's Count for scripts: the most derived member wins.
    std::int64_t GetBig() const { return 1LL << 40; }
};

// GetProperties later counts 6: four inherited and these two. The hidden ancestor Count still
// counts, while FindProperty returns this int64 one.
TG_DEFINE_CLASS_DESC(TDescTestDerived, B.Property("Level", &TDescTestDerived::GetLevel)
                                           .Property("Count", &TDescTestDerived::GetBig))

// Not described itself: it is described by its nearest described ancestor.
class TDescTestUndescribed : public TDescTestDerived {
    TG_CLASS(TDescTestUndescribed, TDescTestDerived)
    using TDescTestDerived::TDescTestDerived;
};

// A description for an abstract class has its methods registered but no factory, so HasFactory is
// false and Create throws.
class TDescTestAbstract : public TGObject {
    TG_CLASS(TDescTestAbstract, TGObject)
    TG_CLASS_DESC()
    virtual int Pure() const = 0;
};

TG_DEFINE_CLASS_DESC(TDescTestAbstract, B.Method("Pure", &TDescTestAbstract::Pure))

class TDescTestWide : public TGObject {
    // Not described. The test builds a TGClassBuilder for it directly, with methods of nine and
    // ten int parameters, to reach the builder's parameter limit.
    TG_CLASS(TDescTestWide, TGObject)
    int Nine(int, int, int, int, int, int, int, int, int) { return 9; }
    int Ten(int, int, int, int, int, int, int, int, int, int) { return 10; }
};

TEST(UGClassDesc, TypesAreDeducedFromTheMembers) {
    const TGClassDesc& Desc = TDescTestBase::StaticClassDesc();
    EXPECT_EQ(Desc.GetName(), "TDescTestBase");
    // The parent of a top-level description is TGObject's description, not null.
    EXPECT_EQ(Desc.GetParent(), &TGObjectClassDesc());
    struct {
        const char* Name;
        TGMemberKind Kind;
        TGOleVarType VarType;
    } const Cases[] = {{"Count", mkInteger, varInteger},
                       {"Caption", mkString, varOleStr},
                       {"Mode", mkEnum, varInteger},
                       {"Link", mkClass, varEmpty}};
    for (const auto& Case : Cases) {
        const TGPropertyDesc* Prop = Desc.FindProperty(Case.Name);
        ASSERT_NE(Prop, nullptr) << Case.Name;
        EXPECT_EQ(Prop->Type.Kind, Case.Kind) << Case.Name;
        EXPECT_EQ(Prop->Type.VarType, Case.VarType) << Case.Name;
        EXPECT_TRUE(Prop->Setter) << Case.Name;
    }
    // The class name of a pointer property is the class of the pointee, here the class itself.
    EXPECT_STREQ(Desc.FindProperty("Link")->Type.ClassName, "TDescTestBase");
    const TGMethodDesc* Scale = Desc.FindMethod("Scale");
    ASSERT_NE(Scale, nullptr);
    EXPECT_EQ(Scale->Result.Kind, mkFloat);
    // Parameters are deduced in declaration order: the double first, then string_view as a string.
    ASSERT_EQ(Scale->Params.size(), 2u);
    EXPECT_EQ(Scale->Params[0].VarType, varDouble);
    EXPECT_EQ(Scale->Params[1].Kind, mkString);
    EXPECT_EQ(Desc.FindMethod("Reset")->Result.Kind, mkVoid);
}

TEST(UGClassDesc, MembersReadWriteAndCall) {
    const TGClassDesc& Desc = TDescTestBase::StaticClassDesc();
    TDescTestBase Object, Other;
    // The string "12" is converted to the setter's int; a non-numeric string throws EConvertError
    // instead, as tested below.
    Desc.FindProperty("Count")->Setter(&Object, TGMemberValue::Of(TGOleVariant::String("12")));
    EXPECT_EQ(Object.FCount, 12);
    Desc.FindProperty("Mode")->Setter(&Object, TGMemberValue::Of(TGOleVariant::Integer(2)));
    EXPECT_EQ(Object.FMode, dtmAuto);
    Desc.FindProperty("Link")->Setter(&Object, TGMemberValue::OfObject(&Other));
    // A property holding an object is read back through the Object member, not through Variant.
    EXPECT_EQ(Desc.FindProperty("Link")->Getter(&Object).Object, &Other);
    // An unset std::string reads back as an empty string variant, not an empty variant.
    EXPECT_EQ(Desc.FindProperty("Caption")->Getter(&Object).Variant, TGOleVariant::String(""));

    const TGMemberValue Args[] = {TGMemberValue::Of(TGOleVariant::Double(0.5)),
                                  TGMemberValue::Of(TGOleVariant::String("cm"))};
    EXPECT_EQ(Desc.FindMethod("Scale")->Invoke(&Object, Args).Variant, TGOleVariant::Double(8.0));
    // A void method returns an empty variant, and nullptr is accepted as the argument array when
    // the method takes no parameters.
    EXPECT_TRUE(Desc.FindMethod("Reset")->Invoke(&Object, nullptr).Variant.IsEmpty());
    EXPECT_EQ(Object.FCount, 0);
}

TEST(UGClassDesc, WrongClassesAndValuesAreRefused) {
    const TGClassDesc& Desc = TDescTestBase::StaticClassDesc();
    TDescTestBase Object;
    TGObject Plain;
    // The class check runs before storing, so FLink is still null after the throw.
    EXPECT_THROW(Desc.FindProperty("Link")->Setter(&Object, TGMemberValue::OfObject(&Plain)), EInvalidCast);
    EXPECT_EQ(Object.FLink, nullptr);
    // Self of another class.
    EXPECT_THROW(Desc.FindProperty("Count")->Getter(&Plain), EInvalidCast);
    // 5e9 is above the int range, so the conversion throws instead of wrapping.
    EXPECT_THROW(Desc.FindProperty("Count")->Setter(&Object, TGMemberValue::Of(TGOleVariant::Double(5e9))),
                 EConvertError);
    EXPECT_THROW(Desc.FindProperty("Count")->Setter(&Object, TGMemberValue::Of(TGOleVariant::String("many"))),
                 EConvertError);
}

TEST(UGClassDesc, AncestorsAreIncludedMostDerivedFirst) {
    const TGClassDesc& Desc = TDescTestDerived::StaticClassDesc();
    EXPECT_EQ(Desc.GetParent(), &TDescTestBase::StaticClassDesc());
    // InheritsFrom follows the parent chain upward only, so the reverse check is false.
    EXPECT_TRUE(Desc.InheritsFrom(&TDescTestBase::StaticClassDesc()));
    EXPECT_FALSE(TDescTestBase::StaticClassDesc().InheritsFrom(&Desc));
    EXPECT_NE(Desc.FindProperty("Caption"), nullptr);
    EXPECT_NE(Desc.FindMethod("Scale"), nullptr);
    // The derived int64 Count is found before the base int Count, because lookup starts at the
    // most derived description.
    EXPECT_EQ(Desc.FindProperty("Count")->Type.VarType, varInt64);
    EXPECT_EQ(Desc.FindProperty("Level")->Type.VarType, varByte);
    EXPECT_FALSE(Desc.FindProperty("Level")->Setter);
    EXPECT_EQ(Desc.GetProperties().size(), 6u);
}

TEST(UGClassDesc, MemberNamesCountLetterCaseUnlessAsked) {
    const TGClassDesc& Desc = TDescTestBase::StaticClassDesc();
    EXPECT_EQ(Desc.FindProperty("count"), nullptr);
    // The optional second argument makes lookup ignore letter case; without it "count" matches
    // nothing.
    EXPECT_EQ(Desc.FindProperty("count", true), Desc.FindProperty("Count"));
    EXPECT_EQ(Desc.FindMethod("SCALE", true), Desc.FindMethod("Scale"));
}

TEST(UGClassDesc, ClassesAreFoundByNameIgnoringCase) {
    EXPECT_EQ(FindClassDesc("tdesctestderived"), &TDescTestDerived::StaticClassDesc());
    EXPECT_EQ(FindClassDesc("TGObject"), &TGObjectClassDesc());
    EXPECT_EQ(FindClassDesc("TNoSuchClass"), nullptr);
    const auto Names = ClassDescNames();
    // ClassDescNames lists the registered descriptions, so a class described in this file must
    // appear in it.
    EXPECT_NE(std::find(Names.begin(), Names.end(), "TDescTestBase"), Names.end());
}

TEST(UGClassDesc, DescriptionOfAnObject) {
    TDescTestDerived Derived;
    TDescTestUndescribed Undescribed;
    TGObject Plain;
    EXPECT_EQ(ClassDescOf(&Derived), &TDescTestDerived::StaticClassDesc());
    EXPECT_EQ(ClassDescOf(&Undescribed), &TDescTestDerived::StaticClassDesc());
    EXPECT_EQ(ClassDescOf(&Plain), &TGObjectClassDesc());
    EXPECT_EQ(ClassDescOf(nullptr), nullptr);
    // IsInstance accepts objects of the described class and its subclasses: the undescribed
    // subclass counts as a TDescTestBase, while a plain TGObject is not a TDescTestDerived.
    EXPECT_TRUE(TDescTestBase::StaticClassDesc().IsInstance(&Undescribed));
    EXPECT_FALSE(TDescTestDerived::StaticClassDesc().IsInstance(&Plain));
}

TEST(UGClassDesc, FactoryMakesObjectsOfTheClass) {
    TGObject Owner;
    // Create calls the registered factory and passes the owner on to the new object.
    TGObject* Made = TDescTestDerived::StaticClassDesc().Create(&Owner);
    EXPECT_STREQ(Made->ClassName(), "TDescTestDerived");
    EXPECT_EQ(Made->GetOwner(), &Owner);
    EXPECT_FALSE(TDescTestAbstract::StaticClassDesc().HasFactory());
    EXPECT_THROW(TDescTestAbstract::StaticClassDesc().Create(nullptr), Exception);
}

TEST(UGClassDesc, MoreThanNineParametersAreRefused) {
    // A builder used on its own, outside TG_DEFINE_CLASS_DESC, so the parameter limit shows when
    // the method is added.
    TGClassBuilder<TDescTestWide> Builder;
    EXPECT_NO_THROW(Builder.Method("Nine", &TDescTestWide::Nine));
    try {
        Builder.Method("Ten", &TDescTestWide::Ten);
        FAIL() << "a method with ten parameters was accepted";
    } catch (const Exception& E) {
        // This exact message text is what the builder reports for a method with ten parameters.
        EXPECT_EQ(E.Message(), "Too many methods");
    }
}

} // namespace
