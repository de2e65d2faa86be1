#pragma once
// Compiles the game's scripts without running them, as the script processor takes them: code
// added to the global scope (a location's "Script" elements, CommonScript.cfg) as a program,
// event scripts (a location's "OnLoad", an object's "OnPick") as evaluated text.

#include "../ScriptSyntax.h"

#include <string>
#include <vector>

class TLintReport;

// A piece of script text and the line of its file on which the piece begins. A script is made of
// pieces joined without separator, as the location joins its "Script" elements.
struct TLintScriptPiece {
    std::string Text;
    int Line = 1;
};

enum TLintScriptKind { lskProgram, lskEval };

class TLintScripts {
public:
    TLintScripts();

    // Compiles the joined pieces; a syntax error becomes a problem of File at the line of File
    // that holds it, with the engine's message. Name says which script it is ("OnPick of Key").
    // Answers whether the script compiles.
    bool Check(TLintReport& Report, const std::string& File, const std::string& Name,
               const std::vector<TLintScriptPiece>& Pieces, TLintScriptKind Kind);

private:
    TScriptSyntaxChecker FChecker;
};
