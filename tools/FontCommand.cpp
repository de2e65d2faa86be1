// gloamwick-tool font: bakes bitmap fonts from outline fonts through FreeType, and writes them
// through TGFont and TGBitmap so that the game reads back exactly what was baked.
#include "ToolCommand.h"

#include "FontBaker.h"
#include "UGBitmap.h"
#include "UGError.h"
#include "UGFont.h"
#include "UGStream.h"
#include "UGUtils.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Printed by AnswerHelp. The --page and --page-url defaults it describes are computed by
// DefaultPage and DefaultPageURL, and its ranges are the bounds that ParseOptions passes to
// ParseInt.
const char* const Help =
    "Usage: gloamwick-tool font bake FONT --size PX --out FILE.fnt [options]\n"
    "\n"
    "Bakes the outline font FONT (TrueType, OpenType) into the engine's bitmap font: the .fnt\n"
    "document FILE.fnt and its glyph page, a PNG of white glyphs on transparent ground that the\n"
    "text colour tints. Every cell spans the full line height on one baseline, advances are whole\n"
    "pixels, and cells lie 2 transparent pixels apart and from the page's edges. Kerning pairs\n"
    "come from the font's 'kern' table (FreeType does not read GPOS kerning).\n"
    "\n"
    "  --size PX          pixels per em (1-512)\n"
    "  --out FILE.fnt     the document to write (\"\\\" and \"/\" both separate folders)\n"
    "  --page FILE.png    the glyph page to write; by default, for a document in a folder named\n"
    "                     fnt, gfx/Fonts/NAME.png beside that folder (Resources/fnt/NAME.fnt ->\n"
    "                     Resources/gfx/Fonts/NAME.png), else NAME.png beside the document\n"
    "  --page-url URL     the page's resource URL written into the document; by default the\n"
    "                     page's path below its gfx folder (Fonts\\NAME.png)\n"
    "  --chars FILE       also bake every character of the UTF-8 text FILE (repeatable); printable\n"
    "                     ASCII, Latin-1 and the rest of Windows-1252 are always baked\n"
    "  --outline PX       an outline of PX pixels (0-16) in --outline-color (FF000000)\n"
    "  --shadow DX,DY     a shadow offset by DX,DY pixels in --shadow-color (A0000000)\n"
    "  --color AARRGGBB   the font's own tint, written as its Color (FFFFFFFF); the page stays white\n"
    "\n"
    "Prints one line: the document, its characters, kerning pairs, line height and page.\n";

const char* const Prefix = "gloamwick-tool font: ";

// ParseOptions leaves Bake.Characters empty; Bake builds it. Color goes only into the document,
// and the page stays white.
struct TOptions {
    std::string Font, Out, Page, PageURL;
    std::vector<std::string> CharFiles;
    TBakeOptions Bake;
    TGColor Color = clWhite;
};

// Authors write data paths with backslashes, as URLs are written.
fs::path DataPath(std::string Text) {
    // fs::path on POSIX treats a backslash as an ordinary name character, so
    // "Resources\fnt\Big.fnt" would be one file name with no parent. After the swap, parent_path,
    // stem and extension see Resources/fnt/Big.fnt.
    for (char& C : Text)
        if (C == '\\') C = '/';
    return fs::path(Text);
}

int ParseInt(const std::string& Option, const std::string& Text, int Min, int Max) {
    // Base-10 strtol. The text is refused when it is empty, has anything after the digits, or
    // falls outside Min..Max: "12px" stops at 'p', and "" gives 0 with End on the terminator,
    // which the empty test catches.
    char* End = nullptr;
    const long Value = std::strtol(Text.c_str(), &End, 10);
    if (Text.empty() || *End || Value < Min || Value > Max)
        throw Exception(Format("%s takes a whole number from %d to %d, not \"%s\"", Option.c_str(), Min, Max,
                               Text.c_str()));
    return int(Value);
}

TGColor ParseColor(const std::string& Option, const std::string& Text) {
    char* End = nullptr;
    // Hex AARRGGBB of at most 8 digits, so the value fits 32 bits. Missing leading digits count as
    // zero, so "FF" gives 0x000000FF with alpha 0. The first-character test refuses a sign or
    // leading space that strtoul would accept, as in "-1".
    const unsigned long Value = std::strtoul(Text.c_str(), &End, 16);
    if (Text.empty() || *End || Text.size() > 8 || !std::isxdigit(static_cast<unsigned char>(Text[0])))
        throw Exception(Format("%s takes AARRGGBB, not \"%s\"", Option.c_str(), Text.c_str()));
    return TGColor(std::uint32_t(Value));
}

// Args[0] is the subcommand, which RunFontCommand checks, so the scan starts at 1. Options come in
// any order. A repeated option keeps its last value, except --chars, which gathers every file.
TOptions ParseOptions(const std::vector<std::string>& Args) {
    TOptions O;
    bool HaveSize = false;
    for (std::size_t I = 1; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        // Takes the argument after the option by advancing I, so the loop does not read it again
        // as an option or as FONT.
        auto Value = [&]() -> const std::string& {
            if (I + 1 >= Args.size()) throw Exception(A + " needs a value");
            return Args[++I];
        };
        if (A == "--size") {
            O.Bake.Size = ParseInt(A, Value(), 1, TBakeOptions::MaxSize);
            HaveSize = true;
        } else if (A == "--out")
            O.Out = Value();
        else if (A == "--page")
            O.Page = Value();
        else if (A == "--page-url")
            O.PageURL = Value();
        else if (A == "--chars")
            O.CharFiles.push_back(Value());
        else if (A == "--outline")
            O.Bake.Outline = ParseInt(A, Value(), 0, TBakeOptions::MaxOutline);
        else if (A == "--outline-color")
            O.Bake.OutlineColor = ParseColor(A, Value());
        else if (A == "--shadow") {
            const std::string& V = Value();
            // Split at the first comma: "3,-2" gives ShadowX 3 and ShadowY -2. "3" has no comma,
            // and "3,4,5" leaves "4,5", which ParseInt refuses for its trailing text.
            const std::size_t Comma = V.find(',');
            if (Comma == std::string::npos) throw Exception("--shadow takes DX,DY, not \"" + V + "\"");
            O.Bake.ShadowX =
                ParseInt(A, V.substr(0, Comma), -TBakeOptions::MaxShadow, TBakeOptions::MaxShadow);
            O.Bake.ShadowY =
                ParseInt(A, V.substr(Comma + 1), -TBakeOptions::MaxShadow, TBakeOptions::MaxShadow);
            O.Bake.Shadow = true;
        } else if (A == "--shadow-color")
            O.Bake.ShadowColor = ParseColor(A, Value());
        else if (A == "--color")
            O.Color = ParseColor(A, Value());
        else if (!A.empty() && A[0] == '-')
            throw Exception("unknown option " + A);
        else if (O.Font.empty())
            O.Font = A;
        else
            throw Exception("one FONT only");
    }
    // HaveSize is needed because Bake.Size starts at 0 and is set only by --size.
    if (O.Font.empty() || !HaveSize || O.Out.empty()) throw Exception("FONT, --size and --out are needed");
    if (LowerAscii(DataPath(O.Out).extension().string()) != ".fnt")
        throw Exception(Format("--out names a .fnt document, not \"%s\"", O.Out.c_str()));
    if (!O.Page.empty() && LowerAscii(DataPath(O.Page).extension().string()) != ".png")
        throw Exception(Format("--page names a .png picture, not \"%s\"", O.Page.c_str()));
    return O;
}

// Resources/fnt/Big.fnt gives Resources/gfx/Fonts/Big.png, out/Big.fnt gives out/Big.png, and a
// bare Big.fnt gives Big.png. The fnt test ignores case.
fs::path DefaultPage(const fs::path& Out) {
    const fs::path Folder = Out.parent_path();
    const std::string Name = Out.stem().string() + ".png";
    if (LowerAscii(Folder.filename().string()) == "fnt") return Folder.parent_path() / "gfx" / "Fonts" / Name;
    return Folder / Name;
}

// The page's path below the innermost folder named gfx, as a resource URL.
std::string DefaultPageURL(const fs::path& Page) {
    // The path is made absolute and normalised first, so a relative page such as
    // ../gfx/Fonts/Big.png still has real folder names above it to search.
    const fs::path Absolute = fs::absolute(Page).lexically_normal();
    std::string URL;
    // Walks the parts from the file name upwards, putting each in front with a backslash. For
    // .../Resources/gfx/Fonts/Big.png the URL grows to "Big.png", then "Fonts\Big.png", and the
    // gfx part returns it. Requiring a non-empty URL keeps a page file that is itself named gfx
    // from ending the walk.
    for (auto Part = Absolute.end(); Part != Absolute.begin();) {
        --Part;
        if (LowerAscii(Part->string()) == "gfx" && !URL.empty()) return URL;
        URL = URL.empty() ? Part->string() : Part->string() + "\\" + URL;
    }
    throw Exception(Format("%s: the page lies in no gfx folder, so its URL is unknown: give --page-url",
                           Page.string().c_str()));
}

void MakeParent(const fs::path& File) {
    std::error_code Ec;
    if (!File.parent_path().empty()) fs::create_directories(File.parent_path(), Ec);
    if (Ec)
        throw Exception(
            Format("%s: cannot make its folder: %s", File.string().c_str(), Ec.message().c_str()));
}

// Reading the --chars files, baking and finding the page URL all run before the first write, so a
// failure in any of them leaves no files behind. The page is then saved before the document that
// names it.
int Bake(TOptions O) {
    const fs::path Out = DataPath(O.Out);
    const fs::path Page = O.Page.empty() ? DefaultPage(Out) : DataPath(O.Page);
    // Replaces any characters already in the options; AddCharacters merges each file into the
    // sorted, unique set.
    O.Bake.Characters = DefaultCharacters();
    for (const std::string& File : O.CharFiles)
        AddCharacters(O.Bake.Characters, ReadFile(File));
    const TBakedFont Baked = BakeFont(O.Font, O.Bake);
    const std::string PageURL = O.PageURL.empty() ? DefaultPageURL(Page) : FixURLSlashes(O.PageURL);

    TGFont Font;
    Font.SetHeight(float(Baked.Height));
    Font.SetSpriteURL(PageURL);
    Font.SetSelfColor(O.Color);
    Font.SetSystemFontSettings(
        Format("%s %s %dpx", Baked.FamilyName.c_str(), Baked.StyleName.c_str(), O.Bake.Size));
    for (const TBakedCharacter& C : Baked.Characters) {
        TGFontCharacter Character;
        Character.Code = C.Code;
        // Left, top, right, bottom: a cell at 10,4 of 7 x 20 gives {10, 4, 17, 24}.
        Character.Rect = {float(C.X), float(C.Y), float(C.X + C.W), float(C.Y + C.H)};
        // Padding is horizontal only, because every cell already spans the line height on one
        // baseline. The advance is not set here: it is W - Left - Right, so W 12, Left 1 and Right
        // 2 mean an advance of 9.
        Character.Padding = {float(C.Left), 0, float(C.Right), 0};
        Font.AddCharacter(Character);
    }
    for (const TBakedPair& Pair : Baked.Pairs)
        Font.SetKernAmount(Pair.CharA, Pair.CharB, float(Pair.KernAmount));

    TGBitmap Bitmap;
    Bitmap.SetSize(Baked.PageWidth, Baked.PageHeight);
    Bitmap.SetBits(Baked.Pixels);
    MakeParent(Page);
    Bitmap.SaveToFile(Page.string());
    MakeParent(Out);
    WriteFileAtomic(Out.string(), [&Font](TGStream& Stream) { Font.SaveToStream(Stream); });

    // "no kerning table" tells a font without one apart from a font whose table yields 0 pairs.
    std::string Kerning = Baked.FontHasKerning ? Format("%d kerning pairs", int(Baked.Pairs.size()))
                                               : std::string("no kerning table");
    std::string Missing;
    if (!Baked.Missing.empty()) Missing = Format(" (%d not in the font)", int(Baked.Missing.size()));
    std::printf("%s: %d characters%s, %s, line %d px, page %s (%d x %d) as %s\n", Out.string().c_str(),
                int(Baked.Characters.size()), Missing.c_str(), Kerning.c_str(), Baked.Height,
                Page.string().c_str(), Baked.PageWidth, Baked.PageHeight, PageURL.c_str());
    return 0;
}

int Usage(const std::string& Problem) {
    std::fprintf(stderr, "%s%s (see gloamwick-tool font --help)\n", Prefix, Problem.c_str());
    return 2;
}

} // namespace

// AnswerHelp answers an empty argument list, so Args[0] exists below. Faults in the arguments
// return 2 through Usage; faults while baking or writing go to RunReportingErrors.
int RunFontCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    if (Args[0] != "bake") return Usage(Format("unknown subcommand \"%s\"", Args[0].c_str()));
    TOptions Options;
    try {
        Options = ParseOptions(Args);
    } catch (const Exception& E) {
        return Usage(E.Message());
    }
    return RunReportingErrors(Prefix, [&] { return Bake(std::move(Options)); });
}
