/*
 * Tests TGBitmap's image reading and writing: PNG decoding against the conformance suite's
 * reference pixels, exact PNG and .spr round trips, and lossy JPEG within a tolerance. It also
 * covers JPEG 2000 images made with OpenJPEG's encoder, the compressed data states, and refusal of
 * damaged or oversized input. Pictures come from Pattern and pass through memory streams via Saved
 * and Load, and errors are read back as text by MessageOf. TGBitmap::SetMaxSide is shared by all
 * bitmaps, so the test that lowers it puts the previous value back.
 */
#include "UGBitmap.h"
#include "UGError.h"
#include "UGReaderWriter.h"

#include <gtest/gtest.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A picture with every channel varying and soft alpha, so that a swapped channel or a lost row
// shows. Smooth keeps it free of sharp edges, as lossy and compressing writers like.
TGBitmap& Pattern(TGBitmap& Bitmap, int Width, int Height, bool Smooth = false) {
    Bitmap.SetSize(Width, Height);
    // Bits 16 to 23 ramp with the column and bits 8 to 15 with the row, and max(1, Width - 1)
    // keeps a one-pixel side from dividing by zero. For Width 37, column 36 gives 36 * 255 / 36 =
    // 255.
    for (int Row = 0; Row < Height; ++Row)
        for (int Col = 0; Col < Width; ++Col)
            Bitmap.SetPixel(Col, Row,
                            TGColor(std::uint32_t(Col * 255 / std::max(1, Width - 1)) << 16 |
                                    std::uint32_t(Row * 255 / std::max(1, Height - 1)) << 8 |
                                    std::uint32_t(Smooth ? (Col + Row) % 256 : (Col + Row) * 7 & 0xFF) |
                                    std::uint32_t(Smooth ? Row % 256 : (Col * 3 + Row * 5) & 0xFF) << 24));
    return Bitmap;
}

std::string Saved(const TGBitmap& Bitmap, const char* Extension) {
    TGMemoryStream Stream;
    // SaveToStream is not const, hence the cast; quality 100 is passed whatever the extension.
    const_cast<TGBitmap&>(Bitmap).SaveToStream(Stream, Extension, 100);
    return Stream.TakeData();
}

void Load(TGBitmap& Bitmap, const std::string& Bytes) {
    // The stream is built over the bytes, so loading starts at their first byte and the decoder is
    // picked from the signature found there.
    TGMemoryStream Stream(Bytes);
    Bitmap.LoadFromStream(Stream);
}

// Runs Action and returns the message of any Exception it throws, or the text "(no error)" when it
// returns normally. Other exception types pass through to the test.
std::string MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(no error)";
}

// ---- PNG conformance suite ----

// The reference pixels: a flat JSON array of R, G, B, A numbers.
std::vector<int> ReadReference(const std::string& FileName) {
    const std::string Text = ReadFile(FileName);
    std::vector<int> Values;
    // Every run of digits becomes one value, and all other characters, such as brackets, commas
    // and spaces, are skipped.
    for (std::size_t Index = 0; Index < Text.size();) {
        if (Text[Index] >= '0' && Text[Index] <= '9') {
            int Value = 0;
            while (Index < Text.size() && Text[Index] >= '0' && Text[Index] <= '9')
                Value = Value * 10 + (Text[Index++] - '0');
            Values.push_back(Value);
        } else {
            ++Index;
        }
    }
    // 16-bit references without an 8-bit file: rounded to 8 bits.
    if (!Values.empty() && *std::max_element(Values.begin(), Values.end()) > 255)
        for (int& Value : Values)
            Value = (Value + 128) / 257;
    // The scaling above runs only when some value exceeds 255. For example, 65535 gives (65535 +
    // 128) / 257 = 255 and 32896 gives (32896 + 128) / 257 = 128.
    return Values;
}

// The first difference from the reference beyond Tolerance per channel, or empty.
std::string Difference(TGBitmap& Bitmap, const std::vector<int>& Reference, int Tolerance) {
    // The product is taken in size_t so a large width times height does not overflow int.
    const std::size_t Pixels = static_cast<std::size_t>(Bitmap.GetWidth()) * Bitmap.GetHeight();
    // A size mismatch is reported before any pixel is read, since indexing the reference at Pixel
    // * 4 would otherwise run past its end.
    if (Reference.size() != Pixels * 4)
        return Format("%zu reference values for %zu pixels", Reference.size(), Pixels);
    for (std::size_t Pixel = 0; Pixel < Pixels; ++Pixel) {
        // Pixels are numbered row by row: with width 32, pixel 70 is column 6 of row 2.
        const int Col = static_cast<int>(Pixel % Bitmap.GetWidth());
        const int Row = static_cast<int>(Pixel / Bitmap.GetWidth());
        const TGColor C = Bitmap.GetPixel(Col, Row);
        const int* R = &Reference[Pixel * 4];
        if (std::abs(C.R - R[0]) > Tolerance || std::abs(C.G - R[1]) > Tolerance ||
            std::abs(C.B - R[2]) > Tolerance || std::abs(C.A - R[3]) > Tolerance)
            return Format("pixel (%d, %d) is %d,%d,%d,%d, expected %d,%d,%d,%d", Col, Row, C.R, C.G, C.B, C.A,
                          R[0], R[1], R[2], R[3]);
    }
    // An empty string means every channel of every pixel is within Tolerance, which lets callers
    // compare the result against "".
    return {};
}

TEST(UGBitmapTest, PngSuiteDecodesToTheReferencePixelsAndRefusesBrokenFiles) {
    // GW_PNGSUITE_DIR holds the suite's location, with the images in its png folder and the
    // reference pixels in its json folder.
    const std::filesystem::path Suite = GW_PNGSUITE_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(Suite / "png")) << "no PNG conformance suite at " << Suite;
    std::vector<std::filesystem::path> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(Suite / "png"))
        if (Entry.path().extension() == ".png") Files.push_back(Entry.path());
    std::sort(Files.begin(), Files.end());
    // The count keeps a partial or empty suite from passing with only a few checks.
    ASSERT_GT(Files.size(), 150u);
    int Valid = 0, Broken = 0;
    for (const auto& File : Files) {
        const std::string Name = File.stem().string();
        SCOPED_TRACE(Name);
        TGBitmap Bitmap;
        // Files whose name starts with x must fail to load. Each must give a single-line message
        // that contains the file's path followed by ": ".
        if (Name[0] == 'x') {
            ++Broken;
            const std::string Message = MessageOf([&] { Bitmap.LoadFromFile(File.string()); });
            EXPECT_NE(Message, "(no error)");
            EXPECT_NE(Message.find(File.string() + ": "), std::string::npos) << Message;
            EXPECT_EQ(Message.find('\n'), std::string::npos) << Message;
            continue;
        }
        ++Valid;
        // A reference named with _to8 is preferred; otherwise the plain reference is read, and
        // ReadReference scales it if it holds 16-bit values.
        std::filesystem::path Json = Suite / "json" / (Name + "_to8.json");
        if (!std::filesystem::exists(Json)) Json = Suite / "json" / (Name + ".json");
        ASSERT_TRUE(std::filesystem::exists(Json)) << "no reference pixels " << Json;
        const std::vector<int> Reference = ReadReference(Json.string());
        // 16-bit samples keep their high byte, which matches the colour references exactly; the
        // 8-bit references of the grey 16-bit images follow no single rounding rule (neither
        // the high byte nor v / 257 rounded reproduces all of them), so those compare within 1.
        const int Tolerance = Name.ends_with("16") ? 1 : 0;
        Bitmap.LoadFromFile(File.string());
        EXPECT_EQ(Difference(Bitmap, Reference, Tolerance), "");
        // What image convert does: written as PNG and read back, the pixels stay the same.
        TGBitmap Again;
        Load(Again, Saved(Bitmap, ".png"));
        EXPECT_EQ(Difference(Again, Reference, Tolerance), "") << "after writing";
    }
    // The counts are tied to the suite, so a file that is skipped or sorted into the wrong group
    // makes them differ.
    EXPECT_GT(Valid, 140);
    EXPECT_EQ(Broken, 14);
}

// ---- round trips ----

TEST(UGBitmapTest, PngAndSprRoundTripsAreExact) {
    TGBitmap Source;
    Pattern(Source, 37, 23);
    // The upper-case extension shows that the format is chosen without regard to case.
    for (const char* Extension : {".png", ".PNG", ".spr"}) {
        SCOPED_TRACE(Extension);
        TGBitmap Copy;
        Load(Copy, Saved(Source, Extension));
        EXPECT_EQ(Copy.GetWidth(), 37);
        EXPECT_EQ(Copy.GetHeight(), 23);
        // GetBits compares all pixel bytes, so every channel including alpha must survive
        // unchanged.
        EXPECT_EQ(Copy.GetBits(), Source.GetBits());
    }
}

TEST(UGBitmapTest, FilesRoundTripAndNameTheFileInErrors) {
    // The process id in the folder name keeps concurrent runs from sharing files.
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("gw-bitmap-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    TGBitmap Source;
    Pattern(Source, 9, 5);
    for (const char* Name : {"a.png", "b.SPR"}) {
        SCOPED_TRACE(Name);
        const std::string File = (Folder / Name).string();
        Source.SaveToFile(File);
        // A file stream takes the path that reads the stream into memory first.
        TGFileStream Stream(File, fmOpenRead);
        TGBitmap Copy;
        Copy.LoadFromStream(Stream);
        EXPECT_EQ(Copy.GetBits(), Source.GetBits());
    }
    const std::string Bad = (Folder / "bad.png").string();
    // A PNG signature followed by junk reaches the PNG decoder, whose error must begin with the
    // path and ": ".
    WriteFile(Bad, "\x89PNG\r\n\x1A\n broken");
    TGBitmap Bitmap;
    EXPECT_EQ(MessageOf([&] { Bitmap.LoadFromFile(Bad); }).rfind(Bad + ": ", 0), 0u);
    // An unknown extension is refused before anything is written, so no c.gif appears.
    EXPECT_EQ(MessageOf([&] { Source.SaveToFile((Folder / "c.gif").string()); }), "Unknown format: .gif");
    EXPECT_FALSE(std::filesystem::exists(Folder / "c.gif"));
    std::filesystem::remove_all(Folder);
}

TEST(UGBitmapTest, JpegRoundTripKeepsThePictureWithinTolerance) {
    TGBitmap Source;
    // The smooth pattern keeps the lossy error within the bounds checked below.
    Pattern(Source, 64, 48, true);
    for (int Quality : {75, 100}) {
        SCOPED_TRACE(Quality);
        TGMemoryStream Stream;
        Source.SaveJpg(Stream, Quality);
        // Written JPEGs begin with these four bytes. A header that differs in the fourth byte is
        // refused as Unknown format in SignaturesChooseTheDecoder.
        ASSERT_EQ(Stream.Data().substr(0, 4), "\xFF\xD8\xFF\xE0");
        TGBitmap Copy;
        // Saving leaves the position at the end, so it is moved back before reading.
        Stream.SetPosition(0);
        Copy.LoadFromStream(Stream);
        ASSERT_EQ(Copy.GetWidth(), 64);
        ASSERT_EQ(Copy.GetHeight(), 48);
        int Worst = 0;
        for (int Row = 0; Row < 48; ++Row)
            for (int Col = 0; Col < 64; ++Col) {
                const TGColor A = Source.GetPixel(Col, Row), B = Copy.GetPixel(Col, Row);
                // JPEG keeps no alpha, so every decoded pixel is opaque even though Source's alpha
                // varies.
                EXPECT_EQ(B.A, 255);
                Worst = std::max({Worst, std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
            }
        // Only R, G and B are compared: quality 100 may differ by at most 6 per channel and
        // quality 75 by at most 40.
        EXPECT_LE(Worst, Quality == 100 ? 6 : 40);
    }
}

TEST(UGBitmapTest, SprLayoutIsTheTaggedForm) {
    TGBitmap Bitmap;
    // 3 x 2 pixels at 4 bytes each give the 24-byte binary. The header before it is 4 signature
    // bytes, three 2-byte integers and a 3-byte binary tag, 13 bytes in all.
    Bitmap.SetSize(3, 2);
    // The last four bytes of Head hold this packed value with its lowest byte first.
    Bitmap.SetPixel(0, 0, TGColor(0x80112233));
    const std::string Bytes = Saved(Bitmap, ".spr");
    const std::string Head("\x2E\x53\x50\x52" // ".SPR"
                           "\x02\x03"         // width, 1-byte integer
                           "\x02\x02"         // height
                           "\x02\x00"         // data state bdsNone
                           "\x0A\x02\x18"     // binary of 24 bytes
                           "\x33\x22\x11\x80",
                           17);
    EXPECT_EQ(Bytes.substr(0, 17), Head);
    EXPECT_EQ(Bytes.size(), 13u + 24u);

    // Larger sizes take the wider integer tags.
    Bitmap.SetSize(300, 1);
    // 300 does not fit the one-byte form, so the width is written with the wider tag and two
    // bytes, while the height of 1 keeps the one-byte form.
    EXPECT_EQ(Saved(Bitmap, ".spr").substr(0, 9), std::string(".SPR\x03\x2C\x01\x02\x01", 9));
}

TEST(UGBitmapTest, CompressedBitmapsKeepTheirStateThroughSprAndCopies) {
    // Flat tiles with soft edges: what sprites look like, and what compresses well.
    TGBitmap Bitmap;
    Bitmap.SetSize(128, 128);
    // 32-pixel tiles step two channels by 60, and the first four columns ramp alpha through 0, 60,
    // 120 and 180 before full opacity.
    for (int Row = 0; Row < 128; ++Row)
        for (int Col = 0; Col < 128; ++Col)
            Bitmap.SetPixel(Col, Row,
                            TGColor(std::uint32_t(Col / 32 * 60) << 16 | std::uint32_t(Row / 32 * 60) |
                                    std::uint32_t(Col < 4 ? Col * 60 : 255) << 24));
    const std::string Raw = Bitmap.GetBits();
    Bitmap.SetCompressed(true);
    ASSERT_EQ(Bitmap.GetDataState(), bdsCompressed);
    // GetStoredBits returns the bytes as kept, here compressed, while GetBits hands back the raw
    // pixels.
    EXPECT_LT(Bitmap.GetStoredBits().size(), Raw.size());
    EXPECT_EQ(Bitmap.GetBits(), Raw);

    TGBitmap Copy;
    Load(Copy, Saved(Bitmap, ".spr"));
    // The .spr file carries the data state, so the copy loads still compressed.
    EXPECT_EQ(Copy.GetDataState(), bdsCompressed);
    EXPECT_EQ(Copy.GetBits(), Raw);

    TGBitmap Assigned;
    // Assign copies the data state along with the pixels.
    Assigned.Assign(&Copy);
    EXPECT_EQ(Assigned.GetDataState(), bdsCompressed);
    // Loading keeps the flag and compresses the new pixels again.
    Load(Assigned, Saved(Copy, ".png"));
    EXPECT_EQ(Assigned.GetDataState(), bdsCompressed);
    EXPECT_EQ(Assigned.GetBits(), Raw);
    // Reading single pixels decompresses for good.
    EXPECT_EQ(Assigned.GetPixel(5, 7), Bitmap.GetPixel(5, 7));
    EXPECT_EQ(Assigned.GetDataState(), bdsNone);
    // Coordinates outside the bitmap give a default TGColor instead of failing.
    EXPECT_EQ(Assigned.GetPixel(128, 0), TGColor());
    EXPECT_EQ(Assigned.GetPixel(-1, 0), TGColor());
}

TEST(UGBitmapTest, CompressionOnlyWhenItPays) {
    // Expected is the data state after SetCompressed(true). In the bdsFaked cases GetCompressed
    // still reports true, so the request is remembered although the state differs from
    // bdsCompressed.
    struct TCase {
        int Width, Height;
        bool Noise;
        TGBitmapDataState Expected;
    } Cases[] = {
        {4095, 1, false, bdsFaked},      // 16,380 bytes: never compressed
        {4096, 1, false, bdsCompressed}, // 16,384 zero bytes
        {128, 128, true, bdsFaked},      // noise does not shrink
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Width);
        TGBitmap Bitmap;
        Bitmap.SetSize(Case.Width, Case.Height);
        if (Case.Noise) {
            // A fixed seed makes the noise identical on every run, and each byte is the top 8 bits
            // of the next seed.
            std::uint32_t Seed = 12345;
            for (std::uint8_t *P = Bitmap.GetRawBits(), *End = P + Case.Width * Case.Height * 4; P != End;
                 ++P)
                *P = static_cast<std::uint8_t>((Seed = Seed * 134775813 + 1) >> 24);
        }
        const std::string Raw = Bitmap.GetBits();
        Bitmap.SetCompressed(true);
        EXPECT_EQ(Bitmap.GetDataState(), Case.Expected);
        EXPECT_TRUE(Bitmap.GetCompressed());
        Bitmap.SetCompressed(false);
        EXPECT_EQ(Bitmap.GetDataState(), bdsNone);
        // Turning compression off returns to bdsNone, with the stored bytes equal to the raw
        // pixels again.
        EXPECT_EQ(Bitmap.GetStoredBits(), Raw);
    }
}

// ---- damaged and unknown data ----

std::string Spr(const std::function<void(TGWriter&)>& Body) {
    // Writes the signature, then lets Body write the tagged width, height, data state and pixel
    // binary, so each case can damage one field.
    TGMemoryStream Stream;
    Stream.WriteBuffer(".SPR");
    TGWriter Writer(Stream);
    Body(Writer);
    return Stream.TakeData();
}

TEST(UGBitmapTest, DamagedSprIsRefusedBeforeUse) {
    const std::string Pixels(2 * 2 * 4, '\x7F');
    // Each case damages one field. 2 x 3 needs 24 bytes and 1 x 2 needs 8, against the 16 given. 1
    // << 30 announces more binary than follows, and state 2 asks to inflate data that is not zlib.
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Message;
    } Cases[] = {
        {"only the signature", ".SPR", "Stream read error"},
        {"negative width", Spr([&](TGWriter& W) {
             W.WriteInteger(-2), W.WriteInteger(2), W.WriteInteger(0), W.WriteBinary(Pixels);
         }),
         "Invalid image size -2 x 2"},
        {"absurd size", Spr([&](TGWriter& W) {
             W.WriteInteger(100000), W.WriteInteger(100000), W.WriteInteger(0), W.WriteBinary(Pixels);
         }),
         "Image too large (100000 x 100000)"},
        {"unknown state", Spr([&](TGWriter& W) {
             W.WriteInteger(2), W.WriteInteger(2), W.WriteInteger(3), W.WriteBinary(Pixels);
         }),
         "Invalid .spr data state 3"},
        {"too few pixels", Spr([&](TGWriter& W) {
             W.WriteInteger(2), W.WriteInteger(3), W.WriteInteger(0), W.WriteBinary(Pixels);
         }),
         "Wrong amount of .spr pixel data: 16 bytes for 2 x 3"},
        {"too many pixels", Spr([&](TGWriter& W) {
             W.WriteInteger(1), W.WriteInteger(2), W.WriteInteger(1), W.WriteBinary(Pixels);
         }),
         "Wrong amount of .spr pixel data: 16 bytes for 1 x 2"},
        {"length beyond the end", Spr([&](TGWriter& W) {
             W.WriteInteger(2), W.WriteInteger(2), W.WriteInteger(0), W.WriteValue(vaBinary),
                 W.WriteInteger(1 << 30);
         }),
         "Stream read error"},
        {"not zlib", Spr([&](TGWriter& W) {
             W.WriteInteger(2), W.WriteInteger(2), W.WriteInteger(2), W.WriteBinary(Pixels);
         }),
         "Damaged compressed pixel data (16 bytes expected)"},
        {"bits as a number", Spr([&](TGWriter& W) {
             W.WriteInteger(2), W.WriteInteger(2), W.WriteInteger(0), W.WriteInteger(5);
         }),
         "Invalid value type 2 in stream"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGBitmap Bitmap;
        // Starting from a 1 x 1 bitmap and checking it afterwards shows that a refused file leaves
        // the bitmap as it was.
        Bitmap.SetSize(1, 1);
        EXPECT_EQ(MessageOf([&] { Load(Bitmap, Case.Bytes); }), Case.Message);
        EXPECT_EQ(Bitmap.GetWidth(), 1);
        EXPECT_EQ(Bitmap.GetBits().size(), 4u);
    }

    // Compressed data that inflates to the wrong amount.
    TGBitmap Big;
    Big.SetSize(64, 64);
    Big.SetCompressed(true);
    ASSERT_EQ(Big.GetDataState(), bdsCompressed);
    // Stored inflates to the 64 x 64 pixels, but the header claims 64 x 65, which needs 64 * 65 *
    // 4 = 16640 bytes.
    const std::string Stored = Big.GetStoredBits();
    const std::string Lying = Spr([&](TGWriter& W) {
        W.WriteInteger(64), W.WriteInteger(65), W.WriteInteger(2), W.WriteBinary(Stored);
    });
    EXPECT_EQ(MessageOf([&] { Load(Big, Lying); }), "Damaged compressed pixel data (16640 bytes expected)");
}

TEST(UGBitmapTest, SignaturesChooseTheDecoder) {
    TGBitmap Bitmap;
    // These three inputs, a JPEG-like header with a different fourth byte, GIF data and a
    // three-byte prefix of the .spr signature, are all refused as Unknown format.
    EXPECT_EQ(MessageOf([&] { Load(Bitmap, std::string("\xFF\xD8\xFF\xE1 Exif", 9)); }), "Unknown format");
    EXPECT_EQ(MessageOf([&] { Load(Bitmap, "GIF89a"); }), "Unknown format");
    EXPECT_EQ(MessageOf([&] { Load(Bitmap, ".SP"); }), "Unknown format");
    // The remaining headers, given with nothing after them, must not load; only the presence of an
    // error is checked.
    EXPECT_EQ(MessageOf([&] { Load(Bitmap, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)); }).empty(),
              false);
    EXPECT_NE(MessageOf([&] { Load(Bitmap, std::string("\x89PNG\r\n\x1A\n", 8)); }), "(no error)");
    EXPECT_NE(MessageOf([&] { Load(Bitmap, std::string("\x00\x00\x00\x0CjP  \r\n\x87\n", 12)); }),
              "(no error)");
}

TEST(UGBitmapTest, DamagedPngAndJpegAreRefused) {
    TGBitmap Source;
    Pattern(Source, 40, 30);
    const std::string Png = Saved(Source, ".png");
    const std::string Jpg = Saved(Source, ".jpg");
    // Cuts inside the header, early, halfway and just before the end must all fail, and the bitmap
    // must stay 0 wide.
    for (std::size_t Cut : {std::size_t(20), std::size_t(40), Png.size() / 2, Png.size() - 5}) {
        SCOPED_TRACE(Cut);
        TGBitmap Bitmap;
        EXPECT_NE(MessageOf([&] { Load(Bitmap, Png.substr(0, Cut)); }), "(no error)");
        EXPECT_EQ(Bitmap.GetWidth(), 0);
    }
    std::string Flipped = Png;
    Flipped[Png.size() / 2] ^= 0x55; // the checksum no longer matches
    // Source is the target here and is not used afterwards.
    EXPECT_NE(MessageOf([&] { Load(Source, Flipped); }), "(no error)");
    TGBitmap Bitmap;
    // The first 30 bytes of the JPEG alone must not load.
    EXPECT_NE(MessageOf([&] { Load(Bitmap, Jpg.substr(0, 30)); }), "(no error)");
}

TEST(UGBitmapTest, SizesAreCheckedBeforeDecoding) {
    TGBitmap Source;
    Pattern(Source, 17, 3);
    const std::string Png = Saved(Source, ".png"), Jpg = Saved(Source, ".jpg"), Spr = Saved(Source, ".spr");
    // MaxSide is static and shared by every TGBitmap, so the old value is kept and put back
    // afterwards for later tests.
    const int Previous = TGBitmap::GetMaxSide();
    // With a limit of 16, the 17-pixel width is refused by each of the three decoders with the
    // same message.
    TGBitmap::SetMaxSide(16);
    for (const std::string* Bytes : {&Png, &Jpg, &Spr}) {
        TGBitmap Bitmap;
        EXPECT_EQ(MessageOf([&] { Load(Bitmap, *Bytes); }), "Image too large (17 x 3)");
    }
    TGBitmap::SetMaxSide(Previous);
    // SetSize applies the same limit: one more than the restored maximum fails.
    EXPECT_EQ(MessageOf([&] { TGBitmap().SetSize(Previous + 1, 1); }),
              Format("Image too large (%d x 1)", Previous + 1));
}

TEST(UGBitmapTest, SavingByExtension) {
    TGBitmap Bitmap;
    Pattern(Bitmap, 4, 4);
    TGMemoryStream Stream;
    // Saving JPEG 2000 is refused as not implemented and an unknown extension as unknown. The
    // check on the size below shows that neither writes any bytes.
    EXPECT_EQ(MessageOf([&] { Bitmap.SaveToStream(Stream, ".jp2"); }), "Not implemented for class TGBitmap");
    EXPECT_EQ(MessageOf([&] { Bitmap.SaveToStream(Stream, ".bmp"); }), "Unknown format: .bmp");
    EXPECT_EQ(Stream.GetSize(), 0);
    EXPECT_EQ(Saved(Bitmap, ".JPG").substr(0, 4), "\xFF\xD8\xFF\xE0");
    // Pattern's alpha varies, so the bitmap counts as having transparency.
    EXPECT_TRUE(Bitmap.HasTransparency());
    TGBitmap Empty;
    // A bitmap with no size set cannot be saved as PNG.
    EXPECT_NE(MessageOf([&] { Empty.SaveToStream(Stream, ".png"); }), "(no error)");
}

// ---- JPEG 2000, encoded here with OpenJPEG's own encoder ----

struct TJp2Sink {
    // Bytes grows as OpenJPEG writes, and Offset is where the next write lands, moved by skips and
    // seeks.
    std::string Bytes;
    std::size_t Offset = 0;
};

std::string EncodeJp2(int Width, int Height, int Components, OPJ_CODEC_FORMAT CodecFormat,
                      const std::function<int(int Col, int Row, int Component)>& Sample) {
    // Every component is 8-bit, full size and not subsampled.
    std::vector<opj_image_cmptparm_t> Parameters(Components);
    for (auto& P : Parameters) {
        std::memset(&P, 0, sizeof P);
        P.dx = P.dy = 1;
        P.w = Width;
        P.h = Height;
        P.prec = 8;
    }
    opj_image_t* Image =
        opj_image_create(Components, Parameters.data(), Components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    Image->x1 = Width;
    Image->y1 = Height;
    // With 2 or 4 components the last one is marked as alpha.
    if (Components == 2 || Components == 4) Image->comps[Components - 1].alpha = 1;
    for (int C = 0; C < Components; ++C)
        for (int Row = 0; Row < Height; ++Row)
            for (int Col = 0; Col < Width; ++Col)
                Image->comps[C].data[Row * Width + Col] = Sample(Col, Row, C);
    opj_cparameters_t Encoding;
    opj_set_default_encoder_parameters(&Encoding);
    Encoding.tcp_numlayers = 1;
    Encoding.tcp_rates[0] = 0; // lossless
    Encoding.cp_disto_alloc = 1;
    Encoding.numresolution = 2; // the default 6 needs a larger image
    opj_codec_t* Codec = opj_create_compress(CodecFormat);
    opj_setup_encoder(Codec, &Encoding, Image);
    TJp2Sink Sink;
    opj_stream_t* Stream = opj_stream_default_create(OPJ_FALSE);
    // Sink is the user data that the three callbacks below cast back, and they must be set before
    // compression starts.
    opj_stream_set_user_data(Stream, &Sink, nullptr);
    opj_stream_set_write_function(Stream, [](void* Buffer, OPJ_SIZE_T Count, void* User) -> OPJ_SIZE_T {
        auto* S = static_cast<TJp2Sink*>(User);
        // A write past the current end, for instance after a forward seek or skip, grows Bytes
        // first, and resize zero-fills any gap.
        if (S->Bytes.size() < S->Offset + Count) S->Bytes.resize(S->Offset + Count);
        std::memcpy(S->Bytes.data() + S->Offset, Buffer, Count);
        S->Offset += Count;
        return Count;
    });
    opj_stream_set_skip_function(Stream, [](OPJ_OFF_T Count, void* User) -> OPJ_OFF_T {
        static_cast<TJp2Sink*>(User)->Offset += Count;
        return Count;
    });
    opj_stream_set_seek_function(Stream, [](OPJ_OFF_T Position, void* User) -> OPJ_BOOL {
        static_cast<TJp2Sink*>(User)->Offset = static_cast<std::size_t>(Position);
        return OPJ_TRUE;
    });
    const bool Done = opj_start_compress(Codec, Image, Stream) && opj_encode(Codec, Stream) &&
                      opj_end_compress(Codec, Stream);
    // The stream, codec and image are destroyed before the result is checked, so a failed encode
    // does not leak them.
    opj_stream_destroy(Stream);
    opj_destroy_codec(Codec);
    opj_image_destroy(Image);
    if (!Done) throw std::runtime_error("OpenJPEG could not encode the test image");
    return Sink.Bytes;
}

TEST(UGBitmapTest, Jp2DecodesLosslessImagesExactly) {
    auto Sample = [](int Col, int Row, int Component) {
        // Each component gets its own ramp: column 2, row 1, component 1 gives 26 + 7 + 50 = 83.
        return (Col * 13 + Row * 7 + Component * 50) & 0xFF;
    };
    struct TCase {
        int Components;
        OPJ_CODEC_FORMAT CodecFormat;
    } Cases[] = {{3, OPJ_CODEC_JP2}, {4, OPJ_CODEC_JP2}, {1, OPJ_CODEC_JP2}, {3, OPJ_CODEC_J2K}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Components);
        const std::string Bytes = EncodeJp2(19, 11, Case.Components, Case.CodecFormat, Sample);
        TGBitmap Bitmap;
        TGMemoryStream Stream(Bytes);
        // The JP2 file goes through signature detection in LoadFromStream, while the bare
        // codestream is handed straight to LoadJp2.
        if (Case.CodecFormat == OPJ_CODEC_JP2)
            Bitmap.LoadFromStream(Stream);
        else
            Bitmap.LoadJp2(Stream);
        ASSERT_EQ(Bitmap.GetWidth(), 19);
        ASSERT_EQ(Bitmap.GetHeight(), 11);
        for (int Row = 0; Row < 11; ++Row)
            for (int Col = 0; Col < 19; ++Col) {
                const TGColor C = Bitmap.GetPixel(Col, Row);
                // A grey image spreads its one component over R, G and B, and alpha is 255 unless
                // a fourth component carries it.
                const bool Grey = Case.Components == 1;
                ASSERT_EQ(C.R, Sample(Col, Row, 0));
                ASSERT_EQ(C.G, Sample(Col, Row, Grey ? 0 : 1));
                ASSERT_EQ(C.B, Sample(Col, Row, Grey ? 0 : 2));
                ASSERT_EQ(C.A, Case.Components == 4 ? Sample(Col, Row, 3) : 255);
            }
        TGBitmap Damaged;
        EXPECT_NE(MessageOf([&] {
                      // Half of the encoded bytes must be refused, not decoded in part.
                      TGMemoryStream Cut(Bytes.substr(0, Bytes.size() / 2));
                      Damaged.LoadJp2(Cut);
                  }),
                  "(no error)");
    }
}

} // namespace
