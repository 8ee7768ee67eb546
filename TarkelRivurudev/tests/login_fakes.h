// Stand-ins for what the login component talks to: the login client
// (registered under its class identifier), the message box helper, the key
// profile and the product information.
#pragma once

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/class_factory.h>
#include <com/object.h>
#include <interfaces/login.h>
#include <interfaces/msgbox.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tarkel_rivurudev_test {

// In-memory doubles that record what the component asks of them and answer from values the test
// sets. The component's workers call FakeClient while the test scripts and inspects it, so its
// state is guarded by one mutex; the other fakes have no lock and must not be used from two
// threads at once. A login, relogin or logout is logged, waits while the client is held, then
// takes its result from the script. The outcome is read afterwards through the property getters,
// since the call itself returns S_OK even when refused.
inline std::string Utf8(BSTR text) { return automation::Bstr(automation::BstrView(text)).ToUtf8(); }

// The login client: each method answers with the status the test scripted
// for it, changing the login state and key as the real client does, and
// records the call. A held client keeps the next call waiting until resumed.
class FakeClient : public com::Object<automation::DualImpl<IRivurudev>> {
 public:
  // Status 1 is success and anything else a refusal, so a default script lets every call succeed.
  struct Script {
    short login_status = 1;
    short relogin_status = 1;
    short logout_status = 1;
    std::u16string key = u"TMP-1";  // handed out by a successful login or relogin
    // In seconds. With 3600, a renewal thirty seconds before the end falls due after 3570 seconds.
    LONG lifetime = 3600;
  };

  // Replaces the whole script, so fields the test leaves out return to their defaults. A call
  // still held when this runs gets the new answers, because the script is read only after the
  // wait.
  void SetScript(Script script) {
    std::lock_guard lock(lock_);
    script_ = std::move(script);
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(lock_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(lock_);
    calls_.clear();
  }
  // Must come before the call it is meant to stop. It blocks only doLogin, doRelogin and doLogout;
  // the property methods still answer meanwhile.
  void Hold() {
    std::lock_guard lock(lock_);
    held_ = true;
  }
  // Waits until a call is inside and held.
  void WaitUntilEntered() {
    // Needs a Hold first: a call that is not held may set and clear entered_ before this thread
    // wakes, and the wait would then go on until another call came in.
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void Resume() {
    std::lock_guard lock(lock_);
    held_ = false;
    changed_.notify_all();
  }

  HRESULT doLogin(BSTR key, BSTR passwd) override {
    // Arguments are logged as received, without any encoding: "ACCESS" and "p&ss word" give
    // "doLogin(ACCESS, p&ss word)".
    return Call("doLogin(" + Utf8(key) + ", " + Utf8(passwd) + ")", [&](Script& s) { return s.login_status; });
  }
  HRESULT doRelogin(BSTR tmpKey) override {
    return Call("doRelogin(" + Utf8(tmpKey) + ")", [&](Script& s) { return s.relogin_status; });
  }
  HRESULT doLogout(BSTR tmpKey) override {
    // The flag selects the logout rules in Call, under which a refusal leaves the key and login
    // state as they were.
    return Call(
        "doLogout(" + Utf8(tmpKey) + ")", [&](Script& s) { return s.logout_status; }, /*logout=*/true);
  }
  HRESULT get_bLoginStatus(LONG* pVal) override { return Get(pVal, login_status_); }
  HRESULT put_bLoginStatus(LONG newVal) override { return Put("bLoginStatus", &login_status_, newVal); }
  HRESULT get_bsTmpKey(BSTR* pVal) override {
    std::lock_guard lock(lock_);
    return automation::CopyTextOut(key_, pVal);
  }
  // Logged like the other setters, so a test can check that a key was handed over before the
  // relogin or logout that uses it.
  HRESULT put_bsTmpKey(BSTR newVal) override {
    std::lock_guard lock(lock_);
    key_ = automation::BstrView(newVal);
    calls_.push_back("put_bsTmpKey(" + Utf8(newVal) + ")");
    return S_OK;
  }
  HRESULT get_CgiPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CgiPath(BSTR newVal) override { return Record("put_CgiPath(" + Utf8(newVal) + ")"); }
  HRESULT get_lLifeTime(LONG* pVal) override { return Get(pVal, lifetime_); }
  HRESULT put_lLifeTime(LONG newVal) override { return Put("lLifeTime", &lifetime_, newVal); }
  HRESULT get_ServerName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ServerName(BSTR newVal) override { return Record("put_ServerName(" + Utf8(newVal) + ")"); }
  HRESULT get_sStatus(SHORT* pVal) override { return Get(pVal, status_); }
  HRESULT put_sStatus(SHORT newVal) override { return Put("sStatus", &status_, newVal); }
  HRESULT get_webPasswd(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_webPasswd(BSTR) override { return E_NOTIMPL; }
  HRESULT get_webUser(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_webUser(BSTR) override { return E_NOTIMPL; }
  HRESULT get_bUseHttpS(LONG*) override { return E_NOTIMPL; }
  HRESULT put_bUseHttpS(LONG newVal) override { return Record("put_bUseHttpS(" + std::to_string(newVal) + ")"); }

 private:
  template <class Status>
  HRESULT Call(std::string call, Status status_of, bool logout = false) {
    // Held for the whole call except during the wait, which releases it so that Resume, SetScript
    // and the getters can run.
    std::unique_lock lock(lock_);
    calls_.push_back(std::move(call));
    entered_ = true;
    // Wakes WaitUntilEntered. The same condition variable also carries Resume's signal, so both
    // sides use notify_all and recheck their own flag.
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
    entered_ = false;
    status_ = status_of(script_);
    const bool succeeded = status_ == 1;
    if (logout) {
      if (succeeded) {
        key_.clear();
        login_status_ = 0;
      }
    } else {
      // A refused login or relogin wipes what was there: with relogin_status -12 the status
      // becomes -12, the key empty, and the login state and lifetime 0.
      key_ = succeeded ? script_.key : u"";
      login_status_ = succeeded ? 1 : 0;
      lifetime_ = succeeded ? script_.lifetime : 0;
    }
    return S_OK;
  }
  template <class T>
  HRESULT Get(T* out, const T& value) {
    // The value comes in by reference so that it is read under this lock; passed by value, it
    // would be copied before the lock was taken.
    std::lock_guard lock(lock_);
    *out = value;
    return S_OK;
  }
  template <class T>
  HRESULT Put(const char* name, T* field, T value) {
    std::lock_guard lock(lock_);
    *field = value;
    calls_.push_back(std::string("put_") + name + "(" + std::to_string(value) + ")");
    return S_OK;
  }
  HRESULT Record(std::string call) {
    std::lock_guard lock(lock_);
    calls_.push_back(std::move(call));
    return S_OK;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  Script script_;
  std::vector<std::string> calls_;
  bool held_ = false;
  bool entered_ = false;
  // Any value but 1 would do here: before the first call the client must not look as if a login
  // had succeeded.
  SHORT status_ = -21;
  LONG login_status_ = 0;
  LONG lifetime_ = 0;
  std::u16string key_;
};

// Hands every creation the test's one client.
class FakeClientFactory : public com::ClassFactoryBase {
 public:
  explicit FakeClientFactory(com::ComPtr<FakeClient> client) : client_(std::move(client)) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // QueryInterface adds the caller's reference while client_ keeps its own, so the test can
    // still read the log after the component lets go. Repeated creations share one state and one
    // log.
    return client_->QueryInterface(riid, ppv);
  }

 private:
  com::ComPtr<FakeClient> client_;
};

// Records each box and answers from a script (IDCANCEL when it runs out).
class FakeMsgBox : public com::Object<automation::DualImpl<IMsgBox>> {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    LONG flags;
  };
  // Used from the front, one for each box. With {6} the first box returns 6 and the second 2,
  // which is IDCANCEL.
  std::deque<LONG> answers;
  std::vector<Shown> shown;

  HRESULT Init(IUnknown*) override { return E_NOTIMPL; }
  HRESULT MessageBox(BSTR bstrMessage, BSTR bstrTitle, LONG lFlg, LONG* lRet) override {
    shown.push_back({Utf8(bstrMessage), Utf8(bstrTitle), lFlg});
    *lRet = 2;
    if (!answers.empty()) {
      *lRet = answers.front();
      answers.pop_front();
    }
    return S_OK;
  }
  HRESULT AboutBox() override { return E_NOTIMPL; }
  // Leaves out captions and flags, for tests that compare only the wording and order of the boxes.
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (const Shown& s : shown) all.push_back(s.text);
    return all;
  }
};

class FakeKeyProfile : public com::Object<automation::DualImpl<IZORKeyProfile>> {
 public:
  std::u16string key = u"ACCESS";
  // The ampersand and the space both need escaping in a query string, so a login that sent the
  // password raw would show up at a real service.
  std::u16string password = u"p&ss word";
  HRESULT get_Key(BSTR* pVal) override { return automation::CopyTextOut(key, pVal); }
  HRESULT put_Key(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Password(BSTR* pVal) override { return automation::CopyTextOut(password, pVal); }
  HRESULT put_Password(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FilePath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FilePath(BSTR) override { return E_NOTIMPL; }
};

class FakeProductInfo : public com::Object<automation::DualImpl<IZORProductInfo>> {
 public:
  // Copied out anew on each call, so a test can change it up to the moment the component reads it.
  std::u16string version = u"1, 0, 0, 1";
  HRESULT get_AppName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Copyright(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_LargeIcon(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_SmallIcon(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_Version(BSTR* pVal) override { return automation::CopyTextOut(version, pVal); }
  HRESULT get_Build(BSTR*) override { return E_NOTIMPL; }
};

}  // namespace tarkel_rivurudev_test
