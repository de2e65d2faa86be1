#pragma once
// A configuration document (".cfg"): game modules read their tuning values from its XML tree
// with the attribute getters, which raise "Attribute \"%s\" not found" for a missing key.

#include "UGObject.h"
#include "UGXMLNode.h"

#include <string>

class TGStream;

class TGConfig : public TGClonableObject {
    TG_CLONABLE_CLASS(TGConfig, TGClonableObject)
    explicit TGConfig(TGObject* AOwner = nullptr);

    // The whole document, root element included; owned by the configuration.
    TGXMLNode& GetXML() const { return *FXML; }

    // Parses the stream into the tree unchanged; Name names the document in error messages.
    void LoadFromStream(TGStream& Stream, std::string_view Name = {});
    void LoadFromFile(const std::string& FileName);
    // Writes the tree back as a document.
    void SaveToStream(TGStream& Stream) const;
    // Dest must be a TGConfig: it receives a copy of the tree, made through the document's text
    // so that the copy is exactly what loading the saved document would give.
    void AssignTo(TGObject* Dest) const override;

private:
    TGXMLNode* FXML;
};
