#pragma once
// The recorder plug-in: writes every event that reaches the application object into a recording
// (".rec"), after the random seed and a snapshot of the per-user data folder, so that a player can
// later replay the run frame for frame. It sits between the input plug-in and the application.

#include "UGAppPlugin.h"

#include <cstdint>
#include <string>
#include <string_view>

class TGAppRecorder : public TGAppPlugin {
    TG_CLASS(TGAppRecorder, TGAppPlugin)
    // Only remembers the name; the file is created by Initialize.
    explicit TGAppRecorder(std::string FileName, TGObject* AOwner = nullptr);
    ~TGAppRecorder() override;

    // Initialises the rest of the chain first, so that the seed and the data are those the run
    // starts from; then creates the file (replacing one that exists) and writes the "RandSeed" and
    // "Data" lines. Raises "Cannot create file %s", and what writing and the snapshot raise.
    void Initialize() override;
    // Finalises the rest of the chain, then closes the file.
    void Finalize() override;

    // Each writes its line, then forwards the call unchanged.
    void AppActivate() override;
    void AppDeactivate() override;
    void KeyDown(std::uint8_t Key) override;
    void KeyPress(char Key) override;
    void KeyUp(std::uint8_t Key) override;
    void MouseWheelUp() override;
    void MouseWheelDown() override;
    void MouseMove(TGPoint Pos) override;
    void MouseDown(TGMouseButton Button) override;
    void MouseUp(TGMouseButton Button) override;
    void DblClick() override;
    // "AppClose": the player's close request, so that the replay starts the program's exit where
    // the recorded run did.
    void AppClose() override;
    // Forwards first and writes "Draw" only for a frame that was drawn: a replay must draw
    // exactly the frames the run drew. The idle call that follows a failed frame is recorded.
    void Draw(bool& Success, std::int64_t TickCount) override;
    void Idle(std::int64_t TickCount) override;

    const std::string& GetFileName() const { return FFileName; }
    // The data snapshot of the per-user data folder that the application information names.
    std::string GetCompressedDataFolder() const;

protected:
    // Each appends one line with CR LF at once, unbuffered, so that the recording is complete up to
    // the last event even when the process ends without finalising. Raises "Cannot save data to
    // .rec file" when the write is short.
    void StoreCommand(std::string_view Name);
    void StoreCommand(std::string_view Name, std::int32_t P1);
    void StoreCommand(std::string_view Name, std::int32_t P1, std::int32_t P2);

private:
    void WriteLine(const std::string& Line);
    // A tick count as the recording stores it; beyond 32 bits is a range error.
    static std::int32_t TickToInt(std::int64_t TickCount);

    std::string FFileName;
    int FFileHandle = -1;
};

// Makes the framework create a TGAppRecorder for "-r".
void RegisterAppRecorder();
