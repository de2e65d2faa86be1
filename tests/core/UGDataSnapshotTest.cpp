/*
 * Tests packing a folder into a snapshot text and unpacking it again. The snapshot is an SFS
 * archive, compressed with zlib and encoded as Base64; UnpackDataSnapshot undoes each layer and
 * replaces the target folder's contents. The helpers build damaged or forged input for each layer:
 * SnapshotOf wraps any archive bytes, ArchiveWithEntryName rewrites an entry's name, and Tree
 * lists a folder for comparison. Each failure must throw and write nothing outside the target, and
 * an optional size bound counts entries at the size they expand to.
 */
#include "UGDataSnapshot.h"
#include "AppTestSupport.h"
#include "UGBase64.h"
#include "UGError.h"
#include "UGSFS.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Relative path ("/"-separated) -> content of every file below Folder.
std::map<std::string, std::string> Tree(const std::string& Folder) {
    std::map<std::string, std::string> Result;
    // A missing folder gives an empty map instead of letting the directory iterator throw.
    if (!fs::exists(Folder)) return Result;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
        if (Entry.is_regular_file())
            Result[fs::relative(Entry.path(), Folder).generic_string()] = ReadFile(Entry.path().string());
        else
            Result[fs::relative(Entry.path(), Folder).generic_string() + "/"] = "";
    return Result;
}

// A snapshot text around any archive bytes.
std::string SnapshotOf(const std::string& Archive) {
    // compressBound gives the largest possible packed size, so one compress2 call fits, and Packed
    // is then cut to the size compress2 writes back into Size.
    uLongf Size = compressBound(static_cast<uLong>(Archive.size()));
    std::string Packed(Size, '\0');
    compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size, reinterpret_cast<const Bytef*>(Archive.data()),
              static_cast<uLong>(Archive.size()), Z_BEST_SPEED);
    Packed.resize(Size);
    return StrToBase64(Packed);
}

// An archive whose only entry is renamed to Name behind the writer's back, its page check value
// fixed up as a forger would.
std::string ArchiveWithEntryName(const std::string& Name) {
    // The bytes of page P start at Base + P * PageSize, here 1024 bytes a page.
    constexpr std::uint32_t PageSize = 1024;
    constexpr std::size_t Base = 280; // the part header before page 0
    TGSFSWriter Writer({PageSize, 4, sfsNone});
    Writer.AddFile("placeholder.txt", "escaped");
    std::string Bytes = Writer.SaveToString();
    auto At = [&](std::size_t Offset) { return reinterpret_cast<std::uint8_t*>(Bytes.data()) + Offset; };
    // The archive header names the first directory page; the entry is decoded there, renamed and
    // encoded back in place.
    const std::int32_t Page = DecodeArchiveHeader(At(Base)).DIRFirstPageNo;
    std::uint8_t* Data = At(Base + static_cast<std::size_t>(Page) * PageSize + 32);
    TGSFSDirectoryElement Entry = DecodeDirectoryElement(Data);
    Entry.FileName = Name;
    EncodeDirectoryElement(Entry, Data);
    TGSFSPageHeader Header = DecodePageHeader(At(Base + static_cast<std::size_t>(Page) * PageSize));
    // The page check value is recomputed after the rename, so the page still passes its check and
    // the entry name is what the test exercises.
    Header.CRC = SFSXorCheck(Data, 512);
    EncodePageHeader(Header, At(Base + static_cast<std::size_t>(Page) * PageSize));
    return Bytes;
}

// Returns what() of any std::exception, or a fixed marker when Action returns normally, so each
// case can assert both that it failed and what the message says.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& E) {
        return E.what();
    }
    return "(no error)";
}

} // namespace

TEST(UGDataSnapshotTest, RoundTripsAFolderWithoutItsHiddenFiles) {
    TTempFolder Temp;
    // The length is given explicitly so the string keeps its NUL bytes instead of ending at the
    // first one.
    Temp.Put("data/Profiles/Profile01.plr", std::string("\0\1\2binary", 9));
    Temp.Put("data/Profiles/Deep/er/x.cfg", "<Player/>");
    // 200000 identical bytes compress well, which lets the snapshot stay under the 10000-character
    // check below.
    Temp.Put("data/top.txt", std::string(200000, 'z'));
    Temp.Put("data/.lock", "hidden");
    Temp.Put("data/.hiddenfolder/inside.txt", "hidden");
    fs::create_directories(Temp.Path() + "/data/Empty");
    const std::string Text = PackDataSnapshot(Temp.Path() + "/data");
    // The snapshot must be pure Base64 text.
    EXPECT_EQ(Text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_LT(Text.size(), 10000u) << "the snapshot is compressed";
    // Packing the same folder twice must give the same text.
    EXPECT_EQ(PackDataSnapshot(Temp.Path() + "/data"), Text) << "the same data gives the same snapshot";

    // A file already in the target shows that unpacking replaces the folder's contents rather than
    // merging with them.
    Temp.Put("playback/stale.txt", "removed by unpacking");
    UnpackDataSnapshot(Text, Temp.Path() + "/playback/");
    auto Expected = Tree(Temp.Path() + "/data");
    Expected.erase(".lock");
    Expected.erase(".hiddenfolder/");
    Expected.erase(".hiddenfolder/inside.txt");
    EXPECT_EQ(Tree(Temp.Path() + "/playback"), Expected);
    // Only the folder itself changed beside it: no temporary file stays.
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path()), fs::directory_iterator()), 2);

    // A missing folder packs as empty data and unpacks as an empty folder.
    UnpackDataSnapshot(PackDataSnapshot(Temp.Path() + "/none"), Temp.Path() + "/playback");
    EXPECT_TRUE(fs::is_directory(Temp.Path() + "/playback"));
    EXPECT_TRUE(Tree(Temp.Path() + "/playback").empty());
}

TEST(UGDataSnapshotTest, DamagedSnapshotsRaiseAndWriteNothingOutside) {
    TTempFolder Temp;
    Temp.Put("src/a.txt", "content");
    const std::string Good = PackDataSnapshot(Temp.Path() + "/src");
    TGSFSWriter Writer;
    Writer.AddFile("a.txt", "x");
    std::string BrokenArchive = Writer.SaveToString();
    // Cut in half, for the truncated archive case.
    BrokenArchive.resize(BrokenArchive.size() / 2);
    std::string FlippedZlib = Base64ToStr(Good);
    FlippedZlib[FlippedZlib.size() / 2] ^= 0x55;
    // The cases cover each layer in turn: Base64, zlib, then the archive and its entry names. An
    // empty Message only demands that some error is raised, since find("") matches at 0.
    const struct {
        const char* Name;
        std::string Text;
        const char* Message;
    } Cases[] = {
        {"bad Base64 length", Good.substr(1), "Illegal input length"},
        {"bad Base64 character", "*" + Good.substr(1), "Illegal Base64 character"},
        {"not zlib", StrToBase64("this is no zlib stream"), "Damaged data snapshot"},
        {"truncated zlib", StrToBase64(Base64ToStr(Good).substr(0, 20)), "Damaged data snapshot"},
        {"damaged zlib", StrToBase64(FlippedZlib), "Damaged data snapshot"},
        {"trailing bytes", StrToBase64(Base64ToStr(Good) + "xyz"), "after the end"},
        {"not an archive", SnapshotOf("plain text, no archive"), ""},
        {"truncated archive", SnapshotOf(BrokenArchive), ""},
        {"entry named ..", SnapshotOf(ArchiveWithEntryName("..")), ""},
        {"entry with a separator", SnapshotOf(ArchiveWithEntryName("..\\..\\escaped.txt")), ""},
        {"entry with a slash", SnapshotOf(ArchiveWithEntryName("../escaped.txt")), ""},
        {"absolute entry", SnapshotOf(ArchiveWithEntryName("/tmp/escaped.txt")), ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Message =
            ErrorOf([&] { UnpackDataSnapshot(Case.Text, Temp.Path() + "/out/data"); });
        EXPECT_NE(Message, "(no error)");
        EXPECT_NE(Message.find(Case.Message), std::string::npos) << Message;
        // Nothing but the untouched source and (at most) the target folder exists.
        for (const auto& Entry : fs::recursive_directory_iterator(Temp.Path())) {
            const std::string Relative = fs::relative(Entry.path(), Temp.Path()).generic_string();
            EXPECT_TRUE(Relative == "src" || Relative == "src/a.txt" || Relative == "out" ||
                        Relative.rfind("out/data", 0) == 0)
                << Relative;
            EXPECT_EQ(Relative.find("escaped"), std::string::npos) << Relative;
        }
        // An absolute entry name must not be written at its own path either.
        EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
    }
}

TEST(UGDataSnapshotTest, RefusesToUnpackBeyondTheBound) {
    TTempFolder Temp;
    Temp.Put("src/big.bin", std::string(100000, 'b'));
    const std::string Text = PackDataSnapshot(Temp.Path() + "/src");
    Temp.Put("out/keep.txt", "kept");
    // The 100000-byte file is over the 50000-byte bound given as the third argument, so unpacking
    // is refused before keep.txt in the target is touched.
    const std::string Message = ErrorOf([&] { UnpackDataSnapshot(Text, Temp.Path() + "/out", 50000); });
    EXPECT_NE(Message.find("Data snapshot is larger than 50000 bytes"), std::string::npos) << Message;
    EXPECT_EQ(ReadFile(Temp.Path() + "/out/keep.txt"), "kept") << "a refused snapshot leaves the data alone";
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path()), fs::directory_iterator()), 2);
    // Entries compressed inside the archive count with what they expand to.
    TGSFSWriter Writer({1024, 4, zlibMax});
    Writer.AddFile("bomb.bin", std::string(100000, '\0'));
    const std::string Archive = Writer.SaveToString();
    ASSERT_LT(Archive.size(), 50000u);
    EXPECT_NE(ErrorOf([&] {
                  UnpackDataSnapshot(SnapshotOf(Archive), Temp.Path() + "/out", 50000);
              }).find("Data snapshot is larger than 50000 bytes"),
              std::string::npos);
    EXPECT_EQ(ReadFile(Temp.Path() + "/out/keep.txt"), "kept");
    // With a 200000 bound the same snapshot unpacks, and keep.txt is gone because the folder's
    // contents are replaced.
    UnpackDataSnapshot(Text, Temp.Path() + "/out", 200000);
    EXPECT_EQ(ReadFile(Temp.Path() + "/out/big.bin"), std::string(100000, 'b'));
    EXPECT_FALSE(fs::exists(Temp.Path() + "/out/keep.txt"));
}
