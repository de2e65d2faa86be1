#pragma once
// What tests of the application shell share: a temporary game data folder and data home, a fake
// clock, a headless window host with its event pump, and a scriptable window for the stack.

#include "UGAppInfo.h"
#include "UGAppParams.h"
#include "UGAppWindow.h"
#include "UGClock.h"
#include "UGEventPump.h"
#include "UGHeadlessWindowHost.h"
#include "UGObject.h"
#include "UGStream.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TTempFolder {
public:
    TTempFolder() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "gw-test-XXXXXX").string();
        if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = Pattern;
    }
    ~TTempFolder() {
        std::error_code Ec;
        std::filesystem::remove_all(FPath, Ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::string& Path() const { return FPath; }
    // Writes Bytes to the file at Relative ("/"-separated), creating its folders.
    std::string Put(const std::string& Relative, const std::string& Bytes) const {
        const std::filesystem::path File = std::filesystem::path(FPath) / Relative;
        std::filesystem::create_directories(File.parent_path());
        WriteFile(File.string(), Bytes);
        return File.string();
    }

private:
    std::string FPath;
};

inline std::string VersionInfoXML(const std::string& Version,
                                  const std::string& Company = "Hollowmere Works") {
    return "<?xml version=\"1.0\"?>\r\n<VersionInfo CompanyName=\"" + Company +
           "\" ProductName=\"Gloamwick - Tarrow Affair\" ProductVersion=\"" + Version + "\"/>\r\n";
}

// Everything an application object needs, set up for one test and put back afterwards: the
// game data folder (VersionInfo.xml, Resources/cfg/Misc.cfg), the data home
// (GLOAMWICK_DATA_HOME), the process's clock (a fake one) and the pump over a headless host.
class TAppEnvironment {
public:
    explicit TAppEnvironment(const std::string& Version = "1.0.0") {
        Data = Root.Path() + "/data";
        Home = Root.Path() + "/home";
        Root.Put("data/VersionInfo.xml", VersionInfoXML(Version));
        Root.Put("data/Resources/cfg/Misc.cfg", "<Misc Fullscreen=\"False\" HintRefillTime=\"1000\"/>");
        std::filesystem::create_directories(Home);
        if (const char* Previous = std::getenv("GLOAMWICK_DATA_HOME")) FPreviousHome = Previous;
        setenv("GLOAMWICK_DATA_HOME", Home.c_str(), 1);
        TGAppInfo::SetBaseFolder(Data);
        FPreviousClock = SetClock(&Clock);
        Host.SetQuiet(true);
        Pump = std::make_unique<TGEventPump>(Host);
        Pump->SetTitle("Test");
    }
    ~TAppEnvironment() {
        Pump.reset();
        SetClock(FPreviousClock);
        TGAppInfo::SetBaseFolder("");
        if (FPreviousHome.empty())
            unsetenv("GLOAMWICK_DATA_HOME");
        else
            setenv("GLOAMWICK_DATA_HOME", FPreviousHome.c_str(), 1);
    }
    TAppEnvironment(const TAppEnvironment&) = delete;
    TAppEnvironment& operator=(const TAppEnvironment&) = delete;

    // The parameters the game's main window uses, over this environment's host and log.
    TGAppParams Params() {
        TGAppParams P;
        P.Control = &Host;
        P.Width = 800;
        P.Height = 600;
        P.ResourcesLocation = "Resources.sfs";
        P.StartupLog = &Log;
        P.NoPreload = true;
        P.NoCache = true;
        return P;
    }
    // Where the application's data folder goes for version 1.0.0.
    std::string AppDataFolder() const { return Home + "/Hollowmere Works/Gloamwick - Tarrow Affair/1.00"; }

    TTempFolder Root;
    std::string Data;
    std::string Home;
    TGFakeClock Clock;
    TGHeadlessWindowHost Host;
    TGAbstractStartupLog Log;
    std::unique_ptr<TGEventPump> Pump;

private:
    std::string FPreviousHome;
    IGClock* FPreviousClock = nullptr;
};

// A window for the stack that writes what happens to it into a shared log ("Name:Operation")
// and can be told how to behave.
class TFakeWindow : public TGObject, public IGAppWindow {
    TG_CLASS(TFakeWindow, TGObject)
    TFakeWindow(std::string AName, std::vector<std::string>* ALog, TGObject* AOwner = nullptr)
        : TGObject(AOwner), Name(std::move(AName)), Log(ALog) {}

    TGObject* GetWindowObject() override { return this; }
    bool GetVisible() const override { return Visible; }
    void Hide() override {
        Note("Hide");
        Visible = false;
    }
    bool CoversEntireScreen() const override { return Covers; }
    bool GetReadyToDraw() const override { return Ready; }
    void DrawTree() override {
        Note("Draw");
        if (OnDraw) OnDraw();
    }
    void UpdateTree(float Interval) override {
        ++Updates;
        LastInterval = Interval;
        Note("Update");
        if (HideAfterUpdates > 0 && Updates >= HideAfterUpdates) Visible = false;
        if (OnUpdate) OnUpdate();
    }
    void Activate() override { Note("Activate"); }
    void Deactivate() override { Note("Deactivate"); }
    void ApplicationActivateHelper() override { Note("AppActivate"); }
    void ApplicationDeactivateHelper() override { Note("AppDeactivate"); }
    void KeyDown(std::uint8_t Key) override { Note("KeyDown " + std::to_string(Key)); }
    void KeyUp(std::uint8_t Key) override { Note("KeyUp " + std::to_string(Key)); }
    void KeyPress(char Key) override { Note("KeyPress " + std::to_string(static_cast<unsigned char>(Key))); }
    void MouseDown(TGMouseButton Button) override { Note("MouseDown " + std::to_string(Button)); }
    void MouseUp(TGMouseButton Button) override { Note("MouseUp " + std::to_string(Button)); }
    void MouseMove() override { Note("MouseMove"); }
    void MouseWheelUp() override { Note("WheelUp"); }
    void MouseWheelDown() override { Note("WheelDown"); }
    void DblClick() override { Note("DblClick"); }

    std::string Name;
    std::vector<std::string>* Log;
    bool Visible = true;
    bool Covers = false;
    bool Ready = true;
    int HideAfterUpdates = 0; // hides itself on this update; 0: never
    int Updates = 0;
    float LastInterval = 0;
    std::function<void()> OnUpdate;
    std::function<void()> OnDraw;

private:
    void Note(const std::string& What) {
        if (Log) Log->push_back(Name + ":" + What);
    }
};
