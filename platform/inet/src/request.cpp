// Requests over libcurl. Each request drives its own multi handle, so reads
// are pulled by the caller and no state is shared between requests: a second
// request can run on the same thread while the first is open. Redirects and
// the answer to a Basic challenge are done here, one transfer each, so that
// credentials go only where they are allowed and the scheme never changes.
#include "errors.h"

#include <inet/inet.h>
#include <inet/proxy_list.h>
#include <inet/raw_headers.h>
#include <inet/url.h>
#include <kernel/error.h>
#include <registry/registry.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

namespace inet {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// A response head longer than this is refused.
constexpr size_t kMaxHeadSize = 64 * 1024;

// Guards g_ca_bundle, which a test may replace while another thread starts a request.
std::mutex g_ca_lock;
std::string g_ca_bundle;

// libcurl's global set-up has to come before its handles are made. Internet::Open calls this, and
// call_once makes threads that open at the same time wait until the set-up is finished.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The bundle a test named, else the one the user's settings name (a CA of
// their own, such as the run command's stand-ins use), else none: the
// system's store.
std::string CaBundle() {
  {
    // The inner block ends the lock before the registry is read; the returned string is copied
    // while the lock is still held.
    std::lock_guard lock(g_ca_lock);
    if (!g_ca_bundle.empty()) return g_ca_bundle;
  }
  return registry::ReadText(HKEY_CURRENT_USER, kCaSettingsKey, kCaSettingsValue).value_or("");
}

// Host names and header field names compare without regard to ASCII case.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Other 3xx codes, such as 304, are not followed and reach the caller as ordinary responses.
bool IsRedirect(uint32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Takes effect with the next transfer, since Start asks CaBundle each time. An empty path goes
// back to the user's setting.
void OverrideCaBundle(std::string path) {
  std::lock_guard lock(g_ca_lock);
  g_ca_bundle = std::move(path);
}

std::unique_ptr<Internet> Internet::Open(InternetOptions options) {
  static constexpr int32_t kAccessTypes[] = {INTERNET_OPEN_TYPE_PRECONFIG, INTERNET_OPEN_TYPE_DIRECT,
                                             INTERNET_OPEN_TYPE_PROXY, INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY};
  const bool known =
      std::find(std::begin(kAccessTypes), std::end(kAccessTypes), options.access_type) != std::end(kAccessTypes);
  // An explicit proxy type without a proxy list is refused here, before any request exists. The
  // caller gets nullptr and finds the reason in the last error.
  if (!known || (options.access_type == INTERNET_OPEN_TYPE_PROXY && options.proxy.empty())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  InitCurlOnce();
  return std::unique_ptr<Internet>(new Internet(std::move(options)));
}

std::unique_ptr<Connection> Internet::Connect(Scheme scheme, std::string host, uint16_t port, std::string user_name,
                                              std::string password) {
  if (port == 0) port = DefaultPortOf(scheme);
  return std::unique_ptr<Connection>(
      new Connection(*this, scheme, std::move(host), port, std::move(user_name), std::move(password)));
}

Connection::Connection(const Internet& internet, Scheme scheme, std::string host, uint16_t port, std::string user_name,
                       std::string password)
    : internet_(internet),
      scheme_(scheme),
      host_(std::move(host)),
      port_(port),
      user_name_(std::move(user_name)),
      password_(std::move(password)) {}

// Verbs are matched exactly, so "get" is refused. Nothing goes over the network until Send.
std::unique_ptr<Request> Connection::OpenRequest(std::string_view verb, std::string object) {
  if (verb != "GET" && verb != "HEAD" && verb != "POST") {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return std::unique_ptr<Request>(new Request(*this, std::string(verb), std::move(object)));
}

// One transfer: one request and its response, on a multi handle of its own.
struct Request::Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  // Holds the latest head only, since OnHeader starts it anew with each status line.
  std::string head;
  bool head_complete = false;  // the empty line after a final (not 1xx) status line arrived
  std::string body;            // received and not yet read, from body_offset on
  size_t body_offset = 0;
  // Set when curl reports the end of the transfer or when Pump gives up after the receive
  // time-out; `result` then holds the outcome.
  bool done = false;
  CURLcode result = CURLE_OK;
  bool connected = false;
  Clock::time_point last_data = Clock::now();

  // The order matters: the easy handle has to leave the multi handle before either is cleaned up,
  // and curl does not copy the header list, so the list is freed after the handle that uses it.
  // Handles that were never created are skipped, which lets Start fail halfway.
  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }

  // curl calls this once per header line. A status line clears the head, so a "100 Continue" block
  // is replaced by the final one that follows it.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
      self->head.clear();
      self->head_complete = false;
    }
    // Returning fewer bytes than were given makes curl end the transfer with a write error, which
    // Start then reports through ErrorOf.
    if (self->head.size() + line.size() > kMaxHeadSize) return 0;
    self->head += line;
    self->last_data = Clock::now();
    if (line == "\r\n" || line == "\n") {
      const auto status = StatusCodeOf(self->head);
      // An empty line after a 1xx status, or after a status line that cannot be read, does not
      // complete the head, so Pump keeps waiting.
      self->head_complete = status && *status >= 200;
    }
    return line.size();
  }

  // Several calls can come from one curl_multi_perform, so the body is appended to and Read hands
  // it out in pieces.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    self->body.append(data, size * count);
    self->last_data = Clock::now();
    return size * count;
  }

  size_t Pending() const { return body.size() - body_offset; }
};

Request::Request(const Connection& connection, std::string verb, std::string object)
    : connection_(connection), verb_(std::move(verb)), object_(std::move(object)) {}

// Defined here because destroying transfer_ needs the complete Transfer type, which the header
// does not have.
Request::~Request() = default;

// Sets the last error and returns false, so that a failing path can leave in one statement.
bool Request::Fail(DWORD error) const {
  SetLastError(error);
  return false;
}

namespace {

// The port is written even when it is the default, so url.port must be resolved from 0 before this
// is called.
std::string UrlOf(const CrackedUrl& url) {
  return std::string(url.scheme == Scheme::Https ? "https://" : "http://") + url.host + ":" + std::to_string(url.port) +
         url.object;
}

}  // namespace

// Runs one transfer up to the end of its response head; the body is left to Read. On success the
// head is complete and its Content-Length, if there is one, is readable. Any status counts as
// success here, and Send decides what to do with it.
bool Request::Start(const CrackedUrl& url, bool send_credentials, milliseconds time_left) {
  const InternetOptions& options = connection_.internet_.options();
  // Replacing transfer_ destroys the previous transfer with its handles and its head, so views
  // into the old head end here.
  transfer_ = std::make_unique<Transfer>();
  Transfer& t = *transfer_;
  t.multi = curl_multi_init();
  t.easy = curl_easy_init();
  t.headers = curl_slist_append(nullptr, "Accept:");  // no accept types
  for (const std::string& line : header_lines_) {
    if (t.headers) t.headers = curl_slist_append(t.headers, line.c_str());
  }
  if (!t.multi || !t.easy || !t.headers) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  CURL* e = t.easy;
  if (verb_ == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // With an explicit size, zero bytes in the body do not cut it short. curl keeps only the
    // pointer set on the next line, so body_ must not change while this transfer is being driven.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_.data());
  }
  const std::string target = UrlOf(url);
  // curl copies string options, so target, ca_bundle and proxy may go out of scope at the end of
  // Start. The post body and the header list are the exceptions and live on in the request and the
  // transfer.
  curl_easy_setopt(e, CURLOPT_URL, target.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  // For HEAD this also tells curl not to wait for a body, even if the response announces a length.
  curl_easy_setopt(e, CURLOPT_NOBODY, verb_ == "HEAD" ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, options.agent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  // Keeps curl from using signals for its time-outs, which would not work in a process with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to match the host name; VERIFYPEER above covers the chain
  // of trust.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca_bundle = CaBundle();
  if (!ca_bundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca_bundle.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  // Limits the whole transfer, body included, to what is left of the request's time; it keeps
  // running between calls to Read.
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(time_left.count()));
  // When curl tunnels through a proxy, the proxy's own "200" answer to CONNECT would otherwise
  // reach OnHeader and pass for the final head.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  const std::string proxy = ProxyFor(options.proxy, url.scheme, options.proxy_port);
  // An empty proxy string turns proxies off, including those from environment variables. The
  // explicit type does the same when its list has no entry for this scheme. For the preconfigured
  // types the option stays unset and curl's own defaults apply.
  if (options.access_type == INTERNET_OPEN_TYPE_DIRECT) curl_easy_setopt(e, CURLOPT_PROXY, "");
  if (options.access_type == INTERNET_OPEN_TYPE_PROXY) curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  if (send_credentials) {
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(e, CURLOPT_USERNAME, connection_.user_name_.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, connection_.password_.c_str());
  }
  if (curl_multi_add_handle(t.multi, e) != CURLM_OK) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  // Pump also returns true when the transfer ended before the condition was met, hence the
  // separate check of head_complete below.
  if (!Pump([&t] { return t.head_complete; })) return false;
  if (!t.head_complete) return Fail(t.result == CURLE_OK ? ERROR_HTTP_INVALID_SERVER_RESPONSE : ErrorOf(t.result));
  // A body whose length is announced twice over, differently, or unreadably
  // has no length anyone can trust.
  if (!ContentLengthIsValid(t.head)) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  return true;
}

// Works in two passes: every line is checked first and header_lines_ is changed only afterwards,
// so a bad line leaves the earlier headers as they were. Each line needs its "\r\n", the last one
// too.
bool Request::AddRequestHeaders(std::string_view lines) {
  std::vector<std::string> added;
  while (!lines.empty()) {
    const size_t end = lines.find("\r\n");
    if (end == std::string_view::npos) return Fail(ERROR_INVALID_PARAMETER);
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end + 2);
    const size_t colon = line.find(':');
    // A lone CR or LF inside a line would start another header on the wire, so control characters
    // are refused, tabs included.
    const bool control =
        std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    // A line without a colon gets an empty name and is refused below, and so is an empty line.
    const std::string_view name = line.substr(0, colon == std::string_view::npos ? 0 : colon);
    if (control || name.empty() || name.find_first_of(" \t\"(),/;<=>?@[\\]{}") != std::string_view::npos) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    added.emplace_back(line);
  }
  for (std::string& line : added) {
    const std::string_view name = std::string_view(line).substr(0, line.find(':'));
    // A new line replaces earlier ones of the same name: "X-A: 1" followed by "x-a: 2" leaves only
    // the second. The ':' test keeps "X-AB: 1" from matching "X-A". `name` is a view into `line`,
    // so this has to come before the move.
    std::erase_if(header_lines_, [&](const std::string& old) {
      return old.size() > name.size() && old[name.size()] == ':' && EqualIgnoringCase(old.substr(0, name.size()), name);
    });
    header_lines_.push_back(std::move(line));
  }
  return true;
}

// Keeps its own copy of the body, because a repeated transfer after a 401 sends it again.
bool Request::Send(std::string_view body) {
  body_ = body;
  return Send();
}

// Each pass of the loop is one transfer: a Basic challenge repeats it with credentials, a redirect
// changes the url, and anything else is returned to the caller. True therefore means that a
// response head arrived, even for a 404. All passes share one deadline.
bool Request::Send() {
  const Clock::time_point deadline = Clock::now() + connection_.internet_.options().transfer_timeout;
  // The connection's port, whatever the URL wrote; a redirect goes to the
  // port its location names.
  CrackedUrl url{connection_.scheme_, connection_.host_, object_, connection_.port_};
  bool send_credentials = false;
  int redirects = 0;
  for (;;) {
    const milliseconds time_left = duration_cast<milliseconds>(deadline - Clock::now());
    // Zero must not reach Start, since curl takes a time-out of 0 as no limit.
    if (time_left.count() <= 0) return Fail(ERROR_INTERNET_TIMEOUT);
    if (!Start(url, send_credentials, time_left)) return false;
    // A reference into transfer_, as is the Location view taken from it below; both are used up
    // before the next Start replaces the transfer.
    const std::string& head = transfer_->head;
    const uint32_t status = StatusCodeOf(head).value_or(0);
    if (status == 401 && !send_credentials && url.host == connection_.host_ && !connection_.user_name_.empty() &&
        OffersBasicAuthentication(head)) {
      // A second 401 finds this flag set and goes back to the caller instead of being tried again.
      send_credentials = true;
      continue;
    }
    const auto location = FindHeaderField(head, "Location");
    // A redirect answer to a POST is handed to the caller, so the body is not sent on to another
    // address.
    if (!IsRedirect(status) || !location || verb_ == "POST") return true;
    const auto next = ResolveLocation(url, *location);
    // Exactly kMaxRedirects redirects are followed and the next one fails. A change of scheme
    // fails in either direction.
    if (++redirects > kMaxRedirects || !next || next->scheme != url.scheme) return Fail(ERROR_HTTP_REDIRECT_FAILED);
    url = *next;
    if (url.port == 0) url.port = DefaultPortOf(url.scheme);
    const bool same_host = EqualIgnoringCase(url.host, connection_.host_) && url.port == connection_.port_;
    if (!same_host && !connection_.internet_.options().redirect_to_other_hosts) return Fail(ERROR_HTTP_REDIRECT_FAILED);
    if (url.host != connection_.host_) send_credentials = false;
  }
}

// Drives the transfer until done() holds or the transfer ends. False means a curl multi error or
// the receive time-out. A transfer that ended with an error still returns true and leaves its code
// in t.result for the caller to check. If done() already holds, the network is not touched, so
// Read can hand out buffered data at once.
template <class Done>
bool Request::Pump(Done done) {
  Transfer& t = *transfer_;
  const milliseconds receive_timeout = connection_.internet_.options().receive_timeout;
  while (!done() && !t.done) {
    int running = 0;
    if (curl_multi_perform(t.multi, &running) != CURLM_OK) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(t.multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        t.done = true;
        t.result = message->data.result;
      }
    }
    // Checked again before the idle test, so that data which arrived in this pass counts even if
    // the caller paused for longer than the time-out.
    if (done() || t.done) break;
    // The receive time-out runs from the moment the request can be sent;
    // until then the connect time-out applies.
    if (!t.connected) {
      curl_off_t pretransfer = 0;
      curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
      if (pretransfer > 0) {
        t.connected = true;
        t.last_data = Clock::now();
      }
    }
    milliseconds wait{100};
    if (t.connected) {
      const milliseconds idle = duration_cast<milliseconds>(Clock::now() - t.last_data);
      if (idle >= receive_timeout) {
        // The transfer ends here: a read tried again fails at once, so the
        // time-out bounds the time without progress, retries included.
        t.done = true;
        t.result = CURLE_OPERATION_TIMEDOUT;
        return Fail(ERROR_INTERNET_TIMEOUT);
      }
      // Sleeps no longer than the time-out has left: with a limit of 5000 ms and 4950 ms idle, the
      // wait is 50 ms instead of 100.
      wait = std::min(wait, receive_timeout - idle);
    }
    curl_multi_poll(t.multi, nullptr, 0, static_cast<int>(std::max<int64_t>(wait.count(), 1)), nullptr);
  }
  return true;
}

// Fails before Send has started a transfer; `status` is then left untouched.
bool Request::QueryStatusCode(DWORD* status) const {
  const auto code = transfer_ ? StatusCodeOf(transfer_->head) : std::nullopt;
  if (!code) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
  *status = *code;
  return true;
}

// A missing length and one that cannot be read both give ERROR_HTTP_HEADER_NOT_FOUND.
bool Request::QueryContentLength(uint64_t* length) const {
  const auto value = transfer_ ? ContentLengthOf(transfer_->head) : std::nullopt;
  if (!value) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
  *length = *value;
  return true;
}

// The block includes the status line and the empty line that ends the head.
bool Request::QueryRawHeaders(std::string* block) const {
  if (!transfer_ || !transfer_->head_complete) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
  *block = transfer_->head;
  return true;
}

// Waits until at least one byte is there or the transfer has ended. True with *read at 0 is the
// end of the body, so pass a size above 0: a size of 0 gives the same answer while data is still
// pending.
bool Request::Read(void* buffer, size_t size, size_t* read) {
  *read = 0;
  if (!transfer_ || !transfer_->head_complete) return Fail(ERROR_INTERNET_INTERNAL_ERROR);
  Transfer& t = *transfer_;
  if (!Pump([&t] { return t.Pending() > 0; })) return false;
  if (t.Pending() > 0) {
    // May be less than was asked for, so callers loop until they get 0 bytes.
    const size_t n = std::min({size, kMaxReadSize, t.Pending()});
    std::memcpy(buffer, t.body.data() + t.body_offset, n);
    t.body_offset += n;
    // Once everything is read the buffer starts over, so it does not keep the whole body.
    if (t.body_offset == t.body.size()) {
      t.body.clear();
      t.body_offset = 0;
    }
    *read = n;
    return true;
  }
  // Reached only when the buffered bytes are used up, so data received before an error is still
  // delivered. A body cut short of its announced length ends here as a failure and not as a normal
  // end.
  if (t.result != CURLE_OK) return Fail(ErrorOf(t.result));
  return true;
}

}  // namespace inet
