#include "UGDataSnapshot.h"

#include "UGBase64.h"
#include "UGError.h"
#include "UGSFS.h"
#include "UGStream.h"
#include "UGZlib.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Inflates Bytes into Out, refusing more than MaxSize bytes of output.
void InflateInto(std::string_view Bytes, TGStream& Out, std::uint64_t MaxSize) {
    TGZlibInflater Inflater;
    if (!Inflater.Ready()) throw Error("Cannot initialise zlib");
    z_stream& Z = Inflater.Z;
    std::vector<char> Chunk(256 * 1024);
    std::uint64_t Total = 0;
    std::size_t Offset = 0;
    int Status = Z_OK;
    while (Status != Z_STREAM_END) {
        if (Z.avail_in == 0 && Offset < Bytes.size()) {
            const std::size_t Take = std::min<std::size_t>(Bytes.size() - Offset, 1u << 30);
            Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data() + Offset));
            Z.avail_in = static_cast<uInt>(Take);
            Offset += Take;
        }
        Z.next_out = reinterpret_cast<Bytef*>(Chunk.data());
        Z.avail_out = static_cast<uInt>(Chunk.size());
        Status = inflate(&Z, Z_NO_FLUSH);
        if (Status == Z_BUF_ERROR || (Status != Z_OK && Status != Z_STREAM_END))
            throw Error(Format("Damaged data snapshot: %s", Status == Z_BUF_ERROR
                                                                ? "the compressed data ends too early"
                                                            : Z.msg ? Z.msg
                                                                    : "invalid compressed data"));
        const std::size_t Got = Chunk.size() - Z.avail_out;
        Total += Got;
        if (Total > MaxSize)
            throw Error(
                Format("Data snapshot is larger than %llu bytes", static_cast<unsigned long long>(MaxSize)));
        Out.WriteBuffer(Chunk.data(), Got);
    }
    if (Z.avail_in > 0 || Offset < Bytes.size())
        throw Error("Damaged data snapshot: data after the end of the compressed stream");
}

// The sum of the content sizes of every file below FolderPath; stops counting beyond Limit.
std::uint64_t ContentSize(const TGSFSArchive& Archive, const std::string& FolderPath, std::uint64_t Limit) {
    std::uint64_t Total = 0;
    for (const TGSFSEntryInfo& Entry : Archive.List(FolderPath)) {
        const std::string Path = FolderPath + "\\" + Entry.Name;
        Total +=
            Entry.IsDirectory ? ContentSize(Archive, Path, Limit) : Archive.GetContentInfo(Path).ContentSize;
        if (Total > Limit) break;
    }
    return Total;
}

// Removes the file when the scope is left, however it is left.
class TGTempFileGuard {
public:
    explicit TGTempFileGuard(std::string FileName) : FFileName(std::move(FileName)) {}
    ~TGTempFileGuard() { ::unlink(FFileName.c_str()); }
    TGTempFileGuard(const TGTempFileGuard&) = delete;
    TGTempFileGuard& operator=(const TGTempFileGuard&) = delete;

private:
    std::string FFileName;
};

} // namespace

std::string PackDataSnapshot(const std::string& Folder) {
    // The archive itself stays uncompressed: the whole of it is compressed once afterwards.
    TGSFSWriteOptions Options;
    Options.CompressionLevel = sfsNone;
    TGSFSWriter Writer(Options);
    std::error_code Code;
    // Hidden files (editor backups, lock files) are no part of the player's data, and sockets,
    // pipes and devices hold nothing worth replaying.
    if (fs::is_directory(Folder, Code)) AddFolderTree(Writer, Folder, {true, true});
    return StrToBase64(
        ZlibCompress(Writer.SaveToString(), Z_BEST_SPEED, "Cannot compress the data snapshot"));
}

void UnpackDataSnapshot(std::string_view Text, const std::string& Folder, std::uint64_t MaxUnpackedSize) {
    fs::path Target = fs::path(Folder).lexically_normal();
    if (!Target.has_filename()) Target = Target.parent_path(); // a trailing separator
    if (Target.empty() || !Target.has_filename() || Target.filename() == "." || Target.filename() == "..")
        throw Error(Format("Invalid data folder \"%s\"", Folder.c_str()));
    const std::string Compressed = Base64ToStr(Text);

    fs::path Parent = Target.parent_path();
    if (Parent.empty()) Parent = ".";
    std::error_code Code;
    fs::create_directories(Parent, Code);
    std::string TempName = (Parent / (Target.filename().string() + ".snapshot-XXXXXX")).string();
    const int Handle = ::mkstemp(TempName.data());
    if (Handle < 0) throw Error(Format("Cannot create file %s: %s", TempName.c_str(), std::strerror(errno)));
    ::close(Handle);
    const TGTempFileGuard Guard(TempName);
    {
        TGFileStream Out(TempName, fmCreate);
        InflateInto(Compressed, Out, MaxUnpackedSize);
        Out.Flush();
    }
    // The snapshot is checked as far as it can be before the old data goes. Entries inside may be
    // compressed again, so what they expand to is bounded as well.
    if (ContentSize(*TGSFSArchive::Open(TempName), "", MaxUnpackedSize) > MaxUnpackedSize)
        throw Error(Format("Data snapshot is larger than %llu bytes",
                           static_cast<unsigned long long>(MaxUnpackedSize)));
    fs::remove_all(Target, Code);
    if (Code) throw Error(Format("Cannot delete the folder %s: %s", Target.c_str(), Code.message().c_str()));
    ExtractArchive(TempName, Target.string());
}
