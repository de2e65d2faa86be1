/*
 * TLintAttributeReads records, while it lives, every attribute read that the engine's loaders make
 * inside a TGDataDocumentScope, keyed by document, element line, element name and attribute name.
 * ReportUnreadAttributes later walks the document's tree and reports each attribute whose key was
 * never recorded. The observer is installed on construction and the previous one restored on
 * destruction, so nested instances must end in reverse order of their creation. Because keys use
 * the line rather than the node, elements of the same name on one line share their reads.
 */
#include "LintAttributes.h"

#include "LintReport.h"
#include "UGError.h"

TLintAttributeReads::TLintAttributeReads() : FPrevious(SetXMLReadObserver(this)) {}

TLintAttributeReads::~TLintAttributeReads() {
    SetXMLReadObserver(FPrevious);
}

void TLintAttributeReads::AttributeRead(const TGXMLNode& Node, std::string_view Name) {
    const TGDataDocumentScope* Scope = TGDataDocumentScope::Current();
    // Reads of nodes without a known line (0 or less) could never be matched later, so they are
    // dropped.
    if (!Scope || Node.GetLine() <= 0) return;
    FReads.emplace(Scope->GetDocument(), Node.GetLine(), Node.GetName(), std::string(Name));
}

bool TLintAttributeReads::WasRead(const std::string& Document, const TGXMLNode& Node,
                                  std::string_view Name) const {
    return FReads.contains(TKey(Document, Node.GetLine(), Node.GetName(), std::string(Name)));
}

namespace {

void Walk(TLintReport& Report, const TLintAttributeReads& Reads, const std::string& File,
          const TGXMLNode& Element, const std::function<bool(const TGXMLNode&)>& Skip) {
    if (Skip && Skip(Element)) return;
    const int Count = Element.GetAttributeCount();
    int Read = 0;
    for (int I = 0; I < Count; ++I)
        if (Reads.WasRead(File, Element, Element.GetAttribute(I).Name)) ++Read;
    // An element without attributes is never reported here, and its children are still walked.
    if (Count > 0 && Read == 0) {
        // No loader came here: what lies inside was not read either, and is not named again.
        Report.AddProblem(File, Element.GetLine(),
                          Format("Unknown element \"%s\"", Element.GetName().c_str()));
        return;
    }
    if (Read < Count) {
        std::string Class;
        // When both are present, ClassId, looked up last, names the class.
        for (const char* Name : {"ClassName", "ClassId"})
            if (const int At = Element.FindAttr(Name); At >= 0) Class = Element.GetAttribute(At).AsString;
        for (int I = 0; I < Count; ++I) {
            const std::string& Name = Element.GetAttribute(I).Name;
            if (Reads.WasRead(File, Element, Name)) continue;
            Report.AddProblem(File, Element.GetLine(),
                              Class.empty()
                                  ? Format("Unknown attribute \"%s\" of element \"%s\"", Name.c_str(),
                                           Element.GetName().c_str())
                                  : Format("Unknown attribute \"%s\" of %s", Name.c_str(), Class.c_str()));
        }
    }
    for (int Group = 0; Group < Element.GetChildsCount(); ++Group)
        for (const TGXMLNode* Child : Element.GetIndexedChilds(Group))
            Walk(Report, Reads, File, *Child, Skip);
}

} // namespace

void ReportUnreadAttributes(TLintReport& Report, const TLintAttributeReads& Reads, const std::string& File,
                            const TGXMLNode& Root,
                            const std::function<bool(const TGXMLNode& Element)>& Skip) {
    // The walk itself reads every attribute: it must not count as the loader's reading.
    TGXMLReadObserver* Observer = SetXMLReadObserver(nullptr);
    try {
        Walk(Report, Reads, File, Root, Skip);
    } catch (...) {
        SetXMLReadObserver(Observer);
        throw;
    }
    SetXMLReadObserver(Observer);
}
