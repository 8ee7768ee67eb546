// The plot engine's worker thread. It runs at idle priority and, until it is
// told to stop, on each pass takes at most one message from its own queue
// (dropping WM_QUIT, so that calls arriving through the queue are served),
// asks the sink to issue the next request, and sleeps 5 ms when nothing was
// sent. It never touches a window and never calls the control's sinks.
#pragma once

#include "map_req_events.h"

#include <com/ptr.h>
#include <kernel/handle.h>

#include <atomic>

namespace fenric_map {

class RequestWorker {
 public:
  RequestWorker() = default;
  RequestWorker(const RequestWorker&) = delete;
  RequestWorker& operator=(const RequestWorker&) = delete;
  ~RequestWorker() { Stop(); }

  // False when the thread could not be started.
  bool Start(com::ComPtr<MapReqEvents> sink);
  // Tells the thread to stop and waits for it to end. While it waits, the
  // calling thread keeps serving the messages other threads send it and the
  // calls from other processes queued for it: the worker may be inside a
  // request that waits for this thread (the loader calling back into it).
  void Stop();
  bool running() const { return thread_ != nullptr; }

 private:
  static DWORD Run(void* self);

  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
  com::ComPtr<MapReqEvents> sink_;
};

}  // namespace fenric_map
