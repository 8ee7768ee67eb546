// The server end of local-server activation. A server program registers its
// class objects (CoRegisterClassObject with CLSCTX_LOCAL_SERVER), then starts
// a LocalServer for each class: it holds the class's instance lock for its
// whole life, so one server per user runs, and hands each connecting client
// the registered class object.
#pragma once

#include <rpc/transport.h>

#include <com/guid.h>

#include <chrono>
#include <memory>

namespace rpc {

class LocalServer {
 public:
  // Takes the instance lock of `clsid`'s server, waiting up to `wait` for a
  // previous server of this user to end, then listens on its socket.
  // CO_E_SERVER_EXEC_FAILURE when the lock stays taken or the socket fails.
  static HRESULT Start(REFCLSID clsid, std::unique_ptr<LocalServer>* out,
                       std::chrono::milliseconds wait = std::chrono::seconds(10));
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Stops accepting clients if no remote reference is held, in one step with
  // that check (no reference can be handed out in between); true when
  // stopped. New clients then start a fresh server, which waits for this
  // process to end.
  bool SuspendIfIdle();
  // Accepts clients again after SuspendIfIdle.
  HRESULT Resume();

 private:
  struct State;
  explicit LocalServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace rpc
