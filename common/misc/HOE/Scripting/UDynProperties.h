#pragma once
// The dynamic attributes of a game object or a location: named values that the location's data
// declares and its scripts read and write (but never create), saved with the object.

#include "UGObject.h"
#include "UGVariant.h"

#include <string>
#include <string_view>
#include <vector>

class TGXMLNode;

class TDynProperties : public TGObject {
    TG_CLASS(TDynProperties, TGObject)
    explicit TDynProperties(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    struct TMetaProperty {
        std::string Name;
        TGOleVariant Value;
    };

    // Appends, whether or not the name is there already; answers the new index.
    int AddProperty(std::string_view Name, TGOleVariant Value);
    // The first attribute of that name, ignoring letter case; -1 when there is none.
    int FindProp(std::string_view Name) const;
    bool IsPropExists(std::string_view Name) const { return FindProp(Name) >= 0; }
    // The value, or Null when no attribute has that name.
    TGOleVariant GetProp(std::string_view Name) const;
    // Raises "Dynamic property \"%s\" not found" when no attribute has that name: assignment never
    // creates an attribute.
    void SetProp(std::string_view Name, TGOleVariant Value);
    int GetPropCount() const { return int(FPropList.size()); }
    // Null, or an empty name, for an index out of range.
    TGOleVariant GetPropByIndex(int Index) const;
    std::string GetPropName(int Index) const;
    // Index must be valid (the generic error otherwise).
    void SetPropByIndex(int Index, TGOleVariant Value);

    // Dest must be a TDynProperties: it receives a copy of every entry (and loses its own).
    // Script objects held as values are shared, not copied.
    void AssignTo(TGObject* Dest) const override;

    // Appends one attribute for each child element "DynProperty" ("Name", "Type", "Value") of
    // Node, in document order. A script array (type 9) is read from its JSON text ("[1,\"a\"]")
    // or from the older comma-separated form ("1,2,a"), whose elements become numbers where they
    // are numbers, Booleans for "true"/"false", and strings otherwise. An unknown type raises
    // "Unsupported type: %s", a negative one a range error.
    void LoadFromXML(const TGXMLNode& Node);
    // Adds to Node one "DynProperty" per attribute whose value is not empty as text ("Type" the
    // value's type code, "Value" its text; a script array as its JSON text). Empty, Null and empty
    // strings are left out, and so are objects that are no script objects.
    void SaveToXML(TGXMLNode& Node) const;
    // The same into a new element "DynProperties".
    TGPtr<TGXMLNode> SaveToXML() const;

private:
    std::vector<TMetaProperty> FPropList;
};
