// The frame cost of the game screen: a location of 100 hidden objects (the demo's pictures, 26 to
// 125 px, each at its own size, over the study's 800 x 600 background) under the demo's interface
// ("GameScreen.win" and its art), played by the whole game (application, profile, game screen)
// offscreen, frame by frame as the event pump runs it (draw, present, update).
//   BareQuadFrame              the floor: one full-screen textured quad through the OpenGL
//                              backend (llvmpipe where there is no GPU), cleared, read back.
//   GameScreenFrame            a whole game frame on the same backend, read back so that the time
//                              is the whole frame's. x_floor: its wall time over the floor's;
//                              x_floor_cpu: the same for the processor time of the whole process
//                              (the rasteriser's threads included), steadier on a busy machine.
//                              The floor is measured in the same benchmark, before and after.
//   GameScreenFrameRecording   the engine's CPU per frame on the recording backend, which writes
//                              each call down as a line of text (a large part of its time).
//   GameScreenFrameSilent      the engine's own CPU per frame on a backend that does nothing;
//                              fill_screens: how many full screens of pixels the frame shades.
//   GameScreenUpdateDrawSilent the same frame split into the screen's update and its drawing.
//   DemoRoomFrame              a demo room (room 0 the study, 1 the hallway, 2 the conservatory)
//                              as a new profile finds it, under the interface, on the OpenGL
//                              backend: draw_calls, floor_ms, x_floor and x_floor_cpu as for
//                              GameScreenFrame, so that the busiest room stands out.
//   DemoRoomFrameSilent        the same rooms on the backend that does nothing: the engine's
//                              CPU and fill_screens.
// The game screen's benchmarks take the location's objects (100 or 0) and whether the interface
// shows (1 or 0), so that the parts' shares can be read side by side.
// Run: build/bench/gw_bench --benchmark_filter='GameScreen|BareQuad|DemoRoom' (needs the demo data).

#include "UApp.h"
#include "UGAppInfo.h"
#include "UGAppParams.h"
#include "UGBitmap.h"
#include "UGClock.h"
#include "UGEventPump.h"
#include "UGGraphicsDevice.h"
#include "UGHeadlessWindowHost.h"
#include "UGRecordingRenderBackend.h"
#include "UGStream.h"
#include "UGameData.h"
#include "UGameObjectCollection.h"
#include "UGameScreen.h"
#include "UGameStart.h"
#include "ULocation.h"
#include "UPlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int ScreenWidth = 800, ScreenHeight = 600;
// A 90 Hz frame, in milliseconds of game time.
constexpr int FrameMs = 11;
// Frames played before measuring: the interface has risen and the first pictures are loaded.
constexpr int WarmUpFrames = 120;

using TGClock = std::chrono::steady_clock;

double MillisecondsSince(TGClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TGClock::now() - Start).count();
}

fs::path DemoResources() {
    return fs::path(GW_BENCH_DEMO_DATA) / "Resources";
}

// The demo's object pictures, in the sizes a hidden-object scene uses.
const char* const ObjectPictures[] = {
    "Objects\\Book.png",
    "Objects\\Coin.png",
    "Objects\\Feather.png",
    "Objects\\Hallway\\Fan.png",
    "Objects\\Hallway\\Glove.png",
    "Objects\\Hallway\\HandBell.png",
    "Objects\\Hallway\\Horseshoe.png",
    "Objects\\Hallway\\Mask.png",
    "Objects\\Hallway\\Padlock.png",
    "Objects\\Hallway\\PerfumeBottle.png",
    "Objects\\Hallway\\Scissors.png",
    "Objects\\Hallway\\TopHat.png",
    "Objects\\Hallway\\Umbrella.png",
    "Objects\\Key.png",
    "Objects\\Lantern.png",
    "Objects\\Study\\BrassKey.png",
    "Objects\\Study\\Candlestick.png",
    "Objects\\Study\\ChessKnight.png",
    "Objects\\Study\\Compass.png",
    "Objects\\Study\\Hourglass.png",
    "Objects\\Study\\Inkwell.png",
    "Objects\\Study\\MagnifyingGlass.png",
    "Objects\\Study\\Pipe.png",
    "Objects\\Study\\PocketWatch.png",
    "Objects\\Study\\Quill.png",
    "Objects\\Study\\Rose.png",
    "Objects\\Study\\Scroll.png",
    "Objects\\Study\\SealedLetter.png",
    "Objects\\Study\\SkullPaperweight.png",
    "Objects\\Study\\Spectacles.png",
    "Objects\\Study\\Teapot.png",
    "Objects\\Teacup.png",
};

// The width and height a PNG file's header gives.
TGPoint PictureSize(const std::string& URL) {
    std::string Path = URL;
    std::replace(Path.begin(), Path.end(), '\\', '/');
    const std::string Bytes = ReadFile((DemoResources() / "gfx" / Path).string());
    if (Bytes.size() < 24 || Bytes.compare(12, 4, "IHDR") != 0) throw std::runtime_error("not a PNG: " + URL);
    const auto BigEndian = [&](std::size_t At) {
        int Value = 0;
        for (std::size_t I = 0; I < 4; ++I)
            Value = Value << 8 | static_cast<unsigned char>(Bytes[At + I]);
        return Value;
    };
    return {BigEndian(16), BigEndian(20)};
}

// The start location: the study's background, then Objects objects to find spread over the scene
// (pages of ten in the item book), every one with its own picture file's size.
std::string BenchLocationXML(int Objects) {
    std::string XML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Location Class=\"TLocation\" Name=\"Bench\" ItemsPageCount=\"10\">\n"
                      "  <Object ID=\"Scene\" GfxURL=\"Locations\\Study\\Study.png\" Left=\"0\" Top=\"0\" "
                      "Width=\"800\" Height=\"600\" AllowMouse=\"False\"/>\n";
    constexpr int Pictures = int(std::size(ObjectPictures));
    for (int I = 0; I < Objects; ++I) {
        const std::string ID = "Item" + std::to_string(I);
        const int Page = 1 + I / 10;
        // A spread that covers the scene above the panel without lining the objects up.
        const int Left = (I * 173) % 680;
        const int Top = (I * 97 + (I / 7) * 31) % 360;
        const TGPoint Size = PictureSize(ObjectPictures[I % Pictures]);
        XML += "  <Object ID=\"" + ID + "\" LocationBehaviorName=\"Pickable\" Caption=\"" + ID +
               "\" GfxURL=\"" + ObjectPictures[I % Pictures] + "\" Left=\"" + std::to_string(Left) +
               "\" Top=\"" + std::to_string(Top) + "\" Width=\"" + std::to_string(Size.X) + "\" Height=\"" +
               std::to_string(Size.Y) + "\" PageMin=\"" + std::to_string(Page) + "\" PageMax=\"" +
               std::to_string(Page) + "\" AllowMouse=\"True\"/>\n";
    }
    return XML + "</Location>\n";
}

// A headless host whose device draws nothing and writes each call down.
class TGRecordingHost : public TGHeadlessWindowHost {
public:
    std::unique_ptr<IGRenderBackend> CreateRenderBackend() override {
        return std::make_unique<TGRecordingRenderBackend>();
    }
};

// A backend that does nothing at all: what is left of a frame is the engine's own work.
class TGSilentBuffer : public IGBackendBuffer {
public:
    explicit TGSilentBuffer(std::size_t Size) : Bytes(Size) {}
    std::size_t GetSize() const override { return Bytes.size(); }
    void* Lock() override { return Bytes.data(); }
    void Unlock() override {}
    std::vector<std::uint8_t> Bytes;
};

class TGSilentTexture : public IGBackendTexture {
public:
    TGSilentTexture(int AWidth, int AHeight, TGPixelFormat AFormat, bool ARenderTarget)
        : Width(AWidth), Height(AHeight), Format(AFormat), RenderTarget(ARenderTarget) {}
    int GetWidth() const override { return Width; }
    int GetHeight() const override { return Height; }
    TGPixelFormat GetFormat() const override { return Format; }
    bool IsRenderTarget() const override { return RenderTarget; }
    void Update(const TGRect&, const void*, int) override {}
    void Read(const TGRect& Rect, void* Bits, int Pitch) override {
        for (int Y = 0; Y < Rect.Height(); ++Y)
            std::memset(static_cast<std::uint8_t*>(Bits) + std::ptrdiff_t(Y) * Pitch, 0,
                        std::size_t(Rect.Width()) * 4);
    }
    int Width, Height;
    TGPixelFormat Format;
    bool RenderTarget;
};

class TGSilentRenderBackend : public IGRenderBackend {
public:
    TGRenderResult Reset(const TGPresentParameters& AParameters) override {
        Parameters = AParameters;
        return rrOK;
    }
    TGRenderResult TestCooperativeLevel() override { return rrOK; }
    TGPoint GetMaxTextureSize() const override { return {4096, 4096}; }
    bool CanFullScreen() const override { return true; }
    TGRenderResult BeginScene() override { return rrOK; }
    TGRenderResult EndScene() override { return rrOK; }
    TGRenderResult Present() override { return rrOK; }
    TGRenderResult Clear(TGColor, float) override { return rrOK; }
    TGRenderResult ReadBackBuffer(void* Bits, int Pitch) override {
        for (int Y = 0; Y < Parameters.Height; ++Y)
            std::memset(static_cast<std::uint8_t*>(Bits) + std::ptrdiff_t(Y) * Pitch, 0,
                        std::size_t(Parameters.Width) * 4);
        return rrOK;
    }
    void SetRenderState(TGRenderStateType, std::uint32_t) override {}
    void SetTextureStageState(int, TGTextureStageStateType, std::uint32_t) override {}
    void SetTexture(int, IGBackendTexture*) override {}
    void SetTransform(TGTransformType Type, const TGMatrix& Matrix) override { Transforms[Type] = Matrix; }
    void SetViewport(const TGBackendViewport&) override {}
    void SetMaterial(const TGBackendMaterial&) override {}
    void SetLight(int, const TGBackendLight&) override {}
    void LightEnable(int, bool) override {}
    void SetStreamSource(IGBackendBuffer* VertexBuffer, int AStride) override {
        Stream = static_cast<TGSilentBuffer*>(VertexBuffer);
        Stride = AStride;
    }
    void SetVertexShader(std::uint32_t) override {}
    void SetIndices(IGBackendBuffer* IndexBuffer) override {
        Indices = static_cast<TGSilentBuffer*>(IndexBuffer);
    }
    TGRenderResult SetRenderTarget(IGBackendTexture*) override { return rrOK; }
    TGRenderResult DrawPrimitive(TGPrimitiveType Type, int StartVertex, int PrimitiveCount) override {
        if (CountFill) AddFill(Type, PrimitiveCount, [&](int I) { return StartVertex + I; });
        return rrOK;
    }
    TGRenderResult DrawIndexedPrimitive(TGPrimitiveType Type, int, int, int StartIndex,
                                        int PrimitiveCount) override {
        if (CountFill && Indices)
            AddFill(Type, PrimitiveCount, [&](int I) {
                std::uint16_t Index = 0;
                std::memcpy(&Index, Indices->Bytes.data() + std::size_t(StartIndex + I) * 2, 2);
                return int(Index);
            });
        return rrOK;
    }
    TGRenderResult CreateVertexBuffer(std::size_t Size, std::uint32_t,
                                      std::unique_ptr<IGBackendBuffer>& Buffer) override {
        Buffer = std::make_unique<TGSilentBuffer>(Size);
        return rrOK;
    }
    TGRenderResult CreateIndexBuffer(std::size_t Size, std::unique_ptr<IGBackendBuffer>& Buffer) override {
        Buffer = std::make_unique<TGSilentBuffer>(Size);
        return rrOK;
    }
    TGRenderResult CreateTexture(int Width, int Height, TGPixelFormat Format, bool RenderTarget,
                                 std::unique_ptr<IGBackendTexture>& Texture) override {
        Texture = std::make_unique<TGSilentTexture>(Width, Height, Format, RenderTarget);
        return rrOK;
    }

    // While on, every triangle drawn adds the pixels it covers on the screen to Fill.
    bool CountFill = false;
    double Fill = 0;

private:
    // Adds the screen area of the triangles of one draw; VertexAt maps the n-th vertex of the
    // draw to its index in the stream.
    template <typename F> void AddFill(TGPrimitiveType Type, int PrimitiveCount, F VertexAt) {
        if (!Stream || Stride <= 0) return;
        const TGMatrix ToClip = Transforms[ttWorld] * Transforms[ttView] * Transforms[ttProjection];
        const auto Pixel = [&](int N) {
            TGVector V;
            std::memcpy(&V, Stream->Bytes.data() + std::size_t(VertexAt(N)) * std::size_t(Stride), sizeof(V));
            const TGVector C = V * ToClip;
            return TGFlatVector{(C.X + 1) * 0.5f * float(Parameters.Width),
                                (1 - C.Y) * 0.5f * float(Parameters.Height)};
        };
        for (int P = 0; P < PrimitiveCount; ++P) {
            int A = 3 * P, B = 3 * P + 1, C = 3 * P + 2;
            if (Type == ptTriangleStrip) A = P, B = P + 1, C = P + 2;
            if (Type == ptTriangleFan) A = 0, B = P + 1, C = P + 2;
            if (Type != ptTriangleList && Type != ptTriangleStrip && Type != ptTriangleFan) return;
            Fill += ClippedArea({Pixel(A), Pixel(B), Pixel(C)});
        }
    }
    // The area of the polygon's part inside the screen (Sutherland-Hodgman, then the shoelace).
    double ClippedArea(std::vector<TGFlatVector> Polygon) const {
        const float W = float(Parameters.Width), H = float(Parameters.Height);
        const auto ClipBy = [&](auto Inside, auto Cross) {
            std::vector<TGFlatVector> Out;
            for (std::size_t I = 0; I < Polygon.size(); ++I) {
                const TGFlatVector P = Polygon[I], Q = Polygon[(I + 1) % Polygon.size()];
                if (Inside(P)) Out.push_back(P);
                if (Inside(P) != Inside(Q)) Out.push_back(Cross(P, Q));
            }
            Polygon = std::move(Out);
        };
        const auto AtX = [](TGFlatVector P, TGFlatVector Q, float X) {
            return TGFlatVector{X, P.Y + (Q.Y - P.Y) * (X - P.X) / (Q.X - P.X)};
        };
        const auto AtY = [](TGFlatVector P, TGFlatVector Q, float Y) {
            return TGFlatVector{P.X + (Q.X - P.X) * (Y - P.Y) / (Q.Y - P.Y), Y};
        };
        ClipBy([](TGFlatVector P) { return P.X >= 0; }, [&](auto P, auto Q) { return AtX(P, Q, 0); });
        ClipBy([&](TGFlatVector P) { return P.X <= W; }, [&](auto P, auto Q) { return AtX(P, Q, W); });
        ClipBy([](TGFlatVector P) { return P.Y >= 0; }, [&](auto P, auto Q) { return AtY(P, Q, 0); });
        ClipBy([&](TGFlatVector P) { return P.Y <= H; }, [&](auto P, auto Q) { return AtY(P, Q, H); });
        double Twice = 0;
        for (std::size_t I = 0; I < Polygon.size(); ++I) {
            const TGFlatVector P = Polygon[I], Q = Polygon[(I + 1) % Polygon.size()];
            Twice += double(P.X) * Q.Y - double(Q.X) * P.Y;
        }
        return std::abs(Twice) / 2;
    }

    TGPresentParameters Parameters;
    TGMatrix Transforms[ttCount];
    TGSilentBuffer* Stream = nullptr;
    TGSilentBuffer* Indices = nullptr;
    int Stride = 0;
};

class TGSilentHost : public TGHeadlessWindowHost {
public:
    std::unique_ptr<IGRenderBackend> CreateRenderBackend() override {
        return std::make_unique<TGSilentRenderBackend>();
    }
};

// The whole game over a copy of the demo's resources whose start location is the bench's: a
// temporary data folder and data home, a fake clock, the application, the profiles and the game
// screen, shown and played until it has settled. Everything is put back on destruction.
class TGBenchGame {
public:
    // Objects: the objects to find in the location; Interface: whether the interface shows.
    TGBenchGame(TGHeadlessWindowHost& AHost, int Objects, bool Interface) : Host(AHost) {
        try {
            Start(Objects, Interface, {});
        } catch (...) {
            Stop();
            throw;
        }
    }
    // The demo's own location RoomURL ("Location_01_02.loc"), where a new profile stands in it,
    // under the interface.
    TGBenchGame(TGHeadlessWindowHost& AHost, const std::string& RoomURL) : Host(AHost) {
        try {
            Start(0, true, RoomURL);
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TGBenchGame() { Stop(); }
    TGBenchGame(const TGBenchGame&) = delete;
    TGBenchGame& operator=(const TGBenchGame&) = delete;

    // One frame of the game as the event pump runs it: the stack drawn, presented and updated.
    void Frame() {
        Clock.AdvanceMs(FrameMs);
        Tick += FrameMs;
        bool Success = false;
        A->Draw(Success, Tick);
        if (!Success) throw std::runtime_error("the frame was not drawn");
    }
    int ObjectsInLocation() const {
        return Screen->GetActiveLocation() ? Screen->GetActiveLocation()->GetObjects()->GetCount() : 0;
    }

    TGHeadlessWindowHost& Host;
    TGFakeClock Clock;
    TGPtr<TApp> A;
    TGPtr<TGameScreen> Screen;

private:
    // A copy of the demo's data with the bench's location (or, for a room, the demo's own), the
    // data home, the clock, the game.
    void Start(int Objects, bool Interface, const std::string& RoomURL) {
        std::string Pattern = (fs::temp_directory_path() / "gw-bench-XXXXXX").string();
        if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
        Root = Pattern;
        if (const char* Previous = std::getenv("GLOAMWICK_DATA_HOME")) PreviousHome = Previous;
        const fs::path Data = Root / "data";
        const fs::path Home = Root / "home";
        fs::create_directories(Home);
        fs::create_directories(Data);
        fs::copy(DemoResources(), Data / "Resources", fs::copy_options::recursive);
        fs::copy_file(fs::path(GW_BENCH_DEMO_DATA) / "VersionInfo.xml", Data / "VersionInfo.xml");
        if (RoomURL.empty())
            WriteFile((Data / "Resources" / "loc" / "Location_01_01.loc").string(),
                      BenchLocationXML(Objects));

        setenv("GLOAMWICK_DATA_HOME", Home.c_str(), 1);
        TGAppInfo::SetBaseFolder(Data.string());
        PreviousClock = SetClock(&Clock);
        ClockSet = true;
        Host.SetQuiet(true);
        Pump = std::make_unique<TGEventPump>(Host);

        TGAppParams Params;
        Params.Control = &Host;
        Params.Width = ScreenWidth;
        Params.Height = ScreenHeight;
        Params.ResourcesLocation = "Resources.sfs";
        Params.StartupLog = &Log;
        Params.NoPreload = true;
        Params.NoCache = true;
        A.reset(new TApp(Params));
        A->Initialize();
        // As the game's main form leaves them: no system cursor, no debug overlay.
        A->SetSystemCursorVisible(false);
        A->SetShowDebugInfo(false);
        GameData = new TGameData(A.get());
        GameData->Initialize();
        if (!RoomURL.empty()) {
            if (!CurrentPlayer) throw std::runtime_error("the game made no profile");
            CurrentPlayer->GetBriefInfo()->LocationURL = RoomURL;
        }
        Screen = StartGameScreen();
        Screen->Show();
        // The bottom window of the stack, which the frames draw and update.
        A->Show(Screen.get());
        // The mouse rests over the scene, away from the objects: the game cursor is drawn.
        Host.WarpMouse({390, 250});
        A->SetMousePos({390, 250});
        Frame();
        // A location without the interface: the screen hides it and keeps it hidden.
        if (!Interface && Screen->GetActiveLocation())
            Screen->GetActiveLocation()->SetIsInterfaceVisible(false);
        for (int I = 1; I < WarmUpFrames; ++I)
            Frame();
        if (!RoomURL.empty()) {
            if (!Screen->GetActiveLocation() ||
                Screen->GetActiveLocation() != CurrentPlayer->GetCurrentLocation() ||
                CurrentPlayer->GetLocationURL() != RoomURL)
                throw std::runtime_error(RoomURL + " is not played");
        } else if (ObjectsInLocation() != Objects + 1)
            throw std::runtime_error("the bench location is not played");
    }
    // Puts back whatever Start got done, in reverse.
    void Stop() {
        Screen.reset();
        GameData = nullptr;
        if (A) A->Finalize();
        A = nullptr;
        Pump.reset();
        if (ClockSet) SetClock(PreviousClock);
        ClockSet = false;
        if (Root.empty()) return;
        TGAppInfo::SetBaseFolder("");
        if (PreviousHome.empty())
            unsetenv("GLOAMWICK_DATA_HOME");
        else
            setenv("GLOAMWICK_DATA_HOME", PreviousHome.c_str(), 1);
        std::error_code Ec;
        fs::remove_all(Root, Ec);
        Root.clear();
    }

    fs::path Root;
    std::string PreviousHome;
    IGClock* PreviousClock = nullptr;
    bool ClockSet = false;
    TGAbstractStartupLog Log;
    std::unique_ptr<TGEventPump> Pump;
    std::int64_t Tick = 0;
};

// Runs Body when the demo data is there; a failure (an exception) ends the benchmark with its
// message rather than the whole run.
void Guarded(benchmark::State& State, void (*Body)(benchmark::State&)) {
    if (!fs::is_directory(DemoResources())) {
        State.SkipWithError("no demo data: build the demo-data target first");
        return;
    }
    try {
        Body(State);
    } catch (const std::exception& E) {
        State.SkipWithError(E.what());
    }
}

// One textured quad over the whole frame, drawn as the sprite batch draws: the least a frame of
// this backend costs (clear, one draw, present, read back).
class TGBareQuad {
public:
    TGBareQuad() {
        Backend = Host.CreateRenderBackend();
        TGPresentParameters Parameters;
        Parameters.Width = ScreenWidth;
        Parameters.Height = ScreenHeight;
        Backend->Reset(Parameters);
        Backend->SetTransform(ttProjection, MatOrtho(0, 0, float(ScreenWidth), float(ScreenHeight), 0, 1));
        Backend->SetViewport({0, 0, ScreenWidth, ScreenHeight, 0, 1});
        Backend->SetRenderState(rsLighting, 0);
        Backend->SetRenderState(rsCullMode, 1);
        Backend->SetRenderState(rsZEnable, 0);
        Backend->SetRenderState(rsAlphaBlendEnable, 1);
        Backend->SetRenderState(rsSrcBlend, bfSrcAlpha);
        Backend->SetRenderState(rsDestBlend, bfInvSrcAlpha);
        Backend->SetTextureStageState(0, tssMinFilter, tftLinear);
        Backend->SetTextureStageState(0, tssMagFilter, tftLinear);

        // The scene's own background, so that the floor samples a picture of the same kind.
        TGBitmap Picture;
        Picture.LoadFromFile((DemoResources() / "gfx" / "Locations" / "Study" / "Study.png").string());
        std::vector<std::uint32_t> Pixels(std::size_t(ScreenWidth) * ScreenHeight);
        for (int Y = 0; Y < ScreenHeight; ++Y)
            for (int X = 0; X < ScreenWidth; ++X)
                Pixels[std::size_t(Y) * ScreenWidth + std::size_t(X)] = Picture.GetPixel(X, Y).Value();
        Backend->CreateTexture(ScreenWidth, ScreenHeight, pfA8R8G8B8, false, Texture);
        Texture->Update({0, 0, ScreenWidth, ScreenHeight}, Pixels.data(), ScreenWidth * 4);
        Backend->SetTexture(0, Texture.get());

        struct TGVertex {
            float X, Y, Z;
            std::uint32_t Color;
            float U, V;
        };
        const float W = float(ScreenWidth), H = float(ScreenHeight);
        const TGVertex Quad[6] = {
            {-0.5f, H - 0.5f, 0, 0xFFFFFFFF, 0, 1},    {W - 0.5f, H - 0.5f, 0, 0xFFFFFFFF, 1, 1},
            {-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 0},       {-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 0},
            {W - 0.5f, H - 0.5f, 0, 0xFFFFFFFF, 1, 1}, {W - 0.5f, -0.5f, 0, 0xFFFFFFFF, 1, 0}};
        Backend->CreateVertexBuffer(sizeof(Quad), 0x142, Buffer);
        std::memcpy(Buffer->Lock(), Quad, sizeof(Quad));
        Buffer->Unlock();
        Backend->SetStreamSource(Buffer.get(), sizeof(TGVertex));
        Backend->SetVertexShader(0x142);
    }
    ~TGBareQuad() {
        Buffer.reset();
        Texture.reset();
        Backend.reset();
    }
    TGBareQuad(const TGBareQuad&) = delete;
    TGBareQuad& operator=(const TGBareQuad&) = delete;

    void Frame() {
        Backend->BeginScene();
        Backend->Clear(0xFF000000, 1);
        Backend->DrawPrimitive(ptTriangleList, 0, 2);
        Backend->EndScene();
        Backend->Present();
        // Offscreen nothing waits for the frame: reading it back makes the work count.
        Backend->ReadBackBuffer(FramePixels.data(), ScreenWidth * 4);
        benchmark::DoNotOptimize(FramePixels[0]);
    }

    TGHeadlessWindowHost Host;
    std::unique_ptr<IGRenderBackend> Backend;
    std::unique_ptr<IGBackendTexture> Texture;
    std::unique_ptr<IGBackendBuffer> Buffer;
    std::vector<std::uint32_t> FramePixels =
        std::vector<std::uint32_t>(std::size_t(ScreenWidth) * ScreenHeight);
};

// What frames cost: wall time, and the processor time of the whole process (the rasteriser's
// threads included, and other programs' load left out).
struct TGFrameCost {
    double WallMs = 0;
    double ProcessorMs = 0;
};

double ProcessorMilliseconds() {
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return double(Now.tv_sec) * 1000 + double(Now.tv_nsec) / 1e6;
}

// Times Frames calls of Frame.
template <typename F> TGFrameCost MeasureFrames(int Frames, F Frame) {
    const auto Start = TGClock::now();
    const double StartProcessor = ProcessorMilliseconds();
    for (int I = 0; I < Frames; ++I)
        Frame();
    return {MillisecondsSince(Start) / Frames, (ProcessorMilliseconds() - StartProcessor) / Frames};
}

// The floor per frame over Frames frames (after a few to warm up); its backend is gone before the
// game's is made, so the two never share the thread's OpenGL context.
TGFrameCost MeasureBareQuad(int Frames) {
    TGBareQuad Floor;
    for (int I = 0; I < 10; ++I)
        Floor.Frame();
    return MeasureFrames(Frames, [&] { Floor.Frame(); });
}

void BareQuadFrame(benchmark::State& State) {
    TGBareQuad Floor;
    for (auto _ : State)
        Floor.Frame();
    State.SetItemsProcessed(State.iterations());
}

void BM_BareQuadFrame(benchmark::State& State) {
    Guarded(State, BareQuadFrame);
}
BENCHMARK(BM_BareQuadFrame)->Unit(benchmark::kMillisecond);

// The arguments of the game screen's benchmarks: the location's objects, the interface shown.
void GameScreenArguments(benchmark::internal::Benchmark* Benchmark) {
    Benchmark->ArgNames({"objects", "interface"})->ArgsProduct({{100, 0}, {1, 0}});
}

// Plays the game that MakeGame(Host) stands up on the OpenGL backend, a frame per iteration, and
// sets its counters against the floor.
template <typename F> void FrameAgainstFloor(benchmark::State& State, F MakeGame) {
    // The floor is measured before and after the game, so that a change of the machine's load
    // during the run weighs on both sides alike.
    const TGFrameCost FloorBefore = MeasureBareQuad(100);
    TGFrameCost Game;
    {
        TGHeadlessWindowHost Host;
        const std::unique_ptr<TGBenchGame> Played = MakeGame(Host);
        TGBenchGame& Bench = *Played;
        std::vector<std::uint32_t> Pixels(std::size_t(ScreenWidth) * ScreenHeight);
        auto& Backend = GD->GetBackend();
        const auto Start = TGClock::now();
        const double StartProcessor = ProcessorMilliseconds();
        for (auto _ : State) {
            Bench.Frame();
            // Reading the frame back waits until it is drawn, so the time is the whole frame's.
            Backend.ReadBackBuffer(Pixels.data(), ScreenWidth * 4);
            benchmark::DoNotOptimize(Pixels[0]);
        }
        const double Frames = double(State.iterations());
        Game = {MillisecondsSince(Start) / Frames, (ProcessorMilliseconds() - StartProcessor) / Frames};
        State.counters["draw_calls"] = GD->GetDrawCalls();
    }
    const TGFrameCost FloorAfter = MeasureBareQuad(100);
    const double FloorMs = (FloorBefore.WallMs + FloorAfter.WallMs) / 2;
    const double FloorProcessorMs = (FloorBefore.ProcessorMs + FloorAfter.ProcessorMs) / 2;
    State.counters["floor_ms"] = FloorMs;
    State.counters["x_floor"] = Game.WallMs / FloorMs;
    State.counters["x_floor_cpu"] = Game.ProcessorMs / FloorProcessorMs;
}

void GameScreenFrame(benchmark::State& State) {
    FrameAgainstFloor(State, [&](TGHeadlessWindowHost& Host) {
        return std::make_unique<TGBenchGame>(Host, int(State.range(0)), State.range(1) != 0);
    });
}

void BM_GameScreenFrame(benchmark::State& State) {
    Guarded(State, GameScreenFrame);
}
BENCHMARK(BM_GameScreenFrame)->Apply(GameScreenArguments)->Unit(benchmark::kMillisecond);

// The demo's rooms, in the order the game reaches them.
const char* const DemoRooms[] = {"Location_01_01.loc", "Location_01_02.loc", "Location_02_01.loc"};

void DemoRoomFrame(benchmark::State& State) {
    const std::string Room = DemoRooms[State.range(0)];
    State.SetLabel(Room);
    FrameAgainstFloor(State,
                      [&](TGHeadlessWindowHost& Host) { return std::make_unique<TGBenchGame>(Host, Room); });
}

void BM_DemoRoomFrame(benchmark::State& State) {
    Guarded(State, DemoRoomFrame);
}
BENCHMARK(BM_DemoRoomFrame)
    ->ArgName("room")
    ->DenseRange(0, int(std::size(DemoRooms)) - 1)
    ->Unit(benchmark::kMillisecond);

void GameScreenFrameRecording(benchmark::State& State) {
    TGRecordingHost Host;
    TGBenchGame Game(Host, 100, true);
    auto& Backend = static_cast<TGRecordingRenderBackend&>(GD->GetBackend());
    std::size_t Calls = 0;
    Backend.ClearLog();
    for (auto _ : State) {
        Game.Frame();
        Calls = Backend.GetLog().size();
        // The log would grow without end; forgetting it is cheap beside the frame.
        Backend.ClearLog();
    }
    State.counters["draw_calls"] = GD->GetDrawCalls();
    State.counters["backend_calls"] = double(Calls);
}

void BM_GameScreenFrameRecording(benchmark::State& State) {
    Guarded(State, GameScreenFrameRecording);
}
BENCHMARK(BM_GameScreenFrameRecording)->Unit(benchmark::kMicrosecond);

// Plays Game, which stands on a TGSilentHost, a frame per iteration and counts its fill.
void SilentFrames(benchmark::State& State, TGBenchGame& Game) {
    auto& Backend = static_cast<TGSilentRenderBackend&>(GD->GetBackend());
    // One frame counted for its pixels before the measured ones, which count nothing.
    Backend.CountFill = true;
    Game.Frame();
    Backend.CountFill = false;
    for (auto _ : State)
        Game.Frame();
    State.counters["draw_calls"] = GD->GetDrawCalls();
    State.counters["fill_screens"] = Backend.Fill / (ScreenWidth * ScreenHeight);
}

void GameScreenFrameSilent(benchmark::State& State) {
    TGSilentHost Host;
    TGBenchGame Game(Host, int(State.range(0)), State.range(1) != 0);
    SilentFrames(State, Game);
}

void BM_GameScreenFrameSilent(benchmark::State& State) {
    Guarded(State, GameScreenFrameSilent);
}
BENCHMARK(BM_GameScreenFrameSilent)->Apply(GameScreenArguments)->Unit(benchmark::kMicrosecond);

void DemoRoomFrameSilent(benchmark::State& State) {
    State.SetLabel(DemoRooms[State.range(0)]);
    TGSilentHost Host;
    TGBenchGame Game(Host, DemoRooms[State.range(0)]);
    SilentFrames(State, Game);
}

void BM_DemoRoomFrameSilent(benchmark::State& State) {
    Guarded(State, DemoRoomFrameSilent);
}
BENCHMARK(BM_DemoRoomFrameSilent)
    ->ArgName("room")
    ->DenseRange(0, int(std::size(DemoRooms)) - 1)
    ->Unit(benchmark::kMicrosecond);

// The frame's two halves on the backend that does nothing: the screen's update (the location,
// its objects and animations, the interface, the aids) and its drawing (the window with the
// location and the interface, the flights and aids over them).
void GameScreenUpdateDrawSilent(benchmark::State& State) {
    TGSilentHost Host;
    TGBenchGame Game(Host, 100, true);
    double UpdateMs = 0, DrawMs = 0;
    for (auto _ : State) {
        Game.Clock.AdvanceMs(FrameMs);
        auto Start = TGClock::now();
        Game.Screen->UpdateTree(FrameMs / 1000.0f);
        UpdateMs += MillisecondsSince(Start);
        Start = TGClock::now();
        GD->BeginScene();
        GD->Erase();
        Game.Screen->DrawTree();
        GD->EndScene();
        DrawMs += MillisecondsSince(Start);
    }
    const double Frames = double(State.iterations());
    State.counters["update_us"] = UpdateMs * 1000 / Frames;
    State.counters["draw_us"] = DrawMs * 1000 / Frames;
}

void BM_GameScreenUpdateDrawSilent(benchmark::State& State) {
    Guarded(State, GameScreenUpdateDrawSilent);
}
BENCHMARK(BM_GameScreenUpdateDrawSilent)->Unit(benchmark::kMicrosecond);

} // namespace
