// The connection state read from route tables (fixture copies of
// /proc/net/route) and interface flags the test supplies.
#include <inet/connection_state.h>
#include <inet/inet.h>

#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kRoutes = std::string(ZN_INET_TEST_DIR) + "/route/";
// A default route counts as online only when its interface has both flags; the table below drops
// IFF_RUNNING once and both flags once to show that neither case passes.
constexpr uint32_t kUp = IFF_UP | IFF_RUNNING;

// `table` is a file name under kRoutes. `interfaces` maps each interface name to its flags, and a
// name left out stands for an interface that does not exist.
struct Case {
  const char* table;
  std::map<std::string, uint32_t> interfaces;
  bool online;
};

class ConnectionStateTest : public ::testing::Test {
 protected:
  // Both settings are global to the process and outlive the test. Without this reset, a later test
  // in the same binary would read this fixture's routes or a state forced here.
  ~ConnectionStateTest() override {
    inet::SetConnectionSourcesForTesting({});
    inet::OverrideConnectedState(std::nullopt);
  }
  void Use(const std::string& table, std::map<std::string, uint32_t> interfaces) {
    // The lambda holds its own copy of the map, because it is called long after Use has returned
    // and its parameter is gone.
    inet::SetConnectionSourcesForTesting(
        {kRoutes + table, [interfaces](const std::string& name) -> std::optional<uint32_t> {
           const auto found = interfaces.find(name);
           // An unknown name gives nullopt, which differs from flags of 0: the first means no such
           // interface, the second one that is there but down.
           if (found == interfaces.end()) return std::nullopt;
           return found->second;
         }});
  }
};

TEST_F(ConnectionStateTest, OnlineOnlyWithADefaultRouteThroughAnInterfaceThatIsUp) {
  const Case cases[] = {
      {"default_via_eth0", {{"eth0", kUp}}, true},
      {"default_via_eth0", {{"eth0", IFF_UP}}, false},  // no carrier
      {"default_via_eth0", {{"eth0", 0}}, false},
      {"default_via_eth0", {}, false},  // the interface went away
      {"no_default", {{"eth0", kUp}}, false},
      {"default_not_up", {{"eth0", kUp}}, false},
      {"default_via_lo", {{"lo", kUp | IFF_LOOPBACK}}, false},
      {"default_via_ppp0", {{"eth0", kUp}, {"ppp0", kUp | IFF_POINTOPOINT}}, true},
      {"default_via_ppp0", {{"eth0", kUp}, {"ppp0", IFF_UP}}, false},  // eth0's route is no default
      {"broken_lines_then_default", {{"wlan0", kUp}}, true},
      {"missing_file", {{"eth0", kUp}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Use(c.table, c.interfaces);
    // The start value is neither expected result, so the check for 0 proves that the call writes
    // the flags even when it returns FALSE.
    DWORD flags = 0xFF;
    EXPECT_EQ(inet::InternetGetConnectedState(&flags, 0), c.online ? TRUE : FALSE);
    EXPECT_EQ(flags, c.online ? inet::INTERNET_CONNECTION_LAN : 0u) << "never a modem";
    EXPECT_EQ(inet::InternetAutodial(inet::INTERNET_AUTODIAL_FORCE_ONLINE, 0), c.online ? TRUE : FALSE);
  }
}

TEST_F(ConnectionStateTest, ForcedStateWinsAndHangingUpDoesNothing) {
  // The sources alone say offline, so each TRUE below can come only from the forced state, and the
  // FALSE at the end shows that nullopt hands the decision back to them.
  Use("no_default", {});
  inet::OverrideConnectedState(true);
  EXPECT_EQ(inet::InternetGetConnectedState(nullptr, 0), TRUE);
  EXPECT_EQ(inet::InternetAutodialHangup(0), TRUE);
  EXPECT_EQ(inet::InternetGetConnectedState(nullptr, 0), TRUE);
  inet::OverrideConnectedState(std::nullopt);
  EXPECT_EQ(inet::InternetGetConnectedState(nullptr, 0), FALSE);
}

TEST(DefaultRouteInterfaces, ReadsEveryDefaultRouteAndSkipsWhatIsNoRoute) {
  const char* header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
  // eth0 and wlan0 both count, in table order and whatever their metric. eth1 has a stray x after
  // its mask, and eth2's mask 100000000 is one bit too wide for 32 bits and would be cut to 0, so
  // both rows are dropped. eth3 shows that spaces, short numbers and a row ending after the mask
  // are accepted.
  EXPECT_EQ(inet::DefaultRouteInterfaces(std::string(header) +
                                         "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                         "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                         "eth1\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000x\t0\t0\t0\n"
                                         "eth2\t00000000\t0102A8C0\t0003\t0\t0\t100\t100000000\t0\t0\t0\n"
                                         "eth3 0 0 1 0 0 0 0\n"),
            (std::vector<std::string>{"eth0", "wlan0", "eth3"}));
  EXPECT_TRUE(inet::DefaultRouteInterfaces("").empty());
  EXPECT_TRUE(inet::DefaultRouteInterfaces(header).empty());
}

// The exit status of `argv` run with `environment` added, -1 when it could
// not run.
int ExitStatusOf(std::vector<std::string> argv, const char* environment = nullptr) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // This runs after the fork, so only the child's environment changes and the test process keeps
    // its own.
    if (environment) ::putenv(const_cast<char*>(environment));
    // The pointers refer to the strings in `argv`, which stay in place until execvp; the list must
    // end with a null pointer.
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // A child ended by a signal has no exit status and also gives -1.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The system's own sources: in a network namespace of its own the computer
// has no route and only a loopback that is down, so it is offline. The test
// runs itself again inside such a namespace.
TEST(SystemConnectionState, OfflineInANetworkOfItsOwn) {
  // The inner run ends here. Without this branch it would go on to start yet another copy of
  // itself.
  if (std::getenv("ZN_IN_OWN_NETWORK")) {
    EXPECT_EQ(inet::InternetGetConnectedState(nullptr, 0), FALSE);
    return;
  }
  // Any status but 0 skips the test, including the 127 that the child returns when `unshare` is
  // not installed.
  if (ExitStatusOf({"unshare", "-n", "true"}) != 0) GTEST_SKIP() << "no network namespace can be made here";
  char self[4096];
  // readlink adds no terminating null, so one byte of the buffer is held back for it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = 0;
  static char marker[] = "ZN_IN_OWN_NETWORK=1";
  // The filter limits the inner process to this suite. A failed expectation there makes its exit
  // status non-zero, which is how it reaches the outer run.
  EXPECT_EQ(ExitStatusOf({"unshare", "-n", self, "--gtest_filter=SystemConnectionState.*"}, marker), 0);
}

}  // namespace
