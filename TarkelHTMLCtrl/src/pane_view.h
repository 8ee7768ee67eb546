// The web view the pane shows its pages in. The pane reaches it through this
// seam, so that its own rules can be tested without a web engine.
#pragma once

#include <browser/web_browser.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarkel_html {

class PaneView {
 public:
  virtual ~PaneView() = default;
  virtual HRESULT Navigate(const std::u16string& url) = 0;
  virtual HRESULT TranslateAccelerator(const MSG* message) = 0;
  // Pages under `folder` are the trusted ones from now on.
  virtual void SetTrustedFolder(const std::filesystem::path& folder) = 0;
  // Puts the view over its window again, after the window was moved or shown.
  virtual void Place() = 0;
  // The child window the view fills.
  virtual HWND window() const = 0;
};

// Makes the view in a child window of `parent` at `rect`; null when it
// cannot be made.
using PaneViewFactory =
    std::function<std::unique_ptr<PaneView>(HWND parent, const RECT& rect, browser::BrowserOptions options)>;

// The web engine's view.
std::unique_ptr<PaneView> MakeWebView(HWND parent, const RECT& rect, browser::BrowserOptions options);

// Replaces the web engine's view in tests; an empty function restores it.
void SetPaneViewFactoryForTesting(PaneViewFactory factory);
const PaneViewFactory& CurrentPaneViewFactory();

}  // namespace tarkel_html
