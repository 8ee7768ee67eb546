// Abuse cases for a local server program: clients that misbehave, written
// here frame by frame. Each case checks that the server stays up, serves a
// well-behaved client and still exits once no client holds a reference.
// A test program instantiates them for its server:
//   INSTANTIATE_TEST_SUITE_P(Name, ServerAbuseTest, ::testing::Values(AbusedServer{...}));
#pragma once

#include <rpc/transport.h>
#include <rpc/wire.h>

#include <com/guid.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace rpc {

// The server program under test, started with "-Embedding", the environment
// of the test program, a runtime folder of its own and a short idle time.
struct AbusedServer {
  std::string program;
  CLSID clsid;
};
inline void PrintTo(const AbusedServer& server, std::ostream* os) { *os << server.program; }

// A client connection speaking frames by hand.
struct RawClient {
  UniqueFd fd;
  int connect_error = 0;  // errno of a failed connect
  FrameReader reader;
  uint64_t next_call = 1;

  explicit RawClient(const std::filesystem::path& socket);
  // Asks for the class object and waits for the answer: its result, and the
  // object's id in `*object`.
  HRESULT Activate(uint64_t* object = nullptr);
};

class ServerAbuseTest : public ::testing::TestWithParam<AbusedServer> {
 protected:
  void TearDown() override;

  std::filesystem::path Socket() const;
  // Starts the server and connects `keeper_`, which holds a reference so
  // that the server stays up until the test lets it go. A server that
  // stopped for being idle before the keeper came is started again.
  void StartServer(const std::vector<std::string>& extra_env = {});
  bool Alive();
  // Waits until the server process has ended; true when it ended well.
  bool Exited();
  // The keeper lets the server go, then a server that works exits.
  bool ExitsWhenIdle();
  // The descriptors the server has open.
  int OpenFiles() const;
  // The server's thread count.
  int Threads() const;
  // The server's resident memory, in KiB.
  long ResidentKiB() const;

  zn_testing::TempDir runtime_;
  pid_t pid_ = -1;
  int status_ = 0;
  std::optional<RawClient> keeper_;
  uint64_t keeper_object_ = 0;
};

}  // namespace rpc
