#pragma once
// Attributes that no loader reads: the program ignores them, so each one is a misspelt or
// misplaced name. While a document loads, every attribute that the engine's loaders ask for is
// noted (TGXMLReadObserver) under the current document and the element's line; afterwards the
// document's own elements are compared with what was asked for.

#include "UGXMLNode.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

class TLintReport;

class TLintAttributeReads : public TGXMLReadObserver {
public:
    // Notes reads on this thread from construction to destruction.
    TLintAttributeReads();
    ~TLintAttributeReads() override;
    TLintAttributeReads(const TLintAttributeReads&) = delete;
    TLintAttributeReads& operator=(const TLintAttributeReads&) = delete;

    // Under the current TGDataDocumentScope; reads outside any scope are not noted.
    void AttributeRead(const TGXMLNode& Node, std::string_view Name) override;
    bool WasRead(const std::string& Document, const TGXMLNode& Node, std::string_view Name) const;

private:
    using TKey = std::tuple<std::string, int, std::string, std::string>; // document, line, element, attribute
    std::set<TKey, std::less<>> FReads;
    TGXMLReadObserver* FPrevious;
};

// Reports each attribute of Root's tree (the document File as its loader read it) that was never
// read: "Unknown attribute" naming the element and, for an element that names its class
// ("ClassName", "ClassId"), the class. An element with attributes of which none was read is one
// problem, "Unknown element", and its subtree is not checked further. Skip answers true for an
// element whose subtree is not checked.
void ReportUnreadAttributes(TLintReport& Report, const TLintAttributeReads& Reads, const std::string& File,
                            const TGXMLNode& Root,
                            const std::function<bool(const TGXMLNode& Element)>& Skip = nullptr);
