// One connection to a peer process and the object references that cross it.
//
// Both ends are alike: each can export objects to the other (the server its
// class objects and their children, the client its callbacks and event sinks)
// and call the objects the other exported. Every reference the peer holds is
// counted here, keeps the object alive, and counts toward this process's
// lifetime; all of them are dropped when the peer disconnects.
//
// Calls are synchronous. The calling thread waits for its reply and meanwhile
// serves every request of the same call chain (a callback of the call it
// made), so callbacks run on the thread that is blocked in the call, before
// the call returns. Requests for objects homed on a thread with a CallQueue
// are served only on that thread; other requests run on a thread of their own.
#pragma once

#include <rpc/transport.h>

#include <com/ptr.h>
#include <com/unknown.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace rpc {

struct Inbox;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Serves requests for object 0 (the connection's bootstrap object) by
  // asking for an interface: the server hands out its class object here.
  using RootProvider = std::function<HRESULT(REFIID iid, IUnknown** out)>;

  // Starts reading from `fd`; `on_close` runs once after the peer has gone
  // and its references were released.
  static std::shared_ptr<Connection> Start(UniqueFd fd, RootProvider root = {},
                                           std::function<void()> on_close = {});
  ~Connection();

  // Calls `method` of interface `iid` on the peer's object `object`.
  HRESULT Call(uint64_t object, REFIID iid, uint32_t method, const std::vector<uint8_t>& in,
               std::vector<uint8_t>* out);
  // Adds one peer reference to `object` (exporting it when new) and returns
  // its id; 0 for a null pointer, or when the process no longer accepts
  // references (the server is stopping).
  uint64_t Export(IUnknown* object);
  // Drops `count` of our references to the peer's `object`.
  void ReleaseRemote(uint64_t object, uint32_t count);
  // Closes the socket; the reader then releases the peer's references.
  void Close();
  bool closed() const { return closed_; }
  // Serves one request of this connection on the calling thread and sends
  // its reply.
  void Serve(const Frame& request);

 private:
  struct ExportEntry {
    com::ComPtr<IUnknown> object;  // the object's identity
    uint64_t refs = 0;             // held by the peer
    std::shared_ptr<Inbox> home;   // set when calls must run on the exporting thread
  };
  explicit Connection(UniqueFd fd, RootProvider root, std::function<void()> on_close);
  void ReadLoop();
  void Route(Frame frame);
  HRESULT Dispatch(const Frame& request, std::vector<uint8_t>* out);
  void DropExport(uint64_t object, uint64_t count);
  void Disconnected();
  bool Send(const Frame& frame);

  UniqueFd fd_;
  RootProvider root_;
  std::function<void()> on_close_;
  std::mutex send_lock_;
  std::mutex lock_;
  std::map<uint64_t, std::shared_ptr<Inbox>> pending_;  // calls waiting for a reply, by call id
  std::map<uint64_t, ExportEntry> exports_;                  // by object id
  std::map<IUnknown*, uint64_t> export_ids_;            // by identity
  uint64_t next_object_ = 1;
  std::atomic<uint64_t> next_call_{1};
  std::atomic<bool> closed_{false};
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
// check; true when stopped. Resume undoes it.
bool SuspendIfIdle();
void Resume();

}  // namespace rpc
