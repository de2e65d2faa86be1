/*
 * Keeps translation tables loaded from CSV in an immutable TGState snapshot, published through
 * FState under FLock. Readers copy the shared pointer together with the current language and
 * translate without further locking. Load parses outside every lock, then holds FLoadLock while it
 * merges the new table into a copy of the old one, so concurrent loads cannot lose each other's
 * rows. Each language switch, load or clear bumps FRevision. GetString expands "$key$" spans
 * through the same lookup that Translate uses.
 */
#include "UGLangDictionary.h"

#include "UGCSV.h"

#include <algorithm>
#include <mutex>

namespace {

// Writes each non-empty translation From[I] to Into[Map[I]], growing Into as needed: an empty
// cell of a later table must not wipe a translation loaded before.
void MergeTranslations(std::vector<std::string>& Into, const std::vector<std::string>& From,
                       const std::vector<std::size_t>& Map) {
    // Cells beyond Map's length are ignored; Map[I] is the target language's column in Into.
    for (std::size_t I = 0; I < From.size() && I < Map.size(); ++I) {
        if (From[I].empty()) continue;
        if (Into.size() <= Map[I]) Into.resize(Map[I] + 1);
        Into[Map[I]] = From[I];
    }
}

} // namespace

std::shared_ptr<const TGLangDictionary::TGState> TGLangDictionary::Snapshot(std::string* Language) const {
    // The state and the language are read under one lock, so a caller never pairs a new table with
    // the old language or the reverse.
    std::lock_guard Lock(FLock);
    if (Language) *Language = FCurrentLanguage;
    return FState;
}

void TGLangDictionary::SetCurrentLanguage(std::string_view Code) {
    std::lock_guard Lock(FLock);
    // Setting the current language again does not bump the revision.
    if (FCurrentLanguage == Code) return;
    FCurrentLanguage = Code;
    FRevision.fetch_add(1, std::memory_order_acq_rel);
}

std::string TGLangDictionary::GetCurrentLanguage() const {
    std::lock_guard Lock(FLock);
    return FCurrentLanguage;
}

std::vector<std::string> TGLangDictionary::GetLanguages() const {
    return Snapshot()->Languages;
}

bool TGLangDictionary::HasLanguage(std::string_view Code) const {
    const std::shared_ptr<const TGState> State = Snapshot();
    return std::find(State->Languages.begin(), State->Languages.end(), Code) != State->Languages.end();
}

void TGLangDictionary::LoadDic(const TGCSV& Table, TGDictionaryKeys& Keys,
                               std::vector<std::string>& Languages) {
    Keys.clear();
    Languages.clear();
    if (Table.GetRowCount() == 0) return;
    // Row 0 is the header naming the languages, and the rows after it are keys.
    Languages = Table.GetValuesList(0);
    std::vector<std::size_t> Identity(Languages.size());
    for (std::size_t I = 0; I < Identity.size(); ++I)
        Identity[I] = I;
    for (int Row = 1; Row < Table.GetRowCount(); ++Row) {
        // A repeated key merges into the earlier row: a later non-empty cell overwrites the
        // earlier one, and an empty cell keeps it.
        auto [It, Added] = Keys.try_emplace(Table.GetCells(Row, 0));
        MergeTranslations(It->second, Table.GetValuesList(Row), Identity);
        // Every row ends with exactly one slot per language, so extra cells are cut off and
        // missing ones become empty.
        It->second.resize(Languages.size());
    }
}

void TGLangDictionary::LoadDic(TGStream& Stream, TGDictionaryKeys& Keys,
                               std::vector<std::string>& Languages) {
    TGCSV Table;
    Table.LoadFromStream(Stream);
    LoadDic(Table, Keys, Languages);
}

void TGLangDictionary::Load(TGStream& Stream) {
    auto Table = std::make_shared<TGState>();
    // Parsing happens before any lock, so a slow stream does not block translations.
    LoadDic(Stream, Table->List, Table->Languages);

    std::lock_guard LoadLock(FLoadLock);
    const std::shared_ptr<const TGState> Old = Snapshot();
    std::shared_ptr<TGState> New = Table;
    // An empty dictionary takes the new table as it stands; otherwise the table merges into a
    // copy, which leaves the published snapshot untouched.
    if (!Old->List.empty()) {
        New = std::make_shared<TGState>(*Old);
        std::vector<std::size_t> Map;
        Map.reserve(Table->Languages.size());
        // Example: old languages [en, de] and new [de, fr] give Map [1, 2] and languages [en, de,
        // fr].
        for (const std::string& Language : Table->Languages) {
            const auto Found = std::find(New->Languages.begin(), New->Languages.end(), Language);
            Map.push_back(static_cast<std::size_t>(Found - New->Languages.begin()));
            if (Found == New->Languages.end()) New->Languages.push_back(Language);
        }
        for (auto& [Key, Translations] : Table->List)
            MergeTranslations(New->List[Key], Translations, Map);
        // Rows that existed before the merge are padded with empty cells for the newly appended
        // languages.
        for (auto& [Key, Translations] : New->List)
            Translations.resize(New->Languages.size());
    }
    std::shared_ptr<const TGState> Published = std::move(New);
    // Published is declared before Lock, so the old state it now holds is destroyed after FLock is
    // released.
    std::lock_guard Lock(FLock);
    FState.swap(Published);
    FRevision.fetch_add(1, std::memory_order_acq_rel);
    // The old snapshot goes when the last translating thread lets go of it.
}

std::string TGLangDictionary::ClearRules(std::string_view Key) {
    std::string Result(Key);
    // Each '#...#' span is removed. "a#x#b" becomes "ab", while an unmatched '#' only loses
    // itself: "a#b" becomes "ab".
    for (std::size_t First; (First = Result.find('#')) != std::string::npos;) {
        Result.erase(First, 1);
        const std::size_t Second = Result.find('#', First);
        if (Second != std::string::npos) Result.erase(First, Second - First + 1);
    }
    return Result;
}

int TGLangDictionary::LanguageIndex(const TGState& State, const std::string& Language) {
    const auto Found = std::find(State.Languages.begin(), State.Languages.end(), Language);
    return Found == State.Languages.end() ? -1 : static_cast<int>(Found - State.Languages.begin());
}

std::string TGLangDictionary::TranslateIn(const TGState& State, std::string_view Key, int Index) {
    // An unknown language (-1), a missing key or an empty cell all fall back to the key without
    // its '#' spans.
    if (Index >= 0) {
        const auto Found = State.List.find(Key);
        const auto At = static_cast<std::size_t>(Index);
        if (Found != State.List.end() && At < Found->second.size() && !Found->second[At].empty())
            return Found->second[At];
    }
    return ClearRules(Key);
}

std::string TGLangDictionary::Translate(std::string_view Key) const {
    std::string Language;
    const std::shared_ptr<const TGState> State = Snapshot(&Language);
    return TranslateIn(*State, Key, LanguageIndex(*State, Language));
}

std::string TGLangDictionary::GetString(std::string_view Text) const {
    // Text without '$' is returned unchanged and takes no snapshot.
    if (Text.find('$') == std::string_view::npos) return std::string(Text);
    std::string Language;
    const std::shared_ptr<const TGState> State = Snapshot(&Language);
    const int Index = LanguageIndex(*State, Language);
    std::string Result;
    Result.reserve(Text.size());
    // Example: "Hi $name$!" gives "Hi " plus the translation of "name" plus "!". "$$" outside a
    // key gives a literal '$'.
    for (std::size_t I = 0; I < Text.size();) {
        const std::size_t Dollar = Text.find('$', I);
        Result.append(Text.substr(I, Dollar - I));
        if (Dollar == std::string_view::npos) break;
        I = Dollar + 1;
        if (I < Text.size() && Text[I] == '$') {
            Result += '$';
            ++I;
            continue;
        }
        std::string Key;
        // Inside a key, "$$" stands for '$'. A key with no closing '$' runs to the end of the
        // text.
        while (I < Text.size()) {
            const std::size_t End = Text.find('$', I);
            Key.append(Text.substr(I, End - I));
            if (End == std::string_view::npos) {
                I = Text.size();
                break;
            }
            I = End + 1;
            if (I < Text.size() && Text[I] == '$') {
                Key += '$';
                ++I;
                continue;
            }
            break;
        }
        Result += TranslateIn(*State, Key, Index);
    }
    return Result;
}

void TGLangDictionary::Clear() {
    // The empty state is allocated before locking. Both locks are taken in the same order as in
    // Load, so the two cannot deadlock.
    std::shared_ptr<const TGState> Empty = std::make_shared<const TGState>();
    std::lock_guard LoadLock(FLoadLock);
    std::lock_guard Lock(FLock);
    FState.swap(Empty);
    FRevision.fetch_add(1, std::memory_order_acq_rel);
}

bool TGLangDictionary::IsEmpty() const {
    return Snapshot()->List.empty();
}

TGLangDictionary& LangDictionary() {
    // A function-local static is initialized exactly once, even with concurrent first calls.
    static TGLangDictionary Dictionary;
    return Dictionary;
}
