#include "login_transport.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace rivurudev {
namespace {

constexpr char kAgent[] = "AuthCom";
constexpr DWORD kFirstSuccess = 200, kLastSuccess = 299;

std::atomic<int64_t> g_time_limit_ms{kRequestTimeLimit.count()};

// One request at a time in the process, from sending to the end of reading.
std::mutex g_transport_lock;

inet::InternetOptions Options() {
  const std::chrono::milliseconds limit{g_time_limit_ms.load()};
  inet::InternetOptions options;
  options.agent = kAgent;
  options.access_type = inet::INTERNET_OPEN_TYPE_PRECONFIG;
  // The whole request, body included, ends within the limit, so a server that
  // stalls mid-reply cannot hold the caller.
  options.connect_timeout = limit;
  options.receive_timeout = limit;
  options.transfer_timeout = limit;
  options.redirect_to_other_hosts = false;
  return options;
}

}  // namespace

void OverrideRequestTimeLimit(std::optional<std::chrono::milliseconds> limit) {
  g_time_limit_ms = limit.value_or(kRequestTimeLimit).count();
}

std::optional<std::string> FetchReply(const LoginTarget& target) {
  const auto internet = inet::Internet::Open(Options());
  if (!internet) return std::nullopt;
  const auto connection = internet->Connect(target.scheme, target.host, target.port, "", "");
  const auto request = connection->OpenRequest("GET", target.object);
  std::lock_guard lock(g_transport_lock);
  DWORD status = 0;
  if (!request || !request->Send() || !request->QueryStatusCode(&status)) return std::nullopt;
  if (status < kFirstSuccess || status > kLastSuccess) return std::nullopt;
  uint64_t length = 0;
  if (!request->QueryContentLength(&length)) length = 0;
  std::string reply(static_cast<size_t>(std::min<uint64_t>(length, kMaxReplySize)), '\0');
  size_t done = 0;
  for (size_t n = 1; done < reply.size() && n > 0; done += n) {
    if (!request->Read(reply.data() + done, reply.size() - done, &n)) break;
  }
  reply.resize(done);
  return reply;
}

}  // namespace rivurudev
