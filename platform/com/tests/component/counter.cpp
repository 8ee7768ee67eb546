/*
 * Implements the test component: a counter that starts at zero and returns each new count,
 * published through a class table and a registration script.
 */
#include "counter.h"

#include <com/module.h>

namespace {

class Counter : public com::Object<ICounter> {
 public:
  HRESULT Increment(LONG* value) override {
    if (!value) return E_POINTER;
    *value = ++count_;
    return S_OK;
  }

 private:
  LONG count_ = 0;
};

const com::ClassEntry kClasses[] = {com::ClassEntry::Of<Counter>(CLSID_TestCounter)};

}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
