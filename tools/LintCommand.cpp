// gloamwick-tool lint: checks a whole data folder (or archive) through the engine's own loaders,
// as the game would load it, and names each problem with its file and line.
#include "ToolCommand.h"

#include "lint/LintAttributes.h"
#include "lint/LintContext.h"
#include "lint/LintLibrary.h"
#include "lint/LintLocation.h"
#include "lint/LintReport.h"
#include "lint/LintScripts.h"
#include "lint/LintTexts.h"

#include "UGAnimation.h"
#include "UGConfig.h"
#include "UGError.h"
#include "UGFileSystem.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGLangDictionary.h"
#include "UGSingleFileSystem.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGStream.h"
#include "UGUtils.h"
#include "UGWindow.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const Help =
    "Usage: gloamwick-tool lint DIR\n"
    "\n"
    "Checks the game data in DIR (its Resources folder, else Resources.sfs; DIR may also be the\n"
    "resources folder itself or an .sfs archive) the way the game loads it:\n"
    "  - every document (.win, .ani, .fnt, .cfg, .loc) loads; attributes that no loader reads,\n"
    "    unknown class names and values that the loaders refuse are named;\n"
    "  - every picture, font, sound, animation and location that a document names exists;\n"
    "  - every script (a location's \"Script\" elements and event scripts, CommonScript.cfg)\n"
    "    compiles;\n"
    "  - every text key (\"$KEY$\") is a row of Dictionary.csv.\n"
    "Each problem is one line \"FILE:LINE: problem\" on stdout, sorted by file and line; pictures,\n"
    "sounds, fonts and animations that nothing names follow as \"FILE: note: ...\". Exit code 1 when\n"
    "there is any problem, 0 otherwise (notes do not count).\n";

const char* const Prefix = "gloamwick-tool lint: ";

// The resources to check and the name their files are printed under.
struct TData {
    TGFileSystem* FileSystem = nullptr; // handed to the library, which owns it
    std::string Root;
};

TData OpenData(const std::string& Path) {
    namespace fs = std::filesystem;
    std::error_code Ec;
    const fs::path Dir(Path);
    if (fs::is_regular_file(Dir, Ec)) return {new TGSingleFileSystem(nullptr, Path), Path};
    if (!fs::is_directory(Dir, Ec)) throw Exception(Path + ": no such folder or archive");
    if (fs::is_directory(Dir / "Resources", Ec))
        return {new TGNativeFileSystem(nullptr, (Dir / "Resources").string()), (Dir / "Resources").string()};
    if (fs::is_regular_file(Dir / "Resources.sfs", Ec))
        return {new TGSingleFileSystem(nullptr, (Dir / "Resources.sfs").string()),
                (Dir / "Resources.sfs").string()};
    return {new TGNativeFileSystem(nullptr, Path), Path};
}

// Every file of the data, with "\" between folders, in name order (ignoring case) folder by folder.
void ListFiles(TGFileSystem& FileSystem, const std::string& Folder, std::vector<std::string>& Files) {
    const std::string Lead = Folder.empty() ? std::string() : Folder + "\\";
    std::vector<std::string> Folders;
    TGSearchRec F;
    if (FileSystem.FindFirst(Lead + "*.*", faDirectory | faHidden, F) == 0) {
        do {
            if (F.Attr & faDirectory)
                Folders.push_back(Lead + F.Name);
            else
                Files.push_back(Lead + F.Name);
        } while (FileSystem.FindNext(F) == 0);
        FileSystem.FindClose(F);
    }
    for (const std::string& Sub : Folders)
        ListFiles(FileSystem, Sub, Files);
}

std::string Extension(const std::string& File) {
    std::string Ext = ExtractFileExt(File);
    for (char& C : Ext)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Ext;
}

std::string LowerURL(std::string Text) {
    std::replace(Text.begin(), Text.end(), '/', '\\');
    return LowerAscii(Text);
}

// Every attribute value and text of a document, lower case with "\" for "/" (scripts write "\\"
// for "\"), so that a resource named anywhere in the data counts as used.
void Mention(std::string_view Value, std::string& Mentions) {
    std::string Text = LowerURL(std::string(Value));
    for (std::size_t At = 0; (At = Text.find("\\\\", At)) != std::string::npos; ++At)
        Text.erase(At, 1);
    Mentions.append(Text).append("\n");
}

void CollectMentions(const TGXMLNode& Node, std::string& Mentions) {
    for (int I = 0; I < Node.GetAttributeCount(); ++I)
        Mention(Node.GetAttribute(I).AsString, Mentions);
    Mention(Node.GetText(), Mentions);
    for (int Group = 0; Group < Node.GetChildsCount(); ++Group)
        for (const TGXMLNode* Child : Node.GetIndexedChilds(Group))
            CollectMentions(*Child, Mentions);
}

class TLint {
public:
    TLint(TData Data, TLintReport& Report)
        : FContext{Report, FLibrary, *Data.FileSystem, FScripts, FReads}, FFileSystem(*Data.FileSystem) {
        FLibrary.SetErrorCallback(
            [this](const std::string& URL, const std::string&) { FFailed.push_back(LowerURL(URL)); });
        // The dictionary is read here first so that a table the game cannot read is named; the
        // library reads it again into the game's dictionary.
        const bool Dictionary = FDictionary.Load(FFileSystem, Report);
        LangDictionary().SetCurrentLanguage("ENG");
        try {
            FLibrary.Load(Data.FileSystem, rdtCommon);
        } catch (const std::exception& E) {
            // The game cannot start on this data: the table or the attribute list is named, and
            // nothing else can be checked.
            if (Dictionary) {
                int Line = 0;
                const std::string Problem = LoadFailureProblem(ReportText(E), Line);
                Report.AddProblem("Attributes.xml", Line, Problem);
            }
            if (Data.FileSystem->GetOwner() == nullptr) TGObject::Free(Data.FileSystem);
            FUsable = false;
        }
    }

    void Run() {
        if (!FUsable) return;
        std::vector<std::string> Files;
        ListFiles(FFileSystem, "", Files);
        for (const std::string& File : Files)
            CheckFile(File);
        NoteUnused(Files);
    }

private:
    // The document's own tree, for the checks that walk it; null (and, for a document that no
    // loader reads, a problem) when it does not parse.
    std::unique_ptr<TGXMLNode> Parse(const std::string& File, bool Report) {
        auto Node = std::make_unique<TGXMLNode>();
        try {
            auto Stream = FFileSystem.CreateStream(File, fmOpenRead);
            Node->LoadFromStream(*Stream, File);
        } catch (const std::exception& E) {
            if (Report) {
                int Line = 0;
                const std::string Problem = LoadFailureProblem(ReportText(E), Line);
                FContext.Report.AddProblem(File, Line, Problem);
            }
            return nullptr;
        }
        CollectMentions(*Node, FMentions);
        return Node;
    }

    // A document that the library loads: through the library, then its own tree.
    void CheckResourceDocument(const std::string& File, const std::string& URL, bool Attributes) {
        try {
            FLibrary.LoadDocument(URL);
        } catch (const std::exception& E) {
            FContext.Report.AddProblem(File, 0, ReportText(E));
            return;
        }
        const auto Tree = Parse(File, false);
        if (!Tree) return;
        const bool Loaded = std::find(FFailed.begin(), FFailed.end(), LowerURL(URL)) == FFailed.end();
        if (Attributes && Loaded) ReportUnreadAttributes(FContext.Report, FReads, File, *Tree);
        // A font's texts are its characters, never shown through the dictionary.
        if (Extension(File) != ".fnt") FDictionary.CheckDocument(FContext.Report, File, *Tree);
        if (SameText(File.substr(File.rfind('\\') + 1), "CommonScript.cfg"))
            FScripts.Check(FContext.Report, File, "CommonScript", {{Tree->GetText(), Tree->GetLine()}},
                           lskProgram);
    }

    void CheckFile(const std::string& File) {
        const std::string Ext = Extension(File);
        if (Ext == ".loc") {
            if (const auto Tree = Parse(File, true)) {
                LintLocation(FContext, File, *Tree);
                FDictionary.CheckDocument(FContext.Report, File, *Tree);
            }
            return;
        }
        if (SameText(File, "Attributes.xml")) {
            if (const auto Tree = Parse(File, true)) FDictionary.CheckDocument(FContext.Report, File, *Tree);
            return;
        }
        const TGResourceClass* Class = ResourceClass(File);
        if (!Class) return;
        const std::string URL = ResourceFileNameToURL(File);
        // The game finds a resource only in its class's folder.
        const std::string Folder = File.substr(0, File.find('\\'));
        if (!SameText(Folder, Class->Folder)) {
            FContext.Report.AddProblem(
                File, 0,
                Format("the game looks for %s files in \"%s\": this one is never found", Ext.c_str(),
                       Class->Folder.c_str()));
            return;
        }
        if (Ext == ".win" || Ext == ".ani" || Ext == ".fnt")
            CheckResourceDocument(File, URL, true);
        else if (Ext == ".cfg")
            CheckResourceDocument(File, URL, false);
    }

    // Pictures, sounds, fonts and animations that no document loads or names. Music is left out:
    // the play list takes every track under sfx\Music by folder, and the screens name their own
    // music in code.
    void NoteUnused(const std::vector<std::string>& Files) {
        for (const std::string& File : Files) {
            const TGResourceClass* Class = ResourceClass(File);
            if (!Class || !(Class->Folder == "gfx" || Class->Folder == "sfx" || Class->Folder == "fnt"))
                continue;
            const std::string URL = ResourceFileNameToURL(File);
            if (Class->Folder == "sfx" && LowerURL(URL).starts_with("music\\")) continue;
            if (FLibrary.IsReferenced(URL) || FMentions.find(LowerURL(URL)) != std::string::npos) continue;
            FContext.Report.AddNote(File, "not used by any document or script");
        }
    }

    TLintLibrary FLibrary;
    TLintScripts FScripts;
    TLintAttributeReads FReads;
    TLintDictionary FDictionary;
    TLintContext FContext;
    TGFileSystem& FFileSystem;
    std::vector<std::string> FFailed;
    std::string FMentions;
    bool FUsable = true;
};

int Lint(const std::string& Path) {
    TGSprite::Register();
    TGFont::Register();
    TGAnimation::Register();
    TGAudio::Register();
    TGWindow::Register();
    TGConfig::Register();
    // Pictures are loaded as the game loads them, which needs the graphics device object (not a
    // drawing surface).
    TGPtr<TGGraphicsDevice> Device(new TGGraphicsDevice());
    TLintReport Report;
    TData Data = OpenData(Path);
    {
        TLintDataErrorCapture Capture(Report);
        TLint Lint(Data, Report);
        Lint.Run();
    }
    Report.Print(stdout, Data.Root);
    const int Problems = Report.GetProblemCount();
    if (Problems == 0) return 0;
    std::fprintf(
        stderr, "%s\n",
        FormatReport("gloamwick-tool lint", Format("%d problem%s", Problems, Problems == 1 ? "" : "s"))
            .c_str());
    return 1;
}

} // namespace

int RunLintCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors(Prefix, [&] {
        std::vector<std::string> Dirs;
        for (const std::string& Arg : Args) {
            if (Arg.starts_with("-")) throw EToolUsage("unknown option " + Arg);
            Dirs.push_back(Arg);
        }
        if (Dirs.size() != 1) throw EToolUsage("lint takes one DIR");
        return Lint(Dirs[0]);
    });
}
