/*
 * Fetches one small file into memory with a blocking GET, giving up at the first step that fails.
 * The URL is canonicalized and split, then session, connection and request are each opened from
 * the one before. The body is read in chunks under the cap that ReadReleaseDate also applies, so a
 * returned body is never too large for it.
 */
#include "update_client.h"

#include "update_file.h"

#include <inet/inet.h>
#include <inet/url.h>

#include <chrono>

namespace cache_space {
namespace {

using namespace std::chrono_literals;

// The file is tiny: a server that takes longer than this is treated as
// down, and closing the main map never waits longer for the check.
constexpr std::chrono::milliseconds kConnectTimeout = 15s;
constexpr std::chrono::milliseconds kReceiveTimeout = 15s;
constexpr std::chrono::milliseconds kTransferTimeout = 30s;

constexpr DWORD kHttpOk = 200;

}  // namespace

std::optional<std::string> FetchUpdateFile(const UpdateRequest& request) {
  inet::InternetOptions options;
  options.agent = "MainMapWindow";
  options.access_type = inet::INTERNET_OPEN_TYPE_PRECONFIG;
  options.connect_timeout = kConnectTimeout;
  options.receive_timeout = kReceiveTimeout;
  options.transfer_timeout = kTransferTimeout;
  std::unique_ptr<inet::Internet> internet = inet::Internet::Open(options);
  if (!internet) return std::nullopt;
  const std::optional<std::string> canonical = inet::CanonicalizeUrl(request.url);
  if (!canonical) return std::nullopt;
  const std::optional<inet::CrackedUrl> url = inet::CrackUrl(*canonical);
  if (!url) return std::nullopt;
  std::unique_ptr<inet::Connection> connection = internet->Connect(
      url->scheme, url->host, request.port ? request.port : url->port, request.user_name, request.password);
  if (!connection) return std::nullopt;
  std::unique_ptr<inet::Request> get = connection->OpenRequest("GET", url->object);
  DWORD status = 0;
  if (!get || !get->Send() || !get->QueryStatusCode(&status) || status != kHttpOk) return std::nullopt;
  uint64_t length = 0;
  // An answer without a Content-Length passes here; the read loop then enforces the cap.
  if (get->QueryContentLength(&length) && (length == 0 || length > kMaxUpdateFileBytes)) return std::nullopt;

  std::string body;
  char chunk[inet::kMaxReadSize];
  for (;;) {
    size_t read = 0;
    if (!get->Read(chunk, sizeof chunk, &read)) return std::nullopt;
    if (read == 0) break;
    // Tested before appending: with 65,000 bytes held, a read of 536 just fits the 65,536 cap,
    // while 537 drops the whole body.
    if (body.size() + read > kMaxUpdateFileBytes) return std::nullopt;
    body.append(chunk, read);
  }
  // Reached with nothing read when no length announced the empty body.
  if (body.empty()) return std::nullopt;
  return body;
}

}  // namespace cache_space
