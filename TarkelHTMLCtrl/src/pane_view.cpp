#include "pane_view.h"

namespace tarkel_html {
namespace {

class WebView : public PaneView {
 public:
  explicit WebView(std::unique_ptr<browser::WebBrowser> browser) : browser_(std::move(browser)) {}
  HRESULT Navigate(const std::u16string& url) override { return browser_->Navigate(url); }
  HRESULT TranslateAccelerator(const MSG* message) override { return browser_->TranslateAccelerator(message); }
  void SetTrustedFolder(const std::filesystem::path& folder) override { browser_->SetTrustedFolder(folder); }
  void Place() override { browser_->Place(); }
  HWND window() const override { return browser_->window(); }

 private:
  std::unique_ptr<browser::WebBrowser> browser_;
};

PaneViewFactory& Factory() {
  static PaneViewFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<PaneView> MakeWebView(HWND parent, const RECT& rect, browser::BrowserOptions options) {
  std::unique_ptr<browser::WebBrowser> browser = browser::WebBrowser::Create(parent, rect, std::move(options));
  if (!browser) return nullptr;
  return std::make_unique<WebView>(std::move(browser));
}

void SetPaneViewFactoryForTesting(PaneViewFactory factory) { Factory() = std::move(factory); }

const PaneViewFactory& CurrentPaneViewFactory() {
  static const PaneViewFactory real = MakeWebView;
  return Factory() ? Factory() : real;
}

}  // namespace tarkel_html
