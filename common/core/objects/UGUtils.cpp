/*
 * Implements the toolbox on the host's POSIX file system. Every path handed to the operating
 * system first goes through HostPath, which turns backslashes into slashes, while the URL helpers
 * accept either separator and never touch the disk. The filesystem calls receive a std::error_code
 * that is not inspected afterwards, so a missing folder makes them do nothing. The escaping
 * functions build a new string in one pass; the numeric helpers are pure.
 */
#include "UGUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Only A to Z change; non-ASCII bytes pass through untouched, so the result never depends on the
// locale.
char LowerAscii(char C) {
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}
bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

// Turns a path that may use "\" into one the host understands.
std::string HostPath(std::string_view Path) {
    std::string Result(Path);
    std::replace(Result.begin(), Result.end(), '\\', '/');
    return Result;
}

} // namespace

std::string FixURLSlashes(std::string_view Text) {
    // Text with no slash and no doubled backslash already has its final form, so it is copied
    // without the loop; a single backslash between names stays.
    if (Text.find('/') == std::string_view::npos && Text.find("\\\\") == std::string_view::npos)
        return std::string(Text);
    std::string Result;
    Result.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (!IsSeparator(Text[I])) {
            Result += Text[I];
            continue;
        }
        // The second of two leading separators stays: "\\server\share" is a network path.
        const bool LeadingPair = I == 1 && Result == "\\";
        // A separator is written only when the output does not already end in a backslash, which
        // collapses runs: "a//\b" gives "a\b". For "//srv/x", I=0 writes "\" into the empty
        // result, I=1 is the leading pair and writes a second one, giving "\\srv\x".
        if (Result.empty() || Result.back() != '\\' || LeadingPair) Result += '\\';
    }
    return Result;
}

std::string LowerAscii(std::string_view Text) {
    std::string Result(Text);
    for (char& C : Result)
        C = LowerAscii(C);
    return Result;
}

bool SameURL(std::string_view A, std::string_view B) {
    // ASCII folding maps one byte to one byte, so texts of different lengths can never match.
    if (A.size() != B.size()) return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (LowerAscii(A[I]) != LowerAscii(B[I])) return false;
    return true;
}

bool SameText(std::string_view A, std::string_view B) {
    return SameURL(A, B);
}

std::string ResourceFolder(std::string_view URL) {
    for (std::size_t I = URL.size(); I-- > 1;)
        if (IsSeparator(URL[I])) return std::string(URL.substr(0, I + 1));
    return {};
}

std::string FileNameToURL(std::string_view FileName) {
    // Starting at index 1 skips a leading separator: "\Gfx\A.png" gives "A.png".
    for (std::size_t I = 1; I < FileName.size(); ++I)
        if (IsSeparator(FileName[I])) return std::string(FileName.substr(I + 1));
    return std::string(FileName);
}

std::string ExtractFileExt(std::string_view FileName) {
    // Walks back from the end and stops at the first separator, so a dot in a folder name is
    // ignored: "a.b\c" gives empty.
    for (std::size_t I = FileName.size(); I-- > 0;) {
        if (IsSeparator(FileName[I])) break;
        if (FileName[I] == '.') return std::string(FileName.substr(I));
    }
    return {};
}

bool ForceDirectories(std::string_view Path) {
    std::string Host = HostPath(Path);
    // A drive letter means nothing here; the rest of the path still names folders.
    if (Host.size() >= 2 && Host[1] == ':' && std::isalpha(static_cast<unsigned char>(Host[0])))
        Host.erase(0, 2);
    // A path that was only a drive letter ("C:") leaves nothing to create and reports failure.
    if (Host.empty()) return false;
    std::error_code Ec;
    // create_directories answers false when the folder already existed, so the outcome is read
    // back with is_directory instead.
    fs::create_directories(Host, Ec);
    return fs::is_directory(Host, Ec);
}

void DeleteFiles(std::string_view Folder, std::string_view Mask) {
    std::error_code Ec;
    const std::string Pattern(Mask);
    for (const auto& Entry : fs::directory_iterator(HostPath(Folder), Ec)) {
        // Only regular files are matched; subfolders and their contents stay.
        if (!Entry.is_regular_file(Ec)) continue;
        const std::string Name = Entry.path().filename().string();
        // With no fnmatch flags, "*" also matches a name that starts with a dot.
        if (fnmatch(Pattern.c_str(), Name.c_str(), 0) == 0) fs::remove(Entry.path(), Ec);
    }
}

void DeleteTree(std::string_view Folder) {
    std::error_code Ec;
    fs::remove_all(HostPath(Folder), Ec);
}

std::uint64_t DiskFreeSpace(std::string_view Path) {
    struct statvfs Info {};
    if (statvfs(HostPath(Path).c_str(), &Info) != 0) return 0;
    // f_bavail counts the blocks free to unprivileged processes and f_frsize is the block size, so
    // the product is in bytes.
    return std::uint64_t(Info.f_bavail) * std::uint64_t(Info.f_frsize);
}

std::string GetCommonAppDataFolder() {
    // An unset or empty variable falls through to the next candidate.
    for (const char* Variable : {"GLOAMWICK_DATA_HOME", "XDG_DATA_HOME"})
        if (const char* Value = std::getenv(Variable); Value && *Value) return Value;
    if (const char* Home = std::getenv("HOME"); Home && *Home) return std::string(Home) + "/.local/share";
    std::error_code Ec;
    return fs::current_path(Ec).string();
}

void GrantAllPermissions(std::string_view FileName) {
    const std::string Host = HostPath(FileName);
    struct stat Info {};
    if (stat(Host.c_str(), &Info) != 0) {
        ODSF("GrantAllPermissions: file %s does not exists.", Host.c_str());
        return;
    }
    if (access(Host.c_str(), W_OK) != 0) {
        ODSF("GrantAllPermissions: file %s is not accessible for writing", Host.c_str());
        return;
    }
    // The umask can only be read by setting it, so it is set to 0 and restored at once. With umask
    // 022 the file gets 0666 & ~022 = 0644; no execute bits are granted.
    const mode_t Mask = umask(0);
    umask(Mask);
    chmod(Host.c_str(), (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~Mask);
}

std::string TransformForXML(std::string_view Text) {
    // Text containing none of the four characters is returned as a plain copy.
    if (Text.find_first_of("\"&<>") == std::string_view::npos) return std::string(Text);
    std::string Result;
    Result.reserve(Text.size() + 16);
    for (const char C : Text) {
        switch (C) {
        case '"':
            Result += "&quot;";
            break;
        case '&':
            Result += "&amp;";
            break;
        case '<':
            Result += "&lt;";
            break;
        case '>':
            Result += "&gt;";
            break;
        default:
            Result += C;
        }
    }
    return Result;
}

std::string EncodeText(std::string_view Text) {
    std::string Result;
    Result.reserve(Text.size());
    for (const char C : Text) {
        switch (C) {
        // '&' itself is escaped so that DecodeText can tell an encoded line break from literal
        // text: "&lf;" encodes as "&amp;lf;".
        case '&':
            Result += "&amp;";
            break;
        case '\r':
            Result += "&cr;";
            break;
        case '\n':
            Result += "&lf;";
            break;
        default:
            Result += C;
        }
    }
    return Result;
}

std::string DecodeText(std::string_view Text) {
    std::string Result;
    Result.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const std::string_view Rest = Text.substr(I);
        if (Rest.starts_with("&lf;")) {
            Result += '\n';
            I += 3;
        } else if (Rest.starts_with("&cr;")) {
            Result += '\r';
            I += 3;
        } else if (Rest.starts_with("&amp;")) {
            Result += '&';
            I += 4;
        } else {
            Result += Text[I];
        }
    }
    return Result;
}

std::uint32_t NearestPow2(std::uint32_t N) {
    std::uint32_t Result = 1;
    // The cap stops the shift before 0x80000000 would double to 0: N = 5 gives 8, N = 0x80000001
    // gives 0x80000000.
    while (Result < N && Result < 0x80000000u)
        Result <<= 1;
    return Result;
}

bool IsPowerOf2(std::uint32_t N) {
    // N & (N - 1) clears the lowest set bit, leaving 0 only when a single bit was set: 8 & 7 = 0,
    // 6 & 5 = 4.
    return N != 0 && (N & (N - 1)) == 0;
}

bool SameValue(double A, double B, double Epsilon) {
    return std::abs(A - B) <= Epsilon;
}
bool IsZero(double A, double Epsilon) {
    return std::abs(A) <= Epsilon;
}

std::vector<std::string> SplitString(std::string_view Text, std::string_view Separator) {
    std::vector<std::string> Pieces;
    // An empty separator would match at every position, so the whole text becomes one piece.
    if (Separator.empty()) {
        Pieces.emplace_back(Text);
    } else {
        std::size_t Start = 0;
        // Each match ends a piece, and the search resumes after the separator, so adjacent
        // separators give empty inner pieces: "a;;b" gives {"a", "", "b"}.
        for (std::size_t Found; (Found = Text.find(Separator, Start)) != std::string_view::npos;
             Start = Found + Separator.size())
            Pieces.emplace_back(Text.substr(Start, Found - Start));
        Pieces.emplace_back(Text.substr(Start));
    }
    // Pieces holds at least one entry here. Only the last piece is tested, so an empty or blank
    // Text returns an empty vector.
    if (Pieces.back().find_first_not_of(' ') == std::string::npos) Pieces.pop_back();
    return Pieces;
}
