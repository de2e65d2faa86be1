#include "UGInstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

TGLockResult TGInstanceLock::Acquire(const std::string& FileName) {
    Release();
    FError.clear();
    // Close-on-exec: a program started from the game must not inherit the guard.
    const int Handle = open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (Handle < 0) {
        FError = std::strerror(errno);
        return lrFailed;
    }
    if (flock(Handle, LOCK_EX | LOCK_NB) != 0) {
        const int Code = errno;
        close(Handle);
        if (Code == EWOULDBLOCK) return lrHeldElsewhere;
        FError = std::strerror(Code);
        return lrFailed;
    }
    // The holder's process id, for whoever wonders which copy is running; the lock, not this
    // text, is what guards.
    const std::string Pid = std::to_string(getpid()) + "\n";
    if (ftruncate(Handle, 0) == 0 && write(Handle, Pid.data(), Pid.size()) < 0) {
        // Only informative; the lock is held all the same.
    }
    FHandle = Handle;
    return lrAcquired;
}

void TGInstanceLock::Release() {
    if (FHandle < 0) return;
    close(FHandle); // closing the last descriptor drops the flock
    FHandle = -1;
}
