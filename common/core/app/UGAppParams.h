#pragma once
// The record with which the host configures the application, and the start-up sink through
// which the application reports progress while its first resources load.

#include <cstdint>
#include <string>

class IGWindowHost;
class TGApp;
struct TGAppParams;

// Creates the application object; the record's AppClass. Null means TGApp itself.
using TGAppClass = TGApp* (*)(const TGAppParams& Params);
template <typename T> TGApp* CreateAppOf(const TGAppParams& Params) {
    return new T(Params);
}

// The start-up sink. Every operation does nothing here; the game's sink shows a progress window.
class TGAbstractStartupLog {
public:
    virtual ~TGAbstractStartupLog() = default;
    virtual void Info(const std::string& Message) { (void)Message; }
    virtual void Error(const std::string& Message) { (void)Message; }
    virtual void SetProgress(std::int32_t Percent) { (void)Percent; }
    virtual void SetCachingProgress(float Frac) { (void)Frac; }
    // The resource library's error callback while it preloads: a resource failed to load.
    void OnResourceError(const std::string& URL, const std::string& Message) {
        (void)URL;
        (void)Message;
    }

    std::int32_t ResourceErrorCount = 0;
};

// Copied by value into the application object (Parameters). Every field not named by the host
// stays zero, false or empty.
struct TGAppParams {
    IGWindowHost* Control = nullptr; // receives input and hosts the drawing; required
    std::int32_t Width = 0;          // client width in pixels; 0: the control's
    std::int32_t Height = 0;         // client height in pixels; 0: the control's
    bool NoSound = false;            // the "-nosound" switch
    bool MultiSampling = false;
    // Folder or archive base name of the game data, relative to the data folder unless
    // absolute; required.
    std::string ResourcesLocation;
    std::string PlaytestScriptURL; // the "-url" switch
    // Progress and messages during start-up; required, and valid only while the framework
    // initialises the application.
    TGAbstractStartupLog* StartupLog = nullptr;
    std::int64_t NeedsDiskSpace = 0; // bytes; not consulted by this program
    bool NoPreload = false;
    bool NoCache = false;
    bool ResourceStatistics = false;
    bool VSync = false;
    bool MultiThreaded = false;
    bool SoftUpdate = false;          // smooth the frame interval
    bool LockMouseIfIncative = false; // ignore buttons and freeze the drawn cursor while inactive
    std::int32_t AnimatedParticlesPoolSize = 0;
    bool TestAnimationsComplication = false;
    TGAppClass AppClass = nullptr;
};
