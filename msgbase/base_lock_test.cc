/*
 * Exercises the base lock against real contention, both between two objects in one process and
 * between forked processes. Each test works in its own temporary base folder. Most probe the lock
 * from a forked child, which inherits the parent's descriptors and environment just as a started
 * program would.
 */
#include "msgbase/base_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "tests/support/test_files.h"

namespace msgbase {
namespace {

using support::ScopedEnv;
using support::TestFolder;

// A child process that tries the lock and reports by its exit status: 0 taken, 1 busy.
int TryInChild(const std::string& root) {
  const pid_t pid = fork();
  if (pid == 0) {
    BaseLock lock;
    // _exit skips destructors and the test framework's exit handlers, which belong to the parent;
    // the kernel closes the child's descriptors.
    _exit(lock.TryTake(root) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WEXITSTATUS(status);
}

TEST(BaseLockTest, OneHolderAtATimeUntilItGivesTheLockBack) {
  TestFolder base;
  {
    BaseLock first;
    ASSERT_TRUE(first.TryTake(base.path()));
    // flock ties a lock to the open file, not the process, so a second open here is refused too.
    BaseLock second;
    const LockTry busy = second.TryTake(base.path());
    EXPECT_FALSE(busy.held);
    EXPECT_EQ(busy.error, 0);  // busy, not broken
    EXPECT_EQ(TryInChild(base.path()), 1);
  }
  EXPECT_EQ(TryInChild(base.path()), 0);
}

TEST(BaseLockTest, ChildrenHoldTheLockOnlyWhileItIsShared) {
  TestFolder base;
  BaseLock parent;
  ASSERT_TRUE(parent.TryTake(base.path()));
  parent.ShareWithChildren();
  EXPECT_EQ(TryInChild(base.path()), 0);
  parent.StopSharing();
  EXPECT_EQ(TryInChild(base.path()), 1);
}

TEST(BaseLockTest, AForgedDescriptorNumberTakesNothing) {
  TestFolder base;
  BaseLock holder;
  ASSERT_TRUE(holder.TryTake(base.path()));
  ScopedEnv forged(kLockFdVariable, "0");  // standard input, not the lock file
  EXPECT_EQ(TryInChild(base.path()), 1);
}

TEST(BaseLockTest, TakeWaitsForTheHolderAndSaysSoOnce) {
  TestFolder base;
  int taken[2];
  ASSERT_EQ(pipe(taken), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    BaseLock lock;
    const char told = lock.TryTake(base.path()) ? 'y' : 'n';
    (void)!write(taken[1], &told, 1);
    // Holding on for 200 ms lets the parent reach Take while the base is still busy; otherwise
    // `told` could stay 0.
    usleep(200 * 1000);
    _exit(0);
  }
  char child = 0;
  ASSERT_EQ(read(taken[0], &child, 1), 1);
  ASSERT_EQ(child, 'y');
  BaseLock waiter;
  int told = 0;
  EXPECT_TRUE(waiter.Take(base.path(), [&] { ++told; }));
  EXPECT_EQ(told, 1);
  waitpid(pid, nullptr, 0);
  close(taken[0]);
  close(taken[1]);
}

}  // namespace
}  // namespace msgbase
