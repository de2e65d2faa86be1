// gloamwick-tool render: draws a graphic resource of the game data offscreen, exactly as the
// game draws it, and writes the frame as a picture.
#include "ToolCommand.h"

#include "UApp.h"
#include "UConfirmationWindow.h"
#include "UEnterNameWindow.h"
#include "UGAnimation.h"
#include "UGAppInfo.h"
#include "UGAppParams.h"
#include "UGBitmap.h"
#include "UGClock.h"
#include "UGError.h"
#include "UGEventPump.h"
#include "UGFileSystem.h"
#include "UGFont.h"
#include "UGGraphic.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGLangDictionary.h"
#include "UGNumbers.h"
#include "UGRandom.h"
#include "UGResourceLibrary.h"
#include "UGSingleFileSystem.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGText.h"
#include "UGUtils.h"
#include "UGWindow.h"
#include "UGameData.h"
#include "UGameScreen.h"
#include "UGameStart.h"
#include "ULocation.h"
#include "UMainMenuScreen.h"
#include "UOptionsWindow.h"
#include "UPlayer.h"
#include "USelectProfileWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace {

const char* const Help =
    "Usage: gloamwick-tool render URL --data DIR --out FILE [--at MS] [--size WxH] [--background AARRGGBB]\n"
    "       gloamwick-tool render FONT.fnt --data DIR --out FILE --text TEXT [--align A] [--valign V] ...\n"
    "\n"
    "Draws the graphic resource URL (a picture such as Backgrounds\\Hollowmere.jpg) of the game data\n"
    "in DIR (its Resources folder, else Resources.sfs) at its own size, 1:1 at the top-left corner,\n"
    "and writes the frame to FILE (png or jpg by extension). A font URL draws TEXT (with its markup)\n"
    "laid out in the whole frame (400x200 unless --size says otherwise).\n"
    "  --at MS          advance the graphic by MS milliseconds before drawing (0)\n"
    "  --size WxH       the frame's size (the graphic's size)\n"
    "  --background C   the colour behind the graphic (FF000000: opaque black)\n"
    "  --align A        left, right, center or justify (left)\n"
    "  --valign V       top, middle or bottom (top)\n"
    "A window (win\\NAME.win) is drawn at its own size as the game shows it, after it has been\n"
    "advanced by --at; the mouse may rest on it:\n"
    "  --mouse X,Y      the mouse position in the window (none)\n"
    "  --pressed        the left button is held down at that position\n"
    "  --game           the window as the player meets it: the game runs (800x600) and opens it\n"
    "                   through its own screen over what lies beneath it (the options and the\n"
    "                   profile window over the main menu, the name and the question window over\n"
    "                   the profile window), for MainMenuScreen, OptionsWindow,\n"
    "                   SelectProfileWindow, EnterNameWindow and Confirmation\n"
    "  --player NAME    with --game, a profile of that name (repeat for more; the last is current)\n"
    "                   instead of the new game's \"Player\"\n"
    "  --title T, --text X  with --game, the question window's title and question (the profile\n"
    "                   window's \"DELETE PROFILE\" / \"$Delete this profile?$\")\n"
    "A location (loc\\NAME.loc) is played by the game itself on a new profile, on the game screen\n"
    "(800x600) under its interface, frame by frame for --at milliseconds from the moment the screen\n"
    "appears (it fades in and the interface rises within its first second), with the mouse outside:\n"
    "  --no-interface   the location alone, without the game screen's interface\n";

const char* const Prefix = "gloamwick-tool render: ";

struct TOptions {
    std::string URL, Data, Out;
    double At = 0;
    int Width = 0, Height = 0;
    TGColor Background = TGColor(0xFF000000);
    std::string Text;
    TGAlign Align = aLeft;
    TGVAlign VAlign = vaTop;
    bool HasMouse = false;
    TGPoint Mouse;
    bool Pressed = false;
    bool NoInterface = false;
    bool Game = false;
    std::vector<std::string> Players;
    std::string Title;
};

template <typename T>
T ParseName(const std::string& Option, const std::string& Value,
            std::initializer_list<std::pair<const char*, T>> Names) {
    for (const auto& [Name, Item] : Names)
        if (Value == Name) return Item;
    throw EToolUsage(Option + " does not take \"" + Value + "\"");
}

TOptions ParseOptions(const std::vector<std::string>& Args) {
    TOptions O;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        auto Value = [&]() -> const std::string& {
            if (I + 1 >= Args.size()) throw EToolUsage(A + " needs a value");
            return Args[++I];
        };
        if (A == "--data")
            O.Data = Value();
        else if (A == "--out")
            O.Out = Value();
        else if (A == "--at") {
            const std::string& V = Value();
            if (!SafeTryStrToFloat(V, O.At) || O.At < 0)
                throw EToolUsage("--at takes milliseconds, not \"" + V + "\"");
        } else if (A == "--size") {
            const std::string& V = Value();
            if (std::sscanf(V.c_str(), "%dx%d", &O.Width, &O.Height) != 2 || O.Width <= 0 || O.Height <= 0 ||
                O.Width > 8192 || O.Height > 8192)
                throw EToolUsage("--size takes WIDTHxHEIGHT, not \"" + V + "\"");
        } else if (A == "--background") {
            const std::string& V = Value();
            char* End = nullptr;
            const unsigned long C = std::strtoul(V.c_str(), &End, 16);
            if (V.empty() || *End || V.size() > 8)
                throw EToolUsage("--background takes AARRGGBB, not \"" + V + "\"");
            O.Background = TGColor(std::uint32_t(C));
        } else if (A == "--text")
            O.Text = Value();
        else if (A == "--align")
            O.Align = ParseName<TGAlign>(
                A, Value(), {{"left", aLeft}, {"right", aRight}, {"center", aCenter}, {"justify", aJustify}});
        else if (A == "--valign")
            O.VAlign =
                ParseName<TGVAlign>(A, Value(), {{"top", vaTop}, {"middle", vaMiddle}, {"bottom", vaBottom}});
        else if (A == "--mouse") {
            const std::string& V = Value();
            char Tail = 0;
            if (std::sscanf(V.c_str(), "%d,%d%c", &O.Mouse.X, &O.Mouse.Y, &Tail) != 2)
                throw EToolUsage("--mouse takes X,Y, not \"" + V + "\"");
            O.HasMouse = true;
        } else if (A == "--pressed")
            O.Pressed = true;
        else if (A == "--no-interface")
            O.NoInterface = true;
        else if (A == "--game")
            O.Game = true;
        else if (A == "--player") {
            const std::string& V = Value();
            if (V.empty()) throw EToolUsage("--player needs a name");
            O.Players.push_back(V);
        } else if (A == "--title")
            O.Title = Value();
        else if (!A.empty() && A[0] == '-')
            throw EToolUsage("unknown option " + A);
        else if (O.URL.empty())
            O.URL = A;
        else
            throw EToolUsage("one URL only");
    }
    if (O.URL.empty() || O.Data.empty() || O.Out.empty())
        throw EToolUsage("URL, --data and --out are needed");
    if (O.Pressed && !O.HasMouse) throw EToolUsage("--pressed needs --mouse");
    if (O.NoInterface && !SameURL(ExtractFileExt(O.URL), ".loc"))
        throw EToolUsage("--no-interface is for locations");
    if (O.Game && !SameURL(ExtractFileExt(O.URL), ".win")) throw EToolUsage("--game is for windows");
    if (!O.Game && (!O.Players.empty() || !O.Title.empty())) throw EToolUsage("--player and --title need --game");
    if (O.Players.size() > std::size_t(TSelectProfileWindow::MaxProfiles))
        throw EToolUsage(Format("--player: the game keeps %d profiles at most", TSelectProfileWindow::MaxProfiles));
    return O;
}

// The game data's resources: the folder when there is one (what an author edits), else the
// packed archive.
TGFileSystem* OpenResources(const std::string& Data) {
    namespace fs = std::filesystem;
    std::error_code Ec;
    if (fs::is_directory(fs::path(Data) / "Resources", Ec))
        return new TGNativeFileSystem(nullptr, (fs::path(Data) / "Resources").string());
    if (fs::is_regular_file(fs::path(Data) / "Resources.sfs", Ec))
        return new TGSingleFileSystem(nullptr, (fs::path(Data) / "Resources.sfs").string());
    throw Exception(Data + ": no Resources folder or Resources.sfs");
}

// Authors name windows and locations by their file in the data ("win\SplashScreen.win",
// "loc\Location_01_01.loc"); the library and the profile name them without the folder.
std::string WithoutFolder(const std::string& Given, const char* Folder) {
    std::string URL = FixURLSlashes(Given);
    const std::size_t Length = std::char_traits<char>::length(Folder);
    if (URL.size() > Length && SameURL(URL.substr(0, Length), Folder)) URL.erase(0, Length);
    return URL;
}

// A window: laid out, advanced and drawn as the game does, with the mouse where the options say.
int RenderWindow(const TOptions& O, TGResourceLibrary& Library, TGGraphicsDevice& Device,
                 TGHeadlessWindowHost& Host) {
    auto* Window = Library.Get<TGWindow>(WithoutFolder(O.URL, "win\\"));
    const int Width = O.Width ? O.Width : int(std::ceil(Window->GetWidth()));
    const int Height = O.Height ? O.Height : int(std::ceil(Window->GetHeight()));
    if (Width <= 0 || Height <= 0 || Width > 8192 || Height > 8192)
        throw Exception(Format("%s: cannot draw a window of %d x %d pixels", O.URL.c_str(), Width, Height));
    Device.Initialize(Width, Height, &Host, false, false, false);
    // The window is shown as the game shows it, so --at picks a moment of its show effects; the
    // mouse comes after that moment (a window that is still showing takes no mouse). The window
    // sees the mouse in its own update, after its children, so the faces follow in the next one.
    Window->Show();
    Window->UpdateTree(0);
    Window->UpdateTree(float(O.At / 1000));
    if (O.HasMouse) {
        SetWindowMousePos(O.Mouse, 0);
        Window->MouseMove();
        Window->UpdateTree(0);
        if (O.Pressed) {
            SetWindowMousePos(O.Mouse, MouseButtonBit(mbLeft));
            Window->MouseDown(mbLeft);
        }
        Window->UpdateTree(0);
    }
    if (!Device.BeginScene()) throw Exception("the graphics device is not available");
    Device.Erase(O.Background);
    Window->DrawTree();
    Device.EndScene();
    Device.SaveLastFrame(O.Out);
    return 0;
}

// A data home of its own for the game a location is rendered in, so that its new profile is no
// player's and goes again with whatever the game wrote; the environment is put back afterwards.
class TGScratchDataHome {
public:
    TGScratchDataHome() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "gloamwick-render-XXXXXX").string();
        if (!mkdtemp(Pattern.data())) throw Exception("cannot make a temporary data home in " + Pattern);
        FPath = Pattern;
        if (const char* Previous = std::getenv(Variable)) FPrevious = Previous;
        setenv(Variable, FPath.c_str(), 1);
    }
    ~TGScratchDataHome() {
        if (FPrevious)
            setenv(Variable, FPrevious->c_str(), 1);
        else
            unsetenv(Variable);
        std::error_code Ec;
        std::filesystem::remove_all(FPath, Ec);
    }
    TGScratchDataHome(const TGScratchDataHome&) = delete;
    TGScratchDataHome& operator=(const TGScratchDataHome&) = delete;

private:
    static constexpr const char* Variable = "GLOAMWICK_DATA_HOME";
    std::string FPath;
    std::optional<std::string> FPrevious;
};

// The game's application, which lets the tool stack windows without their modal loops: the
// windows the player meets one above the other are shown at once and drawn frame by frame.
class TGRenderApp : public TApp {
public:
    using TApp::TApp;
    using TApp::PushWindow;
};

// The whole game, headless, on a fake clock: the application over the data folder and the game
// data with its profiles, then the game screen or the game's windows. Everything made is undone
// in reverse on destruction, the windows and the game screen first (the game screen saves the
// profile).
class TGHeadlessGame {
public:
    static constexpr int ScreenWidth = 800, ScreenHeight = 600;
    // A 90 Hz frame, as the event pump paces the game.
    static constexpr int FrameMs = 11;

    TGHeadlessGame() { FPreviousClock = SetClock(&FClock); }
    ~TGHeadlessGame() {
        while (!Windows.empty())
            Windows.pop_back();
        Screen.reset();
        GameData = nullptr;
        if (A) A->Finalize();
        A = nullptr;
        FPump.reset();
        SetClock(FPreviousClock);
        TGAppInfo::SetBaseFolder("");
    }
    TGHeadlessGame(const TGHeadlessGame&) = delete;
    TGHeadlessGame& operator=(const TGHeadlessGame&) = delete;

    // Starts the game over Data on a scratch data home, so with the new game's profile "Player";
    // Players, when given, take its place, and the last of them is current. Raises when the data
    // folder is not the game's.
    void Start(const std::string& Data, const std::vector<std::string>& Players = {}) {
        std::error_code Ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(Data) / "VersionInfo.xml", Ec))
            throw Exception(Data + ": no VersionInfo.xml; the game needs its data folder");
        TGAppInfo::SetBaseFolder(Data);
        FHost.SetQuiet(true);
        FPump = std::make_unique<TGEventPump>(FHost);
        TGAppParams Params;
        Params.Control = &FHost;
        Params.Width = ScreenWidth;
        Params.Height = ScreenHeight;
        Params.ResourcesLocation = "Resources.sfs";
        Params.StartupLog = &FLog;
        Params.NoPreload = true;
        Params.NoCache = true;
        A.reset(new TGRenderApp(Params));
        A->Initialize();
        // The game's window has the focus, so the game takes the mouse.
        A->AppActivate();
        // As the game's main form leaves them.
        A->SetSystemCursorVisible(false);
        A->SetShowDebugInfo(false);
        // One seed, so that every random choice comes out the same each time.
        RandSeed = 1;
        GameData = new TGameData(A.get());
        GameData->Initialize();
        if (!CurrentPlayer) throw Exception("the game made no profile");
        if (!Players.empty()) {
            for (const std::string& Name : Players)
                GameData->CreateNewPlayer(Name);
            GameData->DeletePlayer(0);
            GameData->SelectPlayer(GameData->GetCount() - 1);
        }
    }
    // Makes the game screen over the current profile standing in the location URL
    // ("Location_01_02.loc"); the screen is made, not shown.
    void StartGameScreen(const std::string& URL) {
        CurrentPlayer->GetBriefInfo()->LocationURL = URL;
        Screen = ::StartGameScreen();
    }
    // Shows Window above the windows shown before it, as the game shows its windows; the game
    // keeps it until it goes.
    void Open(TGWindow* Window) {
        Windows.emplace_back(Window);
        Window->Show();
        A->PushWindow(Window);
    }
    // One frame as the event pump runs it: the window stack drawn and presented, then advanced by
    // Milliseconds.
    void Frame(int Milliseconds) {
        FClock.AdvanceMs(Milliseconds);
        FTick += Milliseconds;
        bool Success = false;
        A->Draw(Success, FTick);
        if (!Success) throw Exception("the game could not draw its frame");
    }
    // Frames until Milliseconds have passed, then one more, which draws that moment.
    void Play(double Milliseconds) {
        double Played = 0;
        while (Played < Milliseconds) {
            const int Step = int(std::min<double>(FrameMs, std::ceil(Milliseconds - Played)));
            Frame(Step);
            Played += Step;
        }
        Frame(FrameMs);
    }

    TGPtr<TGRenderApp> A;
    TGPtr<TGameScreen> Screen;
    std::vector<TGPtr<TGWindow>> Windows;

private:
    TGHeadlessWindowHost FHost;
    TGFakeClock FClock;
    IGClock* FPreviousClock = nullptr;
    TGAbstractStartupLog FLog;
    std::unique_ptr<TGEventPump> FPump;
    std::int64_t FTick = 0;
};

// A window of the game's own, opened by the running game through its screen class over the
// windows that lie beneath it when the player meets it, and drawn after O.At milliseconds.
int RenderGameWindow(const TOptions& O) {
    if (O.Width) throw EToolUsage("--size is not for --game (the game's screen is 800x600)");
    const std::string URL = WithoutFolder(O.URL, "win\\");
    const bool Menu = SameURL(URL, "MainMenuScreen.win"), Options = SameURL(URL, "OptionsWindow.win"),
               Profiles = SameURL(URL, "SelectProfileWindow.win"), Name = SameURL(URL, "EnterNameWindow.win"),
               Question = SameURL(URL, "Confirmation.win");
    if (!Menu && !Options && !Profiles && !Name && !Question)
        throw EToolUsage("--game draws MainMenuScreen, OptionsWindow, SelectProfileWindow, EnterNameWindow "
                         "and Confirmation, not " + O.URL);

    TGScratchDataHome Home;
    TGHeadlessGame Game;
    try {
        Game.Start(O.Data, O.Players);
        // Every window of the game's opens over the main menu; the name and the question window
        // over the profile window.
        Game.Open(new TMainMenuScreen());
        if (Options) Game.Open(new TOptionsWindow());
        if (Profiles || Name || Question) {
            auto* ProfileWindow = new TSelectProfileWindow();
            Game.Open(ProfileWindow);
            if (Name) Game.Open(new TEnterNameWindow(nullptr, ProfileWindow));
        }
        if (Question) {
            ConfirmTitle = O.Title.empty() ? "DELETE PROFILE" : O.Title;
            ConfirmText = O.Text.empty() ? "$Delete this profile?$" : O.Text;
            Game.Open(new TConfirmationWindow());
        }
        // The mouse rests outside the window until the moment is reached.
        Game.A->SetMousePos({-1, -1});
        Game.Play(O.At);
        if (O.HasMouse) {
            // Where the host's pointer is, as the player's mouse would have moved it. A window
            // sees the mouse in its own update, after its children, and a frame is drawn before it
            // is advanced: the faces show two frames later.
            Game.A->SetMousePos(O.Mouse);
            Game.A->MouseMove(O.Mouse);
            Game.Frame(TGHeadlessGame::FrameMs);
            if (O.Pressed) Game.A->MouseDown(mbLeft);
            Game.Frame(TGHeadlessGame::FrameMs);
            Game.Frame(TGHeadlessGame::FrameMs);
        }
    } catch (const EToolUsage&) {
        throw;
    } catch (const std::exception& E) {
        throw Exception(O.URL + ": " + ReportText(E));
    }
    GD->SaveLastFrame(O.Out);
    return 0;
}

// A location, played by the game on a new profile for O.At milliseconds and drawn as its last frame.
int RenderLocation(const TOptions& O) {
    if (O.HasMouse) throw EToolUsage("--mouse and --pressed are for windows");
    if (O.Width) throw EToolUsage("--size is not for locations (the game screen is 800x600)");
    const std::string URL = WithoutFolder(O.URL, "loc\\");
    TGScratchDataHome Home;
    TGHeadlessGame Game;
    try {
        Game.Start(O.Data);
        Game.StartGameScreen(URL);
    } catch (const std::exception& E) {
        throw Exception(O.URL + ": " + ReportText(E));
    }
    if (O.NoInterface) {
        // Hidden before the first frame, so that it never rises; the location keeps it hidden.
        if (auto* Location = dynamic_cast<TLocation*>(CurrentPlayer->GetCurrentLocation()))
            Location->SetIsInterfaceVisible(false);
        if (TGWidget* Interface = Game.Screen->FindWidget("GameInterface")) Interface->SetVisible(false);
    }
    Game.Screen->Show();
    Game.A->Show(Game.Screen.get());
    // The mouse is outside the window: no cursor, nothing under it.
    Game.A->SetMousePos({-1, -1});
    // Each frame draws what the frames before it advanced; the last one shows the moment O.At.
    Game.Play(O.At);
    GD->SaveLastFrame(O.Out);
    return 0;
}

int Render(const TOptions& O) {
    TGSprite::Register();
    TGFont::Register();
    TGAnimation::Register();
    // Windows name their click and hover sounds.
    TGAudio::Register();
    TGWindow::Register();
    // The device outlives every resource, so that textures go while their device is there.
    TGHeadlessWindowHost Host;
    TGPtr<TGGraphicsDevice> Device(new TGGraphicsDevice());
    TGResourceLibrary Library;
    // Texts are shown in the game's default language, as a first start of the game shows them.
    LangDictionary().SetCurrentLanguage("ENG");
    Library.Load(OpenResources(O.Data), rdtCommon);
    if (SameURL(ExtractFileExt(O.URL), ".win")) return RenderWindow(O, Library, *Device, Host);
    if (O.HasMouse) throw Exception("--mouse and --pressed are for windows");
    TGGraphic* Graphic = nullptr;
    TGPtr<TGText> Text;
    if (SameURL(ExtractFileExt(O.URL), ".fnt")) {
        // A font draws a paragraph laid out in the whole frame.
        Text.reset(new TGText());
        Text->SetResources(&Library);
        Text->SetFont(Library.Get<TGFont>(O.URL));
        Text->SetExtent({float(O.Width ? O.Width : 400), float(O.Height ? O.Height : 200), 0});
        Text->SetAlign(O.Align);
        Text->SetVAlign(O.VAlign);
        Text->SetData(O.Text.empty() ? "The quick brown fox jumps over the lazy dog." : O.Text);
        Graphic = Text.get();
    } else {
        Graphic = Library.Get<TGGraphic>(O.URL);
    }
    const int Width = O.Width ? O.Width : int(std::ceil(Graphic->GetOrigin().X + Graphic->GetWidth()));
    const int Height = O.Height ? O.Height : int(std::ceil(Graphic->GetOrigin().Y + Graphic->GetHeight()));
    if (Width <= 0 || Height <= 0 || Width > 8192 || Height > 8192)
        throw Exception(Format("%s: cannot draw a graphic of %d x %d pixels", O.URL.c_str(), Width, Height));

    Device->Initialize(Width, Height, &Host, false, false, false);
    Graphic->Update(float(O.At / 1000));
    if (!Device->BeginScene()) throw Exception("the graphics device is not available");
    Device->Erase(O.Background);
    Graphic->Draw();
    Device->EndScene();
    Device->SaveLastFrame(O.Out);
    return 0;
}

} // namespace

int RunRenderCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors(Prefix, [&] {
        const TOptions Options = ParseOptions(Args);
        if (Options.Game) return RenderGameWindow(Options);
        return SameURL(ExtractFileExt(Options.URL), ".loc") ? RenderLocation(Options) : Render(Options);
    });
}
