#include "UGError.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace {

// "void TGCollection::Replace(TGObject*, TGObject*)" -> "TGCollection.Replace"
std::string ProcedureName(const char* FunctionName) {
    std::string_view Name(FunctionName);
    const auto Paren = Name.find('(');
    if (Paren != std::string_view::npos) Name = Name.substr(0, Paren);
    const auto Space = Name.rfind(' ');
    if (Space != std::string_view::npos) Name = Name.substr(Space + 1);
    std::string Result;
    for (std::size_t I = 0; I < Name.size(); ++I) {
        if (Name[I] == ':' && I + 1 < Name.size() && Name[I + 1] == ':') {
            Result += '.';
            ++I;
        } else {
            Result += Name[I];
        }
    }
    return Result;
}

// "/path/common/core/UGObject.cpp" -> "UGObject"
std::string UnitName(const char* FileName) {
    std::string_view Name(FileName);
    const auto Slash = Name.find_last_of("/\\");
    if (Slash != std::string_view::npos) Name = Name.substr(Slash + 1);
    const auto Dot = Name.rfind('.');
    if (Dot != std::string_view::npos) Name = Name.substr(0, Dot);
    return std::string(Name);
}

std::mutex& ODSMutex() {
    static std::mutex M;
    return M;
}

TGODSHook& ODSHook() {
    static TGODSHook Hook;
    return Hook;
}

std::string& ReportProgram() {
    static std::string Program = "gloamwick";
    return Program;
}

std::atomic<bool> StrictDataErrors{false};

std::mutex& DataErrorMutex() {
    static std::mutex M;
    return M;
}

TGDataErrorHook& DataErrorHook() {
    static TGDataErrorHook Hook;
    return Hook;
}

thread_local TGDataDocumentScope* CurrentDocumentScope = nullptr;

} // namespace

Exception Error(std::string_view Message, TGSourceLocation Where) {
    std::string Location;
    if (Where.Line != 0)
        Location = Format(" occured in %s [%s, line %u]", ProcedureName(Where.Function).c_str(),
                          UnitName(Where.File).c_str(), Where.Line);
    // Built by appending: g++ 12 warns falsely (-Wrestrict) about chains of operator+.
    std::string Text;
    if (!Message.empty() && !Location.empty()) {
        Text.append("Error: ").append(Message).append(".\r\n\r\nError").append(Location);
    } else if (!Message.empty()) {
        Text.append(Message);
    } else if (!Location.empty()) {
        Text.append("An error").append(Location);
    } else {
        Text = "An error occured";
    }
    return Exception(Text, std::string(Message));
}

std::string FormatV(const char* Fmt, std::va_list Args) {
    std::va_list Copy;
    va_copy(Copy, Args);
    const int Needed = std::vsnprintf(nullptr, 0, Fmt, Copy);
    va_end(Copy);
    if (Needed <= 0) return {};
    std::string Result(static_cast<std::size_t>(Needed) + 1, '\0');
    std::vsnprintf(Result.data(), Result.size(), Fmt, Args);
    Result.resize(static_cast<std::size_t>(Needed));
    return Result;
}

std::string Format(const char* Fmt, ...) {
    std::va_list Args;
    va_start(Args, Fmt);
    std::string Result = FormatV(Fmt, Args);
    va_end(Args);
    return Result;
}

void ODS(std::string_view Text) {
    std::lock_guard Lock(ODSMutex());
    if (ODSHook()) {
        ODSHook()(Text);
        return;
    }
    std::fwrite(Text.data(), 1, Text.size(), stderr);
    std::fputc('\n', stderr);
}

void ODSF(const char* Fmt, ...) {
    std::va_list Args;
    va_start(Args, Fmt);
    const std::string Text = FormatV(Fmt, Args);
    va_end(Args);
    ODS(Text);
}

TGODSHook SetODSHook(TGODSHook Hook) {
    std::lock_guard Lock(ODSMutex());
    TGODSHook Previous = std::move(ODSHook());
    ODSHook() = std::move(Hook);
    return Previous;
}

void BreakIf(bool Condition) {
    if (!Condition) return;
    // Only stop when a debugger is attached: a raised SIGTRAP would otherwise end the process.
    std::FILE* Status = std::fopen("/proc/self/status", "r");
    if (!Status) return;
    char Line[256];
    bool Traced = false;
    while (std::fgets(Line, sizeof Line, Status)) {
        int Pid = 0;
        if (std::sscanf(Line, "TracerPid: %d", &Pid) == 1) {
            Traced = Pid != 0;
            break;
        }
    }
    std::fclose(Status);
    if (Traced) std::raise(SIGTRAP);
}

std::string FormatReport(std::string_view Program, std::string_view Message, std::string_view Document,
                         int Line) {
    std::string Text(Program);
    Text.append(": ");
    if (!Document.empty()) {
        Text.append(Document);
        if (Line > 0) Text.append(":").append(std::to_string(Line));
        Text.append(": ");
    }
    // One line: a "\r\n" pair becomes one blank.
    for (std::size_t I = 0; I < Message.size(); ++I) {
        const char C = Message[I];
        if (C == '\r' && I + 1 < Message.size() && Message[I + 1] == '\n') continue;
        Text += C == '\r' || C == '\n' ? ' ' : C;
    }
    return Text;
}

void SetReportProgram(std::string_view Program) {
    ReportProgram() = Program;
}

const std::string& GetReportProgram() {
    return ReportProgram();
}

std::string ReportText(const std::exception& E) {
    if (dynamic_cast<const std::bad_alloc*>(&E)) return "out of memory";
    if (const auto* Engine = dynamic_cast<const Exception*>(&E))
        if (!Engine->Message().empty()) return Engine->Message();
    return E.what();
}

TGDataDocumentScope::TGDataDocumentScope(std::string Document)
    : FDocument(std::move(Document)), FOuter(CurrentDocumentScope) {
    CurrentDocumentScope = this;
}

TGDataDocumentScope::~TGDataDocumentScope() {
    CurrentDocumentScope = FOuter;
}

TGDataDocumentScope* TGDataDocumentScope::Current() {
    return CurrentDocumentScope;
}

void TGDataDocumentScope::NoteLine(int Line) {
    if (Line > 0 && CurrentDocumentScope) CurrentDocumentScope->FLine = Line;
}

void ReportDataError(std::string_view Message) {
    std::string Text;
    if (TGDataDocumentScope* Scope = CurrentDocumentScope) {
        // The scope belongs to this thread: no lock needed for its list.
        if (std::find(Scope->FReported.begin(), Scope->FReported.end(), Message) != Scope->FReported.end())
            return;
        Scope->FReported.emplace_back(Message);
        Text = FormatReport(GetReportProgram(), Message, Scope->FDocument, Scope->FLine);
    } else {
        Text = FormatReport(GetReportProgram(), Message);
    }
    {
        std::lock_guard Lock(DataErrorMutex());
        if (DataErrorHook())
            DataErrorHook()(Text);
        else
            ODS(Text);
        if (StrictDataErrors) {
            // Other threads may be anywhere: no destructors, no exit handlers, just the message
            // (stderr is unbuffered) and the code.
            std::fflush(stdout);
            std::_Exit(DataErrorExitCode);
        }
    }
}

void SetStrictDataErrors(bool Strict) {
    StrictDataErrors = Strict;
}

bool GetStrictDataErrors() {
    return StrictDataErrors;
}

TGDataErrorHook SetDataErrorHook(TGDataErrorHook Hook) {
    std::lock_guard Lock(DataErrorMutex());
    TGDataErrorHook Previous = std::move(DataErrorHook());
    DataErrorHook() = std::move(Hook);
    return Previous;
}
