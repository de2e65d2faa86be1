#pragma once
// The XML tree through which every document is read and written. Parsing converts the parser's
// document into this light tree at once; attributes keep every typed form, computed when they
// are set, so typed reads are plain field reads. Children are grouped by element name: the
// relative order of children with different names is not kept (A, B, A is written A, A, B).

#include "UGError.h"
#include "UGMath.h"
#include "UGObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGStream;
class TGXMLNode;

enum TGXMLAttributeType {
    atString = 0,
    atFloat = 1,
    atInteger = 2,
    atBoolean = 3,
    atLongword = 4,
    atVector = 5
};

// One attribute, in every typed form at once, plus the form it was set in.
struct TGXMLAttribute {
    std::string Name;
    std::string AsString;
    bool AsBoolean = false;
    float AsFloat = 0;
    std::int32_t AsInteger = 0;
    std::uint32_t AsLongword = 0;
    TGVector AsVector;
    TGXMLAttributeType NativeType = atString;
};

// A malformed document; the text names the document and the place.
class EXMLError : public Exception {
public:
    using Exception::Exception;
};

// The children of one element name, owned by the collection.
class TGXMLCollection : public TGClonableCollection {
    TG_CLONABLE_CLASS(TGXMLCollection, TGClonableCollection)
    explicit TGXMLCollection(TGObject* AOwner = nullptr) : TGClonableCollection(AOwner) {}
    TGXMLCollection(std::string_view ATag, TGObject* AOwner) : TGClonableCollection(AOwner), FTag(ATag) {}

    // The shared element name of the children.
    const std::string& GetTag() const { return FTag; }
    void SetTag(std::string_view ATag) { FTag = ATag; }
    TGXMLNode* GetItem(int Index) const;
    void AssignTo(TGObject* Dest) const override;
    int Add(TGObject* Item) override;

    // Walks the nodes: for (TGXMLNode* Child : Node.GetChilds("Widget")).
    class Iterator {
    public:
        explicit Iterator(std::vector<TGObject*>::const_iterator AAt) : FAt(AAt) {}
        TGXMLNode* operator*() const;
        Iterator& operator++() {
            ++FAt;
            return *this;
        }
        bool operator!=(const Iterator& Other) const { return FAt != Other.FAt; }

    private:
        std::vector<TGObject*>::const_iterator FAt;
    };
    Iterator begin() const { return Iterator(TGCollection::begin()); }
    Iterator end() const { return Iterator(TGCollection::end()); }

private:
    std::string FTag;
};

// The always empty collection answered for absent child names; adding to it raises.
const TGXMLCollection& EmptyCollection();

// The line length above which an element's attributes are written one per line.
inline constexpr int XMLRightMargin = 120;

// Documents nested deeper than this are refused, so that no document can exhaust the stack.
inline constexpr int XMLMaxDepth = 256;

class TGXMLNode : public TGClonableObject {
    TG_CLONABLE_CLASS(TGXMLNode, TGClonableObject)
    explicit TGXMLNode(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}
    explicit TGXMLNode(std::string_view AName, TGObject* AOwner = nullptr)
        : TGClonableObject(AOwner), FName(AName) {}
    ~TGXMLNode() override;

    const std::string& GetName() const { return FName; }
    void SetName(std::string_view AName) { FName = AName; }
    // Text content (UTF-8, CR LF line ends when read from a file); empty for elements with
    // child elements.
    const std::string& GetText() const { return FText; }
    void SetText(std::string_view AText) { FText = AText; }
    // Escape the text on output (true after creation); false writes it as markup.
    bool GetQuoteText() const { return FQuoteText; }
    void SetQuoteText(bool Value) { FQuoteText = Value; }

    // The line of the element's start tag in the document it was read from, counted from 1; 0 for
    // elements made in code. Copies keep it.
    int GetLine() const { return FLine; }
    void SetLine(int Value) { FLine = Value; }

    // Removes all attributes and frees all children.
    void Clear();
    // Deep copy into Dest, which must be a TGXMLNode.
    void AssignTo(TGObject* Dest) const override;

    // Adds Node as a child, into the group of its name (a new group at the end when there is
    // none); the group owns it from then on. Answers Node.
    TGXMLNode* AddNode(TGXMLNode* Node);
    TGXMLNode* AddNode(TGPtr<TGXMLNode> Node) { return AddNode(Node.release()); }
    // A new, empty child element named Name.
    TGXMLNode* AddChild(std::string_view Name) { return AddNode(new TGXMLNode(Name)); }
    // The children named exactly Name, or the empty collection.
    const TGXMLCollection& GetChilds(std::string_view Name) const;
    // The first child named Name, or null.
    TGXMLNode* FindChild(std::string_view Name) const;
    // The number of groups (distinct child names), not of children.
    int GetChildsCount() const { return int(FChilds.size()); }
    const TGXMLCollection& GetIndexedChilds(int Index) const;

    // Attributes; names compare case-sensitively. Every lookup notes the element's line as the
    // place of a data error (TGDataDocumentScope::NoteLine), so that a fault found while reading a
    // value names the element it came from.
    int FindAttr(std::string_view Name) const;
    // The index, or raises "Attribute \"%s\" not found".
    int EnsureFindAttr(std::string_view Name) const;
    bool HasAttr(std::string_view Name) const { return FindAttr(Name) >= 0; }
    // The existing slot, or a new one at the end.
    int AddAttribute(std::string_view Name);
    const TGXMLAttribute& GetAttribute(int Index) const;
    int GetAttributeCount() const { return int(FAttributes.size()); }

    // Typed reads; without a default, a missing attribute raises "Attribute \"%s\" not found".
    const std::string& GetStrAttr(std::string_view Name) const;
    float GetFloatAttr(std::string_view Name) const;
    std::int32_t GetIntAttr(std::string_view Name) const;
    bool GetBoolAttr(std::string_view Name) const;
    std::uint32_t GetLongwordAttr(std::string_view Name) const;
    TGVector GetVecAttr(std::string_view Name) const;
    std::string GetStrAttrDef(std::string_view Name, std::string_view Default) const;
    float GetFloatAttrDef(std::string_view Name, float Default) const;
    std::int32_t GetIntAttrDef(std::string_view Name, std::int32_t Default) const;
    bool GetBoolAttrDef(std::string_view Name, bool Default) const;
    std::uint32_t GetLongwordAttrDef(std::string_view Name, std::uint32_t Default) const;
    TGVector GetVecAttrDef(std::string_view Name, TGVector Default) const;

    // Typed writes: create the attribute if needed and fill every typed form.
    void SetStrAttr(std::string_view Name, std::string_view Value);
    void SetFloatAttr(std::string_view Name, float Value);
    void SetIntAttr(std::string_view Name, std::int32_t Value);
    void SetBoolAttr(std::string_view Name, bool Value);
    void SetLongwordAttr(std::string_view Name, std::uint32_t Value);
    void SetVecAttr(std::string_view Name, TGVector Value);
    // Writes only when Value differs from Default or the attribute is already present, so that
    // defaults stay out of files but an existing value is always brought up to date.
    void SetStrAttrDef(std::string_view Name, std::string_view Default, std::string_view Value);
    void SetFloatAttrDef(std::string_view Name, float Default, float Value);
    void SetIntAttrDef(std::string_view Name, std::int32_t Default, std::int32_t Value);
    void SetBoolAttrDef(std::string_view Name, bool Default, bool Value);
    void SetLongwordAttrDef(std::string_view Name, std::uint32_t Default, std::uint32_t Value);

    // Parsing replaces the whole content of this node with the document element. Errors raise
    // EXMLError naming the document (the file name, or DocumentName when given).
    void LoadFromFile(const std::string& FileName);
    void LoadFromString(std::string_view Bytes, std::string_view DocumentName = {});
    void LoadFromStream(TGStream& Stream, std::string_view DocumentName = {});

    // The document text: the XML declaration, CR LF, then the tree.
    std::string SaveToString() const;
    // One element and its subtree, indented by Indent blanks.
    std::string SaveToString(int Indent) const;
    void SaveToStream(TGStream& Stream) const;
    void SaveToFile(const std::string& FileName) const;

protected:
    void OwnedObjectDestroyed(TGObject* Object) override;

private:
    friend struct TGXMLLoader;
    TGXMLCollection* FindGroup(std::string_view Name) const;
    TGXMLAttribute& Slot(std::string_view Name) { return FAttributes[AddAttribute(Name)]; }
    const TGXMLAttribute& Ensure(std::string_view Name) const { return FAttributes[EnsureFindAttr(Name)]; }
    void SaveTo(std::string& Out, int Indent, int Depth) const;

    std::string FName;
    std::string FText;
    std::vector<TGXMLAttribute> FAttributes;
    std::vector<TGXMLCollection*> FChilds;
    bool FQuoteText = true;
    int FLine = 0;
};

inline TGXMLNode* TGXMLCollection::GetItem(int Index) const {
    return static_cast<TGXMLNode*>(TGCollection::GetItem(Index));
}
inline TGXMLNode* TGXMLCollection::Iterator::operator*() const {
    return static_cast<TGXMLNode*>(*FAt);
}

// Told of every attribute a reader asks this thread's nodes for (by name or by index), so that a
// content check can name the attributes that no loader reads: those the program ignores.
class TGXMLReadObserver {
public:
    virtual ~TGXMLReadObserver() = default;
    virtual void AttributeRead(const TGXMLNode& Node, std::string_view Name) = 0;
};

// Installs Observer for this thread (null: none); answers the previous one, to be put back.
TGXMLReadObserver* SetXMLReadObserver(TGXMLReadObserver* Observer);

// "True" -> true, "False" -> false (any case); otherwise an integer is true when not 0;
// otherwise Default.
bool StrToBoolDef(std::string_view S, bool Default);
