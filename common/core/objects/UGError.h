#pragma once
// The engine's exceptions, its generic error and its debug output.

#include <cstdarg>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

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
