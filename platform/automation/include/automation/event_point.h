// A connection point for a dispatch-only event interface: the sinks are
// plain IDispatch implementations advised under the event interface's id
// (the interface has no methods of its own), so they are fired as IDispatch,
// through Invoke.
#pragma once

#include <automation/dispatch.h>
#include <com/connection_point.h>

namespace automation {

class DispatchConnectionPoint : public com::ConnectionPointBase {
 public:
  DispatchConnectionPoint(IUnknown* owner, const IID& events_iid) : ConnectionPointBase(owner, events_iid) {}

  // Calls `f(IDispatch*)` for each advised sink in slot order.
  template <class F>
  void Fire(F&& f) const {
    com::ComPtr<IUnknown> sink;
    for (size_t i = 0; SinkAt(i, &sink); ++i) {
      if (sink) f(static_cast<IDispatch*>(sink.Get()));
    }
  }
};

}  // namespace automation
