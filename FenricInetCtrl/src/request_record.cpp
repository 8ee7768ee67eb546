/*
 * Turns the settings and a UTF-16 URL into the byte strings and numbers a request job runs on. The
 * four texts are converted and measured first, then the URL is canonicalized and split, and the
 * record is filled only when all of that has worked, so a caller never sees half a record.
 */
#include "request_record.h"

#include <kernel/codepage.h>

#include <chrono>

namespace fenric_inet {
namespace {

constexpr char kAgent[] = "FenricInetCtrl";

std::optional<std::string> ToSystemCodePage(std::u16string_view text, size_t max_bytes) {
  auto bytes = kernel::Utf16ToCp932(text);
  // The limit counts bytes after conversion, and a kanji takes two: 128 bytes hold 64 of them. A
  // text of exactly the limit passes.
  if (!bytes || bytes->size() > max_bytes) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<RequestRecord> BuildRequestRecord(const Settings& settings, std::u16string_view url) {
  const auto url_bytes = ToSystemCodePage(url, kMaxUrlBytes);
  const auto proxy = ToSystemCodePage(settings.proxy, kMaxProxyBytes);
  auto user_name = ToSystemCodePage(settings.user_name, kMaxCredentialBytes);
  auto password = ToSystemCodePage(settings.password, kMaxCredentialBytes);
  if (!url_bytes || !proxy || !user_name || !password) return std::nullopt;
  const auto canonical = inet::CanonicalizeUrl(*url_bytes);
  auto cracked = canonical ? inet::CrackUrl(*canonical) : std::nullopt;
  if (!cracked) return std::nullopt;

  RequestRecord record;
  record.url = std::move(*cracked);
  // The cast restores ports above 32767, so a stored -1 becomes 65535.
  record.server_port = static_cast<uint16_t>(settings.server_port);
  record.user_name = std::move(*user_name);
  record.password = std::move(*password);
  record.internet.agent = kAgent;
  record.internet.access_type = settings.access_type;
  record.internet.proxy = *proxy;
  record.internet.proxy_port = static_cast<uint16_t>(settings.proxy_port);
  // Without a time-out setting the client's defaults apply, its limit on the
  // whole transfer included.
  if (settings.request_timeout > 0) {
    // A setting of 1 allows 1 second to connect, 1 second for a receive and 2 seconds for the
    // whole transfer. The seconds are wide enough that doubling the largest setting does not
    // overflow.
    const std::chrono::seconds timeout{settings.request_timeout};
    record.internet.connect_timeout = timeout;
    record.internet.receive_timeout = timeout;
    record.internet.transfer_timeout = 2 * timeout;
  }
  return record;
}

}  // namespace fenric_inet
