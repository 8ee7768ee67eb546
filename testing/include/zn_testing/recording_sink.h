// An event sink for dispatch event interfaces: it answers QueryInterface for
// the event interface it is made for (so a connection point accepts it) and
// records every Invoke with its arguments in natural order.
#pragma once

#include <zn_testing/script_call.h>

#include <com/object.h>

#include <vector>

namespace zn_testing {

struct RecordedEvent {
  DISPID dispid;
  std::vector<ScriptValue> args;  // first argument first
};

class RecordingSink : public com::Object<IDispatch> {
 public:
  explicit RecordingSink(const IID& events_iid) : events_iid_(events_iid) {}

  const std::vector<RecordedEvent>& events() const { return events_; }
  void Clear() { events_.clear(); }

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  IID events_iid_;
  std::vector<RecordedEvent> events_;
};

}  // namespace zn_testing
