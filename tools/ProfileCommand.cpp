// gloamwick-tool profile: shows what a player's profile file holds and checks that the game can
// read it, with the game's own profile reader.
#include "ToolCommand.h"

#include "UGError.h"
#include "UGSFS.h"
#include "UGUtils.h"
#include "UGXMLNode.h"
#include "UProfileStore.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const Help =
    "Usage: gloamwick-tool profile show FILE.plr\n"
    "       gloamwick-tool profile check FILE.plr\n"
    "\n"
    "  show   prints the brief information (\"Brief.cfg\"), the saved game (\"Player.cfg\") and\n"
    "         each saved location (\"loc\\...\") as XML, inflated, each after a line\n"
    "         \"== ENTRY ==\"; other entries are named with their size.\n"
    "  check  reads the whole file as the game does: every page and entry, every compressed\n"
    "         entry inflated, every document parsed. Exit 0 when it reads whole, else 1 with\n"
    "         the problem.\n";

const char* const Command = "gloamwick-tool profile";

// The order in which a profile's entries are shown: the brief information, the saved game, the
// locations, anything else.
int Rank(const std::string& Path) {
    if (SameText(Path, "Brief.cfg")) return 0;
    if (SameText(Path, "Player.cfg")) return 1;
    return IsDeflatedProfileEntry(Path) ? 2 : 3;
}

// The documents of a profile: each entry that holds XML with its text (inflated where stored
// deflated), in the order they are shown. Raises for an entry that does not inflate.
struct TProfileDocument {
    std::string Path;
    std::string Text;
    bool IsDocument = false; // false: an entry the game does not read
    std::size_t StoredSize = 0;
};

std::vector<TProfileDocument> ReadDocuments(const TProfileEntries& Entries) {
    std::vector<TProfileDocument> Documents;
    for (int Wanted = 0; Wanted <= 3; ++Wanted)
        for (const auto& [Path, Bytes] : Entries) {
            if (Rank(Path) != Wanted) continue;
            TProfileDocument Document{Path, {}, Wanted < 3, Bytes.size()};
            if (Wanted == 0) Document.Text = Bytes;
            if (Wanted == 1 || Wanted == 2) Document.Text = InflateProfileEntry(Bytes, Path);
            Documents.push_back(std::move(Document));
        }
    return Documents;
}

// Line ends as the terminal shows them.
std::string Displayed(const std::string& Text) {
    std::string Result;
    Result.reserve(Text.size() + 1);
    for (std::size_t I = 0; I < Text.size(); ++I)
        if (!(Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')) Result += Text[I];
    if (!Result.empty() && Result.back() != '\n') Result += '\n';
    return Result;
}

int Show(const std::string& FileName) {
    for (const TProfileDocument& Document : ReadDocuments(TProfileStore().Read(FileName))) {
        if (!Document.IsDocument) {
            std::printf("== %s (%zu bytes, not read by the game) ==\n", Document.Path.c_str(),
                        Document.StoredSize);
            continue;
        }
        std::printf("== %s ==\n", Document.Path.c_str());
        std::fputs(Displayed(Document.Text).c_str(), stdout);
    }
    return 0;
}

int Check(const std::string& FileName) {
    const TProfileEntries Entries = TProfileStore().Read(FileName);
    if (!Entries.count("Brief.cfg")) throw Error("Brief.cfg is missing");
    const std::vector<TProfileDocument> Documents = ReadDocuments(Entries);
    for (const TProfileDocument& Document : Documents) {
        if (!Document.IsDocument) continue;
        TGPtr<TGXMLNode> Root(new TGXMLNode());
        Root->LoadFromString(Document.Text, Document.Path);
        const char* Expected = Rank(Document.Path) == 0   ? "BriefPlayerInfo"
                               : Rank(Document.Path) == 1 ? "Player"
                                                          : nullptr;
        if (Expected && Root->GetName() != Expected)
            throw Error(Format("%s: the document is a \"%s\", not a \"%s\"", Document.Path.c_str(),
                               Root->GetName().c_str(), Expected));
    }
    std::printf("%s: OK, %zu entries\n", FileName.c_str(), Entries.size());
    return 0;
}

} // namespace

int RunProfileCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors("gloamwick-tool profile: ", [&] {
        if (Args[0] != "show" && Args[0] != "check")
            throw EToolUsage("unknown subcommand \"" + Args[0] + "\"");
        for (std::size_t I = 1; I < Args.size(); ++I)
            if (Args[I].starts_with("-")) throw EToolUsage("unknown option " + Args[I]);
        if (Args.size() != 2) throw EToolUsage(Args[0] + " needs one profile file");
        const std::string& FileName = Args[1];
        // Every problem is one line naming the file: the archive's own errors name it already.
        try {
            return Args[0] == "show" ? Show(FileName) : Check(FileName);
        } catch (const ESFSError& E) {
            std::fprintf(stderr, "%s\n", FormatReport(Command, E.Message(), E.GetFileName()).c_str());
        } catch (const std::exception& E) {
            std::fprintf(stderr, "%s\n", FormatReport(Command, ReportText(E), FileName).c_str());
        }
        return 1;
    });
}
