#include <browser/web_browser.h>
#include <com/activation.h>
#include <shell/open_url.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/nested_loop.h>
#include <user/qt_keys.h>
#include <user/qt_presenter.h>
#include <user/window.h>
#include <user/window_state.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <utility>
#include <vector>

#include "bridge_document.h"
#include "trust.h"

extern const char kExternalScript[];

namespace browser {
namespace {

constexpr char kBridgeScheme[] = "zn-bridge";
constexpr char kResourceScheme[] = "res";
constexpr char16_t kWindowClass[] = u"ZnWebBrowser";

void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const std::string& body) {
  auto* buffer = new QBuffer(job);
  buffer->setData(body.data(), static_cast<qsizetype>(body.size()));
  buffer->open(QIODevice::ReadOnly);
  job->reply(type, buffer);
}

// 128 bits from the system's random source, as 32 hexadecimal digits.
QString NewSecret() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString text;
  for (quint32 word : words) text += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
  return text;
}

HRESULT CreateByProgId(const std::u16string& progid, IDispatch** object) {
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(progid.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(object));
}

}  // namespace

class WebBrowser::Impl : public PageCalls {
 public:
  Impl(HWND window, BrowserOptions options);
  ~Impl() override;

  HWND window() const { return window_; }
  HRESULT Navigate(const QUrl& url);
  void Place();
  void Focus();
  void SetTrustedFolder(const std::filesystem::path& folder);
  void WindowGone();

  // A request from the page to the bridge scheme.
  void Answer(QWebEngineUrlRequestJob* job);
  // A request for a built-in page.
  void Serve(QWebEngineUrlRequestJob* job);
  // Whether the view may show `url` in its main frame; other web addresses
  // go to the desktop's browser.
  bool MayShow(const QUrl& url);
  // A key for the page: false when the key filter took it.
  bool PassKey(QKeyEvent* event);
  // The page's document went: every call into it ends.
  void AbortCalls();

  std::optional<BridgeRequest> CallPage(const std::string& message) override;

 private:
  // One call into the page waiting for its answer.
  struct Waiter {
    bool through_reply = false;  // asked in the reply to the page's request
    // The call while the page runs another call of ours: it goes in the
    // reply to the page's answer to that one.
    std::optional<std::string> held_call;
    bool done = false;
    std::optional<BridgeRequest> answer;
    QEventLoop loop;
  };
  void Finish(const std::shared_ptr<Waiter>& waiter, std::optional<BridgeRequest> answer);
  // Whether the page runs a call of ours, asked in a reply, and has not
  // answered it yet: it asks again when it has.
  bool PageRunsOurCall() const;
  // The page's answer `answer` in request `job`, to the call it runs.
  void TakeAnswer(QWebEngineUrlRequestJob* job, const BridgeRequest& answer);
  // Gives each new document of the main frame the script of window.external,
  // which knows the trusted folder.
  void InstallScript();

  const HWND window_;
  BrowserOptions options_;
  QPointer<QWebEngineView> view_;
  QWebEngineProfile* profile_ = nullptr;  // owned by the view
  QWebEnginePage* page_ = nullptr;        // owned by the view
  std::unique_ptr<QWebEngineUrlSchemeHandler> bridge_handler_;
  std::unique_ptr<QWebEngineUrlSchemeHandler> resource_handler_;
  std::unique_ptr<QObject> key_watch_;
  ScriptBridge bridge_;
  // Known only to our script in the view's main frame: requests without it
  // (from frames of other pages) are refused.
  const QString secret_ = NewSecret();
  QString document_token_;
  // The page's request the page waits for while we answer it; the answer to
  // a call into the page goes here when it is set.
  QPointer<QWebEngineUrlRequestJob> waiting_request_;
  std::vector<std::shared_ptr<Waiter>> waiters_;  // innermost last
};

namespace {

class BridgeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit BridgeHandler(WebBrowser::Impl* browser) : browser_(browser) {}
  // The answer may wait for calls into the page, in a loop of its own; the
  // engine runs none of its work in loops nested inside its own tasks, so
  // the answer comes from Qt's queue, after this task.
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    QMetaObject::invokeMethod(
        this,
        [browser = browser_, job = QPointer<QWebEngineUrlRequestJob>(job)] {
          if (job) browser->Answer(job);
        },
        Qt::QueuedConnection);
  }

 private:
  WebBrowser::Impl* const browser_;
};

class ResourceHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit ResourceHandler(WebBrowser::Impl* browser) : browser_(browser) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override { browser_->Serve(job); }

 private:
  WebBrowser::Impl* const browser_;
};

class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(QWebEngineProfile* profile, WebBrowser::Impl* browser) : QWebEnginePage(profile), browser_(browser) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) override {
    // Frames may show anything; they never get window.external.
    return !main_frame || browser_->MayShow(url);
  }

 private:
  WebBrowser::Impl* const browser_;
};

// Hands the page's keys to the key filter first, and tells the window
// manager when the view takes the focus.
class KeyWatch : public QObject {
 public:
  explicit KeyWatch(WebBrowser::Impl* browser) : browser_(browser) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        // The engine's widget that takes the keys comes with the first page.
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
          child->installEventFilter(this);
        break;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return !browser_->PassKey(static_cast<QKeyEvent*>(event));
      case QEvent::FocusIn: browser_->Focus(); break;
      default: break;
    }
    return QObject::eventFilter(object, event);
  }

 private:
  WebBrowser::Impl* const browser_;
};

// Whether the window and its ancestors below the top-level window are
// shown. The top-level window's own state is the Qt window's, which shows and
// hides the view along with it.
bool ShownWithinRoot(HWND window) {
  const HWND root = GetAncestor(window, GA_ROOT);
  for (HWND w = window; w && w != root; w = GetParent(w))
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE)) return false;
  return true;
}

LRESULT BrowserWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* browser = reinterpret_cast<WebBrowser::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (browser) {
    switch (message) {
      case WM_WINDOWPOSCHANGED:
      case WM_SHOWWINDOW: browser->Place(); break;
      case WM_SETFOCUS: browser->Focus(); break;
      case WM_DESTROY: browser->WindowGone(); break;
      default: break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = BrowserWindowProc;
    window_class.lpszClassName = kWindowClass;
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

}  // namespace

WebBrowser::Impl::Impl(HWND window, BrowserOptions options)
    : window_(window),
      options_(std::move(options)),
      bridge_(this, options_.creator ? options_.creator : ObjectCreator(CreateByProgId)) {
  if (!options_.open_elsewhere) options_.open_elsewhere = [](const std::string& url) { shell::OpenUrl(url); };
  bridge_.SetExternal(options_.external.Get());
  bridge_.SetDeniedReads(options_.denied_reads);
  bridge_.SetEventInterfaces(options_.event_interfaces);

  QWidget* host = user::QtPresenter::WindowWidget(GetAncestor(window, GA_ROOT));
  view_ = new QWebEngineView(host);
  // A profile of its own that keeps nothing on disk, with our schemes.
  profile_ = new QWebEngineProfile(view_);
  bridge_handler_ = std::make_unique<BridgeHandler>(this);
  resource_handler_ = std::make_unique<ResourceHandler>(this);
  profile_->installUrlSchemeHandler(kBridgeScheme, bridge_handler_.get());
  profile_->installUrlSchemeHandler(kResourceScheme, resource_handler_.get());
  page_ = new BrowserPage(profile_, this);
  page_->setParent(view_);
  view_->setPage(page_);

  InstallScript();

  QObject::connect(page_, &QWebEnginePage::loadStarted, [this] { AbortCalls(); });
  QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, [this] { AbortCalls(); });
  key_watch_ = std::make_unique<KeyWatch>(this);
  view_->installEventFilter(key_watch_.get());
  for (QObject* child : view_->children())
    if (child->isWidgetType()) child->installEventFilter(key_watch_.get());
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Place();
}

WebBrowser::Impl::~Impl() {
  AbortCalls();
  if (IsWindow(window_)) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  // The view takes its page and profile along; the page goes before the
  // profile and the handlers.
  if (view_) {
    view_->removeEventFilter(key_watch_.get());
    delete page_;
    delete view_.data();
  }
}

void WebBrowser::Impl::InstallScript() {
  std::string source = kExternalScript;
  const std::string trusted = TrustedPrefix(options_.trusted_folder);  // ASCII
  std::string prefix;
  AppendJsonString(std::u16string(trusted.begin(), trusted.end()), &prefix);
  std::string secret;
  AppendJsonString(secret_.toStdU16String(), &secret);
  const auto fill = [&source](const std::string& marker, const std::string& value) {
    source.replace(source.find(marker), marker.size(), value);
  };
  fill("__ZN_TRUSTED_PREFIX__", prefix);
  fill("__ZN_BRIDGE_SECRET__", secret);
  QWebEngineScript script;
  script.setName(QStringLiteral("external"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(QString::fromStdString(source));
  page_->scripts().clear();
  page_->scripts().insert(script);
}

void WebBrowser::Impl::SetTrustedFolder(const std::filesystem::path& folder) {
  options_.trusted_folder = folder;
  InstallScript();
}

void WebBrowser::Impl::WindowGone() {
  AbortCalls();
  if (view_) view_->hide();
}

void WebBrowser::Impl::Place() {
  if (!view_ || !IsWindow(window_)) return;
  const HWND root = GetAncestor(window_, GA_ROOT);
  RECT outer, inner;
  GetWindowRect(root, &outer);
  GetWindowRect(window_, &inner);
  view_->setGeometry(inner.left - outer.left, inner.top - outer.top, inner.right - inner.left,
                     inner.bottom - inner.top);
  view_->setVisible(ShownWithinRoot(window_));
}

void WebBrowser::Impl::Focus() {
  if (!view_) return;
  if (GetFocus() != window_) SetFocus(window_);
  if (!view_->hasFocus()) view_->setFocus();
}

HRESULT WebBrowser::Impl::Navigate(const QUrl& url) {
  if (!view_ || !url.isValid()) return E_INVALIDARG;
  if (IsTrustedPage(url, options_.trusted_folder)) {
    page_->load(url);
    return S_OK;
  }
  if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https")) {
    options_.open_elsewhere(url.toString(QUrl::FullyEncoded).toStdString());
    return S_FALSE;
  }
  return E_ACCESSDENIED;
}

bool WebBrowser::Impl::MayShow(const QUrl& url) {
  if (IsTrustedPage(url, options_.trusted_folder)) return true;
  if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"))
    options_.open_elsewhere(url.toString(QUrl::FullyEncoded).toStdString());
  return false;
}

bool WebBrowser::Impl::PassKey(QKeyEvent* event) {
  if (!options_.key_filter) return true;
  const UINT key = user::VirtualKeyOf(event->key(), event->modifiers());
  if (!key) return true;
  MSG message{};
  message.hwnd = window_;
  message.message = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
  message.wParam = key;
  message.lParam = event->isAutoRepeat() ? 0x40000001 : 1;
  if (message.message == WM_KEYUP) message.lParam |= static_cast<LPARAM>(0xC0000000u);
  return !options_.key_filter(message);
}

void WebBrowser::Impl::Serve(QWebEngineUrlRequestJob* job) {
  const std::optional<std::string> page =
      options_.resource ? options_.resource(job->requestUrl().path().toStdString()) : std::nullopt;
  if (!page) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  Reply(job, "text/html", *page);
}

void WebBrowser::Impl::Answer(QWebEngineUrlRequestJob* job) {
  // Only the trusted document in the main frame may ask; local schemes keep
  // pages from the web out, and frames of other origins are refused here.
  const QString initiator = job->initiator().scheme();
  if (!IsTrustedPage(page_->url(), options_.trusted_folder) ||
      (initiator != QStringLiteral("file") && initiator != QLatin1String(kResourceScheme))) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // "/t<secret>-<token>": the view's secret and the document the request
  // comes from.
  const QString path = job->requestUrl().path();
  const QString prefix = QStringLiteral("/t") + secret_ + QLatin1Char('-');
  if (!path.startsWith(prefix)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString token = path.mid(prefix.size());
  const std::optional<BridgeRequest> request =
      ParseBridgeRequest(job->requestUrl().query(QUrl::FullyEncoded).toStdString());
  // A new document in the main frame says hello first; whatever a document
  // that has gone still asks is refused. The hello alone tells that a new
  // document has come: the engine's own news of a load may come after it.
  if (token != document_token_) {
    if (!request || request->op != BridgeOp::kHello) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    AbortCalls();
    bridge_.NewDocument();
    document_token_ = token;
    if (options_.new_document) options_.new_document();
  }
  if (!request) {
    Reply(job, "application/json", ErrorReply(E_INVALIDARG));
    return;
  }
  if (request->op == BridgeOp::kHello) {
    Reply(job, "application/json", "{\"r\":{\"u\":1}}");
    return;
  }
  if (request->op == BridgeOp::kReturn || request->op == BridgeOp::kError) {
    TakeAnswer(job, *request);
    return;
  }
  waiting_request_ = job;
  const std::string reply = bridge_.Answer(*request);
  // Calls into the page may have answered this request and left another
  // waiting; the reply goes to the one the page waits in now.
  if (QWebEngineUrlRequestJob* waiting = waiting_request_.data()) Reply(waiting, "application/json", reply);
  waiting_request_.clear();
}

std::optional<BridgeRequest> WebBrowser::Impl::CallPage(const std::string& message) {
  if (!view_) return std::nullopt;
  auto waiter = std::make_shared<Waiter>();
  waiters_.push_back(waiter);
  if (QWebEngineUrlRequestJob* waiting = waiting_request_.data()) {
    // The page is blocked in its request: the call is the reply, and the
    // page's ret or err request brings the answer.
    waiter->through_reply = true;
    waiting_request_.clear();
    Reply(waiting, "application/json", message);
  } else if (PageRunsOurCall()) {
    // A script run now would wait for the page, which waits for us once it
    // has answered the call it runs.
    waiter->held_call = message;
  } else {
    const QString script = QStringLiteral("window.__znBridgeRun ? __znBridgeRun('%1', %2) : 'err!s!i-2147467260'")
                               .arg(document_token_, QString::fromStdString(message));
    page_->runJavaScript(script, [this, waiter](const QVariant& result) {
      Finish(waiter, ParseBridgeRequest(result.toString().toStdString()));
    });
  }
  if (!waiter->done) user::RunNestedLoop(waiter->loop);
  waiters_.erase(std::find(waiters_.begin(), waiters_.end(), waiter));
  return waiter->answer;
}

bool WebBrowser::Impl::PageRunsOurCall() const {
  return std::any_of(waiters_.begin(), waiters_.end(),
                     [](const auto& waiter) { return waiter->through_reply && !waiter->done; });
}

void WebBrowser::Impl::TakeAnswer(QWebEngineUrlRequestJob* job, const BridgeRequest& answer) {
  // The page answers the innermost call it was given; calls held since
  // then are above it.
  auto running =
      std::find_if(waiters_.rbegin(), waiters_.rend(), [](const auto& waiter) { return !waiter->held_call; });
  if (running == waiters_.rend() || !(*running)->through_reply || (*running)->done) {
    Reply(job, "application/json", ErrorReply(E_UNEXPECTED));
    return;
  }
  Finish(*running, answer);
  // The page waits in this request for what comes next: the innermost held
  // call, else what the request it made before our call gets.
  auto held = std::find_if(waiters_.rbegin(), waiters_.rend(),
                           [](const auto& waiter) { return waiter->held_call && !waiter->done; });
  if (held == waiters_.rend()) {
    waiting_request_ = job;
    return;
  }
  (*held)->through_reply = true;
  Reply(job, "application/json", *std::exchange((*held)->held_call, std::nullopt));
}

void WebBrowser::Impl::Finish(const std::shared_ptr<Waiter>& waiter, std::optional<BridgeRequest> answer) {
  if (waiter->done) return;
  waiter->done = true;
  waiter->answer = std::move(answer);
  waiter->loop.quit();
}

void WebBrowser::Impl::AbortCalls() {
  for (const auto& waiter : waiters_) Finish(waiter, std::nullopt);
}

void WebBrowser::PrepareProcess() {
  static const bool prepared = [] {
    // Local schemes: pages from the web can neither load nor ask them.
    for (const char* name : {kBridgeScheme, kResourceScheme}) {
      QWebEngineUrlScheme scheme(name);
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
      scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
      QWebEngineUrlScheme::registerScheme(scheme);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
  }();
  (void)prepared;
}

std::unique_ptr<WebBrowser> WebBrowser::Create(HWND parent, const RECT& rect, BrowserOptions options) {
  if (!QApplication::instance() || !RegisterWindowClass()) return nullptr;
  if (!user::QtPresenter::WindowWidget(GetAncestor(parent, GA_ROOT))) return nullptr;
  const HWND window = CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left,
                                      rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, 0, 0, nullptr);
  if (!window) return nullptr;
  return std::unique_ptr<WebBrowser>(new WebBrowser(std::make_unique<Impl>(window, std::move(options))));
}

WebBrowser::WebBrowser(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebBrowser::~WebBrowser() {
  const HWND window = impl_->window();
  impl_.reset();
  if (IsWindow(window)) DestroyWindow(window);
}

HWND WebBrowser::window() const { return impl_->window(); }

HRESULT WebBrowser::Navigate(const std::u16string& url) {
  return impl_->Navigate(QUrl(QString::fromStdU16String(url)));
}

HRESULT WebBrowser::TranslateAccelerator(const MSG* message) { return message ? S_FALSE : E_POINTER; }

void WebBrowser::Place() { impl_->Place(); }

void WebBrowser::SetTrustedFolder(const std::filesystem::path& folder) { impl_->SetTrustedFolder(folder); }

}  // namespace browser
