// Real HTTP counterparts for tests, on loopback only, stopped by their
// destructors: nginx serving a folder, the Python server of odd cases (plain
// or behind TLS), a listener that never accepts, and test certificates made
// by openssl.
#pragma once

#include <kernel/unique_fd.h>
#include <zn_testing/temp_root.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace inet_testing {

// The bytes the odd-case server sends as a body of n bytes.
std::string Pattern(size_t n);

// Runs a program to its end; its standard output, or "" when it failed.
std::string RunAndCapture(const std::vector<std::string>& argv);

// A child process killed and reaped on destruction.
class ChildProcess {
 public:
  // With `read_first_line`, waits for the child's first line of output.
  ChildProcess(const std::vector<std::string>& argv, bool read_first_line);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  const std::string& first_line() const { return first_line_; }

 private:
  pid_t pid_ = -1;
  std::string first_line_;
};

uint16_t FreeLoopbackPort();
// Waits until something accepts connections on the port (false after 10 s).
bool WaitForPort(uint16_t port);

// The Python server of odd cases (see odd_server.py).
class OddServer {
 public:
  OddServer();
  // Behind TLS with this certificate chain and key.
  OddServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
  uint16_t port() const { return port_; }
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

 private:
  ChildProcess process_;
  uint16_t port_;
};

// nginx serving `root`: files with Last-Modified and an Expires one hour
// ahead, /private/ behind Basic authentication for `user` with `password`.
class Nginx {
 public:
  Nginx(const std::filesystem::path& root, const std::string& user, const std::string& password);
  uint16_t port() const { return port_; }
  std::string Url(const std::string& path) const;

 private:
  zn_testing::TempDir dir_;
  uint16_t port_;
  std::unique_ptr<ChildProcess> process_;
};

// Accepts connections into its backlog and never answers.
class SilentListener {
 public:
  SilentListener();
  uint16_t port() const { return port_; }

 private:
  kernel::UniqueFd socket_;
  uint16_t port_ = 0;
};

// A CA and a server certificate for "localhost" signed by it.
struct TestCertificates {
  explicit TestCertificates(const std::filesystem::path& dir);
  std::filesystem::path ca, certificate, key;
};

}  // namespace inet_testing
