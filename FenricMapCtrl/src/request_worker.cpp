/*
 * Drives the sink's IssueNext from one thread. Start sets the sink before creating the thread and
 * Stop releases it after the thread ends, so Run reads it without a lock.
 */
#include "request_worker.h"

#include <kernel/thread.h>
#include <user/message_ids.h>
#include <user/queue.h>

namespace fenric_map {

namespace {

constexpr DWORD kIdleSleepMs = 5;

}  // namespace

bool RequestWorker::Start(com::ComPtr<MapReqEvents> sink) {
  Stop();
  sink_ = std::move(sink);
  stop_ = false;
  thread_ = CreateThread(nullptr, 0, &RequestWorker::Run, this, 0, nullptr);
  if (!thread_) sink_.Reset();
  return thread_ != nullptr;
}

void RequestWorker::Stop() {
  if (!thread_) return;
  // Tested once per pass, so a request under way finishes first.
  stop_ = true;
  user::WaitServingSent(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  sink_.Reset();
}

DWORD RequestWorker::Run(void* self) {
  auto* worker = static_cast<RequestWorker*>(self);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  while (!worker->stop_) {
    MSG message;
    if (PeekMessageW(&message, 0, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // After a sent request the next pass follows without a pause.
    if (!worker->sink_->IssueNext()) Sleep(kIdleSleepMs);
  }
  return 0;
}

}  // namespace fenric_map
