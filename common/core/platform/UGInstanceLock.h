#pragma once
// The single-instance guard's platform part: an exclusive flock on a file. The kernel releases
// the lock when the process ends in any way, so a crashed or killed copy leaves nothing stale,
// and copies that use different data folders do not block each other.

#include <string>

enum TGLockResult { lrAcquired, lrHeldElsewhere, lrFailed };

class TGInstanceLock {
public:
    TGInstanceLock() = default;
    ~TGInstanceLock() { Release(); }
    TGInstanceLock(const TGInstanceLock&) = delete;
    TGInstanceLock& operator=(const TGInstanceLock&) = delete;

    // Creates the file if needed and takes the lock without waiting. lrHeldElsewhere when another
    // open of the file (another process, or another lock object) holds it; lrFailed when the
    // file cannot be opened or locked, with the system's reason in GetError.
    TGLockResult Acquire(const std::string& FileName);
    void Release();
    bool IsHeld() const { return FHandle >= 0; }
    const std::string& GetError() const { return FError; }

private:
    int FHandle = -1;
    std::string FError;
};
