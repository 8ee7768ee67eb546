/*
 * Answers the page's requests against the objects whose handles its document holds. Answer picks a
 * method by op; that method checks the fields, finds the object by handle, converts the arguments
 * to VARIANTs, calls through IDispatch and writes the result or error as reply JSON. Objects in a
 * result become new handles, which the page uses in later requests and gives back with free.
 * Handles and event connections belong to the Document, which NewDocument replaces, while the
 * external object and the settings stay with the bridge.
 */
#include <automation/bstr.h>
#include <automation/enum_variant.h>
#include <automation/variant.h>
#include <browser/script_bridge.h>

#include <algorithm>
#include <vector>

#include "bridge_document.h"

namespace browser {
namespace {

// A field of the wrong kind counts as missing, so callers test one pointer for both.
const BridgeValue* Field(const BridgeRequest& request, size_t index, BridgeValue::Kind kind) {
  return index < request.fields.size() && request.fields[index].kind == kind ? &request.fields[index] : nullptr;
}

// VARIANTs cleared when they go.
class VariantList {
 public:
  // Initialised at once, so the destructor can clear the whole list even when filling it stopped
  // halfway.
  explicit VariantList(size_t count) : items_(count) {
    for (VARIANT& v : items_) VariantInit(&v);
  }
  ~VariantList() {
    for (VARIANT& v : items_) VariantClear(&v);
  }
  // A copy would share strings and references with the first list, and both would clear them.
  VariantList(const VariantList&) = delete;
  VariantList& operator=(const VariantList&) = delete;
  VARIANT* data() { return items_.data(); }
  VARIANT& operator[](size_t i) { return items_[i]; }
  size_t size() const { return items_.size(); }

 private:
  std::vector<VARIANT> items_;
};

// Invokes `name` on `object` with `args` (first argument first) and the
// reply: the result, or the error with the object's description.
struct Invocation {
  HRESULT hr = S_OK;
  VARIANT result;
  std::u16string description;
  // Starts empty, so clearing is harmless when the call never wrote a result.
  Invocation() { VariantInit(&result); }
  ~Invocation() { VariantClear(&result); }
};

// An empty name means the object's default member, DISPID_VALUE. The call takes the values out of
// `args` and leaves them empty, so a caller that tries again must convert them anew.
void InvokeByName(IDispatch* object, const std::u16string& name, WORD flags, VariantList& args, bool put,
                  Invocation* out) {
  DISPID id = DISPID_VALUE;
  if (!name.empty()) {
    // Looked up as a C string, a name with a NUL would name the member
    // before the NUL, past the denied reads.
    if (name.find(u'\0') != std::u16string::npos) {
      out->hr = DISP_E_UNKNOWNNAME;
      return;
    }
    // GetIDsOfNames takes pointers to writable strings, hence the copy.
    std::u16string copy = name;
    LPOLESTR names[] = {copy.data()};
    out->hr = object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(out->hr)) return;
    if (id == DISPID_UNKNOWN) {
      out->hr = DISP_E_UNKNOWNNAME;
      return;
    }
  }
  // DISPPARAMS take the arguments last first.
  VariantList reversed(args.size());
  // Moves each value: the plain assignment carries over its string or reference, and VariantInit
  // then forgets the source without releasing it, so only `reversed` clears it. Arguments 1, 2, 3
  // end up as 3, 2, 1.
  for (size_t i = 0; i < args.size(); ++i) {
    reversed[args.size() - 1 - i] = args[i];
    VariantInit(&args[i]);
  }
  // A property put must pass the new value as an argument named DISPID_PROPERTYPUT; other calls
  // have no named arguments.
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), put ? &put_id : nullptr, static_cast<UINT>(reversed.size()), put ? 1u : 0u};
  EXCEPINFO excep{};
  UINT arg_error = 0;
  out->hr = object->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, put ? nullptr : &out->result, &excep,
                           &arg_error);
  if (out->hr == DISP_E_EXCEPTION) {
    // The object's own failure code says more than DISP_E_EXCEPTION and replaces it; an scode that
    // is no failure leaves the general code standing.
    out->description = automation::BstrView(excep.bstrDescription);
    if (FAILED(excep.scode)) out->hr = excep.scode;
  }
  // The caller of Invoke owns these strings. SysFreeString accepts null, so the ones not set need
  // no test.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
}

}  // namespace

ScriptBridge::ScriptBridge(PageCalls* page, ObjectCreator creator)
    : document_(std::make_shared<Document>(page)), creator_(std::move(creator)), page_(page) {}

ScriptBridge::~ScriptBridge() = default;

// Kept in external_ as well, because NewDocument has to enter it as handle 1 of the next document.
void ScriptBridge::SetExternal(IDispatch* external) {
  external_ = external;
  document_->SetHandle(1, external);
}

// The handles of the old document mean nothing in the new one. A call still running keeps the old
// document alive until its reply is written.
void ScriptBridge::NewDocument() {
  document_ = std::make_shared<Document>(page_);
  document_->SetHandle(1, external_.Get());
}

std::string ScriptBridge::Answer(const BridgeRequest& request) {
  // The document may change while a call runs; the handles the reply names
  // must be the ones of the document the call came from. hello, ret and err
  // are for the browser, which answers them itself.
  const std::shared_ptr<Document> keep = document_;
  switch (request.op) {
    case BridgeOp::kGet: return Get(*keep, request);
    case BridgeOp::kPut: return Put(*keep, request);
    case BridgeOp::kCall: return Call(*keep, request);
    case BridgeOp::kNew: return Create(*keep, request);
    case BridgeOp::kEnum: return Enumerate(*keep, request);
    case BridgeOp::kNext: return Next(*keep, request);
    case BridgeOp::kFree: return Free(*keep, request);
    case BridgeOp::kAdvise: return Advise(*keep, request, true);
    case BridgeOp::kUnadvise: return Advise(*keep, request, false);
    case BridgeOp::kHello:
    case BridgeOp::kReturn:
    case BridgeOp::kError: break;
  }
  // Reached by the three ops listed last, which have no answer here.
  return ErrorReply(E_UNEXPECTED);
}

namespace {

// The object and member a get, put or call names; empty when the request
// names none the document has.
struct Target {
  com::ComPtr<IDispatch> object;
  std::u16string name;
};

// Field 0 is the object's handle and field 1 the member's name. The target holds its own
// reference, so the object outlives a free of its handle that arrives during the call.
std::optional<Target> FindTarget(const ScriptBridge::Document& document, const BridgeRequest& request) {
  const BridgeValue* handle = Field(request, 0, BridgeValue::Kind::kObject);
  const BridgeValue* name = Field(request, 1, BridgeValue::Kind::kString);
  IUnknown* object = handle ? document.Object(handle->integer) : nullptr;
  Target target;
  if (!name || !object || FAILED(object->QueryInterface(IID_IDispatch, target.object.ReleaseAndGetVoidAddress())))
    return std::nullopt;
  target.name = name->text;
  return target;
}

// Converts the fields from `first` on; false when one names a handle the
// document does not have.
bool Arguments(ScriptBridge::Document& document, const BridgeRequest& request, size_t first, VariantList* args) {
  // `args` must already have one slot for each field from `first` on. After a failure the
  // converted ones stay in the list, which clears them.
  for (size_t i = first; i < request.fields.size(); ++i)
    if (!document.ToVariant(request.fields[i], &(*args)[i - first])) return false;
  return true;
}

// A success is {"r":value}; a put leaves the result empty and is answered the same way.
std::string ResultReply(ScriptBridge::Document& document, const Invocation& call) {
  if (FAILED(call.hr)) return ErrorReply(call.hr, call.description);
  std::string out = "{\"r\":";
  document.AppendValue(call.result, &out);
  out.push_back('}');
  return out;
}

}  // namespace

// A read is denied only when the name matches, ASCII case aside, and the object also has the
// interface listed with it; the same name on other objects stays readable.
bool ScriptBridge::Denied(IDispatch* object, const std::u16string& name) const {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (const DeniedRead& denied : denied_reads_) {
    if (!std::equal(name.begin(), name.end(), denied.name.begin(), denied.name.end(),
                    [&](char16_t a, char16_t b) { return lower(a) == lower(b); }))
      continue;
    com::ComPtr<IUnknown> has;
    if (SUCCEEDED(object->QueryInterface(denied.iid, has.ReleaseAndGetVoidAddress()))) return true;
  }
  return false;
}

// A property's value, or word that the member is a method: the page's proxy
// cannot tell `obj.Name` from `obj.Name()` until it is called.
std::string ScriptBridge::Get(Document& document, const BridgeRequest& request) {
  const std::optional<Target> target = FindTarget(document, request);
  if (!target || request.fields.size() != 2) return ErrorReply(E_INVALIDARG);
  // Tested before the call, since Invoke would already run the getter.
  if (Denied(target->object.Get(), target->name)) return ErrorReply(E_ACCESSDENIED);
  VariantList none(0);
  Invocation call;
  InvokeByName(target->object.Get(), target->name, DISPATCH_PROPERTYGET, none, false, &call);
  // A method, or a property that needs arguments, refuses a bare read with one of these codes. The
  // page then gets the "m" reply and sends a call once it has the arguments.
  if (call.hr == DISP_E_MEMBERNOTFOUND || call.hr == DISP_E_BADPARAMCOUNT || call.hr == DISP_E_PARAMNOTOPTIONAL)
    return "{\"m\":1}";
  return ResultReply(document, call);
}

std::string ScriptBridge::Put(Document& document, const BridgeRequest& request) {
  const std::optional<Target> target = FindTarget(document, request);
  if (!target || request.fields.size() != 3) return ErrorReply(E_INVALIDARG);
  VariantList value(1);
  if (!Arguments(document, request, 2, &value)) return ErrorReply(E_INVALIDARG);
  // Noted now, because InvokeByName empties `value`.
  const bool object = value[0].vt == VT_DISPATCH || value[0].vt == VT_UNKNOWN;
  Invocation call;
  InvokeByName(target->object.Get(), target->name, DISPATCH_PROPERTYPUT, value, true, &call);
  // An object may only be taken by reference.
  if (object && call.hr == DISP_E_MEMBERNOTFOUND) {
    // The first try took the value, so the same field is converted a second time.
    VariantList again(1);
    Arguments(document, request, 2, &again);
    InvokeByName(target->object.Get(), target->name, DISPATCH_PROPERTYPUTREF, again, true, &call);
  }
  return ResultReply(document, call);
}

std::string ScriptBridge::Call(Document& document, const BridgeRequest& request) {
  const std::optional<Target> target = FindTarget(document, request);
  if (!target) return ErrorReply(E_INVALIDARG);
  // Needed here as in Get: the call below also allows a property get, so obj.Name() would
  // otherwise read what obj.Name may not.
  if (Denied(target->object.Get(), target->name)) return ErrorReply(E_ACCESSDENIED);
  // FindTarget has found fields 0 and 1, so the subtraction cannot wrap.
  VariantList args(request.fields.size() - 2);
  if (!Arguments(document, request, 2, &args)) return ErrorReply(E_INVALIDARG);
  Invocation call;
  // A property with arguments (a collection's Item) is called like a method.
  InvokeByName(target->object.Get(), target->name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, false, &call);
  return ResultReply(document, call);
}

std::string ScriptBridge::Create(Document& document, const BridgeRequest& request) {
  const BridgeValue* progid = Field(request, 0, BridgeValue::Kind::kString);
  // Without a creator the page can make no objects, and the request fails like a malformed one.
  if (!progid || request.fields.size() != 1 || !creator_) return ErrorReply(E_INVALIDARG);
  com::ComPtr<IDispatch> object;
  const HRESULT hr = creator_(progid->text, object.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return ErrorReply(hr);
  // A creator may report success and still give no object; a handle must not be made for null.
  if (!object) return ErrorReply(E_UNEXPECTED);
  // The document takes the object under a new handle; the first one in a document is answered as
  // {"r":{"o":2}}.
  return "{\"r\":{\"o\":" + std::to_string(document.AddHandle(object.Get())) + "}}";
}

// The collection's enumerator, from its _NewEnum member.
std::string ScriptBridge::Enumerate(Document& document, const BridgeRequest& request) {
  const BridgeValue* handle = Field(request, 0, BridgeValue::Kind::kObject);
  IUnknown* object = handle && request.fields.size() == 1 ? document.Object(handle->integer) : nullptr;
  com::ComPtr<IDispatch> collection;
  if (!object || FAILED(object->QueryInterface(IID_IDispatch, collection.ReleaseAndGetVoidAddress())))
    return ErrorReply(E_INVALIDARG);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Called by its fixed DISPID, so no name lookup is needed. Both flags are passed because
  // collections declare the member as a method or as a property.
  HRESULT hr = collection->Invoke(DISPID_NEWENUM, GUID_NULL, LOCALE_USER_DEFAULT,
                                  DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
  com::ComPtr<IEnumVARIANT> items;
  if (SUCCEEDED(hr))
    hr = (result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH) && result.punkVal
             ? result.punkVal->QueryInterface(IID_IEnumVARIANT, items.ReleaseAndGetVoidAddress())
             : DISP_E_TYPEMISMATCH;
  // Only after the query above, since the result may hold the sole reference to the enumerator;
  // `items` now has its own.
  VariantClear(&result);
  if (FAILED(hr)) return ErrorReply(hr);
  // The enumerator gets a handle of its own, which next requests name and free drops, apart from
  // the collection's.
  return "{\"r\":{\"o\":" + std::to_string(document.AddHandle(items.Get())) + "}}";
}

// One item for each request; the enumerator keeps the position between them.
std::string ScriptBridge::Next(Document& document, const BridgeRequest& request) {
  const BridgeValue* handle = Field(request, 0, BridgeValue::Kind::kObject);
  IUnknown* object = handle && request.fields.size() == 1 ? document.Object(handle->integer) : nullptr;
  com::ComPtr<IEnumVARIANT> items;
  if (!object || FAILED(object->QueryInterface(IID_IEnumVARIANT, items.ReleaseAndGetVoidAddress())))
    return ErrorReply(E_INVALIDARG);
  Invocation next;
  ULONG fetched = 0;
  next.hr = items->Next(1, &next.result, &fetched);
  // Asked for one item, an enumerator returns S_FALSE when it has none left; a success that
  // fetched nothing is also taken as the end. Failures go on to ResultReply.
  if (next.hr == S_FALSE || (SUCCEEDED(next.hr) && fetched == 0)) return "{\"end\":1}";
  return ResultReply(document, next);
}

// Takes any number of handles in one request and skips fields of other kinds. The reply is the
// same whatever was dropped.
std::string ScriptBridge::Free(Document& document, const BridgeRequest& request) {
  for (const BridgeValue& field : request.fields)
    if (field.kind == BridgeValue::Kind::kObject) document.Drop(field.integer);
  return "{\"r\":{\"u\":1}}";
}

// Attaches the page's function to the object's event, or detaches it; true
// when the object fires an event of that name.
std::string ScriptBridge::Advise(Document& document, const BridgeRequest& request, bool attach) {
  const BridgeValue* handle = Field(request, 0, BridgeValue::Kind::kObject);
  const BridgeValue* name = Field(request, 1, BridgeValue::Kind::kString);
  const BridgeValue* function = Field(request, 2, BridgeValue::Kind::kScriptObject);
  IUnknown* object = handle && request.fields.size() == 3 ? document.Object(handle->integer) : nullptr;
  if (!object || !name || !function) return ErrorReply(E_INVALIDARG);
  // An object without connection points leaves nothing to search, and the page gets false, not an
  // error.
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(object);
  for (const automation::InterfaceInfo* events : container ? event_interfaces_ : decltype(event_interfaces_)()) {
    // The interfaces are tried in list order. One that lacks the event, or for which there is no
    // sink, passes the search on to the next.
    const std::u16string event = EventSink::EventName(*events, name->text);
    if (event.empty()) continue;
    com::ComPtr<IConnectionPoint> point;
    // When detaching, the point stays null, so Events can only find a sink advised earlier and
    // makes no new connection.
    if (attach) container->FindConnectionPoint(*events->iid, point.ReleaseAndGetAddressOf());
    EventSink* sink = document.Events(handle->integer, *events, point.Get());
    if (!sink) continue;
    if (!attach) {
      // The sink stays advised even when its last function goes; its connection ends when the
      // handle is dropped or the document ends.
      sink->Detach(event, function->integer);
      return R"({"r":true})";
    }
    // The list releases its reference at the end of this pass; the sink keeps the function in a
    // ComPtr of its own.
    VariantList handler(1);
    if (!document.ToVariant(*function, &handler[0]) || handler[0].vt != VT_DISPATCH) return ErrorReply(E_INVALIDARG);
    sink->Attach(event, function->integer, handler[0].pdispVal);
    return R"({"r":true})";
  }
  return R"({"r":false})";
}

}  // namespace browser
