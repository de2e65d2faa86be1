/*
 * Guards against a second running copy with one lock file in the application data folder, taken by
 * EnterGame at start and given up by LeaveGame.
 */
#include "UGameInstance.h"

#include "UGAppInfo.h"
#include "UGError.h"
#include "UGInstanceLock.h"
#include "UGWindowHost.h"
#include "UGameMessages.h"

namespace {

// Lives for the whole process, so the hold taken in EnterGame outlasts its return.
TGInstanceLock UniqueInstanceLock;

} // namespace

bool EnterGame(IGWindowHost& Host) {
    std::string LockFile;
    try {
        LockFile = TGAppInfo().GetAppDataFolder() + "/" + InstanceLockName;
    } catch (const std::exception&) {
        return true; // reported by the start-up, with its own message
    }
    switch (UniqueInstanceLock.Acquire(LockFile)) {
    case lrAcquired:
        return true;
    case lrHeldElsewhere:
        ShowExitMessage(Host, mkWarning, AlreadyRunningMessage);
        return false;
    case lrFailed:
        Host.ShowMessage(
            mkWarning, GameTitle,
            Format("Locking %s failed with: %s", LockFile.c_str(), UniqueInstanceLock.GetError().c_str()));
        return true;
    }
    return true;
}

void LeaveGame() {
    UniqueInstanceLock.Release();
}
