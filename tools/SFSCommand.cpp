// gloamwick-tool sfs: packs folders into resource archives, lists, extracts and verifies them
// with the engine's own archive reader and writer.
#include "ToolCommand.h"

#include "UGNumbers.h"
#include "UGSFS.h"

#include <cstdio>
#include <ctime>
#include <new>

namespace {

const char* const PackHelp =
    "Usage: gloamwick-tool sfs pack DIR ARCHIVE [--level LEVEL] [--page-size N]\n"
    "\n"
    "  Packs every file and folder below DIR into ARCHIVE, which is replaced whole.\n"
    "  --level      sfsNone, zlibFastest, zlibNormal (default), zlibMax, bzipFastest,\n"
    "               bzipNormal, bzipMax, or the level's number (0-2, 5, 7-9)\n"
    "  --page-size  bytes per page: 4096 (default), 1024 for compact archives; at least 544,\n"
    "               a multiple of 4\n";
const char* const ListHelp =
    "Usage: gloamwick-tool sfs list ARCHIVE\n"
    "\n"
    "  Prints every entry: content size, stored size, compression, modification time, path.\n";
const char* const ExtractHelp = "Usage: gloamwick-tool sfs extract ARCHIVE DIR\n"
                                "\n"
                                "  Writes every folder and file of ARCHIVE below DIR (created if missing).\n";
const char* const VerifyHelp =
    "Usage: gloamwick-tool sfs verify ARCHIVE\n"
    "\n"
    "  Reads every directory, page-map and data page and decompresses every block; reports the\n"
    "  first damage with the entry it belongs to.\n";

const char* const Prefix = "gloamwick-tool sfs: ";

// Failures are reported on one line, whatever line breaks a message carries.
std::string OneLine(std::string Text) {
    for (char& C : Text)
        if (C == '\r' || C == '\n') C = ' ';
    std::string Result;
    for (char C : Text)
        if (!(C == ' ' && !Result.empty() && Result.back() == ' ')) Result += C;
    while (!Result.empty() && Result.back() == ' ')
        Result.pop_back();
    return Result;
}

int UsageError(const std::string& Problem) {
    std::fprintf(stderr, "%s%s (see gloamwick-tool sfs --help)\n", Prefix, Problem.c_str());
    return 2;
}

bool WantsHelp(const std::vector<std::string>& Args) {
    for (const auto& Arg : Args)
        if (Arg == "--help" || Arg == "-h") return true;
    return false;
}

std::string FormatTime(std::int32_t DosTime) {
    const std::int64_t Time = SFSDosToUnixTime(DosTime);
    if (Time < 0) return "-";
    const auto Value = static_cast<std::time_t>(Time);
    std::tm Local{};
    localtime_r(&Value, &Local);
    char Text[32];
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S", &Local);
    return Text;
}

// Calls Visit(path, entry) for every entry below Folder, a folder before what it holds.
template <typename TVisit>
void Walk(const TGSFSArchive& Archive, const std::string& Folder, const TVisit& Visit) {
    for (const TGSFSEntryInfo& Entry : Archive.List(Folder)) {
        const std::string Path = Folder.empty() ? Entry.Name : Folder + "\\" + Entry.Name;
        Visit(Path, Entry);
        if (Entry.IsDirectory) Walk(Archive, Path, Visit);
    }
}

int Pack(const std::vector<std::string>& Args) {
    std::vector<std::string> Positional;
    TGSFSWriteOptions Options;
    for (std::size_t I = 1; I < Args.size(); ++I) {
        if (Args[I] == "--level" || Args[I] == "--page-size") {
            if (I + 1 == Args.size()) return UsageError(Args[I] + " needs a value");
            const std::string& Value = Args[++I];
            if (Args[I - 1] == "--level") {
                Options.CompressionLevel = SFSLevelByName(Value);
                if (Options.CompressionLevel < 0)
                    return UsageError("unknown compression level \"" + Value + "\"");
            } else {
                std::int32_t PageSize = 0;
                if (!TryStrToInt(Value, PageSize) || PageSize <= 0)
                    return UsageError("the page size \"" + Value + "\" is not a positive number");
                Options.PageSize = static_cast<std::uint32_t>(PageSize);
            }
        } else if (Args[I].starts_with("--")) {
            return UsageError("unknown option " + Args[I]);
        } else {
            Positional.push_back(Args[I]);
        }
    }
    if (Positional.size() != 2) return UsageError("pack needs a folder and an archive");
    PackFolder(Positional[0], Positional[1], Options);
    return 0;
}

int List(const std::string& FileName) {
    const auto Archive = TGSFSArchive::Open(FileName);
    std::printf("%12s %12s  %-12s %-19s  %s\n", "Content", "Stored", "Method", "Modified", "Path");
    Walk(*Archive, {}, [&](const std::string& Path, const TGSFSEntryInfo& Entry) {
        if (Entry.IsDirectory) {
            std::printf("%12s %12s  %-12s %-19s  %s\\\n", "-", "-", "folder", FormatTime(Entry.Time).c_str(),
                        Path.c_str());
            return;
        }
        const TGSFSContentInfo Info = Archive->GetContentInfo(Path);
        const TGSFSLevelInfo* Level = SFSLevelInfo(Info.CompressionLevel);
        std::printf("%12llu %12llu  %-12s %-19s  %s\n", static_cast<unsigned long long>(Info.ContentSize),
                    static_cast<unsigned long long>(Info.StoredSize), Level ? Level->Name : "raw",
                    FormatTime(Entry.Time).c_str(), Path.c_str());
    });
    return 0;
}

int Verify(const std::string& FileName) {
    const auto Archive = TGSFSArchive::Open(FileName);
    std::uint64_t Files = 0, Folders = 0, Bytes = 0;
    std::vector<char> Chunk(1024 * 1024);
    Walk(*Archive, {}, [&](const std::string& Path, const TGSFSEntryInfo& Entry) {
        if (Entry.IsDirectory) {
            ++Folders;
            return;
        }
        ++Files;
        const auto Stream = Archive->OpenStream(Path);
        while (const std::size_t Got = Stream->Read(Chunk.data(), Chunk.size()))
            Bytes += Got;
    });
    std::printf("%s: OK, %llu files in %llu folders, %llu bytes\n", FileName.c_str(),
                static_cast<unsigned long long>(Files), static_cast<unsigned long long>(Folders),
                static_cast<unsigned long long>(Bytes));
    return 0;
}

} // namespace

int RunSFSCommand(const std::vector<std::string>& Args) {
    if (Args.empty() || Args[0] == "--help" || Args[0] == "-h") {
        std::FILE* Out = Args.empty() ? stderr : stdout;
        for (const char* Help : {PackHelp, ListHelp, ExtractHelp, VerifyHelp})
            std::fprintf(Out, "%s%s", Help == PackHelp ? "" : "\n", Help);
        return Args.empty() ? 2 : 0;
    }
    const std::string& Action = Args[0];
    const char* Help = Action == "pack"      ? PackHelp
                       : Action == "list"    ? ListHelp
                       : Action == "extract" ? ExtractHelp
                       : Action == "verify"  ? VerifyHelp
                                             : nullptr;
    if (!Help) return UsageError("unknown action \"" + Action + "\"");
    if (WantsHelp(Args)) {
        std::fputs(Help, stdout);
        return 0;
    }
    try {
        if (Action == "pack") return Pack(Args);
        if (Action == "extract") {
            if (Args.size() != 3) return UsageError("extract needs an archive and a folder");
            ExtractArchive(Args[1], Args[2]);
            return 0;
        }
        if (Args.size() != 2) return UsageError(Action + " needs one archive");
        return Action == "list" ? List(Args[1]) : Verify(Args[1]);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s%s: out of memory\n", Prefix, Args.size() > 1 ? Args[1].c_str() : "");
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s%s\n", Prefix, OneLine(E.what()).c_str());
    }
    return 1;
}
