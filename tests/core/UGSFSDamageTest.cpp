// Damaged archives: one table of mutations of a good archive with the message each must give, and
// random damage that must only ever raise. Mutations that should reach a check behind the page
// check values fix those values up, as a careful forger would.

#include "SFSTestSupport.h"
#include "UGSFS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <unistd.h>

namespace {

// Every page is 1024 bytes: a 32-byte page header, then DataSize = 992 data bytes.
constexpr std::uint32_t PageSize = 1024;
constexpr std::uint32_t DataSize = PageSize - 32;
constexpr std::size_t Base = 280; // the part header before page 0

// Entries of the good archive, in directory order.
enum : int { eFolder, eSub, eSmall, eBig, eEmpty };

const std::string& GoodArchive() {
    // Built once and shared by every test; each TGImage then copies it.
    static const std::string Bytes = [] {
        TGSFSWriter Writer({PageSize, 4, zlibNormal});
        Writer.AddFolder("Folder\\Sub");
        Writer.AddFile("Folder\\a.txt", Text(3000, 1));
        // 1100000 bytes make one full block of 1048576 bytes and a second block of 51424.
        Writer.AddFile("big.bin", Text(1100000, 2)); // two blocks
        Writer.AddFile("e.txt", "");
        return Writer.SaveToString();
    }();
    return Bytes;
}

// An archive's bytes with the format's positions at hand.
struct TGImage {
    // Each image starts as a fresh copy of the good archive, so damages never add up.
    std::string Bytes = GoodArchive();

    std::uint8_t* At(std::size_t Offset) { return reinterpret_cast<std::uint8_t*>(Bytes.data()) + Offset; }
    // The archive header starts right after the part header, at Base. It is decoded afresh on each
    // call, so earlier edits show.
    TGSFSArchiveHeader Header() { return DecodeArchiveHeader(At(Base)); }
    void SetHeader(const std::function<void(TGSFSArchiveHeader&)>& Change) {
        TGSFSArchiveHeader H = Header();
        Change(H);
        EncodeArchiveHeader(H, At(Base));
    }
    // Page 4, for example, starts at 280 + 4 * 1024 = 4376.
    std::size_t Page(std::int32_t N) { return Base + static_cast<std::size_t>(N) * PageSize; }
    std::uint8_t* Data(std::int32_t N) { return At(Page(N) + 32); }
    TGSFSPageHeader PageHeader(std::int32_t N) { return DecodePageHeader(At(Page(N))); }
    void SetPageHeader(std::int32_t N, const std::function<void(TGSFSPageHeader&)>& Change) {
        TGSFSPageHeader H = PageHeader(N);
        Change(H);
        EncodePageHeader(H, At(Page(N)));
    }
    // Recomputes page N's check value, as if the damage had been written by the archive's writer.
    void Fix(std::int32_t N, std::size_t Checked = DataSize) {
        // Only the first Checked data bytes enter the value. Directory pages use 512 of them;
        // other pages use all 992.
        SetPageHeader(N, [&](TGSFSPageHeader& H) { H.CRC = SFSXorCheck(Data(N), Checked); });
    }
    std::vector<std::int32_t> DirPages() {
        std::vector<std::int32_t> Pages;
        // Follows NextPageNo from the header's first directory page and stops after five pages,
        // one per entry of the good archive. It looks for no end marker.
        for (std::int32_t N = Header().DIRFirstPageNo; Pages.size() < 5; N = PageHeader(N).NextPageNo)
            Pages.push_back(N);
        return Pages;
    }
    // With 1024-byte pages a directory page holds one entry.
    TGSFSDirectoryElement Entry(int I) {
        return DecodeDirectoryElement(Data(DirPages()[static_cast<std::size_t>(I)]));
    }
    void SetEntry(int I, const std::function<void(TGSFSDirectoryElement&)>& Change) {
        TGSFSDirectoryElement E = Entry(I);
        Change(E);
        const std::int32_t N = DirPages()[static_cast<std::size_t>(I)];
        EncodeDirectoryElement(E, Data(N));
        // A directory page's check covers only its first 512 data bytes.
        Fix(N, 512);
    }
    std::int32_t MapPage(int I) { return Entry(I).FirstMapPageNo; }
    std::int32_t DataPage(int I, std::size_t K) {
        // The map page's data is an array of little-endian 32-bit page numbers. Slot K names the
        // page that holds the stored bytes from K * 992 on.
        return static_cast<std::int32_t>(GetLE32(Data(MapPage(I)) + 4 * K));
    }
    // The byte at Offset of entry I's stored stream.
    std::uint8_t* Stored(int I, std::size_t Offset) {
        // Offset 5000, for example, is slot 5000 / 992 = 5, at byte 5000 - 4960 = 40 of that page.
        return Data(DataPage(I, Offset / DataSize)) + Offset % DataSize;
    }
    // Recomputes the check of the page holding Offset, so the damage passes the page check and
    // reaches block decoding.
    void FixStored(int I, std::size_t Offset) { Fix(DataPage(I, Offset / DataSize)); }
    void SetStored32(int I, std::size_t Offset, std::uint32_t Value) {
        PutLE32(Stored(I, Offset), Value);
        FixStored(I, Offset);
    }
};

struct TGDamage {
    // The label shown by SCOPED_TRACE.
    const char* What;
    std::function<void(TGImage&)> Damage;
    const char* Entry;   // nullptr: opening fails; otherwise reading this entry fails
    const char* Message; // a part of what() after "fixture: "
};

const std::vector<TGDamage>& Damages() {
    // The stored stream's layout, as these cases use it: the 32-bit word at 4 is the block size
    // and byte 20 is the compression level. The first block header starts at 128 with its
    // compressed byte count, followed by its content size at +4, its check value at +8 and the
    // position of the next header at +12. The compressed bytes follow at 128 + 16.
    static const std::vector<TGDamage> Table = {
        // Finding the archive and its header.
        {"shorter than any archive", [](TGImage& I) { I.Bytes.resize(287); }, nullptr,
         "File fixture has corrupted header."},
        {"no part signature", [](TGImage& I) { I.Bytes[3] = 'X'; }, nullptr,
         "File fixture has corrupted header."},
        {"no archive signature", [](TGImage& I) { I.Bytes[Base + 2] = 'X'; }, nullptr,
         "File fixture has corrupted header."},
        {"part size too small", [](TGImage& I) { PutLE64(I.At(8), 379); }, nullptr,
         "File fixture has corrupted header."},
        {"part size below the stub",
         [](TGImage& I) {
             // The 1000 stub bytes move the part header to offset 1000, so its size field, at 8 in
             // the header, is now at 1008.
             I.Bytes = std::string(1000, 's') + I.Bytes;
             PutLE64(I.At(1008), 1200);
         },
         nullptr, "File fixture has corrupted header."},
        {"further parts named in memory", [](TGImage& I) { std::memcpy(I.At(16), "next.s01", 8); }, nullptr,
         "File fixture has corrupted header."},
        {"part name unterminated", [](TGImage& I) { std::memset(I.At(16), 'n', 261); }, nullptr,
         "File fixture has corrupted header."},
        {"header check value", [](TGImage& I) { I.Bytes[Base + 240] ^= 1; }, nullptr,
         "TSingleFileSystem.LoadHeader - Invalid SFS file, header is corrupted."},
        {"page size below the minimum", [](TGImage& I) { I.SetHeader([](auto& H) { H.PageSize = 543; }); },
         nullptr, "TPageFileManager.Create - page size should be >= 544bytes ."},
        {"no pages per extent", [](TGImage& I) { I.SetHeader([](auto& H) { H.ExtentPageCount = 0; }); },
         nullptr, "TPageFileManager.Create - extent page count should be >= 1 Page."},
        {"password-protected", [](TGImage& I) { I.SetHeader([](auto& H) { H.EncMethod = 1; }); }, nullptr,
         "TSingleFileSystem.Create - invalid password specified, file name = \"fixture\""},
        {"no header page", [](TGImage& I) { I.SetHeader([](auto& H) { H.HDRPageCount = 0; }); }, nullptr,
         "header is corrupted. (page counts"},
        {"page count beyond the file",
         [](TGImage& I) { I.SetHeader([](auto& H) { H.TOTALPageCount = INT32_MAX; }); }, nullptr,
         "the archive is truncated: its header counts 2147483647 pages"},
        {"truncated file", [](TGImage& I) { I.Bytes.resize(I.Bytes.size() - 1); }, nullptr,
         "the archive is truncated"},
        {"more entries than directory pages",
         [](TGImage& I) { I.SetHeader([](auto& H) { H.DIRElementsCount = H.DIRPageCount + 1; }); }, nullptr,
         "(6 directory entries in 5 directory pages)"},
        {"free-space pages missing", [](TGImage& I) { I.SetHeader([](auto& H) { H.PFSPageCount = 0; }); },
         nullptr, "TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!"},
        {"allocation pages missing", [](TGImage& I) { I.SetHeader([](auto& H) { H.GAMPageCount = -1; }); },
         nullptr, "TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!"},
        // The directory.
        {"directory page damaged", [](TGImage& I) { I.Data(I.DirPages()[1])[7] ^= 0x40; }, nullptr,
         "TDIRManager.Load - can not load page, pageNo = 4 (page 4: check value mismatch (error -11))"},
        {"directory chain too short",
         [](TGImage& I) {
             // The fifth directory page ends the chain while the header counts six pages.
             I.SetPageHeader(I.DirPages()[4], [](auto& H) { H.NextPageNo = -1; });
             I.SetHeader([](auto& H) { H.DIRPageCount = 6; });
         },
         nullptr,
         "TDIRManager.Load - can not load page, pageNo = -1 (the chain of directory pages ends early)"},
        {"directory chain loops",
         [](TGImage& I) {
             // The first directory page, page 3 in the expected message, names itself as the next
             // page.
             const auto First = I.DirPages()[0];
             I.SetPageHeader(First, [&](auto& H) { H.NextPageNo = First; });
         },
         nullptr, "TDIRManager.Load - can not load page, pageNo = 3 (the chain of directory pages loops)"},
        {"directory outside the archive",
         [](TGImage& I) { I.SetHeader([](auto& H) { H.DIRFirstPageNo = H.TOTALPageCount; }); }, nullptr,
         "not a page of the archive (error -1)"},
        {"directory on the header page",
         [](TGImage& I) { I.SetHeader([](auto& H) { H.DIRFirstPageNo = 0; }); }, nullptr,
         "TDIRManager.Load - can not load page, pageNo = 0"},
        {"parent outside the directory",
         [](TGImage& I) { I.SetEntry(eSmall, [](auto& E) { E.ParentID = 50; }); }, nullptr,
         "directory entry 2 (\"a.txt\") has a parent 50 outside the directory"},
        {"parent chain loops", [](TGImage& I) { I.SetEntry(eFolder, [](auto& E) { E.ParentID = eSub; }); },
         nullptr, "its parent chain loops"},
        {"own parent", [](TGImage& I) { I.SetEntry(eSub, [](auto& E) { E.ParentID = eSub; }); }, nullptr,
         "directory entry 1 (\"Sub\") is its own ancestor"},
        {"parent is a file", [](TGImage& I) { I.SetEntry(eSub, [](auto& E) { E.ParentID = eSmall; }); },
         nullptr, "directory entry 1 (\"Sub\") has a parent 2 that is not a folder"},
        {"name unterminated",
         [](TGImage& I) {
             I.SetEntry(eBig, [](auto&) {});
             // 260 bytes of 'A' from offset 224 of the entry leave the name with no terminator.
             // Since 224 + 260 = 484, they stay inside the 512 checked bytes, whose check is then
             // recomputed.
             std::memset(I.Data(I.DirPages()[eBig]) + 224, 'A', 260);
             I.Fix(I.DirPages()[eBig], 512);
         },
         nullptr, "directory entry 3 has an invalid name"},
        {"separator in a name", [](TGImage& I) { I.SetEntry(eBig, [](auto& E) { E.FileName = "..\\x"; }); },
         nullptr, "directory entry 3 has an invalid name \"..\\x\""},
        {"name \"..\"", [](TGImage& I) { I.SetEntry(eBig, [](auto& E) { E.FileName = ".."; }); }, nullptr,
         "directory entry 3 has an invalid name \"..\""},
        {"empty name", [](TGImage& I) { I.SetEntry(eBig, [](auto& E) { E.FileName = ""; }); }, nullptr,
         "directory entry 3 has an invalid name \"\""},
        {"control character in a name",
         [](TGImage& I) { I.SetEntry(eBig, [](auto& E) { E.FileName = "a\nb"; }); }, nullptr,
         "directory entry 3 has an invalid name \"a?b\""},
        {"size beyond the archive",
         [](TGImage& I) { I.SetEntry(eBig, [](auto& E) { E.FileSize = INT64_MAX; }); }, nullptr,
         "has a size of 9223372036854775807 bytes, which the archive cannot hold"},
        {"negative size", [](TGImage& I) { I.SetEntry(eBig, [](auto& E) { E.FileSize = -1; }); }, nullptr,
         "has a size of -1 bytes"},
        // Page maps and data pages.
        {"no page map", [](TGImage& I) { I.SetEntry(eSmall, [](auto& E) { E.FirstMapPageNo = -1; }); },
         "Folder\\a.txt", "TUserFilePageMapManager.GetMaps - Invalid page No in map chain."},
        {"page map outside the archive",
         [](TGImage& I) { I.SetEntry(eSmall, [](auto& E) { E.FirstMapPageNo = 100000; }); }, "Folder\\a.txt",
         "Invalid page No in map chain. (map page 100000: not a page of the archive (error -1))"},
        {"data page outside the archive",
         [](TGImage& I) {
             // The first map slot, for data bytes 0 to 991, now names a page far past the archive.
             // The map page's check is refreshed, so only the page number is wrong.
             PutLE32(I.Data(I.MapPage(eSmall)), 999999);
             I.Fix(I.MapPage(eSmall));
         },
         "Folder\\a.txt", "Invalid page No in map chain. (data page 999999)"},
        {"page map damaged", [](TGImage& I) { I.Data(I.MapPage(eBig))[5] ^= 1; }, "big.bin",
         "check value mismatch (error -11)"},
        {"data page damaged", [](TGImage& I) { *I.Stored(eBig, 5000) ^= 0x10; }, "big.bin",
         "check value mismatch (error -11)"},
        // A small entry's two pages are checked whole, also where its bytes do not reach.
        {"page map damaged where no page number is used",
         [](TGImage& I) { I.Data(I.MapPage(eSmall))[500] ^= 1; }, "Folder\\a.txt",
         "check value mismatch (error -11)"},
        {"data page damaged after the stored bytes",
         [](TGImage& I) { I.Data(I.DataPage(eSmall, 0))[DataSize - 1] ^= 0x10; }, "Folder\\a.txt",
         "check value mismatch (error -11)"},
        {"CRC-16 page check",
         [](TGImage& I) {
             // The right XOR, announced as a CRC-16: the page must be checked by the type it names.
             I.SetPageHeader(I.DataPage(eBig, 2), [](auto& H) { H.CrcType = ctCrc16; });
         },
         "big.bin", "page 13: check value mismatch (error -11)"},
        {"data page encrypted",
         [](TGImage& I) { I.SetPageHeader(I.DataPage(eBig, 3), [](auto& H) { H.EncType = 1; }); }, "big.bin",
         "encrypted, and archives are read without a password (error -12)"},
        {"entry password-protected", [](TGImage& I) { I.SetEntry(eBig, [](auto& E) { E.EncMethod = 1; }); },
         "big.bin", "the entry is password-protected"},
        // Block streams.
        {"block check value",
         [](TGImage& I) { I.SetStored32(eSmall, 128 + 8, GetLE32(I.Stored(eSmall, 136)) ^ 1); },
         "Folder\\a.txt", "TSFSAdvancedFileStream.LoadBlock - decompression crc error."},
        {"block size short by one", [](TGImage& I) { I.SetStored32(eSmall, 128 + 4, 2999); }, "Folder\\a.txt",
         "TSFSAdvancedFileStream.LoadBlock - decompression error, invalid size."},
        {"block size long by one", [](TGImage& I) { I.SetStored32(eSmall, 128 + 4, 3001); }, "Folder\\a.txt",
         "TSFSAdvancedFileStream.LoadBlock - decompression error, invalid size."},
        {"compressed bytes damaged",
         [](TGImage& I) {
             *I.Stored(eSmall, 128 + 16 + 40) ^= 0xFF;
             I.FixStored(eSmall, 128 + 16 + 40);
         },
         "Folder\\a.txt", "TSFSAdvancedFileStream.LoadBlock - decompression error."},
        {"compressed bytes cut short",
         [](TGImage& I) { I.SetStored32(eSmall, 128, GetLE32(I.Stored(eSmall, 128)) - 20); }, "Folder\\a.txt",
         "TSFSAdvancedFileStream.LoadBlock - decompression error."},
        {"stored block of another size",
         [](TGImage& I) {
             *I.Stored(eSmall, 20) = 0;
             I.FixStored(eSmall, 20);
         },
         "Folder\\a.txt", "TSFSAdvancedFileStream.LoadBlock - decompression error, invalid size."},
        {"no block size", [](TGImage& I) { I.SetStored32(eBig, 4, 0); }, "big.bin",
         "the block stream has an impossible block size of 0 bytes"},
        {"huge block size", [](TGImage& I) { I.SetStored32(eBig, 4, 0x7FFFFFFF); }, "big.bin",
         "impossible block size of 2147483647 bytes"},
        {"block beyond the stream", [](TGImage& I) { I.SetStored32(eBig, 128, 0x7FFFFFF0); }, "big.bin",
         "block 0: its 2147483632 compressed bytes reach past the end of the stream"},
        {"next block header going back", [](TGImage& I) { I.SetStored32(eBig, 128 + 12, 130); }, "big.bin",
         "block 0: the next block header at 130 lies inside it or before it"},
        {"first block not full", [](TGImage& I) { I.SetStored32(eBig, 128 + 4, 1000); }, "big.bin",
         "block 0: 1000 content bytes in blocks of 1048576"},
        {"block larger than the block size", [](TGImage& I) { I.SetStored32(eSmall, 128 + 4, 1048577); },
         "Folder\\a.txt", "block 0: 1048577 content bytes in blocks of 1048576"},
        {"unknown compression level",
         [](TGImage& I) {
             *I.Stored(eBig, 20) = 12;
             // Byte 20 is the compression level, and 12 is not a level the reader knows.
             I.FixStored(eBig, 20);
         },
         "big.bin", "the block stream has an unknown compression level 12"},
        {"PPMd compression",
         [](TGImage& I) {
             *I.Stored(eBig, 20) = ppmMax;
             I.FixStored(eBig, 20);
         },
         "big.bin", "compressed with PPMd (ppmMax), which this program cannot read"},
    };
    return Table;
}

std::unique_ptr<TGSFSArchive> Open(const std::string& Bytes) {
    // Every message from an archive opened here starts with fixture, the name given to the stream.
    return TGSFSArchive::Open(std::make_unique<TGMemoryStream>(Bytes), "fixture");
}

// Reads every entry through ReadAll and through a stream; answers the number of bytes.
std::uint64_t ReadEverything(const TGSFSArchive& Archive, const std::string& Folder = "") {
    std::uint64_t Bytes = 0;
    // Folders are walked recursively, building paths with backslashes. Each file is counted twice,
    // once by ReadAll and once through the stream.
    for (const TGSFSEntryInfo& Entry : Archive.List(Folder)) {
        const std::string Path = Folder.empty() ? Entry.Name : Folder + "\\" + Entry.Name;
        if (Entry.IsDirectory) {
            Bytes += ReadEverything(Archive, Path);
            continue;
        }
        Bytes += Archive.ReadAll(Path).size();
        const auto Stream = Archive.OpenStream(Path);
        char Chunk[65536];
        // Read answers 0 at the end of the stream, which ends the loop; an empty file adds
        // nothing.
        while (const std::size_t Got = Stream->Read(Chunk, sizeof Chunk))
            Bytes += Got;
    }
    return Bytes;
}

} // namespace

TEST(TGSFSDamageTest, EachDamageGivesItsMessageNamingFileAndEntry) {
    // The good archive must read fully first: 2 * (3000 + 1100000) = 2206000 bytes, with e.txt
    // adding 0.
    EXPECT_EQ(ReadEverything(*Open(GoodArchive())), 2 * (3000 + 1100000));
    for (const TGDamage& Damage : Damages()) {
        SCOPED_TRACE(Damage.What);
        TGImage Image;
        Damage.Damage(Image);
        // A damage that left the bytes unchanged would test nothing.
        ASSERT_NE(Image.Bytes, GoodArchive());
        std::string Text;
        try {
            const auto Archive = Open(Image.Bytes);
            // Damage that names no entry must already fail in Open.
            if (!Damage.Entry) {
                ADD_FAILURE() << "opened";
                continue;
            }
            ReadEverything(*Archive);
            ADD_FAILURE() << "read";
            continue;
        } catch (const ESFSError& E) {
            Text = E.what();
        }
        const std::string Expected =
            "fixture: " + std::string(Damage.Entry ? Damage.Entry + std::string(": ") : "");
        EXPECT_EQ(Text.rfind(Expected, 0), 0u) << Text;
        EXPECT_NE(Text.find(Damage.Message), std::string::npos) << Text;
        // Messages stay on one line.
        EXPECT_EQ(Text.find_first_of("\r\n"), std::string::npos) << Text;
        if (Damage.Entry) {
            // A stream reports the same damage, when it opens or when it reads.
            const auto Archive = Open(Image.Bytes);
            EXPECT_THROW(
                {
                    const auto Stream = Archive->OpenStream(Damage.Entry);
                    Stream->ReadAll();
                },
                ESFSError);
        }
    }
}

TEST(TGSFSDamageTest, RandomDamageOnlyEverRaises) {
    // A smaller archive, so that many variants run quickly; half of them get their check values
    // fixed, which lets the damage reach every structure behind them.
    TGSFSWriter Writer({544, 2, zlibFastest});
    // Pages of 544 bytes, the smallest size the page-size case allows, leave 512 data bytes each.
    Writer.AddFile("a\\b\\c.txt", Text(3000, 3));
    Writer.AddFile("d.bin", Text(600000, 4));
    Writer.AddFile("e.txt", "short");
    const std::string Good = Writer.SaveToString();
    const auto Archive = Open(Good);
    // Total comes from the undamaged archive and bounds the pages refreshed below.
    const std::int32_t Total = Archive->GetHeader().TOTALPageCount;

    // A fixed seed makes every run damage the same bytes.
    std::mt19937 Random(20240601);
    int Failures = 0;
    for (int Round = 0; Round < 400; ++Round) {
        std::string Bytes = Good;
        // Each round makes 1 to 4 hits. A hit flips one bit, writes a random 32-bit word, writes
        // all ones or all zeros, or, one time in eight, cuts the archive at Offset.
        for (int Hits = 1 + static_cast<int>(Random() % 4); Hits > 0; --Hits) {
            const std::size_t Offset = Random() % Bytes.size();
            switch (Random() % 4) {
            case 0:
                Bytes[Offset] = static_cast<char>(Bytes[Offset] ^ (1 << (Random() % 8)));
                break;
            case 1:
                // Word writes that would run past the end are skipped.
                if (Offset + 4 <= Bytes.size())
                    PutLE32(reinterpret_cast<std::uint8_t*>(Bytes.data()) + Offset,
                            static_cast<std::uint32_t>(Random()));
                break;
            case 2:
                if (Offset + 4 <= Bytes.size())
                    PutLE32(reinterpret_cast<std::uint8_t*>(Bytes.data()) + Offset,
                            Random() % 2 ? 0xFFFFFFFFu : 0u);
                break;
            default:
                if (Random() % 8 == 0) Bytes.resize(Offset);
                break;
            }
        }
        // On odd rounds where no cut happened, every page after page 0 is declared XOR-checked and
        // gets its check refreshed, and then so does the archive header. This lets the damage
        // reach the structures behind those checks.
        if (Round % 2 == 1 && Bytes.size() == Good.size()) {
            auto* P = reinterpret_cast<std::uint8_t*>(Bytes.data());
            for (std::int32_t N = 1; N < Total; ++N) {
                // Same layout as above with 544-byte pages: the check value sits at byte 4 of the
                // page header and the check type at byte 10, with data from byte 32.
                std::uint8_t* Page = P + Base + static_cast<std::size_t>(N) * 544;
                // 512 data bytes a page, all of them checked (a directory page holds one entry).
                Page[10] = ctXor;
                PutLE32(Page + 4, SFSXorCheck(Page + 32, 512));
            }
            // The header's own check value lives at Base + 8.
            PutLE32(P + Base + 8, SFSArchiveHeaderCheck(P + Base));
        }
        try {
            ReadEverything(*Open(Bytes));
        } catch (const EStreamError&) {
            ++Failures;
        }
    }
    // More than 100 of the 400 rounds must raise, so the damage is not mostly harmless.
    EXPECT_GT(Failures, 100);
}

TEST(TGSFSDamageTest, TreesDeeperThanAnyPathAreRefused) {
    std::string Deep;
    // SFSMaxDepth folders named d, each inside the one before.
    for (int Level = 0; Level < SFSMaxDepth; ++Level)
        Deep += Level == 0 ? "d" : "\\d";
    TGSFSWriter Writer({PageSize, 4, sfsNone});
    // A file below the deepest allowed folder is refused when it is added.
    EXPECT_THROW(Writer.AddFile(Deep + "\\too-deep.txt", "x"), ESFSError);
    Writer.AddFolder("e");
    // e takes entry 0, and the chain of d takes entries 1 to SFSMaxDepth.
    Writer.AddFolder(Deep);
    TGImage Image;
    Image.Bytes = Writer.SaveToString();
    // The written archive opens, and the chain is found.
    EXPECT_TRUE(Open(Image.Bytes)->Find(Deep).has_value());
    // Hanging the chain below "e" makes its last folder one level too deep.
    Image.SetEntry(1, [](auto& E) { E.ParentID = 0; });
    try {
        Open(Image.Bytes);
        ADD_FAILURE() << "opened";
    } catch (const ESFSError& E) {
        // Entry 1024 is the last d, which the message places beyond 1024 levels once the chain
        // hangs under e.
        EXPECT_STREQ(E.what(), "fixture: directory entry 1024 (\"d\") lies deeper than 1024 levels");
    }
}

// The listing describes every file from the pages it reads (for a small entry its map page and its
// one data page, viewed in place when the archive is a mapped file): damage there must give the
// message reading gives, whether the archive is a file or bytes in memory. Damage only decoding
// finds (compressed bytes, block check values, PPMd) leaves the listing whole; damage in pages the
// listing does not read may leave it whole too, and otherwise gives reading's message.
TEST(TGSFSDamageTest, ListingChecksWhatItReadsFromFileAndMemory) {
    // The process id keeps concurrent runs from sharing the file.
    const std::string FileName =
        (std::filesystem::temp_directory_path() / ("gw-sfs-listing-" + std::to_string(::getpid()) + ".sfs"))
            .string();
    const auto Listing = [&](const std::string& Bytes, bool FromFile) {
        std::unique_ptr<TGSFSArchive> Archive;
        if (FromFile) {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before Open reads it.
            std::ofstream(FileName, std::ios::binary | std::ios::trunc) << Bytes;
            Archive = TGSFSArchive::Open(FileName);
        } else {
            Archive = Open(Bytes);
        }
        std::string Lines;
        // VisitTree gives Content only for files. Each line holds the path, content size, stored
        // size, compression level and block count, or for a folder the path and a backslash.
        Archive->VisitTree(
            [&](std::string_view Path, const TGSFSEntryInfo& Entry, const TGSFSContentInfo* Content) {
                EXPECT_EQ(Entry.IsDirectory, Content == nullptr);
                Lines += std::string(Path) +
                         (Content ? " " + std::to_string(Content->ContentSize) + " " +
                                        std::to_string(Content->StoredSize) + " " +
                                        std::to_string(Content->CompressionLevel) + " " +
                                        std::to_string(Content->BlockCount)
                                  : "\\") +
                         "\n";
            });
        return Lines;
    };

    for (const bool FromFile : {false, true}) {
        SCOPED_TRACE(FromFile ? "from a file" : "from memory");
        const auto Good = Open(GoodArchive());
        // a.txt must fit one 992-byte data page, so its listing reads every page it has.
        const std::uint64_t SmallStored = Good->GetContentInfo("Folder\\a.txt").StoredSize;
        ASSERT_LE(SmallStored, DataSize) << "a.txt must fit one data page";
        const std::uint64_t BigStored = Good->GetContentInfo("big.bin").StoredSize;
        // e.txt lists as 0 0 -1 0: no content, no stored bytes, level -1 and no blocks. big.bin's
        // 1100000 bytes take 2 blocks.
        EXPECT_EQ(Listing(GoodArchive(), FromFile),
                  "Folder\\\nFolder\\Sub\\\nFolder\\a.txt 3000 " + std::to_string(SmallStored) + " 2 1\n" +
                      "big.bin 1100000 " + std::to_string(BigStored) + " 2 2\ne.txt 0 0 -1 0\n");

        for (const TGDamage& Damage : Damages()) {
            // Damage to the archive's header or directory fails at opening, so only damage to an
            // entry is listed.
            if (!Damage.Entry) continue;
            SCOPED_TRACE(Damage.What);
            TGImage Image;
            Damage.Damage(Image);
            const std::string Message = Damage.Message;
            // Every page of a.txt is read for the listing; of big.bin only those that hold its map
            // and block headers, so damage further in may or may not be seen.
            const bool AllPagesRead = std::string(Damage.Entry) == "Folder\\a.txt";
            // Damage in big.bin, or damage found only while decompressing, may go unseen by the
            // listing; every other a.txt damage must be found.
            const bool OnlyDecodingFinds = !AllPagesRead || Message.find("LoadBlock") != std::string::npos ||
                                           Message.find("PPMd") != std::string::npos;
            try {
                const std::string Lines = Listing(Image.Bytes, FromFile);
                // Listing may succeed only where the damage may go unseen, and the damaged entry
                // must still be listed.
                EXPECT_TRUE(OnlyDecodingFinds) << "listed:\n" << Lines;
                EXPECT_NE(Lines.find(std::string(Damage.Entry) + " "), std::string::npos) << Lines;
            } catch (const ESFSError& E) {
                // Raising is wrong only for a.txt damage that decoding alone finds.
                EXPECT_TRUE(!OnlyDecodingFinds || !AllPagesRead) << E.what();
                // From a file, the message starts with the file's path instead of fixture.
                const std::string Expected = (FromFile ? FileName : "fixture") + ": " + Damage.Entry + ": ";
                EXPECT_EQ(std::string(E.what()).rfind(Expected, 0), 0u) << E.what();
                EXPECT_NE(Message.size(), 0u);
                EXPECT_NE(std::string(E.what()).find(Message), std::string::npos) << E.what();
            }
        }
    }
    // The temporary file is removed once both passes are done.
    std::filesystem::remove(FileName);
}
