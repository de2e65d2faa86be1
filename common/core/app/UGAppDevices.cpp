/*
 * Implements the null graphics device, which keeps sizes, a viewport, a lost flag and call
 * counters and draws nothing. It also implements the choice of the next free screenshot name. When
 * a window host is given, presenting shows the host's blank frame and display-mode switches toggle
 * the host's full screen; without a host, the sink keeps a full-screen flag of its own.
 */
#include "UGAppDevices.h"

#include "UGBitmap.h"
#include "UGClock.h"
#include "UGError.h"
#include "UGWindowHost.h"

#include <filesystem>

void TGNullFrameSink::Initialize(int Width, int Height, IGWindowHost* Host, bool MultiSampling, bool VSync,
                                 bool MultiThreaded) {
    (void)MultiSampling;
    (void)VSync;
    (void)MultiThreaded;
    // Initialize sets the viewport to the whole frame and starts the first one-second FPS window
    // at this moment.
    FHost = Host;
    FWidth = Width;
    FHeight = Height;
    FViewport = {0, 0, Width, Height};
    FFPSStart = GetClock().GetMilliseconds();
}

bool TGNullFrameSink::BeginScene() {
    // When the device is lost, no scene is started and the caller must skip drawing the frame.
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
    // The frame rate is worked out only once a full second has passed. For example, 90 presents
    // over 1000 ms give 90.
    if (Now - FFPSStart >= 1000) {
        FFPS = float(FFPSFrames) * 1000.0f / float(Now - FFPSStart);
        FFPSFrames = 0;
        FFPSStart = Now;
    }
}

void TGNullFrameSink::SaveLastFrame(const std::string& FileName) {
    // A zero or negative size raises before any bitmap is made, naming the file and the size.
    if (FWidth <= 0 || FHeight <= 0)
        throw EWriteError(Format("Cannot write %s: empty picture %dx%d", FileName.c_str(), FWidth, FHeight));
    TGBitmap Black;
    Black.SetSize(FWidth, FHeight);
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X)
            Black.SetPixel(X, Y, TGColor(0xFF000000));
    Black.SaveToFile(FileName, 100);
}

// The counter rises before the file is written, so it counts screenshots that failed as well.
std::string TGNullFrameSink::MakeScreenshot(const std::string& Folder) {
    ++FScreenshots;
    const std::string FileName = ScreenshotFileName(Folder);
    SaveLastFrame(FileName);
    return FileName;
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

std::string ScreenshotFileName(const std::string& Folder) {
    const auto NameOf = [&](int Number) { return Format("%s/screenshot%.4d.jpg", Folder.c_str(), Number); };
    int Number = 0;
    std::error_code Code;
    // The error_code overload returns false on a filesystem error instead of raising, so such a
    // name is taken as free.
    while (Number < 9999 && std::filesystem::exists(NameOf(Number), Code))
        ++Number;
    return NameOf(Number);
}
