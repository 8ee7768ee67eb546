#include <rpc/transport.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rpc {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

bool IsPrivateDir(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> RuntimeDir() {
  std::filesystem::path dir;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
    dir = std::filesystem::path(xdg) / "zendranet";
  else
    dir = "/tmp/zendranet-" + std::to_string(::geteuid());
  // mkdir fails on anything already there; the check below then decides
  // whether what is there may be used.
  ::mkdir(dir.c_str(), 0700);
  if (!IsPrivateDir(dir)) return std::nullopt;
  return dir;
}

std::filesystem::path SocketPath(const std::filesystem::path& runtime_dir, REFCLSID clsid) {
  return runtime_dir / (com::FormatGuid(clsid) + ".sock");
}

bool PeerUidAllowed(uid_t peer_uid) { return peer_uid == ::geteuid(); }

std::optional<uid_t> PeerUid(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return std::nullopt;
  return cred.uid;
}

namespace {

std::optional<sockaddr_un> AddressOf(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

bool PeerIsSameUser(int fd) {
  auto uid = PeerUid(fd);
  return uid && PeerUidAllowed(*uid);
}

}  // namespace

UniqueFd Listen(const std::filesystem::path& path) {
  auto addr = AddressOf(path);
  if (!addr) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&*addr), sizeof *addr) != 0) return {};
  ::chmod(path.c_str(), 0600);
  if (::listen(fd.get(), 64) != 0) return {};
  return fd;
}

UniqueFd AcceptPeer(int listen_fd) {
  UniqueFd fd(::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC));
  if (!fd || !PeerIsSameUser(fd.get())) return {};
  return fd;
}

UniqueFd Connect(const std::filesystem::path& path, int* error) {
  *error = 0;
  auto addr = AddressOf(path);
  if (!addr) {
    *error = ENAMETOOLONG;
    return {};
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    *error = errno;
    return {};
  }
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&*addr), sizeof *addr) != 0) {
    *error = errno;
    return {};
  }
  if (!PeerIsSameUser(fd.get())) {
    *error = EPERM;
    return {};
  }
  return fd;
}

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

bool SendFrame(int fd, const Frame& frame) {
  std::vector<uint8_t> bytes = EncodeFrame(frame);
  return WriteAll(fd, bytes.data(), bytes.size());
}

std::optional<Frame> ReceiveFrame(int fd) {
  uint8_t prefix[kPrefixSize];
  if (!ReadAll(fd, prefix, sizeof prefix)) return std::nullopt;
  auto length = DecodePrefix(prefix);
  if (!length) return std::nullopt;
  std::vector<uint8_t> body(*length);
  if (!ReadAll(fd, body.data(), body.size())) return std::nullopt;
  return DecodeBody(body);
}

}  // namespace rpc
