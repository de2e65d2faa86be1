/*
 * Keeps a list of named variant values, found by name ignoring case or by index. LoadFromXML turns
 * each DynProperty element's type code and text into a variant through ParseValue. SaveToXML
 * writes each value back as its type code and its text, so a value round-trips through its text
 * form. Non-finite floats and script arrays get their own text forms in both directions. Lookups
 * scan the list in order; duplicate names are kept, and the first match wins.
 */
#include "UDynProperties.h"

#include "UGError.h"
#include "UGNumbers.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UObjectWrapper.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Strips spaces, tabs, CRs and LFs from both ends without copying; text that is all blanks becomes
// empty.
std::string_view Trim(std::string_view Text) {
    while (!Text.empty() &&
           (Text.front() == ' ' || Text.front() == '\t' || Text.front() == '\r' || Text.front() == '\n'))
        Text.remove_prefix(1);
    while (!Text.empty() &&
           (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r' || Text.back() == '\n'))
        Text.remove_suffix(1);
    return Text;
}

std::string JSONString(std::string_view Text) {
    std::string Result = "\"";
    for (const char C : Text) {
        switch (C) {
        case '"':
            Result += "\\\"";
            break;
        case '\\':
            Result += "\\\\";
            break;
        case '\n':
            Result += "\\n";
            break;
        case '\r':
            Result += "\\r";
            break;
        case '\t':
            Result += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(C) < 0x20) {
                char Escape[8];
                std::snprintf(Escape, sizeof Escape, "\\u%04x", unsigned(C));
                Result += Escape;
            } else {
                Result += C;
            }
        }
    }
    return Result + "\"";
}

// The older text of a script array, its elements joined by commas, as a JSON array literal.
std::string CommaTextToJSON(std::string_view Text) {
    std::string Result = "[";
    if (!Trim(Text).empty()) {
        // Splits at every comma, with no quoting. "a, b," gives "a", "b" and an empty last item,
        // written as ["a","b",""]; a blank whole text gives [].
        std::size_t Start = 0;
        for (bool First = true;; First = false) {
            const std::size_t Comma = Text.find(',', Start);
            const std::string_view Item = Trim(
                Text.substr(Start, Comma == std::string_view::npos ? std::string_view::npos : Comma - Start));
            if (!First) Result += ",";
            double Number = 0;
            // "1, true, x" becomes a number written by FloatToStr, then true, then "x". Items that
            // parse as NaN or infinity stay strings, because JSON numbers cannot carry them.
            if (Item == "true" || Item == "false")
                Result += Item;
            else if (!Item.empty() && SafeTryStrToFloat(Item, Number) && std::isfinite(Number))
                Result += FloatToStr(Number);
            else
                Result += JSONString(Item);
            if (Comma == std::string_view::npos) break;
            Start = Comma + 1;
        }
    }
    return Result + "]";
}

// Scripts can store NaN and the infinities, which the number text of documents cannot carry:
// they are written as JavaScript spells them, and read in that form or in the runtime's ("nan",
// "inf"), so that a saved game holding one still loads.
std::string FloatText(double Value) {
    // Called only for non-finite values, so any value that is not NaN is an infinity of its sign.
    if (std::isnan(Value)) return "NaN";
    return Value > 0 ? "Infinity" : "-Infinity";
}

double ParseFloat(std::string_view Text) {
    const std::string_view Value = Trim(Text);
    // SameText ignores case, so "nan", "INF" and "-inf" all parse. Any other text goes to
    // SafeStrToFloat.
    if (SameText(Value, "NaN")) return std::numeric_limits<double>::quiet_NaN();
    if (SameText(Value, "Infinity") || SameText(Value, "inf") || SameText(Value, "+Infinity") ||
        SameText(Value, "+inf"))
        return std::numeric_limits<double>::infinity();
    if (SameText(Value, "-Infinity") || SameText(Value, "-inf"))
        return -std::numeric_limits<double>::infinity();
    return SafeStrToFloat(Text);
}

TGOleVariant ParseValue(int Type, const std::string& Text) {
    // Negative codes are refused before the switch, with a range error instead of the
    // unsupported-type error.
    if (Type < 0) throw Error(Format("Range check error: type %d", Type));
    switch (Type) {
    case varSmallint:
    case varInteger:
    case varError:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    // Every integer type, varError included, is read as a 64-bit integer and stored under its own
    // type code. Text that is no integer raises EConvertError naming that text.
    case varInt64: {
        std::int64_t Value = 0;
        if (!TryStrToInt64(Text, Value))
            throw EConvertError(Format("'%s' is not a valid integer value", Text.c_str()));
        return TGOleVariant::Integer(Value, TGOleVarType(Type));
    }
    case varSingle:
        return TGOleVariant::Single(float(ParseFloat(Text)));
    case varDouble:
        return TGOleVariant::Double(ParseFloat(Text));
    case varCurrency:
        return TGOleVariant::Currency(StrToCurrency(Text));
    case varDate:
        return TGOleVariant::Date(StrToDate(Text));
    case varOleStr:
    case varString:
        return TGOleVariant::String(Text, TGOleVarType(Type));
    case varDispatch: {
        // Text that starts with '[' after trimming is taken as JSON. Any other text, empty text
        // included, goes through CommaTextToJSON, so "" becomes an empty array.
        const std::string_view Value = Trim(Text);
        return TGOleVariant::Dispatch(TJSArrayWrapper::FromJSON(
            !Value.empty() && Value.front() == '[' ? std::string(Value) : CommaTextToJSON(Text)));
    }
    case varBoolean:
        return TGOleVariant::Boolean(StrToBoolean(Text));
    default:
        throw Error(Format("Unsupported type: %s", TGOleVariant::TypeName(Type).c_str()));
    }
}

} // namespace

// Names are not checked for duplicates; a later duplicate cannot be reached by name, because
// FindProp answers the first match.
int TDynProperties::AddProperty(std::string_view Name, TGOleVariant Value) {
    FPropList.push_back({std::string(Name), std::move(Value)});
    return int(FPropList.size()) - 1;
}

int TDynProperties::FindProp(std::string_view Name) const {
    for (std::size_t I = 0; I < FPropList.size(); ++I)
        if (SameText(FPropList[I].Name, Name)) return int(I);
    return -1;
}

TGOleVariant TDynProperties::GetProp(std::string_view Name) const {
    const int Index = FindProp(Name);
    return Index < 0 ? TGOleVariant::Null() : FPropList[std::size_t(Index)].Value;
}

void TDynProperties::SetProp(std::string_view Name, TGOleVariant Value) {
    const int Index = FindProp(Name);
    // %.* is used because a string_view need not end in a null byte.
    if (Index < 0) throw Error(Format("Dynamic property \"%.*s\" not found", int(Name.size()), Name.data()));
    FPropList[std::size_t(Index)].Value = std::move(Value);
}

TGOleVariant TDynProperties::GetPropByIndex(int Index) const {
    if (Index < 0 || Index >= GetPropCount()) return TGOleVariant::Null();
    return FPropList[std::size_t(Index)].Value;
}

std::string TDynProperties::GetPropName(int Index) const {
    if (Index < 0 || Index >= GetPropCount()) return {};
    return FPropList[std::size_t(Index)].Name;
}

void TDynProperties::SetPropByIndex(int Index, TGOleVariant Value) {
    if (Index < 0 || Index >= GetPropCount())
        throw Error(Format("Dynamic property index %d out of range (%d)", Index, GetPropCount()));
    FPropList[std::size_t(Index)].Value = std::move(Value);
}

void TDynProperties::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TDynProperties>(Dest);
    // Assigning to itself is skipped; otherwise the target's whole list is replaced by a copy of
    // this one.
    if (Target != this) Target->FPropList = FPropList;
}

void TDynProperties::LoadFromXML(const TGXMLNode& Node) {
    // Entries are appended to what is there already, so loading the same node twice doubles every
    // name. A missing Value attribute is read as empty text.
    for (TGXMLNode* Child : Node.GetChilds("DynProperty")) {
        const std::string& Name = Child->GetStrAttr("Name");
        const int Type = Child->GetIntAttr("Type");
        AddProperty(Name, ParseValue(Type, Child->GetStrAttrDef("Value", "")));
    }
}

void TDynProperties::SaveToXML(TGXMLNode& Node) const {
    for (const TMetaProperty& Prop : FPropList) {
        const TGOleVariant& Value = Prop.Value;
        // Only TJSArrayWrapper objects have a text form that ParseValue can read back; any other
        // object is left out.
        if (Value.IsDispatch() && !dynamic_cast<const TJSArrayWrapper*>(Value.AsDispatch().get())) continue;
        const bool Float = Value.GetType() == varSingle || Value.GetType() == varDouble;
        // NaN and the infinities are written as NaN, Infinity or -Infinity, which ParseFloat reads
        // back.
        const std::string Text =
            Float && !std::isfinite(Value.AsDouble()) ? FloatText(Value.AsDouble()) : Value.AsString();
        // A value whose text is empty is not saved, so after a reload the attribute is missing and
        // SetProp on it raises.
        if (Text.empty()) continue;
        TGXMLNode* Child = Node.AddChild("DynProperty");
        Child->SetStrAttr("Name", Prop.Name);
        Child->SetIntAttr("Type", Value.GetType());
        Child->SetStrAttr("Value", Text);
    }
}

TGPtr<TGXMLNode> TDynProperties::SaveToXML() const {
    // The overload above adds the children of this new "DynProperties" element.
    TGPtr<TGXMLNode> Node(new TGXMLNode("DynProperties"));
    SaveToXML(*Node);
    return Node;
}
