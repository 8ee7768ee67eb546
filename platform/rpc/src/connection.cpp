#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/marshal.h>

#include "inbox.h"

#include <random>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace rpc {

namespace {

// Process-wide: remote references held on our objects, the suspension flag,
// and which thread waits in a call of which chain.
struct Lifetime {
  std::mutex lock;
  int64_t refs = 0;
  bool suspended = false;
  std::function<void()> idle_hook;
  std::map<uint64_t, std::pair<std::shared_ptr<Inbox>, int>> waiting_chains;  // chain → (inbox, depth)
  std::mt19937_64 random{std::random_device{}()};
};

Lifetime& Life() {
  static Lifetime* life = new Lifetime;  // outlives static destructors and detached threads
  return *life;
}

thread_local uint64_t t_chain = 0;

uint64_t NewChain() {
  Lifetime& l = Life();
  std::lock_guard guard(l.lock);
  uint64_t chain = 0;
  while (chain == 0) chain = l.random();
  return chain;
}

void LowerRefs(int64_t count) {
  std::function<void()> hook;
  {
    Lifetime& l = Life();
    std::lock_guard guard(l.lock);
    l.refs -= count;
    if (l.refs == 0 && count > 0) hook = l.idle_hook;
  }
  if (hook) hook();
}

// Registers the calling thread as waiting in a call of `chain`, so requests of
// that chain are handed to it.
class ChainWait {
 public:
  ChainWait(uint64_t chain, const std::shared_ptr<Inbox>& inbox) : chain_(chain) {
    Lifetime& l = Life();
    std::lock_guard guard(l.lock);
    auto& entry = l.waiting_chains[chain];
    entry.first = inbox;
    ++entry.second;
  }
  ~ChainWait() {
    Lifetime& l = Life();
    std::lock_guard guard(l.lock);
    auto it = l.waiting_chains.find(chain_);
    if (it != l.waiting_chains.end() && --it->second.second == 0) l.waiting_chains.erase(it);
  }

 private:
  uint64_t chain_;
};

std::shared_ptr<Inbox> WaiterOf(uint64_t chain) {
  Lifetime& l = Life();
  std::lock_guard guard(l.lock);
  auto it = l.waiting_chains.find(chain);
  return it == l.waiting_chains.end() ? nullptr : it->second.first;
}

// Serves what is queued for an idle home thread; runs on that thread.
void DrainInbox(const std::shared_ptr<Inbox>& inbox) {
  Inbox::Item item;
  while (inbox->TryPopRequest(&item)) item.connection->Serve(item.frame);
}

}  // namespace

const std::shared_ptr<Inbox>& ThreadInbox() {
  thread_local std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  return inbox;
}

uint64_t CurrentCallChain() { return t_chain; }

int64_t RemoteReferenceCount() {
  Lifetime& l = Life();
  std::lock_guard guard(l.lock);
  return l.refs;
}

void SetIdleHook(std::function<void()> hook) {
  Lifetime& l = Life();
  std::lock_guard guard(l.lock);
  l.idle_hook = std::move(hook);
}

bool SuspendIfIdle() {
  Lifetime& l = Life();
  std::lock_guard guard(l.lock);
  if (l.refs != 0) return false;
  l.suspended = true;
  return true;
}

void Resume() {
  Lifetime& l = Life();
  std::lock_guard guard(l.lock);
  l.suspended = false;
}

Connection::Connection(UniqueFd fd, RootProvider root, std::function<void()> on_close)
    : fd_(std::move(fd)), root_(std::move(root)), on_close_(std::move(on_close)) {}

Connection::~Connection() = default;

std::shared_ptr<Connection> Connection::Start(UniqueFd fd, RootProvider root, std::function<void()> on_close) {
  std::shared_ptr<Connection> c(new Connection(std::move(fd), std::move(root), std::move(on_close)));
  std::thread([c] { c->ReadLoop(); }).detach();
  return c;
}

bool Connection::Send(const Frame& frame) {
  if (closed_) return false;
  std::lock_guard guard(send_lock_);
  return SendFrame(fd_.get(), frame);
}

void Connection::Close() { ::shutdown(fd_.get(), SHUT_RDWR); }

HRESULT Connection::Call(uint64_t object, REFIID iid, uint32_t method, const std::vector<uint8_t>& in,
                         std::vector<uint8_t>* out) {
  const std::shared_ptr<Inbox>& inbox = ThreadInbox();
  Frame request;
  request.kind = FrameKind::kRequest;
  request.method = method;
  request.call = next_call_++;
  request.chain = t_chain ? t_chain : NewChain();
  request.object = object;
  request.iid = iid;
  request.payload = in;
  {
    std::lock_guard guard(lock_);
    if (closed_) return RPC_E_DISCONNECTED;
    pending_[request.call] = inbox;
  }
  ChainWait waiting(request.chain, inbox);
  if (!Send(request)) {
    std::lock_guard guard(lock_);
    pending_.erase(request.call);
    return RPC_E_DISCONNECTED;
  }
  // Serve the requests meant for this thread until our reply comes.
  const uint64_t call = request.call;
  for (;;) {
    Inbox::Item item = inbox->Pop([&](const Inbox::Item& i) {
      return i.frame.kind == FrameKind::kRequest || (i.connection.get() == this && i.frame.call == call);
    });
    if (item.frame.kind == FrameKind::kRequest) {
      item.connection->Serve(item.frame);
      continue;
    }
    {
      std::lock_guard guard(lock_);
      pending_.erase(call);
    }
    if (out) *out = std::move(item.frame.payload);
    return item.frame.result;
  }
}

uint64_t Connection::Export(IUnknown* object) {
  if (!object) return 0;
  com::ComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(identity.ReleaseAndGetAddressOf()))))
    return 0;
  {
    Lifetime& l = Life();
    std::lock_guard guard(l.lock);
    if (l.suspended) return 0;
    ++l.refs;
  }
  std::lock_guard guard(lock_);
  auto found = export_ids_.find(identity.Get());
  if (found != export_ids_.end()) {
    ++exports_[found->second].refs;
    return found->second;
  }
  const uint64_t id = next_object_++;
  const std::shared_ptr<Inbox>& inbox = ThreadInbox();
  export_ids_[identity.Get()] = id;
  exports_[id] = ExportEntry{identity, 1, inbox->queue ? inbox : nullptr};
  return id;
}

void Connection::DropExport(uint64_t object, uint64_t count) {
  com::ComPtr<IUnknown> released;  // released outside the lock
  {
    std::lock_guard guard(lock_);
    auto it = exports_.find(object);
    if (it == exports_.end()) return;
    count = std::min(count, it->second.refs);
    it->second.refs -= count;
    if (it->second.refs == 0) {
      released = std::move(it->second.object);
      export_ids_.erase(released.Get());
      exports_.erase(it);
    }
  }
  LowerRefs(static_cast<int64_t>(count));
}

void Connection::ReleaseRemote(uint64_t object, uint32_t count) {
  Frame release;
  release.kind = FrameKind::kRelease;
  release.object = object;
  release.method = count;
  Send(release);
}

void Connection::ReadLoop() {
  while (auto frame = ReceiveFrame(fd_.get())) Route(std::move(*frame));
  Disconnected();
}

void Connection::Route(Frame frame) {
  switch (frame.kind) {
    case FrameKind::kReply: {
      std::shared_ptr<Inbox> inbox;
      {
        std::lock_guard guard(lock_);
        auto it = pending_.find(frame.call);
        if (it == pending_.end()) return;  // not a call of ours: ignored
        inbox = it->second;
      }
      inbox->Push({shared_from_this(), std::move(frame)});
      return;
    }
    case FrameKind::kRelease:
      DropExport(frame.object, frame.method);
      return;
    case FrameKind::kRequest: {
      // A call to an object homed on a thread goes to that thread; a callback
      // of a call some thread here is waiting in goes to the waiting thread.
      std::shared_ptr<Inbox> inbox;
      {
        std::lock_guard guard(lock_);
        auto it = exports_.find(frame.object);
        if (it != exports_.end()) inbox = it->second.home;
      }
      // A home thread that gave up its queue no longer serves its objects.
      CallQueue* queue = inbox ? inbox->queue.load() : nullptr;
      if (!queue) inbox = WaiterOf(frame.chain);
      if (inbox) {
        inbox->Push({shared_from_this(), std::move(frame)});
        if (queue) queue->Post([inbox] { DrainInbox(inbox); });
        return;
      }
      std::thread([self = shared_from_this(), request = std::move(frame)] { self->Serve(request); }).detach();
      return;
    }
  }
}

void Connection::Serve(const Frame& request) {
  const uint64_t outer_chain = t_chain;
  t_chain = request.chain;
  Frame reply;
  reply.kind = FrameKind::kReply;
  reply.call = request.call;
  reply.chain = request.chain;
  try {
    reply.result = Dispatch(request, &reply.payload);
  } catch (...) {
    reply.payload.clear();
    reply.result = E_OUTOFMEMORY;
  }
  t_chain = outer_chain;
  if (FAILED(reply.result)) reply.payload.clear();
  Send(reply);
}

HRESULT Connection::Dispatch(const Frame& request, std::vector<uint8_t>* out) {
  Reader in(request.payload);
  Writer writer(*out);
  com::ComPtr<IUnknown> object;
  if (request.object == 0) {
    // The bootstrap object: the peer asks for an interface of our root.
    if (!root_ || request.method != 0) return RPC_E_INVALID_OBJECT;
    HRESULT hr = root_(request.iid, object.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    const uint64_t id = Export(object.Get());
    if (!id) return CO_E_SERVER_STOPPING;
    writer.U64(id);
    return S_OK;
  }
  {
    std::lock_guard guard(lock_);
    auto it = exports_.find(request.object);
    if (it == exports_.end()) return RPC_E_INVALID_OBJECT;
    object = it->second.object;
  }
  if (request.method == 0) {  // QueryInterface
    IID wanted{};
    if (!in.Guid(&wanted) || !in.AtEnd()) return RPC_E_INVALID_DATAPACKET;
    com::ComPtr<IUnknown> found;
    HRESULT hr = object->QueryInterface(wanted, reinterpret_cast<void**>(found.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) return hr;
    if (!FindMarshaler(wanted)) return E_NOINTERFACE;
    WriteInterface(writer, *this, found.Get());
    return S_OK;
  }
  const InterfaceMarshaler* marshaler = FindMarshaler(request.iid);
  if (!marshaler) return E_NOINTERFACE;
  com::ComPtr<IUnknown> iface;
  HRESULT hr = object->QueryInterface(request.iid, reinterpret_cast<void**>(iface.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  return marshaler->stub(iface.Get(), request.method, in, writer, shared_from_this());
}

void Connection::Disconnected() {
  std::map<uint64_t, std::shared_ptr<Inbox>> pending;
  std::map<uint64_t, ExportEntry> exports;
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    pending.swap(pending_);
    exports.swap(exports_);
    export_ids_.clear();
  }
  for (auto& [call, inbox] : pending) {
    Frame failed;
    failed.kind = FrameKind::kReply;
    failed.call = call;
    failed.result = RPC_E_DISCONNECTED;
    inbox->Push({shared_from_this(), std::move(failed)});
  }
  int64_t refs = 0;
  for (auto& [id, e] : exports) refs += static_cast<int64_t>(e.refs);
  exports.clear();  // the peer's references go before the count drops
  LowerRefs(refs);
  if (on_close_) on_close_();
}

}  // namespace rpc
