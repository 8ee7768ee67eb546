// The login client: doLogin, doRelogin and doLogout each send one request to
// the login service and block until its reply is read or the time limit
// passes; the outcome is read afterwards from the properties. Every method
// returns S_OK (getters E_POINTER for a null out pointer).
//
// The properties may be read and written from any thread while a request
// runs; the object's own requests run one at a time.
#pragma once

#include "login_reply.h"
#include "login_target.h"

#include <Rivurudev/Rivurudev.h>
#include <automation/dispatch.h>
#include <com/object.h>
#include <com/out_param.h>

#include <mutex>
#include <optional>
#include <string>

namespace rivurudev {

class Rivurudev : public com::Object<automation::DualImpl<IRivurudev>> {
 public:
  HRESULT doLogin(BSTR key, BSTR passwd) override;
  HRESULT doLogout(BSTR tmpKey) override;
  HRESULT doRelogin(BSTR tmpKey) override;
  HRESULT get_bLoginStatus(LONG* pVal) override;
  HRESULT put_bLoginStatus(LONG newVal) override;
  HRESULT get_bsTmpKey(BSTR* pVal) override;
  HRESULT put_bsTmpKey(BSTR newVal) override;
  HRESULT get_CgiPath(BSTR* pVal) override;
  HRESULT put_CgiPath(BSTR newVal) override;
  HRESULT get_lLifeTime(LONG* pVal) override;
  HRESULT put_lLifeTime(LONG newVal) override;
  HRESULT get_ServerName(BSTR* pVal) override;
  HRESULT put_ServerName(BSTR newVal) override;
  HRESULT get_sStatus(SHORT* pVal) override;
  HRESULT put_sStatus(SHORT newVal) override;
  HRESULT get_webPasswd(BSTR* pVal) override;
  HRESULT put_webPasswd(BSTR newVal) override;
  HRESULT get_webUser(BSTR* pVal) override;
  HRESULT put_webUser(BSTR newVal) override;
  HRESULT get_bUseHttpS(LONG* pVal) override;
  HRESULT put_bUseHttpS(LONG newVal) override;

 private:
  // Sets the status to -22 or -23 and returns false when a relogin or
  // logout with `tmp_key` may not be sent.
  bool MaySendWithKey(std::u16string_view tmp_key);
  // The target of `program` from the current settings; nullopt when refused.
  std::optional<LoginTarget> TargetOf(std::string_view program, std::initializer_list<QueryValue> query) const;
  // Takes a login or relogin reply (nullopt: none came) into the state.
  void TakeLoginReply(const std::optional<std::string>& reply);
  void ClearLogin();  // with lock_ held
  template <class T>
  HRESULT GetPlain(const T& field, T* out) const {
    std::lock_guard lock(lock_);
    return com::CopyOut(field, out);
  }
  template <class T>
  HRESULT PutPlain(T* field, T value) {
    std::lock_guard lock(lock_);
    *field = value;
    return S_OK;
  }
  HRESULT GetText(const std::u16string& field, BSTR* out) const;
  HRESULT PutText(std::u16string* field, BSTR value);

  std::mutex call_lock_;     // one request of this object at a time
  mutable std::mutex lock_;  // guards every field below
  LONG use_https_ = 0;
  SHORT status_ = StoredStatus(kStatusNoReply);  // before any operation: "no usable reply"
  LONG lifetime_ = 0;
  LONG logged_in_ = 0;
  std::u16string web_password_;
  std::u16string web_user_;  // always empty: its put stores nothing
  std::u16string cgi_path_;
  std::u16string server_name_;
  std::u16string tmp_key_;
};

}  // namespace rivurudev
