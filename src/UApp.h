#pragma once
// The game's application object.

#include "UGApp.h"

class TApp : public TGApp {
    TG_CLASS(TApp, TGApp)
    explicit TApp(const TGAppParams& Params) : TGApp(Params) {}

    // The engine's start-up, the data folders, then the game's settings document "Misc.cfg", so
    // that a game data folder without it fails at start-up rather than in the middle of a game;
    // then the script processor (CreateGlobalScriptProcessor) and the game objects
    // (CreateGlobalGameObjectCollector); with the MultiThreaded parameter, the loader threads.
    void Initialize() override;
    // Runs the script command and the main-thread work (UMainThreadQueue.h) the loader threads
    // posted, then a frame; ends the program once FrameLimit frames have been drawn.
    void Draw(bool& Success, std::int64_t TickCount) override;

    // The --frames option: 0 runs until the program is closed.
    static void SetFrameLimit(std::int64_t Frames);

    // The loader threads started with MultiThreaded. One: with it and the main thread the two
    // cores this game is made for are busy while a loading screen shows (the main thread does the
    // handed-over work and the frames); a second one only competes with them for the cores.
    static constexpr int LoaderThreadCount = 1;

protected:
    // The engine's overlay, and the version line once more on top.
    void DrawDebugInfo(TGFont* Font) override;
    // The thread-safe library and archive file system, because resources load on the loader
    // threads too.
    TGResourceLibrary* GetResourceLibraryClass() override;
    TGFileSystem* GetSingleFileSystemClass(const std::string& FileName) override;
};
