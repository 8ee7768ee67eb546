// IDispatch over one of the page's script objects: names get DISPIDs of
// their own, and Invoke asks the page to run the member by name.
#pragma once

#include <automation/dispatch.h>
#include <browser/script_bridge.h>
#include <com/ptr.h>

#include <memory>

namespace browser {

// Tells our wrappers of page objects from other objects.
struct IPageObject : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x6b0d9d51, 0x2f0e, 0x4c3a, 0x9a, 0x61, 0x4e, 0x3c, 0x1d, 0x7b, 0x52, 0x90);
  using base_type = IUnknown;
  // The page object's id when it belongs to `document`, 0 otherwise.
  virtual int32_t IdIn(const ScriptBridge::Document* document) = 0;
};

com::ComPtr<IDispatch> MakePageObject(const std::shared_ptr<ScriptBridge::Document>& document, int32_t id);

}  // namespace browser
