/*
 * Checks FormatArgs, which renders a printf-like format string against a list of typed TGFormatArg
 * values. One table-driven test compares each rendered string with its expected text. A second
 * runs malformed or mismatched formats and requires every one to raise EConvertError carrying one
 * fixed message that quotes the format. A last test repeats both checks through the brace-list
 * call form.
 */
#include "UGFormat.h"
#include "UGError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// One table row: a format, its arguments, and the expected output. In the mismatch test, Expected
// is only a label that is printed when no exception comes.
struct TGFormatCase {
    const char* Fmt;
    std::vector<TGFormatArg> Args;
    const char* Expected;
};

} // namespace

TEST(UGFormatTest, FormatsEveryDirectiveTheTextsUse) {
    // Worked rows: "%.3d" pads -7 to three digits and keeps the sign in front, giving "-007",
    // while 1234 is already longer and stays whole. "%1:s %0:s|%1:s %s" shows that an indexed
    // directive moves the cursor, so the plain %s after index 1 takes index 2, "c". "%*d" takes
    // its width, 4, from the argument before the value. A surplus argument, as in the "ignored"
    // row, is not an error.
    const TGFormatCase Cases[] = {
        {"", {}, ""},
        {"Hints: %d", {3}, "Hints: 3"},
        {"%s found %d of %d", {"Ann", 2, 5}, "Ann found 2 of 5"},
        {"%D|%S", {5, "x"}, "5|x"},
        {"%5d|%-5d|%05d", {42, 42, 7}, "   42|42   |    7"},
        {"%.3d|%.3d", {-7, 1234}, "-007|1234"},
        {"%d|%d",
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()},
         "-9223372036854775808|18446744073709551615"},
        {"%u|%u|%u",
         {-1, std::numeric_limits<std::int64_t>::min(), 17u},
         "4294967295|9223372036854775808|17"},
        {"%x|%.4x|%x", {255, 255, -1}, "FF|00FF|FFFFFFFF"},
        {"%f|%.1f|%8.3f|", {2.5, 0.26, -3.14159}, "2.50|0.3|  -3.142|"},
        {"%f|%.0f", {-0.0, 2.0}, "0.00|2"},
        {"%e|%.3e", {1.5, -1234.5}, "1.50000000000000E+000|-1.23E+003"},
        {"%g|%g|%g|%g|%.3g", {2.5, 0.1, 1e20, 1.5e-7, 3.14159}, "2.5|0.1|1E20|1.5E-7|3.14"},
        {"%n|%n|%.0n|%n", {1234567.891, -999.5, -1000.0, 12.0}, "1,234,567.89|-999.50|-1,000|12.00"},
        {"%f|%e|%g", {INFINITY, -INFINITY, NAN}, "INF|-INF|NAN"},
        {"%.2s|%.3s|%5s|%-3s|",
         {"Zo\xC3\xAB!", "Zo\xC3\xAB!", "\xC3\xAB", "a"},
         "Zo|Zo\xC3\xAB|    \xC3\xAB|a  |"},
        {"100%% %%d", {}, "100% %d"},
        {"%1:s %0:s|%1:s %s", {"a", "b", "c"}, "b a|b c"},
        {"%*d|%-*s|%.*f", {4, 7, 3, "a", 1, 2.26}, "   7|a  |2.3"},
        {"%d", {1, "ignored"}, "1"},
        {"%s", {std::string("owned")}, "owned"},
    };
    // Streaming the format into the message names the failing row, since all rows share one
    // EXPECT.
    for (const TGFormatCase& Case : Cases)
        EXPECT_EQ(FormatArgs(Case.Fmt, Case.Args), Case.Expected) << Case.Fmt;
}

TEST(UGFormatTest, MismatchesRaiseInsteadOfReadingGarbage) {
    // Every row here must throw, from too few arguments and wrong kinds to unsupported flags,
    // length modifiers, types, and out-of-range indices, widths or precisions.
    const TGFormatCase Cases[] = {
        {"%d", {}, "too few"},
        {"Hints: %d of %d", {1}, "too few"},
        {"%d", {"x"}, "string for integer"},
        {"%d", {1.5}, "real for integer"},
        {"%x", {2.0}, "real for hex"},
        {"%f", {1}, "integer for real"},
        {"%s", {1}, "integer for string"},
        {"%y", {1}, "unknown type"},
        {"%c", {65}, "unknown type"},
        {"%ld", {1}, "length modifier"},
        {"%+d", {1}, "flag"},
        {"%p", {1}, "pointer"},
        {"50%", {}, "ends after %"},
        {"%5", {1}, "no type"},
        {"%2:d", {1}, "index beyond the arguments"},
        {"%*d", {"x", 1}, "width from a string"},
        {"%*d", {-1, 1}, "negative width"},
        {"%1001d", {1}, "width too large"},
        {"%.99999999999d", {1}, "precision too large"},
    };
    for (const TGFormatCase& Case : Cases) {
        try {
            FormatArgs(Case.Fmt, Case.Args);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining rows
            // still run.
            ADD_FAILURE() << Case.Fmt << ": no exception (" << Case.Expected << ")";
        } catch (const EConvertError& E) {
            // The message is identical for every kind of failure; only the quoted format differs.
            EXPECT_EQ(std::string(E.what()),
                      std::string("Format '") + Case.Fmt + "' invalid or incompatible with argument");
        }
    }
}

TEST(UGFormatTest, InitializerListForm) {
    // The brace list mixes an integer and a string literal, each converted to its own TGFormatArg.
    EXPECT_EQ(FormatArgs("$%d$ of %s", {12, "gold"}), "$12$ of gold");
    EXPECT_THROW(FormatArgs("%s", {12}), EConvertError);
}
