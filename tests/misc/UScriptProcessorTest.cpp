/*
 * Exercises the bridge between TScriptProcessor and published C++ objects. TScriptTestObject
 * publishes one property of each scalar, string, enum, variant and object kind, plus methods that
 * take zero to nine parameters and methods that raise. The derived, unrelated, clearer and root
 * classes cover class checks, clearing from inside a script and names registered on demand. The
 * fixture registers A (with an attribute list), B, D and Other under the script object O, and
 * routes data-error reports into Errors through a hook set in SetUp and restored in TearDown. Each
 * test runs scripts through Eval or Caught, then checks the returned variants and the C++ fields
 * the scripts touched.
 */
#include "UScriptProcessor.h"
#include "UDynProperties.h"
#include "UGError.h"
#include "UGXMLNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Its values are 0, 1 and 2, so the Color case that writes 2 from a script expects stcBlue in the
// field.
enum TScriptTestColor { stcRed, stcGreen, stcBlue };

// Publishes a member of every kind the bridge knows.
class TScriptTestObject : public TGObject {
    TG_CLASS(TScriptTestObject, TGObject)
    TG_CLASS_DESC()
    explicit TScriptTestObject(TGObject* AOwner = nullptr, std::string AName = {})
        : TGObject(AOwner), FName(std::move(AName)) {}

    bool GetFlag() const { return FFlag; }
    void SetFlag(bool Value) { FFlag = Value; }
    std::int8_t GetTiny() const { return FTiny; }
    void SetTiny(std::int8_t Value) { FTiny = Value; }
    std::uint8_t GetByte() const { return FByte; }
    void SetByte(std::uint8_t Value) { FByte = Value; }
    std::int16_t GetSmall() const { return FSmall; }
    void SetSmall(std::int16_t Value) { FSmall = Value; }
    std::uint16_t GetWord() const { return FWord; }
    void SetWord(std::uint16_t Value) { FWord = Value; }
    std::int32_t GetNumber() const { return FNumber; }
    void SetNumber(std::int32_t Value) { FNumber = Value; }
    std::uint32_t GetLong() const { return FLong; }
    void SetLong(std::uint32_t Value) { FLong = Value; }
    std::int64_t GetBig() const { return FBig; }
    void SetBig(std::int64_t Value) { FBig = Value; }
    float GetRatio() const { return FRatio; }
    void SetRatio(float Value) { FRatio = Value; }
    double GetValue() const { return FValue; }
    void SetValue(double Value) { FValue = Value; }
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& Value) { FText = Value; }
    TScriptTestColor GetColor() const { return FColor; }
    void SetColor(TScriptTestColor Value) { FColor = Value; }
    // The variant is taken and returned by value, so Any can hold whatever a script writes, from a
    // string to a script array handed back after Clear.
    TGOleVariant GetAny() const { return FAny; }
    void SetAny(TGOleVariant Value) { FAny = std::move(Value); }
    TScriptTestObject* GetPartner() const { return FPartner; }
    void SetPartner(TScriptTestObject* Value) { FPartner = Value; }
    // Name has only a getter, so it is registered without a setter below, and a script write to it
    // fails with a read-only message.
    const std::string& GetName() const { return FName; }

    // Each Mn takes n ints and returns their sum, and M0 returns the fixed 100. Calling
    // Mn(1,...,n) therefore gives n(n+1)/2; for example, M4(1,2,3,4) gives 10.
    int M0() { return 100; }
    int M1(int A) { return A; }
    int M2(int A, int B) { return A + B; }
    int M3(int A, int B, int C) { return A + B + C; }
    int M4(int A, int B, int C, int D) { return A + B + C + D; }
    int M5(int A, int B, int C, int D, int E) { return A + B + C + D + E; }
    int M6(int A, int B, int C, int D, int E, int F) { return A + B + C + D + E + F; }
    int M7(int A, int B, int C, int D, int E, int F, int G) { return A + B + C + D + E + F + G; }
    int M8(int A, int B, int C, int D, int E, int F, int G, int H) { return A + B + C + D + E + F + G + H; }
    // The order of the arguments counts: each digit in its place.
    std::int64_t M9(int A, int B, int C, int D, int E, int F, int G, int H, int I) {
        // The 10LL makes the whole chain 64-bit. Arguments 1..9 give 123456789, and any two
        // arguments passed in swapped order would give a different number.
        return (((((((A * 10LL + B) * 10 + C) * 10 + D) * 10 + E) * 10 + F) * 10 + G) * 10 + H) * 10 + I;
    }
    // The script passes a number as the second argument, as in Concat('ab', 12), and the bridge
    // converts it to text, so the result is 'ab12'.
    std::string Concat(const std::string& A, std::string_view B) const { return A + B.data(); }
    // There are three ways to raise: the library's Error with a given message, a
    // std::runtime_error, and a bare int. The tests expect the first two messages to reach the
    // script word for word, and the int to still become some script error.
    void Fail(const std::string& Message) { throw Error(Message); }
    void FailStd() { throw std::runtime_error("standard failure"); }
    void FailOdd() { throw 42; }
    // This compares pointers, so the bridge must unwrap the script argument to the very same C++
    // object. A script null arrives as nullptr and yields false.
    bool IsSame(TScriptTestObject* Other) const { return Other == this; }
    // The child is created with this as its owner and remembered, so LastChild returns the same
    // pointer and the test can look up the wrapper made for it.
    TScriptTestObject* MakeChild(const std::string& Name) {
        return FLastChild = new TScriptTestObject(this, Name);
    }
    TScriptTestObject* LastChild() const { return FLastChild; }
    // The bridge hands nullptr back to scripts as null.
    TScriptTestObject* Nothing() const { return nullptr; }

    // The tests read these fields directly to confirm that script writes reached the object, and
    // that refused writes did not.
    bool FFlag = false;
    std::int8_t FTiny = 0;
    std::uint8_t FByte = 0;
    std::int16_t FSmall = 0;
    std::uint16_t FWord = 0;
    std::int32_t FNumber = 0;
    std::uint32_t FLong = 0;
    std::int64_t FBig = 0;
    float FRatio = 0;
    double FValue = 0;
    std::string FText;
    TScriptTestColor FColor = stcRed;
    TGOleVariant FAny;
    TScriptTestObject* FPartner = nullptr;
    TScriptTestObject* FLastChild = nullptr;
    std::string FName;
};

using T = TScriptTestObject;
// Each getter/setter pair becomes a named property and each member function a method, under the
// exact spelling given here. The LetterCase test shows that member names are matched only in this
// case.
TG_DEFINE_CLASS_DESC(TScriptTestObject, B.Property("Flag", &T::GetFlag, &T::SetFlag)
                                            .Property("Tiny", &T::GetTiny, &T::SetTiny)
                                            .Property("Byte", &T::GetByte, &T::SetByte)
                                            .Property("Small", &T::GetSmall, &T::SetSmall)
                                            .Property("Word", &T::GetWord, &T::SetWord)
                                            .Property("Number", &T::GetNumber, &T::SetNumber)
                                            .Property("Long", &T::GetLong, &T::SetLong)
                                            .Property("Big", &T::GetBig, &T::SetBig)
                                            .Property("Ratio", &T::GetRatio, &T::SetRatio)
                                            .Property("Value", &T::GetValue, &T::SetValue)
                                            .Property("Text", &T::GetText, &T::SetText)
                                            .Property("Color", &T::GetColor, &T::SetColor)
                                            .Property("Any", &T::GetAny, &T::SetAny)
                                            .Property("Partner", &T::GetPartner, &T::SetPartner)
                                            .Property("Name", &T::GetName)
                                            .Method("M0", &T::M0)
                                            .Method("M1", &T::M1)
                                            .Method("M2", &T::M2)
                                            .Method("M3", &T::M3)
                                            .Method("M4", &T::M4)
                                            .Method("M5", &T::M5)
                                            .Method("M6", &T::M6)
                                            .Method("M7", &T::M7)
                                            .Method("M8", &T::M8)
                                            .Method("M9", &T::M9)
                                            .Method("Concat", &T::Concat)
                                            .Method("Fail", &T::Fail)
                                            .Method("FailStd", &T::FailStd)
                                            .Method("FailOdd", &T::FailOdd)
                                            .Method("IsSame", &T::IsSame)
                                            .Method("MakeChild", &T::MakeChild)
                                            .Method("LastChild", &T::LastChild)
                                            .Method("Nothing", &T::Nothing))

class TScriptTestDerived : public TScriptTestObject {
    TG_CLASS(TScriptTestDerived, TScriptTestObject)
    TG_CLASS_DESC()
    using TScriptTestObject::TScriptTestObject;
    // Only the derived class has Extra. Reading Partner.Extra after assigning O.D therefore shows
    // the returned wrapper exposes the object's own class, not the declared type of the property.
    int GetExtra() const { return 5; }
};

TG_DEFINE_CLASS_DESC(TScriptTestDerived, B.Property("Extra", &TScriptTestDerived::GetExtra))

class TScriptTestOther : public TGObject {
    TG_CLASS(TScriptTestOther, TGObject)
    TG_CLASS_DESC()
    using TGObject::TGObject;
    // This class is unrelated to TScriptTestObject, so passing it where a TScriptTestObject is
    // expected must fail.
    std::string GetLabel() const { return "other"; }
};

TG_DEFINE_CLASS_DESC(TScriptTestOther, B.Property("Label", &TScriptTestOther::GetLabel))

// Clears the processor from inside a script.
class TScriptTestClearer : public TGObject {
    TG_CLASS(TScriptTestClearer, TGObject)
    TG_CLASS_DESC()
    using TGObject::TGObject;
    // Processor must be set before a script calls this. The call then happens while the processor
    // is running that script.
    void ClearAll() { Processor->Clear(); }
    TScriptProcessor* Processor = nullptr;
};

TG_DEFINE_CLASS_DESC(TScriptTestClearer, B.Method("ClearAll", &TScriptTestClearer::ClearAll))

// Registers "Auto..." names when scripts ask for them.
class TScriptTestRoot : public TScriptObjects {
    TG_CLASS(TScriptTestRoot, TScriptObjects)
    using TScriptObjects::TScriptObjects;
    // This is asked for any name O does not know, and each request adds one to Asked. Only names
    // whose first four characters are exactly "Auto" get registered, and the call returns true.
    // Any other name returns false and ends at UndefinedObject. The test expects Asked to stay at
    // 1 after both O.AutoOne and O.autoone, so a registered name is not asked for again.
    bool TryRegisterObject(std::string_view Name) override {
        ++Asked;
        if (Name.substr(0, 4) != "Auto") return false;
        // Every Auto name is bound to the same AutoObject.
        AddObject(Name, &AutoObject, nullptr);
        return true;
    }
    int Touched = 0;
    int Asked = 0;
    TScriptTestObject AutoObject{nullptr, "auto"};

protected:
    // The base reports each touched wrapper here. The test only requires at least four touches,
    // not an exact count.
    void ObjectTouched(TObjectWrapper*) override { ++Touched; }
};

class ScriptProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook appends each reported line to Errors and hands back the previous hook for
        // TearDown to restore. Tests use Errors to tell uncaught script errors, which are
        // reported, from caught ones, which are not.
        FPreviousHook = SetDataErrorHook([this](std::string_view Line) { Errors.emplace_back(Line); });
        // Number and M0 clash with the published property and method of the same names; they show
        // published members winning over attributes. Arr starts Null and later holds script
        // arrays.
        Attributes.AddProperty("MyAttr", TGOleVariant::Integer(7));
        Attributes.AddProperty("Number", TGOleVariant::String("attribute"));
        Attributes.AddProperty("M0", TGOleVariant::String("attribute"));
        Attributes.AddProperty("Arr", TGOleVariant::Null());
        // Only A gets the attribute list. Passing false registers each object under O, while true,
        // used in later tests, makes a script global.
        P.AddObject("A", &A, false, &Attributes);
        P.AddObject("B", &B, false);
        P.AddObject("D", &D, false);
        P.AddObject("Other", &Other, false);
    }
    void TearDown() override { SetDataErrorHook(FPreviousHook); }

    TGOleVariant Eval(const std::string& Text) { return P.Eval(Text); }
    // The message a script sees when Text raises, or "" when it does not.
    std::string Caught(const std::string& Text) {
        // The trailing '' makes a script that does not raise evaluate to the empty string, and the
        // catch returns e.message. Because the error is caught inside the script, nothing reaches
        // the hook.
        return Eval("try { " + Text + "; '' } catch (e) { e.message }").AsString();
    }

    TScriptProcessor P;
    TDynProperties Attributes;
    TScriptTestObject A{nullptr, "a"}, B{nullptr, "b"};
    TScriptTestDerived D{nullptr, "d"};
    TScriptTestOther Other;
    std::vector<std::string> Errors;

private:
    TGDataErrorHook FPreviousHook;
};

// Each case writes a script literal into one property of A and reads it back. Signed values up to
// 32 bits and unsigned up to 16 bits return as Integer. Unsigned 32-bit, 64-bit and floating
// values return as Double; for example, 4000000000 does not fit a signed 32-bit int.
TEST_F(ScriptProcessorTest, PropertiesOfEveryKind) {
    struct {
        const char* Name;
        const char* Script;
        TGOleVariant Read;
    } const Cases[] = {
        {"Flag", "true", TGOleVariant::Boolean(true)},
        {"Tiny", "-128", TGOleVariant::Integer(-128)},
        {"Byte", "255", TGOleVariant::Integer(255)},
        {"Small", "-32768", TGOleVariant::Integer(-32768)},
        {"Word", "65535", TGOleVariant::Integer(65535)},
        {"Number", "-7", TGOleVariant::Integer(-7)},
        {"Long", "4000000000", TGOleVariant::Double(4e9)},
        {"Big", "1e12", TGOleVariant::Double(1e12)},
        {"Ratio", "0.5", TGOleVariant::Double(0.5)},
        {"Value", "2.25", TGOleVariant::Double(2.25)},
        {"Text", "'h\u00e9llo'", TGOleVariant::String("h\u00e9llo")},
        {"Color", "2", TGOleVariant::Integer(2)},
        {"Any", "'x'", TGOleVariant::String("x")},
        {"Number", "'12'", TGOleVariant::Integer(12)}, // converted to the property's type
    };
    for (const auto& Case : Cases) {
        // For Tiny this builds "O.A.Tiny = -128; O.A.Tiny", so the script's value is the read that
        // follows the write.
        const std::string Member = std::string("O.A.") + Case.Name;
        EXPECT_EQ(Eval(Member + " = " + Case.Script + "; " + Member), Case.Read) << Case.Name;
    }
    // Checking the C++ fields shows each write reached the object, not only the script side.
    EXPECT_TRUE(A.FFlag);
    EXPECT_EQ(A.FTiny, -128);
    EXPECT_EQ(A.FLong, 4000000000u);
    EXPECT_EQ(A.FBig, 1000000000000LL);
    EXPECT_EQ(A.FColor, stcBlue);
    EXPECT_EQ(A.FText, "h\u00e9llo");
    EXPECT_EQ(Eval("typeof O.A.Flag").AsString(), "boolean");
    // No write was reported as a data error.
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ScriptProcessorTest, RefusedWritesAreScriptErrors) {
    // The byte starts at 9, so the refused write of 256 (one past the uint8 range) can be seen to
    // leave it unchanged.
    A.FByte = 9;
    EXPECT_NE(Caught("O.A.Byte = 256"), "");
    // A non-numeric string and an object are both refused for an int property.
    EXPECT_NE(Caught("O.A.Number = 'many'"), "");
    EXPECT_NE(Caught("O.A.Number = O.B"), "");
    EXPECT_NE(Caught("O.A.Name = 'x'").find("read-only"), std::string::npos);
    // Assigning to a method name fails, even though A's attribute list also has an M0.
    EXPECT_NE(Caught("O.A.M0 = 1"), "");
    EXPECT_EQ(A.FByte, 9);
    EXPECT_EQ(A.FName, "a");
    // Uncaught: reported, Empty, and the next script runs.
    EXPECT_TRUE(Eval("O.A.Byte = -1; 5").IsEmpty());
    // Exactly one report arrives, from the uncaught write. The five errors above were caught
    // inside their scripts.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Script error"), std::string::npos);
    EXPECT_EQ(Eval("2 + 3"), TGOleVariant::Integer(5));
}

TEST_F(ScriptProcessorTest, ClassTypedProperties) {
    // Partner starts as nullptr and reads as null.
    EXPECT_TRUE(Eval("O.A.Partner").IsNull());
    EXPECT_EQ(Eval("O.A.Partner = O.B; O.A.Partner === O.B"), TGOleVariant::Boolean(true));
    EXPECT_EQ(A.FPartner, &B);
    // Assigning D, a subclass, is accepted, and the read returns D with its own Extra member.
    EXPECT_EQ(Eval("O.A.Partner = O.D; O.A.Partner.Extra"), TGOleVariant::Integer(5));
    EXPECT_EQ(A.FPartner, &D);
    // The message names the class the property expects. An unrelated class, a plain script object
    // and a number are all refused, and the stored pointer is left as it was.
    EXPECT_NE(Caught("O.A.Partner = O.Other").find("TScriptTestObject"), std::string::npos);
    EXPECT_NE(Caught("O.A.Partner = {}"), "");
    EXPECT_NE(Caught("O.A.Partner = 3"), "");
    EXPECT_EQ(A.FPartner, &D);
    // A script array is taken without storing anything.
    EXPECT_EQ(Caught("O.A.Partner = [1, 2]"), "");
    EXPECT_EQ(A.FPartner, &D);
    // Assigning null stores nullptr.
    Eval("O.A.Partner = null");
    EXPECT_EQ(A.FPartner, nullptr);
}

TEST_F(ScriptProcessorTest, MethodsWithZeroToNineParameters) {
    // For each n from 0 to 9 this calls Mn(1,...,n). With n = 4 the script is "O.A.M4(1,2,3,4)"
    // and the expected value is 10.
    const std::int64_t Expected[] = {100, 1, 3, 6, 10, 15, 21, 28, 36, 123456789};
    for (int Count = 0; Count <= 9; ++Count) {
        std::string Call = "O.A.M" + std::to_string(Count) + "(";
        for (int I = 1; I <= Count; ++I)
            Call += (I > 1 ? "," : "") + std::to_string(I);
        Call += ")";
        EXPECT_EQ(Eval(Call).AsInt64(), Expected[Count]) << Call;
    }
    EXPECT_EQ(Eval("O.A.Concat('ab', 12)"), TGOleVariant::String("ab12"));
    // The argument count must match exactly: both too few and too many are refused.
    EXPECT_NE(Caught("O.A.M2(1)").find("takes 2 arguments"), std::string::npos);
    EXPECT_NE(Caught("O.A.M1(1, 2)"), "");
    // A method used without its object, or with another class as this, is refused, so the receiver
    // must be a wrapper of the method's class.
    EXPECT_NE(Caught("var f = O.A.M0; f()"), "");
    EXPECT_NE(Caught("O.A.M0.call(O.Other)"), "");
}

TEST_F(ScriptProcessorTest, RaisingMethodsBecomeScriptErrors) {
    // Fail's message and the runtime_error's what() reach the script as e.message. The int thrown
    // by FailOdd carries no message but still becomes a script error.
    EXPECT_EQ(Caught("O.A.Fail('boom')"), "boom");
    EXPECT_EQ(Caught("O.A.FailStd()"), "standard failure");
    EXPECT_NE(Caught("O.A.FailOdd()"), "");
    // Uncaught, the error is reported once with the method's message and Eval returns Empty
    // instead of 1. The next Eval still works.
    EXPECT_TRUE(Eval("O.A.Fail('uncaught here'); 1").IsEmpty());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("uncaught here"), std::string::npos);
    EXPECT_EQ(Eval("O.A.M1(4)"), TGOleVariant::Integer(4));
}

TEST_F(ScriptProcessorTest, ScriptErrorsNameTheScriptAndTheLine) {
    // The second argument names the script, so the failure on its second line is reported with the
    // prefix "Hall.OnClick:2:".
    EXPECT_TRUE(P.Eval("var x = 1;\nx.nope.deeper", "Hall.OnClick").IsEmpty());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Hall.OnClick:2:"), std::string::npos) << Errors[0];
    try {
        // AddCode does not report through the hook and return Empty. It throws EScriptError
        // carrying the script name, the line and the engine's SyntaxError text.
        P.AddCode("var a = 1;\nvar b = ;\n", "Hall.js");
        FAIL();
    } catch (const EScriptError& E) {
        EXPECT_EQ(E.GetScript(), "Hall.js");
        EXPECT_EQ(E.GetLine(), 2);
        EXPECT_NE(std::string(E.what()).find("SyntaxError"), std::string::npos);
    }
    // An error thrown while the added code runs also makes AddCode throw, not only a syntax error.
    EXPECT_THROW(P.AddCode("throw new Error('at run time')"), EScriptError);
}

TEST_F(ScriptProcessorTest, ObjectArgumentsMustBePublishedObjectsOfTheClass) {
    // Object parameters accept a wrapper of the class or a subclass, and null arrives as nullptr.
    // Another class fails with "Invalid class typecast", and plain objects, arrays and proxies are
    // refused too, as is any object where an int is expected.
    EXPECT_EQ(Eval("O.A.IsSame(O.A)"), TGOleVariant::Boolean(true));
    EXPECT_EQ(Eval("O.A.IsSame(O.B)"), TGOleVariant::Boolean(false));
    EXPECT_EQ(Eval("O.D.IsSame(O.D)"), TGOleVariant::Boolean(true));
    EXPECT_EQ(Eval("O.A.IsSame(null)"), TGOleVariant::Boolean(false));
    EXPECT_NE(Caught("O.A.IsSame(O.Other)").find("Invalid class typecast"), std::string::npos);
    EXPECT_NE(Caught("O.A.IsSame({})"), "");
    EXPECT_NE(Caught("O.A.IsSame([1])"), "");
    EXPECT_NE(Caught("O.A.IsSame(new Proxy({}, {}))"), "");
    EXPECT_NE(Caught("O.A.M1(O.B)"), "");
}

TEST_F(ScriptProcessorTest, OneScriptObjectPerWrapper) {
    // The same C++ object reached under any case of its O name is one script object, so both ==
    // and === hold.
    Eval("Sender = O.A");
    EXPECT_EQ(Eval("Sender == O.A"), TGOleVariant::Boolean(true));
    EXPECT_EQ(Eval("Sender === O.a"), TGOleVariant::Boolean(true));
    EXPECT_EQ(Eval("Sender == O.B"), TGOleVariant::Boolean(false));
    // Returned objects come back as the wrapper the object already has.
    Eval("O.A.Partner = O.B");
    EXPECT_EQ(Eval("O.A.Partner === O.B"), TGOleVariant::Boolean(true));
    const TGOleVariant Held = Eval("O.A");
    // GetWrapper maps the dispatch held in a variant back to its wrapper, and FindWrapper maps the
    // C++ object to it. Both give the O entry for A.
    EXPECT_EQ(P.GetWrapper(Held.AsDispatch().get()), P.GetScriptObjects()->Find("A"));
    EXPECT_EQ(P.FindWrapper(&A), P.GetScriptObjects()->Find("A"));
}

TEST_F(ScriptProcessorTest, ReturnedObjectsAllowChainedCalls) {
    // Objects returned by methods get wrappers as they come back, so calls and property reads can
    // chain on them. Repeated returns of one object give one script object, and a nullptr return
    // gives null.
    EXPECT_EQ(Eval("O.A.MakeChild('c1').Concat('x', 'y')"), TGOleVariant::String("xy"));
    EXPECT_EQ(Eval("O.A.MakeChild('c2').Name"), TGOleVariant::String("c2"));
    EXPECT_EQ(Eval("O.A.LastChild() === O.A.LastChild()"), TGOleVariant::Boolean(true));
    EXPECT_TRUE(Eval("O.A.Nothing()").IsNull());
    // The child got an unnamed global wrapper, reached by no name.
    TObjectWrapper* Wrapper = P.FindWrapper(A.FLastChild);
    EXPECT_EQ(Wrapper->GetName(), "");
    // GetWrapper applied to a wrapper returns that same wrapper.
    EXPECT_EQ(P.GetWrapper(Wrapper), Wrapper);
}

TEST_F(ScriptProcessorTest, LetterCase) {
    // Names under O ignore case. Member names on an object match only in their registered case,
    // but attributes match in any case.
    EXPECT_EQ(Eval("O.a === O.A && O.OTHER.Label == 'other'"), TGOleVariant::Boolean(true));
    EXPECT_NE(Caught("O.A.flag").find("no member"), std::string::npos);
    // A property name in the wrong case is no property, but it may still name an attribute.
    EXPECT_EQ(Eval("O.A.number"), TGOleVariant::String("attribute"));
    // The lowercase name does not reach the published method.
    EXPECT_NE(Caught("O.A.m0()"), "");
    EXPECT_EQ(Eval("O.A.myattr"), TGOleVariant::Integer(7));
    // Writing through another case updates the same attribute, so the read in its original case
    // returns 8.
    EXPECT_EQ(Eval("O.A.MYATTR = 8; O.A.MyAttr"), TGOleVariant::Integer(8));
}

// Number and M0 exist both as published members and as attributes of A.
TEST_F(ScriptProcessorTest, PublishedMembersComeBeforeAttributes) {
    A.FNumber = 3;
    // Reads, writes and calls all reach the published member. The attribute of the same name keeps
    // its value.
    EXPECT_EQ(Eval("O.A.Number"), TGOleVariant::Integer(3));
    EXPECT_EQ(Eval("O.A.M0()"), TGOleVariant::Integer(100));
    EXPECT_EQ(Eval("O.A.Number = 4; O.A.Number"), TGOleVariant::Integer(4));
    EXPECT_EQ(Attributes.GetProp("Number"), TGOleVariant::String("attribute"));
    // Scripts cannot create attributes.
    EXPECT_NE(Caught("O.A.Fresh = 1"), "");
    EXPECT_FALSE(Attributes.IsPropExists("Fresh"));
    // The in operator sees both attributes and published properties, but not names never added.
    EXPECT_EQ(Eval("'MyAttr' in O.A && 'Number' in O.A && !('Fresh' in O.A)"), TGOleVariant::Boolean(true));
}

TEST_F(ScriptProcessorTest, AttributesHoldValuesAndScriptArrays) {
    // Arr starts as Null and reads as null.
    EXPECT_TRUE(Eval("O.A.Arr").IsNull());
    // The attribute keeps the live script array, so a push through it changes what the list holds.
    // Its text form is then "[1,2,3,4]".
    EXPECT_EQ(Eval("O.A.Arr = [1, 2, 3]; O.A.Arr.push(4); O.A.Arr.length"), TGOleVariant::Integer(4));
    EXPECT_EQ(Attributes.GetProp("Arr").AsString(), "[1,2,3,4]");
    // Attributes refuse wrappers and plain script objects with "Not implemented", but still take
    // strings.
    EXPECT_EQ(Caught("O.A.MyAttr = O.B"), "Not implemented");
    EXPECT_EQ(Caught("O.A.MyAttr = {a: 1}"), "Not implemented");
    EXPECT_EQ(Eval("O.A.MyAttr = 'text'; O.A.MyAttr"), TGOleVariant::String("text"));
}

TEST_F(ScriptProcessorTest, ArraysSurviveASaveAndLoad) {
    // The nested array mixes a number, a string holding a comma and quotes, a boolean, null and an
    // inner array, so the saved form must keep every element's type and text.
    Eval("O.A.Arr = [1, 'two, \"three\"', true, null, [5]]");
    const TGPtr<TGXMLNode> Saved = Attributes.SaveToXML();
    TGXMLNode Reread;
    Reread.LoadFromString(Saved->SaveToString());
    TDynProperties Loaded;
    Loaded.LoadFromXML(Reread);
    // Arr was the fourth property added in SetUp, so it sits at index 3.
    ASSERT_EQ(Loaded.FindProp("Arr"), 3);
    EXPECT_EQ(Loaded.GetProp("Arr").GetType(), varDispatch);
    // The reloaded list is attached to B under a new O name so a script can read it.
    P.AddObject("Reloaded", &B, false, &Loaded);
    EXPECT_EQ(Eval("var r = O.Reloaded.Arr; r.length == 5 && r[1] == 'two, \"three\"' && r[2] === true && "
                   "r[3] === null && r[4][0] == 5"),
              TGOleVariant::Boolean(true));
    // The same array from then on.
    EXPECT_EQ(Eval("O.Reloaded.Arr.push(6); O.Reloaded.Arr.length"), TGOleVariant::Integer(6));
}

TEST_F(ScriptProcessorTest, TheOlderCommaFormIsReadToo) {
    TGXMLNode Node;
    // A stored value in this comma-separated form is split and each piece is read as a number,
    // string or boolean, as the expected JSON shows.
    Node.LoadFromString("<DynProperties><DynProperty Name=\"Old\" Type=\"9\" Value=\"1,two,3.5,true\"/>"
                        "</DynProperties>");
    TDynProperties Loaded;
    Loaded.LoadFromXML(Node);
    P.AddObject("Old", &B, false, &Loaded);
    EXPECT_EQ(Eval("JSON.stringify(O.Old.Old)"), TGOleVariant::String("[1,\"two\",3.5,true]"));
}

TEST_F(ScriptProcessorTest, TheUndefinedObjectAnswersUnknownNames) {
    // Every name never registered under O resolves to one shared UndefinedObject. Its ID reads
    // "UndefinedObject", and writing that ID raises nothing.
    EXPECT_EQ(Eval("O.NeverRegistered === O.UndefinedObject"), TGOleVariant::Boolean(true));
    EXPECT_EQ(Eval("O.NeverRegistered.ID"), TGOleVariant::String("UndefinedObject"));
    EXPECT_EQ(Caught("O.NeverRegistered.ID = 'UndefinedObject'"), "");
    // Writing a name under O changes nothing.
    Eval("O.A = 5");
    EXPECT_EQ(Eval("O.A.Name"), TGOleVariant::String("a"));
    // Even the ignored write over O.A was not reported as an error.
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ScriptProcessorTest, DuplicateNamesUnderOAreRefused) {
    // Names under O ignore case, so "a" clashes with A and AddObject throws. The original binding
    // stays.
    EXPECT_THROW(P.AddObject("a", &B, false), Exception);
    EXPECT_EQ(Eval("O.A.Name"), TGOleVariant::String("a"));
}

// A custom root is passed to the processor. The first lookup of AutoOne asks the root and
// registers the name. The lowercase lookup then finds it without asking again, and a name the root
// refuses falls back to UndefinedObject.
TEST(ScriptProcessor, TryRegisterObjectAddsNamesOnDemand) {
    auto* Root = new TScriptTestRoot(nullptr);
    TScriptProcessor P(nullptr, Root);
    EXPECT_EQ(P.Eval("O.AutoOne.Name"), TGOleVariant::String("auto"));
    EXPECT_EQ(P.Eval("O.autoone === O.AutoOne"), TGOleVariant::Boolean(true));
    EXPECT_EQ(Root->Asked, 1);
    EXPECT_EQ(P.Eval("O.Missing === O.UndefinedObject"), TGOleVariant::Boolean(true));
    EXPECT_GE(Root->Touched, 4);
}

TEST_F(ScriptProcessorTest, ReRegisteringAGlobalNameRebindsItsWrapper) {
    TDynProperties First, Second;
    First.AddProperty("Mood", TGOleVariant::String("calm"));
    Second.AddProperty("Mood", TGOleVariant::String("angry"));
    TObjectWrapper* Wrapper = P.AddObject("Hall", &A, true, &First);
    EXPECT_EQ(Eval("Hall.Name + Hall.Mood"), TGOleVariant::String("acalm"));
    Eval("Kept = Hall");
    // Registering a global name again returns the same wrapper, now bound to B and Second. The
    // wrapper count stays at 1, and Kept, which held the old value, still equals Hall.
    EXPECT_EQ(P.AddObject("Hall", &B, true, &Second), Wrapper);
    EXPECT_EQ(P.GetWrapperCount(), 1);
    EXPECT_EQ(Eval("Hall.Name + Hall.Mood"), TGOleVariant::String("bangry"));
    EXPECT_EQ(Eval("Kept === Hall"), TGOleVariant::Boolean(true));
    // The first list belongs to its owner and is untouched.
    EXPECT_EQ(First.GetProp("Mood"), TGOleVariant::String("calm"));
}

TEST_F(ScriptProcessorTest, WrappersOfDestroyedObjectsAreUnbound) {
    auto* Doomed = new TScriptTestObject(nullptr, "doomed");
    auto* DoomedAttributes = new TDynProperties;
    DoomedAttributes->AddProperty("Level", TGOleVariant::Integer(1));
    P.AddObject("Doomed", Doomed, false, DoomedAttributes);
    // The same object is registered twice, under O and as a global, so both wrappers must come
    // unbound when it is freed.
    P.AddObject("DoomedGlobal", Doomed, true);
    Eval("Keep = O.Doomed");
    EXPECT_EQ(Eval("Keep.Level"), TGOleVariant::Integer(1));
    TGObject::Free(DoomedAttributes);
    // Once the attribute list is freed, attribute reads fail with "no member".
    EXPECT_NE(Caught("Keep.Level").find("no member"), std::string::npos);
    TGObject::Free(Doomed);
    // Once the object is freed, every use fails with "no longer exists": through a held variable,
    // a global, or as a method argument. The O entry then refers to nullptr.
    EXPECT_NE(Caught("Keep.Name").find("no longer exists"), std::string::npos);
    EXPECT_NE(Caught("DoomedGlobal.M0()").find("no longer exists"), std::string::npos);
    EXPECT_NE(Caught("O.A.IsSame(Keep)").find("no longer exists"), std::string::npos);
    EXPECT_EQ(P.GetScriptObjects()->Find("Doomed")->GetRefObject(), nullptr);
}

TEST_F(ScriptProcessorTest, ScriptsAreSloppyAndShareTheirGlobals) {
    // Code from separate AddCode calls shares one global scope, and assignments without var create
    // globals.
    P.AddCode("function Twice(x) { return x * 2 }\ncounter = 1;", "First");
    P.AddCode("var Next = function() { counter = Twice(counter); return counter }", "Second");
    EXPECT_EQ(Eval("Next(); Next()"), TGOleVariant::Integer(4));
    // Eval returns the value of the last statement run, even from inside an if block.
    EXPECT_EQ(Eval("if (counter > 3) { 'big' } else { 'small' }"), TGOleVariant::String("big"));
    EXPECT_EQ(Eval("implicit = 'yes'"), TGOleVariant::String("yes"));
    EXPECT_EQ(Eval("implicit"), TGOleVariant::String("yes"));
    // EvalF formats its arguments into the script text, so "Twice(%d)" with 21 runs Twice(21) and
    // gives 42.
    EXPECT_EQ(P.EvalF("Twice(%d)", 21), TGOleVariant::Integer(42));
    // An empty script and undefined both come back as Empty.
    EXPECT_TRUE(Eval("").IsEmpty());
    EXPECT_TRUE(Eval("undefined").IsEmpty());
    EXPECT_EQ(Eval("1.5"), TGOleVariant::Double(1.5));
}

TEST_F(ScriptProcessorTest, ClearDropsCodeAndWrappersButKeepsValuesSafe) {
    P.AddCode("function Gone() { return 1 }");
    P.AddObject("Glob", &A, true);
    const TGOleVariant Wrapper = Eval("O.A");
    const TGOleVariant Array = Eval("[3, 'x']");
    // Clear drops added code, globals and every wrapper, so names under O resolve to
    // UndefinedObject afterwards.
    P.Clear();
    EXPECT_EQ(Eval("typeof Gone + typeof Glob"), TGOleVariant::String("undefinedundefined"));
    EXPECT_EQ(Eval("O.A === O.UndefinedObject"), TGOleVariant::Boolean(true));
    EXPECT_EQ(P.GetWrapperCount(), 0);
    // Values taken before Clear stay usable.
    EXPECT_EQ(Array.AsString(), "[3,\"x\"]");
    P.AddObject("Back", &B, false, nullptr);
    B.SetAny(Array);
    EXPECT_EQ(Eval("O.Back.Any[1]"), TGOleVariant::String("x"));
    // The old wrapper still answers GetText in the form "[object <class> <name>]".
    EXPECT_EQ(Wrapper.AsDispatch()->GetText(), "[object TScriptTestObject A]");
}

TEST_F(ScriptProcessorTest, ClearWhileAScriptRunsIsRefused) {
    TScriptTestClearer Clearer;
    Clearer.Processor = &P;
    P.AddObject("Clearer", &Clearer, false);
    // Clear called from a method that a running script invoked raises an error the script catches.
    // The processor keeps its objects.
    EXPECT_NE(Caught("O.Clearer.ClearAll()").find("cannot be cleared"), std::string::npos);
    EXPECT_EQ(Eval("O.A.Name"), TGOleVariant::String("a"));
}

TEST_F(ScriptProcessorTest, EvaluatedScriptObjects) {
    // Script arrays and plain script objects both come back as TJSArrayWrapper dispatches, told
    // apart by IsArray.
    const TGOleVariant Array = Eval("[1, 2, 3]");
    ASSERT_EQ(Array.GetType(), varDispatch);
    auto* Held = dynamic_cast<TJSArrayWrapper*>(Array.AsDispatch().get());
    ASSERT_NE(Held, nullptr);
    EXPECT_TRUE(Held->IsArray());
    EXPECT_EQ(Held->Length(), 3);
    // A result that is a published object is the very wrapper registered under O.
    EXPECT_EQ(Eval("Sender = O.B").AsDispatch().get(),
              static_cast<TGDispatch*>(P.GetScriptObjects()->Find("B")));
    const TGOleVariant Plain = Eval("({a: 1})");
    EXPECT_FALSE(dynamic_cast<TJSArrayWrapper*>(Plain.AsDispatch().get())->IsArray());
    // A plain object converts to its JSON text.
    EXPECT_EQ(Plain.AsString(), "{\"a\":1}");
}

} // namespace
