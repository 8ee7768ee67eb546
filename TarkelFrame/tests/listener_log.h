// A listener of both frame broadcasts that writes each notification it gets
// into a shared log as "<name> Method(arg, ...)": numbers in decimal, texts
// in double quotes, interfaces as "object" or "null". A hook may act inside
// any notification (send commands, advise, unadvise, quit).
#pragma once

#include <interfaces/command_hub.h>

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>

#include <functional>
#include <string>
#include <vector>

namespace tarkel_frame_test {

using Log = std::vector<std::string>;

// Overload choice follows the static type of the argument, so each listener method must pass its
// parameters on unconverted.
inline std::string ArgText(LONG v) { return std::to_string(v); }
inline std::string ArgText(UINT v) { return std::to_string(v); }
// VARIANT_TRUE is -1, so a true flag is logged as "-1" and a false one as "0", never as a word.
inline std::string ArgText(VARIANT_BOOL v) { return std::to_string(v); }
// The text is converted to UTF-8 and put between the quotes as it is, with no escaping.
inline std::string ArgText(BSTR v) { return "\"" + automation::Bstr(automation::BstrView(v)).ToUtf8() + "\""; }
// Only tested against null: no method is called on the object and no reference is kept.
inline std::string ArgText(IDispatch* v) { return v ? "object" : "null"; }

// Builds the text by folding over the arguments from left to right. For OnMove with the id "Map",
// 10 and 20 the result is OnMove("Map", 10, 20); without arguments only the empty brackets remain.
template <class... Args>
std::string CallText(const char* method, const Args&... args) {
  std::string call = std::string(method) + "(";
  // Empty before the first argument and ", " after it. With no arguments the fold expands to
  // nothing and this is never read, hence the attribute.
  [[maybe_unused]] const char* separator = "";
  ((call += separator, call += ArgText(args), separator = ", "), ...);
  return call + ")";
}

// Where a listener writes: "<name> Method(args)" into the log, then the hook.
struct Journal {
  std::string name;
  // Not owned, and must outlive the listener. Listeners given the same log leave their entries in
  // the order of arrival.
  Log* log;
  // Runs inside each notification, after it is logged, with its text.
  std::function<void(const std::string& call)> hook;

  // Returns S_OK whatever the hook did, so the sender sees success from each listener.
  template <class... Args>
  HRESULT Note(const char* method, const Args&... args) {
    // A local copy, so the hook's text stays valid when a nested notification makes the log grow.
    const std::string call = CallText(method, args...);
    // Logged before the hook runs: a notification that the hook sets off appears after the one
    // that caused it.
    log->push_back(name + " " + call);
    // The hook gets the call without the listener's name. An empty hook is skipped, since calling
    // one would throw.
    if (hook) hook(call);
    return S_OK;
  }
};

// The application notifications, each logged.
class ApplicationLog : public automation::DualImpl<IApplicationListener> {
 public:
  // Arguments go on in the order of the interface: a listener named "a" logs ChangedPosition(5, 6)
  // as "a ChangedPosition(5, 6)".
  HRESULT ChangedPosition(LONG x, LONG y) override { return journal().Note("ChangedPosition", x, y); }
  HRESULT ChangedRealScale(LONG s) override { return journal().Note("ChangedRealScale", s); }
  HRESULT ChangedDisp() override { return journal().Note("ChangedDisp"); }
  HRESULT OnRequestRivurudev(VARIANT_BOOL b) override { return journal().Note("OnRequestRivurudev", b); }
  HRESULT OnCompletedRivurudev(VARIANT_BOOL b) override { return journal().Note("OnCompletedRivurudev", b); }
  HRESULT OnShowFunctionWindow(BSTR id, VARIANT_BOOL b) override {
    return journal().Note("OnShowFunctionWindow", id, b);
  }
  HRESULT OnShowPrintDialog(VARIANT_BOOL b) override { return journal().Note("OnShowPrintDialog", b); }
  HRESULT OnShowSpot(IDispatch* d, VARIANT_BOOL b) override { return journal().Note("OnShowSpot", d, b); }
  HRESULT OnAddSpot(IDispatch* d) override { return journal().Note("OnAddSpot", d); }
  HRESULT OnRemoveSpot(IDispatch* d) override { return journal().Note("OnRemoveSpot", d); }
  HRESULT OnActionSpot(IDispatch* d, LONG a) override { return journal().Note("OnActionSpot", d, a); }
  HRESULT OnAddHistory(LONG x, LONG y, LONG s, BSTR t) override { return journal().Note("OnAddHistory", x, y, s, t); }
  HRESULT OnBackHistory() override { return journal().Note("OnBackHistory"); }
  HRESULT OnForwardHistory() override { return journal().Note("OnForwardHistory"); }
  HRESULT OnUpdateHistory() override { return journal().Note("OnUpdateHistory"); }
  HRESULT OnAddFavorite(LONG x, LONG y, LONG s, BSTR t) override { return journal().Note("OnAddFavorite", x, y, s, t); }
  HRESULT OnRenameFavorite(BSTR a, BSTR b) override { return journal().Note("OnRenameFavorite", a, b); }
  HRESULT OnRemoveFavorite(BSTR t) override { return journal().Note("OnRemoveFavorite", t); }
  HRESULT OnUpdateFavorite() override { return journal().Note("OnUpdateFavorite"); }
  HRESULT OnNavigate(BSTR c) override { return journal().Note("OnNavigate", c); }
  HRESULT OnMoveMap(LONG a, LONG d, LONG t) override { return journal().Note("OnMoveMap", a, d, t); }
  HRESULT OnProcessRunning(LONG o) override { return journal().Note("OnProcessRunning", o); }

 protected:
  // Asked for at each notification, so the log and the hook stay with the class that implements
  // both interfaces.
  virtual Journal& journal() = 0;
};

// The window notifications, each logged.
class WindowLog : public automation::DualImpl<IWindowListener> {
 public:
  HRESULT OnCreate(BSTR id, UINT parent) override { return journal().Note("OnCreate", id, parent); }
  HRESULT OnDestroy(BSTR id) override { return journal().Note("OnDestroy", id); }
  HRESULT OnShow(BSTR id) override { return journal().Note("OnShow", id); }
  HRESULT OnHide(BSTR id) override { return journal().Note("OnHide", id); }
  HRESULT OnMove(BSTR id, LONG x, LONG y) override { return journal().Note("OnMove", id, x, y); }
  HRESULT OnResize(BSTR id, LONG cx, LONG cy) override { return journal().Note("OnResize", id, cx, cy); }
  HRESULT OnMaximize() override { return journal().Note("OnMaximize"); }
  HRESULT OnMinimize() override { return journal().Note("OnMinimize"); }
  HRESULT OnRestore() override { return journal().Note("OnRestore"); }

 protected:
  virtual Journal& journal() = 0;
};

// One object that can be advised on both connection points. Its entries from either go through one
// journal, so a single hook sees them all.
class ListenerLog : public com::Object<ApplicationLog, WindowLog> {
 public:
  ListenerLog(std::string name, Log* log) : journal_{std::move(name), log, nullptr} {}
  // An alias of the journal's hook, so a test can set it from outside. It is bound before journal_
  // is constructed, which is allowed because only the address is taken.
  std::function<void(const std::string& call)>& hook = journal_.hook;

 protected:
  // This one function overrides the pure virtual of both bases.
  Journal& journal() override { return journal_; }

 private:
  Journal journal_;
};

// Advises `sink` for `sink_iid` on the frame's connection point; the cookie.
inline DWORD AdviseOn(IUnknown* frame, const IID& sink_iid, IUnknown* sink) {
  com::ComPtr<IConnectionPoint> point;
  // The frame must be a connection point container and have a point for sink_iid, as the point is
  // used straight away.
  com::QueryTo<IConnectionPointContainer>(frame)->FindConnectionPoint(sink_iid, point.GetAddressOf());
  DWORD cookie = 0;
  point->Advise(sink, &cookie);
  return cookie;
}

// The cookie must come from AdviseOn with the same sink_iid, because cookies belong to one
// connection point. The result is that of Unadvise.
inline HRESULT UnadviseOn(IUnknown* frame, const IID& sink_iid, DWORD cookie) {
  com::ComPtr<IConnectionPoint> point;
  com::QueryTo<IConnectionPointContainer>(frame)->FindConnectionPoint(sink_iid, point.GetAddressOf());
  return point->Unadvise(cookie);
}

}  // namespace tarkel_frame_test
