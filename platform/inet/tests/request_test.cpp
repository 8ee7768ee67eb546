// The HTTP client against real servers on loopback: nginx for ordinary
// replies, the Python server for the odd ones, curl for what a real client
// reads as the raw header block, and a TLS server with certificates made by
// openssl.
#include <inet/inet.h>
#include <inet/url.h>
#include <kernel/error.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "servers.h"

namespace {

using namespace std::chrono_literals;
using inet_testing::OddServer;
using inet_testing::Pattern;

// What one Fetch brought back. When `ok` is false, `error` holds the last error, and the other
// fields keep whatever had arrived before the failure, such as the status and part of the body.
struct Reply {
  bool ok = false;
  DWORD error = 0;
  DWORD status = 0;
  std::string head;
  std::string body;
  size_t largest_read = 0;
};

uint16_t PortOf(const std::string& url) {
  const size_t host = url.find("://") + 3;
  const size_t colon = url.find(':', host);
  return static_cast<uint16_t>(std::stoi(url.substr(colon + 1)));
}

// Runs one whole request: open, connect, send, read the head, then read the body to its end. A
// non-zero `port` replaces the one in the URL, which lets a test connect somewhere other than
// where the URL points.
Reply Fetch(const std::string& url, const char* verb = "GET", inet::InternetOptions options = {},
            const std::string& user = "", const std::string& password = "", uint16_t port = 0) {
  Reply reply;
  // The error is read before the request, connection and session are destroyed on return, so their
  // clean-up cannot change it.
  const auto fail = [&reply] {
    reply.error = GetLastError();
    return reply;
  };
  const auto cracked = inet::CrackUrl(*inet::CanonicalizeUrl(url));
  if (options.agent.empty()) options.agent = "TestAgent";
  auto internet = inet::Internet::Open(options);
  if (!internet) return fail();
  auto connection = internet->Connect(cracked->scheme, cracked->host, port ? port : PortOf(url), user, password);
  auto request = connection->OpenRequest(verb, cracked->object);
  if (!request->Send()) return fail();
  if (!request->QueryStatusCode(&reply.status) || !request->QueryRawHeaders(&reply.head)) return fail();
  char buffer[65536];
  // n starts at 1 only to enter the loop. A successful read of 0 bytes marks the end of the body.
  for (size_t n = 1; n > 0;) {
    if (!request->Read(buffer, sizeof buffer, &n)) return fail();
    reply.body.append(buffer, n);
    reply.largest_read = std::max(reply.largest_read, n);
  }
  reply.ok = true;
  return reply;
}

// Sets the agent itself because some tests pass these options straight to Internet::Open, without
// Fetch to fill it in.
inet::InternetOptions Access(int32_t access_type, std::string proxy = "") {
  inet::InternetOptions options;
  options.agent = "TestAgent";
  options.access_type = access_type;
  options.proxy = std::move(proxy);
  return options;
}

// A head split into its Date and Expires lines and the rest. nginx writes
// both dates from the second it answers in, so two requests may see other
// dates; what holds for every request is the rest and the hour between them.
struct DatedHead {
  std::string rest;
  time_t date = -1;
  time_t expires = -1;
};

DatedHead SplitDates(std::string head) {
  DatedHead split;
  // The leading line break makes a name match only at the start of a line, and the search for the
  // line's end begins two characters later to step over that break.
  for (auto [name, out] : {std::pair{"\r\nDate: ", &split.date}, std::pair{"\r\nExpires: ", &split.expires}}) {
    const size_t start = head.find(name);
    if (start == std::string::npos) continue;
    const size_t end = head.find("\r\n", start + 2);
    tm fields{};
    const std::string value = head.substr(start + std::strlen(name), end - start - std::strlen(name));
    // The text is GMT, so timegm converts it without applying the local time zone. A date that
    // does not parse leaves -1, which the test checks for.
    if (strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &fields)) *out = timegm(&fields);
    // Removes the line with the break before it and keeps the one after it: "A\r\nDate: x\r\nB"
    // becomes "A\r\nB".
    head.erase(start, end - start);
  }
  split.rest = std::move(head);
  return split;
}

// Serves a temporary directory with one open file and one behind a password. `root_` must be
// declared before `nginx_`, which is built from its path. The files are written once the server is
// already running, before the test body sends a request.
class NginxTest : public ::testing::Test {
 protected:
  NginxTest() {
    std::ofstream(root_.path() / "unit.bin") << Pattern(20000);
    std::filesystem::create_directory(root_.path() / "private");
    std::ofstream(root_.path() / "private" / "key.txt") << "secret";
  }
  zn_testing::TempDir root_;
  // The colon in the password checks that credentials are split at the first colon only.
  inet_testing::Nginx nginx_{root_.path(), "mapuser", "pa:ss"};
};

TEST_F(NginxTest, GetAndHeadGiveTheHeadCurlReads) {
  const std::string url = nginx_.Url("/unit.bin");
  for (const char* verb : {"GET", "HEAD"}) {
    const Reply reply = Fetch(url, verb);
    ASSERT_TRUE(reply.ok) << verb << " " << reply.error;
    EXPECT_EQ(reply.status, 200u);
    // Compared inside EXPECT_TRUE so that a failure does not print 20000 binary bytes.
    EXPECT_TRUE(reply.body == (verb == std::string("GET") ? Pattern(20000) : "")) << verb;
    EXPECT_NE(reply.head.find("\r\nLast-Modified: "), std::string::npos);
    EXPECT_NE(reply.head.find("\r\nExpires: "), std::string::npos);
    // curl writes the head to standard output and drops the body, so the captured text is the raw
    // head alone. -I turns its request into a HEAD.
    std::vector<std::string> curl = {"curl", "--http1.0", "-s", "-D", "-", "-o", "/dev/null", url};
    if (verb == std::string("HEAD")) curl.insert(curl.begin() + 1, "-I");
    const DatedHead ours = SplitDates(reply.head), theirs = SplitDates(inet_testing::RunAndCapture(curl));
    EXPECT_EQ(ours.rest, theirs.rest) << verb;
    for (const DatedHead& head : {ours, theirs}) {
      EXPECT_NE(head.date, -1) << verb;
      // The 3600 seconds come from the "expires 1h" line in the configuration that Nginx writes.
      EXPECT_EQ(head.expires - head.date, 3600) << verb;
    }
    EXPECT_LE(reply.largest_read, inet::kMaxReadSize);
  }
}

TEST_F(NginxTest, MissingFileAndBasicAuthentication) {
  // A 404 or 401 is a completed reply and not a failure: Fetch returns the status as the server
  // sent it.
  EXPECT_EQ(Fetch(nginx_.Url("/none.bin")).status, 404u);
  EXPECT_EQ(Fetch(nginx_.Url("/none.bin"), "HEAD").status, 404u);
  EXPECT_EQ(Fetch(nginx_.Url("/private/key.txt")).status, 401u);
  EXPECT_EQ(Fetch(nginx_.Url("/private/key.txt"), "GET", {}, "mapuser", "wrong").status, 401u);
  const Reply granted = Fetch(nginx_.Url("/private/key.txt"), "GET", {}, "mapuser", "pa:ss");
  EXPECT_EQ(granted.status, 200u);
  EXPECT_EQ(granted.body, "secret");
}

class OddServerTest : public ::testing::Test {
 protected:
  OddServer server_;
};

TEST_F(OddServerTest, BodiesEndAsAnnouncedOrFail) {
  const struct {
    const char* path;
    bool ok;
    DWORD error;
    size_t length;
  } kCases[] = {
      {"/bytes/10000", true, 0, 10000},
      {"/bytes/0", true, 0, 0},
      {"/nolength/9000", true, 0, 9000},
      {"/short/1000", false, inet::ERROR_INTERNET_CONNECTION_ABORTED, 0},
      {"/length/12/12", true, 0, 12},
      {"/length/12/13", false, inet::ERROR_HTTP_INVALID_SERVER_RESPONSE, 0},
      {"/length/12abc", false, inet::ERROR_HTTP_INVALID_SERVER_RESPONSE, 0},
  };
  for (const auto& c : kCases) {
    const Reply reply = Fetch(server_.Url(c.path));
    EXPECT_EQ(reply.ok, c.ok) << c.path;
    EXPECT_EQ(reply.error, c.error) << c.path;
    // The length counts only for replies that succeed; a failed one may hold part of a body, which
    // is not compared.
    if (c.ok) {
      EXPECT_TRUE(reply.body == Pattern(c.length)) << c.path;
    }
  }
}

TEST_F(OddServerTest, TheRawHeadIsKeptExactlyAndTheWireIsHttp10WithTheAgent) {
  const Reply raw = Fetch(server_.Url("/raw"));
  // Double spaces, the trailing blank and the empty field must survive here, whereas
  // FindHeaderField trims the values it returns.
  EXPECT_EQ(raw.head, "HTTP/1.0 200 Fine Thanks\r\nX-Odd:   spaced  value \r\nX-Empty:\r\nContent-Length: 2\r\n\r\n");
  // Credentials are given on purpose: the echoed request must still lack them, since this path
  // sends no challenge.
  const Reply echo = Fetch(server_.Url("/echo"), "GET", {}, "user", "secret");
  EXPECT_EQ(echo.body.substr(0, echo.body.find("\r\n")), "GET /echo HTTP/1.0");
  EXPECT_NE(echo.body.find("\r\nUser-Agent: TestAgent\r\n"), std::string::npos);
  EXPECT_NE(echo.body.find("\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) + "\r\n"), std::string::npos);
  EXPECT_EQ(echo.body.find("Accept"), std::string::npos);
  EXPECT_EQ(echo.body.find("Authorization"), std::string::npos) << "credentials only after a challenge";
  // Fetch canonicalizes the URL first, so the space, <, > and the 0x7F byte reach the wire as %20,
  // %3C, %3E and %7F, while ? & and = stay as they are.
  const Reply query = Fetch(server_.Url("/echo?q=a b&c=<\x7f>"));
  EXPECT_EQ(query.body.substr(0, query.body.find("\r\n")), "GET /echo?q=a%20b&c=%3C%7F%3E HTTP/1.0");
}

TEST_F(OddServerTest, PostsCarryTheirBodyAndHeadersAndAreNotRedirected) {
  inet::InternetOptions options;
  options.agent = "TestAgent";
  auto internet = inet::Internet::Open(options);
  auto connection = internet->Connect(inet::Scheme::Http, "127.0.0.1", server_.port(), "", "");
  auto request = connection->OpenRequest("POST", "/echo");
  ASSERT_TRUE(request->AddRequestHeaders("Content-Type: text/plain\r\nX-One: 1\r\n"));
  // The name differs from the earlier field only in letter case, so this also shows that
  // replacement ignores case.
  ASSERT_TRUE(request->AddRequestHeaders("content-type: application/x-www-form-urlencoded\r\n"));
  ASSERT_TRUE(request->Send("?App=a&b=%41"));
  std::string echo(4096, '\0');
  size_t n = 0;
  ASSERT_TRUE(request->Read(echo.data(), echo.size(), &n));
  echo.resize(n);
  EXPECT_EQ(echo.substr(0, echo.find("\r\n")), "POST /echo HTTP/1.0");
  EXPECT_NE(echo.find("\r\ncontent-type: application/x-www-form-urlencoded\r\n"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("text/plain"), std::string::npos) << "a field added again replaces the earlier one";
  EXPECT_NE(echo.find("\r\nX-One: 1\r\n"), std::string::npos);
  EXPECT_NE(echo.find("\r\nContent-Length: 12\r\n"), std::string::npos);
  // The body is 12 bytes and arrives unchanged: the leading ? stays and %41 is not decoded to A.
  // This is the 12 in the Content-Length above.
  EXPECT_EQ(echo.substr(echo.size() - 12), "?App=a&b=%41");

  // Unlike a GET, the POST is not sent on to the new location; the caller gets the 302 itself.
  auto redirected = connection->OpenRequest("POST", "/redirect/0/~echo");
  ASSERT_TRUE(redirected->Send("x"));
  DWORD status = 0;
  EXPECT_TRUE(redirected->QueryStatusCode(&status));
  EXPECT_EQ(status, 302u);

  // In turn: no colon, no line break at the end, a bare line feed inside a name, a space in a
  // name, and an empty name. Each is refused as a whole, so the good "A: b" line does not save the
  // block that holds it.
  for (const char* bad : {"No-Colon\r\n", "A: b", "A: b\r\nInjected\n: c\r\n", "Bad Name: x\r\n", ": x\r\n"}) {
    EXPECT_FALSE(request->AddRequestHeaders(bad)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // An unsupported verb is refused when the request is opened, before anything is sent.
  EXPECT_EQ(connection->OpenRequest("PUT", "/echo"), nullptr);
}

TEST_F(OddServerTest, ThePortComesFromTheConnectionNotTheUrl) {
  // Port 1 in the URL is ignored because the connection is made with the server's real port.
  const Reply reply = Fetch("http://127.0.0.1:1/bytes/3", "GET", {}, "", "", server_.port());
  EXPECT_TRUE(reply.ok) << reply.error;
}

TEST_F(OddServerTest, ChallengesAreAnsweredOnceAndNeverForAnotherHost) {
  EXPECT_EQ(Fetch(server_.Url("/auth/u/p"), "GET", {}, "u", "p").status, 200u);
  // Wrong credentials end in the server's 401 as a normal reply, not in an endless exchange of
  // challenges and answers.
  EXPECT_EQ(Fetch(server_.Url("/auth/u/p"), "GET", {}, "u", "bad").status, 401u);
  EXPECT_EQ(Fetch(server_.Url("/auth/u/p")).status, 401u);
  // 127.0.0.1 redirects to localhost, another host name: no credentials there.
  const std::string elsewhere = "/redirect/0/http!~~localhost!" + std::to_string(server_.port()) + "~auth~u~p";
  EXPECT_EQ(Fetch(server_.Url(elsewhere), "GET", {}, "u", "p").status, 401u);
  // This redirect stays on the same host, so the credentials may answer the challenge there.
  EXPECT_EQ(Fetch(server_.Url("/redirect/1/~auth~u~p"), "GET", {}, "u", "p").status, 200u);
}

TEST_F(OddServerTest, RedirectsStayInTheSchemeAndEndAfterFive) {
  // The number counts down to 0, so 4 means five redirects before the body, the most that are
  // followed. 5 means a sixth, which fails.
  const Reply five = Fetch(server_.Url("/redirect/4/~bytes~5"));
  EXPECT_EQ(five.status, 200u);
  EXPECT_TRUE(five.body == Pattern(5));
  EXPECT_EQ(five.head.substr(0, 15), "HTTP/1.0 200 St") << "the final response's head";
  EXPECT_EQ(Fetch(server_.Url("/redirect/5/~bytes~5")).error, inet::ERROR_HTTP_REDIRECT_FAILED);
  // The host is unchanged here; the move from http to https alone makes the redirect fail.
  EXPECT_EQ(Fetch(server_.Url("/redirect/0/https!~~127.0.0.1~bytes~5")).error, inet::ERROR_HTTP_REDIRECT_FAILED);

  // A location on another port goes there; one relative to the host stays
  // on the port of the request.
  OddServer other;
  const std::string here = std::to_string(server_.port()), there = std::to_string(other.port());
  EXPECT_EQ(Fetch(server_.Url("/redirect/0/http!~~127.0.0.1!" + there + "~here~" + there)).status, 200u);
  EXPECT_EQ(Fetch(server_.Url("/redirect/1/~here~" + here)).status, 200u);

  // Kept to the connection's host: another port or host name fails, the same
  // host is followed.
  inet::InternetOptions same_host;
  same_host.redirect_to_other_hosts = false;
  const std::string to_other_port = "/redirect/0/http!~~127.0.0.1!" + there + "~here~" + there;
  const std::string to_other_name = "/redirect/0/http!~~localhost!" + here + "~here~" + here;
  EXPECT_EQ(Fetch(server_.Url(to_other_port), "GET", same_host).error, inet::ERROR_HTTP_REDIRECT_FAILED);
  EXPECT_EQ(Fetch(server_.Url(to_other_name), "GET", same_host).error, inet::ERROR_HTTP_REDIRECT_FAILED);
  EXPECT_EQ(Fetch(server_.Url("/redirect/1/~here~" + here), "GET", same_host).status, 200u);
}

TEST_F(OddServerTest, TimeOutsPerReadAndPerTransfer) {
  inet::InternetOptions per_read;
  per_read.receive_timeout = 500ms;
  EXPECT_EQ(Fetch(server_.Url("/stall"), "GET", per_read).error, inet::ERROR_INTERNET_TIMEOUT);
  // The time-out ends the transfer: a read tried again fails too, even once
  // the rest of the body has come.
  {
    auto internet = inet::Internet::Open(per_read);
    auto connection = internet->Connect(inet::Scheme::Http, "127.0.0.1", server_.port(), "", "");
    auto held = connection->OpenRequest("GET", "/hold");
    // Send succeeds because the head has arrived. It is the wait for the body that runs past the
    // 500 ms.
    ASSERT_TRUE(held->Send());
    char buffer[16];
    size_t n = 0;
    EXPECT_FALSE(held->Read(buffer, sizeof buffer, &n));
    EXPECT_EQ(GetLastError(), inet::ERROR_INTERNET_TIMEOUT);
    // Asks the same server to let the held reply go on, so that the read below fails because of
    // the earlier time-out and not for want of data.
    ASSERT_EQ(Fetch(server_.Url("/resume")).status, 200u);
    EXPECT_FALSE(held->Read(buffer, sizeof buffer, &n));
    EXPECT_EQ(GetLastError(), inet::ERROR_INTERNET_TIMEOUT);
  }
  // The connection is made but no byte of a reply comes, so here the time-out strikes while
  // waiting for the head.
  inet_testing::SilentListener silent;
  EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(silent.port()) + "/", "GET", per_read).error,
            inet::ERROR_INTERNET_TIMEOUT);

  inet::InternetOptions whole;
  whole.transfer_timeout = 1s;  // the trickle takes ten seconds and each read far less than the per-read time
  EXPECT_EQ(Fetch(server_.Url("/trickle/50"), "GET", whole).error, inet::ERROR_INTERNET_TIMEOUT);
}

TEST_F(OddServerTest, NoListenerIsNoConnection) {
  // The port was free a moment ago and its socket is closed again, so the connection is refused.
  EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(inet_testing::FreeLoopbackPort()) + "/").error,
            inet::ERROR_INTERNET_CANNOT_CONNECT);
  // The refused connection does not count as being offline. No state is forced at this point, so
  // the check reads the computer's own routes and needs a network that is up.
  EXPECT_TRUE(inet::InternetGetConnectedState());
  inet::OverrideConnectedState(false);
  EXPECT_FALSE(inet::InternetGetConnectedState());
  inet::OverrideConnectedState(std::nullopt);
  EXPECT_TRUE(inet::InternetGetConnectedState());
}

TEST_F(OddServerTest, ASecondRequestRunsWhileTheFirstIsOpen) {
  auto internet = inet::Internet::Open(Access(inet::INTERNET_OPEN_TYPE_PRECONFIG));
  auto connection = internet->Connect(inet::Scheme::Http, "127.0.0.1", server_.port(), "", "");
  // A HEAD reply has no body to read, so its head must remain available after another session has
  // finished a whole transfer.
  auto first = connection->OpenRequest("HEAD", "/bytes/7");
  ASSERT_TRUE(first->Send());
  EXPECT_EQ(Fetch(server_.Url("/bytes/9")).body, Pattern(9));
  std::string head;
  ASSERT_TRUE(first->QueryRawHeaders(&head));
  EXPECT_NE(head.find("Content-Length: 7"), std::string::npos);
}

TEST_F(OddServerTest, ProxiesByAccessType) {
  const std::string proxy = "127.0.0.1:" + std::to_string(server_.port());
  // The https entry does not fit an http request, so the unnamed entry, our server, is chosen. The
  // .invalid domain is reserved and does not resolve, which means a reply can only have come
  // through the proxy.
  const auto named = Access(inet::INTERNET_OPEN_TYPE_PROXY, "https=nowhere:1 " + proxy);
  const Reply via = Fetch("http://maps.invalid/echo", "GET", named, "", "", 8123);
  ASSERT_TRUE(via.ok) << via.error;
  // A proxy needs the full URL in the request line, with the connection's port 8123 in it.
  EXPECT_EQ(via.body.substr(0, via.body.find("\r\n")), "GET http://maps.invalid:8123/echo HTTP/1.0");

  // The variable applies to the whole process, so it is removed below; otherwise later tests with
  // default options would go through this server.
  setenv("http_proxy", ("http://" + proxy).c_str(), 1);
  EXPECT_TRUE(Fetch("http://maps.invalid/echo", "GET", {}, "", "", 8123).ok) << "the environment's proxy";
  // Direct access must ignore the variable that is still set, and the failed name lookup shows
  // that it does.
  const Reply direct = Fetch("http://maps.invalid/echo", "GET", Access(inet::INTERNET_OPEN_TYPE_DIRECT), "", "", 8123);
  EXPECT_EQ(direct.error, inet::ERROR_INTERNET_NAME_NOT_RESOLVED);
  unsetenv("http_proxy");

  // An access type that is not known is refused, and so is the proxy type without a proxy list.
  EXPECT_FALSE(inet::Internet::Open(Access(2)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(inet::Internet::Open(Access(inet::INTERNET_OPEN_TYPE_PROXY)));
}

// Each test gets new certificates and a TLS server that uses them. The members depend on one
// another in the order they are declared: directory, certificates, server. The destructor clears
// the CA bundle because that override is global and would otherwise hide the user's settings from
// other tests.
class TlsTest : public ::testing::Test {
 protected:
  ~TlsTest() override { inet::OverrideCaBundle(""); }
  zn_testing::TempDir dir_;
  inet_testing::TestCertificates certificates_{dir_.path()};
  OddServer server_{certificates_.certificate, certificates_.key};
  // OddServer::Url gives http addresses, so the https ones are put together here. The host is a
  // parameter because the certificate covers localhost but not 127.0.0.1.
  std::string Url(const char* host) const {
    return "https://" + std::string(host) + ":" + std::to_string(server_.port()) + "/bytes/100";
  }
};

TEST_F(TlsTest, VerifiedPeersOnly) {
  EXPECT_EQ(Fetch(Url("localhost")).error, inet::ERROR_INTERNET_SECURE_FAILURE) << "unknown CA";
  inet::OverrideCaBundle(certificates_.ca.string());
  const Reply trusted = Fetch(Url("localhost"));
  EXPECT_TRUE(trusted.ok) << trusted.error;
  EXPECT_TRUE(trusted.body == Pattern(100));
  EXPECT_EQ(Fetch(Url("127.0.0.1")).error, inet::ERROR_INTERNET_SECURE_FAILURE) << "host name mismatch";
  // Plain HTTP sent to the TLS port gets no usable reply.
  EXPECT_FALSE(Fetch("http://localhost:" + std::to_string(server_.port()) + "/bytes/100").ok);
}

TEST_F(TlsTest, TrustsTheAuthoritiesTheUsersSettingsName) {
  // Set up before the key is created, so the test writes to a temporary registry and not to the
  // user's own.
  zn_testing::ScopedRegistryRoot registry;
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, inet::kCaSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  // The size of a REG_SZ value includes its terminating null, hence the + 1. Every Fetch opens a
  // new session, so a changed value is seen by the next one.
  const auto set = [&](const std::string& path) {
    RegSetValueEx(key, inet::kCaSettingsValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                  static_cast<DWORD>(path.size() + 1));
  };
  set(certificates_.ca.string());
  const Reply trusted = Fetch(Url("localhost"));
  EXPECT_TRUE(trusted.ok) << trusted.error;
  EXPECT_EQ(Fetch(Url("127.0.0.1")).error, inet::ERROR_INTERNET_SECURE_FAILURE) << "the host name is still checked";
  set((dir_.path() / "missing.pem").string());
  EXPECT_EQ(Fetch(Url("localhost")).error, inet::ERROR_INTERNET_SECURE_FAILURE) << "a missing file trusts nobody";
  RegCloseKey(key);
}

}  // namespace
