// Opening what must be a plain file: links, FIFOs, sockets, folders and
// devices are refused at once, never followed and never waited on.
#include <kernel/regular_file.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class RegularFile : public ::testing::Test {
 protected:
  RegularFile() {
    std::ofstream(At("plain"), std::ios::binary) << "contents";
    fs::create_symlink(At("plain"), At("link"));
    mkfifo(At("fifo").c_str(), 0600);
    fs::create_directory(At("folder"));
    // A bound socket leaves its file behind.
    socket_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, At("socket").c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }

  std::string At(const char* name) const { return (dir_.path() / name).string(); }

  zn_testing::TempDir dir_;
  kernel::UniqueFd socket_;
};

TEST_F(RegularFile, OnlyARegularFileOpensAndItsDescriptorBlocks) {
  const struct {
    const char* name;
    int flags;
    int error;  // 0: opens
    kernel::Links links = kernel::Links::kRefuse;
  } cases[] = {
      {"plain", O_RDONLY, 0},
      {"plain", O_RDWR, 0},
      {"link", O_RDONLY, EINVAL},
      {"link", O_WRONLY | O_TRUNC, EINVAL},
      {"fifo", O_RDONLY, EINVAL},  // no writer: a blocking open would wait for ever
      {"fifo", O_WRONLY, EINVAL},  // no reader
      {"folder", O_RDONLY, EINVAL},
      {"folder", O_RDWR | O_CREAT, EINVAL},
      {"socket", O_RDONLY, EINVAL},
      {"missing", O_RDONLY, ENOENT},
      {"created", O_RDWR | O_CREAT | O_EXCL, 0},
      {"plain", O_RDWR | O_CREAT | O_EXCL, EEXIST},
      // Following links opens what the link names, and still nothing else.
      {"link", O_RDONLY, 0, kernel::Links::kFollow},
      {"fifo", O_RDONLY, EINVAL, kernel::Links::kFollow},
      {"folder", O_RDONLY, EINVAL, kernel::Links::kFollow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
    errno = 0;
    kernel::UniqueFd fd = kernel::OpenRegularFile(At(c.name).c_str(), c.flags, 0600, c.links);
    if (c.error != 0) {
      EXPECT_FALSE(fd);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    ASSERT_TRUE(fd);
    EXPECT_EQ(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(fs::status(At("created")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A truncating open through the link left its target alone.
  std::string text;
  ASSERT_TRUE(kernel::ReadRegularFile(At("plain").c_str(), 100, &text));
  EXPECT_EQ(text, "contents");
}

TEST_F(RegularFile, ReadingStopsAtTheLimit) {
  std::string text = "left over";
  EXPECT_TRUE(kernel::ReadRegularFile(At("plain").c_str(), 8, &text));
  EXPECT_EQ(text, "contents");
  EXPECT_FALSE(kernel::ReadRegularFile(At("plain").c_str(), 7, &text));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(kernel::ReadRegularFile(At("fifo").c_str(), 100, &text));
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
