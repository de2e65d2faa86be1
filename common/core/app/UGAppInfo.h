#pragma once
// What the program knows of itself: company, product and version from VersionInfo.xml in its
// data folder, and the per-installation folders for caches, saved data, recordings and
// temporary files, named after them.

#include <string>
#include <string_view>

class TGAppInfo {
public:
    // Reads "<AppBaseFolder>/VersionInfo.xml" and creates the application data folder
    // "<common data folder>/<company>/<product>/<major version>". Raises "File %s not found"
    // when the version file is missing, the XML layer's errors when it is broken or lacks an
    // attribute, and a message naming the attribute when a name could not be a folder name.
    TGAppInfo();

    // The folder that holds VersionInfo.xml and the game data: the program's own folder unless
    // SetBaseFolder named another (the --data option). Without trailing separator.
    static std::string GetBaseFolder();
    // Empty restores the program's folder.
    static void SetBaseFolder(const std::string& Folder);

    // "Major.Minor" of a product version: its first two "."-separated parts as integers, the
    // minor one two digits wide and 0 when absent ("1.0.0.3" -> "1.00", "2.5" -> "2.05",
    // "3" -> "3.00"). A part that is no integer raises EConvertError.
    static std::string MajorVersionOf(std::string_view ProductVersion);

    const std::string& GetCompanyName() const { return FCompanyName; }
    const std::string& GetProductName() const { return FProductName; }
    const std::string& GetProductVersion() const { return FProductVersion; }
    const std::string& GetAppBaseFolder() const { return FAppBaseFolder; }
    const std::string& GetAppDataFolder() const { return FAppDataFolder; }
    std::string GetMajorVersion() const { return MajorVersionOf(FProductVersion); }

    // Replays read and write a copy of the data (PlaybackData) instead of the player's own. On
    // for this object alone, or for every TGAppInfo of the process (SetProcessPlaybackMode).
    bool GetPlaybackMode() const { return FPlaybackMode || GetProcessPlaybackMode(); }
    void SetPlaybackMode(bool Value) { FPlaybackMode = Value; }
    // The process replays a recording: every TGAppInfo, the application object's included, names
    // PlaybackData as its data folder, so that nothing of the replay can read or write the
    // player's real saved games. The framework sets it before it creates any plug-in.
    static bool GetProcessPlaybackMode();
    static void SetProcessPlaybackMode(bool Value);

    // The folders, each created with its parents when asked for.
    std::string GetCacheFolder() const;
    std::string GetDataFolder() const;
    std::string GetRecordingsFolder() const;
    std::string GetTempFolder() const;

private:
    std::string Folder(const char* Name) const;

    std::string FCompanyName;
    std::string FProductName;
    std::string FProductVersion;
    std::string FAppBaseFolder;
    std::string FAppDataFolder;
    bool FPlaybackMode = false;
};
