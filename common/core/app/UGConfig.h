#pragma once
// A configuration document (".cfg", in the data's "cfg" folder): game modules read their tuning
// values from its XML tree with the attribute getters, which raise "Attribute \"%s\" not found"
// for a missing key. The tree is kept exactly as loaded and written back unchanged.

#include "UGResource.h"
#include "UGXMLNode.h"

#include <string>

class TGStream;

class TGConfig : public TGResource {
    TG_CLONABLE_CLASS(TGConfig, TGResource)
    explicit TGConfig(TGObject* AOwner = nullptr);

    // Makes ".cfg" files configuration resources.
    static void Register();

    // The whole document, root element included; owned by the configuration.
    TGXMLNode& GetXML() const { return *FXML; }

    // Parses the stream into the tree unchanged; errors name the resource's URL.
    void LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) override;
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override;
    TGPtr<TGXMLNode> SaveToXML() const override;
    void LoadFromFile(const std::string& FileName);
    // Dest must be a TGConfig: it receives the URL and a copy of the tree, made through the
    // document's text so that the copy is exactly what loading the saved document would give.
    void AssignTo(TGObject* Dest) const override;

private:
    TGXMLNode* FXML;
};
