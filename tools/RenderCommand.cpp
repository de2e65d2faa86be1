// gloamwick-tool render: draws a graphic resource of the game data offscreen, exactly as the
// game draws it, and writes the frame as a picture.
#include "ToolCommand.h"

#include "UGAnimation.h"
#include "UGBitmap.h"
#include "UGError.h"
#include "UGFileSystem.h"
#include "UGFont.h"
#include "UGGraphic.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGLangDictionary.h"
#include "UGNumbers.h"
#include "UGResourceLibrary.h"
#include "UGSingleFileSystem.h"
#include "UGSound.h"
#include "UGSprite.h"
#include "UGText.h"
#include "UGUtils.h"
#include "UGWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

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
    "  --pressed        the left button is held down at that position\n";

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

// A window: laid out, advanced and drawn as the game does, with the mouse where the options say.
int RenderWindow(const TOptions& O, TGResourceLibrary& Library, TGGraphicsDevice& Device,
                 TGHeadlessWindowHost& Host) {
    // Authors name windows by their file in the data ("win\SplashScreen.win"), the library by URL.
    std::string URL = FixURLSlashes(O.URL);
    if (URL.size() > 4 && SameURL(URL.substr(0, 4), "win\\")) URL.erase(0, 4);
    auto* Window = Library.Get<TGWindow>(URL);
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
    return RunReportingErrors(Prefix, [&] { return Render(ParseOptions(Args)); });
}
