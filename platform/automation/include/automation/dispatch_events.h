// The connection point of a dispatch-only event interface (a dispinterface).
// Its sinks are IDispatch objects that answer the event interface's
// identifier; events reach them only through Invoke, which the generated
// <Events>Invoker functions make. `Fire` calls `f(IDispatch*)` for each
// advised sink in slot order, as com::ConnectionPoint does for custom
// interfaces.
#pragma once

#include <automation/dispatch.h>
#include <com/connection_point.h>

namespace automation {

template <class Events>
class DispatchEventPoint : public com::ConnectionPointBase {
 public:
  explicit DispatchEventPoint(IUnknown* owner) : ConnectionPointBase(owner, Events::iid) {}

  template <class F>
  void Fire(F&& f) const {
    com::ComPtr<IUnknown> sink;
    for (size_t i = 0; SinkAt(i, &sink); ++i) {
      if (sink) f(static_cast<IDispatch*>(sink.Get()));
    }
  }
};

}  // namespace automation
