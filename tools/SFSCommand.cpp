// gloamwick-tool sfs: packs folders into resource archives, lists, extracts and verifies them
// with the engine's own archive reader and writer.
#include "ToolCommand.h"

#include "UGNumbers.h"
#include "UGSFS.h"

#include <charconv>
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

// Text padded with spaces to Width, on the left (AlignRight) or on the right; never cut.
void AppendPadded(std::string& Out, std::string_view Text, std::size_t Width, bool AlignRight) {
    const std::size_t Pad = Text.size() < Width ? Width - Text.size() : 0;
    if (AlignRight) Out.append(Pad, ' ');
    Out.append(Text);
    if (!AlignRight) Out.append(Pad, ' ');
}

void AppendNumber(std::string& Out, std::uint64_t Value, std::size_t Width) {
    char Digits[24];
    const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
    AppendPadded(Out, std::string_view(Digits, static_cast<std::size_t>(End - Digits)), Width, true);
}

// One line of the listing, appended to Out as "%12llu %12llu  %-12s %-19s  %s" would print it:
// sizes, method, time and path; folders show "-" for the sizes and end with "\". Lines are
// formatted by hand: a listing prints one per entry, and printf's parsing was a good part of it.
// The archive hands out stamps in local time already: their fields are printed as they are,
// without a round trip through the time zone for every entry.
void AppendListLine(std::string& Out, std::string_view Path, const TGSFSEntryInfo& Entry,
                    const TGSFSContentInfo* Content) {
    if (!Content) {
        AppendPadded(Out, "-", 12, true);
        Out += ' ';
        AppendPadded(Out, "-", 12, true);
        Out += "  ";
        AppendPadded(Out, "folder", 12, false);
    } else {
        AppendNumber(Out, Content->ContentSize, 12);
        Out += ' ';
        AppendNumber(Out, Content->StoredSize, 12);
        Out += "  ";
        const TGSFSLevelInfo* Level = SFSLevelInfo(Content->CompressionLevel);
        AppendPadded(Out, Level ? Level->Name : "raw", 12, false);
    }
    Out += ' ';
    std::tm Local{};
    if (SFSDecodeDosTime(Entry.Time, Local)) {
        // Every field is in range once decoded: a year of 1980 to 2107, two digits for the rest.
        char Time[19] = {};
        const auto Put = [&](std::size_t At, int Value, int Digits) {
            for (int I = Digits - 1; I >= 0; --I, Value /= 10)
                Time[At + static_cast<std::size_t>(I)] = static_cast<char>('0' + Value % 10);
        };
        Put(0, Local.tm_year + 1900, 4);
        Time[4] = '-';
        Put(5, Local.tm_mon + 1, 2);
        Time[7] = '-';
        Put(8, Local.tm_mday, 2);
        Time[10] = ' ';
        Put(11, Local.tm_hour, 2);
        Time[13] = ':';
        Put(14, Local.tm_min, 2);
        Time[16] = ':';
        Put(17, Local.tm_sec, 2);
        Out.append(Time, sizeof Time);
    } else {
        AppendPadded(Out, "-", 19, false);
    }
    Out += "  ";
    Out.append(Path);
    Out.append(Content ? "\n" : "\\\n");
}

// The whole tree in one pass over the directory: paths are built once per folder, each file's
// sizes come from its first pages (VisitTree), and the output goes out in large writes.
int List(const std::string& FileName) {
    const auto Archive = TGSFSArchive::Open(FileName);
    constexpr std::size_t FlushAt = 256 * 1024;
    std::string Out;
    Out.reserve(FlushAt + 1024);
    const auto Flush = [&] {
        if (!Out.empty() && std::fwrite(Out.data(), 1, Out.size(), stdout) != Out.size())
            throw EWriteError("cannot write the listing");
        Out.clear();
    };
    char Title[96];
    std::snprintf(Title, sizeof Title, "%12s %12s  %-12s %-19s  %s\n", "Content", "Stored", "Method",
                  "Modified", "Path");
    Out += Title;
    Archive->VisitTree(
        [&](std::string_view Path, const TGSFSEntryInfo& Entry, const TGSFSContentInfo* Content) {
            AppendListLine(Out, Path, Entry, Content);
            if (Out.size() >= FlushAt) Flush();
        });
    Flush();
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
    // Only pack takes options.
    if (Action != "pack")
        for (std::size_t I = 1; I < Args.size(); ++I)
            if (Args[I].starts_with("-")) return UsageError("unknown option " + Args[I]);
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
