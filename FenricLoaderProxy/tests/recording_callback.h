// A client's callback for the loader tests: records every answer as text,
// with the thread it arrived on, and can run something inside the first one.
#pragma once

#include <com/object.h>
#include <com/taskmem.h>
#include <interfaces/loader.h>
#include <memblock/blocks.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace loader_testing {

// Keeps three outcomes apart in the recorded text: no block gives "<null>", a block that cannot be
// read gives "<failed>", and an empty block gives an empty string.
inline std::string Bytes(IMemoryBlockObject* block) {
  if (!block) return "<null>";
  return memblock::ReadBlock(block).value_or("<failed>");
}

class RecordingCallback : public com::Object<INetAccessCtrlCallback> {
 public:
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
  std::function<void()> on_answer;

  HRESULT OnRequestSent(LONG id) override { return Record("Sent(" + std::to_string(id) + ")"); }
  HRESULT OnRequestStatus(LONG, LONG) override { return Record("Status"); }
  HRESULT OnRequestComplete(LONG id, IMemoryBlockObject* pBody, IMemoryBlockObject* pHead) override {
    // Only the presence of the header is recorded, not its bytes: id 7 with body "abc" and a
    // header gives "Complete(7, abc)", without one "Complete(7, abc, no header)".
    return Record("Complete(" + std::to_string(id) + ", " + Bytes(pBody) + (pHead ? ")" : ", no header)"));
  }
  HRESULT OnErrorRequest(LONG id, LONG status) override {
    return Record("Error(" + std::to_string(id) + ", " + std::to_string(status) + ")");
  }
  HRESULT OnErrorCancel(LONG, LONG) override { return Record("ErrorCancel"); }
  HRESULT OnResultRequestHeader(LONG, IMemoryBlockObject*) override { return Record("Header"); }
  HRESULT OnErrorRequestHeader(LONG, LONG) override { return Record("HeaderError"); }
  HRESULT OnErrorCancelRequestHeader(LONG, LONG) override { return Record("ErrorCancelHeader"); }

 private:
  // Each answer adds one entry to both vectors, so calls[i] and threads[i] belong together.
  HRESULT Record(std::string call) {
    calls.push_back(std::move(call));
    threads.push_back(std::this_thread::get_id());
    // The hook is emptied before it runs, so an answer that arrives while it is running is
    // recorded without starting it again.
    if (on_answer) std::exchange(on_answer, nullptr)();
    return S_OK;
  }
};

}  // namespace loader_testing
