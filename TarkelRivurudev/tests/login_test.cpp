// The login component sited on a fake frame, with a fake login client,
// message boxes, key profile and connection, under a clock the test moves.
#include "dial_up.h"
#include "login_store.h"
#include "sited_login.h"

#include <com/activation.h>
#include <protect/protect.h>
#include <registry/registry.h>
#include <user/user.h>
#include <zn_fakes/fake_frame.h>
#include <zn_testing/temp_root.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace tarkel_rivurudev_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Component = zn_fakes::FakeFrame::Component;

// The values of Win32's IDYES and IDNO, which a message box returns for those buttons.
constexpr LONG kYes = 6, kNo = 7;
const std::string kDialUpQuestion = "インターネットへ接続します。よろしいですか？";
const std::string kHangUpQuestion = "インターネットへの接続を終了しますか？";

// The connection, as the test sets it; counts hang-ups (made on workers too).
class FakeDialUp : public tarkel_rivurudev::DialUp {
 public:
  std::atomic<bool> online{true};
  std::atomic<bool> modem{false};
  std::atomic<bool> dial_succeeds{false};
  std::atomic<int> hang_ups{0};
  std::atomic<int> dials{0};

  bool IsOnline() override { return online; }
  bool IsModemConnection() override { return online && modem; }
  // The attempt is counted whether or not it succeeds. The result is the state afterwards, so a
  // call made while online reports true even if dial_succeeds is false.
  bool Dial() override {
    ++dials;
    if (dial_succeeds) online = true;
    return online;
  }
  // Only counts: online stays true, so a later request in the same test still starts with a
  // connection.
  void HangUp() override { ++hang_ups; }
};

// Writes one value under the settings of version 1. For REG_SZ the size must include the
// terminating NUL, hence the size() + 1 at the callers. A failed ASSERT_EQ leaves only this
// function, and the calling test goes on.
void SetSettingsValue(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, tarkel_rivurudev::SettingsPath(1).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// Puts the fakes in place before a test creates the component. The bases are built first, so the
// frame exists when the constructor body runs, but they are destroyed after the members. The
// destructor therefore releases the component itself instead of leaving it to ~SitedLogin, when
// dial_up, client and now_ would be gone.
class LoginTest : public ::testing::Test, public SitedLogin {
 protected:
  LoginTest() {
    protect::SetKeyFolder((keys_.path() / "protect").string());
    tarkel_rivurudev::SetDialUpForTesting(&dial_up);
    user::SetClockForTesting([this] { return now_.load(); });
    factory_ = com::Make<FakeClientFactory>(client);
    CoRegisterClassObject(CLSID_Rivurudev, factory_.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~LoginTest() override {
    // Comes first because it waits for a running worker, which may still use the fakes and hooks
    // taken away below.
    ReleaseLogin();
    CoRevokeClassObject(cookie_);
    tarkel_rivurudev::SetDialUpForTesting(nullptr);
    user::SetClockForTesting({});
    protect::SetKeyFolder("");
  }

  // Drops the component and what was recorded, for a fresh start.
  void Recreate() {
    // The registry is not cleared: a key stored by an earlier login survives and would turn the
    // next login into a renewal.
    ReleaseLogin();
    frame->ClearCalls();
    box->shown.clear();
    client->ClearCalls();
  }
  // The client's calls after the three settings SetSite gives it.
  std::vector<std::string> ClientCalls() {
    std::vector<std::string> calls = client->calls();
    std::erase_if(calls, [](const std::string& call) {
      return call.starts_with("put_ServerName") || call.starts_with("put_CgiPath") || call.starts_with("put_bUseHttpS");
    });
    return calls;
  }

  zn_testing::ScopedRegistryRoot registry_;
  zn_testing::TempDir keys_;
  std::atomic<uint64_t> now_{1'000'000};
  FakeDialUp dial_up;
  com::ComPtr<FakeClient> client = com::Make<FakeClient>();

 private:
  com::ComPtr<FakeClientFactory> factory_;
  DWORD cookie_ = 0;
};

TEST_F(LoginTest, LoginStoresTheKeyProtectedAndRenewsItBeforeItExpires) {
  Create();
  EXPECT_THAT(client->calls(), ElementsAre("put_ServerName(localhost)", "put_CgiPath(/cgi-bin)", "put_bUseHttpS(1)"));
  Login();
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn));
  EXPECT_THAT(ClientCalls(), ElementsAre("doLogin(ACCESS, p&ss word)"));
  EXPECT_EQ(LoginState(), VARIANT_TRUE);
  EXPECT_EQ(TempKey(), u"TMP-1");
  EXPECT_THAT(box->shown, IsEmpty());

  // Stored sealed under the version's key, never in the clear.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Velmora Corporation\\ZendraNet\\1.0\\ZenNet", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0;
  BYTE stored[256];
  DWORD size = sizeof stored;
  ASSERT_EQ(RegQueryValueEx(key, "TempKey", nullptr, &type, stored, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), size).find("TMP-1"), std::string::npos);

  // A lifetime of 3600 s renews after 3,570,000 ms.
  client->SetScript({.key = u"TMP-2"});
  // Renewal is due 30 s before the lifetime ends: (3600 - 30) * 1000 = 3,570,000 ms. The clock
  // stops 1 ms short of that, so Drain must find no due timer and the client calls stay as they
  // were.
  now_ += 3'569'999;
  Drain();
  EXPECT_THAT(ClientCalls(), ElementsAre("doLogin(ACCESS, p&ss word)"));
  now_ += 1;
  PumpUntilCompletions(2);
  EXPECT_THAT(ClientCalls(), ElementsAre("doLogin(ACCESS, p&ss word)", "put_bLoginStatus(1)", "put_bsTmpKey(TMP-1)",
                                         "doRelogin(TMP-1)"));
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn, kLoggedIn));
  EXPECT_EQ(TempKey(), u"TMP-2");
}

TEST_F(LoginTest, FailedLoginIsExplainedByItsStatus) {
  // -8 and -10 share a text; a status without a text of its own, here -21 and 7, is shown by its
  // number.
  const struct {
    short status;
    const char* text;
  } cases[] = {
      {-8, "アクセスキーまたはパスワードが間違っています。"},
      {-10, "アクセスキーまたはパスワードが間違っています。"},
      {-12, "アクセスキーの有効期限が終了しています。"},
      {-11, "アクセスキーが使用停止となっています。"},
      {-6, "パスワードが設定されていません。"},
      {-5, "アクセスキーの値が設定されていません。"},
      {-3, "２重ログインです。"},
      {-21, "サーバーへの接続に失敗しました。(-21)"},
      {7, "サーバーへの接続に失敗しました。(7)"},
  };
  Create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    client->SetScript({.login_status = c.status});
    box->shown.clear();
    frame->ClearCalls();
    Login();
    ASSERT_EQ(box->shown.size(), 1u);
    EXPECT_EQ(box->shown[0].text, c.text);
    EXPECT_EQ(box->shown[0].caption, "サーバー接続");
    // 0 is MB_OK: a notice with a single button.
    EXPECT_EQ(box->shown[0].flags, 0);
    EXPECT_THAT(Completions(), ElementsAre(kLoggedOut));
    EXPECT_EQ(LoginState(), VARIANT_FALSE);
    // With no key stored, the next turn again sends doLogin and not a renewal.
    EXPECT_EQ(TempKey(), u"");
  }
}

TEST_F(LoginTest, StoredKeyIsRenewedFirstAndAFailedRenewalFallsBackToALogin) {
  ASSERT_TRUE(tarkel_rivurudev::WriteTempKey(1, u"OLD"));
  Create();
  Login();
  EXPECT_THAT(ClientCalls(), ElementsAre("put_bLoginStatus(1)", "put_bsTmpKey(OLD)", "doRelogin(OLD)"));
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn));

  // Only the renewal fails. The doLogin that follows is left to succeed and brings NEW.
  client->SetScript({.relogin_status = -12, .key = u"NEW"});
  ASSERT_TRUE(tarkel_rivurudev::WriteTempKey(1, u"OLD"));
  Login();
  // The record is cumulative: three calls from the first request, then the failed renewal and the
  // login it falls back to.
  EXPECT_THAT(ClientCalls(),
              ElementsAre("put_bLoginStatus(1)", "put_bsTmpKey(OLD)", "doRelogin(OLD)", "put_bLoginStatus(1)",
                          "put_bsTmpKey(OLD)", "doRelogin(OLD)", "doLogin(ACCESS, p&ss word)"));
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn, kLoggedIn));
  EXPECT_THAT(box->shown, IsEmpty()) << "a failed renewal is not shown";
  EXPECT_EQ(TempKey(), u"NEW");
}

TEST_F(LoginTest, OfflineLoginOffersToDial) {
  const struct {
    const char* name;
    LONG answer;
    bool dial_succeeds;
    std::vector<std::string> texts;
    std::vector<std::string> completions;
    std::vector<std::string> client_calls;
  } cases[] = {
      {"declined", kNo, true, {kDialUpQuestion}, {kLoggedOut}, {}},
      {"dialling fails",
       kYes,
       false,
       {kDialUpQuestion, "インターネットへの接続に失敗しました。\n設定を確認して下さい。"},
       {kLoggedOut},
       {}},
      {"dialled", kYes, true, {kDialUpQuestion}, {kLoggedIn}, {"doLogin(ACCESS, p&ss word)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recreate();
    dial_up.online = false;
    // The declined case has a dial that would succeed, so dialling in spite of the No would bring
    // a login and fail the case.
    dial_up.dial_succeeds = c.dial_succeeds;
    box->answers = {c.answer};
    Create();
    // Not Login(), which takes its count after the request and would then wait for one completion
    // more: a refusal or a failed dial is answered within the request, and only the dialled case
    // needs messages to be run.
    frame->RequestRivurudev(VARIANT_TRUE);
    if (c.completions == std::vector<std::string>{kLoggedIn}) PumpUntilCompletions(1);
    EXPECT_EQ(box->texts(), c.texts);
    // 4 is MB_YESNO.
    EXPECT_EQ(box->shown[0].flags, 4);
    EXPECT_EQ(Completions(), c.completions);
    EXPECT_EQ(ClientCalls(), c.client_calls);
  }
}

TEST_F(LoginTest, FailedLoginAfterDiallingHangsUpTheModemOnce) {
  // Dial sets online, which makes IsModemConnection true as well, so when status -8 ends the login
  // there is a dialled modem line to hang up.
  dial_up.online = false;
  dial_up.modem = true;
  dial_up.dial_succeeds = true;
  box->answers = {kYes};
  client->SetScript({.login_status = -8});
  Create();
  Login();
  EXPECT_EQ(dial_up.hang_ups, 1);
  Login();  // online at this request: nothing was dialled
  EXPECT_EQ(dial_up.hang_ups, 1);
}

TEST_F(LoginTest, LogoutAsksToHangUpAModemAfreshEachTime) {
  const struct {
    bool modem;
    LONG answer;
    bool asked;
    int hang_ups;
  } cases[] = {{true, kNo, true, 0}, {true, kYes, true, 1}, {false, kYes, false, 0}};  // no Yes carries over
  Create();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.modem << " " << c.answer);
    // HangUp leaves online true, so each turn starts connected and only the modem flag decides
    // whether the question comes up. In the third case a Yes is ready but must go unused.
    dial_up.modem = c.modem;
    dial_up.hang_ups = 0;
    box->shown.clear();
    box->answers = {c.answer};
    frame->ClearCalls();
    frame->RequestRivurudev(VARIANT_FALSE);
    PumpUntilCompletions(1);
    EXPECT_THAT(Completions(), ElementsAre(kLoggedOut));
    EXPECT_EQ(box->texts(), c.asked ? std::vector<std::string>{kHangUpQuestion} : std::vector<std::string>{});
    EXPECT_EQ(dial_up.hang_ups, c.hang_ups);
  }
}

TEST_F(LoginTest, LogoutClearsTheKeyUnlessNoReplyCame) {
  Create();
  Login();
  // Status -21 must leave the key in place, which lets the next logout send TMP-1 again; status 1
  // then clears it.
  client->SetScript({.logout_status = -21});
  frame->RequestRivurudev(VARIANT_FALSE);
  PumpUntilCompletions(2);
  EXPECT_EQ(TempKey(), u"TMP-1");
  client->SetScript({.logout_status = 1});
  frame->RequestRivurudev(VARIANT_FALSE);
  PumpUntilCompletions(3);
  EXPECT_THAT(ClientCalls(), ElementsAre("doLogin(ACCESS, p&ss word)", "doLogout(TMP-1)", "doLogout(TMP-1)"));
  EXPECT_EQ(TempKey(), u"");
  EXPECT_EQ(LoginState(), VARIANT_FALSE);
  EXPECT_THAT(box->shown, IsEmpty()) << "a logout's status is not shown";

  dial_up.online = false;
  frame->RequestRivurudev(VARIANT_FALSE);
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn, kLoggedOut, kLoggedOut, kLoggedOut));
  EXPECT_EQ(ClientCalls().size(), 3u) << "offline: no request";
}

TEST_F(LoginTest, OfflineAtRenewalKeepsTheLoginAndRetries) {
  client->SetScript({.lifetime = 20});  // renewed every 1000 ms
  Create();
  Login();
  dial_up.online = false;
  // told is the total, the login's completion included. Each round moves the clock by one 1000 ms
  // period, so the second shows that renewals go on after one that could not be sent.
  for (size_t told = 2; told <= 3; ++told) {
    now_ += 1000;
    PumpUntilCompletions(told);
  }
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn, kLoggedIn, kLoggedIn));
  EXPECT_EQ(LoginState(), VARIANT_TRUE);
  EXPECT_THAT(ClientCalls(), ElementsAre("doLogin(ACCESS, p&ss word)"));
}

TEST_F(LoginTest, RequestsWhileAWorkerRunsAreIgnoredOrWaitTheirTurn) {
  Create();
  client->Hold();
  frame->RequestRivurudev(VARIANT_TRUE);
  // Makes sure the login worker is inside the client's call before the next two requests arrive;
  // otherwise they might not overlap with it.
  client->WaitUntilEntered();
  frame->RequestRivurudev(VARIANT_TRUE);   // ignored: a login runs
  frame->RequestRivurudev(VARIANT_FALSE);  // waits for the login's lock
  client->Resume();
  PumpUntilCompletions(2);
  EXPECT_THAT(ClientCalls(), ElementsAre("doLogin(ACCESS, p&ss word)", "doLogout(TMP-1)"));
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn, kLoggedOut));
}

TEST_F(LoginTest, ClearingTheSiteWaitsForTheWorkerAndDropsItsCompletion) {
  Create();
  client->Hold();
  frame->RequestRivurudev(VARIANT_TRUE);
  client->WaitUntilEntered();
  // Has to come before SetSite, which blocks this thread until the worker ends and would never
  // return while the client is held.
  client->Resume();
  EXPECT_EQ(SetSite(nullptr), S_OK);
  EXPECT_EQ(frame->ApplicationListenerCount(), 0u);
  Drain();
  EXPECT_THAT(Completions(), IsEmpty());
  EXPECT_EQ(TempKey(), u"TMP-1") << "the worker finished before the site was cleared";
}

TEST_F(LoginTest, MissingFramePartsEndAsAFailedLogin) {
  // Without a key profile there is no access key, so the login ends with the text of status -5 and
  // the client is not called.
  frame->SetComponent(Component::KeyProfile, nullptr);
  frame->SetComponent(Component::ProductInfo, nullptr);
  Create();
  Login();
  EXPECT_THAT(box->texts(), ElementsAre("アクセスキーの値が設定されていません。"));
  EXPECT_THAT(Completions(), ElementsAre(kLoggedOut));
  // Now the message box is missing as well, so nothing can be shown, yet the frame is still told.
  frame->SetComponent(Component::HelperObj, nullptr);
  Login();
  EXPECT_THAT(Completions(), ElementsAre(kLoggedOut, kLoggedOut));
  EXPECT_THAT(ClientCalls(), IsEmpty());
  EXPECT_TRUE(tarkel_rivurudev::WriteTempKey(0, u"V0"));
  EXPECT_EQ(TempKey(), u"V0") << "no product information: version 0";
}

TEST_F(LoginTest, StoredKeyIsReadInEitherFormAndAnythingElseIsEmpty) {
  const std::string plain = "PLAIN-1";
  const std::string not_sealed = "ZNP1 not sealed by this user";
  const DWORD number = 7;
  const struct {
    DWORD type;
    const void* data;
    DWORD size;
    std::u16string key;
  } cases[] = {
      {REG_SZ, plain.c_str(), static_cast<DWORD>(plain.size() + 1), u"PLAIN-1"},
      {REG_BINARY, not_sealed.data(), static_cast<DWORD>(not_sealed.size()), u""},
      {REG_DWORD, &number, sizeof number, u""},
  };
  Create();
  EXPECT_EQ(TempKey(), u"") << "no value";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, tarkel_rivurudev::TempKeyPath(1).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The component is created once, before the loop, so each get_TempKey has to read the registry
    // afresh to see this value.
    RegSetValueEx(key, "TempKey", 0, c.type, static_cast<const BYTE*>(c.data), c.size);
    RegCloseKey(key);
    EXPECT_EQ(TempKey(), c.key);
  }
}

TEST_F(LoginTest, DummyLoginAnswersAtOnce) {
  const DWORD one = 1;
  SetSettingsValue("DummyLogin", REG_DWORD, &one, sizeof one);
  Create();
  frame->RequestRivurudev(VARIANT_TRUE);
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn));
  EXPECT_EQ(LoginState(), VARIANT_TRUE);
  // Far past the 3,570,000 ms at which an ordinary login would renew; a renewal would add a
  // completion to the list below.
  now_ += 10'000'000;
  Drain();
  frame->RequestRivurudev(VARIANT_FALSE);
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn, kLoggedOut));
  EXPECT_EQ(LoginState(), VARIANT_FALSE);
  EXPECT_THAT(ClientCalls(), IsEmpty());
  EXPECT_THAT(box->shown, IsEmpty());
}

TEST_F(LoginTest, SettingsComeFromTheRegistryWhenTheyFit) {
  const std::string server = "login.test:8443";
  const std::string path = "/auth";
  const std::string two = "2";
  SetSettingsValue("ServerName", REG_SZ, server.c_str(), server.size() + 1);
  SetSettingsValue("CgiPath", REG_SZ, path.c_str(), path.size() + 1);
  const DWORD dummy = 2;  // only 1 switches to local answers
  SetSettingsValue("DummyLogin", REG_DWORD, &dummy, sizeof dummy);
  Create();
  // SetSite gives the client both defaults first and the registry's values after them, so the last
  // call for a name counts.
  EXPECT_THAT(client->calls(),
              ElementsAre("put_ServerName(localhost)", "put_CgiPath(/cgi-bin)", "put_ServerName(login.test:8443)",
                          "put_CgiPath(/auth)", "put_bUseHttpS(1)"));

  // 512 characters and the NUL make 513 bytes, too many for the reader, which keeps the default
  // instead of a cut name.
  const std::string long_name(512, 'a');
  SetSettingsValue("ServerName", REG_SZ, long_name.c_str(), long_name.size() + 1);
  EXPECT_EQ(tarkel_rivurudev::ReadLoginSettings(1).server_name, u"localhost");
}

TEST(LoginArithmetic, ReloginPeriodIsClampedAndVersionFallsBackToZero) {
  // The period is (lifetime - 30) * 1000 ms, held between 1000 and 0x7FFFFFFF. 31 gives exactly
  // 1000, and 30 or less is raised to it. 2,147,513 gives 2,147,483,000, which still fits;
  // 2,147,514 would give 2,147,484,000, above 2,147,483,647, and is capped.
  const std::pair<LONG, UINT> periods[] = {{3600, 3'570'000},
                                           {31, 1000},
                                           {30, 1000},
                                           {20, 1000},
                                           {0, 1000},
                                           {-5, 1000},
                                           {2'147'513, 2'147'483'000u},
                                           {2'147'514, 0x7FFFFFFFu},
                                           {INT32_MAX, 0x7FFFFFFFu}};
  for (const auto& [lifetime, period] : periods)
    EXPECT_EQ(tarkel_rivurudev::ReloginPeriod(lifetime), period) << lifetime;

  // The number before the first comma counts, after leading blanks and with its sign. Text that
  // starts with no number, or with one too large for an int, gives 0.
  const std::pair<const char16_t*, int> versions[] = {{u"1, 0, 0, 1", 1}, {u" 12,3,4,5", 12},     {u"", 0},
                                                      {u"x1, 0", 0},      {u"99999999999, 0", 0}, {u"-2, 0", -2}};
  for (const auto& [text, major] : versions) EXPECT_EQ(tarkel_rivurudev::MajorVersionOf(text), major);
}

}  // namespace
}  // namespace tarkel_rivurudev_test
