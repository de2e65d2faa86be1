/*
 * Maps each switch name to a file under the base folder's "configs" directory and answers queries
 * from the file system: the file's presence gives the on/off value and its content gives the
 * string value. HostFileName is the one path every query takes. FCM points at a module-level
 * instance that has no owner and an empty base.
 */
#include "UFileConfigManager.h"

#include "UGError.h"
#include "UGPathResolver.h"
#include "UGStream.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Lives as long as the program's modules: created before main, freed after it.
TFileConfigManager Manager;

} // namespace

TFileConfigManager* const FCM = &Manager;

TFileConfigManager::TFileConfigManager(TGObject* AOwner, std::string Base)
    : TGObject(AOwner), FBase(std::move(Base)) {}

std::string TFileConfigManager::PropFileName(std::string_view Name) {
    // The %.*s with the view's length prints Name without needing a terminating null; "Cheat"
    // gives "configs\Cheat.cnf".
    return Format("configs\\%.*s.cnf", int(Name.size()), Name.data());
}

std::string TFileConfigManager::HostFileName(std::string_view Name) const {
    // A switch name is one file name: no separators, so nothing outside "configs" is reached.
    if (Name.empty() || Name.find_first_of("/\\") != std::string_view::npos || Name == "." || Name == "..")
        return {};
    // An unresolvable path gives an empty name, which every caller treats as an absent switch.
    const auto Resolved = PathResolver().Resolve(FBase, PropFileName(Name));
    return Resolved ? Resolved->Path : std::string();
}

bool TFileConfigManager::GetBoolProp(std::string_view Name) const {
    const std::string FileName = HostFileName(Name);
    std::error_code Ec;
    // The error_code overload keeps is_regular_file from throwing: a path that cannot be examined
    // reads as off, and so does a folder with the switch's file name.
    return !FileName.empty() && fs::is_regular_file(FileName, Ec);
}

std::string TFileConfigManager::GetStrProp(std::string_view Name) const {
    if (!GetBoolProp(Name)) throw Error(Format("File %s not found", PropFileName(Name).c_str()));
    return ReadFile(HostFileName(Name));
}

std::string TFileConfigManager::GetStrPropDef(std::string_view Name, std::string_view Default) const {
    return GetBoolProp(Name) ? GetStrProp(Name) : std::string(Default);
}

void TFileConfigManager::SetStrProp(std::string_view Name, std::string_view Value) const {
    std::string FileName = HostFileName(Name);
    if (FileName.empty())
        throw EFOpenError(
            Format("Cannot create file \"%s\". Invalid switch name", PropFileName(Name).c_str()));
    WriteFile(FileName, Value);
}
