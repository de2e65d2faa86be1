#include "LintTexts.h"

#include "LintReport.h"
#include "UGError.h"
#include "UGFileSystem.h"
#include "UGXMLNode.h"

#include <algorithm>

std::vector<TLintTextKey> TextKeys(std::string_view Text) {
    // The same reading as TGLangDictionary::GetString.
    std::vector<TLintTextKey> Keys;
    for (std::size_t I = 0; I < Text.size();) {
        const std::size_t Dollar = Text.find('$', I);
        if (Dollar == std::string_view::npos) break;
        I = Dollar + 1;
        if (I < Text.size() && Text[I] == '$') {
            ++I;
            continue;
        }
        TLintTextKey Key{{}, Dollar};
        while (I < Text.size()) {
            const std::size_t End = Text.find('$', I);
            Key.Key.append(Text.substr(I, End - I));
            if (End == std::string_view::npos) {
                I = Text.size();
                break;
            }
            I = End + 1;
            if (I < Text.size() && Text[I] == '$') {
                Key.Key += '$';
                ++I;
                continue;
            }
            break;
        }
        Keys.push_back(std::move(Key));
    }
    return Keys;
}

bool TLintDictionary::Load(TGFileSystem& FileSystem, TLintReport& Report) {
    FKeys.clear();
    FLoaded = false;
    if (!FileSystem.FileExists("Dictionary.csv")) return true;
    try {
        auto Stream = FileSystem.CreateStream("Dictionary.csv", fmOpenRead);
        std::vector<std::string> Languages;
        TGLangDictionary::LoadDic(*Stream, FKeys, Languages);
        FLoaded = true;
    } catch (const std::exception& E) {
        Report.AddProblem("Dictionary.csv", 0, ReportText(E));
        return false;
    }
    return true;
}

namespace {

// "$FFE0A0": a number in hexadecimal notation (a colour), which no reader hands to the dictionary.
bool HexNumber(std::string_view Text) {
    return Text.size() > 1 && Text[0] == '$' &&
           Text.find_first_not_of("0123456789ABCDEFabcdef", 1) == std::string_view::npos;
}

} // namespace

void TLintDictionary::CheckText(TLintReport& Report, const std::string& File, int Line,
                                std::string_view Text) const {
    if (HexNumber(Text)) return;
    for (const TLintTextKey& Key : TextKeys(Text)) {
        if (Has(Key.Key)) continue;
        const int KeyLine =
            Line + int(std::count(Text.begin(), Text.begin() + std::ptrdiff_t(Key.Offset), '\n'));
        // An empty key is a lone "$", which the dictionary drops from the text.
        Report.AddProblem(File, KeyLine,
                          Key.Key.empty()
                              ? std::string("A lone \"$\" is dropped from the text (\"$$\" shows one)")
                              : Format("Text key \"%s\" is not in Dictionary.csv", Key.Key.c_str()));
    }
}

void TLintDictionary::CheckDocument(TLintReport& Report, const std::string& File,
                                    const TGXMLNode& Root) const {
    for (int I = 0; I < Root.GetAttributeCount(); ++I)
        CheckText(Report, File, Root.GetLine(), Root.GetAttribute(I).AsString);
    // A text starts on the line of its element's start tag.
    CheckText(Report, File, Root.GetLine(), Root.GetText());
    for (int Group = 0; Group < Root.GetChildsCount(); ++Group)
        for (const TGXMLNode* Child : Root.GetIndexedChilds(Group))
            CheckDocument(Report, File, *Child);
}
