// The post of a search query to the search program, and the text of its
// reply.
#pragma once

#include <optional>
#include <string>

namespace tarkel_search {

struct SearchTarget {
  std::string url;         // the search program's URL
  bool configured = true;  // false once a page set the URL itself
  std::string user_name;   // of the Basic authorization
  std::string password;
};

// The reply body of a 2xx answer; nullopt when the URL does not crack, the
// request fails or the status is another. The Basic authorization goes with
// the post only to the configured URL, and only over https or to this
// computer, so neither a page nor the network learns it.
std::optional<std::string> PostQuery(const SearchTarget& target, const std::string& body);

// The Basic authorization value of a user name and password: their code page
// 932 text joined by ":" in Base64.
std::string BasicAuthorization(const std::string& user_name, const std::string& password);

}  // namespace tarkel_search
