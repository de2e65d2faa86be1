// libpng and libjpeg report errors by calling a handler that must not return; ours longjmp back
// to the setjmp of the function that called the library. Every such function keeps only plain
// locals and pointers, so the jump skips no destructor: the C++ objects (pixels, row tables, the
// holders that free the libraries' structures) live in the callers.
#include "UGImageCodecs.h"

#include "UGError.h"

#include <openjpeg.h>
#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// 4 bytes a pixel, as a size_t product so that no int overflows.
std::size_t PixelBytes(int Width, int Height) {
    // For example, 30000 x 30000 pixels need 3600000000 bytes, which is beyond the range of a
    // 32-bit int but is held here in a size_t.
    return static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4;
}

// Sides arrive as uint64 so that png_uint_32, JDIMENSION and OpenJPEG sizes all fit without
// narrowing. A side of 0 is refused, and so is any side above MaxSide; with MaxSide 4096, a 5000 x
// 10 image is too large. Passing this check keeps each later static_cast<int> of a side exact.
void CheckSize(std::uint64_t Width, std::uint64_t Height, int MaxSide) {
    if (Width == 0 || Height == 0)
        throw Error(Format("Empty image (%llu x %llu)", static_cast<unsigned long long>(Width),
                           static_cast<unsigned long long>(Height)));
    if (Width > static_cast<std::uint64_t>(MaxSide) || Height > static_cast<std::uint64_t>(MaxSide))
        throw Error(Format("Image too large (%llu x %llu)", static_cast<unsigned long long>(Width),
                           static_cast<unsigned long long>(Height)));
}

// The encoders check their input here before any library structure is made, so an empty or
// pixel-less request never reaches libpng or libjpeg.
void CheckBits(const std::uint8_t* Bits, int Width, int Height) {
    if (Width <= 0 || Height <= 0)
        throw Error(Format("Cannot write an empty image (%d x %d)", Width, Height));
    if (!Bits) throw Error("No pixels to write");
}

// ---- PNG ----

struct TGPngContext {
    // PngError jumps to the most recent setjmp on this buffer, so each step function sets it again
    // before it calls libpng.
    std::jmp_buf Jump;
    // PngError fills this before it jumps; the caller then throws it as the error text.
    char Message[256] = "";
    // This is the read cursor over the caller's bytes. Offset only grows inside PngRead, and only
    // up to Size, so Size - Offset never wraps.
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Offset = 0;
    // Written by the header step.
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    bool HasAlpha = false;
    // The encoder's output, grown with realloc: the write callback must not throw.
    std::uint8_t* Out = nullptr;
    std::size_t OutSize = 0;
    std::size_t OutCapacity = 0;
};

// The message is copied, truncated to 255 characters, and a null message becomes "PNG error". The
// longjmp then leaves libpng without returning, as libpng requires of this handler.
[[noreturn]] void PngError(png_structp Png, png_const_charp Message) {
    auto* Context = static_cast<TGPngContext*>(png_get_error_ptr(Png));
    std::snprintf(Context->Message, sizeof Context->Message, "%s", Message ? Message : "PNG error");
    std::longjmp(Context->Jump, 1);
}

// Warnings are dropped; only errors stop decoding.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp Png, png_bytep Buffer, png_size_t Count) {
    auto* Context = static_cast<TGPngContext*>(png_get_io_ptr(Png));
    // If fewer bytes are left than libpng asks for, png_error is raised, which reaches PngError
    // and jumps back to the active step.
    if (Count > Context->Size - Context->Offset) png_error(Png, "Unexpected end of PNG data");
    std::memcpy(Buffer, Context->Data + Context->Offset, Count);
    Context->Offset += Count;
}

void PngWrite(png_structp Png, png_bytep Buffer, png_size_t Count) {
    auto* Context = static_cast<TGPngContext*>(png_get_io_ptr(Png));
    // Capacity at least doubles, starting at 64 KiB. With an empty buffer and a 100-byte write it
    // becomes 65536; with 65536 allocated, 65500 used and a 200-byte write it becomes 131072.
    if (Count > Context->OutCapacity - Context->OutSize) {
        std::size_t Capacity = std::max<std::size_t>(Context->OutCapacity * 2, 65536);
        while (Capacity - Context->OutSize < Count)
            Capacity *= 2;
        void* Grown = std::realloc(Context->Out, Capacity);
        // A failed realloc leaves the old block in Context->Out, where the caller still frees it.
        if (!Grown) png_error(Png, "Out of memory");
        Context->Out = static_cast<std::uint8_t*>(Grown);
        Context->OutCapacity = Capacity;
    }
    std::memcpy(Context->Out + Context->OutSize, Buffer, Count);
    Context->OutSize += Count;
}

// The output lives in memory, so there is nothing to flush.
void PngFlush(png_structp) {}

// Frees libpng's structures on every exit of the C++ callers.
struct TGPngHolder {
    // Png and Info stay null until their create call succeeds, and the destructor only passes Info
    // on when it exists.
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    // This decides between the write and read destroy functions. A writing holder calls
    // png_destroy_write_struct even when Png is null.
    bool Writing = false;
    TGPngHolder() = default;
    TGPngHolder(const TGPngHolder&) = delete;
    TGPngHolder& operator=(const TGPngHolder&) = delete;
    ~TGPngHolder() {
        if (Writing)
            png_destroy_write_struct(&Png, Info ? &Info : nullptr);
        else if (Png)
            png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
};

// Reads up to the pixels and sets the transforms that give 8-bit B, G, R, A.
bool PngReadHeader(TGPngContext* Context, png_structp Png, png_infop Info) {
    // A longjmp from PngError comes back here with 1, so the step answers false and the caller
    // throws Context->Message.
    if (setjmp(Context->Jump)) return false;
    png_set_read_fn(Png, Context, PngRead);
    png_read_info(Png, Info);
    Context->Width = png_get_image_width(Png, Info);
    Context->Height = png_get_image_height(Png, Info);
    const int ColorType = png_get_color_type(Png, Info);
    const int BitDepth = png_get_bit_depth(Png, Info);
    // Alpha is reported for colour types carrying an alpha channel and, below, for images with a
    // tRNS chunk, which becomes real alpha.
    Context->HasAlpha = (ColorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (ColorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(Png);
    if (ColorType == PNG_COLOR_TYPE_GRAY && BitDepth < 8) png_set_expand_gray_1_2_4_to_8(Png);
    if (png_get_valid(Png, Info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(Png);
        Context->HasAlpha = true;
    }
    // Together these transforms turn every colour type and depth into 8-bit samples: palettes and
    // grey expand to RGB, 16-bit is cut to 8, and png_set_bgr swaps to B, G, R order. The filler
    // adds an opaque 0xFF after the colour where there is no alpha.
    if (BitDepth == 16) png_set_strip_16(Png);
    if (ColorType == PNG_COLOR_TYPE_GRAY || ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(Png);
    png_set_bgr(Png);
    png_set_filler(Png, 0xFF, PNG_FILLER_AFTER);
    // This makes png_read_image go through all interlace passes itself, so interlaced files fill
    // the same row table.
    png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    // The row table assumes exactly Width * 4 bytes per row. Any layout the transforms did not
    // reach is refused here rather than written past a row.
    if (png_get_rowbytes(Png, Info) != static_cast<png_size_t>(Context->Width) * 4)
        png_error(Png, "Unsupported PNG pixel layout");
    return true;
}

// This runs as a separate step with its own setjmp, because the caller allocates the pixel vector
// and row table between the header and the rows.
bool PngReadRows(TGPngContext* Context, png_structp Png, png_bytepp Rows) {
    if (setjmp(Context->Jump)) return false;
    png_read_image(Png, Rows);
    png_read_end(Png, nullptr);
    return true;
}

// Width and Height have already passed CheckBits. Info is written by png_set_IHDR inside this
// step, so an error there is caught by the same setjmp.
bool PngWriteRows(TGPngContext* Context, png_structp Png, png_infop Info, png_bytepp Rows, int Width,
                  int Height) {
    if (setjmp(Context->Jump)) return false;
    png_set_write_fn(Png, Context, PngWrite, PngFlush);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    // The caller's pixels are B, G, R, A; png_set_bgr makes libpng write them as the RGBA the
    // header declares.
    png_set_bgr(Png);
    png_write_image(Png, Rows);
    png_write_end(Png, nullptr);
    return true;
}

// Rows are Width * 4 bytes apart. The const_cast is there because libpng takes non-const row
// pointers. When decoding, they point into the image's own vector, which is not resized
// afterwards.
std::vector<png_bytep> RowTable(const std::uint8_t* Bits, std::size_t Width, std::size_t Height) {
    std::vector<png_bytep> Rows(Height);
    for (std::size_t Row = 0; Row < Height; ++Row)
        Rows[Row] = const_cast<png_bytep>(Bits + Row * Width * 4);
    return Rows;
}

// ---- JPEG ----

struct TGJpegContext {
    jpeg_error_mgr Manager; // first: libjpeg hands the handlers a pointer to it
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = "";
};

// format_message writes the library's text into Message before the jump, so the caller can throw
// it.
[[noreturn]] void JpegErrorExit(j_common_ptr Info) {
    auto* Context = reinterpret_cast<TGJpegContext*>(Info->err);
    (*Info->err->format_message)(Info, Context->Message);
    std::longjmp(Context->Jump, 1);
}

// Warnings about damaged data are not shown: the image decodes as far as it can.
void JpegOutputMessage(j_common_ptr) {}

// jpeg_std_error fills in the default handlers, and then two of them are replaced. Callers point
// Info.err at Manager before jpeg_create_*, which needs the error manager.
void InitJpegErrors(TGJpegContext& Context) {
    jpeg_std_error(&Context.Manager);
    Context.Manager.error_exit = JpegErrorExit;
    Context.Manager.output_message = JpegOutputMessage;
}

struct TGJpegDecompressHolder {
    jpeg_decompress_struct Info{};
    // Created is set only after jpeg_create_* has returned, so a failure inside create never leads
    // to a destroy of an uncreated structure.
    bool Created = false;
    TGJpegDecompressHolder() = default;
    TGJpegDecompressHolder(const TGJpegDecompressHolder&) = delete;
    TGJpegDecompressHolder& operator=(const TGJpegDecompressHolder&) = delete;
    ~TGJpegDecompressHolder() {
        if (Created) jpeg_destroy_decompress(&Info);
    }
};

struct TGJpegCompressHolder {
    jpeg_compress_struct Info{};
    bool Created = false;
    // jpeg_mem_dest stores the encoder's buffer here. The destructor frees it whether encoding
    // succeeded or not, after the caller has copied it.
    unsigned char* Out = nullptr;
    TGJpegCompressHolder() = default;
    TGJpegCompressHolder(const TGJpegCompressHolder&) = delete;
    TGJpegCompressHolder& operator=(const TGJpegCompressHolder&) = delete;
    ~TGJpegCompressHolder() {
        if (Created) jpeg_destroy_compress(&Info);
        std::free(Out);
    }
};

bool JpegReadHeader(TGJpegContext* Context, jpeg_decompress_struct* Info, bool* Created,
                    const unsigned char* Data, unsigned long Size) {
    if (setjmp(Context->Jump)) return false;
    jpeg_create_decompress(Info);
    *Created = true;
    // The data is read in place from the caller's bytes, so Data must outlive the whole decode.
    jpeg_mem_src(Info, Data, Size);
    jpeg_read_header(Info, TRUE);
    return true;
}

bool JpegReadRows(TGJpegContext* Context, jpeg_decompress_struct* Info, unsigned char* Bits) {
    if (setjmp(Context->Jump)) return false;
    // Asking for B, G, R, A output makes each scanline Width * 4 bytes, matching the layout the
    // PNG and JPEG 2000 paths produce.
    Info->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(Info);
    // If the library could not honour the requested output, the step answers false with its own
    // text and no jump happens; the holder then destroys the unfinished decompressor.
    if (Info->output_width != Info->image_width || Info->output_height != Info->image_height ||
        Info->output_components != 4) {
        std::snprintf(Context->Message, sizeof Context->Message, "Unsupported JPEG layout");
        return false;
    }
    // Each call delivers one scanline and advances output_scanline, which also gives the row's
    // offset in Bits.
    while (Info->output_scanline < Info->output_height) {
        JSAMPROW Row = Bits + static_cast<std::size_t>(Info->output_scanline) * Info->output_width * 4;
        jpeg_read_scanlines(Info, &Row, 1);
    }
    jpeg_finish_decompress(Info);
    return true;
}

bool JpegWriteRows(TGJpegContext* Context, jpeg_compress_struct* Info, bool* Created, unsigned char** Out,
                   unsigned long* OutSize, const std::uint8_t* Bits, int Width, int Height, int Quality) {
    // The structure is created inside the setjmp step, so a failure during create, setup or
    // encoding all return here.
    if (setjmp(Context->Jump)) return false;
    jpeg_create_compress(Info);
    *Created = true;
    jpeg_mem_dest(Info, Out, OutSize);
    Info->image_width = static_cast<JDIMENSION>(Width);
    Info->image_height = static_cast<JDIMENSION>(Height);
    Info->input_components = 4;
    Info->in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(Info);
    // The TRUE argument forces baseline-compatible quantisation tables.
    jpeg_set_quality(Info, Quality, TRUE);
    // At the highest quality colour is kept at full resolution too, so that a screenshot
    // decodes back close to the frame.
    if (Quality >= 100) {
        for (int Component = 0; Component < Info->num_components; ++Component) {
            Info->comp_info[Component].h_samp_factor = 1;
            Info->comp_info[Component].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(Info, TRUE);
    // Rows are read straight from the caller's pixels at a stride of Width * 4; the const_cast
    // only satisfies libjpeg's row type.
    while (Info->next_scanline < Info->image_height) {
        JSAMPROW Row = const_cast<JSAMPROW>(Bits + static_cast<std::size_t>(Info->next_scanline) * Width * 4);
        jpeg_write_scanlines(Info, &Row, 1);
    }
    jpeg_finish_compress(Info);
    return true;
}

// ---- JPEG 2000 ----

struct TGJp2Source {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Offset = 0;
    char Message[256] = "";
};

// At the end of data it answers (OPJ_SIZE_T)-1, which OpenJPEG takes as end of stream. Otherwise
// it copies at most what is left, so a request for 100 bytes with 30 left moves 30.
OPJ_SIZE_T Jp2Read(void* Buffer, OPJ_SIZE_T Count, void* User) {
    auto* Source = static_cast<TGJp2Source*>(User);
    const std::size_t Left = Source->Size - Source->Offset;
    if (Left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t Moved = std::min<std::size_t>(Count, Left);
    std::memcpy(Buffer, Source->Data + Source->Offset, Moved);
    Source->Offset += Moved;
    return Moved;
}

// Both directions are clamped to the data, so the cursor never leaves 0..Size. The answer is the
// distance actually moved: skipping -50 from Offset 20 moves back 20 and answers -20.
OPJ_OFF_T Jp2Skip(OPJ_OFF_T Count, void* User) {
    auto* Source = static_cast<TGJp2Source*>(User);
    if (Count < 0) {
        const auto Back = std::min<std::size_t>(static_cast<std::size_t>(-Count), Source->Offset);
        Source->Offset -= Back;
        return -static_cast<OPJ_OFF_T>(Back);
    }
    const auto Moved = std::min<std::size_t>(static_cast<std::size_t>(Count), Source->Size - Source->Offset);
    Source->Offset += Moved;
    return static_cast<OPJ_OFF_T>(Moved);
}

OPJ_BOOL Jp2Seek(OPJ_OFF_T Position, void* User) {
    auto* Source = static_cast<TGJp2Source*>(User);
    // The position equal to Size, the end of the data, is accepted; any position beyond it, or
    // negative, is refused.
    if (Position < 0 || static_cast<std::uint64_t>(Position) > Source->Size) return OPJ_FALSE;
    Source->Offset = static_cast<std::size_t>(Position);
    return OPJ_TRUE;
}

// Keeps the first error: later ones are consequences of it.
void Jp2Error(const char* Message, void* User) {
    auto* Source = static_cast<TGJp2Source*>(User);
    // Only the first error is kept.
    if (Source->Message[0] != '\0') return;
    std::snprintf(Source->Message, sizeof Source->Message, "%s", Message ? Message : "JPEG 2000 error");
    // Trailing line breaks are trimmed, so "bad box\n" is thrown as "bad box".
    for (std::size_t Length = std::strlen(Source->Message);
         Length > 0 && (Source->Message[Length - 1] == '\n' || Source->Message[Length - 1] == '\r');)
        Source->Message[--Length] = '\0';
}

void Jp2Quiet(const char*, void*) {}

struct TGJp2StreamDeleter {
    void operator()(opj_stream_t* Stream) const { opj_stream_destroy(Stream); }
};
struct TGJp2CodecDeleter {
    void operator()(opj_codec_t* Codec) const { opj_destroy_codec(Codec); }
};
struct TGJp2ImageDeleter {
    void operator()(opj_image_t* Image) const { opj_image_destroy(Image); }
};

// The library's own first error is preferred, and Fallback is used only when none was reported.
[[noreturn]] void RaiseJp2(const TGJp2Source& Source, const char* Fallback) {
    throw Error(Source.Message[0] != '\0' ? Source.Message : Fallback);
}

// A sample of Precision bits (signed or not) as 0..255.
std::uint8_t Jp2Sample(OPJ_INT32 Value, OPJ_UINT32 Precision, bool Signed) {
    // Signed samples are shifted up by half the range, so for 8 bits -128..127 become 0..255.
    // Values are then clamped to 0..Max.
    std::int64_t Sample = Value;
    if (Signed) Sample += std::int64_t(1) << (Precision - 1);
    const std::int64_t Max = (std::int64_t(1) << Precision) - 1;
    Sample = std::clamp<std::int64_t>(Sample, 0, Max);
    // Deeper samples keep their top 8 bits, so a 12-bit 4095 gives 255. Shallower ones are
    // rescaled with rounding: for 4 bits, 7 gives (1785 + 7) / 15 = 119 and 15 gives 255.
    if (Precision > 8) return static_cast<std::uint8_t>(Sample >> (Precision - 8));
    return static_cast<std::uint8_t>((Sample * 255 + Max / 2) / Max);
}

} // namespace

TGDecodedImage DecodePng(std::string_view Data, int MaxSide) {
    // The 8-byte signature is checked before any libpng structure is made, so short or foreign
    // data fails early with a plain message.
    if (Data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(Data.data()), 0, 8) != 0)
        throw Error("Not a PNG image");
    // The context is on the heap and outlives every libpng call, because the handlers reach it
    // through the error and I/O pointers.
    auto Context = std::make_unique<TGPngContext>();
    Context->Data = reinterpret_cast<const std::uint8_t*>(Data.data());
    Context->Size = Data.size();
    TGPngHolder Holder;
    Holder.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, Context.get(), PngError, PngWarning);
    if (!Holder.Png) throw Error("Out of memory");
    Holder.Info = png_create_info_struct(Holder.Png);
    if (!Holder.Info) throw Error("Out of memory");
    if (!PngReadHeader(Context.get(), Holder.Png, Holder.Info)) throw Error(Context->Message);
    // The size is checked before any pixel memory is allocated.
    CheckSize(Context->Width, Context->Height, MaxSide);
    TGDecodedImage Image;
    Image.Width = static_cast<int>(Context->Width);
    Image.Height = static_cast<int>(Context->Height);
    Image.HasAlpha = Context->HasAlpha;
    Image.Bits.resize(PixelBytes(Image.Width, Image.Height));
    std::vector<png_bytep> Rows =
        RowTable(reinterpret_cast<const std::uint8_t*>(Image.Bits.data()), Context->Width, Context->Height);
    if (!PngReadRows(Context.get(), Holder.Png, Rows.data())) throw Error(Context->Message);
    return Image;
}

std::string EncodePng(const std::uint8_t* Bits, int Width, int Height) {
    CheckBits(Bits, Width, Height);
    auto Context = std::make_unique<TGPngContext>();
    TGPngHolder Holder;
    Holder.Writing = true;
    Holder.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, Context.get(), PngError, PngWarning);
    if (!Holder.Png) throw Error("Out of memory");
    Holder.Info = png_create_info_struct(Holder.Png);
    if (!Holder.Info) throw Error("Out of memory");
    std::vector<png_bytep> Rows =
        RowTable(Bits, static_cast<std::size_t>(Width), static_cast<std::size_t>(Height));
    const bool Done = PngWriteRows(Context.get(), Holder.Png, Holder.Info, Rows.data(), Width, Height);
    // Ownership of the encoder's buffer is taken before the failure check, so the buffer is freed
    // on both paths. The returned string copies it first.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> Out(Context->Out, &std::free);
    if (!Done) throw Error(Context->Message);
    return std::string(reinterpret_cast<const char*>(Context->Out), Context->OutSize);
}

TGDecodedImage DecodeJpeg(std::string_view Data, int MaxSide) {
    auto Context = std::make_unique<TGJpegContext>();
    InitJpegErrors(*Context);
    TGJpegDecompressHolder Holder;
    Holder.Info.err = &Context->Manager;
    if (!JpegReadHeader(Context.get(), &Holder.Info, &Holder.Created,
                        reinterpret_cast<const unsigned char*>(Data.data()),
                        static_cast<unsigned long>(Data.size())))
        throw Error(Context->Message);
    // As with PNG, size and colour space are refused before the pixel vector is allocated.
    CheckSize(Holder.Info.image_width, Holder.Info.image_height, MaxSide);
    if (Holder.Info.jpeg_color_space == JCS_CMYK || Holder.Info.jpeg_color_space == JCS_YCCK)
        throw Error("CMYK JPEG images are not supported");
    TGDecodedImage Image;
    Image.Width = static_cast<int>(Holder.Info.image_width);
    Image.Height = static_cast<int>(Holder.Info.image_height);
    Image.Bits.resize(PixelBytes(Image.Width, Image.Height));
    if (!JpegReadRows(Context.get(), &Holder.Info, reinterpret_cast<unsigned char*>(Image.Bits.data())))
        throw Error(Context->Message);
    return Image;
}

std::string EncodeJpeg(const std::uint8_t* Bits, int Width, int Height, int Quality) {
    CheckBits(Bits, Width, Height);
    // libjpeg's own dimension limit is checked up front, so an oversized frame gets a clear
    // message instead of a library error.
    if (Width > JPEG_MAX_DIMENSION || Height > JPEG_MAX_DIMENSION)
        throw Error(Format("Image too large for JPEG (%d x %d)", Width, Height));
    auto Context = std::make_unique<TGJpegContext>();
    InitJpegErrors(*Context);
    TGJpegCompressHolder Holder;
    Holder.Info.err = &Context->Manager;
    unsigned long OutSize = 0;
    if (!JpegWriteRows(Context.get(), &Holder.Info, &Holder.Created, &Holder.Out, &OutSize, Bits, Width,
                       Height, std::clamp(Quality, 1, 100)))
        throw Error(Context->Message);
    return std::string(reinterpret_cast<const char*>(Holder.Out), OutSize);
}

TGDecodedImage DecodeJp2(std::string_view Data, int MaxSide) {
    static const unsigned char JP2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    static const unsigned char CodestreamSignature[] = {0xFF, 0x4F, 0xFF, 0x51};
    OPJ_CODEC_FORMAT CodecFormat = OPJ_CODEC_UNKNOWN;
    // The leading bytes choose the decoder: a match with JP2Signature selects OPJ_CODEC_JP2 and
    // one with CodestreamSignature selects OPJ_CODEC_J2K. Anything else is refused before any
    // OpenJPEG object is made.
    if (Data.size() >= sizeof JP2Signature &&
        std::memcmp(Data.data(), JP2Signature, sizeof JP2Signature) == 0)
        CodecFormat = OPJ_CODEC_JP2;
    else if (Data.size() >= sizeof CodestreamSignature &&
             std::memcmp(Data.data(), CodestreamSignature, sizeof CodestreamSignature) == 0)
        CodecFormat = OPJ_CODEC_J2K;
    else
        throw Error("Not a JPEG 2000 image");

    // Source is declared before Stream and Codec, so it outlives both. For that reason no free
    // function is passed with it.
    TGJp2Source Source;
    Source.Data = reinterpret_cast<const std::uint8_t*>(Data.data());
    Source.Size = Data.size();
    std::unique_ptr<opj_stream_t, TGJp2StreamDeleter> Stream(opj_stream_default_create(OPJ_TRUE));
    std::unique_ptr<opj_codec_t, TGJp2CodecDeleter> Codec(opj_create_decompress(CodecFormat));
    if (!Stream || !Codec) throw Error("Out of memory");
    opj_stream_set_user_data(Stream.get(), &Source, nullptr);
    opj_stream_set_user_data_length(Stream.get(), Source.Size);
    opj_stream_set_read_function(Stream.get(), Jp2Read);
    opj_stream_set_skip_function(Stream.get(), Jp2Skip);
    opj_stream_set_seek_function(Stream.get(), Jp2Seek);
    opj_set_error_handler(Codec.get(), Jp2Error, &Source);
    opj_set_warning_handler(Codec.get(), Jp2Quiet, nullptr);
    opj_set_info_handler(Codec.get(), Jp2Quiet, nullptr);
    opj_dparameters_t Parameters;
    opj_set_default_decoder_parameters(&Parameters);
    if (!opj_setup_decoder(Codec.get(), &Parameters)) RaiseJp2(Source, "Cannot set up the JPEG 2000 decoder");

    opj_image_t* RawImage = nullptr;
    const OPJ_BOOL HeaderRead = opj_read_header(Stream.get(), Codec.get(), &RawImage);
    // The header's image is wrapped at once, so it is freed on every throw below.
    std::unique_ptr<opj_image_t, TGJp2ImageDeleter> Image(RawImage);
    if (!HeaderRead || !Image) RaiseJp2(Source, "Damaged JPEG 2000 header");
    // Checking x1 > x0 and y1 > y0 keeps the unsigned subtractions below from wrapping.
    if (Image->x1 <= Image->x0 || Image->y1 <= Image->y0) throw Error("Empty JPEG 2000 image");
    const std::uint64_t Width = Image->x1 - Image->x0;
    const std::uint64_t Height = Image->y1 - Image->y0;
    CheckSize(Width, Height, MaxSide);
    if (Image->numcomps < 1 || Image->numcomps > 4)
        throw Error(Format("Unsupported JPEG 2000 component count %u", Image->numcomps));
    if (!opj_decode(Codec.get(), Stream.get(), Image.get()) || !opj_end_decompress(Codec.get(), Stream.get()))
        RaiseJp2(Source, "Damaged JPEG 2000 data");

    const OPJ_UINT32 Count = Image->numcomps;
    for (OPJ_UINT32 Index = 0; Index < Count; ++Index) {
        // Each component must be full size and unsubsampled, so component data can be indexed by
        // the same pixel number as the output.
        const opj_image_comp_t& Component = Image->comps[Index];
        if (Component.dx != 1 || Component.dy != 1 || Component.w != Width || Component.h != Height ||
            !Component.data)
            throw Error("Subsampled JPEG 2000 components are not supported");
        // Precision 1..31 keeps the shifts in Jp2Sample within int64 and avoids a zero divisor.
        if (Component.prec < 1 || Component.prec > 31)
            throw Error(Format("Unsupported JPEG 2000 precision %u", Component.prec));
    }
    TGDecodedImage Result;
    Result.Width = static_cast<int>(Width);
    Result.Height = static_cast<int>(Height);
    // One or two components are grey with optional alpha; three or four are colour with optional
    // alpha.
    Result.HasAlpha = Count == 2 || Count == 4;
    Result.Bits.resize(PixelBytes(Result.Width, Result.Height));
    auto* Out = reinterpret_cast<std::uint8_t*>(Result.Bits.data());
    const std::size_t Pixels = static_cast<std::size_t>(Width) * Height;
    auto Sample = [&](OPJ_UINT32 Index, std::size_t Pixel) {
        const opj_image_comp_t& Component = Image->comps[Index];
        return Jp2Sample(Component.data[Pixel], Component.prec, Component.sgnd != 0);
    };
    for (std::size_t Pixel = 0; Pixel < Pixels; ++Pixel) {
        std::uint8_t* P = Out + Pixel * 4;
        // Grey is copied into B, G and R. Otherwise component 0 goes to byte 2 and component 2 to
        // byte 0, giving the B, G, R, A order the other decoders produce, with 255 alpha when
        // there is none.
        if (Count <= 2) {
            P[0] = P[1] = P[2] = Sample(0, Pixel);
            P[3] = Count == 2 ? Sample(1, Pixel) : 255;
        } else {
            P[2] = Sample(0, Pixel);
            P[1] = Sample(1, Pixel);
            P[0] = Sample(2, Pixel);
            P[3] = Count == 4 ? Sample(3, Pixel) : 255;
        }
    }
    return Result;
}
