/*
 * Lets our objects use a script object of the page through IDispatch. A caller first turns a
 * member name into a DISPID with GetIDsOfNames; Invoke turns it back into the name, sends the page
 * a JSON message and converts the answer into an HRESULT and a VARIANT. The numbers come from a
 * name table in each wrapper, so a DISPID is good only for the object that gave it.
 */
#include "script_object.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/object.h>

#include <string>
#include <vector>

#include "bridge_document.h"

namespace browser {
namespace {

class PageObject : public com::Object<IDispatch, IPageObject> {
 public:
  PageObject(std::weak_ptr<ScriptBridge::Document> document, int32_t id) : document_(std::move(document)), id_(id) {}

  // 0 means the object is not one of `document`, where its id would name something else.
  int32_t IdIn(const ScriptBridge::Document* document) override { return document_.lock().get() == document ? id_ : 0; }

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }

  // Script objects take any name; whether the page has the member shows when
  // it is invoked.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    for (UINT i = 0; i < count; ++i) {
      const std::u16string name = names[i] ? names[i] : u"";
      if (name.empty()) {
        ids[i] = DISPID_VALUE;
        continue;
      }
      // A known name gets its old number and a new one goes to the end, so numbers already given
      // stay valid: with "a" and "b" known, "b" is 2 and "c" becomes 3.
      DISPID id = 1;
      while (id <= static_cast<DISPID>(names_.size()) && names_[id - 1] != name) ++id;
      if (id > static_cast<DISPID>(names_.size())) names_.push_back(name);
      ids[i] = id;
    }
    return S_OK;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT*) override {
    // Held for the whole call: the page may change documents while it runs, and the answer still
    // has to be converted by this one.
    const std::shared_ptr<ScriptBridge::Document> document = document_.lock();
    if (!document) return E_ABORT;
    std::u16string name;
    if (id != DISPID_VALUE) {
      if (id < 1 || id > static_cast<DISPID>(names_.size())) return DISP_E_MEMBERNOTFOUND;
      name = names_[id - 1];
    }
    // The page gets one kind even when several flags are set: a put by reference goes as a put
    // (4), and method with property get goes as a method (1).
    const WORD kind = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? DISPATCH_PROPERTYPUT
                      : (flags & DISPATCH_METHOD)                                ? DISPATCH_METHOD
                                                                                 : DISPATCH_PROPERTYGET;
    const UINT count = params ? params->cArgs : 0;
    // Calling page function 7 without arguments sends {"c":7,"n":"","k":1,"a":[]}; the empty name
    // stands for the object itself.
    std::string message = "{\"c\":" + std::to_string(id_) + ",\"n\":";
    AppendJsonString(name, &message);
    message += ",\"k\":" + std::to_string(kind) + ",\"a\":[";
    // DISPPARAMS hold the arguments last first; the page takes them in order.
    for (UINT i = 0; i < count; ++i) {
      if (i) message.push_back(',');
      document->AppendValue(params->rgvarg[count - 1 - i], &message);
    }
    message += "]}";
    const std::optional<BridgeRequest> answer = document->page()->CallPage(message);
    if (!answer) return E_ABORT;
    if (answer->op == BridgeOp::kError) {
      const std::u16string text = answer->fields.empty() ? std::u16string() : answer->fields.front().text;
      if (excep) {
        *excep = EXCEPINFO{};
        // Filled even when a more exact code is returned below, so the description is there for
        // either. The string passes to the caller, who frees it.
        excep->scode = DISP_E_EXCEPTION;
        excep->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      }
      // The page answers a missing member with the number of DISP_E_MEMBERNOTFOUND.
      if (answer->fields.size() > 1 && answer->fields[1].kind == BridgeValue::Kind::kInt)
        return answer->fields[1].integer;
      return DISP_E_EXCEPTION;
    }
    if (answer->op != BridgeOp::kReturn || answer->fields.size() > 1) return E_UNEXPECTED;
    if (!result) return S_OK;
    VARIANT value;
    if (answer->fields.empty()) {
      // A return without a field is a call without a value, and the result becomes VT_EMPTY.
      VariantInit(&value);
    } else if (!document->ToVariant(answer->fields.front(), &value)) {
      return DISP_E_TYPEMISMATCH;
    }
    // Cleared only once the answer has been converted, so a failure leaves the caller's result as
    // it was. It must come in as an initialised VARIANT.
    VariantClear(result);
    *result = value;
    return S_OK;
  }

 private:
  // Weak, because the document's event sinks hold page objects: a shared pointer back would form a
  // cycle and keep the document alive.
  const std::weak_ptr<ScriptBridge::Document> document_;
  const int32_t id_;
  std::vector<std::u16string> names_;  // DISPID n is names_[n - 1]
};

}  // namespace

com::ComPtr<IDispatch> MakePageObject(const std::shared_ptr<ScriptBridge::Document>& document, int32_t id) {
  return com::Make<PageObject>(document, id);
}

}  // namespace browser
