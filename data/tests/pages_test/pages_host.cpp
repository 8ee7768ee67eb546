/*
 * Plays the application's side of a function page under test. Host is advised on the frame by its
 * site, copies the state it is told into the map and login objects, and calls the page's listener
 * by method name. The page's closing OnNavigate leaves its text in report_ for the test to read.
 * SearchObject logs the page's requests as text lines, and its Search succeeds if the page answers
 * two events while they are being raised.
 */
#include "pages_host.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <kernel/codepage.h>
#include <kernel/thread.h>
#include <user/user.h>

#include <algorithm>
#include <vector>

namespace pages_test {

HRESULT MapView::put_CacheSize(LONG value) {
  // A refused size leaves cache_mb as it was: after 200, a put of 5 fails and 200 still reads
  // back.
  if (value < 10) return E_FAIL;
  cache_mb = value;
  return S_OK;
}

HRESULT Login::get_bLoginStatus(VARIANT_BOOL* value) {
  if (!value) return E_POINTER;
  *value = logged_in ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// The frame is kept as a plain pointer, so it must stay alive until Detach.
void Host::Attach(zn_fakes::FakeFrame* frame) {
  frame_ = frame;
  frame->SetComponent(zn_fakes::FakeFrame::Component::TarkelMainMap, map->GetUnknown());
  frame->SetComponent(zn_fakes::FakeFrame::Component::Rivurudev, login->GetUnknown());
  SetSite(frame->site());
}

void Host::Detach() {
  // The site goes first, which ends the advise, so no notification arrives while the listener and
  // frame are being cleared.
  SetSite(nullptr);
  listener_.Reset();
  frame_ = nullptr;
}

HRESULT Host::get_ApplicationCmdPtr(IDispatch** value) {
  // Without a frame the answer is a null pointer with S_OK; otherwise the caller owns the added
  // reference.
  if (!value) return E_POINTER;
  // The frame's IDispatch is that of its command interface.
  *value = frame_ ? static_cast<IApplicationCommand*>(frame_) : nullptr;
  if (*value) (*value)->AddRef();
  return S_OK;
}

HRESULT Host::put_ApplicationListenerPtr(IDispatch* listener) {
  listener_ = listener;
  return S_OK;
}

void Host::Forward(const char16_t* name, std::initializer_list<VARIANT> args) {
  if (!listener_) return;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // A page need not handle every notification: one whose name the listener does not know is
  // dropped quietly.
  if (FAILED(listener_->GetIDsOfNames(GUID_NULL, names, 1, 0x400, &id)) || id == DISPID_UNKNOWN) return;
  std::vector<VARIANT> reversed(args.begin(), args.end());
  // Invoke expects the last argument first, so ChangedPosition(longitude, latitude) travels as
  // {latitude, longitude}.
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  listener_->Invoke(id, GUID_NULL, 0x400, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

namespace {
VARIANT Long(LONG v) {
  VARIANT out;
  out.vt = VT_I4;
  out.lVal = v;
  return out;
}
VARIANT Bool(VARIANT_BOOL v) {
  VARIANT out;
  out.vt = VT_BOOL;
  out.boolVal = v;
  return out;
}
}  // namespace

HRESULT Host::ChangedPosition(LONG longitude, LONG latitude) {
  // The map is updated before the page hears of it, so a handler that reads the map back sees the
  // new position.
  map->longitude = longitude;
  map->latitude = latitude;
  Forward(u"ChangedPosition", {Long(longitude), Long(latitude)});
  return S_OK;
}

HRESULT Host::ChangedRealScale(LONG scale) {
  map->scale = scale;
  Forward(u"ChangedRealScale", {Long(scale)});
  return S_OK;
}

HRESULT Host::ChangedDisp() {
  Forward(u"ChangedDisp", {});
  return S_OK;
}

HRESULT Host::OnRequestRivurudev(VARIANT_BOOL login) {
  Forward(u"OnRequestRivurudev", {Bool(login)});
  // The parameter hides the member of the same name, hence this->. The status is set before
  // completion is sent, so whoever reacts to completion reads the new one.
  this->login->logged_in = login == VARIANT_TRUE;
  if (frame_) frame_->CompletedRivurudev(login == VARIANT_TRUE ? VARIANT_TRUE : VARIANT_FALSE);
  return S_OK;
}

HRESULT Host::OnCompletedRivurudev(VARIANT_BOOL login) {
  Forward(u"OnCompletedRivurudev", {Bool(login)});
  return S_OK;
}

HRESULT Host::OnUpdateFavorite() {
  Forward(u"OnUpdateFavorite", {});
  return S_OK;
}

HRESULT Host::OnNavigate(BSTR command) {
  report_ = automation::BstrView(command);
  // The empty message wakes a loop waiting on this thread's queue, which can then notice the
  // report.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  return S_OK;
}

}  // namespace pages_test

namespace pages_test {

HRESULT SearchObject::Made(std::string what, LONG* index) {
  // One counter numbers every kind of object from 0, and a null index uses up no number and logs
  // nothing.
  if (!index) return E_POINTER;
  *index = next_++;
  asked.push_back(std::to_string(*index) + " " + what);
  return S_OK;
}

HRESULT SearchObject::CreatePropertyRestriction(VARIANT_BOOL, BSTR name, BSTR sign, VARIANT value, LONG* index) {
  VARIANT text;
  // VariantChangeType clears its destination first, so text must be initialised. The conversion
  // makes a number 13 and a string "13" log alike.
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return E_INVALIDARG;
  const std::string line = "PR " + kernel::Utf16ToUtf8Lossy(automation::BstrView(name)) + " " +
                           kernel::Utf16ToUtf8Lossy(automation::BstrView(sign)) + " " +
                           kernel::Utf16ToUtf8Lossy(automation::BstrView(text.bstrVal));
  VariantClear(&text);
  return Made(line, index);
}

HRESULT SearchObject::CreateAroundRestriction(VARIANT_BOOL, LONG latitude, LONG longitude, LONG radius, LONG* index) {
  return Made("AR " + std::to_string(latitude) + " " + std::to_string(longitude) + " " + std::to_string(radius), index);
}

HRESULT SearchObject::CreateRestrictionset(VARIANT_BOOL, LONG count, LONG* index) {
  return Made("RS " + std::to_string(count), index);
}

HRESULT SearchObject::CreateRestriction(BSTR kind, LONG index, LONG* restriction) {
  return Made(kernel::Utf16ToUtf8Lossy(automation::BstrView(kind)) + " of " + std::to_string(index), restriction);
}

HRESULT SearchObject::RegisterRestrictionset(LONG set, LONG restriction, LONG* result) {
  if (!result) return E_POINTER;
  asked.push_back("register " + std::to_string(restriction) + " in " + std::to_string(set));
  *result = 0;
  return S_OK;
}

void SearchObject::Raise(DISPID id) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  events_.Fire(
      [&](IDispatch* sink) { sink->Invoke(id, GUID_NULL, 0x400, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr); });
}

HRESULT SearchObject::Search(LONG set, BSTR request, LONG* result) {
  if (!result) return E_POINTER;
  asked.push_back("search " + std::to_string(set) + " " + kernel::Utf16ToUtf8Lossy(automation::BstrView(request)));
  // Answers left from an earlier search must not count; the page has to set both again during the
  // events below.
  connect_ = disconnect_ = 0;
  Raise(1);
  // Raise returns after the sinks have run, so connect_ already holds the page's answer. Anything
  // but 1 ends with -2 and leaves result_ untouched.
  if (connect_ != 1) {
    *result = -2;
    return S_OK;
  }
  // Stored before the second event, so its handler can already read ResultXml.
  result_ = reply;
  Raise(2);
  *result = disconnect_ == 1 ? 0 : -3;
  return S_OK;
}

HRESULT SearchObject::get_ResultXml(BSTR* xml) { return automation::CopyTextOut(result_, xml); }

HRESULT SearchObject::put_ConnectResult(LONG result) {
  connect_ = result;
  return S_OK;
}

HRESULT SearchObject::put_DisconnectResult(LONG result) {
  disconnect_ = result;
  return S_OK;
}

}  // namespace pages_test
