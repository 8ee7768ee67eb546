#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/local_server.h>

#include <base/mutex.h>
#include <com/activation.h>

#include "standby.h"

#include <cerrno>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

namespace rpc {

namespace {

// Accept failures that pass once the process or the system frees resources.
const std::set<int> kResourceErrors = {EMFILE, ENFILE, ENOBUFS, ENOMEM};
// How long the acceptor rests after such a failure, in milliseconds.
constexpr int kAcceptBackOff = 100;

}  // namespace

struct LocalServer::State {
  CLSID clsid{};
  std::filesystem::path socket_path;
  UniqueFd instance_lock;
  UniqueFd listener;
  UniqueFd wake;     // an eventfd that stops the accept thread
  base::Mutex lock;  // starting and stopping the acceptor
  std::thread acceptor GUARDED_BY(lock);
  bool accepting GUARDED_BY(lock) = false;

  void AcceptLoop() {
    pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      int error = 0;
      UniqueFd peer = AcceptPeer(listener.get(), &error);
      if (kResourceErrors.contains(error)) {
        // Out of descriptors or memory: the client waits in the backlog
        // while the connections already open are served on, and only the
        // stop is watched until the back-off has passed.
        if (::poll(&fds[1], 1, kAcceptBackOff) > 0) return;
        continue;
      }
      if (!peer) continue;  // failed, or a peer of another user: dropped
      const CLSID id = clsid;
      Connection::Start(std::move(peer), [id](REFIID iid, IUnknown** out) {
        // Only the class objects this process registered: never activation.
        return CoGetClassObject(id, CLSCTX_LOCAL_SERVER, nullptr, iid, reinterpret_cast<void**>(out));
      });
    }
  }

  HRESULT StartAccepting() REQUIRES(lock) {
    listener = Listen(socket_path);
    if (!listener) return CO_E_SERVER_EXEC_FAILURE;
    uint64_t drained = 0;
    [[maybe_unused]] ssize_t n = ::read(wake.get(), &drained, sizeof drained);  // clear an earlier stop
    acceptor = std::thread([this] { AcceptLoop(); });
    accepting = true;
    return S_OK;
  }

  void StopAccepting() REQUIRES(lock) {
    if (!accepting) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake.get(), &one, sizeof one);
    acceptor.join();
    ::unlink(socket_path.c_str());  // ours: we hold the instance lock
    listener = UniqueFd();
    accepting = false;
  }
};

LocalServer::LocalServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

LocalServer::~LocalServer() {
  base::MutexLock guard(state_->lock);
  state_->StopAccepting();
}

HRESULT LocalServer::Start(REFCLSID clsid, std::unique_ptr<LocalServer>* out, std::chrono::milliseconds wait) {
  out->reset();
  // The watch over idle connections, made while descriptors are at hand: a
  // server cannot serve without it.
  if (!Standby::Get().Ready()) return CO_E_SERVER_EXEC_FAILURE;
  auto dir = RuntimeDir();
  if (!dir) return E_ACCESSDENIED;
  auto state = std::make_unique<State>();
  state->clsid = clsid;
  state->socket_path = SocketPath(*dir, clsid);
  auto lock_path = *dir / (com::FormatGuid(clsid) + ".lock");
  state->instance_lock = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!state->instance_lock) return CO_E_SERVER_EXEC_FAILURE;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(state->instance_lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return CO_E_SERVER_EXEC_FAILURE;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  state->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->wake) return CO_E_SERVER_EXEC_FAILURE;
  {
    base::MutexLock guard(state->lock);
    if (HRESULT hr = state->StartAccepting(); FAILED(hr)) return hr;
  }
  out->reset(new LocalServer(std::move(state)));
  return S_OK;
}

bool LocalServer::StopIfIdle(const std::function<void()>& before_handover) {
  base::MutexLock guard(state_->lock);
  if (RemoteReferenceCount() != 0) return false;
  // The socket goes before the server declares itself stopping, so a client
  // told so never finds this server again: it finds no socket and starts the
  // next server.
  state_->StopAccepting();
  if (!rpc::SuspendIfIdle()) {
    // A client took a reference meanwhile, over a connection it already had:
    // serve on. Should listening fail now, the server still ends when idle.
    state_->StartAccepting();
    return false;
  }
  if (before_handover) before_handover();
  state_->instance_lock = UniqueFd();  // the next server may start while this process ends
  return true;
}

}  // namespace rpc
