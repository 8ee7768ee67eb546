// Per-user local sockets: where they live, how they are opened, and the frame
// exchange over them. Only processes of the same user may talk to each other:
// the folder is private (0700, ours) and every peer's uid is checked.
#pragma once

#include <kernel/unique_fd.h>
#include <rpc/runtime_dir.h>
#include <rpc/wire.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>

namespace rpc {

// Sockets and the descriptors of the calls below are owned by the kernel's
// one descriptor owner.
using kernel::UniqueFd;

// The socket a local server of `clsid` listens on.
std::filesystem::path SocketPath(const std::filesystem::path& runtime_dir, REFCLSID clsid);

// Whether a peer running as `peer_uid` may talk to us.
bool PeerUidAllowed(uid_t peer_uid);
// The uid of the process at the other end of a connected local socket.
std::optional<uid_t> PeerUid(int fd);

// A listening socket at `path`, replacing a stale socket file. The caller
// must hold the server's instance lock, so a live server is never replaced.
UniqueFd Listen(const std::filesystem::path& path);
// Accepts one connection; an invalid fd when accept failed (then `*error`,
// when given, is errno) or the peer is of another user (that connection is
// closed at once; `*error` is 0).
UniqueFd AcceptPeer(int listen_fd, int* error = nullptr);
// Connects to `path`; on failure the fd is invalid and `*error` is errno
// (ENOENT or ECONNREFUSED when no server listens). A server of another user
// is refused with EPERM.
UniqueFd Connect(const std::filesystem::path& path, int* error);

// How long a peer may leave the socket full before a send to it fails: a
// peer that stops reading is dropped, not waited for.
inline constexpr std::chrono::milliseconds kSendStall{2000};
// Writes whole frames, in order, with one system call where the socket takes
// them all; false when the connection broke or the peer read nothing for
// kSendStall.
bool SendFrames(int fd, std::span<const Frame* const> frames);
inline bool SendFrame(int fd, const Frame& frame) {
  const Frame* one = &frame;
  return SendFrames(fd, {&one, 1});
}

// Reads frames from a stream socket through a buffer, so one read usually
// brings a whole frame (or several) in.
class FrameReader {
 public:
  enum class Next { kFrame, kNeedMore, kBroken };
  // The next whole frame among the bytes read so far; kBroken for a malformed
  // one (after which the connection must be dropped).
  Next Take(Frame* frame);

  enum class Fill { kData, kNothing, kEnded };
  // Reads what `fd` holds into the buffer, waiting for data only when `wait`;
  // kEnded at the end of the stream or when the connection broke.
  Fill ReadFrom(int fd, bool wait);
  // Whether the last read filled all the room it had, so that the socket
  // may hold more without announcing it again.
  bool MayHoldMore() const { return filled_; }

  // Waits for and reads the next whole frame; nothing on end of stream, a
  // broken connection or a malformed frame.
  std::optional<Frame> Receive(int fd);

 private:
  // Makes room for at least `size` more bytes after the buffered ones.
  void Reserve(size_t size);

  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;    // first byte not yet taken
  size_t end_ = 0;      // one past the last byte read
  size_t missing_ = 0;  // bytes the frame begun in the buffer still lacks
  bool filled_ = false;
};

}  // namespace rpc
