/*
 * Tests the OLE-style variant, where each value carries a type code, converts to text and to other
 * kinds with range checks, and raises EConvertError when a conversion has no meaning. The cases
 * pin down the text forms (currency in ten-thousandths, dates as day counts shown from
 * 1899-12-30), the parse functions that read them back, half-to-even rounding, and equality that
 * needs the same type code. Dispatch values share their object and compare by identity.
 */
#include "UGVariant.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A variant paired with the exact text its AsString must produce.
struct TTextCase {
    TGOleVariant Value;
    const char* Text;
};

TEST(UGOleVariant, TextFormsOfEveryKind) {
    const TTextCase Cases[] = {
        {TGOleVariant(), ""},
        {TGOleVariant::Null(), ""},
        {TGOleVariant::Integer(-5, varSmallint), "-5"},
        {TGOleVariant::Integer(2147483647), "2147483647"},
        {TGOleVariant::Single(0.1f), "0.1"},
        {TGOleVariant::Double(2.5), "2.5"},
        {TGOleVariant::Currency(15000), "1.5"},
        {TGOleVariant::Currency(-12345), "-1.2345"},
        {TGOleVariant::Date(0), "1899-12-30"},
        {TGOleVariant::Date(45000.75), "2023-03-15 18:00:00"},
        {TGOleVariant::String("abc"), "abc"},
        {TGOleVariant::Boolean(true), "True"},
        {TGOleVariant::Integer(255, varByte), "255"},
        {TGOleVariant::Integer(4294967295LL, varLongWord), "4294967295"},
        {TGOleVariant::Int64(-9000000000LL), "-9000000000"},
    };
    // The type name in the failure output shows which kind failed.
    for (const TTextCase& Case : Cases)
        EXPECT_EQ(Case.Value.AsString(), Case.Text) << TGOleVariant::TypeName(Case.Value.GetType());
}

TEST(UGOleVariant, TextFormsReadBack) {
    // Currency texts parse to ten-thousandths, so 7 becomes 70000; date texts parse back to the
    // fractional day count, negative ones included.
    EXPECT_EQ(StrToCurrency("-1.2345"), -12345);
    EXPECT_EQ(StrToCurrency("7"), 70000);
    EXPECT_DOUBLE_EQ(StrToDate("2023-03-15 18:00:00"), 45000.75);
    EXPECT_DOUBLE_EQ(StrToDate("1899-12-30"), 0.0);
    EXPECT_DOUBLE_EQ(StrToDate(DateToStr(-400.5)), -400.5);
    EXPECT_TRUE(StrToBoolean("TRUE"));
    EXPECT_FALSE(StrToBoolean("false"));
    // The number text -1 counts as true, while yes is rejected; month 13 and trailing text after a
    // time also fail.
    EXPECT_TRUE(StrToBoolean("-1"));
    EXPECT_THROW(StrToBoolean("yes"), EConvertError);
    EXPECT_THROW(StrToDate("2023-13-01"), EConvertError);
    EXPECT_THROW(StrToDate("2023-01-01 x"), EConvertError);
    EXPECT_THROW(StrToCurrency("1.2.3"), EConvertError);
}

TEST(UGOleVariant, IntegerWidthsAreChecked) {
    // Each integer type code bounds the value to its width: 128 is one past the ShortInt limit and
    // -1 is below Byte. A non-integer code such as varDouble is refused outright.
    EXPECT_THROW(TGOleVariant::Integer(128, varShortInt), EConvertError);
    EXPECT_THROW(TGOleVariant::Integer(-1, varByte), EConvertError);
    EXPECT_THROW(TGOleVariant::Integer(65536, varWord), EConvertError);
    EXPECT_THROW(TGOleVariant::Integer(2147483648LL, varInteger), EConvertError);
    EXPECT_THROW(TGOleVariant::Integer(1, varDouble), EConvertError);
    EXPECT_EQ(TGOleVariant::Integer(-128, varShortInt).AsInt64(), -128);
}

TEST(UGOleVariant, Conversions) {
    // Reals become integers rounded half to even; texts are parsed with "." or ",".
    EXPECT_EQ(TGOleVariant::Double(2.5).AsInteger(), 2);
    EXPECT_EQ(TGOleVariant::Double(3.5).AsInteger(), 4);
    // Surrounding spaces are trimmed before parsing.
    EXPECT_EQ(TGOleVariant::String(" 42 ").AsInteger(), 42);
    EXPECT_DOUBLE_EQ(TGOleVariant::String("1,5").AsDouble(), 1.5);
    EXPECT_DOUBLE_EQ(TGOleVariant::Currency(25000).AsDouble(), 2.5);
    // Conversion to currency rounds to four decimals, so 1.23456 becomes 12346 ten-thousandths.
    EXPECT_EQ(TGOleVariant::Double(1.23456).AsCurrency(), 12346);
    EXPECT_TRUE(TGOleVariant::String("True").AsBoolean());
    EXPECT_TRUE(TGOleVariant::Integer(3).AsBoolean());
    // Null converts to false as a boolean but throws as an Int64, and an empty variant throws as a
    // Double.
    EXPECT_FALSE(TGOleVariant::Null().AsBoolean());
    EXPECT_EQ(TGOleVariant::Boolean(true).AsInteger(), 1);
    EXPECT_THROW(TGOleVariant::Double(3e9).AsInteger(), EConvertError);
    EXPECT_THROW(TGOleVariant::String("abc").AsInteger(), EConvertError);
    EXPECT_THROW(TGOleVariant().AsDouble(), EConvertError);
    EXPECT_THROW(TGOleVariant::Null().AsInt64(), EConvertError);
    try {
        (void)TGOleVariant::String("x").AsDouble();
        FAIL();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Could not convert variant of type (OleStr) into type (Double)");
    }
}

TEST(UGOleVariant, ConvertToKeepsTheTypeCode) {
    // ConvertTo checks the target's width, so 65535 fits a Word and 65536 throws; a date text
    // without a time converts to a whole day number.
    const TGOleVariant Word = TGOleVariant::String("65535").ConvertTo(varWord);
    EXPECT_EQ(Word.GetType(), varWord);
    EXPECT_EQ(Word.AsInt64(), 65535);
    EXPECT_THROW(TGOleVariant::String("65536").ConvertTo(varWord), EConvertError);
    EXPECT_EQ(TGOleVariant::String("2023-03-15").ConvertTo(varDate), TGOleVariant::Date(45000));
    EXPECT_EQ(TGOleVariant::Integer(1).ConvertTo(varOleStr), TGOleVariant::String("1"));
    EXPECT_EQ(TGOleVariant::Integer(1).ConvertTo(varString).GetType(), varString);
}

TEST(UGOleVariant, EqualityNeedsTheSameKind) {
    EXPECT_EQ(TGOleVariant::Integer(1), TGOleVariant::Integer(1));
    // The same number under another type code is unequal, and the empty variant differs from Null.
    EXPECT_NE(TGOleVariant::Integer(1), TGOleVariant::Int64(1));
    EXPECT_NE(TGOleVariant::Integer(1), TGOleVariant::Double(1));
    EXPECT_EQ(TGOleVariant(), TGOleVariant());
    EXPECT_NE(TGOleVariant(), TGOleVariant::Null());
}

struct TTestDispatch : TGDispatch {
    std::string GetText() const override { return "disp"; }
};

TEST(UGOleVariant, DispatchIsSharedAndComparedByIdentity) {
    auto Object = std::make_shared<TTestDispatch>();
    const TGOleVariant A = TGOleVariant::Dispatch(Object);
    EXPECT_EQ(A.GetType(), varDispatch);
    EXPECT_EQ(A.AsString(), "disp");
    EXPECT_EQ(A, TGOleVariant::Dispatch(Object));
    EXPECT_NE(A, TGOleVariant::Dispatch(std::make_shared<TTestDispatch>()));
    // The count of 2 is Object plus A; the temporary built for the comparison above has already
    // let go of its share.
    EXPECT_EQ(Object.use_count(), 2);
    EXPECT_TRUE(TGOleVariant::Dispatch(nullptr).IsNull());
    EXPECT_THROW(A.AsInteger(), EConvertError);
}

TEST(UGOleVariant, TypeNames) {
    EXPECT_EQ(TGOleVariant::TypeName(varOleStr), "OleStr");
    EXPECT_EQ(TGOleVariant::TypeName(12), "Variant");
    // A code with no name of its own prints as $ followed by hexadecimal.
    EXPECT_EQ(TGOleVariant::TypeName(0x4000), "$4000");
}

} // namespace
