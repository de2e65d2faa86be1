#pragma once
// The language dictionary through which every text shown to the player passes. Keys are written
// between dollar signs inside ordinary text, with optional tags between number signs:
// "Score: $Hints: %d$", "$#GOAL#Find all clues on the list.$". Each key is replaced by its
// translation in the current language or, where there is none, by the key without its tags.
// Translations come from semicolon-separated tables (Dictionary.csv): the header row names the
// languages from its second cell on ("ENG"), every other row holds a key and its translations.

#include "UGObject.h"
#include "UGStream.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TGCSV;

// Keys (compared with case) and their translations, indexed by language index; a missing or
// empty translation means none in that language.
using TGDictionaryKeys = std::map<std::string, std::vector<std::string>, std::less<>>;

// Texts are UTF-8. Thread-safe: the keys and languages are an immutable snapshot that loading
// replaces as a whole, so translating threads never wait for a load and never see half of one;
// the locks are held only to copy or swap a pointer.
class TGLangDictionary : public TGObject {
    TG_CLASS(TGLangDictionary, TGObject)
    explicit TGLangDictionary(TGObject* AOwner = nullptr) : TGObject(AOwner) {}

    // Stored without validation: a code that names no loaded language selects none, and texts
    // then show their keys without tags.
    void SetCurrentLanguage(std::string_view Code);
    std::string GetCurrentLanguage() const;
    // The language codes in index order.
    std::vector<std::string> GetLanguages() const;
    // Whether Code is one of the loaded languages (compared with case).
    bool HasLanguage(std::string_view Code) const;

    // Counts the changes that can alter a translation: another current language, a load, a clear.
    // A shown text keeps the revision it was translated at and translates again when the count
    // has moved, so that switching the language reaches every text on the screen without any
    // string work while nothing changes. Any thread.
    std::uint64_t GetRevision() const { return FRevision.load(std::memory_order_acquire); }

    // Reads a table (see TGCSV::LoadFromStream for the format and its errors) and merges it into
    // what is loaded: into an empty dictionary its languages and keys are taken as they are;
    // otherwise new languages are appended, new keys added, and every non-empty translation of the
    // table replaces the one loaded before. An empty cell never removes a translation. Within one
    // table, a later row of the same key adds to and overrides the earlier one the same way.
    // Raises before changing anything when the table cannot be read.
    void Load(TGStream& Stream);
    // The step of Load that turns a table into keys and languages; every key gets one translation
    // per language of the table.
    static void LoadDic(TGStream& Stream, TGDictionaryKeys& Keys, std::vector<std::string>& Languages);
    static void LoadDic(const TGCSV& Table, TGDictionaryKeys& Keys, std::vector<std::string>& Languages);

    // Text with every key replaced. "$$" outside or inside a key stands for one "$"; a key runs
    // from a single "$" to the next single "$" or the end of the text. A text without "$" comes
    // back unchanged.
    std::string GetString(std::string_view Text) const;
    // The translation of one key (without dollar signs), or the key without its tags.
    std::string Translate(std::string_view Key) const;
    // Empties the languages and the keys; the current language stays.
    void Clear();
    // Whether any key is loaded.
    bool IsEmpty() const;

    // Removes the tags of a key: each "#" goes and, when another "#" follows, everything up to and
    // including that one too: "#SPEECH#Ahhh!" -> "Ahhh!"; a lone "#" just disappears.
    static std::string ClearRules(std::string_view Key);

private:
    struct TGState {
        std::vector<std::string> Languages;
        TGDictionaryKeys List;
    };
    // The snapshot and the language in use, taken together.
    std::shared_ptr<const TGState> Snapshot(std::string* Language = nullptr) const;
    static int LanguageIndex(const TGState& State, const std::string& Language);
    static std::string TranslateIn(const TGState& State, std::string_view Key, int Index);

    mutable std::mutex FLock; // guards FState and FCurrentLanguage
    std::mutex FLoadLock;     // serialises the changes of FState
    std::shared_ptr<const TGState> FState = std::make_shared<const TGState>();
    std::string FCurrentLanguage;
    std::atomic<std::uint64_t> FRevision{0};
};

// The process-wide dictionary, created on first call and freed when the program ends.
TGLangDictionary& LangDictionary();
