// One document's side of the bridge: the handles of our objects the page
// holds, and the conversions between VARIANTs and the values the page sends
// and receives.
#pragma once

#include <automation/dispatch.h>
#include <browser/bridge_protocol.h>
#include <browser/script_bridge.h>
#include <com/connection_point.h>
#include <com/ptr.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "event_sink.h"

namespace browser {

class ScriptBridge::Document : public std::enable_shared_from_this<ScriptBridge::Document> {
 public:
  explicit Document(PageCalls* page) : page_(page) {}
  // The document's event connections end with it.
  ~Document();

  PageCalls* page() const { return page_; }

  // Handle 1 is window.external; the others count up from 2 and are never
  // reused within the document.
  void SetHandle(int32_t handle, IUnknown* object);
  int32_t AddHandle(IUnknown* object);
  IUnknown* Object(int32_t handle) const;
  // Drops the handle and ends its object's event connections.
  void Drop(int32_t handle);

  // The sink for the events `events` of the object with `handle`: the one
  // advised before, or a new one advised on `point` (null when `point` is
  // null or refuses it).
  EventSink* Events(int32_t handle, const automation::InterfaceInfo& events, IConnectionPoint* point);

  // The value as reply JSON; our objects become handles.
  void AppendValue(const VARIANT& value, std::string* out);
  // The page's value as a VARIANT (the caller clears it); false for a
  // handle the document does not have.
  bool ToVariant(const BridgeValue& value, VARIANT* out);

 private:
  PageCalls* const page_;
  struct Connection {
    int32_t handle;
    const IID* iid;
    com::ComPtr<IConnectionPoint> point;
    DWORD cookie;
    com::ComPtr<EventSink> sink;
  };
  // Ends the connections of `handle`, or all of them for 0.
  void Disconnect(int32_t handle);

  std::map<int32_t, com::ComPtr<IUnknown>> handles_;
  std::vector<Connection> connections_;
  int32_t next_handle_ = 2;
};

// Reply texts.
std::string ErrorReply(HRESULT hr, std::u16string_view description = {});

}  // namespace browser
