/*
 * Creates the single application object, brings up the engine globals, mounts resource
 * depositories and drives each frame and each input event. Initialize makes the audio device,
 * graphics device, particle pool, resource library and complication tester in turn. It registers a
 * free action for each with TGEngineGlobals, so Finalize or the destructor tears them down
 * last-to-first. Draw updates timing, draws the window stack from the topmost full-screen window
 * upward with cursor, debug lines and notices, then updates the windows, ticks audio and presents.
 * Input is routed to the top window through Guarded, and Show runs a nested message loop for modal
 * windows, so calls go constructor, Initialize, frames and events, then Finalize.
 */
#include "UGApp.h"

#include "UGAnimation.h"
#include "UGAnimationComplicationTester.h"
#include "UGAppDebugInfo.h"
#include "UGAudioDevice.h"
#include "UGConfig.h"
#include "UGEventPump.h"
#include "UGFileSystem.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGLangDictionary.h"
#include "UGLivePicture.h"
#include "UGMixerSDL.h"
#include "UGParticleSystem.h"
#include "UGPathResolver.h"
#include "UGResourceLibrary.h"
#include "UGSingleFileSystem.h"
#include "UGSprite.h"
#include "UGSymbol.h"
#include "UGUtils.h"
#include "UGVirtualKeys.h"
#include "UGWindow.h"
#include "UGXMLNode.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

// Set only at the end of the constructor and cleared by the destructor; the constructor throws
// while another instance is registered here.
TGApp* App = nullptr;

// Seventeen speed factors in ascending order, with 1.0 at index 6.
const std::array<float, 17> CSpeedAdjustment = {0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.25f,
                                                1.5f,  2.0f, 2.5f,  3.0f, 4.0f,  5.0f, 7.5f, 10.0f};

namespace {

// "Resources.sfs" -> "Resources": the extension of the last path component only.
std::string WithoutExtension(const std::string& Path) {
    const std::size_t Dot = Path.find_last_of('.');
    const std::size_t Separator = Path.find_last_of("/\\");
    // A dot that comes before the last separator belongs to a folder name, so "data.v2/Res" comes
    // back unchanged while "data/Res.sfs" gives "data/Res".
    if (Dot == std::string::npos || (Separator != std::string::npos && Dot < Separator)) return Path;
    return Path.substr(0, Dot);
}

bool IsAbsolutePath(const std::string& Path) {
    // A leading slash or backslash, or a drive form such as "C:\x"; a bare "C:" is too short and
    // counts as relative.
    return (!Path.empty() && (Path[0] == '/' || Path[0] == '\\')) || (Path.size() >= 3 && Path[1] == ':');
}

// The host path that Name names below Root ignoring case (the rest as given from the first
// missing component on); empty when Name would leave Root.
std::string ResolvePathIgnoringCase(const std::string& Root, std::string_view Name) {
    // Callers treat the empty string as the failure signal, so an empty Root-relative result never
    // reaches the file system as a real path.
    const auto Resolved = PathResolver().Resolve(Root, Name);
    return Resolved ? Resolved->Path : std::string();
}

// Turns every backslash into a forward slash, e.g. "C:\Games\Res" becomes "C:/Games/Res".
std::string HostSlashes(std::string Path) {
    for (char& C : Path)
        if (C == '\\') C = '/';
    return Path;
}

} // namespace

// Params may already name a host Control; if not, the cursor flag set here is only remembered and
// applied later by Initialize.
TGApp::TGApp(const TGAppParams& Params) : TGAppPlugin(nullptr), FParameters(Params) {
    if (App) throw Error();
    FInfo = std::make_unique<TGAppInfo>();
    FCPUMeter = std::make_unique<TGCPUMeter>();
    FCursor = new TGSymbol(this);
    // Any graphic change on the cursor symbol sets FCursorChanged, which DrawCursor reads to keep
    // a graphic chosen by code for one frame.
    Subscribe(FCursor, &TGSymbol::NotifyChangeGraphic, this, &TGApp::OnCursorChangeGraphic);
    SetSystemCursorVisible(true);
    // Last, so that a constructor that failed leaves no dangling App behind.
    App = this;
}

TGApp::~TGApp() {
    // An application that was not finalised (a failed start-up) frees its globals all the same,
    // in their order, while it is still App.
    FGlobals.FreeAll();
    if (App == this) App = nullptr;
}

// Runs Action and, on any exception, switches a full-screen display back to windowed before
// rethrowing the same exception unchanged.
template <typename F> void TGApp::Guarded(F&& Action) {
    try {
        Action();
    } catch (...) {
        RestoreWindowedMode();
        throw;
    }
}

void TGApp::Initialize() {
    // Without an explicit Control the event pump's host window is used; with neither there is
    // nothing to draw into, so start-up stops here.
    if (!FParameters.Control) {
        if (!EventPump) throw Exception("AppParams.Control not defined");
        FParameters.Control = &EventPump->GetHost();
    }
    IGWindowHost* Host = FParameters.Control;
    // Either dimension being zero replaces both with the host's current client size, e.g. 0x600
    // does not keep the 600.
    if (FParameters.Width == 0 || FParameters.Height == 0) {
        const TGPoint Size = Host->GetClientSize();
        FParameters.Width = Size.X;
        FParameters.Height = Size.Y;
    }
    Host->SetClientSize(FParameters.Width, FParameters.Height);
    Host->CenterOnScreen();

    // The globals, in the order of TGEngineGlobals.
    FAudioSink = CreateAudioDevice();
    // Each Adopt records a free action; FreeAll runs them last-to-first, so the audio device,
    // adopted first, is freed last.
    FGlobals.Adopt("AD", [this] { FAudioSink.reset(); });
    FFrameSink = CreateGraphicsDevice();
    FGlobals.Adopt("GD", [this] { FFrameSink.reset(); });
    FParticleManager = std::make_unique<TGParticleManager>();
    // The pool is made after its manager, and the matching free action releases the pool before
    // resetting the manager.
    CreateParticlePool(FParameters.AnimatedParticlesPoolSize);
    FGlobals.Adopt("PM", [this] {
        FreeParticlePool();
        FParticleManager.reset();
    });
    // Reapplies the cursor flag stored by the constructor now that a Control is certain to exist.
    SetSystemCursorVisible(FSystemCursorVisible);
    FFrameSink->Initialize(FParameters.Width, FParameters.Height, Host, FParameters.MultiSampling,
                           FParameters.VSync, FParameters.MultiThreaded);

    // Statistics force both NoPreload and NoCache on, logging once when either was off.
    if (FParameters.ResourceStatistics && (!FParameters.NoPreload || !FParameters.NoCache)) {
        ODS("Resource preloading and caching is ignored when resources usage statistics is enabled");
        FParameters.NoPreload = true;
        FParameters.NoCache = true;
    }
    CreateResourceLibrary();
    // FFont is cleared together with the library because FindSystemFont takes it from that
    // library.
    FGlobals.Adopt("ResourceLibrary", [this] {
        FreeResourceLibrary();
        FFont = nullptr; // the library's
    });
    FAnimationComplicationTester = std::make_unique<TGAnimationComplicationTester>();
    // The tester is also published through the global AnimationComplicationTester, which its free
    // action clears before destroying the object.
    AnimationComplicationTester = FAnimationComplicationTester.get();
    FGlobals.Adopt("AnimationComplicationTester", [this] {
        AnimationComplicationTester = nullptr;
        FAnimationComplicationTester.reset();
    });
    // The extension is stripped so that "Res.sfs" and "Res" both reach LoadDepository, which tries
    // the archive "Res.sfs" first and then the folder "Res", mounted as common data.
    if (!FParameters.ResourcesLocation.empty())
        LoadDepository(WithoutExtension(FParameters.ResourcesLocation), false);

    // Selecting the current FLanguage first leaves the dictionary with a language even when
    // loc.cfg is missing or marks none current.
    SelectLanguage(FLanguage);
    ReadLanguageSelection();
    // For "ENG" this looks for the folder "localization/ENG" or the archive
    // "localization/ENG.sfs"; only when one exists is it mounted as current data.
    const std::string Localized = "localization/" + FLanguage;
    const std::string LocalizedPath = ResolvePathIgnoringCase(FInfo->GetAppBaseFolder(), Localized);
    const std::string LocalizedArchive =
        ResolvePathIgnoringCase(FInfo->GetAppBaseFolder(), Localized + ".sfs");
    std::error_code Ec;
    if (fs::is_directory(LocalizedPath, Ec) || fs::is_regular_file(LocalizedArchive, Ec))
        LoadDepository(Localized, true);

    // Looked up only after every depository is mounted, so a font from the localized data can be
    // found.
    FFont = FindSystemFont();
    inherited::Initialize();
}

void TGApp::ReadLanguageSelection() {
    // The language file belongs to the game data, so it is looked up beside the data rather
    // than in whatever folder the program was started from.
    const std::string FileName = ResolvePathIgnoringCase(FInfo->GetAppBaseFolder(), "localization/loc.cfg");
    std::error_code Ec;
    // A missing loc.cfg is not an error; the language already selected stays.
    if (FileName.empty() || !fs::is_regular_file(FileName, Ec)) return;
    TGXMLNode Document;
    Document.LoadFromFile(FileName);
    for (TGXMLNode* Loc : Document.GetChilds("Loc")) {
        // The first Loc element with Current true wins; its Lang defaults to "ENG" when absent,
        // and later elements are never read.
        if (!Loc->GetBoolAttrDef("Current", false)) continue;
        const std::string Lang = Loc->GetStrAttrDef("Lang", "ENG");
        // The language names a folder of the game data: it must stay inside "localization".
        if (Lang.empty() || Lang.find_first_of("/\\") != std::string::npos || Lang == "." || Lang == "..")
            throw Exception(Format("Invalid language \"%s\" in %s", Lang.c_str(), FileName.c_str()));
        SelectLanguage(Lang);
        return;
    }
}

void TGApp::LoadDepository(const std::string& PathOrFileName, bool Current) {
    std::string Path;
    std::string Archive;
    // An absolute path is used as given with slashes normalised; a relative one is resolved
    // case-insensitively below the application base folder.
    if (IsAbsolutePath(PathOrFileName)) {
        Path = HostSlashes(PathOrFileName);
        Archive = Path + ".sfs";
    } else {
        Path = ResolvePathIgnoringCase(FInfo->GetAppBaseFolder(), PathOrFileName);
        Archive = ResolvePathIgnoringCase(FInfo->GetAppBaseFolder(), PathOrFileName + ".sfs");
        // Only the folder resolution is checked: an empty archive path simply fails the
        // is_regular_file test below.
        if (Path.empty()) throw Exception("Invalid ResourcesLocation: " + PathOrFileName);
    }
    std::error_code Ec;
    // An archive is preferred over a folder of the same name; when neither exists the call throws.
    if (fs::is_regular_file(Archive, Ec))
        MountDepository(Archive, true, Current);
    else if (fs::is_directory(Path, Ec))
        MountDepository(Path, false, Current);
    else
        throw Exception("Invalid ResourcesLocation: " + Path);
}

void TGApp::CreateResourceLibrary() {
    // The six resource types are registered before the library object exists.
    TGConfig::Register();
    TGAudio::Register();
    TGSprite::Register();
    TGWindow::Register();
    TGFont::Register();
    TGAnimation::Register();
    FResourceLib = GetResourceLibraryClass();
}

void TGApp::FreeResourceLibrary() {
    // Nulled after freeing so GetResource, GetCfg, WriteResourcesUsage and FindSystemFont all see
    // no library.
    TGObject::Free(FResourceLib);
    FResourceLib = nullptr;
}

TGResourceLibrary* TGApp::GetResourceLibraryClass() {
    return new TGResourceLibrary(this);
}

TGFileSystem* TGApp::GetSingleFileSystemClass(const std::string& FileName) {
    return new TGSingleFileSystem(nullptr, FileName);
}

void TGApp::MountDepository(const std::string& Path, bool IsArchive, bool Current) {
    // TGPtr holds the new file system until release hands it to the library's Load.
    TGPtr<TGFileSystem> FileSystem(IsArchive ? GetSingleFileSystemClass(Path)
                                             : new TGNativeFileSystem(nullptr, Path));
    if (FParameters.ResourceStatistics) FileSystem->EnableUsageStatistics();
    // Current depositories load as rdtCurrent, every other as rdtCommon.
    FResourceLib->Load(FileSystem.release(), Current ? rdtCurrent : rdtCommon);
}

void TGApp::SelectLanguage(const std::string& Lang) {
    FLanguage = Lang;
    LangDictionary().SetCurrentLanguage(Lang);
}

void TGApp::WriteResourcesUsage() {
    // Writes the report only when a library with a file system exists, as ResourcesUsage.txt in
    // the base folder.
    if (TGFileSystem* FileSystem = FResourceLib ? FResourceLib->GetFileSystem() : nullptr)
        FileSystem->GenerateUsageReport(FInfo->GetAppBaseFolder() + "/ResourcesUsage.txt");
}

TGResource* TGApp::GetResource(std::string_view URL) {
    // Before Initialize or after Finalize both getters throw the same "not found" error; %.*s is
    // needed because a string_view need not end in a null byte.
    if (!FResourceLib) throw Error(Format("Resource \"%.*s\" not found", int(URL.size()), URL.data()));
    return FResourceLib->GetResource(URL);
}

TGConfig* TGApp::GetCfg(std::string_view URL) {
    if (!FResourceLib) throw Error(Format("Resource \"%.*s\" not found", int(URL.size()), URL.data()));
    return FResourceLib->Get<TGConfig>(URL);
}

void TGApp::Finalize() {
    inherited::Finalize();
    // The usage report is written while the resource library still exists, before FreeAll below.
    if (FParameters.ResourceStatistics) WriteResourcesUsage();
    // Windows are freed from the top of the stack down.
    while (!FWindowStack.empty()) {
        IGAppWindow* Window = FWindowStack.back();
        FWindowStack.pop_back();
        TGObject::Free(Window->GetWindowObject());
    }
    // The cursor's instance may hold textures of the device that goes next.
    FCursor->SetGraphic(nullptr);
    // The tester, the resources, the particles, the graphics and the audio device, in this
    // order (TGEngineGlobals).
    FGlobals.FreeAll();
}

std::unique_ptr<IGAudioSink> TGApp::CreateAudioDevice() {
    // A machine without sound output plays silently through the no-sound mixer: no error box.
    // Without a display there is nobody to listen either.
    const bool NoSound = FParameters.NoSound || (FParameters.Control && FParameters.Control->IsHeadless());
    return std::make_unique<TGAudioDevice>(nullptr, OpenOutputMixer(NoSound));
}

std::unique_ptr<IGFrameSink> TGApp::CreateGraphicsDevice() {
    return std::unique_ptr<IGFrameSink>(new TGGraphicsDevice());
}

void TGApp::SetSystemCursorVisible(bool Value) {
    // The flag is stored even without a host so Initialize can apply it later.
    FSystemCursorVisible = Value;
    if (FParameters.Control) FParameters.Control->SetCursorVisible(Value);
}

void TGApp::SetMousePos(TGPoint Point) {
    if (FParameters.Control) FParameters.Control->WarpMouse(Point);
    // FMousePos changes even when there is no host to move the real pointer.
    FMousePos = Point;
}

void TGApp::SetSpeedAdjustment(int Value) {
    // Values outside the range are pinned to its nearest end rather than rejected.
    FSpeedAdjustment = Clamp(Value, MinSpeedAdjustment, MaxSpeedAdjustment);
}

void TGApp::RestoreWindowedMode() {
    try {
        // Any error while leaving full screen is swallowed so the exception Guarded is rethrowing
        // is the one that surfaces.
        if (FFrameSink && FFrameSink->IsFullScreen()) FFrameSink->SwitchDisplayModes();
    } catch (...) {
        // The error being reported matters more than this one.
    }
}

void TGApp::UpdateInterval(std::int64_t TickCount) {
    // Delta is kept between 1 ms and MaxFrameMilliseconds, so a zero gap cannot divide by zero and
    // a long stall counts as one bounded step.
    const std::int64_t Delta = Clamp<std::int64_t>(TickCount - FTickCount, 1, MaxFrameMilliseconds);
    // At a steady Delta the average settles where 0.06·avg equals 60/Delta, i.e. 1000/Delta: 16 ms
    // frames give 62.5.
    FAverageFPS = 0.94f * FAverageFPS + 60.0f / float(Delta);
    // SoftUpdate uses the smoothed frame time; otherwise the raw Delta in seconds, e.g. 16 ms
    // gives 0.016.
    FInterval = FParameters.SoftUpdate ? 1.0f / FAverageFPS : float(Delta) * 0.001f;
    if (FSpeedAdjustment != 0) FInterval *= SpeedFactor(FSpeedAdjustment);
    FTickCount = TickCount;
}

void TGApp::PresentLastFrame() {
    // Only a frame that DrawFrame actually drew is presented; FFrameIsDrawn is cleared after, so a
    // second call, such as the one Show makes, presents nothing.
    if (!FFrameIsDrawn) return;
    FFrameSink->Present();
    // The screenshot is taken after Present, from the frame just shown.
    if (FScreenShotPending) {
        FScreenShotPending = false;
        // A picture that cannot be written (a full disk) is no reason to end the game.
        try {
            ShowNotice("Screenshot saved: " + FFrameSink->MakeScreenshot(GetScreenshotsFolder()));
        } catch (const std::exception& E) {
            const std::string Notice = std::string("Screenshot failed: ") + E.what();
            ODS(Notice);
            ShowNotice(Notice);
        }
    }
    FFrameIsDrawn = false;
}

std::string TGApp::GetScreenshotsFolder() const {
    const std::string Folder = FInfo->GetAppDataFolder() + "/Screenshots";
    std::error_code Code;
    // The creation error is not checked directly; the is_directory test decides, and its error
    // code supplies the message.
    fs::create_directories(Folder, Code);
    if (!fs::is_directory(Folder, Code))
        throw Exception(Format("Cannot create the folder %s: %s", Folder.c_str(), Code.message().c_str()));
    return Folder;
}

int TGApp::LowestDrawnWindow() const {
    // Scans from the top down to index 1 and returns the highest window covering the whole screen;
    // for [main, fullscreen, dialog] that is 1, and 0 is the fallback.
    for (int I = int(FWindowStack.size()) - 1; I > 0; --I)
        if (FWindowStack[std::size_t(I)]->CoversEntireScreen()) return I;
    return 0;
}

void TGApp::Draw(bool& Success, std::int64_t TickCount) {
    // Success stays false when BeginScene declines the frame or anything throws.
    Success = false;
    Guarded([&] {
        // Hiding the bottom window ends the program.
        if (FWindowStack.size() == 1 && !FWindowStack.front()->GetVisible()) {
            if (EventPump) EventPump->Terminate();
            Success = true;
            return;
        }
        UpdateInterval(TickCount);
        if (FFrameSink && FFrameSink->BeginScene()) {
            FFrameIsDrawn = false;
            FInDrawing = true;
            FFrameSink->Erase();
            const TGRect Viewport = FFrameSink->GetViewport();
            // The viewport is restored and the scene ended before the exception leaves, then
            // Guarded restores windowed mode.
            try {
                DrawFrame();
            } catch (...) {
                FFrameSink->SetViewport(Viewport);
                FFrameSink->EndScene();
                FInDrawing = false;
                throw;
            }
            FFrameSink->SetViewport(Viewport);
            FFrameSink->EndScene();
            FInDrawing = false;
            Success = true;
            ++FDrawnFrames;
        }
        // The windows advance after being drawn, so a frame shows the state of the previous
        // pass. By index: an update may show a modal window, which changes the stack.
        for (int I = LowestDrawnWindow(); I < int(FWindowStack.size()); ++I)
            FWindowStack[std::size_t(I)]->UpdateTree(FInterval);
        // Finished sounds are freed and ends of playback handled once a frame.
        if (AD) AD->OnTimer();
        PresentLastFrame();
    });
}

void TGApp::DrawFrame() {
    for (int I = LowestDrawnWindow(); I < int(FWindowStack.size()); ++I) {
        IGAppWindow* Window = FWindowStack[std::size_t(I)];
        // A window is drawn only when both ready and visible; the cursor, debug lines and notices
        // follow only if at least one window was drawn.
        if (Window->GetReadyToDraw() && Window->GetVisible()) {
            Window->DrawTree();
            FFrameIsDrawn = true;
        }
    }
    if (FFrameIsDrawn) {
        DrawCursor();
        if (FShowDebugInfo && FFont) DrawDebugInfo(FFont);
        if (FFont) DrawNotices();
    }
}

void TGApp::OnCursorChangeGraphic(TGObject* Sender) {
    (void)Sender;
    FCursorChanged = true;
}

TGGraphic* TGApp::CursorUnderMouse() {
    // The topmost widget whose screen rectangle contains the mouse decides, even when it offers no
    // cursor; window objects that are not widgets are skipped.
    for (auto It = FWindowStack.rbegin(); It != FWindowStack.rend(); ++It) {
        auto* Window = dynamic_cast<TGWidget*>((*It)->GetWindowObject());
        if (Window && Window->GetScreenRect().Hit({float(FMousePos.X), float(FMousePos.Y)}))
            return Window->GetCursorAt(FMousePos);
    }
    return nullptr;
}

void TGApp::DrawCursor() {
    // Picking the graphic tells the change notification too; only a change by code between two
    // frames keeps its graphic for this frame.
    if (!FCursorChanged) FCursor->SetGraphic(CursorUnderMouse());
    TGFlatVector HotSpot;
    // The hot spot comes from frame 0 of the first live-picture channel of an animated cursor;
    // otherwise HotSpot keeps its default value.
    if (auto* Animation = dynamic_cast<TGAnimation*>(FCursor->GetGraphic()))
        for (int I = 0; I < Animation->GetCount(); ++I)
            if (auto* Picture = dynamic_cast<TGLivePicture*>(Animation->GetChannel(I))) {
                HotSpot = {Picture->GetPivotX(0), Picture->GetPivotY(0)};
                break;
            }
    FCursor->Update(FInterval);
    // The system's own idea of the mouse decides whether it is over the picture at all: a mouse
    // outside the window must not leave a cursor stuck at the edge.
    const TGPoint System = FParameters.Control ? FParameters.Control->GetMousePos() : FMousePos;
    // Drawn only while the system mouse lies inside the back buffer, 0 to width-1 and 0 to
    // height-1.
    if (GD && FCursor->GetInstance() && System.X >= 0 && System.Y >= 0 && System.X < GD->GetWidth() &&
        System.Y < GD->GetHeight()) {
        // While the mouse is locked and the app inactive, the cursor follows FInactiveMousePos,
        // the live pointer, while FMousePos stays frozen for the game.
        const TGPoint At = FParameters.LockMouseIfIncative && !FAppActive ? FInactiveMousePos : FMousePos;
        FCursor->Draw(float(At.X), float(At.Y), HotSpot.X, HotSpot.Y, 0, 1, 1);
    }
    FCursorChanged = false;
}

std::vector<std::string> TGApp::DebugInfoLines() {
    FCPUMeter->Sample();
    std::vector<std::string> Lines;
    const IGFrameSink* Device = FFrameSink.get();
    Lines.push_back(Format("FPS: %d", Device ? int(Round(Device->GetFPS())) : 0));
    Lines.push_back(Format("CPU: %d%%", FCPUMeter->GetLoad()));
    Lines.push_back(
        Format("Video: %.2f Mb", Device ? double(Device->GetVideoMemoryUsage()) / 1048576.0 : 0.0));
    Lines.push_back("Heap: " + FormatHeapKb(HeapBytesInUse()) + " Kb");
    Lines.push_back(Format("Mouse: %d,%d", FMousePos.X, FMousePos.Y));
    Lines.push_back(Format("Poly: %d", Device ? Device->GetPolyCount() : 0));
    Lines.push_back(Format("DIP calls: %d", Device ? Device->GetDrawCalls() : 0));
    Lines.push_back(Format("Particles: %d", GetLiveParticleCount()));
    // The speed line only appears while an adjustment is active.
    if (FSpeedAdjustment != 0) Lines.push_back(Format("Speed: x%.2f", double(SpeedFactor(FSpeedAdjustment))));
    return Lines;
}

void TGApp::DrawDebugInfo(TGFont* Font) {
    const std::vector<std::string> Lines = DebugInfoLines();
    for (std::size_t I = 0; I < Lines.size(); ++I)
        DrawDebugLine(Font, int(I), Lines[I]);
    // The version always goes on the line after the last one returned by DebugInfoLines.
    DrawDebugLine(Font, int(Lines.size()), Format("Version: %s", FInfo->GetProductVersion().c_str()));
}

void TGApp::DrawDebugLine(TGFont* Font, int Line, const std::string& Text) {
    if (!Font) return;
    // In back-buffer pixels, whatever placement the windows drawn before left behind.
    TGStateGuard Guard(GD, StateBit(bMatrix));
    if (GD) GD->SetMatrixByType(mWorld, MatIdentity());
    Font->DrawString(3, 2 + float(Line) * Font->GetHeight(), 0, 0, Text);
}

void TGApp::ShowNotice(std::string_view Text, std::int64_t Milliseconds) {
    // Guarded by FNoticeLock so notices can be added while DrawNotices reads them.
    std::lock_guard Lock(FNoticeLock);
    // At MaxNotices the oldest notice is dropped to make room.
    if (int(FNotices.size()) >= MaxNotices) FNotices.erase(FNotices.begin());
    std::string Line(Text);
    std::replace_if(
        Line.begin(), Line.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
    // Until -1 means the display time has not started; DrawNotices starts it on the first frame
    // that shows the notice.
    FNotices.push_back({std::move(Line), Milliseconds, -1});
}

std::vector<std::string> TGApp::GetNotices() const {
    std::lock_guard Lock(FNoticeLock);
    std::vector<std::string> Result;
    for (const TNotice& Notice : FNotices)
        Result.push_back(Notice.Text);
    return Result;
}

void TGApp::DrawNotices() {
    std::vector<std::string> Lines;
    {
        std::lock_guard Lock(FNoticeLock);
        // A notice made before a stall (loading) still gets its time on the screen.
        for (TNotice& Notice : FNotices)
            if (Notice.Until < 0) Notice.Until = FTickCount + Notice.Milliseconds;
        std::erase_if(FNotices, [this](const TNotice& Notice) { return FTickCount >= Notice.Until; });
        for (const TNotice& Notice : FNotices)
            Lines.push_back(Notice.Text);
    }
    if (Lines.empty()) return;
    const float Height = FFrameSink ? float(FFrameSink->GetHeight()) : float(FParameters.Height);
    TGStateGuard Guard(GD, StateBit(bMatrix));
    if (GD) GD->SetMatrixByType(mWorld, MatIdentity());
    // Notices stack upward from the bottom with the newest lowest: on a 600-pixel screen with a
    // 16-pixel font it sits at y 582, the one before at 566.
    float Y = Height - 2 - FFont->GetHeight();
    for (auto Line = Lines.rbegin(); Line != Lines.rend(); ++Line, Y -= FFont->GetHeight())
        FFont->DrawString(3, Y, 0, 0, *Line);
}

TGFont* TGApp::FindSystemFont() {
    if (!FResourceLib) return nullptr;
    // "System.fnt" is preferred; otherwise the first font in library order is used, or none.
    if (auto* Font = dynamic_cast<TGFont*>(FResourceLib->GetResourceEx("System.fnt", false))) return Font;
    for (int I = 0; I < FResourceLib->GetCount(); ++I)
        if (auto* Font = dynamic_cast<TGFont*>(FResourceLib->GetItem(I))) return Font;
    return nullptr;
}

void TGApp::Idle(std::int64_t TickCount) {
    // Only the timing advances here; nothing is drawn or updated.
    UpdateInterval(TickCount);
}

void TGApp::PushWindow(IGAppWindow* Window) {
    // The previous top is deactivated; the new window is not activated here.
    if (!FWindowStack.empty()) FWindowStack.back()->Deactivate();
    FWindowStack.push_back(Window);
}

void TGApp::Show(IGAppWindow* Window) {
    if (FInDrawing) throw Error("Showing modal windows is not allowed in \"Draw\"");
    PushWindow(Window);
    // The first window is only pushed; no modal loop runs for it.
    if (FWindowStack.size() == 1) return;
    if (!EventPump) throw Error("A modal window needs the event pump");
    // Pop it however the loop ends, termination and exceptions included, so the stack never
    // keeps a window whose modal loop is gone.
    const auto Pop = [&] {
        // Removes the topmost occurrence of Window; std::next(It).base() is the forward iterator
        // to the same element, then the new top is activated.
        for (auto It = FWindowStack.rbegin(); It != FWindowStack.rend(); ++It)
            if (*It == Window) {
                FWindowStack.erase(std::next(It).base());
                break;
            }
        if (!FWindowStack.empty()) FWindowStack.back()->Activate();
    };
    try {
        // The modal window is updated once and any finished frame presented before the loop starts
        // pumping messages.
        Window->UpdateTree(FInterval);
        PresentLastFrame();
        while (Window->GetVisible() && !EventPump->GetTerminated())
            EventPump->HandleMessage();
    } catch (...) {
        Pop();
        throw;
    }
    Pop();
}

void TGApp::CloseWindows(IGAppWindow* Window) {
    // Hides windows from the top down until Window is reached; if Window is not in the stack every
    // window is hidden.
    for (int I = int(FWindowStack.size()) - 1; I >= 0; --I) {
        I = std::min(I, int(FWindowStack.size()) - 1); // a hide effect may have popped windows
        if (I < 0 || FWindowStack[std::size_t(I)] == Window) break;
        FWindowStack[std::size_t(I)]->Hide();
    }
}

void TGApp::ForgetWindow(IGAppWindow* Window) {
    // Removes the lowest occurrence only and activates no other window.
    for (auto It = FWindowStack.begin(); It != FWindowStack.end(); ++It)
        if (*It == Window) {
            FWindowStack.erase(It);
            return;
        }
}

void TGApp::AppActivate() {
    // Repeated activations are ignored; audio resumes before the windows and OnActivate hear of
    // it.
    if (FAppActive) return;
    FAppActive = true;
    if (FAudioSink) FAudioSink->Unpause();
    for (std::size_t I = 0; I < FWindowStack.size(); ++I)
        FWindowStack[I]->ApplicationActivateHelper();
    if (OnActivate) OnActivate(this);
}

void TGApp::AppDeactivate() {
    if (!FAppActive) return;
    // OnBeforeDeactivate runs while the app still counts as active.
    if (OnBeforeDeactivate) OnBeforeDeactivate(this);
    FAppActive = false;
    if (FAudioSink) FAudioSink->Pause();
    for (std::size_t I = 0; I < FWindowStack.size(); ++I)
        FWindowStack[I]->ApplicationDeactivateHelper();
    if (OnDeactivate) OnDeactivate(this);
}

void TGApp::KeyDown(std::uint8_t Key) {
    Guarded([&] {
        // Read before FKeys is updated, so a held Enter's auto-repeat does not toggle the display
        // mode again.
        const bool EnterWasHeld = FKeys[VK_RETURN];
        const bool Ctrl = FKeys[VK_CONTROL];
        // Ctrl+F5 requests a screenshot on every press, repeats included; PresentLastFrame takes
        // it after the next presented frame.
        if (Key == VK_F5 && Ctrl) FScreenShotPending = true;
        // Only the first press counts, not the keyboard's auto-repeat.
        if (Ctrl && !FKeys[Key]) {
            switch (Key) {
            case VK_MULTIPLY:
                FSpeedAdjustment = 0;
                break;
            case VK_ADD:
                // Ctrl+Plus and Ctrl+Minus step one place within
                // MinSpeedAdjustment..MaxSpeedAdjustment; Ctrl+* resets to 0, where no factor
                // applies.
                if (FSpeedAdjustment < MaxSpeedAdjustment) ++FSpeedAdjustment;
                break;
            case VK_SUBTRACT:
                if (FSpeedAdjustment > MinSpeedAdjustment) --FSpeedAdjustment;
                break;
            case VK_DIVIDE:
                FShowDebugInfo = !FShowDebugInfo;
                break;
            default:
                break;
            }
        }
        FKeys[Key] = true;
        // Alt+Enter is consumed here; every other key, Ctrl shortcuts included, still reaches the
        // top window.
        if (FAllowAltEnter && FKeys[VK_MENU] && Key == VK_RETURN && !EnterWasHeld) {
            if (FFrameSink) FFrameSink->SwitchDisplayModes();
        } else if (IGAppWindow* Top = GetTopWindow()) {
            Top->KeyDown(Key);
        }
    });
}

void TGApp::KeyUp(std::uint8_t Key) {
    Guarded([&] {
        FKeys[Key] = false;
        if (IGAppWindow* Top = GetTopWindow()) Top->KeyUp(Key);
    });
}

void TGApp::KeyPress(char Key) {
    Guarded([&] {
        if (IGAppWindow* Top = GetTopWindow()) Top->KeyPress(Key);
    });
}

void TGApp::MouseDown(TGMouseButton Button) {
    Guarded([&] {
        // While locked and inactive, buttons are neither recorded in FButtons nor passed on.
        if (FParameters.LockMouseIfIncative && !FAppActive) return;
        FButtons |= MouseButtonBit(Button);
        if (IGAppWindow* Top = GetTopWindow()) Top->MouseDown(Button);
    });
}

void TGApp::MouseUp(TGMouseButton Button) {
    Guarded([&] {
        if (FParameters.LockMouseIfIncative && !FAppActive) return;
        FButtons &= TGMouseButtons(~MouseButtonBit(Button));
        if (IGAppWindow* Top = GetTopWindow()) Top->MouseUp(Button);
    });
}

void TGApp::MouseMove(TGPoint Pos) {
    Guarded([&] {
        // The top window is told of the move either way, but only FMousePos is what it reads when
        // active.
        if (FParameters.LockMouseIfIncative && !FAppActive)
            FInactiveMousePos = Pos;
        else
            FMousePos = Pos;
        if (IGAppWindow* Top = GetTopWindow()) Top->MouseMove();
    });
}

void TGApp::MouseWheelUp() {
    Guarded([&] {
        if (IGAppWindow* Top = GetTopWindow()) Top->MouseWheelUp();
    });
}

void TGApp::MouseWheelDown() {
    Guarded([&] {
        if (IGAppWindow* Top = GetTopWindow()) Top->MouseWheelDown();
    });
}

void TGApp::DblClick() {
    Guarded([&] {
        if (IGAppWindow* Top = GetTopWindow()) Top->DblClick();
    });
}

// --- TGEngineGlobals -------------------------------------------------------------------------

TGEngineGlobals::TGEngineGlobals() {
    // Calls RecordMainThread on the thread that constructs the globals.
    RecordMainThread();
}

TGEngineGlobals::~TGEngineGlobals() {
    // Anything still registered is freed here, last-to-first.
    FreeAll();
}

void TGEngineGlobals::Adopt(std::string Name, std::function<void()> Free) {
    // Names need not be unique; they serve only for logging and GetNames.
    FGlobals.emplace_back(std::move(Name), std::move(Free));
}

void TGEngineGlobals::FreeAll() {
    while (!FGlobals.empty()) {
        // Each entry is taken off before its action runs, so a failing action is never retried and
        // a nested FreeAll cannot run it twice.
        auto [Name, Free] = std::move(FGlobals.back());
        FGlobals.pop_back();
        try {
            // Only std::exception is caught; any other exception leaves FreeAll with the earlier
            // entries still registered.
            Free();
        } catch (const std::exception& E) {
            // The globals made before it must still go, in their order.
            ODSF("Freeing %s failed: %s", Name.c_str(), E.what());
        }
    }
}

// Names come in adoption order, the reverse of the order FreeAll frees them.
std::vector<std::string> TGEngineGlobals::GetNames() const {
    std::vector<std::string> Names;
    for (const auto& Global : FGlobals)
        Names.push_back(Global.first);
    return Names;
}
