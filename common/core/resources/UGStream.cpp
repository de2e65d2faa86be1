/*
 * Implements the generic stream helpers on top of the virtual Read, Write and Seek and the size
 * calls, then a memory stream over a std::string, a stdio file stream, and whole-file reading and
 * writing. The helpers loop over short transfers and raise when a transfer gives nothing. Both
 * concrete streams resolve seeks through ResolvePosition, so a position before zero or beyond the
 * int64 range is refused before any state changes. The file stream tracks whether it last read or
 * wrote, because stdio needs a positioning call between the two, and WriteFileAtomic builds on
 * Sync and a rename to replace a file whole.
 */
#include "UGStream.h"

#include "UGError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Big enough to keep the per-call cost low, small enough for the stack of any thread.
constexpr std::size_t CopyChunk = 64 * 1024;

[[noreturn]] void RaiseSeekError() {
    throw EStreamError("Stream seek error");
}

// Origin + Offset as an absolute position; raises when it lies before the start or overflows.
std::int64_t ResolvePosition(std::int64_t Base, std::int64_t Offset) {
    std::int64_t Position = 0;
    // Example: Base 10 (a size) with Offset -4 gives 6; Offset -11 gives -1 and raises; a sum
    // beyond the int64 range raises instead of wrapping.
    if (__builtin_add_overflow(Base, Offset, &Position) || Position < 0) RaiseSeekError();
    return Position;
}

std::string FileError(const char* What, const std::string& FileName, int ErrorCode) {
    return Format("Cannot %s file \"%s\". %s", What, FileName.c_str(), std::strerror(ErrorCode));
}

} // namespace

std::int64_t TGStream::GetRemaining() {
    const std::int64_t Position = GetPosition();
    const std::int64_t Size = GetSize();
    return Position < Size ? Size - Position : 0;
}

void TGStream::ReadBuffer(void* Buffer, std::size_t Count) {
    // Streams over pipes or decoders may answer in pieces before their end.
    std::size_t Done = 0;
    while (Done < Count) {
        const std::size_t Got = Read(static_cast<char*>(Buffer) + Done, Count - Done);
        // A zero-byte answer means the source has ended or can give no more; without this check
        // the loop would never finish.
        if (Got == 0) throw EReadError("Stream read error");
        Done += Got;
    }
}

void TGStream::WriteBuffer(const void* Buffer, std::size_t Count) {
    std::size_t Done = 0;
    while (Done < Count) {
        const std::size_t Put = Write(static_cast<const char*>(Buffer) + Done, Count - Done);
        if (Put == 0) throw EWriteError("Stream write error");
        Done += Put;
    }
}

std::int64_t TGStream::CopyFrom(TGStream& Source, std::int64_t Count) {
    if (Count < 0) throw EReadError("Stream read error");
    // With zero, the whole rest of Source is copied; a Source already at its end copies nothing
    // and answers 0, with an empty buffer.
    if (Count == 0) Count = Source.GetRemaining();
    // The buffer holds at most CopyChunk bytes, so a copy of 200 KiB runs in four pieces: three of
    // 64 KiB and one of 8 KiB.
    std::vector<char> Chunk(static_cast<std::size_t>(std::min<std::int64_t>(Count, CopyChunk)));
    for (std::int64_t Left = Count; Left > 0;) {
        const auto Piece = static_cast<std::size_t>(std::min<std::int64_t>(Left, CopyChunk));
        Source.ReadBuffer(Chunk.data(), Piece);
        WriteBuffer(Chunk.data(), Piece);
        Left -= static_cast<std::int64_t>(Piece);
    }
    return Count;
}

std::string TGStream::ReadAll() {
    std::string Result;
    // The expected size saves reallocations; reading on until nothing comes also catches streams
    // whose size is not known in advance or that grow while being read.
    const auto Expected = static_cast<std::size_t>(GetRemaining());
    Result.resize(Expected);
    std::size_t Done = 0;
    while (Done < Expected) {
        const std::size_t Got = Read(Result.data() + Done, Expected - Done);
        if (Got == 0) break;
        Done += Got;
    }
    Result.resize(Done);
    // A read that stopped early has reached the end, so the second loop is only needed when every
    // expected byte came.
    if (Done < Expected) return Result;
    char Chunk[4096];
    while (const std::size_t Got = Read(Chunk, sizeof Chunk))
        Result.append(Chunk, Got);
    return Result;
}

// TGMemoryStream

std::size_t TGMemoryStream::Read(void* Buffer, std::size_t Count) {
    const auto Size = static_cast<std::int64_t>(FData.size());
    // A position past the end, which Seek allows, reads nothing.
    if (FPosition >= Size || Count == 0) return 0;
    const std::size_t Got = std::min(Count, static_cast<std::size_t>(Size - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, Got);
    FPosition += static_cast<std::int64_t>(Got);
    return Got;
}

std::size_t TGMemoryStream::Write(const void* Buffer, std::size_t Count) {
    if (Count == 0) return 0;
    const auto Position = static_cast<std::size_t>(FPosition);
    // A write whose end would not fit in a string is refused by answering 0, which WriteBuffer
    // turns into EWriteError.
    if (Count > FData.max_size() || Position > FData.max_size() - Count) return 0;
    const std::size_t End = Position + Count;
    // std::string grows its capacity geometrically, so appending byte by byte stays linear.
    if (End > FData.size()) FData.resize(End);
    // By here FData reaches End; when Position lay past the old size, resize filled the gap with
    // zero bytes. Example: size 4, position 10, 2 bytes written gives size 12, with bytes 4 to 9
    // zero.
    std::memcpy(FData.data() + Position, Buffer, Count);
    FPosition = static_cast<std::int64_t>(End);
    return Count;
}

std::int64_t TGMemoryStream::Seek(std::int64_t Offset, TGSeekOrigin Origin) {
    switch (Origin) {
    case soFromBeginning:
        // ResolvePosition raises before the assignment, so a refused seek leaves FPosition as it
        // was.
        FPosition = ResolvePosition(0, Offset);
        break;
    case soFromCurrent:
        FPosition = ResolvePosition(FPosition, Offset);
        break;
    case soFromEnd:
        FPosition = ResolvePosition(static_cast<std::int64_t>(FData.size()), Offset);
        break;
    }
    return FPosition;
}

void TGMemoryStream::SetSize(std::int64_t NewSize) {
    if (NewSize < 0) throw EStreamError("Stream size error");
    FData.resize(static_cast<std::size_t>(NewSize));
    // Cutting below the position pulls the position back to the new end; growing leaves it where
    // it was.
    FPosition = std::min(FPosition, NewSize);
}

std::string TGMemoryStream::TakeData() {
    std::string Result = std::move(FData);
    // A moved-from string has an unspecified value, so Clear is what makes the stream empty and
    // releases its memory.
    Clear();
    return Result;
}

void TGMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

// TGFileStream

TGFileStream::TGFileStream(const std::string& FileName, TGFileMode Mode) : FFileName(FileName) {
    // "e": the descriptor is not inherited by processes the game starts.
    const char* OpenMode = Mode == fmCreate ? "w+be" : Mode == fmOpenReadWrite ? "r+be" : "rbe";
    FFile = std::fopen(FileName.c_str(), OpenMode);
    // errno is read straight after fopen, before any other call can change it.
    if (!FFile) throw EFOpenError(FileError("open", FileName, errno));
    // A folder opens for reading on Linux but fails on the first read; refuse it at once.
    struct stat Info {};
    if (::fstat(::fileno(FFile), &Info) == 0 && S_ISDIR(Info.st_mode)) {
        std::fclose(FFile);
        FFile = nullptr;
        throw EFOpenError(FileError("open", FileName, EISDIR));
    }
}

TGFileStream::~TGFileStream() {
    if (FFile) std::fclose(FFile);
}

void TGFileStream::SwitchTo(TGLastOperation Operation) {
    if (FLastOperation == Operation) return;
    // Both directions need a positioning call in between; seeking to the current position is
    // one, and it also hands pending writes to the operating system.
    if (FLastOperation != loNone && ::fseeko(FFile, 0, SEEK_CUR) != 0) {
        const int Code = errno;
        std::clearerr(FFile);
        // A failing positioning call may report a buffered write that could not be completed, so
        // the error is named after the operation that came before.
        if (FLastOperation == loWrite) throw EWriteError(FileError("write", FFileName, Code));
        throw EReadError(FileError("read", FFileName, Code));
    }
    FLastOperation = Operation;
}

std::size_t TGFileStream::Read(void* Buffer, std::size_t Count) {
    if (Count == 0) return 0;
    SwitchTo(loRead);
    const std::size_t Got = std::fread(Buffer, 1, Count, FFile);
    // A short count without the error flag is the end of the file, which is not an error; clearerr
    // keeps a raised flag from lingering into later calls.
    if (Got < Count && std::ferror(FFile)) {
        const int Code = errno;
        std::clearerr(FFile);
        throw EReadError(FileError("read", FFileName, Code));
    }
    return Got;
}

std::size_t TGFileStream::Write(const void* Buffer, std::size_t Count) {
    if (Count == 0) return 0;
    SwitchTo(loWrite);
    const std::size_t Put = std::fwrite(Buffer, 1, Count, FFile);
    if (Put < Count && std::ferror(FFile)) {
        const int Code = errno;
        std::clearerr(FFile);
        throw EWriteError(FileError("write", FFileName, Code));
    }
    return Put;
}

std::int64_t TGFileStream::Seek(std::int64_t Offset, TGSeekOrigin Origin) {
    const std::int64_t Current = ::ftello(FFile);
    if (Current < 0) RaiseSeekError();
    // Asking for the position must not flush or drop the buffer: readers ask for every value.
    if (Origin == soFromCurrent && Offset == 0) return Current;
    std::int64_t Position = 0;
    switch (Origin) {
    case soFromBeginning:
        Position = ResolvePosition(0, Offset);
        break;
    case soFromCurrent:
        Position = ResolvePosition(Current, Offset);
        break;
    case soFromEnd:
        // GetSize flushes pending writes first, so the end also counts bytes that were still in
        // the buffer.
        Position = ResolvePosition(GetSize(), Offset);
        break;
    }
    if (::fseeko(FFile, static_cast<off_t>(Position), SEEK_SET) != 0) {
        const int Code = errno;
        std::clearerr(FFile);
        if (FLastOperation == loWrite) throw EWriteError(FileError("write", FFileName, Code));
        throw EStreamError(FileError("seek in", FFileName, Code));
    }
    // A successful seek is itself the positioning call stdio needs, so the next Read or Write may
    // go either way without another one.
    FLastOperation = loNone;
    return Position;
}

std::int64_t TGFileStream::GetSize() {
    // fstat sees only what has reached the operating system, so buffered writes are handed over
    // first.
    if (FLastOperation == loWrite) Flush();
    struct stat Info {};
    if (::fstat(::fileno(FFile), &Info) != 0) throw EStreamError(FileError("read", FFileName, errno));
    return static_cast<std::int64_t>(Info.st_size);
}

void TGFileStream::SetSize(std::int64_t NewSize) {
    if (NewSize < 0) throw EStreamError("Stream size error");
    // Buffered writes go out before the truncation, so none of them lands after the new end later.
    Flush();
    const std::int64_t Position = GetPosition();
    if (::ftruncate(::fileno(FFile), static_cast<off_t>(NewSize)) != 0)
        throw EWriteError(FileError("write", FFileName, errno));
    // Seeking drops read-ahead that may hold bytes the truncation removed.
    Seek(std::min(Position, NewSize), soFromBeginning);
}

void TGFileStream::Flush() {
    if (std::fflush(FFile) != 0) {
        const int Code = errno;
        std::clearerr(FFile);
        throw EWriteError(FileError("write", FFileName, Code));
    }
}

void TGFileStream::Sync() {
    Flush();
    if (::fsync(::fileno(FFile)) != 0) throw EWriteError(FileError("write", FFileName, errno));
}

// Whole files

std::string ReadFile(const std::string& FileName) {
    TGFileStream Stream(FileName, fmOpenRead);
    return Stream.ReadAll();
}

void WriteFile(const std::string& FileName, std::string_view Bytes) {
    TGFileStream Stream(FileName, fmCreate);
    Stream.WriteBuffer(Bytes);
    // Flushing here makes a write failure raise; left to the destructor, it would pass unseen.
    Stream.Flush();
}

void WriteFileAtomic(const std::string& FileName, std::string_view Bytes) {
    WriteFileAtomic(FileName, [Bytes](TGStream& Stream) { Stream.WriteBuffer(Bytes); });
}

void WriteFileAtomic(const std::string& FileName, const std::function<void(TGStream& Stream)>& Write) {
    const std::string TempName = FileName + ".tmp";
    // An open failure propagates as it is. Any other failure, including one raised by Write or by
    // Sync, removes the partial temporary file before propagating, so FileName is never touched.
    try {
        TGFileStream Stream(TempName, fmCreate);
        Write(Stream);
        Stream.Sync();
    } catch (const EFOpenError&) {
        throw;
    } catch (...) {
        std::remove(TempName.c_str());
        throw;
    }
    // The rename replaces FileName in one step; if it fails, the temporary is removed and the
    // error names the target, not the temporary.
    if (std::rename(TempName.c_str(), FileName.c_str()) != 0) {
        const int Code = errno;
        std::remove(TempName.c_str());
        throw EWriteError(FileError("write", FileName, Code));
    }
    // The rename itself lives in the folder: without this a crash may bring the old file back.
    const std::filesystem::path Parent = std::filesystem::path(FileName).parent_path();
    const std::string Folder = Parent.empty() ? std::string(".") : Parent.string();
    const int FolderHandle = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened skips the folder sync without raising; the new file is
    // already in place by then.
    if (FolderHandle < 0) return;
    // EINVAL counts as success, since fsync answers it for a handle that does not support syncing;
    // errno is kept in Code before close can change it.
    const bool Synced = ::fsync(FolderHandle) == 0 || errno == EINVAL;
    const int Code = errno;
    ::close(FolderHandle);
    if (!Synced) throw EWriteError(FileError("write", FileName, Code));
}
