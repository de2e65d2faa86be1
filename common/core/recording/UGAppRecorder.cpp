/*
 * Records each plug-in call that passes through into a text file, one line per call, written at
 * once with write(2). Initialize creates the file and writes the seed and the packed data folder
 * before any event arrives. Afterwards each override writes its line and then forwards, so a line
 * is on disk even if the call it describes throws. Draw works the other way round: it forwards
 * first and writes only for a drawn frame.
 */
#include "UGAppRecorder.h"

#include "UGAppFramework.h"
#include "UGAppInfo.h"
#include "UGDataSnapshot.h"
#include "UGError.h"
#include "UGPlaybackCommand.h"
#include "UGRandom.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

TGAppRecorder::TGAppRecorder(std::string FileName, TGObject* AOwner)
    : TGAppPlugin(AOwner), FFileName(std::move(FileName)) {}

// Closes the file when Finalize did not run.
TGAppRecorder::~TGAppRecorder() {
    if (FFileHandle >= 0) ::close(FFileHandle);
}

void TGAppRecorder::Initialize() {
    inherited::Initialize();
    // A second Initialize closes the earlier handle before opening a new one.
    if (FFileHandle >= 0) ::close(FFileHandle);
    // O_TRUNC empties an existing recording; the 0644 mode still passes through the umask.
    FFileHandle = ::open(FFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FFileHandle < 0) throw Error(Format("Cannot create file %s", FFileName.c_str()));
    StoreCommand("RandSeed", static_cast<std::int32_t>(RandSeed.load()));
    WriteLine(FormatPlaybackData(GetCompressedDataFolder()));
}

void TGAppRecorder::Finalize() {
    inherited::Finalize();
    if (FFileHandle >= 0) {
        ::close(FFileHandle);
        FFileHandle = -1;
    }
}

std::string TGAppRecorder::GetCompressedDataFolder() const {
    const TGAppInfo Info;
    return PackDataSnapshot(Info.GetDataFolder());
}

// Loops over partial writes and retries on EINTR. A zero write, an error or a closed handle
// raises, and an empty line writes nothing.
void TGAppRecorder::WriteLine(const std::string& Line) {
    std::size_t Written = 0;
    while (Written < Line.size()) {
        const ssize_t Got =
            FFileHandle < 0 ? -1 : ::write(FFileHandle, Line.data() + Written, Line.size() - Written);
        if (Got < 0 && errno == EINTR) continue;
        if (Got <= 0) throw Error("Cannot save data to .rec file");
        Written += static_cast<std::size_t>(Got);
    }
}

void TGAppRecorder::StoreCommand(std::string_view Name) {
    WriteLine(FormatPlaybackCommand(Name));
}

void TGAppRecorder::StoreCommand(std::string_view Name, std::int32_t P1) {
    WriteLine(FormatPlaybackCommand(Name, P1));
}

void TGAppRecorder::StoreCommand(std::string_view Name, std::int32_t P1, std::int32_t P2) {
    WriteLine(FormatPlaybackCommand(Name, P1, P2));
}

// Tick counts are milliseconds, so 2147483648, about 24.9 days, raises instead of wrapping to a
// negative number.
std::int32_t TGAppRecorder::TickToInt(std::int64_t TickCount) {
    if (TickCount < std::numeric_limits<std::int32_t>::min() ||
        TickCount > std::numeric_limits<std::int32_t>::max())
        throw Error(Format("Range check error: tick count %lld does not fit a recording",
                           static_cast<long long>(TickCount)));
    return static_cast<std::int32_t>(TickCount);
}

void TGAppRecorder::AppActivate() {
    StoreCommand("AppActivate");
    inherited::AppActivate();
}

void TGAppRecorder::AppDeactivate() {
    StoreCommand("AppDeactivate");
    inherited::AppDeactivate();
}

void TGAppRecorder::KeyDown(std::uint8_t Key) {
    StoreCommand("KeyDown", Key);
    inherited::KeyDown(Key);
}

void TGAppRecorder::KeyPress(char Key) {
    // Through unsigned char, a character above 127 is stored as 128 to 255 instead of a negative
    // number, which the player's char cast turns back into the same byte.
    StoreCommand("KeyPress", static_cast<unsigned char>(Key));
    inherited::KeyPress(Key);
}

void TGAppRecorder::KeyUp(std::uint8_t Key) {
    StoreCommand("KeyUp", Key);
    inherited::KeyUp(Key);
}

void TGAppRecorder::MouseWheelUp() {
    StoreCommand("MouseWheelUp");
    inherited::MouseWheelUp();
}

void TGAppRecorder::MouseWheelDown() {
    StoreCommand("MouseWheelDown");
    inherited::MouseWheelDown();
}

void TGAppRecorder::MouseMove(TGPoint Pos) {
    StoreCommand("MouseMove", Pos.X, Pos.Y);
    inherited::MouseMove(Pos);
}

void TGAppRecorder::MouseDown(TGMouseButton Button) {
    // The enum value is stored as a number: mbLeft 0, mbRight 1, mbMiddle 2.
    StoreCommand("MouseDown", Button);
    inherited::MouseDown(Button);
}

void TGAppRecorder::MouseUp(TGMouseButton Button) {
    StoreCommand("MouseUp", Button);
    inherited::MouseUp(Button);
}

void TGAppRecorder::DblClick() {
    StoreCommand("DblClick");
    inherited::DblClick();
}

void TGAppRecorder::AppClose() {
    StoreCommand("AppClose");
    inherited::AppClose();
}

void TGAppRecorder::Draw(bool& Success, std::int64_t TickCount) {
    // Checked before the frame runs, so that a frame the recording cannot hold is not played.
    const std::int32_t Tick = TickToInt(TickCount);
    inherited::Draw(Success, TickCount);
    // A failed frame writes nothing, and the player then does not retry it.
    if (Success) StoreCommand("Draw", Tick);
}

void TGAppRecorder::Idle(std::int64_t TickCount) {
    // TickToInt runs before the line is written and before the call is forwarded, so an
    // out-of-range tick stops the idle call entirely.
    StoreCommand("Idle", TickToInt(TickCount));
    inherited::Idle(TickCount);
}

void RegisterAppRecorder() {
    TGAppFramework::SetRecorderFactory(
        [](const std::string& FileName) { return new TGAppRecorder(FileName); });
}
