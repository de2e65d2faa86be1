#pragma once
// Byte streams: the abstract stream that archives, file systems, XML loading and resources read
// and write through, a stream over memory, a stream over a file, and whole-file helpers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

enum TGSeekOrigin : std::uint8_t {
    soFromBeginning, // Offset counts from the first byte
    soFromCurrent,   // Offset counts from the current position
    soFromEnd        // Offset counts from the end (usually zero or negative)
};

// A seekable sequence of bytes with a current position. Positions and sizes are 64-bit byte
// counts. Read and Write move what they can and answer how much that was; the Buffer helpers
// raise when less moved, which is what callers that expect a fixed layout want.
class TGStream {
public:
    TGStream() = default;
    TGStream(const TGStream&) = delete;
    TGStream& operator=(const TGStream&) = delete;
    virtual ~TGStream() = default;

    // Copies up to Count bytes from the position into Buffer and advances past them. Fewer than
    // Count (zero at or after the end) is not an error.
    virtual std::size_t Read(void* Buffer, std::size_t Count) = 0;
    // Writes up to Count bytes at the position and advances past them; answers how many went in.
    // Writing after the end extends the stream (a gap reads as zeros).
    virtual std::size_t Write(const void* Buffer, std::size_t Count) = 0;
    // Moves the position and answers the new one. The position may lie after the end; a
    // position before the first byte raises EStreamError and leaves the position unchanged.
    virtual std::int64_t Seek(std::int64_t Offset, TGSeekOrigin Origin) = 0;
    virtual std::int64_t GetSize() = 0;
    // Cuts or extends (with zeros) the stream. A position after the new end moves to the end.
    virtual void SetSize(std::int64_t NewSize) = 0;

    std::int64_t GetPosition() { return Seek(0, soFromCurrent); }
    void SetPosition(std::int64_t Position) { Seek(Position, soFromBeginning); }
    // Bytes from the position to the end; zero when the position is at or after the end.
    std::int64_t GetRemaining();

    // Read/Write that raise EReadError("Stream read error") / EWriteError("Stream write error")
    // when not all Count bytes move. The bytes that did move stay moved.
    void ReadBuffer(void* Buffer, std::size_t Count);
    void WriteBuffer(const void* Buffer, std::size_t Count);
    void WriteBuffer(std::string_view Bytes) { WriteBuffer(Bytes.data(), Bytes.size()); }

    // Copies Count bytes from Source's position into this stream; Count 0 copies everything from
    // Source's position to its end. Answers the bytes copied; raises EReadError when Source has
    // fewer than Count left.
    std::int64_t CopyFrom(TGStream& Source, std::int64_t Count);
    // Everything from the position to the end; the position ends at the end.
    std::string ReadAll();
};

// A stream over bytes held in memory; it grows as it is written. Memory() stays valid until the
// next operation that changes the size.
class TGMemoryStream : public TGStream {
public:
    TGMemoryStream() = default;
    // Takes the bytes as the stream's contents, positioned at the start.
    explicit TGMemoryStream(std::string Bytes) : FData(std::move(Bytes)) {}

    std::size_t Read(void* Buffer, std::size_t Count) override;
    std::size_t Write(const void* Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TGSeekOrigin Origin) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(FData.size()); }
    void SetSize(std::int64_t NewSize) override;

    std::uint8_t* Memory() { return reinterpret_cast<std::uint8_t*>(FData.data()); }
    const std::uint8_t* Memory() const { return reinterpret_cast<const std::uint8_t*>(FData.data()); }
    // The whole contents, whatever the position.
    const std::string& Data() const { return FData; }
    // Hands the contents over without copying and leaves the stream empty.
    std::string TakeData();
    // Empties the stream and moves the position to the start.
    void Clear();

private:
    std::string FData;
    std::int64_t FPosition = 0;
};

enum TGFileMode : std::uint8_t {
    fmOpenRead,      // an existing file, reading only
    fmCreate,        // creates the file or empties an existing one; reading and writing
    fmOpenReadWrite, // an existing file, contents kept; reading and writing
};

// A stream over a file of the host file system, buffered. Writes reach the operating system at
// the latest when the stream is destroyed; call Flush to see a failure as an exception. A failure
// of the operating system while reading or writing raises EReadError / EWriteError naming the file
// and the reason; the end of the file only makes Read short.
class TGFileStream : public TGStream {
public:
    // Raises EFOpenError "Cannot open file \"<name>\". <reason>" when the file cannot be opened
    // in the mode; a folder is refused the same way.
    TGFileStream(const std::string& FileName, TGFileMode Mode);
    ~TGFileStream() override;

    std::size_t Read(void* Buffer, std::size_t Count) override;
    std::size_t Write(const void* Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TGSeekOrigin Origin) override;
    std::int64_t GetSize() override;
    void SetSize(std::int64_t NewSize) override;

    const std::string& GetFileName() const { return FFileName; }
    // Hands buffered writes to the operating system; raises EWriteError naming the file.
    void Flush();
    // Flush, then waits until the file's contents are on the disk; raises EWriteError.
    void Sync();

private:
    enum TGLastOperation : std::uint8_t { loNone, loRead, loWrite };
    // stdio needs a flush or seek between reading and writing on the same file.
    void SwitchTo(TGLastOperation Operation);

    std::string FFileName;
    std::FILE* FFile = nullptr;
    TGLastOperation FLastOperation = loNone;
};

// The whole file as bytes. Raises EFOpenError or EReadError naming the file.
std::string ReadFile(const std::string& FileName);
// Creates or overwrites the file with Bytes. Raises EFOpenError or EWriteError naming the file.
// A failure part-way leaves a damaged file: use WriteFileAtomic for data that must survive.
void WriteFile(const std::string& FileName, std::string_view Bytes);
// Replaces the file as a whole: the bytes go to FileName + ".tmp" beside it, reach the disk, and
// that file is renamed over FileName, so that a crash leaves either the old or the new file.
// Raises EFOpenError or EWriteError naming the file; the ".tmp" file is removed on failure.
void WriteFileAtomic(const std::string& FileName, std::string_view Bytes);
// The same for content written straight into the file by Write, which may raise: the old file
// then stays as it was.
void WriteFileAtomic(const std::string& FileName, const std::function<void(TGStream& Stream)>& Write);
