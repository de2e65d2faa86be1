#pragma once
// The file system over a resource archive (.sfs).

#include "UGFileSystem.h"

#include <memory>
#include <string>
#include <string_view>

class TGSFSArchive;

// A read-only view of one archive, open for the object's whole life. Archives are always written
// whole by the archive writer and never edited in place, so every operation that would change the
// archive fails: SetFileAttributes answers EROFS, DeleteFile, RemoveDirectory and DeleteFolder
// answer false, ForceDirectories answers whether the folder already exists, and CreateStream in a
// writing mode raises EFOpenError naming the entry and the archive.
// Not thread-safe: use it from one thread (the game wraps it in a file system that serialises
// every call), including the streams it returns, which share the archive's file.
class TGSingleFileSystem : public TGFileSystem {
    TG_CLASS(TGSingleFileSystem, TGFileSystem)
    // Opens FileName (expanded to an absolute path). The archive's error (ESFSError naming the
    // file) propagates when it cannot be opened.
    TGSingleFileSystem(TGObject* AOwner, const std::string& FileName);
    ~TGSingleFileSystem() override;

    // The archive's file name.
    std::string Location() const override { return FFileName; }
    int SetFileAttributes(std::string_view Name, std::uint32_t Attributes) override;
    // Entries come in name order ignoring case, as from a folder; a file's Size is the bytes it
    // takes in the archive (compressed), its Time the stored DOS date-time.
    int FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) override;
    std::int32_t FileAge(std::string_view Name) override;
    bool FileExists(std::string_view Name) override;
    bool DirectoryExists(std::string_view Name) override;
    bool DeleteFile(std::string_view Name) override;
    bool RemoveDirectory(std::string_view Name) override;
    bool DeleteFolder(std::string_view Name) override;
    bool ForceDirectories(std::string_view Name) override;

    // The archive path of Name: empty stays empty (the root); anything else gets a leading "\"
    // unless it has a leading separator already. The archive compares names ignoring case.
    static std::string AdjustPath(std::string_view Name);
    const std::string& GetFileName() const { return FFileName; }
    TGSFSArchive& GetSFS() const { return *FSFS; }

protected:
    // Reading only; a missing entry or a folder raises the archive's ESFSError naming both.
    std::unique_ptr<TGStream> DoCreateStream(std::string_view Name, TGFileMode Mode) override;

private:
    std::string FFileName;
    std::unique_ptr<TGSFSArchive> FSFS;
};
