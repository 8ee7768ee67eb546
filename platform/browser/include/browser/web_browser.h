// The web browser control: a web engine view inside a child window of ours.
//
// Pages it trusts (those under the trusted folder, and built-in pages served
// by the res: scheme) see `window.external` as our object: reading,
// setting and calling its members goes through IDispatch synchronously, our
// objects come back as proxies of their own, collections work with for-of,
// and `new ActiveXObject(progid)` makes our objects. Objects a page hands us
// become IDispatch objects whose members run as script in the page. Any
// other page, and frames from elsewhere, see nothing of it, and the view
// never shows another page: web addresses go to the desktop's browser.
// Pages handle our objects' events with attachEvent and detachEvent.
#pragma once

#include <automation/dispatch.h>
#include <browser/script_bridge.h>
#include <user/message.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser {

struct BrowserOptions {
  // What trusted pages see as window.external.
  com::ComPtr<IDispatch> external;
  // Pages under this folder are trusted.
  std::filesystem::path trusted_folder;
  // Built-in pages: the bytes of the HTML document at a res: address's path
  // ("res:///lib/x.so/209" asks for "/lib/x.so/209"), nothing when none.
  std::function<std::optional<std::string>(const std::string& path)> resource;
  // Makes objects for `new ActiveXObject`; by default through the class
  // table, by programmatic identifier.
  ObjectCreator creator;
  // Opens an address the view does not show; by default the desktop's
  // browser.
  std::function<void(const std::string& url)> open_elsewhere;
  // The event interfaces whose events pages may handle: on an object that
  // fires one, `object.attachEvent(name, function)` runs the function with
  // the event's arguments, `object.detachEvent(name, function)` stops it.
  std::vector<const automation::InterfaceInfo*> event_interfaces;
  // Members of our objects pages may not read.
  std::vector<DeniedRead> denied_reads;
  // Told when a new trusted document in the view starts using the bridge,
  // before its script runs further.
  std::function<void()> new_document;
  // Sees each key message meant for the page first (WM_KEYDOWN, WM_KEYUP
  // with a virtual key); answering true keeps it from the page.
  std::function<bool(const MSG& message)> key_filter;
};

class WebBrowser {
 public:
  // Registers the address schemes the view uses; call once before the Qt
  // application exists (before the Qt presenter).
  static void PrepareProcess();

  // Makes the view in a new child window of `parent` at `rect` (parent's
  // client coordinates); null when there is no Qt presenter on this thread
  // or the window could not be made.
  static std::unique_ptr<WebBrowser> Create(HWND parent, const RECT& rect, BrowserOptions options);
  ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  // The child window the view fills.
  HWND window() const;
  // Shows a trusted page (S_OK); hands an http or https address to the
  // desktop's browser (S_FALSE); refuses anything else (E_ACCESSDENIED).
  HRESULT Navigate(const std::u16string& url);
  // Trusts pages under `folder` instead, from the next page on.
  void SetTrustedFolder(const std::filesystem::path& folder);
  // The view's own accelerator keys: it has none, so S_FALSE.
  HRESULT TranslateAccelerator(const MSG* message);
  // Puts the view over the child window again; the owner calls it when it
  // moved the window's parent without resizing the child window.
  void Place();

  class Impl;

 private:
  explicit WebBrowser(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace browser
