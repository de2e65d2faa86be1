#include "LintScripts.h"

#include "LintReport.h"
#include "../ScriptSyntax.h"
#include "UGError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

TLintScripts::TLintScripts() : FChecker("gloamwick-tool lint") {}

bool TLintScripts::Check(TLintReport& Report, const std::string& File, const std::string& Name,
                         const std::vector<TLintScriptPiece>& Pieces, TLintScriptKind Kind) {
    // Where each piece starts in the joined script: (line of the script, line of the file).
    std::vector<std::pair<int, int>> Starts;
    std::string Code;
    int ScriptLine = 1;
    for (const TLintScriptPiece& Piece : Pieces) {
        const std::string Text = UnixLineEnds(Piece.Text);
        Starts.emplace_back(ScriptLine, Piece.Line);
        ScriptLine += int(std::count(Text.begin(), Text.end(), '\n'));
        Code += Text;
    }
    if (Code.find_first_not_of(" \t\n") == std::string::npos) return true;
    const TScriptSyntaxError Failure = FChecker.Compile(Name, Code, Kind == lskEval);
    if (Failure.Message.empty()) return true;
    int Line = 0;
    if (Failure.Line > 0) {
        // The last piece that starts at or before the line holds it.
        auto Piece =
            std::upper_bound(Starts.begin(), Starts.end(), Failure.Line,
                             [](int Value, const std::pair<int, int>& S) { return Value < S.first; });
        if (Piece != Starts.begin()) {
            --Piece;
            Line = Piece->second + (Failure.Line - Piece->first);
        }
    }
    Report.AddProblem(
        File, Line, Format("%s: %s", Name.c_str(), WithoutScriptLine(Failure.Message, Failure.Line).c_str()));
    return false;
}
