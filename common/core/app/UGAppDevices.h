#pragma once
// What the application object needs of the graphics and audio devices, as two narrow
// interfaces with null implementations. The real devices come with their own subsystems and
// take over through TGApp's device factories; until then the null graphics device shows black
// frames and writes black pictures, and the null audio device only remembers its settings.

#include "UGMath.h"

#include <cstdint>
#include <string>

class IGWindowHost;

class IGFrameSink {
public:
    virtual ~IGFrameSink() = default;
    virtual void Initialize(int Width, int Height, IGWindowHost* Host, bool MultiSampling, bool VSync,
                            bool MultiThreaded) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Starts a frame; false when nothing can be drawn now (a lost device).
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    // Clears the back buffer with the default clear colour.
    virtual void Erase() = 0;
    virtual TGRect GetViewport() const = 0;
    virtual void SetViewport(const TGRect& Viewport) = 0;
    virtual void Present() = 0;
    // The Ctrl+F5 screenshot of the frame just drawn, as a JPEG named by ScreenshotFileName in
    // Folder (which must exist); answers the file's name. Raises naming the file on failure.
    virtual std::string MakeScreenshot(const std::string& Folder) = 0;
    // Writes the last drawn frame to FileName, as PNG or JPEG by the extension (".png", ".jpg",
    // ".jpeg"); raises naming the file on failure.
    virtual void SaveLastFrame(const std::string& FileName) = 0;
    virtual bool IsFullScreen() const = 0;
    virtual void SwitchDisplayModes() = 0;
    // Statistics for the debug overlay.
    virtual float GetFPS() const = 0;
    virtual std::int64_t GetVideoMemoryUsage() const = 0;
    virtual int GetPolyCount() const = 0;
    virtual int GetDrawCalls() const = 0;
};

class IGAudioSink {
public:
    virtual ~IGAudioSink() = default;
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    virtual bool IsPaused() const = 0;
    // 0 to 100.
    virtual void SetMusicVolume(int Volume) = 0;
    virtual void SetSoundVolume(int Volume) = 0;
};

// Frames of one colour (black): the window shows the host's blank frame, screenshots are black
// pictures of the frame's size. Display modes switch the host's window.
class TGNullFrameSink : public IGFrameSink {
public:
    void Initialize(int Width, int Height, IGWindowHost* Host, bool MultiSampling, bool VSync,
                    bool MultiThreaded) override;
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    bool BeginScene() override;
    void EndScene() override { FInScene = false; }
    void Erase() override {}
    TGRect GetViewport() const override { return FViewport; }
    void SetViewport(const TGRect& Viewport) override { FViewport = Viewport; }
    void Present() override;
    std::string MakeScreenshot(const std::string& Folder) override;
    void SaveLastFrame(const std::string& FileName) override;
    bool IsFullScreen() const override;
    void SwitchDisplayModes() override;
    float GetFPS() const override { return FFPS; }
    std::int64_t GetVideoMemoryUsage() const override { return 0; }
    int GetPolyCount() const override { return 0; }
    int GetDrawCalls() const override { return 0; }

    // For tests: a device that cannot draw (lost), and what was asked of it.
    void SetLost(bool Value) { FLost = Value; }
    int GetPresents() const { return FPresents; }
    int GetScreenshots() const { return FScreenshots; }
    int GetModeSwitches() const { return FModeSwitches; }

private:
    IGWindowHost* FHost = nullptr;
    int FWidth = 800;
    int FHeight = 600;
    TGRect FViewport{0, 0, 800, 600};
    bool FInScene = false;
    bool FLost = false;
    bool FFullScreen = false;
    int FPresents = 0;
    int FScreenshots = 0;
    int FModeSwitches = 0;
    float FFPS = 0;
    std::int64_t FFPSStart = 0;
    int FFPSFrames = 0;
};

class TGNullAudioSink : public IGAudioSink {
public:
    void Pause() override { FPaused = true; }
    void Unpause() override { FPaused = false; }
    bool IsPaused() const override { return FPaused; }
    void SetMusicVolume(int Volume) override { FMusicVolume = Volume; }
    void SetSoundVolume(int Volume) override { FSoundVolume = Volume; }
    int GetMusicVolume() const { return FMusicVolume; }
    int GetSoundVolume() const { return FSoundVolume; }

private:
    bool FPaused = false;
    int FMusicVolume = 100;
    int FSoundVolume = 100;
};

// Folder + "/screenshotNNNN.jpg" for the first number from 0000 whose file does not exist; 9999
// when all do (that one is then overwritten).
std::string ScreenshotFileName(const std::string& Folder);
