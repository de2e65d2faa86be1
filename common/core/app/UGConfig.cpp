/*
 * Holds a configuration resource as an XML tree that it creates with itself and owns. The tree is
 * filled from a stream, a file or another tree, and is handed out as a clone when saved. It is
 * copied to another configuration by saving it to text and loading that text again.
 */
#include "UGConfig.h"

#include "UGError.h"
#include "UGStream.h"

TGConfig::TGConfig(TGObject* AOwner) : TGResource(AOwner), FXML(new TGXMLNode(this)) {}

void TGConfig::Register() {
    RegisterResource<TGConfig>("cfg", {".cfg"});
}

void TGConfig::LoadFromStream(TGStream& Stream, TGResourceLibrary* Resources) {
    (void)Resources;
    FXML->LoadFromStream(Stream, GetURL());
}

void TGConfig::LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) {
    (void)Resources;
    FXML->Assign(&XML);
}

TGPtr<TGXMLNode> TGConfig::SaveToXML() const {
    return TGPtr<TGXMLNode>(static_cast<TGXMLNode*>(FXML->Clone(nullptr)));
}

void TGConfig::LoadFromFile(const std::string& FileName) {
    FXML->LoadFromFile(FileName);
}

void TGConfig::AssignTo(TGObject* Dest) const {
    auto* Target = AssignTarget<TGConfig>(Dest);
    TGResource::AssignTo(Dest);
    // GetURL is passed so that errors while parsing the copy name this configuration's resource.
    Target->FXML->LoadFromString(FXML->SaveToString(), GetURL());
}
