/*
 * Reads XML bytes with pugixml into the engine's node tree, writes the tree back as indented XML
 * with CR LF line ends, and gives typed access to attributes. LoadFromString parses, reports a
 * parse error with its line and column, builds a table of line starts, and hands the root to
 * TGXMLLoader::Load. Load recurses and groups each element's children by local name into
 * TGXMLCollection objects owned by that element. An element holds either text or child elements,
 * never both. Each setter stores every typed form of an attribute at once, so getters only read
 * fields; reads also report to a per-thread observer and note the node's line with
 * TGDataDocumentScope.
 */
#include "UGXMLNode.h"

#include "UGStream.h"
#include "UGUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <pugixml.hpp>
#include <utility>

// --- Parsing --------------------------------------------------------------------------------

// Converts a parsed document into the engine's tree.
struct TGXMLLoader {
    // The document's name, not its bytes: Fail puts it before every message.
    std::string_view Document;
    std::vector<std::size_t> LineStarts = {0}; // offset of the first byte of each line

    // The line of a parser offset, counted from 1; 0 when the parser does not know it.
    int LineOf(std::ptrdiff_t Offset) const {
        if (Offset < 0) return 0;
        return int(std::upper_bound(LineStarts.begin(), LineStarts.end(), std::size_t(Offset)) -
                   LineStarts.begin());
    }

    [[noreturn]] void Fail(const std::string& Problem) const {
        // The name is a string_view and may not end in a terminator, so it is printed with an
        // explicit length.
        throw EXMLError(Format("%.*s: %s", int(Document.size()), Document.data(), Problem.c_str()));
    }

    // Strips a namespace prefix, so "x:Item" becomes "Item", and keeps the name whole otherwise.
    static std::string_view LocalName(const char* Name) {
        std::string_view Result(Name);
        const auto Colon = Result.rfind(':');
        // Only a real prefix goes: in "To:", ":x" or "a:1" nothing after the colon could stand
        // as a name of its own.
        if (Colon == std::string_view::npos || Colon == 0 || Colon + 1 == Result.size()) return Result;
        const unsigned char Start = static_cast<unsigned char>(Result[Colon + 1]);
        // After the colon must come a letter, an underscore or a byte of a multi-byte UTF-8
        // character.
        if (!(std::isalpha(Start) || Start == '_' || Start >= 0x80)) return Result;
        return Result.substr(Colon + 1);
    }

    // Text read from a document always has CR LF line ends.
    static void AppendText(std::string& Out, std::string_view Text) {
        // A CR goes before each LF that has none. For the first byte of Text the check looks at
        // the end of Out, so text arriving in several pieces never gets a doubled CR: "a\nb"
        // becomes "a\r\nb", and "a\r\nb" stays as it is.
        for (std::size_t I = 0; I < Text.size(); ++I) {
            if (Text[I] == '\n' && (I == 0 ? Out.empty() || Out.back() != '\r' : Text[I - 1] != '\r'))
                Out += '\r';
            Out += Text[I];
        }
    }

    // Plain text and CDATA sections count alike; other node kinds, such as comments, are skipped
    // by Load.
    static bool IsText(const pugi::xml_node& Node) {
        return Node.type() == pugi::node_pcdata || Node.type() == pugi::node_cdata;
    }

    void Load(TGXMLNode& Target, const pugi::xml_node& Source, int Depth) const {
        // The same limit as SaveTo, so a tree this loader builds can be saved again.
        if (Depth > XMLMaxDepth) Fail(Format("elements nested deeper than %d levels", XMLMaxDepth));
        Target.Clear();
        // Clear drops only attributes and child groups, so the old text is cleared here.
        Target.FText.clear();
        enum { None, Text, Elements } Mode = None;
        const pugi::xml_node First = Source.first_child();
        // A lone text child is taken whole and the child loop is skipped.
        if (First && !First.next_sibling() && IsText(First)) {
            AppendText(Target.FText, First.value());
            Mode = Text;
        }
        Target.FName = LocalName(Source.name());
        // The element's line, which FindAttr and AddAttribute later pass to TGDataDocumentScope
        // for messages.
        Target.FLine = LineOf(Source.offset_debug());
        // Every attribute goes through SetStrAttr, so all its typed forms are parsed once, here.
        for (const pugi::xml_attribute& Attribute : Source.attributes())
            Target.SetStrAttr(LocalName(Attribute.name()), Attribute.value());
        if (Mode == Text) return;
        for (const pugi::xml_node& Child : Source.children()) {
            if (Child.type() == pugi::node_element) {
                // Text seen before an element: "<a>x<b/></a>" fails here.
                if (Mode == Text) Fail(Format("element <%s> mixes text and elements", Target.FName.c_str()));
                Mode = Elements;
                const std::string_view Name = LocalName(Child.name());
                TGXMLCollection* Group = Target.FindGroup(Name);
                // A group is created at the first child of a name, so groups follow the order in
                // which their names first appear, and later same-named children join the existing
                // group.
                if (!Group) Group = Target.FChilds.emplace_back(new TGXMLCollection(Name, &Target));
                auto* Node = new TGXMLNode(Group);
                Group->Add(Node);
                Load(*Node, Child, Depth + 1);
            } else if (IsText(Child)) {
                // Text after an element: "<a><b/>x</a>" fails here.
                if (Mode == Elements)
                    Fail(Format("element <%s> mixes text and elements", Target.FName.c_str()));
                Mode = Text;
                AppendText(Target.FText, Child.value());
            }
        }
    }
};

namespace {

// The line and column of a byte offset, for messages.
std::pair<int, int> LineAndColumn(std::string_view Bytes, std::ptrdiff_t Offset) {
    const std::size_t End = std::min<std::size_t>(Bytes.size(), Offset < 0 ? 0 : std::size_t(Offset));
    int Line = 1, Column = 1;
    for (std::size_t I = 0; I < End; ++I) {
        if (Bytes[I] == '\n') {
            ++Line;
            Column = 1;
        } else {
            ++Column;
        }
    }
    return {Line, Column};
}

} // namespace

void TGXMLNode::LoadFromString(std::string_view Bytes, std::string_view DocumentName) {
    // Messages name the document "XML document" when no name is given.
    TGXMLLoader Loader{DocumentName.empty() ? std::string_view("XML document") : DocumentName};
    pugi::xml_document Document;
    const pugi::xml_parse_result Result =
        Document.load_buffer(Bytes.data(), Bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!Result) {
        const auto [Line, Column] = LineAndColumn(Bytes, Result.offset);
        // The failing line is noted before the throw, so the scope knows it too.
        TGDataDocumentScope::NoteLine(Line);
        Loader.Fail(Format("%s at line %d, column %d", Result.description(), Line, Column));
    }
    const pugi::xml_node Root = Document.document_element();
    // A document with no root element is refused.
    if (!Root) Loader.Fail("no document element");
    // Offsets are into the parsed bytes (UTF-8 documents are parsed as they are).
    for (std::size_t I = 0; I < Bytes.size(); ++I)
        if (Bytes[I] == '\n') Loader.LineStarts.push_back(I + 1);
    // The line table is complete before Load starts, because Load asks LineOf for every element. A
    // failure inside Load leaves *this holding what was built up to that point.
    Loader.Load(*this, Root, 0);
}

void TGXMLNode::LoadFromFile(const std::string& FileName) {
    // The file name becomes the document name in messages.
    LoadFromString(ReadFile(FileName), FileName);
}

void TGXMLNode::LoadFromStream(TGStream& Stream, std::string_view DocumentName) {
    LoadFromString(Stream.ReadAll(), DocumentName);
}

// --- Writing --------------------------------------------------------------------------------

namespace {

// The UTF-8 bytes of U+FFFD, written once for each malformed byte.
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at Text[At] and its code point; 0 when it is malformed.
std::size_t DecodeUTF8(std::string_view Text, std::size_t At, char32_t& Code) {
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    const unsigned char Lead = Byte(At);
    std::size_t Length;
    char32_t Min;
    if (Lead < 0x80) {
        Code = Lead;
        return 1;
    } else if ((Lead & 0xE0) == 0xC0) {
        Length = 2, Code = Lead & 0x1F, Min = 0x80;
    } else if ((Lead & 0xF0) == 0xE0) {
        Length = 3, Code = Lead & 0x0F, Min = 0x800;
    } else if ((Lead & 0xF8) == 0xF0) {
        Length = 4, Code = Lead & 0x07, Min = 0x10000;
    } else {
        // A stray continuation byte, or a lead byte that no UTF-8 sequence starts with.
        return 0;
    }
    // A sequence cut off by the end of the text.
    if (At + Length > Text.size()) return 0;
    for (std::size_t I = 1; I < Length; ++I) {
        if ((Byte(At + I) & 0xC0) != 0x80) return 0;
        Code = Code << 6 | (Byte(At + I) & 0x3F);
    }
    // Overlong forms, values beyond U+10FFFF and surrogate halves are all malformed.
    if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
    return Length;
}

// Escapes text for an attribute value or element content. Characters that XML 1.0 cannot
// carry never reach the file: control characters are dropped and malformed UTF-8 becomes
// U+FFFD, so a saved document always reads back. In attribute values CR, LF and TAB are
// written as character references, because a parser turns literal ones into blanks; in text a
// lone CR is, because a parser turns it into LF.
void AppendEscaped(std::string& Out, std::string_view Text, bool Attribute) {
    for (std::size_t I = 0; I < Text.size();) {
        char32_t Code = 0;
        const std::size_t Length = DecodeUTF8(Text, I, Code);
        // Only one byte is skipped, so decoding picks up again at the very next byte.
        if (Length == 0) {
            Out += Replacement;
            ++I;
            continue;
        }
        switch (Code) {
        // Quotes are escaped in text too, so one escaping rule serves both uses.
        case '"':
            Out += "&quot;";
            break;
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '\r':
            // In text only a CR of a CR LF pair survives parsing as it is.
            Out += !Attribute && I + 1 < Text.size() && Text[I + 1] == '\n' ? "\r" : "&#13;";
            break;
        case '\n':
            Out += Attribute ? "&#10;" : "\n";
            break;
        case '\t':
            Out += Attribute ? "&#9;" : "\t";
            break;
        default:
            // Other control characters below U+0020, and U+FFFE and U+FFFF, are dropped.
            if (Code >= 0x20 && Code != 0xFFFE && Code != 0xFFFF) Out.append(Text.substr(I, Length));
        }
        I += Length;
    }
}

// Characters, not bytes: the layout rule counts what a reader sees.
int TextLength(std::string_view Text) {
    // Each byte that is not a UTF-8 continuation byte starts a character, so "é" (two bytes)
    // counts 1.
    return int(std::count_if(Text.begin(), Text.end(),
                             [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

} // namespace

void TGXMLNode::SaveTo(std::string& Out, int Indent, int Depth) const {
    // The loader never gives a node an empty name, so such a node was built in code.
    if (FName.empty()) throw Error("An element without a name cannot be written");
    if (Depth > XMLMaxDepth)
        throw Error(Format("Elements nested deeper than %d levels cannot be written", XMLMaxDepth));
    // Measured as written (escaped, malformed UTF-8 replaced), so that a document read back
    // lays out the same.
    int Estimate = Indent + TextLength(FName) + 3;
    std::string Escaped;
    for (const auto& Attribute : FAttributes) {
        Escaped.clear();
        AppendEscaped(Escaped, Attribute.AsString, true);
        Estimate += TextLength(Attribute.Name) + TextLength(Escaped) + 4;
    }
    // Counts child groups, not nodes, so a node whose groups are all empty still gets an open and
    // a close tag.
    const bool HasData = !FText.empty() || !FChilds.empty();
    Out.append(std::size_t(Indent), ' ');
    Out += '<';
    Out += FName;
    // Past the margin each attribute goes on a line of its own, two spaces deeper, and the tag
    // closes on a new line at the element's indent.
    if (Estimate > XMLRightMargin) {
        Out += "\r\n";
        for (const auto& Attribute : FAttributes) {
            Out.append(std::size_t(Indent) + 2, ' ');
            Out += Attribute.Name;
            Out += "=\"";
            AppendEscaped(Out, Attribute.AsString, true);
            Out += "\"\r\n";
        }
        Out.append(std::size_t(Indent), ' ');
    } else {
        for (const auto& Attribute : FAttributes) {
            Out += ' ';
            Out += Attribute.Name;
            Out += "=\"";
            AppendEscaped(Out, Attribute.AsString, true);
            Out += '"';
        }
    }
    Out += HasData ? ">" : "/>";
    // Without text the tag line ends here; with text the text follows right after ">".
    if (FText.empty())
        Out += "\r\n";
    else if (FQuoteText)
        AppendEscaped(Out, FText, false);
    else
        Out += FText;
    bool First = true;
    for (const TGXMLCollection* Group : FChilds) {
        for (const TGXMLNode* Child : *Group) {
            // When text comes first, the first child follows it on the same line, with no indent.
            Child->SaveTo(Out, First && !FText.empty() ? 0 : Indent + 2, Depth + 1);
            First = false;
        }
    }
    if (HasData) {
        // The close tag is indented only when the open tag ended its line; with text it follows
        // straight on, as in "<a>hi</a>".
        if (FText.empty()) Out.append(std::size_t(Indent), ' ');
        Out += "</";
        Out += FName;
        Out += ">\r\n";
    }
}

// No XML declaration, so the result can be placed inside another document.
std::string TGXMLNode::SaveToString(int Indent) const {
    std::string Out;
    SaveTo(Out, Indent, 0);
    return Out;
}

std::string TGXMLNode::SaveToString() const {
    // The declaration says UTF-8, which is what AppendEscaped makes sure the text is.
    std::string Out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    SaveTo(Out, 0, 0);
    return Out;
}

void TGXMLNode::SaveToStream(TGStream& Stream) const {
    const std::string Text = SaveToString();
    Stream.WriteBuffer(Text.data(), Text.size());
}

void TGXMLNode::SaveToFile(const std::string& FileName) const {
    WriteFile(FileName, SaveToString());
}

// --- Tree -----------------------------------------------------------------------------------

const TGXMLCollection& EmptyCollection() {
    // Made once and never freed, so the reference GetChilds returns stays valid for the whole run.
    static const TGXMLCollection* const Empty = new TGXMLCollection();
    return *Empty;
}

int TGXMLCollection::Add(TGObject* Item) {
    // GetChilds returns this shared object for every missing name, so a child added here would
    // appear under all of them.
    if (this == &EmptyCollection()) throw Error("The shared empty XML collection cannot take children");
    return TGClonableCollection::Add(Item);
}

void TGXMLCollection::AssignTo(TGObject* Dest) const {
    TGClonableCollection::AssignTo(Dest);
    // The base copies the items; the tag, which FindGroup matches, is copied here.
    static_cast<TGXMLCollection*>(Dest)->FTag = FTag;
}

TGXMLNode::~TGXMLNode() {
    Clear();
}

// Clears attributes and child groups but leaves the name, the text and the line.
void TGXMLNode::Clear() {
    FAttributes.clear();
    std::vector<TGXMLCollection*> Groups;
    // FChilds is emptied before any group is freed. If freeing a group calls OwnedObjectDestroyed,
    // the erase acts on the empty member, not on the vector being walked.
    Groups.swap(FChilds);
    for (TGXMLCollection* Group : Groups)
        Free(Group);
}

void TGXMLNode::OwnedObjectDestroyed(TGObject* Object) {
    // Takes the pointer of a destroyed group out of FChilds so that FindGroup never returns it.
    std::erase(FChilds, Object);
}

void TGXMLNode::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGXMLNode>(Dest);
    // Without this guard, Clear would destroy the very groups that are about to be copied.
    if (Target == this) return;
    Target->Clear();
    Target->FName = FName;
    Target->FText = FText;
    Target->FQuoteText = FQuoteText;
    Target->FLine = FLine;
    Target->FAttributes = FAttributes;
    for (const TGXMLCollection* Group : FChilds)
        Target->FChilds.push_back(static_cast<TGXMLCollection*>(Group->Clone(Target)));
}

TGXMLCollection* TGXMLNode::FindGroup(std::string_view Name) const {
    // A linear search with an exact, case-sensitive match on the tag.
    for (TGXMLCollection* Group : FChilds)
        if (Group->GetTag() == Name) return Group;
    return nullptr;
}

TGXMLNode* TGXMLNode::AddNode(TGXMLNode* Node) {
    // A node taken from another tree leaves its old group first.
    if (auto* OldGroup = dynamic_cast<TGCollection*>(Node->GetOwner())) OldGroup->Extract(Node);
    TGXMLCollection* Group = FindGroup(Node->FName);
    // Grouped by the node's own name; a new name adds a group at the end.
    if (!Group) Group = FChilds.emplace_back(new TGXMLCollection(Node->FName, this));
    // The node's owner is its group, not this node, the same as Load sets up.
    Node->SetOwner(Group);
    Group->Add(Node);
    return Node;
}

const TGXMLCollection& TGXMLNode::GetChilds(std::string_view Name) const {
    const TGXMLCollection* Group = FindGroup(Name);
    // Never fails: a missing name gives the shared empty collection.
    return Group ? *Group : EmptyCollection();
}

TGXMLNode* TGXMLNode::FindChild(std::string_view Name) const {
    const TGXMLCollection* Group = FindGroup(Name);
    // Null both when the name is absent and when its group holds no nodes.
    return Group && Group->GetCount() > 0 ? Group->GetItem(0) : nullptr;
}

// The index runs over groups, one per distinct child name, not over nodes.
const TGXMLCollection& TGXMLNode::GetIndexedChilds(int Index) const {
    if (Index < 0 || Index >= GetChildsCount()) throw Error(Format("List index out of bounds (%d)", Index));
    return *FChilds[std::size_t(Index)];
}

// --- Attributes -----------------------------------------------------------------------------

namespace {
// Each thread has its own observer, so one thread's reading is never reported to another's.
thread_local TGXMLReadObserver* ReadObserver = nullptr;
}

TGXMLReadObserver* SetXMLReadObserver(TGXMLReadObserver* Observer) {
    // Returns the previous observer, so a caller can restore it when done.
    return std::exchange(ReadObserver, Observer);
}

int TGXMLNode::FindAttr(std::string_view Name) const {
    // The line is noted and the observer told even when the attribute is missing, so the observer
    // also sees names that were asked for and not found.
    TGDataDocumentScope::NoteLine(FLine);
    if (ReadObserver) ReadObserver->AttributeRead(*this, Name);
    for (std::size_t I = 0; I < FAttributes.size(); ++I)
        if (FAttributes[I].Name == Name) return int(I);
    return -1;
}

int TGXMLNode::EnsureFindAttr(std::string_view Name) const {
    const int Index = FindAttr(Name);
    // A missing attribute is an error here, with its name in the message.
    if (Index < 0) throw Error(Format("Attribute \"%.*s\" not found", int(Name.size()), Name.data()));
    return Index;
}

int TGXMLNode::AddAttribute(std::string_view Name) {
    // Writing (the parser too) is no reading: the read observer is not told.
    TGDataDocumentScope::NoteLine(FLine);
    // An existing name returns its slot unchanged, so names stay unique.
    for (std::size_t I = 0; I < FAttributes.size(); ++I)
        if (FAttributes[I].Name == Name) return int(I);
    // Elements have few attributes: grow four slots at a time.
    if (FAttributes.size() == FAttributes.capacity()) FAttributes.reserve(FAttributes.size() + 4);
    FAttributes.emplace_back().Name = Name;
    return int(FAttributes.size()) - 1;
}

const TGXMLAttribute& TGXMLNode::GetAttribute(int Index) const {
    if (Index < 0 || Index >= GetAttributeCount())
        throw Error(Format("List index out of bounds (%d)", Index));
    // The observer is told only after the bounds check passes.
    if (ReadObserver) ReadObserver->AttributeRead(*this, FAttributes[std::size_t(Index)].Name);
    return FAttributes[std::size_t(Index)];
}

const std::string& TGXMLNode::GetStrAttr(std::string_view Name) const {
    // Typed getters read the form the last setter stored; nothing is parsed at read time.
    return Ensure(Name).AsString;
}
float TGXMLNode::GetFloatAttr(std::string_view Name) const {
    return Ensure(Name).AsFloat;
}
std::int32_t TGXMLNode::GetIntAttr(std::string_view Name) const {
    return Ensure(Name).AsInteger;
}
bool TGXMLNode::GetBoolAttr(std::string_view Name) const {
    return Ensure(Name).AsBoolean;
}
std::uint32_t TGXMLNode::GetLongwordAttr(std::string_view Name) const {
    return Ensure(Name).AsLongword;
}
TGVector TGXMLNode::GetVecAttr(std::string_view Name) const {
    return Ensure(Name).AsVector;
}

std::string TGXMLNode::GetStrAttrDef(std::string_view Name, std::string_view Default) const {
    const int Index = FindAttr(Name);
    // A missing attribute gives Default, but a present one gives its stored form even when parsing
    // failed: after SetStrAttr("n", "abc"), GetIntAttrDef("n", 5) gives 0, not 5.
    return Index < 0 ? std::string(Default) : FAttributes[std::size_t(Index)].AsString;
}
float TGXMLNode::GetFloatAttrDef(std::string_view Name, float Default) const {
    const int Index = FindAttr(Name);
    return Index < 0 ? Default : FAttributes[std::size_t(Index)].AsFloat;
}
std::int32_t TGXMLNode::GetIntAttrDef(std::string_view Name, std::int32_t Default) const {
    const int Index = FindAttr(Name);
    return Index < 0 ? Default : FAttributes[std::size_t(Index)].AsInteger;
}
bool TGXMLNode::GetBoolAttrDef(std::string_view Name, bool Default) const {
    const int Index = FindAttr(Name);
    return Index < 0 ? Default : FAttributes[std::size_t(Index)].AsBoolean;
}
std::uint32_t TGXMLNode::GetLongwordAttrDef(std::string_view Name, std::uint32_t Default) const {
    const int Index = FindAttr(Name);
    return Index < 0 ? Default : FAttributes[std::size_t(Index)].AsLongword;
}
TGVector TGXMLNode::GetVecAttrDef(std::string_view Name, TGVector Default) const {
    const int Index = FindAttr(Name);
    return Index < 0 ? Default : FAttributes[std::size_t(Index)].AsVector;
}

// "True" or "False" first, then an integer, where non-zero is true: "2" gives true, "yes" gives
// Default.
bool StrToBoolDef(std::string_view S, bool Default) {
    if (SameURL(S, "True")) return true;
    if (SameURL(S, "False")) return false;
    std::int32_t Value = 0;
    return TryStrToInt(S, Value) ? Value != 0 : Default;
}

// Every typed form is derived from the text, and a form that does not parse is stored as 0, false
// or the zero vector.
void TGXMLNode::SetStrAttr(std::string_view Name, std::string_view Value) {
    TGXMLAttribute& A = Slot(Name);
    A.AsString = Value;
    A.AsBoolean = StrToBoolDef(Value, false);
    float Real = 0;
    A.AsFloat = SafeTryStrToFloat(Value, Real) ? Real : 0;
    std::int32_t Integer = 0;
    A.AsInteger = TryStrToInt(Value, Integer) ? Integer : 0;
    std::int64_t Wide = 0;
    if (TryStrToInt64(Value, Wide)) {
        const std::uint64_t Magnitude =
            Wide < 0 ? std::uint64_t(0) - std::uint64_t(Wide) : std::uint64_t(Wide);
        // The magnitude, clamped to 32 bits: "-5" gives 5, "5000000000" gives 0xFFFFFFFF.
        A.AsLongword = Magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(Magnitude);
    } else {
        A.AsLongword = 0;
    }
    TGVector Vector;
    A.AsVector = TryStrToVec(Value, Vector) ? Vector : TGVector{};
    A.NativeType = atString;
}

void TGXMLNode::SetIntAttr(std::string_view Name, std::int32_t Value) {
    TGXMLAttribute& A = Slot(Name);
    A.AsString = std::to_string(Value);
    A.AsBoolean = Value != 0;
    A.AsFloat = float(Value);
    A.AsInteger = Value;
    // The unsigned negation works for the smallest int32 too, giving 2147483648.
    A.AsLongword = Value < 0 ? std::uint32_t(0) - std::uint32_t(Value) : std::uint32_t(Value);
    A.AsVector = {};
    A.NativeType = atInteger;
}

void TGXMLNode::SetFloatAttr(std::string_view Name, float Value) {
    TGXMLAttribute& A = Slot(Name);
    A.AsString = FloatToStrG6(Value);
    A.AsBoolean = Value != 0;
    A.AsFloat = Value;
    // Clamping to the int32 range first keeps both casts below in range.
    const std::int64_t Rounded = Round(Clamp<double>(Value, -2147483648.0, 2147483647.0));
    A.AsInteger = std::int32_t(Rounded);
    A.AsLongword = std::uint32_t(Rounded < 0 ? -Rounded : Rounded);
    A.AsVector = {};
    A.NativeType = atFloat;
}

void TGXMLNode::SetBoolAttr(std::string_view Name, bool Value) {
    TGXMLAttribute& A = Slot(Name);
    A.AsString = Value ? "True" : "False";
    A.AsBoolean = Value;
    A.AsFloat = Value ? 1 : 0;
    A.AsInteger = Value ? 1 : 0;
    A.AsLongword = Value ? 1 : 0;
    A.AsVector = {};
    A.NativeType = atBoolean;
}

void TGXMLNode::SetLongwordAttr(std::string_view Name, std::uint32_t Value) {
    TGXMLAttribute& A = Slot(Name);
    A.AsString = std::to_string(Value);
    A.AsBoolean = Value != 0;
    A.AsFloat = float(Value);
    // A value above the int32 range gives 0 rather than a wrapped negative number.
    A.AsInteger = Value <= 0x7FFFFFFFu ? std::int32_t(Value) : 0;
    A.AsLongword = Value;
    A.AsVector = {};
    A.NativeType = atLongword;
}

void TGXMLNode::SetVecAttr(std::string_view Name, TGVector Value) {
    TGXMLAttribute& A = Slot(Name);
    A.AsString = VecToStr(Value);
    // A vector has no scalar forms, so they are all zero or false.
    A.AsBoolean = false;
    A.AsFloat = 0;
    A.AsInteger = 0;
    A.AsLongword = 0;
    A.AsVector = Value;
    A.NativeType = atVector;
}

void TGXMLNode::SetStrAttrDef(std::string_view Name, std::string_view Default, std::string_view Value) {
    // A value equal to the default is left out of the document, but an attribute already present
    // is always updated so it never keeps a stale value.
    if (Value != Default || HasAttr(Name)) SetStrAttr(Name, Value);
}
void TGXMLNode::SetFloatAttrDef(std::string_view Name, float Default, float Value) {
    if (Value != Default || HasAttr(Name)) SetFloatAttr(Name, Value);
}
void TGXMLNode::SetIntAttrDef(std::string_view Name, std::int32_t Default, std::int32_t Value) {
    if (Value != Default || HasAttr(Name)) SetIntAttr(Name, Value);
}
void TGXMLNode::SetBoolAttrDef(std::string_view Name, bool Default, bool Value) {
    if (Value != Default || HasAttr(Name)) SetBoolAttr(Name, Value);
}
void TGXMLNode::SetLongwordAttrDef(std::string_view Name, std::uint32_t Default, std::uint32_t Value) {
    if (Value != Default || HasAttr(Name)) SetLongwordAttr(Name, Value);
}
