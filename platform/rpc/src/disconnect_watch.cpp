/*
 * Ties a close callback to the lifetime of an object: Start registers it on the connection behind
 * a proxy, and the destructor takes it off again.
 */
#include <rpc/disconnect_watch.h>
#include <rpc/marshal.h>

namespace rpc {

std::unique_ptr<DisconnectWatch> DisconnectWatch::Start(IUnknown* proxy, std::function<void()> on_disconnect) {
  com::ComPtr<IRemoteObject> remote = com::QueryTo<IRemoteObject>(proxy);
  if (!remote) return nullptr;
  std::shared_ptr<Connection> connection = remote->Target().connection();
  const uint64_t id = connection->AddCloseObserver(std::move(on_disconnect));
  return std::unique_ptr<DisconnectWatch>(new DisconnectWatch(std::move(connection), id));
}

DisconnectWatch::DisconnectWatch(std::shared_ptr<Connection> connection, uint64_t id)
    : connection_(std::move(connection)), id_(id) {}

DisconnectWatch::~DisconnectWatch() {
  // The shared connection_ keeps the connection alive at least until its observer is removed.
  if (id_) connection_->RemoveCloseObserver(id_);
}

}  // namespace rpc
