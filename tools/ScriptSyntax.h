#pragma once
// Compiling scripts for their syntax only, as the script processor adds them, for the tool's
// commands that check scripts (script check, lint): a script engine that runs nothing, and the
// forms in which its findings are reported.

#include <string>
#include <string_view>

struct duk_hthread;

struct TScriptSyntaxError {
    std::string Message; // empty: the script compiles
    int Line = 0;        // of the script, counted from 1; 0 when not known
};

class TScriptSyntaxChecker {
public:
    // Program names a failure of the engine itself ("gloamwick-tool lint"); it must outlive the
    // checker. Raises the generic error when the engine cannot start.
    explicit TScriptSyntaxChecker(const char* Program);
    ~TScriptSyntaxChecker();
    TScriptSyntaxChecker(const TScriptSyntaxChecker&) = delete;
    TScriptSyntaxChecker& operator=(const TScriptSyntaxChecker&) = delete;

    // The syntax error of Code under Name: a program in the global scope, or, with Eval, an
    // expression as an event script is evaluated.
    TScriptSyntaxError Compile(const std::string& Name, std::string_view Code, bool Eval = false);

private:
    duk_hthread* FContext;
};

// The engine's message ends in "(line N)" or "(line N, end of input)": a report that names the
// line of the file in front drops the script's own.
std::string WithoutScriptLine(std::string Message, int Line);
// Text with CR LF and lone CR line ends as LF, so that lines count alike everywhere.
std::string UnixLineEnds(const std::string& Text);
