// The service login component. It listens to the frame's broadcasts: a
// login request logs the user in (renewing a stored temporary key by a
// relogin first, and offering to dial when the computer is offline), a
// completed login arms a timer that renews the key thirty seconds before it
// expires, and a logout request logs out (offering to hang up a modem
// connection). Each login, relogin and logout runs on a worker thread of its
// own through the login client and reports to a hidden window on the main
// thread, which tells the frame the new login state; a failed login is
// explained in a message box. The temporary key is kept protected in the
// user's registry.
#pragma once

#include <Rivurudev/Rivurudev.h>
#include <TarkelRivurudev/TarkelRivurudev.h>
#include <automation/dispatch.h>
#include <base/mutex.h>
#include <com/object.h>
#include <frame_listener/application_listener.h>
#include <user/message.h>
#include <user/message_ids.h>

#include <atomic>
#include <string>
#include <thread>

namespace tarkel_rivurudev {

// What the workers post to the hidden window: wParam -1 when the status was
// 1, else 0; lParam 0.
inline constexpr UINT WM_AUTH_LOGINDONE = WM_USER + 1;
inline constexpr UINT WM_AUTH_RELOGINDONE = WM_USER + 2;
inline constexpr UINT WM_AUTH_LOGOUTDONE = WM_USER + 3;
inline constexpr UINT_PTR IDT_RELOGIN = 100;

// The relogin timer's period for a key lifetime in seconds: thirty seconds
// before the end, at least one second, at most the longest timer there is.
UINT ReloginPeriod(LONG lifetime_seconds);

class ZELRivurudev : public com::Object<automation::DualImpl<IZELRivurudev>, frame_listener::ApplicationListenerImpl,
                                        frame_listener::ApplicationSiteImpl> {
 public:
  ~ZELRivurudev() override;
  // Creates the hidden window; E_FAIL when it cannot be made.
  HRESULT FinalConstruct();

  // IZELRivurudev
  HRESULT get_bLoginStatus(VARIANT_BOOL* pVal) override;
  HRESULT get_TempKey(BSTR* pVal) override;

  // IApplicationListener: any non-zero value asks for, or reports, a login.
  HRESULT OnRequestRivurudev(VARIANT_BOOL bLogin) override;
  HRESULT OnCompletedRivurudev(VARIANT_BOOL bLogin) override;

 protected:
  // A frame: advise, read the settings, create the login client. No frame:
  // wait for the workers (logout, login, relogin), then leave the frame.
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnLoginDone(bool succeeded);
  void OnReloginDone(bool succeeded);
  void OnLogoutDone();
  void OnReloginTimer();

  void RequestLogin();
  void RequestLogout();
  // Whether the computer is online, after offering to dial when it is not.
  bool ConfirmDialUp();
  // Takes the credentials from the frame's key profile and starts the login
  // worker; without a key profile the login fails as one with no access key.
  void StartLogin();
  void StartRelogin();
  void StartLogout();
  // Runs `work` on `slot`'s thread under the component lock, then posts
  // `done` with its outcome.
  template <class Work>
  void StartWorker(std::thread* slot, UINT done, Work work);
  void JoinWorkers();

  // Shows a message box through the frame's helper; IDCANCEL without one.
  LONG Ask(const char16_t* text, LONG flags);
  void TellFrame(VARIANT_BOOL state);
  void StopReloginTimer();

  HWND window_ = 0;
  com::ComPtr<IApplicationCommand> command_;
  com::ComPtr<IRivurudev> client_;
  int major_version_ = 0;
  bool dummy_login_ = false;

  VARIANT_BOOL login_state_ = VARIANT_FALSE;
  std::atomic<short> last_status_{1};
  bool online_at_request_ = false;
  std::atomic<LONG> hang_up_answer_{2};  // IDCANCEL
  bool login_running_ = false;
  bool relogin_running_ = false;
  bool logout_running_ = false;

  // Held by each worker for its whole run; the main thread never takes it.
  base::Mutex worker_lock_;
  std::thread login_thread_;
  std::thread relogin_thread_;
  std::thread logout_thread_;
};

}  // namespace tarkel_rivurudev
