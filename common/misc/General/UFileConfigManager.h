#pragma once
// Developer switches: the folder "configs" of the current working folder may hold files named
// NAME.cnf. A file's presence turns the switch NAME on; for a few names its content is a value.
// Names ignore letter case, as the Windows file names they were always meant to be.

#include "UGObject.h"

#include <string>
#include <string_view>

class TFileConfigManager : public TGObject {
    TG_CLASS(TFileConfigManager, TGObject)
    // Base: the folder that holds "configs"; empty is the current working folder.
    explicit TFileConfigManager(TGObject* AOwner = nullptr, std::string Base = {});

    // "configs\NAME.cnf", the switch's file relative to the base folder, as the messages name it.
    static std::string PropFileName(std::string_view Name);
    // Whether the switch's file exists; its content is not read (an empty file is on).
    bool GetBoolProp(std::string_view Name) const;
    // The file's content byte for byte, a trailing line break included. A missing file raises
    // the generic error "File configs\NAME.cnf not found".
    std::string GetStrProp(std::string_view Name) const;
    std::string GetStrPropDef(std::string_view Name, std::string_view Default) const;
    // Creates or replaces the file with exactly the bytes of Value (no line end added). The
    // "configs" folder must exist; otherwise the file cannot be created and that error is raised.
    void SetStrProp(std::string_view Name, std::string_view Value) const;

private:
    // The host path of the switch's file, found ignoring case; empty when Name could not be a
    // file name of the folder.
    std::string HostFileName(std::string_view Name) const;

    std::string FBase;
};

// The process's switches, relative to the working folder.
extern TFileConfigManager* const FCM;
