#pragma once
// The engine's exceptions, its generic error, its debug output, the one form of the messages the
// program and the tool print for their user, and the reporting of faults in the game data.

#include <cstdarg>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Base of every exception the engine raises. what() is the full text shown to the user;
// Message() is the bare message without the location of the failing operation.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Text) : std::runtime_error(Text), FMessage(Text) {}
    Exception(const std::string& Text, const std::string& Message)
        : std::runtime_error(Text), FMessage(Message) {}
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

// A text that is not a number where a number is required.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An object handed to an operation that needs another class.
class EInvalidCast : public Exception {
public:
    using Exception::Exception;
};

// A stream or file that cannot be opened, read or written; the text names the file.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Where an error was raised. Built from the compiler's builtins, which g++ and clang share.
struct TGSourceLocation {
    const char* File = "";
    const char* Function = "";
    unsigned Line = 0; // 0: unknown
    static constexpr TGSourceLocation Current(const char* AFile = __builtin_FILE(),
                                              const char* AFunction = __builtin_FUNCTION(),
                                              unsigned ALine = __builtin_LINE()) {
        return {AFile, AFunction, ALine};
    }
};

// The generic error. The caller raises what it returns: throw Error("...").
// The text carries the message and the operation that failed:
//   message and location: "Error: <message>.\r\n\r\nError occured in <proc> [<unit>, line <n>]"
//   message only:         "<message>"
//   location only:        "An error occured in <proc> [<unit>, line <n>]"
// Where is the caller's source location; pass an empty message for an error without text.
Exception Error(std::string_view Message = {}, TGSourceLocation Where = TGSourceLocation::Current());

// printf-style formatting into a string, for messages: throw Error(Format("... %s", Name)).
// The process never leaves the "C" locale, so numbers are formatted with ".".
std::string Format(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* Fmt, std::va_list Args);

// Writes one line to the debug log (stderr unless a hook is installed). Thread-safe.
void ODS(std::string_view Text);
void ODSF(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));

// Replaces the debug log's destination; an empty function restores stderr. Answers the previous
// hook so that tests can put it back.
using TGODSHook = std::function<void(std::string_view Line)>;
TGODSHook SetODSHook(TGODSHook Hook);

// Stops in an attached debugger when Condition is true; does nothing otherwise.
void BreakIf(bool Condition);

// --- Messages for the user --------------------------------------------------------------------

// The one form of every message the program and the tool print for their user, one line each:
//   "<program>: <message>"
//   "<program>: <document>: <message>"
//   "<program>: <document>:<line>: <message>"
// Program names who speaks ("gloamwick", "gloamwick-tool sfs"); Document is the file or resource
// the problem is in (empty: none); Line its line, counted from 1 (0: not known). Line breaks
// inside Message become blanks.
std::string FormatReport(std::string_view Program, std::string_view Message, std::string_view Document = {},
                         int Line = 0);

// The program that starts this process's reports ("gloamwick" unless set). Set it once, before
// any thread reports.
void SetReportProgram(std::string_view Program);
const std::string& GetReportProgram();

// What a failure says to the user: the bare message of an engine Exception (without the
// engine's location of the failing operation), "out of memory" for std::bad_alloc, what() for
// anything else.
std::string ReportText(const std::exception& E);

// --- Data errors ------------------------------------------------------------------------------

// A data error is a fault in the game data that the program works around: a stub in place of a
// resource that failed to load, a resource that a document refers to but that does not exist,
// a failing script. It is reported in the form of FormatReport, and play goes on; with strict
// data errors the first one ends the process with DataErrorExitCode right after its message, so
// that tests and content checks fail on broken data.
inline constexpr int DataErrorExitCode = 3;

// The document whose content is being read on this thread, so that a data error found while
// reading it names the document and the line. A loader opens one for each document it reads;
// scopes nest, the innermost is the current one. The XML reader notes the line of every element
// whose attributes are asked for (NoteLine), so the line is the element read last. Within one
// scope the same message is reported once, however many elements repeat the fault.
class TGDataDocumentScope {
public:
    explicit TGDataDocumentScope(std::string Document);
    ~TGDataDocumentScope();
    TGDataDocumentScope(const TGDataDocumentScope&) = delete;
    TGDataDocumentScope& operator=(const TGDataDocumentScope&) = delete;

    const std::string& GetDocument() const { return FDocument; }
    // The line of the element read last, 0 before any.
    int GetLine() const { return FLine; }

    // The innermost scope of this thread, or null.
    static TGDataDocumentScope* Current();
    // Makes Line the current scope's line; does nothing for 0 or without a scope.
    static void NoteLine(int Line);

private:
    friend void ReportDataError(std::string_view Message);
    std::string FDocument;
    int FLine = 0;
    std::vector<std::string> FReported;
    TGDataDocumentScope* FOuter;
};

// Reports a data error at the current place of this thread (the document and line of the current
// TGDataDocumentScope; none without one), unless the current scope has reported the same message
// already. The line goes to the data-error hook when one is installed, else through ODS; with
// strict data errors the process then ends with DataErrorExitCode. Thread-safe.
void ReportDataError(std::string_view Message);

// Strict data errors (the --strict option); off unless set.
void SetStrictDataErrors(bool Strict);
bool GetStrictDataErrors();

// Replaces where data-error lines go (tests); an empty function restores ODS. Answers the
// previous hook. Strictness is not affected.
using TGDataErrorHook = std::function<void(std::string_view Line)>;
TGDataErrorHook SetDataErrorHook(TGDataErrorHook Hook);
