// Decoding a large PNG and a large JPEG (2048 x 1536, a background-sized picture with texture)
// through TGBitmap and through the bare libraries into the same 32-bit B, G, R, A pixels. The
// ratio of each pair is the cost of the engine's layer: stream copies, size checks, error
// handling.

#include "UGBitmap.h"

#include <benchmark/benchmark.h>
#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The picture's size. Every bytes-processed figure below is Width * Height * 4 decoded bytes,
// which is 12,582,912 per decode.
constexpr int Width = 2048;
constexpr int Height = 1536;

const TGBitmap& Picture() {
    // Built once, on the first call, and kept for the whole run. The pointer is never deleted, so
    // the picture outlives every benchmark that uses it.
    static TGBitmap* Bitmap = [] {
        auto* Result = new TGBitmap;
        Result->SetSize(Width, Height);
        std::uint32_t Seed = 1;
        std::uint8_t* P = Result->GetRawBits();
        for (int Row = 0; Row < Height; ++Row)
            for (int Col = 0; Col < Width; ++Col, P += 4) {
                // A fixed seed and a fixed recurrence give the same picture, and so the same
                // encoded files, on every run.
                Seed = Seed * 134775813 + 1;
                // Takes the top four bits of the seed, so Grain is 0 to 15.
                const int Grain = static_cast<int>(Seed >> 28); // some noise, as in painted art
                // Bytes go B, G, R, A. Blue steps up every 8 columns, plus grain: column 100 with
                // grain 3 gives 12 + 3 = 15.
                P[0] = static_cast<std::uint8_t>((Col / 8 + Grain) & 0xFF);
                P[1] = static_cast<std::uint8_t>((Row / 6 + Grain) & 0xFF);
                // Red follows diagonal bands 16 pixels wide and has no grain.
                P[2] = static_cast<std::uint8_t>(((Col + Row) / 16) & 0xFF);
                // Alpha ramps over the first 64 columns (column 10 gives 40, column 63 gives 252)
                // and is 255 from column 64 on.
                P[3] = static_cast<std::uint8_t>(Col < 64 ? Col * 4 : 255);
            }
        return Result;
    }();
    return *Bitmap;
}

const std::string& Encoded(const char* Extension) {
    static std::string Png, Jpg;
    // ".png" selects the PNG cache; any other extension uses the JPEG one.
    std::string& Bytes = Extension[1] == 'p' ? Png : Jpg;
    // Encodes only on the first request. Each benchmark makes that request before its timed loop,
    // so encoding never counts in the timings.
    if (Bytes.empty()) {
        TGMemoryStream Stream;
        // The cast lets SaveToStream run on the shared picture, which Picture() hands out as
        // const.
        const_cast<TGBitmap&>(Picture()).SaveToStream(Stream, Extension, 90);
        Bytes = Stream.TakeData();
    }
    return Bytes;
}

void Decode(benchmark::State& State, const char* Extension) {
    const std::string& Bytes = Encoded(Extension);
    for (auto _ : State) {
        // A new stream and bitmap are made on every iteration. Their construction is part of the
        // engine's measured cost, and each decode starts at byte 0.
        TGMemoryStream Stream(Bytes);
        TGBitmap Bitmap;
        Bitmap.LoadFromStream(Stream);
        // Using the pixels keeps the compiler from dropping the decode.
        benchmark::DoNotOptimize(Bitmap.GetStoredBits().data());
    }
    // Counts decoded bytes, not compressed ones, so each engine benchmark and its bare-library
    // partner report on the same scale.
    State.SetBytesProcessed(State.iterations() * std::int64_t(Width) * Height * 4);
}

void BM_TGBitmapDecodePng(benchmark::State& State) {
    Decode(State, ".png");
}
void BM_TGBitmapDecodeJpeg(benchmark::State& State) {
    Decode(State, ".jpg");
}

// libpng's simplified interface: the shortest way to 32-bit pixels the library offers.
void BM_BareLibpngDecode(benchmark::State& State) {
    const std::string& Bytes = Encoded(".png");
    for (auto _ : State) {
        // libpng's simplified reader needs a zeroed png_image with only the version set before
        // begin_read.
        png_image Image{};
        Image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&Image, Bytes.data(), Bytes.size());
        // Set after begin_read, which fills format with the file's own layout. This asks for
        // conversion to B, G, R, A. PNG_IMAGE_SIZE on the next line reads format, so this line
        // must come before it.
        Image.format = PNG_FORMAT_BGRA;
        std::vector<png_byte> Pixels(PNG_IMAGE_SIZE(Image));
        // Passes no background, a row stride of 0 for rows packed at their natural width, and no
        // colour map.
        png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(Pixels.data());
    }
    State.SetBytesProcessed(State.iterations() * std::int64_t(Width) * Height * 4);
}

void BM_BareLibjpegDecode(benchmark::State& State) {
    const std::string& Bytes = Encoded(".jpg");
    for (auto _ : State) {
        jpeg_decompress_struct Info;
        jpeg_error_mgr Errors;
        // The error manager must be attached before jpeg_create_decompress.
        Info.err = jpeg_std_error(&Errors);
        jpeg_create_decompress(&Info);
        jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size());
        jpeg_read_header(&Info, TRUE);
        // Set between reading the header and starting decompression, which is when the output
        // colour space can be chosen. JCS_EXT_BGRA gives 4 bytes per pixel in the same order as
        // the other benchmarks.
        Info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&Info);
        // The output size is known only after jpeg_start_decompress; here it is 2048 * 1536 * 4
        // bytes.
        std::vector<unsigned char> Pixels(std::size_t(Info.output_width) * Info.output_height * 4);
        while (Info.output_scanline < Info.output_height) {
            // Each row lands at its own offset in the buffer: scanline 10 starts at 10 * 2048 * 4
            // = 81,920.
            JSAMPROW Row = Pixels.data() + std::size_t(Info.output_scanline) * Info.output_width * 4;
            jpeg_read_scanlines(&Info, &Row, 1);
        }
        // Finish comes before destroy. The decompressor is created and torn down inside every
        // iteration, so its setup counts as the PNG side's does.
        jpeg_finish_decompress(&Info);
        jpeg_destroy_decompress(&Info);
        benchmark::DoNotOptimize(Pixels.data());
    }
    State.SetBytesProcessed(State.iterations() * std::int64_t(Width) * Height * 4);
}

} // namespace

BENCHMARK(BM_TGBitmapDecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGBitmapDecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibjpegDecode)->Unit(benchmark::kMillisecond);
