// Import of a folder tree into a new archive and export of an archive into a folder.
#include "UGSFS.h"

#include "UGSFSDirectory.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Big enough to keep calls few, small enough that extraction's memory does not grow with files.
constexpr std::size_t CopyChunk = 1024 * 1024;

// Paths are made canonical where they exist, so different spellings of the archive's path still
// match.
bool SamePath(const fs::path& A, const fs::path& B) {
    std::error_code Code;
    return fs::weakly_canonical(A, Code) == fs::weakly_canonical(B, Code);
}

// ArchiveFile (empty: none) is the archive being written, which is never packed into itself.
void PackTree(TGSFSWriter& Writer, const fs::path& Folder, const std::string& Prefix,
              const fs::path& ArchiveFile, const TGSFSPackFilter& Filter) {
    std::vector<fs::path> Children;
    std::error_code Code;
    // A listing error ends the loop through Code and is reported after it.
    for (fs::directory_iterator It(Folder, Code), End; !Code && It != End; It.increment(Code))
        if (!Filter.SkipHidden || It->path().filename().string()[0] != '.') Children.push_back(It->path());
    if (Code) throw ESFSError(Folder.string(), Format("cannot list the folder: %s", Code.message().c_str()));
    // Sorted, so that the same tree always gives the same archive.
    std::sort(Children.begin(), Children.end());
    // Names are lower-cased in ASCII as the directory's lookups fold them, so "Read.me" and
    // "README.ME" in one folder would collide. The map keeps the first spelling for the message.
    std::map<std::string, std::string> Folded;
    for (const fs::path& Child : Children) {
        const std::string Name = Child.filename().string();
        std::string Lower = Name;
        for (char& C : Lower)
            if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + ('a' - 'A'));
        const auto [It, Added] = Folded.emplace(Lower, Name);
        if (!Added)
            throw ESFSError(Child.string(),
                            Format("differs only in case from \"%s\"; the archive could not tell "
                                   "them apart",
                                   It->second.c_str()));
    }
    for (const fs::path& Child : Children) {
        const std::string Name = Child.filename().string();
        const std::string Path = Prefix.empty() ? Name : Prefix + "\\" + Name;
        // The archive being written and its ".tmp" sibling are skipped when they lie inside the
        // packed tree.
        if (!ArchiveFile.empty() &&
            (SamePath(Child, ArchiveFile) || SamePath(Child, ArchiveFile.string() + ".tmp")))
            continue;
        struct stat Info {};
        // stat follows symbolic links, so a link to a file is packed as that file's content. A
        // link to a folder shows as a folder and is refused below.
        if (::stat(Child.c_str(), &Info) != 0)
            throw ESFSError(Child.string(), Format("cannot be read: %s", std::strerror(errno)));
        try {
            if (S_ISDIR(Info.st_mode)) {
                // A linked folder could contain its own parent; the tree is packed as it really is.
                if (fs::is_symlink(Child, Code))
                    throw ESFSError(Child.string(), "is a symbolic link to a folder, which is not packed");
                Writer.AddFolder(Path);
                PackTree(Writer, Child, Path, ArchiveFile, Filter);
            } else if (S_ISREG(Info.st_mode)) {
                // Attributes come from Unix state: a leading dot marks the file hidden, and a
                // missing owner write bit marks it read-only.
                std::uint32_t Attributes = sfaArchive;
                if (Name[0] == '.') Attributes |= sfaHidden;
                if ((Info.st_mode & S_IWUSR) == 0) Attributes |= sfaReadOnly;
                Writer.AddFile(Path, ReadFile(Child.string()), SFSUnixTimeToDos(Info.st_mtime), Attributes);
            } else if (!Filter.SkipSpecialFiles) {
                throw ESFSError(Child.string(), "is neither a file nor a folder");
            }
        } catch (const ESFSError& E) {
            // The writer names the path inside the archive; the user needs the file on the disk.
            if (E.GetFileName() != Path) throw;
            throw ESFSError(Child.string(), E.Message());
        }
    }
}

// Negative times are left unset; access and modification time both get the entry's time.
void SetModificationTime(const fs::path& Path, std::int32_t DosTime) {
    const std::int64_t Time = SFSDosToUnixTime(DosTime);
    if (Time < 0) return;
    timespec Times[2] = {{static_cast<time_t>(Time), 0}, {static_cast<time_t>(Time), 0}};
    // A time that cannot be set leaves the extraction's own time: the content is what matters.
    ::utimensat(AT_FDCWD, Path.c_str(), Times, 0);
}

// Recurses through the archive's folders and recreates each one below Folder. Every name is
// checked and any symbolic link at a target is refused before writing, so the written files stay
// inside Folder. File contents are copied in chunks of at most CopyChunk bytes.
void ExtractTree(const TGSFSArchive& Archive, const std::string& ArchivePath, const fs::path& Folder) {
    for (const TGSFSEntryInfo& Entry : Archive.List(ArchivePath)) {
        const std::string Path = ArchivePath.empty() ? Entry.Name : ArchivePath + "\\" + Entry.Name;
        const auto Fail = [&](const std::string& Problem) {
            throw ESFSError(Archive.GetFileName(), TGSFSDirectory::Printable(Path) + ": " + Problem);
        };
        if (!TGSFSDirectory::IsValidName(Entry.Name)) Fail("the name would reach outside the target folder");
        const fs::path Target = Folder / Entry.Name;
        std::error_code Code;
        if (fs::is_symlink(fs::symlink_status(Target, Code)))
            Fail(Format(
                "%s is a symbolic link, and extracting through it could write outside the target folder",
                Target.c_str()));
        if (Entry.IsDirectory) {
            // An existing folder is reused; creation fails when something that is not a folder
            // holds the name.
            if (!fs::is_directory(Target, Code) && !fs::create_directory(Target, Code))
                Fail(Format("cannot create the folder %s: %s", Target.c_str(), Code.message().c_str()));
            ExtractTree(Archive, Path, Target);
            continue;
        }
        const std::unique_ptr<TGStream> Content = Archive.OpenStream(Path);
        {
            // The file is flushed and closed at the end of this block, before its time is set, so
            // no later write changes that time.
            TGFileStream Out(Target.string(), fmCreate);
            std::vector<char> Chunk(
                static_cast<std::size_t>(std::min<std::int64_t>(Content->GetSize(), CopyChunk)));
            while (const std::size_t Got = Content->Read(Chunk.data(), Chunk.size()))
                Out.WriteBuffer(Chunk.data(), Got);
            Out.Flush();
        }
        SetModificationTime(Target, Entry.Time);
    }
}

} // namespace

// Adds the tree at the archive's root, with no archive file to exclude.
void AddFolderTree(TGSFSWriter& Writer, const std::string& Folder, const TGSFSPackFilter& Filter) {
    PackTree(Writer, Folder, {}, {}, Filter);
}

// The writer is built inside try so that its errors name the archive file; std::optional lets it
// be built there and used afterwards.
void PackFolder(const std::string& Folder, const std::string& ArchiveFile, const TGSFSWriteOptions& Options) {
    std::error_code Code;
    if (!fs::is_directory(Folder, Code)) throw ESFSError(Folder, "folder not found");
    std::optional<TGSFSWriter> Writer;
    try {
        Writer.emplace(Options);
    } catch (const ESFSError& E) {
        throw ESFSError(ArchiveFile, E.Message());
    }
    PackTree(*Writer, Folder, {}, ArchiveFile, {});
    Writer->SaveToFile(ArchiveFile);
}

// Errors from create_directories are not checked; whether a folder exists afterwards is what
// decides.
void ExtractArchive(const std::string& ArchiveFile, const std::string& Folder) {
    const std::unique_ptr<TGSFSArchive> Archive = TGSFSArchive::Open(ArchiveFile);
    std::error_code Code;
    fs::create_directories(Folder, Code);
    if (!fs::is_directory(Folder, Code)) throw ESFSError(Folder, "cannot create the folder");
    ExtractTree(*Archive, {}, Folder);
}
