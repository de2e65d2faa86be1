/*
 * Binds a configuration to one XML node created with it as owner; loading, saving and copying all
 * go through that node.
 */
#include "UGConfig.h"

#include "UGError.h"
#include "UGStream.h"

TGConfig::TGConfig(TGObject* AOwner) : TGClonableObject(AOwner), FXML(new TGXMLNode(this)) {}

void TGConfig::LoadFromStream(TGStream& Stream, std::string_view Name) {
    FXML->LoadFromStream(Stream, Name);
}

void TGConfig::LoadFromFile(const std::string& FileName) {
    FXML->LoadFromFile(FileName);
}

void TGConfig::SaveToStream(TGStream& Stream) const {
    FXML->SaveToStream(Stream);
}

void TGConfig::AssignTo(TGObject* Dest) const {
    auto* Target = dynamic_cast<TGConfig*>(Dest);
    // A null Dest or one of another class raises EInvalidCast, naming "nil" for null.
    if (!Target)
        throw EInvalidCast(
            Format("Invalid class typecast: %s to %s", ClassName(), Dest ? Dest->ClassName() : "nil"));
    Target->FXML->LoadFromString(FXML->SaveToString());
}
