#include <com/guarded.h>
#include <rpc/connection.h>
#include <rpc/errors.h>
#include <rpc/marshal.h>

#include "inbox.h"
#include "standby.h"
#include "worker_pool.h"

#include <base/no_destructor.h>

#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace rpc {

namespace {

// Process-wide: remote references held on our objects, the suspension flag,
// and which thread waits in a call of which chain.
struct Lifetime {
  base::Mutex lock;
  int64_t refs GUARDED_BY(lock) = 0;
  bool suspended GUARDED_BY(lock) = false;
  std::function<void()> idle_hook GUARDED_BY(lock);
  std::map<uint64_t, std::pair<std::shared_ptr<Inbox>, int>> waiting_chains GUARDED_BY(lock);  // chain → (inbox, depth)
  std::mt19937_64 random GUARDED_BY(lock){std::random_device{}()};
};

Lifetime& Life() {
  static base::NoDestructor<Lifetime> life;  // outlives static destructors and detached threads
  return *life;
}

thread_local uint64_t t_chain = 0;

// How long a listener that has just served a call stays blocked on the
// socket for the next one (a client mostly makes its calls in turn) before it
// leaves the connection to the standby. It burns no processor meanwhile.
constexpr int kLingerMs = 2;

// Set on a received answer that runs on another thread than the one waiting
// for the reply it preceded; never taken from the wire.
constexpr uint8_t kHoldsReply = 0x80;
// Set on a received answer whose object holds a reference for it until it
// has run: the release of the peer's reference may come in right behind it.
constexpr uint8_t kPinsObject = 0x40;

// How many calls of one connection may wait for a pool thread or be served
// there at a time.
constexpr size_t kMaxUnclaimed = 128;

// Frames this thread owes a connection ahead of the next frame it sends
// there: references it hands back and, while it serves a request of that
// connection, the references it drops (they go out with the reply).
struct Owed {
  std::weak_ptr<const Connection> connection;  // compared by identity, even once gone
  Frame frame;
};
thread_local std::vector<Owed> t_owed;
// The connection whose request this thread serves and owes a reply, if any.
thread_local const Connection* t_serving = nullptr;
// The listener this thread is while it serves a request it read, if any:
// its connection and generation.
struct Listening {
  const Connection* connection = nullptr;
  uint64_t generation = 0;
};
thread_local Listening t_listening;

uint64_t NewChain() {
  Lifetime& l = Life();
  base::MutexLock guard(l.lock);
  uint64_t chain = 0;
  while (chain == 0) chain = l.random();
  return chain;
}

void LowerRefs(int64_t count) {
  std::function<void()> hook;
  {
    Lifetime& l = Life();
    base::MutexLock guard(l.lock);
    l.refs -= count;
    if (l.refs == 0 && count > 0) hook = l.idle_hook;
  }
  if (hook) hook();
}

bool Suspended() {
  Lifetime& l = Life();
  base::MutexLock guard(l.lock);
  return l.suspended;
}

// Registers the calling thread as waiting in a call of `chain`, so requests of
// that chain are handed to it.
class ChainWait {
 public:
  ChainWait(uint64_t chain, const std::shared_ptr<Inbox>& inbox) : chain_(chain) {
    Lifetime& l = Life();
    base::MutexLock guard(l.lock);
    auto& entry = l.waiting_chains[chain];
    entry.first = inbox;
    ++entry.second;
  }
  ~ChainWait() {
    Lifetime& l = Life();
    base::MutexLock guard(l.lock);
    auto it = l.waiting_chains.find(chain_);
    if (it != l.waiting_chains.end() && --it->second.second == 0) l.waiting_chains.erase(it);
  }

 private:
  uint64_t chain_;
};

std::shared_ptr<Inbox> WaiterOf(uint64_t chain) {
  Lifetime& l = Life();
  base::MutexLock guard(l.lock);
  auto it = l.waiting_chains.find(chain);
  return it == l.waiting_chains.end() ? nullptr : it->second.first;
}

bool SameConnection(const std::weak_ptr<const Connection>& a, const std::weak_ptr<const Connection>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

bool IsRequest(const Inbox::Item& item) { return item.frame.kind == FrameKind::kRequest; }

// Serves what is queued for an idle home thread; runs on that thread.
void DrainInbox(const std::shared_ptr<Inbox>& inbox) {
  Inbox::Item item;
  while (inbox->TryPop(IsRequest, &item)) item.connection->Serve(item.frame);
}

}  // namespace

uint64_t CurrentCallChain() { return t_chain; }

int64_t RemoteReferenceCount() {
  Lifetime& l = Life();
  base::MutexLock guard(l.lock);
  return l.refs;
}

void SetIdleHook(std::function<void()> hook) {
  Lifetime& l = Life();
  base::MutexLock guard(l.lock);
  l.idle_hook = std::move(hook);
}

bool SuspendIfIdle() {
  Lifetime& l = Life();
  base::MutexLock guard(l.lock);
  if (l.refs != 0) return false;
  l.suspended = true;
  return true;
}

void SetServingThreadLimit(size_t limit) { WorkerPool::Get().SetLimit(limit); }

Connection::Connection(UniqueFd fd, RootProvider root, std::function<void()> on_close)
    : fd_(std::move(fd)), root_(std::move(root)), on_close_(std::move(on_close)) {}

Connection::~Connection() = default;

std::shared_ptr<Connection> Connection::Start(UniqueFd fd, RootProvider root, std::function<void()> on_close) {
  std::shared_ptr<Connection> c(new Connection(std::move(fd), std::move(root), std::move(on_close)));
  c->standby_id_ = Standby::Get().Add(c, c->fd_.get());
  if (c->standby_id_ == 0) return nullptr;  // out of resources: the peer is hung up on
  base::MutexLock guard(c->lock_);
  c->UpdateWatch();  // a listener starts with the first input
  return c;
}

bool Connection::Send(const Frame& frame) {
  // The frames this thread owes here go first, in the same write; frames
  // owed to connections that are gone are dropped on the way.
  std::vector<Owed> owed;
  const std::weak_ptr<const Connection> self = weak_from_this();
  std::erase_if(t_owed, [&](Owed& o) {
    if (!SameConnection(o.connection, self)) return o.connection.expired();
    owed.push_back(std::move(o));
    return true;
  });
  if (closed_) return false;
  std::vector<const Frame*> batch;
  for (const Owed& o : owed) batch.push_back(&o.frame);
  batch.push_back(&frame);
  bool sent = false;
  {
    base::MutexLock guard(send_lock_);
    sent = SendFrames(fd_.get(), batch);
  }
  // Broken, or the peer stopped reading: the connection ends.
  if (!sent) {
    Close();
    return false;
  }
  // References that went out let the peer call here from now on.
  if (refs_went_out_.load(std::memory_order_relaxed) && refs_went_out_.exchange(false)) {
    base::MutexLock guard(lock_);
    UpdateWatch();
  }
  return true;
}

void Connection::DropHandedBack() {
  const std::weak_ptr<const Connection> self = weak_from_this();
  std::erase_if(
      t_owed, [&](const Owed& o) { return SameConnection(o.connection, self) && o.frame.kind == FrameKind::kAddRef; });
}

void Connection::Close() { ::shutdown(fd_.get(), SHUT_RDWR); }

uint64_t Connection::AddCloseObserver(std::function<void()> observer) {
  {
    base::MutexLock guard(observers_lock_);
    if (!observers_ran_) {
      const uint64_t id = next_observer_++;
      close_observers_.emplace(id, std::move(observer));
      return id;
    }
  }
  observer();
  return 0;
}

void Connection::RemoveCloseObserver(uint64_t id) {
  base::MutexLock guard(observers_lock_);
  close_observers_.erase(id);
}

// A caller's part in reading: while it waits it may take the read turn, and
// it gives the turn up before it serves a request or returns.
class Connection::ReadTurn {
 public:
  ReadTurn(Connection& c, Inbox& inbox) : c_(c), inbox_(inbox) { Wait(); }
  ~ReadTurn() { Leave(); }
  ReadTurn(const ReadTurn&) = delete;
  ReadTurn& operator=(const ReadTurn&) = delete;

  // Waits here again after serving a request.
  void Wait() {
    base::MutexLock guard(c_.lock_);
    c_.waiting_.push_back(&inbox_);
    c_.UpdateWatch();
  }
  // Stops waiting here, giving the turn to the next reader.
  void Leave() {
    {
      base::MutexLock guard(c_.lock_);
      std::erase(c_.waiting_, &inbox_);
      if (!held_) {
        c_.PassReadTurn();  // the listener may need the standby now
        return;
      }
    }
    held_ = false;
    c_.GiveUpReadTurn();
  }
  bool TryTake() {
    if (held_) return true;
    base::MutexLock guard(c_.lock_);
    if (c_.reading_ || c_.closed_) return false;
    c_.reading_ = held_ = true;
    return true;
  }
  // The turn ended with the connection.
  void Lost() { held_ = false; }

 private:
  Connection& c_;
  Inbox& inbox_;
  bool held_ = false;
};

void Connection::GiveUpReadTurn() {
  // Whole frames already read go to their threads now: the next reader
  // waits for the socket, which will not announce them again.
  Frame frame;
  FrameReader::Next next;
  while ((next = reader_.Take(&frame)) == FrameReader::Next::kFrame)
    if (auto request = Route(std::move(frame))) ServeOnPool(std::move(*request));
  if (next == FrameReader::Next::kBroken) {
    Disconnected();
    return;
  }
  base::MutexLock guard(lock_);
  reading_ = false;
  PassReadTurn();
}

void Connection::PassReadTurn() {
  if (reading_ || closed_) return;
  if (!waiting_.empty())
    waiting_.front()->Nudge();
  else
    UpdateWatch();
}

void Connection::UpdateWatch() {
  watched_ = !closed_ && !reading_ && waiting_.empty() && listener_state_ != ListenerState::kPolling;
  if (closed_) return;
  // Armed for input, the standby reports input already there at once;
  // otherwise it is not woken by what a reading thread reads, nor by what a
  // peer that can call nothing here sends.
  const Watch wanted = watched_ && (root_ || peer_refs_ > 0) ? Watch::kInput : Watch::kHangUp;
  if (wanted == watch_) return;
  Standby::Get().Arm(standby_id_, fd_.get(), wanted == Watch::kInput);
  watch_ = wanted;
}

void Connection::StartListener() {
  watched_ = false;
  const uint64_t generation = ++listener_generation_;
  listener_state_ = ListenerState::kPolling;
  WorkerPool::Get().Read([self = shared_from_this(), generation] { self->Listen(generation); });
}

void Connection::InputWhileUnread() {
  base::MutexLock guard(lock_);
  watch_ = Watch::kSpent;
  if (!watched_) return;  // someone reads it now, input and all
  // No listener, or it is serving a call: a thread listens from now on.
  StartListener();
}

HRESULT Connection::Call(uint64_t object, REFIID iid, uint32_t method, std::vector<uint8_t> in,
                         std::vector<uint8_t>* out) {
  const std::shared_ptr<Inbox>& inbox = ThreadInbox();
  if (!inbox) return RPC_E_OUT_OF_RESOURCES;
  // A serving thread waiting here does not hold up the calls queued for the
  // pool: its own call may need them served.
  WorkerPool::OutgoingCall outgoing;
  if (outgoing.refused()) return RPC_E_OUT_OF_RESOURCES;
  Frame request;
  request.kind = FrameKind::kRequest;
  request.method = method;
  request.call = next_call_++;
  request.chain = t_chain ? t_chain : NewChain();
  request.object = object;
  request.iid = iid;
  request.payload = std::move(in);
  bool registered = false;
  {
    base::MutexLock guard(lock_);
    if (!closed_) registered = pending_.emplace(request.call, inbox).second;
  }
  ChainWait waiting(request.chain, inbox);
  // Waiting here before the request goes out: the reply is then read by this
  // thread, not by the listener.
  ReadTurn turn(*this, *inbox);
  if (!Send(request)) {
    base::MutexLock guard(lock_);
    // Unless the end of the connection has answered the call already.
    if (!registered || pending_.erase(request.call)) return RPC_E_DISCONNECTED;
  }
  Frame reply = AwaitReply(request.call, *inbox, turn);
  if (out) *out = std::move(reply.payload);
  return reply.result;
}

HRESULT Connection::CallBatchable(uint64_t object, REFIID iid, uint32_t method, std::vector<uint8_t> in) {
  if (t_serving != this) return Call(object, iid, method, std::move(in), nullptr);
  Frame request;
  request.kind = FrameKind::kRequest;
  request.flags = kNoReply;
  request.method = method;
  request.call = next_call_++;
  request.chain = t_chain;
  request.object = object;
  request.iid = iid;
  request.payload = std::move(in);
  t_owed.push_back({weak_from_this(), std::move(request)});  // goes out ahead of the reply
  return S_OK;
}

Frame Connection::AwaitReply(uint64_t call, Inbox& inbox, ReadTurn& turn) {
  auto reply = [&](const Inbox::Item& i) {
    return i.frame.kind != FrameKind::kRequest && i.connection.get() == this && i.frame.call == call;
  };
  auto mine = [&](const Inbox::Item& i) { return i.frame.kind == FrameKind::kRequest || reply(i); };
  for (;;) {
    Inbox::Item item;
    if (inbox.TryPop(mine, &item)) {
      if (item.frame.kind != FrameKind::kRequest) {
        base::MutexLock guard(lock_);
        pending_.erase(call);
        return std::move(item.frame);
      }
      // Others read while this thread serves: the request may take long.
      // Once the reply is here, behind the answers sent ahead of it, this
      // thread has nothing more to read.
      turn.Leave();
      item.connection->Serve(item.frame);
      if (!inbox.Holds(reply)) turn.Wait();
      continue;
    }
    if (!turn.TryTake()) {
      inbox.Sleep(-1);  // the reader hands over our reply, or the turn
      continue;
    }
    Frame frame;
    switch (NextFrame(&frame)) {
      case Input::kFrame:
        if (auto request = Route(std::move(frame))) ServeOnPool(std::move(*request));
        continue;
      case Input::kEnded:
        Disconnected();  // our call failed: its answer is in the inbox now
        turn.Lost();
        continue;
      case Input::kNone: break;
    }
    // Nothing yet: sleep until either the socket or the inbox has something.
    if (inbox.Sleep(fd_.get())) readable_ = true;
  }
}

Connection::Input Connection::NextFrame(Frame* frame) {
  for (;;) {
    switch (reader_.Take(frame)) {
      case FrameReader::Next::kFrame: return Input::kFrame;
      case FrameReader::Next::kBroken: return Input::kEnded;  // a malformed frame: the stream cannot be trusted further
      case FrameReader::Next::kNeedMore: break;
    }
    // Reads only what a poll announced, or what a read that filled all its
    // room may have left.
    if (!readable_) return Input::kNone;
    switch (reader_.ReadFrom(fd_.get(), false)) {
      case FrameReader::Fill::kData: readable_ = reader_.MayHoldMore(); continue;
      case FrameReader::Fill::kNothing: readable_ = false; return Input::kNone;
      case FrameReader::Fill::kEnded: return Input::kEnded;
    }
  }
}

void Connection::Listen(uint64_t generation) {
  base::MutexLock guard(lock_);
  bool hot = true;  // started for input, or a call was just served
  for (;;) {
    if (closed_ || generation != listener_generation_) return;
    if (!std::exchange(hot, false) || reading_ || !waiting_.empty()) {
      // Callers waiting here read for themselves, and a quiet connection
      // holds no thread: once nobody reads, the standby watches for input
      // and starts a listener again.
      listener_state_ = ListenerState::kParked;
      UpdateWatch();
      return;
    }
    // Waits for input without the turn, so that a caller can take it; right
    // after a call the next one often follows at once.
    guard.Unlock();
    pollfd p{fd_.get(), POLLIN, 0};
    const bool input = ::poll(&p, 1, kLingerMs) > 0;
    guard.Lock();
    if (!input || closed_ || reading_ || !waiting_.empty()) continue;
    reading_ = true;
    readable_ = true;
    guard.Unlock();
    Frame frame;
    Input read;
    bool served = false;
    while (!served && (read = NextFrame(&frame)) == Input::kFrame) {
      auto request = Route(std::move(frame));
      if (!request) continue;
      if (!WorkerPool::Get().TryEnterServing()) {
        ServeOnPool(std::move(*request));
        continue;
      }
      // Served here, at once; while it runs, the standby watches for input
      // and has another thread listen if some comes.
      {
        base::MutexLock relock(lock_);
        listener_state_ = ListenerState::kServing;
      }
      GiveUpReadTurn();
      t_listening = {this, generation};
      ServeUnclaimed(*request);
      t_listening = {};
      WorkerPool::Get().LeaveServing();
      served = true;
    }
    if (served) {
      guard.Lock();
      if (generation != listener_generation_) return;  // another thread listens now
      listener_state_ = ListenerState::kPolling;
      UpdateWatch();
      hot = true;
      continue;
    }
    if (read == Input::kEnded) {
      Disconnected();
      return;
    }
    GiveUpReadTurn();
    guard.Lock();
    hot = true;
  }
}

void Connection::ServeOnPool(Frame request) {
  WorkerPool::Get().Serve([self = shared_from_this(), request = std::move(request)] { self->ServeUnclaimed(request); });
}

void Connection::ServeUnclaimed(const Frame& request) {
  Serve(request);
  --unclaimed_;
}

uint64_t Connection::Export(IUnknown* object) {
  if (!object) return 0;
  com::ComPtr<IUnknown> identity;
  if (FAILED(object->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(identity.ReleaseAndGetAddressOf()))))
    return 0;
  {
    Lifetime& l = Life();
    base::MutexLock guard(l.lock);
    if (l.suspended) return 0;
    ++l.refs;
  }
  base::MutexLock guard(lock_);
  if (closed_) {
    // The peer is gone: a reference held for it would never be released.
    guard.Unlock();
    LowerRefs(1);
    return 0;
  }
  auto found = export_ids_.find(identity.Get());
  if (found != export_ids_.end()) {
    ExportEntry& entry = exports_[found->second];
    const uint64_t held = entry.PeerHeld();
    ++entry.refs;
    Recount(held, entry);
    return found->second;
  }
  const uint64_t id = next_object_++;
  export_ids_[identity.Get()] = id;
  Recount(0, exports_[id] = ExportEntry{identity, 1, HomeInbox()});
  return id;
}

void Connection::Recount(uint64_t held_before, const ExportEntry& entry) {
  const bool none = peer_refs_ == 0;
  peer_refs_ = peer_refs_ - held_before + entry.PeerHeld();
  if (none && peer_refs_ > 0 && !root_) refs_went_out_ = true;
}

bool Connection::AddExportRef(uint64_t object, bool pin) {
  {
    base::MutexLock guard(lock_);
    auto it = exports_.find(object);
    if (it == exports_.end()) return false;  // not ours: ignored
    const uint64_t held = it->second.PeerHeld();
    ++it->second.refs;
    if (pin) ++it->second.pins;
    Recount(held, it->second);
  }
  Lifetime& l = Life();
  base::MutexLock guard(l.lock);
  ++l.refs;
  return true;
}

void Connection::DropExport(uint64_t object, uint64_t count, bool unpin) {
  com::ComPtr<IUnknown> released;  // released outside the lock
  {
    base::MutexLock guard(lock_);
    auto it = exports_.find(object);
    if (it == exports_.end()) return;
    const uint64_t held = it->second.PeerHeld();
    count = std::min(count, it->second.refs);
    it->second.refs -= count;
    if (unpin && it->second.pins > 0) --it->second.pins;
    Recount(held, it->second);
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
  if (t_serving == this)
    t_owed.push_back({weak_from_this(), std::move(release)});  // goes out with the reply
  else
    Send(release);
}

void Connection::HandBack(uint64_t object) {
  Frame add;
  add.kind = FrameKind::kAddRef;
  add.object = object;
  t_owed.push_back({weak_from_this(), std::move(add)});
}

HRESULT Connection::TakeBack(uint64_t object, REFIID iid, void** ppv) {
  com::ComPtr<IUnknown> identity;
  {
    base::MutexLock guard(lock_);
    auto it = exports_.find(object);
    if (it == exports_.end()) return RPC_E_INVALID_OBJECT;
    identity = it->second.object;
  }
  DropExport(object, 1);
  return identity->QueryInterface(iid, ppv);
}

std::optional<Frame> Connection::Route(Frame frame) {
  frame.flags &= kNoReply;  // the only flag a peer may set
  switch (frame.kind) {
    case FrameKind::kReply: {
      std::shared_ptr<Inbox> inbox;
      {
        base::MutexLock guard(lock_);
        auto it = pending_.find(frame.call);
        if (it == pending_.end()) return std::nullopt;  // not a call of ours: ignored
        inbox = it->second;
        auto held = held_replies_.find(frame.chain);
        if (held != held_replies_.end() && held->second.waiter == inbox) {
          held->second.replies.push_back(std::move(frame));
          return std::nullopt;
        }
      }
      inbox->Push({shared_from_this(), std::move(frame)});
      return std::nullopt;
    }
    case FrameKind::kRelease: DropExport(frame.object, frame.method); return std::nullopt;
    case FrameKind::kAddRef: AddExportRef(frame.object, false); return std::nullopt;
    case FrameKind::kRequest: {
      if ((frame.flags & kNoReply) && AddExportRef(frame.object, true)) frame.flags |= kPinsObject;
      // A call to an object homed on a thread goes to that thread; a callback
      // of a call some thread here is waiting in goes to the waiting thread.
      std::shared_ptr<Inbox> inbox;
      {
        base::MutexLock guard(lock_);
        auto it = exports_.find(frame.object);
        if (it != exports_.end()) inbox = it->second.home;
      }
      // A home thread that gave up its queue no longer serves its objects.
      CallQueue* queue = inbox ? inbox->queue.load() : nullptr;
      if (!queue) {
        inbox = WaiterOf(frame.chain);
      } else if (frame.flags & kNoReply) {
        // An answer that runs on its object's home thread while another
        // thread waits for the reply it precedes: that reply waits for it.
        const std::shared_ptr<Inbox> waiter = WaiterOf(frame.chain);
        if (waiter && waiter != inbox) {
          frame.flags |= kHoldsReply;
          base::MutexLock guard(lock_);
          HeldChain& held = held_replies_[frame.chain];
          held.waiter = waiter;
          ++held.answers;
        }
      }
      if (!inbox) {
        // A peer with more calls outstanding than any real client makes, or
        // that never reads its answers, is dropped with the calls beyond.
        if (++unclaimed_ > kMaxUnclaimed) {
          --unclaimed_;
          Close();
          return std::nullopt;
        }
        return frame;
      }
      inbox->Push({shared_from_this(), std::move(frame)});
      if (queue) queue->Post([inbox] { DrainInbox(inbox); });
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void Connection::Serve(const Frame& request) {
  const bool reply_wanted = !(request.flags & kNoReply);
  // Only the request the listener read itself, not one served inside it.
  const Listening listening = std::exchange(t_listening, {});
  const uint64_t outer_chain = std::exchange(t_chain, request.chain);
  // Releases made while serving go out with the reply; with none owed, at once.
  const Connection* outer_serving = std::exchange(t_serving, reply_wanted ? this : nullptr);
  Frame reply;
  reply.kind = FrameKind::kReply;
  reply.call = request.call;
  reply.chain = request.chain;
  reply.result = com::Guarded([&] { return Dispatch(request, &reply.payload); });
  t_chain = outer_chain;
  t_serving = outer_serving;
  if (!reply_wanted) {
    DropHandedBack();  // no result carries them
    if (request.flags & kPinsObject) DropExport(request.object, 1, true);
    if (request.flags & kHoldsReply) AnswerRan(request.chain);
    return;
  }
  if (FAILED(reply.result)) {
    reply.payload.clear();
    DropHandedBack();  // the results that carried them are not sent
  }
  if (listening.connection == this) ListenAgain(listening.generation);
  Send(reply);
}

void Connection::ListenAgain(uint64_t generation) {
  base::MutexLock guard(lock_);
  if (generation != listener_generation_ || listener_state_ != ListenerState::kServing) return;
  listener_state_ = ListenerState::kPolling;
  UpdateWatch();
}

void Connection::AnswerRan(uint64_t chain) {
  std::vector<Frame> replies;
  {
    base::MutexLock guard(lock_);
    auto it = held_replies_.find(chain);
    if (it == held_replies_.end() || --it->second.answers > 0) return;
    replies = std::move(it->second.replies);
    held_replies_.erase(it);
  }
  for (Frame& reply : replies) Route(std::move(reply));
}

HRESULT Connection::Dispatch(const Frame& request, std::vector<uint8_t>* out) {
  Reader in(request.payload);
  Writer writer(*out);
  com::ComPtr<IUnknown> object;
  if (request.object == 0) {
    // The bootstrap object: the peer asks for an interface of our root.
    if (!root_ || request.method != 0) return RPC_E_INVALID_OBJECT;
    HRESULT hr = root_(request.iid, object.ReleaseAndGetAddressOf());
    // A stopping server may have withdrawn its class object already; it still
    // says that it is stopping, so that the client goes on to the next server.
    if (FAILED(hr)) return Suspended() ? CO_E_SERVER_STOPPING : hr;
    return WriteInterface(writer, *this, object.Get()) ? S_OK : CO_E_SERVER_STOPPING;
  }
  {
    base::MutexLock guard(lock_);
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
  const std::shared_ptr<Connection> self = shared_from_this();  // the standby lets it go below
  std::map<uint64_t, std::shared_ptr<Inbox>> pending;
  std::map<uint64_t, ExportEntry> exports;
  ::shutdown(fd_.get(), SHUT_RDWR);  // after a malformed frame the socket is still open: wakes the listener
  Standby::Get().Remove(standby_id_, fd_.get());
  {
    base::MutexLock guard(lock_);
    closed_ = true;
    reading_ = false;
    watched_ = false;
    pending.swap(pending_);
    held_replies_.clear();
    exports.swap(exports_);
    export_ids_.clear();
    peer_refs_ = 0;
  }
  for (auto& [call, inbox] : pending) {
    Frame failed;
    failed.kind = FrameKind::kReply;
    failed.call = call;
    failed.result = RPC_E_DISCONNECTED;
    inbox->Push({self, std::move(failed)});
  }
  int64_t refs = 0;
  for (auto& [id, e] : exports) refs += static_cast<int64_t>(e.refs);
  exports.clear();  // the peer's references go before the count drops
  LowerRefs(refs);
  if (on_close_) on_close_();
  base::MutexLock guard(observers_lock_);
  observers_ran_ = true;
  for (auto& [id, observer] : close_observers_) observer();
  close_observers_.clear();
}

}  // namespace rpc
