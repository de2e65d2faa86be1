// The single-instance lock.
#include "AppTestSupport.h"
#include "UGInstanceLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace {

// Second is refused while First holds the file, and once First is released the same Second object
// acquires it, so a refused Acquire does not block a later retry.
TEST(InstanceLockTest, OneHolderAtATime) {
    TTempFolder Folder;
    const std::string File = Folder.Path() + "/Instance.lock";
    TGInstanceLock First, Second;
    EXPECT_EQ(First.Acquire(File), lrAcquired);
    EXPECT_TRUE(First.IsHeld());
    // Every open of the file counts as another holder, so this works within one process too.
    EXPECT_EQ(Second.Acquire(File), lrHeldElsewhere);
    EXPECT_FALSE(Second.IsHeld());
    First.Release();
    EXPECT_EQ(Second.Acquire(File), lrAcquired);
}

// A child process takes the lock and reports over the pipe, so the parent probes only once the
// lock is surely held. SIGKILL runs no destructor, so the later Acquire can succeed only because
// the lock goes with the dead process.
TEST(InstanceLockTest, AKilledHolderLeavesNoStaleLock) {
    TTempFolder Folder;
    const std::string File = Folder.Path() + "/Instance.lock";
    int Ready[2];
    ASSERT_EQ(pipe(Ready), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        TGInstanceLock Lock;
        const char Result = Lock.Acquire(File) == lrAcquired ? 'y' : 'n';
        if (write(Ready[1], &Result, 1) != 1) _exit(2);
        pause(); // held until killed
        _exit(0);
    }
    char Result = 0;
    ASSERT_EQ(read(Ready[0], &Result, 1), 1);
    ASSERT_EQ(Result, 'y');
    TGInstanceLock Lock;
    EXPECT_EQ(Lock.Acquire(File), lrHeldElsewhere);
    kill(Child, SIGKILL);
    int Status = 0;
    // Waiting for the child makes sure it is gone before the retry.
    waitpid(Child, &Status, 0);
    EXPECT_EQ(Lock.Acquire(File), lrAcquired);
    close(Ready[0]);
    close(Ready[1]);
}

TEST(InstanceLockTest, AnUnusableFileIsAFailureWithTheReason) {
    TGInstanceLock Lock;
    // A file in a missing folder cannot be opened, which gives lrFailed with the system's error
    // text.
    EXPECT_EQ(Lock.Acquire("/nonexistent-folder-of-gw-tests/Instance.lock"), lrFailed);
    EXPECT_EQ(Lock.GetError(), "No such file or directory");
}

} // namespace
