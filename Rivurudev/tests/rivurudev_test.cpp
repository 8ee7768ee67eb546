// The login client against the login service stand-in over TLS: the whole
// login, relogin and logout, the service's failures, the checks made before
// anything is sent, and a reply that stalls.
#include "rivurudev.h"
#include "login_transport.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <inet/inet.h>
#include <zn_login_service/login_service.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace std::chrono_literals;
using automation::Bstr;
using rivurudev::Rivurudev;

constexpr char kAccounts[] = R"({"lifetime": 3600, "accounts": {
  "KEY1": {"password": "a&b=c d\u2460", "lifetime": 120},
  "EXPIRED": {"password": "x", "status": -12},
  "DOWN": {"password": "x", "http_status": 503},
  "SLOW": {"password": "x", "stall": true}}})";

// What a caller can learn about an operation, since the methods themselves return S_OK whether or
// not the login worked.
struct State {
  SHORT status = 0;
  LONG logged_in = 0;
  std::u16string key;
  LONG lifetime = 0;
};

// Four getters, each locking on its own, so the result is one consistent picture only while no
// other thread uses the client.
State StateOf(IRivurudev* client) {
  State state;
  BSTR key = nullptr;
  client->get_sStatus(&state.status);
  client->get_bLoginStatus(&state.logged_in);
  client->get_bsTmpKey(&key);
  client->get_lLifeTime(&state.lifetime);
  // Attach takes over the string the getter handed out, so it is released once its text has been
  // copied.
  state.key = Bstr::Attach(key).View();
  return state;
}

// One service runs for the whole suite and its request log keeps growing from test to test. Tests
// therefore compare Logged() before and after a call, or look at the last entry, and do not expect
// a fixed total.
class RivurudevTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* build = std::getenv("ZN_BINARY_DIR");
    ASSERT_TRUE(build) << "run by CTest";
    service_ = new zn_testing::LoginService(std::filesystem::path(build) / "Rivurudev/tests/login-service", kAccounts);
    // The override holds for the whole process, so the teardown has to take it back before other
    // suites run.
    inet::OverrideCaBundle(service_->ca().string());
  }
  static void TearDownTestSuite() {
    inet::OverrideCaBundle("");
    delete service_;
  }

  // A client set up as the login component sets it: https, the service's
  // name and the programs' folder.
  com::ComPtr<Rivurudev> Client() const {
    auto client = com::Make<Rivurudev>();
    client->put_bUseHttpS(1);
    client->put_ServerName(Bstr(Utf16(service_->server_name())).Get());
    client->put_CgiPath(Bstr(u"/cgi-bin").Get());
    return client;
  }
  // Widens character by character, which is right for ASCII alone.
  static std::u16string Utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }
  static size_t Logged() { return service_->Requests().size(); }

  static zn_testing::LoginService* service_;
};

zn_testing::LoginService* RivurudevTest::service_ = nullptr;

TEST_F(RivurudevTest, LogsInRenewsAndLogsOut) {
  auto client = Client();
  // The password holds both URL separators, a space and a character outside ASCII. In the logged
  // request "&" is %26, "=" is %3D, the space is %20 and "①" is its two code page 932 bytes,
  // %87%40.
  ASSERT_EQ(client->doLogin(Bstr(u"KEY1").Get(), Bstr(u"a&b=c d①").Get()), S_OK);
  const State in = StateOf(client.Get());
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(in.logged_in, 1);
  EXPECT_EQ(in.lifetime, 120);
  ASSERT_EQ(in.key.size(), 33u);
  EXPECT_EQ(service_->Requests().back(),
            service_->LoggedAs("/cgi-bin/login.cgi?access_key=KEY1&pwd=a%26b%3Dc%20d%87%40"));

  // Not allowed in this state, or not the current key: nothing is sent.
  const size_t sent = Logged();
  // The client is logged in, so even a login with a known access key stops at the state check.
  client->doLogin(Bstr(u"KEY1").Get(), Bstr(u"x").Get());
  EXPECT_EQ(StateOf(client.Get()).status, -22);
  client->doRelogin(Bstr(u"another key").Get());
  EXPECT_EQ(StateOf(client.Get()).status, -23);
  // A null key counts as an empty one, which differs from the stored key: -23, not -22, because
  // the client is still logged in.
  client->doLogout(nullptr);
  EXPECT_EQ(StateOf(client.Get()).status, -23);
  EXPECT_EQ(Logged(), sent);
  // A refused call changes the status and nothing else, so the key from the login still works for
  // the relogin below.
  EXPECT_EQ(StateOf(client.Get()).key, in.key);

  client->doRelogin(Bstr(in.key).Get());
  const State renewed = StateOf(client.Get());
  EXPECT_EQ(renewed.status, 1);
  EXPECT_EQ(renewed.logged_in, 1);
  EXPECT_EQ(renewed.lifetime, 120);
  // The service issues a new key with each renewal, and the old one would now be answered with
  // -23. The logout below has to use the renewed key.
  EXPECT_NE(renewed.key, in.key);
  // The service's cookie never comes back.
  EXPECT_EQ(service_->Requests().back(),
            service_->LoggedAs("/cgi-bin/relogin.cgi?tmpkey=" + std::string(in.key.begin(), in.key.end())));

  client->doLogout(Bstr(renewed.key).Get());
  const State out = StateOf(client.Get());
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.logged_in, 0);
  EXPECT_EQ(out.key, u"");
  EXPECT_EQ(out.lifetime, 0);
  // The same key again, but the first logout cleared the state, and the state is checked before
  // the key: -22.
  client->doLogout(Bstr(renewed.key).Get());
  EXPECT_EQ(StateOf(client.Get()).status, -22);
}

TEST_F(RivurudevTest, FailedLoginsAndRenewalsLeaveNoLogin) {
  auto client = Client();
  // One client goes through all four. That works because each failure leaves it logged out; after
  // a success the next doLogin would give -22 without sending. "x" is the right password for
  // EXPIRED and DOWN, so their results come from the account's own settings.
  const std::pair<const char16_t*, SHORT> logins[] = {
      {u"KEY1", -10},     // wrong password
      {u"NOBODY", -8},    // unknown access key
      {u"EXPIRED", -12},  // the access key has expired
      {u"DOWN", -21},     // 503, though its body reads as a success
  };
  for (const auto& [key, status] : logins) {
    client->doLogin(Bstr(key).Get(), Bstr(u"x").Get());
    const State state = StateOf(client.Get());
    EXPECT_EQ(state.status, status) << testing::PrintToString(std::u16string(key));
    EXPECT_EQ(state.logged_in, 0);
    EXPECT_EQ(state.key, u"");
  }
  // A kept key the service no longer knows: the relogin fails and clears the
  // login; the same answer to a logout leaves it as it was.
  for (auto renew : {true, false}) {
    // Builds a login by hand through the properties, so that the request passes the local checks.
    // The stored key must equal the one passed below, or the call would end with -23 before
    // reaching the service.
    client->put_bLoginStatus(1);
    client->put_bsTmpKey(Bstr(u"TSTALE").Get());
    client->put_lLifeTime(60);
    if (renew) client->doRelogin(Bstr(u"TSTALE").Get());
    if (!renew) client->doLogout(Bstr(u"TSTALE").Get());
    const State state = StateOf(client.Get());
    // Both programs answer -12; what differs is what the client does with its state afterwards.
    EXPECT_EQ(state.status, -12);
    EXPECT_EQ(state.logged_in, renew ? 0 : 1);
    EXPECT_EQ(state.key, renew ? u"" : u"TSTALE");
    EXPECT_EQ(state.lifetime, renew ? 0 : 60);
  }
}

TEST_F(RivurudevTest, RefusedRequestsSendNoCredential) {
  struct Case {
    const char* what;
    std::u16string server_name;
    LONG https;
    std::u16string password;
  };
  const std::u16string name = Utf16(service_->server_name());
  // The same server and port as `name`, so the host name the certificate is checked against is the
  // one thing that changes.
  const std::u16string by_address = Utf16("127.0.0.1:" + std::to_string(service_->port()));
  const Case cases[] = {
      {"the certificate is not for the address", by_address, 1, u"x"},
      {"plain http to a TLS server", name, 0, u"x"},
      {"no server name", u"", 1, u"x"},
      {"a server name with a path", name + u"/x", 1, u"x"},
      {"a server name with user information", u"user@" + name, 1, u"x"},
      {"a password code page 932 cannot hold", name, 1, u"caf\u00e9"},
      {"a URL that would be cut", name, 1, std::u16string(1000, u'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto client = Client();
    client->put_bUseHttpS(c.https);
    // Clears the valid name that Client() set. The setter ignores a name such as one with "/x" and
    // keeps the old value, so without this step the login would go to the real service and
    // succeed.
    client->put_ServerName(nullptr);
    client->put_ServerName(Bstr(c.server_name).Get());
    const size_t sent = Logged();
    client->doLogin(Bstr(u"KEY1").Get(), Bstr(c.password).Get());
    const State state = StateOf(client.Get());
    EXPECT_EQ(state.status, -21);
    EXPECT_EQ(state.logged_in, 0);
    // The service logged no request, so the refusal came before one reached it.
    EXPECT_EQ(Logged(), sent);
  }
  // A name that could change the URL's meaning is not taken.
  auto client = Client();
  // This client still has its valid name, so the ignored put must leave exactly that one.
  client->put_ServerName(Bstr(name + u"/x").Get());
  BSTR kept = nullptr;
  client->get_ServerName(&kept);
  EXPECT_EQ(Bstr::Attach(kept).View(), name);

  // No trust in the test CA: the service's own certificate is refused.
  inet::OverrideCaBundle("");
  client = Client();
  // The right access key and password, so the missing trust is the one reason left for -21.
  client->doLogin(Bstr(u"KEY1").Get(), Bstr(u"a&b=c d①").Get());
  EXPECT_EQ(StateOf(client.Get()).status, -21);
  // Restores the trust for the tests that run after this one in the same process.
  inet::OverrideCaBundle(service_->ca().string());
}

TEST_F(RivurudevTest, AStalledReplyEndsWithinTheTimeLimit) {
  // The limit is shared by the whole process. It is put back right after the call and before the
  // checks, so later tests run with the normal 30 seconds.
  rivurudev::OverrideRequestTimeLimit(1s);
  auto client = Client();
  client->doLogin(Bstr(u"SLOW").Get(), Bstr(u"x").Get());
  rivurudev::OverrideRequestTimeLimit(std::nullopt);
  EXPECT_EQ(StateOf(client.Get()).status, -21);
  EXPECT_EQ(StateOf(client.Get()).logged_in, 0);
}

// Creates the object through its ProgID and CoCreateInstance, not com::Make, so registration and
// the module's class table are exercised too. It sends nothing and needs no service.
TEST(RivurudevProperties, StoredAsGivenExceptTheUser) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.Lib.Rivurudev", &clsid), S_OK);
  com::ComPtr<IRivurudev> client;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IRivurudev::iid, client.ReleaseAndGetVoidAddress()),
            S_OK);
  const State start = StateOf(client.Get());
  // Before any operation the status already reads as "no usable reply", the same -21 as a failed
  // request.
  EXPECT_EQ(start.status, -21);
  EXPECT_EQ(start.logged_in, 0);

  // Takes a getter as a member pointer and releases the string it returns, so each check below
  // fits on one line.
  const auto text = [&](HRESULT (IRivurudev::*get)(BSTR*)) {
    BSTR value = nullptr;
    (client.Get()->*get)(&value);
    return std::u16string(Bstr::Attach(value).View());
  };
  client->put_webPasswd(Bstr(u"web").Get());
  client->put_webUser(Bstr(u"someone").Get());
  client->put_CgiPath(Bstr(u"/cgi-bin/zendra").Get());
  client->put_ServerName(Bstr(u"login.example.jp:8443").Get());
  // The status is an ordinary writable property: a put stores the value as given, and the next
  // operation overwrites it.
  client->put_sStatus(-3);
  EXPECT_EQ(text(&IRivurudev::get_webPasswd), u"web");
  EXPECT_EQ(text(&IRivurudev::get_webUser), u"");
  EXPECT_EQ(text(&IRivurudev::get_CgiPath), u"/cgi-bin/zendra");
  EXPECT_EQ(text(&IRivurudev::get_ServerName), u"login.example.jp:8443");
  EXPECT_EQ(StateOf(client.Get()).status, -3);
  // The "?" would start the query early, so the put is ignored and the earlier path stays.
  client->put_CgiPath(Bstr(u"/cgi-bin?x").Get());
  EXPECT_EQ(text(&IRivurudev::get_CgiPath), u"/cgi-bin/zendra");
  // Null reads as an empty path, which is valid, so it clears the setting where the bad path above
  // did not.
  client->put_CgiPath(nullptr);
  EXPECT_EQ(text(&IRivurudev::get_CgiPath), u"");
  // One number getter and one text getter, because they copy out through different helpers.
  EXPECT_EQ(client->get_bLoginStatus(nullptr), E_POINTER);
  EXPECT_EQ(client->get_bsTmpKey(nullptr), E_POINTER);
}

}  // namespace
