// Learning that the process behind a proxy has gone without waiting for a
// call to fail. A call on an object of a process that has gone, or one that
// was waiting for its reply when the process went, fails with
// RPC_E_DISCONNECTED; every proxy of that process is dead from then on, and
// only a new activation reaches a new server.
#pragma once

#include <com/unknown.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace rpc {

class Connection;

class DisconnectWatch {
 public:
  // Watches the connection `proxy` came through: `on_disconnect` runs once
  // when the peer has gone (at once when it has gone already), on whatever
  // thread finds that out, so it should only hand the news on. Null for an
  // object of this process, which never disconnects.
  static std::unique_ptr<DisconnectWatch> Start(IUnknown* proxy, std::function<void()> on_disconnect);

  // Once the watch is destroyed, `on_disconnect` neither runs nor is running.
  ~DisconnectWatch();
  DisconnectWatch(const DisconnectWatch&) = delete;
  DisconnectWatch& operator=(const DisconnectWatch&) = delete;

 private:
  DisconnectWatch(std::shared_ptr<Connection> connection, uint64_t id);

  std::shared_ptr<Connection> connection_;
  uint64_t id_;
};

}  // namespace rpc
