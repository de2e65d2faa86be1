#pragma once
// The automation variant: the values that cross between the engine and its scripts, and that
// dynamic attributes store and save (not the term values of sequences, TGVariant). Each value
// carries its kind as the automation type code, which is also the number documents write for it
// ("Type" of a saved attribute).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Type codes; the numbers are part of the saved-document format.
enum TGOleVarType : std::uint16_t {
    varEmpty = 0,     // no value (an unset result)
    varNull = 1,      // the explicit "no value" of scripts
    varSmallint = 2,  // signed 16-bit
    varInteger = 3,   // signed 32-bit
    varSingle = 4,    // 32-bit float
    varDouble = 5,    // 64-bit float
    varCurrency = 6,  // fixed point, four decimals
    varDate = 7,      // days since 1899-12-30, the time of day as the fraction
    varOleStr = 8,    // automation string
    varDispatch = 9,  // an object of the script world (an object wrapper or a script array)
    varError = 10,    // error code (32-bit)
    varBoolean = 11,  //
    varShortInt = 16, // signed 8-bit
    varByte = 17,     // unsigned 8-bit
    varWord = 18,     // unsigned 16-bit
    varLongWord = 19, // unsigned 32-bit
    varInt64 = 20,    // signed 64-bit
    varString = 256   // native string
};

// An object of the script world that a variant can hold. Shared: the variant keeps it alive.
class TGDispatch {
public:
    virtual ~TGDispatch() = default;
    // The text a variant holding it converts to.
    virtual std::string GetText() const = 0;
};

class TGOleVariant {
public:
    TGOleVariant() = default; // Empty

    static TGOleVariant Null();
    // Integer kinds; Type is one of the integer codes (varSmallint, varInteger, varError,
    // varShortInt, varByte, varWord, varLongWord, varInt64). Raises EConvertError when Value does
    // not fit the width of Type.
    static TGOleVariant Integer(std::int64_t Value, TGOleVarType Type = varInteger);
    static TGOleVariant Int64(std::int64_t Value) { return Integer(Value, varInt64); }
    static TGOleVariant Single(float Value);
    static TGOleVariant Double(double Value);
    // Scaled: 1.5 is 15000.
    static TGOleVariant Currency(std::int64_t ScaledBy10000);
    static TGOleVariant Date(double Days);
    // Type varOleStr or varString.
    static TGOleVariant String(std::string_view Value, TGOleVarType Type = varOleStr);
    static TGOleVariant Boolean(bool Value);
    // A null Value gives Null.
    static TGOleVariant Dispatch(std::shared_ptr<TGDispatch> Value);

    TGOleVarType GetType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsString() const { return FType == varOleStr || FType == varString; }
    bool IsInteger() const;
    bool IsFloat() const { return FType == varSingle || FType == varDouble; }
    bool IsDispatch() const { return FType == varDispatch; }

    // Conversions. Each raises EConvertError ("Could not convert variant of type (%s) into type
    // (%s)") where the value has no such form: Empty and Null convert only to strings (empty)
    // and to Boolean false; texts are parsed (numbers with "." or ","; "True"/"False" ignoring
    // case); reals become integers rounded half to even, refused outside the range.
    std::int64_t AsInt64() const;
    std::int32_t AsInteger() const;
    double AsDouble() const;
    bool AsBoolean() const;
    // The text form saved documents use: integers in decimal, reals in their shortest exact
    // form with ".", currency with up to four decimals, dates "YYYY-MM-DD hh:mm:ss" (the time
    // left out at midnight), Booleans "True"/"False", a dispatch object its GetText, Empty and
    // Null "".
    std::string AsString() const;
    // The object, or null for any other kind.
    const std::shared_ptr<TGDispatch>& AsDispatch() const { return FDispatch; }
    // Currency scaled by 10000; other numbers are converted.
    std::int64_t AsCurrency() const;

    // The value converted to Type (Type being one of the codes above, not varDispatch).
    TGOleVariant ConvertTo(TGOleVarType Type) const;

    // Same kind and same value; dispatch objects are equal when they are the same object.
    friend bool operator==(const TGOleVariant& A, const TGOleVariant& B);

    // The name of a type code: "Integer", "OleStr", ...; an unknown code as "$XXXX".
    static std::string TypeName(int Type);

private:
    [[noreturn]] void ConvertError(TGOleVarType To) const;

    TGOleVarType FType = varEmpty;
    std::int64_t FInt = 0; // integers, Boolean (0/1), currency (scaled)
    double FReal = 0;      // single, double, date
    std::string FText;
    std::shared_ptr<TGDispatch> FDispatch;
};

// Text forms of currency and dates as AsString writes them; the parsers accept what AsString
// writes (a date also without the time) and raise EConvertError for anything else.
std::string CurrencyToStr(std::int64_t ScaledBy10000);
std::int64_t StrToCurrency(std::string_view Text);
std::string DateToStr(double Days);
double StrToDate(std::string_view Text);
// "True"/"False" (any letter case), or an integer (non-zero is true); raises EConvertError.
bool StrToBoolean(std::string_view Text);
