// The internet request object against real servers on loopback: the
// callbacks each request gives, settings, time-outs, limits, re-entrant use
// and creation through the registry.
#include "inet_request.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/taskmem.h>
#include <inet/inet.h>
#include <memblock/blocks.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "servers.h"

namespace {

using automation::Bstr;
using fenric_inet::InetRequest;
using inet_testing::OddServer;
using inet_testing::Pattern;

// The marker texts make a missing or unreadable block show up as a failed comparison instead of a
// crash.
std::string Bytes(IMemoryBlockObject* block) {
  if (!block) return "<null>";
  return memblock::ReadBlock(block).value_or("<failed>");
}

// Records every answer as text, keeps the blocks' bytes, and can run
// something from inside an answer.
class RecordingCallback : public com::Object<INetAccessCtrlCallback> {
 public:
  std::vector<std::string> calls;
  std::string body, header;
  std::function<void()> on_answer;

  HRESULT OnRequestSent(LONG id) override { return Record("Sent(" + std::to_string(id) + ")"); }
  // Calls that no test expects are recorded as well, so one that comes by surprise breaks the
  // comparison of the lists.
  HRESULT OnRequestStatus(LONG id, LONG status) override { return Record("Status"); }
  HRESULT OnRequestComplete(LONG id, IMemoryBlockObject* pBody, IMemoryBlockObject* pHead) override {
    body = Bytes(pBody);
    header = Bytes(pHead);
    return Record("Complete(" + std::to_string(id) + ")");
  }
  HRESULT OnErrorRequest(LONG id, LONG status) override {
    return Record("Error(" + std::to_string(id) + ", " + std::to_string(status) + ")");
  }
  HRESULT OnErrorCancel(LONG, LONG) override { return Record("ErrorCancel"); }
  HRESULT OnResultRequestHeader(LONG id, IMemoryBlockObject* pHead) override {
    header = Bytes(pHead);
    return Record("Header(" + std::to_string(id) + ")");
  }
  HRESULT OnErrorRequestHeader(LONG id, LONG status) override {
    return Record("HeaderError(" + std::to_string(id) + ", " + std::to_string(status) + ")");
  }
  HRESULT OnErrorCancelRequestHeader(LONG, LONG) override { return Record("ErrorCancelHeader"); }

 private:
  HRESULT Record(std::string call) {
    calls.push_back(std::move(call));
    // The function is taken out before it runs, so calls that arrive while it runs do not start it
    // again. It runs in the first call of any kind, which for a GET is the Sent notice and for a
    // HEAD the answer.
    if (on_answer) std::exchange(on_answer, nullptr)();
    return S_OK;
  }
};

using Calls = std::vector<std::string>;

// Each test gets its own server and request object, with the server's port already set.
class InetRequestTest : public ::testing::Test {
 protected:
  // A port above 32767 turns negative in the cast and is turned back when the record is built.
  InetRequestTest() { request_->put_ServerPort(static_cast<SHORT>(server_.port())); }
  // The connected state is not part of the request object, so a test that overrides it has to
  // leave it restored for the next one.
  ~InetRequestTest() override { inet::OverrideConnectedState(std::nullopt); }

  // Runs a GET (or a HEAD) and returns its callback.
  com::ComPtr<RecordingCallback> Get(const std::string& url, LONG id = 7) {
    auto callback = com::Make<RecordingCallback>();
    // S_OK is expected for failing requests too, because their error goes to the callback. The
    // default ID 7 is the one seen in the expected calls.
    EXPECT_EQ(request_->RequestFile(id, Bstr::FromUtf8(url).Get(), callback.Get()), S_OK);
    return callback;
  }
  com::ComPtr<RecordingCallback> Head(const std::string& url, LONG id = 7) {
    auto callback = com::Make<RecordingCallback>();
    EXPECT_EQ(request_->RequestHeader(id, Bstr::FromUtf8(url).Get(), callback.Get()), S_OK);
    return callback;
  }

  OddServer server_;
  com::ComPtr<InetRequest> request_ = com::Make<InetRequest>();
};

TEST_F(InetRequestTest, GetAnswers) {
  // The redirect case names the port of this second server in its path, so its Complete answer
  // shows that a redirect is followed.
  OddServer other;
  const std::string there = std::to_string(other.port());
  const struct {
    std::string path;
    Calls calls;
    size_t body;
  } kCases[] = {
      {"/bytes/10000", {"Sent(7)", "Complete(7)"}, 10000},
      {"/bytes/0", {"Sent(7)", "Complete(7)"}, 0},
      {"/nolength/9000", {"Sent(7)", "Complete(7)"}, 9000},
      {"/status/404", {"Sent(7)", "Error(7, 404)"}, 0},
      {"/status/500", {"Sent(7)", "Error(7, 500)"}, 0},
      {"/short/1000", {"Sent(7)", "Error(7, 12030)"}, 0},
      {"/claim/5000", {"Sent(7)", "Error(7, 12030)"}, 0},
      {"/raw/./../bytes/3", {"Sent(7)", "Complete(7)"}, 3},
      {"/bytes/3?q=a b", {"Sent(7)", "Complete(7)"}, 3},
      {"/length/12/12", {"Sent(7)", "Complete(7)"}, 12},
      {"/length/12/13", {"Sent(7)", "Error(7, 12152)"}, 0},
      {"/length/12abc", {"Sent(7)", "Error(7, 12152)"}, 0},
      {"/redirect/0/http!~~127.0.0.1!" + there + "~here~" + there, {"Sent(7)", "Complete(7)"}, 5},
  };
  // HTTP statuses come through unchanged. 12030 is the connection-aborted code, which Fetch gives
  // when a body ends before its announced length, and 12152 is the invalid-response code.
  for (const auto& c : kCases) {
    const auto callback = Get("http://127.0.0.1" + c.path);
    EXPECT_EQ(callback->calls, c.calls) << c.path;
    // Only a completed GET hands over blocks. After an error the callback's body and header are
    // still empty.
    if (c.calls.back() == "Complete(7)") {
      // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of bytes.
      EXPECT_TRUE(callback->body == Pattern(c.body)) << c.path;
      EXPECT_EQ(callback->header.substr(0, 13), "HTTP/1.0 200 ") << c.path;
      // The header block is passed on whole, with the blank line that ends it.
      EXPECT_EQ(callback->header.substr(callback->header.size() - 4), "\r\n\r\n") << c.path;
    }
  }
}

// HeadJob never asks for the status, so 404 and 401 arrive as headers where a GET would give an
// error. There is no Sent call before them.
TEST_F(InetRequestTest, HeadAnswersAnyStatusWithItsHeader) {
  const struct {
    std::string path;
    Calls calls;
    std::string status_line;
  } kCases[] = {
      {"/bytes/5", {"Header(3)"}, "HTTP/1.0 200 Status"},
      {"/status/404", {"Header(3)"}, "HTTP/1.0 404 Status"},
      {"/status/401", {"Header(3)"}, "HTTP/1.0 401 Status"},
  };
  for (const auto& c : kCases) {
    const auto callback = Head("http://127.0.0.1" + c.path, 3);
    EXPECT_EQ(callback->calls, c.calls) << c.path;
    EXPECT_EQ(callback->header.substr(0, callback->header.find("\r\n")), c.status_line) << c.path;
  }
}

// Code 0 is kPreparationFailed: the record could not be built. The long path makes a URL of only
// 272 bytes, far below kMaxUrlBytes, so it is refused when the URL is canonicalized or split and
// not by the byte limit. The map symbol has no code in the system code page.
TEST_F(InetRequestTest, FailuresBeforeAndAroundTheTransfer) {
  const struct {
    std::string url;
    bool offline;
    Calls get_calls;
    Calls head_calls;
  } kCases[] = {
      {"ftp://127.0.0.1/x", false, {"Sent(7)", "Error(7, 0)"}, {"HeaderError(7, 0)"}},
      {"", false, {"Sent(7)", "Error(7, 0)"}, {"HeaderError(7, 0)"}},
      {"http://127.0.0.1/" + std::string(255, 'p'), false, {"Sent(7)", "Error(7, 0)"}, {"HeaderError(7, 0)"}},
      {"http://127.0.0.1/\U0001F5FE", false, {"Sent(7)", "Error(7, 0)"}, {"HeaderError(7, 0)"}},
      {"http://127.0.0.1/bytes/1", true, {"Sent(7)", "Error(7, 12029)"}, {"HeaderError(7, 12029)"}},
  };
  for (const auto& c : kCases) {
    // Set to true for the other cases as well, so the results do not depend on the state of the
    // machine running the test.
    inet::OverrideConnectedState(!c.offline);
    EXPECT_EQ(Get(c.url)->calls, c.get_calls) << c.url;
    EXPECT_EQ(Head(c.url)->calls, c.head_calls) << c.url;
  }
  inet::OverrideConnectedState(std::nullopt);
  // The same 12029 is now expected from a port on which nothing listens, with the override gone.
  request_->put_ServerPort(static_cast<SHORT>(inet_testing::FreeLoopbackPort()));
  EXPECT_EQ(Get("http://127.0.0.1/bytes/1")->calls, (Calls{"Sent(7)", "Error(7, 12029)"}));
  // The port is still the dead one, yet the code is 0: the record is built before any connection
  // is tried.
  request_->put_UserName(Bstr(u"\U0001F5FE").Get());
  EXPECT_EQ(Get("http://127.0.0.1/bytes/1")->calls, (Calls{"Sent(7)", "Error(7, 0)"})) << "not in the code page";
  // The callback is tested first, so the null URL is not looked at.
  EXPECT_EQ(request_->RequestFile(1, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(request_->RequestHeader(1, nullptr, nullptr), E_POINTER);
}

TEST_F(InetRequestTest, TheServerPortSettingWinsOverTheUrlsPort) {
  // Nothing needs to listen on port 1 of the URL, as the request goes to the port the fixture set.
  EXPECT_EQ(Get("http://127.0.0.1:1/bytes/3")->calls, (Calls{"Sent(7)", "Complete(7)"}));
}

// A port written in the proxy entry wins over ProxyPort, which is why 1 does no harm in the first
// case. Without one ProxyPort is used, and from a list by scheme the http entry is taken.
TEST_F(InetRequestTest, ANamedProxyGetsTheServerPortInItsRequestLine) {
  const std::string port = std::to_string(server_.port());
  const struct {
    std::string proxy;
    SHORT proxy_port;
  } kCases[] = {
      {"127.0.0.1:" + port, 1},
      {"127.0.0.1", static_cast<SHORT>(server_.port())},
      {"https=nowhere:1 http=127.0.0.1", static_cast<SHORT>(server_.port())},
  };
  request_->put_AccessType(inet::INTERNET_OPEN_TYPE_PROXY);
  // Nothing has to answer on this port. It only has to appear in the request line, in place of the
  // URL's 99.
  request_->put_ServerPort(8123);
  for (const auto& c : kCases) {
    request_->put_Proxy(Bstr::FromUtf8(c.proxy).Get());
    request_->put_ProxyPort(c.proxy_port);
    // Names under .invalid never resolve, so a completed request must have gone through the proxy.
    const auto callback = Get("http://maps.invalid:99/echo");
    EXPECT_EQ(callback->calls, (Calls{"Sent(7)", "Complete(7)"})) << c.proxy;
    EXPECT_EQ(callback->body.substr(0, callback->body.find("\r\n")), "GET http://maps.invalid:8123/echo HTTP/1.0")
        << c.proxy;
  }
}

TEST_F(InetRequestTest, TheUrlGoesOutInTheSystemCodePage) {
  const auto callback = Get("http://127.0.0.1/echo/地図?q=1");
  // Python works out the expected bytes on its own, so the client's conversion is not compared
  // with itself.
  const std::string expected = inet_testing::RunAndCapture(
      {ZN_PYTHON, "-c", "import urllib.parse; print(urllib.parse.quote('地図'.encode('cp932')), end='')"});
  EXPECT_EQ(callback->body.substr(0, callback->body.find("\r\n")), "GET /echo/" + expected + "?q=1 HTTP/1.0");
  EXPECT_NE(callback->body.find("\r\nUser-Agent: FenricInetCtrl\r\n"), std::string::npos);
}

TEST_F(InetRequestTest, CredentialsAnswerAChallengeOnly) {
  request_->put_UserName(Bstr(u"u").Get());
  request_->put_Password(Bstr(u"p").Get());
  // The credentials are set before the request, and the client uses them to answer the server's
  // challenge within the same call.
  EXPECT_EQ(Get("http://127.0.0.1/auth/u/p")->calls, (Calls{"Sent(7)", "Complete(7)"}));
  // This server path asks for no credentials, so none may be sent although they are still set.
  EXPECT_EQ(Get("http://127.0.0.1/echo")->body.find("Authorization"), std::string::npos);
  request_->put_Password(Bstr(u"wrong").Get());
  // A refused password ends as the plain HTTP status, like any other status that is not 200.
  EXPECT_EQ(Get("http://127.0.0.1/auth/u/p")->calls, (Calls{"Sent(7)", "Error(7, 401)"}));
}

TEST_F(InetRequestTest, TheWholeTransferIsLimitedBesidesEachRead) {
  // One second becomes the limit for connecting and for each receive, and two seconds the limit
  // for the whole transfer. The trickled body never breaks the first limit, so only the second can
  // stop it.
  request_->put_RequestTimeOut(1);
  EXPECT_EQ(Get("http://127.0.0.1/stall")->calls, (Calls{"Sent(7)", "Error(7, 12002)"}));
  // Each byte comes well within a second, the whole body takes ten.
  EXPECT_EQ(Get("http://127.0.0.1/trickle/50")->calls, (Calls{"Sent(7)", "Error(7, 12002)"}));
}

TEST_F(InetRequestTest, BodiesAreLimitedToOneCacheEntry) {
  const uint64_t limit = fenric_inet::MaxBodySize(0);
  // That is 132161536 bytes for an empty header. A real reply has a header, so its own limit is
  // lower and a body of exactly this size is already too large.
  EXPECT_EQ(limit, uint64_t{64533} * 2048 - 48 - 2000);
  // Refused on the announced length alone, before any of the body is read.
  EXPECT_EQ(Get("http://127.0.0.1/claim/" + std::to_string(limit))->calls, (Calls{"Sent(7)", "Error(7, 12152)"}));
  // Without a length the size shows only while reading, so this body is read until it passes the
  // limit.
  EXPECT_EQ(Get("http://127.0.0.1/nolength/" + std::to_string(limit + 1))->calls,
            (Calls{"Sent(7)", "Error(7, 12152)"}));
  // The body of a refused reply may be over the limit too. Drain stops reading, and the answer is
  // still the status, not the too-large code.
  EXPECT_EQ(Get("http://127.0.0.1/status/503/" + std::to_string(limit + 100000))->calls,
            (Calls{"Sent(7)", "Error(7, 503)"}));
}

TEST_F(InetRequestTest, AGetRunsInsideAHeadsAnswer) {
  auto inner = com::Make<RecordingCallback>();
  auto outer = com::Make<RecordingCallback>();
  // The inner request uses the same object on the same thread. It works because no settings lock
  // is held while a callback runs; otherwise CopySettings would ask for a lock its own thread
  // already has.
  outer->on_answer = [&] { request_->RequestFile(2, Bstr(u"http://127.0.0.1/bytes/4").Get(), inner.Get()); };
  ASSERT_EQ(request_->RequestHeader(1, Bstr(u"http://127.0.0.1/bytes/9").Get(), outer.Get()), S_OK);
  // The inner GET reports to its own callback, so the outer one still has a single call.
  EXPECT_EQ(outer->calls, (Calls{"Header(1)"}));
  EXPECT_EQ(inner->calls, (Calls{"Sent(2)", "Complete(2)"}));
  EXPECT_TRUE(inner->body == Pattern(4));
}

TEST_F(InetRequestTest, RequestsOnSeveralThreadsAtOnce) {
  // Sized before the threads start, so each thread writes only its own element and the vector
  // never moves.
  std::vector<com::ComPtr<RecordingCallback>> callbacks(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < callbacks.size(); ++i) {
    threads.emplace_back([this, i, &callbacks] {
      // Each request has its own ID and body length, from 3 to 6 bytes, so answers that got mixed
      // up between threads would show.
      callbacks[i] = Get("http://127.0.0.1/trickle/" + std::to_string(i + 3), static_cast<LONG>(i));
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < callbacks.size(); ++i) {
    const std::string id = std::to_string(i);
    EXPECT_EQ(callbacks[i]->calls, (Calls{"Sent(" + id + ")", "Complete(" + id + ")"}));
    EXPECT_TRUE(callbacks[i]->body == Pattern(i + 3)) << i;
  }
}

TEST_F(InetRequestTest, NoMemoryBlockNoAnswerButZero) {
  // With an empty registry no memory block can be made. The transfer itself succeeds, so the 0
  // comes from the step after it.
  zn_testing::ScopedRegistryRoot empty_registry;
  EXPECT_EQ(Get("http://127.0.0.1/bytes/3")->calls, (Calls{"Sent(7)", "Error(7, 0)"}));
  EXPECT_EQ(Head("http://127.0.0.1/bytes/3")->calls, (Calls{"HeaderError(7, 0)"}));
}

TEST(InetRequestNginx, RealFilesMissingFilesAndBasicAuthentication) {
  zn_testing::TempDir root;
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the server starts.
  std::ofstream(root.path() / "unit.bin") << Pattern(30000);
  std::filesystem::create_directory(root.path() / "private");
  std::ofstream(root.path() / "private" / "unit.bin") << "inside";
  // The name and password given here guard the private folder, as the 401 and the later success
  // show.
  inet_testing::Nginx nginx(root.path(), "mapuser", "temporary-key");
  auto request = com::Make<InetRequest>();
  request->put_ServerPort(static_cast<SHORT>(nginx.port()));
  const auto run = [&](bool get, const char16_t* url) {
    auto callback = com::Make<RecordingCallback>();
    if (get) {
      request->RequestFile(4, Bstr(url).Get(), callback.Get());
    } else {
      request->RequestHeader(4, Bstr(url).Get(), callback.Get());
    }
    return callback;
  };
  const auto unit = run(true, u"http://127.0.0.1/unit.bin");
  EXPECT_EQ(unit->calls, (Calls{"Sent(4)", "Complete(4)"}));
  EXPECT_TRUE(unit->body == Pattern(30000));
  // These fields must reach the caller unchanged, since the header block is all it learns about
  // the reply besides the body.
  for (const char* field : {"\r\nLast-Modified: ", "\r\nExpires: ", "\r\nContent-Length: 30000\r\n"}) {
    EXPECT_NE(unit->header.find(field), std::string::npos) << field;
  }
  const auto head = run(false, u"http://127.0.0.1/unit.bin");
  EXPECT_EQ(head->calls, (Calls{"Header(4)"}));
  EXPECT_EQ(head->header.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(run(true, u"http://127.0.0.1/none.bin")->calls, (Calls{"Sent(4)", "Error(4, 404)"}));
  // The same missing file gives a GET an error and a HEAD its header with the 404 line.
  const auto missing = run(false, u"http://127.0.0.1/none.bin");
  EXPECT_EQ(missing->calls, (Calls{"Header(4)"}));
  EXPECT_EQ(missing->header.substr(0, 22), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(run(true, u"http://127.0.0.1/private/unit.bin")->calls, (Calls{"Sent(4)", "Error(4, 401)"}));
  // The same object is used again: settings are copied at the start of each request, so the new
  // credentials apply from the next call.
  request->put_UserName(Bstr(u"mapuser").Get());
  request->put_Password(Bstr(u"temporary-key").Get());
  const auto granted = run(true, u"http://127.0.0.1/private/unit.bin");
  EXPECT_EQ(granted->calls, (Calls{"Sent(4)", "Complete(4)"}));
  EXPECT_EQ(granted->body, "inside");
}

TEST(InetRequestTls, HttpsIsVerifiedAndNeverDowngraded) {
  zn_testing::TempDir dir;
  inet_testing::TestCertificates certificates(dir.path());
  OddServer server(certificates.certificate, certificates.key);
  auto request = com::Make<InetRequest>();
  request->put_ServerPort(static_cast<SHORT>(server.port()));
  const auto get = [&](const char16_t* url) {
    auto callback = com::Make<RecordingCallback>();
    request->RequestFile(5, Bstr(url).Get(), callback.Get());
    return callback->calls;
  };
  // The test's own authority is not known yet, so the handshake fails with 12175, the
  // secure-failure code, and no body is handed over.
  EXPECT_EQ(get(u"https://localhost/bytes/8"), (Calls{"Sent(5)", "Error(5, 12175)"})) << "unknown CA";
  inet::OverrideCaBundle(certificates.ca.string());
  EXPECT_EQ(get(u"https://localhost/bytes/8"), (Calls{"Sent(5)", "Complete(5)"}));
  // The authority is known by now, but the certificate is not valid for this address. Both checks
  // have to pass.
  EXPECT_EQ(get(u"https://127.0.0.1/bytes/8"), (Calls{"Sent(5)", "Error(5, 12175)"})) << "host mismatch";
  inet::OverrideCaBundle("");
}

TEST(InetRequestSettings, DefaultsCopiesAndIds) {
  auto request = com::Make<InetRequest>();
  // The starting values differ from the defaults of 80 and 0, so a getter that returns S_OK
  // without writing is noticed.
  SHORT port = 0, proxy_port = 0;
  LONG timeout = -1, access = -1;
  Bstr proxy, user, password;
  EXPECT_EQ(request->get_ServerPort(&port), S_OK);
  EXPECT_EQ(request->get_ProxyPort(&proxy_port), S_OK);
  EXPECT_EQ(request->get_RequestTimeOut(&timeout), S_OK);
  EXPECT_EQ(request->get_AccessType(&access), S_OK);
  EXPECT_EQ(request->get_Proxy(proxy.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(request->get_UserName(user.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(request->get_Password(password.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(std::tuple(port, proxy_port, timeout, access), std::tuple(80, 80, 0, 0));
  EXPECT_EQ(proxy.View(), u"");
  EXPECT_EQ(user.View(), u"");

  request->put_ServerPort(-1);  // port 65535
  // The Bstr is gone when the statement ends, so reading the name back below shows that the object
  // kept its own copy.
  request->put_UserName(Bstr(u"名前").Get());
  request->get_ServerPort(&port);
  request->get_UserName(user.ReleaseAndGetAddressOf());
  // The getter returns the signed value as it was put; it becomes 65535 only in the request
  // record.
  EXPECT_EQ(port, -1);
  EXPECT_EQ(user.View(), u"名前");
  EXPECT_EQ(request->get_ServerPort(nullptr), E_POINTER);
  EXPECT_EQ(request->get_Proxy(nullptr), E_POINTER);
  EXPECT_EQ(request->RequestCancel(1, nullptr), E_NOTIMPL);
  EXPECT_EQ(request->CancelRequestHeader(1, nullptr), E_NOTIMPL);

  LONG id = -1;
  for (LONG expected : {0, 1, 2}) {
    EXPECT_EQ(request->GetRequestId(&id), S_OK);
    EXPECT_EQ(id, expected);
  }
  EXPECT_EQ(request->GetRequestId(nullptr), E_POINTER);
  std::vector<std::thread> threads;
  // One list for each thread, made before the threads start, so the lists need no lock.
  std::vector<std::vector<LONG>> ids(4);
  for (auto& list : ids) {
    threads.emplace_back([&request, &list] {
      // The new element's address goes straight to GetRequestId, before the next emplace_back can
      // move the list.
      for (int i = 0; i < 1000; ++i) request->GetRequestId(&list.emplace_back());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<LONG> unique;
  for (const auto& list : ids) unique.insert(list.begin(), list.end());
  // Four threads take 1000 numbers each. A number given out twice would make the set smaller than
  // 4000.
  EXPECT_EQ(unique.size(), 4000u);
}

TEST(InetRequestClass, CreatedByProgIdWithAnAdvertisedCallbackPoint) {
  CLSID clsid{};
  // The name is looked up in the registry, so this also tests that the class was registered with
  // the right CLSID.
  ASSERT_EQ(CLSIDFromProgID(u"Vlr.Geodeck.Core.FenricInetCtrl", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_InetRequest);
  com::ComPtr<INetAccessCtrl> request;
  ASSERT_EQ(com::CreateInstance(CLSID_InetRequest, &request, CLSCTX_INPROC_SERVER), S_OK);
  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(request.As(&container), S_OK);
  com::ComPtr<IConnectionPoint> point;
  // The point is found although requests do not use it: their answers go to the callback passed
  // with the call.
  EXPECT_EQ(container->FindConnectionPoint(INetAccessCtrlCallback::iid, point.ReleaseAndGetAddressOf()), S_OK);
  LONG id = -1;
  EXPECT_EQ(request->GetRequestId(&id), S_OK);
  // The counter belongs to the object, so a new one starts at 0 whatever other objects have given
  // out.
  EXPECT_EQ(id, 0);
}

}  // namespace
