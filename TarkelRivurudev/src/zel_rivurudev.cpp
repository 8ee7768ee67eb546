/*
 * Carries out the frame's login and logout requests on worker threads and brings the results back
 * through a hidden window. A request checks the connection and starts a worker; the worker calls
 * the client under worker_lock_ and posts a completion, whose handler updates login_state_ and
 * tells the frame. The frame's broadcast returns through OnCompletedRivurudev, which arms the
 * timer that renews the key. OnSiteChanged has to supply command_ and client_ first; clearing the
 * site waits for the workers.
 */
#include "zel_rivurudev.h"

#include "dial_up.h"
#include "login_store.h"
#include "messages.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <interfaces/msgbox.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>
#include <user/user.h>

#include <string.h>

#include <algorithm>

namespace tarkel_rivurudev {
namespace {

constexpr char16_t kWindowClass[] = u"RivurudevWindow";
// Statuses of the login client: success, and "no usable reply".
constexpr short kSucceeded = 1;
constexpr short kNoReply = -21;
// A login without a key profile fails as one without an access key would.
constexpr short kNoAccessKey = -5;

// The static initialiser registers the class once per process, even when several threads create
// objects at the same time.
const char16_t* WindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    window_class.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      return DefWindowProcW(window, message, wparam, lparam);
    };
    window_class.hCursor = LoadCursorW(0, IDC_ARROW);
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);  // fails only when it exists already
    return true;
  }();
  (void)registered;
  return kWindowClass;
}

// A worker's copy of a text it must not leave behind: wiped, then freed.
void Wipe(automation::Bstr* text) {
  if (text->Get()) explicit_bzero(text->Get(), text->Length() * sizeof(char16_t));
  *text = automation::Bstr();
}

short StatusOf(IRivurudev* client) {
  // Starts as "no reply", so a client that stores no status is treated as one that got no answer.
  short status = kNoReply;
  client->get_sStatus(&status);
  return status;
}

// Stores the client's key unless no reply came.
void StoreClientKey(IRivurudev* client, short status, int major) {
  // Any other status counts as a reply, so the client's key replaces the stored one even when the
  // server refused the request. Without a reply the stored key stays for the next attempt.
  if (status == kNoReply) return;
  automation::Bstr key;
  client->get_bsTmpKey(key.ReleaseAndGetAddressOf());
  WriteTempKey(major, key.View());
}

}  // namespace

// Renews 30 seconds before the lifetime ends: 3600 gives 3570000 milliseconds. Lifetimes of 31 or
// less, negative ones included, give one second, and long ones are capped at the longest timer.
// The 64-bit arithmetic keeps the multiplication from overflowing.
UINT ReloginPeriod(LONG lifetime_seconds) {
  const int64_t period = (std::max<int64_t>(lifetime_seconds, 31) - 30) * 1000;
  return static_cast<UINT>(std::min<int64_t>(period, USER_TIMER_MAXIMUM));
}

ZELRivurudev::~ZELRivurudev() {
  // Workers use this object's members and post to window_, so they must have ended before either
  // goes away.
  JoinWorkers();
  if (!window_) return;
  // Destroying the window sends it further messages; with the pointer cleared, WindowProc hands
  // them to the default procedure instead of this dying object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

HRESULT ZELRivurudev::FinalConstruct() {
  // The window procedure of the class is replaced by this object's own once
  // the window exists, so the class can be shared by every copy.
  window_ = CreateWindowExW(0, WindowClass(), u"", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, 0, 0, 0, nullptr);
  if (!window_) return E_FAIL;
  // The window holds a plain pointer and no reference, so it does not keep the object alive; the
  // destructor clears it.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  return S_OK;
}

LRESULT ZELRivurudev::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ZELRivurudev*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Only the timer and the completion range need the object; all other messages take the default
  // path without touching its reference count.
  if (!self || (message != WM_TIMER && (message < WM_AUTH_LOGINDONE || message > WM_AUTH_LOGOUTDONE)))
    return DefWindowProcW(window, message, wparam, lparam);
  // The handlers call out to the frame and show message boxes, whose loops
  // may release everything else holding this object.
  com::ComPtr<ZELRivurudev> keep(self);
  switch (message) {
    case WM_TIMER: self->OnReloginTimer(); break;
    case WM_AUTH_LOGINDONE: self->OnLoginDone(wparam != 0); break;
    case WM_AUTH_RELOGINDONE: self->OnReloginDone(wparam != 0); break;
    default: self->OnLogoutDone(); break;
  }
  return 0;
}

HRESULT ZELRivurudev::get_bLoginStatus(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = login_state_;
  return S_OK;
}

HRESULT ZELRivurudev::get_TempKey(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  // Comes from the registry at each call, so it shows what a worker stored last rather than what
  // the client holds.
  return automation::CopyTextOut(ReadTempKey(major_version_), pVal);
}

HRESULT ZELRivurudev::OnSiteChanged(IUnknown* previous, IUnknown* current) {
  if (!current) {
    // Blocks until running client calls have returned; after that nothing can change the shared
    // state while it is reset.
    JoinWorkers();
    StopReloginTimer();
    // Completions still queued find no frame and are dropped.
    command_.Reset();
    login_running_ = relogin_running_ = logout_running_ = false;
    return ApplicationSiteImpl::OnSiteChanged(previous, nullptr);
  }
  HRESULT hr = ApplicationSiteImpl::OnSiteChanged(previous, current);
  if (FAILED(hr)) return hr;
  command_ = com::QueryTo<IApplicationCommand>(current);
  // Reset first, so a site without product information gets version 0 and not the version of the
  // site before it.
  major_version_ = 0;
  com::ComPtr<IUnknown> product;
  if (command_ && SUCCEEDED(command_->get_ProductInfo(product.GetAddressOf()))) {
    automation::Bstr version;
    if (auto info = com::QueryTo<IZORProductInfo>(product.Get()))
      if (SUCCEEDED(info->get_Version(version.ReleaseAndGetAddressOf())))
        major_version_ = MajorVersionOf(version.View());
  }
  const LoginSettings settings = ReadLoginSettings(major_version_);
  dummy_login_ = settings.dummy_login;
  com::ComPtr<IRivurudev> client;
  hr = CoCreateInstance(CLSID_Rivurudev, nullptr, CLSCTX_ALL, IRivurudev::iid,
                        reinterpret_cast<void**>(client.GetAddressOf()));
  if (FAILED(hr)) return hr;
  // Replaced only once the new client exists.
  client_ = std::move(client);
  // The client ignores a server name or path it finds unsafe, so the defaults
  // go first and a bad stored value leaves them in place.
  client_->put_ServerName(automation::Bstr(kDefaultServerName).Get());
  client_->put_CgiPath(automation::Bstr(kDefaultCgiPath).Get());
  if (settings.server_name != kDefaultServerName) client_->put_ServerName(automation::Bstr(settings.server_name).Get());
  if (settings.cgi_path != kDefaultCgiPath) client_->put_CgiPath(automation::Bstr(settings.cgi_path).Get());
  client_->put_bUseHttpS(1);
  return S_OK;
}

HRESULT ZELRivurudev::OnRequestRivurudev(VARIANT_BOOL bLogin) {
  // Without a frame or client the request is accepted and ignored, with no completion.
  if (!command_ || !client_) return S_OK;
  // Dummy mode reports the requested state at once, with no connection, client or worker involved.
  if (dummy_login_) {
    login_state_ = bLogin ? VARIANT_TRUE : VARIANT_FALSE;
    TellFrame(login_state_);
    return S_OK;
  }
  if (bLogin)
    RequestLogin();
  else
    RequestLogout();
  return S_OK;
}

HRESULT ZELRivurudev::OnCompletedRivurudev(VARIANT_BOOL bLogin) {
  // No timer in dummy mode, since there is no key to renew.
  if (dummy_login_) {
    login_state_ = bLogin ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Every broadcast restarts the count: a login arms the timer with the client's current lifetime,
  // a logout leaves it off.
  StopReloginTimer();
  if (bLogin && client_) {
    LONG lifetime = 0;
    client_->get_lLifeTime(&lifetime);
    SetTimer(window_, IDT_RELOGIN, ReloginPeriod(lifetime), nullptr);
  }
  return S_OK;
}

void ZELRivurudev::RequestLogin() {
  StopReloginTimer();
  if (login_running_ || relogin_running_) return;
  // Both flags are raised because the dial-up question runs a message loop in which another
  // request or the timer could arrive. Once the way is chosen, the flag of the one not taken is
  // lowered.
  login_running_ = relogin_running_ = true;
  online_at_request_ = CurrentDialUp().IsOnline();
  if (!online_at_request_ && !ConfirmDialUp()) {
    login_running_ = relogin_running_ = false;
    // The user declined or dialling failed; the frame still gets its answer, with the state
    // unchanged.
    TellFrame(login_state_);
    return;
  }
  // A stored key is tried first, which needs no password; if that fails, OnReloginDone goes on to
  // a full login.
  if (!ReadTempKey(major_version_).empty()) {
    login_running_ = false;
    StartRelogin();
  } else {
    relogin_running_ = false;
    StartLogin();
  }
}

void ZELRivurudev::RequestLogout() {
  StopReloginTimer();
  if (logout_running_) return;
  logout_running_ = true;
  // An answer given at an earlier logout does not carry over.
  hang_up_answer_ = IDCANCEL;
  DialUp& dial_up = CurrentDialUp();
  if (dial_up.IsOnline()) {
    // Only a modem connection is worth asking about. Otherwise the answer stays IDCANCEL and the
    // worker leaves the connection up.
    if (dial_up.IsOnline() && dial_up.IsModemConnection()) hang_up_answer_ = Ask(kHangUpQuestion, MB_YESNO);
    StartLogout();
  } else {
    // Offline the server cannot be told, so only the local state changes and the stored key stays.
    logout_running_ = false;
    login_state_ = VARIANT_FALSE;
    TellFrame(VARIANT_FALSE);
  }
}

bool ZELRivurudev::ConfirmDialUp() {
  DialUp& dial_up = CurrentDialUp();
  if (dial_up.IsOnline()) return true;
  if (Ask(kDialUpQuestion, MB_YESNO) != IDYES) return false;
  if (dial_up.Dial()) return true;
  Ask(kDialFailed, MB_OK);
  return false;
}

template <class Work>
void ZELRivurudev::StartWorker(std::thread* slot, UINT done, Work work) {
  // Assigning to a thread that is still joinable would end the program.
  if (slot->joinable()) slot->join();  // a worker whose completion was dropped
  *slot = std::thread([this, done, work = std::move(work)]() mutable {
    // COM is set up per thread, so each worker enters and leaves its own apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    short status;
    {
      // Workers share one client, so they run one at a time; otherwise a status or key could be
      // read that belongs to another worker's call.
      base::MutexLock lock(worker_lock_);
      status = work();
    }
    CoUninitialize();
    // Posted, not sent: the handler joins this thread, and a sent message would leave each waiting
    // for the other.
    PostMessageW(window_, done, status == kSucceeded ? static_cast<WPARAM>(-1) : 0, 0);
  });
}

void ZELRivurudev::StartLogin() {
  automation::Bstr key;
  automation::Bstr password;
  com::ComPtr<IUnknown> profile_unknown;
  com::ComPtr<IZORKeyProfile> profile;
  if (command_ && SUCCEEDED(command_->get_KeyProfile(profile_unknown.GetAddressOf())))
    profile = com::QueryTo<IZORKeyProfile>(profile_unknown.Get());
  if (!profile) {
    last_status_ = kNoAccessKey;
    // Posted even though no worker ran, so the failure takes the same path as any other and is
    // handled after the caller has returned.
    PostMessageW(window_, WM_AUTH_LOGINDONE, 0, 0);
    return;
  }
  profile->get_Key(key.ReleaseAndGetAddressOf());
  profile->get_Password(password.ReleaseAndGetAddressOf());
  StartWorker(&login_thread_, WM_AUTH_LOGINDONE,
              [this, client = client_, key = std::move(key), password = std::move(password)]() mutable {
                // The credentials were moved into the lambda, making these the worker's own
                // copies, wiped as soon as the call is over.
                client->doLogin(key.Get(), password.Get());
                Wipe(&key);
                Wipe(&password);
                const short status = StatusOf(client.Get());
                // Set before the completion is posted; OnLoginDone joins the thread and then uses
                // it for the message.
                last_status_ = status;
                StoreClientKey(client.Get(), status, major_version_);
                return status;
              });
}

// Leaves last_status_ alone, because a failed renewal leads to a full login rather than a message.
void ZELRivurudev::StartRelogin() {
  StartWorker(&relogin_thread_, WM_AUTH_RELOGINDONE, [this, client = client_] {
    // Read on the worker with the lock held, so a key stored by the worker before it is the one
    // used.
    const automation::Bstr key(ReadTempKey(major_version_));
    client->put_bLoginStatus(1);
    client->put_bsTmpKey(key.Get());
    client->doRelogin(key.Get());
    const short status = StatusOf(client.Get());
    StoreClientKey(client.Get(), status, major_version_);
    return status;
  });
}

void ZELRivurudev::StartLogout() {
  StartWorker(&logout_thread_, WM_AUTH_LOGOUTDONE, [this, client = client_] {
    const automation::Bstr key(ReadTempKey(major_version_));
    client->doLogout(key.Get());
    const short status = StatusOf(client.Get());
    last_status_ = status;
    StoreClientKey(client.Get(), status, major_version_);
    // Comes after doLogout, which needs the connection.
    if (hang_up_answer_ == IDYES) CurrentDialUp().HangUp();
    return status;
  });
}

void ZELRivurudev::JoinWorkers() {
  for (std::thread* worker : {&logout_thread_, &login_thread_, &relogin_thread_})
    if (worker->joinable()) worker->join();
}

void ZELRivurudev::OnLoginDone(bool succeeded) {
  // Posting is the worker's last step, so this join hardly waits.
  if (login_thread_.joinable()) login_thread_.join();
  if (!command_) return;
  if (succeeded) {
    login_state_ = VARIANT_TRUE;
  } else {
    // The computer was offline when this login was requested, so the connection was made for it
    // and is ended again. Setting the flag afterwards keeps a later failure from hanging up a
    // connection this request did not open.
    if (!online_at_request_) {
      DialUp& dial_up = CurrentDialUp();
      if (dial_up.IsModemConnection()) dial_up.HangUp();
      online_at_request_ = true;
    }
    login_state_ = VARIANT_FALSE;
    Ask(StatusMessage(last_status_).c_str(), MB_OK);
    if (!command_) return;  // the site was cleared while the message showed
  }
  // The flag is still up during the broadcast, so a login requested from inside it is ignored.
  TellFrame(login_state_);
  login_running_ = false;
}

void ZELRivurudev::OnReloginDone(bool succeeded) {
  if (relogin_thread_.joinable()) relogin_thread_.join();
  if (!command_) return;
  relogin_running_ = false;
  if (succeeded) {
    login_state_ = VARIANT_TRUE;
    TellFrame(VARIANT_TRUE);
  } else {
    // The stored key was not accepted or no reply came; the key profile's access key and password
    // are tried next, and the frame hears only that result.
    login_running_ = true;
    StartLogin();
  }
}

void ZELRivurudev::OnLogoutDone() {
  if (logout_thread_.joinable()) logout_thread_.join();
  if (!command_) return;
  // Logged out whatever the server answered, which is why the handler takes no result.
  login_state_ = VARIANT_FALSE;
  TellFrame(VARIANT_FALSE);
  logout_running_ = false;
}

void ZELRivurudev::OnReloginTimer() {
  // Window timers repeat, so it is stopped to act once per arming.
  StopReloginTimer();
  if (!command_) return;
  if (!CurrentDialUp().IsOnline()) {
    // Offline, the key cannot be renewed; the login stands and the broadcast
    // that comes back arms the timer again.
    login_state_ = VARIANT_TRUE;
    TellFrame(VARIANT_TRUE);
    return;
  }
  // The login under way ends in its own broadcast, which sets the timer again if it succeeded.
  if (login_running_ || relogin_running_) return;
  if (!ReadTempKey(major_version_).empty()) {
    relogin_running_ = true;
    StartRelogin();
  } else {
    login_running_ = true;
    StartLogin();
  }
}

LONG ZELRivurudev::Ask(const char16_t* text, LONG flags) {
  com::ComPtr<IUnknown> helper;
  com::ComPtr<IMsgBox> box;
  if (command_ && SUCCEEDED(command_->get_HelperObj(helper.GetAddressOf()))) box = com::QueryTo<IMsgBox>(helper.Get());
  // Stands for "no" wherever an answer is tested: if no box can be shown, nothing is dialled or
  // hung up.
  LONG answer = IDCANCEL;
  if (box && FAILED(box->MessageBox(automation::Bstr(text).Get(), automation::Bstr(kCaption).Get(), flags, &answer)))
    answer = IDCANCEL;
  return answer;
}

// The local reference keeps the frame alive for the whole call, even if command_ is reset
// meanwhile.
void ZELRivurudev::TellFrame(VARIANT_BOOL state) {
  // The broadcast comes back to this component and may clear the site.
  if (com::ComPtr<IApplicationCommand> frame = command_) frame->CompletedRivurudev(state);
}

// Harmless when no timer runs. A WM_TIMER already queued may still arrive, so OnReloginTimer makes
// its own checks.
void ZELRivurudev::StopReloginTimer() { KillTimer(window_, IDT_RELOGIN); }

}  // namespace tarkel_rivurudev
