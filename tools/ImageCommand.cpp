// gloamwick-tool image: converts pictures between the formats the engine reads and writes, and
// describes them, through TGBitmap itself.
#include "ToolCommand.h"
#include "UGUtils.h"

#include "UGBitmap.h"
#include "UGError.h"
#include "UGStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const Help =
    "Usage: gloamwick-tool image convert IN OUT [--quality N]\n"
    "       gloamwick-tool image info FILE\n"
    "       gloamwick-tool image compare A B [--tolerance N] [--max-differing N]\n"
    "\n"
    "  convert  reads IN (png, jpg, jp2, spr) and writes OUT in the format of its\n"
    "           extension (png, jpg, spr); --quality sets the JPEG quality (1-100, 75)\n"
    "  info     prints the size, the format and whether the picture has transparency\n"
    "  compare  exits 0 when A and B have the same size and no more than --max-differing\n"
    "           pixels (0) differ by more than --tolerance (0) in any channel; else\n"
    "           prints how they differ and exits 1\n";

const char* const Prefix = "gloamwick-tool image: ";

// The format by the file's first bytes, as the loader chooses it.
const char* FormatName(const std::string& Bytes) {
    // The result only names the format in info's line; loading goes through TGBitmap. A file
    // shorter than four bytes has fewer bytes to compare, so it matches nothing and is "unknown".
    if (Bytes.compare(0, 4, "\xFF\xD8\xFF\xE0") == 0) return "JPEG";
    // This signature contains NUL bytes, so it is built with an explicit length; as a plain
    // literal, the comparison would stop at the first NUL.
    if (Bytes.compare(0, 4, std::string("\x00\x00\x00\x0C", 4)) == 0) return "JPEG 2000";
    if (Bytes.compare(0, 4, "\x89PNG") == 0) return "PNG";
    if (Bytes.compare(0, 4, ".SPR") == 0) return "SPR";
    return "unknown";
}

int Info(const std::string& File) {
    // The raw bytes are read only for FormatName; the size and the transparency come from the
    // loaded bitmap.
    const std::string Bytes = ReadFile(File);
    TGBitmap Bitmap;
    Bitmap.LoadFromFile(File);
    std::printf("%s: %d x %d, %s, %s\n", File.c_str(), Bitmap.GetWidth(), Bitmap.GetHeight(),
                FormatName(Bytes), Bitmap.HasTransparency() ? "transparent" : "opaque");
    return 0;
}

int Convert(const std::string& In, const std::string& Out, int Quality) {
    // The extension is taken after the last dot and lowered, so "Pic.JPG" gives ".jpg". It is
    // checked before IN is loaded.
    const std::size_t Dot = Out.find_last_of('.');
    const std::string Extension = Dot == std::string::npos ? "" : LowerAscii(Out.substr(Dot));
    if (Extension != ".png" && Extension != ".jpg" && Extension != ".spr")
        throw Error(Format("%s: cannot write this format (use .png, .jpg or .spr)", Out.c_str()));
    TGBitmap Bitmap;
    Bitmap.LoadFromFile(In);
    try {
        Bitmap.SaveToFile(Out, Quality);
    } catch (const Exception& E) {
        // Stream errors name the file already.
        if (dynamic_cast<const EStreamError*>(&E)) throw;
        // Any other exception is raised again with OUT's name in front of its message.
        throw Error(Format("%s: %s", Out.c_str(), E.Message().c_str()));
    }
    return 0;
}

// Compares two pictures pixel by pixel (colour and alpha), so that tests and authors can check a
// frame against the expected one with some room for rounding in the renderer.
int Compare(const std::string& A, const std::string& B, int Tolerance, long MaxDiffering) {
    TGBitmap First, Second;
    First.LoadFromFile(A);
    Second.LoadFromFile(B);
    // Sizes that differ end the comparison with exit 1 before any pixel is read.
    if (First.GetWidth() != Second.GetWidth() || First.GetHeight() != Second.GetHeight()) {
        std::printf("%s is %d x %d, %s is %d x %d\n", A.c_str(), First.GetWidth(), First.GetHeight(),
                    B.c_str(), Second.GetWidth(), Second.GetHeight());
        return 1;
    }
    const std::uint8_t* P = First.GetRawBits();
    const std::uint8_t* Q = Second.GetRawBits();
    long Differing = 0;
    int Largest = 0, FirstX = -1, FirstY = -1;
    // Pixels are four bytes each, and both pointers step together. Worst is a pixel's largest
    // channel difference: with channels differing by 1, 3, 0 and 0 and a --tolerance of 2, Worst
    // is 3 and the pixel counts. Largest is the maximum over all pixels, counted or not.
    for (int Y = 0; Y < First.GetHeight(); ++Y)
        for (int X = 0; X < First.GetWidth(); ++X, P += 4, Q += 4) {
            int Worst = 0;
            for (int C = 0; C < 4; ++C)
                Worst = std::max(Worst, std::abs(int(P[C]) - int(Q[C])));
            Largest = std::max(Largest, Worst);
            if (Worst <= Tolerance) continue;
            // Keeps the position of the first counted pixel. The line below is printed only when
            // Differing exceeds MaxDiffering, which is 0 or more, so FirstX and FirstY are set by
            // then.
            if (Differing++ == 0) FirstX = X, FirstY = Y;
        }
    if (Differing <= MaxDiffering) return 0;
    std::printf(
        "%s and %s: %ld pixels differ by more than %d (the largest difference %d, the first at %d,%d)\n",
        A.c_str(), B.c_str(), Differing, Tolerance, Largest, FirstX, FirstY);
    return 1;
}

// A whole non-negative number of an option, or -1.
long OptionNumber(const std::string& Text) {
    char* End = nullptr;
    const long Value = std::strtol(Text.c_str(), &End, 10);
    // "-5", "" and "3x" all give -1, which falls below every minimum the caller checks.
    return Text.empty() || *End != '\0' || Value < 0 ? -1 : Value;
}

int Usage(const std::string& Problem) {
    std::fprintf(stderr, "%s%s (see gloamwick-tool image --help)\n", Prefix, Problem.c_str());
    return 2;
}

} // namespace

int RunImageCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors(Prefix, [&] {
        // AnswerHelp answers an empty list, so Args[0] exists. The 2 from Usage returns through
        // the lambda as an ordinary exit code.
        const std::string& Action = Args[0];
        if (Action != "info" && Action != "convert" && Action != "compare")
            return Usage(Format("unknown subcommand \"%s\"", Action.c_str()));
        // The files, and the options with their values, in any order.
        std::vector<std::string> Files;
        long Quality = TGBitmap::DefaultJpegQuality, Tolerance = 0, MaxDiffering = 0;
        for (std::size_t I = 1; I < Args.size(); ++I) {
            const std::string& Arg = Args[I];
            // Anything that starts with "-" is taken as an option, so a file whose name starts
            // with "-" cannot be given.
            if (!Arg.starts_with("-")) {
                Files.push_back(Arg);
                continue;
            }
            // An option is known only for its own action, so --quality given to compare is an
            // unknown option.
            const bool Known = (Action == "convert" && Arg == "--quality") ||
                               (Action == "compare" && (Arg == "--tolerance" || Arg == "--max-differing"));
            if (!Known) return Usage(Format("unknown option %s", Arg.c_str()));
            if (I + 1 == Args.size()) return Usage(Arg + " needs a value");
            // A missing or malformed value becomes -1 from OptionNumber, and each range check
            // below refuses it.
            const long Value = OptionNumber(Args[++I]);
            if (Arg == "--quality") {
                if (Value < 1 || Value > 100) return Usage("--quality takes 1 to 100");
                Quality = Value;
            } else if (Arg == "--tolerance") {
                if (Value < 0 || Value > 255) return Usage("--tolerance takes 0 to 255");
                Tolerance = Value;
            } else {
                if (Value < 0) return Usage("--max-differing takes a whole number");
                MaxDiffering = Value;
            }
        }
        // The number of files is checked only after every option has been read.
        if (Action == "info") {
            if (Files.size() != 1) return Usage("info takes one FILE");
            return Info(Files[0]);
        }
        if (Action == "convert") {
            if (Files.size() != 2) return Usage("convert takes IN OUT [--quality N]");
            return Convert(Files[0], Files[1], int(Quality));
        }
        if (Files.size() != 2) return Usage("compare takes A B [--tolerance N] [--max-differing N]");
        return Compare(Files[0], Files[1], int(Tolerance), MaxDiffering);
    });
}
