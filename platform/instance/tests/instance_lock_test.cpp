// The instance lock: one holder at a time, across processes, and free again
// when its holder dies without giving it up.
#include <instance/instance_lock.h>

#include "runtime_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace instance {
namespace {

constexpr const char* kName = "Velmora Corporation:ZendraNet:1.0:ZendraNet";

TEST(InstanceLockTest, OneHolderInTheProcessUntilItLetsGo) {
  instance_testing::ScopedRuntimeFolder runtime;
  {
    auto first = InstanceLock::Acquire(kName);
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::Acquire(kName));
    EXPECT_TRUE(InstanceLock::Acquire("another name"));
  }
  EXPECT_TRUE(InstanceLock::Acquire(kName));
}

TEST(InstanceLockTest, FileNamesKeepEveryNameApart) {
  EXPECT_EQ(InstanceLock::FileFor("a/b", "/r"), "/r/mutex-a%2Fb");
  EXPECT_EQ(InstanceLock::FileFor("a%2Fb", "/r"), "/r/mutex-a%252Fb");
  EXPECT_EQ(InstanceLock::FileFor(kName, "/r"), std::string("/r/mutex-") + kName);
}

// flock(1), a program we did not write, holds the lock as another process
// would; the lock is taken when that process ends.
TEST(InstanceLockTest, AnotherProcessHoldsItUntilItEnds) {
  instance_testing::ScopedRuntimeFolder runtime;
  ASSERT_TRUE(InstanceLock::Acquire("setup"));  // makes the folder
  const std::string file = InstanceLock::FileFor(kName, runtime.folder());
  int out[2], in[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(in), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::dup2(out[1], 1);
    ::dup2(in[0], 0);
    ::close(in[1]);
    ::execlp("flock", "flock", file.c_str(), "-c", "echo held; cat", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(in[0]);
  char line[5] = {};
  ASSERT_EQ(::read(out[0], line, 4), 4);  // flock has the lock
  EXPECT_STREQ(line, "held");
  EXPECT_FALSE(InstanceLock::Acquire(kName));
  ::close(in[1]);  // ends the holder's read
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ::close(out[0]);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(InstanceLock::Acquire(kName));
}

TEST(InstanceLockTest, AHolderKilledLeavesItFree) {
  instance_testing::ScopedRuntimeFolder runtime;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = InstanceLock::Acquire(kName);
    const char held = lock ? 'y' : 'n';
    [[maybe_unused]] auto written = ::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(held, 'y');
  EXPECT_FALSE(InstanceLock::Acquire(kName));
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(InstanceLock::Acquire(kName));
}

}  // namespace
}  // namespace instance
