/*
 * Carries the login, relogin and logout operations and the properties that hold their outcome.
 * Each operation holds call_lock_ from start to end, checks the state and presets the status under
 * lock_, builds the target, sends it with lock_ free, and takes lock_ again to store the result.
 * That order lets property calls proceed while a request waits on the network. When both locks are
 * held, call_lock_ was taken first, and new code must keep that order.
 */
#include "rivurudev.h"

#include "login_transport.h"

#include <automation/bstr.h>
#include <com/guarded.h>
#include <com/out_param.h>
#include <kernel/codepage.h>

namespace rivurudev {
namespace {

using automation::BstrView;

// The key of a reply as text. Bytes that are not code page 932 become U+30FB,
// as the reply is read everywhere else; keys are plain ASCII in practice.
std::u16string KeyText(const std::string& bytes) {
  // MultiByteToWideChar treats a length of zero as an error, so an empty key is answered here.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // The first call measures and the second fills. The length is passed explicitly, so no
  // terminating zero is counted or written.
  std::u16string text(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0)), u'\0');
  if (!text.empty()) {
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), static_cast<int>(text.size()));
  }
  return text;
}

}  // namespace

HRESULT Rivurudev::doLogin(BSTR key, BSTR passwd) {
  return com::Guarded([&] {
    std::lock_guard call(call_lock_);
    {
      // This inner block ends before TargetOf, which locks lock_ itself; std::mutex is not
      // recursive, so holding it across that call would deadlock.
      std::lock_guard lock(lock_);
      if (logged_in_ != 0) {
        status_ = StoredStatus(kStatusWrongState);
        return S_OK;
      }
      // A thread that reads the status while the request runs sees -21 rather than the result of
      // an earlier call.
      status_ = StoredStatus(kStatusNoReply);
    }
    const auto target = TargetOf("login.cgi", {{"access_key", BstrView(key)}, {"pwd", BstrView(passwd)}});
    TakeLoginReply(target ? FetchReply(*target) : std::nullopt);
    return S_OK;
  });
}

HRESULT Rivurudev::doRelogin(BSTR tmpKey) {
  return com::Guarded([&] {
    std::lock_guard call(call_lock_);
    if (!MaySendWithKey(BstrView(tmpKey))) return S_OK;
    const auto target = TargetOf("relogin.cgi", {{"tmpkey", BstrView(tmpKey)}});
    TakeLoginReply(target ? FetchReply(*target) : std::nullopt);
    return S_OK;
  });
}

HRESULT Rivurudev::doLogout(BSTR tmpKey) {
  return com::Guarded([&] {
    std::lock_guard call(call_lock_);
    if (!MaySendWithKey(BstrView(tmpKey))) return S_OK;
    const auto target = TargetOf("logout.cgi", {{"tmpkey", BstrView(tmpKey)}});
    const auto reply = target ? FetchReply(*target) : std::nullopt;
    const int32_t status = reply ? ReadLogoutStatus(*reply) : kStatusNoReply;
    std::lock_guard lock(lock_);
    status_ = StoredStatus(status);
    // A logout that fails keeps the key and lifetime, so it can be tried again with the same key;
    // a failed relogin drops them in TakeLoginReply.
    if (status == kStatusSuccess) ClearLogin();
    return S_OK;
  });
}

bool Rivurudev::MaySendWithKey(std::u16string_view tmp_key) {
  std::lock_guard lock(lock_);
  // The state is tested before the key: after a logout the stored key is empty, so an empty
  // `tmp_key` would otherwise match it.
  if (logged_in_ == 0) {
    status_ = StoredStatus(kStatusWrongState);
    return false;
  }
  if (tmp_key != tmp_key_) {
    status_ = StoredStatus(kStatusWrongKey);
    return false;
  }
  status_ = StoredStatus(kStatusNoReply);
  return true;
}

std::optional<LoginTarget> Rivurudev::TargetOf(std::string_view program,
                                               std::initializer_list<QueryValue> query) const {
  // One lock covers all three settings, so a put from another thread cannot change one of them
  // halfway through the build.
  std::lock_guard lock(lock_);
  return BuildLoginTarget(use_https_ != 0, server_name_, cgi_path_, program, query);
}

void Rivurudev::TakeLoginReply(const std::optional<std::string>& reply) {
  const LoginReply parsed = reply ? ReadLoginReply(*reply) : LoginReply{};
  const std::u16string key = KeyText(parsed.key);
  std::lock_guard lock(lock_);
  status_ = StoredStatus(parsed.status);
  // The full 32-bit status decides, not the stored one: 65537 is kept as 32767 in status_ and
  // clears the login.
  if (parsed.status != kStatusSuccess) {
    ClearLogin();
    return;
  }
  tmp_key_ = key;
  lifetime_ = parsed.lifetime;
  logged_in_ = 1;
}

// Leaves status_ alone, so the caller can still read why the login ended.
void Rivurudev::ClearLogin() {
  tmp_key_.clear();
  lifetime_ = 0;
  logged_in_ = 0;
}

HRESULT Rivurudev::GetText(const std::u16string& field, BSTR* out) const {
  return com::Guarded([&] {
    std::lock_guard lock(lock_);
    return automation::CopyTextOut(field, out);
  });
}

HRESULT Rivurudev::PutText(std::u16string* field, BSTR value) {
  return com::Guarded([&] {
    // The copy is made before locking, and the swap under the lock only exchanges buffers. The old
    // text is freed when `copy` goes out of scope, after the lock is released.
    std::u16string copy(BstrView(value));
    std::lock_guard lock(lock_);
    field->swap(copy);
    return S_OK;
  });
}

HRESULT Rivurudev::get_bLoginStatus(LONG* pVal) { return GetPlain(logged_in_, pVal); }
HRESULT Rivurudev::put_bLoginStatus(LONG newVal) { return PutPlain(&logged_in_, newVal); }
HRESULT Rivurudev::get_lLifeTime(LONG* pVal) { return GetPlain(lifetime_, pVal); }
HRESULT Rivurudev::put_lLifeTime(LONG newVal) { return PutPlain(&lifetime_, newVal); }
HRESULT Rivurudev::get_sStatus(SHORT* pVal) { return GetPlain(status_, pVal); }
HRESULT Rivurudev::put_sStatus(SHORT newVal) { return PutPlain(&status_, newVal); }
HRESULT Rivurudev::get_bUseHttpS(LONG* pVal) { return GetPlain(use_https_, pVal); }
HRESULT Rivurudev::put_bUseHttpS(LONG newVal) { return PutPlain(&use_https_, newVal); }

HRESULT Rivurudev::get_bsTmpKey(BSTR* pVal) { return GetText(tmp_key_, pVal); }
HRESULT Rivurudev::put_bsTmpKey(BSTR newVal) { return PutText(&tmp_key_, newVal); }
HRESULT Rivurudev::get_webPasswd(BSTR* pVal) { return GetText(web_password_, pVal); }
HRESULT Rivurudev::put_webPasswd(BSTR newVal) { return PutText(&web_password_, newVal); }
HRESULT Rivurudev::get_webUser(BSTR* pVal) { return GetText(web_user_, pVal); }
HRESULT Rivurudev::put_webUser(BSTR) { return S_OK; }
HRESULT Rivurudev::get_CgiPath(BSTR* pVal) { return GetText(cgi_path_, pVal); }
HRESULT Rivurudev::get_ServerName(BSTR* pVal) { return GetText(server_name_, pVal); }

// A server name or path prefix that could change the URL's meaning is not
// taken: the property keeps the value it had (at first the empty default).
HRESULT Rivurudev::put_CgiPath(BSTR newVal) {
  return IsValidCgiPath(BstrView(newVal)) ? PutText(&cgi_path_, newVal) : S_OK;
}
HRESULT Rivurudev::put_ServerName(BSTR newVal) {
  const std::u16string_view name = BstrView(newVal);
  // IsValidServerName refuses an empty name, so it is let through here: a null or empty value
  // clears the setting.
  return name.empty() || IsValidServerName(name) ? PutText(&server_name_, newVal) : S_OK;
}

}  // namespace rivurudev
