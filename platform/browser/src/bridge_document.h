// One document's side of the bridge: the handles of our objects the page
// holds, and the conversions between VARIANTs and the values the page sends
// and receives.
#pragma once

#include <automation/dispatch.h>
#include <browser/bridge_protocol.h>
#include <browser/script_bridge.h>
#include <com/ptr.h>

#include <map>
#include <memory>
#include <string>

namespace browser {

class ScriptBridge::Document : public std::enable_shared_from_this<ScriptBridge::Document> {
 public:
  explicit Document(PageCalls* page) : page_(page) {}

  PageCalls* page() const { return page_; }

  // Handle 1 is window.external; the others count up from 2 and are never
  // reused within the document.
  void SetHandle(int32_t handle, IUnknown* object);
  int32_t AddHandle(IUnknown* object);
  IUnknown* Object(int32_t handle) const;
  void Drop(int32_t handle);

  // The value as reply JSON; our objects become handles.
  void AppendValue(const VARIANT& value, std::string* out);
  // The page's value as a VARIANT (the caller clears it); false for a
  // handle the document does not have.
  bool ToVariant(const BridgeValue& value, VARIANT* out);

 private:
  PageCalls* const page_;
  std::map<int32_t, com::ComPtr<IUnknown>> handles_;
  int32_t next_handle_ = 2;
};

// Reply texts.
std::string ErrorReply(HRESULT hr, std::u16string_view description = {});

}  // namespace browser
