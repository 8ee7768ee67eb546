// The bridge between a page's script and our objects, without the web
// engine: it answers the page's requests (bridge_protocol.h) by calling our
// objects through IDispatch, hands our objects to the page as numbered
// handles, and wraps the page's own objects in IDispatch objects whose calls
// go back into the page.
//
// Handle 1 is the object the page sees as window.external. Handles, and the
// wrappers of the page's objects, belong to one document: NewDocument drops
// the handles and makes the old document's wrappers answer E_ABORT.
#pragma once

#include <automation/dispatch.h>
#include <automation/dispatch_table.h>
#include <browser/bridge_protocol.h>
#include <com/ptr.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// Runs calls on the page's objects.
class PageCalls {
 public:
  virtual ~PageCalls() = default;
  // Sends `message` (a {"c":...} reply) to the page and returns what the
  // page answered (a ret or err request); nothing when the page went away
  // or answered something else.
  virtual std::optional<BridgeRequest> CallPage(const std::string& message) = 0;
};

// Makes an object by programmatic identifier for `new ActiveXObject(progid)`.
using ObjectCreator = std::function<HRESULT(const std::u16string& progid, IDispatch** object)>;

// A member pages may not read: reading `name` (in any case) of an object
// that has the interface `iid` fails with E_ACCESSDENIED.
struct DeniedRead {
  IID iid;
  std::u16string name;
};

class ScriptBridge {
 public:
  ScriptBridge(PageCalls* page, ObjectCreator creator);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // What the page sees as window.external (handle 1); null: nothing.
  void SetExternal(IDispatch* external);
  void SetDeniedReads(std::vector<DeniedRead> denied) { denied_reads_ = std::move(denied); }
  // The event interfaces pages may attach handlers to, on the objects that
  // fire them.
  void SetEventInterfaces(std::vector<const automation::InterfaceInfo*> events) {
    event_interfaces_ = std::move(events);
  }
  // The reply to a page's request. ret and err are answers to calls into the
  // page, which the caller of CallPage takes; here they are an error.
  std::string Answer(const BridgeRequest& request);
  // A new document replaced the page's script.
  void NewDocument();

  class Document;

 private:
  // Each answers within the document the request came from, which stays
  // even when a new document replaces it during the call.
  std::string Get(Document& document, const BridgeRequest& request);
  std::string Put(Document& document, const BridgeRequest& request);
  std::string Call(Document& document, const BridgeRequest& request);
  std::string Create(Document& document, const BridgeRequest& request);
  std::string Enumerate(Document& document, const BridgeRequest& request);
  std::string Next(Document& document, const BridgeRequest& request);
  std::string Free(Document& document, const BridgeRequest& request);
  std::string Advise(Document& document, const BridgeRequest& request, bool attach);

  // Whether reading `name` of `object` is denied.
  bool Denied(IDispatch* object, const std::u16string& name) const;

  std::shared_ptr<Document> document_;
  std::vector<DeniedRead> denied_reads_;
  std::vector<const automation::InterfaceInfo*> event_interfaces_;
  ObjectCreator creator_;
  PageCalls* page_;
  com::ComPtr<IDispatch> external_;
};

}  // namespace browser
