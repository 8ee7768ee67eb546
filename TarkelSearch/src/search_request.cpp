/*
 * Posts one query body to the search program and gathers the reply, adding Basic credentials only
 * when the target and the peer qualify. PostQuery cracks the URL, opens the connection, sends,
 * checks the status and reads to the end; a failure at any step gives nullopt, never part of a
 * reply.
 */
#include "search_request.h"

#include <base64.h>
#include <inet/inet.h>
#include <inet/url.h>

#include <arpa/inet.h>

namespace tarkel_search {
namespace {

constexpr char kAgent[] = "RUreRar for Zendra";

bool IsLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  const std::string bare = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  in6_addr v6{};
  return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

std::string BasicAuthorization(const std::string& user_name, const std::string& password) {
  return scramble::EncodeBase64(user_name + ":" + password);
}

std::optional<std::string> PostQuery(const SearchTarget& target, const std::string& body) {
  const std::optional<std::string> canonical = inet::CanonicalizeUrl(target.url);
  const std::optional<inet::CrackedUrl> url = canonical ? inet::CrackUrl(*canonical) : std::nullopt;
  if (!url) return std::nullopt;
  inet::InternetOptions options;
  options.agent = kAgent;
  options.redirect_to_other_hosts = false;
  auto internet = inet::Internet::Open(options);
  if (!internet) return std::nullopt;
  // The extra part of the URL (its query) is not the search program's.
  const std::string path = url->object.substr(0, url->object.find('?'));
  // The user name and password stay empty here, as the credentials travel in a header built below.
  auto connection = internet->Connect(url->scheme, url->host, url->port, "", "");
  auto request = connection ? connection->OpenRequest("POST", path) : nullptr;
  if (!request) return std::nullopt;
  std::string headers = "Content-Type: application/x-www-form-urlencoded\r\n";
  const bool safe_peer = url->scheme == inet::Scheme::Https || IsLoopback(url->host);
  if (target.configured && safe_peer) {
    headers = "Authorization: Basic " + BasicAuthorization(target.user_name, target.password) + "\r\n" + headers;
  }
  DWORD status = 0;
  if (!request->AddRequestHeaders(headers) || !request->Send(body) || !request->QueryStatusCode(&status) ||
      status < 200 || status > 299) {
    return std::nullopt;
  }
  std::string reply;
  char piece[4096];
  // The 1 only lets the loop start; a read of 0 bytes marks the end of the reply.
  for (size_t read = 1; read > 0;) {
    if (!request->Read(piece, sizeof piece, &read)) return std::nullopt;
    reply.append(piece, read);
  }
  return reply;
}

}  // namespace tarkel_search
