// One connection to a peer process and the object references that cross it.
//
// Both ends are alike: each can export objects to the other (the server its
// class objects and their children, the client its callbacks and event sinks)
// and call the objects the other exported. Every reference the peer holds is
// counted here, keeps the object alive, and counts toward this process's
// lifetime; all of them are dropped when the peer disconnects.
//
// Calls are synchronous, except calls whose result the caller ignores, made
// while the calling thread serves a call of the same peer: those go out just
// ahead of that call's reply and wait for nothing, and the peer runs them, in
// order, before the call they answer returns there. The calling thread waits for its reply and meanwhile
// serves every request of the same call chain (a callback of the call it
// made), so callbacks run on the thread that is blocked in the call, before
// the call returns. While it waits it reads the connection itself, so its
// reply and its callbacks reach it without passing through another thread.
// Requests for objects homed on a thread with a CallQueue are served only on
// that thread; other requests run on the process's bounded pool of threads.
//
// An object reference that comes back to the process that exported it is
// the original object again, not a proxy of a proxy.
#pragma once

#include <rpc/transport.h>

#include <base/mutex.h>
#include <com/ptr.h>
#include <com/unknown.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rpc {

class Inbox;

class Connection : public std::enable_shared_from_this<Connection> {
  friend class Standby;

 public:
  // Serves requests for object 0 (the connection's bootstrap object) by
  // asking for an interface: the server hands out its class object here.
  using RootProvider = std::function<HRESULT(REFIID iid, IUnknown** out)>;

  // Starts reading from `fd`; `on_close` runs once after the peer has gone
  // and its references were released. Null, with `fd` closed, when the
  // process is out of the resources to watch it.
  static std::shared_ptr<Connection> Start(UniqueFd fd, RootProvider root = {}, std::function<void()> on_close = {});
  ~Connection();

  // Calls `method` of interface `iid` on the peer's object `object`.
  HRESULT Call(uint64_t object, REFIID iid, uint32_t method, std::vector<uint8_t> in, std::vector<uint8_t>* out);
  // Calls a method whose result the caller ignores. While this thread serves
  // a call of this connection's peer, the request goes out ahead of that
  // call's reply, wanting none, and S_OK is returned at once; the peer runs
  // it before the call it answers returns there, also when the object's home
  // thread is another than the one waiting in that call. Otherwise as Call.
  HRESULT CallBatchable(uint64_t object, REFIID iid, uint32_t method, std::vector<uint8_t> in);
  // Adds one peer reference to `object` (exporting it when new) and returns
  // its id; 0 for a null pointer, when the connection is closed, or when the
  // process no longer accepts references (the server is stopping).
  uint64_t Export(IUnknown* object);
  // Drops `count` of our references to the peer's `object`.
  void ReleaseRemote(uint64_t object, uint32_t count);
  // Adds a reference to the peer's `object` for the peer itself: it goes out
  // ahead of the next frame this thread sends here, which hands the object
  // back to the peer.
  void HandBack(uint64_t object);
  // Our own exported `object`, handed back by the peer with a reference
  // (HandBack), as `iid`; the handed-back reference is dropped.
  HRESULT TakeBack(uint64_t object, REFIID iid, void** ppv);
  // Forgets the references this thread was to hand back with its next frame
  // (the message carrying them is not sent after all).
  void DropHandedBack();
  // Closes the socket; the reader then releases the peer's references.
  void Close();
  bool closed() const { return closed_; }
  // Runs `observer` once the peer has gone, after the calls waiting for it
  // have failed, on the thread that found the connection ended; at once, on
  // the calling thread, when it has ended already. Returns the observer's id
  // (0 when it ran at once). The observer must not add or remove observers.
  uint64_t AddCloseObserver(std::function<void()> observer);
  // Forgets an observer: once this returns it neither runs nor is running.
  void RemoveCloseObserver(uint64_t id);
  // Serves one request of this connection on the calling thread and sends
  // its reply.
  void Serve(const Frame& request);

 private:
  // The replies to `waiter`'s calls in one chain, held back until the answers
  // sent ahead of them, running on another thread, have run.
  struct HeldChain {
    std::shared_ptr<Inbox> waiter;
    size_t answers = 0;
    std::vector<Frame> replies;
  };
  struct ExportEntry {
    com::ComPtr<IUnknown> object;  // the object's identity
    uint64_t refs = 0;             // held by the peer, and pins
    std::shared_ptr<Inbox> home;   // set when calls must run on the exporting thread
    uint64_t pins = 0;             // of `refs`, held for answers until they have run
    // The references the peer holds: all but the pins.
    uint64_t PeerHeld() const { return refs - std::min(pins, refs); }
  };
  class ReadTurn;
  enum class Input { kFrame, kNone, kEnded };

  explicit Connection(UniqueFd fd, RootProvider root, std::function<void()> on_close);
  // Reads the socket while no waiting caller does and input keeps coming;
  // serves what no thread claims, handing the reading on to another thread
  // first. Returns once the connection is quiet, leaving it to the standby.
  void Listen(uint64_t generation);
  // Input came while nobody read (called by the standby): has a thread
  // listen, also while the previous listener still serves a call.
  void InputWhileUnread();
  // Has the standby act on input exactly while nobody reads the socket and
  // the listener does not poll it.
  void UpdateWatch() REQUIRES(lock_);
  // Has a thread listen from now on.
  void StartListener() REQUIRES(lock_);
  // Waits for the reply to `call`, reading the socket whenever no other
  // thread does, and serves the requests meant for this thread meanwhile.
  Frame AwaitReply(uint64_t call, Inbox& inbox, ReadTurn& turn);
  // With the read turn: the next whole frame, reading what the socket holds
  // without waiting for it.
  Input NextFrame(Frame* frame);
  // Gives `frame` to the thread it is for; a request no thread here claims
  // comes back, to be served with ServeUnclaimed, unless the peer has too
  // many outstanding (the connection is closed then).
  std::optional<Frame> Route(Frame frame);
  void ServeOnPool(Frame request);
  // The listener of `generation`, serving a request it read, is about to
  // send the reply and listen again: it takes the socket back from the
  // standby first, so that the next call, which often follows the reply at
  // once, is not reported to the standby as well.
  void ListenAgain(uint64_t generation);
  // An answer sent ahead of a reply of `chain` ran on another thread: the
  // reply goes on once no other such answer is left.
  void AnswerRan(uint64_t chain);
  // Serves a request that Route gave back, served inline or on the pool.
  void ServeUnclaimed(const Frame& request);
  HRESULT Dispatch(const Frame& request, std::vector<uint8_t>* out);
  // Drops `count` references to `object`, one of them a pin when `unpin`.
  void DropExport(uint64_t object, uint64_t count, bool unpin = false);
  // Adds a reference to `object`, a pin when `pin`; false when `object` is
  // not one of ours.
  bool AddExportRef(uint64_t object, bool pin);
  // Counts the references the peer holds on `entry` again, after a change
  // from `held_before`.
  void Recount(uint64_t held_before, const ExportEntry& entry) REQUIRES(lock_);
  // With the read turn, once the stream has ended: fails the calls waiting
  // here and releases the peer's references.
  void Disconnected();
  // Sends `frame`, preceded by the frames this thread owes this connection.
  bool Send(const Frame& frame);
  // Gives up the read turn, first handing out the whole frames read already.
  void GiveUpReadTurn();
  // Lets the next reader in after the read turn was given up.
  void PassReadTurn() REQUIRES(lock_);

  UniqueFd fd_;
  RootProvider root_;
  std::function<void()> on_close_;
  base::Mutex send_lock_;  // one frame at a time on the socket
  base::Mutex lock_;
  std::map<uint64_t, std::shared_ptr<Inbox>> pending_ GUARDED_BY(lock_);  // calls waiting for a reply, by call id
  std::map<uint64_t, ExportEntry> exports_ GUARDED_BY(lock_);             // by object id
  std::map<IUnknown*, uint64_t> export_ids_ GUARDED_BY(lock_);            // by identity
  std::map<uint64_t, HeldChain> held_replies_ GUARDED_BY(lock_);          // by call chain
  uint64_t next_object_ GUARDED_BY(lock_) = 1;
  std::atomic<uint64_t> next_call_{1};
  std::atomic<size_t> unclaimed_{0};  // requests Route gave back that are not answered yet
  std::atomic<bool> closed_{false};
  // One thread at a time reads the socket: a caller waiting for its reply,
  // or else the listener.
  bool reading_ GUARDED_BY(lock_) = false;
  std::vector<Inbox*> waiting_ GUARDED_BY(lock_);  // callers waiting here, ready to read
  FrameReader reader_;                             // used only by the thread reading
  bool readable_ = false;                          // by it too: the socket may hold input
  // A listener thread reads the socket, or there is none (callers read, or
  // the standby watches), or it serves a call while the standby watches.
  enum class ListenerState { kPolling, kParked, kServing };
  ListenerState listener_state_ GUARDED_BY(lock_) = ListenerState::kParked;
  uint64_t listener_generation_ GUARDED_BY(lock_) = 0;  // which listener is the current one
  uint64_t standby_id_ = 0;
  bool watched_ GUARDED_BY(lock_) = false;  // nobody reads: the standby acts on what it reports
  // What the standby's watch reports, as far as we know: a report it has
  // yet to deliver may have spent it, which only costs a needless change.
  // Input is watched for only while nobody reads and the peer can call
  // here; a hang-up always, so that a quiet connection ends with its peer.
  enum class Watch { kSpent, kHangUp, kInput };
  Watch watch_ GUARDED_BY(lock_) = Watch::kHangUp;
  // References the peer holds on our objects, pins aside: with none and no
  // root, the peer has nothing it can call here.
  uint64_t peer_refs_ GUARDED_BY(lock_) = 0;
  // Set when the peer came to hold references again; the next frame sent
  // here has the watch brought up to date.
  std::atomic<bool> refs_went_out_{false};
  // Held while the close observers run, so that removing one waits for it.
  base::Mutex observers_lock_;
  std::map<uint64_t, std::function<void()>> close_observers_ GUARDED_BY(observers_lock_);
  uint64_t next_observer_ GUARDED_BY(observers_lock_) = 1;
  bool observers_ran_ GUARDED_BY(observers_lock_) = false;
};

// The chain of the call the calling thread is serving (0 when none): a server
// compares it with the chain holding a lock to refuse a re-entrant call that
// arrives from inside its own callback.
uint64_t CurrentCallChain();

// References all peers hold on objects of this process.
int64_t RemoteReferenceCount();
// Runs `hook` whenever the count of remote references drops to zero.
void SetIdleHook(std::function<void()> hook);
// Stops handing out new references if none is held, in one step with the
// check; true when stopped, for good. From then on every request for the
// bootstrap object is answered CO_E_SERVER_STOPPING.
bool SuspendIfIdle();

// How many threads may serve incoming calls at once (by default the number
// of processors, at least 4); threads waiting in outgoing calls of their own
// do not count, and a call kept waiting too long gets a thread beyond it.
void SetServingThreadLimit(size_t limit);

}  // namespace rpc
