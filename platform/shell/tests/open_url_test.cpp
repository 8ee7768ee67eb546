// The opener gets the address as one argument, untouched by any shell.
#include <shell/open_url.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

TEST(OpenUrl, TheOpenerGetsTheAddressAsItsOneArgument) {
  zn_testing::TempDir folder;
  const std::string fifo = (folder.path() / "argv").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The stand-in opener writes its argument count and arguments into the
  // pipe, which the test reads as soon as the opener runs.
  const std::string opener = (folder.path() / "opener").string();
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << fifo << "'\n";
  }
  ASSERT_EQ(chmod(opener.c_str(), 0700), 0);

  const std::string url = "https://localhost/manual/0100/om_frame1.html?a=1&b=$(id) ;x";
  ASSERT_TRUE(shell::OpenUrl(url, opener.c_str()));
  std::ifstream pipe(fifo);
  std::stringstream got;
  got << pipe.rdbuf();
  EXPECT_EQ(got.str(), "1\n" + url + "\n");
}

TEST(OpenUrl, AMissingOpenerIsReported) {
  EXPECT_FALSE(shell::OpenUrl("https://localhost/", "zn-no-such-opener-program"));
}

}  // namespace
