// The HTTP client the components call, shaped like the internet client calls
// they were written against: a root handle (`Internet`, agent, access type,
// proxy, time-outs), a connection to one host and port with its credentials
// (`Connection`), and one request on it (`Request`: send, query status,
// Content-Length and the raw header block, pull reads). Destroying a handle
// closes it. Every failure leaves one of the numeric codes below (or
// ERROR_INVALID_PARAMETER for a bad argument) in the calling thread's last
// error (GetLastError).
//
// Each request owns its own transfer and touches no per-thread state, so a
// second request may start on the same thread while another one is open (for
// example from inside a callback made during the first).
#pragma once

#include <base/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inet {

// Failure codes, fixed whatever the transport reports.
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
inline constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
inline constexpr DWORD ERROR_INTERNET_SECURE_FAILURE = 12175;

// Access types of the root handle.
inline constexpr int32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;  // proxy from http_proxy / https_proxy / no_proxy
inline constexpr int32_t INTERNET_OPEN_TYPE_DIRECT = 1;     // no proxy, whatever the environment says
inline constexpr int32_t INTERNET_OPEN_TYPE_PROXY = 3;      // the proxy list given to Open
inline constexpr int32_t INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4;

inline constexpr uint16_t INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr uint16_t INTERNET_DEFAULT_HTTPS_PORT = 443;
inline constexpr size_t kMaxReadSize = 4096;  // the largest piece one Read hands out
inline constexpr int kMaxRedirects = 5;

// Time-outs used when the caller sets none.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{60'000};
inline constexpr std::chrono::milliseconds kDefaultReceiveTimeout{30'000};
inline constexpr std::chrono::milliseconds kDefaultTransferTimeout{300'000};

// Whether requests may go out: "connected" (a missing network shows as a
// failed name look-up or connection) unless a test forces an answer. The
// computer's actual connection state is in connection_state.h.
bool InternetGetConnectedState();
// nullopt returns to the real answer.
void OverrideConnectedState(std::optional<bool> connected);

// The certificate bundle TLS peers are verified against: the one a test
// names here (empty: none), else the PEM file the user's registry value
// HKCU kCaSettingsKey, kCaSettingsValue names, else the system's.
// Verification of the certificate and the host name is always on.
inline constexpr char kCaSettingsKey[] = "Software\\Velmora Corporation\\ZendraNet\\1.0\\Internet";
inline constexpr char kCaSettingsValue[] = "CertificateAuthorities";
void OverrideCaBundle(std::string path);

enum class Scheme { Http, Https };

inline constexpr uint16_t DefaultPortOf(Scheme scheme) {
  return scheme == Scheme::Https ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
}

struct InternetOptions {
  std::string agent;  // sent as User-Agent
  int32_t access_type = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;        // "host[:port]", or "scheme=host[:port]" entries separated by spaces or ';'
  uint16_t proxy_port = 0;  // the port of a proxy entry that writes none; 0: the scheme's default
  std::chrono::milliseconds connect_timeout = kDefaultConnectTimeout;
  std::chrono::milliseconds receive_timeout = kDefaultReceiveTimeout;    // the longest wait for any data
  std::chrono::milliseconds transfer_timeout = kDefaultTransferTimeout;  // the whole request, redirects included
  // Whether a redirect may lead to another host or port; when not, such a
  // redirect fails the request with ERROR_HTTP_REDIRECT_FAILED.
  bool redirect_to_other_hosts = true;
};

class Connection;
class Request;
struct CrackedUrl;

// The root handle.
class Internet {
 public:
  // Null with the last error set for an unknown access type.
  static std::unique_ptr<Internet> Open(InternetOptions options);
  const InternetOptions& options() const { return options_; }

  // A connection to `host` on `port` (0: the scheme's default port). The
  // credentials are sent only in answer to a server's Basic challenge, and
  // never to another host a redirect leads to.
  std::unique_ptr<Connection> Connect(Scheme scheme, std::string host, uint16_t port, std::string user_name,
                                      std::string password);

 private:
  explicit Internet(InternetOptions options) : options_(std::move(options)) {}
  InternetOptions options_;
};

class Connection {
 public:
  // A request for `object` (path and query) with `verb` "GET", "HEAD" or
  // "POST"; the version is always HTTP/1.0.
  std::unique_ptr<Request> OpenRequest(std::string_view verb, std::string object);

 private:
  friend class Internet;
  friend class Request;
  Connection(const Internet& internet, Scheme scheme, std::string host, uint16_t port, std::string user_name,
             std::string password);
  const Internet& internet_;
  Scheme scheme_;
  std::string host_;
  uint16_t port_;
  std::string user_name_;
  std::string password_;
};

class Request {
 public:
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Sends the request and waits for the head of the final response,
  // following same-scheme redirects (at most kMaxRedirects; only to the
  // connection's host and port unless the options allow others) and answering
  // one Basic challenge with the connection's credentials. A response whose
  // Content-Length fields disagree or are not numbers fails with
  // ERROR_HTTP_INVALID_SERVER_RESPONSE.
  bool Send();
  // The same with `body` as the request's body (a POST's form). A POST is
  // never redirected: a redirect is its final response.
  bool Send(std::string_view body);
  // Adds header lines ("Name: value", each ended by CR LF) sent with every
  // transfer of this request; a field added again replaces the earlier one.
  // Refused (ERROR_INVALID_PARAMETER) unless every line is a field name, a
  // colon and a value without control characters.
  bool AddRequestHeaders(std::string_view lines);
  // The final response's status code.
  bool QueryStatusCode(DWORD* status) const;
  // The final response's Content-Length; ERROR_HTTP_HEADER_NOT_FOUND when it
  // has none (or an unreadable one).
  bool QueryContentLength(uint64_t* length) const;
  // The final response's status line and header lines exactly as received,
  // each ending in CR LF, and the empty line that ends them.
  bool QueryRawHeaders(std::string* block) const;
  // Reads up to min(size, kMaxReadSize) body bytes; true with *read 0 at the
  // end of the body. A body that ends before its Content-Length fails with
  // ERROR_INTERNET_CONNECTION_ABORTED. A read that waited the receive
  // time-out without data ends the transfer: it and every later read fail
  // with ERROR_INTERNET_TIMEOUT.
  bool Read(void* buffer, size_t size, size_t* read);

 private:
  friend class Connection;
  struct Transfer;
  Request(const Connection& connection, std::string verb, std::string object);
  bool Fail(DWORD error) const;
  // Starts one transfer to `url` and waits for the head of its response.
  bool Start(const CrackedUrl& url, bool send_credentials, std::chrono::milliseconds time_left);
  // Drives the transfer until `done()` holds or it ends; false (with the
  // last error set) on a receive time-out.
  template <class Done>
  bool Pump(Done done);

  const Connection& connection_;
  std::string verb_;
  std::string object_;
  std::vector<std::string> header_lines_;  // without their CR LF
  std::string body_;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace inet
