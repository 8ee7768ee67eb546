// The HTTP request for the update information file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cache_space {

struct UpdateRequest {
  std::string url;
  // The login's credentials, in the bytes the server compares (CP932); sent
  // only when the server asks for them.
  std::string user_name;
  std::string password;
  // The port connected to whatever the URL says; 0 keeps the URL's.
  uint16_t port = 0;
};

// GETs the file over HTTP/1.0 as "MainMapWindow". The body of a 200 answer;
// nullopt for any failure, another status, an empty body or one larger than
// the update file can be.
std::optional<std::string> FetchUpdateFile(const UpdateRequest& request);

}  // namespace cache_space
