/*
 * Keeps what one page document holds of our objects, and turns values from VARIANTs into reply
 * text and from request fields into VARIANTs. An object that AppendValue writes gets a handle,
 * which the page sends back for ToVariant to look up. The page's own objects are wrapped by
 * ToVariant under their id, and AppendValue turns such a wrapper back into that id. Event
 * connections are listed by handle and end when the handle is dropped or the document is
 * destroyed.
 */
#include "bridge_document.h"

#include <automation/bstr.h>
#include <automation/variant.h>

#include <cmath>
#include <cstdio>

#include "script_object.h"

namespace browser {
namespace {

// JSON has no NaN or infinity, so these go out as an object with the name under "x".
void AppendNumber(double number, std::string* out) {
  if (std::isnan(number)) {
    out->append("{\"x\":\"NaN\"}");
  } else if (std::isinf(number)) {
    out->append(number > 0 ? "{\"x\":\"Infinity\"}" : "{\"x\":\"-Infinity\"}");
  } else {
    char text[40];
    // Seventeen significant digits let a double be read back unchanged: 0.1 goes out as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", number);
    out->append(text);
  }
}

}  // namespace

void ScriptBridge::Document::SetHandle(int32_t handle, IUnknown* object) {
  if (object)
    handles_[handle] = object;
  else
    handles_.erase(handle);
}

// Takes a new number even for an object already listed, so dropping one handle leaves its others
// working.
int32_t ScriptBridge::Document::AddHandle(IUnknown* object) {
  const int32_t handle = next_handle_++;
  handles_[handle] = object;
  return handle;
}

// The pointer is borrowed; a caller that keeps it adds its own reference, as ToVariant does.
IUnknown* ScriptBridge::Document::Object(int32_t handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.Get();
}

ScriptBridge::Document::~Document() { Disconnect(0); }

void ScriptBridge::Document::Drop(int32_t handle) {
  // The page cannot drop window.external; SetHandle with null still clears it.
  if (handle == 1) return;
  Disconnect(handle);
  handles_.erase(handle);
}

// Finds the sink for this handle and event interface, or connects a new one. With a null `point`
// it only looks. The connection owns the sink, so the result is good until Disconnect.
EventSink* ScriptBridge::Document::Events(int32_t handle, const automation::InterfaceInfo& events,
                                          IConnectionPoint* point) {
  for (const Connection& c : connections_)
    if (c.handle == handle && *c.iid == *events.iid) return c.sink.Get();
  if (!point) return nullptr;
  com::ComPtr<EventSink> sink = com::Make<EventSink>(events);
  DWORD cookie = 0;
  if (FAILED(point->Advise(static_cast<IDispatch*>(sink.Get()), &cookie))) return nullptr;
  connections_.push_back(Connection{handle, events.iid, point, cookie, sink});
  return sink.Get();
}

// Handle 0 ends every connection. `ending` keeps the sinks alive until Unadvise has run for each.
void ScriptBridge::Document::Disconnect(int32_t handle) {
  std::vector<Connection> ending;
  std::erase_if(connections_, [&](Connection& c) {
    if (handle && c.handle != handle) return false;
    ending.push_back(std::move(c));
    return true;
  });
  // Unadvising may call back into the page's objects; the list is settled
  // first.
  for (Connection& c : ending) c.point->Unadvise(c.cookie);
}

void ScriptBridge::Document::AppendValue(const VARIANT& value, std::string* out) {
  VARIANT direct;
  VariantInit(&direct);
  if ((value.vt & VT_BYREF) && SUCCEEDED(VariantCopyInd(&direct, &value))) {
    AppendValue(direct, out);
    VariantClear(&direct);
    return;
  }
  switch (value.vt) {
    case VT_EMPTY: out->append("{\"u\":1}"); return;
    case VT_NULL: out->append("null"); return;
    case VT_BOOL: out->append(value.boolVal ? "true" : "false"); return;
    case VT_I2: out->append(std::to_string(value.iVal)); return;
    case VT_I4:
    case VT_INT: out->append(std::to_string(value.lVal)); return;
    case VT_BSTR: AppendJsonString(automation::BstrView(value.bstrVal), out); return;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      if (!value.punkVal) {
        out->append("null");
        return;
      }
      // A wrapper of this document's own page object goes back as its id, so script gets its own
      // object again; on id 0 it gets a handle like any other object.
      com::ComPtr<IPageObject> page_object;
      if (SUCCEEDED(value.punkVal->QueryInterface(IPageObject::iid, page_object.ReleaseAndGetVoidAddress())))
        if (const int32_t id = page_object->IdIn(this)) {
          out->append("{\"j\":" + std::to_string(id) + "}");
          return;
        }
      out->append("{\"o\":" + std::to_string(AddHandle(value.punkVal)) + "}");
      return;
    }
    default: break;
  }
  // Other numbers as numbers; anything else as its text.
  if (value.vt != VT_DATE && value.vt != VT_ERROR && SUCCEEDED(VariantChangeType(&direct, &value, 0, VT_R8))) {
    AppendNumber(direct.dblVal, out);
    return;
  }
  // Dates skip the number step, which would turn noon on 1899-12-31 into a bare 1.5.
  if (SUCCEEDED(VariantChangeType(&direct, &value, 0, VT_BSTR))) {
    AppendJsonString(automation::BstrView(direct.bstrVal), out);
    VariantClear(&direct);
    return;
  }
  out->append("{\"u\":1}");
}

// The caller owns what `out` receives and clears it; on false it holds nothing to free.
bool ScriptBridge::Document::ToVariant(const BridgeValue& value, VARIANT* out) {
  VariantInit(out);
  using Kind = BridgeValue::Kind;
  switch (value.kind) {
    case Kind::kUndefined: return true;
    case Kind::kNull: out->vt = VT_NULL; return true;
    case Kind::kBool:
      out->vt = VT_BOOL;
      out->boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
      return true;
    case Kind::kInt:
      out->vt = VT_I4;
      out->lVal = value.integer;
      return true;
    case Kind::kDouble:
      out->vt = VT_R8;
      out->dblVal = value.number;
      return true;
    case Kind::kString:
      out->bstrVal = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
      if (!out->bstrVal) return false;
      out->vt = VT_BSTR;
      return true;
    case Kind::kObject: {
      IUnknown* object = Object(value.integer);
      if (!object) return false;
      IDispatch* dispatch = nullptr;
      // QueryInterface has already added the reference that `out` takes over; the other branch
      // must add its own.
      if (SUCCEEDED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        out->vt = VT_DISPATCH;
        out->pdispVal = dispatch;
      } else {
        object->AddRef();
        out->vt = VT_UNKNOWN;
        out->punkVal = object;
      }
      return true;
    }
    case Kind::kScriptObject:
      if (value.integer <= 0) return false;
      out->vt = VT_DISPATCH;
      // Sharing this document with the wrapper requires that a shared_ptr already owns it.
      out->pdispVal = MakePageObject(shared_from_this(), value.integer).Detach();
      return out->pdispVal != nullptr;
  }
  return false;
}

// The code is written as a signed number: 0x80070005 becomes -2147024891.
std::string ErrorReply(HRESULT hr, std::u16string_view description) {
  std::string out = "{\"e\":" + std::to_string(hr) + ",\"d\":";
  AppendJsonString(description, &out);
  out.push_back('}');
  return out;
}

}  // namespace browser
