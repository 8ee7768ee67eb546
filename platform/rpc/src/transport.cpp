#include <rpc/transport.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace rpc {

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

UniqueFd AcceptPeer(int listen_fd, int* error) {
  UniqueFd fd(::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC));
  if (error) *error = fd ? 0 : errno;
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

// Frames per sendmsg: two pieces (header, payload) each, well under IOV_MAX.
constexpr size_t kFramesPerWrite = 32;
// What the reader asks of the socket at a time; larger frames grow it.
constexpr size_t kReadChunk = 64 * 1024;

// Sends the pieces in `iov` whole, continuing after partial writes; false
// when the connection broke or the peer took nothing for kSendStall.
bool WriteAll(int fd, iovec* iov, size_t count) {
  while (count > 0) {
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = count;
    ssize_t w = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd, POLLOUT, 0};
      const int ready = ::poll(&writable, 1, static_cast<int>(kSendStall.count()));
      if (ready == 0) return false;  // a peer that stopped reading is not waited for
      continue;
    }
    if (w <= 0) return false;
    auto left = static_cast<size_t>(w);
    while (count > 0 && left >= iov->iov_len) {
      left -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + left;
      iov->iov_len -= left;
    }
  }
  return true;
}

}  // namespace

bool SendFrames(int fd, std::span<const Frame* const> frames) {
  while (!frames.empty()) {
    const size_t n = std::min(frames.size(), kFramesPerWrite);
    uint8_t headers[kFramesPerWrite][kHeaderSize];
    iovec iov[2 * kFramesPerWrite];
    size_t pieces = 0;
    for (size_t i = 0; i < n; ++i) {
      EncodeHeader(*frames[i], headers[i]);
      iov[pieces++] = {headers[i], kHeaderSize};
      const auto& payload = frames[i]->payload;
      if (!payload.empty()) iov[pieces++] = {const_cast<uint8_t*>(payload.data()), payload.size()};
    }
    if (!WriteAll(fd, iov, pieces)) return false;
    frames = frames.subspan(n);
  }
  return true;
}

void FrameReader::Reserve(size_t size) {
  if (begin_ == end_) begin_ = end_ = 0;
  if (buffer_.size() - end_ >= size) return;
  if (begin_ > 0) {  // move what is left to the front first
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < size) buffer_.resize(end_ + size);
}

FrameReader::Next FrameReader::Take(Frame* frame) {
  const size_t held = end_ - begin_;
  if (held < kPrefixSize) return Next::kNeedMore;
  const std::span<const uint8_t> bytes(buffer_.data() + begin_, held);
  auto length = DecodePrefix(bytes.first(kPrefixSize));
  if (!length) return Next::kBroken;
  const size_t whole = kPrefixSize + *length;
  if (held < whole) {
    missing_ = whole - held;
    return Next::kNeedMore;
  }
  missing_ = 0;
  auto decoded = DecodeBody(bytes.subspan(kPrefixSize, *length));
  if (!decoded) return Next::kBroken;
  *frame = std::move(*decoded);
  begin_ += whole;
  // A buffer grown for one large frame goes back to its usual size once empty.
  if (begin_ == end_ && buffer_.size() > 4 * kReadChunk) std::vector<uint8_t>().swap(buffer_);
  return Next::kFrame;
}

FrameReader::Fill FrameReader::ReadFrom(int fd, bool wait) {
  // Room for a chunk, or for more of a large frame, but never more than what
  // has arrived of it: the buffer doubles as the frame comes in, and a length
  // announced by a peer that sends nothing more costs no memory.
  Reserve(std::max(kReadChunk, std::min(missing_, end_ - begin_)));
  for (;;) {
    ssize_t r = ::recv(fd, buffer_.data() + end_, buffer_.size() - end_, wait ? 0 : MSG_DONTWAIT);
    if (r > 0) {
      filled_ = static_cast<size_t>(r) == buffer_.size() - end_;
      end_ += static_cast<size_t>(r);
      return Fill::kData;
    }
    filled_ = false;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Fill::kNothing;
    return Fill::kEnded;
  }
}

std::optional<Frame> FrameReader::Receive(int fd) {
  Frame frame;
  for (;;) {
    switch (Take(&frame)) {
      case Next::kFrame: return frame;
      case Next::kBroken: return std::nullopt;
      case Next::kNeedMore:
        if (ReadFrom(fd, true) != Fill::kData) return std::nullopt;
    }
  }
}

}  // namespace rpc
