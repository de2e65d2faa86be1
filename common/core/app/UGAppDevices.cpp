#include "UGAppDevices.h"

#include "UGClock.h"
#include "UGError.h"
#include "UGWindowHost.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

void TGNullFrameSink::Initialize(int Width, int Height, IGWindowHost* Host, bool MultiSampling, bool VSync,
                                 bool MultiThreaded) {
    (void)MultiSampling;
    (void)VSync;
    (void)MultiThreaded;
    FHost = Host;
    FWidth = Width;
    FHeight = Height;
    FViewport = {0, 0, Width, Height};
    FFPSStart = GetClock().GetMilliseconds();
}

bool TGNullFrameSink::BeginScene() {
    if (FLost) return false;
    FInScene = true;
    return true;
}

void TGNullFrameSink::Present() {
    ++FPresents;
    if (FHost) FHost->PresentBlankFrame();
    // Frames per second over the last second, as the overlay shows them.
    ++FFPSFrames;
    const std::int64_t Now = GetClock().GetMilliseconds();
    if (Now - FFPSStart >= 1000) {
        FFPS = float(FFPSFrames) * 1000.0f / float(Now - FFPSStart);
        FFPSFrames = 0;
        FFPSStart = Now;
    }
}

void TGNullFrameSink::SaveLastFrame(const std::string& FileName) {
    WriteSolidPNG(FileName, FWidth, FHeight, 0x000000);
}

bool TGNullFrameSink::IsFullScreen() const {
    return FHost ? FHost->GetFullScreen() : FFullScreen;
}

void TGNullFrameSink::SwitchDisplayModes() {
    ++FModeSwitches;
    if (FHost)
        FHost->SetFullScreen(!FHost->GetFullScreen());
    else
        FFullScreen = !FFullScreen;
}

namespace {

struct TGPNGFile {
    std::FILE* File = nullptr;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TGPNGFile() {
        if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
        if (File) std::fclose(File);
    }
};

void PNGWarning(png_structp, png_const_charp) {}

// libpng reports failures by longjmp to here, so only plain data may live in this frame.
bool WriteRows(png_structp Png, png_infop Info, std::FILE* File, int Width, int Height, const png_byte* Row) {
    if (setjmp(png_jmpbuf(Png))) return false;
    png_init_io(Png, File);
    png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int Y = 0; Y < Height; ++Y)
        png_write_row(Png, Row);
    png_write_end(Png, nullptr);
    return true;
}

} // namespace

void WriteSolidPNG(const std::string& FileName, int Width, int Height, std::uint32_t Color) {
    if (Width <= 0 || Height <= 0)
        throw EWriteError(Format("Cannot write %s: empty picture %dx%d", FileName.c_str(), Width, Height));
    TGPNGFile Out;
    Out.File = std::fopen(FileName.c_str(), "wb");
    if (!Out.File)
        throw EFOpenError(Format("Cannot create file \"%s\". %s", FileName.c_str(), std::strerror(errno)));
    Out.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PNGWarning);
    if (Out.Png) Out.Info = png_create_info_struct(Out.Png);
    if (!Out.Png || !Out.Info) throw EWriteError(Format("Cannot write %s: out of memory", FileName.c_str()));
    std::vector<png_byte> Row(std::size_t(Width) * 3);
    for (int X = 0; X < Width; ++X) {
        Row[X * 3] = png_byte(Color >> 16);
        Row[X * 3 + 1] = png_byte(Color >> 8);
        Row[X * 3 + 2] = png_byte(Color);
    }
    if (!WriteRows(Out.Png, Out.Info, Out.File, Width, Height, Row.data()))
        throw EWriteError(Format("Cannot write %s", FileName.c_str()));
    const bool Closed = std::fclose(Out.File) == 0;
    Out.File = nullptr;
    if (!Closed) throw EWriteError(Format("Cannot write %s: %s", FileName.c_str(), std::strerror(errno)));
}
