/*
 * Carries events fired by one of our objects to the functions the page attached. Attach files a
 * function under an event name, and Invoke maps the fired DISPID to its member's name and calls
 * the functions filed under it. Names are compared exactly there, so callers first pass the page's
 * spelling through EventName.
 */
#include "event_sink.h"

#include <algorithm>

namespace browser {
namespace {

// Folds ASCII letters only. The last test refuses a longer name that merely begins with ours.
bool SameName(const char* ours, const std::u16string& theirs) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  size_t i = 0;
  for (; ours[i]; ++i)
    if (i >= theirs.size() || lower(static_cast<unsigned char>(ours[i])) != lower(theirs[i])) return false;
  return i == theirs.size();
}

}  // namespace

std::u16string EventSink::EventName(const automation::InterfaceInfo& events, const std::u16string& name) {
  for (size_t i = 0; i < events.member_count; ++i) {
    const char* member = events.members[i].name;
    if (SameName(member, name)) return std::u16string(member, member + std::char_traits<char>::length(member));
  }
  return std::u16string();
}

void EventSink::Attach(const std::u16string& event, int32_t id, IDispatch* handler) {
  // A function attached twice to one event runs once, as in the browsers.
  for (const Handler& h : handlers_)
    if (h.event == event && h.id == id) return;
  handlers_.push_back(Handler{event, id, handler});
}

// Matches by page object id, not by pointer, since each request may bring a new wrapper for the
// same function.
void EventSink::Detach(const std::u16string& event, int32_t id) {
  std::erase_if(handlers_, [&](const Handler& h) { return h.event == event && h.id == id; });
}

HRESULT EventSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT EventSink::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return automation::TableGetIDsOfNames(events_, names, count, ids);
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  const automation::MemberInfo* member = nullptr;
  for (size_t i = 0; i < events_.member_count && !member; ++i)
    if (events_.members[i].dispid == id) member = &events_.members[i];
  if (!member) return DISP_E_MEMBERNOTFOUND;
  // The interface's own spelling, the same that EventName gives for Attach.
  const std::u16string event(member->name, member->name + std::char_traits<char>::length(member->name));
  // A handler may attach or detach others while it runs.
  std::vector<com::ComPtr<IDispatch>> functions;
  for (const Handler& h : handlers_)
    if (h.event == event) functions.push_back(h.function);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // The handlers' results are dropped: one that fails neither stops the others nor reaches the
  // object that fired the event.
  for (const auto& function : functions)
    function->Invoke(DISPID_VALUE, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params ? params : &none, nullptr,
                     nullptr, nullptr);
  return S_OK;
}

// A connection point may ask the sink for the event interface itself; as that is a dispatch
// interface, the IDispatch pointer serves for it.
HRESULT EventSink::QueryOther(REFIID riid, void** ppv) {
  if (riid != *events_.iid) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

}  // namespace browser
