// The form text of one search query: the fields of its property
// restrictions, the MAP field of its position, and the trailer.
#pragma once

#include "restrictions.h"

#include <string>

namespace tarkel_search {

struct QuerySettings {
  long return_count = 200;
  std::string data_source;  // code page 932
};

struct BuiltQuery {
  bool failed = false;  // an empty first key, or a postal code of fewer than 7 digits
  std::string text;     // what follows "?App=...&"; after a failure, the part built
};

BuiltQuery BuildQuery(const Conjunction& members, const QuerySettings& settings);

// "E%d.%d.%d.%d" (W when negative) and "N%d.%d.%d.%d" (S): degrees, minutes,
// seconds and tenths of a second of a value in 1/256 arc-seconds.
std::string FormatLongitude(int32_t longitude);
std::string FormatLatitude(int32_t latitude);

}  // namespace tarkel_search
