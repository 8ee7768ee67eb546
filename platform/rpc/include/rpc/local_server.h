// The server end of local-server activation. A server program registers its
// class objects (CoRegisterClassObject with CLSCTX_LOCAL_SERVER), then starts
// a LocalServer for each class: it holds the class's instance lock until it
// stops, so one server per user accepts clients, and hands each connecting
// client the registered class object.
#pragma once

#include <rpc/transport.h>

#include <com/guid.h>

#include <chrono>
#include <functional>
#include <memory>

namespace rpc {

class LocalServer {
 public:
  // Takes the instance lock of `clsid`'s server, waiting up to `wait` for a
  // previous server of this user to stop, then listens on its socket.
  // CO_E_SERVER_EXEC_FAILURE when the lock stays taken, the socket fails or
  // the process lacks the descriptors to watch its connections.
  static HRESULT Start(REFCLSID clsid, std::unique_ptr<LocalServer>* out,
                       std::chrono::milliseconds wait = std::chrono::seconds(10));
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Stops for good if no remote reference is held, in one step with that
  // check (no reference can be handed out after it); true when stopped. The
  // server gives up its socket, runs `before_handover`, then gives up its
  // instance lock, so the next client starts a new server at once while this
  // process ends. A server whose objects hold what the next server needs (a
  // folder's lock) releases them in `before_handover`. Connections already
  // open are still served, and every activation on them is answered with
  // CO_E_SERVER_STOPPING.
  bool StopIfIdle(const std::function<void()>& before_handover = {});

 private:
  struct State;
  explicit LocalServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rpc
