/*
 * Tests a list of named dynamic properties whose names ignore case: adding, finding and setting
 * entries by name or index, copying one list into another, and saving to or loading from an XML
 * node that holds one DynProperty child per entry with Name, Type and Value attributes. Parse and
 * Property build the XML that loading reads, so load tests can state the exact attributes. The
 * tests cover round trips through text for a range of variant types and for non-finite numbers,
 * two forms of script arrays, and the errors raised by bad types or values.
 */
#include "UDynProperties.h"
#include "UGError.h"
#include "UGXMLNode.h"
#include "UObjectWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Wraps the given children in a DynProperties root and returns an owning pointer, so callers
// dereference it for LoadFromXML.
TGPtr<TGXMLNode> Parse(const std::string& Children) {
    TGPtr<TGXMLNode> Node(new TGXMLNode);
    Node->LoadFromString("<DynProperties>" + Children + "</DynProperties>");
    return Node;
}

// Type is written as a plain number, so Property("X", 5, "-inf") gives <DynProperty Name="X"
// Type="5" Value="-inf"/>.
std::string Property(const char* Name, int Type, const char* Value) {
    return Format("<DynProperty Name=\"%s\" Type=\"%d\" Value=\"%s\"/>", Name, Type, Value);
}

TEST(UDynProperties, NamesIgnoreCaseAndAssignmentNeverCreates) {
    TDynProperties Props;
    EXPECT_EQ(Props.AddProperty("Open", TGOleVariant::Boolean(false)), 0);
    // A name that differs only in case is still appended, at index 1, and FindProp returns the
    // first match, so SetProp("oPeN") changes entry 0 and leaves entry 1 at 2.
    EXPECT_EQ(Props.AddProperty("OPEN", TGOleVariant::Integer(2)), 1);
    EXPECT_EQ(Props.FindProp("open"), 0);
    Props.SetProp("oPeN", TGOleVariant::Boolean(true));
    EXPECT_EQ(Props.GetPropByIndex(0), TGOleVariant::Boolean(true));
    EXPECT_EQ(Props.GetPropByIndex(1), TGOleVariant::Integer(2));
    // Reading a missing name gives null, but SetProp on the same name raises instead of adding the
    // entry.
    EXPECT_TRUE(Props.GetProp("Closed").IsNull());
    try {
        Props.SetProp("Closed", TGOleVariant::Integer(1));
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Dynamic property \"Closed\" not found");
    }
    EXPECT_EQ(Props.GetPropCount(), 2);
    // Reads past either end give null or an empty name, while a write past the end raises.
    EXPECT_TRUE(Props.GetPropByIndex(2).IsNull());
    EXPECT_TRUE(Props.GetPropByIndex(-1).IsNull());
    EXPECT_EQ(Props.GetPropName(5), "");
    EXPECT_THROW(Props.SetPropByIndex(2, TGOleVariant()), Exception);
}

TEST(UDynProperties, AssignToCopiesEveryEntry) {
    TDynProperties Source, Dest;
    Source.AddProperty("A", TGOleVariant::Integer(1));
    Source.AddProperty("B", TGOleVariant::String("b"));
    Dest.AddProperty("Old", TGOleVariant::Integer(9));
    // Assign replaces the destination's entries rather than appending, so "Old" is gone and only
    // the two source entries remain.
    Dest.Assign(&Source);
    ASSERT_EQ(Dest.GetPropCount(), 2);
    EXPECT_EQ(Dest.GetPropName(1), "B");
    EXPECT_EQ(Dest.GetProp("b"), TGOleVariant::String("b"));
    TGObject Plain;
    EXPECT_THROW(Source.AssignTo(&Plain), EInvalidCast);
}

TEST(UDynProperties, EveryTypeSurvivesASaveAndLoad) {
    TDynProperties Props;
    const TGOleVariant Values[] = {
        TGOleVariant::Integer(-3, varSmallint),
        TGOleVariant::Integer(-70000),
        TGOleVariant::Single(0.25f),
        TGOleVariant::Double(1.0 / 3),
        TGOleVariant::Currency(-12345),
        TGOleVariant::Date(45000.5),
        TGOleVariant::String("a \"quoted\" <text>"),
        TGOleVariant::Integer(5, varError),
        TGOleVariant::Boolean(true),
        TGOleVariant::Integer(-8, varShortInt),
        TGOleVariant::Integer(200, varByte),
        TGOleVariant::Integer(60000, varWord),
        TGOleVariant::Integer(4000000000LL, varLongWord),
        TGOleVariant::Int64(-9000000000000LL),
        TGOleVariant::String("native", varString),
    };
    // Each name comes from the count before the add, giving P0 to P14 in order.
    for (const TGOleVariant& Value : Values)
        Props.AddProperty("P" + std::to_string(Props.GetPropCount()), Value);
    TGXMLNode Reread;
    // The values go through XML text and back, so the string with quotes and angle brackets must
    // survive escaping.
    Reread.LoadFromString(Props.SaveToXML()->SaveToString());
    TDynProperties Loaded;
    Loaded.LoadFromXML(Reread);
    ASSERT_EQ(Loaded.GetPropCount(), Props.GetPropCount());
    for (int I = 0; I < Props.GetPropCount(); ++I) {
        EXPECT_EQ(Loaded.GetPropName(I), Props.GetPropName(I));
        EXPECT_EQ(Loaded.GetPropByIndex(I), Props.GetPropByIndex(I)) << Props.GetPropByIndex(I).AsString();
    }
}

TEST(UDynProperties, EmptyValuesAreNotSaved) {
    TDynProperties Props;
    // Empty, null and empty-string values are skipped on save, while integer zero is kept, so only
    // "Kept" is written.
    Props.AddProperty("Empty", TGOleVariant());
    Props.AddProperty("Null", TGOleVariant::Null());
    Props.AddProperty("Blank", TGOleVariant::String(""));
    Props.AddProperty("Kept", TGOleVariant::Integer(0));
    const TGPtr<TGXMLNode> Saved = Props.SaveToXML();
    EXPECT_EQ(Saved->GetName(), "DynProperties");
    const TGXMLCollection& Children = Saved->GetChilds("DynProperty");
    ASSERT_EQ(Children.GetCount(), 1);
    EXPECT_EQ(Children.GetItem(0)->GetStrAttr("Name"), "Kept");
    EXPECT_EQ(Children.GetItem(0)->GetIntAttr("Type"), 3);
    EXPECT_EQ(Children.GetItem(0)->GetStrAttr("Value"), "0");
}

// Scripts can store NaN and the infinities; a saved game holding one must load again.
TEST(UDynProperties, NonFiniteNumbersSurviveASaveAndLoad) {
    const double Inf = std::numeric_limits<double>::infinity();
    TDynProperties Props;
    Props.AddProperty("NaN", TGOleVariant::Double(std::numeric_limits<double>::quiet_NaN()));
    Props.AddProperty("Up", TGOleVariant::Double(Inf));
    Props.AddProperty("Down", TGOleVariant::Single(-float(Inf)));
    TGXMLNode Reread;
    Reread.LoadFromString(Props.SaveToXML()->SaveToString());
    // Child 1 is "Up", and positive infinity is written as the word Infinity.
    EXPECT_EQ(Reread.GetChilds("DynProperty").GetItem(1)->GetStrAttr("Value"), "Infinity");
    TDynProperties Loaded;
    Loaded.LoadFromXML(Reread);
    ASSERT_EQ(Loaded.GetPropCount(), 3);
    EXPECT_TRUE(std::isnan(Loaded.GetProp("NaN").AsDouble()));
    EXPECT_EQ(Loaded.GetProp("Up").AsDouble(), Inf);
    // The single-precision type survives the round trip even for negative infinity.
    EXPECT_EQ(Loaded.GetProp("Down").GetType(), varSingle);
    EXPECT_EQ(Loaded.GetProp("Down").AsDouble(), -Inf);
    // The runtime's own spelling, as older saves hold it.
    TDynProperties FromOlder;
    // Loading also accepts the lowercase forms "-inf" and "nan".
    FromOlder.LoadFromXML(*Parse(Property("X", 5, "-inf") + Property("Y", 4, "nan")));
    EXPECT_TRUE(std::isnan(FromOlder.GetProp("Y").AsDouble()));
    EXPECT_EQ(FromOlder.GetProp("X").AsDouble(), -Inf);
}

TEST(UDynProperties, LoadingAppendsWithoutMerging) {
    TDynProperties Props;
    Props.AddProperty("Seen", TGOleVariant::Boolean(false));
    // Loading appends even when a name already exists, so GetProp("Seen") still finds the earlier
    // false entry while the loaded true sits at index 1.
    Props.LoadFromXML(*Parse(Property("Seen", 11, "True") + Property("Count", 3, "4")));
    ASSERT_EQ(Props.GetPropCount(), 3);
    EXPECT_EQ(Props.GetProp("Seen"), TGOleVariant::Boolean(false));
    EXPECT_EQ(Props.GetPropByIndex(1), TGOleVariant::Boolean(true));
    EXPECT_EQ(Props.GetProp("Count"), TGOleVariant::Integer(4));
}

TEST(UDynProperties, ScriptArraysAreSavedAsJSONAndBothFormsLoad) {
    TDynProperties Props;
    // Type 9 accepts JSON array text or an older comma-separated list whose items are trimmed and
    // converted, so "two" becomes a JSON string and 3.5 and false keep their kinds; an empty value
    // becomes an empty array.
    Props.LoadFromXML(*Parse(Property("New", 9, "[1,&quot;a, b&quot;,[2]]") +
                             Property("Old", 9, "1, two ,3.5,false") + Property("None", 9, "")));
    ASSERT_EQ(Props.GetPropCount(), 3);
    auto* New = dynamic_cast<TJSArrayWrapper*>(Props.GetProp("New").AsDispatch().get());
    auto* Old = dynamic_cast<TJSArrayWrapper*>(Props.GetProp("Old").AsDispatch().get());
    ASSERT_NE(New, nullptr);
    ASSERT_NE(Old, nullptr);
    EXPECT_EQ(New->GetText(), "[1,\"a, b\",[2]]");
    EXPECT_EQ(New->Length(), 3);
    EXPECT_EQ(Old->GetText(), "[1,\"two\",3.5,false]");
    EXPECT_EQ(Old->Length(), 4);
    EXPECT_EQ(Props.GetProp("None").AsString(), "[]");
    // Saved again, the JSON text is written as it is.
    const TGPtr<TGXMLNode> Saved = Props.SaveToXML();
    // Child 1 is "Old", now saved in its JSON form rather than the comma list it was loaded from.
    EXPECT_EQ(Saved->GetChilds("DynProperty").GetItem(1)->GetStrAttr("Value"), "[1,\"two\",3.5,false]");
    EXPECT_EQ(Saved->GetChilds("DynProperty").GetItem(1)->GetIntAttr("Type"), 9);
}

TEST(UDynProperties, BadTypesAndValuesRaise) {
    struct {
        const char* XML;
        const char* Message; // "" when only the failure counts
    } const Cases[] = {
        {"<DynProperty Name=\"X\" Type=\"12\" Value=\"1\"/>", "Unsupported type: Variant"},
        {"<DynProperty Name=\"X\" Type=\"21\" Value=\"1\"/>", "Unsupported type: UInt64"},
        {"<DynProperty Name=\"X\" Type=\"-1\" Value=\"1\"/>", "Range check error: type -1"},
        {"<DynProperty Name=\"X\" Type=\"3\" Value=\"abc\"/>", ""},
        {"<DynProperty Name=\"X\" Type=\"17\" Value=\"256\"/>", ""},
        {"<DynProperty Name=\"X\" Type=\"11\" Value=\"maybe\"/>", ""},
        {"<DynProperty Name=\"X\" Type=\"7\" Value=\"yesterday\"/>", ""},
        {"<DynProperty Type=\"3\" Value=\"1\"/>", ""},
    };
    // Every case must raise; the message is compared only when one is given, and the last case
    // fails for lacking a Name attribute.
    for (const auto& Case : Cases) {
        TDynProperties Props;
        try {
            Props.LoadFromXML(*Parse(Case.XML));
            ADD_FAILURE() << Case.XML;
        } catch (const Exception& E) {
            if (*Case.Message) {
                EXPECT_EQ(E.Message(), Case.Message) << Case.XML;
            }
        }
    }
}

} // namespace
