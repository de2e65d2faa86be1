/*
 * Checks how TGLangDictionary loads semicolon-separated tables from a memory stream and uses them
 * to replace $-delimited keys in text with the cell for the current language. A table's first row
 * names the languages after the key column, and each later row holds a key followed by one cell
 * per language. When the language, the row or the cell is missing, a lookup falls back to the key
 * with its #...# tags removed by ClearRules. Further tests cover merging later tables into earlier
 * ones, lookups while another thread loads, the process-wide LangDictionary as TGText sees it, and
 * the revision counter that tells shown texts to translate again.
 */
#include "UGLangDictionary.h"
#include "UGError.h"
#include "UGText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Wraps the table text in a TGMemoryStream so each test can feed Load without touching files.
void LoadTable(TGLangDictionary& Dictionary, const std::string& Text) {
    TGMemoryStream Stream(Text);
    Dictionary.Load(Stream);
}

// Uses CRLF line ends, tagged keys, a printf-style placeholder that must pass through unchanged,
// and a row whose ENG cell is empty.
const char* const GameTable = "\xEF\xBB\xBFKey;ENG;DEU\r\n"
                              "#GOAL#Find all clues on the list.;Find every clue.;Finde alle Hinweise.\r\n"
                              "Hints: %d;Hints: %d;Tipps: %d\r\n"
                              "Untranslated;;Unübersetzt\r\n"
                              "#SPEECH#Hello;Hi there;Hallo\r\n";

} // namespace

// ClearRules drops each #...# pair along with the tag between the signs, and drops a lone # on its
// own. In "One # sign" only the sign goes, so both spaces remain; "##x" is an empty tag; the final
// # of "x#" has no partner and is simply removed.
TEST(TGLangDictionaryTest, ClearRulesRemovesTags) {
    const std::pair<const char*, const char*> Cases[] = {
        {"#SPEECH#Ahhh!", "Ahhh!"},
        {"#GOAL#Exit to the next location", "Exit to the next location"},
        {"One # sign", "One  sign"},
        {"#A#x#B#y", "xy"},
        {"##x", "x"},
        {"x#", "x"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [Key, Expected] : Cases)
        EXPECT_EQ(TGLangDictionary::ClearRules(Key), Expected) << Key;
}

// GetString scans for $...$ spans and replaces each with Translate of the key; outside a key "$$"
// is a literal dollar sign. Tracing "$Price $$5$ now": inside the key "$$" becomes "$", the key
// "Price $5" has no row, so its untagged form is shown.
TEST(TGLangDictionaryTest, ReplacesKeysInText) {
    TGLangDictionary Dictionary;
    LoadTable(Dictionary, GameTable);
    Dictionary.SetCurrentLanguage("ENG");
    // "trailing $" opens a key that never closes and is empty, so it adds nothing. An unterminated
    // key that is not empty, as the last Hello shows, is still looked up.
    const std::pair<const char*, const char*> Cases[] = {
        {"$#GOAL#Find all clues on the list.$", "Find every clue."},
        {"Score: $Hints: %d$!", "Score: Hints: %d!"},
        {"$Untranslated$", "Untranslated"},                              // empty cell: the untagged key
        {"$#TAG#Unknown key$", "Unknown key"},                           // no row: the untagged key
        {"$hints: %d$", "hints: %d"},                                    // keys compare with case
        {"Costs $$100", "Costs $100"},                                   // "$$" outside a key, no lookup
        {"$Price $$5$ now", "Price $5 now"},                             // "$$" inside a key
        {"$#SPEECH#Hello$ and $#SPEECH#Hello", "Hi there and Hi there"}, // unterminated last key
        {"no keys at all", "no keys at all"},
        {"trailing $", "trailing "},
        {"", ""},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(Dictionary.GetString(Text), Expected) << Text;

    // Switching the language takes effect on the very next lookup, with no reload.
    Dictionary.SetCurrentLanguage("DEU");
    EXPECT_EQ(Dictionary.GetString("$#GOAL#Find all clues on the list.$"), "Finde alle Hinweise.");
    EXPECT_EQ(Dictionary.GetString("[$Untranslated$]"), "[Unübersetzt]");
    // Translate takes a bare key with no $ delimiters.
    EXPECT_EQ(Dictionary.Translate("Hints: %d"), "Tipps: %d");
}

// With no table loaded, or with a current language that is not in the table, every key shows in
// its untagged form. Language names compare with case, so "eng" does not select ENG.
TEST(TGLangDictionaryTest, WithoutALanguageTextsShowUntaggedKeys) {
    TGLangDictionary Empty;
    Empty.SetCurrentLanguage("ENG");
    EXPECT_EQ(Empty.GetString("$#GOAL#Find all clues on the list.$"), "Find all clues on the list.");
    EXPECT_EQ(Empty.GetString("$$12"), "$12");

    TGLangDictionary Dictionary;
    LoadTable(Dictionary, GameTable);
    for (const char* Language : {"", "FRA", "eng"}) {
        Dictionary.SetCurrentLanguage(Language);
        // GetCurrentLanguage reports whatever was set, even a language the table lacks or an empty
        // name.
        EXPECT_EQ(Dictionary.GetCurrentLanguage(), Language);
        EXPECT_EQ(Dictionary.GetString("$#GOAL#Find all clues on the list.$"), "Find all clues on the list.")
            << Language;
    }
}

// A second Load merges into the first. New languages and keys are added, a non-empty cell replaces
// the earlier translation, and an empty cell leaves the earlier one in place. Here B keeps
// "English B" and C becomes "Better C".
TEST(TGLangDictionaryTest, MergesLaterTablesWithoutLosingTranslations) {
    TGLangDictionary Dictionary;
    LoadTable(Dictionary, "Key;ENG\nA;English A\nB;English B\nC;English C\n");
    // Adds a language, a key, replaces one translation, and has an empty cell where an earlier
    // translation exists.
    LoadTable(Dictionary, "Key;FRA;ENG\nB;French B;\nC;;Better C\nD;French D;English D\n");
    // Languages keep the order in which they were first seen: ENG from the first table, then FRA.
    EXPECT_EQ(Dictionary.GetLanguages(), (std::vector<std::string>{"ENG", "FRA"}));

    const struct {
        const char* Language;
        const char* Text;
        const char* Expected;
    } Cases[] = {
        {"ENG", "$A$|$B$|$C$|$D$", "English A|English B|Better C|English D"},
        {"FRA", "$A$|$B$|$C$|$D$", "A|French B|C|French D"},
    };
    for (const auto& Case : Cases) {
        Dictionary.SetCurrentLanguage(Case.Language);
        EXPECT_EQ(Dictionary.GetString(Case.Text), Case.Expected) << Case.Language;
    }

    // A table that cannot be read changes nothing.
    EXPECT_THROW(LoadTable(Dictionary, "Key;ENG\nA;\xFF\n"), EConvertError);
    Dictionary.SetCurrentLanguage("ENG");
    EXPECT_EQ(Dictionary.GetString("$A$"), "English A");

    // Clear drops keys and languages alike. The next table is then loaded as if it were the first,
    // with nothing merged from before.
    Dictionary.Clear();
    EXPECT_TRUE(Dictionary.IsEmpty());
    EXPECT_TRUE(Dictionary.GetLanguages().empty());
    EXPECT_EQ(Dictionary.GetString("$A$"), "A");
    // After clearing, the next table is taken as it is.
    LoadTable(Dictionary, "Key;DEU\nA;Deutsch A\n");
    Dictionary.SetCurrentLanguage("DEU");
    EXPECT_EQ(Dictionary.GetString("$A$"), "Deutsch A");
}

// LoadDic is the static parser behind Load. It fills Keys and Languages without touching any
// dictionary. Short rows are padded with empty cells. For the repeated key A, the later "x" fills
// the empty DEU cell, while the later empty ENG cell does not erase "a", so A ends as {a, x, ""}.
TEST(TGLangDictionaryTest, LoadDicGivesEveryKeyOneTranslationPerLanguage) {
    TGMemoryStream Stream(std::string("Key;ENG;DEU;FRA\nA;a\nB;b;;f\nA;;x\n"));
    TGDictionaryKeys Keys;
    std::vector<std::string> Languages;
    TGLangDictionary::LoadDic(Stream, Keys, Languages);
    EXPECT_EQ(Languages, (std::vector<std::string>{"ENG", "DEU", "FRA"}));
    ASSERT_EQ(Keys.size(), 2u);
    EXPECT_EQ(Keys["A"], (std::vector<std::string>{"a", "x", ""}));
    EXPECT_EQ(Keys["B"], (std::vector<std::string>{"b", "", "f"}));
}

// Three readers translate continuously while the main thread switches language and loads 200 small
// tables. Every read must yield one of the two complete translations. The added tables only bring
// ENG rows with new keys, so the Hello row never changes.
TEST(TGLangDictionaryTest, TranslatesWhileAnotherThreadLoadsAndSwitches) {
    TGLangDictionary Dictionary;
    LoadTable(Dictionary, GameTable);
    Dictionary.SetCurrentLanguage("ENG");
    std::atomic<bool> Stop{false};
    std::atomic<int> Wrong{0};
    std::vector<std::thread> Readers;
    for (int I = 0; I < 3; ++I)
        Readers.emplace_back([&] {
            while (!Stop.load()) {
                const std::string Text = Dictionary.GetString("$#SPEECH#Hello$");
                if (Text != "Hi there" && Text != "Hallo") ++Wrong;
            }
        });
    // Odd passes select DEU and even passes select ENG, so the readers see the language flip 200
    // times.
    for (int I = 0; I < 200; ++I) {
        Dictionary.SetCurrentLanguage(I % 2 ? "DEU" : "ENG");
        LoadTable(Dictionary, "Key;ENG\nExtra " + std::to_string(I) + ";x\n");
    }
    // Stop is set only after the last load so that the readers overlap every switch; join waits
    // for them before Wrong is read.
    Stop = true;
    for (std::thread& Reader : Readers)
        Reader.join();
    EXPECT_EQ(Wrong.load(), 0);
}

// What is loaded into the process-wide dictionary is what the engine's texts show.
TEST(TGLangDictionaryTest, ShownTextsPassThroughTheProcessWideDictionary) {
    // LangDictionary() is the shared instance. Loading into it changes what
    // TGText::GetFormattedData returns, as UTF-16, for the same data.
    LoadTable(LangDictionary(), GameTable);
    for (const auto& [Language, Expected] :
         {std::pair<const char*, std::u16string>{"DEU", u"Finde alle Hinweise."},
          std::pair<const char*, std::u16string>{"ENG", u"Find every clue."}}) {
        SCOPED_TRACE(Language);
        LangDictionary().SetCurrentLanguage(Language);
        TGText Text;
        Text.SetData("$#GOAL#Find all clues on the list.$");
        EXPECT_EQ(Text.GetFormattedData(), Expected);
    }
    // After Clear the same data formats to its untagged key. A TGText therefore formats against
    // the dictionary's contents at that moment, and this also leaves the shared instance empty.
    LangDictionary().Clear();
    TGText Text;
    Text.SetData("$#GOAL#Find all clues on the list.$");
    EXPECT_EQ(Text.GetFormattedData(), u"Find all clues on the list.");
}

// Shown texts translate again only when their revision has moved: every change that can alter a
// translation moves it, and setting the language in force does not.
TEST(TGLangDictionaryTest, TheRevisionMovesWithEveryChangeThatCanAlterATranslation) {
    // HasLanguage matches exact names only: case counts and an empty name is never a language.
    TGLangDictionary Dictionary;
    Dictionary.SetCurrentLanguage("ENG");
    LoadTable(Dictionary, GameTable);
    EXPECT_TRUE(Dictionary.HasLanguage("DEU"));
    EXPECT_FALSE(Dictionary.HasLanguage("deu"));
    EXPECT_FALSE(Dictionary.HasLanguage(""));
    // The steps run in order, and each depends on the state the previous one left. ENG is already
    // current when the first step sets it again, so the revision stays put. Selecting FRA moves it
    // even before any FRA table exists. A load and a clear each move it.
    struct {
        const char* Step;
        std::function<void()> Change;
        bool Moves;
    } const Steps[] = {
        {"the same language", [&] { Dictionary.SetCurrentLanguage("ENG"); }, false},
        {"another language", [&] { Dictionary.SetCurrentLanguage("DEU"); }, true},
        {"a language not loaded", [&] { Dictionary.SetCurrentLanguage("FRA"); }, true},
        {"a load", [&] { LoadTable(Dictionary, "Key;FRA\r\nHints: %d;Indices : %d\r\n"); }, true},
        {"a clear", [&] { Dictionary.Clear(); }, true},
    };
    for (const auto& Step : Steps) {
        // Each step's effect is judged only by whether the revision differs from its value just
        // before that step.
        const std::uint64_t Before = Dictionary.GetRevision();
        Step.Change();
        EXPECT_EQ(Dictionary.GetRevision() != Before, Step.Moves) << Step.Step;
    }
}
