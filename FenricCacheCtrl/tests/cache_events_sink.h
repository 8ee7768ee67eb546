// Test helpers for the cache object: an event sink that records what it is
// told (and can answer progress questions with "stop"), and memory blocks
// made by class identifier as the loader makes them.
#pragma once

#include <interfaces/loader.h>
#include <memblock/blocks.h>

#include <com/activation.h>
#include <com/object.h>
#include <com/taskmem.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cache_object_test {

class RecordingEvents : public com::Object<ICacheAccessCtrlEvents> {
 public:
  explicit RecordingEvents(std::string name = "") : name_(std::move(name)) {}

  // Every event as text ("OnError(6)", "OnProgress"), prefixed with the
  // sink's name when it has one; several sinks may share one log.
  std::vector<std::string>* log = &own_log_;
  // Progress questions answered with "go on" before the first "stop"; -1 never stops.
  int progress_answers_before_stop = -1;
  // Runs inside every event, while the cache is firing it.
  std::function<void(const std::string& event)> during_event;

  HRESULT OnBeforeOverflow() override { return Record("OnBeforeOverflow"); }
  HRESULT OnError(LONG lStatus) override { return Record("OnError(" + std::to_string(lStatus) + ")"); }
  HRESULT OnLastChance() override { return Record("OnLastChance"); }
  HRESULT OnProgress(VARIANT_BOOL* bContinue) override {
    if (*bContinue != VARIANT_TRUE) return Record("OnProgress(not asked to go on)");
    if (progress_answers_before_stop == 0) *bContinue = VARIANT_FALSE;
    if (progress_answers_before_stop > 0) --progress_answers_before_stop;
    return Record("OnProgress");
  }

 private:
  HRESULT Record(const std::string& event) {
    if (during_event) during_event(event);
    log->push_back(name_.empty() ? event : name_ + ":" + event);
    return S_OK;
  }

  std::string name_;
  std::vector<std::string> own_log_;
};

inline com::ComPtr<IMemoryBlockObject> Block(const std::string& bytes) {
  com::ComPtr<IMemoryBlockObject> block;
  if (FAILED(com::CreateInstance(CLSID_MemoryBlockObject, &block)) || !block) return nullptr;
  if (FAILED(
          block->SetBuffer(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()))))
    return nullptr;
  return block;
}

inline std::string BytesOf(IMemoryBlockObject* block) { return memblock::ReadBlock(block).value_or("<no bytes>"); }

}  // namespace cache_object_test
