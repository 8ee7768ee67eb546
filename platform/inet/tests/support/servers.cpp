/*
 * Starts and stops the real servers and tools that the client tests talk to. Spawn runs a program
 * with its output on a pipe; RunAndCapture waits for the program to end, while ChildProcess keeps
 * it running until its destructor. Servers listen on loopback ports chosen by the kernel, so tests
 * need no fixed port. A constructor returns only when its server can be used: OddServer waits for
 * the port number the script prints, and Nginx tries to connect until it is answered.
 */
#include "servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace inet_testing {
namespace {

// The pointers refer to the strings in `argv`, so the result is valid only while that vector lives
// unchanged.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& arg : argv) out.push_back(const_cast<char*>(arg.c_str()));
  out.push_back(nullptr);
  return out;
}

// Spawns `argv` with its standard output on a pipe; `out` gets the read end.
pid_t Spawn(const std::vector<std::string>& argv, kernel::UniqueFd* out) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  kernel::UniqueFd read_end(fds[0]);
  // The parent's copy closes when this function returns. If it stayed open, a reader would not see
  // the end of the output after the child exits.
  kernel::UniqueFd write_end(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  // The child has no use for the read end.
  posix_spawn_file_actions_addclose(&actions, read_end.get());
  pid_t pid = -1;
  auto args = ArgvOf(argv);
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number, so errno is not consulted.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  *out = std::move(read_end);
  return pid;
}

std::string ServerScript() { return std::string(ZN_INET_TEST_SUPPORT_DIR) + "/odd_server.py"; }

}  // namespace

// Byte i is i % 256, so byte 256 is 0 again. The data contains null bytes and line breaks, which
// shows up any code that treats a body as text.
std::string Pattern(size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 256);
  return out;
}

std::string RunAndCapture(const std::vector<std::string>& argv) {
  kernel::UniqueFd fd;
  const pid_t pid = Spawn(argv, &fd);
  std::string out;
  char buffer[4096];
  // Reads to the end before waiting: a child that fills the pipe would block, and waitpid would
  // then not return.
  for (ssize_t n; (n = read(fd.get(), buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  fd.reset();
  int status = 0;
  waitpid(pid, &status, 0);
  // A failed program gives "", the same as one that printed nothing.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

// With `read_first_line` set, this blocks until the child has printed a line or closed its output.
// The pipe is closed at the end of the constructor, so whatever the child prints later is not
// read.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool read_first_line) {
  kernel::UniqueFd fd;
  pid_ = Spawn(argv, &fd);
  if (read_first_line) {
    char c;
    while (read(fd.get(), &c, 1) == 1 && c != '\n') first_line_ += c;
  }
}

ChildProcess::~ChildProcess() {
  // kill with -1 would signal every process the user may signal, so an unset pid must not get that
  // far.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waits for the process to be gone, so that it is not left as a zombie and its port and files
  // are no longer in use.
  waitpid(pid_, &status, 0);
}

// Binding to port 0 lets the kernel choose. The socket closes on return, so nothing listens on the
// port afterwards: Nginx then takes it, and a test can use it as an address that refuses
// connections.
uint16_t FreeLoopbackPort() {
  const kernel::UniqueFd s(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 0;  // no port: the caller's server fails to start and says so
  return ntohs(address.sin_port);
}

bool WaitForPort(uint16_t port) {
  // 200 tries 50 ms apart give the server about ten seconds. Each try needs a new socket, since
  // one whose connect failed cannot be relied on for another.
  for (int i = 0; i < 200; ++i) {
    const kernel::UniqueFd s(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The script prints its port as its first line. `process_` must be initialized before `port_`,
// which is read from it.
OddServer::OddServer() : process_({ZN_PYTHON, ServerScript()}, true), port_(std::stoi(process_.first_line())) {}

OddServer::OddServer(const std::filesystem::path& certificate, const std::filesystem::path& key)
    : process_({ZN_PYTHON, ServerScript(), certificate.string(), key.string()}, true),
      port_(std::stoi(process_.first_line())) {}

// The scheme is http even when the server was given a certificate; TLS tests build their own URLs.
std::string OddServer::Url(const std::string& path, const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + path;
}

Nginx::Nginx(const std::filesystem::path& root, const std::string& user, const std::string& password)
    : port_(FreeLoopbackPort()) {
  const auto dir = dir_.path();
  // The password file holds user:hash, so a colon in the password itself does no harm.
  const std::string hash = RunAndCapture({"openssl", "passwd", "-apr1", password});
  std::ofstream(dir / "htpasswd") << user << ":" << hash;
  std::ofstream conf(dir / "nginx.conf");
  // With these two settings nginx stays the very process that was spawned, and the signal from
  // ChildProcess's destructor reaches it.
  conf << "daemon off;\nmaster_process off;\npid " << (dir / "nginx.pid").string() << ";\n"
       << "error_log " << (dir / "error.log").string() << ";\n"
       << "events { worker_connections 64; }\n"
       << "http {\n"
       << "  access_log " << (dir / "access.log").string() << ";\n";
  // The default directories usually belong to root, so an ordinary user's nginx needs all of them
  // moved into the temporary directory.
  for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    conf << "  " << temp << "_temp_path " << (dir / temp).string() << ";\n";
  }
  conf << "  default_type application/octet-stream;\n"
       << "  server {\n"
       << "    listen 127.0.0.1:" << port_ << ";\n"
       << "    root " << root.string() << ";\n"
       << "    expires 1h;\n"
       << "    location /private/ { auth_basic \"maps\"; auth_basic_user_file " << (dir / "htpasswd").string()
       << "; }\n"
       << "  }\n}\n";
  // Flushes the file, which must be complete before nginx reads it.
  conf.close();
  // Debian installs nginx outside an ordinary user's PATH.
  const std::string program = std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
  const std::vector<std::string> argv = {
      program, "-p", dir.string(), "-c", (dir / "nginx.conf").string(), "-e", (dir / "error.log").string()};
  process_ = std::make_unique<ChildProcess>(argv, false);
  // Starting the process proves little, as nginx may still reject its configuration; only an
  // accepted connection shows that it serves.
  if (!WaitForPort(port_)) throw std::runtime_error("nginx did not start");
}

std::string Nginx::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

// Listens but does not accept. The kernel completes connections from the backlog by itself, so a
// client connects, sends its request and then waits for a reply that does not come.
SilentListener::SilentListener() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool listening = bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         listen(socket_.get(), 8) == 0 &&
                         getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0;
  port_ = listening ? ntohs(address.sin_port) : 0;  // port 0: requests to it fail to connect
}

TestCertificates::TestCertificates(const std::filesystem::path& dir)
    : ca(dir / "ca.pem"), certificate(dir / "server.pem"), key(dir / "server.key") {
  const auto ca_key = (dir / "ca.key").string();
  const auto request = (dir / "server.csr").string();
  const auto extensions = dir / "san.cnf";
  std::ofstream(extensions) << "subjectAltName=DNS:localhost\n";
  // The order matters: the authority comes first, then the server's key and request, and last the
  // certificate that the authority signs from that request.
  RunAndCapture({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca.string(),
                 "-days", "2", "-subj", "/CN=Test CA"});
  RunAndCapture({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out", request, "-subj",
                 "/CN=localhost"});
  RunAndCapture({"openssl", "x509", "-req", "-in", request, "-CA", ca.string(), "-CAkey", ca_key, "-CAcreateserial",
                 "-out", certificate.string(), "-days", "2", "-extfile", extensions.string()});
}

}  // namespace inet_testing
