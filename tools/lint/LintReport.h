#pragma once
// The findings of gloamwick-tool lint: problems, each printed as one line "FILE:LINE: problem" (any
// of them makes the exit code 1), and notes (resources that nothing uses), which only inform.
// Files are named as the data names them ("win\SplashScreen.win"); lines count from 1, 0 when
// the place in the file is not known.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct TLintFinding {
    std::string File;
    int Line = 0;
    std::string Message;
};

class TLintReport {
public:
    void AddProblem(std::string File, int Line, std::string Message);
    void AddNote(std::string File, std::string Message);

    // Distinct problems (the same file, line and message count once).
    int GetProblemCount() const;

    // Writes the problems, then the notes ("FILE: note: ..."), each sorted by file, line and
    // message, without repeats. A file is printed as Root, "/", and its name with "/" between
    // folders, so that the line names the file an author opens.
    void Print(std::FILE* Out, const std::string& Root) const;

private:
    std::vector<TLintFinding> FProblems;
    std::vector<TLintFinding> FNotes;
};

// While it lives, the data errors that the engine's loaders report on this thread become problems
// of Report, at the document and line of the current data document scope (TGDataDocumentScope).
// A resource that failed to load and became a stub is named by the cause of the failure; when the
// cause is the parser's, its "at line N" gives the line.
class TLintDataErrorCapture {
public:
    explicit TLintDataErrorCapture(TLintReport& Report);
    ~TLintDataErrorCapture();
    TLintDataErrorCapture(const TLintDataErrorCapture&) = delete;
    TLintDataErrorCapture& operator=(const TLintDataErrorCapture&) = delete;

private:
    void Capture(std::string_view Text);
    TLintReport& FReport;
};

// The bare problem of a resource's load failure (Cause, as the library's stub message quotes it)
// and its line, when the cause names one ("DOCUMENT: <problem> at line L, column C" from the
// parser); Line stays as it is otherwise.
std::string LoadFailureProblem(std::string_view Cause, int& Line);
