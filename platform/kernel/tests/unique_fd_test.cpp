// The descriptor owner: exactly one close, at the moment its owner lets go.
#include <kernel/unique_fd.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace {

// Reading the descriptor flags changes nothing and fails once the number is closed.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhenItGoesOrIsReplacedAndNotWhenReleasedOrMoved) {
  // The plain numbers are kept so that they can be probed after their owners have let go.
  const int first = OpenNull();
  const int second = OpenNull();
  int released = -1;
  {
    kernel::UniqueFd owner(first);
    kernel::UniqueFd moved(std::move(owner));
    EXPECT_FALSE(owner);  // NOLINT(bugprone-use-after-move): a moved-from owner holds nothing
    EXPECT_TRUE(IsOpen(first)) << "moving hands the descriptor on";
    moved = kernel::UniqueFd(second);
    EXPECT_FALSE(IsOpen(first)) << "assigning closes the one held before";
    EXPECT_EQ(moved.get(), second);
    // This open may reuse the number just freed, so first is not probed again after it.
    kernel::UniqueFd kept(OpenNull());
    released = kept.release();
  }
  EXPECT_FALSE(IsOpen(second));
  EXPECT_TRUE(IsOpen(released));
  // Releasing made the test the owner, so it closes the descriptor itself.
  close(released);
}

TEST(UniqueFd, ClosingOnTheWayOutKeepsErrno) {
  {
    kernel::UniqueFd owner(OpenNull());
    // Set after the open and before the scope ends, so only the owner's destructor runs between
    // here and the check.
    errno = ENOENT;
  }
  EXPECT_EQ(errno, ENOENT);
}

TEST(UniqueFd, CloseReportsWhetherADescriptorWasClosed) {
  const int fd = OpenNull();
  kernel::UniqueFd owner(fd);
  EXPECT_TRUE(owner.Close());
  EXPECT_FALSE(owner);
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_FALSE(owner.Close()) << "nothing left to close";
}

}  // namespace
