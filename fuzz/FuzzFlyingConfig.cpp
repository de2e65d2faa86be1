// Loads arbitrary input as the flight configurations ("FlyingAni.cfg"), the way the flying control
// reads them, and looks up every name it holds. Elements without "Name" or "URL" are left out with
// data errors, but nothing may crash; every "Fly" element that names both is listed, in order;
// every listed name finds the first configuration of that name, letter case ignored; a name that
// no configuration has raises naming it.
#include "FuzzSupport.h"
#include "UFlyingConfig.h"
#include "UGError.h"
#include "UGUtils.h"
#include "UGXMLNode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Run(const TGXMLNode& Root) {
    TFlyingConfigurations Configs;
    Configs.LoadFromXML(Root);

    int Complete = 0;
    for (const TGXMLNode* Fly : Root.GetChilds("Fly")) {
        if (!Fly->HasAttr("Name") || !Fly->HasAttr("URL")) continue;
        Check(Complete < Configs.GetCount());
        const TFlyingConfig* Config = Configs.GetConfig(Complete++);
        Check(Config->GetName() == Fly->GetStrAttr("Name"));
        Check(Config->GetAniURL() == Fly->GetStrAttr("URL"));
        Check(Config->GetCorrectPosition() == Fly->GetBoolAttrDef("CorrectPosition", true));
    }
    Check(Complete == Configs.GetCount());

    std::string Longest;
    for (int I = 0; I < Configs.GetCount(); ++I) {
        const TFlyingConfig* Config = Configs.GetConfig(I);
        const TFlyingConfig* Found = Configs.GetConfigByName(Config->GetName());
        // The first of the names equal but for letter case.
        int First = 0;
        while (!SameText(Configs.GetConfig(First)->GetName(), Config->GetName()))
            ++First;
        Check(First <= I);
        Check(Found == Configs.GetConfig(First));
        if (Config->GetName().size() >= Longest.size()) Longest = Config->GetName();
    }

    // A name longer than every listed one is unknown.
    const std::string Unknown = Longest + "?";
    Check(Configs.FindConfig(Unknown) == nullptr);
    try {
        Configs.GetConfigByName(Unknown);
        Check(false);
    } catch (const Exception& E) {
        Check(E.Message() == "Unknown flying configuration: " + Unknown);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    TGXMLNode Root;
    try {
        Root.LoadFromString(Input);
    } catch (const Exception&) {
        return 0;
    }
    TGDataErrorHook PreviousHook = SetDataErrorHook([](std::string_view) {});
    try {
        Run(Root);
    } catch (...) {
        SetDataErrorHook(PreviousHook);
        throw;
    }
    SetDataErrorHook(PreviousHook);
    return 0;
}
