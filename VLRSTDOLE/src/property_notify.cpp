// The sinks are reached through the container's connection point and its
// enumeration, one connection at a time, each queried for the sink interface.
#include "property_notify.h"

namespace vlr_stdole {
namespace {

// Calls `call` for each sink until it returns false; false then.
template <class F>
bool ForEachSink(IConnectionPointContainer& container, F&& call) {
  com::ComPtr<IConnectionPoint> point;
  if (FAILED(container.FindConnectionPoint(IPropertyNotifySink::iid, point.ReleaseAndGetAddressOf())) || !point)
    return true;
  com::ComPtr<IEnumConnections> connections;
  if (FAILED(point->EnumConnections(connections.ReleaseAndGetAddressOf())) || !connections) return true;
  CONNECTDATA data{};
  while (connections->Next(1, &data, nullptr) == S_OK) {
    com::ComPtr<IUnknown> unknown;
    unknown.Attach(data.pUnk);  // takes the reference Next gave
    com::ComPtr<IPropertyNotifySink> sink;
    if (unknown && SUCCEEDED(unknown->QueryInterface(IPropertyNotifySink::iid, sink.ReleaseAndGetVoidAddress())) &&
        sink && !call(*sink)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool RequestEdit(IConnectionPointContainer& container, DISPID dispid) {
  return ForEachSink(container, [dispid](IPropertyNotifySink& sink) { return sink.OnRequestEdit(dispid) != S_FALSE; });
}

void NotifyChanged(IConnectionPointContainer& container, DISPID dispid) {
  ForEachSink(container, [dispid](IPropertyNotifySink& sink) {
    sink.OnChanged(dispid);
    return true;
  });
}

}  // namespace vlr_stdole
