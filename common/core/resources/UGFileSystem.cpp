/*
 * Implements resource file systems over a host folder, plus counting of how often each file is
 * opened. A concrete FindFirst gathers and filters folder entries, StartSearch sorts them into a
 * shared snapshot, FindNext walks that snapshot and FindClose releases it. CreateStream delegates
 * to DoCreateStream and, once a TGFSUsageStatistics object is enabled, bumps that name's counter
 * under the statistics' own lock. TGNativeFileSystem maps every name through PathResolver onto a
 * path under FRootDir, and after each change to a folder it tells the resolver to forget that
 * folder's cached listing. The statistics merge a zlib-compressed counter database when
 * constructed and write it back when destroyed.
 */
#include "UGFileSystem.h"

#include "UGError.h"
#include "UGPathResolver.h"
#include "UGReaderWriter.h"
#include "UGUtils.h"
#include "UGZlib.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A database of counters is a few kilobytes; anything that inflates beyond this is not one.
constexpr std::size_t MaxDatabaseSize = 256u << 20;

// Only ASCII letters are folded, so the bytes of multibyte UTF-8 sequences pass through unchanged.
char LowerAscii(char C) {
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

// Answers -1, 0 or 1. When one name is a case-insensitive prefix of the other, the shorter sorts
// first, so "ab" comes before "ABC".
int CompareIgnoringCase(std::string_view A, std::string_view B) {
    const std::size_t Count = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < Count; ++I) {
        // The bytes are compared as unsigned, so bytes above 0x7F order after ASCII rather than as
        // negative chars.
        const auto CA = static_cast<unsigned char>(LowerAscii(A[I]));
        const auto CB = static_cast<unsigned char>(LowerAscii(B[I]));
        if (CA != CB) return CA < CB ? -1 : 1;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

// Name order of listings: ignoring case, the exact bytes deciding between spellings.
bool EntryBefore(const TGSearchEntry& A, const TGSearchEntry& B) {
    // Breaking ties by exact bytes puts "Readme" before "readme" ('R' < 'r'), which gives the sort
    // one fixed result for any input order.
    const int Order = CompareIgnoringCase(A.Name, B.Name);
    return Order != 0 ? Order < 0 : A.Name < B.Name;
}

// Example: "*.png" against "A.PNG". The '*' records StarM=0 and StarN=0. Then '.' fails against
// 'A', so the star takes 'A' (N=1). From there ".png" matches case-insensitively, M reaches 5 and
// the answer is true.
bool MatchesFrom(std::string_view Name, std::string_view Mask) {
    // Iterative wildcard matching: on a mismatch after a "*", let that "*" take one more
    // character. Linear in practice, never exponential.
    std::size_t N = 0, M = 0, StarM = std::string_view::npos, StarN = 0;
    while (N < Name.size()) {
        if (M < Mask.size() && Mask[M] == '*') {
            StarM = M++;
            StarN = N;
        } else if (M < Mask.size() && (Mask[M] == '?' || LowerAscii(Mask[M]) == LowerAscii(Name[N]))) {
            ++M;
            ++N;
        } else if (StarM != std::string_view::npos) {
            // This backtracks to just after the last '*' and lets the star swallow one more name
            // character. Only the most recent star is retried, which is what keeps the loop from
            // going exponential.
            M = StarM + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "a" matches "a**". Any other leftover mask character
    // means the name ended too early.
    while (M < Mask.size() && Mask[M] == '*')
        ++M;
    return M == Mask.size();
}

// Only whole seconds of the modification time are used; the nanosecond part is dropped.
std::int32_t FileDate(const struct stat& Info) {
    return DateTimeToFileDate(static_cast<std::int64_t>(Info.st_mtim.tv_sec));
}

// A plain prefix test would count "/ab" as under "/a", so the folder is compared with a trailing
// '/'. "/a/b" is under "/a"; "/ab" is not.
bool IsUnder(const std::string& Path, const std::string& Folder) {
    if (Path == Folder) return true;
    const std::string Prefix = Folder.back() == '/' ? Folder : Folder + '/';
    return Path.starts_with(Prefix);
}

std::string RealPath(const std::string& Path) {
    // With a null buffer, realpath allocates the result with malloc, so it is copied and freed
    // here. An empty result signals failure, for example a missing path or a link loop.
    char* Real = ::realpath(Path.c_str(), nullptr);
    if (!Real) return {};
    std::string Result(Real);
    std::free(Real);
    return Result;
}

std::string Inflate(std::string_view Bytes, const std::string& FileName) {
    TGZlibInflater Inflater;
    // The inflater object owns the z_stream, so its cleanup runs on every exit path, including the
    // throws below.
    if (!Inflater.Ready()) throw Error("Cannot initialise zlib");
    z_stream& Z = Inflater.Z;
    std::string Result;
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
    Z.avail_in = static_cast<uInt>(std::min<std::size_t>(Bytes.size(), std::numeric_limits<uInt>::max()));
    int Status = Z_OK;
    char Chunk[16384];
    do {
        Z.next_out = reinterpret_cast<Bytef*>(Chunk);
        Z.avail_out = sizeof Chunk;
        Status = inflate(&Z, Z_NO_FLUSH);
        if (Status != Z_OK && Status != Z_STREAM_END) break;
        Result.append(Chunk, sizeof Chunk - Z.avail_out);
        // Output beyond MaxDatabaseSize stops the loop with Status still short of Z_STREAM_END, so
        // oversized data is reported as damaged.
        if (Result.size() > MaxDatabaseSize) break;
    } while (Status != Z_STREAM_END && (Z.avail_in > 0 || Z.avail_out == 0));
    // Truncated or corrupt input ends here with a status other than Z_STREAM_END, and the caller
    // gets an error naming the file.
    if (Status != Z_STREAM_END)
        throw Error(Format("Damaged usage statistics database \"%s\"", FileName.c_str()));
    return Result;
}

} // namespace

std::int32_t DateTimeToFileDate(std::int64_t UnixSeconds) {
    const auto Seconds = static_cast<std::time_t>(UnixSeconds);
    std::tm Local{};
    // If localtime fails, the earliest moment is returned, the same result as a year before 1980.
    if (!::localtime_r(&Seconds, &Local)) return 0x00210000; // 1980-01-01 00:00:00
    const int Year = Local.tm_year + 1900;
    if (Year < 1980) return 0x00210000;
    if (Year > 2107) return static_cast<std::int32_t>(0xFF9FBF7Du); // 2107-12-31 23:59:58
    // tm_mon counts from 0, hence the +1. Seconds are stored halved: 59 becomes 29, and a leap
    // second of 60 is clamped to 59 first.
    const std::uint32_t Date = std::uint32_t(Year - 1980) << 25 | std::uint32_t(Local.tm_mon + 1) << 21 |
                               std::uint32_t(Local.tm_mday) << 16 | std::uint32_t(Local.tm_hour) << 11 |
                               std::uint32_t(Local.tm_min) << 5 |
                               std::uint32_t(std::min(Local.tm_sec, 59) / 2);
    return static_cast<std::int32_t>(Date);
}

// TGFSUsageStatistics

bool TGFSUsageStatistics::TGNameLess::operator()(std::string_view A, std::string_view B) const {
    // As the map's comparator, this makes keys that differ only in ASCII case one entry; the first
    // spelling inserted is the one kept.
    return CompareIgnoringCase(A, B) < 0;
}

std::string TGFSUsageStatistics::NormalizeName(std::string_view Name) {
    std::string Result = FixURLSlashes(Name);
    // Leading backslashes are dropped, so "\Logos\a.ani" and "Logos\a.ani" give one key. For a
    // name made only of backslashes, find_first_not_of returns npos; min clamps it to the size,
    // the whole string is erased, and callers skip the empty key.
    Result.erase(0, std::min(Result.find_first_not_of('\\'), Result.size()));
    return Result;
}

TGFSUsageStatistics::TGFSUsageStatistics(TGFileSystem* FileSystem)
    : TGObject(FileSystem), FDBFileName(FileSystem->Location() + ".statdb") {
    std::vector<std::string> Files;
    // The file list comes first, at counter 0, so that LoadFromFile's SetCounterLocked overwrites
    // those zeros with stored counts, while files missing from the database stay at 0.
    MakeFileList(*FileSystem, Files, "", false);
    for (const std::string& Name : Files)
        FList.emplace(NormalizeName(Name), 0);
    // A damaged database throws from here, and then the object is never constructed.
    LoadFromFile();
}

TGFSUsageStatistics::~TGFSUsageStatistics() {
    try {
        // The save runs in a try because an exception escaping a destructor would end the program.
        SaveToFile();
    } catch (const std::exception& E) {
        ODSF("Cannot save the usage statistics: %s", E.what());
    }
}

// The caller must hold FLock; LoadFromFile takes it once for the whole merge.
void TGFSUsageStatistics::SetCounterLocked(const std::string& Name, std::int32_t Counter) {
    const std::string Key = NormalizeName(Name);
    if (Key.empty()) return;
    // The spelling already listed (the one on the disk) stays.
    const auto Found = FList.find(Key);
    // The map looks up ignoring case, so a stored "LOGOS\A.ANI" updates the listed "Logos\a.ani"
    // instead of adding a second entry.
    if (Found == FList.end())
        FList.emplace(Key, Counter);
    else
        Found->second = Counter;
}

void TGFSUsageStatistics::IncrementUsageCounter(std::string_view Name) {
    // The name is normalized before locking, which keeps the time the lock is held short.
    const std::string Key = NormalizeName(Name);
    if (Key.empty()) return;
    std::lock_guard Lock(FLock);
    auto [It, Added] = FList.try_emplace(Key, 0);
    // The counter saturates at INT32_MAX instead of overflowing to a negative value, which
    // EncodeDatabase would drop.
    if (It->second < std::numeric_limits<std::int32_t>::max()) ++It->second;
}

std::int32_t TGFSUsageStatistics::GetUsageCounter(std::string_view Name) const {
    const std::string Key = NormalizeName(Name);
    std::lock_guard Lock(FLock);
    const auto Found = FList.find(Key);
    return Found == FList.end() ? 0 : Found->second;
}

std::vector<std::pair<std::string, std::int32_t>> TGFSUsageStatistics::GetCounters() const {
    std::lock_guard Lock(FLock);
    // A copy is returned so that report writing and saving run without holding FLock.
    return {FList.begin(), FList.end()};
}

void TGFSUsageStatistics::GenerateReport(const std::string& FileName) const {
    std::string Text = "Files that are not used:\r\n" + std::string(24, '-') + "\r\n";
    int Unused = 0;
    int Total = 0;
    // This iterates the copy in map order, so the report lists names sorted ignoring case.
    for (const auto& [Name, Counter] : GetCounters()) {
        ++Total;
        if (Counter != 0) continue;
        ++Unused;
        Text.append(Name).append("\r\n");
    }
    Text.append(Format("\r\nTotal %d of %d files are not used", Unused, Total)).append("\r\n");
    WriteFile(FileName, Text);
}

std::string
TGFSUsageStatistics::EncodeDatabase(const std::vector<std::pair<std::string, std::int32_t>>& Counters) {
    TGMemoryStream Stream;
    TGWriter Writer(Stream);
    for (const auto& [Name, Counter] : Counters) {
        // An empty name is the end marker and a zero counter is rebuilt from the file list anyway,
        // so neither is stored. Negative counters are also skipped.
        if (Counter <= 0 || Name.empty()) continue;
        Writer.WriteString(Name);
        Writer.WriteInteger(Counter);
    }
    // The empty string terminates the list; DecodeDatabase stops at it.
    Writer.WriteString("");
    return ZlibCompress(Stream.Data(), Z_BEST_SPEED, "Cannot compress the usage statistics");
}

std::vector<std::pair<std::string, std::int32_t>>
TGFSUsageStatistics::DecodeDatabase(std::string_view Bytes, const std::string& FileName) {
    TGMemoryStream Stream(Inflate(Bytes, FileName));
    TGReader Reader(Stream);
    std::vector<std::pair<std::string, std::int32_t>> Counters;
    try {
        for (;;) {
            std::string Name = Reader.ReadString();
            // The first empty name ends decoding, and anything after it is ignored.
            if (Name.empty()) break;
            const std::int32_t Counter = Reader.ReadInteger();
            Counters.emplace_back(std::move(Name), Counter);
        }
    } catch (const EStreamError&) {
        throw Error(Format("Damaged usage statistics database \"%s\"", FileName.c_str()));
    } catch (const Exception&) {
        // A value of an unexpected kind.
        throw Error();
    }
    return Counters;
}

void TGFSUsageStatistics::LoadFromFile() {
    std::error_code Ec;
    // A missing database is not an error; the counters then stay as listed.
    if (!fs::is_regular_file(FDBFileName, Ec)) return;
    // The file is read and decoded before the lock is taken. A damaged file throws before any
    // counter changes.
    const auto Counters = DecodeDatabase(ReadFile(FDBFileName), FDBFileName);
    std::lock_guard Lock(FLock);
    for (const auto& [Name, Counter] : Counters)
        SetCounterLocked(Name, std::max(Counter, 0));
}

void TGFSUsageStatistics::SaveToFile() const {
    WriteFileAtomic(FDBFileName, EncodeDatabase(GetCounters()));
}

// TGFileSystem

std::unique_ptr<TGStream> TGFileSystem::CreateStream(std::string_view Name, TGFileMode Mode) {
    // The count is bumped only after the open returns, so an open that throws is not counted.
    std::unique_ptr<TGStream> Stream = DoCreateStream(Name, Mode);
    if (TGFSUsageStatistics* Statistics = FUsageStatistics.load()) Statistics->IncrementUsageCounter(Name);
    return Stream;
}

void TGFileSystem::EnableUsageStatistics() {
    std::lock_guard Lock(FStatisticsLock);
    // The mutex ensures that two callers create only one object. The atomic store publishes it to
    // CreateStream, which reads the pointer without the lock. The file system is passed as the
    // owner.
    if (!FUsageStatistics.load()) FUsageStatistics.store(new TGFSUsageStatistics(this));
}

void TGFileSystem::GenerateUsageReport(const std::string& FileName) {
    if (TGFSUsageStatistics* Statistics = FUsageStatistics.load()) Statistics->GenerateReport(FileName);
}

void TGFileSystem::OwnedObjectDestroyed(TGObject* Object) {
    TGFSUsageStatistics* Statistics = FUsageStatistics.load();
    // When the owned statistics object is destroyed, the pointer is cleared, but only if it still
    // points at that object.
    if (Object == Statistics) FUsageStatistics.compare_exchange_strong(Statistics, nullptr);
    inherited::OwnedObjectDestroyed(Object);
}

int TGFileSystem::FindNext(TGSearchRec& F) {
    // A default or closed record has no snapshot and answers ENOENT, as does the last entry.
    if (!F.FEntries || F.FIndex + 1 >= F.FEntries->size()) return ENOENT;
    // FIndex is advanced before indexing, since index 0 was already copied out by StartSearch.
    const TGSearchEntry& Entry = (*F.FEntries)[++F.FIndex];
    F.Name = Entry.Name;
    F.Size = Entry.Size;
    F.Attr = Entry.Attr;
    F.Time = Entry.Time;
    return 0;
}

void TGFileSystem::FindClose(TGSearchRec& F) {
    F.FEntries.reset();
    F.FIndex = 0;
}

int TGFileSystem::StartSearch(TGSearchRec& F, std::vector<TGSearchEntry> Entries) {
    // The record is reset first, so a search that finds nothing leaves no stale snapshot or fields
    // behind.
    F = TGSearchRec();
    if (Entries.empty()) return ENOENT;
    std::sort(Entries.begin(), Entries.end(), EntryBefore);
    F.Name = Entries.front().Name;
    F.Size = Entries.front().Size;
    F.Attr = Entries.front().Attr;
    F.Time = Entries.front().Time;
    // The snapshot is shared and const, so copies of the record walk the same list without copying
    // it.
    F.FEntries = std::make_shared<const std::vector<TGSearchEntry>>(std::move(Entries));
    return 0;
}

void TGFileSystem::SplitPattern(std::string_view Pattern, std::string_view& Folder, std::string_view& Mask) {
    // "dir\sub\*.png" splits into Folder "dir\sub" and Mask "*.png". "*.*" has no separator, so
    // Folder is empty, which means the root.
    const std::size_t Slash = Pattern.find_last_of("\\/");
    if (Slash == std::string_view::npos) {
        Folder = {};
        Mask = Pattern;
    } else {
        Folder = Pattern.substr(0, Slash);
        Mask = Pattern.substr(Slash + 1);
    }
}

bool TGFileSystem::MatchesMask(std::string_view Name, std::string_view Mask) {
    // Example: "*.*" against "readme" fails here because the mask needs a '.'. The fallback then
    // matches "readme" against "*", which succeeds.
    if (MatchesFrom(Name, Mask)) return true;
    // "name.*" finds "name" too, and "*.*" everything.
    return Mask.ends_with(".*") && Name.find('.') == std::string_view::npos &&
           MatchesFrom(Name, Mask.substr(0, Mask.size() - 2));
}

bool TGFileSystem::MatchesAttributes(std::uint32_t Attr, std::uint32_t AttrMask) {
    // Only the hidden, system and folder bits can reject an entry. With AttrMask
    // faReadOnly|faDirectory, a hidden file fails, while faReadOnly and faArchive never filter.
    return (Attr & ~AttrMask & (faHidden | faSysFile | faDirectory)) == 0;
}

// TGNativeFileSystem

TGNativeFileSystem::TGNativeFileSystem(TGObject* AOwner, std::string_view RootDir) : TGFileSystem(AOwner) {
    std::string Host(RootDir);
    // Backslashes become '/' before the path is made absolute. An empty root means the current
    // folder.
    std::replace(Host.begin(), Host.end(), '\\', '/');
    std::error_code Ec;
    fs::path Absolute = fs::absolute(Host.empty() ? fs::path(".") : fs::path(Host), Ec);
    // If absolute() fails, the root stays as given instead of throwing.
    if (Ec) Absolute = fs::path(Host);
    FRootDir = Absolute.lexically_normal().string();
    // Trailing slashes are stripped, but the size check keeps the root "/" itself.
    while (FRootDir.size() > 1 && FRootDir.back() == '/')
        FRootDir.pop_back();
}

bool TGNativeFileSystem::TryAdjustPath(std::string_view Name, std::string& Path, bool* Exists) const {
    // The resolver does the case-insensitive matching and the refusal of ".."; an empty result
    // means the name was refused.
    auto Resolved = PathResolver().Resolve(FRootDir, Name);
    if (!Resolved) return false;
    Path = std::move(Resolved->Path);
    if (Exists) *Exists = Resolved->Exists;
    return true;
}

// Name is printed with %.*s and an explicit length because a string_view need not end in a null
// byte.
std::string TGNativeFileSystem::AdjustPath(std::string_view Name) const {
    std::string Path;
    if (!TryAdjustPath(Name, Path))
        throw EFOpenError(Format("Cannot open file \"%.*s\". The name leaves the folder \"%s\"",
                                 static_cast<int>(Name.size()), Name.data(), FRootDir.c_str()));
    return Path;
}

void TGNativeFileSystem::FolderChanged(const std::string& Path) {
    // Example: "/r/a/b.txt" forgets "/r/a". For "/x" the slash sits at 0 and max(0,1) keeps "/". A
    // path without a slash forgets ".".
    const std::size_t Slash = Path.find_last_of('/');
    PathResolver().Forget(Slash == std::string::npos ? std::string(".")
                                                     : Path.substr(0, std::max<std::size_t>(Slash, 1)));
}

int TGNativeFileSystem::SetFileAttributes(std::string_view Name, std::uint32_t Attributes) {
    std::string Path;
    bool Exists = false;
    if (!TryAdjustPath(Name, Path, &Exists) || !Exists) return ENOENT;
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0) return errno;
    // All permission bits, including setuid, setgid and sticky, are carried over. Read-only clears
    // every write bit, while clearing it only restores the owner's.
    mode_t Mode = Info.st_mode & 07777;
    if (Attributes & faReadOnly)
        Mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        Mode |= S_IWUSR;
    return ::chmod(Path.c_str(), Mode) == 0 ? 0 : errno;
}

int TGNativeFileSystem::FindFirst(std::string_view Pattern, std::uint32_t AttrMask, TGSearchRec& F) {
    F = TGSearchRec();
    std::string_view Folder, Mask;
    SplitPattern(Pattern, Folder, Mask);
    std::string Dir;
    bool Exists = false;
    // An empty mask, as in a pattern ending with a separator, finds nothing, as does a refused or
    // missing folder.
    if (Mask.empty() || !TryAdjustPath(Folder, Dir, &Exists) || !Exists) return ENOENT;
    DIR* Handle = ::opendir(Dir.c_str());
    if (!Handle) return errno;
    std::vector<TGSearchEntry> Entries;
    std::string RealDir;
    while (const dirent* Entry = ::readdir(Handle)) {
        const std::string_view Name(Entry->d_name);
        if (Name == "." || Name == ".." || !MatchesMask(Name, Mask)) continue;
        // The root "/" already ends in '/', so no second separator is added.
        const std::string Path = Dir + (Dir.back() == '/' ? "" : "/") + std::string(Name);
        struct stat Info {};
        if (::stat(Path.c_str(), &Info) != 0) continue; // a dangling link
        TGSearchEntry Found;
        Found.Name = Name;
        if (S_ISDIR(Info.st_mode)) {
            Found.Attr |= faDirectory;
            struct stat Link {};
            // stat followed the link, so lstat is needed to tell that this is a link. RealDir is
            // computed once per listing. A link whose target is the listed folder or one of its
            // ancestors is skipped, so recursive listings cannot loop.
            if (::lstat(Path.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
                if (RealDir.empty()) RealDir = RealPath(Dir);
                const std::string Target = RealPath(Path);
                if (Target.empty() || RealDir.empty() || IsUnder(RealDir, Target)) continue;
            }
        } else if (S_ISREG(Info.st_mode)) {
            Found.Size = static_cast<std::int64_t>(Info.st_size);
        } else {
            continue;
        }
        // A leading dot counts as hidden. Read-only means no write bit at all, for owner, group or
        // others.
        if (Name.front() == '.') Found.Attr |= faHidden;
        if ((Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Found.Attr |= faReadOnly;
        // Attributes are checked before the time is computed, so rejected entries cost no date
        // conversion.
        if (!MatchesAttributes(Found.Attr, AttrMask)) continue;
        Found.Time = FileDate(Info);
        Entries.push_back(std::move(Found));
    }
    ::closedir(Handle);
    return StartSearch(F, std::move(Entries));
}

// Any of these yields -1: a refused name, a missing entry, a failed stat, or a folder.
std::int32_t TGNativeFileSystem::FileAge(std::string_view Name) {
    std::string Path;
    bool Exists = false;
    struct stat Info {};
    if (!TryAdjustPath(Name, Path, &Exists) || !Exists || ::stat(Path.c_str(), &Info) != 0 ||
        S_ISDIR(Info.st_mode))
        return -1;
    return FileDate(Info);
}

bool TGNativeFileSystem::FileExists(std::string_view Name) {
    std::string Path;
    bool Exists = false;
    struct stat Info {};
    return TryAdjustPath(Name, Path, &Exists) && Exists && ::stat(Path.c_str(), &Info) == 0 &&
           !S_ISDIR(Info.st_mode);
}

bool TGNativeFileSystem::DirectoryExists(std::string_view Name) {
    std::string Path;
    bool Exists = false;
    struct stat Info {};
    return TryAdjustPath(Name, Path, &Exists) && Exists && ::stat(Path.c_str(), &Info) == 0 &&
           S_ISDIR(Info.st_mode);
}

bool TGNativeFileSystem::DeleteFile(std::string_view Name) {
    std::string Path;
    bool Exists = false;
    struct stat Info {};
    if (!TryAdjustPath(Name, Path, &Exists) || !Exists || Path == FRootDir) return false;
    // lstat does not follow links, so a link (even one to a folder) is itself unlinked and its
    // target is left alone.
    if (::lstat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode) || ::unlink(Path.c_str()) != 0)
        return false;
    FolderChanged(Path);
    return true;
}

bool TGNativeFileSystem::RemoveDirectory(std::string_view Name) {
    std::string Path;
    bool Exists = false;
    if (!TryAdjustPath(Name, Path, &Exists) || !Exists || Path == FRootDir) return false;
    if (::rmdir(Path.c_str()) != 0) return false;
    // The removed folder's own cached listing is dropped, and FolderChanged then drops its
    // parent's.
    PathResolver().Forget(Path);
    FolderChanged(Path);
    return true;
}

bool TGNativeFileSystem::DeleteFolder(std::string_view Name) {
    (void)Name;
    throw Exception("Not implemented");
}

bool TGNativeFileSystem::ForceDirectories(std::string_view Name) {
    std::string Path;
    bool Exists = false;
    if (!TryAdjustPath(Name, Path, &Exists)) return false;
    std::error_code Ec;
    if (!Exists) {
        // Errors from create_directories are ignored; the is_directory check at the end decides
        // the result.
        fs::create_directories(Path, Ec);
        // Every folder from the first created one upwards has changed.
        for (std::string Folder = Path; Folder.size() > FRootDir.size();) {
            FolderChanged(Folder);
            const std::size_t Slash = Folder.find_last_of('/');
            if (Slash == std::string::npos) break;
            Folder.erase(Slash);
        }
    }
    return fs::is_directory(Path, Ec);
}

std::unique_ptr<TGStream> TGNativeFileSystem::DoCreateStream(std::string_view Name, TGFileMode Mode) {
    std::string Path;
    bool Exists = false;
    if (!TryAdjustPath(Name, Path, &Exists)) AdjustPath(Name); // raises with the reason
    auto Stream = std::make_unique<TGFileStream>(Path, Mode);
    // Exists was captured before the open, so creating a new file invalidates its folder's cached
    // listing.
    if (!Exists) FolderChanged(Path);
    return Stream;
}

void MakeFileList(TGFileSystem& FS, std::vector<std::string>& Files, std::string_view Folder,
                  bool IncludeHiddenAndSystem) {
    // faDirectory is always in the mask, so sub-folders are found for the walk. Hidden and system
    // entries are found only on request.
    const std::uint32_t AttrMask =
        faReadOnly | faDirectory | faArchive | (IncludeHiddenAndSystem ? faHidden | faSysFile : 0);
    std::string Start = FixURLSlashes(Folder);
    // The prefix gets a trailing '\', so a name can be appended directly. An empty folder stays
    // empty, which means the root.
    if (!Start.empty() && Start.back() != '\\') Start += '\\';
    std::vector<std::string> WorkList{Start};
    for (std::size_t I = 0; I < WorkList.size(); ++I) {
        // Current is copied because push_back below may reallocate WorkList and leave a reference
        // dangling.
        const std::string Current = WorkList[I];
        TGSearchRec F;
        // A folder that cannot be listed is skipped. FindFirst has already reset F, so no
        // FindClose is needed.
        if (FS.FindFirst(Current + "*.*", AttrMask, F) != 0) continue;
        do {
            // A name from an archive's directory is data: it must not reach into another folder.
            if (F.Name.empty() || F.Name == "." || F.Name == ".." ||
                F.Name.find_first_of("\\/") != std::string::npos)
                continue;
            if (F.Attr & faDirectory)
                WorkList.push_back(Current + F.Name + '\\');
            else
                Files.push_back(Current + F.Name);
        } while (FS.FindNext(F) == 0);
        // The snapshot is released before the next folder's search reuses a new record.
        FS.FindClose(F);
    }
}
