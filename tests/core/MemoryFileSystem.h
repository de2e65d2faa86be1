/*
 * Keeps test files as byte strings in a map keyed by a normalised name, guarded by one mutex. Put
 * stores or replaces a file, and FileExists, DeleteFile and FindFirst read the same map. FindFirst
 * derives folder entries from the names of deeper files. Opening copies the bytes under the lock,
 * then calls OnOpen outside it and returns a memory stream, so only reading works. Attribute,
 * folder and write calls return fixed answers.
 */
#pragma once
// A file system held in memory, for tests: files are put by name, folders exist implicitly.
// Reading may be slowed down or observed through OnOpen, to test concurrent loading.

#include "UGFileSystem.h"
#include "UGUtils.h"

#include <functional>
#include <map>
#include <mutex>

class TMemoryFileSystem : public TGFileSystem {
    TG_CLASS(TMemoryFileSystem, TGFileSystem)
    explicit TMemoryFileSystem(TGObject* AOwner = nullptr) : TGFileSystem(AOwner) {}

    // Replaces any earlier file with the same key, so names that differ only in letter case
    // overwrite each other.
    void Put(std::string_view Name, std::string Bytes) {
        std::lock_guard Lock(FLock);
        FFiles[Key(Name)] = std::move(Bytes);
    }
    // Called with the name before every successful open (on the opening thread).
    std::function<void(const std::string& Name)> OnOpen;

    std::string Location() const override { return "memory"; }
    int SetFileAttributes(std::string_view, std::uint32_t) override { return 1; }
    int FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) override {
        std::string_view Folder, Mask;
        SplitPattern(Pattern, Folder, Mask);
        // Example: a folder part "data" gives the prefix "data\". A stored "data\a.png" lists as
        // the file "a.png", and "data\sub\b.png" lists as the directory "sub" with size 0. An
        // empty folder part lists the top-level names.
        const std::string Prefix = Folder.empty() ? std::string() : Key(Folder) + "\\";
        std::vector<TGSearchEntry> Entries;
        std::lock_guard Lock(FLock);
        for (const auto& [Name, Bytes] : FFiles) {
            if (Name.compare(0, Prefix.size(), Prefix) != 0) continue;
            const std::string Rest = Name.substr(Prefix.size());
            const auto Separator = Rest.find('\\');
            TGSearchEntry Entry{Rest.substr(0, Separator), std::int64_t(Bytes.size()), faArchive, 0};
            if (Separator != std::string::npos) Entry = {Rest.substr(0, Separator), 0, faDirectory, 0};
            // Several files under one subfolder yield the same directory entry, and only the first
            // is kept.
            const bool Seen = std::any_of(Entries.begin(), Entries.end(),
                                          [&](const TGSearchEntry& E) { return E.Name == Entry.Name; });
            if (!Seen && MatchesMask(Entry.Name, Mask) && MatchesAttributes(Entry.Attr, AttrMask))
                Entries.push_back(Entry);
        }
        return StartSearch(F, std::move(Entries));
    }
    std::int32_t FileAge(std::string_view Name) override { return FileExists(Name) ? 0 : -1; }
    bool FileExists(std::string_view Name) override {
        std::lock_guard Lock(FLock);
        return FFiles.count(Key(Name)) > 0;
    }
    bool DirectoryExists(std::string_view) override { return false; }
    bool DeleteFile(std::string_view Name) override {
        std::lock_guard Lock(FLock);
        return FFiles.erase(Key(Name)) > 0;
    }
    bool RemoveDirectory(std::string_view) override { return false; }
    bool DeleteFolder(std::string_view) override { return false; }
    bool ForceDirectories(std::string_view) override { return true; }

protected:
    // Any mode but fmOpenRead fails, even for an existing file. The bytes are copied while locked,
    // so a later Put does not change an open stream. OnOpen runs after the lock is released, so it
    // may call Put or FileExists without deadlocking on the non-recursive mutex. It receives the
    // key, not the name as given.
    std::unique_ptr<TGStream> DoCreateStream(std::string_view Name, TGFileMode Mode) override {
        std::string Bytes;
        {
            std::lock_guard Lock(FLock);
            const auto Found = FFiles.find(Key(Name));
            if (Found == FFiles.end() || Mode != fmOpenRead)
                throw EFOpenError(Format("Cannot open file \"%s\".", std::string(Name).c_str()));
            Bytes = Found->second;
        }
        if (OnOpen) OnOpen(Key(Name));
        return std::make_unique<TGMemoryStream>(std::move(Bytes));
    }

private:
    // Names compare ignoring case, with "\" between components and no leading separator.
    static std::string Key(std::string_view Name) {
        std::string Result = FixURLSlashes(Name);
        if (!Result.empty() && Result[0] == '\\') Result.erase(0, 1);
        for (char& C : Result)
            if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
        return Result;
    }
    std::mutex FLock;
    std::map<std::string, std::string> FFiles;
};
