#include "LintReport.h"

#include "UGError.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

bool Before(const TLintFinding& A, const TLintFinding& B) {
    return std::tie(A.File, A.Line, A.Message) < std::tie(B.File, B.Line, B.Message);
}

bool Same(const TLintFinding& A, const TLintFinding& B) {
    return A.File == B.File && A.Line == B.Line && A.Message == B.Message;
}

// Sorted as printed: by the file's name with "/" between folders, then line and message.
std::vector<TLintFinding> SortedUnique(std::vector<TLintFinding> Findings) {
    for (TLintFinding& Finding : Findings)
        std::replace(Finding.File.begin(), Finding.File.end(), '\\', '/');
    std::stable_sort(Findings.begin(), Findings.end(), Before);
    Findings.erase(std::unique(Findings.begin(), Findings.end(), Same), Findings.end());
    return Findings;
}

std::string PrintedName(const std::string& Root, const std::string& Name) {
    if (Root.empty()) return Name;
    return Root.back() == '/' ? Root + Name : Root + "/" + Name;
}

bool XMLDocument(std::string_view File) {
    const std::size_t Dot = File.rfind('.');
    if (Dot == std::string_view::npos) return false;
    std::string Ext(File.substr(Dot));
    for (char& C : Ext)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    for (const char* Known : {".win", ".ani", ".fnt", ".cfg", ".loc", ".sce", ".xml"})
        if (Ext == Known) return true;
    return false;
}

const char* const StubLead = "Creating stub for \"";
const char* const StubCause = "\" due to error \"";

} // namespace

void TLintReport::AddProblem(std::string File, int Line, std::string Message) {
    FProblems.push_back({std::move(File), Line, std::move(Message)});
}

void TLintReport::AddNote(std::string File, std::string Message) {
    FNotes.push_back({std::move(File), 0, std::move(Message)});
}

int TLintReport::GetProblemCount() const {
    return int(SortedUnique(FProblems).size());
}

void TLintReport::Print(std::FILE* Out, const std::string& Root) const {
    for (const TLintFinding& P : SortedUnique(FProblems)) {
        const std::string Name = PrintedName(Root, P.File);
        if (P.Line > 0)
            std::fprintf(Out, "%s:%d: %s\n", Name.c_str(), P.Line, P.Message.c_str());
        else
            std::fprintf(Out, "%s: %s\n", Name.c_str(), P.Message.c_str());
    }
    for (const TLintFinding& N : SortedUnique(FNotes))
        std::fprintf(Out, "%s: note: %s\n", PrintedName(Root, N.File).c_str(), N.Message.c_str());
}

std::string LoadFailureProblem(std::string_view Cause, int& Line) {
    // The parser's message: "<document>: <problem> at line L, column C".
    const std::string_view AtLine = " at line ";
    const std::size_t At = Cause.rfind(AtLine);
    if (At != std::string_view::npos) {
        const std::string Tail(Cause.substr(At + AtLine.size()));
        char* End = nullptr;
        const long Number = std::strtol(Tail.c_str(), &End, 10);
        if (End != Tail.c_str() && Number > 0 && std::string_view(End).starts_with(", column ")) {
            Line = int(Number);
            std::string_view Problem = Cause.substr(0, At);
            // The document's name leads the parser's message: the report names the file already.
            if (const std::size_t Colon = Problem.find(": "); Colon != std::string_view::npos)
                Problem.remove_prefix(Colon + 2);
            return std::string(Problem) + " (" + std::string(End + 2) + ")";
        }
    }
    return std::string(Cause);
}

TLintDataErrorCapture::TLintDataErrorCapture(TLintReport& Report) : FReport(Report) {
    SetDataErrorHook([this](std::string_view Text) { Capture(Text); });
}

TLintDataErrorCapture::~TLintDataErrorCapture() {
    SetDataErrorHook({});
}

void TLintDataErrorCapture::Capture(std::string_view Text) {
    const TGDataDocumentScope* Scope = TGDataDocumentScope::Current();
    std::string Document = Scope ? Scope->GetDocument() : std::string();
    int Line = Scope ? Scope->GetLine() : 0;
    // The hook receives the whole report line: its lead (program, document, line) is known here.
    const std::string Probe = FormatReport(GetReportProgram(), "\x01", Document, Line);
    std::string Message(Text);
    if (const std::size_t Mark = Probe.find('\x01');
        Mark != std::string::npos && Message.size() >= Mark && Message.compare(0, Mark, Probe, 0, Mark) == 0)
        Message.erase(0, Mark);
    // Lines are lines of documents: a picture or a sound has none (the line noted last is then
    // that of the attribute list's entry read for it).
    if (!XMLDocument(Document)) Line = 0;
    // A resource that failed to load: its cause is the problem.
    if (Message.starts_with(StubLead)) {
        if (const std::size_t Cause = Message.find(StubCause);
            Cause != std::string::npos && Message.ends_with("\"")) {
            const std::size_t From = Cause + std::string_view(StubCause).size();
            Message =
                LoadFailureProblem(std::string_view(Message).substr(From, Message.size() - 1 - From), Line);
        }
    }
    FReport.AddProblem(std::move(Document), Line, std::move(Message));
}
