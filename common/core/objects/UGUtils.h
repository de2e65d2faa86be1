#pragma once
// The engine's toolbox of free functions: resource URLs and paths, files and folders, escaping
// of text for XML and for line-oriented storage, and small numeric and geometric helpers.
// Errors and debug output, numbers in text and the random generator have units of their own,
// included here so that one include gives the whole toolbox.

#include "UGError.h"
#include "UGMath.h"
#include "UGNumbers.h"
#include "UGRandom.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// --- URLs and paths -------------------------------------------------------------------------

// Every "/" becomes "\" and every run of backslashes collapses to one, except that a doubled
// backslash at the very start stays (a network path).
std::string FixURLSlashes(std::string_view Text);
// Text with its ASCII letters in lower case (names, URLs and keys are compared that way).
std::string LowerAscii(std::string_view Text);
// Equal ignoring case (ASCII letters; resource names are ASCII).
bool SameURL(std::string_view A, std::string_view B);
// Equal ignoring the case of ASCII letters: names of classes, members, attributes and keywords.
bool SameText(std::string_view A, std::string_view B);
// The URL up to and including its last "\" or "/" (searched down to the second character);
// empty when there is none.
std::string ResourceFolder(std::string_view URL);
// The part of FileName after the first separator that follows its first character:
// "C:\Games\x.png" -> "Games\x.png". A name without such a separator comes back unchanged.
std::string FileNameToURL(std::string_view FileName);
// The extension of the last path component with its dot ("Gfx\A.Png" -> ".Png"); empty when
// the name has none.
std::string ExtractFileExt(std::string_view FileName);

// --- Files and folders ----------------------------------------------------------------------

// Creates every missing folder of Path ("/" and "\" both separate); true when the whole path
// exists at the end.
bool ForceDirectories(std::string_view Path);
// Deletes every file in Folder whose name matches Mask ("*.tmp"; "*" and "?" wildcards).
void DeleteFiles(std::string_view Folder, std::string_view Mask);
// Deletes the folder with everything inside it. A missing folder is not an error.
void DeleteTree(std::string_view Folder);
// Free bytes available to the caller on the volume that holds Path; 0 when unknown.
std::uint64_t DiskFreeSpace(std::string_view Path);

// The folder under which the game keeps profiles, caches and recordings for every user:
// $GLOAMWICK_DATA_HOME if set, else $XDG_DATA_HOME, else ~/.local/share; the current folder
// when none of these can be named.
std::string GetCommonAppDataFolder();
// Lets every account that may use the shared data folder write the file later: its
// permissions become read-write for everyone the process umask allows. A missing or
// unwritable file is reported to the debug log and left alone.
void GrantAllPermissions(std::string_view FileName);

// --- Escaping -------------------------------------------------------------------------------

// '"' -> "&quot;", '&' -> "&amp;", '<' -> "&lt;", '>' -> "&gt;"; everything else is copied.
std::string TransformForXML(std::string_view Text);
// Stores a multi-line text on one line: '&' -> "&amp;", CR -> "&cr;", LF -> "&lf;".
std::string EncodeText(std::string_view Text);
// Undoes EncodeText exactly.
std::string DecodeText(std::string_view Text);

// --- Numbers and geometry -------------------------------------------------------------------

// The smallest power of two not below N (1 for 0 and 1); the largest 32-bit power for larger N.
std::uint32_t NearestPow2(std::uint32_t N);
bool IsPowerOf2(std::uint32_t N);

template <typename T> constexpr T Clamp(T Value, T Low, T High) {
    return Value < Low ? Low : (High < Value ? High : Value);
}
constexpr std::uint8_t ClampByte(int N) {
    return static_cast<std::uint8_t>(Clamp(N, 0, 255));
}

// Reals within Epsilon of each other (of zero).
bool SameValue(double A, double B, double Epsilon = 0.001);
bool IsZero(double A, double Epsilon = 0.001);

inline TGRect MakeRect(int Left, int Top, int Right, int Bottom) {
    return {Left, Top, Right, Bottom};
}
inline TGRectFloat MakeRectFloat(float Left, float Top, float Right, float Bottom) {
    return {Left, Top, Right, Bottom};
}
inline TGPoint MakePoint(int X, int Y) {
    return {X, Y};
}
inline int RectWidth(const TGRect& R) {
    return R.Right - R.Left;
}
inline int RectHeight(const TGRect& R) {
    return R.Bottom - R.Top;
}

// The pieces of Text between separators; a last piece that is empty after trimming blanks is
// not added ("a;b;" -> {"a", "b"}).
std::vector<std::string> SplitString(std::string_view Text, std::string_view Separator);

// Removes null entries, keeping the order of the rest.
template <typename T> void RemoveNilObjects(std::vector<T*>& Objects) {
    Objects.erase(std::remove(Objects.begin(), Objects.end(), nullptr), Objects.end());
}
