// Reading archives: page maps, stored bytes, block streams and TGSFSArchive itself.
#include "UGSFS.h"
#include "UGUtils.h"

#include "UGSFSBlockStream.h"
#include "UGSFSDirectory.h"
#include "UGSFSPageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const InvalidMapPage = "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.";

using TGPageList = std::vector<std::int32_t>;

// An entry's stored bytes, read through its page map. Pages that follow each other in the
// archive as they do in the entry are read in one call, up to MaxRunBytes at a time; the last
// page read is kept, so that reading a file front to back or its block headers one after another
// reads each page once.
class TGSFSStoredBytes {
public:
    // Enough to take a compressed block of the largest level in a few calls, small enough to
    // keep per stream.
    static constexpr std::size_t MaxRunBytes = 1024 * 1024;

    TGSFSStoredBytes(std::shared_ptr<TGSFSPageFile> PageFile, std::shared_ptr<const TGPageList> Pages,
                     std::uint64_t Size)
        : FPageFile(std::move(PageFile)), FPages(std::move(Pages)), FSize(Size),
          FDataSize(FPageFile->GetPageDataSize()), FPageSize(FPageFile->GetPageSize()) {}

    std::uint64_t GetSize() const { return FSize; }

    // Copies Count bytes at Offset; the range must lie inside the stored bytes. Raises
    // ESFSDamage for a page that cannot be read.
    void Read(std::uint64_t Offset, std::uint8_t* Buffer, std::size_t Count) {
        if (Offset > FSize || Count > FSize - Offset)
            throw ESFSDamage("read past the end of the stored bytes");
        while (Count > 0) {
            const std::size_t Index = static_cast<std::size_t>(Offset / FDataSize);
            const std::size_t InPage = static_cast<std::size_t>(Offset % FDataSize);
            const std::size_t Last = static_cast<std::size_t>((Offset + Count - 1) / FDataSize);
            const std::size_t Run = Index == FLoaded ? 1 : RunLength(Index, Last);
            if (Run > 1) {
                const std::size_t Done = ReadRun(Index, Run, InPage, Buffer, Count);
                Buffer += Done;
                Offset += Done;
                Count -= Done;
                continue;
            }
            Load(Index);
            const std::size_t Piece = std::min<std::size_t>(Count, FDataSize - InPage);
            std::memcpy(Buffer, FPage + SFSPageHeaderSize + InPage, Piece);
            Buffer += Piece;
            Offset += Piece;
            Count -= Piece;
        }
    }

private:
    // How many of the pages Index..Last lie one after another in the archive, from Index on.
    std::size_t RunLength(std::size_t Index, std::size_t Last) const {
        const TGPageList& Pages = *FPages;
        const std::size_t Limit = std::max<std::size_t>(1, MaxRunBytes / FPageSize);
        std::size_t Run = 1;
        while (Run < Limit && Index + Run <= Last && Pages[Index + Run] == Pages[Index + Run - 1] + 1)
            ++Run;
        return Run;
    }

    // Reads the Run pages from Index in one call and copies from InPage of the first on, at most
    // Count bytes; keeps the last page. Answers the bytes copied.
    std::size_t ReadRun(std::size_t Index, std::size_t Run, std::size_t InPage, std::uint8_t* Buffer,
                        std::size_t Count) {
        FLoaded = SIZE_MAX;
        FRun.resize(Run * FPageSize);
        std::int32_t Failed = 0;
        const TGSFSPageStatus Status = FPageFile->ReadPages((*FPages)[Index], Run, FRun.data(), Failed);
        if (Status != psOK) throw ESFSDamage(SFSPageProblem(Failed, Status));
        std::size_t Done = 0;
        for (std::size_t I = 0; I < Run && Done < Count; ++I) {
            const std::size_t From = I == 0 ? InPage : 0;
            const std::size_t Piece = std::min<std::size_t>(Count - Done, FDataSize - From);
            std::memcpy(Buffer + Done, FRun.data() + I * FPageSize + SFSPageHeaderSize + From, Piece);
            Done += Piece;
        }
        FPage = FRun.data() + (Run - 1) * FPageSize;
        FLoaded = Index + Run - 1;
        return Done;
    }

    void Load(std::size_t Index) {
        if (Index == FLoaded) return;
        FLoaded = SIZE_MAX;
        const std::int32_t PageNo = (*FPages)[Index];
        TGSFSPageHeader Header;
        TGSFSPageStatus Status = psOK;
        FPage = FPageFile->ViewPage(PageNo, FDataSize, FScratch, Header, Status);
        if (!FPage) throw ESFSDamage(SFSPageProblem(PageNo, Status));
        FLoaded = Index;
    }

    std::shared_ptr<TGSFSPageFile> FPageFile;
    std::shared_ptr<const TGPageList> FPages;
    std::uint64_t FSize;
    std::uint32_t FDataSize;
    std::uint32_t FPageSize;
    // The page last read (header, then data): in the archive's mapped bytes, in FRun or in FScratch.
    const std::uint8_t* FPage = nullptr;
    std::vector<std::uint8_t> FScratch;
    std::vector<std::uint8_t> FRun;
    std::size_t FLoaded = SIZE_MAX;
};

// An archive file read with positioned reads: one system call per read, no seeks, no stdio
// buffer copying pages twice. Read-only.
//
// The file is also mapped into memory, so that single pages are checked where they lie instead of
// being copied (see TGSFSMappedStream): listing an archive touches two pages of every file. Archives
// are replaced whole by renaming, never rewritten in place, so the mapped bytes stay those of the
// file opened; a file cut short by another program while open would fault on access.
class TGSFSFileReader : public TGStream, public TGSFSMappedStream {
public:
    explicit TGSFSFileReader(const std::string& FileName) : FFileName(FileName) {
        // The file stream's checks and messages (missing file, no permission, a folder).
        { TGFileStream Check(FileName, fmOpenRead); }
        FHandle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (FHandle < 0) throw EFOpenError(Failure("open", errno));
        struct stat Info {};
        // Without a mapping (a pipe, a file system that cannot map) every page is read instead.
        if (::fstat(FHandle, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size > 0 &&
            static_cast<std::uint64_t>(Info.st_size) <= SIZE_MAX) {
            void* Address =
                ::mmap(nullptr, static_cast<std::size_t>(Info.st_size), PROT_READ, MAP_SHARED, FHandle, 0);
            if (Address != MAP_FAILED)
                FMapped = {static_cast<const std::uint8_t*>(Address), static_cast<std::size_t>(Info.st_size)};
        }
    }
    ~TGSFSFileReader() override {
        if (!FMapped.empty()) ::munmap(const_cast<std::uint8_t*>(FMapped.data()), FMapped.size());
        if (FHandle >= 0) ::close(FHandle);
    }

    std::span<const std::uint8_t> GetMappedBytes() const override { return FMapped; }

    std::size_t Read(void* Buffer, std::size_t Count) override {
        std::size_t Done = 0;
        while (Done < Count) {
            const ssize_t Got = ::pread(FHandle, static_cast<std::uint8_t*>(Buffer) + Done, Count - Done,
                                        static_cast<off_t>(FPosition + static_cast<std::int64_t>(Done)));
            if (Got < 0 && errno == EINTR) continue;
            if (Got < 0) throw EReadError(Failure("read", errno));
            if (Got == 0) break;
            Done += static_cast<std::size_t>(Got);
        }
        FPosition += static_cast<std::int64_t>(Done);
        return Done;
    }
    std::size_t Write(const void*, std::size_t) override { throw EWriteError(Failure("write", EBADF)); }
    void SetSize(std::int64_t) override { throw EWriteError(Failure("write", EBADF)); }
    std::int64_t Seek(std::int64_t Offset, TGSeekOrigin Origin) override {
        const std::int64_t Base = Origin == soFromBeginning ? 0
                                  : Origin == soFromCurrent ? FPosition
                                                            : GetSize();
        std::int64_t Position = 0;
        if (__builtin_add_overflow(Base, Offset, &Position) || Position < 0)
            throw EStreamError("Stream seek error");
        FPosition = Position;
        return FPosition;
    }
    std::int64_t GetSize() override {
        struct stat Info {};
        if (::fstat(FHandle, &Info) != 0) throw EReadError(Failure("read", errno));
        return static_cast<std::int64_t>(Info.st_size);
    }

private:
    std::string Failure(const char* What, int Code) const {
        return Format("Cannot %s file \"%s\". %s", What, FFileName.c_str(), std::strerror(Code));
    }

    std::string FFileName;
    int FHandle = -1;
    std::int64_t FPosition = 0;
    std::span<const std::uint8_t> FMapped;
};

// The content of one file entry: raw stored bytes or a block stream decoded one block at a time.
class TGSFSContentStream : public TGStream {
public:
    TGSFSContentStream(std::string FileName, std::string EntryPath, std::unique_ptr<TGSFSStoredBytes> Stored)
        : FFileName(std::move(FileName)), FEntryPath(std::move(EntryPath)), FStored(std::move(Stored)) {
        Guard([&] {
            std::uint8_t First[4] = {};
            if (FStored->GetSize() >= sizeof First) FStored->Read(0, First, sizeof First);
            if (TGSFSBlockTable::IsBlockStream(First, FStored->GetSize()))
                FBlocks = std::make_unique<TGSFSBlockTable>(
                    [this](std::uint64_t Offset, std::uint8_t* Buffer, std::size_t Count) {
                        FStored->Read(Offset, Buffer, Count);
                    },
                    FStored->GetSize());
        });
    }

    TGSFSContentInfo GetInfo() const {
        TGSFSContentInfo Info;
        Info.StoredSize = FStored->GetSize();
        Info.ContentSize = FBlocks ? FBlocks->GetContentSize() : FStored->GetSize();
        Info.CompressionLevel = FBlocks ? FBlocks->GetLevel() : -1;
        Info.BlockCount = FBlocks ? static_cast<std::uint32_t>(FBlocks->GetBlocks().size()) : 0;
        return Info;
    }

    // Raises the refusal when the content is PPMd-compressed: nothing of it can be read.
    void RefusePPMd() const {
        const TGSFSLevelInfo* Info = FBlocks ? SFSLevelInfo(FBlocks->GetLevel()) : nullptr;
        if (Info && Info->Algorithm == saPPMd) Fail(SFSPPMdProblem(FBlocks->GetLevel()));
    }

    std::string ReadEverything() {
        std::string Result;
        Guard([&] {
            if (!FBlocks) {
                Result.resize(static_cast<std::size_t>(FStored->GetSize()));
                FStored->Read(0, reinterpret_cast<std::uint8_t*>(Result.data()), Result.size());
                return;
            }
            // The claimed size is only trusted as far as the stored bytes could plausibly hold it;
            // beyond that the string grows as blocks really decode.
            Result.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
                FBlocks->GetContentSize(), 64 * 1024 * 1024 + 4 * FStored->GetSize())));
            for (const TGSFSBlock& Block : FBlocks->GetBlocks()) {
                ReadPacked(Block);
                const std::size_t At = Result.size();
                Result.resize(At + Block.TrueSize);
                SFSDecodeBlock(FBlocks->GetLevel(), Block, FPacked.data(),
                               reinterpret_cast<std::uint8_t*>(Result.data()) + At);
            }
        });
        FPosition = static_cast<std::int64_t>(Result.size());
        return Result;
    }

    std::size_t Read(void* Buffer, std::size_t Count) override {
        const auto Size = static_cast<std::int64_t>(Size64());
        if (FPosition >= Size || Count == 0) return 0;
        const std::size_t Want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(Count), Size - FPosition));
        Guard([&] {
            auto* Out = static_cast<std::uint8_t*>(Buffer);
            if (!FBlocks) {
                FStored->Read(static_cast<std::uint64_t>(FPosition), Out, Want);
                return;
            }
            for (std::size_t Done = 0; Done < Want;) {
                const std::uint64_t At = static_cast<std::uint64_t>(FPosition) + Done;
                const std::size_t Index = static_cast<std::size_t>(At / FBlocks->GetBlockSize());
                LoadBlock(Index);
                const std::size_t InBlock = static_cast<std::size_t>(At % FBlocks->GetBlockSize());
                const std::size_t Piece = std::min(Want - Done, FBlock.size() - InBlock);
                std::memcpy(Out + Done, FBlock.data() + InBlock, Piece);
                Done += Piece;
            }
        });
        FPosition += static_cast<std::int64_t>(Want);
        return Want;
    }

    std::size_t Write(const void*, std::size_t) override { RefuseWriting(); }
    void SetSize(std::int64_t) override { RefuseWriting(); }

    std::int64_t Seek(std::int64_t Offset, TGSeekOrigin Origin) override {
        const std::int64_t Base = Origin == soFromBeginning ? 0
                                  : Origin == soFromCurrent ? FPosition
                                                            : static_cast<std::int64_t>(Size64());
        std::int64_t Position = 0;
        if (__builtin_add_overflow(Base, Offset, &Position) || Position < 0)
            throw EStreamError("Stream seek error");
        FPosition = Position;
        return FPosition;
    }

    std::int64_t GetSize() override { return static_cast<std::int64_t>(Size64()); }

private:
    std::uint64_t Size64() const { return FBlocks ? FBlocks->GetContentSize() : FStored->GetSize(); }

    [[noreturn]] void Fail(const std::string& Problem) const {
        throw ESFSError(FFileName, FEntryPath + ": " + Problem);
    }

    // Runs Action and turns damage found below into an error naming the archive and the entry.
    template <typename TAction> void Guard(TAction Action) const {
        try {
            Action();
        } catch (const ESFSDamage& E) {
            Fail(E.Message());
        }
    }

    [[noreturn]] void RefuseWriting() const {
        throw EWriteError(Format("%s: %s: an archive entry cannot be written; archives are written whole",
                                 FFileName.c_str(), FEntryPath.c_str()));
    }

    void ReadPacked(const TGSFSBlock& Block) {
        FPacked.resize(Block.PackedSize);
        FStored->Read(Block.DataOffset, FPacked.data(), Block.PackedSize);
    }

    void LoadBlock(std::size_t Index) {
        if (Index == FLoadedBlock) return;
        const auto& Blocks = FBlocks->GetBlocks();
        if (Index >= Blocks.size()) throw ESFSDamage("read past the last block");
        FLoadedBlock = SIZE_MAX;
        const TGSFSBlock& Block = Blocks[Index];
        ReadPacked(Block);
        FBlock.resize(Block.TrueSize);
        SFSDecodeBlock(FBlocks->GetLevel(), Block, FPacked.data(), FBlock.data());
        FLoadedBlock = Index;
    }

    std::string FFileName;
    std::string FEntryPath;
    std::unique_ptr<TGSFSStoredBytes> FStored;
    std::unique_ptr<TGSFSBlockTable> FBlocks;
    std::vector<std::uint8_t> FPacked;
    std::vector<std::uint8_t> FBlock;
    std::size_t FLoadedBlock = SIZE_MAX;
    std::int64_t FPosition = 0;
};

// Further parts live beside the first; their names are matched ignoring case when no file has
// the exact name, as every name in a plain folder is.
std::unique_ptr<TGStream> OpenSiblingPart(const fs::path& Folder, const std::string& Name) {
    std::error_code Code;
    fs::path Path = Folder / Name;
    if (!fs::is_regular_file(Path, Code)) {
        Path.clear();
        const std::string Wanted = LowerAscii(Name);
        for (const auto& Entry : fs::directory_iterator(Folder.empty() ? fs::path(".") : Folder, Code))
            if (LowerAscii(Entry.path().filename().string()) == Wanted && Entry.is_regular_file(Code)) {
                Path = Entry.path();
                break;
            }
        if (Path.empty()) return nullptr;
    }
    return std::make_unique<TGSFSFileReader>(Path.string());
}

// Page PageNo of a map chain, checked; Fail (which raises) receives the problem.
template <typename TFail>
const std::uint8_t* ViewMapPage(TGSFSPageFile& PageFile, std::int32_t PageNo,
                                std::vector<std::uint8_t>& Scratch, TGSFSPageHeader& Header,
                                const TFail& Fail) {
    if (PageNo == SFSNoPage) Fail(InvalidMapPage);
    TGSFSPageStatus Status = psOK;
    const std::uint8_t* Page = PageFile.ViewPage(PageNo, PageFile.GetPageDataSize(), Scratch, Header, Status);
    if (!Page) Fail(Format("%s (map %s)", InvalidMapPage, SFSPageProblem(PageNo, Status).c_str()));
    return Page;
}

// The data page number at Entry of a map page, which must be a page of the archive's page space.
template <typename TFail>
std::int32_t CheckedDataPage(const TGSFSArchiveHeader& H, const std::uint8_t* Entry, const TFail& Fail) {
    const auto DataPage = static_cast<std::int32_t>(GetLE32(Entry));
    if (DataPage < H.HDRPageCount || DataPage >= H.TOTALPageCount)
        Fail(Format("%s (data page %d)", InvalidMapPage, DataPage));
    return DataPage;
}

TGSFSEntryInfo MakeInfo(const TGSFSDirectoryElement& E) {
    TGSFSEntryInfo Info;
    Info.Name = E.FileName;
    Info.IsDirectory = E.IsFolder != 0;
    Info.Size = E.IsFolder ? 0 : static_cast<std::uint64_t>(E.FileSize);
    Info.Attributes = E.IsFolder ? E.Attributes | sfaDirectory : E.Attributes & ~std::uint32_t(sfaDirectory);
    Info.Time = SFSFileTimeToDos(E.LastModifiedTime);
    return Info;
}

} // namespace

// Page lists of recently opened files: reading a page map costs a page read per 1,000 data pages,
// and resources are often opened again. Emptied when it grows beyond its size.
class TGSFSPageMapCache {
public:
    static constexpr std::size_t Capacity = 100;
    std::shared_ptr<const TGPageList> Get(int Index) const {
        const auto Found = FMaps.find(Index);
        return Found == FMaps.end() ? nullptr : Found->second;
    }
    void Put(int Index, std::shared_ptr<const TGPageList> Pages) {
        if (FMaps.size() >= Capacity) FMaps.clear();
        FMaps[Index] = std::move(Pages);
    }

private:
    std::map<int, std::shared_ptr<const TGPageList>> FMaps;
};

TGSFSArchive::TGSFSArchive(std::shared_ptr<TGSFSPageFile> PageFile)
    : FPageFile(std::move(PageFile)), FDirectory(std::make_unique<TGSFSDirectory>(*FPageFile)),
      FPageMaps(std::make_unique<TGSFSPageMapCache>()) {}

TGSFSArchive::~TGSFSArchive() = default;

std::unique_ptr<TGSFSArchive> TGSFSArchive::Open(const std::string& FileName) {
    std::error_code Code;
    if (!fs::exists(FileName, Code))
        throw ESFSError(FileName, Format("File '%s' not found", FileName.c_str()));
    const fs::path Folder = fs::path(FileName).parent_path();
    try {
        auto PageFile = std::make_shared<TGSFSPageFile>(
            std::make_unique<TGSFSFileReader>(FileName), FileName,
            [Folder](const std::string& Name) { return OpenSiblingPart(Folder, Name); });
        return std::unique_ptr<TGSFSArchive>(new TGSFSArchive(std::move(PageFile)));
    } catch (const ESFSError&) {
        throw;
    } catch (const EStreamError& E) {
        // A folder, a file without read permission, a failing disk: still the archive's failure.
        throw ESFSError(FileName, E.Message());
    }
}

std::unique_ptr<TGSFSArchive> TGSFSArchive::Open(std::unique_ptr<TGStream> Stream,
                                                 const std::string& FileName) {
    auto PageFile = std::make_shared<TGSFSPageFile>(std::move(Stream), FileName, nullptr);
    return std::unique_ptr<TGSFSArchive>(new TGSFSArchive(std::move(PageFile)));
}

const std::string& TGSFSArchive::GetFileName() const {
    return FPageFile->GetFileName();
}

const TGSFSArchiveHeader& TGSFSArchive::GetHeader() const {
    return FPageFile->GetHeader();
}

std::optional<TGSFSEntryInfo> TGSFSArchive::Find(std::string_view Path) const {
    const int Index = FDirectory->Find(Path);
    if (Index == TGSFSDirectory::NotFound) return std::nullopt;
    if (Index == TGSFSDirectory::Root) {
        TGSFSEntryInfo Root;
        Root.IsDirectory = true;
        Root.Attributes = sfaDirectory;
        return Root;
    }
    return MakeInfo(FDirectory->GetElement(Index));
}

std::vector<TGSFSEntryInfo> TGSFSArchive::List(std::string_view FolderPath) const {
    if (FolderPath.size() > 1 && (FolderPath.back() == '\\' || FolderPath.back() == '/'))
        FolderPath.remove_suffix(1);
    const int Folder = FDirectory->Find(FolderPath);
    std::vector<TGSFSEntryInfo> Result;
    if (Folder == TGSFSDirectory::NotFound ||
        (Folder != TGSFSDirectory::Root && !FDirectory->GetElement(Folder).IsFolder))
        return Result;
    for (int Index : FDirectory->GetChildren(Folder))
        Result.push_back(MakeInfo(FDirectory->GetElement(Index)));
    return Result;
}

int TGSFSArchive::FindFileIndex(std::string_view Path) const {
    const int Index = FDirectory->Find(Path);
    if (Index == TGSFSDirectory::NotFound)
        throw ESFSError(GetFileName(),
                        Format("File '%s' not found", TGSFSDirectory::Printable(Path).c_str()));
    if (Index == TGSFSDirectory::Root || FDirectory->GetElement(Index).IsFolder)
        throw ESFSError(GetFileName(),
                        Format("%s: is a folder, not a file", TGSFSDirectory::Printable(Path).c_str()));
    return Index;
}

std::unique_ptr<TGStream> TGSFSArchive::OpenEntry(int Index, bool RefusePPMd) const {
    const TGSFSDirectoryElement& E = FDirectory->GetElement(Index);
    const std::string EntryPath = FDirectory->GetPath(Index);
    const auto Fail = [&](const std::string& Problem) {
        throw ESFSError(GetFileName(), EntryPath + ": " + Problem);
    };
    if (E.EncMethod != 0) Fail("the entry is password-protected, and archives are read without a password");

    std::shared_ptr<const TGPageList> Pages = FPageMaps->Get(Index);
    if (!Pages) {
        const std::uint32_t DataSize = FPageFile->GetPageDataSize();
        const std::uint32_t PerMap = DataSize / 4;
        const auto Size = static_cast<std::uint64_t>(E.FileSize);
        // The directory bounded the size by the archive's page count, so these stay small.
        const std::size_t Count = static_cast<std::size_t>((Size + DataSize - 1) / DataSize);
        const std::size_t MapCount = (Count + PerMap - 1) / PerMap;
        const TGSFSArchiveHeader& H = FPageFile->GetHeader();
        auto List = std::make_shared<TGPageList>();
        List->reserve(Count);
        std::vector<std::uint8_t> Scratch;
        std::int32_t PageNo = E.FirstMapPageNo;
        for (std::size_t Map = 0; Map < MapCount; ++Map) {
            TGSFSPageHeader Header;
            const std::uint8_t* Page = ViewMapPage(*FPageFile, PageNo, Scratch, Header, Fail);
            const std::size_t Take = std::min<std::size_t>(PerMap, Count - List->size());
            for (std::size_t I = 0; I < Take; ++I)
                List->push_back(CheckedDataPage(H, Page + SFSPageHeaderSize + 4 * I, Fail));
            PageNo = Header.NextPageNo;
        }
        Pages = List;
        FPageMaps->Put(Index, Pages);
    }
    auto Stream = std::make_unique<TGSFSContentStream>(
        GetFileName(), EntryPath,
        std::make_unique<TGSFSStoredBytes>(FPageFile, std::move(Pages),
                                           static_cast<std::uint64_t>(E.FileSize)));
    if (RefusePPMd) Stream->RefusePPMd();
    return Stream;
}

std::string TGSFSArchive::ReadAll(std::string_view Path) const {
    const std::unique_ptr<TGStream> Stream = OpenEntry(FindFileIndex(Path), true);
    return static_cast<TGSFSContentStream&>(*Stream).ReadEverything();
}

std::unique_ptr<TGStream> TGSFSArchive::OpenStream(std::string_view Path) const {
    return OpenEntry(FindFileIndex(Path), true);
}

TGSFSContentInfo TGSFSArchive::GetContentInfo(std::string_view Path) const {
    return DescribeEntry(FindFileIndex(Path));
}

TGSFSContentInfo TGSFSArchive::DescribeEntry(int Index) const {
    const TGSFSDirectoryElement& E = FDirectory->GetElement(Index);
    const std::uint32_t DataSize = FPageFile->GetPageDataSize();
    const auto Size = static_cast<std::uint64_t>(E.FileSize);
    if (E.EncMethod != 0 || Size > DataSize) {
        const std::unique_ptr<TGStream> Stream = OpenEntry(Index, false);
        return static_cast<TGSFSContentStream&>(*Stream).GetInfo();
    }
    // Stored bytes that fit one data page: its one map page and the data page are viewed and
    // checked exactly as opening the stream reads them, without building a page list or a stream.
    TGSFSContentInfo Info;
    Info.StoredSize = Info.ContentSize = Size;
    if (Size == 0) return Info;
    const auto Fail = [&](const std::string& Problem) {
        throw ESFSError(GetFileName(), FDirectory->GetPath(Index) + ": " + Problem);
    };
    std::vector<std::uint8_t> MapScratch, DataScratch; // used only where pages are not mapped
    TGSFSPageHeader Header;
    const std::uint8_t* Map = ViewMapPage(*FPageFile, E.FirstMapPageNo, MapScratch, Header, Fail);
    const std::int32_t DataPage = CheckedDataPage(FPageFile->GetHeader(), Map + SFSPageHeaderSize, Fail);
    TGSFSPageStatus Status = psOK;
    const std::uint8_t* Page = FPageFile->ViewPage(DataPage, DataSize, DataScratch, Header, Status);
    if (!Page) Fail(SFSPageProblem(DataPage, Status));
    const std::uint8_t* Stored = Page + SFSPageHeaderSize;
    if (!TGSFSBlockTable::IsBlockStream(Stored, Size)) return Info;
    try {
        const TGSFSBlockTable Blocks(
            [&](std::uint64_t Offset, std::uint8_t* Buffer, std::size_t Count) {
                if (Offset > Size || Count > Size - Offset)
                    throw ESFSDamage("read past the end of the stored bytes");
                std::memcpy(Buffer, Stored + Offset, Count);
            },
            Size);
        Info.ContentSize = Blocks.GetContentSize();
        Info.CompressionLevel = Blocks.GetLevel();
        Info.BlockCount = static_cast<std::uint32_t>(Blocks.GetBlocks().size());
    } catch (const ESFSDamage& Damage) {
        Fail(Damage.Message());
    }
    return Info;
}

void TGSFSArchive::VisitTree(const TGSFSTreeVisitor& Visit) const {
    std::string Path;
    VisitFolder(TGSFSDirectory::Root, Path, Visit);
}

void TGSFSArchive::VisitFolder(int Folder, std::string& Path, const TGSFSTreeVisitor& Visit) const {
    const std::size_t Prefix = Path.size();
    for (const int Index : FDirectory->GetChildren(Folder)) {
        const TGSFSDirectoryElement& E = FDirectory->GetElement(Index);
        Path.resize(Prefix);
        if (Prefix > 0) Path += '\\';
        Path += E.FileName;
        const TGSFSEntryInfo Info = MakeInfo(E);
        if (Info.IsDirectory) {
            Visit(Path, Info, nullptr);
            VisitFolder(Index, Path, Visit);
        } else {
            const TGSFSContentInfo Content = DescribeEntry(Index);
            Visit(Path, Info, &Content);
        }
    }
    Path.resize(Prefix);
}
