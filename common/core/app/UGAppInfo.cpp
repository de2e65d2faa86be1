/*
 * Finds the program's base folder, reads company, product and version from its VersionInfo.xml,
 * and builds the per-version data folder whose sub-folders the getters return. Two process-wide
 * values live in the anonymous namespace. The base-folder override is read only by the
 * constructor, so SetBaseFolder must run before a TGAppInfo is built. The playback flag is read by
 * GetDataFolder on every call, so it also affects objects that already exist.
 */
#include "UGAppInfo.h"

#include "UGUtils.h"
#include "UGXMLNode.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Empty means no override; GetBaseFolder then looks up the program's folder again on each call.
std::string BaseFolderOverride;
bool ProcessPlaybackMode = false;

std::string ProgramFolder() {
    std::error_code Ec;
    // When the executable link cannot be read, the working folder is used instead.
    const fs::path Self = fs::read_symlink("/proc/self/exe", Ec);
    return Ec ? fs::current_path(Ec).string() : Self.parent_path().string();
}

std::string WithoutTrailingSeparator(std::string Folder) {
    // Stops at one character, so "/" stays the root, while "/games/data//" becomes "/games/data".
    while (Folder.size() > 1 && (Folder.back() == '/' || Folder.back() == '\\'))
        Folder.pop_back();
    return Folder;
}

// Company and product name folders of the data path, and they come from a file: a name that
// could climb out of the data root or name a sub-folder is refused.
void CheckFolderName(const char* Attribute, const std::string& Value, const std::string& FileName) {
    bool Valid = !Value.empty() && Value != "." && Value != "..";
    for (const char C : Value)
        if (C == '/' || C == '\\' || static_cast<unsigned char>(C) < 32) Valid = false;
    if (!Valid)
        throw Exception(Format("Attribute \"%s\" of %s cannot name a folder: \"%s\"", Attribute,
                               FileName.c_str(), Value.c_str()));
}

std::int32_t VersionPart(std::string_view Text) {
    std::int32_t Value = 0;
    if (!TryStrToInt(Text, Value))
        throw EConvertError(Format("'%.*s' is not a valid integer value", int(Text.size()), Text.data()));
    return Value;
}

} // namespace

bool TGAppInfo::GetProcessPlaybackMode() {
    return ProcessPlaybackMode;
}

void TGAppInfo::SetProcessPlaybackMode(bool Value) {
    ProcessPlaybackMode = Value;
}

std::string TGAppInfo::GetBaseFolder() {
    return BaseFolderOverride.empty() ? ProgramFolder() : BaseFolderOverride;
}

void TGAppInfo::SetBaseFolder(const std::string& Folder) {
    if (Folder.empty()) {
        BaseFolderOverride.clear();
        return;
    }
    // Absolute, so that a later change of the working folder cannot move the data.
    std::error_code Ec;
    const fs::path Absolute = fs::absolute(Folder, Ec);
    // If absolute() fails, the given text is kept as it is; otherwise "/games/x/../data/" becomes
    // "/games/data" after normalising and trimming.
    BaseFolderOverride = WithoutTrailingSeparator(Ec ? Folder : Absolute.lexically_normal().string());
}

std::string TGAppInfo::MajorVersionOf(std::string_view ProductVersion) {
    const std::size_t Dot = ProductVersion.find('.');
    const std::int32_t Major = VersionPart(ProductVersion.substr(0, Dot));
    std::int32_t Minor = 0;
    if (Dot != std::string_view::npos) {
        std::string_view Rest = ProductVersion.substr(Dot + 1);
        // Only the text up to the next dot counts, so "10.12.3" gives Minor 12 and the result
        // "10.12".
        Minor = VersionPart(Rest.substr(0, Rest.find('.')));
    }
    return Format("%d.%.2d", Major, Minor);
}

TGAppInfo::TGAppInfo() {
    FAppBaseFolder = WithoutTrailingSeparator(GetBaseFolder());
    const std::string VersionFile = FAppBaseFolder + "/VersionInfo.xml";
    std::error_code Ec;
    // Checked before loading, so that a missing file raises this message of its own.
    if (!fs::is_regular_file(VersionFile, Ec))
        throw Exception(Format("File %s not found", VersionFile.c_str()));
    TGXMLNode Version;
    Version.LoadFromFile(VersionFile);
    FCompanyName = Version.GetStrAttr("CompanyName");
    FProductName = Version.GetStrAttr("ProductName");
    FProductVersion = Version.GetStrAttr("ProductVersion");
    // Both names are checked before they become parts of FAppDataFolder's path below.
    CheckFolderName("CompanyName", FCompanyName, VersionFile);
    CheckFolderName("ProductName", FProductName, VersionFile);
    // GetMajorVersion raises EConvertError here when ProductVersion does not start with integer
    // parts.
    FAppDataFolder = Format("%s/%s/%s/%s", WithoutTrailingSeparator(GetCommonAppDataFolder()).c_str(),
                            FCompanyName.c_str(), FProductName.c_str(), GetMajorVersion().c_str());
    if (!ForceDirectories(FAppDataFolder))
        throw Exception(Format("Cannot create folder %s", FAppDataFolder.c_str()));
}

std::string TGAppInfo::Folder(const char* Name) const {
    const std::string Result = FAppDataFolder + "/" + Name;
    // Creation is attempted on every call, and the path is returned either way.
    ForceDirectories(Result);
    return Result;
}

std::string TGAppInfo::GetCacheFolder() const {
    return Folder("Cache");
}

std::string TGAppInfo::GetDataFolder() const {
    // The playback mode is read on each call, so changing it sends later requests to the other
    // folder.
    return Folder(GetPlaybackMode() ? "PlaybackData" : "Data");
}

std::string TGAppInfo::GetRecordingsFolder() const {
    return Folder("Recordings");
}

std::string TGAppInfo::GetTempFolder() const {
    return Folder("Temp");
}
